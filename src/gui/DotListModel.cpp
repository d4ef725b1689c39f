/*
 * Presents a DotList as a table model whose row r is list row r+1, because list row 0 holds the
 * titles shown as headings. The row count is cached and changes only in reload. After the list is
 * reset or refilled, reload must run before views see new rows. rowChanged signals single-row
 * edits, or heading changes for row 0.
 */
#include "gui/DotListModel.h"

#include "sources/DotList.h"

#include <QBrush>
#include <QColor>

namespace zelvaro {

namespace {
int productRows(const DotList& list)
{
    // A list holding only its title row, or no products, shows zero rows.
    return list.productCount() == 0 ? 0 : list.rowCount() - 1;
}
} // namespace

DotListModel::DotListModel(DotList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(productRows(list))
{
}

int DotListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DotListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DotList::Columns;
}

QVariant DotListModel::data(const QModelIndex& index, int role) const
{
    // Guards reads when the list has shrunk but reload has not run yet.
    if (!index.isValid() || index.row() + 1 >= m_list.rowCount()) return {};
    const QString& text = m_list.cell(index.row() + 1, index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::ToolTipRole:
        // The DOT text is long: whole in the tooltip.
        return index.column() == DotList::DotText && !text.trimmed().isEmpty() ? text : QVariant();
    case SortRole:
        // Sorts numerically, so 10 follows 9; non-numeric text sorts as 0. Other columns sort
        // trimmed and case-insensitively.
        if (index.column() == DotList::Number) return text.toInt();
        return text.trimmed().toUpper();
    case Qt::BackgroundRole:
        if (index.column() == DotList::Number) return QBrush(QColor(0xe8, 0xe8, 0xe8));
        return {};
    default:
        return {};
    }
}

QVariant DotListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= DotList::Columns ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles the retrieval wrote into the title row; before any, the
    // same words, so the empty grid still says what it will hold.
    static const char* const titles[] = {"",           "ID",           "Name",    "Common Name",
                                         "EPA Number", "Manufacturer", "Placard", "DOT Text"};
    const QString title = m_list.cell(0, section).trimmed();
    if (!title.isEmpty()) return title;
    // The Number column's empty title still gets a spoken name.
    if (section == DotList::Number && role == Qt::AccessibleTextRole)
        return QStringLiteral("Number");
    return QString::fromLatin1(titles[section]);
}

void DotListModel::reload()
{
    // The reset brackets the count change so views discard every cached row.
    beginResetModel();
    m_rows = productRows(m_list);
    endResetModel();
}

void DotListModel::rowChanged(int listRow)
{
    if (listRow == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, DotList::Columns - 1);
        return;
    }
    // Rows beyond the cached count appear only after the next reload.
    if (listRow - 1 >= m_rows) return;
    Q_EMIT dataChanged(index(listRow - 1, 0), index(listRow - 1, DotList::Columns - 1));
}

} // namespace zelvaro
