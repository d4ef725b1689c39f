/*
 * Stands in for the CDMS components with files in a folder. connect() parses products.xml into
 * memory, and listXml and describe answer from that copy until disconnect() drops it. A
 * list-<pattern>.xml file in the folder is returned as it stands; without one, the list holds the
 * products whose name starts with the pattern and whose states include the state code, or that
 * have no states. describe() follows the components' order, common name then first DOT
 * description, and reports how far it got in the same CdmsProduct form.
 */
#include "sources/cdms/CdmsDataSet.h"

#include "common/Error.h"
#include "common/RecordFiles.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <iterator>
#include <pugixml.hpp>

namespace zelvaro {

namespace {

// %1 is the folder and %2 the reason; every load failure uses it, so each reads as a failure to
// connect.
const QString ConnectFailure = QStringLiteral("Unable to connect to the CDMS data set in %1: %2");

} // namespace

// One product of the data set and its DOT descriptions.
struct CdmsDataSetProduct {
    struct Dot {
        QString placard; // a code of the placard table, or the text itself
        QString text;
    };
    QString name;
    QString epa;
    QString manufacturer;
    QString common;
    // True only for the exact attribute text "true"; such a product is listed but find() does not
    // return it, so describe reports it not found.
    bool listedOnly = false;
    // Empty means listed for every state code.
    QStringList states;
    // describe uses only the first.
    std::vector<Dot> dots;
};

namespace {

QString attr(const pugi::xml_node& n, const char* name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

QString escapeAttribute(const QString& v)
{
    // Nearly every value holds none of the five: it goes out as it is.
    const bool plain = std::none_of(v.cbegin(), v.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == '\'' || u == '&' || u == '"' || u == '<' || u == '>';
    });
    if (plain) return v;
    QString out;
    out.reserve(v.size() + 8);
    for (QChar c : v) {
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

struct CdmsDataSet::Contents {
    std::vector<std::pair<QString, QString>> placards; // code, text
    std::vector<CdmsDataSetProduct> products;
    QHash<QString, int> byName;
    // The products by the first letter of their name, upper-cased, in the
    // file's order: each list of one letter reads only its own.
    QHash<QChar, std::vector<int>> byInitial;

    static std::unique_ptr<Contents> load(const QString& folder)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("products.xml"));
        QFile file;
        QString why;
        if (!recordfiles::openRegular(file, path, &why))
            throw SourceError(ConnectFailure.arg(folder, why));
        QByteArray bytes = file.readAll();
        pugi::xml_document doc; // reads bytes in place: declared after them
        const pugi::xml_parse_result parsed =
            doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()));
        if (!parsed)
            throw SourceError(ConnectFailure.arg(folder, QString::fromUtf8(parsed.description())));
        const pugi::xml_node root = doc.child("cdms");
        if (!root) throw SourceError(ConnectFailure.arg(folder, QStringLiteral("no cdms element")));
        auto set = std::make_unique<Contents>();
        // Kept in file order; placardText takes the first code that matches.
        for (const pugi::xml_node& p : root.children("placard"))
            set->placards.push_back({attr(p, "code"), attr(p, "text")});
        // Room for every product at once: the name hash is not grown (and
        // rehashed) a dozen times on the way.
        const auto productNodes = root.children("product");
        // Walks the product children once to count them before reading them.
        const auto count = std::distance(productNodes.begin(), productNodes.end());
        set->products.reserve(size_t(count));
        set->byName.reserve(qsizetype(count));
        for (const pugi::xml_node& n : productNodes) {
            CdmsDataSetProduct p;
            p.name = attr(n, "name");
            p.epa = attr(n, "epa");
            p.manufacturer = attr(n, "manufacturer");
            p.common = attr(n, "common");
            p.listedOnly =
                QString::fromUtf8(n.attribute("listed-only").value()) == QLatin1String("true");
            for (const pugi::xml_node& s : n.children("state"))
                p.states << QString::fromUtf8(s.text().get()).trimmed();
            for (const pugi::xml_node& d : n.children("dot"))
                p.dots.push_back({attr(d, "placard"), QString::fromUtf8(d.text().get())});
            // With duplicate names the first product keeps the name: a later one is stored and
            // listed but never found.
            if (!set->byName.contains(p.name))
                set->byName.insert(p.name, int(set->products.size()));
            // A product with an empty name goes into no initial's list, so no list ever shows it.
            if (!p.name.isEmpty())
                set->byInitial[p.name.front().toUpper()].push_back(int(set->products.size()));
            set->products.push_back(std::move(p));
        }
        return set;
    }

    // The product the names component knows by this name (a product that
    // is only listed has no entry).
    const CdmsDataSetProduct* find(const QString& name) const
    {
        const auto it = byName.constFind(name);
        // A name that is only listed is refused even though it is in byName.
        if (it == byName.constEnd() || products[size_t(*it)].listedOnly) return nullptr;
        return &products[size_t(*it)];
    }
};

QString CdmsDataSet::defaultFolder()
{
    // The CDMS_DATA_DIR environment variable wins; otherwise the folder cdms in the home
    // directory.
    const QString env = qEnvironmentVariable("CDMS_DATA_DIR");
    return env.isEmpty() ? QDir(Settings::homeDir()).filePath(QStringLiteral("cdms")) : env;
}

CdmsDataSet::CdmsDataSet(QString folder) : m_folder(std::move(folder)) {}

CdmsDataSet::~CdmsDataSet() = default;

void CdmsDataSet::connect()
{
    m_contents = Contents::load(m_folder);
}

const CdmsDataSet::Contents& CdmsDataSet::connected() const
{
    // Thrown before connect() and after disconnect().
    if (!m_contents) throw SourceError(QStringLiteral("the CDMS data set is not connected"));
    return *m_contents;
}

QString CdmsDataSet::listXml(QChar pattern, const QString& stateCode, bool& useFilter)
{
    Q_UNUSED(useFilter); // a data set has no filter of its own
    const Contents& set = connected();
    // Example: pattern A reads list-A.xml, as it stands, with no state filter or escaping.
    const QString listPath = QDir(m_folder).filePath(QStringLiteral("list-%1.xml").arg(pattern));
    if (QFileInfo::exists(listPath)) {
        QFile raw;
        QString why;
        if (!recordfiles::openRegular(raw, listPath, &why)) throw SourceError(why);
        return QString::fromUtf8(raw.readAll());
    }
    const QString state = stateCode.trimmed();
    QString out = QStringLiteral("<CDMSList>\n");
    // Upper-cased like the index, so a and A give the same list; an initial with no products gives
    // only the opening and closing tags.
    const auto initial = set.byInitial.constFind(pattern.toUpper());
    const std::vector<int> none;
    for (const int i : initial == set.byInitial.constEnd() ? none : *initial) {
        const CdmsDataSetProduct& p = set.products[size_t(i)];
        // Example: states {mn, WI} with the code " MN " pass, because the code is trimmed and
        // compared without case.
        bool registered = p.states.isEmpty();
        for (const QString& s : p.states)
            registered = registered || s.compare(state, Qt::CaseInsensitive) == 0;
        if (!registered) continue;
        out += QLatin1String("<row Product=\"");
        out += escapeAttribute(p.name);
        out += QLatin1String("\" EPA=\"");
        out += escapeAttribute(p.epa);
        out += QLatin1String("\" Manufacturer=\"");
        out += escapeAttribute(p.manufacturer);
        out += QLatin1String("\"/>\n");
    }
    out += QStringLiteral("</CDMSList>\n");
    return out;
}

// A code missing from the table comes back as it is, since the placard may already be the text.
QString CdmsDataSet::placardText(const Contents& contents, const QString& placard)
{
    for (const auto& [code, text] : contents.placards)
        if (code == placard) return text;
    return placard;
}

CdmsProduct CdmsDataSet::describe(const QString& productName)
{
    const Contents& set = connected();
    CdmsProduct out;
    const CdmsDataSetProduct* p = set.find(productName);
    // Reached stays Nothing.
    if (!p) {
        out.failure = QStringLiteral("CDMS product %1 not found").arg(productName);
        return out;
    }
    out.reached = CdmsProduct::Reached::Entry;
    out.commonName = p->common;
    // The common name is kept: the row reaches Entry with this failure.
    if (p->dots.empty()) {
        out.failure = QStringLiteral("No DOT record for %1").arg(p->name);
        return out;
    }
    out.reached = CdmsProduct::Reached::Description;
    out.placard = placardText(set, p->dots.front().placard);
    out.dotText = p->dots.front().text;
    return out;
}

void CdmsDataSet::disconnect() noexcept
{
    // Later calls throw "not connected" until connect() loads the file again.
    m_contents.reset();
}

QString CdmsDataSet::name() const
{
    return QStringLiteral("CDMS data set %1").arg(QDir::toNativeSeparators(m_folder));
}

} // namespace zelvaro
