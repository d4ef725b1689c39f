// What a run says it did is what it did, and what it writes is right:
// blank DOT rows, rows deleted under it, keys with leading blanks, items
// linked twice, products that are not regulated, texts that do not fit,
// NULL and over-long host values, and counts that equal the change report.
#include "common/ChangeReport.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/RecordingRunUi.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"
#include "update/UpdateRun.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Quoted library prefix for the queries that value() builds. The statements the tests expect use
// the same quoted name.
const QString Lib = QStringLiteral("\"CO01DATA\".");

// Each test starts with items I1 to I3, DOT rows P1, P3 and P9, and cross references I1 to P1, I2
// to P3 and I3 to P9. The hazard rows match the DOT text and class of P1 and P3 but not those of
// P9, and P9 has no DOT text.
class UpdateRunTruthTest : public ::testing::Test {
protected:
    // The settings file must be written before fill(), because connectSession() reads INVSIG.INI
    // from the home.
    void SetUp() override
    {
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        fill();
    }
    // The fixture's rows, in place of whatever the tables hold.
    void fill()
    {
        // The deletes let fill() run again between cases. This puts back rows that an earlier case
        // removed or changed.
        TestHome::exec(m_lib, {"DELETE FROM U4ITMMR", "DELETE FROM U4CDMSDOT",
                               "DELETE FROM U4CDMSXRF", "DELETE FROM U4ITHZD"});
        // Clears any products listed by an earlier case, so the next run sees only what the test
        // adds.
        m_list.reset();
        m_home.insert(m_lib, "U4ITMMR",
                      {{"I1", "ITEM ONE", 10, 100, "E-1", ""},
                       {"I2", "ITEM TWO", 10, 100, "E-2", ""},
                       {"I3", "ITEM THREE", 10, 100, "E-3", ""}});
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P1", "PROD ONE", "c1", "1-1", "m1", "CLASS 3", "TEXT ONE"},
                       {"P3", "PROD THREE", "c3", "3-3", "m3", "CLASS 8", "TEXT THREE"},
                       {"P9", "PROD NINE", "c9", "9-9", "m9", "", ""}});
        m_home.insert(m_lib, "U4CDMSXRF",
                      {{"I1", "PROD ONE", "P1", "I1", "   ", 1.0},
                       {"I2", "PROD THREE", "P3", "I2", "   ", 1.0},
                       {"I3", "PROD NINE", "P9", "I3", "   ", 1.0}});
        m_home.insert(m_lib, "U4ITHZD",
                      {{"I1", "TEXT ONE", "", "", "CLASS 3", 0.0, " "},
                       {"I2", "TEXT THREE", "", "", "CLASS 8", 0.0, " "},
                       {"I3", "OLD HAZARD TEXT FOR NINE", "", "", "CLASS 9", 0.0, " "}});
        // The session reconnects after the rows are in place. Tests that insert rows of their own
        // also call connectSession() again after inserting.
        connectSession();
    }
    void connectSession()
    {
        // ASSERT_TRUE in a void function only returns from it. A failed connect stops this helper,
        // not the test body.
        SilentConnect ui;
        ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
        // Every statement the session reports is recorded for writes(). m_beforeWrite, when set,
        // sees it too, so a test can act just before a chosen statement.
        m_session.connection.statementObserver = [this](const QString& s) {
            m_statements << s;
            if (m_beforeWrite) m_beforeWrite(s);
        };
    }
    // The list row starts with the product's own number as text, then the cells in the column
    // order of the U4CDMSDOT rows in fill(): id, name, common name, EPA number, manufacturer,
    // placard, DOT text.
    void addRow(const QStringList& cells)
    {
        const int n = m_list.addProduct();
        m_list.append(n, QString::number(n));
        for (const QString& c : cells)
            m_list.append(n, c);
    }
    UpdateRun::Outcome run()
    {
        // Clearing the statements and prompts first makes writes() and summary() describe this run
        // only, even when a test runs twice.
        m_statements.clear();
        m_ui.prompts.shown.clear();
        m_ui.prompts.details.clear();
        UpdateRun update(m_session, m_list, m_counters);
        const UpdateRun::Outcome outcome = update.run(m_ui);
        m_report = update.lastReport();
        return outcome;
    }
    // The where text is spliced in as given. The first cell comes back trimmed, and "<no row>" is
    // returned when nothing matches, so a deleted row is never mistaken for a blank value.
    QString value(const QString& column, const QString& table, const QString& where)
    {
        const auto t = m_session.connection.query("Select " + column + " from " + Lib + "\"" +
                                                  table + "\" Where " + where);
        return t->rowCount() ? trimmed(t->text(0, 0)) : QStringLiteral("<no row>");
    }
    QString hazard(const char* column, const char* item)
    {
        return value(column, "U4ITHZD", QStringLiteral("HZPROD = '%1'").arg(item));
    }
    // The last prompt shown is taken as the run's summary. An empty string means nothing was
    // shown.
    QString summary() const
    {
        return m_ui.prompts.shown.isEmpty() ? QString() : m_ui.prompts.shown.last();
    }
    // Keeps only the statements that begin with Update or INSERT, ignoring case. Selects and
    // deletes made during the run are not counted as writes.
    QStringList writes() const
    {
        QStringList w;
        for (const QString& s : m_statements)
            if (s.startsWith("Update", Qt::CaseInsensitive) ||
                s.startsWith("INSERT", Qt::CaseInsensitive))
                w << s;
        return w;
    }

    // Members are built in declaration order, so the driver variable is set before m_home and
    // m_session exist.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_lib;
    HostTables m_session;
    DotList m_list;
    UpdateCounters m_counters;
    RecordingRunUi m_ui;
    QStringList m_statements;
    // The refused-write test depends on this being called before the statement takes effect, so a
    // row it deletes leaves that write nothing to change.
    std::function<void(const QString&)> m_beforeWrite;
    UpdateRun::Report m_report;
};

TEST_F(UpdateRunTruthTest, ADotRowWithoutTextNeverBlanksAnItem)
{
    // P9's stored row has no DOT text: unlisted, or listed without one.
    const struct {
        const char* name;
        QStringList row; // empty: P9 not in the list
    } cases[] = {{"completion pass from the stored row", {}},
                 {"listed without DOT text", {"P9", "PROD NINE", "c9", "9-9", "m9", "", ""}}};
    // Both cases expect the same result: I3's hazard text, class and IMASUB stay as stored, and
    // nothing is written for it.
    for (const auto& c : cases) {
        m_list.reset();
        // An empty row leaves P9 unlisted, so the run can only reach I3 through the stored DOT
        // row.
        if (!c.row.isEmpty()) addRow(c.row);
        ASSERT_EQ(run(), UpdateRun::Outcome::Done) << c.name;
        EXPECT_EQ(hazard("HZDS1", "I3"), "OLD HAZARD TEXT FOR NINE") << c.name;
        EXPECT_EQ(hazard("HZCLAS", "I3"), "CLASS 9") << c.name;
        EXPECT_EQ(value("IMASUB", "U4ITMMR", "IMPROD = 'I3'"), "E-3") << c.name;
        // Any update or insert that quotes the key 'I3' would mean the blank text was written.
        EXPECT_TRUE(writes().filter("'I3'").isEmpty()) << c.name;
        EXPECT_TRUE(summary().contains("Items not updated 'I3            ',"))
            << c.name << summary().toStdString();
        // Exactly one item is reported as not updated, and the reason names the missing DOT text.
        ASSERT_EQ(m_report.notUpdated.size(), 1u) << c.name;
        EXPECT_TRUE(m_report.notUpdated[0].reason.contains("no DOT text"))
            << m_report.notUpdated[0].reason.toStdString();
    }
}

TEST_F(UpdateRunTruthTest, AWriteThatChangesNoRowIsAFailureNamedAndNotCounted)
{
    // For each case, the named row is deleted just before the first statement that begins with
    // statementStart. That write then finds no row to change.
    const struct {
        const char* name;
        const char* statementStart; // the write before which the row goes
        const char* deletion;
        const char* named;
    } cases[] = {
        {"DOT row deleted", "Update \"CO01DATA\".\"U4CDMSDOT\"",
         "DELETE FROM U4CDMSDOT WHERE CDITEM = 'P1'", "Products not written 'P1',"},
        {"hazard row deleted", "Update \"CO01DATA\".\"U4ITHZD\"",
         "DELETE FROM U4ITHZD WHERE HZPROD = 'I1'", "Items not updated 'I1            ',"},
        {"item deleted", "Update \"CO01DATA\".\"U4ITMMR\"",
         "DELETE FROM U4ITMMR WHERE IMPROD = 'I1'", "Items not updated 'I1            ',"},
    };
    for (const auto& c : cases) {
        // Restores the deleted row and reconnects, so each case starts from the fixture's rows.
        fill();
        // The EPA number and DOT text differ from the stored P1 row. The DOT row, I1's hazard row
        // and I1's IMASUB all need a write, so each case has its statement to intercept.
        addRow({"P1", "PROD ONE", "c1", "1-1X", "m1", "CLASS 3", "TEXT ONE NEW"});
        // The flag limits each case to one deletion, even if several statements share the same
        // start.
        bool deleted = false;
        m_beforeWrite = [&](const QString& sql) {
            if (!deleted && sql.startsWith(QLatin1String(c.statementStart))) {
                TestHome::exec(m_lib, {QString::fromLatin1(c.deletion)});
                deleted = true;
            }
        };
        ASSERT_EQ(run(), UpdateRun::Outcome::Done) << c.name;
        // The lambda refers to this iteration's locals deleted and c. Clearing it keeps later
        // statements from calling it after they are gone.
        m_beforeWrite = nullptr;
        EXPECT_TRUE(deleted) << c.name;
        EXPECT_TRUE(summary().contains(QLatin1String(c.named)))
            << c.name << summary().toStdString();
        EXPECT_GE(m_report.writesRefused, 1) << c.name; // the batch run ends with 1
        // Nothing the host did not change is in the report or the counts.
        std::vector<ChangeReport::Change> lines;
        QString error;
        ASSERT_TRUE(ChangeReport::read(m_report.reportPath, &lines, &error)) << error.toStdString();
        // The first letter of the case name selects what must be absent. 'D' means a P1 key in
        // U4CDMSDOT, and 'h' means an I1 key in U4ITHZD. Any other letter means an I1 key in
        // U4ITMMR, so "hazard row deleted" checks U4ITHZD rows keyed I1.
        for (const ChangeReport::Change& ch : lines)
            EXPECT_FALSE(ch.key.startsWith(c.name[0] == 'D' ? "P1" : "I1") &&
                         ch.table == (c.name[0] == 'D'   ? "U4CDMSDOT"
                                      : c.name[0] == 'h' ? "U4ITHZD"
                                                         : "U4ITMMR"))
                << c.name << " " << ch.table.toStdString() << " " << ch.column.toStdString();
    }
}

TEST_F(UpdateRunTruthTest, AKeyWithALeadingBlankIsFoundAndWrittenByOneRule)
{
    // Two B1 rows differ only by a leading blank in the name. The listed name has the blank, so
    // only the first row may take the new text.
    m_home.insert(m_lib, "U4CDMSDOT",
                  {{"B1", " BELTORA MAX 30 GAL", "c", "1", "m", "P", "OLD"},
                   {"B1", "BELTORA MAX 30 GAL", "c", "1", "m", "P", "OTHER ROW"}});
    // Reconnects so the session sees the rows inserted after fill().
    connectSession();
    addRow({"B1", " BELTORA MAX 30 GAL", "c", "1", "m", "P", "NEW"});
    run();
    // value() trims the cell it returns but not the where text. The two checks therefore tell the
    // rows apart by the blank in CDNAME.
    EXPECT_EQ(value("CDDOTTXT", "U4CDMSDOT", "CDNAME = ' BELTORA MAX 30 GAL'"), "NEW");
    EXPECT_EQ(value("CDDOTTXT", "U4CDMSDOT", "CDNAME = 'BELTORA MAX 30 GAL'"), "OTHER ROW");
    // The next run finds the row holding it: nothing written, nothing reported.
    run();
    EXPECT_TRUE(writes().filter("U4CDMSDOT").isEmpty()) << writes().join("\n").toStdString();
    // The second run finds the stored text already equal to the listed one, so it counts no DOT
    // update.
    EXPECT_EQ(m_report.dotUpdated, 0);
}

TEST_F(UpdateRunTruthTest, AnItemLinkedToTwoProductsGetsItsLastOnceANight)
{
    // I1 is linked to P1 and P3: P3 comes last in cross-reference order.
    m_home.insert(m_lib, "U4CDMSXRF", {{"I1", "PROD THREE", "P3", "I1", "   ", 1.0}});
    connectSession();
    addRow({"P1", "PROD ONE", "c1", "1-1", "m1", "CLASS 3", "TEXT ONE"});
    addRow({"P3", "PROD THREE", "c3", "3-3", "m3", "CLASS 8", "TEXT THREE"});
    // Two runs check that I1 settles on P3's values and that the second run does not swing it back
    // to P1's.
    for (int night = 0; night < 2; ++night) {
        run();
        EXPECT_EQ(hazard("HZDS1", "I1"), "TEXT THREE") << night;
        EXPECT_EQ(hazard("HZCLAS", "I1"), "CLASS 8") << night;
        EXPECT_EQ(value("IMASUB", "U4ITMMR", "IMPROD = 'I1'"), "3-3") << night;
        // Both nights the summary ends by naming I1 as linked to more than one product, even when
        // nothing is written.
        EXPECT_TRUE(summary().endsWith("\nItems linked to more than one product 'I1            ',"))
            << summary().toStdString();
    }
    // The second night: nothing to write, nothing flips.
    EXPECT_TRUE(writes().isEmpty()) << writes().join("\n").toStdString();
}

TEST_F(UpdateRunTruthTest, ANotRegulatedProductClearsTheClassAndOnlyThen)
{
    const struct {
        const char* text;
        const char* placard;
        const char* hzclas;
    } cases[] = {
        {"Non-Regulated Keep from freezing", "", ""},
        {"  not regulated for transport", "", ""},
        {"NON-REGULATED MATERIAL", "NONE", "NONE"},
        {"UN1993, FLAMMABLE LIQUID, N.O.S.", "", "CLASS 3"}, // a blank placard keeps the class
    };
    // Each case first sets I1's class to CLASS 3, so every expected class is measured against the
    // same starting value.
    for (const auto& c : cases) {
        m_list.reset();
        TestHome::exec(m_lib, {"UPDATE U4ITHZD SET HZCLAS = 'CLASS 3' WHERE HZPROD = 'I1'"});
        addRow({"P1", "PROD ONE", "c1", "1-1", "m1", c.placard, c.text});
        run();
        // value() trims, so "" covers a blank class as well as an empty one. Text saying
        // non-regulated, in any case or after blanks, clears the class. A placard of NONE is
        // written as the class, and a regulated text with a blank placard keeps CLASS 3.
        EXPECT_EQ(hazard("HZCLAS", "I1"), c.hzclas) << c.text;
    }
}

TEST_F(UpdateRunTruthTest, ATextThatDoesNotFitIsNamedAndReportedWhole)
{
    // The text is 59 A, 59 B and 59 C with blanks between, then 24 more characters: 204 in all.
    // Only the run of C reaches HZDS3, and the trailing words are what gets cut.
    const QString text = QString(59, 'A') + " " + QString(59, 'B') + " " + QString(59, 'C') + " " +
                         "DO NOT CONTAMINATE WATER";
    addRow({"P1", "PROD ONE", "c1", "1-1", "m1", "CLASS 3", text});
    // On the first night the cut text is written and reported. On the second night the stored text
    // already matches, so nothing is written.
    for (int night = 0; night < 2; ++night) {
        run();
        EXPECT_EQ(hazard("HZDS3", "I1"), QString(59, 'C')) << night;
        EXPECT_TRUE(summary().endsWith("\nHazard text cut 'I1            ',"))
            << summary().toStdString();
        // The summary's table names the item by number and description.
        const auto rows = UpdateRun::summaryRows(m_report);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().what, "Item I1 ITEM ONE");
        // The first night's report names the item with its whole text; the
        // second night writes nothing and its report holds nothing (the
        // summary still names the cut).
        std::vector<ChangeReport::Change> lines;
        QString error;
        ASSERT_TRUE(ChangeReport::read(m_report.reportPath, &lines, &error)) << error.toStdString();
        const auto cut = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
            return l.table == "U4ITHZD" && l.column == "HZDS3" && !l.cut.isEmpty();
        });
        // The report line keeps the whole 204-character text in its cut field, not the part that
        // was stored.
        if (night == 0) {
            ASSERT_NE(cut, lines.end());
            EXPECT_EQ(cut->cut, text);
            EXPECT_EQ(cut->kind, ChangeReport::Kind::Changed);
        } else {
            EXPECT_TRUE(lines.empty()) << lines.size();
        }
    }
    // m_report holds the second night's report here, and that night changed no rows.
    EXPECT_EQ(m_report.changedRows, 0);
}

TEST_F(UpdateRunTruthTest, EveryCountIsOfRowsInTheChangeReport)
{
    // I4 is a new item with a blank IMASUB and no hazard row, linked to P1. It gives the run one
    // hazard row to add and one more item to update.
    m_home.insert(m_lib, "U4ITMMR", {{"I4", "ITEM FOUR", 10, 100, "", ""}});
    m_home.insert(m_lib, "U4CDMSXRF", {{"I4", "PROD ONE", "P1", "I4", "   ", 1.0}});
    connectSession();
    // P1 is changed (EPA 1-2, new text) and P5 is new, so the DOT table gets one update and one
    // add.
    addRow({"P1", "PROD ONE", "c1", "1-2", "m1", "CLASS 3", "TEXT ONE NEW"});
    addRow({"P5", "PROD FIVE", "c5", "5-5", "m5", "", "TEXT FIVE"});
    run();
    std::vector<ChangeReport::Change> lines;
    QString error;
    ASSERT_TRUE(ChangeReport::read(m_report.reportPath, &lines, &error)) << error.toStdString();
    using K = ChangeReport::Kind;
    const struct {
        const char* table;
        K kind;
        int counted;
        int expected;
    } counts[] = {
        {"U4CDMSDOT", K::Added, m_report.dotAdded, 1},
        {"U4CDMSDOT", K::Changed, m_report.dotUpdated, 1},
        {"U4ITHZD", K::Added, m_report.hazardAdded, 1},     // I4
        {"U4ITHZD", K::Changed, m_report.hazardUpdated, 1}, // I1
        {"U4ITMMR", K::Changed, m_report.itemsUpdated, 3},  // I1, I4, I2 from its DOT row
    };
    // Each count must equal the report rows of its table and kind, and also the expected number. A
    // count that differs from what the host changed fails one check or the other.
    for (const auto& c : counts) {
        EXPECT_EQ(ChangeReport::rowsOf(lines, c.table, c.kind), c.counted) << c.table;
        EXPECT_EQ(c.counted, c.expected) << c.table;
    }
    EXPECT_EQ(ChangeReport::changedRowsOf(lines), m_report.changedRows);
    // The summary's opening lines must carry the same counts, in this order and layout.
    EXPECT_TRUE(summary().startsWith("DOT Records\n  Added - 1\n  Updated - 1\nHazard file "
                                     "Records:\n  Added - 1\n  Updated - 1\nItem master "
                                     "Records:\n  Updated - 3\n"))
        << summary().toStdString();
}

TEST_F(UpdateRunTruthTest, NullAndOverLongHostValuesAreComparedAsDb2Would)
{
    // A table made without the host's checks: NULL and a value longer than
    // its column can be stored.
    TestHome::exec(m_lib, {"CREATE TABLE U4ITMMR2 AS SELECT * FROM U4ITMMR", "DROP TABLE U4ITMMR",
                           "ALTER TABLE U4ITMMR2 RENAME TO U4ITMMR",
                           "UPDATE U4ITMMR SET IMASUB = NULL WHERE IMPROD = 'I1'",
                           "UPDATE U4ITMMR SET IMASUB = '12345678901234567890-77' WHERE "
                           "IMPROD = 'I2'"});
    // Reconnects after the table was rebuilt.
    connectSession();
    // P1's EPA number is empty, so I1's NULL IMASUB has to be replaced with a blank-padded value.
    addRow({"P1", "PROD ONE", "c1", "", "m1", "CLASS 3", "TEXT ONE"});
    // P3's EPA number is the first 20 characters of I2's stored value. A comparison that cut the
    // stored value to 20 characters would see no change.
    addRow({"P3", "PROD THREE", "c3", "12345678901234567890", "m3", "CLASS 8", "TEXT THREE"});
    run();
    // NULL is not blank, and the stored text is not its first 20 characters.
    EXPECT_TRUE(m_statements.contains(
        "Update \"CO01DATA\".\"U4ITMMR\" SET IMASUB = '                    ' Where IMPROD = 'I1'"))
        << writes().join("\n").toStdString();
    EXPECT_EQ(value("IMASUB", "U4ITMMR", "IMPROD = 'I2'"), "12345678901234567890");
    // The report's old value is the value as it was stored, whole: the
    // write is in the report.
    std::vector<ChangeReport::Change> lines;
    QString error;
    ASSERT_TRUE(ChangeReport::read(m_report.reportPath, &lines, &error)) << error.toStdString();
    const auto i2 = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.table == "U4ITMMR" && l.key == "I2" && l.column == "IMASUB";
    });
    ASSERT_NE(i2, lines.end());
    EXPECT_EQ(i2->oldValue, "12345678901234567890-77");
    EXPECT_EQ(i2->newValue, "12345678901234567890");
    // After both writes the stored values match the list, so a second run issues no writes.
    run();
    EXPECT_TRUE(writes().isEmpty()) << writes().join("\n").toStdString();
}

} // namespace
