// The real main window, off screen, on a large demo home: opening, the item
// filters, and moving through links, items and positions. Each action is
// timed from the press until the event loop is idle; the slowest of five
// after a warm-up is printed as "name: value unit".
#include "common/Prompter.h"
#include "gui/MainWindow.h"
#include "host/MemoryView.h"

#include "common/Processes.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <functional>

using namespace zelvaro;

namespace {

// Sends messages, failures and report descriptions to standard error, refuses every confirmation
// and picks no row (-1), so no modal dialog stops a timed action.
struct QuietPrompter : Prompter {
    void message(const QString& t) override { QTextStream(stderr) << t << Qt::endl; }
    void failure(const QString& t) override { QTextStream(stderr) << t << Qt::endl; }
    bool confirm(const QString&, bool) override { return false; }
    void report(const ErrorReport& r) override { QTextStream(stderr) << r.description << Qt::endl; }
    int showTable(const QString&, const QStringList&, const std::vector<QStringList>&,
                  const QString&) override
    {
        return -1;
    }
};

// Shared by measure and main for every printed result.
QTextStream out(stdout);

// The second processEvents runs work queued while the first pass and the posted events were
// handled; the result is in microseconds (nanoseconds / 1000).
qint64 untilIdle(const std::function<void()>& action)
{
    QElapsedTimer t;
    t.start();
    action();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1000;
}

// setup runs before each run and is not timed; action(0) is a warm-up left out of the result, then
// runs 1 to 5 keep the slowest, printed in ms with one decimal (12345 us gives "12.3 ms").
void measure(const QString& name, const std::function<void(int)>& action,
             const std::function<void()>& setup = {})
{
    if (setup) setup();
    untilIdle([&] { action(0); }); // warm-up
    qint64 worst = 0;
    for (int i = 1; i <= 5; ++i) {
        if (setup) setup();
        worst = qMax(worst, untilIdle([&] { action(i); }));
    }
    out << name << ": " << QString::number(worst / 1000.0, 'f', 1) << " ms" << Qt::endl;
}

// findChild gives null when no child has that name; the callers below use the result unchecked.
template <class T> T* child(QObject& o, const char* name)
{
    return o.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, since the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompter prompter;
    MainWindow form(prompter, QStringList());
    QElapsedTimer t;
    t.start();
    // The open time covers connecting, showing and one pass of events.
    form.connectHost();
    form.show();
    QCoreApplication::processEvents();
    out << "open: " << t.elapsed() << " ms" << Qt::endl;

    // The item count before any filter, used as the base of the match percentages.
    const int all = form.session().itemView.recordCount();
    HostTables& s = form.session();
    auto* name = child<QCheckBox>(form, "cbxName");
    auto* flc = child<QCheckBox>(form, "cbxFlc");
    auto* dept = child<QCheckBox>(form, "cbxDept");
    auto* edName = child<QLineEdit>(form, "edName");
    auto* edFlc = child<QLineEdit>(form, "edFLC");
    auto* edDept = child<QLineEdit>(form, "edDept");
    auto* apply = child<QPushButton>(form, "btFilter");
    edName->setText(QStringLiteral("SEED"));
    // The codes picked as a user picks them: the box checked, a row of the
    // code grid, then ">".
    flc->click();
    dept->click();
    // A code missing from its view is skipped; each found one is added with the add button, as a
    // user would.
    for (const int code : {150, 155, 160, 165})
        if (s.flcView.findKey({code})) child<QPushButton>(form, "sbFlcAdd")->click();
    for (const int code : {20, 30})
        if (s.deptView.findKey({code})) child<QPushButton>(form, "sbDptAdd")->click();
    // The tooltips show the codes the filter boxes now hold.
    out << "filter codes: " << edFlc->toolTip() << "; " << edDept->toolTip() << Qt::endl;
    const struct {
        const char* name;
        bool byName, byFlc, byDept;
    } filters[] = {{"description", true, false, false},
                   {"flc", false, true, false},
                   {"dept", false, false, true},
                   {"all", true, true, true}};
    for (const auto& f : filters) {
        // set(false) clears all three boxes; set(true) checks only the boxes of this filter.
        auto set = [&](bool on) {
            name->setChecked(on && f.byName);
            flc->setChecked(on && f.byFlc);
            dept->setChecked(on && f.byDept);
        };
        // Taken from the last timed apply; with 2500 of 10000 items matched the line says 25.0 %.
        int matched = 0;
        // Apply and clear alternate: each press changes the filter.
        // Each press changes the filter; the other state is set up untimed.
        measure(
            QStringLiteral("apply %1").arg(QLatin1String(f.name)),
            [&](int) {
                set(true);
                apply->click();
                matched = s.itemView.recordCount();
            },
            [&] {
                set(false);
                apply->click();
                QCoreApplication::processEvents();
            });
        measure(
            QStringLiteral("clear %1").arg(QLatin1String(f.name)),
            [&](int) {
                set(false);
                apply->click();
            },
            [&] {
                set(true);
                apply->click();
                QCoreApplication::processEvents();
            });
        out << "  (" << f.name << " matches "
            << QString::number(100.0 * matched / qMax(1, all), 'f', 1) << " % of " << all
            << " items)" << Qt::endl;
    }
    // All filters off again, so the moves below run over every item.
    name->setChecked(false);
    flc->setChecked(false);
    dept->setChecked(false);
    apply->click();

    // The Next button is looked up inside the navigator widget, not across the whole window.
    auto* xrefNext = child<QWidget>(form, "DBNavigator3")->findChild<QPushButton*>("Next");
    measure(QStringLiteral("xref move"), [&](int) { xrefNext->click(); });
    auto* itemGrid = child<QTableView>(form, "ItemGrid");
    itemGrid->setFocus();
    measure(QStringLiteral("item move"), [&](int) { QTest::keyClick(itemGrid, Qt::Key_Down); });
    auto* edit1 = child<QLineEdit>(form, "Edit1");
    auto* edit2 = child<QLineEdit>(form, "Edit2");
    // Indexed by run number, 0 for the warm-up to 5, so each run sets a text one character longer,
    // as typing would.
    const char* typed[] = {"S", "SE", "SEE", "SEED", "SEED C", "SEED CO"};
    measure(QStringLiteral("position item"),
            [&](int i) { edit1->setText(QString::fromLatin1(typed[i])); });
    measure(QStringLiteral("position dot"),
            [&](int i) { edit2->setText(QString::fromLatin1(typed[i])); });

    // Raw size: rows times record length over the seven tables.
    qint64 raw = 0;
    // Per field, a text field counts its width, an integer 4 bytes, any other width / 2 + 1 bytes:
    // a 9-wide field counts 5.
    for (MemoryView* v :
         {&s.itemView, &s.dotView, &s.xrefView, &s.hazardView, &s.flcView, &s.deptView}) {
        qint64 record = 0;
        for (int c = 0; c < v->fieldCount(); ++c) {
            const FieldDef& f = v->field(c);
            record += f.isText() ? f.width : f.type == FieldType::Integer ? 4 : f.width / 2 + 1;
        }
        // The record length times the rows of the view's underlying table.
        raw += record * v->table()->rowCount();
    }
    out << "raw size: " << raw / (1024 * 1024) << " MiB" << Qt::endl;
    // Both sizes are whole MiB, rounded down by integer division.
    out << "peak memory: " << zelvaro::peakMemoryBytes() / (1024 * 1024) << " MiB" << Qt::endl;
    form.close();
    return 0;
}
