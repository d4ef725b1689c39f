/*
 * Tests the setup dialog against embedded host systems: TESTSYS with three libraries, OTHERSYS
 * with one, and the default system set through the environment. Each test calls show and then
 * prepare before driving the system box, library box and user field. It then checks when OK turns
 * on, what the settings file holds after OK or Cancel, and what the prompter was shown. One test
 * counts host listings through a per-system sign-on log. A last test checks that the error info
 * dialog fills its labels and empties its message list when closed.
 */
#include "gui/SetupDialog.h"
#include "gui/ErrorInfoDialog.h"
#include "host/HostLister.h"
#include "host/SignOnGuard.h"
#include "host/embedded/EmbeddedSystem.h"
#include "settings/Settings.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// The fixture's libraries: TESTSYS gets three and OTHERSYS gets one. COARCHIVE is not among the
// libraries the dialog lists, which is why the count there is two.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* lib : {"CO01DATA", "CO02DATA", "COARCHIVE"})
            m_home.createLibrary("TESTSYS", lib);
        m_home.createLibrary("OTHERSYS", "CO09DATA");
    }
    // Reads the raw settings file as Latin-1 so tests can check the order keys were written in.
    QString ini() const
    {
        QFile f(m_home.file("INVSIG.INI"));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
    QComboBox* systems() { return child<QComboBox>(m_dialog, "ComboBox1"); }
    QComboBox* libraries() { return child<QComboBox>(m_dialog, "ComboBox2"); }
    QPushButton* ok() { return child<QPushButton>(m_dialog, "BitBtn1"); }

    // Declaration order is construction order: the environment is set before the home, and the
    // lister gets the prompter before the dialog takes both.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    ScopedEnv m_default{"ZELVARO_DEFAULT_SYSTEM", QStringLiteral("TESTSYS")};
    TestHome m_home;
    ScriptedPrompter m_prompter;
    HostLister m_link{m_prompter};
    SetupDialog m_dialog{m_link, m_prompter};
};

TEST_F(SetupDialogTest, AnEmptySettingsFileShowsTheDefaultSystemAndWaitsForLibraryAndUser)
{
    m_dialog.show();
    m_dialog.prepare();
    EXPECT_EQ(systems()->currentText(), "TESTSYS");
    // Two folder systems, plus two data sources when an ODBC test home is configured.
    EXPECT_EQ(systems()->count(), odbcTestHome().isEmpty() ? 2 : 4); // folders, data sources
    EXPECT_EQ(libraries()->count(), 2);                              // CO01DATA, CO02DATA
    EXPECT_EQ(libraries()->currentText(), "");
    // Focus may sit on the editable combo box or on its inner line edit, so any of these counts.
    EXPECT_EQ(QApplication::focusWidget() == systems() || systems()->hasFocus() ||
                  m_dialog.focusWidget() == systems() ||
                  m_dialog.focusWidget() == systems()->lineEdit(),
              true);
    EXPECT_FALSE(ok()->isEnabled());
    libraries()->setFocus();
    libraries()->lineEdit()->selectAll();
    QTest::keyClicks(libraries()->lineEdit(), "CO02DATA");
    EXPECT_FALSE(ok()->isEnabled()); // no user yet
    QTest::keyClicks(child<QLineEdit>(m_dialog, "Edit1"), "QUSER");
    // A library and a user are enough for OK; the password plays no part.
    EXPECT_TRUE(ok()->isEnabled()); // the password plays no part
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
}

TEST_F(SetupDialogTest, StoredValuesAreSelectedAndOkWritesEveryKeyInOrder)
{
    m_home.writeSettings("TESTSYS", "CO02DATA");
    Settings(m_home.file("INVSIG.INI")).writeText("Agrian", "DownloadDate", "2024-03-05 14:30:00");
    m_dialog.show();
    m_dialog.prepare();
    EXPECT_EQ(libraries()->currentText(), "CO02DATA");
    EXPECT_EQ(libraries()->currentIndex(), 1);
    // With system, library and user already stored, focus goes straight to the password.
    EXPECT_TRUE(m_dialog.focusWidget() == child<QLineEdit>(m_dialog, "Edit2"));
    EXPECT_TRUE(ok()->isEnabled());
    auto* password = child<QLineEdit>(m_dialog, "Edit2");
    auto* agrianPassword = child<QLineEdit>(m_dialog, "EdAgrianPwd");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(agrianPassword->echoMode(), QLineEdit::Password);
    // Agrian enables its fields.
    EXPECT_FALSE(agrianPassword->isEnabled());
    // Choosing this source enables its password field and label.
    child<QRadioButton>(m_dialog, "RadioAgrian")->click();
    EXPECT_TRUE(agrianPassword->isEnabled());
    EXPECT_TRUE(child<QLabel>(m_dialog, "Label7")->isEnabled());
    // The characters & and = must be saved literally, not escaped.
    QTest::keyClicks(agrianPassword, "a&b=c");
    password->clear();
    QTest::keyClicks(password, "s3cret");
    ok()->click();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    const Settings s(m_home.file("INVSIG.INI"));
    EXPECT_EQ(s.readText("Transfer", "DataLib"), "CO02DATA");
    EXPECT_FALSE(s.readBool("Transfer", "CDMSHazard", true));
    EXPECT_EQ(s.readText("Agrian", "Password"), "a&b=c");
    // The date picker kept the stored time of day.
    EXPECT_EQ(s.readText("Agrian", "DownloadDate"), "2024-03-05 14:30:00");
    const QString text = ini();
    // Keys are written in a fixed order: Host before DataLib before User, and PWD before the Pwdv2
    // marker.
    EXPECT_LT(text.indexOf("Host="), text.indexOf("DataLib="));
    EXPECT_LT(text.indexOf("DataLib="), text.indexOf("User="));
    EXPECT_LT(text.indexOf("PWD="), text.indexOf("Pwdv2=1"));
}

TEST_F(SetupDialogTest, AnotherSystemEmptiesTheLibraryAndListsItsOwn)
{
    m_home.writeSettings("TESTSYS", "CO01DATA");
    m_dialog.show();
    m_dialog.prepare();
    ASSERT_TRUE(ok()->isEnabled());
    const int other = systems()->findText("OTHERSYS");
    ASSERT_GE(other, 0);
    systems()->setCurrentIndex(other);
    // Qt emits activated only on user interaction, not on setCurrentIndex, so the test emits it to
    // act as the user.
    Q_EMIT systems()->activated(other); // as a user's choice
    EXPECT_EQ(libraries()->currentText(), "");
    EXPECT_EQ(libraries()->count(), 1);
    EXPECT_EQ(libraries()->itemText(0), "CO09DATA");
    EXPECT_FALSE(ok()->isEnabled());
    libraries()->setCurrentIndex(0);
    Q_EMIT libraries()->activated(0);
    EXPECT_TRUE(ok()->isEnabled());
    // Cancel writes nothing.
    const QString before = ini();
    child<QPushButton>(m_dialog, "BitBtn2")->click();
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ini(), before);
}

TEST_F(SetupDialogTest, ATypedSystemIsListedWhenTheBoxIsLeftAndAFailureIsShownOnce)
{
    // OTHERSYS knows QUSER with another password: every sign-on is recorded.
    QFile users(m_home.file("hosts/OTHERSYS/users.ini"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("[System]\r\nQMAXSIGN=3\r\n[Users]\r\nQUSER=other\r\n");
    users.close();
    // Counts sign-on attempts as lines in OTHERSYS's sign-on log. A missing log counts as 0.
    auto attempts = [&] {
        QFile log(m_home.file("hosts/OTHERSYS/signon.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    };
    m_home.writeSettings("TESTSYS", "CO01DATA");
    m_dialog.show();
    m_dialog.prepare();
    systems()->setFocus();
    systems()->lineEdit()->selectAll();
    QTest::keyClicks(systems()->lineEdit(), "OTHERSYS");
    EXPECT_EQ(attempts(), 0); // typing lists nothing
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(ok()->toolTip().startsWith("Choose the library")) << ok()->toolTip().toStdString();
    // Enter lists the typed system once. The wrong password gives one report and one window, with
    // a description starting with CWBSY1002.
    QTest::keyClick(systems()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(attempts(), 1);
    ASSERT_EQ(m_prompter.reports.size(), 1u) << m_prompter.shown.join("\n").toStdString();
    EXPECT_EQ(m_prompter.shown.size(), 1); // one failure, one window
    EXPECT_TRUE(m_prompter.reports[0].description.startsWith("CWBSY1002"));
    // Leaving the box after Enter lists nothing again.
    child<QLineEdit>(m_dialog, "Edit1")->setFocus();
    EXPECT_EQ(attempts(), 1);
    // The right password: the next listing signs on.
    auto* password = child<QLineEdit>(m_dialog, "Edit2");
    password->clear();
    QTest::keyClicks(password, "other");
    // With the password now "other", listing again signs on, and OTHERSYS's single library is
    // listed.
    Q_EMIT systems()->activated(systems()->findText("OTHERSYS"));
    EXPECT_EQ(attempts(), 2);
    EXPECT_EQ(libraries()->count(), 1);
    // After one failed and one good sign-on, QUSER is not disabled on OTHERSYS.
    EXPECT_FALSE(EmbeddedSystem(m_home.file("hosts/OTHERSYS")).disabled("QUSER"));
    // Clears what the sign-on guard remembers so it cannot reach later tests.
    SignOnGuard::forgetAll();
}

TEST_F(SetupDialogTest, AStoredSystemThatCannotBeTakenIsShownWithItsReason)
{
    // The slash makes the stored name invalid as a host system name.
    m_home.writeSettings("BAD/SYS", "CO01DATA");
    m_dialog.show();
    m_dialog.prepare();
    // The stored value stays in the box alongside the reason, rather than being replaced by a
    // listed system.
    EXPECT_EQ(systems()->currentText(), "BAD/SYS"); // never replaced by a listed one
    auto* problem = child<QLabel>(m_dialog, "lbSystemProblem");
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().contains("is not a host system name"))
        << problem->text().toStdString();
    EXPECT_FALSE(ok()->isEnabled());
    const int good = systems()->findText("TESTSYS");
    ASSERT_GE(good, 0);
    systems()->setCurrentIndex(good);
    // A valid system hides the problem label. Choosing a library then enables OK.
    Q_EMIT systems()->activated(good);
    EXPECT_TRUE(problem->isHidden());
    libraries()->setCurrentIndex(0);
    Q_EMIT libraries()->activated(0);
    EXPECT_TRUE(ok()->isEnabled());
}

TEST(ErrorInfoDialog, ShowsTheReportAndForgetsTheMessagesHoweverItCloses)
{
    ErrorInfoDialog dialog;
    ErrorReport call;
    // A report with call information: return code -443 and three messages.
    call.helpContext = 0;
    call.description = "abc";
    call.hasCallInfo = true;
    call.returnCode = -443;
    call.messages = {"CPF9801 - one", "CPF0001 - two", "CPF0002 - three"};
    dialog.fill(call);
    EXPECT_EQ(child<QLabel>(dialog, "errNumber")->text(), "Error help context:  0");
    EXPECT_EQ(child<QLabel>(dialog, "errDesc")->text(), "Error description: abc");
    EXPECT_EQ(child<QLabel>(dialog, "caRC")->text(), "Client Access return code:  -443");
    auto* list = child<QListWidget>(dialog, "caMessages");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "CPF0002 - three");
    dialog.show();
    // reject() is the close-box path. The messages must be forgotten this way as well.
    dialog.reject(); // the title bar's close box
    EXPECT_EQ(list->count(), 0);
    ErrorReport alone;
    alone.description = "no call";
    // A report without call information must hide the return code and message list rather than
    // show them empty.
    dialog.fill(alone);
    // No call: no empty return code or message lines.
    EXPECT_TRUE(child<QLabel>(dialog, "caRC")->isHidden());
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->count(), 0);
}

} // namespace
