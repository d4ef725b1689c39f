#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace zelvaro {

class ChangeReport;
class HostTables;
class Prompter;
struct UpdateCounters;

// What the cross-reference tab asks of the window.
class XrefUi {
public:
    virtual ~XrefUi() = default;
    virtual Prompter& prompter() = 0;
    virtual void setAddEnabled(bool enabled) = 0;
    virtual bool addEnabled() const = 0;
    // Titles the link grid from the host's headings of U4CDMSXRF.
    virtual void titleXrefGrid() {}
    // Whether the link grid shows its current link: not while the current
    // item has no link of its own and the user has not picked one.
    virtual void showLink(bool /*shown*/) {}
    // The status line: what the last change did.
    virtual void setStatus(const QString& /*text*/) {}
};

// The "Update Cross Reference" tab: links items of the item master to
// products of the DOT table (U4CDMSXRF), writing the item's hazard record
// at once; deletes a link; follows the current item and link; positions the
// item and DOT views by typed text. Typed text never reaches SQL: every
// statement value is a literal of what the views hold. What an add or a
// delete changes on the host goes to the session's change report,
// changes/<start>-maintenance.csv (written at each change), and each gets
// a line in the run history.
class XrefMaintenance {
public:
    XrefMaintenance(HostTables& session, UpdateCounters& counters, XrefUi& ui);
    ~XrefMaintenance();

    // The Agrian lookup of one product by its ID (Agrian mode only); the
    // window installs the one the update run uses too.
    void setAgrianLookup(std::function<bool(const QString& productId)> lookup)
    {
        m_agrianLookup = std::move(lookup);
    }

    // Whether the link grid stands on a link of the current item.
    bool currentItemLinked() const;
    // Whether a link is shown as current: the current item's own, or one
    // the user picked in the link grid since.
    bool linkShown() const { return m_linkShown; }
    // The user picked a link (grid or navigator): it is the one shown.
    void chooseLink();
    // Why "Add" is off now, in words; empty when nothing in the tables
    // stands in its way (an add in progress).
    QString addBlockedReason() const;
    // "Add": links the current item to the current DOT row.
    void add(bool agrianMode);
    // The delete button: asks, then removes the shown link only; with no
    // link shown it asks nothing.
    void deleteCurrent();
    // Reloads the links; the link shown is the current item's, if any.
    void refresh();
    // The item view moved: the link grid and the Add button follow.
    void followItem();
    // The link navigator moved: the hazard view follows the linked item.
    void followLink();
    // Typed text positions the item view (by description) or the DOT view
    // (by name) on the first row not below it.
    void positionItem(const QString& text);
    void positionDot(const QString& text);

    // The link name: item description and product name, cut to `width`.
    static QString linkName(const QString& description, const QString& productName, int width);

private:
    // The session's report, begun at its first change; attached to the
    // tables for one change at a time.
    ChangeReport& sessionReport();
    // Flushes what one change wrote and records it in the history.
    void recordChange(size_t firstLine, const QDateTime& started, const QString& what);

    HostTables& m_session;
    std::unique_ptr<ChangeReport> m_report;
    QDateTime m_sessionStart;
    UpdateCounters& m_counters;
    XrefUi& m_ui;
    std::function<bool(const QString&)> m_agrianLookup;
    bool m_linkShown = false;
};

} // namespace zelvaro
