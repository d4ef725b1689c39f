#pragma once

#include "settings/IniFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zelvaro {

// Typed access to INVSIG.INI. Each reader supplies its own default; every
// write goes to the file at once.
class Settings {
public:
    static constexpr const char* FileName = "INVSIG.INI";

    // The machine-wide folder shared by all users: ZELVARO_HOME when set,
    // otherwise defaultHome().
    static QString homeDir();
    // /var/lib/zelvaro-hazmat on Linux; %ProgramData%\Zelvaro hazmat on
    // Windows.
    static QString defaultHome();
    // The settings file in homeDir().
    static QString defaultPath();

    // Where the program this one replaces kept its settings, in the order
    // looked at: INVSIG.INI in the Windows folder (%WINDIR%), then where
    // Windows put a standard user's writes to that file
    // (%LOCALAPPDATA%\VirtualStore\Windows); none elsewhere.
    static QStringList legacyPlaces();
    // The most recently written of those places that hold a file (empty when
    // none does); `passedOver` gets the other one found, if any.
    static QString findLegacy(const QStringList& places, QString* passedOver = nullptr);
    // A preview in a home without settings reads the earlier program's file
    // where it is: from here on, while the home is the one in force now,
    // defaultPath() names `path`; every write to that file is refused
    // (SettingsError). Empty ends it.
    static void readOnlyFrom(const QString& path);
    // Copies that file into `home` when the home has no settings file yet:
    // the copy's password is moved to the current form, the old file is
    // left as it is. False with the reason when it cannot be copied.
    static bool adoptLegacy(const QString& legacy, const QString& home, QString* error);

    Settings();
    explicit Settings(const QString& path);

    const QString& path() const { return m_file.path(); }
    // The file exists but cannot be read: "Unable to read the settings file
    // <path>: <reason>"; empty otherwise.
    QString readProblem() const;

    QString readText(const QString& section, const QString& key, const QString& def = {}) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    // The same, with a present value that is no number said in `problem`
    // ("Transfer/Pwdv2 is "yes", not a number") instead of taken for the
    // default: for keys whose misreading would do harm.
    bool readFlag(const QString& section, const QString& key, bool def, QString* problem) const;
    QDateTime readDateTime(const QString& section, const QString& key, const QDateTime& def) const;

    void writeText(const QString& section, const QString& key, const QString& value) const;
    // Several keys of one section at once: the file holds all of them or none.
    void writeTexts(const QString& section,
                    const std::vector<std::pair<QString, QString>>& entries) const;
    // Keys of any sections at once: the file holds all of them or none.
    void writeEntries(const std::vector<IniFile::Entry>& entries) const;
    void writeBool(const QString& section, const QString& key, bool value) const;
    void writeDateTime(const QString& section, const QString& key, const QDateTime& value) const;

    // The fixed textual forms of date-times; midnight is written as the date alone.
    static QString formatDateTime(const QDateTime& value);
    static QDateTime parseDateTime(const QString& text, bool* ok);
    // The integer rule of the profile functions: decimal, or hexadecimal after "0x".
    static bool parseInteger(const QString& text, qint64* value);

private:
    // Throws when this is the file a preview reads read only.
    void checkWritable() const;

    IniFile m_file;
};

} // namespace zelvaro
