#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program does differently by platform as it starts: the few
// process-wide settings, kept here so that main() has no platform branches.
namespace zelvaro::platform {

// Whether a window can be shown at all; false with the reason in `why` (a
// Linux session without a display: cron, ssh). Windows always has one.
bool canShowWindows(QByteArray* why);

// The Qt platform the batch run builds its never-shown window on:
// "offscreen" where there may be no display; empty on Windows, whose own
// platform works in every session and has the system's fonts.
QByteArray batchPlatform();

// Files the program creates in a shared home stay writable for the home's
// group (a setgid folder on Linux: the umask). On Windows the home's ACL,
// inherited, decides.
void shareCreatedFilesWithGroup();

// The program's arguments, argv[0] first, as the user typed them: on
// Windows from the wide command line (argv is in the ANSI code page, which
// loses a path's "Ł"), elsewhere argv as the locale decodes it.
QStringList commandLineArguments(int argc, char** argv);

// Sets an environment variable of this process to the text whole (on
// Windows through the wide API: Qt's takes the ANSI code page).
void setEnvironmentVariable(const char* name, const QString& value);

// The batch run's memory (the host password in it) is never written to a
// crash file: no core dump (Linux), no error report or dump (Windows).
void keepMemoryOutOfCrashFiles();

// Whether `folder` is shared by a group whose files its users must read
// (Linux: the folder's group is set for what is made in it, setgid; on
// Windows its access list decides, and this is false).
bool folderSharedWithGroup(const QString& folder);

// The guide installed with the program, to read without a network: on
// Windows README.txt beside the program, elsewhere the package's README in
// its documentation folder.
QString localGuidePath();
// The guide as a command's help names it: the man page, or on Windows the
// README.txt installed beside the program.
QString guideName();

// A help text written with $ZELVARO_HOME/... paths, as this platform's shell
// writes them (on Windows %ZELVARO_HOME%\...).
QString forThisShell(QString text);

// Tells installers that a copy of the program runs: on Windows a named mutex
// every session sees ("Global\ZelvaroHazmatRunning"), held until the process
// ends; nothing elsewhere (a package upgrade leaves a running copy as it is).
void announceRunning();

// Whether `folder` exists but this user may not enter it (Linux: no search
// permission, as for a user not yet in the home's group; Windows: listing
// it is denied), which hides the files in it.
bool folderClosedToUser(const QString& folder);

// What a user refused by the home's access should do, to follow a message
// naming the folder: on Windows join the installer's group, elsewhere the
// home's group; either counts from the next sign-in.
QString homeAccessAdvice();

} // namespace zelvaro::platform
