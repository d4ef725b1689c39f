#pragma once

// The CDMS label-data components (the names component and the DOT
// component) as one retrieval uses them, and the choice of which ones a
// computer has (CdmsComponents, CdmsProduct, CdmsSettings).

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zelvaro {

// What the components give of one product, in the order they are asked
// (the names entry's common name, then the DOT record's first description's
// placard text and DOT text), and how far they got: a call that failed
// leaves the later values empty, and `failure` says which call and why.
struct CdmsProduct {
    enum class Reached {
        Nothing,    // the names component has no entry for the name
        Entry,      // the entry (and its common name); no DOT description
        Description // the first DOT description too
    };
    Reached reached = Reached::Nothing;
    QString commonName;
    QString placard; // the description's placard text, the placard table's
    QString dotText;
    QString failure;
};

// The two components for one retrieval: connected once, asked for the
// product lists and then for each product, let go at the end. Calls throw
// SourceError (its text the components' own, with the call named); a call
// that does not return within its time-out, or a stop asked meanwhile, ends
// the retrieval with one too.
class CdmsComponents {
public:
    virtual ~CdmsComponents() = default;
    // Creates and connects the names component, then the DOT component,
    // and reads the DOT component's placard table.
    virtual void connect() = 0;
    // One product list: ListXML with 15, 1, 4, 0, `useFilter` by reference
    // (what the component leaves in it goes on to the next call), the
    // pattern, the state code and an empty reserved value.
    virtual QString listXml(QChar pattern, const QString& stateCode, bool& useFilter) = 0;
    // The product's values; the failure of a call is in the result (a
    // partial row), not thrown.
    virtual CdmsProduct describe(const QString& productName) = 0;
    // The same for several products at once, in their order (components
    // that answer them in one go save a handover a product); this one asks
    // describe() for each.
    virtual std::vector<CdmsProduct> describeAll(const QStringList& productNames);
    // Disconnects and releases both (names first); failures are ignored.
    virtual void disconnect() noexcept = 0;
    // Which components these are, for the batch output, the status bar
    // and the history: "CDMS components (COM)", "CDMS data set <folder>".
    virtual QString name() const = 0;
    // The same in a word for the run history: "COM" or "data set".
    virtual QString kind() const = 0;
};

// The settings of section [CDMS] of INVSIG.INI, each read at its use:
//   Source=automation|dataset   which components (absent: automation on
//                               Windows when the names class is registered,
//                               else the home's data set)
//   CommonNameMember, DescriptionsMember, PlacardTextMember, DotTextMember
//                               the components' member names, when the
//                               type information does not decide
//   CallTimeoutMinutes=10       how long one call may take
//   UpdateProgram=path          the CDMS data update program
class CdmsSettings {
public:
    enum class Source { Automatic, Automation, DataSet };
    static Source source();
    static QString member(const char* key);
    static int callTimeoutMs();
    static QString updateProgram(const QString& fallback);
};

// The components this computer has, as the settings choose them.
std::unique_ptr<CdmsComponents> makeCdmsComponents();

} // namespace zelvaro
