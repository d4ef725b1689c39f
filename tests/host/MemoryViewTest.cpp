/*
 * Tests MemoryView, an ordered, filterable copy of a shared HostQuery result, on both the embedded
 * and ODBC routes. The fixture inserts five items, connects, and sets the item query. Each test
 * then builds one or more views over that query, each with a name and a list of index fields, and
 * opens them. The tests cover index order, exact and nearest lookups, navigation, refresh, index
 * changes, filters, rows merged from separate fetches, RowsByKey hashes, held signals, writes to
 * fields, the grid model, and order and search on keys that are hard to compare. Reference orders
 * are rebuilt with compareBlankPadded or with fresh views.
 */
#include "host/MemoryView.h"
#include "HostTestRoute.h"
#include "common/Error.h"
#include "common/Text.h"
#include "host/HostQuery.h"
#include "host/MemoryViewModel.h"
#include "host/RowsByKey.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// The base class may skip a route. Returning right after the base SetUp keeps inserts and connects
// from running on a skipped route.
class MemoryViewTest : public RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        if (IsSkipped()) return;
        // Two rows share "ATRAZINE 4L", so only a second index field fixes their order. With
        // IMPROD second, 100 comes before 200.
        m_home->insert(m_library, "U4ITMMR",
                       {{"300", "ZINC", 10, 100, "", ""},
                        {"100", "ATRAZINE 4L", 20, 105, "", ""},
                        {"200", "ATRAZINE 4L", 10, 100, "", ""},
                        {"150", "BIRCHEX II", 30, 110, "", ""},
                        {"050", "ATRAZINE", 10, 100, "", ""}});
        connect(m_conn);
        m_query.setSql(
            "select  IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB# from \"CO01DATA\".\"U4ITMMR\"");
    }
    // rowAt maps a position in the view's order to a row of the table. Column 0 is IMPROD, and
    // trimming removes its padding.
    QStringList order(const MemoryView& v)
    {
        QStringList ids;
        for (int i = 0; i < v.recordCount(); ++i)
            ids << v.table()->text(v.rowAt(i), 0).trimmed();
        return ids;
    }

    HostConnection m_conn;
    // The query is declared after the connection because it takes the connection in its
    // initializer, and members are built in declaration order.
    HostQuery m_query{m_conn, "SQLItem"};
};

// By description the order is ATRAZINE (050), ATRAZINE 4L (100, 200), BIRCHEX II (150), ZINC
// (300). Sorting the second view by item does not disturb the first.
TEST_P(MemoryViewTest, TwoCopiesOfOneQueryKeepTheirOwnOrder)
{
    MemoryView byDesc("ItemData", m_query, {"IMDESC", "IMPROD"});
    MemoryView byItem("ItemData1", m_query, {"IMPROD"});
    byDesc.open();
    byItem.open();
    EXPECT_EQ(order(byDesc), QStringList({"050", "100", "200", "150", "300"}));
    EXPECT_EQ(order(byItem), QStringList({"050", "100", "150", "200", "300"}));
    EXPECT_EQ(byDesc.fieldWidth("IMPROD"), 14);
    // Field 4 is IMASUB, which is 20 wide. text pads to the field width.
    EXPECT_EQ(byDesc.fieldWidth(4), 20);
    EXPECT_EQ(byDesc.text("IMPROD"), padToWidth("050", 14));
}

// Keys padded to the column width and unpadded keys both match. A key that is only a prefix, such
// as "BIRCHEX", does not match.
TEST_P(MemoryViewTest, ExactAndNearestLookups)
{
    MemoryView v("ItemData", m_query, {"IMDESC", "IMPROD"});
    v.open();
    QSignalSpy moved(&v, &MemoryView::currentChanged);
    EXPECT_TRUE(v.findKey({padToWidth("ATRAZINE 4L", 30), padToWidth("200", 14)}));
    EXPECT_EQ(v.text("IMPROD").trimmed(), "200");
    EXPECT_TRUE(v.findKey({"BIRCHEX II"})); // trailing blanks do not count
    EXPECT_EQ(v.text("IMPROD").trimmed(), "150");
    EXPECT_FALSE(v.findKey({"BIRCHEX"}));
    EXPECT_EQ(v.text("IMPROD").trimmed(), "150"); // a failed lookup does not move
    // Only the two successful lookups emit currentChanged.
    EXPECT_EQ(moved.count(), 2);

    // Nearest lookups land on the first key not below the typed one. "ATRAZINE 4" goes to ATRAZINE
    // 4L because 'L' sorts above a blank. "ZZ" is past every key and stays on the last row.
    const struct {
        const char* typed;
        const char* expected;
    } nearest[] = {{"", "050"}, {"ATRAZINE 4", "100"}, {"B", "150"}, {"C", "300"}, {"ZZ", "300"}};
    for (const auto& n : nearest) {
        v.findNearest({QString::fromLatin1(n.typed)});
        EXPECT_EQ(v.text("IMPROD").trimmed(), n.expected) << n.typed;
    }
}

// eof is set only by next past the last row, and the current index stays at 4 rather than 5. prior
// steps back from there, and first clears eof.
TEST_P(MemoryViewTest, NavigationSetsEofAtTheEnd)
{
    MemoryView v("ItemData1", m_query, {"IMPROD"});
    v.open();
    int seen = 0;
    for (v.first(); !v.eof(); v.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(v.currentIndex(), 4);
    v.prior();
    EXPECT_EQ(v.currentIndex(), 3);
    v.first();
    EXPECT_FALSE(v.eof());
}

// 010 shifts every position by one, yet the current row stays on key 150. Once 150 is deleted, the
// refresh lands on 200, the next key above it.
TEST_P(MemoryViewTest, RefreshKeepsTheCurrentRowByKey)
{
    MemoryView v("ItemData1", m_query, {"IMPROD"});
    v.open();
    ASSERT_TRUE(v.findKey({"150"}));
    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC) VALUES('010', 'NEW')");
    v.refresh();
    EXPECT_EQ(v.recordCount(), 6);
    EXPECT_EQ(v.text("IMPROD").trimmed(), "150");
    m_conn.execute("DELETE FROM \"CO01DATA\".\"U4ITMMR\" Where IMPROD = '150'");
    v.refresh();
    EXPECT_EQ(v.text("IMPROD").trimmed(), "200"); // gone: the nearest one
}

// Changing the index keeps the current row and re-sorts the positions.
TEST_P(MemoryViewTest, IndexChangeFilterAndMergedRows)
{
    MemoryView v("ItemData", m_query, {"IMDESC", "IMPROD"});
    v.open();
    ASSERT_TRUE(v.findKey({"BIRCHEX II"}));
    v.setIndexFields({"IMPROD"});
    EXPECT_EQ(v.text("IMPROD").trimmed(), "150"); // stays on its row
    EXPECT_EQ(order(v).first(), "050");

    const int dept = v.fieldIndex("IMDEPT");
    // setFilter takes both the SQL text and a row predicate, but hides nothing until
    // setFiltered(true). Department 10 leaves 050, 200 and 300.
    v.setFilter("IMDEPT in (10)",
                [dept](const ResultTable& t, int r) { return t.number(r, dept) == 10; });
    EXPECT_EQ(v.recordCount(), 5);
    v.setFiltered(true);
    EXPECT_EQ(order(v), QStringList({"050", "200", "300"}));
    v.setFiltered(false);

    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC) VALUES('120', 'MERGED')");
    const auto fetched = m_query.fetchWhere("IMPROD = '120'");
    QSignalSpy inserted(&v, &MemoryView::rowsInserted);
    // The merged row is placed by IMPROD, announced as one insertion, and becomes the current row.
    v.mergeRows(*fetched, {"IMPROD"});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(order(v), QStringList({"050", "100", "120", "150", "200", "300"}));
    EXPECT_EQ(v.text("IMDESC").trimmed(), "MERGED");
    // A filter switched on and off after rows were merged keeps them.
    v.setFiltered(true);
    EXPECT_EQ(order(v), QStringList({"050", "200", "300"}));
    v.setFiltered(false);
    EXPECT_EQ(order(v), QStringList({"050", "100", "120", "150", "200", "300"}));
    // The shared query result is untouched.
    EXPECT_EQ(m_query.result()->rowCount(), 5);
}

// A new index that starts with the old one's fields keeps the order by
// them and sorts only the rows equal in them: the result must be the order
// a view opened with the new index has, through merged rows and a filter.
TEST_P(MemoryViewTest, AnIndexSharingItsFirstFieldsOrdersAsAFreshView)
{
    // Sixty items from 900 down to 487 in steps of 7. Descriptions repeat every five rows,
    // including a trailing-blank twin and an empty one, and departments cycle 10, 20, 30.
    std::vector<QVariantList> rows;
    const char* descs[] = {"ATRAZINE 4L", "ZINC", "ATRAZINE 4L  ", "", "BIRCHEX II"};
    for (int i = 0; i < 60; ++i)
        rows.push_back(
            {QString::number(900 - 7 * i), descs[(i * 3) % 5], 10 + (i % 3) * 10, 100, "", ""});
    m_home->insert(m_library, "U4ITMMR", rows);
    MemoryView v("ItemData", m_query, {"IMDESC"});
    v.open();
    // A new view with the given index and the same department-20 filter gives the reference order
    // for that index.
    auto freshOrder = [&](const QStringList& index, bool filtered) {
        MemoryView fresh("Fresh", m_query, index);
        fresh.open();
        const int dept = fresh.fieldIndex("IMDEPT");
        fresh.setFilter("IMDEPT in (20)",
                        [dept](const ResultTable& t, int r) { return t.number(r, dept) == 20; });
        fresh.setFiltered(filtered);
        return order(fresh);
    };
    // Index changes run from an extension to its prefix, to another extension, to an unrelated
    // field, and back.
    const QList<QStringList> indexes = {
        {"IMDESC", "IMPROD"}, {"IMDESC"}, {"IMDESC", "IMDEPT"}, {"IMPROD"}, {"IMDESC"}};
    for (const QStringList& index : indexes) {
        v.setIndexFields(index);
        EXPECT_EQ(order(v), freshOrder(index, false)) << index.join(',').toStdString();
    }
    // A row merged while every row is visible, then one while filtered.
    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC, IMDEPT) VALUES"
                   "('111', 'ZINC', 20), ('001', 'ATRAZINE 4L', 10)");
    // 111 is merged with every row visible. 001, in department 10, is merged below while the
    // department-20 filter hides it.
    v.mergeRows(*m_query.fetchWhere("IMPROD = '111'"), {"IMPROD"});
    v.setIndexFields({"IMDESC", "IMPROD"});
    const int dept = v.fieldIndex("IMDEPT");
    v.setFilter("IMDEPT in (20)",
                [dept](const ResultTable& t, int r) { return t.number(r, dept) == 20; });
    v.setFiltered(true);
    v.mergeRows(*m_query.fetchWhere("IMPROD = '001'"), {"IMPROD"});
    m_query.open(); // the fresh views read the rows merged here
    EXPECT_EQ(order(v), freshOrder({"IMDESC", "IMPROD"}, true));
    for (const QStringList& index : indexes) {
        v.setIndexFields(index);
        EXPECT_EQ(order(v), freshOrder(index, true))
            << "filtered " << index.join(',').toStdString();
        v.setFiltered(false);
        EXPECT_EQ(order(v), freshOrder(index, false)) << "merged " << index.join(',').toStdString();
        v.setFiltered(true);
    }
    v.setFiltered(false);

    // A key written in place (the order no longer holds): sorted again, as
    // a comparison of every row gives it.
    v.setIndexFields({"IMDESC"});
    const int desc = v.fieldIndex("IMDESC");
    // Rewriting the last row's description to AAA breaks the existing order. The next index change
    // must sort every row, not just ties, to match the std::sort reference below.
    ASSERT_TRUE(v.setFieldOfRow(v.rowAt(v.recordCount() - 1), desc, u"AAA"));
    v.setIndexFields({"IMDESC", "IMPROD"});
    std::vector<int> all(size_t(v.recordCount()));
    for (int i = 0; i < v.recordCount(); ++i)
        all[size_t(i)] = v.rowAt(i);
    const ResultTable& t = *v.table();
    std::sort(all.begin(), all.end(), [&](int a, int b) {
        const int byDesc = compareBlankPadded(t.textView(a, desc), t.textView(b, desc));
        return byDesc != 0 ? byDesc < 0
                           : compareBlankPadded(t.textView(a, 0), t.textView(b, 0)) < 0;
    });
    QStringList sorted;
    for (const int r : all)
        sorted << t.text(r, 0).trimmed();
    EXPECT_EQ(order(v), sorted);

    // An unknown field: refused, and the view stays as it was.
    const QStringList before = order(v);
    // Thrown on two calls in a row: neither refusal changes the index fields, the order, or the
    // filter state.
    EXPECT_THROW(v.setIndexFields({"IMDESC", "NOSUCH"}), HostError);
    EXPECT_THROW(v.setIndexFields({"IMDESC", "NOSUCH"}), HostError);
    EXPECT_EQ(v.indexFields(), QStringList({"IMDESC", "IMPROD"}));
    v.setFiltered(true);
    v.setFiltered(false);
    EXPECT_EQ(order(v), before);
}

// A pass's hash of a view's keys must answer as the view's own search
// does (the first of equal keys, trailing blanks aside, leading blanks
// counted), and not at all once the view holds other rows or another order.
TEST_P(MemoryViewTest, RowsByKeyAnswerAsTheViewsSearchUntilTheViewChanges)
{
    // Adds a leading-blank twin, a trailing-blank twin and an empty description. These separate
    // the view's blank rules: trailing blanks ignored, leading blanks counted.
    m_home->insert(m_library, "U4ITMMR",
                   {{"400", "ATRAZINE 4L", 10, 100, "", ""},
                    {"401", " ATRAZINE 4L", 10, 100, "", ""},
                    {"402", "ATRAZINE 4L   ", 10, 100, "", ""},
                    {"403", "", 10, 100, "", ""}});
    MemoryView byDesc("ItemData", m_query, {"IMDESC"});
    MemoryView byPair("ItemData2", m_query, {"IMDESC", "IMPROD"});
    byDesc.open();
    byPair.open();
    // The second argument is how many of the view's index fields the hash keys on: one for the
    // description view, two for the pair view.
    const RowsByKey descs(byDesc, 1);
    const RowsByKey pairs(byPair, 2);
    const QStringList probes = {"ATRAZINE 4L", "ATRAZINE 4L  ", " ATRAZINE 4L",
                                "ATRAZINE",    "ZINC",          "",
                                "ZZZ",         "BIRCHEX II"};
    // Each probe is checked against the view's own findKey position, or -1 when it is not found.
    // This includes "402 " with a trailing blank and items that are absent.
    for (const QString& desc : probes) {
        const int want = byDesc.findKey({desc}) ? byDesc.currentIndex() : -1;
        EXPECT_EQ(descs.indexOf(byDesc, desc), want) << desc.toStdString();
        for (const char* item : {"100", "200", "401", "402 ", "999"}) {
            const int pairWant =
                byPair.findKey({desc, QString::fromLatin1(item)}) ? byPair.currentIndex() : -1;
            EXPECT_EQ(pairs.indexOf(byPair, desc, QString::fromLatin1(item)), pairWant)
                << desc.toStdString() << "/" << item;
        }
    }
    // Another order, or a row more: the caller must search.
    byDesc.setIndexFields({"IMPROD"});
    EXPECT_EQ(descs.indexOf(byDesc, u"ZINC"), RowsByKey::Unknown);
    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC) VALUES"
                   "('120', 'ZINC'), ('121', 'ZINC')");
    // Merging one row into byPair makes its hash answer Unknown. A hash built after the merge
    // finds ZINC/300 at the last position, because ZINC is the highest description and 300 the
    // highest item under it.
    byPair.mergeRows(*m_query.fetchWhere("IMPROD = '120'"), {"IMPROD"});
    EXPECT_EQ(pairs.indexOf(byPair, u"ZINC", u"300"), RowsByKey::Unknown);
    const RowsByKey merged(byPair, 2);
    EXPECT_EQ(merged.indexOf(byPair, u"ZINC", u"300"), byPair.recordCount() - 1);
    byPair.mergeRows(*m_query.fetchWhere("IMPROD = '121'"), {"IMPROD"}); // into its own copy
    EXPECT_EQ(merged.indexOf(byPair, u"ZINC", u"300"), RowsByKey::Unknown);
}

// While held, currentChanged, valuesChanged and rowChanged are kept back, but rowsInserted is
// emitted at once.
TEST_P(MemoryViewTest, HeldChangesComeOnceOnReleaseAndLookupsFollowInsertedRows)
{
    MemoryView v("ItemData1", m_query, {"IMPROD"});
    v.open();
    QSignalSpy rowChanged(&v, &MemoryView::rowChanged);
    QSignalSpy values(&v, &MemoryView::valuesChanged);
    QSignalSpy moved(&v, &MemoryView::currentChanged);
    QSignalSpy inserted(&v, &MemoryView::rowsInserted);
    v.holdSignals(true);
    ASSERT_TRUE(v.findKey({"150"}));
    ASSERT_TRUE(v.setFieldOfKey({"150"}, "IMASUB", "111-1"));
    v.announceValuesChanged();
    // A row arriving before the key looked up last moves it: the same
    // lookup again still finds it, and every other key its own row.
    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC) VALUES('120', 'NEW')");
    v.mergeRows(*m_query.fetchWhere("IMPROD = '120'"), {"IMPROD"});
    EXPECT_EQ(inserted.count(), 1); // insertions are announced as ever
    // Repeating 150 after the insertion checks that a repeated lookup still finds its row after
    // positions have shifted. rowOfKey returns a table row, or -1 for the absent 130.
    for (const char* key : {"150", "150", "120", "300", "050", "150", "100"}) {
        const int row = v.rowOfKey({QString::fromLatin1(key)});
        ASSERT_GE(row, 0) << key;
        EXPECT_EQ(v.table()->text(row, 0).trimmed(), key);
    }
    EXPECT_EQ(v.rowOfKey({"130"}), -1);
    EXPECT_EQ(rowChanged.count() + values.count() + moved.count(), 0);
    // Releasing the hold emits one valuesChanged and one currentChanged for everything held, and
    // no rowChanged.
    v.holdSignals(false);
    EXPECT_EQ(rowChanged.count(), 0);
    EXPECT_EQ(values.count(), 1);
    EXPECT_EQ(moved.count(), 1);
    QString epa;
    ASSERT_TRUE(v.textOfKey({"150"}, "IMASUB", &epa));
    EXPECT_EQ(epa.trimmed(), "111-1");
    // Read again while held (the run's reload): fields show the row it
    // stands on at once, not when the run ends.
    v.holdSignals(true);
    v.refresh();
    EXPECT_EQ(moved.count(), 2);
    v.holdSignals(false);
}

// Both views share one table, so a write through byItem shows in byDesc at the same table row.
TEST_P(MemoryViewTest, WritesWithoutASearchReachTheirRowInEveryViewOfTheResult)
{
    MemoryView byDesc("ItemData", m_query, {"IMDESC", "IMPROD"});
    MemoryView byItem("ItemData1", m_query, {"IMPROD"});
    byDesc.open();
    byItem.open();
    const int epa = byItem.fieldIndex("IMASUB");
    const int desc = byItem.fieldIndex("IMDESC");
    QSignalSpy rowChanged(&byItem, &MemoryView::rowChanged);
    QSignalSpy values(&byItem, &MemoryView::valuesChanged);
    ASSERT_TRUE(byItem.findKey({"150"}));
    // setCurrentField reports rowChanged with the view position.
    ASSERT_TRUE(byItem.setCurrentField(epa, u"9-9"));
    ASSERT_EQ(rowChanged.count(), 1);
    EXPECT_EQ(rowChanged.at(0).at(0).toInt(), byItem.currentIndex());
    // Padded as the host pads; a longer value is cut to the column.
    const int row300 = byItem.rowOfKey({"300"});
    // setFieldOfRow takes a table row and reports valuesChanged instead. The 30-character text
    // here is cut to the IMDESC width.
    ASSERT_TRUE(byItem.setFieldOfRow(row300, desc, u"ZINC SULFATE 36 PERCENT LIQUID"));
    EXPECT_EQ(values.count(), 1);
    ASSERT_TRUE(byDesc.findKey({"BIRCHEX II", "150"}));
    EXPECT_EQ(byDesc.text("IMASUB"), padToWidth("9-9", byDesc.fieldWidth("IMASUB")));
    const int width = byDesc.fieldWidth("IMDESC");
    EXPECT_EQ(byDesc.table()->text(row300, desc),
              padToWidth(QStringLiteral("ZINC SULFATE 36 PERCENT LIQUID").left(width), width));
    // Nothing to write to: no row, no column.
    EXPECT_FALSE(byItem.setFieldOfRow(-1, desc, u"X"));
    EXPECT_FALSE(byItem.setFieldOfRow(row300, 99, u"X"));
    byItem.close();
    EXPECT_FALSE(byItem.setCurrentField(epa, u"X"));
}

TEST_P(MemoryViewTest, GridModelStaysConsistentThroughOpenFilterMergeAndClose)
{
    MemoryView v("ItemData", m_query, {"IMDESC", "IMPROD"});
    MemoryViewModel model(v);
    // In fatal mode the tester checks the model's invariants on every change the view causes,
    // starting from an empty, unopened view.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    v.open();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "IMDESC");
    model.setTitles({"Item", "Description"});
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Description");
    v.refresh(); // a refresh keeps the host's titles
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Description");
    const int dept = v.fieldIndex("IMDEPT");
    v.setFilter("IMDEPT in (10)",
                [dept](const ResultTable& t, int r) { return t.number(r, dept) == 10; });
    v.setFiltered(true);
    // The filter leaves three department-10 rows. The merged department-10 row makes four, and it
    // becomes the current row.
    EXPECT_EQ(model.rowCount(), 3);
    m_conn.execute("INSERT INTO \"CO01DATA\".\"U4ITMMR\" (IMPROD, IMDESC, IMDEPT) VALUES('120', "
                   "'MERGED', 10)");
    v.mergeRows(*m_query.fetchWhere("IMPROD = '120'"), {"IMPROD"});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(v.currentIndex(), 1)).toString().trimmed(), "MERGED");
    v.setFiltered(false);
    v.close();
    // Closing empties the model. Reopening resets the headers to the field names, whereas a
    // refresh keeps set titles.
    EXPECT_EQ(model.rowCount(), 0);
    v.open(); // reopened: field names again
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "IMDESC");
}

// Sorted output is checked pair by pair against compareBlankPadded on the description, then the
// item, so duplicates must be ordered by item.
TEST_P(MemoryViewTest, OrderAndSearchesMatchThePaddedComparisonOnAwkwardKeys)
{
    // Long shared prefixes, duplicates, blanks, Latin-1 letters, and on one
    // route a letter beyond Latin-1, which changes the sort's key encoding.
    QStringList stems = {"SEED CORN HYBRID P1197AM 105DAY",
                         "SEED CORN HYBRID P1197",
                         "A",
                         "",
                         QString::fromUtf8("ÄRGER"),
                         "seed corn",
                         "SEED CORN HYBRID P1197AM 105DAX"};
    if (GetParam() == Route::Odbc) stems << QString::fromUtf8("Ωmega");
    std::vector<QVariantList> rows;
    // The step of 5 visits every stem, both for seven stems and for eight. left(30) keeps each
    // description within the column.
    for (int i = 0; i < 300; ++i)
        rows.push_back(
            {QString::number(1000 + i), stems[(i * 5) % stems.size()].left(30), 10, 100, "", ""});
    m_home->insert(m_library, "U4ITMMR", rows);
    MemoryView v("ItemData", m_query, {"IMDESC", "IMPROD"});
    v.open();
    const auto& t = *v.table();
    for (int i = 1; i < v.recordCount(); ++i) {
        const int a = v.rowAt(i - 1), b = v.rowAt(i);
        const int byDesc = compareBlankPadded(t.textView(a, 1), t.textView(b, 1));
        ASSERT_TRUE(byDesc < 0 ||
                    (byDesc == 0 && compareBlankPadded(t.textView(a, 0), t.textView(b, 0)) <= 0))
            << i;
    }
    // Every search finds what a comparison of every row would: keys that
    // share their first characters, shorter keys, and keys not there.
    auto firstNotBelow = [&](const QString& desc) {
        int i = 0;
        while (i < v.recordCount() && compareBlankPadded(t.textView(v.rowAt(i), 1), desc) < 0)
            ++i;
        return i;
    };
    QStringList probes = stems;
    probes << "SEED CORN HYBRID P1197AM 105DAZ"
           << "SEED CORN"
           << "SEED CORN HYBRID"
           << "B"
           << "ZZZ";
    for (const QString& desc : probes) {
        const QString key = desc.left(30);
        const int expected = firstNotBelow(key);
        v.findNearest({key});
        // A key above every row clamps to the last position, and rowOfKey is -1 unless the first
        // row not below the key is equal to it.
        EXPECT_EQ(v.currentIndex(), qMin(expected, v.recordCount() - 1)) << key.toStdString();
        const bool there = expected < v.recordCount() &&
                           compareBlankPadded(t.textView(v.rowAt(expected), 1), key) == 0;
        EXPECT_EQ(v.rowOfKey({key}), there ? v.rowAt(expected) : -1) << key.toStdString();
    }
    // Every 97th position is looked up by both fields. Items are unique, so the lookup must land
    // exactly on that position.
    for (int i = 0; i < v.recordCount(); i += 97) {
        const int row = v.rowAt(i);
        ASSERT_TRUE(v.findKey({t.text(row, 1), t.text(row, 0)})) << i;
        EXPECT_EQ(v.currentIndex(), i);
    }
}

// Every test runs once per route, named through routeName.
INSTANTIATE_TEST_SUITE_P(Routes, MemoryViewTest, ::testing::Values(Route::Embedded, Route::Odbc),
                         routeName);

} // namespace
