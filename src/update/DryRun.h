#pragma once

#include "update/UpdateRun.h"

#include <QString>

namespace zelvaro {

class AgrianRequest;
class DotList;
class HostTables;
class RunLock;
class RunUi;

// A dry run: everything an update run does, written nowhere that counts.
// The real run's code decides, not a second copy of its rules: under the
// home's run lock, the tables the run reads and writes are read from the
// host again and copied, with the host's column widths and the constraints
// its catalog states, into an embedded library of a private temporary home
// (zelvaro-dry-run-<pid>-… in the temporary folder; those of dry runs that
// are gone are removed first), and the same UpdateRun runs there over a
// copy of the DOT list (Agrian lookups included: they only read the
// service). Its change report is the plan: <home>/changes/<start>-dry-run.csv.
// Nothing is written to the host, INVSIG.INI (no download date, no password
// migration) or the run history. A copy that cannot be made or written (the
// scratch folder full) gives no plan.
class DryRun {
public:
    DryRun(HostTables& real, const DotList& list);

    // `request`: the Agrian service in Agrian mode (null: no lookups).
    UpdateRun::Outcome run(RunUi& ui, AgrianRequest* request);
    // The run uses a lock its caller took before connecting.
    void setHeldLock(RunLock* lock) { m_heldLock = lock; }

    // Removes the temporary copies of dry runs whose process is gone (a
    // copy holds INVSIG.INI with the host password).
    static void removeLeftovers();
    const UpdateRun::Report& report() const { return m_report; }
    // The Agrian lookups it made and the seconds they took in all.
    int lookupCount() const { return m_lookups; }
    double lookupSeconds() const { return m_lookupSeconds; }

    // What a copy cannot foresee, said at the end of every dry run.
    static QString limitsText();

private:
    HostTables& m_real;
    const DotList& m_list;
    RunLock* m_heldLock = nullptr;
    UpdateRun::Report m_report;
    int m_lookups = 0;
    double m_lookupSeconds = 0;
};

} // namespace zelvaro
