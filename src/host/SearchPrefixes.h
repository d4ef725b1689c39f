#pragma once

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace zelvaro {

class ResultTable;

// The first key column of a view's visible rows, in their order, each value
// cut to its first 16 characters (blank-padded, as the host compares) and
// packed into two words. A key search compares in this one array and reads
// the table only where two prefixes tie: a search of 20,000 rows then misses
// the processor's cache a few times instead of at each of its 15 steps.
// Latin-1 text only (host text is): a column holding other text, or a key
// that does, is searched without it.
class SearchPrefixes {
public:
    struct Prefix {
        quint64 high = 0;
        quint64 low = 0;
        // <0 or >0 where the prefixes order their values; 0 where only the
        // rest of the values can tell.
        int compare(const Prefix& other) const
        {
            if (high != other.high) return high < other.high ? -1 : 1;
            if (low != other.low) return low < other.low ? -1 : 1;
            return 0;
        }
    };
    // The prefix of a value; false when one of its first 16 characters is
    // beyond Latin-1.
    static bool prefixOf(QStringView value, Prefix* prefix);

    // The prefixes of `visible` (rows of column `col` of `table`), made
    // when they are worth making: after as many searches of the same rows
    // as make up for reading every row once. `version` counts the changes
    // of the view's visible rows. Null while there are none (or the column
    // holds text beyond Latin-1).
    const SearchPrefixes* forSearch(const ResultTable& table, int col,
                                    const std::vector<int>& visible, quint64 version);
    // A row just inserted at `index` of the visible rows, which are now
    // counted as `version` (`oldVersion` before): the prefixes, if they
    // stood for the rows before, stand for them after.
    void insert(const ResultTable& table, int col, int index, int row, quint64 oldVersion,
                quint64 version);

    const Prefix& at(int index) const { return m_prefixes[size_t(index)]; }

private:
    // What the prefixes (or the searches counted) are of.
    struct Stamp {
        quint64 serial = 0;
        quint64 writes = 0;
        quint64 version = 0;
        int col = -1;
        size_t count = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const ResultTable& table, int col, size_t count, quint64 version);
    void build(const ResultTable& table, int col, const std::vector<int>& visible);

    std::vector<Prefix> m_prefixes;
    Stamp m_stamp;
    bool m_made = false;   // m_prefixes stand for m_stamp
    bool m_usable = false; // ... and every value was Latin-1
    size_t m_searches = 0; // searches of m_stamp's rows while not made
};

} // namespace zelvaro
