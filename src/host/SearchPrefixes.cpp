#include "host/SearchPrefixes.h"

#include "host/ResultTable.h"

#include <algorithm>

namespace zelvaro {

bool SearchPrefixes::prefixOf(QStringView value, Prefix* prefix)
{
    // Big-endian, a character a byte: the words order as the texts do.
    quint64 words[2] = {0, 0};
    const char16_t* chars = value.utf16();
    const qsizetype n = qMin<qsizetype>(value.size(), 16);
    for (qsizetype i = 0; i < 16; ++i) {
        const char16_t u = i < n ? chars[i] : u' ';
        if (u > 0xFF) return false;
        words[i / 8] = (words[i / 8] << 8) | u;
    }
    prefix->high = words[0];
    prefix->low = words[1];
    return true;
}

SearchPrefixes::Stamp SearchPrefixes::stampOf(const ResultTable& table, int col, size_t count,
                                              quint64 version)
{
    return {table.serial(), table.writesTo(col), version, col, count};
}

const SearchPrefixes* SearchPrefixes::forSearch(const ResultTable& table, int col,
                                                const std::vector<int>& visible, quint64 version)
{
    const Stamp now = stampOf(table, col, visible.size(), version);
    if (now == m_stamp) {
        if (m_made) return m_usable ? this : nullptr;
    } else {
        m_stamp = now;
        m_made = false;
        m_usable = false;
        m_prefixes.clear();
        m_searches = 0;
    }
    // Making them reads each row once; a search without them misses the
    // cache some 15 times: worth it after a sixteenth as many searches as
    // rows (and never for a handful).
    if (++m_searches < std::max<size_t>(32, visible.size() / 16)) return nullptr;
    build(table, col, visible);
    return m_usable ? this : nullptr;
}

void SearchPrefixes::build(const ResultTable& table, int col, const std::vector<int>& visible)
{
    m_made = true;
    m_usable = true;
    m_prefixes.resize(visible.size());
    for (size_t i = 0; i < visible.size(); ++i) {
        if (!prefixOf(table.textView(visible[i], col), &m_prefixes[i])) {
            m_usable = false;
            m_prefixes.clear();
            return;
        }
    }
}

void SearchPrefixes::insert(const ResultTable& table, int col, int index, int row,
                            quint64 oldVersion, quint64 version)
{
    if (m_stamp != stampOf(table, col, m_stamp.count, oldVersion)) return;
    // The same rows and one more: the searches counted go on counting.
    m_stamp = stampOf(table, col, m_stamp.count + 1, version);
    if (!m_made || !m_usable) return;
    Prefix p;
    if (prefixOf(table.textView(row, col), &p)) {
        m_prefixes.insert(m_prefixes.begin() + index, p);
    } else {
        m_usable = false;
        m_prefixes.clear();
    }
}

} // namespace zelvaro
