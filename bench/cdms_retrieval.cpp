// Times CDMS retrievals over the data set of a home (ZELVARO_HOME/cdms or
// CDMS_DATA_DIR) and prints the products listed: through the data set's
// files, and, with --com on Windows, through the COM components (the test
// server registered in the prefix: bench/cdms-com.sh), each the median of
// three, and what the COM route adds by product.
#include "host/HostTables.h"
#include "sources/DotList.h"
#include "sources/cdms/CdmsAutomation.h"
#include "sources/cdms/CdmsDataSet.h"
#include "sources/cdms/CdmsRetrieval.h"
#include "support/RecordingRunUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace zelvaro;

namespace {

struct Timed {
    qint64 ms = 0;
    int products = 0;
    QString failure;
};

Timed retrieveOnce(const CdmsRetrieval::Make& make)
{
    HostTables session;
    DotList list;
    QStringList buffer;
    test::RecordingRunUi ui;
    QElapsedTimer t;
    t.start();
    CdmsRetrieval(session, list, buffer, make).run(ui);
    return {t.elapsed(), list.productCount(), ui.prompts.shown.join(QStringLiteral("; "))};
}

Timed median(const CdmsRetrieval::Make& make)
{
    std::vector<Timed> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(retrieveOnce(make));
    std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    return runs[1];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const bool com = app.arguments().contains(QStringLiteral("--com"));
    const Timed files = median([] { return std::make_unique<CdmsDataSet>(); });
    out << "CDMS retrieval, data set: " << files.products << " products in " << files.ms << " ms"
        << (files.failure.isEmpty() ? QString() : QStringLiteral(" (") + files.failure + ')')
        << Qt::endl;
    if (!com) return files.failure.isEmpty() ? 0 : 1;
    const Timed automation = median(cdmsautomation::make);
    out << "CDMS retrieval, COM:      " << automation.products << " products in " << automation.ms
        << " ms"
        << (automation.failure.isEmpty() ? QString()
                                         : QStringLiteral(" (") + automation.failure + ')')
        << Qt::endl;
    // Seven calls a product (Item, its common name, the DOT Item, its
    // descriptions, entry 1, placard text, DOT text), one handover to the
    // apartment thread a product, 36 list calls and the connection's few.
    const int products = qMax(1, automation.products);
    out << "COM adds " << (automation.ms - files.ms)
        << " ms: " << QString::number(double(automation.ms - files.ms) * 1000.0 / products, 'f', 1)
        << " us a product (7 calls a product; " << (7 * products + 36 + 6) << " calls in all)"
        << Qt::endl;
    return files.failure.isEmpty() && automation.failure.isEmpty() ? 0 : 1;
}
