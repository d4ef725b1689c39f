#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zelvaro {

class CdmsComponents;
class DotList;
class HostTables;
class RunUi;

// "&CDMS Connect": fills the DOT list with one row per CDMS product
// registered in the company's state, from the components `make` gives
// (the computer's, makeCdmsComponents, unless a test gives others).
class CdmsRetrieval {
public:
    using Make = std::function<std::unique_ptr<CdmsComponents>()>;
    CdmsRetrieval(HostTables& session, DotList& dotList, QStringList& textBuffer, Make make = {});

    // The whole retrieval. False when the components failed: "Unable to
    // connect to CDMS System" shown (their own words on a second line),
    // the DOT list left as it was.
    bool run(RunUi& ui);
    // Which components the last retrieval used, in words and in a word
    // (empty before one).
    const QString& componentsName() const { return m_componentsName; }
    const QString& componentsKind() const { return m_componentsKind; }

    // C4STAT of the company constants row with C4LC = 1, as read; "MN" when
    // that row is missing or cannot be read.
    QString stateCode();

private:
    HostTables& m_session;
    DotList& m_list;
    QStringList& m_buffer;
    Make m_make;
    QString m_componentsName;
    QString m_componentsKind;
};

} // namespace zelvaro
