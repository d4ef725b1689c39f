#pragma once

#include "host/UserSpace.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace zelvaro::userspace {

// Writing a list space as an IBM i does, for the embedded host's list APIs
// (the program itself only reads them: UserSpace.h).
struct FieldEntry {
    QString name;
    QString headings[3];
};
// A space holding a list of `entrySize`-byte entries (format, API name and
// the input parameters recorded as the host does).
QByteArray buildList(const QString& format, const QString& api, const QByteArray& inputParameters,
                     int entrySize, const std::vector<QByteArray>& entries, int ccsid);
QByteArray objectEntry(const QString& name, const QString& library, const QString& type, int ccsid);
QByteArray fieldEntry(const FieldEntry& field, int ccsid);

} // namespace zelvaro::userspace
