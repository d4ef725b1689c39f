#include "host/HostRoute.h"

#include "common/Text.h"
#include "host/DataSourceScope.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "host/OdbcCalls.h"

namespace zelvaro {

HostRoute::Kind HostRoute::forSystem(const QString& system)
{
    const QString forced = qEnvironmentVariable("ZELVARO_HOST_DRIVER").toLower();
    if (forced == QLatin1String("odbc")) return Kind::Odbc;
    if (forced == QLatin1String("embedded")) return Kind::Embedded;
    // Per system: one with a folder under hosts/ is embedded, any other is
    // reached over ODBC (a home can hold the demo beside a real host).
    return !system.isEmpty() && checkEmbeddedSystemName(system, QString()).isEmpty() &&
                   QFileInfo(embeddedSystemDir(system)).isDir()
               ? Kind::Embedded
               : Kind::Odbc;
}

QString HostRoute::embeddedSystemDir(const QString& system)
{
    return QDir(Settings::homeDir()).filePath(QStringLiteral("hosts/") + system);
}

bool HostRoute::odbcDataSourceExists(const QString& name)
{
    if (name.isEmpty()) return false;
    // Data source names match without regard to case, as the driver manager's do.
    return odbcDataSources().contains(name, Qt::CaseInsensitive);
}

QStringList HostRoute::odbcDataSources()
{
    return odbc::dataSources();
}

QStringList HostRoute::odbcDrivers()
{
    return odbc::drivers();
}

QString HostRoute::missingDriverText(const QString& driver, const QString& system)
{
    const QStringList installed = odbcDrivers();
    for (const QString& d : installed)
        if (d.compare(driver, Qt::CaseInsensitive) == 0) return QString();
    // A data source of that name this process cannot use (32-bit, another
    // account's) is the likelier cause than a driver to install.
    if (const QString unseen = DataSourceScope::of(system).unseenText(system); !unseen.isEmpty())
        return QStringLiteral("The host system %1 cannot be reached; nothing was signed on. %2")
            .arg(printable(system), unseen);
    QStringList ibmi;
    for (const QString& d : installed)
        if (isIbmiDriver(d)) ibmi << d;
    // No driver could reach a host by its name: a name that is neither an
    // embedded system nor a data source is most likely mistyped.
    QStringList known = QDir(QDir(Settings::homeDir()).filePath(QStringLiteral("hosts")))
                            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& dsn : odbcDataSources())
        if (!known.contains(dsn)) known << dsn;
    if (ibmi.isEmpty() && !known.isEmpty())
        return QStringLiteral("The host system %1 is not known on this computer. The systems it "
                              "knows: %2. (A system reached by its network name needs the IBM i "
                              "Access ODBC driver, which is not installed here.)")
            .arg(printable(system), known.join(QStringLiteral(", ")));
    return QStringLiteral("The ODBC driver \"%1\" is not installed on this computer, so %2 "
                          "cannot be reached; nothing was signed on. Install the IBM i Access "
                          "ODBC driver, set ZELVARO_ODBC_DRIVER to an IBM i Access ODBC driver "
                          "that is installed (installed here: %3), or set up an ODBC data source "
                          "named %2.")
        .arg(printable(driver), printable(system),
             ibmi.isEmpty() ? QStringLiteral("none") : ibmi.join(QStringLiteral(", ")));
}

bool HostRoute::isIbmiDriver(const QString& name)
{
    for (const char* mark : {"IBM i", "iSeries", "iAccess", "Client Access", "AS/400", "AS400"})
        if (name.contains(QLatin1String(mark), Qt::CaseInsensitive)) return true;
    return false;
}

QString HostRoute::checkLibraryName(const QString& name, const QString& key)
{
    bool ok = !name.isEmpty() && name.size() <= 10 && !name.front().isDigit();
    for (const QChar c : name) {
        ok = ok && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$') ||
                    c == QLatin1Char('#') || c == QLatin1Char('@') || c == QLatin1Char('_'));
    }
    if (ok) return {};
    return QStringLiteral("%1 \"%2\" is not a library name: 1 to 10 characters A-Z, 0-9, $, #, "
                          "@ or _, not starting with a digit.")
        .arg(key, printable(name));
}

QString HostRoute::checkSystemName(const QString& name, const QString& key)
{
    // An ODBC data source name is free text (blanks, dots, up to 32
    // characters): one the driver manager lists is a system as it stands.
    bool control = false;
    for (const QChar c : name)
        control = control || c.category() == QChar::Other_Control;
    if (!control && name.size() <= SQL_MAX_DSN_LENGTH && odbcDataSourceExists(name) &&
        forSystem(name) == Kind::Odbc)
        return {};
    return checkEmbeddedSystemName(name, key);
}

QString HostRoute::checkEmbeddedSystemName(const QString& name, const QString& key)
{
    bool ok = !name.contains(QLatin1String(".."));
    for (const QChar c : name) {
        ok = ok && c != QLatin1Char('/') && c != QLatin1Char('\\') && !c.isSpace() &&
             c.category() != QChar::Other_Control;
    }
    if (ok) return {};
    return QStringLiteral("%1 \"%2\" is not a host system name: it may hold no path separator, "
                          "\"..\", control character or blank.")
        .arg(key, printable(name));
}

} // namespace zelvaro
