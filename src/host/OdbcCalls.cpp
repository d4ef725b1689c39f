/*
 * Thin wrappers over the ODBC wide-character API that convert between QString and UTF-16 SQLWCHAR
 * buffers and collect diagnostics, connect, run SQL, read info and column text, list data sources
 * and drivers, and group a table's unique-index columns. Each wrapper builds its NUL-terminated
 * wide buffers locally, so they live exactly as long as the single ODBC call that reads them.
 * Output goes into fixed stack buffers, and a longer value comes back cut at the buffer's size.
 */
#include "host/OdbcCalls.h"

#include "common/Text.h"

#include <QMap>

namespace zelvaro::odbc {

// The conversions copy one QChar per SQLWCHAR, which is only right when both are 16 bits wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC API is UTF-16 here");

std::vector<SQLWCHAR> wide(const QString& t)
{
    // One extra zeroed element is the terminator that the SQL_NTS lengths below rely on.
    std::vector<SQLWCHAR> out(size_t(t.size()) + 1, 0);
    for (qsizetype i = 0; i < t.size(); ++i)
        out[size_t(i)] = SQLWCHAR(t.at(i).unicode());
    return out;
}

QString text(const SQLWCHAR* chars, qsizetype length)
{
    if (!chars) return {};
    // A negative length means the caller has no count, so the text runs up to the first NUL.
    if (length < 0) {
        length = 0;
        while (chars[length] != 0)
            ++length;
    }
    QString t(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        t[i] = QChar(char16_t(chars[i]));
    // Drivers have been seen to count NUL characters into the length.
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0) t.truncate(nul);
    return t;
}

Diagnostics diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    Diagnostics d;
    // Diagnostic records are numbered from 1, and the loop ends when SQLGetDiagRecW stops
    // succeeding (SQL_NO_DATA after the last record). A null handle yields no records at all.
    for (SQLSMALLINT i = 1; handle; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {0};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        const QString t = printable(
            text(message, qBound(qsizetype(0), qsizetype(length), qsizetype(1023))).trimmed());
        if (i == 1) {
            d.firstNative = int(native);
            d.firstText = t;
        }
        d.records
            << QStringLiteral("SQLSTATE %1 (native %2): %3").arg(text(state, 5)).arg(native).arg(t);
    }
    return d;
}

SQLHENV newEnvironment()
{
    SQLHENV env = SQL_NULL_HENV;
    // Declaring ODBC 3 makes the driver manager apply ODBC 3 behaviour to every connection made
    // from this environment.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return nullptr;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

SQLRETURN connect(SQLHDBC dbc, const QString& dataSource, const QString& user,
                  const QString& password)
{
    std::vector<SQLWCHAR> d = wide(dataSource), u = wide(user), p = wide(password);
    return SQLConnectW(dbc, d.data(), SQL_NTS, u.data(), SQL_NTS, p.data(), SQL_NTS);
}

SQLRETURN driverConnect(SQLHDBC dbc, const QString& connectionString)
{
    std::vector<SQLWCHAR> in = wide(connectionString);
    // With no window handle and SQL_DRIVER_NOPROMPT the driver may not show a dialog, so an
    // incomplete string simply fails. The completed connection string is not requested.
    return SQLDriverConnectW(dbc, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr,
                             SQL_DRIVER_NOPROMPT);
}

SQLRETURN execDirect(SQLHSTMT stmt, const QString& sql)
{
    std::vector<SQLWCHAR> s = wide(sql);
    return SQLExecDirectW(stmt, s.data(), SQL_NTS);
}

QString infoText(SQLHDBC dbc, SQLUSMALLINT item)
{
    SQLWCHAR value[256] = {0};
    SQLSMALLINT bytes = 0;
    // SQLGetInfoW measures the buffer and the result in bytes, hence sizeof here and the division
    // below; 40 bytes become 20 characters.
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, item, value, sizeof value, &bytes))) return {};
    return text(value, qBound(qsizetype(0), qsizetype(bytes) / qsizetype(sizeof(SQLWCHAR)),
                              qsizetype(255)));
}

QString dataText(SQLHSTMT stmt, SQLUSMALLINT column, bool* isNull)
{
    SQLWCHAR value[512] = {0};
    SQLLEN bytes = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, value, sizeof value, &bytes);
    if (isNull) *isNull = SQL_SUCCEEDED(rc) && bytes == SQL_NULL_DATA;
    if (!SQL_SUCCEEDED(rc) || bytes == SQL_NULL_DATA) return {};
    // SQL_NO_TOTAL, or a count beyond 511 characters (a value cut to fit), falls back to scanning
    // for the terminator. For example, 3000 bytes means 1500 characters, which exceeds 511, so the
    // length becomes -1.
    const qsizetype chars =
        bytes == SQL_NO_TOTAL ? -1 : qsizetype(bytes) / qsizetype(sizeof(SQLWCHAR));
    return text(value, chars < 0 || chars > 511 ? -1 : chars);
}

namespace {

// The names SQLDataSourcesW or SQLDriversW enumerate.
template <typename Fn> QStringList enumerate(Fn next, SQLUSMALLINT first = SQL_FETCH_FIRST)
{
    QStringList names;
    SQLHENV env = newEnvironment();
    if (!env) return names;
    SQLWCHAR name[512];
    SQLWCHAR more[1024];
    SQLSMALLINT nameLen = 0, moreLen = 0;
    // Only the first call uses the caller's direction; later calls continue with SQL_FETCH_NEXT
    // until the enumeration runs out.
    SQLUSMALLINT direction = first;
    while (SQL_SUCCEEDED(next(env, direction, name, SQLSMALLINT(512), &nameLen, more,
                              SQLSMALLINT(1024), &moreLen))) {
        names << text(name);
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

} // namespace

QStringList dataSources(SQLUSMALLINT first)
{
    return enumerate(
        [](SQLHENV env, SQLUSMALLINT dir, SQLWCHAR* n, SQLSMALLINT nl, SQLSMALLINT* nlo,
           SQLWCHAR* m, SQLSMALLINT ml,
           SQLSMALLINT* mlo) { return SQLDataSourcesW(env, dir, n, nl, nlo, m, ml, mlo); },
        first);
}

QStringList drivers()
{
    return enumerate([](SQLHENV env, SQLUSMALLINT dir, SQLWCHAR* n, SQLSMALLINT nl,
                        SQLSMALLINT* nlo, SQLWCHAR* m, SQLSMALLINT ml, SQLSMALLINT* mlo) {
        return SQLDriversW(env, dir, n, nl, nlo, m, ml, mlo);
    });
}

std::vector<QStringList> uniqueIndexes(SQLHDBC dbc, const QString& schema, const QString& table)
{
    std::vector<QStringList> keys;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return keys;
    std::vector<SQLWCHAR> s = wide(schema), t = wide(table);
    QMap<QString, QStringList> byIndex;
    if (SQL_SUCCEEDED(SQLStatisticsW(stmt, nullptr, 0, s.data(), SQL_NTS, t.data(), SQL_NTS,
                                     SQL_INDEX_UNIQUE, SQL_QUICK))) {
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            bool none = false;
            // Column 6 is INDEX_NAME and column 9 is COLUMN_NAME. Rows arrive in ordinal position
            // within each index, so every list keeps the key's column order.
            const QString index = dataText(stmt, 6, &none).trimmed();
            if (none) continue; // the table's own statistics row
            byIndex[index] << dataText(stmt, 9).trimmed();
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // QMap iterates by index name, so the keys come out in alphabetical order of their index
    // names.
    for (const QStringList& key : std::as_const(byIndex))
        keys.push_back(key);
    return keys;
}

} // namespace zelvaro::odbc
