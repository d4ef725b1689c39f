#pragma once

#include <QAbstractTableModel>

namespace zelvaro {

class DotList;

// Shows the DOT list's products as rows (model row r is the list's row
// r + 1) under a real header made of the list's title row; the number
// column in the fixed-cell style, every cell as plain text. The sort role
// orders the number column by value. No products, no rows.
class DotListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole;

    explicit DotListModel(DotList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // After the list was reset or refilled.
    void reload();
    // One list row (the title row included) changed.
    void rowChanged(int listRow);

private:
    DotList& m_list;
    int m_rows = 0;
};

} // namespace zelvaro
