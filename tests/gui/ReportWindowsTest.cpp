// The windows a run's results are read in: the change report or plan in
// words, filtered and sorted; the summary's items with their reasons.
#include "gui/ChangeReportDialog.h"
#include "gui/RunSummaryDialog.h"
#include "support/TestDoubles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

using K = ChangeReport::Kind;

TEST(ChangeReportDialog, ShowsWordsCountsAndFindsAndSorts)
{
    const std::vector<ChangeReport::Change> changes{
        {"U4ITHZD", "I2", "HZDS1", "OLD", "NEW", K::Changed, {}},
        {"U4ITHZD", "I1", "HZPROD", "", "I1", K::Added, {}},
        {"U4ITMMR", "I1", "IMASUB", "1-1", "2-2", K::Changed, {}},
        {"U4CDMSDOT", "P7;AGRONIX 4L 265 GAL", "CDPLAC", "", "CLASS 9", K::Changed, {}},
        {"U4ITHZD", "I3", "HZDS3", "CUT", "CUT", K::Note, "THE WHOLE TEXT"}};
    ChangeReportDialog dialog("Preview: 4 rows", changes, QString());
    EXPECT_EQ(child<QLabel>(dialog, "ChangeCounts")->text(),
              "Hazard file: 1 added, 1 changed\nItem master: 1 changed\nDOT table: 1 changed");
    auto* table = child<QTableView>(dialog, "ChangeTable");
    const QAbstractItemModel* m = table->model();
    // Notes change nothing: apart, shown when asked for.
    ASSERT_EQ(m->rowCount(), 4);
    auto* notes = child<QCheckBox>(dialog, "ShowNotes");
    EXPECT_FALSE(notes->isChecked());
    notes->click();
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->index(0, 0).data().toString(), "Hazard file");
    EXPECT_EQ(m->index(0, 0).data(Qt::ToolTipRole).toString(), "U4ITHZD");
    EXPECT_EQ(m->index(0, 3).data().toString(), "Hazard text 1");
    EXPECT_EQ(m->index(2, 3).data().toString(), "EPA number");
    // A key's parts in columns of their own.
    EXPECT_EQ(m->index(3, 1).data().toString(), "P7");
    EXPECT_EQ(m->index(3, 2).data().toString(), "AGRONIX 4L 265 GAL");
    EXPECT_EQ(m->index(4, 4).data().toString(), "text cut");
    EXPECT_TRUE(m->index(4, 6).data(Qt::ToolTipRole).toString().contains("THE WHOLE TEXT"));
    // Old and new side by side, sharing the width, both on screen.
    dialog.resize(1600, 600);
    dialog.show();
    QTest::qWait(10);
    EXPECT_EQ(table->columnWidth(5), table->columnWidth(6));
    EXPECT_LE(table->columnViewportPosition(6) + 100, dialog.width());
    // Typing finds: an item, a table in words.
    QTest::keyClicks(child<QLineEdit>(dialog, "ChangeFilter"), "i2");
    EXPECT_EQ(dialog.shownRows(), 1);
    child<QLineEdit>(dialog, "ChangeFilter")->clear();
    QTest::keyClicks(child<QLineEdit>(dialog, "ChangeFilter"), "item master");
    EXPECT_EQ(dialog.shownRows(), 1);
    child<QLineEdit>(dialog, "ChangeFilter")->clear();
    // A click on a heading sorts by it.
    table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    EXPECT_EQ(m->index(0, 1).data().toString(), "I1");
    // No file to open: the button says so by being off.
    EXPECT_FALSE(child<QPushButton>(dialog, "OpenCsvButton")->isEnabled());

    ChangeReportDialog empty("Preview: 0 rows", {}, QString());
    EXPECT_EQ(child<QLabel>(empty, "ChangeCounts")->text(), "No changes");
}

TEST(RunSummaryDialog, ShowsTheCountsAndATableOfWhyAndCopiesIt)
{
    const QString text = "DOT Records\n  Added - 1\n  Updated - 0\nHazard file Records:\n  Added "
                         "- 0\n  Updated - 0\nItem master Records:\n  Updated - 0\nItems not "
                         "updated 'I3            ',";
    const std::vector<Prompter::SummaryRow> rows{
        {"Item I3", "not updated: the DOT row of product P9 holds no DOT text"},
        {"Item I1", "hazard text cut: it does not fit the three lines"}};
    RunSummaryDialog dialog(text, rows);
    EXPECT_FALSE(child<QLabel>(dialog, "SummaryText")->text().contains("Items not updated"));
    auto* table = child<QTableView>(dialog, "SummaryTable");
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(),
              "not updated: the DOT row of product P9 holds no DOT text");
    child<QPushButton>(dialog, "CopySummaryButton")->click();
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(
        "Item I3\tnot updated: the DOT row of product P9 holds no DOT text\nItem I1\thazard text "
        "cut: it does not fit the three lines\n"));
}

} // namespace
