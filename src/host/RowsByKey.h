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
// (character fields; trailing blanks do not count, as the host compares),
// for a pass that looks up many keys while the view keeps its rows: a hash
// lookup a key instead of a search of the view. It holds views into the
// view's result and answers only while the view holds the same rows in the
// same order (the same result, index and number of visible rows);
// otherwise, and for a key it lacks, the caller searches the view.
class RowsByKey {
public:
    RowsByKey() = default;
    // `fields` 1 or 2; a view that is closed, or whose first fields are
    // not character fields, gets an index that knows no key.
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
