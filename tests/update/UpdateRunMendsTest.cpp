// What the update run must never do: blank good data, write a refused
// product's values, skip items, lose text, or run twice at once.
#include "common/Text.h"
#include "host/HostTables.h"
#include "maintenance/XrefMaintenance.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/RecordingRunUi.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"
#include "update/UpdateRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// 56 C's, a blank and "ABC" make 60 characters.
const QString C56Abc = QString(56, 'C') + " ABC"; // exactly 60 for the third line
// 59 + 1 + 59 + 1 + 60 = 180 characters. The hazard lines are filled at the blanks, so line one
// holds the 59 A's and line three holds C56Abc.
const QString LongText = QString(59, 'A') + " " + QString(59, 'B') + " " + C56Abc;

// The home holds items I1, I2 and I4; DOT rows P1 and P3, with P3's text LongText; and one hazard
// row, for I1. The links add a 14-character item and I9, whose product GONE has no DOT row.
class UpdateRunMendsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        m_home.insert(m_lib, "U4ITMMR",
                      {{"I1", "ITEM ONE", 10, 100, "1-1", ""},
                       {"I2", "ITEM TWO", 10, 100, "", ""},
                       {"I4", "ITEM FOUR", 10, 100, "", ""}});
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P1", "PROD ONE", "old common", "1-1", "OLD MAKER", "OLDPLAC", "OLD TEXT"},
                       {"P3", "PROD THREE", "c3", "3-3", "m3", "KEEP", LongText}});
        m_home.insert(m_lib, "U4CDMSXRF",
                      {{"I1", "PROD ONE", "P1", "ITEM ONE **PROD ONE", "   ", 1.0},
                       {"I2", "PROD ONE", "P1", "ITEM TWO **PROD ONE", "   ", 1.0},
                       {"12345678901234", "PROD ONE", "P1", "TOO WIDE", "   ", 1.0},
                       {"I4", "PROD THREE", "P3", "ITEM FOUR **PROD THREE", "   ", 1.0},
                       {"I9", "GONE", "GONE", "ITEM NINE **GONE", "   ", 1.0}});
        m_home.insert(m_lib, "U4ITHZD", {{"I1", "OLD 1", "OLD 2", "OLD 3", "OLDCLASS", 0.0, " "}});
        connectSession();
    }
    // Connects and records the text of every statement the connection runs. Tests call it again
    // after changing tables, so the session reads the changes.
    void connectSession()
    {
        SilentConnect ui;
        ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
        m_session.connection.statementObserver = [this](const QString& s) { m_statements << s; };
    }
    // The first cell is the row number that addProduct returned; the cells then follow in DotList
    // order.
    void addRow(const QStringList& cells)
    {
        const int n = m_list.addProduct();
        m_list.append(n, QString::number(n));
        for (const QString& c : cells)
            m_list.append(n, c);
    }
    // A new UpdateRun is built on each call, while m_counters carries over between calls.
    UpdateRun::Outcome run() { return UpdateRun(m_session, m_list, m_counters).run(m_ui); }
    // Returns the first cell of the query's result, trimmed.
    QString value(const QString& sql)
    {
        return trimmed(m_session.connection.query(sql)->text(0, 0));
    }
    // Returns the last prompt shown, which is the run's summary when one was shown.
    QString summary() const
    {
        return m_ui.prompts.shown.isEmpty() ? QString() : m_ui.prompts.shown.last();
    }

    // Declared first, so the embedded driver is chosen before m_home and m_session are built and
    // stays chosen until after they are destroyed.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_lib;
    HostTables m_session;
    DotList m_list;
    UpdateCounters m_counters;
    RecordingRunUi m_ui;
    QStringList m_statements;
};

// In every case P1 is named as not written, no statement touches U4CDMSDOT, and the host keeps
// P1's old EPA number and text.
TEST_F(UpdateRunMendsTest, AProductWithoutLabelDataWritesNothingAndIsNamed)
{
    const struct {
        const char* name;
        QStringList cells;
    } cases[] = {
        {"the names library knew only number, ID and name", {"P1", "PROD ONE"}},
        {"no DOT description (no <dot> element)", {"P1", "PROD ONE", "c", "9-9", "m"}},
        {"an empty DOT description", {"P1", "PROD ONE", "c", "9-9", "m", "", ""}},
        // Text the source could not decode, or a control character, never
        // reaches the host.
        {"undecodable text", {"P1", "PROD ONE", "c", "9-9", "m", "", "UN1993 \uFFFD NEW"}},
        {"an escape character", {"P1", "PROD ONE", "c\x1b[2J", "9-9", "m", "", "UN1993 NEW"}},
    };
    // The list, statements and prompts are reset each case, but m_counters is not, so dotUpdated
    // must stay 0 across all five cases.
    for (const auto& c : cases) {
        m_list.reset();
        m_statements.clear();
        m_ui.prompts.shown.clear();
        addRow(c.cells);
        run();
        EXPECT_TRUE(m_statements.filter("U4CDMSDOT").isEmpty())
            << c.name << m_statements.join("\n").toStdString();
        EXPECT_EQ(value("Select CDEPA# from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P1'"), "1-1")
            << c.name;
        EXPECT_EQ(value("Select CDDOTTXT from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P1'"),
                  "OLD TEXT")
            << c.name;
        // Its items keep (or get, in the completion pass) the DOT table's values.
        EXPECT_EQ(value("Select IMASUB from \"CO01DATA\".\"U4ITMMR\" Where IMPROD = 'I1'"), "1-1")
            << c.name;
        // I1's hazard row held "OLD 1" and now holds P1's stored DOT text. The completion pass
        // wrote it from the DOT row because the list's row was refused.
        EXPECT_EQ(value("Select HZDS1 from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I1'"),
                  "OLD TEXT")
            << c.name;
        EXPECT_EQ(m_counters.dotUpdated, 0) << c.name;
        EXPECT_TRUE(summary().endsWith("\nProducts not written 'P1',"))
            << c.name << summary().toStdString();
    }
}

TEST_F(UpdateRunMendsTest, TheCompletionPassFollowsRecordsNotCounts)
{
    // Listed twice: the counts exceed the cross references, yet I4, I9 and
    // the item too wide for the hazard key were never written by the pass.
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "PLAC", "NEW TEXT"});
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "PLAC", "NEW TEXT"});
    EXPECT_EQ(run(), UpdateRun::Outcome::Done);
    // I9 is padded to 14 characters. It is named together with the 14-character item, since the
    // run wrote neither.
    EXPECT_TRUE(summary().endsWith("Items not updated 'I9            ','12345678901234',"))
        << summary().toStdString();
    // No statement at all names the item too wide for the key, in either table.
    EXPECT_TRUE(m_statements.filter("HZPROD = '12345678901234'").isEmpty());
    EXPECT_TRUE(m_statements.filter("IMPROD = '12345678901234'").isEmpty());
    // I4's product was not listed: the completion pass wrote it from its DOT row.
    EXPECT_EQ(value("Select HZDS1 from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I4'"),
              QString(59, 'A'));
}

TEST_F(UpdateRunMendsTest, TextIsSplitWithoutTrailingBlanksAndPlacardsFitTheHazardField)
{
    // Case one does not list P3, so I4 is written from P3's stored text and placard. Case two
    // lists LongText with three trailing blanks and the placard "FLAMMABLE LIQUID".
    const struct {
        const char* name;
        QString listText;
        QString listPlacard;
        QString hzds3;
        QString hzclas;
    } cases[] = {
        {"DOT text padded by the host keeps its third line", "", "", C56Abc, "KEEP"},
        {"list text with trailing blanks", LongText + "   ", "FLAMMABLE LIQUID", C56Abc,
         "FLAMMABLE LI"},
    };
    // P1 is listed in every case, so each run has a product to write even when P3 is not listed.
    for (const auto& c : cases) {
        m_list.reset();
        m_statements.clear();
        if (!c.listText.isEmpty())
            addRow({"P3", "PROD THREE", "c3", "3-3", "m3", c.listPlacard, c.listText});
        addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
        run();
        EXPECT_EQ(value("Select HZDS3 from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I4'"), c.hzds3)
            << c.name;
        // "FLAMMABLE LIQUID" has 16 characters and only its first 12, "FLAMMABLE LI", fit HZCLAS.
        // The trailing blanks on the list text leave the third line as C56Abc.
        EXPECT_EQ(value("Select HZCLAS from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I4'"),
                  c.hzclas)
            << c.name;
    }
}

// A cross-reference window with a scripted prompter, whose add action always reports enabled and
// ignores being switched.
struct SilentXrefUi : XrefUi {
    Prompter& prompter() override { return prompts; }
    void setAddEnabled(bool) override {}
    bool addEnabled() const override { return true; }
    ScriptedPrompter prompts;
};

TEST_F(UpdateRunMendsTest, HazardLinesAreTheSameWhicheverWayTheTextCameIn)
{
    // Stored before line breaks were joined where text enters.
    const QString stored = "UN3082, ENVIRONMENTALLY HAZARDOUS SUBSTANCE,\r\nLIQUID, N.O.S. "
                           "(GLYPHOSATE),\r\n9, III, MARINE POLLUTANT";
    // P3's stored text is given CR LF line breaks, as text stored before breaks were joined would
    // hold.
    TestHome::exec(m_lib,
                   {
                       "UPDATE U4CDMSDOT SET CDDOTTXT = '" + stored + "' WHERE CDITEM = 'P3'",
                   });
    // I4 starts with placeholder X values, so the first night has lines to write.
    m_home.insert(m_lib, "U4ITHZD", {{"I4", "X", "X", "X", "C", 0.0, " "}});
    connectSession();
    // Every hazard write of I4 (and of I2 after the add), as its three lines.
    auto lineSets = [&](const char* item) {
        QStringList sets;
        for (const QString& sql : std::as_const(m_statements)) {
            if (!sql.contains("U4ITHZD") || !sql.contains(QString("HZPROD = '%1'").arg(item)))
                continue;
            const qsizetype from = sql.indexOf("HZDS1");
            qsizetype to = sql.indexOf(", HZCLAS");
            if (to < 0) to = sql.indexOf(" Where");
            sets << sql.mid(from, to - from);
        }
        return sets;
    };
    const struct {
        const char* night;
        QString listText; // empty: P3 not listed, the completion pass writes I4
    } nights[] = {
        {"completion pass from the stored text", ""},
        {"a list text with line feeds", "UN3082, ENVIRONMENTALLY HAZARDOUS SUBSTANCE,\nLIQUID, "
                                        "N.O.S. (GLYPHOSATE),\n9, III, MARINE POLLUTANT"},
        {"a list text with CR LF", stored},
        {"the completion pass again", ""},
    };
    QStringList all;
    for (const auto& n : nights) {
        m_list.reset();
        m_statements.clear();
        addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
        if (!n.listText.isEmpty()) addRow({"P3", "PROD THREE", "c3", "3-3", "m3", "", n.listText});
        run();
        // After the first night the row holds the lines already: nothing is
        // written, and nothing flips.
        const QStringList sets = lineSets("I4");
        // Only the first night must write I4; later nights may write nothing, but whatever they do
        // write joins the comparison below.
        if (&n == &nights[0]) {
            EXPECT_FALSE(sets.isEmpty()) << n.night;
        }
        all << sets;
        EXPECT_EQ(value("Select HZDS1 from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I4'"),
                  "UN3082, ENVIRONMENTALLY HAZARDOUS SUBSTANCE, LIQUID, N.O.S.")
            << n.night;
    }
    // A link added now writes the item from the stored row.
    m_statements.clear();
    // The views are positioned on ITEM TWO and PROD THREE before add, so the link made is I2 to
    // P3.
    SilentXrefUi ui;
    XrefMaintenance xref(m_session, m_counters, ui);
    ASSERT_TRUE(m_session.itemView.findKey({"ITEM TWO", "I2"}));
    ASSERT_TRUE(m_session.dotView.findKey({"PROD THREE", "P3"}));
    xref.add(false);
    // The add writes I2's hazard row exactly once.
    ASSERT_EQ(lineSets("I2").size(), 1) << m_statements.join("\n").toStdString();
    all << lineSets("I2");
    all.removeDuplicates();
    // After duplicates are removed, one set remains. Every write, from stored or listed text and
    // with LF or CR LF breaks, produced the same three lines.
    ASSERT_EQ(all.size(), 1) << all.join("\n").toStdString();
    // The lines split at a blank: line one keeps its trailing blank, line two takes the rest, and
    // the empty third line is one blank.
    EXPECT_EQ(all[0], "HZDS1 = 'UN3082, ENVIRONMENTALLY HAZARDOUS SUBSTANCE, LIQUID, N.O.S. ', "
                      "HZDS2 = '(GLYPHOSATE), 9, III, MARINE POLLUTANT', HZDS3 = ' '");
}

TEST_F(UpdateRunMendsTest, ARefusedItemWriteIsCountedAndNamesTheItemAndTheHostsReason)
{
    // The host refuses every hazard write (as a trigger program of the ERP might).
    TestHome::exec(m_lib,
                   {"CREATE TRIGGER NO_HZ_UPD BEFORE UPDATE ON U4ITHZD BEGIN "
                    "SELECT RAISE(ABORT, 'CPF502B - hazard file is closed for writing'); END",
                    "CREATE TRIGGER NO_HZ_INS BEFORE INSERT ON U4ITHZD BEGIN "
                    "SELECT RAISE(ABORT, 'CPF502B - hazard file is closed for writing'); END"});
    // P1 links to I1, which has a hazard row, and to I2, which has none, so both the update
    // trigger and the insert trigger fire.
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
    UpdateRun update(m_session, m_list, m_counters);
    EXPECT_EQ(update.run(m_ui), UpdateRun::Outcome::Done);
    EXPECT_TRUE(m_ui.prompts.shown.contains("error updating item hazard file"));
    ASSERT_FALSE(m_ui.prompts.details.isEmpty());
    EXPECT_TRUE(m_ui.prompts.details[0].startsWith("item I1: SQL0901"))
        << m_ui.prompts.details[0].toStdString();
    // At least the update of I1 and the insert of I2 are refused.
    EXPECT_GE(update.lastReport().writesRefused, 2); // the batch run ends with 1
}

// Each CR, each LF and each CR LF pair becomes one blank. In "A\rB\nC\r\n\r\nD" the two CR LF
// pairs give two blanks, while "\n\r" is two breaks and so gives two blanks.
TEST(UpdateRunText, EachLineBreakBecomesOneBlank)
{
    const struct {
        const char* text;
        const char* joined;
    } cases[] = {{"Non-Regulated\nKeep from freezing", "Non-Regulated Keep from freezing"},
                 {"A\r\nB", "A B"},
                 {"A\rB\nC\r\n\r\nD", "A B C  D"},
                 {"A\r", "A "},
                 {"\n\r", "  "},
                 {"no break", "no break"}};
    for (const auto& c : cases)
        EXPECT_EQ(lineBreaksAsBlanks(QString::fromLatin1(c.text)), QString::fromLatin1(c.joined));
}

TEST_F(UpdateRunMendsTest, ALockTimeOutEndsTheRunAtTheFirstStatement)
{
    // Writes wait at most 50 milliseconds for a lock; the session reconnects so it uses this
    // value.
    ScopedEnv wait{"ZELVARO_LOCK_WAIT_MS", QStringLiteral("50")};
    connectSession();
    for (int i = 0; i < 5; ++i)
        addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
    // A second connection to the same file takes the write lock with BEGIN IMMEDIATE, so the run's
    // first write cannot get it within 50 milliseconds.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-job");
    other.setDatabaseName(m_lib);
    ASSERT_TRUE(other.open());
    QSqlQuery(other).exec("BEGIN IMMEDIATE");
    EXPECT_EQ(run(), UpdateRun::Outcome::Stopped);
    // The lock is released and the handle dropped before removeDatabase, so Qt no longer counts
    // the connection as in use.
    QSqlQuery(other).exec("ROLLBACK");
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-job");
    ASSERT_EQ(m_ui.prompts.shown.size(), 1) << m_ui.prompts.shown.join("\n").toStdString();
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith("The update run stopped: SQL0913"))
        << m_ui.prompts.shown[0].toStdString();
    // Only the first statement was tried; the other four rows were never reached.
    EXPECT_EQ(m_statements.size(), 1);
    EXPECT_FALSE(m_ui.busy);
}

TEST_F(UpdateRunMendsTest, ASecondRunOnTheHomeIsRefusedAtOnce)
{
    QLockFile held(QDir(m_home.path()).filePath("update-run.lock"));
    // This process holds the run lock in the home, and taking it with no wait fails the test at
    // once if the lock is already taken.
    ASSERT_TRUE(held.tryLock(0));
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
    // The report must count only this run, not totals already held in the shared counters.
    m_counters.dotUpdated = 7; // an earlier run's: not this one's
    UpdateRun refused(m_session, m_list, m_counters);
    EXPECT_EQ(refused.run(m_ui), UpdateRun::Outcome::Busy);
    EXPECT_EQ(refused.lastReport().dotUpdated, 0);
    EXPECT_EQ(refused.lastReport().stopReason, "another update run is in progress");
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    // The message names the holding process, which is this test's own process ID.
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith(
        QString("Another update run is in progress (process %1 on ")
            .arg(QCoreApplication::applicationPid())))
        << m_ui.prompts.shown[0].toStdString();
    // The run was refused before sending a single statement.
    EXPECT_TRUE(m_statements.isEmpty());
    held.unlock();
    // Once the lock is free, the same home runs normally.
    EXPECT_EQ(run(), UpdateRun::Outcome::Done);
}

} // namespace
