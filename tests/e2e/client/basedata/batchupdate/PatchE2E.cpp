// The batch-update dialog's lookups and keys, and a batch update of owners
// through the list helper, against the real application server.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "client/basedata/batchupdate/AA_PatchEdit1.h"
#include "client/basedata/batchupdate/BatchUpdate.h"
#include "client/basedata/batchupdate/BatchUpdateJob.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Asks for both an enabled window and no running job. The waits below join it to a condition on
// the data, so a window whose read has not started yet does not pass as finished.
bool Idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

// Keeps the row order and the empty first entry, so comparing the result checks the order of the
// list as well as its content.
QStringList Entries(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

using PatchE2e = LoggedInServerTest;

// Three dialogs check the lookup by mode: status rows with useflag 0 are listed and the one with 1
// is left out, the owner flag has its text without a read, and an operator tied to area 2 is
// offered that area alone.
TEST_F(PatchE2e, LookupsListOnlyEntriesInUseAndTheOwnArea) {
    // Both tables are emptied first because the lists are compared entry by entry, and a leftover
    // row would break the match.
    ASSERT_EQ(server->exec("DELETE FROM aa_housestatus; DELETE FROM aa_department;"
                           "INSERT INTO aa_housestatus(name, useflag) VALUES('空置', 0), ('已入住', 0), ('停用的', 1);"
                           "INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0), (2, '西区', 0)"),
              "");
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.Mode = kPatchStatus;
        dlg.show();
        // The empty entry already counts as one, so only a count above 1 shows that rows have
        // arrived.
        ASSERT_TRUE(WaitFor([&] { return dlg.BoxGoodsFlag->count() > 1 && Idle(&dlg); }));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("批量更新"));
        EXPECT_EQ(dlg.Label4->text(), QStringLiteral("更新物业状态为："));
        // In pinyin order, as the list's names are sorted.
        EXPECT_EQ(Entries(dlg.BoxGoodsFlag), (QStringList{QString(), QStringLiteral("空置"), QStringLiteral("已入住")}));
        EXPECT_EQ(dlg.BoxGoodsFlag->currentIndex(), 0);
        SaveShot(&dlg, QStringLiteral("patch_dialog"));
        // Enter in the list moves to 确定(&O); the empty entry means none.
        dlg.BoxGoodsFlag->setFocus();
        QTest::keyClick(dlg.BoxGoodsFlag, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dlg.BitBtn2);
        QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(dlg.Confirmed);
        EXPECT_EQ(dlg.ChosenId, 0);
        // The display column is set even when no entry was chosen. The batch update in the next
        // test passes the same name as showField.
        EXPECT_EQ(dlg.ChoiceShowField, QStringLiteral("by_housestatus"));
    }
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.Mode = kPatchOwnerFlag;
        dlg.show();
        // There is no wait here: the text must be in place as soon as show() returns.
        EXPECT_EQ(dlg.BoxGoodsFlag->currentText(), QStringLiteral("停用"));
        EXPECT_GE(dlg.Label4->width(), dlg.Label4->sizeHint().width()) << "the caption is shown whole at once";
        SaveShot(&dlg, QStringLiteral("patch_dialog_owner_flag"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.Confirmed);
    }
    // The closing 2 matches the departmentid of 西区 inserted above.
    NewStaff s{"op3", "操作员三", "", "pw-3", {"0101002", "0101004", "0102902"}, true, false, 2};
    ASSERT_GT(server->addStaff(s), 0);
    // The login comes before the dialog is made, so its lookup is read as this operator and not as
    // the user of the first two dialogs.
    ASSERT_EQ(server->loginAs(QStringLiteral("op3"), QStringLiteral("pw-3")), QString());
    TFrm_AA_PatchEdit1 dlg;
    dlg.Mode = kPatchArea;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.BoxGoodsFlag->count() > 1 && Idle(&dlg); }));
    // Both areas have useflag 0, so 东区 can be absent only because of who is logged in.
    EXPECT_EQ(Entries(dlg.BoxGoodsFlag), (QStringList{QString(), QStringLiteral("西区")}));
    dlg.BoxGoodsFlag->setCurrentIndex(1);
    SaveShot(&dlg, QStringLiteral("patch_dialog_area"));
}

// A list of owners in a plain window, as the owner directory holds it.
class OwnerListHost : public QWidget {
public:
    OwnerListHost() {
        ListSpec spec;
        spec.table = QStringLiteral("v_aa_houseList a");
        spec.keyField = QStringLiteral("houseid");
        spec.moduleRow = 10;
        spec.deleteTable = QStringLiteral("aa_house");
        list = new RecordList(this, spec);
        // A condition that is true for every row, so the list is not narrowed.
        list->fixedCondition = [] { return QStringLiteral("1=1"); };
        GridColumnSpec name;
        name.field = QStringLiteral("name");
        name.caption = QStringLiteral("业主姓名");
        GridColumnSpec status;
        // This must be the field that the batch update names as showField, or the new text would
        // not appear in this column.
        status.field = QStringLiteral("by_housestatus");
        status.caption = QStringLiteral("物业状态");
        list->cxGrid1->setColumns({name, status});
        auto* lay = new QVBoxLayout(this);
        // The panel and the grid belong to the list helper; adding them to the layout makes them
        // child widgets of this window.
        lay->addWidget(list->Panel2);
        lay->addWidget(list->cxGrid1);
        resize(700, 400);
    }
    RecordList* list = nullptr;
};

// Six owners are read and selected, two are deleted behind the list's back, and the update must
// still write the other four and report the two by row.
TEST_F(PatchE2e, ABatchUpdateWritesEverySelectedOwnerAndListsTheOnesThatWentMeanwhile) {
    ASSERT_EQ(server->exec("INSERT INTO aa_housestatus(housestatusid, name, useflag) VALUES(41, '装修中', 0)"), "");
    // i = 1 gives houseid 101 with code H1, so owner 100 + i is expected in grid row i - 1. The
    // row checks at the end rely on this.
    for (int i = 1; i <= 6; ++i)
        ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(" + std::to_string(100 + i) +
                               ", '业主" + std::to_string(i) + "', 'H" + std::to_string(i) + "', 0)"),
                  "");
    OwnerListHost host;
    host.show();
    host.list->StartRead();
    ASSERT_TRUE(WaitFor([&] { return host.list->FDM_Master1.recordCount() == 6 && Idle(&host); }));
    // Each call adds to the selection, as the count of 6 at the end confirms.
    for (int r = 0; r < 6; ++r) host.list->cxGrid1->selectRow(r);
    // Two owners went meanwhile: their updates are refused, the others are written.
    ASSERT_EQ(server->exec("DELETE FROM aa_house WHERE houseid IN (103, 105)"), "");
    QString memo;
    // Set up before the update starts, since the report opens while the update is being processed.
    // The handler copies the text before it closes the window, and a filled memo is what the wait
    // below looks for.
    OnNextModal([&](QWidget* m) {
        auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
        ASSERT_TRUE(info);
        memo = info->Memo1->toPlainText();
        info->reject();
    });
    BatchUpdate u;
    u.table = QStringLiteral("aa_house");
    u.reloadTable = QStringLiteral("v_aa_houseList");
    u.field = QStringLiteral("housestatusid");
    // The value goes into housestatusid and matches the status row inserted above; the text is
    // what the grid shows for it.
    u.value = 41;
    u.showField = QStringLiteral("by_housestatus");
    u.text = QStringLiteral("装修中");
    StartBatchUpdate(*host.list, u);
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && Idle(&host); }));
    const QString gone = QStringLiteral("要修改的记录不存在或已被删除，请刷新后重试！");
    // The numbers are grid rows counted from one: houseid 103 is row 3 and 105 is row 5. The later
    // row is reported first, and each entry ends with a line break.
    EXPECT_EQ(memo, QStringLiteral("序号：5：") + gone + QStringLiteral("\n序号：3：") + gone + u'\n');
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE housestatusid=41"), "4");
    // The inserts name neither of these columns, so the four filled rows are expected to come from
    // the update.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE updateopid IS NOT NULL AND updatetime IS NOT NULL"), "4");
    MemTable& t = host.list->FDM_Master1;
    EXPECT_EQ(t.textAt(0, t.fieldIndex("by_housestatus")), "装修中") << "the grid shows the value without a read";
    // Row 2 holds houseid 103, whose update was refused, so its status text must stay empty.
    EXPECT_EQ(t.textAt(2, t.fieldIndex("by_housestatus")), "");
    EXPECT_EQ(host.list->cxGrid1->selectedRowCount(), 6) << "the owners stay selected";
}

}  // namespace
