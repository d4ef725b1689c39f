/*
 * Runs one CDMS retrieval into the DOT list: it reads the state code, connects the components,
 * gathers the list XML for each letter and digit into the text buffer as lines, then fills the
 * list with a title row and one row per product line, asking the components for product details in
 * batches. A failure in either stage shows Unable to connect to CDMS System with the reason, ends
 * the busy state, disables updates and returns false; success marks the list changed and returns
 * true. Each of these returns disconnects and drops the components first.
 */
#include "sources/cdms/CdmsRetrieval.h"

#include "common/Error.h"
#include "common/Prompter.h"
#include "common/RunClock.h"
#include "common/RunUi.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "sources/DotList.h"
#include "sources/cdms/CdmsComponents.h"
#include "sources/cdms/CdmsListText.h"

namespace zelvaro {

CdmsRetrieval::CdmsRetrieval(HostTables& session, DotList& dotList, QStringList& textBuffer,
                             Make make)
    : m_session(session), m_list(dotList), m_buffer(textBuffer),
      m_make(make ? std::move(make) : Make(makeCdmsComponents))
{
}

QString CdmsRetrieval::stateCode()
{
    try {
        if (!m_session.constQuery.isActive()) m_session.constQuery.open();
        if (!m_session.constView.isOpen()) m_session.constView.open();
        // The row keyed 1 holds the state code in C4STAT.
        if (m_session.constView.findKey({1}))
            return m_session.constView.text(QStringLiteral("C4STAT"));
    } catch (...) {
        // The state code never stops the retrieval.
    }
    // Used when that row is missing or anything fails on the way.
    return QStringLiteral("MN");
}

bool CdmsRetrieval::run(RunUi& ui)
{
    const RunClock::Scope timed(RunClock::Source);
    ui.beginBusy();
    m_buffer.clear();
    const QString state = stateCode();

    std::unique_ptr<CdmsComponents> components;
    // Disconnects only what was made, so it is also right when making the components failed.
    auto release = [&] {
        if (components) components->disconnect();
        components.reset();
    };
    try {
        components = m_make();
        m_componentsName = components->name();
        m_componentsKind = components->kind();
        // Which components run: the night's log says so first.
        ui.setStatus(QStringLiteral("CDMS source: ") + m_componentsName);
        components->connect();
        ui.setStatus(QStringLiteral("Retrieving CDMS DOT xml list..."));
        bool useFilter = false;
        const QString patterns = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        // 36 calls, each appending its lines to the buffer after the previous ones.
        for (QChar pattern : patterns)
            splitListText(components->listXml(pattern, state, useFilter), m_buffer);
    } catch (const std::exception& e) {
        // What failed, in the components' own words, on a second line.
        const auto* error = dynamic_cast<const Error*>(&e);
        const QString why = error ? error->text() : QString::fromLocal8Bit(e.what());
        ui.prompter().failure(QStringLiteral("Unable to connect to CDMS System") +
                              (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        ui.endBusy();
        ui.setUpdateEnabled(false);
        release();
        return false;
    }

    // The title row, row 0, has the eight cells each product row fills in the same order.
    m_list.reset();
    ui.fitDotListColumns(m_session.dotView.isOpen() ? m_session.dotView.fieldCount() : 0);
    for (const char* title :
         {"", "ID", "Name", "Common Name", "EPA Number", "Manufacturer", "Placard", "DOT Text"})
        m_list.append(0, QString::fromLatin1(title));
    ui.setStatus(QStringLiteral("Parsing CDMS DOT xml list..."));

    try {
        // The products' lines first; then the components are asked for them
        // a few hundred at a time (one handover each to a COM apartment).
        QStringList lines;
        QStringList products;
        for (const QString& raw : std::as_const(m_buffer)) {
            // Only lines holding a row element are products; the list's opening and closing lines
            // are skipped.
            if (!raw.contains(QLatin1String("<row"))) continue;
            lines << replaceListEntities(raw);
            products << listAttribute(lines.last(), QStringLiteral("Product"));
        }
        constexpr qsizetype Batch = 500;
        std::vector<CdmsProduct> described;
        for (qsizetype i = 0; i < products.size(); ++i) {
            // At i = 0, 500, 1000 and so on the next up to 500 names are described at once;
            // product 1203 is entry 203 of the batch begun at 1000.
            if (i % Batch == 0) described = components->describeAll(products.mid(i, Batch));
            const QString& line = lines[i];
            const QString& product = products[i];
            const int n = m_list.addProduct();
            m_list.append(n, QString::number(n));
            m_list.append(n, product);
            m_list.append(n, product);
            // A product the components cannot resolve ends its row where
            // they stopped: its later cells stay empty.
            const CdmsProduct& p = described[size_t(i % Batch)];
            // An unresolved product keeps only its number and its two product cells.
            if (p.reached == CdmsProduct::Reached::Nothing) continue;
            m_list.append(n, p.commonName);
            m_list.append(n, listAttribute(line, QStringLiteral("EPA")));
            m_list.append(n, listAttribute(line, QStringLiteral("Manufacturer")));
            // Placard and DOT text are filled only when a description was reached.
            if (p.reached != CdmsProduct::Reached::Description) continue;
            QString placard = p.placard;
            // NONE OFFERED, in any case, leaves the placard cell empty; 3, 8 keeps only 3, the
            // part before the first comma.
            if (upperAscii(placard) == QLatin1String("NONE OFFERED")) placard.clear();
            const qsizetype comma = placard.indexOf(QLatin1Char(','));
            if (comma >= 0) placard.truncate(comma);
            m_list.append(n, placard);
            m_list.append(n, p.dotText);
        }
    } catch (const Error& e) {
        // The components stopped answering (a call that did not return, a
        // stop asked): the list so far is not the list.
        m_list.reset();
        ui.dotListChanged();
        ui.prompter().failure(QStringLiteral("Unable to connect to CDMS System\n") + e.text());
        ui.endBusy();
        ui.setUpdateEnabled(false);
        release();
        return false;
    }
    ui.dotListChanged();
    ui.setStatus(QStringLiteral("CDMS DOT list completed (%1)").arg(m_componentsName));
    ui.endBusy();
    release();
    return true;
}

} // namespace zelvaro
