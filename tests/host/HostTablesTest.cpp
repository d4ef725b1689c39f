/*
 * Tests HostTables, which reads the host and library from INVSIG.INI and opens a fixed sequence of
 * views, reporting each step through a ConnectUi. RecordingUi turns every UI call into one string,
 * so a test can compare the whole sequence with a single list. The fixture creates a test library
 * and settings file before each test, and HostTables runs through the embedded driver. The tests
 * cover the success order, a retry after one failure, the abort that closes every view after a
 * second failure, settings refused before anything is attached, a missing catalog, an error
 * reported once, and the widening of an older DOT layout.
 */
#include "host/HostTables.h"
#include "HostTestRoute.h"
#include "common/Error.h"
#include "settings/Settings.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Records UI calls as "kind:arguments" strings in events, in call order. User messages go to the
// separate messages list, so a test can check the sequence and the messages independently.
struct RecordingUi : ConnectUi {
    void openStatusWindow(const QString& caption, const QString& text) override
    {
        events << "open:" + caption + "|" + text;
    }
    void setStatusText(const QString& text) override { events << "status:" + text; }
    void closeStatusWindow() override { events << "close"; }
    // A role missing from the map would come out as an empty name, because QMap::value returns a
    // default-constructed QString.
    void setGridTitles(const QString& table, GridRole grid) override
    {
        // The grids by the object names the window gives them.
        static const QMap<GridRole, QString> names = {
            {GridRole::DotTable, "DotGrid1"},   {GridRole::DotLookup, "DotGrid"},
            {GridRole::Xref, "XrefGrid"},       {GridRole::Items, "ItemGrid"},
            {GridRole::Hazard, "HzdGrid"},      {GridRole::FineLines, "FLCGrid"},
            {GridRole::Departments, "DeptGrid"}};
        events << "titles:" + table + "|" + names.value(grid);
    }
    void releaseGridTitles() override { events << "release"; }
    // Returns hasSetupDialog. With true, an empty host ends in the "No host is set up yet" message
    // after this call. With false, connect reports the "Setup needed" message instead.
    bool showSetupDialog() override
    {
        events << "setup";
        return hasSetupDialog;
    }
    bool hasSetupDialog = true;
    void message(const QString& text) override { messages << text; }
    QStringList events;
    QStringList messages;
};

// m_driver is declared first, so the driver variable is set before TestHome and HostTables are
// built and stays set until after they are destroyed.
class HostTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library path lets tests run SQL on the library directly through TestHome::exec,
        // beside the session.
        m_library = m_home.createLibrary();
        m_home.writeSettings();
    }
    // Each call builds a new Settings over the same file, so a test can change keys on its copy
    // and pass it to connect.
    Settings settings() const { return Settings(m_home.file("INVSIG.INI")); }
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_library;
    HostTables m_session;
    RecordingUi m_ui;
};

// Each file's status line comes before its grid titles, and the DOT table titles two grids.
// Release and close come last, after every file.
TEST_F(HostTablesTest, OpensEveryViewInOrder)
{
    ASSERT_TRUE(m_session.connect(settings(), m_ui));
    EXPECT_TRUE(m_ui.messages.isEmpty()) << m_ui.messages.join("\n").toStdString();
    EXPECT_EQ(
        m_ui.events,
        QStringList(
            {"open:Connection Status|Connection Status",
             "status:Connection Status: Opening Item Master file...", "titles:U4ITMMR|ItemGrid",
             "status:Connection Status: Opening CDMS DOT file...", "titles:U4CDMSDOT|DotGrid",
             "titles:U4CDMSDOT|DotGrid1",
             "status:Connection Status: Opening Zelvaro cross reference file...",
             "titles:U4CDMSXRF|XrefGrid",
             "status:Connection Status: Opening Zelvaro Hazard file...", "titles:U4ITHZD|HzdGrid",
             "status:Connection Status: Opening Fine Line code file...", "titles:U4FLC|FLCGrid",
             "status:Connection Status: Opening Department file...", "titles:U4DEPT|DeptGrid",
             "release", "close"}));
    // Eight views are opened. The constant query gets its SQL text but its view is not opened by
    // connect.
    for (MemoryView* v :
         {&m_session.itemView, &m_session.itemNumberView, &m_session.dotView, &m_session.xrefView,
          &m_session.xrefItemView, &m_session.hazardView, &m_session.flcView, &m_session.deptView})
        EXPECT_TRUE(v->isOpen()) << v->name().toStdString();
    EXPECT_FALSE(m_session.constView.isOpen());
    EXPECT_EQ(m_session.constQuery.sql(),
              "SELECT C4LC, C4NAME, C4CITY, C4STAT FROM \"CO01DATA\".\"U4CONST\"");
    EXPECT_EQ(
        m_session.itemQuery.sql(),
        "select  IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB# from \"CO01DATA\".\"U4ITMMR\"");

    // closeViews closes the views and also leaves the queries inactive.
    m_session.closeViews();
    EXPECT_FALSE(m_session.itemView.isOpen());
    EXPECT_FALSE(m_session.hazardQuery.isActive());
}

// The opener hook replaces how each query is opened. It throws on the first attempt for SQLHazard
// only, so attempts reaching 2 means one silent retry with no message.
TEST_F(HostTablesTest, AViewThatFailsOnceIsOpenedAgainSilently)
{
    int attempts = 0;
    m_session.setQueryOpener([&](HostQuery& q) {
        if (q.name() == "SQLHazard" && attempts++ == 0) throw HostError("SQL0913 - busy");
        q.open();
    });
    EXPECT_TRUE(m_session.connect(settings(), m_ui));
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(m_ui.messages.isEmpty());
    EXPECT_TRUE(m_session.hazardView.isOpen());
}

// Dropping the hazard table makes both attempts fail. The message holds the file caption, the
// connection parameters with the password masked, a blank line, and the host's error text.
TEST_F(HostTablesTest, AViewThatFailsTwiceEndsTheSequenceWithTheMessage)
{
    TestHome::exec(m_library, {"DROP TABLE U4ITHZD"});
    EXPECT_FALSE(m_session.connect(settings(), m_ui));
    ASSERT_EQ(m_ui.messages.size(), 1);
    EXPECT_EQ(m_ui.messages[0],
              "Zelvaro Hazard file Open\nDRIVER=Embedded host\nSYSTEM=TESTSYS\nUID=QUSER\n"
              "PWD=********\nDBQ=CO01DATA\n\nSQL0204 - U4ITHZD in CO01DATA type *FILE not found.");
    // The views are of one library or none: those opened before go too.
    EXPECT_FALSE(m_session.itemView.isOpen());
    EXPECT_FALSE(m_session.dotView.isOpen());
    EXPECT_FALSE(m_session.xrefItemView.isOpen());
    EXPECT_FALSE(m_session.allViewsOpen());
    EXPECT_FALSE(m_session.hazardView.isOpen());
    EXPECT_FALSE(m_session.flcView.isOpen());
    EXPECT_FALSE(m_session.deptView.isOpen());
    // The status window is closed on failure as well as on success.
    EXPECT_EQ(m_ui.events.last(), "close");
}

// With an empty host, the setup event comes before anything else, and no connection is made.
TEST_F(HostTablesTest, EmptyHostShowsSetupFirstAndSaysWhatToDoWhenItIsCancelled)
{
    Settings s = settings();
    s.writeText("Transfer", "Host", "");
    EXPECT_FALSE(m_session.connect(s, m_ui));
    EXPECT_EQ(m_ui.events.first(), "setup");
    // Nothing is tried with an empty name; the user is told how to go on.
    ASSERT_EQ(m_ui.messages.size(), 1);
    EXPECT_TRUE(m_ui.messages[0].startsWith("No host is set up yet. Choose File, Setup"))
        << m_ui.messages[0].toStdString();
    EXPECT_FALSE(m_session.connection.isConnected());
}

TEST_F(HostTablesTest, EmptyHostWithoutASetupDialogSaysWhatIsMissing)
{
    Settings s = settings();
    s.writeText("Transfer", "DataLib", "");
    m_ui.hasSetupDialog = false;
    EXPECT_FALSE(m_session.connect(s, m_ui));
    EXPECT_EQ(m_ui.messages, QStringList({"Setup needed: the host system or library is empty in "
                                          "INVSIG.INI. Run zelvaro-hazmat with its window and "
                                          "choose File, Setup."}));
    EXPECT_FALSE(m_session.connection.isConnected());
}

// Each case starts from freshly written settings, so only one key is wrong at a time. Some cases
// check only the key prefix of the message.
TEST_F(HostTablesTest, NamesThatAreNotHostNamesAreRefusedBeforeAnythingIsAttached)
{
    const struct {
        const char* key;
        QString value;
        const char* says;
    } cases[] = {
        {"Host", "../TESTSYS", "Transfer/Host \"../TESTSYS\" is not a host system name"},
        {"Host", "TEST SYS", "Transfer/Host \"TEST SYS\""},
        {"Host", QString("TEST") + QChar(7), "Transfer/Host"},
        {"DataLib", "CO01\"DATA", "Transfer/DataLib \"CO01\"DATA\" is not a library name"},
        {"DataLib", "1CO01DATA", "Transfer/DataLib"},
        {"DataLib", "CO01DATAXYZ", "Transfer/DataLib"},
        {"DataLib", "../CO01DATA", "Transfer/DataLib"},
    };
    // A name starting with a digit, an eleven-character name, quotes, blanks, a control character
    // and path parts are all refused in these cases.
    for (const auto& c : cases) {
        m_home.writeSettings();
        Settings s = settings();
        s.writeText("Transfer", c.key, c.value);
        m_ui.messages.clear();
        EXPECT_FALSE(m_session.connect(s, m_ui)) << c.value.toStdString();
        ASSERT_EQ(m_ui.messages.size(), 1);
        EXPECT_TRUE(m_ui.messages[0].startsWith(c.says)) << m_ui.messages[0].toStdString();
        EXPECT_FALSE(m_session.connection.isConnected());
    }
    // The name rules let every valid name through.
    for (const char* name : {"CO01DATA", "$LIB#@_9", "Q"})
        EXPECT_TRUE(HostRoute::checkLibraryName(name, "k").isEmpty()) << name;
}

// Emptying both catalog tables is enough for connect to refuse the library, and the item view
// stays closed.
TEST_F(HostTablesTest, ALibraryWithoutItsCatalogIsNotOpened)
{
    TestHome::exec(m_library, {"DELETE FROM ZH_SYSCOLUMNS", "DELETE FROM ZH_SYSTABLES"});
    EXPECT_FALSE(m_session.connect(settings(), m_ui));
    ASSERT_EQ(m_ui.messages.size(), 1);
    EXPECT_TRUE(m_ui.messages[0].endsWith("Library CO01DATA has no catalog (ZH_SYSTABLES and "
                                          "ZH_SYSCOLUMNS are missing or empty); it cannot be "
                                          "opened."))
        << m_ui.messages[0].toStdString();
    EXPECT_FALSE(m_session.itemView.isOpen());
}

namespace {
// The handler is a plain function pointer and cannot capture state, so the log lines go to a
// global.
QStringList g_logged;
void recordLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged << text;
}
} // namespace

// A library name that does not exist fails at the connection. The test checks that the failure is
// not also logged and that no second SQL0901 error joins the message.
TEST_F(HostTablesTest, AFailedConnectionSaysWhatFailedOnce)
{
    Settings s = settings();
    s.writeText("Transfer", "DataLib", "NOLIB");
    g_logged.clear();
    QtMessageHandler old = qInstallMessageHandler(recordLog);
    EXPECT_FALSE(m_session.connect(s, m_ui));
    // A query whose view the sequence never reached has no text to run.
    EXPECT_THROW(m_session.constView.open(), HostError);
    // The previous handler is restored before the checks, so later tests log normally.
    qInstallMessageHandler(old);
    // Said once, by the connection's message; no log line says it again.
    EXPECT_TRUE(g_logged.filter("SQL0").isEmpty()) << g_logged.join("\n").toStdString();
    ASSERT_EQ(m_ui.messages.size(), 1);
    EXPECT_TRUE(m_ui.messages[0].contains("SQL0204")) << m_ui.messages[0].toStdString();
    EXPECT_FALSE(m_ui.messages[0].contains("SQL0901"));
}

// Shrinking CDITEM to 14 in the catalog simulates the older layout. A normal connect widens it to
// 35 without a message.
TEST_F(HostTablesTest, OlderDotLayoutIsWidenedOnceAndRefusalIsReported)
{
    const QString narrow = "UPDATE ZH_SYSCOLUMNS SET LENGTH = 14 WHERE TABLE_NAME = 'U4CDMSDOT' "
                           "AND COLUMN_NAME = 'CDITEM'";
    TestHome::exec(m_library, {narrow});
    ASSERT_TRUE(m_session.connect(settings(), m_ui));
    EXPECT_TRUE(m_ui.messages.isEmpty());
    EXPECT_EQ(m_session.dotView.fieldWidth("CDITEM"), 35);

    // Refused: the message, and the DOT views stay closed.
    TestHome::exec(m_library, {narrow});
    // ZELVARO_LOCK_WAIT_MS is set to 50 only for this scope.
    ScopedEnv wait("ZELVARO_LOCK_WAIT_MS", "50");
    // A second SQLite connection to the same library file is used to hold the write lock.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "locker");
    db.setDatabaseName(m_library);
    db.open();
    QSqlQuery lock(db);
    // The counter makes the lock happen only on the first DOT open. BEGIN IMMEDIATE takes the
    // write lock, so the widening cannot write.
    int widenings = 0;
    m_session.setQueryOpener([&](HostQuery& q) {
        q.open();
        // Lock the library once the DOT table is read, before the widening.
        if (q.name() == "SQLCDMSDOT" && widenings++ == 0) lock.exec("BEGIN IMMEDIATE");
    });
    m_session.connect(settings(), m_ui);
    // ROLLBACK releases the lock before the checks and before the database is closed.
    lock.exec("ROLLBACK");
    EXPECT_EQ(m_ui.messages, QStringList({"Error updating item master"}));
    // The refused widening keeps the DOT view closed, but the sequence goes on: the department
    // view, opened later, is open.
    EXPECT_FALSE(m_session.dotView.isOpen());
    EXPECT_TRUE(m_session.deptView.isOpen());
    db.close();
}

} // namespace
