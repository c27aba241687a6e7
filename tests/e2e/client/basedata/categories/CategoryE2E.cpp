/*
 * Drives the category windows with simulated mouse, keyboard and input-method events, and reads
 * the resulting tree back for the tests. Modal windows and popups hold up the call that opens
 * them, so their handlers are armed before the click and run from inside the nested event loop.
 * The fixture puts a recording proxy between client and server, and its helpers build on each
 * other: adding nodes runs the editor helper, which types each name and clicks the save buttons.
 */
#include "tests/e2e/client/basedata/categories/CategoryE2E.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

// Polls because a message box blocks the code that opened it, while timers still fire in the box's
// own event loop.
Boxes::Boxes() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Other modal windows, such as the node editor, are not message boxes and are left alone.
        if (!box || !box->isVisible()) return;
        texts.push_back(box->text());
        QAbstractButton* b = nullptr;
        // With the answers Yes and Ok, the first box gets Yes, the second Ok, and a third counts
        // as unexpected.
        if (!answers_.empty()) {
            b = box->button(answers_.front());
            answers_.pop_front();
        } else {
            ++unexpected;
        }
        // Also reached when the box lacks the requested button; that answer is used up, but the
        // box is not counted as unexpected.
        if (!b) b = box->escapeButton() ? box->escapeButton() : box->defaultButton();
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
        else
            box->reject();
    });
    timer_.start();
}

// Answers are added behind those still waiting, and clear() does not drop waiting ones.
void Boxes::answer(std::vector<QMessageBox::StandardButton> answers) {
    for (auto a : answers) answers_.push_back(a);
}

// Compares the whole caption, so 物业 does not find 住宅物业.
QTreeWidgetItem* NodeNamed(TFrm_Clt_TreeList& list, const QString& name) {
    return list.TreeView1->findNode([&](const QTreeWidgetItem* n) { return n->text(0) == name; });
}

int IdOf(const QTreeWidgetItem* node) {
    const auto d = NodeData(node);
    return d ? d->id : -1;
}

namespace {

// The order matters: a node under a folded parent has no rectangle, and scrolling moves the
// rectangles, so the position is read last. It is in viewport coordinates, which is why clicks go
// to the viewport.
QPoint CentreOf(TFrm_Clt_TreeList& list, QTreeWidgetItem* node) {
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    list.TreeView1->scrollToItem(node);
    return list.TreeView1->visualItemRect(node).center();
}

}  // namespace

void ClickNode(TFrm_Clt_TreeList& list, QTreeWidgetItem* node) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(list.TreeView1->viewport(), Qt::LeftButton, {}, CentreOf(list, node));
}

void DoubleClickNode(TFrm_Clt_TreeList& list, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    // Taken once, so that both clicks land on the same point even if the first one changes the
    // tree.
    const QPoint at = CentreOf(list, node);
    QTest::mouseClick(list.TreeView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.TreeView1->viewport(), Qt::LeftButton, {}, at);
}

// The timer is started before the right click, because an open popup can keep that call from
// returning. It then clicks the command or closes the menu, which lets the call go on.
bool RunPopupCommand(TFrm_Clt_TreeList& list, QAction* command) {
    bool shown = false, handled = false;
    auto* timer = new QTimer(&list);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, command, &shown, &handled] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer->stop();
        timer->deleteLater();
        handled = true;
        // A hidden action stays in the menu's list, so its visibility is checked too.
        shown = menu->actions().contains(command) && command->isVisible();
        if (shown)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
        else
            menu->close();
    });
    timer->start();
    // The right click: the window system turns it into a context-menu request at that point.
    QWidget* viewport = list.TreeView1->viewport();
    // Near the bottom edge, below the nodes as long as the tree is short: a viewport 400 high
    // gives (20, 390).
    const QPoint at(20, viewport->height() - 10);
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    // If the click already opened the menu, a second request would open it again.
    if (!handled) {
        // Events sent straight to a widget make no context-menu request of their own.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &ev);
    }
    return shown;
}

std::vector<QString> ChildNames(TFrm_Clt_TreeList& list, QTreeWidgetItem* parent) {
    std::vector<QString> out;
    const int n = parent ? parent->childCount() : list.TreeView1->topLevelItemCount();
    for (int i = 0; i < n; ++i) out.push_back((parent ? parent->child(i) : list.TreeView1->topLevelItem(i))->text(0));
    return out;
}

void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Latin letters come from the keyboard, Chinese from the input method's commit.
    QString chinese;
    // Sends the collected Chinese text as one commit. For 'A区1' that means key A, a commit of 区,
    // then key 1.
    auto commit = [&] {
        if (chinese.isEmpty()) return;
        QInputMethodEvent ev;
        ev.setCommitString(chinese);
        QApplication::sendEvent(edit, &ev);
        chinese.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(edit, c.toLatin1());
        } else {
            chinese += c;
        }
    }
    // Text ending in Chinese, such as 住宅, is still waiting here and would otherwise be lost.
    commit();
}

void CategoryE2E::SetUp() {
    LoggedInServerTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before the server is used.
    if (HasFatalFailure()) return;
    proxy = std::make_unique<RecordingProxy>(server->port());
    // The client is pointed at the proxy before the login, so later requests pass through it; the
    // login's own are then cleared from the record.
    UseServer(QStringLiteral("127.0.0.1"), proxy->port());
    ASSERT_EQ(server->loginAdmin(), QString());
    proxy->clear();
}

void CategoryE2E::TearDown() {
    // The proxy goes first, while the server it was set up for still exists.
    proxy.reset();
    LoggedInServerTest::TearDown();
}

std::unique_ptr<TFrm_Clt_TreeList> CategoryE2E::openTree(const QString& table, const QString& keyField, bool pick) {
    auto list = std::make_unique<TFrm_Clt_TreeList>();
    // The table, key and mode are set before show(), so they are in place for the first read.
    list->TableName = table;
    list->KeyField = keyField;
    list->PickMode = pick;
    list->setWindowTitle(table == QStringLiteral("aa_chargeitemtype") ? QStringLiteral("收费分类")
                                                                      : QStringLiteral("业主分类"));
    list->show();
    list->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    EXPECT_TRUE(idle(*list));
    return list;
}

bool CategoryE2E::idle(TFrm_Clt_TreeList& list) {
    return WaitFor([&] { return RunningJobCount(&list) == 0 && list.isEnabled(); });
}

// The body runs inside the editor's modal loop, so the click below returns only after the editor
// has closed, and by then the flag is settled.
bool CategoryE2E::withEditor(TFrm_Clt_TreeList& list, QWidget* opener,
                            const std::function<void(TFrm_Clt_TreeEdit1&)>& body) {
    bool seen = false;
    OnNextModal([&](QWidget* m) {
        // The body may close the editor; the guarded pointer turns null if the editor is also
        // destroyed.
        QPointer<TFrm_Clt_TreeEdit1> editor = qobject_cast<TFrm_Clt_TreeEdit1*>(m);
        if (!editor) {
            ADD_FAILURE() << "another modal window opened: " << m->metaObject()->className();
            m->close();
            return;
        }
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.data()));
        body(*editor);
        if (editor && editor->isVisible()) {
            editor->Cancelled = true;
            editor->reject();
        }
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    return seen;
}

void CategoryE2E::addNodes(TFrm_Clt_TreeList& list, QWidget* opener, const std::vector<QString>& names) {
    const bool opened = withEditor(list, opener, [&](TFrm_Clt_TreeEdit1& ed) {
        for (size_t i = 0; i < names.size(); ++i) {
            TypeInto(ed.Edit1, names[i]);
            // For two names the first is saved with BitBtn1, which keeps the editor open, and the
            // second with BitBtn2. With no names nothing is clicked and the editor is cancelled.
            QTest::mouseClick(i + 1 < names.size() ? ed.BitBtn1 : ed.BitBtn2, Qt::LeftButton);
        }
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(idle(list));
}

// The password is built from the code in the same way for both calls, so they must be changed
// together. A failure in either step gives a non-empty text.
QString CategoryE2E::loginOperator(const std::string& code, const std::vector<std::string>& rights) {
    NewStaff s{code, "操作员" + code, code, "pw-" + code, rights, true, false, 0};
    if (server->addStaff(s) == 0) return QStringLiteral("no staff");
    return server->loginAs(QString::fromStdString(code), QString::fromStdString("pw-" + code));
}

}  // namespace qv::test
