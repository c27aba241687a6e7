// The batch charge item picker with the real charge item editor registered:
// 新增产品 opens it with the picker's category, the new item joins the
// picker's list and can be ticked into the lines at once.
#include <gtest/gtest.h>

#include <QTest>

#include "client/charging/batchpicker/Clt_GoodsSel1.h"
#include "client/charging/batchpicker/GoodsSelEditorHook.h"
#include "client/charging/items/ChargeItemEditors.h"
#include "client/charging/items/Clt_ChargeitemEdit1.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/e2e/client/charging/batchpicker/ReceiptLinesHost.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Joins a local grid database and the global data module to the logged-in server session, then
// registers the real editor. The db member outlives TearDown(), so the data module is deleted
// while its database still exists.
class GoodsSelEditorE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        // A failed ASSERT in the base SetUp() leaves just that function, so the failure is checked
        // here before the server is used.
        if (HasFatalFailure()) return;
        ASSERT_EQ(server->exec("INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, namecode, tablecode,"
                               " levelcode) VALUES (1, -1, '能耗类', 'NHL', '01', '0001');"
                               "INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price,"
                               " chargeitemtypeid, useflag) VALUES (11, '水费', 'SF', 'SF01', 3.2, 1, 0)"),
                  "");
        RegisterChargeItemEditor();
    }
    void TearDown() override {
        // The hook is global and would otherwise carry the editor into later tests of the same
        // process.
        SetGoodsSelEditorHook({});
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    helpers::LocalGridDb db;
};

TEST_F(GoodsSelEditorE2e, ANewItemMadeFromThePickerJoinsItsListWithThePickersCategory) {
    ReceiptLinesHost host;
    // The picker keeps pointers to the host's grid and table. Declared after the host, it is
    // destroyed first, so those pointers stay valid for its whole life.
    TFrm_Clt_GoodsSel1 w(&host);
    w.Mode = 0;
    w.LinesGrid = host.cxGrid2;
    w.LinesTable = &host.FDM_Detail1;
    w.show();
    auto idle = [&] { return w.isEnabled() && RunningJobCount(&w) == 0 && w.List->FDM_Master1.isOpen(); };
    ASSERT_TRUE(WaitFor([&] { return idle() && w.TreeView1->nodeCount() == 2; }));
    ASSERT_TRUE(w.N3->isEnabled()) << "the editor is registered";
    QTreeWidgetItem* node = w.TreeView1->findNode([](const QTreeWidgetItem* i) { return i->text(0) == QStringLiteral("能耗类"); });
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, w.TreeView1->visualItemRect(node).center());
    // Idle alone could still be true from before the click. The levelcode part in the condition
    // shows that the category filter has been applied.
    ASSERT_TRUE(WaitFor([&] { return idle() && w.List->FullCondition.contains(QStringLiteral("levelcode")); }));

    bool handled = false;
    // Armed before the trigger, which blocks while the editor is open. On each failed path the
    // handler closes the editor, so that the trigger can return.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_Clt_ChargeitemEdit1*>(m);
        if (!e) {
            ADD_FAILURE() << "not the charge item editor";
            m->close();
            return;
        }
        if (!WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; })) {
            ADD_FAILURE() << "the editor's show-time reads did not end";
            e->reject();
            return;
        }
        handled = true;
        EXPECT_EQ(e->OpenMode, 0);
        EXPECT_EQ(e->Box_Goodstype->text(), QStringLiteral("能耗类"));
        TypeText(e->Edit1, QStringLiteral("热水费"));
        // Selecting the existing text first makes the typed price replace it instead of being
        // added to it.
        e->Edit4->selectAll();
        TypeText(e->Edit4, QStringLiteral("6.5"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        // The editor closes itself after a successful save, so its disappearance is the sign that
        // the save went through.
        if (!WaitFor([&] { return !e->isVisible(); })) {
            ADD_FAILURE() << "the save did not close the editor";
            e->reject();
        }
    });
    w.N3->trigger();
    // No wait is needed: the modal editor has been opened and answered by the time trigger()
    // returns.
    ASSERT_TRUE(handled);
    ASSERT_TRUE(WaitFor(idle));
    // The query joins category id and price into one text: 1 is the category clicked in the
    // picker, which the test never entered in the editor, and 6.5 is the typed price.
    EXPECT_EQ(server->scalar("SELECT chargeitemtypeid || '/' || price FROM aa_chargeitem WHERE name='热水费'"), "1/6.5");
    MemTable& t = w.List->FDM_Master1;
    int row = -1;
    for (int r = 0; r < t.recordCount(); ++r)
        if (CellText(t, r, "name") == QStringLiteral("热水费")) row = r;
    ASSERT_GE(row, 0) << "the new item is in the picker's list";
    // The test typed no number, so a filled tablecode shows that one was assigned during the save
    // and reached the picker's list.
    EXPECT_FALSE(CellText(t, row, "tablecode").isEmpty()) << "numbered by the server";
}

}  // namespace
