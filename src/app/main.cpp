#include "common/BatchPrompter.h"
#include "common/CommandLine.h"
#include "common/ConsoleOutput.h"
#include "common/Platform.h"
#include "common/RunClock.h"
#include "common/StopRequest.h"
#include "gui/MainWindow.h"
#include "gui/QtPrompter.h"
#include "host/HostLister.h"
#include "host/ListingCommands.h"
#include "host/SignOnGuard.h"
#include "host/SqlLog.h"
#include "settings/Settings.h"
#include "sources/cdms/CdmsAutomation.h"
#include "update/RunHistory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QSessionManager>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <memory>

using namespace zelvaro;

namespace {

// Standard output or error as the program writes them (console::print: a
// Windows console in UTF-16, anything else in UTF-8).
struct Say {
    console::Stream stream;
    template <typename T> Say& operator<<(const T& value)
    {
        QString text;
        QTextStream s(&text);
        s << value;
        s.flush();
        console::print(stream, text);
        return *this;
    }
    Say& operator<<(QTextStream& (*manipulator)(QTextStream&))
    {
        QString text;
        QTextStream s(&text);
        manipulator(s);
        console::print(stream, text);
        return *this;
    }
    void flush() {}
};

// The offscreen platform reports window operations it cannot do; in the
// batch run those notes are noise.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Nor has an unattended run a session's runtime folder (the service sets
    // one; cron does not): Qt's note about it is no news.
    // Nor does a window that is never shown care for its DPI (a Windows
    // platform without per-monitor awareness, Wine's, says it cannot).
    if (text.startsWith(QLatin1String("This plugin does not support")) ||
        text.contains(QLatin1String("XDG_RUNTIME_DIR not set")) ||
        text.startsWith(QLatin1String("SetProcessDpiAwarenessContext")))
        return;
    console::printLine(console::Stream::Err, qFormatLogMessage(type, context, text));
}

// The help, naming this platform's default home.
QString usage()
{
    return CommandLine::usage(QDir::toNativeSeparators(Settings::defaultHome()));
}

} // namespace

// The exit status of a batch run: a signal's 128 + its number, 3 when
// another run held the home, 4 when the home could not take the lock, 1
// after a failure shown or a write refused, else 0.
int batchStatus(const MainWindow& form, const BatchPrompter& batch)
{
    // A run recorded ends as its history line says, whatever comes after.
    if (const auto recorded = form.recordedStatus()) return *recorded;
    if (StopRequest::signal() != 0) return 128 + StopRequest::signal();
    if (form.updateRefusedBusy()) return 3;
    if (form.updateHadNoLock()) return 4;
    return batch.failed() || form.updateHadRefusedWrites() || form.updateRecordFailed() ? 1 : 0;
}

// The batch run's end: its record is written; what it printed goes out
// while a reader takes it (ten seconds at most, not after a stop signal),
// then the process ends with the status its record gives.
int endBatch(int status)
{
    // A run a signal ended still says its last lines (two seconds for a
    // reader); otherwise a signal ends the wait at once.
    const bool stoppedAlready = StopRequest::signal() != 0;
    const bool drained = stoppedAlready
                             ? console::drain(2000)
                             : console::drain(10000, [] { return StopRequest::signal() != 0; });
    if (!drained) std::_Exit(status);
    return status;
}

int main(int argc, char** argv)
{
    RunClock::start();
    StopRequest::installHandlers();
    const CommandLine cmd = CommandLine::parse(platform::commandLineArguments(argc, argv));
    Say out{console::Stream::Out};
    Say err{console::Stream::Err};
    if (!cmd.error.isEmpty()) {
        err << "zelvaro-hazmat: " << cmd.error << "\n\n" << usage();
        return 2;
    }
    if (cmd.help) {
        out << usage();
        return 0;
    }
    if (cmd.version) {
        out << "zelvaro-hazmat " << ZELVARO_VERSION << Qt::endl;
        return 0;
    }
    if (cmd.history >= 0) {
        const RunHistory history;
        const RunHistory::Listing listing = history.readLast(cmd.history);
        for (const QString& note : listing.notes)
            err << "zelvaro-hazmat: " << note << Qt::endl;
        if (!listing.error.isEmpty()) {
            err << "zelvaro-hazmat: " << listing.error << Qt::endl;
            return 1;
        }
        if (listing.records.empty()) {
            out << "No update run recorded in " << QDir::toNativeSeparators(history.path())
                << Qt::endl;
            return 0;
        }
        out << RunHistory::table(listing.records);
        out.flush();
        return 0;
    }
    if (cmd.cdmsMembers) {
        out << cdmsautomation::describeMembers();
        return 0;
    }
    if (cmd.listFieldsGiven && HostLister::recordFormat(cmd.listFields).isEmpty()) {
        err << "zelvaro-hazmat: --list-fields takes one of the tables U4ITMMR, U4ITHZD, U4FLC, "
               "U4DEPT, U4CDMSDOT, U4CDMSXRF\n\n"
            << usage();
        return 2;
    }
    if (cmd.listLibraries || cmd.listFieldsGiven) {
        // A check of the host from a terminal: the results on standard
        // output, reports (as in batch mode) on standard error.
        QCoreApplication app(argc, argv);
        BatchPrompter batch(stderr);
        const QStringList lines =
            cmd.listLibraries ? listHostLibraries(batch) : listHostFields(cmd.listFields, batch);
        for (const QString& line : lines)
            out << line << '\n';
        out.flush();
        return batch.failed() ? 1 : 0;
    }
    if (cmd.batch && !cmd.unattended()) {
        err << "zelvaro-hazmat: --batch runs the unattended job: give UPDATE as the first "
               "argument\n\n"
            << usage();
        return 2;
    }
    // A window needs a display; cron and ssh sessions have none.
    if (QByteArray why; !cmd.batch && !platform::canShowWindows(&why)) {
        err << "zelvaro-hazmat: " << why << ": use UPDATE --batch for unattended runs\n";
        return 2;
    }
    // Without a display the batch run still builds its window, never shown.
    if (cmd.batch) {
        if (const QByteArray p = platform::batchPlatform(); !p.isEmpty())
            qputenv("QT_QPA_PLATFORM", p);
        qInstallMessageHandler(quietOffscreen);
        platform::keepMemoryOutOfCrashFiles();
    }
    if (!cmd.sqlLog.isEmpty()) {
        SqlLog::setPath(cmd.sqlLog);
        if (const QString why = SqlLog::open(); !why.isEmpty()) {
            err << "zelvaro-hazmat: " << why << "\n";
            return 1;
        }
    }
    if (!cmd.log.isEmpty()) {
        // Relative to the home in force (the nightly task's nightly.log).
        // (A path of its own is taken as given: joining it would ask the home
        // for a drive letter, which a home on Wine's root has not.)
        const QString path = QDir::isRelativePath(cmd.log)
                                 ? QDir(Settings::homeDir()).absoluteFilePath(cmd.log)
                                 : QDir::cleanPath(cmd.log);
        if (QString why; !console::logTo(path, &why)) {
            err << "zelvaro-hazmat: " << why << "\n";
            return 1;
        }
    }
    // From here what a batch run prints never makes it wait: a reader that
    // stalls holds neither its lock nor its record (each return drains it).
    if (cmd.batch) console::startWriter();
    // An installer asks for the window and the unattended run to end first.
    platform::announceRunning();
    // A password the host called wrong is not tried again by a run nobody
    // watches: three nights would disable the profile.
    SignOnGuard::setUnattended(cmd.unattended());
    // The home is shared by a group: what the program creates there stays
    // writable for the group.
    platform::shareCreatedFilesWithGroup();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvaro-hazmat"));
    // The installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.zelvaro.hazmat"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.zelvaro.hazmat")));
    QApplication::setApplicationVersion(QStringLiteral(ZELVARO_VERSION));
    // The user's session ends (log-off, shutdown) while the window runs: an
    // update stops at its next statement as on a stop signal.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager&) { StopRequest::set(SIGTERM); });

    BatchPrompter batch;
    QtPrompter dialogs;
    Prompter& prompter = cmd.batch ? static_cast<Prompter&>(batch) : dialogs;
    MainWindow form(prompter, cmd.arguments);
    form.setDryRun(cmd.dryRun);
    dialogs.setParent(&form);
    if (cmd.batch) {
        form.setBatchMode(true);
        QObject::connect(&form, &MainWindow::unattendedRunFinished, &app, [&] {
            qCInfo(lcTiming).noquote() << RunClock::split();
            form.close();
            app.exit(batchStatus(form, batch));
        });
    }
    // A signal between operations ends the program at once; during one, the
    // update run stops at its next statement boundary and the program ends
    // when the operation has. A message waiting there for OK (a summary
    // nobody reads at night) would hold it for good: it is closed, as Escape
    // would close it.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [&] {
        if (StopRequest::signal() == 0) return;
        if (form.operationRunning()) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        form.close();
        app.exit(cmd.batch ? batchStatus(form, batch) : 128 + StopRequest::signal());
    });
    stopWatch.start(100);
    // The unattended job holds the home from its first step: a second run
    // started meanwhile is refused at once, before it signs on.
    if (cmd.batch && !form.takeUnattendedLock()) return endBatch(batchStatus(form, batch));
    form.adoptLegacySettings();
    form.connectHost();
    if (cmd.batch) {
        // No window at all: the show steps run by themselves and start the run.
        form.guarded([&] { form.prepareShow(); });
    } else {
        form.show();
    }
    const int status = app.exec();
    return cmd.batch ? endBatch(status) : status;
}
