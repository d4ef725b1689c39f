// The window as a user at it all day meets it: typing into the position
// edits, adding links, filtering to nothing, reopening views, a reconnect
// that fails, and filter texts the settings file must hold as typed.
#include "common/Platform.h"
#include "common/Text.h"
#include "gui/DataGrid.h"
#include "gui/DbField.h"
#include "gui/MainWindow.h"
#include "host/MemoryViewModel.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Fixture for the main-window tests: each test gets a fresh test home with one library, the
// embedded host driver chosen through the environment, and a scripted prompter whose shown list
// the tests read and whose answers they preset.
class MainWindowUseTest : public ::testing::Test {
protected:
    // Creates the library before writing settings and inserting rows. Item 100 has no link and
    // item 200 is linked to AGROMAX. BELTORA carries the EPA number 79469-971, and the DOT names
    // sort AGROMAX, BELTORA, XELTRA, YARROWIN. The tests below rely on each of these facts.
    void SetUp() override
    {
        // Keeps the library name so later tests can insert more rows into it or drop one of its
        // tables.
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        m_home.insert(
            m_lib, "U4ITMMR",
            {{"100", "AAA SPRAYER", 10, 100, "", ""}, {"200", "BBB PAINT", 10, 100, "", ""}});
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"P2", "AGROMAX", "c", "2-2", "m", "", "T2"},
                       {"P1", "BELTORA", "c", "79469-971", "m", "CLASS 9", "UN3082"},
                       {"P3", "XELTRA", "c", "3-3", "m", "", "T3"},
                       {"P4", "YARROWIN", "c", "4-4", "m", "", "T4"}});
        // This is the only cross reference: item 200 to product P2. It is how the tests tell a
        // linked item from an unlinked one.
        m_home.insert(m_lib, "U4CDMSXRF", {{"200", "AGROMAX", "P2", "BBB **AGROMAX", "   ", 1.0}});
    }
    // Builds the window with the scripted prompter and no arguments, and connects to the host
    // before showing it. The 10 ms wait lets queued events run before a test reads the window.
    // Every call reads the same home, so a second window shows what a restart would restore.
    std::unique_ptr<MainWindow> makeForm()
    {
        auto form = std::make_unique<MainWindow>(m_prompter, QStringList());
        form->connectHost();
        form->show();
        QTest::qWait(10);
        return form;
    }
    // Reads a cell by field name, not column position: the name goes through the grid's client
    // view to its column index. The value is trimmed before tests compare it.
    QString cell(const DataGrid* grid, int row, const char* field)
    {
        const MemoryView* v = grid->clientView();
        return trimmed(
            grid->model()->index(row, v->fieldIndex(QString::fromLatin1(field))).data().toString());
    }

    // Declared first so the driver variable is set before the test home and any window are built,
    // since members are initialised in declaration order.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    QString m_lib;
    ScriptedPrompter m_prompter;
};

// Typed or pasted lowercase text must show in upper case and position the DOT view by name. The
// item box does the same by description.
TEST_F(MainWindowUseTest, LowerCaseTypingAndPastingPositionOnTheUpperCaseText)
{
    auto form = makeForm();
    auto* dotEdit = child<QLineEdit>(*form, "Edit2");
    // Each case gives what is entered, whether it goes in as a paste, what the edit must then
    // show, and the DOT name it must land on. For example, "xel" shows as "XEL" and lands on
    // XELTRA, the only name starting with it.
    const struct {
        const char* typed;
        bool paste;
        const char* shown;
        const char* lands;
    } cases[] = {{"xel", false, "XEL", "XELTRA"},
                 {"agro", false, "AGRO", "AGROMAX"},
                 {"bel", true, "BEL", "BELTORA"}};
    for (const auto& c : cases) {
        // Clearing first keeps each case from building on the previous case's text.
        dotEdit->clear();
        if (c.paste)
            dotEdit->insert(c.typed); // as a paste: the edit validates it
        else
            QTest::keyClicks(dotEdit, c.typed);
        EXPECT_EQ(dotEdit->text(), c.shown) << c.typed;
        EXPECT_EQ(trimmed(form->session().dotView.text("CDNAME")), c.lands) << c.typed;
    }
    // Edit1 positions by description, not item number: "bbb" matches BBB PAINT, which is item 200.
    auto* itemEdit = child<QLineEdit>(*form, "Edit1");
    QTest::keyClicks(itemEdit, "bbb");
    EXPECT_EQ(trimmed(form->session().itemView.text("IMPROD")), "200");
}

// The link grid must follow the current item, and Add must be off, with a reason in its tooltip,
// when the item is already linked.
TEST_F(MainWindowUseTest, TheLinkGridShowsOnlyTheCurrentItemsLinkAndAddSaysWhyItIsOff)
{
    auto form = makeForm();
    form->activateWindow();
    auto* links = child<DataGrid>(*form, "XrefGrid");
    auto* add = child<QPushButton>(*form, "sbXrefAdd");
    auto* edit = child<QLineEdit>(*form, "Edit1");
    // Waits briefly for the selection to follow, then returns the CXAGITEM of the selected link
    // row. An empty result means no link is pointed at, not that the grid has no rows.
    const auto shownLink = [&] {
        QTest::qWait(5);
        return links->selectionModel()->hasSelection()
                   ? cell(links, links->selectionModel()->currentIndex().row(), "CXAGITEM")
                   : QString();
    };
    // 100 has no link: the grid points at none, Add is on; Enter and
    // Delete ask nothing.
    ASSERT_EQ(trimmed(form->session().itemView.text("IMPROD")), "100");
    EXPECT_EQ(shownLink(), "");
    EXPECT_TRUE(add->isEnabled());
    // With no link selected, Enter in the position box and Delete in the grid must raise no prompt
    // at all.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    links->setFocus();
    QTest::keyClick(links, Qt::Key_Delete);
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
    // 200 has one: shown, Add off and saying why.
    QTest::keyClicks(edit, "bbb");
    EXPECT_EQ(shownLink(), "200");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(add->toolTip().contains("Item 200 is already linked to AGROMAX"))
        << add->toolTip().toStdString();
    // Back to 100: the link is no longer pointed at.
    edit->clear();
    // Clearing first and typing "aaa" moves back to item 100.
    QTest::keyClicks(edit, "aaa");
    EXPECT_EQ(shownLink(), "");
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), "Add a cross reference record");
    // A link the user picks is the one Delete asks about.
    links->setFocus();
    // Clicking the first row selects the only link, making it the one Delete asks about.
    QTest::mouseClick(links->viewport(), Qt::LeftButton, {},
                      links->visualRect(links->model()->index(0, 0)).center());
    EXPECT_EQ(shownLink(), "200");
    // The scripted answer declines the prompt, so only the question's wording is checked and
    // nothing is deleted.
    m_prompter.answers = {false};
    QTest::keyClick(links, Qt::Key_Delete);
    ASSERT_EQ(m_prompter.shown.size(), 1);
    EXPECT_EQ(m_prompter.shown[0],
              "Delete cross reference record for 200 BBB PAINT to AGROMAX (P2)?");
}

TEST_F(MainWindowUseTest, TheKeyboardWalksOutOfGridsAndBetweenTabs)
{
    auto form = makeForm();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    auto* tabs = child<QTabWidget>(*form, "PageControl1");
    // Tab index 1 is the page the window opens on.
    ASSERT_EQ(tabs->currentIndex(), 1);
    // Tab leaves a grid; the current item stays.
    auto* items = child<DataGrid>(*form, "ItemGrid");
    items->setFocus();
    const int row = form->session().itemView.currentIndex();
    // Three Tab presses must carry focus out of the grid without moving the current item.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), items);
    EXPECT_EQ(form->session().itemView.currentIndex(), row);
    // Arrows move inside it.
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Down);
    EXPECT_EQ(form->session().itemView.currentIndex(), row + 1);
    // Ctrl+Tab from inside a grid, Ctrl+PgDn, and each tab's letter.
    QTest::keyClick(items, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 3);
    const struct {
        char letter;
        int tab;
    } letters[] = {{'d', 0}, {'r', 1}, {'i', 2}, {'z', 3}};
    for (const auto& l : letters) {
        QTest::keyClick(form.get(), l.letter, Qt::AltModifier);
        EXPECT_EQ(tabs->currentIndex(), l.tab) << l.letter;
    }
    // The menus' keys.
    EXPECT_EQ(child<QAction>(*form, "RefreshTables1")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(child<QAction>(*form, "setup1")->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(child<QAction>(*form, "Help2")->shortcut(), QKeySequence(Qt::Key_F1));
}

// Help has the guide installed with the program: opened where it is, or
// said missing (with where it was looked for), never a silent nothing.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs handed to the catcher, in the order it got them.
    QList<QUrl> opened;
public Q_SLOTS:
    // The slot's name must match the "open" string passed to setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

TEST_F(MainWindowUseTest, HelpOpensTheGuideOnThisComputerOrSaysWhereItIsMissing)
{
    auto form = makeForm();
    UrlCatcher catcher;
    // Routes file URLs to the catcher, so the test opens nothing on the machine. The scope guard
    // removes the handler even when an assertion ends the test early.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    m_prompter.shown.clear();
    child<QAction>(*form, "Guide1")->trigger();
    QTest::qWait(10);
    const QString guide = platform::localGuidePath();
    // Which branch runs depends on whether the guide is installed on this machine. Either exactly
    // one URL is opened, or a message names the missing path in native form.
    if (QFileInfo(guide).isFile()) {
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(guide));
    } else {
        EXPECT_TRUE(catcher.opened.isEmpty());
        EXPECT_TRUE(m_prompter.shown.join("\n").contains("The guide is not installed here (" +
                                                         QDir::toNativeSeparators(guide) + ")"))
            << m_prompter.shown.join("\n").toStdString();
    }
}

TEST_F(MainWindowUseTest, TheHazardTabLabelsWhatItShowsAndReadsAsData)
{
    // One hazard row for item 200, the item the window starts on the hazard tab with here.
    m_home.insert(m_lib, "U4ITHZD", {{"200", "H1", "H2", "H3", "C", 0.0, " "}});
    auto form = makeForm();
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    QTest::qWait(10);
    EXPECT_EQ(child<QLabel>(*form, "Label9")->text(), "Item Number");
    EXPECT_EQ(child<QLabel>(*form, "LabelEpa")->text(), "EPA number");
    // The four hazard edits must be enabled yet read-only, so their text can be read and selected
    // but not changed.
    for (const char* edit : {"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4"}) {
        auto* e = child<DbEdit>(*form, edit);
        EXPECT_TRUE(e->isEnabled() && e->isReadOnly()) << edit;
    }
    EXPECT_EQ(trimmed(child<DbEdit>(*form, "DBEdit2")->text()), "H1");
    auto* description = child<DbText>(*form, "DBText1");
    // For the description text, the accessible name is its value and the description is its label.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(description);
    ASSERT_TRUE(read);
    EXPECT_EQ(trimmed(read->text(QAccessible::Name)), "BBB PAINT");
    EXPECT_EQ(read->text(QAccessible::Description), "Item Description");
}

// Item 100 is unlinked, so Add is on. Adding links it to BELTORA, and BELTORA's EPA number must
// show in the item grid and on the hazard tab without a refresh.
TEST_F(MainWindowUseTest, AnAddShowsTheItemsNewEpaNumberAtOnce)
{
    auto form = makeForm();
    QTest::keyClicks(child<QLineEdit>(*form, "Edit1"), "aaa");
    QTest::keyClicks(child<QLineEdit>(*form, "Edit2"), "bel");
    auto* add = child<QPushButton>(*form, "sbXrefAdd");
    ASSERT_TRUE(add->isEnabled());
    // The earlier status text proves the Add replaced it rather than leaving it in place.
    form->setStatusText(1, "Hazard file Refreshed"); // an earlier action's
    add->click();
    EXPECT_TRUE(m_prompter.shown.isEmpty()) << m_prompter.shown.join("\n").toStdString();
    EXPECT_EQ(form->statusText(1), "Item 100 linked to BELTORA"); // the status line says what now
    auto* items = child<DataGrid>(*form, "ItemGrid");
    EXPECT_EQ(cell(items, 0, "IMPROD"), "100");
    EXPECT_EQ(cell(items, 0, "IMASUB"), "79469-971");
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    QTest::qWait(10);
    EXPECT_EQ(trimmed(child<DbText>(*form, "DBText2")->text()), "79469-971");
}

TEST_F(MainWindowUseTest, AFilterThatMatchesNothingEmptiesTheEditsAndDisablesAdd)
{
    auto form = makeForm();
    ASSERT_EQ(trimmed(child<DbEdit>(*form, "DBEItem")->value()), "100");
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    // The checkbox turns the name filter on. The Filter button then applies "zzznothing", which
    // matches no item.
    child<QCheckBox>(*form, "cbxName")->click();
    QTest::keyClicks(child<QLineEdit>(*form, "edName"), "zzznothing");
    child<QPushButton>(*form, "btFilter")->click();
    QTest::qWait(10);
    EXPECT_EQ(form->session().itemView.recordCount(), 0);
    // With no record left, the item edits go blank and Add turns off, since there is no item to
    // link.
    EXPECT_EQ(child<DbEdit>(*form, "DBEItem")->text(), "");
    EXPECT_EQ(child<DbEdit>(*form, "DBEItemDesc")->text(), "");
    EXPECT_FALSE(child<QPushButton>(*form, "sbXrefAdd")->isEnabled());
}

TEST_F(MainWindowUseTest, AnUpdateShowsWhatItWroteInTheItemGridOnceItEnds)
{
    auto form = makeForm();
    // Builds a one-product list with a new EPA number for P2/AGROMAX: row 0 gets an empty cell,
    // then the product row n gets its eight cells.
    DotList& list = form->dotList();
    list.append(0, "");
    const int n = list.addProduct();
    for (const char* cell : {"1", "P2", "AGROMAX", "c", "2-2NEW", "m", "CLASS 3", "UN1993 NEW"})
        list.append(n, cell);
    auto* items = child<DataGrid>(*form, "ItemGrid");
    // The spy is attached before the run, so any dataChanged emitted during it is counted.
    QSignalSpy announced(items->model(), &QAbstractItemModel::dataChanged);
    form->runUpdate();
    // Item 200 (linked to AGROMAX): its new EPA number in the item grid,
    // changed in place by the run and announced when it ended.
    const MemoryView* view = items->clientView();
    // Searches for item 200's row rather than assuming where the run left it.
    int row = -1;
    for (int r = 0; r < view->recordCount(); ++r)
        if (cell(items, r, "IMPROD") == "200") row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(items, row, "IMASUB"), "2-2NEW");
    EXPECT_GE(announced.count(), 1); // the grid was told, so it paints it
}

TEST_F(MainWindowUseTest, GridColumnsKeepTheirWidthsWhenTheViewsReopen)
{
    auto form = makeForm();
    auto* links = child<DataGrid>(*form, "XrefGrid");
    // Column 3 of the link grid gets a width that a reopen must not reset. Both reopen paths are
    // checked: the Refresh button and refreshTables().
    links->setColumnWidth(3, 237);
    child<QPushButton>(*form, "btRefresh")->click();
    QTest::qWait(10);
    EXPECT_EQ(links->columnWidth(3), 237);
    form->refreshTables();
    QTest::qWait(10);
    EXPECT_EQ(links->columnWidth(3), 237);
}

TEST_F(MainWindowUseTest, GridColumnsShowWideIdsWhole)
{
    // An ID wider than its field's 35 average characters, yet under the
    // column cap. A small font leaves room under the cap on any platform.
    const QFont before = QApplication::font();
    // A 9-pixel application font, put back by the guard even on failure.
    QFont small = before;
    small.setPixelSize(9);
    QApplication::setFont(small);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    const QFontMetrics fm(QApplication::font());
    // The padding is two average character widths.
    const int pad = 2 * fm.averageCharWidth();
    QString wide;
    // Adds Ms until the ID has 35 characters or would exceed 320 pixels with padding. That keeps
    // it under the column cap while making it wider than 35 average characters.
    while (wide.size() < 35 && fm.horizontalAdvance(wide + 'M') + pad <= 320)
        wide += 'M';
    // Guards the premise: a column sized from the field's 35 average characters alone would cut
    // this ID.
    ASSERT_GT(fm.horizontalAdvance(wide), 35 * fm.averageCharWidth() + pad);
    m_home.insert(m_lib, "U4CDMSDOT", {{wide, "MMM", "c", "5361-845-73003", "m", "", "T"}});
    auto form = makeForm();
    auto* dots = child<DataGrid>(*form, "DotGrid");
    const int id = dots->clientView()->fieldIndex("CDITEM");
    EXPECT_GE(dots->columnWidth(id), dots->fontMetrics().horizontalAdvance(wide));
}

TEST_F(MainWindowUseTest, AFailedReconnectLeavesNoViewOpenAndTheButtonsOff)
{
    auto form = makeForm();
    ASSERT_TRUE(child<QPushButton>(*form, "btXrefDelete")->isEnabled());
    // Dropping the item master table makes the second connectHost fail partway.
    TestHome::exec(m_lib, {"DROP TABLE U4ITMMR"});
    form->connectHost();
    // Even views whose tables still exist must be left closed after the failure.
    EXPECT_FALSE(form->session().xrefItemView.isOpen());
    EXPECT_FALSE(form->session().dotView.isOpen());
    for (const char* b : {"btXrefDelete", "btRefresh", "sbXrefAdd"})
        EXPECT_FALSE(child<QPushButton>(*form, b)->isEnabled()) << b;
    EXPECT_TRUE(form->statusText(1).contains("are not open")) << form->statusText(1).toStdString();
}

TEST_F(MainWindowUseTest, AFilterTextComesBackAsTypedOrIsRefused)
{
    // Reads the same settings file the window writes, so saved filter text can be checked
    // directly.
    const Settings s(m_home.file("INVSIG.INI"));
    {
        auto form = makeForm();
        child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
        child<QCheckBox>(*form, "cbxName")->click();
        // Quotes must be saved exactly as typed.
        QTest::keyClicks(child<QLineEdit>(*form, "edName"), "\"50LB\"");
        child<QPushButton>(*form, "btFilter")->click();
        EXPECT_EQ(s.readText("CDMSFilter", "edName"), "\"50LB\"");
        // Text the file cannot hold: refused, nothing saved or applied.
        auto* name = child<QLineEdit>(*form, "edName");
        name->clear();
        // A character the settings file cannot hold, so the filter must be refused rather than
        // saved.
        name->insert(QString::fromUtf8("\u4e2d"));
        m_prompter.shown.clear();
        child<QPushButton>(*form, "btFilter")->click();
        ASSERT_EQ(m_prompter.shown.size(), 1);
        EXPECT_TRUE(m_prompter.shown[0].startsWith("The description filter cannot be saved"));
        // The refused filter leaves the earlier saved text untouched.
        EXPECT_EQ(s.readText("CDMSFilter", "edName"), "\"50LB\"");
    }
    // The first window is destroyed at the end of the block. A new one must restore the filter
    // text exactly as typed.
    auto again = makeForm();
    EXPECT_EQ(child<QLineEdit>(*again, "edName")->text(), "\"50LB\"");
}

TEST_F(MainWindowUseTest, EveryControlHasANameAScreenReaderCanRead)
{
    auto form = makeForm();
    QStringList unnamed;
    // Collects the object names of controls with no accessible name. Only line edits, buttons,
    // item views and data texts count.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<DbText*>(w);
        // Qt's own inner widgets (tab scrollers, corner buttons) carry no
        // object name and are named by Qt itself.
        if (!control || w->objectName().isEmpty() || w->objectName() == "Memo1" ||
            w->objectName().startsWith("qt_"))
            continue;
        // Skips item views that sit inside another item view.
        if (qobject_cast<QAbstractItemView*>(w) && w->parentWidget() &&
            qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue; // a view's own inner widgets
        // A data label is named by its value and described by its label.
        const QString name =
            qobject_cast<DbText*>(w) ? w->accessibleDescription() : w->accessibleName();
        if (name.trimmed().isEmpty()) unnamed << w->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    EXPECT_EQ(child<QLineEdit>(*form, "Edit1")->accessibleName(), "Position to Item");
    EXPECT_EQ(
        child<QWidget>(*form, "DBNavigator1")->findChild<QPushButton*>("Next")->accessibleName(),
        "Next record (Item Master navigation)");
    // A grid with no rows still names its columns.
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    child<QCheckBox>(*form, "cbxName")->click();
    QTest::keyClicks(child<QLineEdit>(*form, "edName"), "zzznothing");
    child<QPushButton>(*form, "btFilter")->click();
    auto* items = child<DataGrid>(*form, "ItemGrid");
    // The filter leaves no rows, but the columns must stay, and the first header's accessible text
    // must equal its shown text and not be empty.
    ASSERT_EQ(items->model()->rowCount(), 0);
    ASSERT_GT(items->model()->columnCount(), 0);
    EXPECT_EQ(items->model()->headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              items->model()->headerData(0, Qt::Horizontal).toString());
    EXPECT_FALSE(items->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
}

} // namespace

namespace {

TEST_F(MainWindowUseTest, KeysTabOrderAndRoomAsAUserAtItAllDayExpects)
{
    m_home.insert(m_lib, "U4ITHZD",
                  {{"100", "H1 " + QString(55, 'A'), "H2", "H3", "C", 0.0, " "},
                   {"200", "B1 " + QString(55, 'B'), "B2", "B3", "C", 0.0, " "}});
    // CDMSHazard is set off before the window is built, so the title and button texts checked
    // below are the ones that setting gives.
    Settings(m_home.file("INVSIG.INI")).writeBool("Transfer", "CDMSHazard", false);
    auto form = makeForm();
    // The title and the buttons say the source in force; each has its key.
    EXPECT_EQ(form->windowTitle(), "Agrian / Zelvaro");
    EXPECT_EQ(child<QPushButton>(*form, "btAgrian")->text(), "&Agrian Connect");
    EXPECT_EQ(child<QPushButton>(*form, "sbXrefAdd")->text(), "&Add");
    // The buddies let each label's mnemonic move focus to its position box.
    EXPECT_EQ(child<QLabel>(*form, "Label2")->buddy(), child<QLineEdit>(*form, "Edit1"));
    EXPECT_EQ(child<QLabel>(*form, "Label3")->buddy(), child<QLineEdit>(*form, "Edit2"));
    // Tab: box, its grid, its navigator.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    auto* edit = child<QLineEdit>(*form, "Edit1");
    edit->setFocus();
    // Tab from the item box must go to its grid, then to its navigator.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<DataGrid>(*form, "ItemGrid"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // (its first button that is on: at the first item, Next)
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), child<QWidget>(*form, "DBNavigator1"));
    // The hazard tab: a box that positions by item number, the item picked
    // in the item master followed in, the hazard lines taking the width.
    QTest::keyClicks(edit, "BBB");
    ASSERT_EQ(trimmed(form->session().itemView.text("IMPROD")), "200");
    // A wide window gives the hazard column room to show its whole line.
    form->resize(1920, 1000);
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    QTest::qWait(10);
    EXPECT_EQ(trimmed(form->session().hazardView.text("HZPROD")), "200");
    // Typing "1" in the hazard box positions by item number to 100.
    QTest::keyClicks(child<QLineEdit>(*form, "EditHazardItem"), "1");
    EXPECT_EQ(trimmed(form->session().hazardView.text("HZPROD")), "100");
    auto* hazard = child<DataGrid>(*form, "HzdGrid");
    const int line1 = hazard->clientView()->fieldIndex("HZDS1");
    const int width = hazard->columnWidth(line1);
    EXPECT_GE(width, hazard->fontMetrics().horizontalAdvance("H1 " + QString(55, 'A'))) << width;
    // The filter tab's code lists grow with the window.
    EXPECT_GT(child<QWidget>(*form, "FLCGrid")->height(), 100);
    EXPECT_GT(child<QWidget>(*form, "sgDepts")->width(), 250);
}

} // namespace

#include "MainWindowUseTest.moc"
