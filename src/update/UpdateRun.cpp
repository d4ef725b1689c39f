#include "update/UpdateRun.h"

#include "common/ChangeReport.h"
#include "common/Error.h"
#include "common/Processes.h"
#include "common/Prompter.h"
#include "common/RunUi.h"
#include "common/StopRequest.h"
#include "common/Text.h"
#include "host/HostRunLock.h"
#include "host/HostTables.h"
#include "host/RowsByKey.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/agrian/AgrianLookup.h"
#include "update/LinkPlan.h"
#include "update/RunHistory.h"
#include "update/RunLock.h"
#include "update/RunLookups.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

namespace zelvaro {

namespace {
const QString Xref = QStringLiteral("CXCDMSPID");
const QString XrefItem = QStringLiteral("CXAGITEM");
const QString XrefName = QStringLiteral("CXCDMSID");
const QString DotTable = QStringLiteral("U4CDMSDOT");
const QString DotId = QStringLiteral("CDITEM");
const QString DotName = QStringLiteral("CDNAME");
const QString DotEpa = QStringLiteral("CDEPA#");
const QString DotText = QStringLiteral("CDDOTTXT");
const QString DotPlacard = QStringLiteral("CDPLAC");

// A column's position in a view, or the view's own error when it has none.
int columnOf(const MemoryView& view, const QString& name)
{
    (void)view.fieldWidth(name); // throws for a column the view lacks
    return view.fieldIndex(name);
}

} // namespace

// What one run has found so far.
struct UpdateRun::Tally {
    int refused = 0;                    // DOT rows the host refused or that changed nothing
    std::vector<NotUpdated> notWritten; // product IDs and why
    QSet<QString> notWrittenIds;
    std::vector<bool> reached; // by cross-reference table row: brought up to date
    LinkPlan plan;             // which links decide, the items linked twice, the items' rows
    QSet<QString> named;       // trimmed items named under "Items not updated"
    std::vector<NotUpdated> notUpdated;
    QSet<QString> cutSeen;
    QStringList cut;
    QSet<QString> refusedItems; // items a write of which was refused: not tried again
    std::vector<char> lookedUp; // by list row: the service's values are in it
    bool lookupFailureShown = false;

    void productNotWritten(const QString& id, const QString& reason)
    {
        if (notWrittenIds.contains(id)) return;
        notWrittenIds.insert(id);
        notWritten.push_back({id, reason});
    }
    void name(const QString& item, const QString& reason)
    {
        const QString key = trimmed(item);
        if (named.contains(key)) return;
        named.insert(key);
        notUpdated.push_back({item, reason});
    }
};

void UpdateRun::stopIfAsked()
{
    // Between statements only: every statement sent is whole.
    if (StopRequest::signal() != 0) throw Error(QStringLiteral("stopped by signal"));
    // No write without its report: a report that cannot be written (a full
    // disk) ends the run before the next statement.
    if (m_changes && !m_changes->writeError().isEmpty())
        throw Error(QStringLiteral("its change report cannot be written: ") +
                    m_changes->writeError());
    if (m_ui && m_ui->cancelRequested()) {
        m_cancelled = true;
        throw Error(QStringLiteral("cancelled by the user"));
    }
}

UpdateRun::UpdateRun(HostTables& session, DotList& dotList, UpdateCounters& counters)
    : m_session(session), m_list(dotList), m_counters(counters)
{
}

bool UpdateRun::isUnresolved(const DotList& list, int row, bool agrianMode)
{
    // The names library filled number, ID and name only: the cells it would
    // have filled next are empty, where a value it found empty is a blank.
    if (list.cell(row, DotList::CommonName).isEmpty() && list.cell(row, DotList::Epa).isEmpty() &&
        list.cell(row, DotList::Manufacturer).isEmpty())
        return true;
    // A CDMS product without a DOT description: its DOT text is unknown, not
    // empty, and writing it would blank the hazard lines of its items. (An
    // Agrian list row carries no DOT text by design: the lookup brings it.)
    return !agrianMode && trimmed(list.cell(row, DotList::DotText)).isEmpty();
}

void UpdateRun::lookUpProducts(RunUi& ui, RunLookups& lookups, Tally& tally)
{
    // Every linked product of the list is asked once, before the tables the
    // run compares with are read: their answers are its source.
    MemoryView& xref = m_session.xrefView;
    const int n = m_list.productCount();
    tally.lookedUp.assign(size_t(n) + 1, 0);
    if (!lookups.installed()) return;
    const int xrefIdWidth = xref.fieldWidth(Xref);
    for (int r = 1; r <= n && lookups.available(); ++r) {
        stopIfAsked();
        if (isUnresolved(m_list, r, true)) continue;
        const QString id = m_list.cell(r, DotList::Id);
        xref.findNearest({padToWidth(id, xrefIdWidth)});
        if (!xref.hasCurrent() || xref.eof() || trimmed(xref.text(Xref)) != trimmed(id)) continue;
        const QString text = QStringLiteral("Looking up ") + trimmed(m_list.cell(r, DotList::Name));
        ui.setProgress(r, text);
        const AgrianLookup::Outcome o = lookups.fetch(id, r);
        if (o.gotValues) {
            tally.lookedUp[size_t(r)] = 1;
            ui.dotListRowChanged(r);
        }
    }
}

void UpdateRun::planLinks(Tally& tally)
{
    MemoryView& xref = m_session.xrefView;
    xref.setIndexFields({Xref, XrefItem});
    tally.plan =
        LinkPlan(xref, xref.fieldIndex(XrefItem), xref.fieldIndex(Xref), m_session.itemNumberView);
    tally.reached.assign(size_t(xref.table()->rowCount()), false);
}

void UpdateRun::noteItem(Tally& tally, HazardUpdate& hazard, const QString& item,
                         HazardUpdate::Outcome outcome)
{
    const QString key = trimmed(item);
    if (hazard.lastTextCut() && !tally.cutSeen.contains(key)) {
        tally.cutSeen.insert(key);
        tally.cut << item;
    }
    if (!hazard.lastFailure().isEmpty()) {
        tally.refusedItems.insert(key);
        tally.name(item, QStringLiteral("write refused: ") + hazard.lastFailure());
    }
    Q_UNUSED(outcome);
}

QString UpdateRun::unreadableText(const DotList& list, int row)
{
    static const char* const names[] = {"",           "ID",           "name",    "common name",
                                        "EPA number", "manufacturer", "placard", "DOT text"};
    for (int c = DotList::Id; c <= DotList::DotText; ++c) {
        for (const QChar ch : list.cell(row, c)) {
            const char16_t u = ch.unicode();
            if (u == QChar::ReplacementCharacter)
                return QStringLiteral("its %1 holds characters the source could not decode")
                    .arg(QString::fromLatin1(names[c]));
            // (Line breaks become blanks; a tab is text.)
            if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u < 0xA0))
                return QStringLiteral("its %1 holds a control character (U+%2)")
                    .arg(QString::fromLatin1(names[c]))
                    .arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

void UpdateRun::passOverList(RunUi& ui, HazardUpdate& hazard, RunLookups& lookups, Tally& tally)
{
    MemoryView& dot = m_session.dotView;
    MemoryView& xref = m_session.xrefView;
    const QString table = qualifiedName(m_session.hostLibrary(), DotTable);
    const int nameWidth = dot.fieldWidth(DotName);
    const int idWidth = dot.fieldWidth(DotId);
    const int nameCol = columnOf(dot, DotName);
    const int idCol = columnOf(dot, DotId);
    const int epaCol = columnOf(dot, DotEpa);
    const int textCol = columnOf(dot, DotText);
    const int placardCol = columnOf(dot, DotPlacard);
    const int commonWidth = dot.fieldWidth(QStringLiteral("CDCNAME"));
    const int makerWidth = dot.fieldWidth(QStringLiteral("CDMANF"));
    const int placardWidth = dot.fieldWidth(5);
    const int xrefIdWidth = xref.fieldWidth(Xref);
    const int xrefIdCol = xref.fieldIndex(Xref);
    const int xrefItemCol = xref.fieldIndex(XrefItem);
    const bool agrian = ui.agrianMode();
    const bool showsProgress = ui.showsProgress();
    // Descriptive values are cut to their columns; keys and the DOT text never.
    auto fit = [](const QString& value, int width) {
        return width > 0 && value.size() > width ? value.left(width) : value;
    };
    // Each product's rows are found by hash: the pass writes no key field
    // and neither view is filtered. The view is searched for what the hash
    // cannot tell (the row nearest to a product without links), and once it
    // changed: in Agrian mode the lookup's merge may replace or add DOT
    // rows, and from then on the DOT view is searched.
    const RowsByKey dotRows(dot, 2);
    const RowsByKey xrefRows(xref, 1);
    auto findLinks = [&](const QString& id) {
        const int at = xrefRows.indexOf(xref, QStringView(id).left(xrefIdWidth));
        if (at >= 0)
            xref.setCurrentIndex(at);
        else
            xref.findNearest({padToWidth(id, xrefIdWidth)});
    };
    auto findDotRow = [&](const QString& name, const QString& id) {
        const int at =
            dotRows.indexOf(dot, QStringView(name).left(nameWidth), QStringView(id).left(idWidth));
        if (at == RowsByKey::Unknown)
            return dot.findKey({padToWidth(name, nameWidth), padToWidth(id, idWidth)});
        return at >= 0 && dot.setCurrentIndex(at);
    };

    const int n = m_list.productCount();
    for (int r = 1; r <= n; ++r) {
        stopIfAsked();
        ui.setProgress(r, QString());
        ui.showDotListRow(r);

        const QString dotText = lineBreaksAsBlanks(m_list.cell(r, DotList::DotText));
        if (dotText != m_list.cell(r, DotList::DotText)) {
            m_list.setCell(r, DotList::DotText, dotText);
            ui.dotListRowChanged(r);
        }

        const QString id = m_list.cell(r, DotList::Id);
        const QString name = m_list.cell(r, DotList::Name);
        if (showsProgress) {
            // Name and common name apart, even where the name ends in a number.
            const QString processing = QStringLiteral("Processing ") + trimmed(name) +
                                       QStringLiteral(" - ") + m_list.cell(r, DotList::CommonName);
            ui.setStatus(processing);
            ui.setProgress(r, processing);
        }

        // Text the source could not decode, or with control characters in
        // it, never reaches the host or a report: the product is named.
        if (const QString why = unreadableText(m_list, r); !why.isEmpty()) {
            tally.productNotWritten(id, why);
            continue;
        }
        // A row the source could not resolve holds no label data: writing it
        // would blank the product's good data.
        if (isUnresolved(m_list, r, agrian)) {
            tally.productNotWritten(id, QStringLiteral("the source gave no label data for it "
                                                       "(no DOT text)"));
            continue;
        }

        const QString trimmedId = trimmed(id);
        findLinks(id);
        const bool hasItems = xref.hasCurrent() && !xref.eof() &&
                              trimmedView(xref.currentTextView(xrefIdCol)) == trimmedId;
        const bool exists = findDotRow(name, id);
        // The row is written under the key it was found by: its stored ID
        // and name (trailing blanks aside), leading blanks and all.
        auto stored = [&](int col, const QString& listed) {
            if (!exists) return listed;
            QString holder;
            return rtrimmedView(dot.table()->displayView(dot.currentRow(), col, &holder))
                .toString();
        };
        const QString storedId = stored(idCol, id);
        const QString storedName = stored(nameCol, name);
        const bool lookedUp = agrian && tally.lookedUp[size_t(r)] != 0;
        // A product new to the DOT table whose items wait for it is written
        // only with the service's values: a row kept without them would
        // carry a blank DOT text into its items.
        if (agrian && !exists && hasItems && !lookedUp) {
            // Its items keep their lines and are named.
            tally.productNotWritten(id, QStringLiteral("the service gave no values for this new "
                                                       "product"));
            continue;
        }

        const QString placard = m_list.cell(r, DotList::Placard);
        const QString rowText = m_list.cell(r, DotList::DotText);
        const QString reportKey =
            rtrimBlanks(storedId) + QLatin1Char(';') + rtrimBlanks(storedName);
        bool written = true;
        QString refusal; // the host's words when it refused the DOT row
        if (exists) {
            // What the update would write, column by column, against what
            // the row holds: nothing is sent for a row that holds it already.
            // An Agrian list row without DOT text (no lookup) must not wipe
            // the stored text.
            const bool writesText = !agrian || !trimmed(rowText).isEmpty();
            const bool writesPlacard = !trimmed(placard).isEmpty();
            const ResultTable& dotTable = *dot.table();
            struct Column {
                const QString* name;
                int col;
                QString value;
            };
            QVarLengthArray<Column, 4> columns;
            columns.push_back({&DotEpa, epaCol, m_list.cell(r, DotList::Epa)});
            if (writesText) columns.push_back({&DotText, textCol, rowText});
            columns.push_back({&DotId, idCol, id});
            if (writesPlacard)
                columns.push_back({&DotPlacard, placardCol, padToWidth(placard, placardWidth)});
            bool same = true;
            for (const Column& c : columns)
                same = same && dot.currentHolds(c.col, c.value);
            if (!same) {
                // The old values, as the row holds them until it is written.
                const int dotRow = dot.currentRow();
                QString holders[4];
                QStringView before[4];
                for (qsizetype i = 0; i < columns.size(); ++i)
                    before[i] = dotTable.displayView(dotRow, columns[i].col, &holders[i]);
                QString sql;
                sql.reserve(320);
                sql += QLatin1String("Update ");
                sql += table;
                sql += QLatin1String(" SET CDEPA# = ");
                appendSqlQuoted(sql, columns[0].value);
                if (writesText) {
                    sql += QLatin1String(", CDDOTTXT = ");
                    appendSqlQuoted(sql, rowText);
                }
                sql += QLatin1String(", CDITEM = ");
                appendSqlQuoted(sql, id);
                if (writesPlacard) {
                    sql += QLatin1String(", CDPLAC = ");
                    appendSqlQuoted(sql, columns.back().value);
                }
                sql += QLatin1String(" Where CDITEM = ");
                appendSqlQuoted(sql, storedId);
                sql += QLatin1String(" and CDNAME = ");
                appendSqlQuoted(sql, storedName);
                try {
                    if (m_session.connection.execute(sql) == 0)
                        throw HostError(QStringLiteral("the update matched no row of U4CDMSDOT "
                                                       "(the row was deleted since the table was "
                                                       "read)"));
                    ++m_counters.dotUpdated;
                    if (ChangeReport* changes = m_session.changeReport)
                        for (qsizetype i = 0; i < columns.size(); ++i)
                            changes->recordChanged(DotTable, reportKey, *columns[i].name, before[i],
                                                   columns[i].value);
                    // The view holds what the host now holds (the key
                    // columns stay: they order it). The row is still the
                    // current one: the write moved nothing.
                    for (const Column& c : columns)
                        if (c.col != idCol) dot.setCurrentField(c.col, c.value);
                    ui.repaintDotGrid();
                } catch (const Error& e) {
                    if (endsRun(e)) throw;
                    written = false; // the connection has logged a refusal
                    refusal = QStringLiteral("write refused: ") + e.text();
                    ui.prompter().detail(
                        QStringLiteral("product %1 (%2): %3")
                            .arg(printable(trimmedId), printable(trimmed(name)), e.text()));
                }
            }
        } else {
            const QString sql =
                QStringLiteral("INSERT INTO ") + table + QLatin1Char(' ') +
                QStringLiteral("(CDITEM, CDNAME, CDCNAME, CDEPA#, CDMANF, CDPLAC, CDDOTTXT)") +
                QStringLiteral(" VALUES(") + sqlQuote(id) + QStringLiteral(", ") + sqlQuote(name) +
                QStringLiteral(", ") +
                sqlQuote(fit(m_list.cell(r, DotList::CommonName), commonWidth)) +
                QStringLiteral(", ") + sqlQuote(m_list.cell(r, DotList::Epa)) +
                QStringLiteral(", ") +
                sqlQuote(fit(m_list.cell(r, DotList::Manufacturer), makerWidth)) +
                QStringLiteral(", ") + sqlQuote(padToWidth(placard, placardWidth)) +
                QStringLiteral(", ") + sqlQuote(rowText) + QStringLiteral(")");
            try {
                m_session.connection.execute(sql);
                if (ChangeReport* changes = m_session.changeReport) {
                    const QString values[] = {
                        id,
                        name,
                        fit(m_list.cell(r, DotList::CommonName), commonWidth),
                        m_list.cell(r, DotList::Epa),
                        fit(m_list.cell(r, DotList::Manufacturer), makerWidth),
                        padToWidth(placard, placardWidth),
                        rowText};
                    const char* const names[] = {"CDITEM", "CDNAME", "CDCNAME", "CDEPA#",
                                                 "CDMANF", "CDPLAC", "CDDOTTXT"};
                    for (int i = 0; i < 7; ++i)
                        changes->recordAdded(DotTable, reportKey, QString::fromLatin1(names[i]),
                                             values[i]);
                }
            } catch (const Error& e) {
                if (endsRun(e)) throw;
                written = false;
                refusal = QStringLiteral("insert refused: ") + e.text();
                m_list.append(r, QStringLiteral("U4VITEM"));
                ui.dotListRowChanged(r);
            }
        }
        // The service's values reach every DOT row of the product (the
        // lookup's merge); a row just inserted holds them already.
        if (written && lookedUp && exists && lookups.installed()) {
            if (lookups.store(storedId).hostRefused) written = false;
        }
        // A product whose DOT row the host refused drives no hazard update:
        // its items keep what agrees with the DOT table, and the completion
        // pass writes them from it.
        if (!written) {
            ++tally.refused;
            tally.productNotWritten(id, refusal.isEmpty() ? QStringLiteral("the host refused its "
                                                                           "DOT row")
                                                          : refusal);
            continue;
        }

        // The product's cross-referenced items, in CXCDMSPID order, each
        // with the product's values.
        const QString itemText = m_list.cell(r, DotList::DotText);
        const QString itemEpa = m_list.cell(r, DotList::Epa);
        const QString itemMaker = m_list.cell(r, DotList::Manufacturer);
        const QString itemPlacard = padToWidth(m_list.cell(r, DotList::Placard), placardWidth);
        findLinks(id);
        while (xref.hasCurrent() && !xref.eof() &&
               trimmedView(xref.currentTextView(xrefIdCol)) == trimmedId) {
            stopIfAsked();
            const QString item = xref.currentTextView(xrefItemCol).toString();
            const int first = xref.currentRow();
            const int winner = tally.plan.winnerOf(first);
            bool reached = false;
            if (agrian && lookups.installed() && !lookedUp) {
                // Without the service's values the item keeps its hazard
                // lines here; the completion pass writes it from the DOT row.
            } else if (trimmedView(xref.table()->textView(winner, xrefIdCol)) != trimmedId) {
                // Linked to another product too: that link decides its values.
                reached = true;
            } else {
                const HazardUpdate::Outcome done =
                    hazard.apply(item, itemText, itemEpa, itemMaker, itemPlacard,
                                 tally.plan.itemRowOf(first, m_session.itemNumberView));
                noteItem(tally, hazard, item, done);
                reached = done == HazardUpdate::Outcome::Added ||
                          done == HazardUpdate::Outcome::Updated ||
                          done == HazardUpdate::Outcome::Unchanged ||
                          done == HazardUpdate::Outcome::Failed;
            }
            if (reached) tally.reached[size_t(first)] = true;
            // Consecutive records of the same product and item are handled once.
            xref.next();
            const QStringView trimmedItem = trimmedView(item);
            while (!xref.eof() && trimmedView(xref.currentTextView(xrefIdCol)) == trimmedId &&
                   trimmedView(xref.currentTextView(xrefItemCol)) == trimmedItem) {
                if (reached) tally.reached[size_t(xref.currentRow())] = true;
                xref.next();
            }
        }
    }
    xref.first();
    if (lookups.failureShown()) tally.lookupFailureShown = true;
}

void UpdateRun::reloadDotTable(RunUi& ui)
{
    m_session.dotQuery.close();
    m_session.dotView.close();
    ui.setStatus(QStringLiteral("Refreshing the AS400 CDMS data..."));
    ui.setDotGridEnabled(false);
    try {
        m_session.dotQuery.open();
        m_session.dotView.open();
        ui.retitleDotGrids();
    } catch (const Error&) {
        ui.reconnect();
    }
}

void UpdateRun::completionPass(HazardUpdate& hazard, Tally& tally)
{
    // Every cross reference the pass did not reach, once per item (its last
    // link), from the DOT table as reloaded.
    MemoryView& xref = m_session.xrefView;
    MemoryView& dot = m_session.dotView;
    if (!xref.isOpen() || !dot.isOpen()) return;
    const int placardWidth = dot.fieldWidth(5);
    const ResultTable& t = *xref.table();
    const int itemCol = t.fieldIndex(XrefItem);
    const int idCol = t.fieldIndex(Xref);
    const int nameCol = t.fieldIndex(XrefName);
    for (int i = 0; i < xref.recordCount(); ++i) {
        stopIfAsked();
        const int row = xref.rowAt(i);
        if (tally.reached[size_t(row)]) continue;
        const QString item = t.text(row, itemCol);
        const QString key = trimmed(item);
        if (tally.plan.winnerOf(row) != row) continue;  // another link decides
        if (tally.refusedItems.contains(key)) continue; // named when refused
        if (!dot.findKey({t.text(row, nameCol), t.text(row, idCol)})) {
            tally.name(item, QStringLiteral("no DOT row for product %1 (%2)")
                                 .arg(printable(trimmed(t.text(row, idCol))),
                                      printable(trimmed(t.text(row, nameCol)))));
            continue;
        }
        const HazardUpdate::Outcome done =
            hazard.apply(item, dot.text(QStringLiteral("CDDOTTXT")),
                         dot.text(QStringLiteral("CDEPA#")), dot.text(QStringLiteral("CDMANF")),
                         padToWidth(dot.text(QStringLiteral("CDPLAC")), placardWidth),
                         tally.plan.itemRowOf(row, m_session.itemNumberView));
        noteItem(tally, hazard, item, done);
        if (done == HazardUpdate::Outcome::NoDotText)
            tally.name(item, QStringLiteral("the DOT row of product %1 holds no DOT text")
                                 .arg(printable(trimmed(t.text(row, idCol)))));
        else if (done == HazardUpdate::Outcome::DoesNotFit)
            tally.name(item, QStringLiteral("the item number is wider than the hazard file's "
                                            "HZPROD"));
        tally.reached[size_t(row)] = true;
    }
}

bool UpdateRun::takeLock(RunLock& lock, Prompter& prompter, Report& report, Outcome* refused)
{
    switch (lock.acquire()) {
    case RunLock::Result::Taken:
        return true;
    case RunLock::Result::Busy:
        report.stopReason = QStringLiteral("another update run is in progress");
        *refused = Outcome::Busy;
        break;
    case RunLock::Result::CannotCreate:
        report.stopReason = QStringLiteral("no lock file");
        *refused = Outcome::NoLock;
        break;
    }
    prompter.failure(lock.message());
    return false;
}

UpdateRun::Outcome UpdateRun::run(RunUi& ui)
{
    m_report = Report();
    // One run at a time on a home: a second start (an overlapping nightly
    // start, a second user) would write the same rows at once.
    RunLock ownLock(Settings::homeDir());
    RunLock& lock = m_heldLock ? *m_heldLock : ownLock;
    if (!m_heldLock) {
        Outcome refused = Outcome::Done;
        if (!takeLock(lock, ui.prompter(), m_report, &refused)) return refused;
    }
    // One run a library, whichever PC starts it: the host's lock too, from
    // here to the end (a private copy's run is its preview's, which holds it).
    HostRunLock hostLock;
    if (!m_privateTables && m_session.connection.isConnected()) {
        const HostRunLock::Result taken = hostLock.acquire(m_session.connection);
        if (taken != HostRunLock::Result::Taken) {
            lock.release();
            hostLock.release();
            m_report.stopReason = hostLock.message();
            ui.prompter().failure(hostLock.message());
            return taken == HostRunLock::Result::Busy ? Outcome::Busy : Outcome::Stopped;
        }
    }
    const QString folder = m_reportFolder.isEmpty()
                               ? QDir(Settings::homeDir()).filePath(QStringLiteral("changes"))
                               : m_reportFolder;
    // Reports left unfinished by runs that are gone (no run holds the lock
    // but this one) are kept, and recorded in the history.
    if (!m_dryRun) {
        QString problem;
        RunHistory().recordInterruptedRuns(folder, &problem);
        if (!problem.isEmpty()) ui.prompter().failure(problem);
    }

    // What the run changes, written as it goes: a run killed on the way
    // leaves its changes up to then in an unfinished report.
    const QDateTime started =
        m_reportStart.isValid() ? m_reportStart : QDateTime::currentDateTime();
    ChangeReport changes;
    {
        // A run that cannot begin its report writes nothing.
        QString error;
        if (!changes.begin(
                folder, ChangeReport::freeName(folder, ChangeReport::fileName(started, m_dryRun)),
                &error)) {
            m_report.stopReason = QStringLiteral("no change report: ") + error;
            m_report.reportError = error;
            if (!m_dryRun && m_recorder) m_recorder(m_report, Outcome::Stopped);
            lock.release();
            hostLock.release();
            ui.prompter().failure(
                QStringLiteral("%1 wrote nothing: its change report cannot be begun in %2. %3")
                    .arg(m_dryRun ? QStringLiteral("The preview")
                                  : QStringLiteral("The update run"),
                         QDir::toNativeSeparators(folder), error));
            return Outcome::Stopped;
        }
    }
    m_report.reportName = QFileInfo(changes.path()).fileName();
    m_session.changeReport = &changes;
    m_changes = &changes;
    struct Detach {
        HostTables& session;
        ChangeReport*& changes;
        ~Detach()
        {
            session.changeReport = nullptr;
            changes = nullptr;
        }
    } detach{m_session, m_changes};
    HazardUpdate hazard(m_session, m_counters, ui.prompter());
    Tally tally;
    RunLookups lookups(ui.agrianMode() ? m_agrian : nullptr, ui.prompter());
    if (lookups.installed()) m_agrian->beginRun();
    // Counts from the report: what it holds is what the run says.
    auto takeCounts = [&] {
        m_report.dotAdded = changes.rows(DotTable, ChangeReport::Kind::Added);
        m_report.dotUpdated = changes.rows(DotTable, ChangeReport::Kind::Changed);
        m_report.hazardAdded = changes.rows(QStringLiteral("U4ITHZD"), ChangeReport::Kind::Added);
        m_report.hazardUpdated =
            changes.rows(QStringLiteral("U4ITHZD"), ChangeReport::Kind::Changed);
        m_report.itemsUpdated =
            changes.rows(QStringLiteral("U4ITMMR"), ChangeReport::Kind::Changed);
        m_report.changedRows = changes.changedRows();
        m_report.changedColumns = int(changes.changedColumns());
        m_report.writesRefused = tally.refused + hazard.refusedCount();
        m_report.notUpdated = tally.notUpdated;
        m_report.itemsNotUpdated = int(tally.notUpdated.size());
        m_report.productsNotWritten = tally.notWritten;
        m_report.linkedTwice = tally.plan.linkedTwice();
        m_report.textCut = tally.cut;
        nameWhatTheSummaryNames();
        m_counters.dotUpdated = m_report.dotUpdated;
        m_counters.hazardAdded = m_report.hazardAdded;
        m_counters.hazardUpdated = m_report.hazardUpdated;
    };
    // The report's end and the run's record, in the order that never loses
    // one: the report's lines on the disk, the history line naming it, then
    // its final name (a run killed in between leaves an unfinished report
    // the history already names: the next run gives it that name and
    // records nothing twice). A preview's plan gets no record.
    auto finishReport = [&](Outcome outcome) {
        QString error;
        const bool kept = changes.complete(&error);
        if (m_dryRun || !kept) {
            if (changes.finish(&error)) {
                m_report.reportPath = changes.path();
            } else {
                // The work is done, its record is not: the run ends with 1.
                m_report.reportError = error;
            }
        } else {
            m_report.reportPath = changes.path();
        }
        reachTestPoint("report-complete");
        if (!m_dryRun && m_recorder) m_recorder(m_report, outcome);
        reachTestPoint("recorded");
        if (!m_dryRun && kept && !changes.finish(&error)) m_report.reportError = error;
        reachTestPoint("renamed");
    };
    // A failure of the record is said after the lock is let go (a box may
    // wait for OK all night; the next night's run must not wait for it).
    auto sayReportError = [&] {
        if (!m_report.reportError.isEmpty()) ui.prompter().failure(m_report.reportError);
    };
    bool busy = false;
    m_cancelled = false;
    struct Watch {
        RunUi*& ui;
        ~Watch() { ui = nullptr; }
    } watch{m_ui};
    // Grids and fields hear of the run's row-by-row changes once, when it
    // has written them (or stopped).
    struct Hold {
        HostTables& session;
        bool held = false;
        void hold(bool on)
        {
            if (on != held) session.holdViewSignals(on);
            held = on;
        }
        ~Hold() { hold(false); }
    } hold{m_session};
    try {
        stopIfAsked(); // a signal that came while the run waited to start
        if (!m_session.connection.isConnected())
            throw HostError(QStringLiteral("the host is not connected; connect to the host "
                                           "(File, Refresh Tables) and try again"));
        m_counters.dotUpdated = m_counters.hazardAdded = m_counters.hazardUpdated = 0;
        ui.beginBusy();
        busy = true;
        ui.setTabsEnabled(false);
        ui.openProgress(m_dryRun ? QStringLiteral("Preview: updating a copy of the Zelvaro CDMS "
                                                  "D.O.T Table (nothing is written)")
                                 : QStringLiteral("Updating Zelvaro CDMS D.O.T Table"),
                        m_list.productCount());
        // From here the user may cancel, as a stop signal would: at the
        // next statement boundary, with its report and history line.
        ui.allowCancel();
        m_ui = &ui;

        if (lookups.installed()) {
            // Which products are linked: the cross reference as it stands.
            if (!m_session.xrefView.isOpen()) {
                m_session.xrefQuery.open();
                m_session.xrefView.open();
            }
            m_session.xrefView.setIndexFields({Xref});
            lookUpProducts(ui, lookups, tally);
        } else {
            tally.lookedUp.assign(size_t(m_list.productCount()) + 1, 0);
        }
        // What the run compares with, as the host holds it now, after the
        // source was read.
        if (!m_privateTables) {
            ui.setStatus(QStringLiteral("Reading the host tables..."));
            m_session.readRunTables();
        }
        planLinks(tally);
        m_session.xrefView.setIndexFields({Xref});

        hold.hold(true);
        passOverList(ui, hazard, lookups, tally);

        m_ui = nullptr;
        ui.closeProgress();
        reloadDotTable(ui);
        m_session.xrefView.setIndexFields({Xref, XrefItem});
        ui.endBusy();
        busy = false;
        ui.setTabsEnabled(true);
        ui.setStatus(m_dryRun ? QStringLiteral("Preview: nothing written")
                              : QStringLiteral("AS400 CDMS data has been updated"));
        completionPass(hazard, tally);
        hold.hold(false);
    } catch (const Error& e) {
        // Outside the guarded statements (no connection, a library locked by
        // another job, a scratch copy full): the run ends here with the
        // window usable again.
        hold.hold(false);
        ui.closeProgress();
        if (m_session.xrefView.isOpen()) m_session.xrefView.setIndexFields({Xref, XrefItem});
        if (busy) ui.endBusy();
        ui.setTabsEnabled(true);
        // The status bar no longer names the product the run stopped at.
        const QString how = m_cancelled ? QStringLiteral("cancelled") : QStringLiteral("stopped");
        ui.setStatus(m_dryRun ? QStringLiteral("Preview %1: nothing written").arg(how)
                              : QStringLiteral("Update run %1: %2 rows changed")
                                    .arg(how)
                                    .arg(changes.changedRows()));
        m_report.stopReason = e.text();
        m_report.cancelled = m_cancelled;
        takeCounts();
        // What it changed before it stopped is its record; a stopped dry
        // run's plan would be incomplete, so it writes none.
        if (m_dryRun)
            changes.abandon();
        else
            finishReport(Outcome::Stopped);
        // The message may wait for OK all night: the lock goes first.
        lock.release();
        hostLock.release();
        sayReportError();
        if (!m_cancelled) {
            ui.prompter().failure(QStringLiteral("The update run stopped: ") + e.text());
        } else if (!m_dryRun) {
            // The user's choice, not a failure; the preview says its own.
            ui.prompter().message(
                QStringLiteral("The update run was cancelled. What it wrote before (%1 rows) is "
                               "in its change report%2.")
                    .arg(m_report.changedRows)
                    .arg(m_report.reportPath.isEmpty()
                             ? QString()
                             : QStringLiteral(" ") +
                                   QDir::toNativeSeparators(m_report.reportPath)));
        }
        return Outcome::Stopped;
    }

    takeCounts();
    // The next retrieval starts from the day of this one only when every
    // change it listed got through (written and looked up): otherwise the
    // next run asks again.
    if (ui.agrianMode() && m_list.retrievalDate().isValid() && !tally.lookupFailureShown &&
        tally.notWritten.empty())
        Settings().writeDateTime(QStringLiteral("Agrian"), QStringLiteral("DownloadDate"),
                                 QDateTime(m_list.retrievalDate(), QTime(0, 0)));
    finishReport(Outcome::Done);
    // The summary may wait for OK all night (a window's unattended run): the
    // next run, the nightly service's, need not wait for it.
    lock.release();
    hostLock.release();
    sayReportError();
    ui.prompter().showSummary(summaryText(m_report, m_dryRun), summaryRows(m_report));
    return Outcome::Done;
}

} // namespace zelvaro
