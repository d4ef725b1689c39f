#pragma once

#include <QTableView>

class QSortFilterProxyModel;

namespace zelvaro {

class DotList;
class DotListModel;

// The DOT list on the update tab: the products under a header of the
// list's titles, sortable by a click on a heading (only the view's order:
// the list, and so what an update does, keeps its own), columns as wide as
// their content, and a hint saying what to press while the list is empty.
// Rows are addressed by the list's own row numbers (1 for the first
// product) whatever the order shown.
class DotListGrid : public QTableView {
    Q_OBJECT
public:
    DotListGrid(DotList& list, QWidget* parent = nullptr);

    // After the list was reset or refilled.
    void reload();
    // One list row changed (0: the titles).
    void listRowChanged(int listRow);
    // Shows the list row at the top of the grid.
    void scrollToListRow(int listRow);
    // The list row shown at the top; 1 when none is.
    int topListRow() const;
    // Products the list holds (not the title row).
    int productRows() const;
    void setEmptyHint(const QString& text);
    const QString& emptyHint() const { return m_emptyHint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitColumns();
    DotList& m_list;
    DotListModel* m_model;
    QSortFilterProxyModel* m_sorted;
    QString m_emptyHint;
    bool m_fitPending = false; // the list changed while the grid was hidden
};

} // namespace zelvaro
