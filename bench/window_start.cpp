// One start of the main window on the home ZELVARO_HOME names (connect, the
// seven views and their grid titles, the first show), then prints the
// sign-on attempts the program made and how many were refused. The
// script around it counts the connections the ODBC driver manager saw.
// With --phases it prints where the start's time went instead, from the
// program's main() until the window has painted and takes input.
#include "common/Prompter.h"
#include "gui/MainWindow.h"
#include "host/SignOnGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace zelvaro;

namespace {

// Answers everything at once; counts what would have been shown.
struct CountingDialogs : Prompter {
    void message(const QString&) override {}
    void failure(const QString& text) override
    {
        ++failures;
        if (qEnvironmentVariableIsSet("BENCH_SHOW"))
            QTextStream(stderr) << "failure: " << text << Qt::endl;
    }
    bool confirm(const QString&, bool) override { return false; }
    void report(const ErrorReport& r) override
    {
        ++reports;
        if (qEnvironmentVariableIsSet("BENCH_SHOW"))
            QTextStream(stderr) << "report: " << r.description << Qt::endl;
    }
    int showTable(const QString&, const QStringList&, const std::vector<QStringList>&,
                  const QString&) override
    {
        return -1;
    }
    int failures = 0;
    int reports = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool phases = argc > 1 && qstrcmp(argv[1], "--phases") == 0;
    QApplication app(argc, argv);
    const qint64 application = clock.elapsed();
    CountingDialogs dialogs;
    {
        MainWindow form(dialogs, {});
        const qint64 built = clock.elapsed();
        form.connectHost();
        const qint64 connected = clock.elapsed();
        form.show();
        QApplication::processEvents();
        const qint64 shown = clock.elapsed();
        if (phases) {
            QTextStream(stdout) << "window start: application " << application
                                << " ms, window built " << built - application
                                << " ms, connect and views " << connected - built
                                << " ms, shown and painted " << shown - connected
                                << " ms; usable after " << shown << " ms" << Qt::endl;
            return 0;
        }
    }
    QTextStream(stdout) << "window start: " << SignOnGuard::attempts() << " sign-on attempts, "
                        << SignOnGuard::refusals() << " refused; " << dialogs.reports
                        << " error windows, " << dialogs.failures << " messages" << Qt::endl;
    return 0;
}
