/*
 * Shows a fixed-size window with a drawn banner, one status line and a progress bar while the UI
 * thread is busy. setStatus and setProgressPosition hand each change to paintNow, and the other
 * setters repaint directly, because no event loop runs to paint them later. setCancellable must
 * come before showNow. It adds a Cancel button, makes the window application-modal and grows it.
 * The operation then polls cancelRequested, which briefly runs the event loop so the button,
 * Escape or the close box can set a one-way cancelled flag.
 */
#include "gui/ConnectStatusWindow.h"

#include "gui/PaintPacer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace zelvaro {

namespace {
// The title is centred in the rect minus its bottom 30 px (centre y 49) and the subtitle in y
// 50..128 (centre 89), so the two lines sit one above the other. The size matches the image label,
// so scaling leaves it as drawn.
QPixmap banner()
{
    QPixmap p(393, 128);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 393, 128);
    grad.setColorAt(0, QColor(0x1f, 0x5f, 0x2f));
    grad.setColorAt(1, QColor(0x8c, 0xb3, 0x3c));
    g.fillRect(p.rect(), grad);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPointSize(18);
    f.setBold(true);
    g.setFont(f);
    g.drawText(p.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter,
               QStringLiteral("Zelvaro hazmat interface"));
    f.setPointSize(10);
    f.setBold(false);
    g.setFont(f);
    g.drawText(p.rect().adjusted(0, 50, 0, 0), Qt::AlignCenter,
               QStringLiteral("Hazardous materials data"));
    return p;
}
} // namespace

ConnectStatusWindow::ConnectStatusWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("CDMSSplashForm"));
    setWindowTitle(QStringLiteral("Connect Status"));
    // Closing only hides the window, so the object outlives a close and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Banner 0..128, label 134..154 and bar 160..180 leave a 10 px bottom margin in the 190 px
    // height.
    setFixedSize(393, 190);
    setCursor(Qt::WaitCursor);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(0, 0, 393, 128);
    m_image->setPixmap(banner());
    m_image->setScaledContents(true);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(8, 134, 377, 20);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(8, 160, 377, 20);
    // A 0..0 range makes Qt draw a busy indicator until a real range is set.
    setProgressMarquee();
    // Without a primary screen, the window stays wherever the system places it.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void ConnectStatusWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

bool ConnectStatusWindow::setStatus(const QString& text)
{
    m_label->setText(text);
    // May return without painting, depending on paintNow; showStep always repaints.
    return paintNow(m_label);
}

void ConnectStatusWindow::showStep(const QString& text)
{
    m_label->setText(text);
    m_label->repaint();
}

QString ConnectStatusWindow::status() const
{
    return m_label->text();
}

void ConnectStatusWindow::showNow()
{
    show();
    raise();
    // The window system maps and exposes a new window through events; let
    // those (but no user input) through once so that it appears now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void ConnectStatusWindow::setProgressVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void ConnectStatusWindow::setProgressRange(int minimum, int maximum)
{
    m_bar->setRange(minimum, maximum);
    m_bar->repaint();
}

void ConnectStatusWindow::setProgressMarquee()
{
    m_bar->setRange(0, 0);
}

void ConnectStatusWindow::setCancellable(bool cancellable)
{
    // Only adds the button once; passing false later does not remove it.
    if (!cancellable || m_cancel) return;
    setWindowModality(Qt::ApplicationModal);
    // Button at y 188, 26 high, ends at 214, leaving 8 px below; x 295 right-aligns it with an 8
    // px margin.
    setFixedSize(393, 222);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btCancel"));
    m_cancel->setToolTip(QStringLiteral("Stop at the next statement; what was written so far is "
                                        "kept and reported"));
    m_cancel->setGeometry(393 - 8 - 90, 188, 90, 26);
    // The window shows a wait cursor; the button gets an arrow so it still looks clickable.
    m_cancel->setCursor(Qt::ArrowCursor);
    connect(m_cancel, &QPushButton::clicked, this, &ConnectStatusWindow::cancel);
}

bool ConnectStatusWindow::cancelRequested()
{
    if (!m_cancel) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // m_lastLook starts at 0, so the first call runs events; after that a tight loop runs them at
    // most once per 50 ms, and never again once cancelled.
    if (!m_cancelled && now - m_lastLook >= 50) {
        m_lastLook = now;
        QCoreApplication::processEvents();
    }
    return m_cancelled;
}

void ConnectStatusWindow::cancel()
{
    if (!m_cancel || m_cancelled) return;
    // Never reset: once cancelled, cancelRequested stays true for this window.
    m_cancelled = true;
    m_cancel->setEnabled(false);
    setStatus(QStringLiteral("Cancelling at the next statement..."));
}

void ConnectStatusWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_cancel) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConnectStatusWindow::closeEvent(QCloseEvent* event)
{
    // The close box of a cancellable window cancels; the window goes when
    // the operation ends.
    if (m_cancel && event->spontaneous()) {
        cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ConnectStatusWindow::setProgressPosition(int position)
{
    m_bar->setValue(position);
    paintNow(m_bar);
}

} // namespace zelvaro
