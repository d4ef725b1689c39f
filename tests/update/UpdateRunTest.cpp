#include "update/UpdateRun.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "host/SqlLog.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/RecordingRunUi.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        m_home.insert(m_lib, "U4ITMMR",
                      {{"I1", "ITEM ONE", 10, 100, "", ""},
                       {"I2", "ITEM TWO", 10, 100, "", ""},
                       {"I4", "ITEM FOUR", 10, 100, "", ""}});
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P1", "PROD ONE", "old common", "1-1", "OLD MAKER", "OLDPLAC", "OLD TEXT"},
                       {"OLD", "PROD TWO", "c", "2-2", "m", "", "t"},
                       {"P3", "PROD THREE", "c3", "3-3", "m3", "KEEP", "t3"}});
        m_home.insert(m_lib, "U4CDMSXRF",
                      {{"I1", "PROD ONE", "P1", "ITEM ONE **PROD ONE", "   ", 1.0},
                       {"I1", "PROD ONE", "P1", "ITEM ONE **PROD ONE", "   ", 1.0},
                       {"I2", "PROD ONE", "P1", "ITEM TWO **PROD ONE", "   ", 1.0},
                       {"I3", "PROD ONE", "P1", "NO ITEM MASTER", "   ", 1.0},
                       {"I9", "GONE", "GONE", "ITEM NINE **GONE", "   ", 1.0}});
        m_home.insert(m_lib, "U4ITHZD", {{"I1", "OLD 1", "OLD 2", "OLD 3", "OLDCLASS", 0.0, " "}});
        SilentConnect ui;
        ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
        m_session.connection.statementObserver = [this](const QString& s) { m_statements << s; };
    }
    void addRow(const QStringList& cells)
    {
        const int n = m_list.addProduct();
        m_list.append(n, QString::number(n));
        for (const QString& c : cells)
            m_list.append(n, c);
    }
    void run() { UpdateRun(m_session, m_list, m_counters).run(m_ui); }
    std::shared_ptr<ResultTable> select(const QString& sql)
    {
        return m_session.connection.query(sql);
    }
    QStringList hazardStatements() const { return m_statements.filter("U4ITHZD"); }

    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_lib;
    HostTables m_session;
    DotList m_list;
    UpdateCounters m_counters;
    RecordingRunUi m_ui;
    QStringList m_statements;
};

TEST_F(UpdateRunTest, UpdatesKnownProductsAndInsertsNewOnesWithTheStatementTexts)
{
    m_list.append(0, "");
    addRow({"P1", "PROD ONE", "new common", "111-1", "NEW MAKER", "CLASS 9", "TEXT O'NE"});
    addRow({"P2", "PROD TWO", "c2", "222-2", "m2", "", "T2"});    // same name, other ID
    addRow({"P3", "PROD THREE", "c3", "333-3", "m3", " ", "T3"}); // blank placard on update
    run();
    ASSERT_GE(m_statements.size(), 3);
    EXPECT_EQ(m_statements[0],
              "Update \"CO01DATA\".\"U4CDMSDOT\" SET CDEPA# = '111-1', CDDOTTXT = 'TEXT O''NE', "
              "CDITEM = 'P1', "
              "CDPLAC = 'CLASS 9        ' Where CDITEM = 'P1' and CDNAME = 'PROD ONE'");
    const QStringList dot = m_statements.filter("U4CDMSDOT");
    EXPECT_TRUE(dot.contains(
        "INSERT INTO \"CO01DATA\".\"U4CDMSDOT\" (CDITEM, CDNAME, CDCNAME, CDEPA#, CDMANF, CDPLAC, "
        "CDDOTTXT) VALUES('P2', 'PROD TWO', 'c2', '222-2', 'm2', '               ', 'T2')"))
        << dot.join("\n").toStdString();
    EXPECT_TRUE(dot.contains(
        "Update \"CO01DATA\".\"U4CDMSDOT\" SET CDEPA# = '333-3', CDDOTTXT = 'T3', CDITEM = 'P3' "
        "Where CDITEM = 'P3' and CDNAME = 'PROD THREE'"));

    auto t = select("Select CDITEM, CDCNAME, CDMANF, CDPLAC from \"CO01DATA\".\"U4CDMSDOT\" Where "
                    "CDNAME = 'PROD ONE'");
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(trimmed(t->text(0, 1)), "old common"); // an update leaves the common name and maker
    EXPECT_EQ(trimmed(t->text(0, 2)), "OLD MAKER");
    EXPECT_EQ(trimmed(t->text(0, 3)), "CLASS 9");
    EXPECT_EQ(trimmed(select("Select CDPLAC from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P3'")
                          ->text(0, 0)),
              "KEEP");
    EXPECT_EQ(select("Select CDITEM from \"CO01DATA\".\"U4CDMSDOT\" Where CDNAME = 'PROD TWO'")
                  ->rowCount(),
              2);
    EXPECT_EQ(m_counters.dotUpdated, 2);
}

TEST_F(UpdateRunTest, CancelEndsTheRunAtAStatementBoundaryWithItsReport)
{
    m_list.append(0, "");
    addRow({"P1", "PROD ONE", "new common", "111-1", "NEW MAKER", "CLASS 9", "TEXT ONE"});
    addRow({"P2", "PROD TWO", "c2", "222-2", "m2", "", "T2"});
    addRow({"P3", "PROD THREE", "c3", "333-3", "m3", " ", "T3"});
    m_ui.cancelAfter = 1; // pressed while the first product is written
    UpdateRun update(m_session, m_list, m_counters);
    EXPECT_EQ(update.run(m_ui), UpdateRun::Outcome::Stopped);
    EXPECT_TRUE(m_ui.events.contains("cancel-offered"));
    const UpdateRun::Report& r = update.lastReport();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.stopReason, "cancelled by the user");
    // The first product was written whole; the rest not at all.
    EXPECT_EQ(m_statements.filter("U4CDMSDOT").size(), 1) << m_statements.join("\n").toStdString();
    EXPECT_FALSE(r.reportPath.isEmpty());
    // Said as the user's choice, not as a failure.
    ASSERT_FALSE(m_ui.prompts.shown.isEmpty());
    EXPECT_TRUE(m_ui.prompts.shown.last().startsWith("The update run was cancelled. What it wrote "
                                                     "before ("))
        << m_ui.prompts.shown.last().toStdString();
    EXPECT_FALSE(m_ui.busy);
    // The status line says how it ended, not the product it stopped at.
    EXPECT_EQ(m_ui.statuses.last(), "Update run cancelled: 1 rows changed");
}

TEST_F(UpdateRunTest, HazardFileAndItemMasterFollowTheCrossReferences)
{
    const QString longEpa = "12345-678-90123-45678-99";
    addRow({"P1", "PROD ONE", "c", longEpa, "MAKER", "FLAMMABLE", "LINE1\nLINE2\nLINE3\rX\rY"});
    run();
    // Every line break became one blank, in the list too.
    EXPECT_EQ(m_list.cell(1, DotList::DotText), "LINE1 LINE2 LINE3 X Y");
    // I1 twice in a row: one hazard update; I2: inserted; I3 has no item master row: no message.
    const QStringList hz = hazardStatements();
    ASSERT_GE(hz.size(), 3) << hz.join("\n").toStdString();
    EXPECT_EQ(hz[0], "Update \"CO01DATA\".\"U4ITHZD\" SET HZDS1 = 'LINE1 LINE2 LINE3 X Y', HZDS2 = "
                     "' ', HZDS3 = ' ', "
                     "HZCLAS = 'FLAMMABLE' Where HZPROD = 'I1'");
    EXPECT_EQ(hz[1],
              "INSERT INTO \"CO01DATA\".\"U4ITHZD\" (HZPROD, HZDS1, HZDS2, HZDS3, HZCLAS, HZFACT, "
              "HZCRPD) "
              "VALUES('I2', 'LINE1 LINE2 LINE3 X Y', ' ', ' ', 'FLAMMABLE   ', 0.0, ' ')");
    EXPECT_TRUE(m_statements.contains("Update \"CO01DATA\".\"U4ITMMR\" SET IMASUB = '" +
                                      longEpa.left(20) + "' Where IMPROD = 'I1'"));
    EXPECT_EQ(
        trimmed(
            select("Select IMASUB from \"CO01DATA\".\"U4ITMMR\" Where IMPROD = 'I2'")->text(0, 0)),
        longEpa.left(20));
    auto row = select(
        "Select HZFACT, HZCRPD, HZREI, HZCLAS from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I2'");
    ASSERT_EQ(row->rowCount(), 1);
    EXPECT_EQ(row->number(0, 0), 0.0);
    EXPECT_EQ(row->text(0, 1), QString(10, ' '));
    // The hazard view holds the inserted row with its defaults and stands on it.
    EXPECT_EQ(m_session.hazardView.recordCount(), 2 + 1); // I1, I2, and I3 inserted too
    EXPECT_TRUE(m_counters.hazardFileWritten);
    // I3 has no item master row: its statement changes nothing and shows nothing.
    EXPECT_FALSE(m_ui.prompts.shown.join("\n").contains("Error updating item master"));
}

TEST_F(UpdateRunTest, InsertedHazardRowsAreReadOncePerRunAndHeldAsTheHostHoldsThem)
{
    // A site's own column with a default of its own, and more items to insert.
    TestHome::exec(m_lib, {"ALTER TABLE U4ITHZD ADD COLUMN HZSITE TEXT NOT NULL DEFAULT 'AB' "
                           "COLLATE RTRIM CHECK(length(rtrim(HZSITE)) <= 4)",
                           "INSERT INTO ZH_SYSCOLUMNS VALUES('U4ITHZD', 99, 'HZSITE', 'CHAR', 4, "
                           "0, 'Site', '', '')"});
    m_home.insert(m_lib, "U4CDMSXRF",
                  {{"I5", "PROD ONE", "P1", "ITEM FIVE **PROD ONE", "   ", 1.0},
                   {"I6", "PROD ONE", "P1", "ITEM SIX **PROD ONE", "   ", 1.0}});
    SilentConnect ui;
    ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "PLAC", "LINE ONE"});
    QTemporaryDir dir;
    const QString log = dir.filePath("run.sql");
    SqlLog::setPath(log);
    run();
    SqlLog::setPath({});
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList reads =
        QString::fromUtf8(file.readAll())
            .split('\n')
            .filter(QRegularExpression("^Select .*HZPROD = ",
                                       QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(reads.size(), 1) << reads.join("\n").toStdString();
    const auto host =
        select("Select * from \"CO01DATA\".\"U4ITHZD\" Where HZPROD <> 'I1' Order by HZPROD");
    ASSERT_EQ(host->rowCount(), 4); // I2, I3, I5, I6
    const auto view = m_session.hazardView.table();
    for (int r = 0; r < host->rowCount(); ++r) {
        const int v = m_session.hazardView.rowOfKey({host->text(r, 0)});
        ASSERT_GE(v, 0) << r;
        for (int c = 0; c < host->fieldCount(); ++c)
            EXPECT_EQ(
                view->storedValue(v, view->fieldIndex(host->fields()[size_t(c)].name)).toString(),
                host->storedValue(r, c).toString())
                << trimmed(host->text(r, 0)).toStdString() << " "
                << host->fields()[size_t(c)].name.toStdString();
    }
}

TEST_F(UpdateRunTest, CompletionPassAndSummary)
{
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "", "T"});
    run();
    ASSERT_FALSE(m_ui.prompts.shown.isEmpty());
    // Five cross references; the pass reaches I1 (twice, handled once), I2
    // and I3 with the list's values, once each: the completion pass only
    // takes I9, whose product has no DOT row. Every count is of rows of the
    // whole run: I2 and I3 added to the hazard file, I1 changed; the EPA
    // number of I1 and I2 (I3 has no item master row).
    EXPECT_EQ(m_ui.prompts.shown.last(), "DOT Records\n  Added - 0\n  Updated - 1\nHazard file "
                                         "Records:\n  Added - 2\n  Updated - 1\n"
                                         "Item master Records:\n  Updated - 2\n"
                                         "Items not updated 'I9            ',");
    EXPECT_EQ(m_ui.statuses.last(), "AS400 CDMS data has been updated");
    EXPECT_TRUE(m_ui.events.contains("progress:Updating Zelvaro CDMS D.O.T Table:1"));
    EXPECT_EQ(m_session.xrefView.indexFields(), QStringList({"CXCDMSPID", "CXAGITEM"}));
}

TEST_F(UpdateRunTest, RefusedInsertMarksTheRowAndAProductWithoutXrefsTouchesOnlyTheDotTable)
{
    m_home.insert(m_lib, "U4CDMSXRF", {{"I4", "P4", "P4", "ITEM FOUR **P4", "   ", 1.0}});
    m_home.insert(m_lib, "U4ITHZD", {{"I4", "KEEP 1", "KEEP 2", "KEEP 3", "KEEPCLASS", 0.0, " "}});
    SilentConnect ui;
    ASSERT_TRUE(m_session.connect(Settings(m_home.file("INVSIG.INI")), ui));
    // The name is too long for CDNAME, so the host refuses the insert.
    addRow({"P4", QString(50, 'N'), "c4", "4-4", "m4", "", "T4"});
    addRow({"P5", "PROD FIVE", "c5", "5-5", "m5", "", "T5"});
    run();
    // The marker goes to the row's first empty cell: a full row stays as
    // it is. It never reaches the hazard file.
    EXPECT_EQ(m_list.cell(1, DotList::Placard), " ");
    EXPECT_EQ(m_list.cell(1, DotList::DotText), "T4");
    EXPECT_TRUE(m_statements.filter("U4VITEM").isEmpty()) << m_statements.join("\n").toStdString();
    EXPECT_EQ(
        trimmed(select("Select HZDS1, HZCLAS from \"CO01DATA\".\"U4ITHZD\" Where HZPROD = 'I4'")
                    ->text(0, 1)),
        "KEEPCLASS");
    EXPECT_EQ(m_statements.filter("P5").size(), 1); // the insert only
    EXPECT_EQ(
        select("Select CDITEM from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P5'")->rowCount(), 1);
    EXPECT_TRUE(m_ui.prompts.shown.last().endsWith("\nProducts not written 'P4',"))
        << m_ui.prompts.shown.last().toStdString();
}

TEST_F(UpdateRunTest, AwkwardValuesAreWrittenExactly)
{
    const QString name = QString::fromUtf8("O'NEIL; DROP TABLE x; -- 100% \"Ä\" AND 1=1");
    const QString text = QString::fromUtf8("Ünïcode ") + QString(992, 'Z');
    addRow({"P1", "PROD ONE", "c", "1-1", "m", "", text});
    addRow({"PX", name, name, name.left(35), name, "", "short"});
    run();
    auto t = select(
        "Select CDNAME, CDCNAME, CDEPA# from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'PX'");
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(trimmed(t->text(0, 0)), name);
    EXPECT_EQ(trimmed(t->text(0, 1)), name);
    EXPECT_EQ(trimmed(t->text(0, 2)), name.left(35));
    // The DOT table refuses the 1,000 characters: the list's text drives no
    // hazard update; the completion pass writes the item from the DOT row,
    // which still agrees with the host.
    EXPECT_EQ(hazardStatements().first(),
              "Update \"CO01DATA\".\"U4ITHZD\" SET HZDS1 = 'OLD TEXT', HZDS2 = ' ', HZDS3 = ' ', "
              "HZCLAS = 'OLDPLAC' Where HZPROD = 'I1'");
    EXPECT_TRUE(m_ui.prompts.shown.last().endsWith("\nProducts not written 'P1',"));
    EXPECT_EQ(trimmed(select("Select CDDOTTXT from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'P1'")
                          ->text(0, 0)),
              "OLD TEXT");
    EXPECT_EQ(select("Select count(*) from \"CO01DATA\".\"U4ITMMR\"")->value(0, 0).toInt(), 3);
}

TEST_F(UpdateRunTest, EachLinkedItemComparesWithAndWritesItsOwnItemMasterRow)
{
    // Item numbers that sort close together (prefixes, case, a leading
    // blank in the link), one already holding the EPA number, one linked
    // but not in the item master, and two not linked at all.
    struct Item {
        const char* number;
        const char* epa; // in the item master before the run
        const char* linkedAs;
    } const items[] = {{"100", "1-100", " 100"},   {"1000", "1-1000", "1000"},
                       {"100A", "1-100A", "100A"}, {"a10", "1-a10", "a10"},
                       {"Z", "9-9", "Z"},          {"10", "1-10", nullptr},
                       {"A10", "1-A10", nullptr}};
    std::vector<QVariantList> master, links;
    for (const Item& i : items) {
        master.push_back({i.number, "ITEM", 10, 100, i.epa, ""});
        if (i.linkedAs) links.push_back({i.linkedAs, "PROD ONE", "P1", "LINKED", "   ", 1.0});
    }
    links.push_back({"NOPE", "PROD ONE", "P1", "NOT IN THE MASTER", "   ", 1.0});
    m_home.insert(m_lib, "U4ITMMR", master);
    m_home.insert(m_lib, "U4CDMSXRF", links);
    addRow({"P1", "PROD ONE", "c", "9-9", "MAKER", "FLAMMABLE", "TEXT"});
    run();
    const QStringList writes = m_statements.filter("U4ITMMR");
    const MemoryView& view = m_session.itemNumberView;
    const int epaCol = view.fieldIndex("IMASUB");
    for (const Item& i : items) {
        const QString number = QString::fromLatin1(i.number);
        const bool linked = i.linkedAs != nullptr;
        const QString expected = linked ? "9-9" : QString::fromLatin1(i.epa);
        const std::string name = i.number;
        // The host, the view and the statements agree, item by item.
        EXPECT_EQ(trimmed(select("Select IMASUB from \"CO01DATA\".\"U4ITMMR\" Where IMPROD = '" +
                                 number + "'")
                              ->text(0, 0)),
                  expected)
            << name;
        const int row = view.rowOfKey({padToWidth(number, view.fieldWidth("IMPROD"))});
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(trimmed(view.table()->text(row, epaCol)), expected) << name;
        const bool written = linked && QString::fromLatin1(i.epa) != "9-9";
        EXPECT_EQ(writes.filter("Where IMPROD = '" + number + "'").size(), written ? 1 : 0) << name;
    }
}

TEST(UpdateRunFailure, ClosedViewsEndTheRunWithAMessageAndTheWindowUsable)
{
    TestHome home;
    HostTables session;
    DotList list;
    UpdateCounters counters;
    RecordingRunUi ui;
    UpdateRun(session, list, counters).run(ui);
    ASSERT_EQ(ui.prompts.shown.size(), 1);
    EXPECT_EQ(ui.prompts.shown[0],
              "The update run stopped: the host is not connected; connect to the host (File, "
              "Refresh Tables) and try again");
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ui.events.last(), "tabs-on");
}

} // namespace
