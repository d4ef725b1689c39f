/*
 * Runs HostConnection through each route the suite is instantiated with and checks that it behaves
 * like Db2 for i. The checks cover fixed-width character columns, SQL-coded error texts, column
 * widening through ALTER TABLE, and the statement log as a replayable script. Each parameterized
 * test builds a connection, hands it to the fixture's connect(), then drives it only through
 * execute() and query() and inspects the returned table's fields, rows and texts. The plain TEST
 * cases set ZELVARO_HOST_DRIVER themselves and check route-specific refusals: a missing system
 * folder, a damaged catalog, group permissions, unknown ODBC systems and drivers that are not IBM
 * i ones.
 */
#include "host/HostConnection.h"
#include "HostTestRoute.h"
#include "common/Error.h"
#include "common/Text.h"
#include "host/HostSchema.h"
#include "host/SignOnGuard.h"
#include "host/SqlLog.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// The double quotes are part of the SQL text, so library and table reach the connection as a
// quoted, qualified name.
const QString Items = QStringLiteral("\"CO01DATA\".\"U4ITMMR\"");

// Returns the text of the HostError that f throws, or the marker "<no error>" when f returns
// normally, so a test compares the whole message with EXPECT_EQ and a missing error shows as a
// mismatch; exceptions of other types propagate.
QString hostText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HostError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

// INSTANTIATE_TEST_SUITE_P below runs every TEST_P of this fixture once per Route value.
class HostConnectionTest : public RouteTest {};

// The statement log on for one test.
struct ScopedSqlLog {
    explicit ScopedSqlLog(const QString& path) { SqlLog::setPath(path); }
    // Clearing the path on destruction keeps the process-wide SqlLog from still writing to this
    // test's file once the test has ended, even when an assertion returns early.
    ~ScopedSqlLog() { SqlLog::setPath(QString()); }
};

// IMPROD is 14 wide, so 'ABC' reads back as ABC plus 11 blanks, and the 13-character description
// is filled with 17 blanks to its 30.
TEST_P(HostConnectionTest, CharacterValuesBehaveLikeDb2)
{
    HostConnection c;
    connect(c);
    c.execute("INSERT INTO " + Items +
              " (IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB#) "
              "VALUES('ABC', 'O''NEIL & SONS', 10, 100, '', 'SUB1')");
    // Blanks beyond the width are dropped without error.
    c.execute("INSERT INTO " + Items + " (IMPROD, IMDESC) VALUES('XYZ" + QString(30, ' ') +
              "', 'B')");

    auto t = c.query("select  IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB# from " + Items);
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->fields()[0].width, 14);
    EXPECT_EQ(t->fields()[5].name, "IMSUB#");
    EXPECT_EQ(t->text(0, 0), "ABC           "); // padded to the column width
    EXPECT_EQ(t->text(0, 1), "O'NEIL & SONS" + QString(17, ' '));
    // The empty string given for IMASUB still reads as the full 20 blanks, not as an empty value.
    EXPECT_EQ(t->text(0, 4), QString(20, ' '));
    EXPECT_EQ(t->value(0, 2).toInt(), 10);
    EXPECT_EQ(t->text(1, 0), "XYZ           ");

    // Trailing blanks do not count in comparisons.
    c.execute("Update " + Items + " SET IMASUB = '1234-5' Where IMPROD = 'ABC      '");
    // 'XYZ' matches the row inserted with 30 trailing blanks, because those blanks were dropped
    // down to the column width.
    c.execute("Update " + Items + " SET IMSUB# = 'S2' Where IMPROD = 'XYZ'");
    t = c.query("Select IMASUB, IMSUB# from " + Items + " Where IMPROD = 'ABC'");
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->text(0, 0).trimmed(), "1234-5");

    // Fifteen characters exceed IMPROD's 14; each failure must carry the host's SQL code and
    // wording exactly.
    EXPECT_EQ(hostText([&] {
                  c.execute("Update " + Items +
                            " SET IMPROD = '123456789012345' Where IMPROD = 'ABC'");
              }),
              "SQL0404 - Value for column or variable IMPROD too long.");
    // 'ABC ' collides with the stored 'ABC' because trailing blanks are ignored when keys are
    // compared.
    EXPECT_EQ(hostText([&] { c.execute("INSERT INTO " + Items + " (IMPROD) VALUES('ABC ')"); }),
              "SQL0803 - Duplicate key value specified in U4ITMMR.");
    EXPECT_EQ(
        hostText([&] { c.execute("Update " + Items + " SET IMDEPT = 'X' Where IMPROD = 'ABC'"); }),
        "SQL0408 - Value for column or variable IMDEPT not compatible.");
}

// The three lookups fail at different levels: an unknown library, an unknown table in a known
// library, and an unknown column in a known table, each with its own SQL code.
TEST_P(HostConnectionTest, MissingLibraryTableAndColumnAreHostErrors)
{
    HostConnection c;
    connect(c);
    EXPECT_EQ(hostText([&] { c.query("Select * from \"NOLIB\".\"U4ITMMR\""); }),
              "SQL0204 - U4ITMMR in NOLIB type *FILE not found.");
    EXPECT_EQ(hostText([&] { c.query("Select * from \"CO01DATA\".\"U4NONE\""); }),
              "SQL0204 - U4NONE in CO01DATA type *FILE not found.");
    EXPECT_EQ(hostText([&] { c.query("Select NOPE from " + Items); }),
              "SQL0206 - Column or global variable NOPE not found.");
}

// The old layout is built through SQLite directly on the library file, outside HostConnection, so
// the connection meets a 14-wide CDITEM that already holds one row.
TEST_P(HostConnectionTest, WideningTheDotItemColumnKeepsRows)
{
    // An older DOT table: CDITEM 14 wide.
    {
        // A separately named Qt connection avoids clashing with the one HostConnection opens; the
        // braces destroy db and q before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-layout");
        db.setDatabaseName(m_library);
        db.open();
        QSqlQuery q(db);
        // Both the table and its catalog rows go first, so createTableSql can write them anew with
        // the narrower width.
        q.exec("DROP TABLE U4CDMSDOT");
        q.exec("DELETE FROM ZH_SYSTABLES WHERE TABLE_NAME = 'U4CDMSDOT'");
        q.exec("DELETE FROM ZH_SYSCOLUMNS WHERE TABLE_NAME = 'U4CDMSDOT'");
        // A copy of the schema definition with only the first column, CDITEM, narrowed to 14.
        TableDef def = *hostTable("U4CDMSDOT");
        def.columns[0].field.width = 14;
        for (const QString& s : SqliteDialect::createTableSql("main", def))
            q.exec(s);
        q.exec("INSERT INTO U4CDMSDOT(CDITEM, CDNAME) VALUES('SHORT ID', 'NAME')");
        db.close();
    }
    QSqlDatabase::removeDatabase("old-layout");

    HostConnection c;
    connect(c);
    const QString dot = "\"CO01DATA\".\"U4CDMSDOT\"";
    EXPECT_EQ(c.query("Select * from " + dot)->fields()[0].width, 14);
    // Before the ALTER, a 20-character value is over 14 and must be refused with SQL0404.
    EXPECT_TRUE(hostText([&] {
                    c.execute("INSERT INTO " + dot + " (CDITEM, CDNAME) VALUES('" +
                              QString(20, 'X') + "', 'N')");
                }).startsWith("SQL0404"));
    // After widening to 35, the old row survives re-padded to 35, and the same 20-character value
    // now fits.
    c.execute("ALTER TABLE " + dot +
              " ALTER COLUMN CDITEM SET DATA TYPE CHARACTER(35) CCSID 37 NOT NULL WITH DEFAULT");
    auto t = c.query("Select * from " + dot);
    EXPECT_EQ(t->fields()[0].width, 35);
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->text(0, 0), padToWidth("SHORT ID", 35));
    c.execute("INSERT INTO " + dot + " (CDITEM, CDNAME) VALUES('" + QString(20, 'X') + "', 'N')");
    // The catalog carries the new width across connections.
    HostConnection again(QStringLiteral("again"));
    connect(again);
    EXPECT_EQ(again.query("Select * from " + dot)->fields()[0].width, 35);
}

// A separate SQLite connection holds the write lock, and ZELVARO_LOCK_WAIT_MS shortens the wait to
// 50; the ALTER must then give up with SQL0913, and the width must still read 35 afterwards.
TEST_P(HostConnectionTest, LockedLibraryRefusesTheWideningWithoutHalfWriting)
{
    ScopedEnv wait("ZELVARO_LOCK_WAIT_MS", QStringLiteral("50"));
    HostConnection c;
    connect(c);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "locker");
    db.setDatabaseName(m_library);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // BEGIN IMMEDIATE takes SQLite's reserved lock at once, so every other writer to the file is
    // blocked until the ROLLBACK.
    ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
    const QString text = hostText([&] {
        c.execute("ALTER TABLE \"CO01DATA\".\"U4CDMSDOT\" ALTER COLUMN CDITEM SET DATA TYPE "
                  "CHARACTER(40)");
    });
    EXPECT_TRUE(text.startsWith("SQL0913")) << text.toStdString();
    q.exec("ROLLBACK");
    db.close();
    // The handle is released before removeDatabase, which Qt expects once no QSqlDatabase copy of
    // the connection is left.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    EXPECT_EQ(c.query("Select * from \"CO01DATA\".\"U4CDMSDOT\"")->fields()[0].width, 35);
}

// Values containing a semicolon and a doubled quote must come out unchanged, with the statement
// ended by ';' and a newline, the attach step recorded as a comment, and the CDEPA# column quoted
// in the log.
TEST_P(HostConnectionTest, StatementStreamIsAReplayableScript)
{
    const QString log = m_home->file("stream.sql");
    const ScopedSqlLog on(log);
    HostConnection c;
    connect(c);
    c.execute("INSERT INTO \"CO01DATA\".\"U4CDMSDOT\" (CDITEM, CDNAME, CDEPA#) VALUES('A;B', "
              "'it''s', '1')");
    // Turning the log off here makes it finish writing before the file is read; ScopedSqlLog would
    // only do so at the end of the test.
    SqlLog::setPath(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("-- ATTACH DATABASE")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("INSERT INTO \"CO01DATA\".\"U4CDMSDOT\" (CDITEM, CDNAME, \"CDEPA#\") "
                              "VALUES('A;B', 'it''s', '1');\n"))
        << text.toStdString();
}

TEST_P(HostConnectionTest, AFailingStatementIsInTheScriptBeforeItsFailureIsShown)
{
    const QString log = m_home->file("failing.sql");
    const ScopedSqlLog on(log);
    HostConnection c;
    connect(c);
    // NOSUCH is not a column, so execute throws, and the statement must already be in the log by
    // then.
    EXPECT_THROW(c.execute("Update \"CO01DATA\".\"U4CDMSDOT\" SET NOSUCH = 1"), HostError);
    QFile f(log); // read while the log is still on: nothing flushed it but the failure
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("SET NOSUCH = 1"));
}

// No user is set, so UID has an empty value and is left out; the password is masked unless
// parameterLines(false) is asked for.
TEST_P(HostConnectionTest, ParameterLinesMaskThePasswordAndDropEmptyValues)
{
    HostConnection c;
    c.setHostSystem("TESTSYS");
    c.setLibrary("CO01DATA");
    c.setPassword("secret");
    const QStringList lines = c.parameterLines();
    EXPECT_TRUE(lines.contains("PWD=********"));
    EXPECT_FALSE(lines.join("").contains("secret"));
    EXPECT_FALSE(lines.join("\n").contains("UID="));
    EXPECT_TRUE(c.parameterLines(false).contains("PWD=secret"));
}

// routeName supplies each instance's name, so the two runs of a test are told apart in the output.
INSTANTIATE_TEST_SUITE_P(Routes, HostConnectionTest,
                         ::testing::Values(Route::Embedded, Route::Odbc), routeName);

// On a bare TestHome with the embedded route forced, a system with no folder must fail with
// CWBCO1003 and leave the connection unconnected.
TEST(HostConnectionEmbedded, MissingSystemFolderIsAConnectionError)
{
    TestHome home;
    ScopedEnv driver("ZELVARO_HOST_DRIVER", "embedded");
    HostConnection c;
    c.setHostSystem("NOSUCH");
    const QString text = hostText([&] { c.connect(); });
    EXPECT_TRUE(text.startsWith("CWBCO1003 - Host system NOSUCH was not found"))
        << text.toStdString();
    EXPECT_FALSE(c.isConnected());
}

TEST(HostConnectionEmbedded, OnlyItsLibraryIsAttachedAndADamagedCatalogIsRefused)
{
    TestHome home;
    ScopedEnv driver("ZELVARO_HOST_DRIVER", "embedded");
    // lib is the default library's file; its catalog is damaged further down.
    const QString lib = home.createLibrary();
    // More libraries than SQLite attaches at once, a stray file, an odd name.
    for (int i = 2; i <= 12; ++i)
        home.createLibrary("TESTSYS", QString("CO%1DATA").arg(i, 2, 10, QLatin1Char('0')));
    // Files in the system folder that are not libraries, including names with quote characters,
    // must not keep CO01DATA from connecting.
    QStringList strays{"NOTES.db", "CO'X.db"};
#ifndef Q_OS_WIN
    strays << "CO\"X.db"; // a name Windows does not allow
#endif
    for (const QString& stray : strays) {
        QFile f(home.file(QString("hosts/TESTSYS/") + stray));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library");
    }
    HostConnection c;
    c.setHostSystem("TESTSYS");
    c.setLibrary("CO01DATA");
    c.connect();
    // A count of 0 shows the query reached the real, empty CO01DATA table.
    EXPECT_EQ(c.query("Select count(*) from \"CO01DATA\".\"U4ITMMR\"")->value(0, 0).toInt(), 0);
    c.disconnect();
    // A width no Db2 for i column has: refused by name, not allocated.
    TestHome::exec(lib,
                   {"UPDATE ZH_SYSCOLUMNS SET LENGTH = 2000000000 WHERE COLUMN_NAME = 'IMDESC'"});
    // Connecting again re-reads the catalog, so the damage must stop the connect with a message
    // that names column, table and width.
    const QString text = hostText([&] { c.connect(); });
    EXPECT_TRUE(text.contains("column IMDESC of table U4ITMMR has a width of 2000000000"))
        << text.toStdString();
    EXPECT_FALSE(c.isConnected());
}

#ifdef Q_OS_UNIX
// 02770 makes the home setgid and group-writable, and 0644 gives the library no group write; after
// a write, the library and its -wal and -shm files must all carry group read and write (0060).
TEST(HostConnectionEmbedded, LibrariesOfASharedHomeStayWritableForTheGroup)
{
    TestHome home;
    ScopedEnv driver("ZELVARO_HOST_DRIVER", "embedded");
    const QString lib = home.createLibrary();
    // A home shared by a group (setgid), a library as SQLite made it.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 02770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lib).constData(), 0644), 0);
    HostConnection c;
    c.setHostSystem("TESTSYS");
    c.setLibrary("CO01DATA");
    c.connect();
    c.execute("INSERT INTO \"CO01DATA\".\"U4DEPT\" (DPDEPT) VALUES(1)");
    // stat must succeed for each name, so all three files have to exist once the INSERT has been
    // written.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(lib + suffix).constData(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0060, 0060) << suffix << " mode " << std::oct << (st.st_mode & 0777);
    }
    c.disconnect();
}
#endif

TEST(HostConnectionOdbc, UnknownSystemUsesTheIbmDriverKeywords)
{
    TestHome home;
    ScopedEnv driver("ZELVARO_HOST_DRIVER", "odbc");
    HostConnection c;
    c.setHostSystem("PROD400");
    c.setUser("QUSER");
    c.setPassword("pw");
    c.setLibrary("co01data");
    // The ODBC keywords come out in this fixed order, and the library stays in lower case as it
    // was given.
    EXPECT_EQ(c.parameterLines().join("\n"),
              "DRIVER=IBM i Access ODBC Driver\nSYSTEM=PROD400\nUID=QUSER\nPWD=********\nCMT=2\n"
              "NAM=0\nDBQ=co01data\nTRUEAUTOCOMMIT=0");
    // No driver to reach it by name, and not a system this computer knows
    // (a mistyped name, most likely): said as such, with the ones it knows,
    // no sign-on tried or blamed.
    const int refusals = SignOnGuard::attempts();
    // The attempt count from SignOnGuard must not change, which shows connect stopped before any
    // sign-on.
    const QString text = hostText([&] { c.connect(); });
    EXPECT_TRUE(text.startsWith("The host system PROD400 is not known on this computer. The "
                                "systems it knows: "))
        << text.toStdString();
    // TESTSYS, the TestHome's system, must appear among the known systems, and the message must
    // not send the user to the driver variable.
    EXPECT_TRUE(text.contains("TESTSYS")) << text.toStdString();
    EXPECT_FALSE(text.contains("ZELVARO_ODBC_DRIVER")) << text.toStdString();
    EXPECT_FALSE(text.contains("sign-on of user")) << text.toStdString();
    EXPECT_EQ(SignOnGuard::attempts(), refusals);
}

TEST(HostConnectionOdbc, TheHostPasswordGoesToNoDriverButAnIbmiOne)
{
    // The SQLite driver would take the connection string for a database
    // file name: the password would land in the working folder.
    TestHome home;
    ScopedEnv route("ZELVARO_HOST_DRIVER", "odbc");
    // Forcing ZELVARO_ODBC_DRIVER to SQLite3 must be refused before any connection is made, with
    // the password kept out of the message.
    ScopedEnv driver("ZELVARO_ODBC_DRIVER", "SQLite3");
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    // An empty temporary working folder makes any file the driver created show up in the entry
    // list checked below.
    QDir::setCurrent(work.path());
    HostConnection c;
    c.setHostSystem("PROD400");
    c.setUser("QUSER");
    c.setPassword("secret");
    c.setLibrary("CO01DATA");
    const QString text = hostText([&] { c.connect(); });
    // Restored before work goes out of scope and removes its folder.
    QDir::setCurrent(before);
    EXPECT_TRUE(text.startsWith("ZELVARO_ODBC_DRIVER \"SQLite3\" is not an IBM i Access ODBC "
                                "driver"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The current driver name and the older ones are all accepted by isIbmiDriver.
    for (const char* ibmi : {"IBM i Access ODBC Driver", "iSeries Access ODBC Driver",
                             "Client Access ODBC Driver (32-bit)"})
        EXPECT_TRUE(HostRoute::isIbmiDriver(ibmi)) << ibmi;
}

} // namespace
