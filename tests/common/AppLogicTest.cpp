/*
 * Checks the program's small helpers against temporary folders and fixed inputs: cleaning old
 * files by name pattern and age, the data folder under a home, command-line parsing, the stamped
 * and trimmed nightly log, and reading version strings from an executable. Each test builds its
 * own files with touch or QFile, calls the helper once or a few times, and reads the result back
 * from the file system. The tests share no state, and each QTemporaryDir is removed when its test
 * ends.
 */
#include "common/AppInfo.h"
#include "common/CommandLine.h"
#include "common/Error.h"
#include "common/OldFiles.h"
#include "common/RunLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <utime.h>

using namespace zelvaro;

namespace {

// Creates or truncates the file with one byte, then sets its access and modification times to the
// given moment in whole seconds; the times are set last because the write would otherwise move the
// modification time to now.
void touch(const QString& path, const QDateTime& when)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    utimbuf t{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    utime(path.toLocal8Bit().constData(), &t);
}

TEST(deleteOldFiles, DeletesMatchingFilesStrictlyOlderThanTheDays)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const QString d = dir.path() + "/";
    // Ten days and 23 hours is kept, while eleven days (next line) is deleted with a limit of 10,
    // so part of a day does not make a file older than the limit.
    touch(d + "Agrian.xml", now.addSecs(-(10 * 86400 + 23 * 3600)));
    touch(d + "Agrian123.xml", now.addDays(-11));
    // Neither this name nor Other.xml matches Agrian*.xml as a whole name, so age alone does not
    // get them deleted.
    touch(d + "Agrian.xml.bak", now.addDays(-30));
    touch(d + "Other.xml", now.addDays(-30));
    // A folder whose name matches the pattern must still be a folder after the cleanup.
    QDir().mkpath(d + "AgrianOld.xml");
    deleteOldFiles(d + "Agrian*.xml", 10, now);
    EXPECT_TRUE(QFile::exists(d + "Agrian.xml"));
    EXPECT_FALSE(QFile::exists(d + "Agrian123.xml"));
    EXPECT_TRUE(QFile::exists(d + "Agrian.xml.bak"));
    EXPECT_TRUE(QFile::exists(d + "Other.xml"));
    EXPECT_TRUE(QFileInfo(d + "AgrianOld.xml").isDir());
    // A folder reached through a symbolic link is not cleaned.
    QTemporaryDir target;
    touch(target.path() + "/Agrian1.xml", now.addDays(-30));
    // Data in the cleaned folder is a symbolic link to another temporary folder that holds a
    // 30-day-old match.
    ASSERT_TRUE(QFile::link(target.path(), d + "Data"));
    deleteOldFiles(d + "Data/Agrian*.xml", 10, now);
    EXPECT_TRUE(QFile::exists(target.path() + "/Agrian1.xml"));
    // A missing folder or one that is a file: silent.
    deleteOldFiles(d + "missing/Agrian*.xml", 10, now);
    // Neither call may throw, and the test checks nothing else; here Other.xml is a file standing
    // where a folder is named.
    deleteOldFiles(d + "Other.xml/Agrian*.xml", 10, now);
}

TEST(DataFolder, IsCreatedWhenMissingButNeverAHome)
{
    QTemporaryDir dir;
    // With true, the Data folder is made under the home and its path is returned.
    const QString folder = dataFolder(dir.path(), true);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(folder, dir.path() + "/Data");
    // A home that is missing stays missing: nothing is half-created.
    const QString missing = dir.path() + "/no-home";
    // The path is still returned for a home that does not exist.
    EXPECT_EQ(dataFolder(missing, true), missing + "/Data");
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Cleaning only looks.
    QDir(folder).removeRecursively();
    // With false, the folder is not made: the path is returned and the folder stays gone.
    dataFolder(dir.path(), false);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(CommandLine, UpdateOnlyAsFirstArgumentAndOptionsDoNotCount)
{
    const struct {
        QStringList args;
        bool unattended;
        bool batch;
    } cases[] = {{{"p", "update"}, true, false},
                 {{"p", "--batch", "Update"}, true, true},
                 {{"p", "x", "UPDATE"}, false, false},
                 {{"p", "--sql-log", "f.sql", "UPDATE"}, true, false},
                 {{"p"}, false, false}};
    // In each case only UPDATE, in any letter case, as the first argument that is not an option
    // makes the run unattended; an option's value such as f.sql is skipped, while x before UPDATE
    // stops it.
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(cl.unattended(), c.unattended) << c.args.join(" ").toStdString();
        EXPECT_EQ(cl.batch, c.batch);
        EXPECT_TRUE(cl.error.isEmpty());
    }
    EXPECT_EQ(CommandLine::parse({"p", "--sql-log", "f.sql"}).sqlLog, "f.sql");
    // An unknown option and a --sql-log without its value each leave a non-empty error.
    EXPECT_FALSE(CommandLine::parse({"p", "--frobnicate"}).error.isEmpty());
    EXPECT_FALSE(CommandLine::parse({"p", "--sql-log"}).error.isEmpty());
    // A preview is of a run: never alone, never with a listing.
    EXPECT_TRUE(CommandLine::parse({"p", "UPDATE", "--batch", "--dry-run"}).dryRun);
    EXPECT_TRUE(CommandLine::parse({"p", "UPDATE", "--dry-run"}).error.isEmpty());
    EXPECT_FALSE(CommandLine::parse({"p", "--batch", "--dry-run"}).error.isEmpty());
    EXPECT_FALSE(CommandLine::parse({"p", "--dry-run", "--history"}).error.isEmpty());
    // The log keeps an unattended run's lines: with the window it would stay empty.
    EXPECT_EQ(CommandLine::parse({"p", "UPDATE", "--batch", "--log=n.log"}).log, "n.log");
    EXPECT_FALSE(CommandLine::parse({"p", "UPDATE", "--log", "n.log"}).error.isEmpty());
}

// The nightly log: each line stamped, a line printed in pieces stamped once;
// opening keeps the last 90 days and, of those, the last 1 MB from a line's
// beginning; lines of an earlier unstamped form are kept by size alone.
TEST(RunLog, StampsLinesAndKeepsTheLastNinetyDaysAndMegabyte)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(2, 30, 1));
    QTemporaryDir dir;
    const QString path = dir.filePath("nightly.log");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Seeded before opening: an unstamped line, a stamped line older than 90 days with its
        // continuation, a line exactly 90 days before now, and a last line with no line end.
        old.write("unstamped line of an earlier form\n"
                  "2026-09-01 02:30:00 too old\n"
                  "  its continuation\n"
                  "2026-09-15 02:30:00 ninety days ago\n"
                  "a line cut off by a kill");
    }
    RunLog log;
    QString error;
    ASSERT_TRUE(log.open(path, now, &error)) << error.toStdString();
    log.write("Retrieving the DOT list", now);
    log.write("...\nDOT Records\n", now.addSecs(1));
    log.write("C:\\Dane \u0141\u00f3d\u017a\n", now.addSecs(2));
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // Opening dropped everything before the 2026-09-15 line (90 days before 2026-12-14) and ended
    // the cut-off line. The first write had no line end, so the next piece continued that line
    // under the 02:30:01 stamp. The non-ASCII text is written as UTF-8.
    EXPECT_EQ(read.readAll().toStdString(), "2026-09-15 02:30:00 ninety days ago\n"
                                            "a line cut off by a kill\n"
                                            "2026-12-14 02:30:01 Retrieving the DOT list...\n"
                                            "2026-12-14 02:30:02 DOT Records\n"
                                            "2026-12-14 02:30:03 C:\\Dane \xc5\x81\xc3\xb3"
                                            "d\xc5\xba\n");

    QByteArray big = "unstamped\n";
    const QByteArray line = "2026-12-01 02:30:00 " + QByteArray(79, 'x') + "\n"; // 100 bytes
    // Each stamped line is a 20-byte stamp, 79 x characters and a line end; the text grows 5000
    // bytes past the limit, so trimming has to cut.
    while (big.size() < RunLog::MaxBytes + 5000)
        big += line;
    const QByteArray kept = RunLog::trimmed(big, now);
    EXPECT_LE(kept.size(), RunLog::MaxBytes);
    // What is kept lies within one line of the limit and starts with a stamp, so the cut falls at
    // the beginning of a line and the unstamped head is gone.
    EXPECT_GT(kept.size(), RunLog::MaxBytes - line.size());
    EXPECT_TRUE(kept.startsWith("2026-12-01 02:30:00 x")) << kept.left(40).toStdString();
    // A line one day old is returned unchanged.
    EXPECT_EQ(RunLog::trimmed("2026-12-13 02:30:00 kept\n", now), "2026-12-13 02:30:00 kept\n");
    // A file that cannot be made is said.
    EXPECT_FALSE(log.open(dir.filePath("no/such/folder/nightly.log"), now, &error));
    EXPECT_TRUE(error.contains("nightly.log cannot be written")) << error.toStdString();
}

TEST(AppInfo, ReadsTheStampedVersionStrings)
{
    AppInfo info;
    // The build-time path and version macros name the stamped application, and its description
    // string is read back as well.
    EXPECT_TRUE(readAppInfo(QStringLiteral(ZELVARO_APP_PATH), info));
    EXPECT_EQ(info.fileVersion, QStringLiteral(ZELVARO_APP_VERSION));
    EXPECT_EQ(info.fileDescription, "Zelvaro hazmat interface");
    // This test program carries no version section.
    EXPECT_TRUE(readAppInfo(QCoreApplication::applicationFilePath(), info));
    EXPECT_TRUE(info.fileVersion.isEmpty());
    EXPECT_TRUE(info.fileDescription.isEmpty());
    // A file that does not exist throws Error instead of returning false.
    EXPECT_THROW(readAppInfo("/nonexistent/program", info), Error);
}

} // namespace
