#pragma once

// The wide-character ODBC calls the program makes itself: the listing job's
// program calls and user space (OdbcProgramJob), the catalog's unique
// indexes and the driver manager's lists of drivers and data sources. The
// SQL connection itself goes through Qt's QODBC driver (HostConnection).
// One place for the ODBC headers — windows.h must come first on
// Windows — and for text, which always crosses through the wide (UTF-16)
// API: the IBM i Access ODBC Driver is a Unicode driver, SQLWCHAR is 16 bits
// under both the Windows driver manager and unixODBC, and a driver manager
// converts for an ANSI driver itself.

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace zelvaro::odbc {

// A NUL-terminated UTF-16 copy of the text, for an SQLWCHAR* argument.
std::vector<SQLWCHAR> wide(const QString& text);
// Text of `length` characters (to the first NUL when negative).
QString text(const SQLWCHAR* chars, qsizetype length = -1);

// Every diagnostic record of a handle: SQLSTATE, native code and text.
struct Diagnostics {
    QStringList records; // "SQLSTATE 08001 (native -30082): text"
    int firstNative = 0;
    QString firstText;
};
Diagnostics diagnostics(SQLSMALLINT type, SQLHANDLE handle);

// An environment handle set for ODBC 3, or null.
SQLHENV newEnvironment();
SQLRETURN connect(SQLHDBC dbc, const QString& dataSource, const QString& user,
                  const QString& password);
SQLRETURN driverConnect(SQLHDBC dbc, const QString& connectionString);
SQLRETURN execDirect(SQLHSTMT stmt, const QString& sql);
// A text item of SQLGetInfo; empty when the driver does not answer.
QString infoText(SQLHDBC dbc, SQLUSMALLINT item);
// A column of the current row as text; `isNull` says whether it was NULL.
QString dataText(SQLHSTMT stmt, SQLUSMALLINT column, bool* isNull = nullptr);
// The data sources and the drivers the driver manager knows; the data
// sources of one kind (SQL_FETCH_FIRST_SYSTEM, SQL_FETCH_FIRST_USER), or all.
QStringList dataSources(SQLUSMALLINT first = SQL_FETCH_FIRST);
QStringList drivers();
// The unique indexes of a table (SQLStatistics): one list of columns each.
std::vector<QStringList> uniqueIndexes(SQLHDBC dbc, const QString& schema, const QString& table);

} // namespace zelvaro::odbc
