/*
 * Declares the Prompter implementation that shows modal Qt dialogs. setParent sets the parent of
 * every dialog shown after it; the error dialog is made on the first report and then reused,
 * keeping the parent it was made with.
 */
#pragma once

#include "common/Prompter.h"

class QWidget;

namespace zelvaro {

// Real message boxes, owned by the main window.
class QtPrompter : public Prompter {
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    void message(const QString& text) override;
    void failure(const QString& text) override;
    bool confirm(const QString& text, bool yesIsDefault = true) override;
    void report(const ErrorReport& report) override;
    int showTable(const QString& title, const QStringList& headers,
                  const std::vector<QStringList>& rows,
                  const QString& openCaption = QString()) override;
    void showChanges(const QString& title, const std::vector<ChangeReport::Change>& changes,
                     const QString& csvPath) override;
    void showSummary(const QString& text, const std::vector<SummaryRow>& rows) override;

private:
    // Null until setParent is called; dialogs are then opened without a parent.
    QWidget* m_parent = nullptr;
    class ErrorInfoDialog* m_errorInfo = nullptr; // made once, reused
};

} // namespace zelvaro
