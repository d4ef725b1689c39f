/*
 * Looks up one product's regulatory values at the Agrian service and brings them into the DOT list
 * and the U4CDMSDOT table. ask builds the address, fetches the answer, records it in an answer
 * file, parses it with pugixml into Values and fits the values to the host's column widths.
 * refresh does the whole path at once. fetch caches each result by trimmed ID in m_fetched for the
 * current run, and store later writes a cached result. write compares the values with the rows the
 * DOT view holds, updates the host only when they differ, and then patches or re-fetches the
 * view's rows. Every lookup adds to m_lookups and m_seconds.
 */
#include "sources/agrian/AgrianLookup.h"

#include "common/ChangeReport.h"
#include "common/Error.h"
#include "common/OldFiles.h"
#include "common/Prompter.h"
#include "common/RunClock.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "settings/Settings.h"
#include "sources/DotList.h"
#include "sources/agrian/AgrianRequest.h"
#include "sources/agrian/AgrianText.h"
#include "sources/agrian/AgrianXml.h"
#include "sources/agrian/AnswerFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <pugixml.hpp>

namespace zelvaro {

namespace {

// The stored answer's name must stay a plain name inside Data.
bool safeId(const QString& id)
{
    // The test is on the substring, so "a..b" is refused as well as "../x".
    if (id.isEmpty() || id.contains(QLatin1String(".."))) return false;
    // The ID becomes part of "Agrian<id>.xml", so separators and control characters would let it
    // leave the folder.
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

AgrianLookup::AgrianLookup(HostTables& session, DotList& dotList, AgrianRequest& request,
                           Prompter& prompter)
    : m_session(session), m_list(dotList), m_request(request), m_prompter(prompter)
{
}

QString AgrianLookup::buildAddress(const QString& productId)
{
    // The settings are read fresh on each call, so an edit between lookups takes effect at the
    // next address.
    const Settings s;
    const QString agrian = QStringLiteral("Agrian");
    const QString host = s.readText(agrian, QStringLiteral("Host"));
    // An empty Host falls back to the service address plus "/webservices"; a Host that is not
    // https throws ServiceAddressError. For ID "123" the address ends
    // "&product_id=123&pdfs=false&returnFormat=plain".
    return (host.isEmpty() ? AgrianRequest::serviceAddress() + QStringLiteral("/webservices")
                           : AgrianRequest::checkedAddress(host, QStringLiteral("Agrian/Host"))) +
           s.readText(agrian, QStringLiteral("RegulatoryMethod"),
                      QStringLiteral("/agrian_products.cfc?method=get_regulatory_data_v2")) +
           QStringLiteral("&username=") + s.readText(agrian, QStringLiteral("UserID")) +
           QStringLiteral("&password=") + s.readText(agrian, QStringLiteral("Password")) +
           QStringLiteral("&product_id=") + productId +
           QStringLiteral("&pdfs=false&returnFormat=plain");
}

std::optional<AgrianLookup::Values> AgrianLookup::parse(const QByteArray& answer, QString* error)
{
    QByteArray document;
    try {
        // A decoding failure is reported through error rather than thrown to the caller.
        document = AgrianText::decode(answer).text.toUtf8();
    } catch (const Error& e) {
        *error = e.text();
        return std::nullopt;
    }
    pugi::xml_document doc;
    // The text is UTF-8 now, whatever the declaration says.
    const pugi::xml_parse_result r = doc.load_buffer(document.constData(), size_t(document.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    // The failure message carries pugixml's description and the byte offset where parsing stopped.
    if (!r) {
        *error = QStringLiteral("the answer is not readable: %1 at byte %2")
                     .arg(QString::fromUtf8(r.description()))
                     .arg(r.offset);
        return std::nullopt;
    }
    const pugi::xml_node product = doc.document_element().child("agrian_product");
    if (!product) {
        *error = QStringLiteral("the answer holds no product");
        return std::nullopt;
    }
    Values v;
    const pugi::xml_node chemicals = product.child("chemicals");
    // When a chemicals element is present, the name comes from the first chemical's description;
    // otherwise it comes from product_name. An empty optional from agrianElementText fails the
    // whole parse.
    const auto name = chemicals
                          ? agrianElementText(chemicals.first_child().child("chemical_description"))
                          : agrianElementText(product.child("product_name"));
    const pugi::xml_node dot = product.child("dot_description").first_child();
    const auto dotText = agrianElementText(dot.child("description"));
    const auto placard = agrianElementText(dot.child("placard_text"));
    if (!name || !dotText || !placard) {
        *error = QStringLiteral("a value of the answer holds more than text");
        return std::nullopt;
    }
    // Stored as they are split into hazard lines: one rule for every night.
    v.commonName = lineBreaksAsBlanks(chemicals ? upperAscii(*name) : *name);
    v.dotText = trimmed(lineBreaksAsBlanks(*dotText));
    v.placard = lineBreaksAsBlanks(*placard);
    for (const QString* value : {&v.commonName, &v.dotText, &v.placard}) {
        // U+FFFD marks bytes that AgrianText could not decode.
        if (value->contains(QChar::ReplacementCharacter)) {
            *error = QStringLiteral("the answer holds characters that could not be decoded");
            return std::nullopt;
        }
        for (const QChar c : *value) {
            const char16_t u = c.unicode();
            // This refuses C0 controls other than tab, and DEL through the C1 range. For example,
            // U+0085 gives "(U+0085)".
            if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0)) {
                *error = QStringLiteral("the answer holds a control character (U+%1)")
                             .arg(uint(u), 4, 16, QLatin1Char('0'));
                return std::nullopt;
            }
        }
    }
    return v;
}

AgrianLookup::Fetched AgrianLookup::ask(const QString& id)
{
    // Attributes the time spent while this scope lives to the Source share of the run clock.
    const RunClock::Scope timed(RunClock::Source);
    QElapsedTimer clock;
    clock.start();
    // Every ask is counted, including one refused for its ID.
    ++m_lookups;
    Fetched f;
    // Callers set their outcome flags before calling this. It shows the message, adds the elapsed
    // time and returns a copy of f with no values.
    auto failed = [&](const QString& why) {
        m_prompter.failure(QStringLiteral("Post failed. ") + why);
        f.outcome.failureShown = true;
        m_seconds += double(clock.nsecsElapsed()) / 1e9;
        return f;
    };
    // An unusable ID fails before any request is sent.
    if (!safeId(id))
        return failed(
            QStringLiteral("the product ID \"%1\" cannot name an answer file.").arg(printable(id)));
    try {
        const QByteArray body = m_request.get(buildAddress(id));
        // A record of the answer, replaced at the next lookup of the product:
        // written in place, without the sync a safe replacement would cost
        // every lookup.
        writeAnswerFile(QDir(dataFolder(Settings::homeDir(), true))
                            .filePath(QStringLiteral("Agrian") + id + QStringLiteral(".xml")),
                        body, AnswerWrite::InPlace);
        QString why;
        f.values = parse(body, &why);
        // This becomes a SourceError so that the generic Error handler below reports it.
        if (!f.values) throw SourceError(QStringLiteral("product %1: %2").arg(printable(id), why));
    } catch (const ServiceUnreachableError& e) {
        f.outcome.unreachable = true;
        return failed(e.text());
    } catch (const ServiceAddressError& e) {
        // The address comes from the settings, so every later lookup would be refused in the same
        // way.
        f.outcome.stopLookups = true;
        return failed(e.text());
    } catch (const Error& e) {
        // Ensures that a failure never returns values.
        f.values.reset();
        return failed(e.text());
    }
    // Descriptive values fit their columns in every case, by the host's
    // catalog: a batch run looks up before any view of the table is open.
    auto fit = [&](QString& value, const char* field) {
        const int width = m_session.connection.columnWidth(QStringLiteral("U4CDMSDOT"),
                                                           QString::fromLatin1(field));
        // A width of zero or less keeps the value whole. With CDPLAC 40 wide, a 55-character
        // placard keeps its first 40.
        if (width > 0) value = value.left(width);
    };
    fit(f.values->placard, "CDPLAC");
    fit(f.values->commonName, "CDCNAME");
    // The DOT text is not fitted here: write refuses an overlong one instead.
    f.outcome.gotValues = true;
    m_seconds += double(clock.nsecsElapsed()) / 1e9;
    return f;
}

void AgrianLookup::fillListRow(const QString& id, int listRow, const Values& values)
{
    // The row is updated only if it is within 1..productCount and still shows this ID, so a stale
    // or zero listRow leaves the list alone.
    if (listRow >= 1 && listRow <= m_list.productCount() &&
        trimmed(m_list.cell(listRow, DotList::Id)) == id) {
        m_list.setCell(listRow, DotList::CommonName, values.commonName);
        m_list.setCell(listRow, DotList::DotText, values.dotText);
        m_list.setCell(listRow, DotList::Placard, values.placard);
    }
}

AgrianLookup::Outcome AgrianLookup::refresh(const QString& productId, int listRow, bool writeDotRow)
{
    const QString id = trimmed(productId);
    const Fetched f = ask(id);
    if (!f.values) return f.outcome;
    fillListRow(id, listRow, *f.values);
    if (!writeDotRow) return f.outcome;
    QElapsedTimer clock;
    clock.start();
    // The untrimmed ID is passed because write matches CDITEM as stored. Its time is added here,
    // separately from ask's.
    const Outcome written = write(productId, *f.values);
    m_seconds += double(clock.nsecsElapsed()) / 1e9;
    return written;
}

AgrianLookup::Outcome AgrianLookup::fetch(const QString& productId, int listRow)
{
    const QString id = trimmed(productId);
    auto it = m_fetched.find(id);
    if (it == m_fetched.end()) {
        // Failures are cached too, so a failed product is not asked again in this run.
        it = m_fetched.insert(id, ask(id));
    } else {
        // Asked already in this run: its answer again, its failure not again.
        Outcome again = it->outcome;
        // These flags are cleared because the message was already shown and any stop was already
        // acted on. gotValues and hostRefused are kept.
        again.failureShown = false;
        again.unreachable = false;
        again.stopLookups = false;
        // The list row is filled again because this call may name a different row.
        if (it->values) fillListRow(id, listRow, *it->values);
        return again;
    }
    if (it->values) fillListRow(id, listRow, *it->values);
    return it->outcome;
}

AgrianLookup::Outcome AgrianLookup::store(const QString& productId)
{
    const auto it = m_fetched.constFind(trimmed(productId));
    // A product that was not fetched, or was fetched without values, yields an Outcome with every
    // flag false.
    if (it == m_fetched.constEnd() || !it->values) return Outcome();
    return write(productId, *it->values);
}

AgrianLookup::Outcome AgrianLookup::write(const QString& productId, const Values& values)
{
    Outcome outcome;
    // Shipping text is never cut: a text longer than its column is refused
    // here, said as the host would say it, before anything is sent.
    const int textWidth =
        m_session.connection.columnWidth(QStringLiteral("U4CDMSDOT"), QStringLiteral("CDDOTTXT"));
    // With CDDOTTXT 60 wide, a 72-character DOT text is refused with the numbers 72 and 60, and
    // nothing is sent to the host.
    if (textWidth > 0 && values.dotText.size() > textWidth) {
        m_prompter.failure(QStringLiteral("Error updating U4CDMSDOT table product %1: its DOT text "
                                          "has %2 characters, more than CDDOTTXT holds (%3); it "
                                          "is not cut, and not written.")
                               .arg(printable(rtrimBlanks(productId)))
                               .arg(values.dotText.size())
                               .arg(textWidth));
        outcome.failureShown = true;
        outcome.hostRefused = true;
        return outcome;
    }
    MemoryView& dot = m_session.dotView;
    // The product's DOT rows as the view holds them: when every one holds
    // the service's values already, nothing is sent (compared as the host
    // compares, without trailing blanks).
    struct Column {
        const char* name;
        QString value;
    };
    const Column columns[] = {
        {"CDCNAME", values.commonName}, {"CDDOTTXT", values.dotText}, {"CDPLAC", values.placard}};
    struct Row {
        QString key;
        QVariantList viewKey; // the row's key in the view's order
        QString before[3];
    };
    std::vector<Row> rows;
    // With the view closed, same starts false, so the update is always sent.
    bool same = dot.isOpen();
    if (dot.isOpen()) {
        const int idCol = dot.fieldIndex(QStringLiteral("CDITEM"));
        const int nameCol = dot.fieldIndex(QStringLiteral("CDNAME"));
        const ResultTable& t = *dot.table();
        for (int i = 0; i < dot.recordCount(); ++i) {
            const int r = dot.rowAt(i);
            // The comparison is blank-padded, so a stored "ABC  " matches productId "ABC".
            if (compareBlankPadded(t.textView(r, idCol), productId) != 0) continue;
            Row row;
            // The key has the form "CDITEM;CDNAME" with both parts trimmed, and it is used for the
            // change report and for the duplicate check below.
            row.key =
                rtrimBlanks(t.text(r, idCol)) + QLatin1Char(';') + rtrimBlanks(t.text(r, nameCol));
            // The order CDNAME, CDITEM matches the key passed to mergeRows below.
            row.viewKey = {t.value(r, nameCol), t.value(r, idCol)};
            for (int c = 0; c < 3; ++c) {
                const int col = dot.fieldIndex(QString::fromLatin1(columns[c].name));
                row.before[c] = t.displayText(r, col);
                // Any column that differs from its stored value clears same for the whole product.
                same = same && t.sameAsStored(r, col, columns[c].value);
            }
            rows.push_back(row);
        }
    }
    // A product the view holds no row of (written by another program since)
    // is updated as before.
    if (same && !rows.empty()) {
        outcome.gotValues = true;
        return outcome;
    }
    try {
        // Updates every row whose CDITEM is the trimmed ID and returns the number of rows it
        // changed.
        const qint64 changed = m_session.connection.execute(
            QStringLiteral("UPDATE \"") + m_session.hostLibrary() +
            QStringLiteral("\".\"U4CDMSDOT\" Set CDCNAME = ") + sqlQuote(values.commonName) +
            QStringLiteral(", CDDOTTXT = ") + sqlQuote(values.dotText) +
            QStringLiteral(", CDPLAC = ") + sqlQuote(values.placard) +
            QStringLiteral(" Where CDITEM = ") + sqlQuote(rtrimBlanks(productId)));
        // The rows it was to change are gone (deleted since they were read):
        // a write that did nothing is no success.
        if (changed == 0 && !rows.empty())
            throw HostError(QStringLiteral("no row of U4CDMSDOT has CDITEM %1 any more; it was "
                                           "deleted since the table was read")
                                .arg(printable(rtrimBlanks(productId))));
        outcome.gotValues = true;
        // A change is recorded only after the update succeeded: three columns for each known row,
        // each with its before and after text.
        if (ChangeReport* changes = m_session.changeReport) {
            for (const Row& row : rows)
                for (int c = 0; c < 3; ++c)
                    changes->recordChanged(QStringLiteral("U4CDMSDOT"), row.key,
                                           QString::fromLatin1(columns[c].name), row.before[c],
                                           columns[c].value);
        }
        // The rows the view knows, and no more, were changed: they take the
        // values written (padded as the host pads), with no read.
        QSet<QString> keys;
        // The in-memory patch is used only when the host changed exactly the rows the view knows.
        // If the view knew 2 and the host changed 3, the rows are fetched again.
        bool placed = dot.isOpen() && !rows.empty() && changed == qint64(rows.size());
        for (const Row& row : rows)
            if (placed) {
                keys.insert(row.key);
                for (const Column& c : columns)
                    placed = placed &&
                             dot.setFieldOfKey(row.viewKey, QString::fromLatin1(c.name), c.value);
            }
        // Duplicate keys collapse in the set. Two rows with the same key give size 1, not 2, which
        // forces a re-fetch.
        placed = placed && keys.size() == qsizetype(rows.size());
        if (dot.isOpen() && !placed) {
            // Otherwise only the product's rows come back from the host
            // (merged by the view's own key); the view stays on the row it
            // stood on.
            QVariantList current;
            // The current row's key is saved so that findKey can return to that row after the
            // merge.
            if (dot.hasCurrent())
                current = {dot.value(QStringLiteral("CDNAME")),
                           dot.value(QStringLiteral("CDITEM"))};
            const auto fetched = m_session.dotQuery.fetchWhere(QStringLiteral("CDITEM = ") +
                                                               sqlQuote(rtrimBlanks(productId)));
            dot.mergeRows(*fetched, {QStringLiteral("CDNAME"), QStringLiteral("CDITEM")});
            if (!current.isEmpty()) dot.findKey(current);
        }
    } catch (const Error& e) {
        // Errors that end the run propagate; any other error is shown and reported as hostRefused.
        if (endsRun(e)) throw;
        m_prompter.failure(QStringLiteral("Error updating U4CDMSDOT table ") + e.text());
        outcome.failureShown = true;
        outcome.hostRefused = true;
    }
    return outcome;
}

} // namespace zelvaro
