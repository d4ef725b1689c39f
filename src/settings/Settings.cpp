/*
 * Settles where the settings file lives (ZELVARO_HOME, the platform default, or a file a preview
 * borrows), finds and copies the earlier program's file, and wraps IniFile with typed readers and
 * writers. Readers fall back to the caller's default; each writer first calls checkWritable, which
 * refuses the file registered by readOnlyFrom. That registration is process-wide static state tied
 * to the home in force when it was made, so defaultPath ignores it once the home changes.
 * adoptLegacy copies a legacy file, then moves its password to the current form through
 * PasswordCodec.
 */
#include "settings/Settings.h"

#include "common/Error.h"
#include "settings/PasswordCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelvaro {

namespace {
// parseDateTime tries the full form first, then the date alone, taken as midnight.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

QString Settings::homeDir()
{
    const QString env = qEnvironmentVariable("ZELVARO_HOME");
    // An empty variable counts as unset.
    return env.isEmpty() ? defaultHome() : env;
}

QString Settings::defaultHome()
{
#ifdef Q_OS_WIN
    // Machine-wide data of every user (C:\ProgramData); the installer gives
    // the folder to the group of its users.
    const QString data = qEnvironmentVariable("ProgramData");
    return QDir(data.isEmpty() ? QStringLiteral("C:/ProgramData") : data)
        .filePath(QStringLiteral("Zelvaro hazmat"));
#else
    return QStringLiteral("/var/lib/zelvaro-hazmat");
#endif
}

QStringList Settings::legacyPlaces()
{
    // The tests' stand-in for the Windows folders, on any platform.
    const QString test = qEnvironmentVariable("ZELVARO_TEST_LEGACY_PLACES");
    // Empty parts are skipped: "a;;b" gives two places.
    if (!test.isEmpty()) return test.split(QLatin1Char(';'), Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR"));
    if (windows.isEmpty()) return {};
    QStringList places{QDir(windows).filePath(QString::fromLatin1(FileName))};
    // A standard user's write under the Windows folder went, with UAC, to the
    // same path under the user's VirtualStore (drive letter dropped).
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    // For WINDIR "C:/Windows" the colon is at 1, so mid(2) is "/Windows" and the second place is
    // <LOCALAPPDATA>/VirtualStore/Windows/INVSIG.INI.
    const qsizetype colon = windows.indexOf(QLatin1Char(':'));
    if (!local.isEmpty())
        places << QDir(local).filePath(QStringLiteral("VirtualStore") + windows.mid(colon + 1) +
                                       QLatin1Char('/') + QString::fromLatin1(FileName));
    return places;
#else
    return {};
#endif
}

QString Settings::findLegacy(const QStringList& places, QString* passedOver)
{
    QString newest;
    QDateTime newestTime;
    for (const QString& place : places) {
        const QFileInfo info(place);
        if (!info.isFile()) continue;
        const QDateTime written = info.lastModified();
        // The first file found always becomes newest; a later one replaces it only when strictly
        // newer, so with equal times the earlier place wins and the later is passed over.
        if (newest.isEmpty() || written > newestTime) {
            if (passedOver && !newest.isEmpty()) *passedOver = newest;
            newest = place;
            newestTime = written;
        } else if (passedOver) {
            *passedOver = place;
        }
    }
    return newest;
}

namespace {
// The file a preview reads read only, and the home it stands in for: a
// preview's copy runs with a home of its own, whose settings are its own.
struct ReadOnlySettings {
    QString path;
    QString home;
};
ReadOnlySettings& readOnlySettings()
{
    // One per process; empty until readOnlyFrom is called.
    static ReadOnlySettings settings;
    return settings;
}
QString readOnlyPath()
{
    const ReadOnlySettings& r = readOnlySettings();
    // Set with home A and then read with ZELVARO_HOME pointing to B, this yields empty, so
    // defaultPath names B's own file.
    return r.path.isEmpty() || r.home != Settings::homeDir() ? QString() : r.path;
}
} // namespace

void Settings::readOnlyFrom(const QString& path)
{
    // The home is captured now; an empty path makes readOnlyPath yield empty, which ends the
    // redirection.
    readOnlySettings() = {path, homeDir()};
}

bool Settings::adoptLegacy(const QString& legacy, const QString& home, QString* error)
{
    const QString target = QDir(home).filePath(QString::fromLatin1(FileName));
    // These cases return false with `error` untouched: there is nothing to adopt, and an existing
    // settings file in the home is never overwritten.
    if (legacy.isEmpty() || !QFileInfo(legacy).isFile() || QFileInfo::exists(target)) return false;
    QFile from(legacy);
    if (!from.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Unable to read %1: %2")
                     .arg(QDir::toNativeSeparators(legacy), from.errorString());
        return false;
    }
    const QByteArray bytes = from.readAll();
    try {
        // Written as every settings file is (its access kept to the home's
        // group), then the password in its current form.
        IniFile(target).replaceContent(bytes);
        // The migration writes to the copy in the home; the legacy file is only read.
        readHostPasswordMigrating(Settings(target));
    } catch (const Error& e) {
        *error = e.text();
        return false;
    }
    return true;
}

QString Settings::defaultPath()
{
    if (const QString path = readOnlyPath(); !path.isEmpty()) return path;
    return QDir(homeDir()).filePath(QString::fromLatin1(FileName));
}

Settings::Settings() : m_file(defaultPath()) {}

QString Settings::readProblem() const
{
    const QString why = m_file.readProblem();
    return why.isEmpty() ? QString()
                         : QStringLiteral("Unable to read the settings file %1: %2")
                               .arg(QDir::toNativeSeparators(path()), why);
}

Settings::Settings(const QString& path) : m_file(path) {}

QString Settings::readText(const QString& section, const QString& key, const QString& def) const
{
    return m_file.readString(section, key, def);
}

bool Settings::parseInteger(const QString& text, qint64* value)
{
    // Unlike IniFile, trimmed() strips every kind of whitespace. Worked cases: "0x1F" gives 31,
    // "-0x10" gives -16, "12abc" and "0x" fail, and "+-5" fails because '-' is no digit after the
    // '+' is removed.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        if (!digits.isEmpty()) v = digits.toLongLong(&ok, 16);
    } else if (!t.isEmpty() && t.front().isDigit()) {
        v = t.toLongLong(&ok, 10);
    }
    // The bound applies before the sign, so "4294967296" is refused but "-4294967295" is accepted.
    if (!ok || v > 0xFFFFFFFFLL) return false;
    *value = negative ? -v : v;
    return true;
}

bool Settings::readBool(const QString& section, const QString& key, bool def) const
{
    // A marker a real value would not hold tells an absent key from a present one; a present empty
    // value fails parseInteger and yields the default here.
    const QString marker = QStringLiteral("\x01");
    const QString text = m_file.readString(section, key, marker);
    if (text == marker) return def;
    qint64 v = 0;
    if (!parseInteger(text, &v)) return def;
    return v != 0;
}

bool Settings::readFlag(const QString& section, const QString& key, bool def,
                        QString* problem) const
{
    const QString marker = QStringLiteral("\x01");
    // The marker keeps an absent key quiet, while a present empty value is reported as "is \"\",
    // not a number".
    const QString text = m_file.readString(section, key, marker);
    if (text == marker) return def;
    qint64 v = 0;
    if (parseInteger(text, &v)) return v != 0;
    if (problem) *problem = QStringLiteral("%1/%2 is \"%3\", not a number").arg(section, key, text);
    return def;
}

QString Settings::formatDateTime(const QDateTime& value)
{
    // Midnight is written as the date alone, which parseDateTime reads back as midnight.
    if (value.time() == QTime(0, 0)) return value.date().toString(DateFormat);
    return value.toString(DateTimeFormat);
}

QDateTime Settings::parseDateTime(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, DateTimeFormat);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, DateFormat);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    *ok = dt.isValid();
    return dt;
}

QDateTime Settings::readDateTime(const QString& section, const QString& key,
                                 const QDateTime& def) const
{
    bool ok = false;
    // A missing key reads as empty, which fails both formats and yields `def`.
    const QDateTime dt = parseDateTime(m_file.readString(section, key, QString()), &ok);
    return ok ? dt : def;
}

void Settings::checkWritable() const
{
    const QString readOnly = readOnlySettings().path;
    // The check compares against the registered path itself, ignoring the home, so writes to that
    // file stay refused even after the home changes.
    if (!readOnly.isEmpty() && QFileInfo(path()) == QFileInfo(readOnly))
        throw SettingsError(QStringLiteral("%1 is the earlier program's settings file, read "
                                           "only in a preview: nothing is written to it")
                                .arg(QDir::toNativeSeparators(path())));
}

void Settings::writeText(const QString& section, const QString& key, const QString& value) const
{
    // Checked first, so a refused write leaves the file untouched.
    checkWritable();
    m_file.writeString(section, key, value);
}

void Settings::writeTexts(const QString& section,
                          const std::vector<std::pair<QString, QString>>& entries) const
{
    checkWritable();
    m_file.writeStrings(section, entries);
}

void Settings::writeEntries(const std::vector<IniFile::Entry>& entries) const
{
    checkWritable();
    m_file.writeEntries(entries);
}

void Settings::writeBool(const QString& section, const QString& key, bool value) const
{
    checkWritable();
    // "1" and "0" are read back by readBool and readFlag through parseInteger.
    m_file.writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::writeDateTime(const QString& section, const QString& key,
                             const QDateTime& value) const
{
    checkWritable();
    m_file.writeString(section, key, formatDateTime(value));
}

} // namespace zelvaro
