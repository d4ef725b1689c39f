/*
 * Collects a change report as CSV, one line for each column added, changed, deleted or noted. It
 * writes these lines as they come to a file kept under an unfinished name until finish renames it.
 * add appends each line to an in-memory byte buffer through appendLine, records each new row's
 * table, kind and key bytes, and flushes to the open file every FlushLines lines; countRows later
 * sorts those rows so each distinct row counts once. A run calls begin, the record methods, then
 * complete or finish, or abandon to remove the file. csv joins what was flushed with what is still
 * buffered, and parse reads a report back, also accepting the older five-column header.
 */
#include "common/ChangeReport.h"

#include "common/AsciiText.h"
#include "common/RecordFiles.h"
#include "common/RunClock.h"
#include "common/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <filesystem>
#include <system_error>

namespace zelvaro {

namespace {

// UTF-8 with its mark: a spreadsheet on Windows reads it as UTF-8, not in
// the computer's code page.
const QByteArray Bom = "\xEF\xBB\xBF";
// parse compares the first record's fields with HeaderFields, or with OldHeader for reports that
// have no kind or cut column.
const QByteArray Header = Bom + "table,key,column,old,new,kind,cut\r\n";
const QStringList HeaderFields{QStringLiteral("table"),  QStringLiteral("key"),
                               QStringLiteral("column"), QStringLiteral("old"),
                               QStringLiteral("new"),    QStringLiteral("kind"),
                               QStringLiteral("cut")};
const QStringList OldHeader{QStringLiteral("table"), QStringLiteral("key"),
                            QStringLiteral("column"), QStringLiteral("old"), QStringLiteral("new")};
// Lines written to the file at a time: a killed run loses at most these.
constexpr size_t FlushLines = 32;

// How a field goes into a line.
struct FieldShape {
    // False once any unit is 0x7F or above, or a control character other than a tab; the field
    // then goes through UTF-8, with unshown characters replaced.
    bool ascii = true;
    bool quoted = false;
    // Each quote is doubled when written, so it adds one byte to bytes.
    qsizetype quotes = 0;
    qsizetype bytes = 0; // written, quotes included
};

// A character no report shows as it is: a control character (a terminal
// obeys ESC) other than a tab.
bool unshown(char16_t u)
{
    // C0 controls other than the tab, plus DEL and the range 0x80 to 0x9F.
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0);
}
// Written in place of each unshown character.
constexpr char16_t Replacement = 0xFFFD;

// A field a spreadsheet would take for a formula (=, +, -, @ or a tab
// first, after any apostrophes) is written with an apostrophe before it,
// which the reader takes off again: the report shows the value, Excel and
// Calc never run it.
bool formulaLike(QStringView value)
{
    // Leading apostrophes are skipped. For ''=1 the test looks at the '=' and is true, so the
    // writer adds a third apostrophe, and parse takes exactly one off again, giving back ''=1.
    qsizetype i = 0;
    while (i < value.size() && value[i] == u'\'')
        ++i;
    // An empty value, or one made only of apostrophes, has nothing after them to run.
    if (i == value.size()) return false;
    const char16_t u = value[i].unicode();
    return u == u'=' || u == u'+' || u == u'-' || u == u'@' || u == u'\t';
}

FieldShape shapeOf(QStringView value)
{
    // RFC 4180: a field holding a comma, a quote or a line break is quoted,
    // its quotes doubled.
    FieldShape f;
    // A tab stays plain and unquoted. A non-ASCII field is still checked for quotes, commas and
    // line breaks, because it may need quoting too.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u >= 0x7F || (u < 0x20 && u != u'\t'))
            f.ascii = false;
        else if (u == u'"')
            ++f.quotes;
        else if (u == u',' || u == u'\n' || u == u'\r')
            f.quoted = true;
    }
    // A quote forces quoting, since doubled quotes only read back inside quotes.
    f.quoted = f.quoted || f.quotes > 0;
    // Plain ASCII (nearly every value) is narrowed in place; anything else
    // goes through UTF-8.
    const qsizetype n = f.ascii ? value.size() : value.toUtf8().size();
    // For a"b: n is 3, with one quote, and the field is quoted, so 3 + 1 + 2 = 6 bytes, written as
    // "a""b".
    f.bytes = n + (f.quoted ? f.quotes + 2 : 0);
    return f;
}

char* writeField(char* dst, QStringView value, const FieldShape& f)
{
    // The shape must come from shapeOf on this same value. The ASCII branch narrows units
    // directly, which holds only when none is 0x7F or above.
    if (f.quoted) *dst++ = '"';
    if (f.ascii) {
        for (const QChar c : value) {
            if (c == u'"') *dst++ = '"';
            *dst++ = char(c.unicode());
        }
    } else {
        // Unshown characters become U+FFFD before encoding. In UTF-8, bytes of multibyte sequences
        // are all 0x80 or above, so a quote byte can only be a real quote.
        QString shown = value.toString();
        for (QChar& c : shown)
            if (unshown(c.unicode())) c = QChar(Replacement);
        for (const char c : shown.toUtf8()) {
            if (c == '"') *dst++ = '"';
            *dst++ = c;
        }
    }
    if (f.quoted) *dst++ = '"';
    return dst;
}

// Writes a field at dst and returns its end. Plain ASCII without a comma,
// quote or line break (nearly every value) is narrowed in one pass; ASCII
// quoted for a comma or line break but holding no quote (hazard text) is
// narrowed again whole between quotes; anything else is measured and
// written again from the start.
char* writeShownField(char* dst, QStringView value)
{
    const qsizetype n = value.size();
    const char16_t* const src = value.utf16();
    // Stops at the first quote, comma, line break, control character or non-ASCII unit; the units
    // before it are already at dst.
    const qsizetype plain = ascii::narrowUntil(dst, src, n, u'"', u',', u'\n', u'\r');
    if (plain == n) return dst + n;
    // The whole value is narrowed again one byte further on, stopping only at quotes and
    // non-printable units. That succeeds only when every unit is printable ASCII other than a
    // quote, so a value with a comma becomes "a, b". A line break or tab is a control unit and
    // falls through to writeField.
    if (src[plain] != u'"' && src[plain] < 0x80 &&
        ascii::narrowUntil(dst + 1, src, n, u'"', u'"', u'"', u'"') == n) {
        dst[0] = '"';
        dst[n + 1] = '"';
        return dst + n + 2;
    }
    // shapeOf measures the value once and writeField rewrites it from dst, over whatever bytes the
    // fast passes left there.
    return writeField(dst, value, shapeOf(value));
}

char* writeAnyField(char* dst, QStringView value)
{
    // A formula-like value gets one apostrophe before it, which parse removes on reading.
    if (value.isEmpty() || !formulaLike(value)) return writeShownField(dst, value);
    return writeShownField(dst, QLatin1Char('\'') + value.toString());
}

// Appends one line; `keyAt` and `keySize` get where its key field is in
// `out` (as written: quoted when it holds a comma).
void appendLine(QByteArray& out, QStringView table, QStringView key, QStringView column,
                QStringView oldValue, QStringView newValue, ChangeReport::Kind kind,
                QStringView cut, qsizetype* keyAt, qsizetype* keySize)
{
    // The kind names, looked up by int(kind).
    static const char* const kinds[] = {"added", "changed", "deleted", "note"};
    // The five fields before the kind; cut is the sixth entry and is written after the kind.
    const QStringView fields[] = {table, key, column, oldValue, newValue, cut};
    const qsizetype kindSize = qsizetype(qstrlen(kinds[int(kind)]));
    // Room for the longest the line can be: a UTF-16 unit takes at most
    // three bytes (a doubled quote two), a quoted field two more.
    qsizetype room = kindSize + 6 + 2; // six commas, CR LF
    // Each field gets 3 bytes per unit, plus 3 for two quotes and an apostrophe. Six 10-unit
    // fields with kind changed need 7 + 8 + 6 × 33 = 213 bytes.
    for (const QStringView f : fields)
        room += 3 * f.size() + 3; // an apostrophe before a formula

    // One growth a line at most (the buffer doubles, so lines are not
    // copied again and again).
    const qsizetype at = out.size();
    // Growth at least doubles the capacity and leaves 64 KiB spare. data() is taken only after
    // this, since a reallocation moves the buffer.
    if (out.capacity() < at + room) out.reserve(qMax(2 * out.capacity(), at + room + 65536));
    // Sized for the worst case so fields can be written through a raw pointer; the resize at the
    // end trims the line to the bytes actually written.
    out.resize(at + room);
    char* const begin = out.data();
    char* dst = begin + at;
    for (int i = 0; i < 5; ++i) {
        char* const start = dst;
        dst = writeAnyField(dst, fields[i]);
        // The key is located by its offset from the buffer start, not by a pointer: add copies the
        // key bytes out of m_lines by that offset.
        if (i == 1) {
            *keyAt = start - begin;
            *keySize = dst - start;
        }
        *dst++ = ',';
    }
    memcpy(dst, kinds[int(kind)], size_t(kindSize));
    dst += kindSize;
    *dst++ = ',';
    dst = writeAnyField(dst, cut);
    *dst++ = '\r';
    *dst++ = '\n';
    out.resize(dst - begin);
}

// The fields of one CSV record starting at `i`; `i` ends after its line
// break. `ended` tells whether the record had one.
bool parseRecord(const QString& text, qsizetype& i, QStringList* fields, bool* ended)
{
    // The record is parsed from i in one pass and i is moved past it.
    fields->clear();
    *ended = false;
    QString field;
    bool quoted = false;
    // Outside quotes, a quote opens quoting anywhere in a field. Inside quotes, a doubled quote is
    // one literal quote and a single quote closes quoting.
    while (i < text.size()) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            *fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF, a lone CR and a lone LF each end the record, and i is left on the next
            // record's first character.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            *fields << field;
            *ended = true;
            return true;
        } else {
            field += c;
        }
        ++i;
    }
    *fields << field;
    // When the text ends without a line break, the last field is still added; false means only
    // that a quote was left open.
    return !quoted;
}

QString notAReport(const QString& path)
{
    return QStringLiteral("%1 is not a change report").arg(QDir::toNativeSeparators(path));
}

// A NUL separates table and key, so ab with c and a with bc give different keys.
QString rowKey(const QString& table, const QString& key)
{
    return table + QChar(0) + key;
}

int kindIndex(ChangeReport::Kind kind)
{
    // Added, Changed and everything else map to 0, 1 and 2. Notes never reach m_rows, and rows()
    // returns before indexing for them.
    return kind == ChangeReport::Kind::Added ? 0 : kind == ChangeReport::Kind::Changed ? 1 : 2;
}

} // namespace

ChangeReport::ChangeReport() = default;

ChangeReport::~ChangeReport() = default;

QString ChangeReport::tableWords(const QString& table)
{
    // A table name not listed comes back unchanged.
    static const QHash<QString, QString> words{
        {QStringLiteral("U4ITMMR"), QStringLiteral("Item master")},
        {QStringLiteral("U4CDMSDOT"), QStringLiteral("DOT table")},
        {QStringLiteral("U4CDMSXRF"), QStringLiteral("Cross reference")},
        {QStringLiteral("U4ITHZD"), QStringLiteral("Hazard file")}};
    return words.value(table, table);
}

QString ChangeReport::columnWords(const QString& table, const QString& column)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("IMASUB"), QStringLiteral("EPA number")},
        {QStringLiteral("IMPROD"), QStringLiteral("Item")},
        {QStringLiteral("CDITEM"), QStringLiteral("Product ID")},
        {QStringLiteral("CDNAME"), QStringLiteral("Product name")},
        {QStringLiteral("CDCNAME"), QStringLiteral("Common name")},
        {QStringLiteral("CDEPA#"), QStringLiteral("EPA number")},
        {QStringLiteral("CDMANF"), QStringLiteral("Manufacturer")},
        {QStringLiteral("CDPLAC"), QStringLiteral("Placard")},
        {QStringLiteral("CDDOTTXT"), QStringLiteral("DOT text")},
        {QStringLiteral("CXAGITEM"), QStringLiteral("Item")},
        {QStringLiteral("CXCDMSID"), QStringLiteral("Product name")},
        {QStringLiteral("CXCDMSPID"), QStringLiteral("Product ID")},
        {QStringLiteral("CXNAME"), QStringLiteral("Link name")},
        {QStringLiteral("CXUM"), QStringLiteral("Unit")},
        {QStringLiteral("CXFACT"), QStringLiteral("Factor")},
        {QStringLiteral("HZPROD"), QStringLiteral("Item")},
        {QStringLiteral("HZDS1"), QStringLiteral("Hazard text 1")},
        {QStringLiteral("HZDS2"), QStringLiteral("Hazard text 2")},
        {QStringLiteral("HZDS3"), QStringLiteral("Hazard text 3")},
        {QStringLiteral("HZCLAS"), QStringLiteral("Hazard class")},
        {QStringLiteral("HZFACT"), QStringLiteral("Factor")},
        {QStringLiteral("HZCRPD"), QStringLiteral("Crop code")}};
    Q_UNUSED(table); // the ERP's column names are unique across its tables
    return words.value(column, column);
}

QString ChangeReport::countsText(const std::vector<Change>& changes)
{
    // Tables are listed in the order of their first non-note change. Each gets a line such as
    // Hazard file: 2 added, 1 changed, naming only the kinds that have rows.
    QStringList tables;
    for (const Change& c : changes)
        if (c.kind != Kind::Note && !tables.contains(c.table)) tables << c.table;
    if (tables.isEmpty()) return QStringLiteral("No changes");
    QStringList lines;
    for (const QString& t : tables) {
        QStringList parts;
        // rowsOf counts each row once, as the kind of its first non-note line.
        for (const Kind k : {Kind::Added, Kind::Changed, Kind::Deleted})
            if (const int n = rowsOf(changes, t, k))
                parts << QStringLiteral("%1 %2").arg(n).arg(kindName(k));
        lines << tableWords(t) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ChangeReport::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Added:
        return QStringLiteral("added");
    case Kind::Changed:
        return QStringLiteral("changed");
    case Kind::Deleted:
        return QStringLiteral("deleted");
    case Kind::Note:
        return QStringLiteral("note");
    }
    // Reached only for a value outside the four kinds.
    return QString();
}

void ChangeReport::add(QStringView table, QStringView key, QStringView column, QStringView oldValue,
                       QStringView newValue, Kind kind, QStringView cut)
{
    const RunClock::Scope timed(RunClock::Report);
    qsizetype keyAt = 0;
    qsizetype keySize = 0;
    // The line is written first, so keyAt points into m_lines at the key as written, with any
    // quotes or apostrophe.
    appendLine(m_lines, table, key, column, oldValue, newValue, kind, cut, &keyAt, &keySize);
    // Only a change of table or key starts a new Row; further columns of the same row only add to
    // the column count. A row that comes back after another one is recorded again, and countRows
    // merges the two.
    if (kind != Kind::Note) {
        // A row's columns come one after another: its kind is known once.
        if (!m_hasLastRow || table != m_lastTable || key != m_lastKey) {
            // The table string is copied only when it changes.
            if (table != m_lastTable) m_lastTable = table.toString();
            m_lastKey = key.toString();
            m_hasLastRow = true;
            int t = int(m_tables.indexOf(m_lastTable));
            if (t < 0) {
                t = int(m_tables.size());
                m_tables << m_lastTable;
            }
            // Holds the table index, the kind of the row's first line, and where its key bytes
            // start in m_rowKeys and how many there are.
            m_rows.push_back({t, kind, m_rowKeys.size(), keySize});
            // The key bytes are copied out of m_lines, because flush empties that buffer.
            m_rowKeys.append(m_lines.constData() + keyAt, keySize);
        }
        ++m_changedColumns;
    }
    ++m_lineCount;
    // Lines are flushed every FlushLines lines, and only while a file is open.
    if (m_file && m_lineCount - m_written >= FlushLines) flush(nullptr);
}

void ChangeReport::countRows() const
{
    // The counts stay cached until a new row is added.
    if (m_countedRows == m_rows.size()) return;
    // Sorted by table and key (stable: a row's first line first), each row
    // counts once, as the kind its first line gave it.
    std::vector<int> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    const char* bytes = m_rowKeys.constData();
    auto keyOf = [&](int i) {
        return QByteArrayView(bytes + m_rows[size_t(i)].keyAt, m_rows[size_t(i)].keySize);
    };
    // Rows sort by table index, then by raw key bytes. Equal rows keep their arrival order, so the
    // first of each group is its earliest line.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (m_rows[size_t(a)].table != m_rows[size_t(b)].table)
            return m_rows[size_t(a)].table < m_rows[size_t(b)].table;
        return keyOf(a) < keyOf(b);
    });
    for (QHash<QString, int>& counts : m_rowCounts)
        counts.clear();
    m_distinctRows = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const Row& r = m_rows[size_t(order[i])];
        // Only the first of each run of equal rows counts. Key K recorded as changed and later as
        // added counts once, as changed.
        if (i > 0 && m_rows[size_t(order[i - 1])].table == r.table &&
            keyOf(order[i - 1]) == keyOf(order[i]))
            continue;
        ++m_distinctRows;
        ++m_rowCounts[kindIndex(r.kind)][m_tables[r.table]];
    }
    m_countedRows = m_rows.size();
}

int ChangeReport::changedRows() const
{
    countRows();
    return m_distinctRows;
}

void ChangeReport::recordChanged(QStringView table, QStringView key, QStringView column,
                                 QStringView oldValue, QStringView newValue, QStringView cut)
{
    // Trailing blanks are ignored on both sides, so abc padded with blanks equals abc.
    const QStringView before = rtrimmedView(oldValue);
    const QStringView after = rtrimmedView(newValue);
    if (before == after) {
        // An unchanged value is still reported, as a note, when a cut is given.
        if (!cut.isEmpty()) recordNote(table, key, column, newValue, cut);
        return;
    }
    // The key is trimmed here; the values were trimmed above.
    add(table, rtrimmedView(key), column, before, after, Kind::Changed, cut);
}

void ChangeReport::recordDeleted(QStringView table, QStringView key, QStringView column,
                                 QStringView value)
{
    add(table, rtrimmedView(key), column, rtrimmedView(value), {}, Kind::Deleted, {});
}

void ChangeReport::recordAdded(QStringView table, QStringView key, QStringView column,
                               QStringView value, QStringView cut)
{
    add(table, rtrimmedView(key), column, {}, rtrimmedView(value), Kind::Added, cut);
}

void ChangeReport::recordNote(QStringView table, QStringView key, QStringView column,
                              QStringView value, QStringView cut)
{
    // A note carries its value as both old and new.
    const QStringView v = rtrimmedView(value);
    add(table, rtrimmedView(key), column, v, v, Kind::Note, cut);
}

int ChangeReport::rows(const QString& table, Kind kind) const
{
    if (kind == Kind::Note) return 0;
    countRows();
    return m_rowCounts[kindIndex(kind)].value(table);
}

int ChangeReport::rowsOf(const std::vector<Change>& changes, const QString& table, Kind kind)
{
    // The first non-note line of each key decides its kind, the same rule countRows applies.
    QHash<QString, Kind> kinds;
    for (const Change& c : changes)
        if (c.kind != Kind::Note && c.table == table && !kinds.contains(c.key))
            kinds.insert(c.key, c.kind);
    int n = 0;
    for (const Kind k : kinds)
        n += k == kind ? 1 : 0;
    return n;
}

int ChangeReport::changedRowsOf(const std::vector<Change>& changes)
{
    QSet<QString> rows;
    for (const Change& c : changes)
        if (c.kind != Kind::Note) rows.insert(rowKey(c.table, c.key));
    return int(rows.size());
}

QString ChangeReport::fileName(const QDateTime& start, bool dryRun)
{
    // Named by the run's start to the second; a second run in the same second gets a distinct name
    // from freeName.
    return start.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           (dryRun ? QStringLiteral("-dry-run.csv") : QStringLiteral(".csv"));
}

QString ChangeReport::maintenanceFileName(const QDateTime& start)
{
    return start.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-maintenance.csv");
}

QString ChangeReport::unfinishedName(const QString& fileName)
{
    QString name = fileName;
    // report.csv becomes report.unfinished.csv; a name without .csv simply gets the suffix.
    if (name.endsWith(QLatin1String(".csv"))) name.chop(4);
    return name + QStringLiteral(".unfinished.csv");
}

QString ChangeReport::freeName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // A name is taken when the report or its unfinished form exists, so the name of a report still
    // being written is not reused.
    auto taken = [&](const QString& n) {
        return QFileInfo::exists(dir.filePath(n)) ||
               QFileInfo::exists(dir.filePath(unfinishedName(n)));
    };
    QString base = name;
    if (base.endsWith(QLatin1String(".csv"))) base.chop(4);
    QString candidate = name;
    // Tries the name, then base-2.csv, base-3.csv and so on. With run.csv and run-2.csv present,
    // the answer is run-3.csv.
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QStringLiteral("-%1.csv").arg(n);
    return candidate;
}

namespace {

// Makes the folder; false with the file system's reason.
bool makeFolder(const QString& folder, const QString& path, QString* error)
{
    // A link in the folder's place (dangling or not) is named as one.
    if (recordfiles::isLink(folder)) {
        if (error)
            *error = QStringLiteral("Unable to write the change report %1: %2")
                         .arg(QDir::toNativeSeparators(path), recordfiles::linkRefusal(folder));
        return false;
    }
    // QDir::mkpath gives no reason; the file system's is what to fix.
    std::error_code made;
    // An existing folder is not an error, so made stays clear.
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), made);
    if (!made) return true;
    if (error)
        *error = QStringLiteral("Unable to write the change report %1: %2")
                     .arg(QDir::toNativeSeparators(path),
                          QString::fromLocal8Bit(made.message().c_str()));
    return false;
}

} // namespace

bool ChangeReport::begin(const QString& folder, const QString& fileName, QString* error,
                         bool inPlace)
{
    // These are set before anything can fail, so path() and a later write use this name even after
    // a failed begin.
    m_folder = folder;
    m_name = fileName;
    m_began = true;
    m_inPlace = inPlace;
    m_written = 0;
    m_writtenBytes = 0;
    m_writeError.clear();
    // Unless writing in place, lines go to the unfinished name until finish renames the file.
    const QString path = QDir(folder).filePath(inPlace ? fileName : unfinishedName(fileName));
    if (!makeFolder(folder, path, error)) {
        // Kept in m_writeError so later flush, complete and finish calls report the same failure.
        m_writeError = error ? *error : QString();
        return false;
    }
    auto file = std::make_unique<QFile>();
    QString why;
    // NewOnly makes the open fail when a file already exists at that path, so nothing is
    // overwritten.
    if (!recordfiles::open(*file, path, QIODevice::WriteOnly | QIODevice::NewOnly, &why)) {
        m_writeError = QStringLiteral("Unable to write the change report %1: %2")
                           .arg(QDir::toNativeSeparators(path), why);
        if (error) *error = m_writeError;
        return false;
    }
    // The header is flushed at once, so a run killed before its first line still leaves a report
    // parse accepts.
    if (file->write(Header) != Header.size() || !file->flush()) {
        m_writeError =
            QStringLiteral("Unable to write the change report %1: %2")
                .arg(QDir::toNativeSeparators(path), recordfiles::lastReason(*file, path));
        if (error) *error = m_writeError;
        file->close();
        // A file with only part of a header is removed rather than left.
        QFile::remove(path);
        return false;
    }
    m_file = std::move(file);
    m_filePath = path;
    // Writes any lines recorded before begin, since m_written was reset to 0.
    return flush(error);
}

bool ChangeReport::flush(QString* error)
{
    const RunClock::Scope timed(RunClock::Report);
    // After a failure, every flush returns false with the same message. With no file open, it
    // returns true and the lines stay buffered for write.
    if (!m_writeError.isEmpty() || !m_file) {
        if (error) *error = m_writeError;
        return m_writeError.isEmpty();
    }
    if (m_written == m_lineCount) return true;
    const qsizetype size = m_lines.size();
    if (m_file->write(m_lines.constData(), size) != size || !m_file->flush()) {
        m_writeError = QStringLiteral("Unable to write the change report %1: %2")
                           .arg(QDir::toNativeSeparators(m_filePath),
                                recordfiles::lastReason(*m_file, m_filePath));
        if (error) *error = m_writeError;
        return false;
    }
    // m_writtenBytes counts the bytes on disk after the header; csv reads exactly that much back.
    m_written = m_lineCount;
    m_writtenBytes += size;
    // The buffer is kept for the next lines: no fresh memory a line.
    m_lines.resize(0);
    return true;
}

bool ChangeReport::complete(QString* error)
{
    const RunClock::Scope timed(RunClock::Report);
    if (!m_file) {
        if (error) *error = m_writeError;
        return false;
    }
    if (!flush(error)) return false;
    // After the flush, recordfiles::sync must succeed too; its failure is kept like a write
    // failure.
    if (!recordfiles::sync(*m_file)) {
        m_writeError = QStringLiteral("Unable to write the change report %1: %2")
                           .arg(QDir::toNativeSeparators(m_filePath),
                                recordfiles::lastReason(*m_file, m_filePath));
        if (error) *error = m_writeError;
        return false;
    }
    return true;
}

bool ChangeReport::finish(QString* error)
{
    const RunClock::Scope timed(RunClock::Report);
    // The final name is taken before anything changes m_filePath.
    const QString finalPath = path();
    // Written in place, the file already has its final name, so flushing and closing it is all.
    if (m_inPlace && m_file) {
        const bool ok = flush(error);
        m_file->close();
        m_file.reset();
        return ok;
    }
    if (m_file && flush(error)) {
        const QString unfinished = m_filePath;
        m_file->close();
        // On a rename, the folder is passed to recordfiles::syncFolder before returning.
        if (QFile::rename(unfinished, finalPath)) {
            m_file.reset();
            m_filePath = finalPath;
            recordfiles::syncFolder(m_folder);
            return true;
        }
        m_writeError =
            QStringLiteral("Unable to write the change report %1: it cannot be renamed "
                           "from %2")
                .arg(QDir::toNativeSeparators(finalPath), QDir::toNativeSeparators(unfinished));
    }
    // The unfinished file could not be kept: the whole report once more,
    // its lines read back from that file (which stays when that fails).
    QString again;
    // write rebuilds the bytes through csv, reading the unfinished file's flushed part back and
    // adding the buffered lines, then saves them whole under the final name.
    if (write(m_folder, m_name, &again)) {
        if (m_file) {
            m_file->close();
            QFile::remove(m_filePath);
            m_file.reset();
        }
        // The buffered lines are now in the final file as well, so they count as written and leave
        // the buffer.
        m_writtenBytes += m_lines.size();
        m_lines.resize(0);
        m_filePath = finalPath;
        return true;
    }
    if (m_file) m_file->close();
    // An earlier write error is reported in place of the retry's own message.
    if (error) *error = m_writeError.isEmpty() ? again : m_writeError;
    return false;
}

void ChangeReport::abandon()
{
    if (!m_file) return;
    // Removes the file being written, unfinished or in place; lines still buffered stay in memory.
    m_file->close();
    QFile::remove(m_filePath);
    m_file.reset();
}

QString ChangeReport::path() const
{
    // The final name, even while lines still go to the unfinished file; empty before begin.
    return m_began ? QDir(m_folder).filePath(m_name) : QString();
}

QByteArray ChangeReport::csv(bool* complete) const
{
    if (complete) *complete = true;
    // With nothing flushed, the header and buffer are the whole report, also when no file was ever
    // opened.
    if (m_writtenBytes == 0) return Header + m_lines;
    QFile written(m_filePath);
    QByteArray text;
    // Only the header and the flushed bytes are read, so nothing past them is read twice.
    if (written.open(QIODevice::ReadOnly)) text = written.read(Header.size() + m_writtenBytes);
    // A short read or a changed header falls back to the header alone and marks the result
    // incomplete.
    if (text.size() != Header.size() + m_writtenBytes || !text.startsWith(Header)) {
        if (complete) *complete = false;
        text = Header;
    }
    return text + m_lines;
}

std::vector<ChangeReport::Change> ChangeReport::changes(size_t from) const
{
    std::vector<Change> lines;
    QString error;
    // The report is parsed afresh on each call. The first from lines are then dropped, limited to
    // the number of lines.
    parse(QString::fromUtf8(csv()), QString(), &lines, &error, false);
    lines.erase(lines.begin(), lines.begin() + qsizetype(qMin(from, lines.size())));
    return lines;
}

bool ChangeReport::write(const QString& folder, const QString& fileName, QString* error) const
{
    const QString path = QDir(folder).filePath(fileName);
    if (!makeFolder(folder, path, error)) return false;
    bool complete = true;
    const QByteArray bytes = csv(&complete);
    // Refused when the flushed lines cannot be read back, rather than writing a report without
    // them.
    if (!complete) {
        if (error)
            *error = QStringLiteral("Unable to write the change report %1: its lines so far "
                                    "cannot be read back from %2")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(m_filePath));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write the change report %1: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool ChangeReport::read(const QString& path, std::vector<Change>* changes, QString* error,
                        bool lastLineMayBeCut)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Unable to read the change report %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return parse(QString::fromUtf8(file.readAll()), path, changes, error, lastLineMayBeCut);
}

int ChangeReport::salvage(const QString& path, std::vector<Change>* changes)
{
    changes->clear();
    QFile file(path);
    // -1 when the file cannot be opened, or when a line was cut off or malformed; otherwise the
    // number of whole lines taken.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    QString error;
    bool cutShort = false;
    parse(QString::fromUtf8(file.readAll()), path, changes, &error, true, &cutShort);
    return cutShort ? -1 : int(changes->size());
}

bool ChangeReport::parse(const QString& text, const QString& path, std::vector<Change>* changes,
                         QString* error, bool lastLineMayBeCut, bool* cutShort)
{
    // Salvaging: a line that is not whole ends the lines taken, no failure.
    auto bad = [&] {
        // With cutShort given, a malformed line stops parsing and the lines before it are kept.
        // Without it, parsing fails with the not-a-report message.
        if (cutShort) {
            *cutShort = true;
            return true;
        }
        *error = notAReport(path);
        return false;
    };
    // With its mark (written since spreadsheets needed it) or without.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    QStringList fields;
    bool ended = false;
    changes->clear();
    if (!parseRecord(text, i, &fields, &ended)) return bad();
    // The older five-column header is still read; all its lines are changes with no cut.
    const bool old = fields == OldHeader;
    if (!old && fields != HeaderFields) return bad();
    const int columns = old ? 5 : 7;
    while (i < text.size()) {
        const bool parsed = parseRecord(text, i, &fields, &ended);
        // Only a final record with no line break counts as cut; a whole line that is malformed is
        // still bad.
        if (lastLineMayBeCut && !ended) { // a run killed while writing
            if (cutShort) *cutShort = true;
            break;
        }
        if (!parsed || fields.size() != columns) return bad();
        // The apostrophe written before a formula-like value is not the value's.
        for (QString& f : fields)
            if (f.startsWith(QLatin1Char('\'')) && formulaLike(f)) f.remove(0, 1);
        Change c{fields[0], fields[1], fields[2], fields[3], fields[4], Kind::Changed, QString()};
        if (!old) {
            // A kind name other than the four written ones means the file is not a report.
            if (fields[5] == QLatin1String("added"))
                c.kind = Kind::Added;
            else if (fields[5] == QLatin1String("note"))
                c.kind = Kind::Note;
            else if (fields[5] == QLatin1String("deleted"))
                c.kind = Kind::Deleted;
            else if (fields[5] != QLatin1String("changed"))
                return bad();
            c.cut = fields[6];
        }
        changes->push_back(std::move(c));
    }
    return true;
}

} // namespace zelvaro
