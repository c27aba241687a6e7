// 业主目录 with the real owner editor registered: 新增 opens it with the
// selected category and area, its save lands in the directory's grid as the
// server returned it, 修改 opens the focused owner, and the fixed charge
// items below follow the saved owner.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "client/basedata/ownerlist/AA_HouseList.h"
#include "client/basedata/ownerlist/OwnerEditorHook.h"
#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/basedata/owners/OwnerEditors.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives a real directory window through the owner editor it opens. withEditor answers the dialog
// from inside the click that opens it, and clickNode and withEditor both end by waiting for
// settled(), so a test can read the window right after either call. A test must create w itself
// before using these helpers.
class HouseListEditorE2e : public LoggedInServerTest {
protected:
    // The editor is registered here, before the test builds the window, because the test expects
    // 新增 and 修改 to be enabled once the window is up.
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        RegisterOwnerEditor();
    }
    // The window goes first, while the hook, the data module and the server still exist. Clt_DM1
    // is a global, so it is nulled after the delete and the next set-up does not find a dangling
    // pointer.
    void TearDown() override {
        w.reset();
        SetOwnerEditorHook(nullptr);
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    // Idle means three things together: the window takes input, it has no running job, and its
    // AID_Detail1 indicator is hidden. It dereferences w, so w must exist.
    bool settled() { return w->isEnabled() && RunningJobCount(w.get()) == 0 && !w->AID_Detail1->isVisible(); }
    // Finds the node by the exact text of its first column. The ASSERTs return only from this
    // helper, so the caller carries on after a failure.
    void clickNode(TreeView* tree, const QString& text) {
        QTreeWidgetItem* n = tree->findNode([&](const QTreeWidgetItem* i) { return i->text(0) == text; });
        ASSERT_NE(n, nullptr) << text.toStdString();
        // The tree's page must be in front and the node scrolled into view before its rectangle is
        // taken, or the click would miss the node.
        w->PageControl1->setCurrentWidget(tree);
        tree->scrollToItem(n);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n).center());
        ASSERT_TRUE(WaitFor([&] { return settled(); }));
    }
    static bool ready(TFrm_AA_HouseEdit1* e) {
        return e->isVisible() && e->isEnabled() && RunningJobCount(e) == 0 && !e->DetailsLoading();
    }
    // Clicks the button, handles the editor it opens and waits until the directory is idle again.
    void withEditor(QWidget* button, const std::function<void(TFrm_AA_HouseEdit1&)>& steps) {
        bool handled = false;
        // The handler is set before the click because the click does not return until the dialog
        // has closed; that is also why handled can be checked directly after it.
        OnNextModal([&](QWidget* m) {
            auto* e = qobject_cast<TFrm_AA_HouseEdit1*>(m);
            if (!e) {
                ADD_FAILURE() << "not the owner editor";
                m->close();
                return;
            }
            if (!WaitFor([&] { return ready(e); })) {
                ADD_FAILURE() << "the editor's show-time reads did not end";
                // Every early return closes the dialog first; left open, it would keep the click
                // below from returning.
                e->reject();
                return;
            }
            // Set before the steps run, so a step that fails reports its own failure and not also
            // a missing editor.
            handled = true;
            steps(*e);
            // A failed ASSERT in the steps only leaves their lambda, with the dialog still open.
            if (e->isVisible()) e->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(handled);
        ASSERT_TRUE(WaitFor([&] { return settled(); }));
    }
    QString cell(int row, const char* field) { return CellText(w->List->FDM_Master1, row, field); }
    helpers::LocalGridDb db;
    std::unique_ptr<TFrm_AA_HouseList> w;
};

TEST_F(HouseListEditorE2e, AddWithTheSelectedCategoryAndAreaThenEditTheFocusedOwner) {
    // The one owner belongs to both category 81 and area 61, so he stays listed under either
    // selection.
    ASSERT_EQ(server->exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES"
                           " (81, -1, '住宅', '01', '01');"
                           "INSERT INTO aa_department(departmentid, name, useflag) VALUES (61, '东区', 0);"
                           "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price) VALUES(101, '物业费', 'SF1', 2);"
                           "INSERT INTO aa_house(houseid, name, tablecode, useflag, housetypeid, departmentid) VALUES"
                           " (1, '甲', 'A1', 0, 81, 61)"),
              "");
    w = std::make_unique<TFrm_AA_HouseList>();
    w->show();
    // isOpen() is asked for as well, since an idle window does not by itself prove that the list
    // has been read.
    ASSERT_TRUE(WaitFor([&] { return settled() && w->List->FDM_Master1.isOpen(); }));
    ASSERT_TRUE(w->List->SpBtAdd->isEnabled()) << "the editor is registered";
    ASSERT_TRUE(w->List->SpBtEdit->isEnabled());
    // Each tree holds its one seeded row and one further node.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 2 && w->TreeView2->nodeCount() == 2; }));
    clickNode(w->TreeView1, QStringLiteral("住宅"));
    clickNode(w->TreeView2, QStringLiteral("东区"));
    ASSERT_EQ(w->List->FDM_Master1.recordCount(), 1);

    withEditor(w->List->SpBtAdd, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_EQ(e.OpenMode, 0);
        EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("住宅"));
        EXPECT_EQ(e.Box_Department->text(), QStringLiteral("东区"));
        TypeText(e.Edit1, QStringLiteral("王五"));
        TypeText(e.Edit7, QStringLiteral("13800001111"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // The ids are compared, not the names, so this shows that the presets reached the server as
    // keys and not just as text in the boxes.
    EXPECT_EQ(server->scalar("SELECT housetypeid || '/' || departmentid || '/' || phone FROM aa_house WHERE name='王五'"),
              "81/61/13800001111");
    MemTable& t = w->List->FDM_Master1;
    ASSERT_EQ(t.recordCount(), 2) << "the new owner joins the grid";
    // The new owner's place is not assumed. With two records, if he is at 0 then 甲 is at 1, and
    // the other way round, so 1 - row is 甲 from here on.
    int row = cell(0, "name") == QStringLiteral("王五") ? 0 : 1;
    EXPECT_EQ(cell(row, "name"), QStringLiteral("王五"));
    EXPECT_FALSE(cell(row, "tablecode").isEmpty()) << "the server's number";
    EXPECT_EQ(cell(row, "by_department"), QStringLiteral("东区"));

    // Edit the first owner: his phone changes and a fixed item is added; the grid row and the detail follow.
    w->List->cxGrid1->setFocusedRow(1 - row);
    // 甲 was seeded with houseid 1. The wait makes sure the directory has moved to him before the
    // detail is checked and 修改 is clicked.
    ASSERT_TRUE(WaitFor([&] { return settled() && w->CurHouseId == 1; }));
    EXPECT_EQ(w->FDM_Detail1.recordCount(), 0);
    withEditor(w->List->SpBtEdit, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_EQ(e.OpenMode, 1);
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("甲"));
        e.Edit7->selectAll();
        TypeText(e.Edit7, QStringLiteral("139"));
        e.PageControl1->setCurrentIndex(1);
        QTest::mouseClick(e.SpeedButton1, Qt::LeftButton);
        ASSERT_EQ(e.FDM_Detail1.recordCount(), 1);
        GridPopupEdit* cellEdit = nullptr;
        // The grid may hold other popup editors that are hidden; the visible one belongs to the
        // open cell.
        for (GridPopupEdit* c : e.cxGrid2->view()->findChildren<GridPopupEdit*>())
            if (c->isVisible()) cellEdit = c;
        ASSERT_TRUE(cellEdit) << "the new row's 收费编号 cell is open";
        QTest::keyClick(cellEdit->lineEdit(), Qt::Key_F4);
        TFrm_AA_TwoQuery* f = e.Frm_AA_TwoQuery1;
        // F4 starts a read in the picker, so its rows can be searched only after that read and its
        // jobs have ended and the table is open.
        ASSERT_TRUE(WaitFor([&] { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); }));
        int pick = -1;
        for (int r = 0; r < f->cxGrid1->rowCount(); ++r)
            if (f->cxGrid1->cellText(r, 1) == QStringLiteral("物业费")) pick = r;
        ASSERT_GE(pick, 0);
        // Column 1 of the picker shows the name that was searched for; the double click picks that
        // row.
        DoubleClickAt(f->cxGrid1->view()->viewport(),
                      f->cxGrid1->view()->visualRect(f->cxGrid1->gridModel()->index(pick, 1)).center());
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "by_chargeitemname"), QStringLiteral("物业费"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(server->scalar("SELECT phone FROM aa_house WHERE houseid=1"), "139");
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_housechargeitem WHERE houseid=1 AND chargeitemid=101"), "1");
    ASSERT_EQ(t.recordCount(), 2) << "an edit changes its row in place";
    EXPECT_EQ(cell(1 - row, "phone"), QStringLiteral("139"));
    // The detail had 0 records before the edit, so reaching 1 proves a new read and not a
    // leftover.
    ASSERT_TRUE(WaitFor([&] { return settled() && w->FDM_Detail1.recordCount() == 1; })) << "the detail is read again";
}

}  // namespace
