/*
 * Takes and frees a lock that allows one update run per library across PCs. acquire picks the path
 * from the session: an SQLite-backed host gets a lock file beside the library, held in an
 * exclusive transaction; an IBM i gets a second HostConnection with the session's system, user,
 * password and library, which allocates a data area. The open handle lives in Held, so release or
 * destruction drops it. On refusal, message() carries the holder text left by the run that has the
 * lock.
 */
#include "host/HostRunLock.h"

#include "common/Error.h"
#include "common/Text.h"
#include "host/HostConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <sqlite3.h>

namespace zelvaro {

struct HostRunLock::Held {
    sqlite3* db = nullptr;                      // an SQLite host's lock file, in a transaction
    std::unique_ptr<HostConnection> connection; // an IBM i's: the job that holds the lock
    // Rolling back ends the exclusive transaction and closing frees the file lock. The connection
    // member needs no step here: it is destroyed after this body.
    ~Held()
    {
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
};

HostRunLock::HostRunLock() = default;

HostRunLock::~HostRunLock() = default;

// COMPUTERNAME is set on Windows; elsewhere, or when it is empty, Qt's host name is used.
QString HostRunLock::workstation()
{
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

namespace {

// The holder line other PCs read, e.g. "PC-07 (process 4711, since <local date> 02:30)": local
// time to the minute.
QString holderText()
{
    return QStringLiteral("%1 (process %2, since %3)")
        .arg(HostRunLock::workstation())
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString busyText(const QString& library, const QString& holder)
{
    return QStringLiteral("Another update run of %1 is in progress on %2; try again when it has "
                          "ended. One run a library at a time, whichever PC starts it: one PC "
                          "should carry the nightly task.")
        .arg(library, holder.isEmpty() ? QStringLiteral("another PC") : holder);
}

} // namespace

bool HostRunLock::held() const
{
    return m_held != nullptr;
}

void HostRunLock::release()
{
    m_held.reset();
}

HostRunLock::Result HostRunLock::acquire(const HostConnection& session)
{
    // Any earlier lock of this object is dropped first, so a repeated acquire is not refused by
    // its own lock; the message is cleared so it only explains this attempt.
    release();
    m_message.clear();
    const QString library = session.library();
    // On every early return this goes out of scope and closes whatever was opened.
    auto held = std::make_unique<Held>();
    if (session.translatesToSqlite()) {
        // The library's folder holds the lock beside the library: a file of
        // its own, so that the ERP's tables stay free for every reader and
        // writer.
        const QString folder = session.libraryFolder();
        const QString path = QDir(folder).filePath(library + QStringLiteral(".runlock"));
        const QString holderPath = QDir(folder).filePath(library + QStringLiteral(".runlock.txt"));
        if (sqlite3_open_v2(path.toUtf8().constData(), &held->db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            m_message = QStringLiteral("The run's lock on the host cannot be made in %1: %2")
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromUtf8(sqlite3_errmsg(held->db)));
            return Result::Failed;
        }
        // A zero timeout makes BEGIN EXCLUSIVE fail at once with SQLITE_BUSY while another process
        // holds the file, instead of waiting for that run to end.
        sqlite3_busy_timeout(held->db, 0);
        const int rc = sqlite3_exec(held->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Read only for the message; a missing or unreadable holder file makes busyText say
            // "another PC".
            QFile holder(holderPath);
            const QString text = holder.open(QIODevice::ReadOnly)
                                     ? QString::fromUtf8(holder.readAll()).trimmed()
                                     : QString();
            m_message = busyText(library, text);
            return Result::Busy;
        }
        if (rc != SQLITE_OK) {
            m_message = QStringLiteral("The run's lock on the host cannot be taken in %1: %2")
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromUtf8(sqlite3_errmsg(held->db)));
            return Result::Failed;
        }
        // QSaveFile replaces the holder file whole on commit, so a reader never sees half a line;
        // failing to write it still leaves the lock taken.
        QSaveFile holder(holderPath);
        if (holder.open(QIODevice::WriteOnly)) {
            holder.write(holderText().toUtf8() + '\n');
            holder.commit();
        }
        m_held = std::move(held);
        return Result::Taken;
    }
    // IBM i: an object lock of a job of its own (the connection's), which
    // ends with the connection.
    held->connection = std::make_unique<HostConnection>(QStringLiteral("zelvaro-run-lock"));
    HostConnection& c = *held->connection;
    c.setHostSystem(session.hostSystem());
    c.setUser(session.user());
    c.setPassword(session.password());
    c.setLibrary(library);
    const QString area = library + QStringLiteral("/ZHRUNLOCK");
    auto command = [&](const QString& cl) {
        c.execute(QStringLiteral("CALL QSYS2.QCMDEXC(") + sqlQuote(cl) + QLatin1Char(')'));
    };
    try {
        c.connect();
        try {
            // WAIT(0) refuses at once rather than queueing behind another job's allocation.
            command(QStringLiteral("ALCOBJ OBJ((%1 *DTAARA *EXCLRD)) WAIT(0)").arg(area));
        } catch (const HostError& e) {
            // These two message identifiers are taken to mean another job holds the allocation.
            // Any other HostError is taken to mean the data area does not exist yet, so it is
            // created and allocated again.
            if (e.text().contains(QLatin1String("CPF1002")) ||
                e.text().contains(QLatin1String("CPF1040"))) {
                QString holder;
                // The holder text is informative only: any failure reading it leaves holder empty
                // and Busy stands.
                try {
                    const auto r = c.query(
                        QStringLiteral("SELECT DATA_AREA_VALUE FROM TABLE(QSYS2.DATA_AREA_INFO("
                                       "DATA_AREA_NAME => 'ZHRUNLOCK', DATA_AREA_LIBRARY => %1))")
                            .arg(sqlQuote(library)));
                    if (r->rowCount() > 0) holder = trimmed(r->text(0, 0));
                } catch (const Error&) {
                }
                m_message = busyText(library, holder);
                return Result::Busy;
            }
            // Not there yet: made once (needs *ADD authority on the library).
            command(QStringLiteral("CRTDTAARA DTAARA(%1) TYPE(*CHAR) LEN(200) TEXT('Zelvaro "
                                   "hazmat update run lock')")
                        .arg(area));
            command(QStringLiteral("ALCOBJ OBJ((%1 *DTAARA *EXCLRD)) WAIT(0)").arg(area));
        }
        // Written only after the allocation succeeded, so the data area names the job that now
        // holds it.
        command(QStringLiteral("CHGDTAARA DTAARA(%1) VALUE(%2)").arg(area, sqlQuote(holderText())));
    } catch (const Error& e) {
        m_message = QStringLiteral("The run's lock on the host (data area %1, an object lock "
                                   "of a job of its own) cannot be taken: %2. It needs *ADD "
                                   "authority on %3 once, to make the data area, and *CHANGE "
                                   "on it after.")
                        .arg(area, e.text(), library);
        return Result::Failed;
    }
    m_held = std::move(held);
    return Result::Taken;
}

} // namespace zelvaro
