// The tree window in pick mode, as the owner and charge item lists open it
// through PickCategory: the root "全部" first, only the pick command and the
// view commands, a node chosen by a double click or "开始更新", the root as no
// category, and Esc as no choice.
#include <QTest>

#include "client/basedata/categories/CategoryWindows.h"
#include "client/basedata/categories/TreeRequests.h"
#include "client/core/requests/Requests.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/e2e/client/basedata/categories/CategoryE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kTable = QStringLiteral("aa_housetype");
const QString kKey = QStringLiteral("housetypeid");

// Puts three nodes on the server before each test and runs PickCategory with a script for its
// window. The keys are given out by the server, so tests compare with the members and not with
// constants.
class PickMode : public CategoryE2E {
protected:
    // 住宅 with 高层 below it, and 商铺; their keys.
    void SetUp() override {
        CategoryE2E::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the posts below would go on against an environment that was not set up.
        if (HasFatalFailure()) return;
        HttpClient http;
        // Inserts one node with an empty code under `parent` and returns its key, or 0 when the
        // table comes back empty.
        auto add = [&](const QString& name, int parent) {
            MemTable rows;
            EXPECT_EQ(PostTreeInsert(http, {kTable, u'\'' + name + QStringLiteral("','',") + QString::number(parent),
                                            QStringLiteral("tablecode='qrv2020'"), kKey, parent, QString()}),
                      QString());
            // The insert's reply is not used for the key. The rows are read back with the highest
            // housetypeid first, so record one is the node just added; this holds because nothing
            // else inserts between the two calls.
            GetPackData(rows, http, 0, kTable, QStringLiteral("*"), QStringLiteral("housetypeid desc"), 1, QString());
            return rows.recordCount() > 0 ? static_cast<int>(rows.field("housetypeid").asInteger()) : 0;
        };
        home = add(QStringLiteral("住宅"), -1);
        // Needs the key of 住宅 as its parent, so the order of the first two calls matters.
        high = add(QStringLiteral("高层"), home);
        shop = add(QStringLiteral("商铺"), -1);
    }
    // Runs PickCategory with `act` done in the window; what it returned.
    bool pick(const std::function<void(TFrm_Clt_TreeList&)>& act, NODEDATA& picked) {
        bool seen = false;
        // The handler has to be in place before PickCategory is called, because that call runs the
        // window modally and returns only once it is closed.
        OnNextModal([&](QWidget* m) {
            // `act` usually closes the window. The guarded pointer turns null if the window is
            // also destroyed, so the check after `act` can't touch a dead object.
            QPointer<TFrm_Clt_TreeList> w = qobject_cast<TFrm_Clt_TreeList*>(m);
            if (!w) {
                ADD_FAILURE() << "another modal window: " << m->metaObject()->className();
                // A foreign modal window is closed as well as reported; left open, it would keep
                // PickCategory from returning and hang the test.
                m->close();
                return;
            }
            seen = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w.data()));
            // The nodes come from the server, so `act` may look them up only after the window's
            // jobs have ended.
            EXPECT_TRUE(idle(*w));
            act(*w);
            // Ends the modal loop when `act` left the window open, for instance after a failed
            // ASSERT inside it. Rejecting counts as no choice.
            if (w && w->isVisible()) w->reject();
        });
        QWidget owner;
        const bool chosen = PickCategory(&owner, kTable, kKey, picked);
        // The checks in `act` run only if the window came up. Without this line a window that
        // failed to open would pass them all unnoticed.
        EXPECT_TRUE(seen);
        return chosen;
    }
    int home = 0, high = 0, shop = 0;
};

// Everything is checked inside the one modal run, and the window is left with Esc, so the result
// of the pick is not looked at here.
TEST_F(PickMode, TheWindowShowsTheRootAndOnlyThePickCommands) {
    NODEDATA picked;
    pick(
        [&](TFrm_Clt_TreeList& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("业主分类"));
            EXPECT_TRUE(w.PickMode);
            EXPECT_FALSE(w.Picked);
            ASSERT_EQ(w.TreeView1->topLevelItemCount(), 1);
            QTreeWidgetItem* root = w.TreeView1->topLevelItem(0);
            EXPECT_EQ(root->text(0), QStringLiteral("全部"));
            // The root carries -1, the same value the top nodes are stored with as their parent.
            EXPECT_EQ(IdOf(root), -1);
            EXPECT_TRUE(root->isExpanded());
            // Only direct children are listed: 高层 is absent because it hangs below 住宅.
            EXPECT_EQ(ChildNames(w, root), (std::vector<QString>{QStringLiteral("住宅"), QStringLiteral("商铺")}));
            for (QWidget* hidden : {static_cast<QWidget*>(w.SpBtAdd1), static_cast<QWidget*>(w.SpBtAdd2),
                                    static_cast<QWidget*>(w.SpBtEdit), static_cast<QWidget*>(w.SpBtDelete)})
                EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
            EXPECT_TRUE(w.SpeedButton1->isVisible());
            EXPECT_EQ(w.SpeedButton1->text(), QStringLiteral("开始更新"));
            EXPECT_TRUE(w.SpBtClose->isVisible());
            EXPECT_EQ(w.TreeView1->toolTip(), QStringLiteral("单击右键操作"));
            EXPECT_FALSE(RunPopupCommand(w, w.N4)) << "全部删除 is not offered";
            EXPECT_TRUE(RunPopupCommand(w, w.N8));
            // Nothing selected: the window asks for a category and stays.
            boxes.answer({QMessageBox::Ok});
            // The answer is queued before the click because the message box is modal and the click
            // returns only after it is gone. Comparing the whole list also shows that no earlier
            // step raised a box.
            QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("请先选择类别！")});
            EXPECT_TRUE(w.isVisible());
            ClickNode(w, NodeNamed(w, QStringLiteral("高层")));
            SaveShot(&w, QStringLiteral("category_tree_pick"));
            QTest::keyClick(w.TreeView1, Qt::Key_Escape);
        },
        picked);
}

// Each row runs one way of leaving the window and then compares both the return value and what
// became of the caller's NODEDATA.
TEST_F(PickMode, ANodeTheRootOrNothingIsPicked) {
    struct Case {
        const char* what;
        std::function<void(TFrm_Clt_TreeList&)> act;
        bool chosen;
        int id;
        QString name;
    } cases[] = {
        {"a double click on a node", [](TFrm_Clt_TreeList& w) { DoubleClickNode(w, NodeNamed(w, QStringLiteral("高层"))); },
         true, 0, QStringLiteral("高层")},
        {"开始更新 on a node",
         [](TFrm_Clt_TreeList& w) {
             ClickNode(w, NodeNamed(w, QStringLiteral("商铺")));
             QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
         },
         true, 0, QStringLiteral("商铺")},
        {"the root is no category",
         [](TFrm_Clt_TreeList& w) {
             ClickNode(w, w.TreeView1->topLevelItem(0));
             QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
         },
         true, 0, QString()},
        {"Esc picks nothing",
         [](TFrm_Clt_TreeList& w) {
             ClickNode(w, NodeNamed(w, QStringLiteral("住宅")));
             QTest::keyClick(w.TreeView1, Qt::Key_Escape);
             EXPECT_FALSE(w.Picked);
         },
         false, 0, QString()},
        {"退出 picks nothing",
         [](TFrm_Clt_TreeList& w) {
             ClickNode(w, NodeNamed(w, QStringLiteral("住宅")));
             QTest::mouseClick(w.SpBtClose, Qt::LeftButton);
             EXPECT_FALSE(w.Picked);
         },
         false, 0, QString()},
    };
    // The keys are known only after SetUp, so the expected id is looked up here by the name of the
    // chosen node.
    const std::map<QString, int> ids = {{QStringLiteral("高层"), high}, {QStringLiteral("商铺"), shop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NODEDATA picked;
        // Values that no pick can produce here. They tell a NODEDATA left untouched from one that
        // was cleared: after Esc the id must still be 77, after choosing the root it must be 0.
        picked.id = 77;  // what the caller had
        picked.name = QStringLiteral("原值");
        const bool chosen = pick(c.act, picked);
        EXPECT_EQ(chosen, c.chosen);
        if (!c.chosen) {
            EXPECT_EQ(picked.id, 77) << "left as it was";
            EXPECT_EQ(picked.name, QStringLiteral("原值"));
            continue;
        }
        EXPECT_EQ(picked.name, c.name);
        // Choosing the root succeeds but gives 0 and not the -1 the root has in the tree; its name
        // comes back empty and not as 全部.
        EXPECT_EQ(picked.id, c.name.isEmpty() ? 0 : ids.at(c.name));
        if (c.name.isEmpty()) {
            EXPECT_EQ(picked.levelcode, QString());
            EXPECT_EQ(picked.tablecode, QString());
        }
    }
    EXPECT_EQ(boxes.unexpected, 0);
}

}  // namespace
