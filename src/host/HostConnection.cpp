#include "host/HostConnection.h"

#include "common/Error.h"
#include "common/RunClock.h"
#include "common/Text.h"
#include "host/DataSourceScope.h"
#include "host/SignOnGuard.h"
#include "host/SqlLog.h"
#include "host/embedded/EmbeddedSystem.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "host/OdbcCalls.h"

namespace zelvaro {

namespace {

// The embedded engine, set up once before its first connection: each
// connection is used by one thread only and nobody reads the engine's
// memory statistics, so neither the connection mutexes nor the allocator's
// statistics lock are needed (a tenth of the engine's work per statement).
// Too late once the engine is in use (a test that opened a file first):
// then it keeps its defaults.
void configureEmbeddedEngine()
{
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)once;
}

QString odbcValue(const QString& v)
{
    // Values with separators go in braces, a closing brace doubled inside.
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) &&
        !v.contains(QLatin1Char('}')) && !v.contains(QLatin1Char('=')) && v.trimmed() == v)
        return v;
    QString e = v;
    e.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

int lockWaitMs()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("ZELVARO_LOCK_WAIT_MS", &ok);
    return ok ? v : 3000;
}

QString sqlErrorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return t;
}

FieldDef fieldFromDriver(const QSqlField& f)
{
    FieldDef d;
    d.name = f.name();
    const int id = f.metaType().id();
    if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
        id == QMetaType::ULongLong || id == QMetaType::Short)
        d.type = FieldType::Integer;
    else if (id == QMetaType::Double || id == QMetaType::Float)
        d.type = f.precision() > 0 ? FieldType::Decimal : FieldType::Integer;
    else
        d.type = FieldType::Char;
    d.width = qMax(0, f.length());
    d.scale = qMax(0, f.precision());
    if (d.type == FieldType::Decimal && d.scale == 0) d.type = FieldType::Integer;
    return d;
}

} // namespace

HostConnection::HostConnection(QString connectionName) : m_name(std::move(connectionName)) {}

HostConnection::~HostConnection()
{
    disconnect();
}

void HostConnection::setHostSystem(const QString& system)
{
    m_system = system;
}
void HostConnection::setUser(const QString& user)
{
    m_user = user;
}
void HostConnection::setPassword(const QString& password)
{
    m_password = password;
}
void HostConnection::setLibrary(const QString& library)
{
    m_library = library;
}

QString HostConnection::missingDriverText() const
{
    const std::vector<Param> params = buildParameters();
    if (params.empty() || params.front().name != QLatin1String("DRIVER") ||
        HostRoute::forSystem(m_system) == HostRoute::Kind::Embedded)
        return QString();
    return HostRoute::missingDriverText(params.front().value, m_system);
}

QString HostConnection::odbcConnectionString(bool* dataSource) const
{
    const std::vector<Param> params = buildParameters();
    *dataSource = !params.empty() && params.front().name == QLatin1String("DSN");
    if (*dataSource) return m_system;
    QStringList parts;
    for (const Param& p : params)
        parts << p.name + QLatin1Char('=') + odbcValue(p.value);
    return parts.join(QLatin1Char(';'));
}

std::vector<HostConnection::Param> HostConnection::buildParameters() const
{
    std::vector<Param> p;
    auto add = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) p.push_back({QString::fromLatin1(name), value});
    };
    if (HostRoute::forSystem(m_system) == HostRoute::Kind::Embedded) {
        add("DRIVER", QStringLiteral("Embedded host"));
        add("SYSTEM", m_system);
        add("UID", m_user);
        add("PWD", m_password);
        add("DBQ", m_library);
        return p;
    }
    if (HostRoute::odbcDataSourceExists(m_system)) {
        add("DSN", m_system);
        add("UID", m_user);
        add("PWD", m_password);
        return p;
    }
    const QString driver = qEnvironmentVariable("ZELVARO_ODBC_DRIVER");
    add("DRIVER", driver.isEmpty() ? QStringLiteral("IBM i Access ODBC Driver") : driver);
    add("SYSTEM", m_system);
    add("UID", m_user);
    add("PWD", m_password);
    // Commit mode *CHG: uncommitted read; with true autocommit off, autocommit
    // runs under *NONE, so non-journaled files stay writable.
    add("CMT", QStringLiteral("2"));
    add("NAM", QStringLiteral("0"));
    add("DBQ", m_library);
    add("TRUEAUTOCOMMIT", QStringLiteral("0"));
    return p;
}

QStringList HostConnection::parameterLines(bool maskPassword) const
{
    QStringList lines;
    for (const Param& p : buildParameters()) {
        const bool secret = p.name == QLatin1String("PWD");
        lines << p.name + QLatin1Char('=') +
                     (secret && maskPassword ? QStringLiteral("********") : p.value);
    }
    return lines;
}

SqliteDialect::Translation HostConnection::translate(const QString& sql) const
{
    try {
        return m_dialect.translate(sql);
    } catch (const Error& e) {
        // Refused before it reached the database (a table the catalog does
        // not know): logged like any other failure.
        logFailure(sql, e.text());
        throw;
    }
}

void HostConnection::fail(const QString& driverText, const QString& sql)
{
    // The failing statement is in the script before anything is shown.
    SqlLog::flush();
    const QString text = m_sqlite ? SqliteDialect::hostMessage(driverText) : driverText;
    logFailure(sql, text);
    throw HostError(text);
}

void HostConnection::logFailure(const QString& sql, const QString& text)
{
    // Whoever catches the failure says it, once, with what it was doing
    // (the product, the item): a second line with the bare statement would
    // say it twice. The statement script records it beside the statement,
    // and the debug log (zelvaro.sql.debug=true) shows it with its text.
    SqlLog::comment(QStringLiteral("failed: ") + text);
    qCDebug(lcSql).noquote() << "failed:" << sql << "--" << text;
}

qint64 HostConnection::runNative(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    roundTrip();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_native, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc == SQLITE_OK && stmt) {
        // One statement per text: anything after it would change its meaning.
        for (const char* t = tail; t && *t; ++t) {
            if (!isspace(static_cast<unsigned char>(*t)) && *t != ';') {
                sqlite3_finalize(stmt);
                SqlLog::statement(sql);
                fail(QStringLiteral("syntax error: more than one statement"), sql);
            }
        }
        do {
            rc = sqlite3_step(stmt);
        } while (rc == SQLITE_ROW);
    }
    const QString error = (rc == SQLITE_DONE || (rc == SQLITE_OK && !stmt))
                              ? QString()
                              : QString::fromUtf8(sqlite3_errmsg(m_native));
    const int code = sqlite3_errcode(m_native) & 0xff;
    // Rows changed by this statement (a statement that changes none leaves
    // the count of the previous one in place, so it is read only for DML).
    const qint64 changed = stmt && !sqlite3_stmt_readonly(stmt) ? sqlite3_changes(m_native) : 0;
    sqlite3_finalize(stmt);
    qCDebug(lcSql).noquote() << sql;
    SqlLog::statementUtf8(utf8);
    if (!error.isNull()) {
        // A scratch copy's own trouble (its folder full or unwritable) is
        // no answer of the host's.
        if (m_scratch && (code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN ||
                          code == SQLITE_READONLY || code == SQLITE_NOMEM))
            throw ScratchError(QStringLiteral("the preview's scratch folder %1 is full or cannot "
                                              "be written (%2)")
                                   .arg(QDir::toNativeSeparators(m_scratchFolder), error));
        fail(error, sql);
    }
    return changed;
}

qint64 HostConnection::runSql(const QString& sql, bool logged)
{
    if (m_native && logged) return runNative(sql);
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    roundTrip();
    const bool ok = q.exec(sql);
    qCDebug(lcSql).noquote() << sql;
    if (logged)
        SqlLog::statement(sql);
    else
        SqlLog::comment(sql);
    if (!ok) fail(sqlErrorText(q.lastError()), sql);
    return q.numRowsAffected();
}

void HostConnection::attachLibraries(const QString& folder, const QString& engineFolder)
{
    m_dialect.clear();
    m_libraryFolder = QDir(folder).absolutePath();
    const QDir dir(folder);
    // The path the database engine opens: the driver's own spelling of the
    // folder (under Wine the SQLite ODBC driver is a Linux library).
    const QString engineDir = engineFolder.isEmpty() ? dir.absolutePath() : engineFolder;
    // Only the library the connection uses is attached: other files of the
    // folder (more libraries than SQLite attaches, a stray NOTES.db, a name
    // no library has) are none of its business. The listings read libraries
    // on their own handles.
    QStringList files;
    if (HostRoute::checkLibraryName(m_library, QString()).isEmpty() &&
        QFileInfo(dir.filePath(m_library + QStringLiteral(".db"))).isFile())
        files << m_library + QStringLiteral(".db");
    const int wait = lockWaitMs();
    runSql(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait), false);
    for (const QString& file : files) {
        const QString library = QFileInfo(file).completeBaseName();
        const QString lib = QLatin1Char('"') + library + QLatin1Char('"');
        EmbeddedSystem::shareWithGroup(dir.absoluteFilePath(file));
        runSql(QStringLiteral("ATTACH DATABASE %1 AS %2")
                   .arg(sqlQuote(engineDir + QLatin1Char('/') + file), lib),
               false);
        // WAL with synchronous NORMAL: a crash of the program never loses a
        // committed statement, and each commit costs no fsync. A scratch
        // copy needs neither the durability nor the file locks of sharing.
        if (m_scratch) runSql(QStringLiteral("PRAGMA %1.locking_mode = EXCLUSIVE").arg(lib), false);
        runSql(QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(lib), false);
        runSql(QStringLiteral("PRAGMA %1.synchronous = %2")
                   .arg(lib, m_scratch ? QStringLiteral("OFF") : QStringLiteral("NORMAL")),
               false);

        std::vector<TableDef> tables;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        if (q.exec(SqliteDialect::catalogQuery(library))) {
            while (q.next()) {
                const QString name = q.value(0).toString();
                if (tables.empty() || tables.back().name != name) {
                    TableDef t;
                    t.name = name;
                    t.recordFormat = q.value(1).toString();
                    const QString key = q.value(2).toString();
                    if (!key.isEmpty()) t.uniqueKey = key.split(QLatin1Char(','));
                    tables.push_back(t);
                }
                ColumnDef c;
                c.field.name = q.value(3).toString();
                const QString type = q.value(4).toString();
                c.field.type = type == QLatin1String("CHAR")      ? FieldType::Char
                               : type == QLatin1String("DECIMAL") ? FieldType::Decimal
                                                                  : FieldType::Integer;
                const qint64 width = q.value(5).toLongLong();
                const qint64 scale = q.value(6).toLongLong();
                // Db2 for i: CHAR up to 32,766 bytes, DECIMAL up to 63 digits.
                // A damaged catalog must not size the views.
                const qint64 most = c.field.type == FieldType::Char      ? 32766
                                    : c.field.type == FieldType::Decimal ? 63
                                                                         : 19;
                if (width < 0 || width > most || scale < 0 || scale > qMax<qint64>(width, 0))
                    throw HostError(QStringLiteral("Library %1: column %2 of table %3 has a width "
                                                   "of %4 (scale %5), beyond what Db2 for i "
                                                   "allows (%6); the library's catalog is "
                                                   "damaged.")
                                        .arg(library, printable(c.field.name), printable(name))
                                        .arg(width)
                                        .arg(scale)
                                        .arg(most));
                c.field.width = int(width);
                c.field.scale = int(scale);
                for (int h = 0; h < 3; ++h)
                    c.headings[h] = q.value(7 + h).toString();
                tables.back().columns.push_back(c);
            }
        }
        // A library without its catalog would give every column a width of
        // zero: blank placards, mis-split texts. The library in force must
        // have one.
        if (library == m_library && tables.empty())
            throw HostError(QStringLiteral("Library %1 has no catalog (ZH_SYSTABLES and "
                                           "ZH_SYSCOLUMNS are missing or empty); it cannot be "
                                           "opened.")
                                .arg(library));
        m_dialect.setLibrary(library, tables);
    }
}

void HostConnection::connect()
{
    m_latencyMs = 0; // set again below for the embedded host
    disconnect();
    const std::vector<Param> params = buildParameters();
    const HostRoute::Kind route = HostRoute::forSystem(m_system);
    m_dbms.clear();
    m_sqlite = false;

    if (route == HostRoute::Kind::Embedded) {
        if (m_system.isEmpty())
            throw HostError(QStringLiteral("CWBCO1003 - No host system name was given."));
        const QString problem =
            HostRoute::checkEmbeddedSystemName(m_system, QStringLiteral("The host system"));
        if (!problem.isEmpty()) throw HostError(problem);
        const QString folder = HostRoute::embeddedSystemDir(m_system);
        if (!QFileInfo(folder).isDir())
            throw HostError(QStringLiteral("CWBCO1003 - Host system %1 was not found (%2).")
                                .arg(m_system, QDir::toNativeSeparators(folder)));
        SignOnGuard::checkNotRefused(m_system, m_user, m_password);
        SignOnGuard::countAttempt();
        try {
            EmbeddedSystem(folder).signOn(m_user, m_password, QStringLiteral("SQL"));
        } catch (const HostError& e) {
            throw HostError(SignOnGuard::refused(m_system, m_user, m_password, e.text()));
        }
        SignOnGuard::signedOn(m_system, m_user);
        configureEmbeddedEngine();
        {
            // No copy of the database object outlives this block: a failure
            // below removes the connection, which a live copy would keep.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            m_ownsName = true;
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (!db.open()) {
                const QString text = sqlErrorText(db.lastError());
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
                throw HostError(text);
            }
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                m_native = *static_cast<sqlite3* const*>(handle.data());
        }
        m_connected = true;
        m_sqlite = true;
        m_dbms = QStringLiteral("SQLite");
        // Round trips of an IBM i across a network, for benchmarks; a
        // scratch copy is local.
        m_latencyMs = m_scratch ? 0 : qMax(0, qEnvironmentVariableIntValue(LatencyVariable));
        try {
            attachLibraries(folder);
        } catch (...) {
            disconnect();
            throw;
        }
        return;
    }

    QStringList parts;
    for (const Param& p : params)
        parts << p.name + QLatin1Char('=') + odbcValue(p.value);
    if (m_system.isEmpty())
        throw HostError(QStringLiteral("CWBCO1003 - No host system name was given."));
    if (params.front().name == QLatin1String("DRIVER") &&
        !HostRoute::isIbmiDriver(params.front().value))
        throw HostError(QStringLiteral("ZELVARO_ODBC_DRIVER \"%1\" is not an IBM i Access ODBC "
                                       "driver: the host password is handed only to a driver "
                                       "that signs on to IBM i with it. Name an IBM i driver, or "
                                       "configure an ODBC data source for %2 (`odbcinst -q -s`).")
                            .arg(printable(params.front().value), printable(m_system)));
    // A driver that is not there is said as such, before any sign-on.
    if (const QString missing = missingDriverText(); !missing.isEmpty()) throw HostError(missing);
    SignOnGuard::checkNotRefused(m_system, m_user, m_password);
    SignOnGuard::countAttempt();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    m_ownsName = true;
    if (params.front().name == QLatin1String("DSN")) {
        // The driver takes a bare data source name and adds "DSN=" itself.
        db.setDatabaseName(m_system);
        db.setUserName(m_user);
        db.setPassword(m_password);
    } else {
        db.setDatabaseName(parts.join(QLatin1Char(';')));
    }
    if (!db.open()) {
        const QString text = sqlErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        QString message =
            text.isEmpty() ? QStringLiteral("Unable to connect to %1").arg(m_system) : text;
        // Reached by name, as no usable data source has it: say so when one
        // of that name is defined where this process cannot use it.
        if (params.front().name == QLatin1String("DRIVER"))
            if (const QString unseen = DataSourceScope::of(m_system).unseenText(m_system);
                !unseen.isEmpty())
                message += QLatin1Char(' ') + unseen;
        throw HostError(SignOnGuard::refused(m_system, m_user, m_password, message));
    }
    SignOnGuard::signedOn(m_system, m_user);
    m_connected = true;

    // Which SQL the other end speaks decides the translation.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid()) {
        m_dbms = odbc::infoText(*static_cast<SQLHDBC const*>(handle.data()), SQL_DBMS_NAME);
    }
    if (m_dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        m_sqlite = true;
        try {
            // The data source names one library file; its folder is the host
            // system, and every library in it is attached under its name.
            QString mainFile;
            {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("PRAGMA database_list"))) {
                    while (q.next()) {
                        if (q.value(1).toString() == QLatin1String("main"))
                            mainFile = q.value(2).toString();
                    }
                }
            }
            db = QSqlDatabase(); // no copy may outlive a failure's disconnect
            const qsizetype slash = qMax(mainFile.lastIndexOf(QLatin1Char('/')),
                                         mainFile.lastIndexOf(QLatin1Char('\\')));
            attachLibraries(QFileInfo(mainFile).absolutePath(),
                            slash > 0 ? mainFile.left(slash) : QString());
        } catch (...) {
            disconnect();
            throw;
        }
    }
}

std::optional<TableRules> HostConnection::tableRules(const QString& table)
{
    if (!m_connected) return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    TableRules rules;
    if (m_sqlite) {
        // The embedded host's catalog is the library file's own schema.
        const QString lib = SqliteDialect::quoteName(m_library);
        const QString name = SqliteDialect::quoteName(table);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(lib, name))) return std::nullopt;
        while (q.next()) {
            TableRules::Column c;
            c.name = q.value(1).toString();
            c.notNull = q.value(3).toInt() != 0;
            c.hasDefault = !q.value(4).isNull();
            c.defaultSql = q.value(4).toString();
            rules.columns.push_back(c);
        }
        if (rules.columns.empty()) return std::nullopt;
        if (q.exec(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND "
                                  "name = %2")
                       .arg(lib, sqlQuote(table))) &&
            q.next())
            rules.checksWidths = q.value(0).toString().contains(QLatin1String("ZH_LEN_"));
        QStringList indexes;
        if (q.exec(QStringLiteral("PRAGMA %1.index_list(%2)").arg(lib, name)))
            while (q.next())
                if (q.value(2).toInt() != 0) indexes << q.value(1).toString();
        for (const QString& index : indexes) {
            QStringList key;
            if (q.exec(QStringLiteral("PRAGMA %1.index_info(%2)")
                           .arg(lib, SqliteDialect::quoteName(index))))
                while (q.next())
                    key << q.value(2).toString();
            if (!key.isEmpty()) rules.uniqueKeys.push_back(key);
        }
        return rules;
    }
    // Db2 for i through its ODBC driver: the columns' nullability and
    // defaults, and every unique index (keyed physical files included).
    const QSqlRecord record = db.record(m_library + QLatin1Char('.') + table);
    if (record.isEmpty()) return std::nullopt;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        TableRules::Column c;
        c.name = f.name();
        c.notNull = f.requiredStatus() == QSqlField::Required;
        c.hasDefault = !f.defaultValue().isNull();
        c.defaultSql = f.defaultValue().toString();
        rules.columns.push_back(c);
    }
    const QVariant handle = db.driver()->handle();
    if (handle.isValid())
        rules.uniqueKeys =
            odbc::uniqueIndexes(*static_cast<SQLHDBC const*>(handle.data()), m_library, table);
    return rules;
}

QString HostConnection::trySignOn(const QString& system, const QString& user,
                                  const QString& password, const QString& library)
{
    HostConnection trial(QStringLiteral("zelvaro-sign-on-check"));
    trial.setHostSystem(system);
    trial.setUser(user);
    trial.setPassword(password);
    trial.setLibrary(library);
    try {
        trial.connect();
    } catch (const Error& e) {
        return e.text();
    }
    return QString();
}

int HostConnection::columnWidth(const QString& table, const QString& column)
{
    if (!m_connected) return 0;
    auto it = m_widths.find(table);
    if (it == m_widths.end()) {
        QHash<QString, int> widths;
        if (m_sqlite) {
            if (const TableDef* def = m_dialect.table(m_library, table))
                for (const ColumnDef& c : def->columns)
                    widths.insert(c.field.name.toUpper(), c.field.width);
        } else {
            const QSqlRecord record =
                QSqlDatabase::database(m_name, false).record(m_library + QLatin1Char('.') + table);
            for (int i = 0; i < record.count(); ++i)
                widths.insert(record.field(i).name().toUpper(), qMax(0, record.field(i).length()));
        }
        it = m_widths.insert(table, widths);
    }
    return it->value(column.toUpper());
}

void HostConnection::disconnect()
{
    m_widths.clear();
    // Only the connection this object made is closed: another object of
    // the same name (a second HostConnection made only to build a
    // connection string) must not take the session's connection with it.
    if (!m_ownsName || !QSqlDatabase::contains(m_name)) {
        m_ownsName = false;
        m_connected = false;
        return;
    }
    m_native = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_ownsName = false;
    m_connected = false;
    m_dialect.clear();
    m_libraryFolder.clear();
}

std::shared_ptr<ResultTable> HostConnection::query(const QString& sql, bool sizeFirst)
{
    const RunClock::Scope timed(RunClock::Read);
    if (!m_connected) throw HostError(QStringLiteral("Connection to the host is not open."));
    // A query never given its text (its view was not reached) is no statement.
    if (sql.trimmed().isEmpty()) throw HostError(QStringLiteral("The query has no SQL text."));
    QString text = sql;
    const TableDef* source = nullptr;
    if (m_sqlite) {
        const SqliteDialect::Translation t = translate(sql);
        text = t.statements.join(QLatin1String("; "));
        source = t.source;
    }

    if (m_native) return queryNative(text, source, sizeFirst);

    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    roundTrip();
    const bool ok = q.exec(text);
    qCDebug(lcSql).noquote() << text;
    SqlLog::statement(text);
    if (!ok) fail(sqlErrorText(q.lastError()), text);

    const QSqlRecord rec = q.record();
    std::vector<FieldDef> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef f = fieldFromDriver(rec.field(i));
        if (source) {
            if (const ColumnDef* c = source->column(f.name)) f = c->field;
            f.fixedWidth = f.isText() && f.width > 0;
        } else if (!m_sqlite) {
            const int sqlType = rec.field(i).typeID();
            f.fixedWidth =
                f.isText() && f.width > 0 && (sqlType == SQL_CHAR || sqlType == SQL_WCHAR);
        }
        fields.push_back(f);
    }
    auto table = std::make_shared<ResultTable>(fields);
    const int n = int(fields.size());
    while (q.next()) {
        // Fixed-width columns pad (and so give host CHAR semantics) themselves.
        for (int c = 0; c < n; ++c)
            table->appendCell(c, q.value(c));
        table->endRow();
    }
    if (q.lastError().isValid()) fail(sqlErrorText(q.lastError()), text);
    fetchBlocks(*table);
    return table;
}

std::shared_ptr<ResultTable> HostConnection::queryNative(const QString& sql, const TableDef* source,
                                                         bool sizeFirst)
{
    const QByteArray utf8 = sql.toUtf8();
    roundTrip();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_native, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    qCDebug(lcSql).noquote() << sql;
    SqlLog::statement(sql);
    if (rc != SQLITE_OK || !stmt) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(m_native));
        sqlite3_finalize(stmt);
        fail(error, sql);
    }
    const int n = sqlite3_column_count(stmt);
    std::vector<FieldDef> fields;
    fields.reserve(n);
    for (int c = 0; c < n; ++c) {
        FieldDef f;
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        const ColumnDef* col = source ? source->column(f.name) : nullptr;
        if (col) {
            f = col->field;
            f.fixedWidth = f.isText() && f.width > 0;
        } else {
            const char* decl = sqlite3_column_decltype(stmt, c);
            const QByteArray type = QByteArray(decl ? decl : "").toUpper();
            f.type = type.contains("INT")    ? FieldType::Integer
                     : type.contains("REAL") ? FieldType::Decimal
                                             : FieldType::Char;
            if (f.type == FieldType::Decimal) f.scale = 5;
        }
        fields.push_back(f);
    }
    auto table = std::make_shared<ResultTable>(fields);
    // The number of rows first (the library counts a table without reading
    // its rows): the columns are sized once instead of growing by copies.
    if (sizeFirst) {
        sqlite3_stmt* count = nullptr;
        const QByteArray countSql = "SELECT count(*) FROM (" + sql.toUtf8() + ")";
        if (sqlite3_prepare_v2(m_native, countSql.constData(), int(countSql.size()), &count,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            table->reserveRows(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            const FieldDef& f = fields[c];
            if (f.isText()) {
                // A NULL has no text (the type is asked only then). Host text
                // is mostly ASCII: widened here without the library's UTF-16
                // conversion; anything else goes through UTF-8.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                if (!text && sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    table->appendNull(c);
                    continue;
                }
                const int bytes = sqlite3_column_bytes(stmt, c);
                if (!table->appendAscii(c, text, bytes))
                    table->appendText(c, QString::fromUtf8(text, bytes));
            } else if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                table->appendNull(c);
            } else if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                // Asked for a double, the library converts each integer anew.
                table->appendNumber(c, double(sqlite3_column_int64(stmt, c)));
            } else {
                table->appendNumber(c, sqlite3_column_double(stmt, c));
            }
        }
        table->endRow();
    }
    const QString error =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_native));
    sqlite3_finalize(stmt);
    if (!error.isNull()) fail(error, sql);
    fetchBlocks(*table);
    return table;
}

void HostConnection::roundTrip()
{
    ++m_statements;
    if (m_latencyMs > 0) QThread::msleep(ulong(m_latencyMs));
}

void HostConnection::fetchBlocks(const ResultTable& table)
{
    if (m_latencyMs <= 0) return;
    // Rows come in blocks of 256 KiB (the IBM i Access driver's default
    // block size); the first comes with the statement.
    qint64 recordBytes = 0;
    for (const FieldDef& f : table.fields())
        recordBytes += f.isText() ? qMax(1, f.width) : f.width / 2 + 1;
    const qint64 blocks = qint64(table.rowCount()) * recordBytes / (256 * 1024);
    if (blocks > 0) QThread::msleep(ulong(blocks * m_latencyMs));
}

qint64 HostConnection::execute(const QString& sql)
{
    const RunClock::Scope timed(RunClock::Write);
    if (statementObserver) statementObserver(sql);
    if (!m_connected) throw HostError(QStringLiteral("Connection to the host is not open."));
    if (!m_sqlite) return runSql(sql);
    const SqliteDialect::Translation t = translate(sql);
    qint64 rows = 0;
    if (!t.transaction) {
        for (const QString& s : t.statements)
            rows += qMax<qint64>(0, runSql(s));
        return rows;
    }
    runSql(QStringLiteral("BEGIN"));
    try {
        for (const QString& s : t.statements)
            rows += qMax<qint64>(0, runSql(s));
        runSql(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            runSql(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    if (t.alteredColumn)
        m_dialect.recordAlteredColumn(t.alteredColumn->first, t.alteredTable,
                                      t.alteredColumn->second);
    return rows;
}

} // namespace zelvaro
