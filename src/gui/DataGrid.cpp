#include "gui/DataGrid.h"

#include "host/MemoryView.h"
#include "host/MemoryViewModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace zelvaro {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
}

void DataGrid::setCurrentShown(bool shown)
{
    m_currentHidden = !shown;
    if (shown) {
        followView(); // the view may not have moved: show its row again
        return;
    }
    if (!selectionModel()) return;
    m_syncing = true;
    selectionModel()->clear();
    m_syncing = false;
}

void DataGrid::setView(MemoryView* view)
{
    m_view = view;
    m_model = new MemoryViewModel(*view, this);
    setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::sizeColumns);
    // Each column's width, by its field, outlives the view's reopening
    // (every Add, Delete, Refresh and update run closes and reopens views).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (m_view && m_view->isOpen() && column < m_view->fieldCount() && width > 0)
                    m_widths.insert(m_view->field(column).name, width);
            });
    // Titles from the host's headings arrive after the data: a column
    // grows to show its title whole (up to the cap).
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        const QFontMetrics fm(font());
        for (int c = 0; m_sized && c < m_model->columnCount(); ++c) {
            const int title =
                fm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString().trimmed()) +
                2 * fm.averageCharWidth();
            if (columnWidth(c) < title) setColumnWidth(c, qMin(320, title));
        }
    });
    connect(view, &MemoryView::currentChanged, this, &DataGrid::followView);
    connect(view, &MemoryView::reset, this, &DataGrid::followView, Qt::QueuedConnection);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid() || !m_view->isOpen()) return;
                m_syncing = true;
                m_view->setCurrentIndex(current.row());
                m_syncing = false;
                if (m_currentHidden) {
                    m_currentHidden = false;
                    Q_EMIT rowChosen();
                }
            });
}

void DataGrid::letGoOfModel()
{
    // The model stays (the window's code reads it); only the table lets go.
    QTableView::setModel(nullptr);
}

void DataGrid::sizeColumns()
{
    // Once, when there is data: each column as wide as its content (the
    // first rows; upper-case IDs are wider than the host field's width in
    // average characters), or its host field when those rows are blank, but
    // never narrower than its title and never wider than the cap; the user
    // may resize after.
    if (m_model->columnCount() == 0) return;
    if (m_sized) {
        // Reopened: each column as it was.
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const auto width = m_widths.constFind(m_view->field(c).name);
            if (width != m_widths.constEnd()) setColumnWidth(c, *width);
        }
        spreadWideColumns();
        return;
    }
    if (m_model->rowCount() == 0) return;
    // A hidden grid (another tab, the unattended batch run) sizes when shown.
    if (!isVisible()) return;
    m_sized = true;
    constexpr int Cap = 320;
    constexpr int SampleRows = 200;
    const QFontMetrics fm(font());
    const int pad = 2 * fm.averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int fieldWidth = fm.averageCharWidth() * qMax(1, m_view->field(c).width) + pad;
        int content = 0;
        for (int r = 0; r < qMin(SampleRows, m_model->rowCount()); ++r)
            content = qMax(content, fm.horizontalAdvance(m_model->index(r, c).data().toString()));
        const int title =
            fm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + pad;
        setColumnWidth(c, qMin(Cap, qMax(title, content > 0 ? content + pad : fieldWidth)));
    }
    spreadWideColumns();
}

void DataGrid::spreadWideColumns()
{
    if (m_wide.isEmpty() || !m_sized || !m_view || !m_view->isOpen()) return;
    QList<int> wide;
    int others = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_wide.contains(m_view->field(c).name))
            wide << c;
        else if (!isColumnHidden(c))
            others += columnWidth(c);
    }
    if (wide.isEmpty()) return;
    // Each shows its whole text (its field's width, or the widest of the
    // first rows) whatever the other columns take; any room left is shared.
    const QFontMetrics fm(font());
    const int pad = 2 * fm.averageCharWidth();
    const int share = (viewport()->width() - others) / int(wide.size());
    for (int c : wide) {
        int whole = fm.averageCharWidth() * m_view->field(c).width;
        for (int r = 0; r < qMin(200, m_model->rowCount()); ++r)
            whole = qMax(whole, fm.horizontalAdvance(m_model->index(r, c).data().toString()));
        setColumnWidth(c, qMax(whole + pad, share));
    }
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    spreadWideColumns();
}

void DataGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    sizeColumns();
    syncSelection();
}

void DataGrid::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first row current when a grid without one takes the
    // focus: coming to the grid is not choosing a row, so the view stays.
    m_syncing = true;
    QTableView::focusInEvent(event);
    m_syncing = false;
}

void DataGrid::followView()
{
    // The selection follows once the message loop runs again (or when a
    // hidden grid is shown): long operations move the views thousands of
    // times while nothing is painted anyway.
    if (m_syncing || !m_view || !isVisible() || m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { syncSelection(); }, Qt::QueuedConnection);
}

void DataGrid::syncSelection()
{
    m_pending = false;
    if (m_syncing || !m_view || !isVisible() || m_currentHidden) return;
    const int row = m_view->currentIndex();
    if (row < 0 || row >= m_model->rowCount()) return;
    m_syncing = true;
    const QModelIndex idx = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    scrollTo(idx);
    m_syncing = false;
}

} // namespace zelvaro
