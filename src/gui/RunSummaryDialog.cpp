/*
 * Builds the end-of-run summary dialog. It shows the counts part of the summary text in a
 * selectable label, then a read-only, sortable two-column table with what and reason per row. A
 * Copy button puts the counts and the tab-separated rows on the clipboard. countsPart cuts the
 * text at the first "Items not updated " heading, because those lists are what the table shows,
 * and tableText formats the rows for the clipboard.
 */
#include "gui/RunSummaryDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zelvaro {

namespace {

// The designed text up to its lists: the counts (the lists are the table).
QString countsPart(const QString& text)
{
    // Example: "12 updated\n\nItems not updated ..." gives "12 updated"; text without the phrase
    // is returned whole and untrimmed.
    const qsizetype lists = text.indexOf(QLatin1String("Items not updated "));
    return lists < 0 ? text : text.left(lists).trimmed();
}

} // namespace

QString RunSummaryDialog::tableText(const std::vector<Prompter::SummaryRow>& rows)
{
    QString out;
    for (const Prompter::SummaryRow& r : rows)
        out += r.what + QLatin1Char('\t') + r.reason + QLatin1Char('\n');
    return out;
}

RunSummaryDialog::RunSummaryDialog(const QString& text,
                                   const std::vector<Prompter::SummaryRow>& rows, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RunSummaryDialog"));
    setWindowTitle(QStringLiteral("Zelvaro hazmat interface"));
    auto* layout = new QVBoxLayout(this);
    auto* counts = new QLabel(countsPart(text), this);
    counts->setObjectName(QStringLiteral("SummaryText"));
    counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(counts);

    auto* model = new QStandardItemModel(int(rows.size()), 2, this);
    model->setHorizontalHeaderLabels({QStringLiteral("Item or product"), QStringLiteral("Why")});
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < 2; ++c) {
            const QString value = c == 0 ? rows[size_t(r)].what : rows[size_t(r)].reason;
            auto* item = new QStandardItem(value);
            item->setEditable(false);
            // The tooltip repeats the full value, because word wrap is off and the column width
            // can cut a long cell.
            item->setToolTip(value);
            model->setItem(r, c, item);
        }
    }
    auto* table = new QTableView(this);
    table->setObjectName(QStringLiteral("SummaryTable"));
    table->setModel(model);
    table->setSortingEnabled(true);
    // Column -1 shows no sort indicator, so the rows keep the given order until a header is
    // clicked.
    table->sortByColumn(-1, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The names whole (products run to 45 characters), up to a cap.
    int names = fontMetrics().horizontalAdvance(QStringLiteral("Item or product"));
    // Only the first 500 names are measured. The width is capped at 56 average characters: with a
    // 7 px average, a 315 px name gives 329 px, under the 392 px cap.
    for (size_t r = 0; r < rows.size() && r < 500; ++r)
        names = qMax(names, fontMetrics().horizontalAdvance(rows[r].what));
    table->setColumnWidth(0, qMin(names + 2 * fontMetrics().averageCharWidth(),
                                  fontMetrics().averageCharWidth() * 56));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAccessibleName(QStringLiteral("Items and products named by the run"));
    // With no rows the table is hidden, Copy is disabled and the dialog opens at the smaller 420
    // by 220 size.
    table->setVisible(!rows.empty());
    layout->addWidget(table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    auto* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopySummaryButton"));
    copy->setEnabled(!rows.empty());
    // Built once here, so Copy always gives the rows in their given order, whatever sort the table
    // shows.
    const QString all = countsPart(text) + QStringLiteral("\n\n") + tableText(rows);
    connect(copy, &QPushButton::clicked, this, [all] { QApplication::clipboard()->setText(all); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(rows.empty() ? 420 : 900, rows.empty() ? 220 : 560);
}

} // namespace zelvaro
