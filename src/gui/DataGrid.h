#pragma once

#include <QHash>
#include <QTableView>

namespace zelvaro {

class MemoryView;
class MemoryViewModel;

// A read-only grid on a memory view with whole-row selection: the selected
// row follows the view's current row and the other way round. Columns are
// sized once (host field, content, title) and keep their widths, by field,
// when the view is closed and reopened. Tab leaves the grid (arrows move
// inside it), so the keyboard never changes the current row by walking past.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    void setView(MemoryView* view);
    MemoryView* clientView() const { return m_view; }
    MemoryViewModel* viewModel() const { return m_model; }
    // Whether the view's current row shows as selected. Hidden, the grid
    // shows no current row until the user picks one (rowChosen).
    void setCurrentShown(bool shown);
    // For a window never shown (the unattended run): the grid lets go of
    // its model, whose rows it would otherwise follow one by one (each row
    // a run inserts cost the grid's headers a copy of all their sections).
    void letGoOfModel();
    // Columns (by field) that share the width the others leave: the
    // grid's long texts, read whole at any window size.
    void setWideColumns(const QStringList& fields) { m_wide = fields; }

Q_SIGNALS:
    // The user made a row current (click or keys) while none was shown.
    void rowChosen();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void followView();
    void sizeColumns();
    void spreadWideColumns();
    void syncSelection();
    MemoryView* m_view = nullptr;
    MemoryViewModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_pending = false;
    bool m_sized = false;
    bool m_currentHidden = false;
    QHash<QString, int> m_widths; // by field name, kept across reopens
    QStringList m_wide;
};

} // namespace zelvaro
