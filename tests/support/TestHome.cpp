/*
 * Provides test helpers for a temporary home folder and its settings, embedded SQLite libraries,
 * ODBC configuration, symbolic links and scoped environment variables. TestHome points
 * ZELVARO_HOME at its folder for its lifetime and puts back the previous value when it is
 * destroyed. insert and exec open a library file through a named Qt SQL connection and remove that
 * connection afterwards. setUpOdbcForProcess must run before the tests, because odbcTestHome only
 * returns what it stored.
 */
#include "support/TestHome.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "host/HostSchema.h"
#include "host/embedded/LibraryWriter.h"
#include "settings/PasswordCodec.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace zelvaro::test {

TestHome::TestHome() : m_oldHome(qgetenv("ZELVARO_HOME"))
{
    qputenv("ZELVARO_HOME", m_dir.path().toLocal8Bit());
}

// The fixed folder is wiped and made again, so files from an earlier run never carry over.
TestHome::TestHome(const QString& fixedPath)
    : m_fixed(fixedPath), m_oldHome(qgetenv("ZELVARO_HOME"))
{
    QDir(m_fixed).removeRecursively();
    QDir().mkpath(m_fixed);
    qputenv("ZELVARO_HOME", m_fixed.toLocal8Bit());
}

TestHome::~TestHome()
{
    // A previous value that was set but empty is unset here rather than put back.
    if (m_oldHome.isEmpty())
        qunsetenv("ZELVARO_HOME");
    else
        qputenv("ZELVARO_HOME", m_oldHome);
}

QString TestHome::file(const QString& name) const
{
    return QDir(path()).filePath(name);
}

QString TestHome::createLibrary(const QString& system, const QString& library)
{
    return createEmbeddedLibrary(path(), system, library);
}

void TestHome::insert(const QString& libraryFile, const QString& table,
                      const std::vector<QVariantList>& rows)
{
    // Reopen the library file without recreating it.
    const QFileInfo info(libraryFile);
    // The database handle lives inside the inner block so that it is destroyed before
    // removeDatabase is called. Otherwise Qt would report the connection as still in use.
    const QString conn = QStringLiteral("test-insert");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(libraryFile);
        db.open();
        const TableDef* def = hostTable(table);
        for (const QVariantList& r : rows) {
            QSqlQuery q(db);
            QStringList marks;
            QStringList cols;
            // Values fill the table definition's columns by position, so a row of four values
            // fills the first four columns.
            for (int i = 0; i < int(r.size()); ++i) {
                marks << QStringLiteral("?");
                cols << QLatin1Char('"') + def->columns[i].field.name + QLatin1Char('"');
            }
            q.prepare(QStringLiteral("INSERT INTO \"%1\"(%2) VALUES(%3)")
                          .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (int i = 0; i < int(r.size()); ++i) {
                const QVariant& v = r[i];
                // An empty string is stored as a single blank: "" is bound as " ".
                const bool empty = v.typeId() == QMetaType::QString && v.toString().isEmpty();
                q.bindValue(i, empty ? QVariant(QStringLiteral(" ")) : v);
            }
            // qFatal aborts the whole test process, so a bad fixture row stops the run instead of
            // failing one test.
            if (!q.exec()) qFatal("test insert failed: %s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

void TestHome::exec(const QString& libraryFile, const QStringList& statements)
{
    const QString conn = QStringLiteral("test-exec");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(libraryFile);
        db.open();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) qFatal("test statement failed: %s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// Writes the Transfer section that a connection reads: host, data library, user, the encoded
// password and the Pwdv2 flag.
void TestHome::writeSettings(const QString& system, const QString& library)
{
    Settings s(file(QStringLiteral("INVSIG.INI")));
    s.writeText(QStringLiteral("Transfer"), QStringLiteral("Host"), system);
    s.writeText(QStringLiteral("Transfer"), QStringLiteral("DataLib"), library);
    s.writeText(QStringLiteral("Transfer"), QStringLiteral("User"), QStringLiteral("QUSER"));
    s.writeText(QStringLiteral("Transfer"), QStringLiteral("PWD"),
                encodePassword(QStringLiteral("secret")));
    s.writeBool(QStringLiteral("Transfer"), QStringLiteral("Pwdv2"), true);
}

namespace {
QString& odbcHomeStorage()
{
    static QString home;
    return home;
}
} // namespace

// The folder name carries the process id, so test processes running side by side do not overwrite
// each other's files. Leftovers from a process that had the same id are removed first.
void setUpOdbcForProcess()
{
#ifdef ZELVARO_SQLITE_ODBC_DRIVER
    const QString folder =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("zelvaro-odbc-%1").arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString home = QDir(folder).filePath(QStringLiteral("home"));
    {
        QFile f(QDir(folder).filePath(QStringLiteral("odbcinst.ini")));
        f.open(QIODevice::WriteOnly);
        // Names the driver "SQLite3 Test", which the odbc.ini entries then refer to.
        QTextStream(&f) << "[SQLite3 Test]\nDriver=" << ZELVARO_SQLITE_ODBC_DRIVER << "\n";
    }
    {
        QFile f(QDir(folder).filePath(QStringLiteral("odbc.ini")));
        f.open(QIODevice::WriteOnly);
        // A name as administrators write them (blanks, a dot), and one whose
        // driver cannot be loaded.
        QTextStream(&f) << "[TESTSYS]\nDriver=SQLite3 Test\nDatabase=" << home
                        << "/hosts/TESTSYS/CO01DATA.db\nTimeout=3000\n"
                        << "[Prod Host 7.5]\nDriver=SQLite3 Test\nDatabase=" << home
                        << "/hosts/TESTSYS/CO01DATA.db\nTimeout=3000\n"
                        << "[BROKEN]\nDriver=/nonexistent/libnodriver.so\n";
    }
    // ODBCSYSINI and ODBCINI point unixODBC at the files just written.
    qputenv("ODBCSYSINI", folder.toLocal8Bit());
    qputenv("ODBCINI", QDir(folder).filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    odbcHomeStorage() = home;
#else
    // Under Wine the data sources were written before it started (the
    // host's unixODBC never sees variables set here): their home is named.
    const QString home = qEnvironmentVariable("ZELVARO_TEST_ODBC_HOME");
    // The stored home is changed only when the variable is set, so odbcTestHome otherwise returns
    // an empty string.
    if (!home.isEmpty()) odbcHomeStorage() = home;
#endif
}

QString odbcTestHome()
{
    return odbcHomeStorage();
}

bool makeSymbolicLink(const QString& target, const QString& link)
{
#ifdef Q_OS_WIN
    // The unprivileged-create flag lets a Windows process create the link without administrator
    // rights. A nonzero result means the link was created.
    return CreateSymbolicLinkW(
               reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()),
               reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target).utf16()),
               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
#else
    return QFile::link(target, link);
#endif
}

bool seenAsLink(const QString& link)
{
#ifdef Q_OS_WIN
    const DWORD a = GetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()));
    // Any reparse point counts as a link here.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return QFileInfo(link).isSymLink();
#endif
}

// Whether the variable was set is kept apart from its old value, because an empty value and an
// unset variable are restored differently.
ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace zelvaro::test
