#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelvaro {

// The connect-status window: a picture, one line of status text and a
// progress bar, shown while a long operation runs on the UI thread. Every
// change is painted at once, since the message loop does not run meanwhile.
// A cancellable one has a Cancel button (Escape and the close box alike)
// and is modal to the whole program: while the operation asks whether it
// was cancelled, the message loop runs briefly and only this window takes
// input.
class ConnectStatusWindow : public QWidget {
    Q_OBJECT
public:
    ConnectStatusWindow();

    void setCaption(const QString& caption);
    // True when the text was painted at once (see paintNow).
    bool setStatus(const QString& text);
    // The text painted at once, whatever the pace: for the few steps of a
    // connection, each followed by a long wait in which nothing paints.
    void showStep(const QString& text);
    QString status() const;
    void showNow();
    void setProgressVisible(bool visible);
    // Normal style with a range; marquee style otherwise.
    void setProgressRange(int minimum, int maximum);
    void setProgressMarquee();
    void setProgressPosition(int position);
    QProgressBar* progressBar() const { return m_bar; }
    // Before showNow.
    void setCancellable(bool cancellable);
    // Lets pending input in (at most every 50 ms) and says whether Cancel
    // was pressed.
    bool cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel();
    QLabel* m_image;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
    qint64 m_lastLook = 0;
};

} // namespace zelvaro
