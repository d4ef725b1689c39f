#pragma once

#include "sources/agrian/AgrianLookup.h"

#include <QString>

namespace zelvaro {

class Prompter;

// The Agrian lookups of one update run: each product once, and none after
// the service failed 3 times in a row at the connection level, after a
// failure every further lookup would meet too, or after the run's budget for
// lookups (ZELVARO_AGRIAN_BUDGET_S, default 30 minutes) is spent. Stopping is
// said once, through the prompter.
class RunLookups {
public:
    // `lookup` null: the run has no lookups (CDMS mode).
    RunLookups(AgrianLookup* lookup, Prompter& prompter);

    bool installed() const { return m_lookup != nullptr; }
    bool available() const { return m_lookup && !m_stopped; }
    bool failureShown() const { return m_failureShown; }

    AgrianLookup::Outcome fetch(const QString& id, int row);
    AgrianLookup::Outcome store(const QString& key);

private:
    static constexpr int UnreachableLimit = 3;
    void stop(const QString& why);

    AgrianLookup* m_lookup;
    Prompter& m_prompter;
    const long m_budget;
    qint64 m_spent = 0; // ms
    int m_unreachableInARow = 0;
    bool m_stopped = false;
    bool m_failureShown = false;
};

} // namespace zelvaro
