#pragma once

#include <QString>
#include <QStringList>

namespace zelvaro {

// Where an ODBC data source of a given name is defined, for what keeps an
// unattended run from it: the nightly job runs under an account of its own
// (Windows: SYSTEM, which sees only 64-bit system data sources; Linux: the
// service's user, which sees only /etc/odbc.ini), so a data source made as
// a user's, or in the 32-bit list, is found by the window and not at night.
struct DataSourceScope {
    bool system = false;    // a system data source this process can use
    bool user = false;      // a user data source of this process's account
    bool only32Bit = false; // Windows: defined in the 32-bit list alone
    QStringList otherUsers; // Windows: the accounts that define it as theirs

    static DataSourceScope of(const QString& name);

    // Why this process cannot use the name as a data source (32-bit only,
    // another account's), with what to do; empty when neither is the case.
    QString unseenText(const QString& name) const;
    // What the nightly job will not find although this run does (a user data
    // source of this account alone); empty otherwise.
    QString nightlyNote(const QString& name) const;
};

} // namespace zelvaro
