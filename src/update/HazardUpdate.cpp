#include "update/HazardUpdate.h"

#include "common/ChangeReport.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "common/Text.h"
#include "host/HostTables.h"
#include "host/MemoryView.h"

#include <QVarLengthArray>
#include <algorithm>

namespace zelvaro {

namespace {
constexpr int LineWidth = 60;
const QString HazardTable = QStringLiteral("U4ITHZD");
const QString ItemTable = QStringLiteral("U4ITMMR");
const QString ItemEpa = QStringLiteral("IMASUB");
// The hazard file's columns an insert names, in the order it names them.
const QString HazardColumns[] = {QStringLiteral("HZPROD"), QStringLiteral("HZDS1"),
                                 QStringLiteral("HZDS2"),  QStringLiteral("HZDS3"),
                                 QStringLiteral("HZCLAS"), QStringLiteral("HZFACT"),
                                 QStringLiteral("HZCRPD")};

// The highest position from 60 down to 2 (1-based) holding a blank or a
// comma; 1 when there is none.
int breakPosition(const QString& text)
{
    for (int p = qMin<int>(LineWidth, int(text.size())); p >= 2; --p) {
        const QChar c = text.at(p - 1);
        if (c == QLatin1Char(' ') || c == QLatin1Char(',')) return p;
    }
    return 1;
}

// A row inserted as `model` was (read back after its insert), made once a
// run: the host's defaults of the columns an insert does not name as it
// stored them; `named` gets the positions of the named columns.
std::unique_ptr<ResultTable> insertedRowModel(const ResultTable& model,
                                              std::initializer_list<const char*> names,
                                              std::vector<int>* named)
{
    auto row = std::make_unique<ResultTable>(model.fields());
    for (int c = 0; c < model.fieldCount(); ++c)
        row->appendCellFrom(c, model, 0, c);
    row->endRow();
    for (const char* name : names)
        named->push_back(model.fieldIndex(QString::fromLatin1(name)));
    return row;
}
} // namespace

HazardUpdate::HazardUpdate(HostTables& session, UpdateCounters& counters, Prompter& prompter)
    : m_session(session), m_counters(counters), m_prompter(prompter)
{
}

HazardUpdate::~HazardUpdate() = default;

std::array<QString, 3> HazardUpdate::splitHazardText(const QString& original, bool* cut)
{
    std::array<QString, 3> lines{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")};
    if (cut) *cut = false;
    const QString text = lineBreaksAsBlanks(original);
    if (text.size() <= LineWidth) {
        lines[0] = text;
        return lines;
    }
    QString rest = text;
    for (int line = 0; line < 3; ++line) {
        if (rest.size() <= LineWidth) {
            lines[line] = rest;
            rest.clear();
            break;
        }
        const int p = breakPosition(rest);
        lines[line] = rest.left(p);
        rest = rest.mid(p);
    }
    // What did not fit is dropped: said, since shipping papers need it.
    if (cut) *cut = !trimmed(rest).isEmpty();
    return lines;
}

bool HazardUpdate::saysNotRegulated(const QString& text)
{
    const QString t = upperAscii(trimmed(text));
    return t.startsWith(QLatin1String("NON-REGULATED")) ||
           t.startsWith(QLatin1String("NOT REGULATED"));
}

const HazardUpdate::Layout& HazardUpdate::layout()
{
    const MemoryView& hazard = m_session.hazardView;
    const MemoryView& items = m_session.itemNumberView;
    const ResultTable* hazardTable = hazard.table().get();
    const ResultTable* itemTable = items.table().get();
    const QString library = m_session.hostLibrary();
    Layout& l = m_layout;
    if (l.hazardTable == hazardTable && l.itemTable == itemTable && l.library == library &&
        !l.hazardName.isEmpty())
        return l;
    l = Layout();
    l.hazardTable = hazardTable;
    l.itemTable = itemTable;
    l.library = library;
    l.hazardName = qualifiedName(library, HazardTable);
    l.itemName = qualifiedName(library, ItemTable);
    auto width = [](const ResultTable* t, const char* name) {
        const int c = t ? t->fieldIndex(QString::fromLatin1(name)) : -1;
        return c < 0 ? -1 : t->fields()[size_t(c)].width;
    };
    l.hazardKeyWidth = width(hazardTable, "HZPROD");
    l.classWidth = width(hazardTable, "HZCLAS");
    const char* const lines[] = {"HZDS1", "HZDS2", "HZDS3", "HZCLAS"};
    for (size_t i = 0; i < l.hazardCols.size(); ++i)
        l.hazardCols[i] = hazardTable ? hazardTable->fieldIndex(QString::fromLatin1(lines[i])) : -1;
    l.itemKeyWidth = width(itemTable, "IMPROD");
    l.itemEpaWidth = width(itemTable, "IMASUB");
    l.itemEpaCol = itemTable ? itemTable->fieldIndex(QStringLiteral("IMASUB")) : -1;
    return l;
}

const HazardUpdate::Derived& HazardUpdate::derive(const QString& haztxt, const QString& plac,
                                                  int placardWidth)
{
    Derived& d = m_derived;
    if (m_hasDerived && d.placardWidth == placardWidth && d.haztxt == haztxt && d.plac == plac)
        return d;
    d = Derived();
    d.haztxt = haztxt;
    d.plac = plac;
    d.placardWidth = placardWidth;
    d.text = rtrimBlanks(lineBreaksAsBlanks(haztxt));
    d.blank = trimmed(d.text).isEmpty();
    d.lines = splitHazardText(d.text, &d.cut);
    d.placard = placardWidth > 0 ? plac.left(placardWidth) : plac;
    d.trimmedPlacard = trimmed(d.placard);
    d.notRegulated = saysNotRegulated(d.text);
    m_hasDerived = true;
    return d;
}

void HazardUpdate::refuse(const char* table, const QString& item, const QString& message,
                          const QString& why)
{
    m_refused.insert(QString::fromLatin1(table) + QLatin1Char(';') + item);
    m_lastFailure = why;
    m_prompter.failure(message);
    m_prompter.detail(QStringLiteral("item %1: %2").arg(printable(item), why));
}

HazardUpdate::Outcome HazardUpdate::apply(const QString& item, const QString& haztxt,
                                          const QString& epa, const QString& mfct,
                                          const QString& plac, int itemRow)
{
    Q_UNUSED(mfct); // the manufacturer is not written anywhere
    m_lastCut = false;
    m_lastFailure.clear();
    const Layout& l = layout();
    // One key rule for finding and writing an item's rows: the trimmed item
    // number, as the rows are inserted.
    const QString trimmedItem = trimmed(item);
    MemoryView& hazard = m_session.hazardView;
    // (A view without the column throws here: the run ends.)
    const int keyWidth =
        l.hazardKeyWidth >= 0 ? l.hazardKeyWidth : hazard.fieldWidth(QStringLiteral("HZPROD"));
    // Where the host would compare a cut key, the item would get another
    // item's row or none: such an item is not written at all.
    if (keyWidth > 0 && trimmedItem.size() > keyWidth) return Outcome::DoesNotFit;
    // A product whose DOT text is unknown (a row stored without one) would
    // blank good hazard lines: the item keeps what it has.
    const int placardWidth =
        l.classWidth >= 0 ? l.classWidth : hazard.fieldWidth(QStringLiteral("HZCLAS"));
    const Derived& d = derive(haztxt, plac, placardWidth);
    if (d.blank) return Outcome::NoDotText;
    m_lastCut = d.cut;
    writeItemEpa(trimmedItem, epa, itemRow);
    return writeHazardRow(trimmedItem, keyWidth, d);
}

void HazardUpdate::writeItemEpa(const QString& trimmedItem, const QString& epa, int itemRow)
{
    const Layout& l = layout();
    ChangeReport* changes = m_session.changeReport;
    // The item master: written only when its EPA number differs or the item
    // is not in the view (added since it was read; an item without a row
    // changes nothing and is no failure).
    try {
        MemoryView& items = m_session.itemNumberView;
        // (A closed view has no width: that throws, and the item is refused.)
        const QString written = padToWidth(
            epa, l.itemEpaWidth >= 0 ? l.itemEpaWidth : items.fieldWidth(QStringLiteral("IMASUB")));
        int row = -1;
        int col = -1;
        if (items.isOpen()) {
            row = itemRow != ItemRowUnknown
                      ? itemRow
                      : items.rowOfKey({padToWidth(
                            trimmedItem, l.itemKeyWidth >= 0
                                             ? l.itemKeyWidth
                                             : items.fieldWidth(QStringLiteral("IMPROD")))});
            col = l.itemEpaCol;
        }
        const bool known = row >= 0 && col >= 0;
        if (known && items.table()->sameAsStored(row, col, written)) return;
        // The old value as stored (whole, when longer than its column).
        QString holder;
        const QStringView stored =
            known ? items.table()->displayView(row, col, &holder) : QStringView();
        // Each statement is built in one buffer.
        QString sql;
        sql.reserve(160);
        sql += QLatin1String("Update ");
        sql += l.itemName;
        sql += QLatin1String(" SET IMASUB = ");
        appendSqlQuoted(sql, written);
        sql += QLatin1String(" Where IMPROD = ");
        appendSqlQuoted(sql, trimmedItem);
        const qint64 changed = m_session.connection.execute(sql);
        if (changed > 0) {
            if (changes) changes->recordChanged(ItemTable, trimmedItem, ItemEpa, stored, written);
            if (known)
                m_session.itemEpaWritten(row, written);
            else
                m_session.itemEpaWritten(trimmedItem, written);
        } else if (known) {
            refuse("U4ITMMR", trimmedItem, QStringLiteral("Error updating item master"),
                   QStringLiteral("the update matched no row of U4ITMMR (the item was "
                                  "deleted since the table was read)"));
        }
    } catch (const Error& e) {
        if (endsRun(e)) throw;
        refuse("U4ITMMR", trimmedItem, QStringLiteral("Error updating item master"), e.text());
    } catch (const std::exception& e) {
        refuse("U4ITMMR", trimmedItem, QStringLiteral("Error updating item master"),
               QString::fromLocal8Bit(e.what()));
    }
}

HazardUpdate::Outcome HazardUpdate::writeHazardRow(const QString& trimmedItem, int keyWidth,
                                                   const Derived& d)
{
    const Layout& l = layout();
    MemoryView& hazard = m_session.hazardView;
    ChangeReport* changes = m_session.changeReport;
    const std::array<QString, 3>& lines = d.lines;
    const QString& placard = d.placard;
    try {
        const QVariantList key{padToWidth(trimmedItem, keyWidth)};
        const bool exists = hazard.findKey(key);
        // The full text on the third line's report line of a text that did not fit.
        const QString cutText = d.cut ? d.text : QString();
        // What the row would hold afterwards, column by column.
        struct Column {
            const QString* name;
            QString value;
            int col = -1; // in the view's result
        };
        QVarLengthArray<Column, 4> columns{{&HazardColumns[1], lines[0], l.hazardCols[0]},
                                           {&HazardColumns[2], lines[1], l.hazardCols[1]},
                                           {&HazardColumns[3], lines[2], l.hazardCols[2]}};
        // A blank placard keeps the class ("None Offered"), but a product
        // that is not regulated has none.
        if (exists && !d.trimmedPlacard.isEmpty())
            columns.push_back({&HazardColumns[4], d.trimmedPlacard, l.hazardCols[3]});
        else if (exists && d.notRegulated)
            columns.push_back({&HazardColumns[4], QString(), l.hazardCols[3]});
        if (exists) {
            bool same = true;
            for (const Column& c : columns)
                same = same && hazard.currentHolds(c.col, c.value);
            // Already as it would be written: reached, not written. A row
            // not written gets no note (the summary still names the cut).
            if (same) return Outcome::Unchanged;
        }
        QString sql;
        sql.reserve(400);
        if (exists) {
            sql += QLatin1String("Update ");
            sql += l.hazardName;
            sql += QLatin1String(" SET HZDS1 = ");
            appendSqlQuoted(sql, lines[0]);
            sql += QLatin1String(", HZDS2 = ");
            appendSqlQuoted(sql, lines[1]);
            sql += QLatin1String(", HZDS3 = ");
            appendSqlQuoted(sql, lines[2]);
            if (columns.size() > 3) {
                sql += QLatin1String(", HZCLAS = ");
                appendSqlQuoted(sql, columns[3].value.isEmpty() ? QStringLiteral(" ")
                                                                : columns[3].value);
            }
            sql += QLatin1String(" Where HZPROD = ");
            appendSqlQuoted(sql, trimmedItem);
        } else {
            sql += QLatin1String("INSERT INTO ");
            sql += l.hazardName;
            sql += QLatin1String(" (HZPROD, HZDS1, HZDS2, HZDS3, HZCLAS, HZFACT, HZCRPD) VALUES(");
            for (const QString* value : {&trimmedItem, &lines[0], &lines[1], &lines[2], &placard}) {
                appendSqlQuoted(sql, *value);
                sql += QLatin1String(", ");
            }
            sql += QLatin1String("0.0, ' ')");
        }
        // The old values, as the row in the view holds them until its
        // fields are set below (a view for a character value: no copy).
        QString holders[4];
        QStringView before[4];
        if (exists)
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (columns[i].col >= 0) {
                    before[i] = hazard.table()->displayView(hazard.currentRow(), columns[i].col,
                                                            &holders[i]);
                } else {
                    holders[i] = hazard.text(*columns[i].name);
                    before[i] = holders[i];
                }
            }
        const qint64 changed = m_session.connection.execute(sql);
        if (changed == 0) {
            refuse("U4ITHZD", trimmedItem, QStringLiteral("error updating item hazard file"),
                   QStringLiteral("the update matched no row of U4ITHZD (the row was deleted "
                                  "since the table was read)"));
            return Outcome::Failed;
        }
        m_counters.hazardFileWritten = true;
        if (!exists) {
            showInsertedRow(trimmedItem, lines, placard);
            if (changes) {
                const QStringView added[] = {trimmedItem, lines[0], lines[1],     lines[2],
                                             placard,     u"0.0",   QStringView()};
                for (int i = 0; i < 7; ++i)
                    changes->recordAdded(HazardTable, trimmedItem, HazardColumns[i], added[i],
                                         i == 3 ? QStringView(cutText) : QStringView());
            }
            ++m_counters.hazardAdded;
            return Outcome::Added;
        }
        // The view holds what the host now holds: a later write of the
        // same item in this run compares with it.
        // Every line first: the old values are views into the row.
        if (changes)
            for (qsizetype i = 0; i < columns.size(); ++i)
                changes->recordChanged(HazardTable, trimmedItem, *columns[i].name, before[i],
                                       columns[i].value,
                                       i == 2 ? QStringView(cutText) : QStringView());
        // The row found above is still the current one: the write moved nothing.
        for (const Column& c : columns)
            hazard.setCurrentField(c.col, c.value);
        ++m_counters.hazardUpdated;
        return Outcome::Updated;
    } catch (const Error& e) {
        if (endsRun(e)) throw;
        refuse("U4ITHZD", trimmedItem, QStringLiteral("error updating item hazard file"), e.text());
        return Outcome::Failed;
    } catch (const std::exception& e) {
        refuse("U4ITHZD", trimmedItem, QStringLiteral("error updating item hazard file"),
               QString::fromLocal8Bit(e.what()));
        return Outcome::Failed;
    }
}

void HazardUpdate::showInsertedRow(const QString& trimmedItem, const std::array<QString, 3>& lines,
                                   const QString& placard)
{
    MemoryView& hazard = m_session.hazardView;
    // The view gets the row as the host now holds it. The first insert of a
    // run is read back, for the host's defaults of the columns not named;
    // later ones are that row with their own values: one read per run, not
    // one per insert.
    if (m_insertedRow) {
        if (!m_rowToInsert)
            m_rowToInsert = insertedRowModel(
                *m_insertedRow, {"HZPROD", "HZDS1", "HZDS2", "HZDS3", "HZCLAS"}, &m_namedColumns);
        // Each value padded to its column as the host pads (each fits: the
        // item was checked, the lines are 60 wide, the placard cut to its
        // column).
        const QString* values[] = {&trimmedItem, &lines[0], &lines[1], &lines[2], &placard};
        for (size_t i = 0; i < m_namedColumns.size(); ++i)
            if (m_namedColumns[i] >= 0) m_rowToInsert->setValue(0, m_namedColumns[i], *values[i]);
        hazard.mergeRows(*m_rowToInsert, {QStringLiteral("HZPROD")});
    } else {
        const auto row =
            hazard.source().fetchWhere(QStringLiteral("HZPROD = ") + sqlQuote(trimmedItem));
        hazard.mergeRows(*row, {QStringLiteral("HZPROD")});
        if (row->rowCount() == 1) m_insertedRow = row;
    }
    hazard.findNearest({trimmedItem});
}

} // namespace zelvaro
