/*
 * Turns the program's arguments into a CommandLine and writes its usage text. parse() reads the
 * arguments left to right and keeps only the first error. It then checks how the requested actions
 * combine: a listing, the history and an update run each stand alone, --log needs --batch, and
 * --dry-run needs UPDATE. unattended() is called during parse(), so it depends only on the
 * positional arguments gathered by then.
 */
#include "common/CommandLine.h"

#include "common/Platform.h"
#include "common/Text.h"

namespace zelvaro {

bool CommandLine::unattended() const
{
    // The first word that is not an option decides, in any letter case: "update" also starts a
    // run.
    return !arguments.isEmpty() && upperAscii(arguments.first()) == QLatin1String("UPDATE");
}

namespace {

// A run count: digits only, 1 to 100,000.
bool parseCount(const QString& text, int* count)
{
    // More than six characters are refused before toInt(), so a long digit string cannot overflow.
    // "100000" is six.
    if (text.isEmpty() || text.size() > 6) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const int n = text.toInt();
    if (n < 1 || n > CommandLine::MaxHistory) return false;
    *count = n;
    return true;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& argv)
{
    CommandLine c;
    // Only the first error is kept, and the loop condition stops reading at that point.
    auto fail = [&c](const QString& text) {
        if (c.error.isEmpty()) c.error = text;
    };
    // argv[0] is the program's own name and is skipped.
    for (int i = 1; i < argv.size() && c.error.isEmpty(); ++i) {
        const QString& a = argv[i];
        // Single-dash words: the two short forms, anything else a typo
        // (a "-batch" under cron must not start a window).
        if (a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--"))) {
            if (a == QLatin1String("-h"))
                c.help = true;
            else if (a == QLatin1String("-V"))
                c.version = true;
            else
                fail(QStringLiteral("unknown option %1").arg(a));
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            // Positional words are collected in order. Only the first one is checked, by
            // unattended().
            c.arguments << a;
            continue;
        }
        // Only the option name is lowercased ("--BATCH" works). Values after "=" are taken from
        // `a`, so they keep their case.
        const QString opt = a.toLower();
        if (opt == QLatin1String("--batch")) {
            c.batch = true;
        } else if (opt == QLatin1String("--dry-run")) {
            c.dryRun = true;
        } else if (opt == QLatin1String("--help")) {
            c.help = true;
        } else if (opt == QLatin1String("--version")) {
            c.version = true;
        } else if (opt == QLatin1String("--sql-log")) {
            if (i + 1 >= argv.size()) {
                fail(QStringLiteral("--sql-log needs a file name"));
                break;
            }
            c.sqlLog = argv[++i];
        } else if (opt == QLatin1String("--log")) {
            if (i + 1 >= argv.size()) {
                fail(QStringLiteral("--log needs a file name"));
                break;
            }
            c.log = argv[++i];
        } else if (opt.startsWith(QLatin1String("--log="))) {
            // "--log=" is six characters, so "--log=run.txt" gives "run.txt". An empty value
            // leaves `log` empty, as if no --log had been given.
            c.log = a.mid(6);
        } else if (opt == QLatin1String("--list-libraries")) {
            c.listLibraries = true;
        } else if (opt == QLatin1String("--cdms-members")) {
            c.cdmsMembers = true;
        } else if (opt == QLatin1String("--list-fields")) {
            if (i + 1 >= argv.size()) {
                fail(QStringLiteral("--list-fields needs a table name"));
                break;
            }
            c.listFields = argv[++i];
            c.listFieldsGiven = true;
        } else if (opt == QLatin1String("--history")) {
            // A bare --history means 20 runs. A following count replaces this value.
            c.history = 20;
            // An optional count follows; a word that is not an option must be one.
            if (i + 1 < argv.size() && !argv[i + 1].startsWith(QLatin1Char('-'))) {
                if (!parseCount(argv[i + 1], &c.history))
                    fail(QStringLiteral("--history takes a count of runs from 1 to %1, not "
                                        "\"%2\"")
                             .arg(MaxHistory)
                             .arg(argv[i + 1]));
                // The word is consumed even when it was refused. The loop ends on the error
                // anyway.
                ++i;
            }
        } else if (opt.startsWith(QLatin1String("--sql-log="))) {
            // "--sql-log=" is ten characters long.
            c.sqlLog = a.mid(10);
        } else {
            fail(QStringLiteral("unknown option %1").arg(a));
        }
    }
    // Help and version are returned without the combination checks, so "-h" alongside anything
    // else still shows the help.
    if (!c.error.isEmpty() || c.help || c.version) return c;
    // One thing at a time: a listing or the history is not a run.
    const int actions = (c.history >= 0 ? 1 : 0) + (c.listLibraries ? 1 : 0) +
                        (c.listFieldsGiven ? 1 : 0) + (c.cdmsMembers ? 1 : 0) +
                        (c.batch || c.unattended() || c.dryRun || !c.sqlLog.isEmpty() ? 1 : 0);
    if (actions > 1)
        fail(QStringLiteral("--history, --list-libraries, --list-fields, --cdms-members and an "
                            "update run (UPDATE, --batch, --dry-run, --sql-log) go one at a time"));
    // "--log f" given with UPDATE but without --batch is refused, even though the run itself is
    // valid.
    if (!c.log.isEmpty() && !c.batch)
        fail(QStringLiteral("--log keeps what an unattended run prints: give it with UPDATE "
                            "--batch"));
    // A preview of nothing would look like a clean one.
    if (c.dryRun && !c.unattended())
        fail(QStringLiteral("--dry-run previews an update run: give it with UPDATE"));
    return c;
}

QString CommandLine::usage(const QString& defaultHome)
{
    // %1 is the given default home, and %2 is the guide's name from platform::guideName().
    QString text =
        QStringLiteral(
            "Usage: zelvaro-hazmat [UPDATE [--dry-run]] [--batch] [--sql-log FILE] [--log "
            "FILE]\n"
            "       zelvaro-hazmat --list-libraries | --list-fields TABLE | --history [N]\n"
            "       zelvaro-hazmat --cdms-members\n"
            "\n"
            "  UPDATE          retrieve the DOT list from the hazard source (CDMS or Agrian)\n"
            "                  and run the update once the window is up\n"
            "  --batch         run without a window: messages go to standard output, the\n"
            "                  program ends after the run (exit status 0 when nothing failed)\n"
            "  --dry-run       with UPDATE: preview the run: do everything it does but write\n"
            "                  nothing to the host, INVSIG.INI or the run history; the\n"
            "                  preview's report goes to "
            "$ZELVARO_HOME/changes/<start>-dry-run.csv\n"
            "  --sql-log FILE  append every SQL statement to FILE as a replayable script\n"
            "  --log FILE      with --batch: also append every line printed to FILE (in\n"
            "                  $ZELVARO_HOME when not a full path), each with its date and\n"
            "                  time; the file keeps its last 1 MB and 90 days\n"
            "  --list-libraries  print the configured host system's data libraries, one a line\n"
            "  --list-fields TABLE  print the field-heading lines of TABLE (U4ITMMR, U4ITHZD,\n"
            "                  U4FLC, U4DEPT, U4CDMSDOT or U4CDMSXRF) in the configured "
            "library\n"
            "  --history [N]   print the last N update runs of the run history (default 20,\n"
            "                  at most 100000)\n"
            "  --cdms-members  print the members of the CDMS components' objects (Windows, "
            "COM),\n"
            "                  for INVSIG.INI [CDMS] *Member keys\n"
            "  -h, --help      show this text\n"
            "  -V, --version   show the version\n"
            "\n"
            "Exit status: 0 done; 1 a failure was said; 2 a command line not understood; 3\n"
            "another run holds the home or the library; 4 the home cannot take the run's\n"
            "lock; 130, 143 stopped by Ctrl+C or a signal.\n"
            "Settings: $ZELVARO_HOME/INVSIG.INI (ZELVARO_HOME defaults to %1).\n"
            "Run history: $ZELVARO_HOME/history.log. See %2.\n")
            .arg(defaultHome, platform::guideName());
    // The finished text is passed through platform::forThisShell() before it is returned.
    return platform::forThisShell(text);
}

} // namespace zelvaro
