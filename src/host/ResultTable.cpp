/*
 * Implements ResultTable's building, lookup, reading and writing. Each column has one form chosen
 * by m_width: a fixed-width char16_t buffer for a fixed text field with positive width, a QString
 * per row for other text, or a double per row for numbers. Cells that are NULL or hold over-long
 * text are kept in m_irregular under row*fieldCount+col; reads that show or compare stored values
 * look there first, and writes drop the entry.
 */
#include "host/ResultTable.h"

#include "common/Text.h"

#include <atomic>

namespace zelvaro {

ResultTable::ResultTable(std::vector<FieldDef> fields)
    : m_fields(std::move(fields)), m_width(m_fields.size(), -1), m_fixed(m_fields.size()),
      m_text(m_fields.size()), m_num(m_fields.size())
{
    for (size_t c = 0; c < m_fields.size(); ++c) {
        // Other text fields keep width -1 and use m_text; m_fixed, m_text and m_num have one slot
        // per field, but only one of them is used.
        if (m_fields[c].isText() && m_fields[c].fixedWidth && m_fields[c].width > 0)
            m_width[c] = m_fields[c].width;
    }
}

quint64 ResultTable::Serial::next()
{
    // Shared by all tables and atomic, so serials stay distinct across threads; the first is 1.
    static std::atomic<quint64> last{0};
    return ++last;
}

ResultTable::ResultTable(const ResultTable& other, qint64 spareRows)
    : m_fields(other.m_fields), m_width(other.m_width), m_fixed(m_fields.size()),
      m_text(other.m_text), m_num(m_fields.size()), m_irregular(other.m_irregular),
      m_rows(other.m_rows)
{
    // m_serial was given a fresh number when constructed; this copy keeps the other's instead.
    m_serial.value = other.m_serial.value;
    // Negative spareRows counts as none: 1000 rows, 10 spare and width 8 give room for 8080
    // characters.
    const auto rows = size_t(m_rows) + size_t(qMax<qint64>(0, spareRows));
    for (size_t c = 0; c < m_fields.size(); ++c) {
        if (m_width[c] >= 0) {
            m_fixed[c] = TextColumn(other.m_fixed[c], rows * size_t(m_width[c]));
        } else if (m_fields[c].isText()) {
            m_text[c].reserve(rows);
        } else {
            m_num[c] = NumberColumn(other.m_num[c], rows);
        }
    }
}

void ResultTable::reserveRows(qint64 rows)
{
    for (size_t c = 0; c < m_fields.size(); ++c) {
        if (m_width[c] >= 0) {
            // A fixed column needs rows times its width in characters.
            m_fixed[c].reserve(size_t(rows) * size_t(m_width[c]));
        } else if (m_fields[c].isText()) {
            m_text[c].reserve(size_t(rows));
        } else {
            m_num[c].reserve(size_t(rows));
        }
    }
}

int ResultTable::fieldIndex(const QString& name) const
{
    // Names mostly come as the host spells them: an exact match is cheap.
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_fields[i].name == name) return i;
    }
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QVariant ResultTable::value(int row, int col) const
{
    const FieldDef& f = m_fields[col];
    // Char cells give their shown text, cut or blank, not what m_irregular holds. Integer values
    // are truncated from the stored double.
    switch (f.type) {
    case FieldType::Char:
        return text(row, col);
    case FieldType::Integer:
        return qint64(m_num[col][row]);
    case FieldType::Decimal:
        return m_num[col][row];
    }
    return {};
}

QString ResultTable::displayText(int row, int col) const
{
    const FieldDef& f = m_fields[col];
    switch (f.type) {
    case FieldType::Char:
        if (!m_irregular.isEmpty()) {
            const auto it = m_irregular.constFind(cellKey(row, col));
            if (it != m_irregular.constEnd()) return it->null ? QString() : it->text;
        }
        return text(row, col);
    case FieldType::Integer:
        return QString::number(qint64(m_num[col][row]));
    case FieldType::Decimal:
        // Decimal 12.5 with scale 2 shows as "12.50".
        return QString::number(m_num[col][row], 'f', f.scale);
    }
    return {};
}

bool ResultTable::sameAsStored(int row, int col, QStringView value) const
{
    const auto rtrim = rtrimmedView;
    if (!m_irregular.isEmpty()) {
        const auto it = m_irregular.constFind(cellKey(row, col));
        if (it != m_irregular.constEnd()) {
            // NULL is no text, not a blank one: any value written differs.
            if (it->null) return false;
            return rtrim(it->text) == rtrim(value);
        }
    }
    // Numbers never match; "AB   " and "AB" match once trailing blanks are cut.
    if (!m_fields[col].isText()) return false;
    return rtrim(textView(row, col)) == rtrim(value);
}

QVariant ResultTable::storedValue(int row, int col) const
{
    if (!m_irregular.isEmpty()) {
        const auto it = m_irregular.constFind(cellKey(row, col));
        if (it != m_irregular.constEnd()) return it->null ? QVariant() : QVariant(it->text);
    }
    return value(row, col);
}

void ResultTable::setValueFrom(int row, int col, const ResultTable& other, int otherRow,
                               int otherCol)
{
    const auto it = other.m_irregular.constFind(other.cellKey(otherRow, otherCol));
    if (it == other.m_irregular.constEnd()) {
        setValue(row, col, other.value(otherRow, otherCol));
        return;
    }
    // Shown as the other shows it, remembered as stored.
    setValue(row, col, other.value(otherRow, otherCol));
    m_irregular.insert(cellKey(row, col), *it);
}

void ResultTable::setText(int row, int col, QStringView value)
{
    if (!m_irregular.isEmpty()) m_irregular.remove(cellKey(row, col));
    // Longer text is cut to the width without being recorded: width 5 and "ABCDEFG" store "ABCDE".
    if (m_width[col] >= 0) {
        const size_t w = size_t(m_width[col]);
        const size_t n = qMin(w, size_t(value.size()));
        char16_t* dst = m_fixed[col].data() + size_t(row) * w;
        std::copy_n(value.utf16(), n, dst);
        std::fill(dst + n, dst + w, u' ');
    } else if (m_fields[col].isText()) {
        m_text[col][row] = value.toString();
    } else {
        // Text that is not a number stores 0.
        m_num[col][row] = value.toDouble();
    }
}

void ResultTable::setValue(int row, int col, const QVariant& value)
{
    // Text goes through setText, which also clears the irregular entry.
    if (m_fields[col].isText()) {
        setText(row, col, value.toString());
        return;
    }
    if (!m_irregular.isEmpty()) m_irregular.remove(cellKey(row, col));
    m_num[col][row] = value.toDouble();
}

} // namespace zelvaro
