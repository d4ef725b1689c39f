/*
 * Reads and writes one embedded system's folder: users.ini supplies the CCSID, the sign-on limit,
 * the passwords and the failure counts, and signon.log gets one line per sign-on attempt. The
 * class holds only the folder path, and each reader below builds a new IniFile over users.ini when
 * called, so an edit to the file counts from the next call on. signOn checks the profile in a
 * fixed order (known, not disabled, password), logs every refusal before throwing HostError, and
 * clears the count on success. shareWithGroup and libraryPath work on the library files kept in
 * the same folder.
 */
#include "host/embedded/EmbeddedSystem.h"

#include "common/Error.h"
#include "common/Text.h"
#include "host/HostConnection.h"
#include "host/HostText.h"
#include "settings/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvaro {

namespace {
// Section names of users.ini; keys in Users and Attempts are upper-cased profile names.
const QString System = QStringLiteral("System");
const QString Users = QStringLiteral("Users");
const QString Attempts = QStringLiteral("Attempts");
} // namespace

EmbeddedSystem::EmbeddedSystem(QString folder) : m_folder(std::move(folder)) {}

QString EmbeddedSystem::usersFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("users.ini"));
}

bool EmbeddedSystem::hasUsers() const
{
    return QFileInfo(usersFile()).isFile();
}

// Without users.ini, or with a CCSID line that is missing or not a whole number, the host default
// is used; e.g. "CCSID= 273 " trims to 273, while "CCSID=abc" falls back.
int EmbeddedSystem::ccsid() const
{
    if (!hasUsers()) return hosttext::DefaultCcsid;
    bool ok = false;
    const int value = IniFile(usersFile())
                          .readString(System, QStringLiteral("CCSID"), QString())
                          .trimmed()
                          .toInt(&ok);
    return ok ? value : hosttext::DefaultCcsid;
}

// A missing, non-numeric, zero or negative QMAXSIGN gives 3; e.g. QMAXSIGN=0 still disables a
// profile on its third failure in a row.
int EmbeddedSystem::maxSignOnAttempts() const
{
    bool ok = false;
    const int value = IniFile(usersFile())
                          .readString(System, QStringLiteral("QMAXSIGN"), QString())
                          .trimmed()
                          .toInt(&ok);
    return ok && value > 0 ? value : 3;
}

// The key is upper-cased ASCII, so the count is found whatever case the user was typed in; a
// missing key reads as "0", and text that is not a number also gives 0 through toInt.
int EmbeddedSystem::failedAttempts(const QString& user) const
{
    return IniFile(usersFile()).readString(Attempts, upperAscii(user), QStringLiteral("0")).toInt();
}

// Only a system with users.ini can disable anyone; e.g. with QMAXSIGN=3 a stored count of 3 or
// more disables the profile.
bool EmbeddedSystem::disabled(const QString& user) const
{
    return hasUsers() && failedAttempts(user) >= maxSignOnAttempts();
}

// One tab-separated line per attempt: local time with milliseconds, user, purpose, result. If the
// log cannot be opened the line is dropped and the sign-on goes on as if it were written.
void EmbeddedSystem::record(const QString& user, const QString& purpose,
                            const QString& result) const
{
    QFile log(QDir(m_folder).filePath(QStringLiteral("signon.log")));
    if (log.open(QIODevice::Append))
        log.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char('\t') +
                   user + QLatin1Char('\t') + purpose + QLatin1Char('\t') + result +
                   QLatin1Char('\n'))
                      .toUtf8());
}

void EmbeddedSystem::signOn(const QString& user, const QString& password,
                            const QString& purpose) const
{
    // Without users.ini every sign-on is accepted and nothing is logged.
    if (!hasUsers()) return;
    const IniFile users(usersFile());
    // Profiles are upper case on the host; what is typed is upper-cased.
    const QString profile = upperAscii(trimmed(user));
    const QString system = QFileInfo(m_folder).fileName();
    // readString gives this marker back when the profile has no line, which tells an unknown
    // profile apart from one whose stored password is empty.
    const QString missing = QStringLiteral("\x01");
    const QString stored = users.readString(Users, profile, missing);
    // An empty or all-blank user name is treated as an unknown profile.
    if (profile.isEmpty() || stored == missing) {
        record(profile, purpose, QStringLiteral("unknown user"));
        throw HostError(QStringLiteral("CWBSY1001 - User ID %1 is not known on system %2.")
                            .arg(printable(profile), system));
    }
    // The disabled check comes before the password check, so once the count reaches the limit even
    // the right password is refused and the count is not raised further.
    if (disabled(profile)) {
        record(profile, purpose, QStringLiteral("disabled"));
        throw HostError(QStringLiteral("CPF1393 - User profile %1 has been disabled because "
                                       "maximum number of sign-on attempts reached.")
                            .arg(profile));
    }
    if (stored != password) {
        // The new count is written before the message is chosen; e.g. with a limit of 3 and a
        // count of 1, this failure writes 2 and gives CWBSY1002, and the next writes 3 and gives
        // CPF1393 at once.
        const int failed = failedAttempts(profile) + 1;
        users.writeString(Attempts, profile, QString::number(failed));
        record(profile, purpose, QStringLiteral("wrong password"));
        if (failed >= maxSignOnAttempts())
            throw HostError(QStringLiteral("CPF1393 - User profile %1 has been disabled because "
                                           "maximum number of sign-on attempts reached.")
                                .arg(profile));
        throw HostError(QStringLiteral("CWBSY1002 - Password for user %1 on system %2 is not "
                                       "correct.")
                            .arg(profile, system));
    }
    // The count is written back only when it is not already zero, so a good sign-on leaves
    // users.ini untouched in the usual case.
    if (failedAttempts(profile) != 0) users.writeString(Attempts, profile, QStringLiteral("0"));
    record(profile, purpose, QStringLiteral("signed on"));
}

void EmbeddedSystem::shareWithGroup(const QString& libraryFile)
{
#ifdef Q_OS_UNIX
    // In a home shared by a group (a setgid folder), a library and the
    // journal files SQLite makes beside it (which take the library's mode)
    // must stay writable for the group: else the next member's run, or the
    // nightly service, is refused every write.
    // The library's system folder, hosts/, or the home itself.
    bool shared = false;
    // Looks at most three folders up from the library file and stops at the first that carries the
    // setgid bit; a folder that cannot be stat'ed counts as not shared.
    QString folder = QFileInfo(libraryFile).absolutePath();
    for (int level = 0; level < 3 && !shared; ++level) {
        struct stat st {};
        shared = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID);
        folder = QFileInfo(folder).absolutePath();
    }
    if (!shared) return;
    // The library itself, then its -wal and -shm; a file that does not exist fails stat and is
    // skipped.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QByteArray path = QFile::encodeName(libraryFile + suffix);
        struct stat f {};
        // Only files owned by the process's effective user and not yet group-readable and
        // group-writable are changed; the mode keeps its other bits, e.g. 0644 becomes 0664.
        if (::stat(path.constData(), &f) == 0 && f.st_uid == ::geteuid() &&
            (f.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            ::chmod(path.constData(), (f.st_mode & 07777) | S_IRGRP | S_IWGRP);
    }
#else
    Q_UNUSED(libraryFile);
#endif
}

// Any message from checkLibraryName means the name is refused and the caller gets an empty text,
// never a path; whether the file exists is not checked.
QString EmbeddedSystem::libraryPath(const QString& library) const
{
    if (!HostRoute::checkLibraryName(library, QString()).isEmpty()) return {};
    return QDir(m_folder).filePath(library + QStringLiteral(".db"));
}

} // namespace zelvaro
