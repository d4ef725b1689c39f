// Builds the main window's controls. Positions follow the window's design
// (client area 968 by 490); the resize rule moves the cross-reference tab's
// lower half.
#include "gui/DataGrid.h"
#include "gui/DbField.h"
#include "gui/DbNavigator.h"
#include "gui/DotListGrid.h"
#include "gui/MainWindow.h"
#include "gui/ScreenReaderNames.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QValidator>

namespace zelvaro {

namespace {

// Creates a widget of type W as a child of `parent`, so the parent's deletion takes it along,
// gives it the object name the rest of the window finds it by, and places it at a fixed position
// and size in the parent's coordinates. No layout manager is involved: later moves and growth come
// only from applyResizeRule and anchorHazardGrid.
template <typename W> W* make(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Unlike make, a label gets no fixed size: adjustSize fits it to its text in the current font.
// buildHazardTab reads the resulting width to place the control that follows a label.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A button whose caption is empty (the cross-reference tab's delete and refresh buttons, which
// show an icon) has only its hint to describe it, so every button here gets one.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    int x, int y, int w, int h)
{
    auto* b = make<QPushButton>(parent, name, x, y, w, h);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

// Typed and pasted text becomes upper case before the edit takes it, so
// that every change the edit reports (and positions on) is upper case.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the whole input in place and always answers Acceptable, so no keystroke or paste is
    // ever rejected; only the letter case changes.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Every search edit is one line of height 21. The validator is a child of the edit, so it is
// deleted with it.
QLineEdit* upperEdit(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* e = make<QLineEdit>(parent, name, x, y, w, 21);
    // Letters become upper case, as the host's keys are.
    e->setValidator(new UpperCaseValidator(e));
    return e;
}

// Builds a two-column list of picked codes with both headers hidden: row 0 serves as the title row
// that resetSelectionGrids fills, and removeCode ignores it. Column widths 64 + 163 = 227 fit
// inside the 250 the callers give. With rows 18 high, about five rows show in a 100-high grid.
// Single-row selection makes currentRow name one entry, and NoEditTriggers leaves the add and
// remove buttons as the only way to change the list.
QTableWidget* selectionGrid(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* g = make<QTableWidget>(parent, name, x, y, w, h);
    g->setColumnCount(2);
    g->setRowCount(2);
    g->setColumnWidth(0, 64);
    g->setColumnWidth(1, 163);
    g->verticalHeader()->setDefaultSectionSize(18);
    g->verticalHeader()->hide();
    g->horizontalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

} // namespace

// The menu and action object names are fixed strings that code elsewhere can find with findChild.
// Every entry except Exit runs through runOperation: a choice made while another operation is busy
// is dropped, and an escaping error shows in a message box.
void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    // Every entry reachable by its letter; the common ones by a key too,
    // shown in the menu.
    m_setupAction = file->addAction(QStringLiteral("&Setup"));
    m_setupAction->setObjectName(QStringLiteral("setup1"));
    m_setupAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    m_refreshTablesAction = file->addAction(QStringLiteral("&Refresh Tables"));
    m_refreshTablesAction->setObjectName(QStringLiteral("RefreshTables1"));
    m_refreshTablesAction->setShortcut(QKeySequence(Qt::Key_F5));
    m_previewAction = file->addAction(QStringLiteral("&Preview update\u2026"));
    m_previewAction->setObjectName(QStringLiteral("PreviewUpdate1"));
    m_cdmsUpdateAction = file->addAction(QStringLiteral("CDMS &Update"));
    m_cdmsUpdateAction->setObjectName(QStringLiteral("RefreshCDMSData1"));
    file->addSeparator();
    m_exitAction = file->addAction(QStringLiteral("E&xit"));
    m_exitAction->setObjectName(QStringLiteral("Exit1"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    m_helpAction = help->addAction(QStringLiteral("Help"));
    m_helpAction->setObjectName(QStringLiteral("Help2"));
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_guideAction = help->addAction(QStringLiteral("&Guide on this computer"));
    m_guideAction->setObjectName(QStringLiteral("Guide1"));
    m_historyAction = help->addAction(QStringLiteral("Run &history\u2026"));
    m_historyAction->setObjectName(QStringLiteral("RunHistory1"));
    m_changeReportAction = help->addAction(QStringLiteral("&Change report\u2026"));
    m_changeReportAction->setObjectName(QStringLiteral("ChangeReport1"));
    help->addSeparator();
    m_aboutAction = help->addAction(QStringLiteral("&About..."));
    m_aboutAction->setObjectName(QStringLiteral("About1"));

    connect(m_previewAction, &QAction::triggered, this,
            [this] { runOperation([this] { previewUpdate(); }); });
    connect(m_changeReportAction, &QAction::triggered, this,
            [this] { runOperation([this] { showChangeReport(); }); });
    connect(m_refreshTablesAction, &QAction::triggered, this,
            [this] { runOperation([this] { refreshTables(); }); });
    connect(m_setupAction, &QAction::triggered, this,
            [this] { runOperation([this] { showSetup(); }); });
    // Exit skips runOperation, so it still acts while an operation runs; what happens next is up
    // to closeEvent.
    connect(m_exitAction, &QAction::triggered, this, [this] { close(); });
    connect(m_cdmsUpdateAction, &QAction::triggered, this,
            [this] { runOperation([this] { runCdmsUpdateProgram(); }); });
    connect(m_helpAction, &QAction::triggered, this,
            [this] { runOperation([this] { showHelp(); }); });
    connect(m_guideAction, &QAction::triggered, this,
            [this] { runOperation([this] { showGuide(); }); });
    connect(m_historyAction, &QAction::triggered, this,
            [this] { runOperation([this] { showRunHistory(); }); });
    connect(m_aboutAction, &QAction::triggered, this,
            [this] { runOperation([this] { showAbout(); }); });
}

// Fixes the tab indices the rest of the window relies on: 0 update, 1 cross reference, 2 item
// filter, 3 hazard file. applyFilter, for example, switches to index 1, where the item grid is.
// The pages are created without a parent; addTab makes them children of the tab widget.
void MainWindow::buildTabs()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(m_tabs);
    m_updateTab = new QWidget;
    m_updateTab->setObjectName(QStringLiteral("TabSheet1"));
    m_xrefTab = new QWidget;
    m_xrefTab->setObjectName(QStringLiteral("TabSheet2"));
    m_filterTab = new QWidget;
    m_filterTab->setObjectName(QStringLiteral("TabSheet3"));
    m_hazardTab = new QWidget;
    m_hazardTab->setObjectName(QStringLiteral("TabSheet4"));
    // Each tab by its letter (Alt+D, R, I, Z; Ctrl+Tab and Ctrl+PgDn walk them).
    m_tabs->addTab(m_updateTab, QStringLiteral("CDMS Up&date"));
    m_tabs->addTab(m_xrefTab, QStringLiteral("Update Cross &Reference"));
    m_tabs->addTab(m_filterTab, QStringLiteral("Item Master F&ilters"));
    m_tabs->addTab(m_hazardTab, QStringLiteral("Ha&zard File"));
    // Ctrl+PgDn/PgUp switch tabs whatever has the focus (lists take
    // PgDn for themselves otherwise).
    for (const auto& [key, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                    std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        // WidgetWithChildrenShortcut on the tab widget makes the key fire whenever the focus is
        // anywhere inside the tabs.
        auto* shortcut =
            new QShortcut(key, m_tabs, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_tabs, [this, step] {
            const int n = m_tabs->count();
            // Adding n before the modulo keeps the index from going negative. With four tabs,
            // stepping back from index 0 gives (0 - 1 + 4) % 4 = 3, the last tab; stepping forward
            // from 3 gives 0.
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + n) % n);
        });
    }
    buildUpdateTab();
    buildXrefTab();
    buildFilterTab();
    buildHazardTab();
    // Must run after all four tabs are built and before any resize: it records the geometry the
    // widgets have at this moment as the design places.
    keepDesignPlaces();

    // Runs after every control exists, because it finds controls by object name and skips any name
    // it does not find.
    nameControlsForScreenReaders();

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(bar);
    // setStatusText indexes these two panels. Panel 0 is fixed at 90 pixels; panel 1 has stretch
    // 1, so it takes the rest of the bar.
    m_panels[0] = new QLabel(bar);
    m_panels[0]->setFixedWidth(90);
    m_panels[1] = new QLabel(bar);
    bar->addWidget(m_panels[0]);
    bar->addWidget(m_panels[1], 1);

    // Children of the window itself rather than of a tab. They are never shown, and the combo box
    // is disabled as well, so neither can take input or the focus.
    m_systemList = make<QComboBox>(this, "ComboBox1", 0, 0, 10, 10);
    m_systemList->hide();
    m_systemList->setEnabled(false);
    m_sourceControlsLabel = label(this, "Label1", QStringLiteral("CDMS COM Controls"), 0, 0);
    m_sourceControlsLabel->hide();
}

// The two connect buttons share one geometry (8, 404, 121 by 29), so only one of them is ever
// meant to be visible. Both call the same retrieveDotList.
void MainWindow::buildUpdateTab()
{
    QWidget* t = m_updateTab;
    m_sourceDotLabel = label(t, "Label7", QStringLiteral("CDMS D.O.T. Data"), 8, 6);
    m_dotListGrid = new DotListGrid(m_dotList, t);
    m_dotListGrid->setObjectName(QStringLiteral("sgCDMSDOT"));
    m_dotListGrid->setGeometry(8, 24, 944, 196);
    m_hostDotLabel = label(t, "Label8", QStringLiteral("Zelvaro D.O.T. Data"), 8, 226);
    m_dotTableGrid = make<DataGrid>(t, "DotGrid1", 8, 244, 944, 152);
    m_cdmsConnectButton = button(t, "btConnect", QStringLiteral("&CDMS Connect"),
                                 QStringLiteral("Retrieve CDMS ChemSearch Data"), 8, 404, 121, 29);
    m_agrianConnectButton =
        button(t, "btAgrian", QStringLiteral("&Agrian Connect"),
               QStringLiteral("Retrieve the Agrian products changed since the last download"), 8,
               404, 121, 29);
    m_updateButton =
        button(t, "btUpdate", QStringLiteral("&Update Zelvaro"),
               QStringLiteral("Update Zelvaro Software database files"), 140, 404, 121, 29);
    // The update button starts disabled; it stays so until something calls setUpdateEnabled(true).
    setUpdateEnabled(false);
    connect(m_cdmsConnectButton, &QPushButton::clicked, this,
            [this] { runOperation([this] { retrieveDotList(); }); });
    connect(m_agrianConnectButton, &QPushButton::clicked, this,
            [this] { runOperation([this] { retrieveDotList(); }); });
    connect(m_updateButton, &QPushButton::clicked, this,
            [this] { runOperation([this] { runUpdate(); }); });
}

void MainWindow::buildXrefTab()
{
    QWidget* t = m_xrefTab;
    m_xrefLabel = label(t, "Label6", QStringLiteral("Zelvaro / CDMS Cross Reference"), 8, 6);
    m_xrefNavigator = new DbNavigator(false, t);
    m_xrefNavigator->setObjectName(QStringLiteral("DBNavigator3"));
    m_xrefNavigator->setGeometry(8, 24, 120, 25);
    m_xrefDeleteButton =
        button(t, "btXrefDelete", QString(), QStringLiteral("Delete"), 132, 24, 25, 25);
    m_xrefDeleteButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_xrefDeleteButton->setDefault(true);
    m_xrefRefreshButton =
        button(t, "btRefresh", QString(), QStringLiteral("Refresh"), 160, 24, 25, 25);
    m_xrefRefreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_xrefAddButton = button(t, "sbXrefAdd", QStringLiteral("&Add"),
                             QStringLiteral("Add a cross reference record"), 188, 24, 60, 25);
    m_xrefGrid = make<DataGrid>(t, "XrefGrid", 8, 52, 944, 118);

    m_itemsLabel = label(t, "Label4", QStringLiteral("Zelvaro Item Master"), 8, 176);
    m_xrefDotLabel = label(t, "Label5", QStringLiteral("CDMS D.O.T. Data"), 485, 176);
    m_itemPositionLabel = label(t, "Label2", QStringLiteral("Position &to Item"), 8, 198);
    // Both position edits upper-case what is typed before it reaches the edit, so every textEdited
    // or textChanged they emit carries upper-case text.
    m_itemPositionEdit = upperEdit(t, "Edit1", 102, 195, 200);
    m_itemPositionLabel->setBuddy(m_itemPositionEdit);
    m_dotPositionLabel = label(t, "Label3", QStringLiteral("Position to D&OT"), 485, 198);
    m_dotPositionEdit = upperEdit(t, "Edit2", 579, 195, 200);
    m_dotPositionLabel->setBuddy(m_dotPositionEdit);
    // The four field edits are disabled, so they show values but cannot be typed into or take the
    // focus.
    m_itemNumberEdit = make<DbEdit>(t, "DBEItem", 8, 222, 90, 21);
    m_itemNumberEdit->setEnabled(false);
    m_itemDescriptionEdit = make<DbEdit>(t, "DBEItemDesc", 102, 222, 200, 21);
    m_itemDescriptionEdit->setEnabled(false);
    m_dotIdEdit = make<DbEdit>(t, "DBEDOTID", 485, 222, 90, 21);
    m_dotIdEdit->setEnabled(false);
    m_dotNameEdit = make<DbEdit>(t, "DBEDotName", 579, 222, 200, 21);
    m_dotNameEdit->setEnabled(false);
    m_itemNavigator = new DbNavigator(true, t);
    m_itemNavigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_itemNavigator->setGeometry(8, 248, 150, 25);
    m_dotNavigator = new DbNavigator(true, t);
    m_dotNavigator->setObjectName(QStringLiteral("DBNavigator2"));
    m_dotNavigator->setGeometry(485, 248, 150, 25);
    m_itemGrid = make<DataGrid>(t, "ItemGrid", 8, 276, 467, 160);
    m_dotGrid = make<DataGrid>(t, "DotGrid", 485, 276, 467, 160);
    // Tab walks each search box, then its grid, then its navigator; the
    // links and their buttons last.
    QWidget* order[] = {m_itemPositionEdit, m_itemGrid,         m_itemNavigator,
                        m_dotPositionEdit,  m_dotGrid,          m_dotNavigator,
                        m_xrefAddButton,    m_xrefGrid,         m_xrefNavigator,
                        m_xrefDeleteButton, m_xrefRefreshButton};
    chainTabOrder(order);
}

// Expands each navigator into its buttons, from First to Refresh in enum order, and leaves out any
// button the navigator returns as null. It then links each entry to the next. Example: a, a
// navigator with buttons b1 and b2, then c gives the chain a, b1, b2, c and the calls
// setTabOrder(a, b1), (b1, b2), (b2, c). With fewer than two entries, no call is made.
void MainWindow::chainTabOrder(std::span<QWidget* const> widgets)
{
    // A navigator is its buttons, in their row.
    QList<QWidget*> chain;
    for (QWidget* w : widgets) {
        if (auto* nav = qobject_cast<DbNavigator*>(w)) {
            for (int b = DbNavigator::First; b <= DbNavigator::Refresh; ++b)
                if (QPushButton* button = nav->button(DbNavigator::Button(b))) chain << button;
        } else {
            chain << w;
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Three stacked sections: description text at y 8, fine line codes from y 40, departments from y
// 204, with the apply button at y 370. The two code edits are disabled because showCodes fills
// them from the picked lists. Their selection labels start disabled and are turned on with their
// check box by updateFlcFilterState or updateDeptFilterState.
void MainWindow::buildFilterTab()
{
    QWidget* t = m_filterTab;
    m_nameFilterCheck = make<QCheckBox>(t, "cbxName", 8, 8, 260, 20);
    m_nameFilterCheck->setText(QStringLiteral("Item Description Containing Characters:"));
    m_nameFilterEdit = upperEdit(t, "edName", 272, 8, 240);

    m_flcFilterCheck = make<QCheckBox>(t, "cbxFlc", 8, 40, 300, 20);
    m_flcFilterCheck->setText(QStringLiteral("Filter Item Master By Fine Line code"));
    m_flcFilterEdit = make<QLineEdit>(t, "edFLC", 320, 40, 460, 21);
    m_flcFilterEdit->setEnabled(false);
    m_flcGrid = make<DataGrid>(t, "FLCGrid", 8, 94, 300, 100);
    m_flcNavigator = new DbNavigator(false, t);
    m_flcNavigator->setObjectName(QStringLiteral("DBNavigator4"));
    m_flcNavigator->setGeometry(8, 66, 120, 25);
    m_flcAddButton = button(t, "sbFlcAdd", QStringLiteral(">"),
                            QStringLiteral("Add a fine line code to the filter"), 316, 110, 30, 25);
    m_flcRemoveButton =
        button(t, "sbFlcRmv", QStringLiteral("<"),
               QStringLiteral("Remove a fine line code from the filter"), 316, 140, 30, 25);
    m_flcSelectionLabel =
        label(t, "Label13", QStringLiteral("Fine Line Codes to include"), 354, 74);
    m_flcSelectionLabel->setEnabled(false);
    m_flcSelection = selectionGrid(t, "sgFLcodes", 354, 94, 250, 100);

    m_deptFilterCheck = make<QCheckBox>(t, "cbxDept", 8, 204, 300, 20);
    m_deptFilterCheck->setText(QStringLiteral("Filter Item Master By Department"));
    m_deptFilterEdit = make<QLineEdit>(t, "edDept", 320, 204, 460, 21);
    m_deptFilterEdit->setEnabled(false);
    m_deptNavigator = new DbNavigator(false, t);
    m_deptNavigator->setObjectName(QStringLiteral("DBNavigator5"));
    m_deptNavigator->setGeometry(8, 230, 120, 25);
    m_deptGrid = make<DataGrid>(t, "DeptGrid", 8, 258, 300, 100);
    m_deptAddButton = button(t, "sbDptAdd", QStringLiteral(">"),
                             QStringLiteral("Add a department to the filter"), 316, 274, 30, 25);
    m_deptRemoveButton =
        button(t, "sbDptRmv", QStringLiteral("<"),
               QStringLiteral("Remove a department from the filter"), 316, 304, 30, 25);
    m_deptSelectionLabel = label(t, "Label14", QStringLiteral("Departments to include"), 354, 238);
    m_deptSelectionLabel->setEnabled(false);
    m_deptSelection = selectionGrid(t, "sgDepts", 354, 258, 250, 100);

    m_filterButton =
        button(t, "btFilter", QStringLiteral(" Refresh Item table"),
               QStringLiteral("Refresh item master view using the new filter"), 8, 370, 160, 29);
    m_filterButton->setDefault(true);
    // Every user change turns the apply button back on. textEdited, unlike textChanged, does not
    // fire for the setText in restoreFilter, so a restored filter alone does not turn it on.
    connect(m_nameFilterCheck, &QCheckBox::clicked, this, [this] { updateNameFilterState(); });
    connect(m_nameFilterEdit, &QLineEdit::textEdited, this,
            [this] { m_filterButton->setEnabled(true); });
    // Adding and removing codes use guarded, not runOperation: they act even while an operation
    // runs, but an error still shows in a message box.
    connect(m_flcAddButton, &QPushButton::clicked, this,
            [this] { guarded([this] { addCode(true); }); });
    connect(m_deptAddButton, &QPushButton::clicked, this,
            [this] { guarded([this] { addCode(false); }); });
    connect(m_flcRemoveButton, &QPushButton::clicked, this,
            [this] { guarded([this] { removeCode(true); }); });
    connect(m_deptRemoveButton, &QPushButton::clicked, this,
            [this] { guarded([this] { removeCode(false); }); });
    // Only this path passes byUser = true, so only a click on this button checks and saves the
    // filter to the settings.
    connect(m_filterButton, &QPushButton::clicked, this,
            [this] { runOperation([this] { applyFilter(true); }); });
    connect(m_flcFilterCheck, &QCheckBox::clicked, this, [this] { updateFlcFilterState(); });
    connect(m_deptFilterCheck, &QCheckBox::clicked, this, [this] { updateDeptFilterState(); });
}

void MainWindow::buildHazardTab()
{
    QWidget* t = m_hazardTab;
    // HZPROD holds the item number: labelled as what it shows. The fields
    // are read-only, not disabled, so they read as data and take the focus.
    m_hazardItemLabel = label(t, "Label9", QStringLiteral("Item Number"), 8, 10);
    // Type-ahead on the item number, as the cross-reference tab's boxes.
    m_hazardPositionLabel =
        label(t, "LabelHazardPosition", QStringLiteral("Position &to Item"), 560, 38);
    // The x position follows the label's text width: the edit starts 10 pixels after a label
    // placed at 560.
    m_hazardPositionEdit =
        upperEdit(t, "EditHazardItem", 570 + m_hazardPositionLabel->width(), 35, 160);
    m_hazardPositionLabel->setBuddy(m_hazardPositionEdit);
    m_hazardItemEdit = make<DbEdit>(t, "DBEdit1", 100, 8, 120, 21);
    m_hazardItemDescription = make<DbText>(t, "DBText1", 230, 10, 260, 17);
    auto* epaLabel = label(t, "LabelEpa", QStringLiteral("EPA number"), 500, 10);
    // Placed in the same way: 10 pixels after the EPA label at 500, whatever width that label's
    // text gets in the current font.
    m_hazardItemEpa = make<DbText>(t, "DBText2", 510 + epaLabel->width(), 10, 200, 17);
    m_hazardItemEpa->setToolTip(QStringLiteral("EPA number"));
    m_hazardLine1Label = label(t, "Label10", QStringLiteral("Hazard text 1"), 8, 36);
    m_hazardLine1Edit = make<DbEdit>(t, "DBEdit2", 100, 34, 440, 21);
    m_hazardLine2Label = label(t, "Label11", QStringLiteral("Hazard text 2"), 8, 62);
    m_hazardLine2Edit = make<DbEdit>(t, "DBEdit3", 100, 60, 440, 21);
    m_hazardLine3Label = label(t, "Label12", QStringLiteral("Hazard text 3"), 8, 88);
    m_hazardLine3Edit = make<DbEdit>(t, "DBEdit4", 100, 86, 440, 21);
    m_hazardNavigator = new DbNavigator(false, t);
    m_hazardNavigator->setObjectName(QStringLiteral("DBNavigator6"));
    m_hazardNavigator->setGeometry(8, 114, 120, 25);
    m_hazardGrid = make<DataGrid>(t, "HzdGrid", 8, 144, 944, 290);
    // The hazard lines are what the grid is read for: they take the width.
    m_hazardGrid->setWideColumns(
        {QStringLiteral("HZDS1"), QStringLiteral("HZDS2"), QStringLiteral("HZDS3")});
    // The memo is hidden and read-only, so the user never sees or edits it.
    m_memo = make<QPlainTextEdit>(t, "Memo1", 860, 8, 100, 40);
    m_memo->setReadOnly(true);
    m_memo->hide();
}

// Each name is matched by findChild, which searches the whole window tree; an object name with no
// match is skipped without notice. DBEItem and DBEdit1 get the same name, "Item Number", because
// they sit on different tabs.
void MainWindow::nameControlsForScreenReaders()
{
    // Each control by the words a user sees next to it, so that a screen
    // reader reads the window and tools find a control without coordinates.
    static const struct {
        const char* object;
        const char* name;
    } names[] = {
        {"sgCDMSDOT", "CDMS D.O.T. Data"},
        {"DotGrid1", "Zelvaro D.O.T. Data"},
        {"XrefGrid", "Zelvaro / CDMS Cross Reference"},
        {"Edit1", "Position to Item"},
        {"Edit2", "Position to DOT"},
        {"DBEItem", "Item Number"},
        {"DBEItemDesc", "Item Description"},
        {"DBEDOTID", "DOT Product ID"},
        {"DBEDotName", "DOT Product Name"},
        {"ItemGrid", "Zelvaro Item Master"},
        {"DotGrid", "CDMS D.O.T. Data to link"},
        {"edName", "Item description contains"},
        {"edFLC", "Fine line code filter"},
        {"FLCGrid", "Fine Line Codes"},
        {"sgFLcodes", "Fine Line Codes to include"},
        {"edDept", "Department filter"},
        {"DeptGrid", "Departments"},
        {"sgDepts", "Departments to include"},
        {"DBEdit1", "Item Number"},
        {"EditHazardItem", "Position to Item on the hazard file"},
        {"DBEdit2", "Hazard text 1"},
        {"DBEdit3", "Hazard text 2"},
        {"DBEdit4", "Hazard text 3"},
        {"HzdGrid", "Hazard File"},
        {"DBNavigator1", "Item Master navigation"},
        {"DBNavigator2", "D.O.T. Data navigation"},
        {"DBNavigator3", "Cross Reference navigation"},
        {"DBNavigator4", "Fine Line Codes navigation"},
        {"DBNavigator5", "Departments navigation"},
        {"DBNavigator6", "Hazard File navigation"},
    };
    // This table must be applied before the navigator loop below, because that loop builds each
    // button's name from its navigator's accessible name.
    for (const auto& n : names) {
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(n.object)))
            w->setAccessibleName(QString::fromLatin1(n.name));
    }
    // A data label's name is its value (what it shows); what it is, its
    // description.
    static const struct {
        const char* object;
        const char* description;
    } data[] = {{"DBText1", "Item Description"}, {"DBText2", "EPA number"}};
    for (const auto& d : data) {
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(d.object)))
            w->setAccessibleDescription(QString::fromLatin1(d.description));
    }
    // A navigator's buttons by their hint and the navigator's name; the
    // other buttons and check boxes by their caption, else their hint.
    for (DbNavigator* nav : findChildren<DbNavigator*>()) {
        // For a button whose hint is H in DBNavigator1, this gives the name "H (Item Master
        // navigation)". A navigator missing from the table above would give "H ()".
        for (QAbstractButton* b : nav->findChildren<QAbstractButton*>())
            b->setAccessibleName(b->toolTip() + QStringLiteral(" (") + nav->accessibleName() +
                                 QLatin1Char(')'));
    }
    // Runs last, after the more specific names above have been set.
    nameForScreenReaders(this);
}

// Returns early until buildXrefTab has created the grids. Each item and DOT grid takes half the
// outer width less 20. At the design width of 975 that is 467, and the DOT grid then lands at 8 +
// 467 + 10 = 485, which are the design values. The DOT-side controls follow the DOT grid's x.
void MainWindow::applyResizeRule()
{
    if (!m_itemGrid) return;
    const int w = outerWidth();
    m_itemGrid->resize(w / 2 - 20, m_itemGrid->height());
    m_dotGrid->setGeometry(m_itemGrid->x() + m_itemGrid->width() + 10, m_dotGrid->y(),
                           m_itemGrid->width(), m_dotGrid->height());
    for (QWidget* c : std::initializer_list<QWidget*>{m_dotNavigator, m_dotPositionLabel,
                                                      m_xrefDotLabel, m_dotIdEdit})
        c->move(m_dotGrid->x(), c->y());
    // Keeps the DOT caption level with the item caption.
    m_xrefDotLabel->move(m_xrefDotLabel->x(), m_itemsLabel->y());
    // The DOT ID shows its whole 35 characters where the grid is wide
    // enough (whatever the font); the name takes the rest, and the
    // position-to edit, which stands where the name starts, stays inside.
    const int rest = qMax(120, m_dotPositionEdit->width());
    // Worked example with the design sizes and an average character width of 7: rest = max(120,
    // 200) = 200. The ID width is min(7 * 35 + 10 = 255, 467 - 200 - 4 = 263) = 255, and never
    // below a third of the grid (155). The name edit then starts at 485 + 255 + 4 = 744 with width
    // max(120, 208) = 208, and the position edit moves to x 744.
    const int idWidth =
        qMax(qMin(fontMetrics().averageCharWidth() * 35 + 10, m_dotGrid->width() - rest - 4),
             m_dotGrid->width() / 3);
    m_dotIdEdit->resize(idWidth, m_dotIdEdit->height());
    m_dotNameEdit->setGeometry(m_dotIdEdit->x() + idWidth + 4, m_dotNameEdit->y(),
                               qMax(120, m_dotGrid->width() - idWidth - 4),
                               m_dotNameEdit->height());
    m_dotPositionEdit->move(m_dotNameEdit->x(), m_dotPositionEdit->y());
    // Beyond the designed size (975 x 550) the grids take the room: the
    // full-width ones grow with the width; each height share goes to the
    // grids and moves what stands below them.
    const int dx = qMax(0, w - 975);
    const int dy = qMax(0, frameGeometry().height() - 550);
    // The x position is kept. y becomes the design y plus dy times the move share, and height the
    // design height plus dy times the grow share; only full-width controls widen by dx. Example: a
    // frame 610 high gives dy = 60, so the cross-reference grid grows by 20 to 138, the row below
    // moves down 20, and the item grid moves to 296 and grows to 200. Shares truncate to whole
    // pixels.
    for (const DesignPlace& p : m_designPlaces)
        p.widget->setGeometry(p.widget->x(), p.y + int(dy * p.move),
                              p.fullWidth ? p.width + dx : p.widget->width(),
                              p.height + int(dy * p.grow));
    // The hazard grid is not among the design places: it is sized from its page after the others.
    anchorHazardGrid();
}

void MainWindow::keepDesignPlaces()
{
    // Records each control's y, width and height as they are now, as its design values. Entries
    // are only ever appended, so the values are right only if this runs before any resize;
    // buildTabs calls it once.
    const auto keep = [this](QWidget* w, double move, double grow, bool fullWidth = false) {
        m_designPlaces.push_back({w, w->y(), w->width(), w->height(), move, grow, fullWidth});
    };
    // The update tab: the DOT list and the host's DOT grid share the height.
    keep(m_dotListGrid, 0, 0.5, true);
    // In each column the shares add up to the full extra height, so the lowest controls move by
    // all of dy. Here the label moves 0.5, and the host grid moves 0.5 and grows 0.5, which puts
    // the buttons at move 1.
    keep(m_hostDotLabel, 0.5, 0);
    keep(m_dotTableGrid, 0.5, 0.5, true);
    for (QWidget* b : std::initializer_list<QWidget*>{m_cdmsConnectButton, m_agrianConnectButton,
                                                      m_updateButton})
        keep(b, 1, 0);
    // The cross-reference tab: a third to the links, two to items and DOT rows.
    keep(m_xrefGrid, 0, 1.0 / 3, true);
    for (QWidget* c : std::initializer_list<QWidget*>{
             m_itemsLabel, m_xrefDotLabel, m_itemPositionLabel, m_itemPositionEdit,
             m_dotPositionLabel, m_dotPositionEdit, m_itemNumberEdit, m_itemDescriptionEdit,
             m_dotIdEdit, m_dotNameEdit, m_itemNavigator, m_dotNavigator})
        keep(c, 1.0 / 3, 0);
    // The link grid above grows by a third, so these two move by that third and grow by two
    // thirds; their bottom edge moves by all of dy.
    keep(m_itemGrid, 1.0 / 3, 2.0 / 3);
    keep(m_dotGrid, 1.0 / 3, 2.0 / 3);
    // The filter tab: the code lists share the height, the lists chosen
    // from take the width.
    for (QWidget* g : std::initializer_list<QWidget*>{m_flcGrid, m_flcSelection})
        keep(g, 0, 0.5, g == m_flcSelection);
    for (QWidget* c :
         std::initializer_list<QWidget*>{m_deptFilterCheck, m_deptFilterEdit, m_deptNavigator,
                                         m_deptSelectionLabel, m_deptAddButton, m_deptRemoveButton})
        keep(c, 0.5, 0);
    for (QWidget* g : std::initializer_list<QWidget*>{m_deptGrid, m_deptSelection})
        keep(g, 0.5, 0.5, g == m_deptSelection);
    // The fine line lists grow 0.5, the department section moves 0.5 and its lists also grow 0.5,
    // so the apply button below moves by the whole dy.
    keep(m_filterButton, 1, 0);
}

// Until the page has been laid out it has zero width, and sizing from that would force the grid to
// its minimums, so nothing is done then. Otherwise the grid keeps its y and an 8-pixel margin
// left, right and below, with at least 200 by 100. Example: a page 960 by 460 gives width 944 and
// height 460 - 144 - 8 = 308.
void MainWindow::anchorHazardGrid()
{
    // The hazard grid is anchored on all four sides of its page.
    if (m_hazardTab->width() > 0)
        m_hazardGrid->setGeometry(8, m_hazardGrid->y(), qMax(200, m_hazardTab->width() - 16),
                                  qMax(100, m_hazardTab->height() - m_hazardGrid->y() - 8));
}

} // namespace zelvaro
