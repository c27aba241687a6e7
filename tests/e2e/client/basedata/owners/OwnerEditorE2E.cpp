// The owner editor used as an office clerk uses it: a new owner with two
// fixed charge items picked in the grid, numbered by the server; the owner
// opened again, his items changed, deleted and added; save-and-new from an
// edited owner; a refused duplicate number with the item changes kept; an
// item's end date typed and picked.
#include <QCalendarWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/e2e/client/basedata/owners/OwnerE2E.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

// The fixed items of an owner on the server: "charge item:qty:remark" in key order.
std::string Items(RealServer& s, int houseId) {
    // The inner query fixes the order by key before group_concat joins the rows. Quantities come
    // back as reals, so two items read "物业费:1.0:|水费:2.0:表'一"; a NULL remark reads like an empty
    // one, and an owner without items gives an empty string.
    return s.scalar("SELECT ifnull(group_concat(x, '|'), '') FROM (SELECT c.name || ':' || h.qty || ':' || ifnull(h.remark, '') AS x "
                    "FROM aa_housechargeitem h JOIN aa_chargeitem c ON c.chargeitemid = h.chargeitemid WHERE h.houseid = " +
                    std::to_string(houseId) + " ORDER BY h.housechargeitemid)");
}

// Fills both pages of an empty editor, saves once, and then compares three places: the owner's
// row, his item rows and the list behind the editor.
TEST_F(OwnerE2E, ANewOwnerWithTwoFixedItemsIsStoredByOneRequestAndNumberedByTheServer) {
    chargeItem("物业费", "SF01", 2.5, 0, 1);
    // Kind 1 and cycle 6 differ from the first item's 0 and 1, so the grid's flag captions can be
    // told apart below.
    chargeItem("水费", "SF02", 3.2, 1, 6);
    const int area = static_cast<int>(server->insert("INSERT INTO aa_department(name, namecode, useflag) VALUES('东区', 'DQ', 0)"));
    const int status = static_cast<int>(server->insert("INSERT INTO aa_housestatus(name, namecode, useflag) VALUES('样板房', 'YBF', 0)"));
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("业主资料"));
        EXPECT_EQ(e.size(), QSize(844, 521));
        EXPECT_EQ(e.PageControl1->tabText(0), QStringLiteral("基本信息"));
        EXPECT_EQ(e.PageControl1->tabText(1), QStringLiteral("固定收费项目"));
        EXPECT_TRUE(e.Edit1->hasFocus());
        EXPECT_EQ(e.Box_Sex->currentText(), QStringLiteral("男"));
        EXPECT_EQ(e.Edit4->text(), QStringLiteral("0"));
        EXPECT_EQ(e.Edit5->text(), QStringLiteral("1"));
        EXPECT_EQ(e.Edit6->text(), QStringLiteral("1"));
        EXPECT_EQ(e.Box_Department->text(), QStringLiteral("东区")) << "the opener's preset area";
        EXPECT_EQ(e.Box_Department->tag(), area);
        EXPECT_EQ(e.Box_Goodstype->text(), QString());
        EXPECT_FALSE(e.LB_UpdateLog->isVisible());
        EXPECT_EQ(e.Edit3->placeholderText(), QStringLiteral("门牌号为空，保存新增时系统自动编号"));
        TypeText(e.Edit1, QStringLiteral("王五"));
        // Only the name is typed. Enter leaves the box, and that fills the short code from the
        // name: 王五 gives WW.
        QTest::keyClick(e.Edit1, Qt::Key_Return);
        EXPECT_EQ(e.Edit2->text(), QStringLiteral("WW"));
        TypeText(e.Edit7, QStringLiteral("13800001111"));
        // The box already shows 0, so its text is selected first; otherwise the typing would be
        // added to it.
        e.Edit4->selectAll();
        TypeText(e.Edit4, QStringLiteral("120.5"));
        // The status from the one-column picker.
        e.Box_HouseStatus->setFocus();
        QTest::keyClick(e.Box_HouseStatus, Qt::Key_Down);
        ASSERT_TRUE(e.Box_HouseStatus->isPopupOpen());
        TFrm_AA_OneQuery* one = e.Frm_AA_OneQuery1;
        // The picker reads its list when it opens. Typing must wait for that read, and Enter
        // starts a second, filtered one that is waited for in the same way.
        ASSERT_TRUE(WaitFor([&] { return !one->Reading() && RunningJobCount(one) == 0 && one->FDM_Pop.isOpen(); }));
        TypeText(one->Edit1, QStringLiteral("样板"));
        QTest::keyClick(one->Edit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !one->Reading() && RunningJobCount(one) == 0 && one->FDM_Pop.isOpen(); }));
        ASSERT_EQ(one->cxGrid1->rowCount(), 1);
        // Ctrl+Enter in the search box takes the list's row, here the only one left, and puts it
        // into the status box.
        QTest::keyClick(one->Edit1, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(e.Box_HouseStatus->text(), QStringLiteral("样板房"));
        // The box keeps the name as its text and the key in its tag; the key is what the stored
        // housestatusid is compared with later.
        EXPECT_EQ(e.Box_HouseStatus->tag(), status);
        SaveShot(&e, QStringLiteral("owner_editor_add_basic"));

        addItem(e, QStringLiteral("物业费"));
        // Checked here although addItem checks too, because a failed ASSERT inside the helper does
        // not stop this lambda.
        ASSERT_EQ(e.FDM_Detail1.recordCount(), 1);
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "by_chargeitemname"), QStringLiteral("物业费"));
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "price"), QStringLiteral("2.5"));
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "qty"), QStringLiteral("1"));
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "startdate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(e.FDM_Detail1.state(), TableState::Browse) << "the pick posts the row";
        addItem(e, QStringLiteral("水费"));
        ASSERT_EQ(e.FDM_Detail1.recordCount(), 2);
        typeIntoCell(e, 1, QStringLiteral("qty"), QStringLiteral("2"));
        // The single quote in the remark is deliberate: it has to reach the database unchanged, as
        // the Items check after the save shows.
        typeIntoCell(e, 1, QStringLiteral("remark"), QStringLiteral("表'一"));
        EXPECT_EQ(CellText(e.FDM_Detail1, 1, "qty"), QStringLiteral("2"));
        // The grid shows words for the stored codes: chargeflag 0 of row 0 becomes 周期性收费,
        // cycleflag 6 of row 1 becomes 立方.
        EXPECT_EQ(e.cxGrid2->cellText(0, e.cxGrid2->columnOfField(QStringLiteral("by_chargeflag"))),
                  QStringLiteral("周期性收费"));
        EXPECT_EQ(e.cxGrid2->cellText(1, e.cxGrid2->columnOfField(QStringLiteral("by_cycleflag"))), QStringLiteral("立方"));
        // Moves the focus and the scroll bar back to the start so that the picture shows the first
        // columns.
        e.cxGrid2->setFocusedRow(1, 0);
        e.cxGrid2->view()->horizontalScrollBar()->setValue(0);
        SaveShot(&e, QStringLiteral("owner_editor_add_items"));

        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    }, 0, {}, area, QStringLiteral("东区"));

    // With exactly one owner stored, the unfiltered queries that follow can only mean him.
    EXPECT_EQ(q("SELECT count(*) FROM aa_house"), "1");
    const int id = std::stoi(q("SELECT houseid FROM aa_house"));
    const std::string number = q("SELECT tablecode FROM aa_house");
    EXPECT_FALSE(number.empty());
    // No category was preset or picked, so housetypeid is NULL. It needs ifnull because joining
    // NULL with || makes the whole result NULL; a missing value in another column would therefore
    // fail this check as well.
    EXPECT_EQ(q("SELECT name || '/' || namecode || '/' || phone || '/' || marea || '/' || departmentid || '/' || "
                "housestatusid || '/' || sex || '/' || ifnull(housetypeid, 'none') FROM aa_house"),
              "王五/WW/13800001111/120.5/" + std::to_string(area) + "/" + std::to_string(status) + "/男/none");
    EXPECT_EQ(Items(*server, id), "物业费:1.0:|水费:2.0:表'一");
    // The list shows the owner as the server returned him, with his number.
    ASSERT_EQ(host->owners.recordCount(), 1);
    // The number was left empty in the editor, so the list can only have it from the server's
    // answer.
    EXPECT_EQ(CellText(host->owners, 0, "tablecode").toStdString(), number);
    EXPECT_EQ(CellText(host->owners, 0, "houseid"), QString::number(id));
    EXPECT_EQ(CellText(host->owners, 0, "by_department"), QStringLiteral("东区"));
}

// Makes one change of each kind to a stored owner's items and saves them together; the checks
// after the save cover the items, the log and the list row.
TEST_F(OwnerE2E, AnOpenedOwnerHasHisItemsChangedDeletedAndAddedInOneSave) {
    const int fee = chargeItem("物业费", "SF01", 2.5);
    const int water = chargeItem("水费", "SF02", 3.2, 1, 6);
    chargeItem("电费", "SF03", 0.6, 1, 5);
    const int house = owner("李四", "A101");
    // Two stored items, in key order 物业费 then 水费, which is the order of rows 0 and 1 in the
    // editor.
    fixedItem(house, fee, "2021-01-01", "2021-05-31", 0, 1, 2.5);
    fixedItem(house, water, "2021-01-01", "", 120.5, 1, 3.2);
    // SetUp read the list before this owner existed. Edit mode opens the focused row, so the list
    // is read again and his row focused first.
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("A101")));
    BoxAnswer box;
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("李四"));
        EXPECT_EQ(e.Edit3->text(), QStringLiteral("A101"));
        EXPECT_EQ(e.Edit4->text(), QStringLiteral("88.5"));
        EXPECT_TRUE(e.LB_UpdateLog->isVisibleTo(&e));
        // owner() stores updateopid 1, so the label has to name staff member 1 together with the
        // seeded time.
        EXPECT_EQ(e.LB_UpdateLog->text(), QString::fromStdString(q("SELECT name FROM aa_staff WHERE staffid = 1")) +
                                              QStringLiteral("最后更新于2021-01-01 08:00:00"));
        // The seeded owner has no birthday, and NULL must show as an empty box.
        EXPECT_TRUE(e.Edit_D5->isEmpty());
        SaveShot(&e, QStringLiteral("owner_editor_edit_basic"));
        showPage(e, 1);
        ASSERT_EQ(e.FDM_Detail1.recordCount(), 2);
        EXPECT_EQ(CellText(e.FDM_Detail1, 0, "by_chargeitemname"), QStringLiteral("物业费"));
        EXPECT_EQ(CellText(e.FDM_Detail1, 1, "endqty"), QStringLiteral("120.5"));
        SaveShot(&e, QStringLiteral("owner_editor_edit_items"));
        // 物业费 changed; 水费 deleted after asking (No first keeps it); 电费 added.
        typeIntoCell(e, 0, QStringLiteral("qty"), QStringLiteral("4"));
        // The delete button acts on the focused row, so 水费 is focused before the click.
        e.cxGrid2->setFocusedRow(1);
        // The answer is arranged before the click, because the question is modal and the click
        // does not return until it is answered.
        box.expect(QMessageBox::No);
        QTest::mouseClick(e.SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QStringLiteral("是否确定删除数据？"));
        EXPECT_EQ(e.FDM_Detail1.recordCount(), 2);
        box.expect(QMessageBox::Yes);
        QTest::mouseClick(e.SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        ASSERT_EQ(e.FDM_Detail1.recordCount(), 1);
        // Added after the deletion, so it becomes row 1 here and gets a later key than 物业费 on the
        // server; the item check below depends on that order.
        addItem(e, QStringLiteral("电费"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(Items(*server, house), "物业费:4.0:|电费:1.0:");
    // Counts the whole table, so 水费 must be really gone and not merely detached from this owner.
    EXPECT_EQ(q("SELECT count(*) FROM aa_housechargeitem"), "2");
    // One save of the owner with three item changes leaves one log entry for him.
    EXPECT_EQ(q("SELECT count(*) FROM xt_log WHERE logflag = 1 AND billid = " + std::to_string(house)), "1");
    const int row = host->rowOf(QStringLiteral("A101"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(host->owners.recordCount(), 1) << "the row rewritten, none appended";
    // rowOf gives a row of the view while CellText wants a record of the table; sourceRow converts
    // between them. The changed time shows that the row now carries the server's new values.
    EXPECT_NE(CellText(host->owners, host->grid->sourceRow(row), "updatetime"), QStringLiteral("2021-01-01 08:00:00"));
}

// The first save is refused by the server and must lose nothing: the item is added once, and only
// the number is changed before the second save.
TEST_F(OwnerE2E, ADuplicateNumberIsRefusedAndTheNextSaveSendsTheSameItemChanges) {
    chargeItem("物业费", "SF01", 2.5);
    owner("李四", "A101");
    BoxAnswer box;
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        TypeText(e.Edit1, QStringLiteral("王五"));
        TypeText(e.Edit3, QStringLiteral("A101"));
        addItem(e, QStringLiteral("物业费"));
        box.expect();
        QTest::mouseClick(e.BitBtn1, Qt::LeftButton);
        // The refusal comes back from the server while this waits. Both conditions are needed: the
        // box has been answered, and the editor's job has ended so that it takes input again.
        ASSERT_TRUE(WaitFor([&] { return box.seen && Ready(e); }));
        EXPECT_EQ(box.text, QStringLiteral("门牌号【A101】已存在，请重新输入！")) << "the server's words, unchanged";
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("王五"));
        EXPECT_EQ(e.FDM_Detail1.recordCount(), 1);
        EXPECT_TRUE(e.FDM_Detail1.hasChanges()) << "the pending item stays";
        // The refused save must not leave an item row without its owner.
        EXPECT_EQ(q("SELECT count(*) FROM aa_housechargeitem"), "0");
        e.Edit3->selectAll();
        TypeText(e.Edit3, QStringLiteral("A102"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    const int id = std::stoi(q("SELECT houseid FROM aa_house WHERE tablecode = 'A102'"));
    // Exactly one item: the pending one was sent again with the second save, and not doubled.
    EXPECT_EQ(Items(*server, id), "物业费:1.0:");
    EXPECT_EQ(q("SELECT count(*) FROM aa_house"), "2");
}

// Starts on a stored owner and uses save-and-new, so the form changes from editing to adding
// halfway. The two item changes made before the save belong to different owners, which the last
// checks tell apart.
TEST_F(OwnerE2E, SaveAndNewFromAnEditedOwnerInsertsNewOwnersAndNeverUpdatesKeyZero) {
    const int fee = chargeItem("物业费", "SF01", 2.5);
    const int water = chargeItem("水费", "SF02", 3.2);
    const int house = owner("李四", "A101");
    fixedItem(house, fee, "2021-01-01", "", 0, 1, 2.5);
    fixedItem(house, water, "2021-01-01", "", 0, 1, 3.2);
    host->read(*http);
    // The list has only 李四, so row 0 is his.
    host->grid->setFocusedRow(0);
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        // The shown owner saved as a new one: an item deleted here goes from 李四, the one added to the new owner.
        e.Edit1->selectAll();
        TypeText(e.Edit1, QStringLiteral("王五"));
        // A101 still belongs to 李四, and the new owner would be refused under it; left empty, the
        // number is given by the server.
        e.Edit3->clear();
        showPage(e, 1);
        // Row 1 is 水费, the item seeded second.
        e.cxGrid2->setFocusedRow(1);
        BoxAnswer yes;
        yes.expect(QMessageBox::Yes);
        QTest::mouseClick(e.SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(yes.seen);
        addItem(e, QStringLiteral("水费"));
        QTest::mouseClick(e.BitBtn1, Qt::LeftButton);
        // The emptied name box is the sign that the save was accepted and the form reset; after a
        // refusal the name stays, as the duplicate test shows.
        ASSERT_TRUE(WaitFor([&] { return Ready(e) && e.Edit1->text().isEmpty(); }));
        EXPECT_TRUE(e.isVisible());
        // Both must be back at 0. With the old mode or key kept, the save of 赵六 below would go to
        // an existing row instead of adding one.
        EXPECT_EQ(e.OpenMode, 0);
        EXPECT_EQ(e.EditId, 0);
        EXPECT_EQ(e.FDM_Detail1.recordCount(), 0) << "the item list starts empty";
        EXPECT_FALSE(e.FDM_Detail1.hasChanges());
        EXPECT_FALSE(e.LB_UpdateLog->isVisibleTo(&e));
        EXPECT_TRUE(e.Edit1->hasFocus());
        TypeText(e.Edit1, QStringLiteral("赵六"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(q("SELECT group_concat(name, '|') FROM (SELECT name FROM aa_house ORDER BY houseid)"), "李四|王五|赵六");
    // The old number and the seeded time show that 李四's own row was never written, although the
    // editor was opened on him.
    EXPECT_EQ(q("SELECT tablecode || ' ' || updatetime FROM aa_house WHERE houseid = " + std::to_string(house)),
              "A101 2021-01-01 08:00:00");
    // The deletion hit 李四's stored 水费; the 水费 added afterwards belongs to 王五.
    EXPECT_EQ(Items(*server, house), "物业费:1.0:");
    const int wang = std::stoi(q("SELECT houseid FROM aa_house WHERE name = '王五'"));
    EXPECT_EQ(Items(*server, wang), "水费:1.0:");
    EXPECT_NE(q("SELECT tablecode FROM aa_house WHERE houseid = " + std::to_string(wang)), "");
    // 李四 from the read, plus 王五 and 赵六 from the two saves.
    EXPECT_EQ(host->owners.recordCount(), 3) << "both new owners appended to the list";
}

// Puts several faults in at once and repairs them one by one, so each message shows which check
// comes next: name, then number, then items.
TEST_F(OwnerE2E, TheChecksStopTheSaveInTheirOrderAndRepairTheNumbers) {
    chargeItem("物业费", "SF01", 2.5);
    owner("李四", "A101");
    host->read(*http);
    host->grid->setFocusedRow(0);
    BoxAnswer box;
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        // Blanks alone count as an empty name. The number is cleared as well, so the message about
        // the name proves that it is checked first.
        e.Edit1->setText(QStringLiteral("  "));
        e.Edit3->clear();
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QStringLiteral("业务姓名不能为空！"));
        // Waited for, because the focus may come back to the box only after the message has
        // closed.
        EXPECT_TRUE(WaitFor([&] { return e.Edit1->hasFocus(); }, 3000));
        e.Edit1->setText(QStringLiteral("李四"));
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        // An owner being edited must keep a number; only a new one may leave it empty, as the end
        // of this test shows.
        EXPECT_EQ(box.text, QStringLiteral("门牌号不能为空！"));
        EXPECT_TRUE(WaitFor([&] { return e.Edit3->hasFocus(); }, 3000));
        e.Edit3->setText(QStringLiteral("A101"));
        // An added row whose charge item was never picked blocks the save; the numbers are repaired first.
        e.Edit4->setText(QStringLiteral("-5"));
        // Each repair is different: -5 in the area becomes 0, while the empty 单元 and the 3a in 楼层
        // both become 1.
        e.Edit5->setText(QStringLiteral(""));
        e.Edit6->setText(QStringLiteral("3a"));
        showPage(e, 1);
        QTest::mouseClick(e.SpeedButton1, Qt::LeftButton);
        // Closing the drop-down without a pick leaves a row that has no charge item.
        e.cxGrid2->closePopup();
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        // The message counts rows from 1, so record 0 is row 1.
        EXPECT_EQ(box.text, QStringLiteral("请删除第(1)行，收费编号或收费名称为空的固定收费项目！"));
        EXPECT_EQ(e.Edit4->text(), QStringLiteral("0"));
        EXPECT_EQ(e.Edit5->text(), QStringLiteral("1"));
        EXPECT_EQ(e.Edit6->text(), QStringLiteral("1"));
        // The repaired numbers are in the boxes, but the seeded time is still stored, so the check
        // on the items stopped the save.
        EXPECT_EQ(q("SELECT updatetime FROM aa_house"), "2021-01-01 08:00:00") << "nothing was sent";
        BoxAnswer yes;
        // The unfinished row has to be deleted, with its question answered Yes, before a save can
        // go through.
        yes.expect(QMessageBox::Yes);
        QTest::mouseClick(e.SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(yes.seen);
        // The word nan can be read as a floating-point value, yet it must be repaired like other
        // bad input; the area is stored as 0.0.
        e.Edit4->setText(QStringLiteral("nan"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(q("SELECT marea || '/' || units || '/' || floors FROM aa_house"), "0.0/1.0/1.0");
    // A new owner may leave the number empty; the server numbers him.
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        TypeText(e.Edit1, QStringLiteral("王五"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_NE(q("SELECT tablecode FROM aa_house WHERE name = '王五'"), "");
}

// Presses Enter in each box in turn and checks before each press that the focus is where the chain
// says. The card number is typed on the way, so leaving its box is tested by the same key.
TEST_F(OwnerE2E, EnterMovesThroughTheChainAndTheIdentityCardFillsTheBirthDate) {
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        // Starts with the second page in front on purpose: Edit1 to Edit7 can be used there, and
        // Enter in Edit7 must then bring the first page forward for the boxes that follow.
        showPage(e, 1);
        const std::vector<QWidget*> chain = {e.Edit1,  e.Edit2,  e.Edit3,  e.Edit7,  e.Box_Goodstype,  e.Box_Sex,
                                             e.Edit9,  e.Edit11, e.Edit12, e.Edit_D5, e.Edit13,        e.Edit14,
                                             e.Box_Department, e.Box_HouseStatus,     e.Edit_D1,       e.Edit_D2,
                                             e.Edit_D3, e.Edit_D4, e.Edit_D6, e.Edit_D7, e.Edit4,       e.Edit5,
                                             e.Edit6};
        e.Edit1->setFocus();
        // Stops one short of the end, because Enter in the last box leads to a button and is
        // checked after the loop.
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            SCOPED_TRACE(chain[i]->objectName().toStdString());
            // Some boxes pass the focus to an inner editor, so a focused child counts as the box
            // having it. The key below goes to the focused widget for the same reason.
            ASSERT_TRUE(chain[i]->hasFocus() || chain[i]->isAncestorOf(QApplication::focusWidget()));
            // Characters 7 to 14 of this 18-character number are the birth date: 19900307 becomes
            // 1990-03-07.
            if (chain[i] == e.Edit12) TypeText(e.Edit12, QStringLiteral("11010119900307123X"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (chain[i] == e.Edit7) {
                EXPECT_EQ(e.PageControl1->currentIndex(), 0) << "on to the first page";
            }
        }
        EXPECT_EQ(e.Edit_D5->dateText(), QStringLiteral("1990-03-07")) << "leaving the card number filled it";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), e.BitBtn1);
        // A number of another length leaves the birth date as it is.
        e.Edit12->setFocus();
        // Only 10 characters long, so nothing is taken from it. Moving the focus to Edit13 leaves
        // the box just as Enter did.
        e.Edit12->setText(QStringLiteral("1101011990"));
        e.Edit13->setFocus();
        EXPECT_EQ(e.Edit_D5->dateText(), QStringLiteral("1990-03-07"));
        // Delete empties a date box: it reads as no date.
        e.Edit_D5->setFocus();
        e.Edit_D5->selectAll();
        QTest::keyClick(e.Edit_D5, Qt::Key_Delete);
        // 0000-00-00 is how an empty date box reads as text.
        EXPECT_EQ(e.Edit_D5->dateText(), QStringLiteral("0000-00-00"));
        // runEditor expects the steps to have closed the dialog; nothing from this form is checked
        // on the server.
        e.BitBtn3Click();
    });
}

TEST_F(OwnerE2E, TheCategoryComesFromTheTreeAndItsRootClearsIt) {
    // 高层 hangs under 住宅 through parentid 1, so the tree has a level that must be opened before the
    // child can be clicked.
    server->exec("INSERT INTO aa_housetype(housetypeid, parentid, name, namecode, tablecode, levelcode) VALUES"
                 "(1, -1, '住宅', 'ZZ', '01', '01'), (2, 1, '高层', 'GC', '0101', '0101')");
    const int house = owner("李四", "A101");
    // A sex outside the three, as an import may write it, is kept.
    server->exec("UPDATE aa_house SET housetypeid = 1, sex = '不详' WHERE houseid = " + std::to_string(house));
    host->read(*http);
    host->grid->setFocusedRow(0);
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_EQ(e.Box_Sex->currentText(), QStringLiteral("不详"));
        EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("住宅"));
        // The tag is the category's key, and 0 stands for none; the save is compared with it
        // below.
        EXPECT_EQ(e.Box_Goodstype->tag(), 1);
        e.Box_Goodstype->setFocus();
        QTest::keyClick(e.Box_Goodstype, Qt::Key_Down);
        ASSERT_TRUE(e.Box_Goodstype->isPopupOpen());
        QTreeWidgetItem* high = e.TreeView1->findNode([](const QTreeWidgetItem* n) { return n->text(0) == QStringLiteral("高层"); });
        ASSERT_TRUE(high);
        // An item under a collapsed parent has no rectangle on the screen, so the tree is expanded
        // before the position is taken.
        e.TreeView1->expandAll();
        const QRect r = e.TreeView1->visualItemRect(high);
        DoubleClickAt(e.TreeView1->viewport(), r.center());
        EXPECT_FALSE(e.Box_Goodstype->isPopupOpen());
        EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("高层"));
        EXPECT_EQ(e.Box_Goodstype->tag(), 2);
        // A pick moves on to the next box of the Enter chain.
        EXPECT_TRUE(e.Box_Sex->hasFocus());
        // The root "全部" stands for none.
        QTest::keyClick(e.Box_Goodstype, Qt::Key_F4);
        ASSERT_TRUE(e.Box_Goodstype->isPopupOpen());
        e.TreeView1->selectNode(e.TreeView1->topLevelItem(0));
        // Enter picks the selected node just as the double click did above.
        QTest::keyClick(e.TreeView1, Qt::Key_Return);
        EXPECT_EQ(e.Box_Goodstype->text(), QString());
        EXPECT_EQ(e.Box_Goodstype->tag(), 0);
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // Tag 0 is stored as NULL, not as a category 0, and the unusual sex comes through a save that
    // did not touch it.
    EXPECT_EQ(q("SELECT ifnull(housetypeid, 'NULL') || '/' || sex FROM aa_house"), "NULL/不详");
    // The tree panel's clear button empties the box too.
    server->exec("UPDATE aa_house SET housetypeid = 2");
    // The category was put back directly on the server so that there is something to clear; the
    // list still has the old row until it is read again.
    host->read(*http);
    host->grid->setFocusedRow(0);
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        QTest::keyClick(e.Box_Goodstype, Qt::Key_F4);
        QTest::mouseClick(e.SpBtClear, Qt::LeftButton);
        EXPECT_FALSE(e.Box_Goodstype->isPopupOpen());
        EXPECT_EQ(e.Box_Goodstype->tag(), 0);
        EXPECT_TRUE(e.Box_Goodstype->hasFocus());
        e.BitBtn3Click();
    });
}

// The editor's labels take their text from the operator's column settings for the directory. The
// settings are written before the editor opens.
TEST_F(OwnerE2E, TheLabelsFollowTheCaptionsConfiguredForTheOwnerDirectory) {
    const char* captions[] = {"业主姓名", "助记码", "门牌号", "联系电话", "类别", "性别", "联系人", "微信", "身份证号",
                              "出生日期", "邮箱", "QQ", "所属小区", "物业状态", "交房日期", "装修起始", "装修结束",
                              "入住日期", "合同起始", "合同截止", "面积", "单元", "楼层", "备注", "停用标志"};
    // Columns are numbered from 1 in the order of the list above.
    int no = 1;
    for (const char* c : captions) {
        // Only the first caption gets a wording of its own. The usual one stays in d_colcaption
        // and the chosen one goes into m_colcaption, so the labels show which of the two is used.
        const std::string own = std::string(c) == "业主姓名" ? "住户姓名" : c;
        server->exec("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno, m_showflag, m_colcaption, m_colwidth, "
                     "d_colcaption, s_truecolname) VALUES(" + std::to_string(gOperatorId) + ", '业主目录主项', " +
                     std::to_string(no++) + ", 1, '" + own + "', 80, '" + c + "', 'name')");
    }
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        // The label adds a full-width colon to the caption: 住户姓名 becomes 住户姓名：. The two labels
        // after it have unchanged captions and keep their usual text.
        EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("Label_Edit1"))->text(), QStringLiteral("住户姓名："));
        EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("Label_Edit12"))->text(), QStringLiteral("身份证号："));
        EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("Label_CheckBox1"))->text(), QStringLiteral("停用标志："));
        e.BitBtn3Click();
    });
}

// Logs in as a second operator with limited rights and looks at the two save buttons in add mode:
// save-and-new is on, save-and-close is off.
TEST_F(OwnerE2E, WithoutTheEditRightSaveAndCloseIsOffEvenWhenAdding) {
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0101002", "0101003"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // An empty answer means that the login worked. It replaces the operator from SetUp before the
    // editor is opened, so the buttons follow the new rights.
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        EXPECT_TRUE(e.BitBtn1->isEnabled());
        EXPECT_FALSE(e.BitBtn2->isEnabled());
        // Edit6 is the last box of the chain, and Enter there goes to save-and-new, which this
        // operator may use.
        e.Edit6->setFocus();
        QTest::keyClick(e.Edit6, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), e.BitBtn1);
        QTest::keyClick(e.BitBtn1, Qt::Key_Escape);
        EXPECT_FALSE(e.isVisible());
        // A caller can therefore not learn from Cancelled alone that the editor was left with Esc.
        EXPECT_FALSE(e.Cancelled) << "Esc closes without setting it";
    });
}

}  // namespace

// 截止日期 of a fixed item typed as a clerk types it, Enter, and saved; the
// calendar of an item without an end date opens at today, of one with a date
// at that date.
TEST_F(OwnerE2E, AFixedItemsEndDateIsTypedOrPickedAndSaved) {
    const int fee = chargeItem("物业费", "SF01", 2.5);
    const int water = chargeItem("水费", "SF02", 3.2, 1, 6);
    const int house = owner("李四", "A101");
    // Row 0 has no end date and row 1 ends on 2021-05-31, one for each way a calendar can open.
    fixedItem(house, fee, "2021-01-01", "", 0, 1, 2.5);
    fixedItem(house, water, "2021-01-01", "2021-05-31", 120.5, 1, 3.2);
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("A101")));
    runEditor(1, [&](TFrm_AA_HouseEdit1& e) {
        showPage(e, 1);
        DataGrid* g = e.cxGrid2;
        const int col = g->columnOfField(QStringLiteral("enddate"));
        ASSERT_GE(col, 0);
        // The model's column is one higher than the grid's column number, hence col + 1. The cell
        // is scrolled into view because its button is clicked with the mouse.
        g->view()->scrollTo(g->gridModel()->indexOfViewRow(0, col + 1));
        // The empty cell's calendar opens at today's month, not at 1900.
        ASSERT_TRUE(g->editCell(0, col));
        // The focus is in the line edit inside the cell's date editor, so the editor itself is the
        // parent.
        auto* cell = qobject_cast<GridDateEdit*>(QApplication::focusWidget()->parentWidget());
        ASSERT_TRUE(cell);
        QTest::mouseClick(cell->findChild<QToolButton*>(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return cell->calendarVisible(); }));
        EXPECT_EQ(cell->calendar()->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(cell->calendar()->monthShown(), QDate::currentDate().month());
        SaveShot(cell->calendar()->window(), QStringLiteral("owner_editor_end_date_calendar_today"));
        // Esc goes to the calendar's own window and closes only that; the cell stays open for the
        // typing that follows.
        QTest::keyClick(cell->calendar()->window(), Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !cell->calendarVisible(); }));
        // Typed and Enter: kept.
        QTest::keyClicks(cell->lineEdit(), QStringLiteral("2026-12-20"));
        // Enter takes the typed date into the grid, so the text can be checked before
        // finishEditing closes the cell.
        QTest::keyClick(cell->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(g->cellText(0, col), QStringLiteral("2026-12-20"));
        g->finishEditing();
        SaveShot(&e, QStringLiteral("owner_editor_end_date_typed"));
        // A cell with a date: its calendar opens there.
        ASSERT_TRUE(g->editCell(1, col));
        // Looked up again, because row 1 has an editor of its own after the first cell was
        // finished.
        auto* dated = qobject_cast<GridDateEdit*>(QApplication::focusWidget()->parentWidget());
        ASSERT_TRUE(dated);
        // F4 opens the calendar too, the other way besides the button used above.
        QTest::keyClick(dated->lineEdit(), Qt::Key_F4);
        ASSERT_TRUE(WaitFor([&] { return dated->calendarVisible(); }));
        EXPECT_EQ(dated->calendar()->yearShown(), 2021);
        EXPECT_EQ(dated->calendar()->monthShown(), 5);
        EXPECT_EQ(dated->calendar()->selectedDate(), QDate(2021, 5, 31));
        SaveShot(dated->calendar()->window(), QStringLiteral("owner_editor_end_date_calendar_dated"));
        QTest::keyClick(dated->calendar()->window(), Qt::Key_Escape);
        // The calendar was closed without a pick, so finishing the cell must leave its date as it
        // was.
        g->finishEditing();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // In key order: the typed date, then 2021-05-31, unchanged although its calendar was opened.
    // An item without an end date would read "-".
    EXPECT_EQ(q("SELECT group_concat(ifnull(substr(enddate, 1, 10), '-'), '|') FROM (SELECT enddate FROM aa_housechargeitem "
                "WHERE houseid = " + std::to_string(house) + " ORDER BY housechargeitemid)"),
              "2026-12-20|2021-05-31");
}
