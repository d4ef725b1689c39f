#include "host/RowsByKey.h"

#include "common/Text.h"
#include "host/MemoryView.h"

namespace zelvaro {

RowsByKey::RowsByKey(const MemoryView& view, int fields) : m_fields(fields)
{
    if (!view.isOpen() || fields < 1 || fields > 2 || view.indexFields().size() < fields) return;
    const ResultTable& t = *view.table();
    int cols[2] = {-1, -1};
    for (int k = 0; k < fields; ++k) {
        cols[k] = view.fieldIndex(view.indexFields()[k]);
        // Fixed-width character fields only: their cells are written in
        // place, so the views kept here never dangle.
        int width = -1;
        if (cols[k] >= 0) t.fixedColumn(cols[k], &width);
        if (width < 0) return;
    }
    m_table = view.table();
    m_indexFields = view.indexFields();
    m_rows = view.recordCount();
    m_first.reserve(m_rows);
    for (int i = 0; i < m_rows; ++i) {
        const int row = view.rowAt(i);
        const QStringView a = rtrimmedView(t.textView(row, cols[0]));
        const QStringView b = fields > 1 ? rtrimmedView(t.textView(row, cols[1])) : QStringView();
        // The first of equal keys in the view's order, as its search finds.
        const auto it = m_first.constFind(std::pair{a, b});
        if (it == m_first.constEnd()) m_first.insert(std::pair{a, b}, i);
    }
}

int RowsByKey::indexOf(const MemoryView& view, QStringView first, QStringView second) const
{
    if (!m_table || view.table() != m_table || view.recordCount() != m_rows ||
        view.indexFields() != m_indexFields)
        return Unknown;
    const auto it = m_first.constFind(
        std::pair{rtrimmedView(first), m_fields > 1 ? rtrimmedView(second) : QStringView()});
    return it == m_first.constEnd() ? -1 : *it;
}

} // namespace zelvaro
