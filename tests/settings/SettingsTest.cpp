/*
 * Tests the settings layer above IniFile: typed reads and writes of booleans and dates, the
 * password codec, and the migration of a legacy password. It also tests the checks SetupValues
 * makes before storing what a user typed, where the settings file lives, and how the earlier
 * program's settings are adopted or previewed. The fixture binds a Settings to INVSIG.INI in a
 * fresh temporary folder and can write that file's raw bytes. Tests then read back through
 * readText to see the exact stored form after a migration. The legacy tests make their own folders
 * and set ZELVARO_HOME, which decides defaultPath.
 */
#include "settings/Settings.h"
#include "common/Error.h"
#include "settings/PasswordCodec.h"
#include "settings/SetupValues.h"
#include "support/TestHome.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void write(const QByteArray& bytes) const
    {
        QFile f(m_settings.path());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QTemporaryDir m_dir;
    // m_dir is declared before m_settings, and members are initialized in declaration order, so
    // the folder exists when its path is taken.
    Settings m_settings{m_dir.filePath(QStringLiteral("INVSIG.INI"))};
};

TEST_F(SettingsTest, BooleansReadAsIntegersWithTheReadersDefault)
{
    // Values are parsed as integers, with a sign and a 0x or 0X prefix allowed, and any nonzero
    // number is true. 'yes', an empty value and an absent key give the default, and '1abc' reads
    // false with a false default, so a leading digit alone does not make it true.
    write("[T]\none=1\nzero=0\nhex=0x10\nhexzero=0X0\nneg=-3\nyes=yes\nmixed=1abc\nempty=\n");
    const struct {
        const char* key;
        bool def;
        bool expected;
    } cases[] = {{"one", false, true},     {"zero", true, false},   {"hex", false, true},
                 {"hexzero", true, false}, {"neg", false, true},    {"yes", true, true},
                 {"yes", false, false},    {"mixed", false, false}, {"empty", true, true},
                 {"absent", true, true},   {"absent", false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_settings.readBool("T", c.key, c.def), c.expected)
            << c.key << " default " << c.def;
}

TEST_F(SettingsTest, DateTimesRoundTripAndMidnightIsTheDateAlone)
{
    const QDateTime withTime(QDate(2026, 3, 4), QTime(13, 5, 9));
    const QDateTime midnight(QDate(2026, 12, 9), QTime(0, 0));
    m_settings.writeDateTime("Agrian", "A", withTime);
    m_settings.writeDateTime("Agrian", "DownloadDate", midnight);
    // A time of exactly 00:00 is stored as the date alone, and still reads back as that midnight.
    EXPECT_EQ(m_settings.readText("Agrian", "DownloadDate"), "2026-12-09");
    const QDateTime def(QDate(2015, 1, 1), QTime(0, 0));
    EXPECT_EQ(m_settings.readDateTime("Agrian", "A", def), withTime);
    EXPECT_EQ(m_settings.readDateTime("Agrian", "DownloadDate", def), midnight);
    m_settings.writeText("Agrian", "Bad", "31/31/2020");
    // A date with month 31 cannot be parsed, so the default is returned, just as for an absent
    // key.
    EXPECT_EQ(m_settings.readDateTime("Agrian", "Bad", def), def);
    EXPECT_EQ(m_settings.readDateTime("Agrian", "Absent", def), def);
}

TEST(PasswordCodec, EncodesAndDecodes)
{
    EXPECT_EQ(encodePassword(""), "");
    // The current form is Base64 of the text: "abc" becomes "YWJj".
    EXPECT_EQ(encodePassword("abc"), "YWJj");
    EXPECT_EQ(decodePassword("YWJj"), "abc");
    EXPECT_EQ(decodePassword(encodePassword(QString::fromUtf8("p\xc3\xa4ss"))),
              QString::fromUtf8("p\xc3\xa4ss"));
    // A character of code 256 or more is stored as a question mark.
    const QString typed = QStringLiteral("a") + QChar(0x0152) + QStringLiteral("b");
    EXPECT_EQ(decodePassword(encodePassword(typed)), "a?b");
    // The legacy form raises each character by its position plus 7: h is a+7, j is b+8, l is c+9.
    EXPECT_EQ(decodeLegacyPassword("hjl"), "abc");
    // Text that is not Base64, or of the wrong length such as three characters, decodes to empty
    // instead of throwing.
    EXPECT_EQ(decodePassword("not base64!"), "");
    EXPECT_EQ(decodePassword("YWJ"), "");
}

TEST_F(SettingsTest, LegacyPasswordIsMigratedOnRead)
{
    write("[Transfer]\nHost=H\nPWD=hjl\n");
    // With no Pwdv2 flag, PWD is decoded as legacy, then written back in Base64 with Pwdv2=1.
    EXPECT_EQ(readHostPasswordMigrating(m_settings), "abc");
    EXPECT_EQ(m_settings.readText("Transfer", "PWD"), "YWJj");
    EXPECT_EQ(m_settings.readText("Transfer", "Pwdv2"), "1");
    // Current form: used as Base64, left unchanged.
    EXPECT_EQ(readHostPasswordMigrating(m_settings), "abc");
    EXPECT_EQ(m_settings.readText("Transfer", "PWD"), "YWJj");
}

TEST_F(SettingsTest, AbsentPasswordMigratesToEmptyCurrentForm)
{
    // With no file at all, the read stores an empty Base64 PWD and sets Pwdv2, so a missing
    // password counts as migrated.
    EXPECT_EQ(readHostPasswordMigrating(m_settings), "");
    EXPECT_EQ(m_settings.readText("Transfer", "PWD", "x"), "");
    EXPECT_TRUE(m_settings.readBool("Transfer", "Pwdv2", false));
}

TEST_F(SettingsTest, InvalidBase64WithPwdv2GivesEmptyPassword)
{
    // With Pwdv2 set, PWD is taken as Base64 only; an undecodable value gives empty, not a legacy
    // decoding.
    write("[Transfer]\nPWD=%%%\nPwdv2=1\n");
    EXPECT_EQ(readHostPasswordMigrating(m_settings), "");
}

TEST(SettingsHome, ZelvaroHomeOverridesTheMachineFolder)
{
    // ZELVARO_HOME wins over the platform folder, with INVSIG.INI appended to it.
    qputenv("ZELVARO_HOME", "/tmp/some-home");
    EXPECT_EQ(Settings::defaultPath(), "/tmp/some-home/INVSIG.INI");
    // Unset so that the platform default is checked next and later tests see no override.
    qunsetenv("ZELVARO_HOME");
#ifdef Q_OS_WIN
    // The machine-wide data folder of Windows, whatever drive it is on.
    qputenv("ProgramData", "D:\\Data");
    // The path comes back with forward slashes.
    EXPECT_EQ(Settings::defaultPath(), "D:/Data/Zelvaro hazmat/INVSIG.INI");
#else
    EXPECT_EQ(Settings::defaultPath(), "/var/lib/zelvaro-hazmat/INVSIG.INI");
#endif
}

TEST_F(SettingsTest, AnUnreadablePwdv2NeitherReadsNorRewritesThePassword)
{
    // 'yes' is not a number and '1 ; migrated' has trailing text, so neither counts as the flag.
    for (const char* flag : {"yes", "1 ; migrated"}) {
        const QByteArray text = QByteArray("[Transfer]\nPWD=") +
                                encodePassword("right").toLatin1() + "\nPwdv2=" + flag + "\n";
        QFile f(m_settings.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // The migrating read throws instead of guessing, so the password is neither decoded as
        // legacy nor written back.
        try {
            readHostPasswordMigrating(m_settings);
            ADD_FAILURE() << flag << ": read";
        } catch (const SettingsError& e) {
            EXPECT_TRUE(
                e.text().startsWith(QString("Transfer/Pwdv2 is \"%1\", not a number").arg(flag)))
                << e.text().toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), text) << flag; // nothing written over it
        f.close();
        // SetupValues::read does not throw: it still decodes PWD as Base64 to 'right' and records
        // the bad flag in problem.
        const SetupValues v = SetupValues::read(m_settings);
        EXPECT_EQ(v.password, "right") << flag;
        EXPECT_TRUE(v.problem.contains("Transfer/Pwdv2")) << flag;
    }
}

TEST(SetupValuesCheck, NothingIsStoredOtherThanItWasTyped)
{
    const struct {
        const char* field;
        QString value;
        const char* says; // empty: accepted
    } cases[] = {
        {"user", " ab ", "User ID \" ab \" has blanks at its start or end"},
        {"host", "S400\nDataLib=EVIL", "AS/400 holds a line break"},
        {"password", QString::fromUtf8("pw\u0142\u20ac"), "Password holds \"\u0142\""},
        {"password", QString::fromUtf8("  p\u00e9 \"x\" "), ""}, // blanks and quotes: kept as typed
        {"agrianPassword", "\"pw\"", ""},
        {"agrianPassword", QString::fromUtf8("\u4e2d"), "Agrian Password holds"},
    };
    // Each case starts from a valid host, library and user, changes one field, and checks how
    // check()'s message begins.
    for (const auto& c : cases) {
        SetupValues v;
        v.host = "S400";
        v.library = "CO01DATA";
        v.user = "QUSER";
        const QString field = c.field;
        if (field == "user") v.user = c.value;
        if (field == "host") v.host = c.value;
        if (field == "password") v.password = c.value;
        if (field == "agrianPassword") v.agrianPassword = c.value;
        const QString problem = v.check();
        if (*c.says == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.field << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.says)))
                << c.field << ": " << problem.toStdString();
    }
    // What passes the check comes back exactly.
    QTemporaryDir dir;
    const Settings s(dir.filePath("INVSIG.INI"));
    SetupValues v;
    v.host = "S400";
    v.library = "CO01DATA";
    v.user = "QUSER";
    v.password = QString::fromUtf8("  p\u00e9 \"x\" ");
    v.agrianPassword = "\"pw\"";
    ASSERT_TRUE(v.check().isEmpty());
    // These values pass through write and read of the same file, so the comparison covers the
    // password codec and the INI quoting together.
    v.write(s);
    const SetupValues back = SetupValues::read(s);
    EXPECT_EQ(back.password, v.password);
    EXPECT_EQ(back.agrianPassword, "\"pw\"");
}

} // namespace

namespace {

// A site moving from the earlier program: its INVSIG.INI (in the Windows
// folder) is copied into a home without one, the password moved to its
// current form, the old file left byte for byte; a home with settings
// keeps its own.
TEST(LegacySettings, AreCopiedIntoAHomeWithoutSettingsAndLeftAsTheyWere)
{
    QTemporaryDir windows;
    QTemporaryDir home;
    const QString legacy = windows.filePath("INVSIG.INI");
    QString stored;
    const QString password = QStringLiteral("SECRET");
    // Builds the legacy form: each character is raised by its index plus 7, so S becomes Z and E
    // becomes M.
    for (qsizetype i = 0; i < password.size(); ++i)
        stored += QChar(password[i].unicode() + ushort(i + 7));
    QFile f(legacy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Transfer]\r\nHost=PROD400\r\nDataLib=CO01DATA\r\nUser=NIGHT\r\nPWD=" +
             stored.toLatin1() + "\r\n"));
    f.close();
    // The old file's bytes are kept, to show afterwards that adoption copies without changing it.
    const QByteArray before = [&] {
        QFile r(legacy);
        r.open(QIODevice::ReadOnly);
        return r.readAll();
    }();
    QString error;
    ASSERT_TRUE(zelvaro::Settings::adoptLegacy(legacy, home.path(), &error)) << error.toStdString();
    const zelvaro::Settings copied(home.filePath("INVSIG.INI"));
    EXPECT_EQ(copied.readText("Transfer", "Host"), "PROD400");
    // The copy is already migrated: Pwdv2 is 1 before any password read.
    EXPECT_EQ(copied.readText("Transfer", "Pwdv2"), "1");
    // Decoding the migrated PWD gives the typed password back.
    EXPECT_EQ(zelvaro::readHostPasswordMigrating(copied), password);
    QFile r(legacy);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), before);
    // A home with settings of its own is not touched.
    EXPECT_FALSE(zelvaro::Settings::adoptLegacy(legacy, home.path(), &error));
    EXPECT_EQ(zelvaro::Settings(home.filePath("INVSIG.INI")).readText("Transfer", "Pwdv2"), "1");
}

// The old file and Windows' VirtualStore copy of it: the newer is taken and
// the other named. A preview then reads it where it is and may not write it;
// a preview's copy, in a home of its own, keeps its own settings.
TEST(LegacySettings, TheNewerIsFoundAndAPreviewReadsItReadOnly)
{
    QTemporaryDir dir;
    const QString windows = dir.filePath("INVSIG.INI");
    const QString store = dir.filePath("store.ini");
    const QString none = dir.filePath("none.ini");
    for (const QString& path : {windows, store}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Transfer]\r\nHost=PROD400\r\n");
        f.close();
    }
    QFile old(windows);
    ASSERT_TRUE(old.open(QIODevice::Append));
    // Backdates the Windows file by two days, so the store copy is the newer of the two.
    old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    old.close();
    QString passedOver;
    // Candidates that do not exist are skipped; the newer existing file is returned and the older
    // one is reported through passedOver.
    EXPECT_EQ(Settings::findLegacy({windows, none, store}, &passedOver), store);
    EXPECT_EQ(passedOver, windows);
    passedOver.clear();
    // With only one existing candidate, nothing is passed over.
    EXPECT_EQ(Settings::findLegacy({none, windows}, &passedOver), windows);
    EXPECT_TRUE(passedOver.isEmpty());
    EXPECT_TRUE(Settings::findLegacy({none}).isEmpty());

    QTemporaryDir home;
    const test::ScopedEnv inForce("ZELVARO_HOME", home.path());
    // readOnlyFrom points defaultPath at the previewed file over ZELVARO_HOME, and a Settings made
    // without a path uses defaultPath.
    Settings::readOnlyFrom(store);
    EXPECT_EQ(Settings::defaultPath(), store);
    EXPECT_EQ(Settings().readText("Transfer", "Host"), "PROD400");
    // Both the write and the migrating password read, which would write, throw while the preview
    // is on.
    EXPECT_THROW(Settings().writeText("Transfer", "Host", "X"), SettingsError);
    EXPECT_THROW(readHostPasswordMigrating(Settings()), SettingsError);
    {
        QTemporaryDir copyHome;
        // Under another ZELVARO_HOME, defaultPath is that home's file and writes to it succeed.
        const test::ScopedEnv copy("ZELVARO_HOME", copyHome.path());
        EXPECT_EQ(Settings::defaultPath(), copyHome.filePath("INVSIG.INI"));
        EXPECT_NO_THROW(Settings().writeText("Transfer", "Host", "DRYRUN"));
    }
    // An empty path ends the preview, and defaultPath returns to the home's file.
    Settings::readOnlyFrom({});
    EXPECT_EQ(Settings::defaultPath(), home.filePath("INVSIG.INI"));
    QFile r(store);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // The previewed file still holds exactly what was written at the start.
    EXPECT_EQ(r.readAll(), "[Transfer]\r\nHost=PROD400\r\n");
}

} // namespace
