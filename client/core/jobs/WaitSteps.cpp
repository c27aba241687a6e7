/*
 * Carries out the main-thread side of a job: freezes the window's grids, shows a wait window and
 * disables the window, then undoes all this and restores the focus. Grids are registered through
 * addGrid or addTable, and SetWaiting passes them to hold(), which pairs beginUpdate with
 * endUpdate and covers the view with a picture. The shared wait window has one recorded owner,
 * s_waitOwner, so that a closing window can take down its own wait. Dialogs set to use a private
 * form go through SetDialogWaiting instead.
 */
#include "client/core/jobs/WaitSteps.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

MemTable* TableOfView(QAbstractItemView* view) {
    if (!view) return nullptr;
    QAbstractItemModel* m = view->model();
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(m)) m = proxy->sourceModel();
    auto* tm = qobject_cast<MemTableModel*>(m);
    return tm ? tm->table() : nullptr;
}

namespace {
// The window whose wait step last showed the shared wait window (identity only).
const QWidget* s_waitOwner = nullptr;

// A held view's picture as it was when the hold began, in its place and following its
// geometry: the view itself paints nothing meanwhile, and a window shown (or uncovered) then
// would show black or the window behind where the view was never drawn.
class HeldViewPicture : public QWidget {
public:
    // A sibling of the view, not a child: it shares the view's coordinates, so the geometry can be
    // copied, and switching off the view's updates does not stop it painting.
    explicit HeldViewPicture(QWidget* view) : QWidget(view->parentWidget()), view_(view), picture_(view->grab()) {
        setObjectName(QStringLiteral("HeldViewPicture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(view->geometry());
        view->installEventFilter(this);
        raise();
        show();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only follows the geometry; the event goes on to the view as usual.
        if (watched == view_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) setGeometry(view_->geometry());
        return QWidget::eventFilter(watched, e);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Since the widget is declared opaque, it has to paint its whole area. When the view grows
        // during the hold, the part beyond the old picture gets the base colour.
        p.fillRect(rect(), view_ ? view_->palette().color(QPalette::Base) : palette().color(QPalette::Base));
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPointer<QWidget> view_;
    QPixmap picture_;
};

}  // namespace

void ReleaseWaitWindowOf(QWidget* window) {
    // A wait that another window has turned on since then stays up.
    if (!window || s_waitOwner != window) return;
    s_waitOwner = nullptr;
    if (TFrm_WaitLoading1* wait = Frm_WaitLoading1.data()) {
        wait->StopWait();
        wait->hide();
    }
}

TWaitSteps::TWaitSteps(QWidget* window) : window_(window), windowId_(window) {}

TWaitSteps::~TWaitSteps() {
    // windowId_ is compared as an address and not dereferenced, since the window may already be
    // gone and window_ null by now.
    if (s_waitOwner == windowId_) ReleaseWaitWindowOf(const_cast<QWidget*>(windowId_));
}

void TWaitSteps::addGrid(QAbstractItemView* view, bool detail) { addTable(TableOfView(view), view, detail); }

void TWaitSteps::addTable(MemTable* table, QWidget* view, bool detail) {
    Held h;
    h.table = table;
    h.view = view;
    h.detail = detail;
    held_.push_back(h);
}

void TWaitSteps::hold(Held& h, bool on) {
    // A repeated on or off must not unbalance beginUpdate and endUpdate.
    if (h.holding == on) return;
    h.holding = on;
    // While the job fills the table, its grid neither hears of the rows nor paints them; its
    // picture from before stands in its place (taken while the job waits for this step).
    if (on) {
        // The picture has to be grabbed first, while the view can still paint its old rows.
        if (h.view && h.view->parentWidget() && !h.view->isHidden()) h.cover = new HeldViewPicture(h.view);
        if (h.table) h.table->beginUpdate();
        if (h.view) h.view->setUpdatesEnabled(false);
    } else {
        // Reverse care on release: the table reports its new rows, the view may paint again, and
        // the cover goes last. Deleting a null cover does nothing.
        if (h.table) h.table->endUpdate();
        if (h.view) h.view->setUpdatesEnabled(true);
        delete h.cover.data();
    }
}

void TWaitSteps::SetWaiting(bool on, const QString& text, int flag) {
    QWidget* w = window_.data();
    if (on) {
        // Flag 0 or 1 freezes the main grids, -1 the detail grids as well.
        for (Held& h : held_)
            if (!h.detail || flag == -1) hold(h, true);
        if (dialogWait_) {
            SetDialogWaiting(w, true, text);
            return;
        }
        if (TFrm_WaitLoading1* wait = Frm_WaitLoading1.data()) {
            s_waitOwner = w;
            wait->StartWait();
            wait->LB_Content->setText(text);
            wait->show();
            // Paints at once, without waiting for the event loop to get round to it.
            wait->repaint();
        }
        if (w) w->setEnabled(false);
        return;
    }
    // Releases held grids whatever the flag; for those not held this does nothing.
    for (Held& h : held_) hold(h, false);
    if (dialogWait_) {
        SetDialogWaiting(w, false, QString());
    } else {
        if (TFrm_WaitLoading1* wait = Frm_WaitLoading1.data()) {
            wait->StopWait();
            wait->hide();
        }
        s_waitOwner = nullptr;
        if (w) {
            // Enabled first, because a disabled widget cannot take the focus.
            w->setEnabled(true);
            w->activateWindow();
            w->setFocus();
        }
    }
    if (flag == 0) {
        // The order decides the focus: the row selection puts it on the grid, then a first edit,
        // if one is set, takes it over.
        selectFirstRow();
        focusFirstEdit();
    }
}

void TWaitSteps::selectFirstRow() {
    if (selectFirstRow_) {
        selectFirstRow_();
        return;
    }
    for (Held& h : held_) {
        auto* view = qobject_cast<QAbstractItemView*>(h.view.data());
        if (!view || h.detail || !view->model()) continue;
        // An empty main grid ends the search; later grids are not tried.
        if (view->model()->rowCount() < 1) return;
        const QModelIndex first = view->model()->index(0, 0);
        if (QItemSelectionModel* sel = view->selectionModel())
            sel->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            view->setCurrentIndex(first);
        view->setFocus();
        return;
    }
}

void TWaitSteps::focusFirstEdit() {
    if (QLineEdit* e = firstEdit_.data()) {
        e->activateWindow();
        e->setFocus();
        e->setCursorPosition(static_cast<int>(e->text().size()));
    }
}

namespace {
// Shown and turning, or hidden and stopped; a plain widget is only shown or hidden.
void SetIndicatorBusy(QWidget* indicator, bool on) {
    if (!indicator) return;
    if (auto* ring = qobject_cast<ActivityIndicator*>(indicator))
        ring->setBusy(on);
    else
        indicator->setVisible(on);
}
}  // namespace

void TWaitSteps::SetBusy(QWidget* indicator, bool on) { SetIndicatorBusy(indicator, on); }

void TWaitSteps::SetGridBusy(QWidget* grid, QWidget* indicator, bool on) {
    bool found = false;
    for (Held& h : held_)
        if (h.view && h.view.data() == grid) {
            hold(h, on);
            found = true;
        }
    if (!found) {
        // A grid not registered before is added as a detail grid, so later waits with flag 0 or 1
        // leave it alone while -1 holds it.
        Held h;
        h.table = TableOfView(qobject_cast<QAbstractItemView*>(grid));
        h.view = grid;
        h.detail = true;
        held_.push_back(h);
        hold(held_.back(), on);
    }
    SetIndicatorBusy(indicator, on);
}

void TWaitSteps::ShowSaveResult(const QString& text) {
    ShowHint(text);
    focusFirstEdit();
}

void SetDialogWaiting(QWidget* dialog, bool on, const QString& text) {
    if (on) {
        // There is one private form at a time; one left from an earlier wait is replaced, which
        // also restarts the seconds.
        delete gDialogWaitForm.data();
        gDialogWaitForm = new TFrm_WaitLoading1(dialog);  // counts from its creation
        gDialogWaitForm->LB_Content->setText(text);
        gDialogWaitForm->show();
        gDialogWaitForm->repaint();
        if (dialog) dialog->setEnabled(false);
        return;
    }
    if (TFrm_WaitLoading1* wait = gDialogWaitForm.data()) {
        wait->hide();
        delete wait;
    }
    gDialogWaitForm = nullptr;
    if (dialog) {
        dialog->setEnabled(true);
        dialog->activateWindow();
        dialog->setFocus();
    }
}

}  // namespace qv
