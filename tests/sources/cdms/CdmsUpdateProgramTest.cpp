/*
 * Starts CdmsUpdateProgram on a program that sleeps for a given number of seconds, then checks the
 * timing, the prompts and whether the window stayed responsive. On Windows the program is the
 * copied sleeper with its seconds in a side file; elsewhere it is a shell script. The tests cover
 * a normal wait, a missing program and an application that closes mid-wait.
 */
#include "sources/cdms/CdmsUpdateProgram.h"
#include "support/RecordingRunUi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// A stand-in update program that runs for `seconds`: a shell script, or on
// Windows a copy of the test sleeper program told its seconds in a file.
QString script(const QTemporaryDir& dir, int seconds)
{
#ifdef Q_OS_WIN
    const QString path = dir.filePath("CdUpExec.exe");
    QFile::copy(QStringLiteral(ZELVARO_TEST_SLEEPER), path);
    QFile f(dir.filePath("CdUpExec.seconds"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::number(seconds));
    return path;
#else
    const QString path = dir.filePath("CdUpExec");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The script ends with status 3, yet the test expects "CDMS Update Processed", so a nonzero
    // exit status is still reported as processed.
    f.write("#!/bin/sh\nsleep " + QByteArray::number(seconds) + "\nexit 3\n");
    f.close();
    // Without the owner execute bit, the script could not be started as a program.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
#endif
}

TEST(CdmsUpdateProgram, WaitsWithEventsProcessedThenReports)
{
    QTemporaryDir dir;
    RecordingRunUi ui;
    bool serviced = false;
    // This timer fires only if run keeps processing events while it waits. It records whether the
    // window was busy at 300 ms.
    QTimer::singleShot(300, [&] { serviced = ui.busy; });
    QElapsedTimer t;
    t.start();
    CdmsUpdateProgram(script(dir, 2)).run(ui, {});
    // Allows 100 ms of slack under the two-second sleep.
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_TRUE(serviced); // the window was answering while busy
    EXPECT_EQ(ui.prompts.shown, QStringList({"CDMS Update Processed"}));
    EXPECT_EQ(ui.events, QStringList({"beginBusy", "endBusy"}));
}

TEST(CdmsUpdateProgram, MissingProgramIsReported)
{
    RecordingRunUi ui;
    CdmsUpdateProgram("/nonexistent/CdUpExec").run(ui, {});
    // What failed, where and why: the path and the system's reason.
    ASSERT_EQ(ui.prompts.shown.size(), 1);
    const QStringList lines = ui.prompts.shown[0].split('\n');
    ASSERT_EQ(lines.size(), 2) << ui.prompts.shown[0].toStdString();
    EXPECT_EQ(lines[0], "Error starting CDMS Update!");
    EXPECT_TRUE(lines[1].startsWith(QDir::toNativeSeparators("/nonexistent/CdUpExec") + ": "))
        << lines[1].toStdString();
    // Text must follow the path, which is the system's reason for the failure.
    EXPECT_GT(lines[1].size(), QString("/nonexistent/CdUpExec: ").size());
    EXPECT_EQ(ui.events, QStringList({"beginBusy", "endBusy"}));
}

TEST(CdmsUpdateProgram, ClosingTheApplicationEndsTheWait)
{
    QTemporaryDir dir;
    RecordingRunUi ui;
    bool closing = false;
    QTimer::singleShot(200, [&] { closing = true; });
    QElapsedTimer t;
    t.start();
    // The closing check turns true after 200 ms, so the wait ends long before the program's 30
    // seconds. The run still reports the update as processed.
    CdmsUpdateProgram(script(dir, 30)).run(ui, [&] { return closing; });
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(ui.prompts.shown, QStringList({"CDMS Update Processed"}));
}

} // namespace
