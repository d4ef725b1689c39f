// The CDMS components are COM components of Windows: elsewhere a computer
// has none, and the data set stands in for them.
#include "sources/cdms/CdmsAutomation.h"

#include "common/Error.h"
#include "sources/cdms/CdmsDataSet.h"

#include <QDir>

namespace zelvaro::cdmsautomation {

bool registered()
{
    return false;
}

std::unique_ptr<CdmsComponents> make()
{
    throw SourceError(QStringLiteral("The CDMS components are reached through COM, which only "
                                     "Windows has (INVSIG.INI [CDMS] Source=automation); this "
                                     "computer reads the CDMS data set in %1.")
                          .arg(QDir::toNativeSeparators(CdmsDataSet::defaultFolder())));
}

QString describeMembers()
{
    return QStringLiteral("The CDMS components are COM components of Windows: this computer has "
                          "none, and reads the CDMS data set in %1 instead.\n")
        .arg(QDir::toNativeSeparators(CdmsDataSet::defaultFolder()));
}

} // namespace zelvaro::cdmsautomation
