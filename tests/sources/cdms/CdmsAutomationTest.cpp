// The CDMS components through COM (Windows), against the project's test
// server registered in this test's own Wine prefix (cdms_automation.sh):
// the same DOT list as the data set gives, every cell; each fault the
// components can have, said as the retrieval says it; a call that never
// returns ended by its time-out and by a stop.
#include "sources/cdms/CdmsAutomation.h"
#include "DemoHome.h"
#include "common/StopRequest.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/cdms/CdmsDataSet.h"
#include "sources/cdms/CdmsRetrieval.h"
#include "support/RecordingRunUi.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include <windows.h>

using namespace zelvaro;
using namespace zelvaro::test;
using zelvaro::demo::DemoOptions;
using zelvaro::demo::writeDemoHome;

namespace {

class CdmsAutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("ZELVARO_TEST_CDMS_SERVER"))
            GTEST_SKIP() << "run by cdms_automation.sh (a Wine prefix with the test server)";
        DemoOptions options;
        options.items = 200;
        options.products = 300;
        options.xrefs = 50;
        writeDemoHome(m_home.path(), options);
        Settings(m_home.file("INVSIG.INI")).writeText("CDMS", "CallTimeoutMinutes", "0.5");
        registerServer(true);
    }
    void TearDown() override
    {
        for (const char* v :
             {"ZELVARO_TEST_CDMS_FAULTS", "ZELVARO_TEST_CDMS_VARIANT", "ZELVARO_TEST_CDMS_LOG"})
            qunsetenv(v);
    }
    static void registerServer(bool on)
    {
        QLibrary server(qEnvironmentVariable("ZELVARO_TEST_CDMS_SERVER"));
        ASSERT_TRUE(server.load()) << server.errorString().toStdString();
        using Entry = HRESULT(STDAPICALLTYPE*)();
        auto entry = reinterpret_cast<Entry>(
            server.resolve(on ? "DllRegisterServer" : "DllUnregisterServer"));
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry(), S_OK);
    }
    // The DOT list the retrieval fills, through the components `make` gives.
    QString retrieve(const CdmsRetrieval::Make& make)
    {
        m_ui.prompts.shown.clear();
        CdmsRetrieval(m_session, m_list, m_buffer, make).run(m_ui);
        return m_ui.prompts.shown.join("\n");
    }
    QString retrieveThroughCom() { return retrieve(cdmsautomation::make); }
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> out;
        for (int r = 0; r < m_list.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < DotList::Columns; ++c)
                cells << m_list.cell(r, c);
            out.push_back(cells);
        }
        return out;
    }
    int rowOf(const QString& name) const
    {
        for (int r = 1; r <= m_list.productCount(); ++r)
            if (m_list.cell(r, DotList::Name) == name) return r;
        return -1;
    }

    TestHome m_home;
    HostTables m_session; // not connected: the state code is MN
    DotList m_list;
    QStringList m_buffer;
    RecordingRunUi m_ui;
};

TEST_F(CdmsAutomationTest, TheComponentsGiveTheListTheDataSetGivesInBothMemberNamings)
{
    ASSERT_TRUE(cdmsautomation::registered());
    EXPECT_EQ(retrieve([] { return std::make_unique<CdmsDataSet>(); }), "");
    const auto files = rows();
    ASSERT_GT(m_list.productCount(), 100);
    EXPECT_EQ(retrieveThroughCom(), "");
    EXPECT_EQ(rows(), files); // every cell, as the data set gives it

    // The other naming: the rule cannot choose; the retrieval fails before
    // any write, saying which member and what there is; the keys decide.
    qputenv("ZELVARO_TEST_CDMS_VARIANT", "B");
    const QString refused = retrieveThroughCom();
    EXPECT_TRUE(refused.startsWith("Unable to connect to CDMS System\nthe member that gives an "
                                   "entry's common name cannot be chosen on _CNameEntryB"))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains("CommonNameMember to one of its members: Name, Chemical"))
        << refused.toStdString();
    const Settings s(m_home.file("INVSIG.INI"));
    s.writeText("CDMS", "CommonNameMember", "Chemical");
    s.writeText("CDMS", "DescriptionsMember", "Lines");
    s.writeText("CDMS", "PlacardTextMember", "Sign");
    s.writeText("CDMS", "DotTextMember", "Shipping");
    EXPECT_EQ(retrieveThroughCom(), "");
    EXPECT_EQ(rows(), files);
}

TEST_F(CdmsAutomationTest, FaultsAreSaidAsTheRetrievalSaysThem)
{
    EXPECT_EQ(retrieveThroughCom(), "");
    const auto before = rows();
    const QString first = m_list.cell(1, DotList::Name);
    const QString third = m_list.cell(3, DotList::Name);

    // Item failing for named products: their rows end after the name.
    qputenv("ZELVARO_TEST_CDMS_FAULTS", ("item-fails:" + first + ",item-fails:" + third).toUtf8());
    EXPECT_EQ(retrieveThroughCom(), "");
    EXPECT_EQ(rows()[1], QStringList({"1", first, first, "", "", "", "", ""}));
    EXPECT_EQ(rows()[2], before[2]);

    // ListXML raising: the fixed message, then the HRESULT and the
    // component's own text; the list as it was.
    qputenv("ZELVARO_TEST_CDMS_FAULTS", "listxml-raises");
    const QString raised = retrieveThroughCom();
    EXPECT_TRUE(raised.startsWith("Unable to connect to CDMS System\nnames component.ListXML: "
                                  "HRESULT 0x80004005"))
        << raised.toStdString();
    EXPECT_TRUE(raised.endsWith("The product list is not available (test fault)"))
        << raised.toStdString();

    // UseFilter: what the component leaves in it is passed on.
    const QString log = m_home.file("usefilter.log");
    qputenv("ZELVARO_TEST_CDMS_FAULTS", "flip-usefilter");
    qputenv("ZELVARO_TEST_CDMS_LOG", QFile::encodeName(log));
    EXPECT_EQ(retrieveThroughCom(), "");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> seen = f.readAll().trimmed().split('\n');
    ASSERT_EQ(seen.size(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? "false" : "true") << i;

    // Text outside Latin-1, and a NUL inside it, come through whole.
    qputenv("ZELVARO_TEST_CDMS_FAULTS", "non-latin1");
    EXPECT_EQ(retrieveThroughCom(), "");
    EXPECT_EQ(m_list.cell(2, DotList::CommonName),
              before[2][DotList::CommonName] + QStringLiteral(" \u0141\u00f3d\u017a \u20ac") +
                  QChar(0) + "x");

    // The class not registered.
    qunsetenv("ZELVARO_TEST_CDMS_FAULTS");
    registerServer(false);
    EXPECT_FALSE(cdmsautomation::registered());
    const QString unregistered = retrieveThroughCom();
    registerServer(true);
    EXPECT_TRUE(
        unregistered.startsWith("Unable to connect to CDMS System\nthe CDMS names component "
                                "(class {99798363-81BB-11D1-91A6-0000C0401478}) cannot be "
                                "created: HRESULT 0x80040154 (the class is not registered)"))
        << unregistered.toStdString();
}

TEST_F(CdmsAutomationTest, ACallThatNeverReturnsEndsByItsTimeOutOrAStop)
{
    qputenv("ZELVARO_TEST_CDMS_FAULTS", "hang-listxml");
    Settings(m_home.file("INVSIG.INI")).writeText("CDMS", "CallTimeoutMinutes", "0.2");
    QElapsedTimer clock;
    clock.start();
    const QString timedOut = retrieveThroughCom();
    EXPECT_LT(clock.elapsed(), 60000); // (the time-out is 12 s; this only catches a hang)
    EXPECT_TRUE(timedOut.contains("the CDMS call ListXML (pattern A) did not return within 12 "
                                  "seconds"))
        << timedOut.toStdString();

    // A stop asked meanwhile ends it at once, however long the time-out.
    Settings(m_home.file("INVSIG.INI")).writeText("CDMS", "CallTimeoutMinutes", "60");
    std::thread stopper([] {
        QThread::msleep(1000);
        StopRequest::set(SIGINT);
    });
    clock.restart();
    const QString stopped = retrieveThroughCom();
    const qint64 took = clock.elapsed();
    stopper.join();
    StopRequest::set(0);
    EXPECT_TRUE(stopped.contains("stopped by signal during the CDMS call ListXML"))
        << stopped.toStdString();
    EXPECT_LT(took, 30000); // (a second after the stop; this only catches a hang)
    RecordProperty("stop_to_end_ms", int(took - 1000));
}

} // namespace
