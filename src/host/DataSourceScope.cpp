#include "host/DataSourceScope.h"

#include "common/Text.h"
#include "host/OdbcCalls.h"

#ifdef Q_OS_WIN
#include <QSettings>
#include <sddl.h>
#endif

namespace zelvaro {

namespace {

bool listed(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The registry's lists of data sources and the account names, where the
// driver manager of this process does not look (Windows only).
#ifdef Q_OS_WIN
const QString DataSourcesKey = QStringLiteral("Software\\ODBC\\ODBC.INI\\ODBC Data Sources");

QString accountOf(const QString& sidText)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(reinterpret_cast<LPCWSTR>(sidText.utf16()), &sid)) return sidText;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    const bool found = LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use);
    LocalFree(sid);
    if (!found) return sidText;
    const QString account = QString::fromWCharArray(name, int(nameSize));
    return domainSize
               ? QString::fromWCharArray(domain, int(domainSize)) + QLatin1Char('\\') + account
               : account;
}

QString thisAccount()
{
    wchar_t name[256];
    DWORD size = 256;
    return GetUserNameW(name, &size) && size > 0 ? QString::fromWCharArray(name, int(size - 1))
                                                 : QStringLiteral("this account");
}

void lookElsewhere(DataSourceScope& scope, const QString& name)
{
    const QSettings only32(QStringLiteral("HKEY_LOCAL_MACHINE\\") + DataSourcesKey,
                           QSettings::Registry32Format);
    scope.only32Bit = !scope.system && listed(only32.childKeys(), name);
    // Each loaded profile (those signed in, and the services'): the current
    // account's own is what `user` says already.
    const QSettings users(QStringLiteral("HKEY_USERS"), QSettings::Registry64Format);
    const QString me = thisAccount();
    for (const QString& sid : users.childGroups()) {
        if (sid.endsWith(QLatin1String("_Classes"))) continue;
        const QSettings theirs(QStringLiteral("HKEY_USERS\\%1\\%2").arg(sid, DataSourcesKey),
                               QSettings::Registry64Format);
        if (!listed(theirs.childKeys(), name)) continue;
        const QString account = accountOf(sid);
        if (account.compare(me, Qt::CaseInsensitive) != 0 &&
            !account.endsWith(QLatin1Char('\\') + me, Qt::CaseInsensitive))
            scope.otherUsers << account;
    }
}

QString nightlyAccountWords()
{
    return QStringLiteral("the nightly task runs as SYSTEM, which sees only system data sources "
                          "of 64-bit programs");
}
QString whereToDefine()
{
    return QStringLiteral("in ODBC Data Sources (64-bit), System DSN");
}
#else
void lookElsewhere(DataSourceScope&, const QString&) {}

QString thisAccount()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("this account") : user;
}
QString nightlyAccountWords()
{
    return QStringLiteral("the nightly timer runs as zelvaro-hazmat, which sees only system data "
                          "sources");
}
QString whereToDefine()
{
    return QStringLiteral("in the system's odbc.ini (`odbcinst -j` names it)");
}
#endif

} // namespace

DataSourceScope DataSourceScope::of(const QString& name)
{
    DataSourceScope scope;
    if (name.isEmpty()) return scope;
    scope.system = listed(odbc::dataSources(SQL_FETCH_FIRST_SYSTEM), name);
    scope.user = listed(odbc::dataSources(SQL_FETCH_FIRST_USER), name);
    if (!scope.system && !scope.user) lookElsewhere(scope, name);
    return scope;
}

QString DataSourceScope::unseenText(const QString& name) const
{
    if (system || user) return {};
    if (only32Bit)
        return QStringLiteral("%1 is an ODBC data source of 32-bit programs only (ODBC Data "
                              "Sources (32-bit)), which this 64-bit program cannot use: define it "
                              "%2.")
            .arg(printable(name), whereToDefine());
    if (!otherUsers.isEmpty())
        return QStringLiteral("%1 is a user data source of %2 only, which a run as %3 cannot "
                              "see (%4): define it %5.")
            .arg(printable(name), otherUsers.join(QStringLiteral(", ")), thisAccount(),
                 nightlyAccountWords(), whereToDefine());
    return {};
}

QString DataSourceScope::nightlyNote(const QString& name) const
{
    if (system || !user) return {};
    return QStringLiteral("%1 is a user data source of %2: this run finds it, the nightly one "
                          "will not (%3). Define it %4.")
        .arg(printable(name), thisAccount(), nightlyAccountWords(), whereToDefine());
}

} // namespace zelvaro
