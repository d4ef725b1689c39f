/*
 * Drives MainWindow under gtest against the embedded host driver, with a TestHome whose library
 * and settings file are rebuilt before each test and a ScriptedPrompter that records the messages,
 * tables and questions the window raises and hands back scripted answers and table choices. Each
 * test builds a window through makeForm, acts on named child widgets, actions and session views,
 * then asserts on widget state, on what the prompter recorded, on files written under the home
 * (sign-on log, change reports, settings) and on the run history. Tests that leave sign-on state
 * behind end with SignOnGuard::forgetAll, and the one that sets StopRequest puts it back to zero
 * straight after its trigger.
 */
#include "gui/MainWindow.h"
#include "common/Error.h"
#include "common/StopRequest.h"
#include "common/Text.h"
#include "gui/DataGrid.h"
#include "gui/DbField.h"
#include "gui/DotListGrid.h"
#include "host/SignOnGuard.h"
#include "host/embedded/EmbeddedSystem.h"
#include "settings/Settings.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"
#include "update/RunHistory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Members are built in declaration order and destroyed in reverse, so m_driver's environment
// variable exists before the home and prompter are created and outlives both.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests that need other settings or host files overwrite them after this and before
        // makeForm, because the window reads them while it connects and shows (see
        // AgrianInTheSettingsAppliesAtTheFirstShow).
        m_home.createLibrary();
        m_home.writeSettings();
    }
    std::unique_ptr<MainWindow> makeForm(const QStringList& args = {})
    {
        // The argument list decides whether the unattended timer starts; only a first argument
        // equal to "update" in any case does, as UpdateAsFirstArgumentInAnyCaseStartsTheTimer
        // checks.
        auto form = std::make_unique<MainWindow>(m_prompter, args);
        // Connecting before show means every sign-on failure, retrieval and start-up message is
        // already in m_prompter.shown when makeForm returns.
        form->connectHost();
        form->show();
        return form;
    }
    // Selects the embedded host, which keeps its users, sign-on log and tables as files under the
    // home's hosts/TESTSYS directory.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    ScriptedPrompter m_prompter;
};

TEST_F(MainWindowTest, OpensWithTheDesignCaptionsAndStates)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), "CDMS / Zelvaro");
    // A fresh window opens on TabSheet2, not on the first tab of PageControl1.
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->currentWidget(),
              child<QWidget>(*form, "TabSheet2"));
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->tabText(0), "CDMS Up&date");
    EXPECT_EQ(child<QPushButton>(*form, "btConnect")->text(), "&CDMS Connect");
    EXPECT_EQ(child<QPushButton>(*form, "btConnect")->toolTip(), "Retrieve CDMS ChemSearch Data");
    EXPECT_EQ(child<QPushButton>(*form, "btUpdate")->text(), "&Update Zelvaro");
    EXPECT_FALSE(child<QPushButton>(*form, "btUpdate")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*form, "btConnect")->isHidden());
    // CDMS is the hazard source with default settings, so only its Connect button shows.
    EXPECT_TRUE(child<QPushButton>(*form, "btAgrian")->isHidden());
    EXPECT_EQ(child<QTableView>(*form, "sgCDMSDOT")->model()->columnCount(), 8);
    // Nothing retrieved: no rows, and the grid says what to press.
    EXPECT_EQ(child<QTableView>(*form, "sgCDMSDOT")->model()->rowCount(), 0);
    EXPECT_TRUE(child<DotListGrid>(*form, "sgCDMSDOT")->emptyHint().contains("press CDMS Connect"));
    // The last of the eight DOT columns gets the 728-pixel design width.
    EXPECT_EQ(child<QTableView>(*form, "sgCDMSDOT")->columnWidth(7), 728);
    // Status panel 0 names CO01DATA, the same name as the CO01DATA.db file the other tests insert
    // rows into.
    EXPECT_EQ(form->statusText(0), "CO01DATA");
    // 975 is the designed outer width; ResizeRuleSplitsTheWidthBetweenItemAndDotGrids returns to
    // it with setOuterSize(975, 550).
    EXPECT_EQ(form->outerWidth(), 975);
    EXPECT_FALSE(child<DbEdit>(*form, "DBEItem")->isEnabled());
    EXPECT_EQ(child<DbEdit>(*form, "DBEItem")->objectName(), "DBEItem");
    // A clean start raises no message at all; the streamed join prints whatever was shown if this
    // fails.
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
}

// Sign-on attempts the embedded host recorded, and its count for QUSER.
int signOnAttempts(const TestHome& home)
{
    // Each sign-on the embedded host records is one line of its log, e.g. two attempts leave two
    // newline-terminated lines and give 2.
    QFile log(home.file("hosts/TESTSYS/signon.log"));
    // A log that does not exist or cannot be opened counts as zero attempts rather than failing
    // the test.
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
}

TEST_F(MainWindowTest, AWrongStoredPasswordCostsOneSignOnAnActionAndTheProfileStaysEnabled)
{
    // The host knows QUSER with another password than INVSIG.INI holds.
    QFile users(m_home.file("hosts/TESTSYS/users.ini"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // QUSER's stored password differs from the host's, and the test makes two attempts in all
    // against QMAXSIGN=3, after which the profile must still be enabled.
    users.write("[System]\r\nQMAXSIGN=3\r\n[Users]\r\nQUSER=other\r\n");
    users.close();
    // Pointing CDMS_DATA_DIR at a missing directory makes the unattended run's CDMS retrieval
    // fail, so the run finishes quickly.
    ScopedEnv data{"CDMS_DATA_DIR", m_home.file("no-cdms")};
    // A second view of the same host directory, used only to read QUSER's failed-attempt count and
    // disabled flag.
    const EmbeddedSystem host(m_home.file("hosts/TESTSYS"));
    {
        // The inner block destroys the window before SignOnGuard::forgetAll runs below.
        auto form = makeForm({"UPDATE"}); // the window's start, then the night's run
        EXPECT_EQ(signOnAttempts(m_home), 1);
        ASSERT_FALSE(m_prompter.shown.isEmpty());
        EXPECT_TRUE(m_prompter.shown[0].contains("The sign-on of user QUSER to TESTSYS failed"))
            << m_prompter.shown[0].toStdString();
        // The spy is attached after the first sign-on check; the timer's run cannot finish before
        // that because it needs the event loop that wait() starts.
        QSignalSpy finished(form.get(), &MainWindow::unattendedRunFinished);
        ASSERT_TRUE(finished.wait(5000));
        // Still one attempt: the run started by the timer did not sign on again after the window's
        // refused start.
        EXPECT_EQ(signOnAttempts(m_home), 1); // the timer's run tried nothing again
        EXPECT_FALSE(host.disabled("QUSER"));
        // The user asks: one more attempt, no more.
        child<QAction>(*form, "RefreshTables1")->trigger();
        EXPECT_EQ(signOnAttempts(m_home), 2);
        EXPECT_EQ(host.failedAttempts("QUSER"), 2);
        EXPECT_FALSE(host.disabled("QUSER"));
    }
    SignOnGuard::forgetAll();
}

TEST_F(MainWindowTest, SetupThatChangesTheSignOnTriesItOnceAtOnce)
{
    QFile users(m_home.file("hosts/TESTSYS/users.ini"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // Here the host and INVSIG.INI agree on "secret", so the window's own start signs on
    // successfully.
    users.write("[System]\r\nQMAXSIGN=3\r\n[Users]\r\nQUSER=secret\r\n");
    users.close();
    auto form = makeForm();
    // The user types another password in Setup and presses OK.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* password = child<QLineEdit>(*dialog, "Edit2");
        password->clear();
        // Replaces the stored password with a wrong one, so pressing OK must try a sign-on with it
        // straight away.
        QTest::keyClicks(password, "mistyped");
        child<QPushButton>(*dialog, "BitBtn1")->click();
        // Refused: nothing stored, Setup stays open for another try.
        EXPECT_TRUE(dialog->isVisible());
        // Escape closes Setup after the refusal so that trigger() returns.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Clearing first keeps start-up messages out of the count, leaving only what Setup caused.
    m_prompter.shown.clear();
    child<QAction>(*form, "setup1")->trigger();
    // One sign-on with it, at once, and its refusal said there.
    QFile log(m_home.file("hosts/TESTSYS/signon.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Exactly one "wrong password" SQL sign-on line: OK tried the typed password once, at once,
    // and did not retry.
    EXPECT_EQ(log.readAll().count("\tSQL\twrong password"), 1);
    ASSERT_FALSE(m_prompter.shown.isEmpty());
    // The refusal shown carries the host's message code.
    EXPECT_TRUE(m_prompter.shown.join("\n").contains("CWBSY1002"))
        << m_prompter.shown.join("\n").toStdString();
    SignOnGuard::forgetAll();
}

TEST_F(MainWindowTest, OneListingJobServesTheWindowsStart)
{
    QFile users(m_home.file("hosts/TESTSYS/users.ini"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // No [System] section here; only the user's password is set.
    users.write("[Users]\r\nQUSER=secret\r\n");
    users.close();
    auto form = makeForm();
    QFile log(m_home.file("hosts/TESTSYS/signon.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The SQL connection and one job titling all seven grids.
    EXPECT_EQ(text.count("\tSQL\tsigned on"), 1) << text.toStdString();
    EXPECT_EQ(text.count("\tjob\tsigned on"), 1) << text.toStdString();
    // The item grid's first heading keeps its trailing space as delivered by the listing.
    EXPECT_EQ(child<DataGrid>(*form, "ItemGrid")->model()->headerData(0, Qt::Horizontal).toString(),
              "Item Number ");
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(MainWindowTest, BusyStateEnablesUpdateOnlyFromSevenRowsWithTheDotViewOpen)
{
    auto form = makeForm();
    const struct {
        int rows;
        bool open;
        bool enabled;
    } cases[] = {{6, true, false}, {7, true, true}, {7, false, false}};
    for (const auto& c : cases) {
        // Disabling first means any enabled state seen after endBusy was set by endBusy itself.
        child<QPushButton>(*form, "btUpdate")->setEnabled(false);
        // Opens the DOT view only when a case needs it open and it is not, so it is never opened
        // twice.
        if (c.open && !form->session().dotView.isOpen()) form->session().dotView.open();
        if (!c.open) form->session().dotView.close();
        form->dotList().reset();
        // Adds products until the list holds exactly c.rows rows, title row included.
        while (form->dotList().rowCount() < c.rows)
            form->dotList().addProduct();
        // Tells the window the list changed so the grid is rebuilt from it.
        form->dotListChanged();
        // The title row is the header now: the grid shows the products.
        EXPECT_EQ(child<QTableView>(*form, "sgCDMSDOT")->model()->rowCount(), c.rows - 1);
        // While busy the page control and Update are both disabled, whatever the row count.
        form->beginBusy();
        EXPECT_FALSE(child<QTabWidget>(*form, "PageControl1")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(*form, "btUpdate")->isEnabled());
        form->endBusy();
        EXPECT_TRUE(child<QTabWidget>(*form, "PageControl1")->isEnabled());
        // endBusy re-enables the pages always, but Update only when the case allows it.
        EXPECT_EQ(child<QPushButton>(*form, "btUpdate")->isEnabled(), c.enabled)
            << c.rows << " rows, open " << c.open;
    }
}

TEST_F(MainWindowTest, HazardSourceSwitchesButtonsCaptionsAndMenu)
{
    auto form = makeForm();
    // true switches every caption, button and the CDMS refresh menu item to Agrian; false below
    // restores the CDMS ones.
    form->setHazardSource(true);
    EXPECT_TRUE(child<QPushButton>(*form, "btConnect")->isHidden());
    EXPECT_FALSE(child<QPushButton>(*form, "btAgrian")->isHidden());
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->tabText(0), "Agrian Up&date");
    EXPECT_EQ(child<QLabel>(*form, "Label7")->text(), "Agrian D.O.T. Data");
    EXPECT_EQ(child<QLabel>(*form, "Label5")->text(), "Agrian D.O.T. Data");
    EXPECT_EQ(child<QLabel>(*form, "Label6")->text(), "Zelvaro / Agrian Cross Reference");
    EXPECT_FALSE(child<QAction>(*form, "RefreshCDMSData1")->isEnabled());
    form->setHazardSource(false);
    EXPECT_FALSE(child<QPushButton>(*form, "btConnect")->isHidden());
    EXPECT_TRUE(child<QPushButton>(*form, "btAgrian")->isHidden());
    EXPECT_EQ(child<QLabel>(*form, "Label6")->text(), "Zelvaro / CDMS Cross Reference");
    EXPECT_TRUE(child<QAction>(*form, "RefreshCDMSData1")->isEnabled());
}

TEST_F(MainWindowTest, AgrianInTheSettingsAppliesAtTheFirstShow)
{
    // Written after SetUp and before makeForm: CDMSHazard=false in the settings file makes the
    // window start in Agrian mode.
    Settings(m_home.file("INVSIG.INI")).writeBool("Transfer", "CDMSHazard", false);
    auto form = makeForm();
    EXPECT_FALSE(child<QPushButton>(*form, "btAgrian")->isHidden());
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->tabText(0), "Agrian Up&date");
}

TEST_F(MainWindowTest, ResizeRuleSplitsTheWidthBetweenItemAndDotGrids)
{
    auto form = makeForm();
    // 1282 is wider than the 975 design width; the item and DOT grids split the width equally.
    form->setOuterSize(1282, 550);
    EXPECT_EQ(child<DataGrid>(*form, "ItemGrid")->width(), 621);
    EXPECT_EQ(child<DataGrid>(*form, "DotGrid")->width(), 621);
    EXPECT_EQ(child<DataGrid>(*form, "DotGrid")->x(),
              child<DataGrid>(*form, "ItemGrid")->x() + 621 + 10);
    EXPECT_EQ(child<QLabel>(*form, "Label5")->x(), child<DataGrid>(*form, "DotGrid")->x());
    EXPECT_EQ(child<QLabel>(*form, "Label5")->y(), child<QLabel>(*form, "Label4")->y());
    // The DOT ID shows its 35 characters; the name follows it.
    auto* id = child<DbEdit>(*form, "DBEDOTID");
    // The DOT ID edit is at least 35 average characters wide, and the name edit starts 4 pixels
    // after it.
    EXPECT_GE(id->width(), id->fontMetrics().averageCharWidth() * 35);
    EXPECT_EQ(child<DbEdit>(*form, "DBEDotName")->x(), id->x() + id->width() + 4);
    EXPECT_EQ(child<QLineEdit>(*form, "Edit2")->x(), child<DbEdit>(*form, "DBEDotName")->x());
    // Taller and wider: the grids take the room, what is below them moves;
    // back at the designed size everything is where it was designed.
    const struct {
        const char* name;
        QRect designed;
    } places[] = {{"XrefGrid", {8, 52, 944, 118}},  {"ItemGrid", {8, 276, 467, 160}},
                  {"Edit1", {102, 195, 200, 21}},   {"sgCDMSDOT", {8, 24, 944, 196}},
                  {"DotGrid1", {8, 244, 944, 152}}, {"btUpdate", {140, 404, 121, 29}}};
    // 1575 x 850 adds 600 to the width and 300 to the height relative to 975 x 550, the numbers
    // checked below.
    form->setOuterSize(1575, 850);
    for (const auto& p : places) {
        const QRect now = child<QWidget>(*form, p.name)->geometry();
        // Each control either moved down or grew taller; which of the two is not fixed here.
        EXPECT_TRUE(now.y() > p.designed.y() || now.height() > p.designed.height()) << p.name;
    }
    EXPECT_EQ(child<QWidget>(*form, "XrefGrid")->width(), 944 + 600);
    EXPECT_EQ(child<QWidget>(*form, "btUpdate")->y(), 404 + 300);
    // QRect::bottom() is y + height - 1, so designed 276 + 160 - 1 = 435 plus the 300 extra height
    // gives 735.
    EXPECT_EQ(child<QWidget>(*form, "ItemGrid")->geometry().bottom(), 276 + 160 - 1 + 300);
    // Back at the design size the geometry must match exactly, so growing and shrinking does not
    // accumulate drift.
    form->setOuterSize(975, 550);
    for (const auto& p : places) {
        const QRect now = child<QWidget>(*form, p.name)->geometry();
        EXPECT_EQ(now.y(), p.designed.y()) << p.name;
        EXPECT_EQ(now.height(), p.designed.height()) << p.name;
    }
    EXPECT_EQ(child<QWidget>(*form, "XrefGrid")->width(), 944);
}

TEST_F(MainWindowTest, UpdateAsFirstArgumentInAnyCaseStartsTheTimer)
{
    const struct {
        QStringList args;
        bool starts;
    } cases[] = {
        {{"update"}, true}, {{"UpDaTe", "x"}, true}, {{"x", "UPDATE"}, false}, {{}, false}};
    for (const auto& c : cases) {
        // The same steps as makeForm, written out per case so each case gets its own window.
        auto form = std::make_unique<MainWindow>(m_prompter, c.args);
        form->connectHost();
        form->show();
        EXPECT_EQ(child<QTimer>(*form, "Timer1")->isActive(), c.starts)
            << c.args.join(" ").toStdString();
        // The interval is 1000 ms whether or not the timer was started.
        EXPECT_EQ(child<QTimer>(*form, "Timer1")->interval(), 1000);
    }
}

TEST_F(MainWindowTest, AnUnattendedRunWhoseSourceFailedWritesNothing)
{
    // No CDMS data set: the retrieval reports its failure; the run writes
    // nothing (its items would get the DOT table's old values), says so and
    // is recorded as stopped.
    ScopedEnv data{"CDMS_DATA_DIR", m_home.file("no-cdms")};
    // No CDMS data set and "UPDATE" given, so the timer is armed for the unattended run.
    auto form = makeForm({"UPDATE"});
    QTimer* timer = child<QTimer>(*form, "Timer1");
    ASSERT_TRUE(timer->isActive());
    QSignalSpy finished(form.get(), &MainWindow::unattendedRunFinished);
    ASSERT_TRUE(finished.wait(5000));
    // Exactly two messages: the retrieval's connection failure, then the run's statement that it
    // wrote nothing.
    ASSERT_EQ(m_prompter.shown.size(), 2) << m_prompter.shown.join("\n").toStdString();
    EXPECT_TRUE(m_prompter.shown[0].startsWith("Unable to connect to CDMS System\n"));
    EXPECT_EQ(m_prompter.shown[1],
              "The update run wrote nothing: the CDMS product list could not be retrieved.");
    // The timer is stopped once the run has finished, so it does not repeat.
    EXPECT_FALSE(timer->isActive());
    const auto runs = RunHistory().readLast(1).records;
    ASSERT_EQ(runs.size(), 1u);
    // The latest history record names the failed retrieval as the reason the run stopped.
    EXPECT_EQ(runs[0].result, "stopped: the CDMS retrieval failed");
}

TEST_F(MainWindowTest, AgrianConnectWithTheServiceDownEndsWithItsButtonsOnAndNoNightRun)
{
    Settings(m_home.file("INVSIG.INI")).writeBool("Transfer", "CDMSHazard", false);
    // The service URL points at port 1 on the loopback address, where the Http Post fails.
    ScopedEnv url{"ZELVARO_AGRIAN_URL", QStringLiteral("https://127.0.0.1:1")};
    auto form = makeForm({"UPDATE"});
    QTimer* timer = child<QTimer>(*form, "Timer1");
    ASSERT_TRUE(timer->isActive());
    // A manual Agrian retrieval while the night's timer is still armed.
    child<QPushButton>(*form, "btAgrian")->click();
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_TRUE(m_prompter.shown[0].startsWith("Http Post failed. "))
        << m_prompter.shown[0].toStdString();
    EXPECT_TRUE(child<QPushButton>(*form, "btAgrian")->isEnabled());
    // After the failed post both Agrian and Update are enabled again, so the user can retry or
    // update.
    EXPECT_TRUE(child<QPushButton>(*form, "btUpdate")->isEnabled());
    EXPECT_FALSE(timer->isActive()); // a retrieval by hand replaces the night's run
}

TEST_F(MainWindowTest, TheUnattendedRunInAgrianModeAsksTheServiceThenUpdates)
{
    const Settings settings(m_home.file("INVSIG.INI"));
    settings.writeBool("Transfer", "CDMSHazard", false);
    // A fixed download date that the failed retrieval must leave untouched.
    const QDateTime date(QDate(2026, 1, 5), QTime(0, 0));
    settings.writeDateTime("Agrian", "DownloadDate", date);
    ScopedEnv url{"ZELVARO_AGRIAN_URL", QStringLiteral("https://127.0.0.1:1")};
    ScopedEnv data{"CDMS_DATA_DIR", m_home.file("no-cdms")};
    auto form = makeForm({"UPDATE"});
    QSignalSpy finished(form.get(), &MainWindow::unattendedRunFinished);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(m_prompter.shown.size(), 2) << m_prompter.shown.join("\n").toStdString();
    // The Agrian post fails first, then the run still goes on to update and shows its DOT Records
    // summary.
    EXPECT_TRUE(m_prompter.shown[0].startsWith("Http Post failed. "));
    EXPECT_TRUE(m_prompter.shown[1].startsWith("DOT Records\n"));
    // Nothing was retrieved: the next night asks from the same date.
    EXPECT_EQ(settings.readDateTime("Agrian", "DownloadDate", QDateTime()), date);
}

TEST_F(MainWindowTest, EachUpdateRunLeavesAHistoryLineThatHelpShowsNewestFirst)
{
    auto form = makeForm();
    // Update is enabled by hand because nothing was retrieved; the empty list gives a run that
    // writes nothing but is still recorded.
    child<QPushButton>(*form, "btUpdate")->setEnabled(true);
    child<QPushButton>(*form, "btUpdate")->click(); // an empty list: the summary, nothing else
    // With the connection closed, the second run stops and is recorded as stopped.
    form->session().connection.disconnect();        // the next run stops: no connection
    child<QPushButton>(*form, "btUpdate")->setEnabled(true);
    child<QPushButton>(*form, "btUpdate")->click();
    m_prompter.shown.clear();
    child<QAction>(*form, "RunHistory1")->trigger();
    // The history is shown as one table whose first heading is "Started".
    ASSERT_EQ(m_prompter.shown, QStringList({"table: Run history"}));
    EXPECT_EQ(m_prompter.tableHeaders.value(0), "Started");
    // Newest first: row 0 is the stopped second run and row 1 the first, successful one.
    ASSERT_EQ(m_prompter.tableRows.size(), 2u);
    // mid(2, 7) takes columns 2 to 8: the run's origin, the source and five zero counts.
    EXPECT_EQ(m_prompter.tableRows[1].mid(2, 7),
              QStringList({"window", "CDMS", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(m_prompter.tableRows[1].value(9), "0");                // rows changed
    // Column 10 holds the path of the run's change report as a .csv file; column 11 its result.
    EXPECT_TRUE(m_prompter.tableRows[1].value(10).endsWith(".csv")); // its change report
    EXPECT_EQ(m_prompter.tableRows[1].value(11), "OK");
    EXPECT_EQ(m_prompter.tableRows[0][2], "window");
    EXPECT_TRUE(m_prompter.tableRows[0][11].startsWith("Stopped: the host is not connected"))
        << m_prompter.tableRows[0][11].toStdString();
    // Help, "Change report…": the newest run's report as a table.
    m_prompter.shown.clear();
    child<QAction>(*form, "ChangeReport1")->trigger();
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_TRUE(m_prompter.shown[0].startsWith("changes: Change report "))
        << m_prompter.shown[0].toStdString();
    // The prompter also records the .csv file the change-report viewer is given.
    EXPECT_TRUE(m_prompter.lastCsvPath.endsWith(".csv")); // the file the viewer opens
    // A run chosen in the history shows its own report (the stopped run
    // reports what it changed before it stopped: nothing).
    const QString newest = m_prompter.shown[0].section(' ', 3, 3);
    m_prompter.shown.clear();
    // The first history display picks row 1, the older run, and the second picks row 0, the
    // newest; each pick opens that run's report.
    m_prompter.tableChoices = {1, 0};
    child<QAction>(*form, "RunHistory1")->trigger();
    child<QAction>(*form, "RunHistory1")->trigger();
    EXPECT_EQ(m_prompter.tableOpenCaptions.last(), "Change report");
    // Four messages: history table, report, history table, report.
    ASSERT_EQ(m_prompter.shown.size(), 4) << m_prompter.shown.join("\n").toStdString();
    EXPECT_TRUE(m_prompter.shown[1].startsWith("changes: Change report "));
    EXPECT_NE(m_prompter.shown[1], m_prompter.shown[3]);
    // Choosing row 0 opened the same report as Help's newest report, while row 1 opened a
    // different one.
    EXPECT_EQ(m_prompter.shown[3].section(' ', 3, 3), newest);
}

TEST_F(MainWindowTest, PreviewUpdateFollowsTheUpdateButtonAndLeavesNoHistory)
{
    auto form = makeForm();
    QAction* preview = child<QAction>(*form, "PreviewUpdate1");
    EXPECT_EQ(preview->text(), QStringLiteral("&Preview update\u2026"));
    // The preview action follows the Update button's enabled state, so it is off while nothing has
    // been retrieved.
    EXPECT_FALSE(preview->isEnabled()); // nothing retrieved: nothing to preview
    form->setUpdateEnabled(true);
    ASSERT_TRUE(preview->isEnabled());
    m_prompter.shown.clear();
    preview->trigger();
    // A preview shows its summary, its change report and the report's path, and each of the three
    // says that nothing was written.
    ASSERT_EQ(m_prompter.shown.size(), 3) << m_prompter.shown.join("\n").toStdString();
    // Everything a preview shows says it is one.
    EXPECT_TRUE(m_prompter.shown[0].startsWith("Preview: nothing was written to the host.\nDOT "
                                               "Records\n"));
    EXPECT_EQ(form->statusText(1), "Preview: nothing written");
    EXPECT_TRUE(
        m_prompter.shown[1].startsWith("changes: Preview: 0 rows (0 columns) would change (DOT "
                                       "records added 0, updated 0;"))
        << m_prompter.shown[1].toStdString();
    // The preview's report is a "-dry-run.csv" file.
    EXPECT_TRUE(m_prompter.shown[2].contains("-dry-run.csv\n"));
    EXPECT_TRUE(m_prompter.shown[2].endsWith("\nPreview: nothing was written to the host."));
    // A preview leaves no history.log in the home.
    EXPECT_FALSE(QFileInfo::exists(m_home.file("history.log")));
}

TEST_F(MainWindowTest, CancelOnTheProgressWindowEndsAPreviewWithoutAPlan)
{
    auto form = makeForm();
    form->setUpdateEnabled(true);
    // The user presses Cancel as soon as the progress window offers it; the
    // click gets in while the copy asks whether it was cancelled.
    QStringList captions;
    // A zero-interval timer fires on every pass of whatever event loop is running, including the
    // progress window's own loop.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* cancel = w->isVisible() ? w->findChild<QPushButton*>("btCancel") : nullptr;
            // Only visible top-level windows with an enabled btCancel count, so Cancel is clicked
            // as soon as it is offered.
            if (!cancel || !cancel->isEnabled()) continue;
            captions << w->windowTitle();
            EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
            cancel->click();
        }
    });
    // Started before the trigger so that it fires inside the loop the preview runs while copying.
    presser.start(0);
    m_prompter.shown.clear();
    child<QAction>(*form, "PreviewUpdate1")->trigger();
    presser.stop();
    // Exactly one progress window was cancelled, so the preview ended at its first Cancel.
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions[0], "Preview: copying the host tables (nothing is written)");
    ASSERT_EQ(m_prompter.shown.size(), 1) << m_prompter.shown.join("\n").toStdString();
    EXPECT_EQ(m_prompter.shown[0], "The preview was cancelled: no plan was written.\nPreview: "
                                   "nothing was written to the host.");
    // Cancelling leaves no dry-run plan in the changes directory.
    EXPECT_TRUE(QDir(m_home.file("changes")).entryList({"*-dry-run.csv"}, QDir::Files).isEmpty());
    // The home is free again: the next preview runs through.
    m_prompter.shown.clear();
    // The second preview completes with the usual three messages, so the cancelled one released
    // what it held on the home.
    child<QAction>(*form, "PreviewUpdate1")->trigger();
    EXPECT_EQ(m_prompter.shown.size(), 3) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(MainWindowTest, APreviewWaitsForARunInProgressAndAStoppedOneLeavesNoPlan)
{
    auto form = makeForm();
    form->setUpdateEnabled(true);
    QAction* preview = child<QAction>(*form, "PreviewUpdate1");
    {
        // A run holds the home: its tables may be half written.
        QLockFile held(m_home.file("update-run.lock"));
        ASSERT_TRUE(held.tryLock(0));
        m_prompter.shown.clear();
        preview->trigger();
        // One failure, one box.
        ASSERT_EQ(m_prompter.shown.size(), 1) << m_prompter.shown.join("\n").toStdString();
        EXPECT_TRUE(m_prompter.shown[0].startsWith("Another update run is in progress"))
            << m_prompter.shown[0].toStdString();
    }
    // A pending stop request makes the preview stop; it is set back to 0 straight after the
    // trigger so later tests run normally.
    StopRequest::set(SIGTERM);
    m_prompter.shown.clear();
    preview->trigger();
    StopRequest::set(0);
    ASSERT_FALSE(m_prompter.shown.isEmpty());
    // A stopped preview reports once and leaves no partial dry-run plan.
    EXPECT_EQ(m_prompter.shown.size(), 1) << m_prompter.shown.join("\n").toStdString();
    EXPECT_TRUE(QDir(m_home.file("changes"))
                    .entryList({"*-dry-run.csv"}, QDir::Files)
                    .isEmpty()); // half a plan would mislead
}

TEST_F(MainWindowTest, NoOperationStartsInsideAnother)
{
    ScopedEnv data{"CDMS_DATA_DIR", m_home.file("no-cdms")};
    auto form = makeForm({"UPDATE"});
    QTimer* timer = child<QTimer>(*form, "Timer1");
    QSignalSpy finished(form.get(), &MainWindow::unattendedRunFinished);
    // -1 tells whether the operation's body ran at all.
    qsizetype shownDuring = -1;
    const bool ran = form->runOperation([&] {
        // The message loop runs inside the operation (as under a status
        // window): the timer fires and a button is clicked there.
        timer->start(0);
        QTest::qWait(50);
        child<QPushButton>(*form, "btConnect")->click();
        QCoreApplication::processEvents();
        // Nothing was shown inside the operation: neither the timer's run nor the Connect click
        // started while it was in progress.
        shownDuring = m_prompter.shown.size();
    });
    EXPECT_TRUE(ran);
    // Zero confirms both the body ran and no message appeared during it.
    EXPECT_EQ(shownDuring, 0);
    EXPECT_EQ(finished.count(), 0);
    // The unattended run follows once the operation has ended.
    ASSERT_TRUE(finished.wait(5000));
    // Once the operation has ended the deferred run happens and shows its two no-CDMS messages.
    EXPECT_EQ(m_prompter.shown.size(), 2) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(MainWindowTest, ASecondUpdateRunOnTheHomeIsRefused)
{
    QLockFile held(m_home.file("update-run.lock"));
    // The lock is taken before the window exists, so its update run finds the home already held.
    ASSERT_TRUE(held.tryLock(0));
    auto form = makeForm();
    // updateRefusedBusy distinguishes this refusal from other stops, and the user sees one message
    // for it.
    form->runUpdate();
    EXPECT_TRUE(form->updateRefusedBusy());
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_TRUE(m_prompter.shown[0].startsWith("Another update run is in progress"));
}

TEST_F(MainWindowTest, DesignSizeIsTheMinimumAndNavigatorsTakeFocus)
{
    auto form = makeForm();
    // The minimum is 968 x 534, not the 975-wide outer design size.
    EXPECT_EQ(form->minimumSize(), QSize(968, 534));
    for (const char* name : {"DBNavigator1", "DBNavigator3", "DBNavigator6"}) {
        auto* first = child<QWidget>(*form, name)->findChild<QPushButton*>("First");
        ASSERT_NE(first, nullptr);
        // The First button of each navigator accepts Tab focus.
        EXPECT_NE(first->focusPolicy() & Qt::TabFocus, 0) << name;
    }
}

TEST_F(MainWindowTest, SetupReconnectsOnlyWhenSystemOrLibraryChangedOrTheConnectionIsClosed)
{
    auto form = makeForm();
    EXPECT_EQ(child<DataGrid>(*form, "ItemGrid")->model()->headerData(0, Qt::Horizontal).toString(),
              "Item Number ");
    // Schedules a click in Setup for when its dialog loop is running: OK (BitBtn1) when ok, else
    // Cancel (BitBtn2). ok is captured by value because answerSetup returns before the click runs.
    auto answerSetup = [&](bool ok) {
        QTimer::singleShot(0, form.get(), [&, ok] {
            QWidget* dialog = form->findChild<QWidget*>("SetupForm");
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QPushButton*>(ok ? "BitBtn1" : "BitBtn2")->click();
        });
    };
    // A marker in status panel 1; a reconnect replaces it with "Ready".
    form->setStatusText(1, "before");
    answerSetup(true); // unchanged, connection open: no reconnect
    child<QAction>(*form, "setup1")->trigger();
    // OK with nothing changed and the connection open left the marker, so no reconnect happened.
    EXPECT_EQ(form->statusText(1), "before");
    form->session().connection.disconnect();
    answerSetup(false); // cancelled, but the connection is closed
    child<QAction>(*form, "setup1")->trigger();
    // Cancel still reconnected because the connection was closed; the item view is open again.
    EXPECT_EQ(form->statusText(1), "Ready");
    EXPECT_TRUE(form->session().itemView.isOpen());
    // Reconnecting does not enable Update.
    EXPECT_FALSE(child<QPushButton>(*form, "btUpdate")->isEnabled());
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(MainWindowTest, EnterInAPositionEditOnlySearchesAndDeleteAsksWithNoAsDefault)
{
    m_home.insert(m_home.file("hosts/TESTSYS/CO01DATA.db"), "U4CDMSXRF",
                  {{"100", "PROD", "P1", "ITEM **PROD", "   ", 1.0}});
    m_home.insert(m_home.file("hosts/TESTSYS/CO01DATA.db"), "U4ITMMR",
                  {{"100", "AAA ITEM", 10, 100, "", ""}, {"200", "BBB ITEM", 10, 100, "", ""}});
    auto form = makeForm();
    // Activating the window lets the simulated keys reach its focused widgets.
    form->activateWindow();
    auto* edit = child<QLineEdit>(*form, "Edit1");
    // The link of another item stands current in the grid: Enter in the
    // box searches, and asks nothing about any link.
    QTest::keyClicks(edit, "BBB");
    // Typing into the position edit already searches, moving the item view to BBB ITEM, item 200.
    ASSERT_EQ(trimmed(form->session().itemView.text("IMPROD")), "200");
    auto* links = child<DataGrid>(*form, "XrefGrid");
    QTest::mouseClick(links->viewport(), Qt::LeftButton, {},
                      links->visualRect(links->model()->index(0, 0)).center());
    // Clicking the first cross-reference row makes item 100's link current while item 200 is
    // current in the item view.
    ASSERT_EQ(trimmed(form->session().xrefItemView.text("CXAGITEM")), "100");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // Return in the position edit shows nothing, so it did not act on the mismatched link.
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
    // The item's own link: Delete asks, naming item and product, No the default.
    edit->clear();
    QTest::keyClicks(edit, "AAA");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
    // The scripted answer is No, so the delete below is declined.
    m_prompter.answers = {false};
    child<QPushButton>(*form, "btXrefDelete")->click();
    ASSERT_EQ(m_prompter.shown.size(), 1) << m_prompter.shown.join("\n").toStdString();
    EXPECT_EQ(m_prompter.shown[0], "Delete cross reference record for 100 AAA ITEM to PROD (P1)?");
    // The question is asked with No as the default button.
    EXPECT_TRUE(m_prompter.noDefaults.value(0));
    // The hazard tab by the user runs its handler; the program's own change does not.
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    EXPECT_FALSE(child<QPushButton>(*form, "btFilter")->isEnabled());
}

TEST_F(MainWindowTest, FilterCodesAreAddedAndRemovedAndTheFilterAppliedOnce)
{
    const QString lib = m_home.file("hosts/TESTSYS/CO01DATA.db");
    m_home.insert(lib, "U4FLC", {{12, "TWELVE"}, {15, "FIFTEEN"}});
    // Items 1 and 2 carry codes 12 and 15; item 3 carries 99, which is not picked, so the filter
    // keeps 2 of 3.
    m_home.insert(
        lib, "U4ITMMR",
        {{"1", "A", 10, 12, "", ""}, {"2", "B", 10, 15, "", ""}, {"3", "C", 10, 99, "", ""}});
    auto form = makeForm();
    auto* edFlc = child<QLineEdit>(*form, "edFLC");
    auto* grid = child<QTableWidget>(*form, "sgFLcodes");
    child<QCheckBox>(*form, "cbxFlc")->click();
    MemoryView& flc = form->session().flcView;
    for (int code : {12, 15}) {
        // findKey makes the code current in the FLC view; Add then picks that current code.
        ASSERT_TRUE(flc.findKey({double(code)}));
        child<QPushButton>(*form, "sbFlcAdd")->click();
    }
    // Shown as picked; the filter is the expression.
    EXPECT_EQ(edFlc->text(), "12 TWELVE, 15 FIFTEEN");
    EXPECT_EQ(edFlc->toolTip(), "IMFLCD in (12,15)");
    // FIFTEEN sits in row 2, after row 0 and 12's row 1.
    EXPECT_EQ(grid->item(2, 1)->text(), "FIFTEEN");
    auto* itemsTitle = child<QLabel>(*form, "Label4");
    EXPECT_EQ(itemsTitle->text(), "Zelvaro Item Master");
    auto* apply = child<QPushButton>(*form, "btFilter");
    apply->click();
    EXPECT_EQ(form->session().itemView.recordCount(), 2);
    // While a filter is in force the item grid's title says so.
    EXPECT_EQ(itemsTitle->text(), "Zelvaro Item Master \u2014 filtered: 2 of 3 items (Item Master "
                                  "Filters tab)");
    EXPECT_EQ(form->statusText(1), "Item Data filter completed");
    // A marker in status panel 1: applying an unchanged filter must not refresh and overwrite it.
    form->setStatusText(1, "x");
    apply->click(); // unchanged: no refresh
    EXPECT_EQ(form->statusText(1), "x");
    // Apply saves the filter expression to INVSIG.INI.
    EXPECT_EQ(Settings(m_home.file("INVSIG.INI")).readText("CDMSFilter", "edFLC"),
              "IMFLCD in (12,15)");
    // Removes 12 from row 1 and leaves 15.
    grid->setCurrentCell(1, 0);
    child<QPushButton>(*form, "sbFlcRmv")->click();
    EXPECT_EQ(edFlc->text(), "15 FIFTEEN");
    EXPECT_EQ(grid->rowCount(), 2);
    grid->setCurrentCell(1, 0);
    child<QPushButton>(*form, "sbFlcRmv")->click();
    EXPECT_EQ(edFlc->text(), "");
    // Removing the last code still leaves two rows in the grid, as removing the first did.
    EXPECT_EQ(grid->rowCount(), 2);
    apply->click();
    // Applying the empty filter restores the plain title.
    EXPECT_EQ(itemsTitle->text(), "Zelvaro Item Master");
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(MainWindowTest, TheSavedFilterIsRestoredOrSaidToBeUnreadable)
{
    const QString lib = m_home.file("hosts/TESTSYS/CO01DATA.db");
    m_home.insert(lib, "U4FLC", {{12, "TWELVE"}, {15, "FIFTEEN"}});
    m_home.insert(lib, "U4DEPT", {{3, "THREE"}});
    const Settings s(m_home.file("INVSIG.INI"));
    s.writeText("CDMSFilter", "cbxFlc", "1");
    // Code 77 is in the saved filter but not in U4FLC; the edDept expression below cannot be read.
    s.writeText("CDMSFilter", "edFLC", "IMFLCD in (12,77,15)"); // 77 no longer exists
    s.writeText("CDMSFilter", "edDept", "IMDEPT in (3,x");
    auto form = makeForm({"UPDATE"});
    EXPECT_EQ(child<QLineEdit>(*form, "edFLC")->text(), "12 TWELVE, 15 FIFTEEN");
    // The unreadable department filter is left empty, and one message names its key and saved
    // text.
    EXPECT_EQ(child<QLineEdit>(*form, "edDept")->text(), "");
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_TRUE(m_prompter.shown[0].contains("CDMSFilter/edDept=IMDEPT in (3,x"));
    // The message does not stop the unattended run; the timer is still armed.
    EXPECT_TRUE(child<QTimer>(*form, "Timer1")->isActive());
    // Only the user's Apply writes the filter: the show steps (and a night's
    // run, whose code tables may be empty) leave the saved one as it was.
    EXPECT_EQ(s.readText("CDMSFilter", "edFLC"), "IMFLCD in (12,77,15)");
    // Refresh Tables restores the two codes once each.
    form->refreshTables();
    EXPECT_EQ(child<QLineEdit>(*form, "edFLC")->text(), "12 TWELVE, 15 FIFTEEN");
    // Three rows: the two restored codes once each plus the grid's first row.
    EXPECT_EQ(child<QTableWidget>(*form, "sgFLcodes")->rowCount(), 3);
    EXPECT_EQ(s.readText("CDMSFilter", "edFLC"), "IMFLCD in (12,77,15)");
    auto* apply = child<QPushButton>(*form, "btFilter");
    // Apply is enabled by hand, then writes the expression rebuilt from the codes present: 77
    // drops out.
    apply->setEnabled(true);
    apply->click();
    EXPECT_EQ(s.readText("CDMSFilter", "edFLC"), "IMFLCD in (12,15)");
}

TEST_F(MainWindowTest, AnUnreachableHostLeavesTheSavedFilterAsItWas)
{
    const Settings s(m_home.file("INVSIG.INI"));
    s.writeText("CDMSFilter", "edFLC", "IMFLCD in (12)");
    // GONE400 makes the window's connection fail at start.
    s.writeText("Transfer", "Host", "GONE400");
    QFile f(m_home.file("INVSIG.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The settings file's exact bytes before the window starts, compared byte for byte after it.
    const QByteArray before = f.readAll();
    f.close();
    auto form = makeForm();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(MainWindowTest, DataBoundControlsFollowTheViewsCurrentRow)
{
    m_home.insert(m_home.file("hosts/TESTSYS/CO01DATA.db"), "U4ITMMR",
                  {{"100", "BETA", 10, 100, "", ""}, {"200", "ALPHA", 10, 100, "", ""}});
    auto form = makeForm();
    form->session().itemView.refresh();
    MemoryView& items = form->session().itemView;
    ASSERT_EQ(items.recordCount(), 2);
    // findKey on the description moves the view's current record to BETA.
    ASSERT_TRUE(items.findKey({"BETA"}));
    // The value follows at once; the screen when the message loop runs.
    EXPECT_EQ(child<DbEdit>(*form, "DBEItem")->value().trimmed(), "100");
    QCoreApplication::processEvents();
    EXPECT_EQ(child<DbEdit>(*form, "DBEItem")->text().trimmed(), "100");
    EXPECT_EQ(child<DataGrid>(*form, "ItemGrid")->currentIndex().row(), 1);
    // Choosing a grid row moves the view.
    child<DataGrid>(*form, "ItemGrid")->selectRow(0);
    EXPECT_EQ(items.text("IMPROD").trimmed(), "200");
    // Controls on a hidden tab catch up when it is shown.
    MemoryView& hazard = form->session().hazardView;
    // DBEdit1 sits on a tab not shown, so it is not visible yet.
    EXPECT_FALSE(child<DbEdit>(*form, "DBEdit1")->isVisible());
    child<QTabWidget>(*form, "PageControl1")->setCurrentWidget(child<QWidget>(*form, "TabSheet4"));
    QCoreApplication::processEvents();
    // Once TabSheet4 is shown and events are processed, DBEdit1 shows the hazard view's current
    // HZPROD.
    EXPECT_EQ(child<DbEdit>(*form, "DBEdit1")->text(), hazard.text("HZPROD"));
}

TEST_F(MainWindowTest, EscapingErrorsReachTheGeneralDisplay)
{
    auto form = makeForm();
    bool after = false;
    // guarded catches the thrown HostError and shows its text through the prompter.
    form->guarded([&] {
        throw HostError("SQL0204 - X in Y type *FILE not found.");
        after = true;
    });
    // The assignment after the throw never ran.
    EXPECT_FALSE(after);
    EXPECT_EQ(m_prompter.shown, QStringList({"SQL0204 - X in Y type *FILE not found."}));
}

TEST_F(MainWindowTest, UnreachableHostStillOpensTheWindow)
{
    Settings(m_home.file("INVSIG.INI")).writeText("Transfer", "Host", "GONE400");
    auto form = makeForm();
    // The single message spells out the connection it tried, with the password masked.
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_TRUE(m_prompter.shown[0].startsWith(
        "Connecting\nDRIVER=Embedded host\nSYSTEM=GONE400\nUID=QUSER\nPWD=********\n"))
        << m_prompter.shown[0].toStdString();
    EXPECT_TRUE(form->isVisible());
    // Refresh Tables and Setup stay enabled, so the user can change the host and try again from
    // the open window.
    EXPECT_TRUE(child<QAction>(*form, "RefreshTables1")->isEnabled());
    EXPECT_TRUE(child<QAction>(*form, "setup1")->isEnabled());
    // Without a connection the item view stays closed.
    EXPECT_FALSE(form->session().itemView.isOpen());
}

} // namespace
