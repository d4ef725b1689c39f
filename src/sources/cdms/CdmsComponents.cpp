/*
 * Reads section [CDMS] of INVSIG.INI for the CdmsSettings queries and decides which CdmsComponents
 * a retrieval gets: the COM components or the data set. Each query builds a Settings and reads its
 * key at that moment, so every call sees the current file. It also holds the base describeAll,
 * which asks describe() once per name, in order.
 */
#include "sources/cdms/CdmsComponents.h"

#include "settings/Settings.h"
#include "sources/cdms/CdmsAutomation.h"
#include "sources/cdms/CdmsDataSet.h"

namespace zelvaro {

namespace {
const QString Section = QStringLiteral("CDMS");
} // namespace

std::vector<CdmsProduct> CdmsComponents::describeAll(const QStringList& productNames)
{
    std::vector<CdmsProduct> out;
    out.reserve(size_t(productNames.size()));
    for (const QString& name : productNames)
        out.push_back(describe(name));
    return out;
}

CdmsSettings::Source CdmsSettings::source()
{
    // Case and surrounding spaces are ignored, "com" and "files" are accepted as other spellings,
    // and any other value (or none) means Automatic.
    const QString s = Settings().readText(Section, QStringLiteral("Source")).trimmed().toLower();
    if (s == QLatin1String("automation") || s == QLatin1String("com")) return Source::Automation;
    if (s == QLatin1String("dataset") || s == QLatin1String("files")) return Source::DataSet;
    return Source::Automatic;
}

QString CdmsSettings::member(const char* key)
{
    return Settings().readText(Section, QString::fromLatin1(key)).trimmed();
}

int CdmsSettings::callTimeoutMs()
{
    bool ok = false;
    const double minutes =
        Settings().readText(Section, QStringLiteral("CallTimeoutMinutes")).toDouble(&ok);
    // Example: CallTimeoutMinutes=2.5 gives 150000 ms; 2000 is capped at 1440 minutes (one day); a
    // missing, unreadable, zero or negative value gives 10 minutes, 600000 ms.
    return ok && minutes > 0 ? int(qMin(minutes, 24.0 * 60) * 60000) : 10 * 60000;
}

QString CdmsSettings::updateProgram(const QString& fallback)
{
    const QString path = Settings().readText(Section, QStringLiteral("UpdateProgram")).trimmed();
    return path.isEmpty() ? fallback : path;
}

std::unique_ptr<CdmsComponents> makeCdmsComponents()
{
    switch (CdmsSettings::source()) {
    case CdmsSettings::Source::Automation:
        return cdmsautomation::make();
    case CdmsSettings::Source::DataSet:
        return std::make_unique<CdmsDataSet>();
    case CdmsSettings::Source::Automatic:
        break;
    }
    // The installed components where there are any; the home's data set
    // where there are none (the demo, a computer without CDMS).
    if (cdmsautomation::registered()) return cdmsautomation::make();
    return std::make_unique<CdmsDataSet>();
}

} // namespace zelvaro
