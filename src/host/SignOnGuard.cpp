#include "host/SignOnGuard.h"

#include "common/Error.h"
#include "common/Text.h"
#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>

namespace zelvaro {

namespace {

struct State {
    QHash<QString, QString> refused; // key -> message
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

std::vector<Record> readRecords()
{
    std::vector<Record> out;
    QFile f(recordPath());
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.split('\t');
        if (p.size() != 5) continue;
        out.push_back({QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), p[2], p[3],
                       QString::fromUtf8(p[4])});
    }
    return out;
}

void writeRecords(const std::vector<Record>& records)
{
    if (records.empty()) {
        QFile::remove(recordPath());
        return;
    }
    QSaveFile f(recordPath());
    if (!f.open(QIODevice::WriteOnly)) return;
    for (const Record& r : records)
        f.write(r.system.toUtf8() + '\t' + r.user.toUtf8() + '\t' + r.salt + '\t' + r.hash + '\t' +
                r.when.toUtf8() + '\n');
    f.commit();
}

bool sameAccount(const Record& r, const QString& system, const QString& user)
{
    return r.system == upperAscii(trimmed(system)) && r.user == upperAscii(trimmed(user));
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
    const auto it = state().refused.constFind(key(system, user, password));
    if (it != state().refused.constEnd()) throw HostError(*it);
    if (!state().unattended) return;
    for (const Record& r : readRecords()) {
        if (!sameAccount(r, system, user) || passwordHash(r.salt, password) != r.hash) continue;
        throw HostError(
            QStringLiteral("The password of user %1 on %2 was refused by the host on %3 "
                           "(CWBSY1002). Unattended runs do not try it again: every try counts "
                           "towards disabling the profile. Change the password in File, Setup, "
                           "or choose File, Refresh Tables in the window to try it once more.")
                .arg(printable(r.user), printable(r.system), r.when));
    }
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
    if (isWrongPassword(hostText)) {
        std::vector<Record> records = readRecords();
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
        writeRecords(records);
    }
    return message;
}

void SignOnGuard::signedOn(const QString& system, const QString& user)
{
    std::vector<Record> records = readRecords();
    const auto before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const Record& r) { return sameAccount(r, system, user); }),
                  records.end());
    if (records.size() != before) writeRecords(records);
}

void SignOnGuard::forgetAll()
{
    state().refused.clear();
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
