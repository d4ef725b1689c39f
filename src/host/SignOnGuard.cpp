#include "host/SignOnGuard.h"

#include "common/Error.h"
#include "common/Platform.h"
#include "common/RecordFiles.h"
#include "common/Text.h"
#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace zelvaro {

namespace {

struct State {
    QHash<QString, QString> refused; // key -> message
    QSet<QString> checked;           // keys the home's memory was checked for
    int attempts = 0;
    int refusals = 0;
    bool unattended = false;
};

State& state()
{
    static State s;
    return s;
}

// The host compares system names and profiles without regard to case.
QString key(const QString& system, const QString& user, const QString& password)
{
    return upperAscii(trimmed(system)) + QChar(0) + upperAscii(trimmed(user)) + QChar(0) + password;
}

// The home's record of passwords the host called wrong: one line each,
// system, user, salt, hash and the time, separated by tabs.
QString recordPath()
{
    return QDir(Settings::homeDir()).filePath(QStringLiteral("signon-refused.txt"));
}

// Slow on purpose: the record must not give the password away.
QByteArray passwordHash(const QByteArray& salt, const QString& password)
{
    QByteArray h = salt + password.toUtf8();
    for (int i = 0; i < 20000; ++i)
        h = QCryptographicHash::hash(salt + h, QCryptographicHash::Sha256);
    return h.toHex();
}

struct Record {
    QString system;
    QString user;
    QByteArray salt;
    QByteArray hash;
    QString when;
};

// The home's memory as read: its records, or why it cannot be read (a
// folder or a link in its place, no permission). A file that is not there
// holds no record.
struct Memory {
    std::vector<Record> records;
    QString problem;
};

Memory readRecords()
{
    Memory out;
    const QString path = recordPath();
    if (!QFileInfo::exists(path) && !recordfiles::isLink(path)) return out;
    QFile f;
    if (!recordfiles::open(f, path, QIODevice::ReadOnly, &out.problem)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.split('\t');
        if (p.size() != 5) continue;
        out.records.push_back({QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), p[2], p[3],
                               QString::fromUtf8(p[4])});
    }
    if (f.error() != QFileDevice::NoError)
        out.problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return out;
}

// Why a refusal could not be remembered now (empty when it could).
QString writeProblem()
{
    const QString path = recordPath();
    const QFileInfo file(path);
    if (recordfiles::isLink(path)) return recordfiles::linkRefusal(path);
    if (file.exists() && (!file.isFile() || !file.isWritable()))
        return QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(path));
    const QFileInfo folder(file.absolutePath());
    if (!file.exists() && (!folder.isDir() || !folder.isWritable()))
        return QStringLiteral("the folder %1 cannot be written")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return QString();
}

// One record per system and user, the newest; empty: the file goes.
// Readable by the owner alone, or by the home's group where the home is
// shared by one (its folder's group is set for what is made in it).
QString writeRecords(const std::vector<Record>& records)
{
    const QString path = recordPath();
    if (records.empty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return QStringLiteral("%1 cannot be removed").arg(QDir::toNativeSeparators(path));
        return QString();
    }
    if (recordfiles::isLink(path)) return recordfiles::linkRefusal(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    const bool shared = platform::folderSharedWithGroup(QFileInfo(path).absolutePath());
    f.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner |
        (shared ? QFileDevice::ReadGroup | QFileDevice::WriteGroup : QFileDevice::Permissions()));
    for (const Record& r : records)
        f.write(r.system.toUtf8() + '\t' + r.user.toUtf8() + '\t' + r.salt + '\t' + r.hash + '\t' +
                r.when.toUtf8() + '\n');
    if (!f.commit())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return QString();
}

bool sameAccount(const Record& r, const QString& system, const QString& user)
{
    return r.system == upperAscii(trimmed(system)) && r.user == upperAscii(trimmed(user));
}

// The newest record of each system and user (a file grown by older
// versions, or by hand, is brought back to one line an account).
std::vector<Record> compacted(const std::vector<Record>& records)
{
    std::vector<Record> out;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Record& r) {
            return r.system == it->system && r.user == it->user;
        });
        if (!seen) out.push_back(*it);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

bool SignOnGuard::isWrongPassword(const QString& hostText)
{
    return hostText.contains(QLatin1String("CWBSY1002")) ||
           hostText.contains(QLatin1String("CWBSY0002"));
}

void SignOnGuard::checkNotRefused(const QString& system, const QString& user,
                                  const QString& password)
{
    const QString k = key(system, user, password);
    const auto it = state().refused.constFind(k);
    if (it != state().refused.constEnd()) throw HostError(*it);
    if (!state().unattended || state().checked.contains(k)) return;
    // A run nobody watches signs on only while a refusal can be remembered:
    // without the memory, a wrong password would be tried every night until
    // the host disables the profile.
    const Memory memory = readRecords();
    QString problem = memory.problem;
    if (problem.isEmpty()) problem = writeProblem();
    if (!problem.isEmpty())
        throw HostError(
            QStringLiteral("The sign-on memory cannot be used (%1). An unattended run does not "
                           "sign on while it cannot remember a password the host refuses: one "
                           "refused every night disables the profile. Make the file readable "
                           "and writable for this user (or remove it), or sign on once from "
                           "the window.")
                .arg(problem));
    // The account's newest record alone: one check, however long the file.
    const Record* newest = nullptr;
    for (const Record& r : memory.records)
        if (sameAccount(r, system, user)) newest = &r;
    if (newest && passwordHash(newest->salt, password) == newest->hash)
        throw HostError(
            QStringLiteral("The password of user %1 on %2 was refused by the host on %3 "
                           "(CWBSY1002). Unattended runs do not try it again: every try counts "
                           "towards disabling the profile. Change the password in File, Setup, "
                           "or choose File, Refresh Tables in the window to try it once more.")
                .arg(printable(newest->user), printable(newest->system), newest->when));
    state().checked.insert(k);
}

bool SignOnGuard::refusedInProcess(const QString& system, const QString& user,
                                   const QString& password)
{
    return state().refused.contains(key(system, user, password));
}

QString SignOnGuard::refused(const QString& system, const QString& user, const QString& password,
                             const QString& hostText)
{
    ++state().refusals;
    const QString message =
        hostText.trimmed() +
        QStringLiteral("\nThe sign-on of user %1 to %2 failed. It is not tried again until the "
                       "system, user or password is changed in File, Setup, or File, Refresh "
                       "Tables is chosen: repeated failed sign-ons can disable the user profile.")
            .arg(printable(upperAscii(user)), printable(system));
    state().refused.insert(key(system, user, password), message);
    if (!isWrongPassword(hostText)) return message;
    Memory memory = readRecords();
    QString problem = memory.problem;
    if (problem.isEmpty()) {
        std::vector<Record>& records = memory.records;
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const Record& r) { return sameAccount(r, system, user); }),
                      records.end());
        QByteArray salt(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
        salt = salt.toHex();
        records.push_back(
            {upperAscii(trimmed(system)), upperAscii(trimmed(user)), salt,
             passwordHash(salt, password),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
        problem = writeRecords(compacted(records));
    }
    if (problem.isEmpty()) return message;
    // Kept for this process; the next nights' runs refuse to sign on while
    // the memory cannot be used (checkNotRefused).
    return message + QStringLiteral("\nThe refusal could not be remembered for later runs (%1): "
                                    "unattended runs do not sign on until it can be.")
                         .arg(problem);
}

void SignOnGuard::signedOn(const QString& system, const QString& user)
{
    Memory memory = readRecords();
    if (!memory.problem.isEmpty()) return;
    std::vector<Record>& records = memory.records;
    const auto before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const Record& r) { return sameAccount(r, system, user); }),
                  records.end());
    if (records.size() != before) writeRecords(compacted(records));
}

void SignOnGuard::forgetProcessMemory()
{
    state().refused.clear();
    state().checked.clear();
}

void SignOnGuard::forgetAll()
{
    state().refused.clear();
    state().checked.clear();
    if (QFile::exists(recordPath())) QFile::remove(recordPath());
}

void SignOnGuard::setUnattended(bool on)
{
    state().unattended = on;
}

int SignOnGuard::attempts()
{
    return state().attempts;
}

int SignOnGuard::refusals()
{
    return state().refusals;
}

void SignOnGuard::countAttempt()
{
    ++state().attempts;
}

} // namespace zelvaro
