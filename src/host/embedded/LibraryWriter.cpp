/*
 * Builds an embedded library file from nothing. The constructor deletes any old file and its
 * journals, opens a fresh SQLite database under its own Qt connection name, switches it to WAL and
 * creates the two catalog tables. createTable and both insert methods run inside one transaction
 * each, roll back on the first failure and rethrow; failure() turns SQLite's text into an Error
 * that names the file. insertRows binds values through QSqlQuery, while insertTable binds them on
 * the sqlite3 handle under the Qt driver. close, which the destructor also calls, releases the
 * connection and does nothing once it has run.
 */
#include "host/embedded/LibraryWriter.h"

#include "common/Error.h"
#include "host/HostSchema.h"
#include "host/ResultTable.h"
#include "host/embedded/EmbeddedSystem.h"
#include "host/embedded/SqliteDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>
#include <sqlite3.h>

namespace zelvaro {

// A random UUID in the connection name keeps several writers, alive at the same time, from
// clashing in Qt's registry of named connections.
LibraryWriter::LibraryWriter(const QString& systemDir, const QString& library)
    : m_path(QDir(systemDir).filePath(library + QStringLiteral(".db"))),
      m_connection(QStringLiteral("library-writer-") + QUuid::createUuid().toString(QUuid::Id128))
{
    QDir().mkpath(systemDir);
    // The file and every journal beside it are removed, so the new library starts empty even where
    // an earlier one, or journals it left behind, existed.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_path + QLatin1String(suffix));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    if (!db.open()) throw failure(db.lastError().text());
    EmbeddedSystem::shareWithGroup(m_path); // before the journal files are made
    // In WAL mode SQLite keeps -wal and -shm files beside the library for as long as the
    // connection is open.
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    for (const QString& s : SqliteDialect::catalogSchemaSql(QStringLiteral("main")))
        exec(s);
}

// For example, a full disk gives "<path>: no space left on <volume root> (database or disk is
// full)"; any other text follows the path unchanged.
Error LibraryWriter::failure(const QString& sqliteText) const
{
    // The file's own trouble (a full disk, no room to write), not a host's
    // answer: said as the file system and SQLite say it.
    QString why = sqliteText;
    if (why.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive))
        why = QStringLiteral("no space left on %1 (%2)")
                  .arg(QDir::toNativeSeparators(
                           QStorageInfo(QFileInfo(m_path).absolutePath()).rootPath()),
                       sqliteText);
    return Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), why));
}

LibraryWriter::~LibraryWriter()
{
    close();
}

// The QSqlDatabase copy lives in its own block so it is destroyed before removeDatabase, which Qt
// requires to remove a connection without a warning that it is still in use. Clearing the name
// makes a second call return at once.
void LibraryWriter::close()
{
    if (m_connection.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

// databaseText is SQLite's own message, without the driver's wording around it, which is what
// failure() expects.
void LibraryWriter::exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(sql)) throw failure(q.lastError().databaseText());
}

void LibraryWriter::rollbackQuietly()
{
    // The first failure is what happened; SQLite may have rolled back
    // already (a full disk), so this one's own failure is no news.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.exec(QStringLiteral("ROLLBACK"));
}

// A failed COMMIT can leave the transaction open, so it is rolled back before the original error
// is rethrown.
void LibraryWriter::commit()
{
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

// The CREATE TABLE and its catalog rows share one transaction, so a failure leaves neither the
// table nor a catalog entry for it.
void LibraryWriter::createTable(const TableDef& table)
{
    exec(QStringLiteral("BEGIN"));
    try {
        for (const QString& s : SqliteDialect::createTableSql(QStringLiteral("main"), table))
            exec(s);
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

// One placeholder per table column; row(i) must return the values in column order. All count rows
// share one transaction, so one failing row undoes every row before it.
void LibraryWriter::insertRows(const TableDef& table, int count,
                               const std::function<QVariantList(int)>& row)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QStringList marks;
    for (size_t i = 0; i < table.columns.size(); ++i)
        marks << QStringLiteral("?");
    exec(QStringLiteral("BEGIN"));
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES(%2)")
                       .arg(table.name, marks.join(QLatin1Char(',')))))
        throw failure(q.lastError().databaseText());
    for (int i = 0; i < count; ++i) {
        const QVariantList values = row(i);
        for (int c = 0; c < int(values.size()); ++c) {
            // The driver binds an empty text as NULL; a blank is the same
            // value in a character column.
            const QVariant& v = values[c];
            // A null value, or an empty text, is bound as one blank; e.g. "" is stored as " ".
            const bool empty =
                v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            q.bindValue(c, empty ? QVariant(QStringLiteral(" ")) : v);
        }
        if (!q.exec()) {
            // The error is built before the rollback, so it carries the insert's message rather
            // than whatever the rollback leaves in the driver.
            const Error e = failure(q.lastError().databaseText());
            rollbackQuietly();
            throw e;
        }
    }
    commit();
}

// The driver's handle must be a sqlite3*, or the load is refused before anything is written. The
// INSERT is prepared once and reset after each row, so each row only rebinds its cells.
void LibraryWriter::insertTable(const TableDef& table, const ResultTable& rows)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw failure(QStringLiteral("the library file has no native handle"));
    sqlite3* native = *static_cast<sqlite3* const*>(handle.data());
    QStringList marks;
    for (int c = 0; c < rows.fieldCount(); ++c)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" VALUES(%2)")
                               .arg(table.name, marks.join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(native, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw failure(QString::fromUtf8(sqlite3_errmsg(native)));
    exec(QStringLiteral("BEGIN"));
    const std::vector<FieldDef>& fields = rows.fields();
    const bool irregular = rows.hasIrregularCells();
    QString whole;
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.fieldCount(); ++c) {
            const FieldDef& f = fields[size_t(c)];
            // A cell stored otherwise than shown (NULL, or longer than its
            // column) is copied as stored.
            if (irregular && rows.isIrregular(r, c)) {
                const QVariant v = rows.storedValue(r, c);
                if (v.isNull()) {
                    sqlite3_bind_null(stmt, c + 1);
                } else {
                    whole = v.toString();
                    // The text is copied into whole, and SQLITE_TRANSIENT makes SQLite take its
                    // own copy, because whole is reused for the next cell; lengths are in bytes,
                    // two per UTF-16 unit.
                    sqlite3_bind_text16(stmt, c + 1, whole.utf16(), int(whole.size() * 2),
                                        SQLITE_TRANSIENT);
                }
            } else if (f.isText()) {
                QStringView v = rows.textView(r, c);
                // Trailing blanks are dropped and an all-blank cell kept as one blank; e.g. "AB  "
                // binds "AB", and "   " binds " ".
                while (!v.isEmpty() && v.back() == u' ')
                    v.chop(1);
                if (v.isEmpty()) v = u" ";
                // SQLITE_STATIC does not copy the text, so the view must stay valid until
                // sqlite3_step below has run.
                sqlite3_bind_text16(stmt, c + 1, v.utf16(), int(v.size() * 2), SQLITE_STATIC);
            } else if (f.type == FieldType::Integer) {
                // Integer fields are bound as 64-bit integers cut from the stored number; every
                // other non-text field is bound as a double.
                sqlite3_bind_int64(stmt, c + 1, sqlite3_int64(rows.number(r, c)));
            } else {
                sqlite3_bind_double(stmt, c + 1, rows.number(r, c));
            }
        }
        // On a failing row the statement is finalized and the transaction rolled back before the
        // throw, so no part of the load stays in the file.
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            const Error e = failure(QString::fromUtf8(sqlite3_errmsg(native)));
            sqlite3_finalize(stmt);
            rollbackQuietly();
            throw e;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    commit();
}

// The library file is <home>/hosts/<system>/<library>.db with every table from hostTables() and no
// rows; the path is copied out before the writer's destructor closes the file.
QString createEmbeddedLibrary(const QString& home, const QString& system, const QString& library)
{
    LibraryWriter w(QDir(home).filePath(QStringLiteral("hosts/") + system), library);
    for (const TableDef& t : hostTables())
        w.createTable(t);
    return w.path();
}

} // namespace zelvaro
