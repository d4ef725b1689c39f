#include "update/DryRun.h"

#include "common/ChangeReport.h"
#include "common/Error.h"
#include "common/Platform.h"
#include "common/Processes.h"
#include "common/Prompter.h"
#include "common/RunUi.h"
#include "common/Text.h"
#include "host/HostRunLock.h"
#include "host/HostSchema.h"
#include "host/HostTables.h"
#include "host/SqlLog.h"
#include "host/embedded/LibraryWriter.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/agrian/AgrianLookup.h"
#include "update/RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zelvaro {

namespace {

const QString DrySystem = QStringLiteral("DRYRUN");

// An environment variable set for the life of the object.
// (Its text whole: a folder's name outside the ANSI code page included.)
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : m_name(name), m_old(qEnvironmentVariable(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        platform::setEnvironmentVariable(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            platform::setEnvironmentVariable(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QString m_old;
    bool m_had;
};

// The statement log off for the life of the object: the copy's statements
// are no script for the host (replayed, they would apply the plan).
class LogPause {
public:
    LogPause() : m_path(SqlLog::path())
    {
        SqlLog::comment(QStringLiteral("dry run: the private copy's statements are not logged"));
        SqlLog::setPath(QString());
    }
    ~LogPause() { SqlLog::setPath(m_path); }

private:
    QString m_path;
};

// The window's run interface for the copy: messages and progress as in a
// run, but no reconnect, no repaint and no DOT list of the window's touched
// (the copy's list is the run's own).
class CopyUi : public RunUi {
public:
    explicit CopyUi(RunUi& real) : m_real(real) {}
    Prompter& prompter() override { return m_real.prompter(); }
    void beginBusy() override { m_real.beginBusy(); }
    void endBusy() override { m_real.endBusy(); }
    void setStatus(const QString& text) override { m_real.setStatus(text); }
    void setUpdateEnabled(bool) override {}
    bool agrianMode() const override { return m_real.agrianMode(); }
    void setTabsEnabled(bool enabled) override { m_real.setTabsEnabled(enabled); }
    void openProgress(const QString& caption, int maximum) override
    {
        m_real.openProgress(caption, maximum);
    }
    void setProgress(int position, const QString& text) override
    {
        m_real.setProgress(position, text);
    }
    void closeProgress() override { m_real.closeProgress(); }
    void allowCancel() override { m_real.allowCancel(); }
    bool cancelRequested() override { return m_real.cancelRequested(); }

private:
    RunUi& m_real;
};

// Connecting to the copy: quiet, a failure said through the prompter.
struct CopyConnect : ConnectUi {
    explicit CopyConnect(Prompter& prompter) : m_prompter(prompter) {}
    void message(const QString& text) override { m_prompter.failure(text); }
    Prompter& m_prompter;
};

// The table as the copy creates it: the host's columns the view holds, with
// the widths the host gave them, and what the host's catalog states of
// NULL, defaults, unique keys and widths (what it enforces, the copy
// enforces). Without a readable catalog, the ERP's own layout.
TableDef copyDefinition(const QString& name, const ResultTable& result,
                        const std::optional<TableRules>& rules)
{
    const TableDef* schema = hostTable(name);
    TableDef t;
    t.name = name;
    t.recordFormat = schema ? schema->recordFormat : QString();
    for (const FieldDef& f : result.fields()) {
        ColumnDef c;
        const ColumnDef* known = schema ? schema->column(f.name) : nullptr;
        if (known) c = *known;
        c.field.name = f.name;
        c.field.type = f.type;
        if (f.width > 0) c.field.width = f.width;
        if (f.type != FieldType::Char) c.field.scale = f.scale;
        if (rules) {
            if (const TableRules::Column* r = rules->column(f.name)) {
                c.nullable = !r->notNull;
                c.noDefault = !r->hasDefault;
                c.defaultSql = r->defaultSql;
            }
            c.unchecked = !rules->checksWidths;
        }
        t.columns.push_back(c);
    }
    // A key is kept only when the copy holds all its columns.
    auto held = [&](const QStringList& key) {
        for (const QString& k : key)
            if (!t.column(k)) return false;
        return !key.isEmpty();
    };
    if (rules) {
        for (const QStringList& key : rules->uniqueKeys) {
            if (!held(key)) continue;
            if (t.uniqueKey.isEmpty())
                t.uniqueKey = key;
            else
                t.moreUniqueKeys.push_back(key);
        }
    } else if (schema && held(schema->uniqueKey)) {
        t.uniqueKey = schema->uniqueKey;
    }
    return t;
}

void copyTable(LibraryWriter& writer, HostTables& real, const QString& name, const HostQuery& query)
{
    const std::shared_ptr<const ResultTable> result = query.result();
    if (!result) {
        if (const TableDef* schema = hostTable(name)) writer.createTable(*schema);
        return;
    }
    const TableDef def = copyDefinition(name, *result, real.connection.tableRules(name));
    writer.createTable(def);
    writer.insertTable(def, *result);
}

} // namespace

DryRun::DryRun(HostTables& real, const DotList& list) : m_real(real), m_list(list) {}

QString DryRun::limitsText()
{
    return QStringLiteral("A preview cannot foresee what only the host decides at the time: "
                          "records locked by another job, authority refused on the real files, "
                          "and changes other programs make before the real run.");
}

namespace {
const QString CopyPrefix = QStringLiteral("zelvaro-dry-run-");
} // namespace

void DryRun::removeLeftovers()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& f : temp.entryInfoList({CopyPrefix + QStringLiteral("*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot)) {
        // zelvaro-dry-run-<pid>-XXXXXX
        const QString rest = f.fileName().mid(CopyPrefix.size());
        bool ok = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || f.isSymLink() || pid == QCoreApplication::applicationPid() ||
            isProcessAlive(pid))
            continue;
        QDir(f.filePath()).removeRecursively();
    }
}

UpdateRun::Outcome DryRun::run(RunUi& ui, AgrianRequest* request)
{
    m_report = UpdateRun::Report();
    const QDateTime started = QDateTime::currentDateTime();
    const QString realHome = Settings::homeDir();
    // A run in progress would change the tables under the copy, and one
    // started during the dry run would make its plan untrue: it holds the
    // home's lock as a run does.
    RunLock ownLock(realHome);
    RunLock& lock = m_heldLock ? *m_heldLock : ownLock;
    UpdateRun::Outcome refused = UpdateRun::Outcome::Done;
    if (!m_heldLock && !UpdateRun::takeLock(lock, ui.prompter(), m_report, &refused))
        return refused;
    // A run of another PC would change the tables under the copy too: the
    // host's lock, as a run holds it.
    HostRunLock hostLock;
    auto stopped = [&](const QString& text, const QString& reason) {
        lock.release();
        hostLock.release();
        ui.prompter().failure(text);
        m_report.stopReason = reason;
        return UpdateRun::Outcome::Stopped;
    };
    if (!m_real.connection.isConnected())
        return stopped(QStringLiteral("The preview needs the host connected; connect to the "
                                      "host (File, Refresh Tables) and try again."),
                       QStringLiteral("not connected"));
    if (const HostRunLock::Result taken = hostLock.acquire(m_real.connection);
        taken != HostRunLock::Result::Taken) {
        stopped(hostLock.message(), hostLock.message());
        return taken == HostRunLock::Result::Busy ? UpdateRun::Outcome::Busy
                                                  : UpdateRun::Outcome::Stopped;
    }
    removeLeftovers();
    const QString library = m_real.hostLibrary();
    const QString pattern =
        QDir(QDir::tempPath())
            .filePath(CopyPrefix + QString::number(QCoreApplication::applicationPid()) +
                      QStringLiteral("-XXXXXX"));
    QTemporaryDir dir(pattern);
    if (!dir.isValid())
        return stopped(QStringLiteral("The preview cannot make its copy in the scratch folder "
                                      "%1: %2. No plan was written.")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), dir.errorString()),
                       QStringLiteral("no copy"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const LogPause logPause;
    try {
        // The tables the run reads and writes, as the host holds them now.
        m_real.readRunTables();
    } catch (const Error& e) {
        return stopped(QStringLiteral("The preview cannot read the host tables: ") + e.text(),
                       e.text());
    }
    // The copy takes a while on a large item master: shown, and the user
    // may cancel between tables.
    ui.openProgress(QStringLiteral("Preview: copying the host tables (nothing is written)"), 7);
    ui.allowCancel();
    struct CloseProgress {
        RunUi& ui;
        ~CloseProgress() { ui.closeProgress(); }
    } closeProgress{ui};
    try {
        LibraryWriter writer(QDir(home).filePath(QStringLiteral("hosts/") + DrySystem), library);
        const struct {
            const char* table;
            const HostQuery& query;
        } tables[] = {{"U4ITMMR", m_real.itemQuery},   {"U4CDMSDOT", m_real.dotQuery},
                      {"U4CDMSXRF", m_real.xrefQuery}, {"U4ITHZD", m_real.hazardQuery},
                      {"U4FLC", m_real.flcQuery},      {"U4DEPT", m_real.deptQuery},
                      {"U4CONST", m_real.constQuery}};
        int done = 0;
        for (const auto& t : tables) {
            const QString name = QString::fromLatin1(t.table);
            ui.setProgress(
                done++,
                QStringLiteral("Copying %1 (%2)...").arg(ChangeReport::tableWords(name), name));
            if (ui.cancelRequested()) {
                m_report.cancelled = true;
                lock.release();
                hostLock.release();
                m_report.stopReason = QStringLiteral("cancelled by the user");
                return UpdateRun::Outcome::Stopped;
            }
            copyTable(writer, m_real, name, t.query);
        }
        writer.close();
        // The settings as they are, pointed at the copy: what the run reads
        // (the Agrian account) is the same; what it writes goes nowhere.
        const QString copyIni = QDir(home).filePath(QStringLiteral("INVSIG.INI"));
        if (!QFile::copy(Settings::defaultPath(), copyIni))
            throw Error(QStringLiteral("INVSIG.INI cannot be copied into it"));
        QFile::setPermissions(copyIni, QFile::ReadOwner | QFile::WriteOwner);
        Settings(copyIni).writeTexts(
            QStringLiteral("Transfer"),
            {{QStringLiteral("Host"), DrySystem}, {QStringLiteral("DataLib"), library}});
    } catch (const Error& e) {
        return stopped(QStringLiteral("The preview cannot make its copy in the scratch folder "
                                      "%1 (is it full or unwritable?): %2. No plan was written.")
                           .arg(QDir::toNativeSeparators(dir.path()), e.text()),
                       e.text());
    }

    const ScopedVariable homeVariable("ZELVARO_HOME", home);
    const ScopedVariable route("ZELVARO_HOST_DRIVER", QStringLiteral("embedded"));
    HostTables copy(QStringLiteral("DRYRUN-COPY")); // the real connection stays as it is
    copy.connection.setScratch(dir.path());
    copy.setSettingsReadOnly(true);
    ui.closeProgress(); // the run opens its own
    CopyConnect connect(ui.prompter());
    if (!copy.connect(Settings(), connect)) {
        lock.release();
        hostLock.release();
        m_report.stopReason = QStringLiteral("the copy could not be opened");
        return UpdateRun::Outcome::Stopped;
    }
    DotList list = m_list;
    UpdateCounters counters;
    UpdateRun update(copy, list, counters);
    update.setReportFolder(QDir(realHome).filePath(QStringLiteral("changes")), true);
    update.setReportStart(started);
    update.setPrivateTables(true);
    update.setHeldLock(&lock);
    std::unique_ptr<AgrianLookup> lookup;
    if (ui.agrianMode() && request) {
        lookup = std::make_unique<AgrianLookup>(copy, list, *request, ui.prompter());
        update.setAgrianLookup(lookup.get());
    }
    CopyUi copyUi(ui);
    const UpdateRun::Outcome outcome = update.run(copyUi);
    m_report = update.lastReport();
    if (lookup) {
        m_lookups = lookup->lookupCount();
        m_lookupSeconds = lookup->lookupSeconds();
    }
    copy.closeViews();
    copy.connection.disconnect();
    return outcome;
}

} // namespace zelvaro
