#pragma once

#include "common/AsciiText.h"
#include "host/ColumnBuffer.h"
#include "host/FieldDef.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace zelvaro {

// The whole result of a query held in memory, column by column: character
// fields as text (trailing blanks kept), numeric fields as numbers. A cell
// the host holds as NULL, or with a text longer than its column (a table
// made without the host's checks), shows as its blank or cut text, but is
// remembered as stored: comparisons with what a statement would write see
// what the host would compare.
class ResultTable {
public:
    explicit ResultTable(std::vector<FieldDef> fields = {});
    // A copy with room for spareRows more rows, so that appending a few rows
    // to a large table does not copy every column again. It holds the same
    // rows: it keeps the other's serial.
    ResultTable(const ResultTable& other, qint64 spareRows);

    // Which result this is: a result read again (or any other copy) has
    // another, so that what was worked out for a result's rows (a filter's
    // matching rows) is never taken for another's. Values written in place
    // (setValue) keep it: what is worked out from a result must not depend
    // on columns written in place (the run writes IMASUB; filters read
    // IMDESC, IMFLCD and IMDEPT).
    quint64 serial() const { return m_serial.value; }

    const std::vector<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int rowCount() const { return m_rows; }
    // Position of a field by name without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;

    // A character value; a view into the table, valid while it lives.
    QStringView textView(int row, int col) const
    {
        const int w = m_width[col];
        if (w >= 0) return QStringView(m_fixed[col].data() + size_t(row) * size_t(w), w);
        return m_text[col][row];
    }
    QString text(int row, int col) const { return textView(row, col).toString(); }
    // A fixed-width character column as one buffer, row after row, each
    // row `*width` characters; null for a column of another kind.
    const char16_t* fixedColumn(int col, int* width) const
    {
        *width = m_width[col];
        return *width >= 0 ? m_fixed[col].data() : nullptr;
    }
    double number(int row, int col) const { return m_num[col][row]; }
    QVariant value(int row, int col) const;
    // The value as a grid and a change report show it (numbers with their
    // scale; a text stored longer than its column whole; NULL as no text).
    QString displayText(int row, int col) const;
    // The same without a copy for a character value as its column holds
    // it: a view into the table (valid until that cell is written), or into
    // *holder for a number or a cell stored otherwise.
    QStringView displayView(int row, int col, QString* holder) const
    {
        if (m_fields[col].isText() && (m_irregular.isEmpty() || !isIrregular(row, col)))
            return textView(row, col);
        *holder = displayText(row, col);
        return *holder;
    }

    // Whether a character cell holds what `value` would store, as Db2
    // compares CHAR values: trailing blanks do not count, NULL equals no
    // text, a stored text longer than its column is compared whole.
    bool sameAsStored(int row, int col, QStringView value) const;
    bool isNull(int row, int col) const
    {
        if (m_irregular.isEmpty()) return false;
        const auto it = m_irregular.constFind(cellKey(row, col));
        return it != m_irregular.constEnd() && it->null;
    }
    // The value as the host stores it (a text longer than its column whole;
    // null for NULL).
    QVariant storedValue(int row, int col) const;
    bool hasIrregularCells() const { return !m_irregular.isEmpty(); }
    bool isIrregular(int row, int col) const
    {
        return !m_irregular.isEmpty() && m_irregular.contains(cellKey(row, col));
    }

    // Writes a value as the host now holds it (it is no longer irregular).
    void setValue(int row, int col, const QVariant& value);
    // The same for a value given as text (a run's writes), without a QVariant.
    void setText(int row, int col, QStringView value);
    // Writes a cell of another result as it is stored there: NULL and
    // over-long text stay so.
    void setValueFrom(int row, int col, const ResultTable& other, int otherRow, int otherCol);
    // Cell-by-cell filling: one appendCell per field, then endRow. A null
    // QVariant is a NULL of the host.
    void appendCell(int col, const QVariant& value)
    {
        if (value.isNull()) {
            appendNull(col);
            return;
        }
        if (m_fields[col].isText())
            appendText(col, value.toString());
        else
            m_num[col].push_back(value.toDouble());
    }
    // Text of bytes below 0x80 (as host text mostly is), widened straight
    // into its column; false, with nothing appended, for any other text.
    bool appendAscii(int col, const char* text, qsizetype n)
    {
        const int w = m_width[col];
        if (w < 0 || n > w) {
            if (!ascii::isAscii(text, n)) return false;
            appendText(col, QString::fromLatin1(text, n));
            return true;
        }
        char16_t* at = m_fixed[col].appendSpace(size_t(w));
        if (!ascii::widen(at, text, n)) {
            m_fixed[col].dropBack(size_t(w));
            return false;
        }
        ascii::fillBlanks(at + n, w - n);
        return true;
    }
    // A number into a numeric column.
    void appendNumber(int col, double value) { m_num[col].push_back(value); }
    void appendNull(int col)
    {
        m_irregular.insert(cellKey(m_rows, col), Stored{true, QString()});
        if (m_fields[col].isText())
            appendText(col, QStringView());
        else
            m_num[col].push_back(0);
    }
    void appendText(int col, QStringView text)
    {
        const int w = m_width[col];
        if (w < 0) {
            m_text[col].push_back(text.toString());
            return;
        }
        TextColumn& buf = m_fixed[col];
        qsizetype n = text.size();
        if (n > w) {
            // Longer than its column: shown cut, compared whole (blanks at
            // its end do not make it longer).
            while (n > w && text[n - 1] == u' ')
                --n;
            if (n > w)
                m_irregular.insert(cellKey(m_rows, col), Stored{false, text.left(n).toString()});
            n = w;
        }
        buf.append(text.utf16(), size_t(n));
        buf.appendFill(u' ', size_t(w - n));
    }
    // A cell of another result as it is stored there (NULL and over-long
    // text included), without a QVariant for the usual cell.
    void appendCellFrom(int col, const ResultTable& other, int row, int otherCol)
    {
        if (other.isIrregular(row, otherCol) ||
            m_fields[col].isText() != other.m_fields[otherCol].isText()) {
            appendCell(col, other.storedValue(row, otherCol));
        } else if (m_fields[col].isText()) {
            appendText(col, other.textView(row, otherCol));
        } else {
            m_num[col].push_back(other.number(row, otherCol));
        }
    }
    void endRow() { ++m_rows; }
    // Room for this many rows in every column, so that filling never moves
    // the column buffers.
    void reserveRows(qint64 rows);

private:
    qint64 cellKey(int row, int col) const { return qint64(row) * fieldCount() + col; }
    using TextColumn = ColumnBuffer<char16_t>;
    using NumberColumn = ColumnBuffer<double>;

    std::vector<FieldDef> m_fields;
    std::vector<int> m_width;                 // per column: fixed width, or -1
    std::vector<TextColumn> m_fixed;          // fixed-width character columns
    std::vector<std::vector<QString>> m_text; // other character columns
    std::vector<NumberColumn> m_num;          // per column; empty for character fields
    // Cells stored otherwise than shown: NULL (no value) or a text longer
    // than its column (the whole text). Rare: empty on a sound host.
    struct Stored {
        bool null = false;
        QString text; // the whole text, when not null
    };
    QHash<qint64, Stored> m_irregular;
    int m_rows = 0;
    struct Serial {
        quint64 value = next();
        Serial() = default;
        Serial(const Serial&) : value(next()) {}
        Serial& operator=(const Serial&)
        {
            value = next();
            return *this;
        }
        static quint64 next();
    } m_serial;
};

} // namespace zelvaro
