/*
 * Tests AgrianRetrieval. The service sends its product list as escaped markup inside <data>:
 * repairMarkup turns the entities back into markup, readProducts fills a DotList with the active
 * products, and sort orders the rows and renumbers them. answer and product build such responses,
 * and rows flattens a list into one |-joined string per product. The fixture cases run the whole
 * retrieval against the local service, with serve writing the changes answer to AGRIAN_CHANGES and
 * a recording UI collecting events and prompts.
 */
#include "sources/agrian/AgrianRetrieval.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/agrian/AgrianRequest.h"
#include "sources/agrian/AgrianText.h"
#include "support/RecordingRunUi.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// The service's answer: the product list as escaped text inside <data>.
QByteArray answer(const QString& products, const char* lt = "&lt;", const char* gt = "&gt;")
{
    QString inner = "<products><list>" + products + "</list></products>";
    // lt and gt let a case spell the entities in another letter case.
    inner.replace("<", QString::fromLatin1(lt)).replace(">", QString::fromLatin1(gt));
    return ("<?xml version=\"1.0\"?>\n<response><data>" + inner + "</data></response>\n").toUtf8();
}

QString product(const char* id, const char* name, const char* active = "true",
                const char* maker = "Maker &amp; Co")
{
    // The default maker holds "&amp;", which must read as "&".
    return QString("<agrian_product active=\"%1\" agrian_product_id=\"%2\"><product_name>%3"
                   "</product_name><epa>100-1</epa><manufacturer_name>%4</manufacturer_name>"
                   "</agrian_product>")
        .arg(active, id, QString::fromUtf8(name), maker);
}

QStringList rows(const DotList& list)
{
    QStringList out;
    // Product rows are numbered from 1.
    for (int r = 1; r <= list.productCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < DotList::Columns; ++c)
            cells << list.cell(r, c);
        out << cells.join('|');
    }
    return out;
}

DotList read(const QByteArray& raw)
{
    DotList list;
    // Chains decode, repairMarkup and readProducts; whether reading succeeded is ignored, and only
    // the rows are returned.
    AgrianRetrieval::readProducts(
        AgrianRetrieval::repairMarkup(AgrianText::decode(raw).text).toUtf8(), list);
    return list;
}

TEST(AgrianRetrieval, ActiveProductsAreReadWhateverTheEntitiesCase)
{
    // Only active="true" in lower case is read: product 3 ("True"), 4 ("false") and 5 (no
    // attributes) are skipped, and the stray <char/> is passed over.
    const QString list = product("2", "zeta \u00e9clair") + "<char/>" +
                         product("3", "Off", "True") + product("4", "Gone", "false") +
                         "<agrian_product agrian_product_id=\"5\"/>" + product("6", "alpha");
    const struct {
        const char* name;
        QByteArray raw;
    } cases[] = {
        {"lower case entities, UTF-8 without a mark", answer(product("1", "first") + list)},
        {"upper case entities", answer(product("1", "first") + list, "&LT;", "&Gt;")},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + answer(product("1", "first") + list)},
    };
    for (const auto& c : cases) {
        const DotList l = read(c.raw);
        // Rows keep the answer's order and are renumbered 1 to 3: the ID, the upper-cased name
        // twice, the EPA number, the maker with "&amp;" read as "&", then two blank cells.
        EXPECT_EQ(rows(l),
                  QStringList({"1|1|FIRST|FIRST|100-1|MAKER & CO| | ",
                               "2|2|ZETA \u00e9CLAIR|ZETA \u00e9CLAIR|100-1|MAKER & CO| | ",
                               "3|6|ALPHA|ALPHA|100-1|MAKER & CO| | "}))
            << c.name;
    }
    // Windows-1252 without a mark: "\xe9" is é.
    const DotList ansi =
        read(answer(product("7", "caf\xc3\xa9")).replace("caf\xc3\xa9", "caf\xe9"));
    EXPECT_EQ(ansi.cell(1, DotList::Name), QString::fromUtf8("CAF\u00e9"));
    // &amp; stays an entity in the stored text, read as "&".
    EXPECT_TRUE(AgrianRetrieval::repairMarkup("a &amp;lt; &AMP; &lt;").contains("&amp;lt;"));
}

TEST(AgrianRetrieval, AReadingFailureKeepsTheRowsSoFarUnsorted)
{
    const QByteArray raw =
        answer(product("9", "Zed") + product("8", "Abe") +
               "<agrian_product active=\"true\" agrian_product_id=\"7\"><product_name>Mixed"
               "<char/>text</product_name></agrian_product>" +
               product("6", "Ann"));
    DotList l;
    QString why;
    // Reading stops at product 7, whose name holds an element; it returns false with that reason
    // and never reaches product 6.
    EXPECT_FALSE(AgrianRetrieval::readProducts(
        AgrianRetrieval::repairMarkup(QString::fromUtf8(raw)).toUtf8(), l, &why));
    EXPECT_EQ(why, "product 7: a value holds more than text");
    EXPECT_EQ(l.productCount(), 2);
    // The two rows read before the failure stay in answer order, 9 then 8, with no sort.
    EXPECT_EQ(l.cell(1, DotList::Id), "9");
    EXPECT_EQ(l.cell(2, DotList::Id), "8");
    // Text that is not XML, and a response without a list, both give no rows.
    EXPECT_EQ(read("not xml").productCount(), 0);
    EXPECT_EQ(read("<response><other/></response>").productCount(), 0);
}

TEST(AgrianRetrieval, SortingIsByNameThenTheOtherCellsAndRenumbers)
{
    DotList l;
    for (const auto& [id, name] :
         {std::pair{"10", "beta"}, {"11", "Alpha"}, {"12", "beta"}, {"2", "beta"}}) {
        const int r = l.addProduct();
        l.append(r, QString::number(r));
        l.append(r, id);
        l.append(r, name);
    }
    AgrianRetrieval::sort(l, DotList::Name);
    QStringList order;
    for (int r = 1; r <= l.productCount(); ++r)
        order << l.cell(r, 0) + ":" + l.cell(r, DotList::Id);
    // Alpha comes first; the three "beta" rows are ordered by their other cells, here IDs 10, 12
    // then 2, and all rows are renumbered.
    EXPECT_EQ(order, QStringList({"1:11", "2:10", "3:12", "4:2"}));
}

class AgrianRetrievalRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("AGRIAN_TEST_GOOD"))
            GTEST_SKIP() << "run by agrian_request.sh";
        m_home.writeSettings();
    }
    void serve(const QByteArray& body)
    {
        // Writes the changes answer the local service returns.
        QFile f(qEnvironmentVariable("AGRIAN_CHANGES"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    TestHome m_home;
    ScopedEnv m_url{"ZELVARO_AGRIAN_URL", qEnvironmentVariable("AGRIAN_TEST_GOOD")};
    AgrianRequest m_request;
    DotList m_list;
    RecordingRunUi m_ui;
};

TEST_F(AgrianRetrievalRun, FetchesStoresRepairsAndFillsTheList)
{
    serve(answer(product("2", "zed") + product("1", "abe")));
    // zed and abe come back sorted as ABE then ZED and renumbered.
    EXPECT_TRUE(AgrianRetrieval(m_list, m_request).run(m_ui));
    EXPECT_EQ(rows(m_list), QStringList({"1|1|ABE|ABE|100-1|MAKER & CO| | ",
                                         "2|2|ZED|ZED|100-1|MAKER & CO| | "}));
    QFile stored(m_home.file("Data/Agrian.xml"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    // The stored answer holds the repaired markup with CR LF line ends.
    EXPECT_TRUE(text.contains("<agrian_product active=\"true\""));
    EXPECT_TRUE(text.contains("\r\n"));
    // The run clears busy when it ends and leaves the update-on and unattended-off events.
    EXPECT_FALSE(m_ui.busy);
    EXPECT_TRUE(m_ui.events.contains("update-on"));
    EXPECT_TRUE(m_ui.events.contains("unattended-off"));
    EXPECT_EQ(m_list.retrievalDate(), QDate::currentDate()); // the download date's next value
}

TEST_F(AgrianRetrievalRun, TheDefaultDateIsAskedForAndAFailureIsShown)
{
    // The approval date goes into the address as year-month-day.
    EXPECT_TRUE(AgrianRetrieval::changedProductsAddress(QDate(2015, 1, 1))
                    .endsWith("method=get_product_changes&approval_date=2015-01-01"));
    // The address ends in "/status500?x=", so whatever query the retrieval appends lands after x=
    // and the service answers with status 500.
    ScopedEnv url{"ZELVARO_AGRIAN_URL", qEnvironmentVariable("AGRIAN_TEST_GOOD") + "/status500?x="};
    m_list.setRetrievalDate(QDate(2020, 1, 1)); // of an earlier list
    EXPECT_FALSE(AgrianRetrieval(m_list, m_request).run(m_ui));
    // A failed run clears the date of the earlier list.
    EXPECT_FALSE(m_list.retrievalDate().isValid());
    EXPECT_TRUE(m_ui.events.contains("unattended-off"));
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    // Exactly one prompt is shown: "Http Post failed." followed by the status line.
    EXPECT_EQ(m_ui.prompts.shown[0], "Http Post failed. HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(m_list.productCount(), 0);
    EXPECT_FALSE(m_ui.busy);
}

TEST_F(AgrianRetrievalRun, ALinkInPlaceOfTheStoredAnswerIsLeftAsItIs)
{
    serve(answer(product("1", "abe")));
    ASSERT_TRUE(QDir(m_home.path()).mkpath("Data"));
    // The stored answer's path is made a link to victim.txt, which does not exist.
    ASSERT_TRUE(makeSymbolicLink("../victim.txt", m_home.file("Data/Agrian.xml")));
    if (!seenAsLink(m_home.file("Data/Agrian.xml")))
        GTEST_SKIP() << "this system (Wine) shows a symbolic link as its target, not as a "
                        "reparse point: the refusal cannot be seen here";
    EXPECT_FALSE(AgrianRetrieval(m_list, m_request).run(m_ui));
    ASSERT_EQ(m_ui.prompts.shown.size(), 1);
    EXPECT_TRUE(m_ui.prompts.shown[0].startsWith("Http Post failed. "));
    EXPECT_TRUE(m_ui.prompts.shown[0].contains("is a symbolic link"));
    EXPECT_TRUE(seenAsLink(m_home.file("Data/Agrian.xml")));
    // Nothing is written through the link, so its target is never created.
    EXPECT_FALSE(QFile::exists(m_home.file("victim.txt")));
    EXPECT_EQ(m_list.productCount(), 0);
}

} // namespace
