#include "update/RunLock.h"

#include "common/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

namespace zelvaro {

namespace {
// A lock younger than this with no readable holder may be one being written.
constexpr qint64 WritingGraceMs = 2000;
// Another host's lock: no run lasts a day.
constexpr qint64 OtherHostTakeOverSeconds = 24 * 3600;
// This host's name as QLockFile writes it into a lock (the computer's
// NetBIOS name on Windows, its host name elsewhere).
QString lockHostName()
{
    static const QString name = [] {
        QTemporaryDir dir;
        QLockFile probe(dir.filePath(QStringLiteral("probe.lock")));
        qint64 pid = 0;
        QString host, app;
        if (dir.isValid() && probe.tryLock(0) && probe.getLockInfo(&pid, &host, &app) &&
            !host.isEmpty())
            return host;
        return QSysInfo::machineHostName();
    }();
    return name;
}

} // namespace

RunLock::RunLock(const QString& home)
    : m_home(home),
      m_lock(std::make_unique<QLockFile>(QDir(home).filePath(QStringLiteral("update-run.lock"))))
{
    m_lock->setStaleLockTime(0); // a lock whose process is gone is taken over
}

RunLock::~RunLock() = default;

RunLock::Result RunLock::acquire()
{
    const QString path = QDir(m_home).filePath(QStringLiteral("update-run.lock"));
    // Something other than a file in its place is no lock of a run: the
    // lock cannot be made until it is moved away.
    const QFileInfo existing(path);
    if ((existing.exists() || existing.isSymLink()) &&
        (!existing.isFile() || existing.isSymLink())) {
        m_message = QStringLiteral("The update run cannot start: its lock file cannot be created "
                                   "in %1: %2 is not a file (move it away).")
                        .arg(QDir::toNativeSeparators(m_home), QDir::toNativeSeparators(path));
        return Result::CannotCreate;
    }
    // A home that is no folder takes no lock (said below, with the reason).
    const bool homeExists = QFileInfo(m_home).isDir();
    if (homeExists && m_lock->tryLock(0)) return Result::Taken;
    if (homeExists && m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        const bool readable = m_lock->getLockInfo(&pid, &host, &app) && pid > 0;
        const QDateTime written = QFileInfo(path).lastModified();
        const bool old = !written.isValid() ||
                         qAbs(written.msecsTo(QDateTime::currentDateTime())) > WritingGraceMs;
        // Qt has already taken over a lock of a dead process of this host;
        // what is left unproven is an unreadable lock and another host's.
        // Another host's run may be alive on a shared home: its lock is
        // taken over only when it is older than any run lasts.
        const bool otherHost = readable && host.compare(lockHostName(), Qt::CaseInsensitive) != 0;
        // A time in the future (another clock) is judged by its distance
        // from now, either way: a lock dated a year ahead is no live run's.
        const bool abandoned =
            otherHost && written.isValid() &&
            qAbs(written.secsTo(QDateTime::currentDateTime())) > OtherHostTakeOverSeconds;
        if ((!readable && old) || abandoned) {
            if (m_lock->removeStaleLockFile() && m_lock->tryLock(0)) return Result::Taken;
        }
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_message = otherHost
                            ? QStringLiteral("Another update run is in progress on %1 (process "
                                             "%2, since %3); try again when it has ended. A lock "
                                             "of another host is taken over only after 24 hours "
                                             "(%4).")
                                  .arg(printable(host))
                                  .arg(pid)
                                  .arg(written.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                       QDir::toNativeSeparators(path))
                        : readable ? QStringLiteral("Another update run is in progress (process %1 "
                                                    "on %2); try again when it has ended.")
                                         .arg(pid)
                                         .arg(host)
                                   : QStringLiteral("Another update run is starting (its lock %1 "
                                                    "is being written); try again in a moment.")
                                         .arg(QDir::toNativeSeparators(path));
            return Result::Busy;
        }
    }
    // Why the lock cannot be made: the folder, then what writing there says.
    QString why;
    const QFileInfo home(m_home);
    if (!home.exists()) {
        why = QStringLiteral("the folder does not exist");
    } else if (!home.isDir()) {
        why = QStringLiteral("it is not a folder");
    } else {
        QFile probe(QDir(m_home).filePath(QStringLiteral(".update-run.probe")));
        if (probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1 && probe.flush()) {
            probe.remove();
            why = QStringLiteral("the lock file cannot be written");
        } else {
            why = probe.errorString();
            probe.remove();
        }
    }
    m_message = QStringLiteral("The update run cannot start: its lock file cannot be created in "
                               "%1: %2.")
                    .arg(QDir::toNativeSeparators(m_home), why);
    return Result::CannotCreate;
}

} // namespace zelvaro
