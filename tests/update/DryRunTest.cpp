// A dry run's plan is the next run's report, also where the host's tables
// differ from the ERP's layout: a column that refuses NULL and has no
// default, a table without a unique key holding a duplicate row, NULL and
// over-long values. Nothing of the home but the plan is written.
#include "update/DryRun.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/RecordingRunUi.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"
#include "update/UpdateRun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Reads the whole file at path. When it cannot be opened, a fixed marker string is returned
// instead, so a failed EXPECT_EQ prints that marker rather than empty bytes.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The hazard file made again by another program's rules, holding I1 and I9.
QStringList rebuiltHazardFile(const QString& columns, const QString& extraColumn = {})
{
    // With extraColumn "HZNEW", the column list gains ", HZNEW" and each row gains ", 'x'". The
    // first insert then reads "(HZPROD, HZDS1, HZCLAS, HZNEW) VALUES ('I1', 'OLD', 'CLASS 3',
    // 'x')".
    const QString extraName = extraColumn.isEmpty() ? QString() : ", " + extraColumn;
    const QString extraValue = extraColumn.isEmpty() ? QString() : ", 'x'";
    // The statements run in order through TestHome::exec: the table is dropped, made again with
    // exactly the given columns, and refilled. The I9 row names no HZCLAS, so it takes that
    // column's default.
    return {"DROP TABLE U4ITHZD", "CREATE TABLE U4ITHZD (" + columns + ")",
            "INSERT INTO U4ITHZD (HZPROD, HZDS1, HZCLAS" + extraName +
                ") VALUES ('I1', 'OLD', "
                "'CLASS 3'" +
                extraValue + ")",
            "INSERT INTO U4ITHZD (HZPROD, HZDS1" + extraName + ") VALUES ('I9', 'OTHER'" +
                extraValue + ")"};
}

// Every column refuses NULL but has a default, and no column is a key. The cases append to this
// list to change only the one rule they test.
const QString HazardColumns = "HZPROD TEXT NOT NULL DEFAULT '', HZDS1 TEXT NOT NULL DEFAULT '', "
                              "HZDS2 TEXT NOT NULL DEFAULT '', HZDS3 TEXT NOT NULL DEFAULT '', "
                              "HZCLAS TEXT NOT NULL DEFAULT '', HZFACT REAL NOT NULL DEFAULT 0, "
                              "HZCRPD TEXT NOT NULL DEFAULT ''";
// The same two rows as rebuiltHazardFile, without the drop and create. This lets a case keep the
// hazard table exactly as TestHome made it.
const QStringList StandardHazardRows{
    "INSERT INTO U4ITHZD (HZPROD, HZDS1, HZCLAS) VALUES ('I1', 'OLD', 'CLASS 3')",
    "INSERT INTO U4ITHZD (HZPROD, HZDS1) VALUES ('I9', 'OTHER')"};

// For each host layout, a dry run and then a real run go over the same session and list. The plan
// file must equal the real run's report byte for byte, and the refused-write counts must match.
// This holds only because the dry run changes nothing the real run reads.
TEST(DryRun, ThePlanIsTheRunsReportWhereverTheHostsRulesDiffer)
{
    // First case: HZNEW refuses NULL and has no default, so any hazard insert that leaves it out
    // is refused. Second: I9 appears twice with no key to stop it. Third: U4ITMMR is rebuilt by
    // CREATE TABLE AS SELECT, which in SQLite drops its constraints and defaults, then given a
    // NULL and an over-long IMASUB.
    const struct {
        const char* name;
        QStringList alter;
        bool refusals; // the run (and so the plan) meets refused writes
    } cases[] = {
        {"a NOT NULL column without a default",
         rebuiltHazardFile(HazardColumns + ", HZNEW TEXT NOT NULL", "HZNEW"), true},
        {"no unique key and a duplicate row",
         rebuiltHazardFile(HazardColumns) +
             QStringList{"INSERT INTO U4ITHZD (HZPROD, HZDS1) VALUES ('I9', 'DUPLICATE')"},
         false},
        {"NULL and over-long values",
         StandardHazardRows +
             QStringList{"CREATE TABLE IM2 AS SELECT * FROM U4ITMMR", "DROP TABLE U4ITMMR",
                         "ALTER TABLE IM2 RENAME TO U4ITMMR",
                         "UPDATE U4ITMMR SET IMASUB = NULL WHERE IMPROD = 'I1'",
                         "UPDATE U4ITMMR SET IMASUB = '1-1 AND MUCH MORE THAN TWENTY' WHERE "
                         "IMPROD = 'I2'"},
         false},
    };
    // Each case builds a fresh home, library and session, so no case sees another's writes.
    for (const auto& c : cases) {
        // The variable is set for this iteration only and is restored when the iteration ends.
        ScopedEnv driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
        TestHome home;
        const QString lib = home.createLibrary();
        home.writeSettings();
        home.insert(lib, "U4ITMMR",
                    {{"I1", "ITEM ONE", 10, 100, "", ""},
                     {"I2", "ITEM TWO", 10, 100, "", ""},
                     {"I3", "ITEM THREE", 10, 100, "", ""}});
        // P1's stored text "OLD" differs from the list's "NEW TEXT", so both runs have a change to
        // report.
        home.insert(lib, "U4CDMSDOT", {{"P1", "PROD ONE", "c", "1-1", "m", "CLASS 3", "OLD"}});
        // I1 to I3 all link to P1, so the run reaches every item in the item master.
        home.insert(lib, "U4CDMSXRF",
                    {{"I1", "PROD ONE", "P1", "I1", "   ", 1.0},
                     {"I2", "PROD ONE", "P1", "I2", "   ", 1.0},
                     {"I3", "PROD ONE", "P1", "I3", "   ", 1.0}});
        // The host is altered before the session connects, so the session reads the altered
        // layout.
        TestHome::exec(lib, c.alter);
        HostTables session;
        SilentConnect connect;
        ASSERT_TRUE(session.connect(Settings(home.file("INVSIG.INI")), connect)) << c.name;
        DotList list;
        // The list row is filled in DotList order: row number, product ID, name, common name, EPA
        // number, maker, placard, DOT text.
        const int n = list.addProduct();
        for (const QString& cell :
             {QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("PROD ONE"),
              QStringLiteral("c"), QStringLiteral("1-1"), QStringLiteral("m"),
              QStringLiteral("CLASS 3"), QStringLiteral("NEW TEXT")})
            list.append(n, cell);

        RecordingRunUi ui;
        DryRun dry(session, list);
        // The prompts shown are printed with the case name when the dry run does not end Done.
        ASSERT_EQ(dry.run(ui, nullptr), UpdateRun::Outcome::Done)
            << c.name << " " << ui.prompts.shown.join("\n").toStdString();
        const QString plan = dry.report().reportPath;
        ASSERT_FALSE(plan.isEmpty()) << c.name;

        // The real run uses the same session and list right after the dry run. Any write the dry
        // run made would change what the real run finds and reports.
        UpdateCounters counters;
        UpdateRun update(session, list, counters);
        ASSERT_EQ(update.run(ui), UpdateRun::Outcome::Done) << c.name;
        EXPECT_EQ(contents(plan), contents(update.lastReport().reportPath)) << c.name;
        EXPECT_EQ(dry.report().writesRefused, update.lastReport().writesRefused) << c.name;
        // Only the NOT NULL case meets refused writes. The duplicate row and the bad values are
        // reported without refusals.
        EXPECT_EQ(update.lastReport().writesRefused > 0, c.refusals) << c.name;
        // Every case still changes at least one row.
        EXPECT_GT(update.lastReport().changedRows, 0) << c.name;
        // Views are closed and the connection dropped before home leaves scope at the end of the
        // iteration.
        session.closeViews();
        session.connection.disconnect();
    }
}

} // namespace
