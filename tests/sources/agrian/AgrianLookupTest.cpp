/*
 * Tests AgrianLookup in two ways: its static parse alone, and refresh or beginRun/fetch/store run
 * against the local service that agrian_request.sh starts. parse turns one regulatory XML answer
 * into a common name, DOT text and placard. The fixture connects HostTables to an embedded host
 * holding two U4CDMSDOT rows, positions the DOT view on PROD A and gives the DotList one product
 * row for A1. serve writes the answer the service returns for an ID, and stored reads a column of
 * A1 back from the host. Results are checked in the host row, the list row, the view, the
 * prompter's messages and the saved answer file.
 */
#include "sources/agrian/AgrianLookup.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "host/SqlLog.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/agrian/AgrianRequest.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDoubles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelvaro;
using namespace zelvaro::test;

namespace {

// Wraps the inner markup in the declaration and the response and agrian_product elements that
// parse looks for, encoded as UTF-8; an empty inner part still gives a product, with empty values.
QByteArray regulatory(const QString& inner)
{
    return ("<?xml version=\"1.0\"?><response><agrian_product>" + inner +
            "</agrian_product></response>")
        .toUtf8();
}

// Each case shows one path: the first chemical description replaces the product name and is
// upper-cased; without a chemicals element the name is kept as given; an empty chemicals element
// leaves the common name empty. A value holding an element, binary bytes, a truncated document or
// nesting a million deep are all refused.
TEST(AgrianLookup, ValuesFollowTheDocumentsPaths)
{
    // read says whether parse must return values; common, dot and placard are checked only when it
    // does.
    const struct {
        const char* name;
        QByteArray document;
        bool read;
        const char* common;
        const char* dot;
        const char* placard;
    } cases[] = {
        {"chemicals win",
         regulatory("<product_name>Brand</product_name><chemicals><chemical>"
                    "<chemical_description>glyphos\u00e9ate</chemical_description>"
                    "</chemical></chemicals><dot_description><d><description>UN1 "
                    "TEXT</description><placard_text>CLASS 9</placard_text></d>"
                    "</dot_description>"),
         true, "GLYPHOS\u00e9ATE", "UN1 TEXT", "CLASS 9"},
        {"no chemicals: the name unchanged", regulatory("<product_name>Brand x</product_name>"),
         true, "Brand x", "", ""},
        {"chemicals without a child", regulatory("<product_name>B</product_name><chemicals/>"),
         true, "", "", ""},
        {"empty dot description", regulatory("<dot_description/>"), true, "", "", ""},
        {"an error document", "<error>bad id</error>", false, "", "", ""},
        {"not XML", "<<<", false, "", "", ""},
        {"a value with markup", regulatory("<product_name>a<b/>c</product_name>"), false, "", "",
         ""},
        {"binary", QByteArray("\x00\xff\xfe<\x01\x80", 6), false, "", "", ""},
        {"nested a million deep", QByteArray("<a>").repeated(1000000), false, "", "", ""},
        {"truncated", regulatory("<product_name>B</product_name>").chopped(9), false, "", "", ""},
    };
    for (const auto& c : cases) {
        QString why;
        const auto v = AgrianLookup::parse(c.document, &why);
        // ASSERT ends the test at the first wrong case; the reason parse gave is printed with the
        // case's name.
        ASSERT_EQ(v.has_value(), c.read) << c.name << ": " << why.toStdString();
        // A refused document has no values to compare.
        if (!v) continue;
        EXPECT_EQ(v->commonName, QString::fromUtf8(c.common)) << c.name;
        EXPECT_EQ(v->dotText, c.dot) << c.name;
        EXPECT_EQ(v->placard, c.placard) << c.name;
    }
}

// A regulatory answer in raw bytes: the declaration and the values as given.
QByteArray answer(const QByteArray& declaration, const QByteArray& name, const QByteArray& dot)
{
    // Concatenates raw bytes, so name and dot keep whatever encoding the case gives them, and only
    // the declaration tells the parser what they are.
    return declaration + "<response><agrian_product><product_name>" + name +
           "</product_name><dot_description><d><description>" + dot +
           "</description><placard_text>P</placard_text></d></dot_description>"
           "</agrian_product></response>";
}

// The encoding comes from the declaration when there is one. Without a declaration, or when UTF-8
// is declared but the bytes are not valid UTF-8, Latin-1 is used, so "Caf\xe9" reads as "Café". An
// unknown encoding name, or a replacement character already in the bytes, makes the answer
// unreadable.
TEST(AgrianLookup, AnswersAreDecodedByWhatTheySayOrWhatTheyAre)
{
    const QByteArray plain = "<?xml version=\"1.0\"?>";
    const struct {
        const char* name;
        QByteArray document;
        const char* common; // UTF-8; empty: unreadable
        const char* dot;
    } cases[] = {
        {"Latin-1 bytes without a declaration", answer(plain, "Caf\xe9", "FL\xc4MMBAR"),
         "Caf\u00e9", "FL\u00c4MMBAR"},
        {"windows-1252 declared",
         answer("<?xml version='1.0' encoding='windows-1252'?>", "Bio \x93Green\x94",
                "UN1993 \x96 LIQUID"),
         "Bio \u201cGreen\u201d", "UN1993 \u2013 LIQUID"},
        {"ISO-8859-1 declared",
         answer("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xe9", "X"), "\u00e9", "X"},
        {"ISO-8859-15 declared, through iconv",
         answer("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", "\xa4 5", "X"), "\u20ac 5",
         "X"},
        {"UTF-8 declared but Latin-1 bytes",
         answer("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xe9", "X"), "Caf\u00e9", "X"},
        {"UTF-8", answer(plain, "Caf\xc3\xa9", "X"), "Caf\u00e9", "X"},
        {"line breaks as blanks, the DOT text trimmed",
         answer(plain, "A\r\nB", "\n UN3082\r\nENV HAZ\rLIQUID \n"), "A B",
         "UN3082 ENV HAZ LIQUID"},
        {"an encoding nobody reads",
         answer("<?xml version=\"1.0\" encoding=\"x-klingon\"?>", "A", "X"), "", ""},
        {"replacement characters sent by the service", answer(plain, "A\xef\xbf\xbd", "X"), "", ""},
    };
    for (const auto& c : cases) {
        QString why;
        const auto v = AgrianLookup::parse(c.document, &why);
        // An empty expected common name marks a case parse must refuse, so the table needs no
        // separate flag.
        ASSERT_EQ(v.has_value(), *c.common != 0) << c.name << ": " << why.toStdString();
        if (!v) {
            // A refusal must always come with a reason.
            EXPECT_FALSE(why.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(v->commonName, QString::fromUtf8(c.common)) << c.name;
        EXPECT_EQ(v->dotText, QString::fromUtf8(c.dot)) << c.name;
        // Whatever decoding path is taken, no replacement character may end up in the name.
        EXPECT_FALSE(v->commonName.contains(QChar::ReplacementCharacter)) << c.name;
    }
    // A UTF-16 answer with its mark.
    const QString utf16 = QString::fromUtf8(answer(plain, "\xc3\x9c", "X"));
    // The byte order mark FF FE, then the raw bytes of the string's 16-bit code units, two bytes
    // per character; the UTF-8 "\xc3\x9c" must come back as "Ü".
    QByteArray le("\xff\xfe");
    le.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    QString why;
    const auto v = AgrianLookup::parse(le, &why);
    ASSERT_TRUE(v.has_value()) << why.toStdString();
    EXPECT_EQ(v->commonName, "\u00dc");
}

class AgrianLookupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service these cases reach exists only when the script sets AGRIAN_TEST_GOOD to its
        // address; otherwise every case is skipped.
        if (qEnvironmentVariableIsEmpty("AGRIAN_TEST_GOOD"))
            GTEST_SKIP() << "run by agrian_request.sh";
        m_lib = m_home.createLibrary();
        m_home.writeSettings();
        // Row A1 holds old values that a good answer must replace and a failure must keep; B2
        // gives the table a second row.
        m_home.insert(m_lib, "U4CDMSDOT",
                      {{"A1", "PROD A", "old common", "1-1", "m", "OLDPLAC", "OLD TEXT"},
                       {"B2", "PROD B", "b", "2-2", "m", "", "B TEXT"}});
        const Settings s(m_home.file("INVSIG.INI"));
        // Credentials containing &, a blank and = are stored exactly as written; the address test
        // later expects them unchanged in the query.
        s.writeText("Agrian", "UserID", "a&b c");
        s.writeText("Agrian", "Password", "p=w");
        SilentConnect ui;
        ASSERT_TRUE(m_session.connect(s, ui));
        // Positions the DOT view on PROD A, so the tests can check that an update leaves the view
        // on that row.
        ASSERT_TRUE(m_session.dotView.findKey({"PROD A"}));
        const int r = m_list.addProduct();
        // One cell per DotList column for row 1, starting with the row number, the ID A1 and the
        // name PROD A.
        for (const char* cell : {"1", "A1", "PROD A", "", "1-1", "m", "", ""})
            m_list.append(r, cell);
    }
    void serve(const QString& id, const QByteArray& body)
    {
        // The answer file for a product is its ID plus ".xml" in the directory AGRIAN_REGULATORY
        // names.
        QFile f(QDir(qEnvironmentVariable("AGRIAN_REGULATORY")).filePath(id + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    QString stored(const QString& column)
    {
        // Trimming keeps the host's fixed-width padding out of the comparisons.
        return trimmed(
            m_session.connection
                .query("Select " + column + " from \"CO01DATA\".\"U4CDMSDOT\" Where CDITEM = 'A1'")
                ->text(0, 0));
    }
    // Selects the embedded host driver for the whole test.
    ScopedEnv m_driver{"ZELVARO_HOST_DRIVER", QStringLiteral("embedded")};
    TestHome m_home;
    // Points the lookup at the local service's address.
    ScopedEnv m_url{"ZELVARO_AGRIAN_URL", qEnvironmentVariable("AGRIAN_TEST_GOOD")};
    QString m_lib;
    HostTables m_session;
    DotList m_list;
    AgrianRequest m_request;
    ScriptedPrompter m_prompter;
    // Declared last, so the four members it is given are already constructed when it is built.
    AgrianLookup m_lookup{m_session, m_list, m_request, m_prompter};
};

TEST_F(AgrianLookupRun, AGoodAnswerUpdatesTheHostRowAndTheNamedListRow)
{
    // buildAddress puts the user ID and password into the query exactly as stored; no encoding
    // happens here.
    EXPECT_TRUE(AgrianLookup::buildAddress("A1").endsWith(
        "/webservices/agrian_products.cfc?method=get_regulatory_data_v2&username=a&b c"
        "&password=p=w&product_id=A1&pdfs=false&returnFormat=plain"));
    // A chemical to become the common name, DOT text with a CR LF and trailing blanks, and a
    // placard longer than CDPLAC.
    serve("A1", regulatory("<chemicals><c><chemical_description>atrazine</chemical_description>"
                           "</c></chemicals><dot_description><d><description>UN2902\r\nNEW  "
                           "</description><placard_text>A PLACARD LONGER THAN FIFTEEN"
                           "</placard_text></d></dot_description>"));
    QTemporaryDir dir;
    // Each statement is logged to this file while the path is set; clearing the path stops logging
    // before the checks.
    SqlLog::setPath(dir.filePath("lookup.sql"));
    // The trailing blanks of "A1   " do not stop the lookup: the A1 answer is found and the A1 row
    // is updated.
    const auto outcome = m_lookup.refresh("A1   ", 1);
    SqlLog::setPath({});
    EXPECT_TRUE(outcome.gotValues);
    // The one statement is the update: the view takes what it wrote.
    QFile log(dir.filePath("lookup.sql"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count(";\n"), 1);
    EXPECT_FALSE(outcome.failureShown);
    EXPECT_EQ(stored("CDCNAME"), "ATRAZINE");
    // The CR LF becomes one blank and the trailing blanks are dropped: "UN2902\r\nNEW  " gives
    // "UN2902 NEW".
    EXPECT_EQ(stored("CDDOTTXT"), "UN2902 NEW");
    EXPECT_EQ(stored("CDPLAC"), "A PLACARD LONGE"); // cut to CDPLAC's 15
    // A one-product list gets its row too, the DOT text as stored: one
    // form for the pass and the completion pass.
    EXPECT_EQ(m_list.cell(1, DotList::DotText), "UN2902 NEW");
    // The update must leave the view on PROD A.
    EXPECT_EQ(trimmed(m_session.dotView.text("CDNAME")), "PROD A"); // still on its row
    EXPECT_EQ(trimmed(m_session.dotView.text("CDDOTTXT")), "UN2902 NEW");
    EXPECT_EQ(m_session.dotView.text("CDPLAC"), "A PLACARD LONGE");
    EXPECT_EQ(trimmed(m_session.dotView.text("CDCNAME")), "ATRAZINE");
    // The raw answer is kept in the home's Data directory as Agrian plus the ID plus ".xml".
    EXPECT_TRUE(QFile::exists(m_home.file("Data/AgrianA1.xml")));
}

TEST_F(AgrianLookupRun, ValuesFitTheCatalogsWidthsWithNoViewOpen)
{
    // A batch run looks up before it reads the tables: the widths come from
    // the host's catalog, not from a view.
    m_session.closeViews();
    const QString longName = QString(60, QLatin1Char('n'));
    serve("A1", regulatory("<product_name>" + longName +
                           "</product_name><dot_description><d><description>UN2902</description>"
                           "<placard_text>FLAMMABLE      (SEE LABEL)</placard_text></d>"
                           "</dot_description>"));
    // beginRun starts the run; fetch fills the list row; store then writes the host row.
    m_lookup.beginRun();
    EXPECT_TRUE(m_lookup.fetch("A1", 1).gotValues);
    // The list holds the placard cut to 15 characters, "FLAMMABLE" plus six blanks; the host
    // stores it without those blanks.
    EXPECT_EQ(m_list.cell(1, DotList::Placard), "FLAMMABLE      ");
    const auto outcome = m_lookup.store("A1");
    EXPECT_TRUE(outcome.gotValues);
    EXPECT_FALSE(outcome.failureShown) << m_prompter.shown.join("\n").toStdString();
    EXPECT_EQ(stored("CDPLAC"), "FLAMMABLE");
    // The 60-character name is cut to CDCNAME's 50.
    EXPECT_EQ(stored("CDCNAME"), longName.left(50));

    // Shipping text is never cut: one longer than CDDOTTXT is refused and said.
    serve("A1", regulatory("<product_name>x</product_name><dot_description><d><description>" +
                           QString(321, QLatin1Char('T')) +
                           "</description><placard_text>P</placard_text></d></dot_description>"));
    // The next fetch starts a run of its own, with the prompter's messages cleared.
    m_lookup.beginRun();
    m_prompter.shown.clear();
    ASSERT_TRUE(m_lookup.fetch("A1", 1).gotValues);
    const auto refused = m_lookup.store("A1");
    // 321 characters is one more than CDDOTTXT's 320, so store refuses the row and says why.
    EXPECT_TRUE(refused.hostRefused);
    EXPECT_TRUE(
        m_prompter.shown.value(0).contains("321 characters, more than CDDOTTXT holds (320)"))
        << m_prompter.shown.join("\n").toStdString();
    // After the refusal the host still holds the DOT text of the first store.
    EXPECT_EQ(stored("CDDOTTXT"), "UN2902");
}

TEST_F(AgrianLookupRun, FailuresKeepTheRowAndSaySo)
{
    serve("A1", "<error>unknown product</error>");
    const struct {
        QString id;
        const char* says;
    } cases[] = {{"A1", "Post failed. product A1: the answer holds no product"},
                 {"NOPE", "Post failed. HTTP/1.1 404 Not Found"},
                 {"../x", "Post failed. the product ID \"../x\" cannot name an answer file."},
                 {"  ", "Post failed. the product ID \"\" cannot name an answer file."}};
    for (const auto& c : cases) {
        m_prompter.shown.clear();
        const auto outcome = m_lookup.refresh(c.id, 1);
        EXPECT_FALSE(outcome.gotValues) << c.says;
        EXPECT_TRUE(outcome.failureShown);
        EXPECT_EQ(m_prompter.shown.value(0), c.says);
    }
    EXPECT_EQ(stored("CDDOTTXT"), "OLD TEXT");
    EXPECT_EQ(stored("CDPLAC"), "OLDPLAC");
    // After these failures the list's DOT text cell holds a single blank, not any fetched text.
    EXPECT_EQ(m_list.cell(1, DotList::DotText), " ");
}

// A plain http address is refused before any request is made, whether it comes from the
// environment, from Agrian/ServiceAddress or from Agrian/Host. The upper-case "HTTP" shows the
// scheme is matched regardless of case. Each refusal sets stopLookups and names the source and its
// value.
TEST_F(AgrianLookupRun, NothingIsSentInClearAndNoAnswerWrittenThroughALink)
{
    serve("A1", regulatory("<product_name>N</product_name>"));
    // Counts the lines in the service's request log; a missing log counts as none.
    auto requests = [] {
        QFile log(qEnvironmentVariable("AGRIAN_TEST_LOG"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    };
    const Settings s(m_home.file("INVSIG.INI"));
    const struct {
        const char* env; // ZELVARO_AGRIAN_URL
        const char* key; // the setting written
        const char* value;
        const char* says;
    } cases[] = {
        {"http://127.0.0.1:9", "", "", "ZELVARO_AGRIAN_URL is \"http://127.0.0.1:9\""},
        {"", "ServiceAddress", "http://agrian.example",
         "Agrian/ServiceAddress is \"http://agrian.example\""},
        {"", "Host", "HTTP://agrian.example/webservices",
         "Agrian/Host is \"HTTP://agrian.example/webservices\""},
    };
    for (const auto& c : cases) {
        // An empty environment value leaves the choice to the setting the case writes.
        ScopedEnv url("ZELVARO_AGRIAN_URL", QString::fromLatin1(c.env));
        // The setting is written only for its own case and is blanked again after the refresh, so
        // the next case starts without it.
        if (*c.key) s.writeText("Agrian", c.key, c.value);
        m_prompter.shown.clear();
        const int before = requests();
        const auto outcome = m_lookup.refresh("A1", 1);
        if (*c.key) s.writeText("Agrian", c.key, "");
        EXPECT_TRUE(outcome.stopLookups) << c.says;
        EXPECT_FALSE(outcome.gotValues) << c.says;
        EXPECT_TRUE(m_prompter.shown.value(0).startsWith(QStringLiteral("Post failed. ") + c.says))
            << m_prompter.shown.value(0).toStdString();
        // No request reached the service.
        EXPECT_EQ(requests(), before) << c.says;
    }

    // A link in place of the answer file is left as it is, and so is its target.
    ASSERT_TRUE(QDir(m_home.path()).mkpath("Data"));
    QFile victim(m_home.file("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // The answer file's path is made a link to victim.txt in the home directory.
    ASSERT_TRUE(makeSymbolicLink("../victim.txt", m_home.file("Data/AgrianA1.xml")));
    // Where a link cannot be seen as a link, the refusal cannot be checked, so the rest is
    // skipped.
    if (!seenAsLink(m_home.file("Data/AgrianA1.xml")))
        GTEST_SKIP() << "this system (Wine) shows a symbolic link as its target, not as a "
                        "reparse point: the refusal cannot be seen here";
    m_prompter.shown.clear();
    const auto outcome = m_lookup.refresh("A1", 1);
    EXPECT_FALSE(outcome.gotValues);
    EXPECT_TRUE(m_prompter.shown.value(0).contains("is a symbolic link"))
        << m_prompter.shown.value(0).toStdString();
    EXPECT_TRUE(seenAsLink(m_home.file("Data/AgrianA1.xml")));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    // The link's target keeps its content, and the host row keeps its old DOT text.
    EXPECT_EQ(victim.readAll(), "keep");
    EXPECT_EQ(stored("CDDOTTXT"), "OLD TEXT");
}

} // namespace
