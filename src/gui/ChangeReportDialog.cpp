#include "gui/ChangeReportDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace zelvaro {

namespace {

enum Column { Table, Key, Field, Kind, Old, New, Columns };

QStandardItem* cell(const QString& text, const QString& tip = QString())
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setToolTip(tip.isEmpty() ? text : tip);
    return item;
}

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
    layout->addLayout(filterRow);

    auto* model = new QStandardItemModel(0, Columns, this);
    model->setHorizontalHeaderLabels({QStringLiteral("Table"), QStringLiteral("Item or product"),
                                      QStringLiteral("Field"), QStringLiteral("Change"),
                                      QStringLiteral("Old"), QStringLiteral("New")});
    for (const ChangeReport::Change& c : changes) {
        QList<QStandardItem*> row;
        row << cell(ChangeReport::tableWords(c.table), c.table);
        row << cell(c.key);
        row << cell(ChangeReport::columnWords(c.table, c.column), c.column);
        row << cell(c.kind == ChangeReport::Kind::Note ? QStringLiteral("text cut")
                                                       : ChangeReport::kindName(c.kind));
        row << cell(c.oldValue);
        row << cell(c.newValue, c.cut.isEmpty() ? c.newValue
                                                : c.newValue +
                                                      QStringLiteral("\n\nThe whole DOT text, cut "
                                                                     "to three lines:\n") +
                                                      c.cut);
        model->appendRow(row);
    }
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(-1); // any column: item, product, table, field
    connect(m_filter, &QLineEdit::textChanged, m_proxy,
            [this](const QString& text) { m_proxy->setFilterFixedString(text); });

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
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setAccessibleName(title);
    // Readable widths: old and new side by side, long texts elided.
    const int ch = fontMetrics().averageCharWidth();
    const int widths[Columns] = {14 * ch, 26 * ch, 16 * ch, 9 * ch, 34 * ch, 34 * ch};
    for (int c = 0; c < Columns; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* open =
        buttons->addButton(QStringLiteral("&Open in spreadsheet"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("OpenCsvButton"));
    open->setToolTip(QFileInfo(csvPath).fileName());
    open->setEnabled(!csvPath.isEmpty() && QFileInfo(csvPath).isFile());
    connect(open, &QPushButton::clicked, this,
            [csvPath] { QDesktopServices::openUrl(QUrl::fromLocalFile(csvPath)); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    int width = 60;
    for (int w : widths)
        width += w;
    resize(qMin(width, 1240), 560);
    m_filter->setFocus();
}

int ChangeReportDialog::shownRows() const
{
    return m_proxy->rowCount();
}

} // namespace zelvaro
