#include "gui/DotListModel.h"
#include "gui/DotListGrid.h"
#include "sources/DotList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

TEST(DotListModel, FollowsResetsRefillsAndRowChanges)
{
    DotList list;
    DotListModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No products: no rows, the titles in the header all the same.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), DotList::Columns);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "EPA Number");
    for (int i = 0; i < 12; ++i)
        list.append(list.addProduct(), QString::number(i + 1));
    model.reload();
    // Model row r is list row r + 1; the number column sorts by value.
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_EQ(model.data(model.index(4, 0)).toString(), "5");
    EXPECT_EQ(model.data(model.index(9, 0), DotListModel::SortRole).toInt(), 10);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy titles(&model, &QAbstractItemModel::headerDataChanged);
    list.append(3, "ID3");
    model.rowChanged(3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "ID3");
    list.setCell(0, 1, "Product");
    model.rowChanged(0);
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Product");
    list.reset();
    model.reload();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DotListGrid, SortsOnlyWhatItShowsAndAddressesRowsByTheList)
{
    DotList list;
    DotListGrid grid(list);
    grid.resize(600, 70); // room for two rows: DELTA can reach the top
    grid.show();
    const char* names[] = {"CHARLIE", "ALPHA", "ECHO", "BRAVO", "DELTA", "FOXTROT"};
    for (const char* name : names) {
        const int row = list.addProduct();
        list.append(row, QString::number(row));
        list.append(row, name);
        list.append(row, QString("A-LONG-PRODUCT-NAME-%1").arg(name));
    }
    grid.reload();
    // Columns as wide as their content: the long names whole.
    EXPECT_GE(grid.columnWidth(DotList::Name),
              grid.fontMetrics().horizontalAdvance("A-LONG-PRODUCT-NAME-FOXTROT"));
    grid.sortByColumn(DotList::Id, Qt::AscendingOrder);
    EXPECT_EQ(grid.model()->index(0, DotList::Id).data().toString(), "ALPHA");
    EXPECT_EQ(list.cell(1, DotList::Id), "CHARLIE"); // the list keeps its order
    QTest::qWait(5);                                 // the scroll range follows the rows
    grid.scrollToListRow(5);                         // DELTA
    EXPECT_EQ(grid.topListRow(), 5);
    EXPECT_EQ(list.cell(grid.topListRow(), DotList::Id), "DELTA");
    list.reset();
    grid.reload();
    EXPECT_EQ(grid.productRows(), 0);
    EXPECT_EQ(grid.topListRow(), 1);
}

} // namespace
