#pragma once
// The main-thread steps a window's jobs call synchronised: the wait step
// (shared wait window, or a modal dialog's own), the busy indicator of a light
// read, the busy step of a detail grid and the save-result step. Each window
// owns one TWaitSteps and tells it which grids show loaded data; a window with
// steps of its own derives from it.
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include <QLineEdit>

class QAbstractItemView;

namespace qv {

class MemTable;

class TWaitSteps {
public:
    explicit TWaitSteps(QWidget* window);
    virtual ~TWaitSteps();

    QWidget* window() const { return window_.data(); }

    // A grid that shows a table the job loads: from wait-on to wait-off the
    // table sends no notifications and the grid does not repaint. A detail
    // grid is held only by the flag -1 (both grids of a master-detail list).
    void addGrid(QAbstractItemView* view, bool detail = false);
    // The same for a table whose view is not an item view over a MemTableModel.
    void addTable(MemTable* table, QWidget* view = nullptr, bool detail = false);
    // Editors: the edit that gets the focus, caret at the end, after a save result
    // and after a wait-off with flag 0.
    void setFirstEdit(QLineEdit* edit) { firstEdit_ = edit; }
    // Lists: what a wait-off with flag 0 does when the grid has rows (default:
    // the first held grid's first row becomes current and selected).
    void setSelectFirstRow(std::function<void()> f) { selectFirstRow_ = std::move(f); }
    // Modal dialogs that run their own job (connection, login, text messages)
    // use a private wait window instead of the shared one.
    void setUseDialogWaitForm(bool on) { dialogWait_ = on; }

    // Lists: on with a text and flag, off with an empty text. Flag 0 after a load
    // that shows the first row, 1 after a delete or reload that keeps the
    // position, -1 for both grids of a master-detail list.
    virtual void SetWaiting(bool on, const QString& text, int flag);
    // Editors and dialogs.
    virtual void SetWaiting(bool on, const QString& text) { SetWaiting(on, text, 1); }
    // A light read: the indicator shows and turns; the window stays enabled.
    virtual void SetBusy(QWidget* indicator, bool on);
    // A detail grid with an indicator of its own.
    virtual void SetGridBusy(QWidget* grid, QWidget* indicator, bool on);
    // A save routine's message: the "提示" box, then the focus back on the first edit.
    virtual void ShowSaveResult(const QString& text);

private:
    struct Held {
        MemTable* table = nullptr;
        QPointer<QWidget> view;
        QPointer<QWidget> cover;  // the view's picture over it while it does not paint
        bool detail = false;
        bool holding = false;
    };
    void hold(Held& h, bool on);
    void focusFirstEdit();
    void selectFirstRow();

    QPointer<QWidget> window_;
    const QWidget* windowId_;
    std::vector<Held> held_;
    QPointer<QLineEdit> firstEdit_;
    std::function<void()> selectFirstRow_;
    bool dialogWait_ = false;
};

// The table shown by an item view over a MemTableModel (through any proxies); null otherwise.
MemTable* TableOfView(QAbstractItemView* view);

// Hides the shared wait window when `window` was the last to turn it on (the
// window is closing while its job runs).
void ReleaseWaitWindowOf(QWidget* window);

// A modal dialog's private wait window (gDialogWaitForm): on creates it owned
// by the dialog, shows the text and disables the dialog; off frees it and
// enables and focuses the dialog.
void SetDialogWaiting(QWidget* dialog, bool on, const QString& text);

}  // namespace qv
