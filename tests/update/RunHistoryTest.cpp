// The run history: one whole line per run, read back past malformed lines.
#include "update/RunHistory.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Builds a fixed record at a -06:00 offset that ends 125 seconds after it starts: 23:30:05 plus
// 2:05 is 23:32:10. The dotAdded argument tells records apart in listings.
RunRecord sample(int dotAdded = 3)
{
    RunRecord r;
    // A fixed offset of -21600 seconds, which formatLine writes as -06:00.
    const QTimeZone chicago(-6 * 3600);
    r.started = QDateTime(QDate(2026, 12, 9), QTime(23, 30, 5), chicago);
    r.ended = r.started.addSecs(125);
    r.startedBy = QStringLiteral("batch");
    r.source = QStringLiteral("Agrian");
    r.dotAdded = dotAdded;
    r.dotUpdated = 40;
    r.hazardAdded = 2;
    r.hazardUpdated = 37;
    r.itemsNotUpdated = 1;
    r.result = QStringLiteral("exit 0");
    return r;
}

// formatLine joins the twelve fields with tabs and ends the line with a newline. Each tab, CR or
// LF inside the result becomes one blank, so "host\ttables" becomes "host tables" and "\r\n"
// becomes two blanks.
TEST(RunHistory, ALineHoldsItsFieldsWithLocalOffsetsAndReadsBack)
{
    RunRecord r = sample();
    r.changedRows = 79;
    r.report = QStringLiteral("20261209-233005.csv");
    r.result = QStringLiteral("stopped: the host\ttables are not open\r\n(CO01DATA)");
    const QByteArray line = RunHistory::formatLine(r);
    EXPECT_EQ(
        line,
        "2026-12-09T23:30:05-06:00\t2026-12-09T23:32:10-06:00\tbatch\tAgrian\t3\t40\t2\t37\t1\t"
        "79\t20261209-233005.csv\tstopped: the host tables are not open  (CO01DATA)\n");
    // A line written before the change report (ten fields) reads too.
    const auto old = RunHistory::parseLine("2026-12-09T23:30:05-06:00\t2026-12-09T23:32:10-06:"
                                           "00\tbatch\tCDMS\t1\t2\t3\t4\t5\texit 0\n");
    // A ten-field line parses with changedRows 0 and an empty report; its last field is still the
    // result.
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->changedRows, 0);
    EXPECT_EQ(old->report, "");
    EXPECT_EQ(old->result, "exit 0");
    const auto back = RunHistory::parseLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->started, r.started);
    // The parsed start keeps the offset written in the line and is not converted to local time.
    EXPECT_EQ(back->started.offsetFromUtc(), -6 * 3600);
    EXPECT_EQ(back->hazardUpdated, 37);
    EXPECT_EQ(back->changedRows, 79);
    EXPECT_EQ(back->report, "20261209-233005.csv");
    EXPECT_EQ(back->result, "stopped: the host tables are not open  (CO01DATA)");
}

TEST(RunHistory, MalformedLinesAreSkippedWithANote)
{
    const QByteArray good = RunHistory::formatLine(sample());
    // Each entry is a line parseLine must reject. One drops the result field and its tab, leaving
    // eleven fields. Others replace the start with a word, give a count a minus sign, or keep the
    // last tab with nothing after it.
    const struct {
        const char* name;
        QByteArray line;
    } bad[] = {
        {"nine fields", good.left(good.lastIndexOf('\t')) + "\n"},
        {"a date that is none", QByteArray(good).replace("2026-12-09T23:30:05", "yesterday")},
        {"a negative count", QByteArray(good).replace("\t40\t", "\t-40\t")},
        {"no result", good.left(good.lastIndexOf('\t') + 1) + "\n"},
        {"plain text", "half a line"},
    };
    TestHome home;
    QFile file(home.file("history.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RunHistory::formatLine(sample(1)));
    for (const auto& b : bad) {
        EXPECT_FALSE(RunHistory::parseLine(b.line).has_value()) << b.name;
        file.write(b.line.endsWith('\n') ? b.line : b.line + "\n");
    }
    file.write(RunHistory::formatLine(sample(2)));
    file.write(RunHistory::formatLine(sample(3)));
    file.close();

    const RunHistory history(home.file("history.log"));
    // Only the last two records come back, yet there is one note for each of the five bad lines
    // before them, so the notes cover the whole file.
    const RunHistory::Listing last2 = history.readLast(2);
    ASSERT_EQ(last2.records.size(), 2u);
    EXPECT_EQ(last2.records[0].dotAdded, 2);
    EXPECT_EQ(last2.records[1].dotAdded, 3);
    ASSERT_EQ(last2.notes.size(), qsizetype(std::size(bad)));
    EXPECT_TRUE(last2.notes[0].endsWith("line 2: not a run record, skipped"))
        << last2.notes[0].toStdString();
    // A count of -1 returns every record: the three good lines.
    EXPECT_EQ(history.readLast(-1).records.size(), 3u);
    // A file that does not exist is reported through exists rather than as an empty history.
    EXPECT_FALSE(RunHistory(home.file("none.log")).readLast(5).exists);

    const QStringList table = RunHistory::table(last2.records).split('\n', Qt::SkipEmptyParts);
    // One heading line plus one line per record.
    ASSERT_EQ(table.size(), 3);
    EXPECT_TRUE(table[0].startsWith("Started "));
    EXPECT_EQ(table[1].size(), table[2].size()); // columns aligned
}

// A child process appends the same record in a loop and is killed at varying moments. Afterwards
// the file must hold only whole lines, and a new append must still start on a line of its own.
TEST(RunHistory, AWriterKilledMidRunLeavesOnlyWholeLines)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "kills a writer made with fork(), which Windows has not (the lock file that "
                    "serves Windows is taken over as in RunLock)";
#else
    TestHome home;
    const QString path = home.file("history.log");
    RunRecord r = sample();
    r.result =
        QStringLiteral("stopped: ") + QString(3990, QLatin1Char('x')); // always across a page
    for (int round = 0; round < 30; ++round) {
        // Each child appends forever and never leaves the if block; only the kill ends it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const RunHistory history(path);
            for (;;)
                history.append(r);
        }
        // The delay grows 397 microseconds per round: 300 in the first round, 11813 in the
        // thirtieth.
        usleep(useconds_t(300 + 397 * round)); // killed at a different point each round
        // SIGKILL gives the child no chance to finish a line. waitpid reaps it before the next
        // round forks.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // The next run's line follows whole lines only.
    RunRecord next = sample(77);
    ASSERT_TRUE(RunHistory(path).append(next));
    const RunHistory::Listing all = RunHistory(path).readLast(-1);
    // No notes means no torn line was read back.
    EXPECT_TRUE(all.notes.isEmpty()) << all.notes.join("\n").toStdString();
    // More than one record means the children finished some lines before being killed.
    ASSERT_GT(all.records.size(), 1u);
    EXPECT_EQ(all.records.back().dotAdded, 77);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file ends with a newline, so the next append starts a fresh line.
    EXPECT_TRUE(file.readAll().endsWith('\n'));
#endif
}

} // namespace

namespace {

// A run killed while it wrote its report leaves it unfinished; the next run
// (holding the lock, so no live run writes one) keeps it as interrupted and
// records the run. A dry run's leftover is no plan and goes.
TEST(RunHistory, AnUnfinishedReportIsKeptAsInterruptedAndRecorded)
{
    TestHome home;
    const QString changes = home.file("changes");
    ASSERT_TRUE(QDir().mkpath(changes));
    // Writes bytes to a file named name in the changes folder; the file closes when f leaves
    // scope.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(changes).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The report has a heading, three complete rows and one row cut mid-field. The run is counted
    // from the complete rows: I2 added gives hazardAdded 1, I1 changed gives hazardUpdated 1, and
    // three rows give changedRows 3.
    write("20261211-020509.unfinished.csv",
          "table,key,column,old,new,kind,cut\r\n"
          "U4ITHZD,I1,HZDS1,A,B,changed,\r\n"
          "U4ITHZD,I2,HZPROD,,I2,added,\r\n"
          "U4ITMMR,I1,IMASUB,1,2,changed,\r\n"
          "U4ITMMR,I3,IMAS"); // cut by the kill
    // A dry run's unfinished plan has only its heading; it is deleted rather than kept.
    write("20261211-020000-dry-run.unfinished.csv", "table,key,column,old,new,kind,cut\r\n");
    const RunHistory history(home.file("history.log"));
    QString problem;
    // The return value counts the runs recorded: only the one real run.
    EXPECT_EQ(history.recordInterruptedRuns(changes, &problem), 1);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // ".unfinished.csv" becomes "-interrupted.csv", and the dry run's leftover is gone.
    EXPECT_EQ(QDir(changes).entryList(QDir::Files),
              QStringList({"20261211-020509-interrupted.csv"}));
    const auto listing = history.readLast(-1);
    ASSERT_EQ(listing.records.size(), 1u);
    const RunRecord& r = listing.records[0];
    // The start comes from the stamp in the file name, read as local time.
    EXPECT_EQ(r.started, QDateTime(QDate(2026, 12, 11), QTime(2, 5, 9)));
    EXPECT_EQ(r.hazardAdded, 1);
    EXPECT_EQ(r.hazardUpdated, 1);
    EXPECT_EQ(r.changedRows, 3);
    EXPECT_EQ(r.report, "20261211-020509-interrupted.csv");
    EXPECT_TRUE(r.result.startsWith("interrupted: ")) << r.result.toStdString();
    // Once kept, it is not recorded again.
    EXPECT_EQ(history.recordInterruptedRuns(changes, &problem), 0);
}

} // namespace

namespace {

// friendlyCells puts the result in words in cell 11. "exit 0" becomes "OK", "exit 1" becomes
// "Failed (1)", and "stopped:" is capitalised; any text after the code is kept.
TEST(RunHistory, TheWindowShowsLocalTimesAndResultsInWords)
{
    const struct {
        const char* result;
        const char* shown;
    } cases[] = {
        {"exit 0", "OK"},
        {"exit 1; 2 writes refused by the host", "Failed (1); 2 writes refused by the host"},
        {"stopped: stopped by signal", "Stopped: stopped by signal"}};
    for (const auto& c : cases) {
        RunRecord r = sample();
        r.result = QString::fromLatin1(c.result);
        const QStringList cells = RunHistory::friendlyCells(r);
        EXPECT_EQ(cells[11], QString::fromLatin1(c.shown));
        // The -06:00 start is shown converted to this machine's time zone, not in the offset it
        // was written with.
        EXPECT_EQ(cells[0], r.started.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    }
}

} // namespace
