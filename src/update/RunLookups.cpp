/*
 * Wraps an Agrian lookup with per-run limits: fetch adds each call's time to the time spent and
 * counts unreachable answers in a row. It calls stop on a refused address, the third unreachable
 * answer in a row or a spent budget, checked in that order, so one reason is given. store only
 * passes on whether a failure was shown.
 */
#include "update/RunLookups.h"

#include "common/Prompter.h"

#include <QElapsedTimer>

namespace zelvaro {

namespace {
long lookupBudgetSeconds()
{
    bool ok = false;
    // A value that is not a number, or is not above zero, gives the default of 30 * 60 = 1800
    // seconds.
    const long s = qEnvironmentVariable("ZELVARO_AGRIAN_BUDGET_S").toLong(&ok);
    return ok && s > 0 ? s : 30 * 60;
}
} // namespace

RunLookups::RunLookups(AgrianLookup* lookup, Prompter& prompter)
    : m_lookup(lookup), m_prompter(prompter), m_budget(lookupBudgetSeconds())
{
}

AgrianLookup::Outcome RunLookups::fetch(const QString& id, int row)
{
    QElapsedTimer clock;
    clock.start();
    const AgrianLookup::Outcome o = m_lookup->fetch(id, row);
    // These are milliseconds, and the budget is checked only after a call, so the last lookup may
    // run past it.
    m_spent += clock.elapsed();
    if (o.failureShown) m_failureShown = true;
    // Any answer that was reached resets the count.
    m_unreachableInARow = o.unreachable ? m_unreachableInARow + 1 : 0;
    if (o.stopLookups)
        stop(QStringLiteral("the service's address is refused"));
    else if (m_unreachableInARow >= UnreachableLimit)
        stop(
            QStringLiteral("the service did not answer %1 lookups in a row").arg(UnreachableLimit));
    else if (m_spent >= m_budget * 1000)
        stop(QStringLiteral("the lookups took the run's whole budget of %1 s "
                            "(ZELVARO_AGRIAN_BUDGET_S)")
                 .arg(m_budget));
    return o;
}

AgrianLookup::Outcome RunLookups::store(const QString& key)
{
    const AgrianLookup::Outcome o = m_lookup->store(key);
    if (o.failureShown) m_failureShown = true;
    return o;
}

void RunLookups::stop(const QString& why)
{
    m_stopped = true;
    m_failureShown = true;
    m_prompter.failure(
        QStringLiteral("Agrian lookups stopped: %1. The items not looked up keep their "
                       "hazard lines (or get those of the DOT table); the next run looks "
                       "them up again.")
            .arg(why));
}

} // namespace zelvaro
