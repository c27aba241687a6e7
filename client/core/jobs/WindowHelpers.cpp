/*
 * Gives other windows their shared behaviour as free functions: modal boxes, tab lookup, sizing,
 * menus and ready-made layouts. Nothing is remembered between calls; the tab lookup starts from
 * Frm_Main, and SetChildFormSize depends on gMainClientWidth and gMainClientHeight already holding
 * the main window's size. Both hint functions run through HintBox, EnsureMinChildSize leaves the
 * resizing to EnsureMinFormSize, and SplitBesideGrid builds its right side with StackOverBody.
 * Layouts, the splitter and the refresh action belong to the Qt object they are created on, so
 * callers do not delete them.
 */
#include "client/core/jobs/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <typeinfo>

#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"

namespace qv {

namespace {
void HintBox(const QString& text, QWidget* owner, Qt::TextInteractionFlags textFlags) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                    owner ? owner : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowHintBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // With no flags given the box keeps the text interaction of the current style; setting
    // NoTextInteraction would switch that off.
    if (textFlags != Qt::NoTextInteraction) box.setTextInteractionFlags(textFlags);
    box.exec();
}
}  // namespace

void ShowHint(const QString& text, QWidget* owner) { HintBox(text, owner, Qt::NoTextInteraction); }

void ShowCopyableHint(const QString& text, QWidget* owner) {
    HintBox(text, owner, Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool ShowQuestion(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowQuestionBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Enter answers Yes. Escape or the close box counts as No, because No is the only button with
    // a rejecting role.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// Searches three kinds of strip in turn and returns at the first match, so a caption used twice
// affects one tab only. Returning at once also means no loop goes on over indexes that a removal
// has shifted.
void SelectOrCloseTab(bool select, const QString& caption) {
    QWidget* main = Frm_Main.data();
    if (!main) return;
    // The main window's own strip first: its pages are the child windows.
    for (PageStrip* strip : main->findChildren<PageStrip*>()) {
        if (select ? strip->selectPage(caption) : strip->removePage(caption)) return;
    }
    for (QTabWidget* tabs : main->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) != caption) continue;
            if (select) {
                tabs->setCurrentIndex(i);
            } else {
                // The page is fetched before removeTab, since afterwards index i belongs to the
                // next tab. QTabWidget does not delete a removed page, and deleteLater lets a
                // handler still running inside that page finish first.
                QWidget* page = tabs->widget(i);
                tabs->removeTab(i);
                if (page) page->deleteLater();
            }
            return;
        }
    }
    for (QTabBar* bar : main->findChildren<QTabBar*>()) {
        if (qobject_cast<QTabWidget*>(bar->parentWidget())) continue;  // seen above
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) != caption) continue;
            if (select)
                bar->setCurrentIndex(i);
            else
                bar->removeTab(i);
            return;
        }
    }
}

void EnsureMinFormSize(QWidget* w) {
    if (!w) return;
    w->resize(qMax(w->width(), 835), qMax(w->height(), 500));
}

void SetChildFormSize(QWidget* w) {
    if (!w) return;
    // The division comes first and drops the remainder: a width of 1003 gives 250 * 3 = 750, not
    // 752.
    w->resize(gMainClientWidth / 4 * 3, gMainClientHeight / 4 * 3);
}

void EnsureMinChildSize(QWidget* window) {
    if (!window) return;
    // Inside an MDI area the parent is the QMdiSubWindow, and that frame is measured and resized.
    // A frame of 800 x 600 becomes 835 x 600.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
    if (frame->isMaximized() || frame->isMinimized()) return;
    if (frame->width() < 835 || frame->height() < 500) EnsureMinFormSize(frame);
}

void SetPanelCheckBoxes(QWidget* panel, bool checked) {
    if (!panel) return;
    for (QCheckBox* box : panel->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        if (typeid(*box) != typeid(QCheckBox)) continue;  // plain boxes only, no derived kinds
        // WA_ForceDisabled is set only when the box itself was disabled. isEnabled() would also be
        // false for a box whose panel is disabled, and such a box must still be ticked.
        if (!box->testAttribute(Qt::WA_ForceDisabled)) box->setChecked(checked);  // its own Enabled
    }
}

void PopupUnder(QWidget* control, QMenu* menu) {
    if (!control || !menu) return;
    // popup() returns at once, unlike the exec() used in PopupOnRightClick, so callers must not
    // expect a choice to have been made.
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

// 51200 KB is 50 * 1024 and still passes; 51201 is the first size refused.
bool IsFileSizeAllowed(int sizeKb) { return sizeKb < 51201; }

void PopupOnRightClick(QWidget* control, QMenu* menu) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so deleting it also ends the connection.
    // Neither pointer may be null here.
    QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                     [control, menu](const QPoint& at) { menu->exec(control->mapToGlobal(at)); });
}

QAction* AddRefreshAction(QWidget* window, QMenu* menu, const char* objectName) {
    QAction* a = menu->addAction(QStringLiteral("刷新"));
    a->setObjectName(QString::fromLatin1(objectName));
    a->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works only while the focus is in this window or its children, so several open windows can
    // each have their own F5 without clashing.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The menu owns the action; adding it to the window as well makes the shortcut work while the
    // menu is closed.
    window->addAction(a);
    return a;
}

QVBoxLayout* StackOverBody(QWidget* host, QWidget* top, QWidget* body) {
    // The layout installs itself on the host, which must not have one yet.
    auto* lay = new QVBoxLayout(host);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    lay->addWidget(body, 1);
    return lay;
}

Qt::WindowFlags SizableDialogFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
           Qt::WindowMaximizeButtonHint;
}

QVBoxLayout* SplitBesideGrid(QWidget* window, QWidget* left, QWidget* top, QWidget* grid, const QList<int>& sizes) {
    auto* right = new QWidget(window);
    StackOverBody(right, top, grid);
    auto* split = new QSplitter(Qt::Horizontal, window);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Sizes are applied by position, so both sides must already be in the splitter: the first
    // number is for left, the second for the right column.
    split->setSizes(sizes);
    auto* lay = new QVBoxLayout(window);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(split, 1);
    return lay;
}

}  // namespace qv
