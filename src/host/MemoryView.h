#pragma once

#include "host/ResultTable.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace zelvaro {

class HostQuery;

// The in-memory copy (core logic, no widget) of a server query's whole result, kept in the order
// of its index fields, with a current row and an optional filter. Grids,
// navigators and data-bound controls follow it through its signals.
// Two copies may share one query in different orders.
class MemoryView : public QObject {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const ResultTable&, int row)>;

    MemoryView(QString name, HostQuery& source, QStringList indexFields, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    HostQuery& source() const { return m_source; }

    // Takes the query's result (running the query first when it is not
    // active) and stands on the first row. Throws HostError.
    void open();
    void close();
    bool isOpen() const { return m_table != nullptr; }
    // Runs the query again and stands on the same row (by its key) or, when
    // it is gone, on the nearest one; order, filter and titles stay. Without
    // `runQuery` the query's result is taken as it stands (a second view
    // over a query just run).
    void refresh(bool runQuery = true);

    void setIndexFields(const QStringList& fields);
    const QStringList& indexFields() const { return m_indexFields; }

    int recordCount() const { return int(m_visible.size()); }
    int currentIndex() const { return m_current; }
    // The row of the underlying table at a visible position.
    int rowAt(int index) const { return m_visible[index]; }
    int currentRow() const { return m_current >= 0 ? m_visible[m_current] : -1; }
    bool setCurrentIndex(int index);
    void first();
    void prior();
    // Moves forward; at the last row it sets eof() and stays.
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool hasCurrent() const { return m_current >= 0; }

    // Exact lookup on the first values.size() index fields; the row found
    // becomes current. Character values compare as the host does (trailing
    // blanks do not count).
    bool findKey(const QVariantList& values);
    // Writes one field of the row with this key (the view's index key) in
    // place, as the host now holds it, without moving the current row;
    // other views over the same result see it too (announce it to them with
    // announceValuesChanged). False when no row has the key.
    bool setFieldOfKey(const QVariantList& key, const QString& field, const QVariant& value);
    bool setFieldOfKey(const QVariantList& key, int col, const QVariant& value);
    // The same for the current row (false without one), and for a row of
    // the view's result (a row the caller found), without a search.
    bool setCurrentField(int col, QStringView value);
    bool setFieldOfRow(int row, int col, QStringView value);
    // The text of one field of the row with this key (the view's index
    // key), without moving the current row; false when no row has the key.
    bool textOfKey(const QVariantList& key, const QString& field, QString* text) const;
    // The table row of the row with this key (the view's index key); -1
    // when no row has it.
    int rowOfKey(const QVariantList& key) const;
    // Whether the current row's field holds what `value` would store, as
    // the host compares (ResultTable::sameAsStored); false without a row.
    bool currentHolds(const QString& field, const QString& value) const;
    bool currentHolds(int col, QStringView value) const
    {
        return hasCurrent() && col >= 0 && m_table->sameAsStored(currentRow(), col, value);
    }
    // Values of rows changed in place: grids and fields show them again.
    void announceValuesChanged();
    // While held (a run writing row after row), changed values and moves
    // of the current row are not announced one by one: grids and fields
    // hear of them once, on release. Opening and refreshing (with the row
    // they stand on), resets and inserted rows are announced as ever.
    void holdSignals(bool hold);
    // The first row whose key is not below the values becomes current (the
    // last row when none is).
    void findNearest(const QVariantList& values);

    int fieldCount() const;
    int fieldIndex(const QString& name) const;
    const FieldDef& field(int position) const;
    int fieldWidth(int position) const { return field(position).width; }
    int fieldWidth(const QString& name) const;
    // Values of the current row; empty when there is none.
    QVariant value(const QString& fieldName) const;
    QString text(const QString& fieldName) const;
    // The current row's character field `col` as a view into the result,
    // valid until its rows change; empty without a current row.
    QStringView currentTextView(int col) const
    {
        const int row = currentRow();
        return row < 0 ? QStringView() : m_table->textView(row, col);
    }

    // `rows`, when given: what the predicate says of the rows of the view's
    // result now, a byte a row, read instead of asking it row by row (rows
    // merged since, and the rows of a result read again, are asked).
    void setFilter(const QString& text, Predicate predicate,
                   std::shared_ptr<const std::vector<char>> rows = {});
    const QString& filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    std::shared_ptr<const ResultTable> table() const { return m_table; }

    // Brings rows fetched from the host into the copy: a row whose key
    // fields match an existing row replaces it, any other is inserted in
    // order. The first merged row becomes current.
    void mergeRows(const ResultTable& rows, const QStringList& keyFields);

Q_SIGNALS:
    // The view was (re)opened: grids show field names as titles again.
    void opened();
    void currentChanged();
    // The whole content or its order changed.
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowChanged(int index);
    void valuesChanged();

private:
    // Set just before a row is made current after the rows changed, so that
    // the change is signalled even when no row is current before or after.
    static constexpr int ForcedChange = -2;
    int compareRowToKey(int row, const QVariantList& values) const;
    // The first visible position whose key is not below the values.
    int lowerBound(const QVariantList& values) const;
    // <0, 0 or >0: rows a and b by the first `fields` index fields.
    int compareLead(int a, int b, size_t fields) const;
    bool rowLess(int a, int b) const;
    void resolveIndex();
    void rebuild();
    void sortVisible();
    // m_order, sorted by the first `shared` index fields, put in the whole
    // index's order; false (m_order then partly sorted) when it was not
    // sorted by them.
    bool refineOrder(size_t shared);
    void setCurrent(int index);

    QString m_name;
    HostQuery& m_source;
    QStringList m_indexFields;
    std::vector<int> m_indexCols;
    std::shared_ptr<const ResultTable> m_table;
    std::shared_ptr<ResultTable> m_owned; // set once rows were merged into a private copy
    std::vector<int> m_visible;
    std::vector<int> m_order; // every row of the table in index order
    bool m_orderValid = false;
    bool m_orderInVisible = false; // m_order is stale: every row is visible, in order
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    QString m_filterText;
    Predicate m_filter;
    std::shared_ptr<const std::vector<char>> m_filterRows;
    quint64 m_filterRowsOf = 0; // the serial of the result they are of
    bool m_filtered = false;
    mutable int m_lastLowerBound = -1; // the last lowerBound's answer
    // How mergeRows last matched a result's columns to the view's.
    struct MergeLayout {
        const ResultTable* rows = nullptr;
        quint64 rowsSerial = 0;
        quint64 ownSerial = 0;
        QStringList keyFields;
        std::vector<int> keyCols, srcKeyCols, mapCols;
    } m_mergeLayout;
    bool m_held = false;
    bool m_opening = false;     // open() or refresh() at work: announced as ever
    bool m_heldValues = false;  // values changed while held
    bool m_heldCurrent = false; // the current row moved while held
};

} // namespace zelvaro
