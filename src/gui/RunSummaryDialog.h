#pragma once

#include "common/Prompter.h"

#include <QDialog>

namespace zelvaro {

// The summary at the end of an update run: its designed text (the counts)
// on top, then the items and products it names as a table, each with why
// it was not updated, written or what else is to know — sortable, and
// copied whole by "Copy" (tab-separated, for a spreadsheet or a mail).
class RunSummaryDialog : public QDialog {
    Q_OBJECT
public:
    RunSummaryDialog(const QString& text, const std::vector<Prompter::SummaryRow>& rows,
                     QWidget* parent = nullptr);

    // The table as "Copy" puts it on the clipboard.
    static QString tableText(const std::vector<Prompter::SummaryRow>& rows);
};

} // namespace zelvaro
