/*
 * Implements the Prompter interface with modal Qt dialogs parented to m_parent. Plain messages and
 * failures go through show(), which picks a standard message box or, for long text, a fixed-size
 * read-only scrolling dialog. Questions are Yes/No boxes, and error reports reuse one lazily
 * created ErrorInfoDialog. showTable builds a read-only table dialog that can return a chosen row.
 * Change lists and run summaries go to their own dialog classes, and a summary without rows falls
 * back to message().
 */
#include "gui/QtPrompter.h"

#include "gui/ChangeReportDialog.h"
#include "gui/ErrorInfoDialog.h"
#include "gui/RunSummaryDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelvaro {

namespace {

// The application's title, the caption of every message box. Not Qt's
// display name: on X11 that is appended to every window's title.
const QString MessageTitle = QStringLiteral("Zelvaro hazmat interface");

// A message box grows with its text and can outgrow the screen (a summary
// can name thousands of items): long texts are shown, unchanged, in a
// scrolling box of a fixed size instead.
bool tooLongForABox(const QString& text)
{
    // Either limit alone is enough: 1,000 characters over 31 lines, or 1,600 characters on one
    // line, both go to the scrolling dialog.
    return text.size() > 1500 || text.count(QLatin1Char('\n')) > 30;
}

// The dialog lives on the stack; its layout, text view and buttons are its children and are
// destroyed with it when exec() returns.
void showLong(QWidget* parent, const QString& text)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(MessageTitle);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setObjectName(QStringLiteral("MessageText"));
    view->setReadOnly(true);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // A fixed size, so a long text scrolls inside the view instead of the window growing past the
    // screen.
    dialog.resize(560, 420);
    dialog.exec();
}

void show(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (tooLongForABox(text)) {
        showLong(parent, text);
        return;
    }
    QMessageBox box(icon, MessageTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void QtPrompter::message(const QString& text)
{
    show(m_parent, QMessageBox::NoIcon, text);
}

void QtPrompter::failure(const QString& text)
{
    show(m_parent, QMessageBox::Warning, text);
}

bool QtPrompter::confirm(const QString& text, bool yesIsDefault)
{
    // The default button follows yesIsDefault, so Enter answers No when it is false; any answer
    // other than Yes gives false.
    return QMessageBox::question(m_parent, MessageTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 yesIsDefault ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtPrompter::report(const ErrorReport& report)
{
    // Created on the first report and kept in m_errorInfo for every later one, parented to
    // whatever m_parent was at that moment.
    if (!m_errorInfo) m_errorInfo = new ErrorInfoDialog(m_parent);
    m_errorInfo->fill(report);
    // Pops one level of override cursor, so the dialog is not shown under a busy cursor set by a
    // long operation.
    QGuiApplication::restoreOverrideCursor();
    m_errorInfo->exec();
}

// Returns the row the user opened by button or double click, or -1 when the dialog closes any
// other way; with an empty openCaption it is always -1.
int QtPrompter::showTable(const QString& title, const QStringList& headers,
                          const std::vector<QStringList>& rows, const QString& openCaption)
{
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("TableDialog"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(int(rows.size()), int(headers.size()), &dialog);
    table->setObjectName(QStringLiteral("TableView"));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int r = 0; r < int(rows.size()); ++r) {
        // A short row leaves its trailing cells empty, and entries beyond the header count are
        // dropped.
        for (int c = 0; c < int(headers.size()) && c < rows[size_t(r)].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[size_t(r)][c]);
            bool number = false;
            // Cells that parse as a whole integer, such as "42" or "-7", are right-aligned; "4.2"
            // or an empty cell stay left-aligned.
            item->text().toLongLong(&number);
            if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    int chosen = -1;
    if (!openCaption.isEmpty()) {
        QPushButton* open = buttons->addButton(openCaption, QDialogButtonBox::ActionRole);
        open->setObjectName(QStringLiteral("OpenRowButton"));
        // Starts disabled and then follows the current cell, so it is off while no row is current.
        open->setEnabled(false);
        QObject::connect(table, &QTableWidget::currentCellChanged, open,
                         [open](int row) { open->setEnabled(row >= 0); });
        // Pointers to the stack dialog and to chosen are captured; the connections that use them
        // have the dialog or its children as context, so they end when the dialog is destroyed at
        // return.
        QDialog* const shown = &dialog;
        int* const result = &chosen;
        const auto choose = [shown, result](int row) {
            // A press with no current row (-1) is ignored, and the dialog stays open.
            if (row < 0) return;
            *result = row;
            shown->accept();
        };
        QObject::connect(open, &QPushButton::clicked, &dialog,
                         [choose, table] { choose(table->currentRow()); });
        QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog,
                         [choose](int row) { choose(row); });
    }
    layout->addWidget(buttons);
    // Wide enough for every column where the screen allows.
    int width = table->verticalScrollBar()->sizeHint().width() + 4 * table->frameWidth() + 40;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    // Without a parent the primary screen is used; with no screen at all the width stays uncapped.
    const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
    if (screen) width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    dialog.resize(qMax(width, 480), 420);
    dialog.exec();
    return chosen;
}

void QtPrompter::showChanges(const QString& title, const std::vector<ChangeReport::Change>& changes,
                             const QString& csvPath)
{
    ChangeReportDialog dialog(title, changes, csvPath, m_parent);
    dialog.exec();
}

void QtPrompter::showSummary(const QString& text, const std::vector<SummaryRow>& rows)
{
    // A summary naming nothing is the designed message box.
    if (rows.empty()) {
        message(text);
        return;
    }
    // Otherwise the counts and rows go to the sortable table dialog.
    RunSummaryDialog dialog(text, rows, m_parent);
    dialog.exec();
}

} // namespace zelvaro
