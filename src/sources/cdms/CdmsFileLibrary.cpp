/*
 * Reads a data set folder's products.xml into one DataSet that the names library and the DOT
 * library of the same CdmsFileLibrary share: both hold the library's weak pointer, so the first to
 * connect loads the file and the second reuses it while the first still holds it. FileNames
 * answers list requests with a list-<P>.xml file's bytes when that file exists, otherwise with a
 * CDMSList of row elements built from the products of that initial registered in the state, and
 * resolves a name to its common name. FileDot hands out the placard table and a product's DOT
 * descriptions. Each must be connected before it is asked anything; Disconnect drops its hold on
 * the data set.
 */
#include "sources/cdms/CdmsFileLibrary.h"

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

// %1 is the folder and %2 the reason; every failure to load the data set throws this text.
const QString ConnectFailure = QStringLiteral("Unable to connect to the CDMS data set in %1: %2");

struct Product {
    QString name;
    QString epa;
    QString manufacturer;
    QString common;
    // A listed-only product still appears in the lists (it is in byInitial), but find refuses it,
    // so both Item calls throw "not found" for it.
    bool listedOnly = false;
    // Empty means registered in every state: ListXML lists the product whatever the state code.
    QStringList states;
    std::vector<CdmsDotDescription> dots;
};

QString attr(const pugi::xml_node& n, const char* name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

// Escapes the five XML special characters so a value can sit inside a double-quoted attribute,
// e.g. A&B becomes A&amp;B.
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

struct CdmsFileLibrary::DataSet {
    QString folder;
    CdmsPlacards placards;
    std::vector<Product> products;
    // Name to the index of the first product of that name; a later product with the same name is
    // only reachable through byInitial.
    QHash<QString, int> byName;
    // The products by the first letter of their name, upper-cased, in the
    // file's order: each list of one letter reads only its own.
    QHash<QChar, std::vector<int>> byInitial;

    static std::shared_ptr<DataSet> load(const QString& folder)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("products.xml"));
        QFile file;
        QString why;
        // Any failure to open, with its reason, becomes the connect failure.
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
        auto set = std::make_shared<DataSet>();
        set->folder = folder;
        for (const pugi::xml_node& p : root.children("placard"))
            set->placards.codes.push_back({attr(p, "code"), attr(p, "text")});
        // Room for every product at once: the name hash is not grown (and
        // rehashed) a dozen times on the way.
        const auto productNodes = root.children("product");
        // Walks the product children once just to count them.
        const auto count = std::distance(productNodes.begin(), productNodes.end());
        set->products.reserve(size_t(count));
        set->byName.reserve(qsizetype(count));
        for (const pugi::xml_node& n : productNodes) {
            Product p;
            p.name = attr(n, "name");
            p.epa = attr(n, "epa");
            p.manufacturer = attr(n, "manufacturer");
            p.common = attr(n, "common");
            p.listedOnly =
                QString::fromUtf8(n.attribute("listed-only").value()) == QLatin1String("true");
            for (const pugi::xml_node& s : n.children("state"))
                p.states << QString::fromUtf8(s.text().get()).trimmed();
            for (const pugi::xml_node& d : n.children("dot"))
                p.dots.emplace_back(attr(d, "placard"), QString::fromUtf8(d.text().get()));
            if (!set->byName.contains(p.name))
                set->byName.insert(p.name, int(set->products.size()));
            // A product with an empty name has no initial and is never listed.
            if (!p.name.isEmpty())
                set->byInitial[p.name.front().toUpper()].push_back(int(set->products.size()));
            set->products.push_back(std::move(p));
        }
        return set;
    }

    // The names and the DOT library of one connection read the same file:
    // the second to connect shares what the first loaded.
    static std::shared_ptr<DataSet> share(const QString& folder, std::weak_ptr<DataSet>& loaded)
    {
        // A live set means the other library of this connection is still connected; otherwise the
        // file is read again.
        if (auto set = loaded.lock()) return set;
        auto set = load(folder);
        loaded = set;
        return set;
    }

    const Product& find(const QString& name) const
    {
        const auto it = byName.constFind(name);
        // An unknown name and a listed-only product give the same error.
        if (it == byName.constEnd() || products[*it].listedOnly)
            throw SourceError(QStringLiteral("CDMS product %1 not found").arg(name));
        return products[*it];
    }
};

namespace {

class FileNames : public CdmsNames {
public:
    FileNames(QString folder, std::shared_ptr<std::weak_ptr<CdmsFileLibrary::DataSet>> loaded)
        : m_folder(std::move(folder)), m_loaded(std::move(loaded))
    {
    }
    void Connect() override { m_set = CdmsFileLibrary::DataSet::share(m_folder, *m_loaded); }
    QString ListXML(int, int, int, int, bool&, QChar Pattern, const QString& StateCode,
                    const QVariant&) override
    {
        if (!m_set) throw SourceError(QStringLiteral("CDMS names library is not connected"));
        // The pattern character names the file, e.g. list-A.xml for A.
        const QString listPath =
            QDir(m_folder).filePath(QStringLiteral("list-%1.xml").arg(Pattern));
        // A list file is returned as it stands, with no state filter and no escaping.
        if (QFileInfo::exists(listPath)) {
            QFile raw;
            QString why;
            if (!recordfiles::openRegular(raw, listPath, &why)) throw SourceError(why);
            return QString::fromUtf8(raw.readAll());
        }
        const QString state = StateCode.trimmed();
        QString out = QStringLiteral("<CDMSList>\n");
        // Upper-cased so a lower-case pattern finds the same list; a digit keys itself.
        const auto initial = m_set->byInitial.constFind(Pattern.toUpper());
        // The empty list stands in when no product has this initial, so the loop runs over one or
        // the other.
        const std::vector<int> none;
        for (const int i : initial == m_set->byInitial.constEnd() ? none : *initial) {
            const Product& p = m_set->products[size_t(i)];
            // Registered when the product names no state or any of its states matches, without
            // regard to case: states mn and WI with state MN pass.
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
    std::shared_ptr<CdmsNameEntry> Item(const QVariant& name) override
    {
        if (!m_set) throw SourceError(QStringLiteral("CDMS names library is not connected"));
        const Product& p = m_set->find(name.toString());
        return std::make_shared<CdmsNameEntry>(p.name, p.common);
    }
    void Disconnect() override { m_set.reset(); }

private:
    QString m_folder;
    std::shared_ptr<std::weak_ptr<CdmsFileLibrary::DataSet>> m_loaded;
    std::shared_ptr<CdmsFileLibrary::DataSet> m_set;
};

class FileDot : public CdmsDot {
public:
    FileDot(QString folder, std::shared_ptr<std::weak_ptr<CdmsFileLibrary::DataSet>> loaded)
        : m_folder(std::move(folder)), m_loaded(std::move(loaded))
    {
    }
    void Connect() override { m_set = CdmsFileLibrary::DataSet::share(m_folder, *m_loaded); }
    CdmsPlacards Placards() override
    {
        if (!m_set) throw SourceError(QStringLiteral("CDMS DOT library is not connected"));
        return m_set->placards;
    }
    std::shared_ptr<CdmsProductDot> Item(const CdmsNameEntry& entry) override
    {
        if (!m_set) throw SourceError(QStringLiteral("CDMS DOT library is not connected"));
        const Product& p = m_set->find(entry.name());
        // A product without dot elements has no DOT record and throws rather than giving an empty
        // one.
        if (p.dots.empty()) throw SourceError(QStringLiteral("No DOT record for %1").arg(p.name));
        return std::make_shared<CdmsProductDot>(p.dots);
    }
    void Disconnect() override { m_set.reset(); }

private:
    QString m_folder;
    std::shared_ptr<std::weak_ptr<CdmsFileLibrary::DataSet>> m_loaded;
    std::shared_ptr<CdmsFileLibrary::DataSet> m_set;
};

} // namespace

// The first code equal to the placard gives its text; with no match the placard is taken as text
// already.
QString CdmsDotDescription::placardText(const CdmsPlacards& placards) const
{
    for (const auto& [code, text] : placards.codes) {
        if (code == m_placard) return text;
    }
    return m_placard;
}

// Indexes run from 1 to count(): index 2 gives the second description; a value that is not a
// number, 0, or past the count throws.
const CdmsDotDescription& CdmsProductDot::description(const QVariant& index) const
{
    bool ok = false;
    const int i = index.toInt(&ok);
    if (!ok || i < 1 || i > count())
        throw SourceError(QStringLiteral("DOT description index out of range"));
    return m_descriptions[size_t(i - 1)];
}

QString CdmsFileLibrary::defaultFolder()
{
    const QString env = qEnvironmentVariable("CDMS_DATA_DIR");
    return env.isEmpty() ? QDir(Settings::homeDir()).filePath(QStringLiteral("cdms")) : env;
}

// One empty weak pointer per library, handed to both created objects so they share one load.
CdmsFileLibrary::CdmsFileLibrary(QString folder)
    : m_folder(std::move(folder)), m_loaded(std::make_shared<std::weak_ptr<DataSet>>())
{
}

std::unique_ptr<CdmsNames> CdmsFileLibrary::createNames()
{
    return std::make_unique<FileNames>(m_folder, m_loaded);
}

std::unique_ptr<CdmsDot> CdmsFileLibrary::createDot()
{
    return std::make_unique<FileDot>(m_folder, m_loaded);
}

} // namespace zelvaro
