// The session through what a user does to it: File, Refresh Tables after a
// run, a cancelled or refused Setup, Enter in a search box. Whatever the
// user does, the window keeps working on the connection in force and says
// each failure once.
#include "common/Text.h"
#include "gui/DataGrid.h"
#include "gui/MainWindow.h"
#include "host/SignOnGuard.h"
#include "host/embedded/EmbeddedSystem.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Each test gets a fresh home with a library, written settings, a host folder TESTSYS with its
// users file, and seeded item, class, DOT and cross-reference tables.
class MainWindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library name returned here qualifies every insert below.
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        // A host that counts sign-ons, as an IBM i does.
        QFile users(m_home.file("hosts/TESTSYS/users.ini"));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly));
        // QUSER's password here is the one the written settings sign on with; a later test
        // overwrites it so that the stored password is refused.
        users.write("[System]\r\nQMAXSIGN=3\r\n[Users]\r\nQUSER=secret\r\n");
        users.close();
        // Item 200 (BRAMBLEX) is the one linked to DOT product P1 in U4CDMSXRF below; items 100
        // and 300 have no link.
        m_home.insert(m_lib, "U4ITMMR",
                      {{"100", "AGRONIX 3", 10, 100, "", ""},
                       {"200", "BRAMBLEX SC 4X1 GAL", 20, 200, "", ""},
                       {"300", "CLOVARA", 20, 200, "", ""}});
        m_home.insert(m_lib, "U4FLC", {{10, "TEN"}, {20, "TWENTY"}});
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P1", "BELTORA", "c", "79469-971", "m", "CLASS 9", "UN3082"},
                       {"P2", "XELTRA", "c", "2-2", "m", "", "T2"}});
        m_home.insert(m_lib, "U4CDMSXRF",
                      {{"200", "BELTORA", "P1", "BRAMBLEX SC 4X1 GAL **BELTORA", "   ", 1.0}});
    }
    // SignOnGuard keeps state beyond one window, so it is cleared so that one test's sign-ons do
    // not carry into the next.
    void TearDown() override { SignOnGuard::forgetAll(); }
    std::unique_ptr<MainWindow> makeForm()
    {
        // The window is built with no arguments, connected and shown, and the short wait lets
        // queued events run before the test acts.
        auto form = std::make_unique<MainWindow>(m_prompter, QStringList());
        form->connectHost();
        form->show();
        QTest::qWait(10);
        return form;
    }
    QByteArray signOns() const
    {
        QFile log(m_home.file("hosts/TESTSYS/signon.log"));
        // The embedded host's sign-on log; an empty array stands for no sign-on yet, so slicing
        // from an earlier size still works.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    static QString heading(MainWindow& form, const char* grid, int column = 0)
    {
        // Returns the horizontal header text of the given column of the named grid.
        return child<DataGrid>(form, grid)->model()->headerData(column, Qt::Horizontal).toString();
    }
    // All messages shown so far as one text, for failure output.
    QString shown() const { return m_prompter.shown.join("\n"); }

    // Each system by its own route, as at a site: a folder under hosts/ is
    // embedded, any other name goes to ODBC.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QString()};
    TestHome m_home;
    QString m_lib;
    ScriptedPrompter m_prompter;
};

TEST_F(MainWindowSessionTest, RefreshIsQuietAndKeepsTheWindowAsItWas)
{
    auto form = makeForm();
    ASSERT_EQ(heading(*form, "ItemGrid"), "Item Number ");
    const QString xrefHeading = heading(*form, "XrefGrid");
    // The user has made the window larger and filtered the item master.
    form->resize(1300, 800);
    QTest::qWait(10);
    const QSize size = form->size();
    // Page 2 holds the item filter; filtering by name on CLOVARA leaves one item record.
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    child<QCheckBox>(*form, "cbxName")->click();
    QTest::keyClicks(child<QLineEdit>(*form, "edName"), "CLOVARA");
    child<QPushButton>(*form, "btFilter")->click();
    ASSERT_EQ(form->session().itemView.recordCount(), 1);
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(1);
    // Typing in Edit2 on page 1 moves the DOT view to the first name starting with XEL.
    QTest::keyClicks(child<QLineEdit>(*form, "Edit2"), "XEL");
    ASSERT_EQ(trimmed(form->session().dotView.text("CDNAME")), "XELTRA");
    // Taken before refreshing, so that only the sign-ons of the refreshes are counted.
    const QByteArray before = signOns();

    // Two rounds show that a second refresh also keeps size, filter and positions, and that no
    // messages appear.
    for (int round = 0; round < 2; ++round) {
        child<QAction>(*form, "RefreshTables1")->trigger();
        QTest::qWait(10);
        EXPECT_TRUE(m_prompter.shown.isEmpty()) << shown().toStdString();
        EXPECT_EQ(heading(*form, "ItemGrid"), "Item Number ") << round;
        EXPECT_EQ(heading(*form, "XrefGrid"), xrefHeading) << round;
        EXPECT_EQ(form->size(), size) << round;
        EXPECT_TRUE(child<QCheckBox>(*form, "cbxName")->isChecked()) << round;
        EXPECT_EQ(form->session().itemView.recordCount(), 1) << round;
        EXPECT_EQ(trimmed(form->session().itemView.text("IMPROD")), "300") << round;
        EXPECT_EQ(trimmed(form->session().dotView.text("CDNAME")), "XELTRA") << round;
        EXPECT_TRUE(form->session().allViewsOpen());
    }
    // A refresh connects again (one sign-on each); the listing job of the
    // window's start keeps serving its titles.
    const QByteArray added = signOns().mid(before.size());
    // Two refreshes add exactly two SQL sign-ons and no job lines.
    EXPECT_EQ(added.count("\tSQL\tsigned on"), 2) << added.toStdString();
    EXPECT_EQ(added.count("\tjob\t"), 0) << added.toStdString();
}

TEST_F(MainWindowSessionTest, RefreshAfterAnUpdateRunIsQuiet)
{
    auto form = makeForm();
    DotList& list = form->dotList();
    // List row 0 holds the titles; the empty cell is added there before the two product rows.
    list.append(0, "");
    for (const char* id : {"P1", "P2"}) {
        const int n = list.addProduct();
        for (const char* cell : {"1", id, id[1] == '1' ? "BELTORA" : "XELTRA", "c", "9-9", "m",
                                 "CLASS 9", "UN3082 NEW"})
            list.append(n, cell);
    }
    // The update changes P1's and P2's values on the host; its messages are then cleared so that
    // only the refresh's count.
    form->runUpdate();
    m_prompter.shown.clear();
    child<QAction>(*form, "RefreshTables1")->trigger();
    QTest::qWait(10);
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << shown().toStdString();
    EXPECT_EQ(heading(*form, "ItemGrid"), "Item Number ");
}

TEST_F(MainWindowSessionTest, CancelInSetupLeavesTheSessionAsItWas)
{
    auto form = makeForm();
    // Setup: another system typed (one no route knows) and listed, then Cancel.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* systems = child<QComboBox>(*dialog, "ComboBox1");
        systems->setFocus();
        systems->lineEdit()->selectAll();
        QTest::keyClicks(systems->lineEdit(), "DEMO4OO");
        QTest::keyClick(systems->lineEdit(), Qt::Key_Return); // listed, as when left
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    child<QAction>(*form, "setup1")->trigger();
    QTest::qWait(10);
    m_prompter.shown.clear();
    // After the cancel, the connection to TESTSYS is still in force.
    EXPECT_TRUE(form->session().connection.isConnected());
    EXPECT_EQ(form->session().hostSystem(), "TESTSYS");

    // Delete the link of item 200, then add one to item 100: both reach the host.
    m_prompter.answers << true;
    QTest::keyClicks(child<QLineEdit>(*form, "Edit1"), "BRAMBLEX");
    ASSERT_EQ(trimmed(form->session().itemView.text("IMPROD")), "200");
    child<QPushButton>(*form, "btXrefDelete")->click();
    EXPECT_EQ(form->session().xrefView.recordCount(), 0) << shown().toStdString();
    child<QLineEdit>(*form, "Edit1")->clear();
    QTest::keyClicks(child<QLineEdit>(*form, "Edit1"), "AGRONIX");
    QTest::keyClicks(child<QLineEdit>(*form, "Edit2"), "XEL");
    // This links item 100, found through Edit1, to XELTRA, found through Edit2.
    child<QPushButton>(*form, "sbXrefAdd")->click();
    EXPECT_EQ(form->session().xrefView.recordCount(), 1) << shown().toStdString();
    // Neither change may show SQL0901 or any message starting with Error.
    for (const QString& s : m_prompter.shown)
        EXPECT_FALSE(s.contains("SQL0901") || s.startsWith("Error")) << s.toStdString();
}

// Setup is answered by `answer`, run on the modal dialog once it shows.
void answerSetup(MainWindow& form, std::function<void(QWidget&)> answer)
{
    // Queued before the trigger, so the answer runs inside Setup's modal loop once the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
    child<QAction>(form, "setup1")->trigger();
    QTest::qWait(10);
}

void typePassword(QWidget& dialog, const char* password)
{
    auto* edit = child<QLineEdit>(dialog, "Edit2");
    // The field is cleared first, so that the typed password replaces any text it already held.
    edit->clear();
    QTest::keyClicks(edit, password);
}

TEST_F(MainWindowSessionTest, ARefusedPasswordIsNotStoredAndSetupStaysOpen)
{
    // The stored name filter makes the window open with only CLOVARA in the item view.
    Settings(m_home.file("INVSIG.INI")).writeText("CDMSFilter", "cbxName", "1");
    Settings(m_home.file("INVSIG.INI")).writeText("CDMSFilter", "edName", "CLOVARA");
    auto form = makeForm();
    ASSERT_EQ(form->session().itemView.recordCount(), 1);
    QFile ini(m_home.file("INVSIG.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The settings file as it was, to show that the refused sign-on wrote nothing.
    const QByteArray stored = ini.readAll();
    ini.close();
    bool stayedOpen = false;
    answerSetup(*form, [&](QWidget& dialog) {
        typePassword(dialog, "mistyped");
        child<QPushButton>(dialog, "BitBtn1")->click();
        stayedOpen = dialog.isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_prompter.shown.size(), 1) << shown().toStdString();
    // Exactly one message appears, and it starts with the code CWBSY1002.
    EXPECT_TRUE(m_prompter.shown[0].startsWith("CWBSY1002")) << shown().toStdString();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), stored); // nothing stored
    EXPECT_TRUE(form->session().allViewsOpen());
    EXPECT_EQ(form->session().itemView.recordCount(), 1); // still filtered
}

TEST_F(MainWindowSessionTest, AGoodSignOnAfterARefusedOneRestoresViewsAndFilter)
{
    // The host's password changed since INVSIG.INI was written.
    Settings(m_home.file("INVSIG.INI")).writeText("CDMSFilter", "cbxName", "1");
    Settings(m_home.file("INVSIG.INI")).writeText("CDMSFilter", "edName", "CLOVARA");
    QFile users(m_home.file("hosts/TESTSYS/users.ini"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // The host's password no longer matches the stored one, so the window opens without its views.
    users.write("[System]\r\nQMAXSIGN=3\r\n[Users]\r\nQUSER=changed\r\n");
    users.close();
    auto form = makeForm();
    ASSERT_FALSE(form->session().allViewsOpen());
    // Clears the failure shown at start, so that any message from Setup would be counted.
    m_prompter.shown.clear();
    answerSetup(*form, [&](QWidget& dialog) {
        typePassword(dialog, "changed");
        child<QPushButton>(dialog, "BitBtn1")->click();
    });
    // Opening Setup repeated no failure; the good sign-on was taken.
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << shown().toStdString();
    EXPECT_TRUE(form->session().allViewsOpen());
    EXPECT_TRUE(child<QCheckBox>(*form, "cbxName")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*form, "edName")->text(), "CLOVARA");
    EXPECT_EQ(form->session().itemView.recordCount(), 1);
    // The filter is still in the settings file after the good sign-on.
    EXPECT_EQ(Settings(m_home.file("INVSIG.INI")).readText("CDMSFilter", "edName"), "CLOVARA");
}

} // namespace
