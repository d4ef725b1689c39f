/*
 * Builds the end-of-run summary from a Report: a message with the counts and the named lists, and
 * the same lists as table rows saying what and why. nameWhatTheSummaryNames fills the report's
 * itemNames and productNames from the host's item view and the DOT list. Both maps are keyed by
 * trimmed item number or product ID. summaryRows looks names up by those same trimmed keys, so
 * names appear only if the filling ran first. summaryText shows only the keys.
 */
#include "update/UpdateRun.h"

#include "common/Text.h"
#include "host/HostTables.h"
#include "sources/DotList.h"

#include <QSet>

// The run's summary: the message a run ends with, and the rows of its table
// of items and products with their reasons.

namespace zelvaro {

namespace {
// Puts a comma after every entry, the last one included. For example, {"a","b"} gives "a,b,", and
// an empty list gives an empty string.
QString joined(const QStringList& quoted)
{
    QString out;
    for (const QString& q : quoted)
        out += q + QLatin1Char(',');
    return out;
}
} // namespace

QString UpdateRun::summaryText(const Report& r, bool preview)
{
    // Items and products are quoted once here. The two plain string lists are quoted by the lambda
    // below where they are appended.
    QStringList items;
    for (const NotUpdated& n : r.notUpdated)
        items << quotedForMessage(n.item);
    QStringList products;
    for (const NotUpdated& n : r.productsNotWritten)
        products << quotedForMessage(n.item);
    auto quoted = [](const QStringList& list) {
        QStringList q;
        for (const QString& s : list)
            q << quotedForMessage(s);
        return q;
    };
    QString text =
        (preview ? QStringLiteral("Preview: nothing was written to the host.\n") : QString()) +
        QStringLiteral("DOT Records\n  Added - ") + QString::number(r.dotAdded) +
        QStringLiteral("\n") + QStringLiteral("  Updated - ") + QString::number(r.dotUpdated) +
        QStringLiteral("\n") + QStringLiteral("Hazard file Records:") + QStringLiteral("\n") +
        QStringLiteral("  Added - ") + QString::number(r.hazardAdded) + QStringLiteral("\n") +
        QStringLiteral("  Updated - ") + QString::number(r.hazardUpdated) + QStringLiteral("\n") +
        QStringLiteral("Item master Records:\n  Updated - ") + QString::number(r.itemsUpdated) +
        QStringLiteral("\n") + QStringLiteral("Items not updated ") + joined(items);
    // The "Items not updated" line is always shown, even when its list is empty. The products,
    // linked-twice and cut-text lines appear only when their lists have entries.
    if (!products.isEmpty()) text += QStringLiteral("\nProducts not written ") + joined(products);
    if (!r.linkedTwice.isEmpty())
        text += QStringLiteral("\nItems linked to more than one product ") +
                joined(quoted(r.linkedTwice));
    if (!r.textCut.isEmpty())
        text += QStringLiteral("\nHazard text cut ") + joined(quoted(r.textCut));
    return text;
}

void UpdateRun::nameWhatTheSummaryNames()
{
    QStringList items;
    for (const NotUpdated& n : m_report.notUpdated)
        items << n.item;
    items << m_report.linkedTwice << m_report.textCut;
    MemoryView& itemView = m_session.itemNumberView;
    // Descriptions are looked up only while the item view is open. Otherwise the summary names
    // items by number alone.
    if (itemView.isOpen()) {
        const int width = itemView.fieldWidth(QStringLiteral("IMPROD"));
        for (const QString& item : items) {
            QString description;
            // The view is searched by the trimmed item padded to the IMPROD field's width. The
            // description is stored under the trimmed item, the key summaryRows looks up.
            if (itemView.textOfKey({padToWidth(trimmed(item), width)}, QStringLiteral("IMDESC"),
                                   &description))
                m_report.itemNames.insert(trimmed(item), trimmed(description));
        }
    }
    QSet<QString> products;
    for (const NotUpdated& n : m_report.productsNotWritten)
        products.insert(trimmed(n.item));
    // Scans list rows from 1 through productCount and stops once every wanted ID has been found.
    // remove succeeds only the first time, so an ID on several rows takes the name of its first
    // row.
    for (int r = 1; !products.isEmpty() && r <= m_list.productCount(); ++r) {
        const QString id = trimmed(m_list.cell(r, DotList::Id));
        if (products.remove(id))
            m_report.productNames.insert(id, trimmed(m_list.cell(r, DotList::Name)));
    }
}

std::vector<Prompter::SummaryRow> UpdateRun::summaryRows(const Report& r)
{
    // Items by number and description, products by ID and name.
    auto named = [](const QString& what, const QString& key, const QHash<QString, QString>& names) {
        // Trims the key the same way the names were stored. With no stored name, the row shows
        // only the prefix and key, for example "Item 123".
        const QString k = trimmed(key);
        const QString name = names.value(k);
        return what + printable(k) +
               (name.isEmpty() ? QString() : QLatin1Char(' ') + printable(name));
    };
    std::vector<Prompter::SummaryRow> rows;
    // Rows come in the same order as summaryText's lists: not updated, not written, linked twice,
    // then text cut.
    for (const NotUpdated& n : r.notUpdated)
        rows.push_back({named(QStringLiteral("Item "), n.item, r.itemNames),
                        QStringLiteral("not updated: ") + n.reason});
    for (const NotUpdated& n : r.productsNotWritten)
        rows.push_back({named(QStringLiteral("Product "), n.item, r.productNames),
                        QStringLiteral("not written: ") + n.reason});
    for (const QString& item : r.linkedTwice)
        rows.push_back({named(QStringLiteral("Item "), item, r.itemNames),
                        QStringLiteral("linked to more than one product: the last link's values "
                                       "were written")});
    for (const QString& item : r.textCut)
        rows.push_back({named(QStringLiteral("Item "), item, r.itemNames),
                        QStringLiteral("hazard text cut: it does not fit the three lines (the "
                                       "change report holds it whole)")});
    return rows;
}

} // namespace zelvaro
