#include "update/LinkPlan.h"

#include "common/Text.h"
#include "host/MemoryView.h"
#include "update/HazardUpdate.h"

#include <algorithm>

namespace zelvaro {

LinkPlan::LinkPlan(const MemoryView& xref, int itemCol, int idCol, const MemoryView& items)
{
    const ResultTable& t = *xref.table();
    // The links in cross-reference order, grouped by item (sorted, not
    // hashed: a text view a link, no copy), in the order the host compares
    // item numbers (as the item master view is sorted), so that both are
    // walked side by side below.
    struct Link {
        QStringView item;
        int index;
    };
    std::vector<Link> links;
    links.reserve(size_t(xref.recordCount()));
    for (int i = 0; i < xref.recordCount(); ++i)
        links.push_back({trimmedView(t.textView(xref.rowAt(i), itemCol)), i});
    std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
        return compareBlankPadded(a.item, b.item) < 0;
    });
    m_winners.assign(size_t(t.rowCount()), -1);
    // An item wider than the item master's key is left to the search (it
    // looks up the item cut to the key, as the host would compare it).
    const bool walkItems =
        items.isOpen() && items.indexFields().size() == 1 &&
        items.indexFields().front().compare(QStringLiteral("IMPROD"), Qt::CaseInsensitive) == 0;
    m_itemRows.assign(size_t(t.rowCount()), HazardUpdate::ItemRowUnknown);
    m_itemTable = walkItems ? items.table() : nullptr;
    m_itemTableRows = walkItems ? m_itemTable->rowCount() : 0;
    const int itemKeyCol = walkItems ? items.fieldIndex(QStringLiteral("IMPROD")) : -1;
    const int itemKeyWidth = walkItems ? items.fieldWidth(itemKeyCol) : 0;
    int itemAt = 0;
    std::vector<int> twiceAt; // where an item is first seen linked to another product
    for (size_t first = 0; first < links.size();) {
        size_t end = first + 1;
        while (end < links.size() && links[end].item == links[first].item)
            ++end;
        if (walkItems && (itemKeyWidth <= 0 || links[first].item.size() <= itemKeyWidth)) {
            const ResultTable& it = *m_itemTable;
            const QStringView item = links[first].item;
            while (itemAt < items.recordCount() &&
                   compareBlankPadded(it.textView(items.rowAt(itemAt), itemKeyCol), item) < 0)
                ++itemAt;
            const int row =
                itemAt < items.recordCount() &&
                        compareBlankPadded(it.textView(items.rowAt(itemAt), itemKeyCol), item) == 0
                    ? items.rowAt(itemAt)
                    : -1;
            for (size_t k = first; k < end; ++k)
                m_itemRows[size_t(xref.rowAt(links[k].index))] = row;
        }
        // Each item's last link in cross-reference order decides its values.
        const int winner = xref.rowAt(links[end - 1].index);
        for (size_t k = first; k < end; ++k)
            m_winners[size_t(xref.rowAt(links[k].index))] = winner;
        for (size_t k = first + 1; k < end; ++k) {
            if (trimmedView(t.textView(xref.rowAt(links[k].index), idCol)) !=
                trimmedView(t.textView(xref.rowAt(links[k - 1].index), idCol))) {
                twiceAt.push_back(links[k].index);
                break;
            }
        }
        first = end;
    }
    std::sort(twiceAt.begin(), twiceAt.end());
    for (const int i : twiceAt)
        m_linkedTwice << t.text(xref.rowAt(i), itemCol);
}

int LinkPlan::itemRowOf(int row, const MemoryView& items) const
{
    if (size_t(row) >= m_itemRows.size() || !m_itemTable || items.table() != m_itemTable ||
        m_itemTable->rowCount() != m_itemTableRows)
        return HazardUpdate::ItemRowUnknown;
    return m_itemRows[size_t(row)];
}

} // namespace zelvaro
