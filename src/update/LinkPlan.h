#pragma once

#include <QStringList>
#include <memory>
#include <vector>

namespace zelvaro {

class MemoryView;
class ResultTable;

// How a run's cross-reference links are taken, worked out once from the
// views as they stand: which link decides each item's values (its last
// link in cross-reference order), the items linked to several products,
// and each linked item's row in the item master view (one walk of the
// item master beside the links sorted by item, instead of a search an item).
class LinkPlan {
public:
    LinkPlan() = default;
    // `xref` in (product, item) order with its item and product columns;
    // `items` the item master view in IMPROD order (in another order, or
    // closed, the items' rows are left unknown).
    LinkPlan(const MemoryView& xref, int itemCol, int idCol, const MemoryView& items);

    // The cross-reference row whose link decides for the item of `row`
    // (the row itself when the plan did not see it).
    int winnerOf(int row) const
    {
        return size_t(row) < m_winners.size() && m_winners[size_t(row)] >= 0
                   ? m_winners[size_t(row)]
                   : row;
    }
    // The item master row (in the result of `items`) of the item of
    // cross-reference row `row`, -1 when the item master holds none, or
    // HazardUpdate::ItemRowUnknown: not found by the plan, or `items` holds
    // another result now.
    int itemRowOf(int row, const MemoryView& items) const;
    // The items (as the cross reference holds them) linked to several
    // products, in cross-reference order.
    const QStringList& linkedTwice() const { return m_linkedTwice; }

private:
    std::vector<int> m_winners;  // by cross-reference table row
    std::vector<int> m_itemRows; // by cross-reference table row
    std::shared_ptr<const ResultTable> m_itemTable;
    int m_itemTableRows = 0;
    QStringList m_linkedTwice;
};

} // namespace zelvaro
