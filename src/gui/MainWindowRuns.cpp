#include "gui/MainWindow.h"

#include "common/ChangeReport.h"
#include "common/ConsoleOutput.h"
#include "common/Prompter.h"
#include "common/StopRequest.h"
#include "gui/ConnectStatusWindow.h"
#include "gui/DataGrid.h"
#include "gui/DotListGrid.h"
#include "settings/Settings.h"
#include "sources/agrian/AgrianLookup.h"
#include "sources/agrian/AgrianRequest.h"
#include "sources/cdms/CdmsRetrieval.h"
#include "update/DryRun.h"
#include "update/RunHistory.h"
#include "update/RunLock.h"
#include "update/UpdateRun.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextStream>
#include <utility>

// The main window's update runs and what they leave: the run history, the
// change reports, and the preview that writes nothing; and what a run asks
// of the window (the DOT list's view, the progress window and its Cancel).

namespace zelvaro {

void MainWindow::adoptLegacySettings(const QStringList& places)
{
    QString older;
    const QString legacy = Settings::findLegacy(places, &older);
    const QString home = Settings::homeDir();
    if (legacy.isEmpty() || QFileInfo::exists(Settings::defaultPath())) return;
    const QString from = QDir::toNativeSeparators(legacy);
    const QString to = QDir::toNativeSeparators(home);
    const QString which = older.isEmpty()
                              ? QString()
                              : QStringLiteral(" (the newer of it and %1, which is not used)")
                                    .arg(QDir::toNativeSeparators(older));
    if (m_dryRun) {
        // A preview writes no settings: it reads the old file where it is.
        Settings::readOnlyFrom(legacy);
        m_prompter.message(QStringLiteral("The preview reads the settings of the earlier program "
                                          "from %1%2, read only: %3 has none, and an update run "
                                          "would copy them there first.")
                               .arg(from, which, to));
        return;
    }
    if (!m_batch &&
        !m_prompter.confirm(QStringLiteral("The settings of the earlier program are in %1%3, and "
                                           "%2 has none yet. Copy them there? (%1 is left as it "
                                           "is.)")
                                .arg(from, to, which)))
        return;
    QString error;
    if (Settings::adoptLegacy(legacy, home, &error))
        m_prompter.message(QStringLiteral("The settings of the earlier program were copied from "
                                          "%1%3 into %2; %1 is left as it is.")
                               .arg(from, to, which));
    else
        m_prompter.failure(error);
}

QString MainWindow::cdmsSourceWords() const
{
    // With the components that ran, when a retrieval ran.
    const QString kind = m_cdms->componentsKind();
    return kind.isEmpty() ? QStringLiteral("CDMS") : QStringLiteral("CDMS (%1)").arg(kind);
}

void MainWindow::recordRefusedStart(const QDateTime& started, const QString& reason)
{
    RunRecord r;
    r.started = started;
    r.ended = QDateTime::currentDateTime();
    r.startedBy = m_batch ? QStringLiteral("batch") : QStringLiteral("unattended");
    r.source = agrianMode() ? QStringLiteral("Agrian") : cdmsSourceWords();
    r.result = QStringLiteral("stopped: ") + reason;
    QString error;
    if (!RunHistory().append(r, &error)) {
        m_recordFailed = true;
        m_prompter.failure(error);
    }
}

bool MainWindow::takeUnattendedLock()
{
    m_runLock = std::make_unique<RunLock>(Settings::homeDir());
    UpdateRun::Report report;
    UpdateRun::Outcome refused = UpdateRun::Outcome::Done;
    if (UpdateRun::takeLock(*m_runLock, m_prompter, report, &refused)) return true;
    m_runLock.reset();
    m_lastUpdate = refused;
    m_lastDryRun = m_dryRun;
    // The refused start is recorded as a run would be; a home that cannot
    // take the lock cannot take a history line either.
    if (!m_dryRun && refused == UpdateRun::Outcome::Busy)
        recordRefusedStart(QDateTime::currentDateTime(), report.stopReason);
    return false;
}

void MainWindow::recordRun(const QDateTime& started, const QString& startedBy, int failuresBefore)
{
    const UpdateRun::Report& report = m_update->lastReport();
    RunRecord r;
    r.started = started;
    r.ended = QDateTime::currentDateTime();
    r.startedBy = startedBy;
    r.source = agrianMode() ? QStringLiteral("Agrian") : cdmsSourceWords();
    r.dotAdded = report.dotAdded;
    r.dotUpdated = report.dotUpdated;
    r.hazardAdded = report.hazardAdded;
    r.hazardUpdated = report.hazardUpdated;
    r.itemsNotUpdated = report.itemsNotUpdated;
    r.changedRows = report.changedRows;
    // Named also when it could not be finished: the unfinished file a later
    // run finds is then this run's, recorded already.
    r.report =
        report.reportPath.isEmpty() ? report.reportName : QFileInfo(report.reportPath).fileName();
    // As the batch run's exit status: 1 after any failure shown, write
    // refused, or a change report that could not be kept.
    const bool failed = m_countingPrompter.failures() > failuresBefore ||
                        report.writesRefused > 0 || !report.reportError.isEmpty();
    r.result = m_lastUpdate == UpdateRun::Outcome::Done
                   ? QStringLiteral("exit %1").arg(failed ? 1 : 0)
                   : QStringLiteral("stopped: ") + report.stopReason;
    if (report.writesRefused > 0)
        r.result +=
            report.writesRefused == 1
                ? QStringLiteral("; 1 write refused by the host")
                : QStringLiteral("; %1 writes refused by the host").arg(report.writesRefused);
    if (!report.reportError.isEmpty() && !r.result.contains(report.reportError))
        r.result += QStringLiteral("; no change report: ") + report.reportError;
    m_recordFailed = !report.reportError.isEmpty();
    m_runRecorded = true;
    QString error;
    // The run's work is done, its record is not: said, and the batch run
    // ends with 1.
    if (!RunHistory().append(r, &error)) {
        m_recordFailed = true;
        // Said once the run has let go of its lock (a box may wait all night).
        m_pendingFailures << error;
        return;
    }
    // The status the line gives is the batch run's exit status.
    const int signal = StopRequest::signal();
    m_recordedStatus = m_lastUpdate == UpdateRun::Outcome::Done     ? (failed ? 1 : 0)
                       : m_lastUpdate == UpdateRun::Outcome::Busy   ? 3
                       : m_lastUpdate == UpdateRun::Outcome::NoLock ? 4
                       : signal != 0                                ? 128 + signal
                                                                    : 1;
}

bool MainWindow::updateHadRefusedWrites() const
{
    if (m_lastDryRun) return m_lastDryRefused > 0;
    return m_update && m_update->lastReport().writesRefused > 0;
}

void MainWindow::showRunHistory()
{
    const RunHistory::Listing listing = RunHistory().readLast(-1);
    if (!listing.error.isEmpty()) {
        m_prompter.failure(listing.error);
        return;
    }
    std::vector<QStringList> rows;
    for (auto it = listing.records.rbegin(); it != listing.records.rend(); ++it)
        rows.push_back(RunHistory::friendlyCells(*it));
    const int chosen =
        m_prompter.showTable(QStringLiteral("Run history"), RunHistory::columnTitles(), rows,
                             QStringLiteral("Change report"));
    if (chosen >= 0 && chosen < int(listing.records.size()))
        showReportOf(listing.records[listing.records.size() - 1 - size_t(chosen)]);
}

void MainWindow::showReportOf(const RunRecord& run)
{
    if (run.report.isEmpty()) {
        m_prompter.message(QStringLiteral("The run of %1 has no change report.")
                               .arg(run.started.toString(Qt::ISODate)));
        return;
    }
    const QString path =
        QDir(QDir(Settings::homeDir()).filePath(QStringLiteral("changes"))).filePath(run.report);
    std::vector<ChangeReport::Change> changes;
    QString error;
    if (!ChangeReport::read(path, &changes, &error)) {
        m_prompter.failure(error);
        return;
    }
    m_prompter.showChanges(
        QStringLiteral("Change report %1 (%2 rows changed)").arg(run.report).arg(run.changedRows),
        changes, path);
}

void MainWindow::showChangeReport()
{
    const RunHistory::Listing listing = RunHistory().readLast(-1);
    if (!listing.error.isEmpty()) {
        m_prompter.failure(listing.error);
        return;
    }
    for (auto it = listing.records.rbegin(); it != listing.records.rend(); ++it) {
        if (!it->report.isEmpty()) {
            showReportOf(*it);
            return;
        }
    }
    m_prompter.message(QStringLiteral("No update run with a change report is recorded."));
}

UpdateRun::Outcome MainWindow::updateOnce(const QDateTime& started, const QString& startedBy,
                                          int failuresBefore)
{
    const int lookups = m_agrianLookup->lookupCount();
    const double lookupSeconds = m_agrianLookup->lookupSeconds();
    const double serviceSeconds = m_agrianRequest->totalSeconds();
    m_lastDryRun = false;
    m_recordFailed = false;
    m_runRecorded = false;
    m_update->setHeldLock(m_runLock.get());
    m_update->setRecorder([&](const UpdateRun::Report&, UpdateRun::Outcome outcome) {
        m_lastUpdate = outcome;
        recordRun(started, startedBy, failuresBefore);
    });
    m_lastUpdate = m_update->run(*this);
    m_update->setRecorder({});
    m_update->setHeldLock(nullptr);
    for (const QString& failure : std::exchange(m_pendingFailures, {}))
        m_prompter.failure(failure);
    // A run refused before it began (another run, no lock) is recorded here.
    if (!m_runRecorded) recordRun(started, startedBy, failuresBefore);
    const UpdateRun::Outcome outcome = m_lastUpdate;
    printLookups(m_agrianLookup->lookupCount() - lookups,
                 m_agrianLookup->lookupSeconds() - lookupSeconds,
                 m_agrianRequest->totalSeconds() - serviceSeconds);
    return outcome;
}

void MainWindow::printLookups(int count, double seconds, double serviceSeconds) const
{
    // What the service cost this run, for the night's log.
    if (!m_batch || count <= 0) return;
    console::printLine(console::Stream::Out,
                       QStringLiteral("Agrian lookups: %1, %2 s waiting on the service, "
                                      "%3 s own work")
                           .arg(count)
                           .arg(serviceSeconds, 0, 'f', 3)
                           .arg(seconds - serviceSeconds, 0, 'f', 3));
}

void MainWindow::previewUpdate()
{
    DryRun dry(m_session, m_dotList);
    dry.setHeldLock(m_runLock.get());
    const double serviceSeconds = m_agrianRequest->totalSeconds();
    m_lastUpdate = dry.run(*this, agrianMode() ? m_agrianRequest.get() : nullptr);
    printLookups(dry.lookupCount(), dry.lookupSeconds(),
                 m_agrianRequest->totalSeconds() - serviceSeconds);
    m_lastDryRun = true;
    m_lastDryRefused = dry.report().writesRefused;
    const UpdateRun::Report& report = dry.report();
    const QString ending = QStringLiteral("Preview: nothing was written to the host.");
    if (report.reportPath.isEmpty()) {
        // A preview that failed said so, once; the window adds no second box.
        if (!report.cancelled && !report.stopReason.isEmpty() && !m_batch) return;
        m_prompter.message(
            (report.cancelled ? QStringLiteral("The preview was cancelled: no plan was written.\n")
             : report.stopReason.isEmpty()
                 ? QString()
                 : QStringLiteral("The preview stopped: no plan was written.\n")) +
            ending);
        return;
    }
    if (!m_batch) {
        std::vector<ChangeReport::Change> changes;
        QString error;
        // A large plan takes a moment to read and lay out: shown.
        openProgress(QStringLiteral("Preview: opening the plan"), 0);
        setProgress(
            0, QStringLiteral("Reading %1...").arg(QDir::toNativeSeparators(report.reportPath)));
        const bool read = ChangeReport::read(report.reportPath, &changes, &error);
        closeProgress();
        if (read)
            m_prompter.showChanges(
                QStringLiteral("Preview: %1 rows (%2 columns) would change (DOT records "
                               "added %3, updated %4; hazard file records added %5, "
                               "updated %6; item master records updated %7)")
                    .arg(report.changedRows)
                    .arg(report.changedColumns)
                    .arg(report.dotAdded)
                    .arg(report.dotUpdated)
                    .arg(report.hazardAdded)
                    .arg(report.hazardUpdated)
                    .arg(report.itemsUpdated),
                changes, report.reportPath);
        else
            m_prompter.failure(error);
    }
    m_prompter.message(DryRun::limitsText() + QStringLiteral("\nPreview report: ") +
                       QDir::toNativeSeparators(report.reportPath) + QStringLiteral("\n") + ending);
}

void MainWindow::dotListChanged()
{
    m_dotListGrid->reload();
}

void MainWindow::dotListRowChanged(int row)
{
    if (m_batch) return; // never shown; its model reads the list as it is
    m_dotListGrid->listRowChanged(row);
}

void MainWindow::showDotListRow(int row)
{
    if (m_batch) return;
    // Scrolled when the list is next painted; the row in force then wins.
    const bool pending = m_dotListTopRow >= 0;
    m_dotListTopRow = row;
    if (pending) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dotListGrid->scrollToListRow(m_dotListTopRow);
            m_dotListTopRow = -1;
        },
        Qt::QueuedConnection);
}

void MainWindow::fitDotListColumns(int fieldCount)
{
    for (int i = 1; i < fieldCount && i < DotList::Columns; ++i)
        m_dotListGrid->setColumnWidth(i, m_dotTableGrid->columnWidth(i));
}

void MainWindow::openProgress(const QString& caption, int maximum)
{
    if (m_batch) return;
    m_progress = std::make_unique<ConnectStatusWindow>();
    m_progress->setCaption(caption);
    m_progress->setProgressRange(0, maximum);
    m_progress->setProgressPosition(0);
    m_progress->showNow();
}

void MainWindow::setProgress(int position, const QString& text)
{
    if (!m_progress) return;
    m_progress->setProgressPosition(position);
    if (text.isNull()) return;
    // The status bar names what the progress window names, painted with it:
    // the two never show different products.
    const bool painted = m_progress->setStatus(text);
    if (m_panels[1]->text() == text) {
        if (painted)
            m_panels[1]->repaint();
        else
            m_panels[1]->update();
    }
}

void MainWindow::closeProgress()
{
    m_progress.reset();
}

void MainWindow::allowCancel()
{
    if (!m_progress) return;
    // Modal from now on: it is hidden and shown again to take effect.
    m_progress->hide();
    m_progress->setCancellable(true);
    m_progress->showNow();
}

bool MainWindow::cancelRequested()
{
    return m_progress && m_progress->cancelRequested();
}

} // namespace zelvaro
