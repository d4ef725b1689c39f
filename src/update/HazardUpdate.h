#pragma once

#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace zelvaro {

class HostTables;
class ResultTable;
class Prompter;

// Counters and flags of the update run that the window keeps.
struct UpdateCounters {
    bool hazardFileWritten = false; // the hazard file was written since the views were opened
    int dotUpdated = 0;
    int hazardAdded = 0;
    int hazardUpdated = 0;
};

// Brings one item up to date with its product's label data: the EPA number
// into the item master, the DOT text (as three hazard lines) and the placard
// into the hazard file. A row is written only when what it holds differs
// from what would be written (as Db2 compares: trailing blanks do not count,
// NULL is not blank), and what changed goes to the run's change report. A
// DOT text that is blank writes nothing at all: the item keeps its lines
// and EPA number. A write that changes no row (deleted since it was read)
// is a failed write. Every failure is reported here.
class HazardUpdate {
public:
    HazardUpdate(HostTables& session, UpdateCounters& counters, Prompter& prompter);
    ~HazardUpdate();

    enum class Outcome {
        Added,      // a hazard row was inserted
        Updated,    // the item's hazard row was changed
        Unchanged,  // the hazard row already held the values: nothing sent
        Failed,     // the host refused or changed no row; the failure was shown
        DoesNotFit, // the item number is wider than the hazard file's key: nothing written
        NoDotText   // the DOT text is blank: nothing written
    };

    // The EPA number into the item master, the DOT text (without its
    // trailing blanks) as three hazard lines and the placard (cut to the
    // hazard field's width) into the hazard file. A blank placard keeps the
    // hazard class, except for a text that says the product is not
    // regulated: then the class is written blank. A lock time-out (SQL0913)
    // or a scratch copy's failure is not shown here: it escapes as HostError
    // and ends the run.
    // `itemRow`, when known: the item's row in the item master view's
    // result as it stands (-1: the view holds no such item), found by the
    // caller for many items at once; else the view is searched.
    static constexpr int ItemRowUnknown = -2;
    Outcome apply(const QString& item, const QString& haztxt, const QString& epa,
                  const QString& mfct, const QString& plac, int itemRow = ItemRowUnknown);

    // The three 60-character hazard lines of a DOT text (its line breaks
    // as blanks, so text stored before that rule splits as it does now).
    // `cut` tells whether text was left over after the third line.
    static std::array<QString, 3> splitHazardText(const QString& text, bool* cut = nullptr);
    // A DOT text saying the product is not regulated for transport
    // ("NON-REGULATED …", "NOT REGULATED …", any case).
    static bool saysNotRegulated(const QString& text);

    // Whether the text of the last apply did not fit its three lines.
    bool lastTextCut() const { return m_lastCut; }
    // Why the last apply failed (the host's text), for the run's summary.
    const QString& lastFailure() const { return m_lastFailure; }
    // Rows whose write the host refused or that changed nothing, each
    // counted once ("U4ITMMR;item", "U4ITHZD;item").
    int refusedCount() const { return int(m_refused.size()); }

private:
    // Names, columns and widths of the two tables as their views hold
    // them, worked out once for the results they were worked out for (a
    // width of -1: the view has no such column, or is closed).
    struct Layout {
        const ResultTable* hazardTable = nullptr;
        const ResultTable* itemTable = nullptr;
        QString library;
        QString hazardName; // qualified
        QString itemName;
        int hazardKeyWidth = -1;
        int classWidth = -1;
        std::array<int, 4> hazardCols{-1, -1, -1, -1}; // HZDS1, HZDS2, HZDS3, HZCLAS
        int itemKeyWidth = -1;
        int itemEpaWidth = -1;
        int itemEpaCol = -1;
    };
    const Layout& layout();
    // What apply makes of a product's values, the same for each of its
    // items (they come one after another): worked out once a product.
    struct Derived {
        QString haztxt, plac; // the values it was worked out from
        int placardWidth = -1;
        QString text; // without line breaks and trailing blanks
        bool blank = true;
        std::array<QString, 3> lines;
        bool cut = false;
        QString placard;
        QString trimmedPlacard;
        bool notRegulated = false;
    };
    const Derived& derive(const QString& haztxt, const QString& plac, int placardWidth);
    // apply's two writes, each with its old values, statement and record:
    // the item master's EPA number (a failure refuses the item and goes on),
    // then the item's hazard row.
    void writeItemEpa(const QString& trimmedItem, const QString& epa, int itemRow);
    Outcome writeHazardRow(const QString& trimmedItem, int keyWidth, const Derived& d);
    // An inserted hazard row put into the view as the host holds it.
    void showInsertedRow(const QString& trimmedItem, const std::array<QString, 3>& lines,
                         const QString& placard);
    void refuse(const char* table, const QString& item, const QString& message, const QString& why);

    HostTables& m_session;
    UpdateCounters& m_counters;
    Prompter& m_prompter;
    QSet<QString> m_refused;
    // The first hazard row this run inserted, as the host holds it: the
    // columns an insert does not name are taken from it for the later ones
    // (the ERP's are constant defaults, blank or 0; a site column set per
    // row by the host, a time stamp, would show the first row's value in
    // the view until the table is read again).
    std::shared_ptr<const ResultTable> m_insertedRow;
    // That row as the next insert puts it into the view (its named columns
    // at m_namedColumns: HZPROD, HZDS1, HZDS2, HZDS3, HZCLAS).
    std::unique_ptr<ResultTable> m_rowToInsert;
    std::vector<int> m_namedColumns;
    Layout m_layout;
    Derived m_derived;
    bool m_hasDerived = false;
    bool m_lastCut = false;
    QString m_lastFailure;
};

} // namespace zelvaro
