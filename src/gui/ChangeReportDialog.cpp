/*
 * Shows a change report's lines in a sortable, filterable table dialog. ChangeTableModel copies
 * the changes and derives each cell as it is drawn. ChangeFilter sits between it and the view,
 * dropping notes unless asked for and lines that lack the case-folded find text. The find box and
 * the notes check box drive the filter directly, the view sorts through the proxy, and an Open
 * button hands the CSV path to the desktop's default application.
 */
#include "gui/ChangeReportDialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zelvaro {

namespace {

// Columns is the count, sizing the titles and widths arrays, so a new column goes before it with a
// title and a width added.
enum Column { Table, Key, KeyName, Field, Kind, Old, New, Columns };

// A key's parts: the item or product ID, then the product (its name on the
// DOT table, its ID on the cross reference); one part for a lone item.
QString keyPart(const QString& key, int part)
{
    // Splits at the first semicolon only: A1;Paint;x gives A1 and Paint;x, and a key with none
    // gives itself as part 0 and an empty part 1.
    const qsizetype semicolon = key.indexOf(QLatin1Char(';'));
    if (semicolon < 0) return part == 0 ? key : QString();
    return part == 0 ? key.left(semicolon) : key.mid(semicolon + 1);
}

// The report's lines as rows, read from the lines themselves as they are
// drawn: a plan of tens of thousands of lines opens at once.
class ChangeTableModel : public QAbstractTableModel {
public:
    // Holds its own copy of the changes, so the caller's vector need not outlive the dialog.
    ChangeTableModel(const std::vector<ChangeReport::Change>& changes, QObject* parent)
        : QAbstractTableModel(parent), m_changes(changes)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_changes.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[Columns] = {
            "Table", "Item or product ID", "Product", "Field", "Change", "Old", "New"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < Columns)
            return QString::fromLatin1(titles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and tool tip roles carry text; every other role is empty.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
        const ChangeReport::Change& c = m_changes[size_t(index.row())];
        const bool tip = role == Qt::ToolTipRole;
        switch (index.column()) {
        case Table:
            // The tool tip shows the table's raw name, the cell its words; the field column does
            // the same below.
            return tip ? c.table : ChangeReport::tableWords(c.table);
        case Key:
            return keyPart(c.key, 0);
        case KeyName:
            return keyPart(c.key, 1);
        case Field:
            return tip ? c.column : ChangeReport::columnWords(c.table, c.column);
        case Kind:
            // A note reads text cut; every other kind takes its name from the report.
            return c.kind == ChangeReport::Kind::Note ? QStringLiteral("text cut")
                                                      : ChangeReport::kindName(c.kind);
        case Old:
            return c.oldValue;
        case New:
            // Only the tool tip of a row with cut text adds the whole DOT text after the new
            // value.
            if (tip && !c.cut.isEmpty())
                return c.newValue +
                       QStringLiteral("\n\nThe whole DOT text, cut to three lines:\n") + c.cut;
            return c.newValue;
        default:
            return {};
        }
    }

    // Whether a line holds the case-folded text anywhere it shows (words
    // and host names alike). Each line's text is folded once, at the first
    // find, so every key typed after costs one search per line.
    bool lineHolds(int row, const QString& folded) const
    {
        // The cache is built for all rows on the first search; the copied changes never change
        // afterwards, so it never goes stale.
        if (m_folded.empty()) {
            m_folded.reserve(m_changes.size());
            // The unit separator between fields keeps a find text from matching across the joint
            // of two fields unless it contains that character itself.
            const QChar sep = QLatin1Char('\x1f');
            for (const ChangeReport::Change& c : m_changes)
                m_folded.push_back(
                    (ChangeReport::tableWords(c.table) + sep + c.table + sep + c.key + sep +
                     ChangeReport::columnWords(c.table, c.column) + sep + c.column + sep +
                     data(index(int(m_folded.size()), Kind), Qt::DisplayRole).toString() + sep +
                     c.oldValue + sep + c.newValue)
                        .toCaseFolded());
        }
        // row is a source row, as the filter passes it.
        return m_folded[size_t(row)].contains(folded);
    }
    bool isNote(int row) const { return m_changes[size_t(row)].kind == ChangeReport::Kind::Note; }

private:
    std::vector<ChangeReport::Change> m_changes;
    mutable std::vector<QString> m_folded;
};

class ChangeFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void find(const QString& text)
    {
        // Folding the find text here and each line in lineHolds makes the search case-insensitive;
        // an empty text lets every row through that the notes setting allows.
        m_folded = text.toCaseFolded();
        // One layout change: a filter's removals, range by range, would
        // cost seconds in a plan of 100,000 lines.
        invalidate();
    }
    void showNotes(bool on)
    {
        m_notes = on;
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const auto* model = static_cast<const ChangeTableModel*>(sourceModel());
        // Hidden notes are dropped before any text is searched.
        if (!m_notes && model->isNote(row)) return false;
        return m_folded.isEmpty() || model->lineHolds(row, m_folded);
    }

private:
    QString m_folded;
    bool m_notes = false; // notes change nothing: apart, on request
};

} // namespace

ChangeReportDialog::ChangeReportDialog(const QString& title,
                                       const std::vector<ChangeReport::Change>& changes,
                                       const QString& csvPath, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeReportDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("ChangeTitle"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(heading);
    m_counts = new QLabel(ChangeReport::countsText(changes), this);
    m_counts->setObjectName(QStringLiteral("ChangeCounts"));
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_counts);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Find:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("ChangeFilter"));
    m_filter->setPlaceholderText(QStringLiteral("item, product or table"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    // Notes (a cut DOT text on a row written) are no changes: shown on request.
    const auto notes = std::count_if(changes.begin(), changes.end(), [](const auto& c) {
        return c.kind == ChangeReport::Kind::Note;
    });
    m_notes = new QCheckBox(QStringLiteral("Show &notes (%1)").arg(notes), this);
    m_notes->setObjectName(QStringLiteral("ShowNotes"));
    m_notes->setToolTip(QStringLiteral("Notes change nothing: they name a row written whose DOT "
                                       "text was cut to the three hazard lines."));
    // With no notes in the report the check box stays disabled and notes stay hidden.
    m_notes->setEnabled(notes > 0);
    filterRow->addWidget(m_notes);
    layout->addLayout(filterRow);

    auto* model = new ChangeTableModel(changes, this);
    auto* filter = new ChangeFilter(this);
    filter->setSourceModel(model);
    m_proxy = filter;
    // Each keystroke refilters at once through find().
    connect(m_filter, &QLineEdit::textChanged, filter,
            [filter](const QString& text) { filter->find(text); });
    connect(m_notes, &QCheckBox::toggled, filter, [filter](bool on) { filter->showNotes(on); });

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ChangeTable"));
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1,
                          Qt::AscendingOrder); // in the report's order until a heading is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    // Row height is the font's height plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setAccessibleName(title);
    // Readable widths: old and new side by side, long texts elided; old
    // and new share what the window has beyond the other columns.
    const int ch = fontMetrics().averageCharWidth();
    // Widths in average character widths: with a 7-pixel character, Old and New each start at 280
    // pixels before they stretch.
    const int widths[Columns] = {13 * ch, 14 * ch, 24 * ch, 16 * ch, 11 * ch, 40 * ch, 40 * ch};
    for (int c = 0; c < Columns; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Only Old and New stretch, so a wider window gives its extra space to them alone.
    for (int c : {Old, New})
        m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* open =
        buttons->addButton(QStringLiteral("&Open in spreadsheet"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("OpenCsvButton"));
    open->setToolTip(QFileInfo(csvPath).fileName());
    // Enabled only when a path is given and names an existing regular file at the time the dialog
    // is built.
    open->setEnabled(!csvPath.isEmpty() && QFileInfo(csvPath).isFile());
    connect(open, &QPushButton::clicked, this,
            [csvPath] { QDesktopServices::openUrl(QUrl::fromLocalFile(csvPath)); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The columns sum to 158 characters; the 60 extra pixels allow for the frame and margins, and
    // the width is capped at 1240 pixels.
    int width = 60;
    for (int w : widths)
        width += w;
    resize(qMin(width, 1240), 600);
    // The find box takes focus, so typing filters at once.
    m_filter->setFocus();
}

int ChangeReportDialog::shownRows() const
{
    // Counts the rows that pass the filter, so the total follows the find text and the notes
    // setting.
    return m_proxy->rowCount();
}

} // namespace zelvaro
