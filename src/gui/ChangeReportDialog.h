#pragma once

#include "common/ChangeReport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace zelvaro {

// A change report or a dry run's plan as people read it: tables and columns
// in words (the host's names in tool tips), old and new side by side with
// long texts elided (whole in the tool tip), sortable by any heading,
// filtered by what is typed (item, product, table), the key's parts in
// columns of their own, notes (cut texts of rows written) apart and hidden
// until asked for, the counts of rows by table and kind on top ("No
// changes" when nothing changed), and a button that opens the CSV file in
// the desktop's program for it.
class ChangeReportDialog : public QDialog {
    Q_OBJECT
public:
    ChangeReportDialog(const QString& title, const std::vector<ChangeReport::Change>& changes,
                       const QString& csvPath, QWidget* parent = nullptr);

    // The rows shown now (after the filter), for tests.
    int shownRows() const;

private:
    QLabel* m_counts = nullptr;
    QCheckBox* m_notes = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};

} // namespace zelvaro
