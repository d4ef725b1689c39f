/*
 * Builds a reusable error window and refills it per report. The constructor lays out selectable
 * labels, a message list and an OK button. fill() writes one report's texts and shows or hides the
 * call lines, and done() empties the list however the window closes. Since the window is reused,
 * fill() resets every part it touches.
 */
#include "gui/ErrorInfoDialog.h"

#include "gui/ScreenReaderNames.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvaro {

namespace {
const QString ReturnCodeDesign = QStringLiteral("Client Access return code:");
}

ErrorInfoDialog::ErrorInfoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("errInfo"));
    setWindowTitle(QStringLiteral("Error Information"));
    auto* layout = new QVBoxLayout(this);
    // Each label's text can be selected with the mouse, so the error texts can be copied out.
    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
        return l;
    };
    m_number = label("errNumber", QStringLiteral("Error Help Context:"));
    m_description = label("errDesc", QStringLiteral("Error description:"));
    m_description->setWordWrap(true);
    m_returnCode = label("caRC", ReturnCodeDesign);
    m_messagesLabel = label("Label1", QStringLiteral("Client Access Messages:"));
    m_messages = new QListWidget(this);
    m_messages->setObjectName(QStringLiteral("caMessages"));
    layout->addWidget(m_messages);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_messages->setAccessibleName(QStringLiteral("Client Access Messages"));
    nameForScreenReaders(this);
    resize(460, 300);
}

void ErrorInfoDialog::fill(const ErrorReport& report)
{
    m_number->setText(errorHelpContextText(report));
    m_description->setText(errorDescriptionText(report));
    // Without call info the label returns to its design text, so an earlier report's return code
    // never lingers.
    m_returnCode->setText(report.hasCallInfo ? returnCodeText(report.returnCode)
                                             : ReturnCodeDesign);
    // Cleared first; otherwise the reused window would append this report's messages to the
    // previous ones.
    m_messages->clear();
    if (report.hasCallInfo) m_messages->addItems(report.messages);
    // A failure that came from no host program call has no return code or
    // messages: those lines are not shown empty.
    for (QWidget* w : std::initializer_list<QWidget*>{m_returnCode, m_messagesLabel, m_messages})
        w->setVisible(report.hasCallInfo);
    // Runs after the lines were shown or hidden, so the window's size fits what is visible.
    adjustSize();
}

void ErrorInfoDialog::done(int result)
{
    // OK, Escape or the title bar's close box: the messages go either way.
    m_messages->clear();
    QDialog::done(result);
}

} // namespace zelvaro
