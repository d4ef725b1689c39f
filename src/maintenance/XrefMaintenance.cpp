/*
 * Runs the cross-reference tab's changes against the host. add inserts one U4CDMSXRF row for the
 * current item and DOT product, after an optional Agrian lookup, then has HazardUpdate write the
 * item's hazard record; deleteCurrent removes the shown link once the user confirms. Both write
 * into one change report per object, begun on first use by sessionReport; recordChange flushes it
 * and appends a run-history line. m_linkShown is shared by refresh, followItem, chooseLink and
 * deleteCurrent, and only a shown link can be deleted.
 */
#include "maintenance/XrefMaintenance.h"

#include "common/ChangeReport.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "update/HazardUpdate.h"
#include "update/RunHistory.h"

#include <QDir>
#include <QFileInfo>

namespace zelvaro {

namespace {
// Column names as the item, DOT and link views hold them, used for reads and key lookups below.
const QString ItemNumber = QStringLiteral("IMPROD");
const QString ItemDescription = QStringLiteral("IMDESC");
const QString ProductName = QStringLiteral("CDNAME");
const QString ProductId = QStringLiteral("CDITEM");
const QString LinkItem = QStringLiteral("CXAGITEM");
const QString LinkProductName = QStringLiteral("CXCDMSID");
const QString LinkProductId = QStringLiteral("CXCDMSPID");
} // namespace

// The session, counters and window are held by reference, so they must outlive this object.
XrefMaintenance::XrefMaintenance(HostTables& session, UpdateCounters& counters, XrefUi& ui)
    : m_session(session), m_counters(counters), m_ui(ui)
{
}

XrefMaintenance::~XrefMaintenance()
{
    // The report exists only once some change asked for it; with no change made there is nothing
    // to finish.
    if (m_report) m_report->finish(nullptr);
}

ChangeReport& XrefMaintenance::sessionReport()
{
    // Created lazily, so a session without changes leaves no report file; its name comes from the
    // session start, made unique in the changes folder by freeName.
    if (!m_report) {
        m_sessionStart = QDateTime::currentDateTime();
        m_report = std::make_unique<ChangeReport>();
        const QString folder = QDir(Settings::homeDir()).filePath(QStringLiteral("changes"));
        m_report->begin(
            folder,
            ChangeReport::freeName(folder, ChangeReport::maintenanceFileName(m_sessionStart)),
            nullptr, true);
    }
    return *m_report;
}

void XrefMaintenance::recordChange(size_t firstLine, const QDateTime& started, const QString& what)
{
    // Flushes first so the history line names a report that holds this change. The counts come
    // from the lines from firstLine on, split by table and kind: added and changed U4ITHZD rows,
    // and changed U4CDMSDOT rows.
    ChangeReport& report = sessionReport();
    QString error;
    const bool written = report.flush(&error);
    const std::vector<ChangeReport::Change> lines = report.changes(firstLine);
    RunRecord r;
    r.started = started;
    r.ended = QDateTime::currentDateTime();
    r.startedBy = QStringLiteral("maintenance");
    r.source = QStringLiteral("window");
    using K = ChangeReport::Kind;
    r.hazardAdded = ChangeReport::rowsOf(lines, QStringLiteral("U4ITHZD"), K::Added);
    r.hazardUpdated = ChangeReport::rowsOf(lines, QStringLiteral("U4ITHZD"), K::Changed);
    r.dotUpdated = ChangeReport::rowsOf(lines, QStringLiteral("U4CDMSDOT"), K::Changed);
    r.changedRows = ChangeReport::changedRowsOf(lines);
    r.report = QFileInfo(report.path()).fileName();
    r.result = QStringLiteral("exit 0; ") + what;
    // A failed flush still gets a history line; its result says why the report is missing.
    if (!written) {
        r.result += QStringLiteral("; no change report: ") + error;
        m_ui.prompter().failure(error);
    }
    if (!RunHistory().append(r, &error)) m_ui.prompter().failure(error);
}

QString XrefMaintenance::linkName(const QString& description, const QString& productName, int width)
{
    const QString name = trimmed(description) + QStringLiteral(" **") + trimmed(productName);
    return width > 0 && name.size() > width ? padToWidth(name, width) : name;
}

void XrefMaintenance::add(bool agrianMode)
{
    // Add goes off first. The refusals below turn it back on, but the two early returns before the
    // report is attached leave it off.
    m_ui.setAddEnabled(false);
    MemoryView& items = m_session.itemView;
    MemoryView& dot = m_session.dotView;
    if (!items.hasCurrent() || !dot.hasCurrent()) return;
    // The item and the product are taken once, here: later steps move views.
    const QString item = items.text(ItemNumber);
    const QString description = items.text(ItemDescription);
    const QString name = dot.text(ProductName);
    const QString id = dot.text(ProductId);
    if (trimmed(item).isEmpty() || trimmed(id).isEmpty()) return;

    // Everything the add changes on the host is recorded: the lookup's DOT
    // rows, the link, the item's EPA number and hazard lines.
    const QDateTime started = QDateTime::currentDateTime();
    ChangeReport& report = sessionReport();
    const size_t firstLine = report.lineCount();
    // Attaching the report lets the Agrian lookup and HazardUpdate record their own host writes
    // under this change.
    m_session.changeReport = &report;
    // Record's destructor runs on every exit after this point, including the returns and the catch
    // at the end. It detaches the report and writes a history line only if something was recorded.
    // A refused insert after a lookup that already wrote DOT rows is still recorded, with `what`
    // saying no link was added.
    struct Record {
        XrefMaintenance& self;
        ChangeReport& report;
        size_t first;
        QDateTime started;
        QString what;
        ~Record()
        {
            self.m_session.changeReport = nullptr;
            if (report.lineCount() > first) self.recordChange(first, started, what);
        }
    } record{*this, report, firstLine, started,
             QStringLiteral("cross reference added: item %1 to product %2 (%3)")
                 .arg(printable(trimmed(item)), printable(trimmed(name)), printable(trimmed(id)))};

    try {
        if (agrianMode && m_agrianLookup) {
            // Runs before the DOT row is found again, because the lookup may reopen the DOT view.
            const bool looked = m_agrianLookup(id);
            // A reopened DOT view stands on its first row: find the product
            // the user picked again, or write nothing.
            if (!dot.isOpen() || !dot.findKey({name, id})) {
                m_ui.prompter().failure(
                    QStringLiteral("The product %1 (%2) is no longer in the DOT table; no cross "
                                   "reference was added.")
                        .arg(printable(trimmed(name)), printable(trimmed(id))));
                m_ui.setAddEnabled(true);
                record.what = QStringLiteral("no cross reference added: product %1 is gone")
                                  .arg(printable(trimmed(id)));
                return;
            }
            // A product never looked up has no DOT text yet: a link now would
            // blank the item's hazard lines, here and at every completion pass.
            if (!looked && trimmed(dot.text(QStringLiteral("CDDOTTXT"))).isEmpty()) {
                m_ui.prompter().failure(
                    QStringLiteral("The Agrian service gave no DOT description for %1 (%2) and "
                                   "the DOT table holds none yet; no cross reference was added, "
                                   "and the item keeps its hazard lines.")
                        .arg(printable(trimmed(name)), printable(trimmed(id))));
                m_ui.setAddEnabled(true);
                record.what = QStringLiteral("no cross reference added: no DOT text for %1")
                                  .arg(printable(trimmed(id)));
                return;
            }
        }
        const QString link = linkName(description, name,
                                      m_session.xrefItemView.fieldWidth(QStringLiteral("CXNAME")));
        // Every value is a quoted literal of what the views held: the trimmed item, the name and
        // ID as stored, the link name, a unit of three blanks and a factor of 1.0.
        const QString sql = QStringLiteral("INSERT INTO \"") + m_session.hostLibrary() +
                            QStringLiteral("\".\"U4CDMSXRF\" ") + QStringLiteral(" VALUES(") +
                            sqlQuote(trimmed(item)) + QStringLiteral(", ") + sqlQuote(name) +
                            QStringLiteral(", ") + sqlQuote(id) + QStringLiteral(", ") +
                            sqlQuote(link) + QStringLiteral(", ") +
                            sqlQuote(QStringLiteral("   ")) + QStringLiteral(", ") +
                            QStringLiteral("1.0") + QStringLiteral(")");
        try {
            m_session.connection.execute(sql);
        } catch (const Error& e) {
            // Refused: nothing else is written; the user may try again.
            m_ui.prompter().failure(QStringLiteral("Error updating Cross Reference table\n") +
                                    e.text());
            // Reloads so the grid shows the host's links as they are after the refusal.
            refresh();
            m_ui.setAddEnabled(true);
            record.what = QStringLiteral("no cross reference added: ") + e.text();
            return;
        }
        // The report key is item;ID, for example item "A12" and ID "0042  " give "A12;0042".
        const QString key = trimmed(item) + QLatin1Char(';') + rtrimBlanks(id);
        const QString values[] = {trimmed(item),        name, id, link, QStringLiteral("   "),
                                  QStringLiteral("1.0")};
        const char* const columns[] = {"CXAGITEM", "CXCDMSID", "CXCDMSPID",
                                       "CXNAME",   "CXUM",     "CXFACT"};
        // The six columns mirror the VALUES order of the insert above.
        for (int i = 0; i < 6; ++i)
            report.recordAdded(QStringLiteral("U4CDMSXRF"), key, QString::fromLatin1(columns[i]),
                               values[i]);
        refresh();
        // Stand on the linked item and let the link grid follow it.
        items.findKey({description, item});
        // The item is now linked, so followItem shows that link and keeps Add off.
        followItem();
        m_ui.setAddEnabled(false);
        m_ui.setStatus(QStringLiteral("Item %1 linked to %2")
                           .arg(printable(trimmed(item)), printable(trimmed(name))));
        // The DOT row still is the product (the lookup's refresh keeps it).
        const HazardUpdate::Outcome done =
            HazardUpdate(m_session, m_counters, m_ui.prompter())
                .apply(item, dot.text(QStringLiteral("CDDOTTXT")),
                       dot.text(QStringLiteral("CDEPA#")), dot.text(QStringLiteral("CDMANF")),
                       dot.text(QStringLiteral("CDPLAC")));
        // Missing DOT text is a message rather than a failure: the link stands, and the item's
        // hazard lines wait for the product's text.
        if (done == HazardUpdate::Outcome::NoDotText)
            m_ui.prompter().message(
                QStringLiteral("The DOT table holds no DOT text for %1 (%2): the item keeps its "
                               "hazard lines and EPA number until the product has one.")
                    .arg(printable(trimmed(name)), printable(trimmed(id))));
    } catch (const Error& e) {
        // Catches Errors from the lookup, refresh and HazardUpdate; whatever was recorded before
        // still reaches the history through Record.
        m_ui.prompter().failure(e.text());
    }
}

bool XrefMaintenance::currentItemLinked() const
{
    const MemoryView& links = m_session.xrefItemView;
    const MemoryView& items = m_session.itemView;
    // Compares trimmed values, so padding in either view does not hide a match.
    return links.isOpen() && links.hasCurrent() && items.isOpen() && items.hasCurrent() &&
           trimmed(links.text(LinkItem)) == trimmed(items.text(ItemNumber));
}

void XrefMaintenance::chooseLink()
{
    // An already-shown link, or an empty link view, changes nothing.
    if (m_linkShown || !m_session.xrefItemView.hasCurrent()) return;
    m_linkShown = true;
    m_ui.showLink(true);
}

QString XrefMaintenance::addBlockedReason() const
{
    const MemoryView& items = m_session.itemView;
    // Reasons are checked in a fixed order: no item first, then an existing link, then no DOT
    // product.
    if (!items.isOpen() || !items.hasCurrent())
        return QStringLiteral("No item is current: the item list is empty.");
    if (currentItemLinked())
        return QStringLiteral("Item %1 is already linked to %2; delete that link to link it anew.")
            .arg(printable(trimmed(items.text(ItemNumber))),
                 printable(trimmed(m_session.xrefItemView.text(LinkProductName))));
    if (!m_session.dotView.isOpen() || !m_session.dotView.hasCurrent())
        return QStringLiteral("No DOT product is current.");
    return QString();
}

void XrefMaintenance::deleteCurrent()
{
    MemoryView& links = m_session.xrefItemView;
    // With no link shown, for example after the current item turned out unlinked, nothing is asked
    // or deleted.
    if (!links.isOpen() || !links.hasCurrent() || !m_linkShown) return;
    const QString item = trimmed(links.text(LinkItem));
    const QString productName = trimmed(links.text(LinkProductName));
    const QString productId = trimmed(links.text(LinkProductId));
    // The link as it is, for the record.
    std::vector<std::pair<QString, QString>> before;
    // The row's values are taken before the delete so the report can show what was removed.
    for (int c = 0; c < links.fieldCount(); ++c)
        before.push_back({links.field(c).name, links.table()->displayText(links.currentRow(), c)});
    // The question names the item by number and description and the
    // product by name and ID: what is deleted is never a guess. No is the
    // default: a second press of Enter never deletes.
    QString description;
    // The description is looked up by item number padded to the view's width; with the view closed
    // it stays empty and the question names the number alone.
    MemoryView& items = m_session.itemNumberView;
    if (items.isOpen())
        items.textOfKey({padToWidth(item, items.fieldWidth(ItemNumber))}, ItemDescription,
                        &description);
    description = trimmed(description);
    if (!m_ui.prompter().confirm(
            QStringLiteral("Delete cross reference record for ") + item +
                (description.isEmpty() ? QString() : QLatin1Char(' ') + description) +
                QStringLiteral(" to ") + productName + QStringLiteral(" (") + productId +
                QStringLiteral(")?"),
            false))
        return;
    const QDateTime started = QDateTime::currentDateTime();
    // A refused delete returns before the report is touched, so it leaves no report lines and no
    // history line.
    try {
        // The link the question named, not every link of the item.
        m_session.connection.execute(QStringLiteral("Delete from \"") + m_session.hostLibrary() +
                                     QStringLiteral("\".\"U4CDMSXRF\" Where CXAGITEM = ") +
                                     sqlQuote(item) + QStringLiteral(" and CXCDMSPID = ") +
                                     sqlQuote(productId));
    } catch (const Error& e) {
        m_ui.prompter().failure(QStringLiteral("Error deleting Cross Reference record\n") +
                                e.text());
        return;
    }
    // The report is begun only after the host accepted the delete; each column of the old row is
    // recorded under the key item;ID.
    ChangeReport& report = sessionReport();
    const size_t firstLine = report.lineCount();
    for (const auto& [column, value] : before)
        report.recordDeleted(QStringLiteral("U4CDMSXRF"), item + QLatin1Char(';') + productId,
                             column, value);
    recordChange(firstLine, started,
                 QStringLiteral("cross reference deleted: item %1 from product %2 (%3)")
                     .arg(printable(item), printable(productName), printable(productId)));
    // Reload first, then realign the grid and Add with the current item, since the deleted link is
    // gone.
    refresh();
    followItem();
    m_ui.setStatus(QStringLiteral("Link of item %1 to %2 deleted")
                       .arg(printable(item), printable(productName)));
}

void XrefMaintenance::refresh()
{
    // The query and both link views are closed, then reopened in the same order. m_linkShown is
    // then reset from currentItemLinked, which drops any link the user had picked.
    m_session.xrefQuery.close();
    m_session.xrefItemView.close();
    m_session.xrefView.close();
    m_session.xrefQuery.open();
    m_session.xrefItemView.open();
    m_session.xrefView.open();
    m_ui.titleXrefGrid();
    m_linkShown = currentItemLinked();
    m_ui.showLink(m_linkShown);
}

void XrefMaintenance::followItem()
{
    MemoryView& links = m_session.xrefItemView;
    if (!links.isOpen()) return;
    MemoryView& items = m_session.itemView;
    if (!items.hasCurrent()) {
        m_linkShown = false;
        m_ui.showLink(false);
        m_ui.setAddEnabled(false);
        return;
    }
    // The key is padded to the field's width to match the stored value, for example "A12" at width
    // 6 becomes "A12   ".
    const QString key = padToWidth(items.text(ItemNumber), items.fieldWidth(ItemNumber));
    const bool linked = links.findKey({key});
    // Not found: the view stays where it is, but shows no link as current,
    // so nothing points at another item's link.
    m_linkShown = linked;
    m_ui.showLink(linked);
    // Add is on only when the current item has no link of its own.
    m_ui.setAddEnabled(!linked);
}

void XrefMaintenance::followLink()
{
    MemoryView& links = m_session.xrefItemView;
    // Moving the navigator counts as picking that link, so it becomes the shown one.
    chooseLink();
    if (!links.hasCurrent() || !m_session.hazardView.isOpen()) return;
    // The hazard view goes to the first row not below the linked item's number.
    m_session.hazardView.findNearest({links.text(LinkItem)});
}

void XrefMaintenance::positionItem(const QString& text)
{
    // Typed text only moves the view and never reaches SQL; a closed view is left alone.
    if (m_session.itemView.isOpen()) m_session.itemView.findNearest({text});
}

void XrefMaintenance::positionDot(const QString& text)
{
    if (m_session.dotView.isOpen()) m_session.dotView.findNearest({text});
}

} // namespace zelvaro
