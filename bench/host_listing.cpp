// Times the host listings on an embedded system of 20 libraries, one of them
// holding 500 tables of 50 fields each: the library list, the field lists of
// all 500 tables, and the grid titles of one connection (seven grids, one
// list space). From a fresh link each time; best of three.
#include "common/Prompter.h"
#include "host/HostLister.h"
#include "host/HostSchema.h"
#include "host/embedded/LibraryWriter.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace zelvaro;

namespace {

// A Prompter that drops messages, writes failures and report descriptions to standard error,
// refuses every confirmation and picks no row (-1) from a table, so no listing waits on a dialog.
struct StderrPrompter : Prompter {
    void message(const QString&) override {}
    void failure(const QString& text) override { QTextStream(stderr) << text << Qt::endl; }
    bool confirm(const QString&, bool) override { return false; }
    void report(const ErrorReport& r) override { QTextStream(stderr) << r.description << Qt::endl; }
    int showTable(const QString&, const QStringList&, const std::vector<QStringList>&,
                  const QString&) override
    {
        return -1;
    }
};

// Library names are padded to two digits: l = 7 gives CO07DATA, so CO02DATA to CO20DATA each hold
// U4CONST only, and CO01DATA takes every host table plus the 500 generated ones.
void writeSystem(const QString& systemDir)
{
    QDir().mkpath(systemDir);
    for (int l = 2; l <= 20; ++l)
        LibraryWriter(systemDir, QStringLiteral("CO%1DATA").arg(l, 2, 10, QLatin1Char('0')))
            .createTable(*hostTable(QStringLiteral("U4CONST")));
    LibraryWriter big(systemDir, QStringLiteral("CO01DATA"));
    for (const TableDef& t : hostTables())
        big.createTable(t);
    // Table t gets the name T plus four digits (t = 42 gives T0042) and record format T0042R; its
    // 50 fields are 10 wide, named like F42X7 for field 7, with three heading lines.
    for (int t = 0; t < 500; ++t) {
        TableDef table;
        table.name = QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0'));
        table.recordFormat = table.name + QStringLiteral("R");
        for (int f = 0; f < 50; ++f) {
            ColumnDef c;
            c.field.name = QStringLiteral("F%1X%2").arg(t).arg(f);
            c.field.width = 10;
            c.headings[0] = QStringLiteral("Field %1").arg(f);
            c.headings[1] = QStringLiteral("of table");
            c.headings[2] = table.name;
            table.columns.push_back(c);
        }
        big.createTable(table);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString home = Settings::homeDir();
    const QString systemDir = QDir(home).filePath(QStringLiteral("hosts/BENCH400"));
    // The system is written only when CO01DATA.db is missing, so later runs reuse it and the
    // writing is never timed.
    if (!QFileInfo::exists(QDir(systemDir).filePath(QStringLiteral("CO01DATA.db"))))
        writeSystem(systemDir);
    // Set before the first HostLister is built, so every link below sees it.
    qputenv("ZELVARO_HOST_DRIVER", "embedded");
    StderrPrompter prompter;
    // Each slot keeps the fastest of the three rounds; -1 means no round yet, so the first round's
    // time is taken as it is.
    qint64 best[3] = {-1, -1, -1};
    int libraries = 0, lines = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        {
            HostLister link(prompter);
            // Started after the link is built, so construction is outside the library time.
            t.start();
            ChoiceList systems, list;
            link.loadSystemNames(systems, QStringLiteral("BENCH400"));
            link.loadLibraryList(list, QString());
            const qint64 a = t.elapsed();
            libraries = int(list.entries.size());
            t.restart();
            // The list space is created and deleted inside the timed span of the 500 field
            // listings.
            link.createListSpace();
            lines = 0;
            for (int n = 0; n < 500; ++n) {
                // Must match the names writeSystem gave, or the listings find no tables.
                const QString table = QStringLiteral("T%1").arg(n, 4, 10, QLatin1Char('0'));
                link.listFields(table, QStringLiteral("CO01DATA"), table + QStringLiteral("R"));
                QStringList fields;
                link.readFieldList(fields);
                lines += int(fields.size());
            }
            link.deleteListSpace();
            const qint64 b = t.elapsed();
            best[0] = best[0] < 0 ? a : std::min(best[0], a);
            best[1] = best[1] < 0 ? b : std::min(best[1], b);
        }
        {
            // A second fresh link, built before the timer restarts, for the grid titles alone.
            HostLister link(prompter);
            ChoiceList hidden;
            t.restart();
            // Seven grids, so U4CDMSDOT appears twice; each call gets its own fresh titles list.
            const char* tables[] = {"U4ITMMR", "U4CDMSDOT", "U4CDMSDOT", "U4CDMSXRF",
                                    "U4ITHZD", "U4FLC",     "U4DEPT"};
            for (const char* table : tables) {
                QStringList titles{QStringLiteral("IMPROD"), QStringLiteral("CDNAME")};
                link.setGridTitles(QString::fromLatin1(table), QStringLiteral("CO01DATA"), titles,
                                   hidden, QStringLiteral("BENCH400"));
            }
            QStringList none;
            // A last call with no table and no titles, counted in the same time.
            link.setGridTitles(QString(), QStringLiteral("CO01DATA"), none, hidden,
                               QStringLiteral("BENCH400"));
            const qint64 c = t.elapsed();
            best[2] = best[2] < 0 ? c : std::min(best[2], c);
        }
    }
    // The library and field-line counts come from the last round; the times are the best of three.
    QTextStream(stdout) << "(" << libraries << " data libraries, " << lines
                        << " field lines)\nhost listing: libraries " << best[0]
                        << " ms, fields of 500 tables " << best[1] << " ms, total "
                        << best[0] + best[1] << " ms, grid titles of one connect " << best[2]
                        << " ms" << Qt::endl;
    return 0;
}
