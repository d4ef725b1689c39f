#pragma once

#include "common/ChangeReport.h"
#include "common/Prompter.h"
#include "update/HazardUpdate.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zelvaro {

class AgrianLookup;
class DotList;
class HostTables;
class RunLock;
class RunLookups;
class RunUi;

// "&Update Zelvaro": writes every DOT list product into U4CDMSDOT, gives
// every cross-referenced item its product's EPA number and hazard lines,
// reloads the DOT table, runs the completion pass for the cross references
// the pass did not reach, and shows the summary.
//
// What it says is what it did. It holds the home's run lock from its start;
// it compares with the tables as the host holds them after its source was
// read (in Agrian mode after every product's lookup: each linked product is
// asked once, lookups stop after 3 unanswered in a row or the run's budget,
// ZELVARO_AGRIAN_BUDGET_S); every count it shows is of rows of its change
// report, which it writes as it goes. No item's lines are blanked because a
// source gave nothing: a product without DOT text is not written and a DOT
// row without text writes no item. An item linked to several products gets
// the values of its last product in cross-reference order, once. The
// download date advances only after a complete retrieval and lookups
// without a failure.
class UpdateRun {
public:
    UpdateRun(HostTables& session, DotList& dotList, UpdateCounters& counters);

    // The Agrian lookups of the run (Agrian mode only); without one, nothing
    // is looked up.
    void setAgrianLookup(AgrianLookup* lookup) { m_agrian = lookup; }

    enum class Outcome {
        Done,    // the summary was shown
        Stopped, // a failure ended the run (shown)
        Busy,    // another run holds the home's lock (shown); nothing was done
        NoLock   // the home cannot take the lock (shown); nothing was done
    };
    Outcome run(RunUi& ui);

    // An item the run did not bring up to date, and why.
    struct NotUpdated {
        QString item; // as the cross reference holds it
        QString reason;
    };
    // What the last run did, for the summary, the run history and the exit
    // status. Counts are rows of the change report by table and kind.
    struct Report {
        int dotAdded = 0;
        int dotUpdated = 0;
        int hazardAdded = 0;
        int hazardUpdated = 0;
        int itemsUpdated = 0;    // item master rows changed
        int itemsNotUpdated = 0; // items named under "Items not updated"
        int writesRefused = 0;   // rows the host refused or that changed nothing
        int changedRows = 0;     // rows the run changed or added
        int changedColumns = 0;  // report lines that change a value
        QString reportPath;      // its change report (empty when none was written)
        QString reportName;      // the name it takes under changes/ (also when it failed)
        QString reportError;     // why the change report could not be written
        std::vector<NotUpdated> notUpdated;
        std::vector<NotUpdated> productsNotWritten; // product IDs, and why
        QStringList
            linkedTwice;     // items (as the cross reference holds them) linked to several products
        QStringList textCut; // items whose hazard text did not fit
        // What the summary names them by: an item's description and a
        // product's name, by trimmed item number or product ID.
        QHash<QString, QString> itemNames;
        QHash<QString, QString> productNames;
        QString stopReason;     // why a stopped or refused run ended
        bool cancelled = false; // the user's Cancel ended it
    };
    const Report& lastReport() const { return m_report; }

    // Takes the home's run lock for a run or a dry run. When a run is in
    // progress or the home cannot take the lock: false, the message shown,
    // the stop reason in `report` and the outcome (Busy, NoLock) in `*refused`.
    static bool takeLock(RunLock& lock, Prompter& prompter, Report& report, Outcome* refused);
    // The run uses a lock its caller took (before connecting), and lets it
    // go as its own: before the summary waits for OK.
    void setHeldLock(RunLock* lock) { m_heldLock = lock; }
    // Writes the run's history line. Called once a run (not a preview) has
    // ended, before its report takes its final name, before the lock is let
    // go and before anything is shown: a run that changed the host is
    // always recorded, whatever happens after (a kill, a reader that never
    // reads). The report's path is the name it is about to take.
    void setRecorder(std::function<void(const Report&, Outcome)> recorder)
    {
        m_recorder = std::move(recorder);
    }

    // Where the change report goes (default: the home's changes/), and
    // whether it is a dry run's plan (<start>-dry-run.csv).
    void setReportFolder(const QString& folder, bool dryRun)
    {
        m_reportFolder = folder;
        m_dryRun = dryRun;
    }
    // The start the report is named by, when the run began before run()
    // (a dry run's copy); otherwise run() takes its own.
    void setReportStart(const QDateTime& start) { m_reportStart = start; }
    // The tables are a private copy nobody else writes (a dry run's): they
    // are not read again at the start.
    void setPrivateTables(bool on) { m_privateTables = on; }

    // The summary text shown at the end of a run: the counts, then the
    // items not updated and the lists that are not empty (a preview's
    // first says that nothing was written).
    static QString summaryText(const Report& report, bool preview = false);
    // The same lists as rows of a table: what, and why.
    static std::vector<Prompter::SummaryRow> summaryRows(const Report& report);
    // A list row the source could not resolve: the names library found
    // nothing beyond the name, or (CDMS) the product has no DOT text.
    static bool isUnresolved(const DotList& list, int row, bool agrianMode);
    // Why a list row's text may not be written (characters the source could
    // not decode, control characters other than tab and line breaks);
    // empty when it may.
    static QString unreadableText(const DotList& list, int row);

private:
    // The descriptions and names of the items and products the report names.
    void nameWhatTheSummaryNames();
    struct Tally;
    // Ends the run (an Error) when a signal asked to stop.
    // Between statements: a signal or the user's Cancel ends the run here.
    void stopIfAsked();
    void lookUpProducts(RunUi& ui, RunLookups& lookups, Tally& tally);
    void planLinks(Tally& tally);
    void passOverList(RunUi& ui, HazardUpdate& hazard, RunLookups& lookups, Tally& tally);
    void reloadDotTable(RunUi& ui);
    void completionPass(HazardUpdate& hazard, Tally& tally);
    void noteItem(Tally& tally, HazardUpdate& hazard, const QString& item,
                  HazardUpdate::Outcome outcome);

    HostTables& m_session;
    DotList& m_list;
    UpdateCounters& m_counters;
    AgrianLookup* m_agrian = nullptr;
    RunLock* m_heldLock = nullptr;
    std::function<void(const Report&, Outcome)> m_recorder;
    ChangeReport* m_changes = nullptr; // the run's report while it runs
    Report m_report;
    QString m_reportFolder;
    bool m_dryRun = false;
    bool m_privateTables = false;
    RunUi* m_ui = nullptr;    // the run's window while it runs: its Cancel
    bool m_cancelled = false; // the user's Cancel ended the run
    QDateTime m_reportStart;
};

} // namespace zelvaro
