/*
 * Tests cross-reference maintenance against an embedded host library. XrefMaintenance links the
 * current row of the session's item view to the current row of its DOT view. Adding a link writes
 * a U4CDMSXRF row, the item's U4ITHZD hazard row and a U4ITMMR update; deleting a link removes it
 * after a confirmation. The fixture fills three items, three products and two links for item 200,
 * connects a HostTables session and records every statement the connection executes.
 * RecordingXrefUi keeps what the window is told, so tests can position the views with standOn,
 * call the maintenance methods, then check statements, link counts, prompts and the Add state.
 */
#include "maintenance/XrefMaintenance.h"
#include "common/ChangeReport.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"
#include "update/HazardUpdate.h"
#include "update/RunHistory.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Every UI call lands in a field for the tests to inspect. add starts true so a test can see add()
// turn it off.
struct RecordingXrefUi : XrefUi {
    Prompter& prompter() override { return prompts; }
    void setAddEnabled(bool enabled) override { add = enabled; }
    bool addEnabled() const override { return add; }
    void titleXrefGrid() override { ++titled; }
    void showLink(bool shown) override { linkShown = shown; }
    ScriptedPrompter prompts;
    bool linkShown = false;
    bool add = true;
    int titled = 0;
};

// As a product id it makes the link insert fail with SQL0404, which
// ARefusedInsertWritesNothingElseAndLeavesAddOn relies on.
const QString LongId = QString(31, 'L'); // wider than CXCDMSPID

class XrefMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        // Item 300's description fills all 30 characters, so a link name built from it must be
        // cut.
        m_home.insert(m_lib, "U4ITMMR",
                      {{"100", "O'NEIL SPRAYER", 10, 100, "", ""},
                       {"200", "BARN PAINT", 10, 100, "", ""},
                       {"300", QString(30, 'Z'), 10, 100, "", ""}});
        // P2's name fills 45 characters; LongId is used as a product key.
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P1", "ACME'S BEST", "c", "1-1", "m", "CLASS 9", "KEEP DRY"},
                       {"P2", QString(45, 'N'), "c", "2-2", "m", "", "T2"},
                       {LongId, "TOO LONG ID", "c", "3-3", "m", "", "T3"}});
        // Item 200 starts linked to P1 and P2; items 100 and 300 have no link.
        m_home.insert(m_lib, "U4CDMSXRF",
                      {{"200", "ACME'S BEST", "P1", "BARN PAINT **ACME'S BEST", "   ", 1.0},
                       {"200", QString(45, 'N'), "P2", "BARN PAINT **N", "   ", 1.0}});
        SilentConnect ui;
        ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
        // The observer is set after connect, so m_statements[0] is the first statement the test
        // itself causes.
        m_session.connection.statementObserver = [this](const QString& s) { m_statements << s; };
    }
    // Each view is walked from its first row until the trimmed key matches, which leaves the view
    // on that row. An ASSERT in this void helper only returns from the helper, so the calling test
    // goes on even when a key is not found.
    void standOn(const QString& item, const QString& product)
    {
        bool found = false;
        for (int i = 0; i < m_session.itemView.recordCount() && !found; ++i) {
            m_session.itemView.setCurrentIndex(i);
            found = trimmed(m_session.itemView.text("IMPROD")) == item;
        }
        ASSERT_TRUE(found) << item.toStdString();
        found = false;
        for (int i = 0; i < m_session.dotView.recordCount() && !found; ++i) {
            m_session.dotView.setCurrentIndex(i);
            found = trimmed(m_session.dotView.text("CDITEM")) == product;
        }
        ASSERT_TRUE(found) << product.toStdString();
    }
    // Counts an item's links straight from the host table rather than from the views, so the count
    // shows what was really written.
    int links(const QString& item)
    {
        return m_session.connection
            .query("Select count(*) from \"CO01DATA\".\"U4CDMSXRF\" Where CXAGITEM = " +
                   sqlQuote(item))
            ->value(0, 0)
            .toInt();
    }

    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_lib;
    HostTables m_session;
    UpdateCounters m_counters;
    RecordingXrefUi m_ui;
    // m_xref is declared after the session, counters and UI it takes, so those are constructed
    // before it.
    XrefMaintenance m_xref{m_session, m_counters, m_ui};
    QStringList m_statements;
};

TEST_F(XrefMaintenanceTest, AddWritesTheLinkAndTheItemsHazardRecordAtOnce)
{
    standOn("100", "P1");
    int lookups = 0;
    m_xref.setAgrianLookup([&](const QString&) {
        ++lookups;
        return true;
    });
    m_xref.add(false);
    ASSERT_FALSE(m_statements.isEmpty());
    // The insert pads the product name to 45 and the id to 35, doubles quotes, and joins the item
    // and product descriptions with " **".
    EXPECT_EQ(m_statements[0], "INSERT INTO \"CO01DATA\".\"U4CDMSXRF\"  VALUES('100', " +
                                   sqlQuote(padToWidth("ACME'S BEST", 45)) + ", " +
                                   sqlQuote(padToWidth("P1", 35)) +
                                   ", 'O''NEIL SPRAYER **ACME''S BEST', '   ', 1.0)");
    EXPECT_EQ(lookups, 0); // CDMS mode: no web request
    EXPECT_EQ(links("100"), 1);
    // The hazard row carries product P1's text KEEP DRY.
    EXPECT_TRUE(m_statements.filter("U4ITHZD").value(0).contains("'KEEP DRY'"));
    // The link grid stands on the new link and Add is off: the item has one.
    EXPECT_EQ(trimmed(m_session.xrefItemView.text("CXAGITEM")), "100");
    EXPECT_FALSE(m_ui.add);
    EXPECT_EQ(trimmed(m_session.itemView.text("IMPROD")), "100");
    EXPECT_GE(m_ui.titled, 1);
    EXPECT_TRUE(m_ui.prompts.shown.isEmpty()) << m_ui.prompts.shown.join("\n").toStdString();
}

TEST_F(XrefMaintenanceTest, TheLastItemAndALongNameAreLinkedAsPicked)
{
    // The item is the view's last row (the design's step back would link
    // the row before it); the link name is cut to CXNAME's 50.
    standOn("300", "P2");
    // This confirms the premise that item 300 is the item view's last row.
    ASSERT_EQ(m_session.itemView.currentIndex(), m_session.itemView.recordCount() - 1);
    m_xref.add(false);
    EXPECT_EQ(links("300"), 1);
    // linkName keeps the 30-character description and " **", and cuts the product name to fill the
    // rest: 30 + 3 + 17 = 50.
    EXPECT_EQ(XrefMaintenance::linkName(QString(30, 'Z'), QString(45, 'N'), 50),
              QString(30, 'Z') + " **" + QString(17, 'N'));
    EXPECT_TRUE(m_statements[0].contains("'" + QString(30, 'Z') + " **" + QString(17, 'N') + "'"));
    EXPECT_TRUE(m_statements.filter("U4ITHZD").value(0).contains("'300'"));
    EXPECT_TRUE(m_statements.filter("U4ITMMR").value(0).endsWith("Where IMPROD = '300'"));
}

TEST_F(XrefMaintenanceTest, ARefusedInsertWritesNothingElseAndLeavesAddOn)
{
    // The insert fails, so the only prompt is the host's SQL0404 text. Neither the hazard nor the
    // item table is written, and Add stays on.
    standOn("100", LongId);
    m_xref.add(false);
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith("Error updating Cross Reference table\nSQL0404"))
        << m_ui.prompts.shown[0].toStdString();
    EXPECT_TRUE(m_statements.filter("U4ITHZD").isEmpty());
    EXPECT_TRUE(m_statements.filter("U4ITMMR").isEmpty());
    EXPECT_TRUE(m_ui.add);
}

TEST_F(XrefMaintenanceTest, AProductGoneAfterTheLookupIsNamedAndNothingWritten)
{
    standOn("100", "P1");
    // The lookup deletes P1 and reopens the DOT view on its first row, so the product add was
    // asked for no longer exists. The prompt must still name ACME'S BEST (P1), and no link may be
    // written.
    m_xref.setAgrianLookup([&](const QString&) {
        m_session.connection.execute("Delete from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P1'");
        m_session.dotQuery.close();
        m_session.dotView.close();
        m_session.dotView.open(); // the lookup's fall-back: reopened on the first row
        return true;
    });
    m_xref.add(true);
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith("The product ACME'S BEST (P1) is no longer"));
    EXPECT_EQ(links("100"), 0);
}

TEST_F(XrefMaintenanceTest, AnAgrianProductWithoutTextIsLinkedOnlyWithItsLookupsValues)
{
    // P2's DOT text is blanked and item 100 gets a hazard row, so the test can show that row is
    // left as KEEP. The session connects again to read the changed data.
    TestHome::exec(m_lib, {
                              "UPDATE U4CDMSDOT SET CDDOTTXT = ' ' WHERE CDITEM = 'P2'",
                          });
    m_home.insert(m_lib, "U4ITHZD", {{"100", "KEEP", "", "", "K", 0.0, " "}});
    SilentConnect connect;
    ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), connect));
    bool serviceAnswers = false;
    // The lookup reports failure while serviceAnswers stays false.
    m_xref.setAgrianLookup([&](const QString&) { return serviceAnswers; });
    standOn("100", "P2");
    m_xref.add(true);
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith("The Agrian service gave no DOT description for "))
        << m_ui.prompts.shown[0].toStdString();
    EXPECT_EQ(links("100"), 0);
    EXPECT_EQ(trimmed(m_session.connection
                          .query("Select HZDS1 from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = '100'")
                          ->text(0, 0)),
              "KEEP");
    EXPECT_TRUE(m_ui.add);
    // A product with stored text is linked even when the service is down.
    m_ui.prompts.shown.clear();
    // P1 has stored DOT text, so add(true) links it even though the lookup still fails.
    standOn("100", "P1");
    m_xref.add(true);
    EXPECT_TRUE(m_ui.prompts.shown.isEmpty()) << m_ui.prompts.shown.join("\n").toStdString();
    EXPECT_EQ(links("100"), 1);
}

TEST_F(XrefMaintenanceTest, DeleteAsksWithNoAsDefaultAndRemovesOnlyTheNamedLink)
{
    // The current item (100) has no link: none is shown, nothing is asked.
    standOn("100", "P1");
    // Item 100 has no link, so followItem hides the link and deleteCurrent asks nothing.
    m_xref.followItem();
    ASSERT_FALSE(m_xref.linkShown());
    m_xref.deleteCurrent();
    EXPECT_TRUE(m_ui.prompts.shown.isEmpty());
    // The user picks a link in the grid: that one is asked about.
    m_session.xrefItemView.first();
    // chooseLink makes the grid's current link, item 200 to P1, the one deleteCurrent acts on.
    m_xref.chooseLink();
    const struct {
        bool answer;
        int linksLeft;
    } cases[] = {{false, 2}, {true, 1}};
    // Answering No leaves both links; Yes removes only P1's link, chosen by both item and product
    // key.
    for (const auto& c : cases) {
        m_ui.prompts.answers = {c.answer};
        m_xref.deleteCurrent();
        EXPECT_EQ(m_ui.prompts.shown.last(),
                  "Delete cross reference record for 200 BARN PAINT to ACME'S BEST (P1)?");
        // noDefaults records that No was the default button of the question.
        EXPECT_TRUE(m_ui.prompts.noDefaults.last());
        EXPECT_EQ(links("200"), c.linksLeft);
    }
    EXPECT_EQ(m_statements.filter("Delete").value(0),
              "Delete from \"CO01DATA\".\"U4CDMSXRF\" Where CXAGITEM = '200' and CXCDMSPID = 'P1'");
    // A refused delete says so with the host's text.
    m_session.xrefItemView.first();
    m_xref.chooseLink();
    // The trigger makes the host refuse the delete with an SQL7008 text.
    TestHome::exec(m_lib,
                   {"CREATE TRIGGER no_delete BEFORE DELETE ON U4CDMSXRF BEGIN "
                    "SELECT RAISE(ABORT, 'SQL7008 - U4CDMSXRF not valid for operation.'); END"});
    m_ui.prompts.answers = {true};
    m_xref.deleteCurrent();
    EXPECT_TRUE(m_ui.prompts.shown.last().startsWith("Error deleting Cross Reference record\n"))
        << m_ui.prompts.shown.last().toStdString();
}

TEST_F(XrefMaintenanceTest, TheLinkGridAndAddFollowTheItemAndTypedTextPositions)
{
    const struct {
        const char* item;
        bool linked;
    } cases[] = {{"200", true}, {"100", false}};
    for (const auto& c : cases) {
        // Item 200 is linked, so Add is off and the link shows; item 100 has no link, so the
        // reverse holds.
        standOn(c.item, "P1");
        m_xref.followItem();
        EXPECT_EQ(m_ui.add, !c.linked) << c.item;
        EXPECT_EQ(m_ui.linkShown, c.linked) << c.item;
        // Add says why it is off: the link in the way, by product.
        EXPECT_EQ(m_xref.addBlockedReason(),
                  c.linked ? QString("Item 200 is already linked to ACME'S BEST; delete that link "
                                     "to link it anew.")
                           : QString())
            << c.item;
        if (c.linked) {
            EXPECT_EQ(trimmed(m_session.xrefItemView.text("CXAGITEM")), c.item);
        }
    }
    // Typed text is matched against the item description: BA finds BARN PAINT on item 200, and
    // empty text returns to the first row.
    m_xref.positionItem("BA");
    EXPECT_EQ(trimmed(m_session.itemView.text("IMPROD")), "200");
    m_xref.positionItem("");
    EXPECT_EQ(m_session.itemView.currentIndex(), 0);
    // positionDot matches typed text against the product name CDNAME.
    m_xref.positionDot("TOO");
    EXPECT_EQ(trimmed(m_session.dotView.text("CDNAME")), "TOO LONG ID");
    m_xref.positionItem("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"); // past the end: the last row
    EXPECT_EQ(trimmed(m_session.itemView.text("IMPROD")), "300");
    // The navigator: the hazard view follows the current link's item.
    m_home.insert(m_lib, "U4ITHZD", {{"200", "H1", "H2", "H3", "C", 0.0, " "}});
    // The hazard row for item 200 is inserted after connect, so hazardView is refreshed before
    // followLink can find it.
    m_session.hazardView.refresh();
    m_session.xrefItemView.first();
    m_xref.followLink();
    EXPECT_EQ(trimmed(m_session.hazardView.text("HZPROD")), "200");
}

} // namespace

namespace {

// A link added or deleted writes to the host: each leaves its lines in the
// session's change report and a line in the run history.
TEST_F(XrefMaintenanceTest, AddAndDeleteAreRecordedInTheSessionsReportAndTheHistory)
{
    standOn("100", "P1");
    m_xref.add(false);
    // findKey moves the grid to the new link of item 100, so deleteCurrent removes that link.
    m_session.xrefItemView.findKey({"100"});
    m_xref.deleteCurrent();
    // An add and a delete in one session write a single *-maintenance.csv report.
    const QStringList reports =
        QDir(m_home.file("changes")).entryList({"*-maintenance.csv"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1)
        << QDir(m_home.file("changes")).entryList().join(" ").toStdString();
    std::vector<ChangeReport::Change> lines;
    QString error;
    ASSERT_TRUE(ChangeReport::read(m_home.file("changes/" + reports[0]), &lines, &error))
        << error.toStdString();
    using K = ChangeReport::Kind;
    EXPECT_EQ(ChangeReport::rowsOf(lines, "U4CDMSXRF", K::Added), 1);
    EXPECT_EQ(ChangeReport::rowsOf(lines, "U4ITHZD", K::Added), 1);   // the item's hazard row
    EXPECT_EQ(ChangeReport::rowsOf(lines, "U4ITMMR", K::Changed), 1); // its EPA number
    const auto deleted = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.kind == K::Deleted && l.column == "CXCDMSPID";
    });
    ASSERT_NE(deleted, lines.end());
    EXPECT_EQ(deleted->oldValue, "P1");
    // readLast(-1) reads every record. The add's three changed rows are the link, the hazard row
    // and the item row.
    const auto history = RunHistory(m_home.file("history.log")).readLast(-1);
    ASSERT_EQ(history.records.size(), 2u);
    EXPECT_EQ(history.records[0].startedBy, "maintenance");
    EXPECT_TRUE(history.records[0].result.contains("cross reference added: item 100"))
        << history.records[0].result.toStdString();
    EXPECT_EQ(history.records[0].changedRows, 3);
    EXPECT_TRUE(history.records[1].result.contains("cross reference deleted: item 100"));
    // The delete's history line names the same report file the add wrote to.
    EXPECT_EQ(history.records[1].report, reports[0]);
}

} // namespace
