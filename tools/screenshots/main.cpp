// Renders the package's screenshots as PNG files in the folder given: the
// main window on a demo home at 1280 x 720 and as large as the screen, its
// hazard file tab, the setup dialog, and what a preview shows (its summary
// with the items it names, and the plan viewer). Run on a display (Xvfb
// will do) with ZELVARO_HOME on a demo home.
#include "common/Prompter.h"
#include "gui/ChangeReportDialog.h"
#include "gui/MainWindow.h"
#include "gui/RunSummaryDialog.h"
#include "gui/SetupDialog.h"
#include "host/HostLister.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

using namespace zelvaro;

namespace {

bool save(QWidget& w, const QDir& out, const char* name)
{
    QTest::qWait(300);
    const bool ok = w.grab().save(out.filePath(QString::fromLatin1(name)));
    if (!ok) QTextStream(stderr) << "cannot write " << name << Qt::endl;
    return ok;
}

// Answers nothing; the windows a preview opens are shown, grabbed and closed.
struct GrabbingPrompter : Prompter {
    explicit GrabbingPrompter(const QDir& out) : m_out(out) {}
    void message(const QString& t) override { QTextStream(stderr) << t << Qt::endl; }
    void failure(const QString& t) override { QTextStream(stderr) << t << Qt::endl; }
    bool confirm(const QString&, bool) override { return false; }
    void report(const ErrorReport& r) override { QTextStream(stderr) << r.description << Qt::endl; }
    int showTable(const QString&, const QStringList&, const std::vector<QStringList>&,
                  const QString&) override
    {
        return -1;
    }
    void showChanges(const QString& title, const std::vector<ChangeReport::Change>& changes,
                     const QString& csvPath) override
    {
        ChangeReportDialog dialog(title, changes, csvPath);
        dialog.show();
        ok = save(dialog, m_out, "plan-viewer.png") && ok;
    }
    void showSummary(const QString& text, const std::vector<SummaryRow>& rows) override
    {
        RunSummaryDialog dialog(text, rows);
        dialog.show();
        ok = save(dialog, m_out, "run-summary.png") && ok;
    }
    bool ok = true;

private:
    QDir m_out;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: zelvaro-screenshots FOLDER" << Qt::endl;
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    GrabbingPrompter prompter(out);
    MainWindow form(prompter, {});
    form.connectHost();
    form.show();
    form.resize(1280, 720);
    if (!save(form, out, "main-window.png")) return 1;
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentIndex(3);
    if (!save(form, out, "hazard-tab.png")) return 1;
    tabs->setCurrentIndex(1);
    form.resize(form.screen()->availableGeometry().size());
    if (!save(form, out, "main-window-maximised.png")) return 1;
    form.resize(1280, 720);
    // A preview: retrieve the demo's CDMS data, then File, Preview update.
    tabs->setCurrentIndex(0);
    form.findChild<QPushButton*>(QStringLiteral("btConnect"))->click();
    if (!save(form, out, "cdms-update-tab.png")) return 1;
    form.findChild<QAction*>(QStringLiteral("PreviewUpdate1"))->trigger();
    if (!prompter.ok) return 1;
    HostLister link(prompter);
    SetupDialog setup(link, prompter);
    setup.prepare();
    setup.show();
    return save(setup, out, "setup-dialog.png") ? 0 : 1;
}
