#include "update/UpdateRun.h"

#include "common/Text.h"

// The run's summary: the message a run ends with, and the rows of its table
// of items and products with their reasons.

namespace zelvaro {

namespace {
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
    if (!products.isEmpty()) text += QStringLiteral("\nProducts not written ") + joined(products);
    if (!r.linkedTwice.isEmpty())
        text += QStringLiteral("\nItems linked to more than one product ") +
                joined(quoted(r.linkedTwice));
    if (!r.textCut.isEmpty())
        text += QStringLiteral("\nHazard text cut ") + joined(quoted(r.textCut));
    return text;
}

std::vector<Prompter::SummaryRow> UpdateRun::summaryRows(const Report& r)
{
    std::vector<Prompter::SummaryRow> rows;
    for (const NotUpdated& n : r.notUpdated)
        rows.push_back({QStringLiteral("Item ") + printable(trimmed(n.item)),
                        QStringLiteral("not updated: ") + n.reason});
    for (const NotUpdated& n : r.productsNotWritten)
        rows.push_back({QStringLiteral("Product ") + printable(trimmed(n.item)),
                        QStringLiteral("not written: ") + n.reason});
    for (const QString& item : r.linkedTwice)
        rows.push_back({QStringLiteral("Item ") + printable(trimmed(item)),
                        QStringLiteral("linked to more than one product: the last link's values "
                                       "were written")});
    for (const QString& item : r.textCut)
        rows.push_back({QStringLiteral("Item ") + printable(trimmed(item)),
                        QStringLiteral("hazard text cut: it does not fit the three lines (the "
                                       "change report holds it whole)")});
    return rows;
}

} // namespace zelvaro
