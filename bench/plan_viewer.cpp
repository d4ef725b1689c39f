// Opens a change report or plan (the CSV file given) as the window does:
// reads it, builds the plan viewer, shows it and lets it paint; then types
// a find text and sorts what it found by the new values. Prints the milliseconds of each step.
#include "common/ChangeReport.h"
#include "gui/ChangeReportDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextStream>

using namespace zelvaro;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: bench_plan_viewer REPORT.csv" << Qt::endl;
        return 2;
    }
    QTextStream out(stdout);
    QElapsedTimer t;
    t.start();
    std::vector<ChangeReport::Change> changes;
    QString error;
    if (!ChangeReport::read(QString::fromLocal8Bit(argv[1]), &changes, &error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    const qint64 read = t.restart();
    ChangeReportDialog dialog(QStringLiteral("Plan"), changes, QString::fromLocal8Bit(argv[1]));
    dialog.show();
    QApplication::processEvents();
    const qint64 shown = t.restart();
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("ChangeFilter")), "100");
    QApplication::processEvents();
    const qint64 found = t.restart();
    dialog.findChild<QTableView*>(QStringLiteral("ChangeTable"))
        ->sortByColumn(5, Qt::AscendingOrder);
    QApplication::processEvents();
    const qint64 sorted = t.elapsed();
    out << "plan viewer: " << changes.size() << " lines; read " << read << " ms, shown " << shown
        << " ms, find \"100\" typed " << found << " ms (" << dialog.shownRows()
        << " rows), sorted by New " << sorted << " ms" << Qt::endl;
    return 0;
}
