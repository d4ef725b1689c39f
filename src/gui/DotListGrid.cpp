/*
 * Shows the DOT list through a sort proxy, so clicking a heading reorders only the view. List row
 * n is model row n-1, mapped through the proxy for scrolling and the top row. reload resets the
 * model, then fits columns at once or on the next show if hidden. An empty model paints the hint
 * text over the viewport.
 */
#include "gui/DotListGrid.h"

#include "gui/DotListModel.h"
#include "sources/DotList.h"

#include <QHeaderView>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace zelvaro {

namespace {
// Starting pixel widths, one per list column; fitColumns only ever widens them.
constexpr int DesignWidths[DotList::Columns] = {64, 64, 129, 130, 103, 123, 83, 728};
} // namespace

DotListGrid::DotListGrid(DotList& list, QWidget* parent)
    : QTableView(parent), m_list(list), m_model(new DotListModel(list, this)),
      m_sorted(new QSortFilterProxyModel(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(DotListModel::SortRole);
    setModel(m_sorted);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    // Unsorted until the user clicks a heading: the list's own order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    for (int c = 0; c < DotList::Columns; ++c)
        setColumnWidth(c, DesignWidths[c]);
}

void DotListGrid::reload()
{
    m_model->reload();
    // A hidden grid (the unattended batch run's) measures its text when shown.
    m_fitPending = true;
    if (isVisible()) fitColumns();
    viewport()->update();
}

void DotListGrid::listRowChanged(int listRow)
{
    m_model->rowChanged(listRow);
}

int DotListGrid::productRows() const
{
    return m_model->rowCount();
}

void DotListGrid::scrollToListRow(int listRow)
{
    // Row 0 (titles) and rows past the products are ignored; list row 5 is model row 4, at
    // whatever place the sort puts it.
    if (listRow < 1 || listRow > m_model->rowCount()) return;
    scrollTo(m_sorted->mapFromSource(m_model->index(listRow - 1, 0)),
             QAbstractItemView::PositionAtTop);
}

int DotListGrid::topListRow() const
{
    // rowAt(0) is -1 when no row is at the top, giving an invalid index and so 1.
    const QModelIndex top = m_sorted->index(rowAt(0), 0);
    if (!top.isValid()) return 1;
    return m_sorted->mapToSource(top).row() + 1;
}

void DotListGrid::setEmptyHint(const QString& text)
{
    m_emptyHint = text;
    viewport()->update();
}

void DotListGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_fitPending) fitColumns();
}

void DotListGrid::fitColumns()
{
    m_fitPending = false;
    // IDs, names and EPA numbers shown whole: each column at least its
    // designed width, wider for its content (the first rows), up to a cap.
    constexpr int Cap = 320;
    constexpr int SampleRows = 500;
    const QFontMetrics fm(font());
    const int pad = 2 * fm.averageCharWidth();
    const int rows = qMin(SampleRows, m_list.rowCount());
    // Stops before the DOT text column, which keeps its design width.
    for (int c = DotList::Id; c < DotList::DotText; ++c) {
        int content = fm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString());
        // Starts at 1 to skip the title row; rows counts that title row, so at most 499 products
        // are measured.
        for (int r = 1; r < rows; ++r)
            content = qMax(content, fm.horizontalAdvance(m_list.cell(r, c)));
        // Never narrows: header 40 and content 90 with pad 12 give 102, which is under a design
        // width of 129, so 129 stays; content 400 is capped at 320.
        setColumnWidth(c, qMax(columnWidth(c), qMin(Cap, content + pad)));
    }
}

void DotListGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The hint is drawn only with no product rows and a non-empty hint.
    if (m_model->rowCount() > 0 || m_emptyHint.isEmpty()) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyHint);
}

} // namespace zelvaro
