/*
 * Translates the host's DB2 statements into SQLite and keeps, per library, each table's definition
 * for that purpose. translate rewrites double-quoted qualified names "LIB"."TABLE" into a quoted
 * form, quotes column names holding '#', and notes the first such table after FROM; an ALTER
 * statement is tokenized instead and, for a CHAR width change, becomes a rebuild of the table
 * under a temporary name. m_lastNames and m_hashNames keep recent rewrites, and setLibrary and
 * recordAlteredColumn call forgetNames before they change the catalog. Static helpers write the
 * CREATE TABLE, the catalog rows and the catalog query, and hostMessage maps SQLite's error texts
 * to host SQL messages.
 */
#include "host/embedded/SqliteDialect.h"

#include "common/Error.h"
#include "common/Text.h"

#include <QRegularExpression>
#include <array>

namespace zelvaro {

namespace {

// Quoted is a double-quoted name, String a single-quoted value, and Punct any other single
// character.
enum class Tok { Space, Word, Quoted, String, Punct, Comment };

struct Token {
    Tok kind;
    QString text;
};

// Statements are ASCII but for their values: those characters are decided
// by a table, without asking the Unicode tables (every character of a
// statement outside its values passes here).
constexpr std::array<bool, 128> AsciiWordChars = [] {
    std::array<bool, 128> t{};
    // '_', '#', '$' and '@' count along with letters and digits, so a name such as ITEM# reads as
    // one word.
    for (int u = 0; u < 128; ++u)
        t[size_t(u)] = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                       u == '_' || u == '#' || u == '$' || u == '@';
    return t;
}();

inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    // Characters outside ASCII fall back to the Unicode letter-or-number test.
    return u < 0x80 ? AsciiWordChars[u] : c.isLetterOrNumber();
}

// The tokens' texts joined give back the input exactly: runs of space, quoted texts with their
// quotes, "--" comments up to but not including the newline, runs of word characters, and single
// other characters. A quote with no closing quote runs to the end of the text.
std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype j = i + 1;
        Tok kind = Tok::Punct;
        if (c.isSpace()) {
            while (j < n && sql.at(j).isSpace())
                ++j;
            kind = Tok::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays part of the token.
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = c == QLatin1Char('\'') ? Tok::String : Tok::Quoted;
        } else if (c == QLatin1Char('-') && j < n && sql.at(j) == QLatin1Char('-')) {
            while (j < n && sql.at(j) != QLatin1Char('\n'))
                ++j;
            kind = Tok::Comment;
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            kind = Tok::Word;
        }
        out.push_back({kind, sql.mid(i, j - i)});
        i = j;
    }
    return out;
}

// Drops the first and last character and undoubles double quotes, e.g. "A""B" gives A"B; single
// quotes are left doubled, so this serves names, not values.
QString unquote(const QString& quoted)
{
    QString inner = quoted.mid(1, quoted.size() - 2);
    if (inner.contains(QLatin1Char('"'))) inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    return inner;
}

// Appends the name in double quotes (each quote inside doubled); names are
// quoted in every statement, so without a copy of the name.
void appendQuotedIdent(QString& out, QStringView name)
{
    out += QLatin1Char('"');
    if (name.contains(QLatin1Char('"'))) {
        for (const QChar c : name) {
            if (c == QLatin1Char('"')) out += QLatin1Char('"');
            out += c;
        }
    } else {
        out += name;
    }
    out += QLatin1Char('"');
}

QString quoteIdent(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    appendQuotedIdent(out, name);
    return out;
}

// The host's SQL0204 text, e.g. "SQL0204 - ITEMS in LIB type *FILE not found."
QString notFound(const QString& table, const QString& library)
{
    return QStringLiteral("SQL0204 - %1 in %2 type *FILE not found.").arg(table, library);
}

// e.g. a CHAR(10) column NAME, not nullable, with no default SQL gives "NAME" TEXT NOT NULL
// DEFAULT '' COLLATE RTRIM CONSTRAINT "ZH_LEN_NAME" CHECK(length(rtrim("NAME")) <= 10). RTRIM
// makes trailing blanks count for nothing in comparisons, and the check measures the value without
// them, so a blank-padded value of 10 characters fits.
QString columnSql(const ColumnDef& c)
{
    const FieldDef& f = c.field;
    const QString name = quoteIdent(f.name);
    QString sql = name;
    QString fallback;
    switch (f.type) {
    case FieldType::Char:
        sql += QStringLiteral(" TEXT");
        fallback = QStringLiteral("''");
        break;
    case FieldType::Integer:
        sql += QStringLiteral(" INTEGER");
        fallback = QStringLiteral("0");
        break;
    case FieldType::Decimal:
        sql += QStringLiteral(" REAL");
        fallback = QStringLiteral("0");
        break;
    }
    if (!c.nullable) sql += QStringLiteral(" NOT NULL");
    if (!c.noDefault)
        sql += QStringLiteral(" DEFAULT ") + (c.defaultSql.isEmpty() ? fallback : c.defaultSql);
    if (f.type == FieldType::Char) {
        sql += QStringLiteral(" COLLATE RTRIM");
        if (!c.unchecked)
            sql += QStringLiteral(" CONSTRAINT %1 CHECK(length(rtrim(%2)) <= %3)")
                       .arg(quoteIdent(QStringLiteral("ZH_LEN_") + f.name), name)
                       .arg(f.width);
    }
    return sql;
}

// The type names stored in the columns catalog's DATA_TYPE.
QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::Char:
        return QStringLiteral("CHAR");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Decimal:
        return QStringLiteral("DECIMAL");
    }
    return {};
}

} // namespace

// Replaces the library's whole table set. Keys are upper-cased, so lookups ignore case, and a
// later table whose name differs only in case replaces an earlier one.
void SqliteDialect::setLibrary(const QString& library, const std::vector<TableDef>& tables)
{
    forgetNames();
    QHash<QString, TableDef>& lib = m_catalog[library];
    lib.clear();
    for (const TableDef& t : tables)
        lib.insert(t.name.toUpper(), t);
}

// The library must match exactly, while the table name is matched without regard to case.
const TableDef* SqliteDialect::table(const QString& library, const QString& name) const
{
    const auto lib = m_catalog.constFind(library);
    if (lib == m_catalog.constEnd()) return nullptr;
    const auto t = lib->constFind(name.toUpper());
    return t == lib->constEnd() ? nullptr : &*t;
}

// Applies a column changed by an ALTER to the stored definition; an unknown library or table is
// ignored, and every column whose name matches without regard to case is replaced.
void SqliteDialect::recordAlteredColumn(const QString& library, const QString& tableName,
                                        const ColumnDef& column)
{
    forgetNames();
    auto lib = m_catalog.find(library);
    if (lib == m_catalog.end()) return;
    auto t = lib->find(tableName.toUpper());
    if (t == lib->end()) return;
    for (ColumnDef& c : t->columns) {
        if (c.field.name.compare(column.field.name, Qt::CaseInsensitive) == 0) c = column;
    }
}

SqliteDialect::Translation SqliteDialect::translate(const QString& db2Sql) const
{
    Translation result;
    const QStringView sql(db2Sql);
    // Only the widening needs the statement taken apart; everything else is
    // rewritten in one pass without copying tokens.
    if (sql.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive))
        return translateAlterText(db2Sql);

    // Most statements come out as they went in: the text is only rebuilt
    // from the first place that changes.
    QString out;
    qsizetype copied = 0;
    bool rewritten = false;
    // Copies the text since the last change, then the replacement; a replacement equal to the text
    // it replaces does nothing, so out stays empty until something really differs.
    auto replace = [&](qsizetype from, qsizetype to, const QString& with) {
        if (sql.mid(from, to - from) == with) return;
        if (!rewritten) {
            out.reserve(db2Sql.size() + 16);
            rewritten = true;
        }
        out += sql.mid(copied, from - copied);
        out += with;
        copied = to;
    };
    // Set at the first word FROM; the first known table named after it becomes result.source. e.g.
    // for INSERT INTO "L"."A" SELECT * FROM "L"."B" the source is B.
    bool afterFrom = false;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Past the closing quote (a doubled quote is one inside): the values
    // are most of a statement's text, skipped by a search, not char by char.
    auto quotedEnd = [&](qsizetype from, QChar q) {
        qsizetype j = from + 1;
        for (;;) {
            const qsizetype k = sql.indexOf(q, j);
            // A quote with no closing quote runs to the end of the statement.
            if (k < 0) return n;
            if (k + 1 < n && sql[k + 1] == q) {
                j = k + 2;
                continue;
            }
            return k + 1;
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            i = quotedEnd(i, c);
        } else if (c == QLatin1Char('"')) {
            // Only a double-quoted library is rewritten; an unquoted LIB.TABLE passes through
            // unchanged. The table part may be quoted, kept as written, or bare, upper-cased.
            const qsizetype j = quotedEnd(i, c);
            // A qualified table name: "LIB"."TABLE" (or "LIB".TABLE).
            if (j < n && sql[j] == QLatin1Char('.') && j + 1 < n &&
                (sql[j + 1] == QLatin1Char('"') || isWordChar(sql[j + 1]))) {
                qsizetype k;
                if (sql[j + 1] == QLatin1Char('"')) {
                    k = quotedEnd(j + 1, QLatin1Char('"'));
                } else {
                    k = j + 1;
                    while (k < n && isWordChar(sql[k]))
                        ++k;
                }
                const QStringView written = sql.mid(i, k - i);
                const LastName* name = nullptr;
                // The written text, e.g. "lib".items, is looked up among recent rewrites first, so
                // a statement run again skips the parsing and the catalog lookup.
                for (const LastName& n : m_lastNames) {
                    if (!n.written.isEmpty() && written == n.written) {
                        name = &n;
                        break;
                    }
                }
                if (!name) {
                    const QString tableName = sql[j + 1] == QLatin1Char('"')
                                                  ? unquote(sql.mid(j + 1, k - j - 1).toString())
                                                  : sql.mid(j + 1, k - j - 1).toString().toUpper();
                    // The library must be attached under exactly this name:
                    // the host treats quoted names as case-sensitive, SQLite
                    // does not.
                    const QString library = unquote(sql.mid(i, j - i).toString());
                    // Only the library is checked here; a table missing from it is left to SQLite,
                    // whose "no such table" hostMessage turns into SQL0204.
                    if (!m_catalog.contains(library)) throw HostError(notFound(tableName, library));
                    QString qualified;
                    qualified.reserve(library.size() + tableName.size() + 5);
                    appendQuotedIdent(qualified, library);
                    qualified += QLatin1Char('.');
                    appendQuotedIdent(qualified, tableName);
                    // Slots are overwritten in turn, so the cache holds the most recent names, as
                    // many as m_lastNames has slots.
                    LastName& slot = m_lastNames[m_nextName];
                    m_nextName = (m_nextName + 1) % m_lastNames.size();
                    slot = {written.toString(), qualified, library, tableName};
                    name = &slot;
                }
                if (afterFrom && !result.source) result.source = table(name->library, name->table);
                replace(i, k, name->qualified);
                i = k;
            } else {
                i = j;
            }
        } else if (isWordChar(c)) {
            qsizetype j = i + 1;
            // hash records whether the word contains '#' anywhere in it.
            bool hash = c == QLatin1Char('#');
            while (j < n && isWordChar(sql[j]))
                hash = hash || sql[j++] == QLatin1Char('#');
            const QStringView word = sql.mid(i, j - i);
            if (!afterFrom && word.size() == 4 &&
                word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)
                afterFrom = true;
            // Host column names may hold '#', which SQLite only takes quoted.
            if (hash) {
                // The word is upper-cased inside its quotes, e.g. item# becomes "ITEM#". Words
                // inside values and comments never get here, since those are skipped.
                const QString* quoted = nullptr;
                for (const auto& [asWritten, asQuoted] : m_hashNames) {
                    if (word == asWritten) {
                        quoted = &asQuoted;
                        break;
                    }
                }
                if (!quoted) {
                    if (m_hashNames.size() >= 64) m_hashNames.clear(); // only a few are named
                    m_hashNames.emplace_back(word.toString(),
                                             quoteIdent(word.toString().toUpper()));
                    quoted = &m_hashNames.back().second;
                }
                replace(i, j, *quoted);
            }
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A "--" comment is skipped up to its newline, so words in it neither set afterFrom
            // nor get quoted.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else {
            ++i;
        }
    }
    // A statement with no change is returned as the same QString it came in as.
    if (rewritten) {
        out += sql.mid(copied);
        result.statements << out;
    } else {
        result.statements << db2Sql;
    }
    return result;
}

SqliteDialect::Translation SqliteDialect::translateAlterText(const QString& db2Sql) const
{
    // sig holds the positions of the tokens that are neither space nor comment, so word(k) counts
    // only words and punctuation: 0 ALTER, 1 TABLE, 2 library, 3 ".", 4 table, 5 ALTER, 6 COLUMN,
    // 7 column, 8 to 10 SET DATA TYPE.
    const std::vector<Token> tokens = tokenize(db2Sql);
    std::vector<int> sig;
    for (int i = 0; i < int(tokens.size()); ++i) {
        if (tokens[i].kind != Tok::Space && tokens[i].kind != Tok::Comment) sig.push_back(i);
    }
    auto word = [&](int k) -> QString {
        if (k >= int(sig.size())) return {};
        const Token& t = tokens[sig[k]];
        return t.kind == Tok::Word ? t.text.toUpper() : QString();
    };
    // ALTER TABLE "L"."T" ALTER COLUMN C SET DATA TYPE <type ...>
    if (word(0) != QLatin1String("ALTER") || word(1) != QLatin1String("TABLE") || sig.size() < 11 ||
        tokens[sig[2]].kind != Tok::Quoted || tokens[sig[3]].text != QLatin1String(".") ||
        tokens[sig[4]].kind != Tok::Quoted || word(5) != QLatin1String("ALTER") ||
        word(6) != QLatin1String("COLUMN"))
        throw HostError(
            QStringLiteral("SQL0104 - Token ALTER was not valid. Only ALTER COLUMN is supported."));
    // Both library and table must be double-quoted to pass the check above; the column may be
    // quoted, kept as written, or bare, upper-cased.
    const QString library = unquote(tokens[sig[2]].text);
    const QString tableName = unquote(tokens[sig[4]].text);
    const Token& colTok = tokens[sig[7]];
    const QString column =
        colTok.kind == Tok::Quoted ? unquote(colTok.text) : colTok.text.toUpper();
    if (word(8) != QLatin1String("SET") || word(9) != QLatin1String("DATA") ||
        word(10) != QLatin1String("TYPE"))
        throw HostError(
            QStringLiteral("SQL0104 - Token %1 was not valid.").arg(tokens[sig[8]].text));
    // The type is the raw text of every token after TYPE, spacing included, trimmed at both ends.
    QString typeText;
    for (int k = sig[10] + 1; k < int(tokens.size()); ++k)
        typeText += tokens[k].text;
    return translateAlter(db2Sql, library, tableName, column, typeText.trimmed());
}

// Checks that the library, table and column are known, then turns a CHAR width change into the
// statements that rebuild the table, returning the changed column for recordAlteredColumn.
SqliteDialect::Translation SqliteDialect::translateAlter(const QString& sql, const QString& library,
                                                         const QString& tableName,
                                                         const QString& column,
                                                         const QString& typeText) const
{
    Q_UNUSED(sql);
    if (!m_catalog.contains(library)) throw HostError(notFound(tableName, library));
    const TableDef* def = table(library, tableName);
    if (!def) throw HostError(notFound(tableName, library));
    const ColumnDef* old = def->column(column);
    if (!old)
        throw HostError(QStringLiteral("SQL0205 - Column %1 not in table %2 in %3.")
                            .arg(column, tableName, library));

    // Accepts CHAR(n) or CHARACTER(n), optionally followed by CCSID, NOT NULL and WITH DEFAULT,
    // and only on a column that is already CHAR; e.g. "CHAR(40) CCSID 273" gives width 40, while
    // VARCHAR(40) or a numeric column gives SQL0190.
    static const QRegularExpression charType(
        QStringLiteral("^(?:CHARACTER|CHAR)\\s*\\(\\s*(\\d+)\\s*\\)(?:\\s+CCSID\\s+\\d+)?"
                       "(?:\\s+NOT\\s+NULL)?(?:\\s+WITH\\s+DEFAULT)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charType.match(typeText);
    if (!m.hasMatch() || old->field.type != FieldType::Char)
        throw HostError(QStringLiteral("SQL0190 - Attributes of column %1 in %2 not compatible.")
                            .arg(column, tableName));

    TableDef rebuilt = *def;
    ColumnDef changed = *old;
    // Only the width changes; the other accepted clauses leave the column's nullability and
    // default as they were.
    changed.field.width = m.captured(1).toInt();
    for (ColumnDef& c : rebuilt.columns) {
        // The column is matched by position: old's offset in def's columns picks the same slot in
        // the copy.
        if (&c - rebuilt.columns.data() == old - def->columns.data()) c = changed;
    }

    // SQLite cannot change a column in place: build the table anew under a
    // temporary name, copy the rows (the length checks refuse a narrowing
    // that would cut values), and put it in the old one's place.
    const QString temp = QStringLiteral("ZH_REBUILD_") + tableName;
    // The rebuilt table takes the name ZH_REBUILD_ plus the table name, then gets the old name
    // back.
    const QString lib = quoteIdent(library);
    Translation t;
    t.transaction = true;
    // first() takes only the CREATE TABLE, since the catalog already lists the table and its
    // columns; only their LENGTH is updated at the end.
    t.statements << createTableSql(library, rebuilt, temp).first();
    // SELECT * depends on the rebuilt table keeping the old column order, which the copy of def
    // does.
    t.statements << QStringLiteral("INSERT INTO %1.%2 SELECT * FROM %1.%3")
                        .arg(lib, quoteIdent(temp), quoteIdent(tableName));
    t.statements << QStringLiteral("DROP TABLE %1.%2").arg(lib, quoteIdent(tableName));
    t.statements << QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3")
                        .arg(lib, quoteIdent(temp), quoteIdent(tableName));
    t.statements << QStringLiteral("UPDATE %1.%2 SET DATA_TYPE = 'CHAR', LENGTH = %3 "
                                   "WHERE TABLE_NAME = %4 AND COLUMN_NAME = %5")
                        .arg(lib, quoteIdent(QString::fromLatin1(ColumnsCatalog)))
                        .arg(changed.field.width)
                        .arg(sqlQuote(tableName), sqlQuote(changed.field.name));
    t.alteredColumn = std::make_pair(library, changed);
    t.alteredTable = tableName;
    return t;
}

// The patterns are tried in order and the first match decides; text that none of them match
// becomes SQL0901 with SQLite's text in parentheses. e.g. "no such table: main.ITEMS" gives
// "SQL0204 - ITEMS in main type *FILE not found.", and without a schema the library is *LIBL.
QString SqliteDialect::hostMessage(const QString& text)
{
    static const QRegularExpression noTable(
        QStringLiteral("no such table: (?:([^.\\s]+)\\.)?(\\S+)"));
    static const QRegularExpression noColumn(QStringLiteral("no such column: (\\S+)"));
    static const QRegularExpression tooLong(
        QStringLiteral("CHECK constraint failed: ZH_LEN_(\\S+)"));
    static const QRegularExpression duplicate(
        QStringLiteral("UNIQUE constraint failed: ([^.\\s]+)\\."));
    static const QRegularExpression notNull(
        QStringLiteral("NOT NULL constraint failed: \\S+\\.(\\S+)"));
    static const QRegularExpression mismatch(
        QStringLiteral("cannot store \\S+ value in \\S+ column [^.\\s]+\\.(\\S+)"));

    QRegularExpressionMatch m;
    if ((m = noTable.match(text)).hasMatch())
        return notFound(m.captured(2),
                        m.captured(1).isEmpty() ? QStringLiteral("*LIBL") : m.captured(1));
    if ((m = noColumn.match(text)).hasMatch())
        return QStringLiteral("SQL0206 - Column or global variable %1 not found.")
            .arg(m.captured(1));
    // The column comes from the constraint name ZH_LEN_<column> that columnSql gives each checked
    // CHAR column.
    if ((m = tooLong.match(text)).hasMatch())
        return QStringLiteral("SQL0404 - Value for column or variable %1 too long.")
            .arg(m.captured(1));
    // SQLite names the unique constraint's table.column; the table part before the dot is what is
    // reported.
    if ((m = duplicate.match(text)).hasMatch())
        return QStringLiteral("SQL0803 - Duplicate key value specified in %1.").arg(m.captured(1));
    if ((m = notNull.match(text)).hasMatch())
        return QStringLiteral("SQL0407 - Null values not allowed in column or variable %1.")
            .arg(m.captured(1));
    if ((m = mismatch.match(text)).hasMatch())
        return QStringLiteral("SQL0408 - Value for column or variable %1 not compatible.")
            .arg(m.captured(1));
    if (text.contains(QLatin1String("database is locked")) ||
        text.contains(QLatin1String("database table is locked")))
        return QStringLiteral("SQL0913 - Row or object in use by another job. (%1)").arg(text);
    if (text.contains(QLatin1String("readonly database")))
        return QStringLiteral("SQL0551 - Not authorized to object. (%1)").arg(text);
    if (text.contains(QLatin1String("syntax error")))
        return QStringLiteral("SQL0104 - Token was not valid. (%1)").arg(text);
    return QStringLiteral("SQL0901 - SQL system error. (%1)").arg(text);
}

QString SqliteDialect::quoteName(const QString& name)
{
    return quoteIdent(name);
}

// Returns the CREATE TABLE first, then one row for the tables catalog, then one row per column
// with its position counted from 0. createAs changes only the name created; the catalog rows still
// use table.name.
QStringList SqliteDialect::createTableSql(const QString& library, const TableDef& table,
                                          const QString& createAs)
{
    QStringList cols;
    for (const ColumnDef& c : table.columns)
        cols << columnSql(c);
    std::vector<QStringList> keys;
    if (!table.uniqueKey.isEmpty()) keys.push_back(table.uniqueKey);
    keys.insert(keys.end(), table.moreUniqueKeys.begin(), table.moreUniqueKeys.end());
    // The first key constraint is ZH_KEY_<table>, the next ZH_KEY_<table>_2, and so on; with no
    // uniqueKey the first of moreUniqueKeys takes the name without a suffix.
    for (size_t i = 0; i < keys.size(); ++i) {
        QStringList key;
        for (const QString& k : keys[i])
            key << quoteIdent(k);
        cols << QStringLiteral("CONSTRAINT %1 UNIQUE(%2)")
                    .arg(quoteIdent(QStringLiteral("ZH_KEY_") + table.name +
                                    (i == 0 ? QString() : QStringLiteral("_%1").arg(i + 1))),
                         key.join(QLatin1String(", ")));
    }
    const QString lib = quoteIdent(library);
    QStringList out;
    // STRICT makes SQLite refuse a value whose type does not match its column's declared type
    // instead of storing it anyway.
    out << QStringLiteral("CREATE TABLE %1.%2 (%3) STRICT")
               .arg(lib, quoteIdent(createAs.isEmpty() ? table.name : createAs),
                    cols.join(QLatin1String(", ")));
    // The unique key's columns are stored as one comma-separated text, e.g. ITEM,PLANT.
    out << QStringLiteral("INSERT INTO %1.%2 VALUES(%3, %4, %5)")
               .arg(lib, quoteIdent(QString::fromLatin1(TablesCatalog)), sqlQuote(table.name),
                    sqlQuote(table.recordFormat), sqlQuote(table.uniqueKey.join(QLatin1Char(','))));
    int pos = 0;
    for (const ColumnDef& c : table.columns) {
        out << QStringLiteral("INSERT INTO %1.%2 VALUES(%3, %4, %5, %6, %7, %8, %9, %10, %11)")
                   .arg(lib, quoteIdent(QString::fromLatin1(ColumnsCatalog)), sqlQuote(table.name))
                   .arg(pos++)
                   .arg(sqlQuote(c.field.name), sqlQuote(typeName(c.field.type)))
                   .arg(c.field.width)
                   .arg(c.field.scale)
                   .arg(sqlQuote(c.headings[0]), sqlQuote(c.headings[1]), sqlQuote(c.headings[2]));
    }
    return out;
}

// IF NOT EXISTS makes running these again on a library that already has both catalogs a no-op. The
// columns catalog's key on table and column name refuses a second column of the same name in one
// table.
QStringList SqliteDialect::catalogSchemaSql(const QString& library)
{
    const QString lib = quoteIdent(library);
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (TABLE_NAME TEXT PRIMARY KEY, "
                           "RECORD_FORMAT TEXT NOT NULL, UNIQUE_KEY TEXT NOT NULL)")
                .arg(lib, quoteIdent(QString::fromLatin1(TablesCatalog))),
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (TABLE_NAME TEXT NOT NULL, "
                           "ORDINAL_POSITION INTEGER NOT NULL, COLUMN_NAME TEXT NOT NULL, "
                           "DATA_TYPE TEXT NOT NULL, LENGTH INTEGER NOT NULL, "
                           "NUMERIC_SCALE INTEGER NOT NULL, HEADING1 TEXT NOT NULL, "
                           "HEADING2 TEXT NOT NULL, HEADING3 TEXT NOT NULL, "
                           "PRIMARY KEY(TABLE_NAME, COLUMN_NAME))")
                .arg(lib, quoteIdent(QString::fromLatin1(ColumnsCatalog)))};
}

// The inner join leaves out a table with no column rows; the ordering keeps each table's columns
// together and in their stored positions.
QString SqliteDialect::catalogQuery(const QString& library)
{
    const QString lib = quoteIdent(library);
    return QStringLiteral("SELECT t.TABLE_NAME, t.RECORD_FORMAT, t.UNIQUE_KEY, c.COLUMN_NAME, "
                          "c.DATA_TYPE, c.LENGTH, c.NUMERIC_SCALE, c.HEADING1, c.HEADING2, "
                          "c.HEADING3 FROM %1.%2 t JOIN %1.%3 c ON c.TABLE_NAME = t.TABLE_NAME "
                          "ORDER BY t.TABLE_NAME, c.ORDINAL_POSITION")
        .arg(lib, quoteIdent(QString::fromLatin1(TablesCatalog)),
             quoteIdent(QString::fromLatin1(ColumnsCatalog)));
}

} // namespace zelvaro
