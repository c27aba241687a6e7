// The code-and-name picker as the receipt entry and the statistics windows
// will hold it, in a host shaped like them, against the real application
// server: owner, staff and charge item picks, the rebuild of the receipt
// lines from an owner's fixed charge items, the searches, and the owner add
// button opening the owner editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QTest>
#include <QToolButton>

#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/basedata/owners/OwnerEditors.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/basedata/staff/AA_StaffEdit1.h"
#include "client/basedata/staff/StaffEditors.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "common/TextForms.h"
#include "tests/e2e/client/basedata/pickers/TwoQueryHost.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives the code-and-name picker by keyboard and mouse inside a host window and compares what
// lands in the boxes, the receipt lines and the database. Each test logs in through the fixture,
// most then fill a small account set, press F4 on a box or grid cell, wait until the picker's read
// is over, and take a row by double click or Ctrl+Enter. The host's boxes share one picker form,
// so a drop-down is closed before the next opens; line cells use a second form. Editors for the
// add button must be registered before the drop-down opens.
bool ReadDone(TFrm_AA_TwoQuery* f) { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); }

// Reads the text the grid shows, in view order, so expectations cover sorting and formatting as
// well as the data. A null value comes out as an empty string and still takes its place in the
// list.
QStringList Column(TFrm_AA_TwoQuery* f, int column) {
    QStringList out;
    for (int r = 0; r < f->cxGrid1->rowCount(); ++r) out << f->cxGrid1->cellText(r, column);
    return out;
}

// Aims at the middle of the row's second cell. The event goes to the viewport because an item view
// receives its mouse input there, and the row has to be scrolled into sight for its rectangle to
// be hit.
void DoubleClickRow(DataGrid* g, int viewRow) {
    const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
    DoubleClickAt(g->view()->viewport(), r.center());
}

// Flattens one receipt line into a string, so that a single comparison covers ten fields and a
// failure prints them together. Nulls leave an empty place between two bars, as the open end date
// of 水费 does. The amount is not among the fields and is checked separately.
QString Line(const MemTable& t, int r) {
    QStringList out;
    for (const char* f : {"chargeitemid", "by_chargeitemno", "by_chargeitemname", "d_remark", "startdate", "enddate",
                          "startqty", "endqty", "qty", "price"})
        out << CellText(t, r, f);
    return out.join(u'|');
}

// Keeps the host window and the ids of the seeded rows for one test. The helpers use ASSERT
// macros, which return from the helper alone: after a failed open or pick the test body still runs
// on, so the first reported failure is the one to read.
class TwoQueryE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the host would be built with no server or login behind it.
        if (HasFatalFailure()) return;
        // The host comes second so that the client module exists for as long as the host does;
        // TearDown takes the two apart in the reverse order.
        if (!Clt_DM1) Clt_DM1 = new TClt_DM1(QCoreApplication::instance());
        host = std::make_unique<ReceiptHost>();
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        // The window and its picker forms go first, while the client module and the server they
        // read through still exist.
        host.reset();
        // The registration outlives the host, so it is emptied here; a later test that expects the
        // owner add button disabled would otherwise find the editor of an earlier one.
        RegisterTwoQueryAddEditor(TwoQueryEditor::Owner, {});
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // SetUp creates the module only when this pointer is null, so leaving the old address here
        // would hand the next test a deleted object.
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    // Opens the box's drop-down with F4 and waits for the list.
    void open(PopupEdit* box) {
        // F4 goes to the focused box. The wait watches the first picker form, so this helper suits
        // the host's boxes but not the grid cells, which drop down the second form.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        ASSERT_TRUE(box->isPopupOpen());
        ASSERT_TRUE(WaitFor([&] { return ReadDone(host->Frm_AA_TwoQuery1); }));
    }
    void search(const QString& text, TFrm_AA_TwoQuery* f = nullptr) {
        if (!f) f = host->Frm_AA_TwoQuery1;
        // Typing adds to what the box holds, so the previous search text is removed first. Return
        // starts the search, and an empty text brings back the unfiltered list.
        f->Edit1->clear();
        TypeText(f->Edit1, text);
        QTest::keyClick(f->Edit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    }
    void pick(const QString& code) {
        TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
        // Looks the row up by the code in the first column instead of by position, so a pick
        // doesn't depend on the sort order. A code that isn't listed gives -1 and stops here,
        // before any click.
        const int row = static_cast<int>(Column(f, 0).indexOf(code));
        ASSERT_GE(row, 0) << code.toStdString();
        DoubleClickRow(f->cxGrid1, row);
    }
    // Hands back the id of the inserted row, which later inserts use as a foreign key and the
    // tests compare with a box's tag.
    int64_t sql(const std::string& s) { return server->insert(s); }
    // A small account set: two areas, a status, three charge items, owners with fixed items, staff.
    void fill() {
        // Areas and the status are inserted before the owners because the owner rows carry their
        // ids.
        east = sql("INSERT INTO aa_department(name, namecode, useflag) VALUES('东区', 'DQ', 0)");
        west = sql("INSERT INTO aa_department(name, namecode, useflag) VALUES('西区', 'XQ', 0)");
        const int64_t status = sql("INSERT INTO aa_housestatus(name, namecode, useflag) VALUES('已入住', 'YRZ', 0)");
        // The three items differ in chargeflag (0, 1, 2) and cycleflag (1, 6, 9), so that each
        // shows another kind and unit in the picker: 周期性收费 by 月, 计量性收费 by 立方, 一次性收费 by 次.
        fee = sql("INSERT INTO aa_chargeitem(name, namecode, tablecode, price, chargeflag, cycleflag, gtflag, gtrate, "
                  "dfrate, useflag, remark) VALUES('物业费', 'WYF', 'SF01', 2.5, 0, 1, 0, 1, 1, 0, '')");
        water = sql("INSERT INTO aa_chargeitem(name, namecode, tablecode, price, chargeflag, cycleflag, gtflag, gtrate, "
                    "dfrate, useflag, remark) VALUES('水费', 'SF', 'SF02', 3.2, 1, 6, 0, 1, 1, 0, '按表')");
        power = sql("INSERT INTO aa_chargeitem(name, namecode, tablecode, price, chargeflag, cycleflag, gtflag, gtrate, "
                    "dfrate, useflag, remark) VALUES('电费', 'DF', 'SF03', 0.6, 2, 9, 0, 1, 1, 0, '')");
        wang = sql("INSERT INTO aa_house(name, namecode, tablecode, linkman, phone, departmentid, housestatusid, marea, "
                   "units, floors, useflag, remark) VALUES('王五', 'WW', 'A101', '李四', '13800001111', " +
                   std::to_string(east) + ", " + std::to_string(status) + ", 88.5, 2, 6, 0, '')");
        // This owner has no area, no status and no fixed items, to show what a pick does with
        // missing values. The doubled quote stores a single one, which the search test looks for.
        zhao = sql("INSERT INTO aa_house(name, namecode, tablecode, linkman, phone, marea, units, floors, useflag, remark) "
                   "VALUES('赵六', 'ZL', 'B202', '', '139', 60, 1, 3, 0, 'O''Brien的房子')");
        // With useflag 1 this owner must stay out of the lists. He has the same area as A101, so
        // the area filter alone would not hide him.
        sql("INSERT INTO aa_house(name, namecode, tablecode, useflag, departmentid) VALUES('停用户', 'TYH', 'C303', 1, " +
            std::to_string(east) + ")");
        auto item = [&](int64_t house, int64_t charge, const char* start, const char* end, double endQty, double qty,
                        double price, const char* remark) {
            // An empty date is written as NULL, not as an empty literal; that is how the 水费 item
            // below comes to have no end date.
            auto d = [](const char* x) { return *x ? "'" + std::string(x) + "'" : std::string("NULL"); };
            sql("INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, "
                "remark) VALUES(" + std::to_string(house) + ", " + std::to_string(charge) + ", " + d(start) + ", " +
                d(end) + ", 0, " + qv::FormatRoundTrip(endQty) + ", " + qv::FormatRoundTrip(qty) + ", " + qv::FormatRoundTrip(price) +
                ", '" + remark + "')");
        };
        item(wang, fee, "2021-01-01", "2021-05-31", 0, 1, 2.5, "前期");
        // Quantity, price, end date and remark all differ from the first 物业费 item, so the merged
        // line shows which values are added up (the quantity) and which stay with the first item.
        item(wang, fee, "2021-02-01", "2021-06-30", 0, 2, 9, "车位");
        // No end date but a last reading of 120.5: the rebuilt line has to start at the item's own
        // start date and at that reading.
        item(wang, water, "2021-03-01", "", 120.5, 1, 3.2, "");
    }

    std::unique_ptr<ReceiptHost> host;
    // The ids stay 0 until fill() has run; a test that skips it must not use them.
    int64_t east = 0, west = 0, fee = 0, water = 0, power = 0, wang = 0, zhao = 0;
};

TEST_F(TwoQueryE2e, AnOwnerPickFillsTheReceiptHeaderAndRebuildsItsLines) {
    fill();
    // Lines typed before the pick go.
    MemTable& lines = host->FDM_Detail1;
    // The owner has no 电费 item, so if this line survived the rebuild it would show up as a third
    // record.
    lines.append();
    lines.field("chargeitemid").setInteger(power);
    lines.field("by_chargeitemname").setString("旧行");
    lines.post();
    // The line typed above was recorded as a post too; clearing the record leaves just those made
    // by the rebuild.
    host->posts.clear();
    // Starts from another area than the owner's, so that 东区 in the box afterwards can only come
    // from the pick.
    host->Box_Department->setChoice(QStringLiteral("西区"), static_cast<int>(west));

    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_House);
    EXPECT_EQ(Column(f, 0), (QStringList{QStringLiteral("A101"), QStringLiteral("B202")})) << "owners in use, by key";
    EXPECT_EQ(Column(f, 4), (QStringList{QStringLiteral("东区"), QString()}));
    // With no search text the first term is the neutral 1=1, and the filter on useflag follows it.
    // Boxes with a condition of their own add it behind these two.
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0"));
    EXPECT_EQ(host->PL_TwoQuery->width(), 600);
    EXPECT_EQ(f->cxGrid1->columnCount(), 5);
    EXPECT_EQ(f->cxGrid1->columns()[1].caption, QStringLiteral("业主姓名"));
    EXPECT_TRUE(f->SpBtClear->isVisible());
    EXPECT_TRUE(f->SpBtAdd->isVisible());
    EXPECT_FALSE(f->SpBtAdd->isEnabled()) << "no owner editor registered in this test";
    EXPECT_GE(host->Box_House->popupWindow()->width(), 600);
    SaveShot(host->Box_House->popupWindow(), QStringLiteral("two_query_owner"));
    pick(QStringLiteral("A101"));

    EXPECT_FALSE(host->Box_House->isPopupOpen());
    EXPECT_EQ(host->Box_House->text(), QStringLiteral("A101"));
    EXPECT_EQ(host->Box_House->tag(), wang);
    EXPECT_EQ(host->Edit_Company->text(), QStringLiteral("王五"));
    EXPECT_EQ(host->Edit5->text(), QStringLiteral("李四"));
    EXPECT_EQ(host->Edit3->text(), QStringLiteral("13800001111"));
    EXPECT_EQ(host->Box_Department->text(), QStringLiteral("东区"));
    EXPECT_EQ(host->Box_Department->tag(), east);
    const QStringList info = {host->Edit9->text(),  host->Edit8->text(), host->Edit17->text(), host->Edit6->text(),
                              host->Edit18->text(), host->Edit4->text(), host->Edit7->text()};
    EXPECT_EQ(info, (QStringList{QStringLiteral("已入住"), QStringLiteral("88.5"), QStringLiteral("2"), QStringLiteral("6"),
                                 QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    // One line per charge item, in code order: the two 物业费 items merged (1 + 2), carrying the
    // first one's period and price; 水费 never charged: from its start date and its last reading.
    ASSERT_EQ(lines.recordCount(), 2);
    // The ids are assigned by the database, so the expected lines are put together from them at
    // run time.
    const QString fid = QString::number(fee), wid = QString::number(water);
    // Traced for 物业费: the first item was charged to 2021-05-31, so its line opens with that day as
    // start and end and quantity 1. The computation makes the end 2021-06-29, one month less a
    // day. The second item then raises the quantity to 3 and posts again, still with that end,
    // which gives the middle entry.
    EXPECT_EQ(host->posts, (QStringList{fid + QStringLiteral("|2021-05-31|2021-05-31|0|0|1|2.5"),
                                        fid + QStringLiteral("|2021-05-31|2021-06-29|0|0|3|2.5"),
                                        wid + QStringLiteral("|2021-03-01||120.5|120.5|1|3.2")}))
        << "as the line computation saw each post (the merge's post after the first one's computation)";
    // Three months from 2021-05-31 less a day is 2021-08-30. Remark, start and price are the first
    // item's; 车位 and the price 9 of the second are dropped.
    EXPECT_EQ(Line(lines, 0), fid + QStringLiteral("|SF01|物业费|前期|2021-05-31|2021-08-30|0|0|3|2.5"))
        << "the computation then ended the period three months on";
    // The merged quantity times the first item's price: 3 x 2.5 = 7.5, not 1 x 2.5 + 2 x 9.
    EXPECT_EQ(CellText(lines, 0, "amt"), QStringLiteral("7.5"));
    // The post carried quantity 1, but for a metered item the computation replaces it with the
    // difference of the readings: 120.5 - 120.5 = 0.
    EXPECT_EQ(Line(lines, 1), wid + QStringLiteral("|SF02|水费||2021-03-01||120.5|120.5|0|3.2"));
    EXPECT_TRUE(host->Box_House->hasFocus());

    // Another owner: no area (the box keeps 东区), no fixed items (no lines), his own information.
    open(host->Box_House);
    EXPECT_EQ(f->PickedId, wang) << "the pick starts from the box's id";
    pick(QStringLiteral("B202"));
    EXPECT_EQ(host->Box_House->text(), QStringLiteral("B202"));
    EXPECT_EQ(host->Box_House->tag(), zhao);
    EXPECT_EQ(host->Edit_Company->text(), QStringLiteral("赵六"));
    // An empty linkman overwrites the previous owner's 李四, unlike a missing area, which leaves the
    // area box as it was.
    EXPECT_EQ(host->Edit5->text(), QString());
    EXPECT_EQ(host->Box_Department->text(), QStringLiteral("东区"));
    EXPECT_EQ(host->Box_Department->tag(), east);
    EXPECT_EQ(host->Edit8->text(), QStringLiteral("60"));
    EXPECT_EQ(host->Edit9->text(), QString());
    // The lines of the previous owner are removed even though the new one brings none to replace
    // them.
    EXPECT_EQ(lines.recordCount(), 0);

    // 清空数据 empties the box and its id and takes nothing else.
    open(host->Box_House);
    // Clearing resets the text and the tag together; a tag left behind would still point at the
    // owner of the previous pick.
    QTest::mouseClick(f->SpBtClear, Qt::LeftButton);
    EXPECT_FALSE(host->Box_House->isPopupOpen());
    EXPECT_EQ(host->Box_House->text(), QString());
    EXPECT_EQ(host->Box_House->tag(), 0);
    EXPECT_EQ(host->Edit_Company->text(), QStringLiteral("赵六"));
}

// The same owner pick from a different box: the target box decides which edits are filled, and
// neither the receipt header nor its lines may change.
TEST_F(TwoQueryE2e, TheStatisticsFilterTakesNameLinkmanPhoneAndAreaOnly) {
    fill();
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_Company);
    // The last 1=1 is this box's own condition, added behind the useflag filter; the receipt's
    // owner box adds none.
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0 and 1=1"));
    pick(QStringLiteral("A101"));
    EXPECT_EQ(host->Box_Company->text(), QStringLiteral("A101"));
    EXPECT_EQ(host->Box_Company->tag(), wang);
    EXPECT_EQ(host->StatName->text(), QStringLiteral("王五"));
    EXPECT_EQ(host->StatLinkman->text(), QStringLiteral("李四"));
    EXPECT_EQ(host->StatPhone->text(), QStringLiteral("13800001111"));
    EXPECT_EQ(host->StatDepartment->text(), QStringLiteral("东区"));
    EXPECT_EQ(host->Edit8->text(), QString()) << "the receipt's information edits are not the filter's";
    EXPECT_EQ(host->Edit_Company->text(), QString());
    EXPECT_EQ(host->FDM_Detail1.recordCount(), 0);
    // No post at all shows that the lines were not rebuilt, which an empty table alone would not
    // prove.
    EXPECT_TRUE(host->posts.isEmpty());
}

TEST_F(TwoQueryE2e, StaffBoxesListTheirStaffAndTakeNameAndId) {
    NewStaff boss{"Z01", "张主管", "ZZG", "pw-z", {}, true, false, 0};
    NewStaff cash{"S01", "钱收款", "QSK", "pw-s", {}, false, false, 0};
    const int zg = server->addStaff(boss), sk = server->addStaff(cash);
    ASSERT_TRUE(zg > 0 && sk > 0);
    // The flags and the phone are set directly in the table, so that each staff box's condition
    // accepts one of the two members and rejects the other.
    server->exec("UPDATE aa_staff SET zg_flag = 1, sk_flag = 0, phone = '1357' WHERE staffid = " + std::to_string(zg));
    server->exec("UPDATE aa_staff SET sk_flag = 1, loginflag_m = 0 WHERE staffid = " + std::to_string(sk));
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_ZG);
    EXPECT_EQ(Column(f, 1), QStringList{QStringLiteral("张主管")});
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0 and zg_flag=1"));
    EXPECT_EQ(host->PL_TwoQuery->width(), 400);
    EXPECT_EQ(f->cxGrid1->columns()[2].caption, QStringLiteral("业务部门"));
    EXPECT_TRUE(f->SpBtAdd->isVisible());
    EXPECT_FALSE(f->SpBtAdd->isEnabled()) << "the staff editor is not there yet";
    SaveShot(host->Box_ZG->popupWindow(), QStringLiteral("two_query_staff"));
    search(QStringLiteral("1357"));
    EXPECT_EQ(Column(f, 1), QStringList{QStringLiteral("张主管")}) << "staff are searched by phone too";
    // Ctrl+Enter takes the focused row without naming it. The search has left a single row, so
    // there is no doubt which one that is.
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    // A staff box shows the name, where an owner box shows the code; the id goes to the tag in
    // both.
    EXPECT_EQ(host->Box_ZG->text(), QStringLiteral("张主管"));
    EXPECT_EQ(host->Box_ZG->tag(), zg);

    open(host->Box_SKR);
    // Tests for membership instead of the exact list, so other staff on the server who meet the
    // condition don't matter.
    EXPECT_TRUE(Column(f, 1).contains(QStringLiteral("钱收款")));
    EXPECT_FALSE(Column(f, 1).contains(QStringLiteral("张主管")));
    EXPECT_TRUE(f->SpBtAdd->isVisible()) << "sk_flag=1 keeps the add button";
    // The staff boxes share one picker form, so its drop-down is closed before the next box opens
    // it.
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    open(host->Box_KDR);
    EXPECT_FALSE(Column(f, 1).contains(QStringLiteral("钱收款"))) << "he logs in on neither";
    EXPECT_TRUE(Column(f, 1).contains(QStringLiteral("张主管")));
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    host->Box_Login->setFocus();
    QTest::keyClick(host->Box_Login, Qt::Key_F4);
    ASSERT_TRUE(host->Box_Login->isPopupOpen());
    EXPECT_FALSE(f->SpBtAdd->isVisible()) << "loginflag=1 hides the add button";
    // The button was checked without waiting for the list; the read that F4 started is allowed to
    // end before the host is destroyed.
    ASSERT_TRUE(WaitFor([&] { return !f->Reading() && RunningJobCount(f) == 0; }));
}

TEST_F(TwoQueryE2e, AChargeItemPickedForALineFillsItPostsItAndMovesOn) {
    fill();
    DataGrid* g = host->cxGrid2;
    MemTable& lines = host->FDM_Detail1;
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery2;
    // Opens the picker from a line's first cell. A failed ASSERT leaves just the lambda, so the
    // lines after the call would still run.
    auto dropDown = [&](int row) {
        ASSERT_TRUE(g->editCell(row, 0));
        GridPopupEdit* cell = nullptr;
        // The view may hold cell editors that aren't in use, so the visible one is the one being
        // edited.
        for (GridPopupEdit* c : g->view()->findChildren<GridPopupEdit*>())
            if (c->isVisible()) cell = c;
        ASSERT_TRUE(cell);
        QTest::keyClick(cell->lineEdit(), Qt::Key_F4);
        ASSERT_TRUE(g->popupVisible());
        ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    };
    // The first line of an empty receipt: appended by the pick.
    lines.append();
    lines.post();
    dropDown(0);
    EXPECT_EQ(f->Mode, 1);
    EXPECT_FALSE(f->SpBtClear->isVisible()) << "nothing to clear in a line";
    EXPECT_EQ(host->PL_TwoQuery2->width(), 600);
    EXPECT_GE(host->PL_TwoQuery2->parentWidget()->width(), 600) << "the cell's drop-down takes the width";
    EXPECT_EQ(Column(f, 2), (QStringList{QStringLiteral("周期性收费"), QStringLiteral("计量性收费"), QStringLiteral("一次性收费")}));
    EXPECT_EQ(Column(f, 3), (QStringList{QStringLiteral("月"), QStringLiteral("立方"), QStringLiteral("次")}));
    SaveShot(host->PL_TwoQuery2->parentWidget(), QStringLiteral("two_query_charge_item_cell"));
    search(QStringLiteral("按表"), f);
    EXPECT_EQ(Column(f, 1), QStringList{QStringLiteral("水费")}) << "charge items are searched by remark too";
    search(QString(), f);
    // The empty search has restored the three items, so row 1 is 水费 again, by code order SF01,
    // SF02, SF03.
    DoubleClickRow(f->cxGrid1, 1);
    EXPECT_FALSE(g->popupVisible());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A line picked by hand starts today with readings of 0, so the metered quantity is 0 - 0 = 0.
    // The item's own remark 按表 is not copied into the line.
    EXPECT_EQ(Line(lines, 0), QString::number(water) + QStringLiteral("|SF02|水费||") + today + QStringLiteral("||0|0|0|3.2"))
        << "posted: the metered quantity computed from the readings";
    EXPECT_EQ(lines.state(), TableState::Browse);
    // The post itself still had quantity 1; the computation that follows it put the 0 into the
    // table.
    EXPECT_EQ(host->posts.last(), QString::number(water) + u'|' + today + QStringLiteral("||0|0|1|3.2"));
    EXPECT_EQ(g->focusedColumn(), 2) << "on past the read-only name to the start date";

    // The same item for a second line: nothing checks the other lines.
    g->finishEditing();
    lines.append();
    lines.post();
    dropDown(1);
    DoubleClickRow(f->cxGrid1, 1);
    EXPECT_EQ(CellText(lines, 1, "chargeitemid"), QString::number(water));
    EXPECT_EQ(lines.recordCount(), 2);

    // A charge item box (target-control mode) is 400 wide.
    open(host->Box_Item);
    EXPECT_EQ(host->PL_TwoQuery->width(), 400);
    SaveShot(host->Box_Item->popupWindow(), QStringLiteral("two_query_charge_item"));
    pick(QStringLiteral("SF03"));
    EXPECT_EQ(host->Box_Item->text(), QStringLiteral("电费"));
    EXPECT_EQ(host->Box_Item->tag(), 0) << "a charge item box keeps the id it had";
}

TEST_F(TwoQueryE2e, SearchesMatchEachKindsColumnsAndKeepTheQuoteAValue) {
    fill();
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_House);
    search(QStringLiteral("O'B"));
    EXPECT_EQ(Column(f, 0), QStringList{QStringLiteral("B202")}) << "owners are searched by remark";
    // The quote is doubled inside every literal, so the database compares with O'B as typed. The
    // alternatives stand in one outer pair of parentheses; without it, the useflag filter would
    // bind to the last of them and unused owners could match.
    EXPECT_EQ(f->FullCondition,
              QStringLiteral(" ((a.name like '%O''B%' or a.namecode like '%O''B%') or a.tablecode like '%O''B%' or "
                             "a.linkman like '%O''B%' or a.phone like '%O''B%' or a.remark like '%O''B%') and a.useflag=0"));
    search(QStringLiteral("李四"));
    EXPECT_EQ(Column(f, 0), QStringList{QStringLiteral("A101")}) << "and by linkman";
    // A lower-case a finds A101, so the match ignores case.
    search(QStringLiteral("a1"));
    EXPECT_EQ(Column(f, 0), QStringList{QStringLiteral("A101")}) << "and by house number";
    // The whole text is one value that no owner contains. If its quotes ended the literal, the
    // or-part would be true for every row and the list would not be empty.
    search(QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(Column(f, 0), QStringList());
    search(QString());
    EXPECT_EQ(Column(f, 0).size(), 2);
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0"));
    // Opened again: an empty search box, the list read anew.
    TypeText(f->Edit1, QStringLiteral("王"));
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    open(host->Box_House);
    EXPECT_EQ(f->Edit1->text(), QString());
    EXPECT_EQ(Column(f, 0).size(), 2);
    // Arrow keys in the search box move through the list; Ctrl+Enter picks.
    QTest::keyClick(f->Edit1, Qt::Key_Down);
    EXPECT_EQ(f->cxGrid1->focusedRow(), 1);
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(host->Box_House->text(), QStringLiteral("B202"));
}

// One read at a time fills the list: a drop-down opened for another kind while the server is
// slow gets that kind's columns and rows once the first read is over, and nothing is picked meanwhile.
TEST_F(TwoQueryE2e, AReadAskedForWhileOneRunsFollowsItWithItsOwnColumns) {
    fill();
    NewStaff boss{"Z01", "张主管", "ZZG", "pw-z", {}, true, false, 0};
    const int zg = server->addStaff(boss);
    ASSERT_GT(zg, 0);
    server->exec("UPDATE aa_staff SET zg_flag = 1 WHERE staffid = " + std::to_string(zg));
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    // Holds back the server's answers so that the first read is still running while the second
    // drop-down opens.
    server->pause(true);
    // Not done through open(), which waits for the read to end and would time out while the server
    // is paused.
    host->Box_House->setFocus();
    QTest::keyClick(host->Box_House, Qt::Key_F4);
    ASSERT_TRUE(f->Reading());
    ASSERT_TRUE(WaitFor([&] { return f->Edit1->isReadOnly() && f->AID_PopData->isVisible(); }));
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(host->Box_House->isPopupOpen()) << "no row to take while the list loads";
    EXPECT_EQ(host->Box_House->text(), QString());
    // Closes the drop-down but not the read, so the staff box asks for its list while the owners
    // are still on their way.
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    host->Box_ZG->setFocus();
    QTest::keyClick(host->Box_ZG, Qt::Key_F4);
    ASSERT_TRUE(host->Box_ZG->isPopupOpen());
    server->pause(false);
    ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    // The caption is checked along with the rows, since owner columns over staff rows would mean
    // the first read had set up the grid for the second.
    EXPECT_EQ(f->cxGrid1->columns()[1].caption, QStringLiteral("员工姓名"));
    EXPECT_EQ(Column(f, 1), QStringList{QStringLiteral("张主管")});
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(host->Box_ZG->text(), QStringLiteral("张主管"));
    // The late owner rows must not reach the box that asked for them first, as its drop-down was
    // closed without a pick.
    EXPECT_EQ(host->Box_House->text(), QString());
}

TEST_F(TwoQueryE2e, AnOperatorRestrictedToHisAreaSeesItsOwnersOnly) {
    fill();
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0102902", "0101002"}, true, false, static_cast<int>(east)};
    ASSERT_GT(server->addStaff(s), 0);
    // The login changes after the host was built, so the area restriction has to be worked out
    // when the drop-down opens.
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_House);
    EXPECT_EQ(Column(f, 0), QStringList{QStringLiteral("A101")});
    // The area condition comes last. It also drops B202, whose area is null and so equals no id.
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0 and departmentid=") + QString::number(east));
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    open(host->Box_Item);
    EXPECT_EQ(Column(f, 0).size(), 3) << "charge items belong to no area";
}

TEST_F(TwoQueryE2e, TheOwnerAddButtonOpensTheOwnerEditorAndTheNewOwnerCanBePickedAtOnce) {
    fill();
    // Registered before the drop-down opens, because the add button is expected to be enabled as
    // soon as the list is there.
    RegisterOwnerEditor();
    gDepartmentId = static_cast<int>(west);
    gDepartmentName = QStringLiteral("西区");
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_House);
    ASSERT_TRUE(f->SpBtAdd->isEnabled());
    bool done = false;
    // Set up before the click, which doesn't return until the modal editor has closed. A failed
    // ASSERT in here leaves only the lambda; done then stays false and the check after the click
    // stops the test.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_AA_HouseEdit1*>(m);
        ASSERT_TRUE(e);
        // The editor loads its details in the background; typing earlier could be lost or
        // overwritten when they arrive.
        ASSERT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0 && !e->DetailsLoading(); }));
        EXPECT_EQ(e->OpenMode, 0);
        EXPECT_EQ(e->TargetView, f->cxGrid1);
        EXPECT_EQ(e->Box_Department->text(), QStringLiteral("西区")) << "the operator's own area";
        EXPECT_EQ(e->Box_Goodstype->tag(), 0);
        TypeText(e->Edit1, QStringLiteral("孙七"));
        // Two fixed items through the editor's own charge item picker.
        e->PageControl1->setCurrentIndex(1);
        for (const char* item : {"物业费", "水费"}) {
            // Adds a detail line and opens its cell editor, which is why a visible editor is
            // looked for next without clicking a cell.
            QTest::mouseClick(e->SpeedButton1, Qt::LeftButton);
            GridPopupEdit* cell = nullptr;
            for (GridPopupEdit* c : e->cxGrid2->view()->findChildren<GridPopupEdit*>())
                if (c->isVisible()) cell = c;
            ASSERT_TRUE(cell);
            QTest::keyClick(cell->lineEdit(), Qt::Key_F4);
            ASSERT_TRUE(WaitFor([&] { return ReadDone(e->Frm_AA_TwoQuery1); }));
            const int row = static_cast<int>(Column(e->Frm_AA_TwoQuery1, 1).indexOf(QString::fromUtf8(item)));
            ASSERT_GE(row, 0);
            DoubleClickRow(e->Frm_AA_TwoQuery1->cxGrid1, row);
        }
        EXPECT_EQ(e->FDM_Detail1.recordCount(), 2);
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        // The editor closes once the save has gone through, so the queries after the click find
        // the stored owner.
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    const std::string id = server->scalar("SELECT houseid FROM aa_house WHERE name = '孙七'");
    const QString number = QString::fromStdString(server->scalar("SELECT tablecode FROM aa_house WHERE name = '孙七'"));
    EXPECT_FALSE(number.isEmpty()) << "numbered by the server";
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_housechargeitem WHERE houseid = " + id), "2");
    ASSERT_TRUE(host->Box_House->isPopupOpen()) << "the drop-down is back to pick from";
    // Three rows are A101, B202 and the new owner; the unused C303 stays out.
    ASSERT_EQ(Column(f, 0).size(), 3) << "the new owner appended without a new read";
    // The number came from the server, so finding it in the list shows that the appended row
    // carries the saved values and not just the typed ones.
    pick(number);
    EXPECT_EQ(host->Box_House->text(), number);
    EXPECT_EQ(std::to_string(host->Box_House->tag()), id);
    EXPECT_EQ(host->Box_Department->text(), QStringLiteral("西区"));
    EXPECT_EQ(host->FDM_Detail1.recordCount(), 2) << "his fixed items became the lines";
}

// The counterpart for staff: the editor opened from the cashier box has the cashier mark already
// set, so that the new member fits the list he is added to.
TEST_F(TwoQueryE2e, TheStaffAddButtonOpensTheStaffEditorAndTheNewCashierCanBePickedAtOnce) {
    fill();
    RegisterStaffEditor();
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_SKR);
    ASSERT_TRUE(f->SpBtAdd->isEnabled());
    // The list may hold staff other than those this test adds, so the check is on the growth by
    // one and not on a fixed number.
    const int before = f->cxGrid1->rowCount();
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_AA_StaffEdit1*>(m);
        ASSERT_TRUE(e);
        ASSERT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_EQ(e->OpenMode, 0);
        EXPECT_EQ(e->TargetView, f->cxGrid1);
        EXPECT_EQ(e->Box_Department->tag(), 0) << "no preset area";
        EXPECT_TRUE(e->CB_SKR->isChecked());
        // The name and the code are typed because the pick finds the row by YG909 and the box then
        // shows 钱九.
        TypeText(e->Edit1, QStringLiteral("钱九"));
        TypeText(e->Edit3, QStringLiteral("YG909"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    // Confirms that the preset mark was stored, so a later read of this box would list him as
    // well.
    EXPECT_EQ(server->scalar("SELECT sk_flag FROM aa_staff WHERE tablecode = 'YG909'"), "1");
    ASSERT_TRUE(host->Box_SKR->isPopupOpen()) << "the drop-down is back to pick from";
    ASSERT_EQ(f->cxGrid1->rowCount(), before + 1) << "the new member appended without a new read";
    pick(QStringLiteral("YG909"));
    EXPECT_EQ(host->Box_SKR->text(), QStringLiteral("钱九"));
}

// The right is checked at the click: the button can be pressed, and a message takes the place of
// the editor.
TEST_F(TwoQueryE2e, WithoutTheOwnerAddRightTheButtonShowsTheRefusal) {
    RegisterOwnerEditor();
    NewStaff s{"op2", "操作员二", "", "pw-2", {"0101002"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("op2"), QStringLiteral("pw-2")), QString());
    TFrm_AA_TwoQuery* f = host->Frm_AA_TwoQuery1;
    open(host->Box_House);
    BoxAnswer box;
    // The answer is armed before the click, since a message box would otherwise wait for a user.
    box.expect();
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->业主目录中添加【新增】权限！"));
    // fill() was not called here, so a count of 0 means that the refused click created no owner.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house"), "0");
}

}  // namespace
