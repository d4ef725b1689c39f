#pragma once

#include "host/HostRoute.h"
#include "host/ResultTable.h"
#include "host/embedded/SqliteDialect.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace zelvaro {

// The one SQL connection to the host. Every SQL text of the system runs
// through it: a real IBM i through ODBC, or the embedded host (SQLite files
// that behave like Db2 for i), reached through Qt's SQLite driver or through
// an SQLite ODBC driver; HostRoute says which. Above this class nothing
// knows which it talks to. Its sign-on goes through the SignOnGuard.
//
// Autocommit is on: each statement commits by itself. Failures raise
// HostError carrying the host's message text.
class HostConnection {
public:
    explicit HostConnection(QString connectionName = QStringLiteral("WWW400"));
    ~HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    // Connection parameters; an empty value removes its line.
    void setHostSystem(const QString& system);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setLibrary(const QString& library);
    const QString& hostSystem() const { return m_system; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

    // The parameter lines given to the driver, "NAME=value", in order. The
    // password's value is masked unless asked for in clear.
    QStringList parameterLines(bool maskPassword = true) const;

    void connect();
    void disconnect();
    // Whether the host takes this sign-on: a connection of its own, made
    // and closed (one sign-on, through the SignOnGuard). The host's text
    // when it is refused, empty when it is taken.
    static QString trySignOn(const QString& system, const QString& user, const QString& password,
                             const QString& library);
    // A scratch library (an embedded copy nobody else opens, gone after
    // use) in `folder`: held exclusively and never synced; its folder full
    // or unwritable raises ScratchError naming it. Set before connect().
    void setScratch(const QString& folder)
    {
        m_scratch = !folder.isEmpty();
        m_scratchFolder = folder;
    }
    bool isConnected() const { return m_connected; }

    // Runs a query and returns all its rows with field definitions;
    // character values keep their trailing blanks.
    // `sizeFirst`: count the rows before reading them, so that a large
    // result is stored without its columns growing by copies (for loading
    // whole tables; not worth a second statement for a few rows).
    std::shared_ptr<ResultTable> query(const QString& sql, bool sizeFirst = false);
    // Runs a statement that returns no rows, committed by itself. Returns
    // the number of rows it inserted, updated or deleted (-1 when the driver
    // cannot tell).
    qint64 execute(const QString& sql);

    // What the host's catalog states of a table of the library in force
    // beyond types and widths (TableRules); nothing when it cannot be read.
    std::optional<TableRules> tableRules(const QString& table);
    // A column's width in characters (digits for numbers) as the host's
    // catalog gives it for a table of the library in force, read once a
    // connection; 0 when the catalog does not say (not connected, no such
    // column). Whatever is written is fitted by it, whether a view of the
    // table is open or not.
    int columnWidth(const QString& table, const QString& column);

    // Called with each statement's text as the system built it (before any
    // translation), whether it succeeds or not.
    std::function<void(const QString&)> statementObserver;

    // The DBMS name the driver reports ("SQLite" for the embedded host).
    const QString& dbmsName() const { return m_dbms; }
    bool translatesToSqlite() const { return m_sqlite; }
    // The folder of an SQLite host's library files (the embedded host, or
    // SQLite behind an ODBC data source); empty for another host.
    const QString& libraryFolder() const { return m_libraryFolder; }
    const QString& library() const { return m_library; }
    const SqliteDialect& dialect() const { return m_dialect; }
    qint64 statementCount() const { return m_statements; }
    // The environment variable giving the embedded host a delay in
    // milliseconds per round trip (each statement, each further 256 KiB
    // block of a result), as an IBM i across a network has: for benchmarks.
    static constexpr const char* LatencyVariable = "ZELVARO_EMBEDDED_LATENCY_MS";

    // What the ODBC route connects with: the data source name (then
    // `dataSource` is set and user and password go separately) or the
    // driver keywords.
    QString odbcConnectionString(bool* dataSource) const;
    // Empty unless the connection goes through an ODBC driver the driver
    // manager does not know: then what to do about it.
    QString missingDriverText() const;

private:
    struct Param {
        QString name;
        QString value;
    };
    std::vector<Param> buildParameters() const;
    void attachLibraries(const QString& folder, const QString& engineFolder = QString());
    qint64 runSql(const QString& sql, bool logged = true);
    // One statement sent (and its delay, when one is set).
    void roundTrip();
    // The delays of a result's further blocks.
    void fetchBlocks(const ResultTable& table);
    // Qt's SQLite driver: statements and queries go straight to its
    // connection handle, saving the per-statement work of the Qt layer.
    qint64 runNative(const QString& sql);
    std::shared_ptr<ResultTable> queryNative(const QString& sql, const TableDef* source,
                                             bool sizeFirst);
    SqliteDialect::Translation translate(const QString& sql) const;
    [[noreturn]] void fail(const QString& driverText, const QString& sql);
    static void logFailure(const QString& sql, const QString& text);

    QString m_name;
    // The catalog widths read this connection, by table then column.
    QHash<QString, QHash<QString, int>> m_widths;
    QString m_system;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_libraryFolder; // where an SQLite host's library files are
    bool m_connected = false;
    bool m_ownsName = false; // the named Qt connection is this object's
    ::sqlite3* m_native = nullptr;
    bool m_scratch = false;
    QString m_scratchFolder;
    bool m_sqlite = false;
    QString m_dbms;
    SqliteDialect m_dialect;
    qint64 m_statements = 0;
    int m_latencyMs = 0;
};

} // namespace zelvaro
