/*
 * Holds one SQL connection, seven server queries and nine in-memory views, each view ordering its
 * query's result by its own index fields. connect reads the host system and library from the
 * Transfer settings, checks them, signs on, then opens each query and its views in a fixed
 * sequence and titles the window's grids. Any Error closes every view and reports the step that
 * was running. readRunTables reads the update run's four tables again, with each view refreshed in
 * place. positions and returnTo save the views' current keys so that, once the views are opened
 * again, they can go back to the same rows.
 */
#include "host/HostTables.h"

#include "common/Error.h"
#include "common/Text.h"
#include "settings/PasswordCodec.h"
#include "settings/Settings.h"

#include <functional>

namespace zelvaro {

// Two pairs of views share one query, and so one result: itemView orders by IMDESC then IMPROD
// while itemNumberView orders by IMPROD alone, and xrefView orders by CXCDMSPID then CXAGITEM
// while xrefItemView orders by CXAGITEM. MemoryView's constructor opens nothing, so every view
// starts closed.
HostTables::HostTables(const QString& connectionName)
    : connection(connectionName), itemQuery(connection, QStringLiteral("SQLItem")),
      dotQuery(connection, QStringLiteral("SQLCDMSDOT")),
      xrefQuery(connection, QStringLiteral("SQLCDMSxref")),
      hazardQuery(connection, QStringLiteral("SQLHazard")),
      flcQuery(connection, QStringLiteral("SQLFLC")),
      deptQuery(connection, QStringLiteral("SQLDept")),
      constQuery(connection, QStringLiteral("SQLConst")),
      itemView(QStringLiteral("ItemData"), itemQuery,
               {QStringLiteral("IMDESC"), QStringLiteral("IMPROD")}),
      itemNumberView(QStringLiteral("ItemData1"), itemQuery, {QStringLiteral("IMPROD")}),
      dotView(QStringLiteral("CDMSDOTData"), dotQuery,
              {QStringLiteral("CDNAME"), QStringLiteral("CDITEM")}),
      xrefView(QStringLiteral("CDMSxrefData"), xrefQuery,
               {QStringLiteral("CXCDMSPID"), QStringLiteral("CXAGITEM")}),
      xrefItemView(QStringLiteral("CDMSxrefData2"), xrefQuery, {QStringLiteral("CXAGITEM")}),
      hazardView(QStringLiteral("HazardData"), hazardQuery, {QStringLiteral("HZPROD")}),
      flcView(QStringLiteral("FLCData"), flcQuery, {QStringLiteral("FLFLC")}),
      deptView(QStringLiteral("DeptData"), deptQuery, {QStringLiteral("DPDEPT")}),
      constView(QStringLiteral("ConstData"), constQuery, {QStringLiteral("C4LC")})
{
}

void HostTables::setHost(const QString& system, const QString& library)
{
    m_hostSystem = system;
    m_hostLibrary = library;
}

// The table name is qualified with the library in force. Four tables get a fixed column list, the
// rest get all columns. For example, viewSql("U4DEPT") gives "Select DISTINCT DPDEPT, DPDESC from
// " plus the qualified name, so repeated code and description pairs come back once.
QString HostTables::viewSql(const QString& table) const
{
    const QString name = qualifiedName(m_hostLibrary, table);
    if (table == QLatin1String("U4ITMMR"))
        return QStringLiteral("select  IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB# from ") +
               name;
    if (table == QLatin1String("U4FLC"))
        return QStringLiteral("Select DISTINCT FLFLC, FLDESC from ") + name;
    if (table == QLatin1String("U4DEPT"))
        return QStringLiteral("Select DISTINCT DPDEPT, DPDESC from ") + name;
    if (table == QLatin1String("U4CONST"))
        return QStringLiteral("SELECT C4LC, C4NAME, C4CITY, C4STAT FROM ") + name;
    return QStringLiteral("Select * from ") + name;
}

// Each query is closed before the views that read it. constQuery and constView are not part of
// this sequence.
void HostTables::closeViews()
{
    try {
        dotQuery.close();
        dotView.close();
        xrefQuery.close();
        xrefView.close();
        xrefItemView.close();
        hazardQuery.close();
        hazardView.close();
        itemQuery.close();
        itemView.close();
        itemNumberView.close();
        flcQuery.close();
        flcView.close();
        deptQuery.close();
        deptView.close();
    } catch (...) {
        // Closing never reports; the views not reached stay as they were.
    }
}

void HostTables::widenDotItemColumn()
{
    const int pos = dotView.fieldIndex(QStringLiteral("CDITEM"));
    // A closed view has no fields, so fieldIndex returns -1 and nothing happens. Only a width of
    // exactly 14 leads to the ALTER.
    if (pos < 0 || dotView.field(pos).width != 14) return;
    // Nothing of the table is held open while its column type changes.
    dotQuery.close();
    dotView.close();
    connection.execute(QStringLiteral("ALTER TABLE ") +
                       qualifiedName(m_hostLibrary, QStringLiteral("U4CDMSDOT")) +
                       QStringLiteral(" ALTER COLUMN CDITEM SET DATA TYPE CHARACTER(35) CCSID 37 "
                                      "NOT NULL WITH DEFAULT"));
    // The query is opened again before the view, so the view reads a result that already has the
    // 35-character column.
    dotQuery.open();
    dotView.open();
}

void HostTables::holdViewSignals(bool hold)
{
    // This list includes constView, which positions and allViewsOpen leave out.
    for (MemoryView* v : {&itemView, &itemNumberView, &dotView, &xrefView, &xrefItemView,
                          &hazardView, &flcView, &deptView, &constView})
        v->holdSignals(hold);
}

// For each listed view that is open and has a current row, the current row's values are recorded
// in index-field order. Views with no row are not recorded, so returnTo leaves them untouched.
HostTables::Positions HostTables::positions()
{
    Positions p;
    for (MemoryView* v :
         {&itemView, &itemNumberView, &dotView, &xrefItemView, &hazardView, &flcView, &deptView}) {
        if (!v->isOpen() || !v->hasCurrent()) continue;
        QVariantList key;
        for (const QString& field : v->indexFields())
            key << v->value(field);
        p.keys.emplace_back(v, key);
    }
    return p;
}

void HostTables::returnTo(const Positions& positions)
{
    // An exact key match is tried first. Otherwise findNearest takes the lower bound, clamped to
    // the last row, so a key sorting after every row lands on the last one. Views that are closed
    // or empty are skipped.
    for (const auto& [view, key] : positions.keys)
        if (view->isOpen() && view->recordCount() > 0 && !view->findKey(key))
            view->findNearest(key);
}

bool HostTables::allViewsOpen() const
{
    // The first closed view gives false. constView is not checked.
    for (const MemoryView* v : {&itemView, &itemNumberView, &dotView, &xrefView, &xrefItemView,
                                &hazardView, &flcView, &deptView})
        if (!v->isOpen()) return false;
    return true;
}

void HostTables::itemEpaWritten(const QString& item, const QString& epa)
{
    // fieldWidth throws HostError when IMPROD is missing, so the view must be open before it is
    // called. itemView is told about the change only when a row with that key was actually
    // written.
    if (!itemNumberView.isOpen()) return;
    const int width = itemNumberView.fieldWidth(QStringLiteral("IMPROD"));
    // Both item views share the item master's result: one write shows in both.
    if (itemNumberView.setFieldOfKey({padToWidth(item, width)}, QStringLiteral("IMASUB"), epa))
        itemView.announceValuesChanged();
}

void HostTables::itemEpaWritten(int row, QStringView epa)
{
    // row is a row of the table, not a position in the visible order: setFieldOfRow checks it
    // against the table's row count. An unknown IMASUB gives column -1, and the write is then
    // refused.
    if (!itemNumberView.isOpen()) return;
    if (itemNumberView.setFieldOfRow(row, itemNumberView.fieldIndex(QStringLiteral("IMASUB")), epa))
        itemView.announceValuesChanged();
}

QString HostTables::setupNeededText()
{
    return QStringLiteral("Setup needed: the host system or library is empty in INVSIG.INI. Run "
                          "zelvaro-hazmat with its window and choose File, Setup.");
}

void HostTables::openQuery(HostQuery& query, const QString& table)
{
    // Tests can install an opener through m_opener, and the query goes through it when it is set.
    // On an Error the SQL is set again and the open is tried one more time. A second failure
    // propagates to the caller.
    const QString sql = viewSql(table);
    query.setSql(sql);
    try {
        m_opener ? m_opener(query) : query.open();
    } catch (const Error&) {
        query.setSql(sql);
        m_opener ? m_opener(query) : query.open();
    }
}

void HostTables::readRunTables()
{
    struct Table {
        HostQuery* query;
        const char* name;
        std::vector<MemoryView*> runViews; // opened when not open
        MemoryView* windowView;            // the window's own order: refreshed where open
    };
    // With U4ITMMR, for example, itemQuery is run again, itemNumberView is opened or refreshed,
    // and itemView is refreshed only if the window already has it open.
    const Table tables[] = {{&itemQuery, "U4ITMMR", {&itemNumberView}, &itemView},
                            {&dotQuery, "U4CDMSDOT", {&dotView}, nullptr},
                            {&xrefQuery, "U4CDMSXRF", {&xrefView}, &xrefItemView},
                            {&hazardQuery, "U4ITHZD", {&hazardView}, nullptr}};
    for (const Table& t : tables) {
        openQuery(*t.query, QString::fromLatin1(t.name));
        for (MemoryView* v : t.runViews) {
            // refresh(false) does not run the query again. It takes the result openQuery has just
            // produced, keeping the view's current row by key or moving to the nearest one.
            if (v->isOpen())
                v->refresh(false);
            else
                v->open();
        }
        if (t.windowView && t.windowView->isOpen()) t.windowView->refresh(false);
    }
    // Runs last, once dotView is open. If the column is still 14 wide, the DOT query and view are
    // closed and opened once more.
    widenDotItemColumn();
}

bool HostTables::connect(const Settings& settings, ConnectUi& ui, bool runTablesLater)
{
    // Views holding the old library's rows are closed before any new setting is read, so a failure
    // below leaves nothing of the old library open.
    closeViews();
    ui.clearPositionEdits();

    const QString transfer = QStringLiteral("Transfer");
    QString stepText;
    bool statusOpen = false;
    try {
        // A file that cannot be read is not an empty one.
        if (const QString problem = settings.readProblem(); !problem.isEmpty()) {
            ui.message(problem);
            return false;
        }
        m_hostSystem = settings.readText(transfer, QStringLiteral("Host"));
        m_hostLibrary = settings.readText(transfer, QStringLiteral("DataLib"));
        if (m_hostSystem.isEmpty() || m_hostLibrary.isEmpty()) {
            // After a successful dialog the host and library are read from the settings again.
            // They must both be non-empty for the connection to go on.
            if (!ui.showSetupDialog()) {
                // Nobody to ask (the batch run): say what is missing, connect nothing.
                ui.message(setupNeededText());
                return false;
            }
            m_hostSystem = settings.readText(transfer, QStringLiteral("Host"));
            m_hostLibrary = settings.readText(transfer, QStringLiteral("DataLib"));
            // Setup cancelled: nothing to connect to, and said so plainly.
            if (m_hostSystem.isEmpty() || m_hostLibrary.isEmpty()) {
                ui.message(QStringLiteral("No host is set up yet. Choose File, Setup to name the "
                                          "IBM i system, the library of the Zelvaro tables and "
                                          "the user that signs on."));
                return false;
            }
        }
        // Names become folder and file names and SQL identifiers: a name
        // that is not one is refused before anything is attached or sent.
        for (const QString& problem :
             {HostRoute::checkSystemName(m_hostSystem, QStringLiteral("Transfer/Host")),
              HostRoute::checkLibraryName(m_hostLibrary, QStringLiteral("Transfer/DataLib"))}) {
            if (!problem.isEmpty()) {
                ui.message(problem);
                return false;
            }
        }
        const QString user = settings.readText(transfer, QStringLiteral("User"));
        // While m_settingsReadOnly is set, false is passed, so the settings file is not written
        // here.
        const QString password = readHostPasswordMigrating(settings, !m_settingsReadOnly);

        ui.openStatusWindow(QStringLiteral("Connection Status"),
                            QStringLiteral("Connection Status"));
        // Tells the catch block to close the status window only once it has been opened.
        statusOpen = true;

        connection.disconnect();
        connection.setHostSystem(m_hostSystem);
        connection.setUser(user);
        connection.setPassword(password);
        connection.setLibrary(m_hostLibrary);

        // stepText always names the last step begun. If the connect fails, the report opens with
        // "Connecting".
        stepText = QStringLiteral("Connecting\n");
        connection.connect();

        struct Step {
            const char* status;
            const char* step;
            HostQuery* query;
            const char* table;
            std::function<void()> followUp;
        };
        // The steps run in this order: item master, DOT, cross reference, hazard, fine line codes,
        // departments. The follow-ups capture by reference, which is valid only while this loop
        // runs.
        const Step steps[] = {
            {"Connection Status: Opening Item Master file...", "Item Master file Open\n",
             &itemQuery, "U4ITMMR",
             [&] {
                 // The filter is cleared before opening, so every item row is visible.
                 itemView.setFiltered(false);
                 itemView.setFilter(QString(), {});
                 itemView.open();
                 ui.setGridTitles(QStringLiteral("U4ITMMR"), GridRole::Items);
                 itemNumberView.open();
             }},
            {"Connection Status: Opening CDMS DOT file...", "Zelvaro CDMS DOT file Open\n",
             &dotQuery, "U4CDMSDOT",
             [&] {
                 dotView.open();
                 // A failed widening only shows a message, and the connection goes on with the
                 // view as it was opened.
                 try {
                     widenDotItemColumn();
                 } catch (const Error&) {
                     ui.message(QStringLiteral("Error updating item master"));
                 }
                 ui.setGridTitles(QStringLiteral("U4CDMSDOT"), GridRole::DotLookup);
                 ui.setGridTitles(QStringLiteral("U4CDMSDOT"), GridRole::DotTable);
             }},
            {"Connection Status: Opening Zelvaro cross reference file...",
             "Zelvaro CDMS cross reference Open\n", &xrefQuery, "U4CDMSXRF",
             [&] {
                 xrefView.open();
                 xrefItemView.open();
                 ui.setGridTitles(QStringLiteral("U4CDMSXRF"), GridRole::Xref);
             }},
            {"Connection Status: Opening Zelvaro Hazard file...", "Zelvaro Hazard file Open\n",
             &hazardQuery, "U4ITHZD",
             [&] {
                 hazardView.open();
                 ui.hazardViewOpened();
                 ui.setGridTitles(QStringLiteral("U4ITHZD"), GridRole::Hazard);
             }},
            {"Connection Status: Opening Fine Line code file...",
             "Zelvaro Fine Line code file Open\n", &flcQuery, "U4FLC",
             [&] {
                 flcView.open();
                 ui.setGridTitles(QStringLiteral("U4FLC"), GridRole::FineLines);
             }},
            {"Connection Status: Opening Department file...", "Zelvaro Department file Open\n",
             &deptQuery, "U4DEPT",
             [&] {
                 deptView.open();
                 ui.setGridTitles(QStringLiteral("U4DEPT"), GridRole::Departments);
                 // Comes last among the title calls, after the department grid, the final one, is
                 // titled.
                 ui.releaseGridTitles();
             }},
        };
        for (const Step& s : steps) {
            const QString table = QString::fromLatin1(s.table);
            // With runTablesLater, the four run tables only get their SQL, ready for
            // readRunTables. The fine line and department tables are opened in every case, so the
            // release of titles still happens.
            if (runTablesLater && s.query != &flcQuery && s.query != &deptQuery) {
                s.query->setSql(viewSql(table));
                continue;
            }
            ui.setStatusText(QString::fromLatin1(s.status));
            stepText = QString::fromLatin1(s.step);
            // Set before openQuery: if the open or the follow-up throws, the message names this
            // step. For example, a DOT failure reports "Zelvaro CDMS DOT file Open", then the
            // connection's parameter lines, a blank line and the error text.
            openQuery(*s.query, table);
            s.followUp();
        }

        // On a view that is closed or empty, this leaves the current row at -1.
        xrefItemView.first();
        // The constant table gets its SQL here but is not opened.
        constQuery.setSql(viewSql(QStringLiteral("U4CONST")));
        ui.closeStatusWindow();
        return true;
    } catch (const Error& e) {
        // The views are of one library or none: those already opened on the
        // new library go too.
        closeViews();
        if (statusOpen) ui.closeStatusWindow();
        QString text = stepText;
        for (const QString& line : connection.parameterLines(true))
            text += line + QLatin1Char('\n');
        text += QLatin1Char('\n');
        text += e.text();
        ui.message(text);
        return false;
    }
}

} // namespace zelvaro
