#pragma once

#include "sources/cdms/CdmsComponents.h"

#include <memory>

namespace zelvaro {

// The CDMS components over a data set folder, on every platform (the demo,
// the tests, a computer without the installed components):
// - products.xml (root "cdms"): "placard" elements (code, text) and
//   "product" elements (name, epa, manufacturer, common, optional
//   listed-only="true") with "state" children (none: every state) and "dot"
//   children in order (text = DOT text, optional placard = code or text);
// - optional list-<P>.xml files, returned byte for byte by ListXML for P.
// A missing or malformed data set, or a file that is not a regular file,
// makes connect() fail.
class CdmsDataSet : public CdmsComponents {
public:
    // CDMS_DATA_DIR when set, otherwise <home>/cdms.
    static QString defaultFolder();

    explicit CdmsDataSet(QString folder = defaultFolder());
    ~CdmsDataSet() override;
    void connect() override;
    QString listXml(QChar pattern, const QString& stateCode, bool& useFilter) override;
    CdmsProduct describe(const QString& productName) override;
    void disconnect() noexcept override;
    QString name() const override;
    QString kind() const override { return QStringLiteral("data set"); }

private:
    struct Contents;
    const Contents& connected() const;
    // The placard text of a description's placard: the table's text for a
    // code, else the placard as it stands.
    static QString placardText(const Contents& contents, const QString& placard);

    QString m_folder;
    std::unique_ptr<Contents> m_contents;
};

} // namespace zelvaro
