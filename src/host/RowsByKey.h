#pragma once

#include <QHash>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <utility>

namespace zelvaro {

class MemoryView;
class ResultTable;

// A view's visible rows by the values of its first one or two index fields
// (fixed-width character fields; trailing blanks do not count, as the host
// compares), for a pass that looks up many keys while the view keeps its
// rows: a hash lookup a key instead of a search of the view. It holds views
// into the view's result. It answers Unknown once the view holds another
// result, index or number of visible rows (the caller then searches the
// view); the caller does not write the key fields in place or change the
// view's filter while it uses it.
class RowsByKey {
public:
    RowsByKey() = default;
    // `fields` 1 or 2; a view that is closed, or whose first fields are
    // not fixed-width character fields, gets an index that answers Unknown.
    RowsByKey(const MemoryView& view, int fields);

    // The first visible position holding the key; -1 when no row does;
    // Unknown when the index no longer stands for the view.
    static constexpr int Unknown = -2;
    int indexOf(const MemoryView& view, QStringView first, QStringView second = {}) const;

private:
    std::shared_ptr<const ResultTable> m_table;
    QStringList m_indexFields;
    int m_rows = -1;
    int m_fields = 0;
    QHash<std::pair<QStringView, QStringView>, int> m_first;
};

} // namespace zelvaro
