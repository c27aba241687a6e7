#include "client/core/jobs/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <typeinfo>

#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"

namespace qv {

void ShowHint(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowHintBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool ShowQuestion(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowQuestionBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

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
    w->resize(gMainClientWidth / 4 * 3, gMainClientHeight / 4 * 3);
}

void EnsureMinChildSize(QWidget* window) {
    if (!window) return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
    if (frame->isMaximized() || frame->isMinimized()) return;
    if (frame->width() < 835 || frame->height() < 500) EnsureMinFormSize(frame);
}

void SetPanelCheckBoxes(QWidget* panel, bool checked) {
    if (!panel) return;
    for (QCheckBox* box : panel->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        if (typeid(*box) != typeid(QCheckBox)) continue;  // plain boxes only, no derived kinds
        if (!box->testAttribute(Qt::WA_ForceDisabled)) box->setChecked(checked);  // its own Enabled
    }
}

void PopupUnder(QWidget* control, QMenu* menu) {
    if (!control || !menu) return;
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

bool IsFileSizeAllowed(int sizeKb) { return sizeKb < 51201; }

}  // namespace qv
