// The shared helpers against the real application server: the column editor
// (save, restore, copy to two operators, the others unaffected), layouts and
// label captions from the operator's rows, the staff picker, the operation
// log, the category tree and a receipt's text message queued once.
#include <gtest/gtest.h>

#include <QLabel>

#include "client/core/layouts/Clt_GridCfg.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/core/staffpicker/Clt_StaffSelect1.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/localdb/GridCfg.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "tests/e2e/client/core/layouts/HelpersServer.h"
#include "tests/support/client/ListTestServer.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;
using namespace helpers_e2e;

namespace {

// Runs the client's shared helpers against a real server and a local database of default grid
// layouts. The layout tests change rows through the column editor and read the effect back by SQL
// on aa_stafflvcfg or through the helpers that use those rows. SetUp creates the data module, adds
// three operators and signs in as the admin, whose staff id is 1; TearDown removes the module
// while the server still runs. Windows read and save in jobs, so Done() has to follow such a call
// before its result is looked at.
const QString kOwners = QStringLiteral("业主目录主项");

class HelpersE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        EnsureDataModule();
        ASSERT_TRUE(server.running()) << server.output();
        a = server.addStaff("op-a", "操作员甲", "pw-a", {"0102603"});
        b = server.addStaff("op-b", "操作员乙", "pw-b");
        c = server.addStaff("op-c", "操作员丙", "pw-c");
        // One id of 0 makes the product 0, so a single check covers the three inserts.
        ASSERT_GT(a * b * c, 0);
        const QString failed = server.loginAdmin();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    void TearDown() override {
        // These globals outlive the fixture; cleared, they do not carry one login's role and
        // rights into the next test.
        gRoleName.clear();
        gRightDetail.clear();
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // Without this the global would still point at the deleted module when the next SetUp
        // calls EnsureDataModule.
        Clt_DM1 = nullptr;
    }
    std::string adminName() { return server.scalar("SELECT name FROM aa_staff WHERE staffid = 1"); }

    // The operator's rows of a grid on the server: "caption:width:shown" by m_colno.
    std::string rowsOf(int staff, const QString& grid = kOwners) {
        // Only the first four rows are joined, with '|' between them, which is enough to show
        // order, caption, width and visibility. An operator without rows gives an empty string,
        // not NULL.
        return server.scalar("SELECT ifnull(group_concat(x, '|'), '') FROM (SELECT m_colcaption || ':' || m_colwidth || "
                             "':' || m_showflag AS x FROM aa_stafflvcfg WHERE staffid = " + std::to_string(staff) +
                             " AND gridname = '" + grid.toStdString() + "' ORDER BY m_colno LIMIT 4)");
    }
    int countOf(int staff, const QString& grid = kOwners) {
        return std::stoi(server.scalar("SELECT count(*) FROM aa_stafflvcfg WHERE staffid = " + std::to_string(staff) +
                                       " AND gridname = '" + grid.toStdString() + "'"));
    }
    static bool Done(QWidget* w) {
        // Counts the jobs of this widget alone and allows 30 seconds. It belongs after the call
        // that starts the job, since a widget without jobs already counts as done.
        return WaitFor([w] { return RunningJobCount(w) == 0; }, 30000);
    }

    // Members are destroyed in reverse order and after TearDown, so the server stops before the
    // local database goes.
    LocalGridDb db;
    HelpersServer server;
    int a = 0, b = 0, c = 0;
};

// The grid's model has one column ahead of the fields, hence the 1 added for setData. cellText
// counts without that column, so its callers take the 1 off again.
int Column(TFrm_Clt_GridCfg& w, const char* field) { return w.cxGrid1->columnOfField(QString::fromLatin1(field)) + 1; }

}  // namespace

TEST_F(HelpersE2E, ColumnEditorSavesRestoresAndCopiesForOneOperatorOnly) {
    QStringList shown;
    {
        TFrm_Clt_GridCfg w;
        w.GridName = kOwners;
        // Takes the messages in place of a box, so nothing blocks and the texts can be compared.
        // Like GridName it is set before show(), which starts the read.
        w.Inform = [&](const QString& t) { shown << t; };
        w.show();
        ASSERT_TRUE(Done(&w));
        ASSERT_EQ(w.cxGrid1->rowCount(), 31);  // the local defaults
        // The key field tells where the rows came from: recid for the local defaults, stafflvcfgid
        // for the operator's rows on the server.
        ASSERT_TRUE(w.FDM_Master1.hasField("recid"));
        // Rename the first column, move it to the end, widen the second, hide the third.
        GridModel* m = w.cxGrid1->gridModel();
        ASSERT_TRUE(m->setData(m->index(0, Column(w, "m_colcaption")), QStringLiteral("房号"), Qt::EditRole));
        // 40 is above the numbers of the other columns, so in order of m_colno this one comes
        // last. The rows do not move in the editor meanwhile, so index 1 below is still the second
        // column.
        ASSERT_TRUE(m->setData(m->index(0, Column(w, "m_colno")), QStringLiteral("40"), Qt::EditRole));
        ASSERT_TRUE(m->setData(m->index(1, Column(w, "m_colwidth")), QStringLiteral("150"), Qt::EditRole));
        // The visibility is a check box in the grid, so it is set through the check state role and
        // not as text.
        ASSERT_TRUE(m->setData(m->index(2, Column(w, "m_showflag")), Qt::Unchecked, Qt::CheckStateRole));
        w.SaveClick();
        ASSERT_TRUE(Done(&w));
        EXPECT_EQ(shown, QStringList{QStringLiteral("保存成功！")});
        EXPECT_EQ(w.Changed, 1);
    }
    // A save stores the whole layout of 31 columns, not just the three that were changed.
    EXPECT_EQ(countOf(1), 31);
    // The former second column now leads with its width of 150, and the third follows with its
    // flag at 0. The renamed one has number 40 and so lies beyond these four rows.
    EXPECT_EQ(rowsOf(1), "业主姓名:150:1|助记码:80:0|联系电话:110:1|类别:90:1");

    // The list's column job now builds the operator's columns.
    GridLayout l = ReadGridLayout(kOwners, QStringLiteral("houseid"), false);
    // 31 rows less the hidden one. The hidden column also drops out of the field list: houseid
    // comes first as the key, then name, and phone follows directly because namecode is left out.
    ASSERT_EQ(l.columns.size(), 30u);
    EXPECT_EQ(l.columns.front().caption, QStringLiteral("业主姓名"));
    EXPECT_EQ(l.columns.front().width, 150);
    EXPECT_EQ(l.columns.back().caption, QStringLiteral("房号"));
    // Split first, so that only a whole field name counts and not part of a longer one.
    EXPECT_FALSE(l.fieldList.split(u',').contains(QStringLiteral("namecode")));
    EXPECT_TRUE(l.fieldList.startsWith(QStringLiteral("houseid,name,phone,")));
    // The columns name real fields of the owners' view: the read answers a table.
    {
        MemTable owners;
        HttpClient http;
        GetPackData(owners, http, 0, QStringLiteral("v_aa_houseList a"), l.fieldList, QStringLiteral("houseid asc"), 1,
                    QStringLiteral("1=1"));
        // No owner has been added, so an open table is the whole proof: the server accepted every
        // field name in the list.
        EXPECT_TRUE(owners.isOpen());
    }

    // The editor now reads the operator's rows, shown first.
    {
        TFrm_Clt_GridCfg w;
        w.GridName = kOwners;
        w.Inform = [&](const QString& t) { shown << t; };
        // Answers yes to the window's questions in place of a box, which would wait for a click.
        w.AskQuestion = [](const QString&) { return true; };
        w.show();
        ASSERT_TRUE(Done(&w));
        EXPECT_TRUE(w.FDM_Master1.hasField("stafflvcfgid"));
        ASSERT_EQ(w.cxGrid1->rowCount(), 31);
        // Row 30 is the last of the 31. The hidden column has moved there because the shown ones
        // are listed first.
        EXPECT_EQ(w.cxGrid1->cellText(30, Column(w, "d_colcaption") - 1), QStringLiteral("助记码"));

        // Copy to two operators through the real picker, which never lists the operator himself.
        QStringList listed;
        // The picker is modal and runs inside CopyClick, so its handler is set first. A window of
        // another class is closed at once; listed then stays empty and the check for 操作员丙 fails
        // instead of the test hanging.
        OnNextModal([&](QWidget* modal) {
            auto* p = qobject_cast<TFrm_Clt_StaffSelect1*>(modal);
            if (!p) {
                modal->close();
                return;
            }
            for (int i = 0; i < p->ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = p->ListView1->topLevelItem(i);
                listed << item->text(1);
                // Column 0 holds the login name, column 1 the person's name. Operator c is listed
                // but not ticked, so he must end up with no rows.
                if (item->text(0) == QLatin1String("op-a") || item->text(0) == QLatin1String("op-b"))
                    item->setCheckState(0, Qt::Checked);
            }
            p->ToolButton1->click();
        });
        shown.clear();
        w.CopyClick();
        ASSERT_TRUE(Done(&w));
        EXPECT_EQ(shown, QStringList{QStringLiteral("复制成功！")});
        EXPECT_FALSE(listed.contains(QString::fromStdString(adminName()))) << listed.join(u',').toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("操作员丙")));
        EXPECT_EQ(countOf(a), 31);
        EXPECT_EQ(countOf(b), 31);
        EXPECT_EQ(countOf(c), 0);
        // The copy carries the changed order, captions, widths and flags, not the defaults.
        EXPECT_EQ(rowsOf(b), rowsOf(1));

        // Back to the defaults: the admin's rows go, the copies stay.
        shown.clear();
        w.RestoreClick();
        // The job count can be 0 before the defaults have been read again, so the wait also asks
        // for recid, which the operator's rows do not have.
        ASSERT_TRUE(WaitFor([&] { return w.FDM_Master1.hasField("recid") && RunningJobCount(&w) == 0; }, 30000));
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u',').toStdString();
        EXPECT_EQ(w.cxGrid1->rowCount(), 31);
    }
    EXPECT_EQ(countOf(1), 0);
    EXPECT_EQ(countOf(a), 31);

    // Each operator sees his own layout: c the defaults, a the copy.
    ASSERT_TRUE(server.login(c, "pw-c").isEmpty());
    l = ReadGridLayout(kOwners, QStringLiteral("houseid"), false);
    // c has no rows of his own, so the first default column is back under its own caption, the one
    // the admin had renamed to 房号.
    EXPECT_EQ(l.columns.front().caption, QStringLiteral("门牌号"));
    ASSERT_TRUE(server.login(a, "pw-a").isEmpty());
    l = ReadGridLayout(kOwners, QStringLiteral("houseid"), false);
    EXPECT_EQ(l.columns.back().caption, QStringLiteral("房号"));

    // Operator a saves his own layout; b's copy is not touched.
    {
        TFrm_Clt_GridCfg w;
        w.GridName = kOwners;
        w.Inform = [&](const QString& t) { shown << t; };
        w.show();
        ASSERT_TRUE(Done(&w));
        GridModel* m = w.cxGrid1->gridModel();
        // In the copied order row 0 is 业主姓名. The quote in the new caption has to survive the save.
        ASSERT_TRUE(m->setData(m->index(0, Column(w, "m_colcaption")), QStringLiteral("甲's 姓名"), Qt::EditRole));
        shown.clear();
        w.SaveClick();
        ASSERT_TRUE(Done(&w));
        EXPECT_EQ(shown, QStringList{QStringLiteral("保存成功！")});
    }
    // rfind with position 0 can match only at the start, so this tests a prefix. The width of 150
    // came with the copy, the caption from a's own save.
    EXPECT_EQ(rowsOf(a).rfind("甲's 姓名:150:1|", 0), 0u) << rowsOf(a);
    EXPECT_EQ(rowsOf(b).rfind("业主姓名:150:1|", 0), 0u) << rowsOf(b);
}

TEST_F(HelpersE2E, LabelsTakeTheOperatorsCaptions) {
    auto makeEditor = [](QWidget& editor) {
        std::vector<QLabel*> labels;
        // The captions end in a full-width colon that the layout's captions lack; it must still be
        // there after renaming, as in "户主：" for 户主. The editor owns the labels, so the pointers
        // last as long as it does.
        for (const char* caption : {"业主姓名：", "助记码：", "门牌号："}) labels.push_back(new QLabel(QString::fromUtf8(caption), &editor));
        return labels;
    };
    // The record editor's label job: its rows read, its panel's labels renamed.
    auto readLabels = [](QWidget& editor) {
        // The job holds the editor by reference, so the lambda waits for it to end before the
        // editor can go out of scope.
        StartJob(&editor, [&editor] { ReadLabelCaptions(kOwners, {&editor}); });
        return Done(&editor);
    };
    // No rows of the operator: the defaults name the labels as they are.
    {
        QWidget editor;
        auto labels = makeEditor(editor);
        ASSERT_TRUE(readLabels(editor));
        EXPECT_EQ(labels[1]->text(), QStringLiteral("助记码："));
    }
    // His rows rename one and hide another: that label goes blank.
    {
        TFrm_Clt_GridCfg w;
        w.GridName = kOwners;
        w.Inform = [](const QString&) {};
        w.show();
        ASSERT_TRUE(Done(&w));
        GridModel* m = w.cxGrid1->gridModel();
        // In the default order row 1 is 业主姓名 and row 2 is 助记码, which are the first and second
        // labels of the editor.
        ASSERT_TRUE(m->setData(m->index(1, Column(w, "m_colcaption")), QStringLiteral("户主"), Qt::EditRole));
        ASSERT_TRUE(m->setData(m->index(2, Column(w, "m_showflag")), Qt::Unchecked, Qt::CheckStateRole));
        w.SaveClick();
        ASSERT_TRUE(Done(&w));
    }
    QWidget editor;
    auto labels = makeEditor(editor);
    ASSERT_TRUE(readLabels(editor));
    EXPECT_EQ(labels[0]->text(), QStringLiteral("户主："));
    EXPECT_EQ(labels[1]->text(), QString());
    EXPECT_EQ(labels[2]->text(), QStringLiteral("门牌号："));
}

TEST_F(HelpersE2E, DefaultLayoutsNameRealFields) {
    // Each grid's default field list read from its view: a layout naming a
    // column the view lacks would make the list's read fail.
    struct Case {
        const char* grid;
        const char* view;
        // Separated by commas. The keys go into the field list with the columns, so they too must
        // exist in the view.
        const char* keys;
    } cases[] = {
        {"业主目录主项", "v_aa_houseList a", "houseid"},
        {"业主目录明细1", "v_aa_housechargeitemlist a", "houseid,housechargeitemid"},
        {"员工目录主项", "v_aa_stafflist a", "staffid"},
        {"收费项目主项", "v_aa_chargeitemlist a", "chargeitemid"},
        {"选择收费项目主项", "v_aa_chargeitemlist a", "chargeitemid"},
        {"收据查询主项", "v_ss_sale a", "saleid,billtype"},
        {"收据查询明细1", "v_ss_saledetail a", "saleid,saledetailid"},
        {"收费提醒明细", "v_xt_warnlist a", "housechargeitemid"},
        {"合同提醒明细", "v_aa_houselist a", "houseid"},
        {"生日提醒明细", "v_aa_houselist a", "houseid"},
        {"业主提醒明细", "v_aa_houselist a", "houseid"},
    };
    HttpClient http;
    for (const Case& k : cases) {
        MemTable cfg;
        // Read from the local database directly, not with ReadGridLayout, which would take the
        // operator's rows from the server where there are any.
        LoadLocalGridCfgInto(cfg, QString::fromUtf8(k.grid), true);
        const GridLayout l = BuildGridLayout(cfg, QString::fromLatin1(k.keys), false);
        ASSERT_FALSE(l.columns.empty()) << k.grid;
        MemTable t;
        GetPackData(t, http, 0, QString::fromLatin1(k.view), l.fieldList, QString(), 1, QStringLiteral("1=1"));
        // Rows are not needed, only an open table. EXPECT lets the loop go on, so every grid that
        // does not fit is reported with its field list.
        EXPECT_TRUE(t.isOpen()) << k.grid << ": " << l.fieldList.toStdString();
    }
}

TEST_F(HelpersE2E, StaffPickerAreasAndSearch) {
    const int east = static_cast<int>(server.insert("INSERT INTO aa_department(name, useflag) VALUES('东区', 0)"));
    server.insert("INSERT INTO aa_department(name, useflag) VALUES('停用区', 1)");
    server.addStaff("op-d", "O'Neil", "pw-d", {}, true, east);
    // Passed false where op-d gets true. The picker must leave him out although he belongs to the
    // same area.
    server.addStaff("op-e", "不登陆", "pw-e", {}, false, east);
    TFrm_Clt_StaffSelect1 p;
    p.SelectMode = 1;
    // The area tree is filled before the window is shown, so it can be checked here; the staff
    // list is looked at after show().
    QTreeWidgetItem* root = p.TreeView1->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);  // areas in use only
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("东区"));
    p.show();
    QStringList names;
    for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i) names << p.ListView1->topLevelItem(i)->text(1);
    EXPECT_TRUE(names.contains(QString::fromStdString(adminName())));  // mode 1 lists the operator himself
    EXPECT_FALSE(names.contains(QStringLiteral("不登陆")));
    // Part of a name with a quote in it: the search has to match inside the name, and the quote
    // must not break the query.
    p.Edit3->setText(QStringLiteral("O'Ne"));
    p.Search();
    ASSERT_EQ(p.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(p.ListView1->topLevelItem(0)->text(1), QStringLiteral("O'Neil"));
    EXPECT_EQ(p.ListView1->topLevelItem(0)->text(2), QStringLiteral("东区"));
    // An area click drops the keyword: all operators of the area.
    p.TreeView1->selectNode(root->child(0));
    // Selecting a node in code is not a click, so the signal a click would send is emitted by
    // hand.
    emit p.TreeView1->nodeClicked(root->child(0));
    // Two operators belong to this area, but the one added with false is left out here too.
    EXPECT_EQ(p.ListView1->topLevelItemCount(), 1);
    p.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    p.ToolButton1->click();
    EXPECT_EQ(p.Confirmed, 1);
    EXPECT_EQ(p.CheckedStaffIds().size(), 1);
}

TEST_F(HelpersE2E, OperationLogOfOneRecord) {
    // The server logs what it chooses; these entries stand for its receipt and owner logs.
    server.insert("INSERT INTO xt_log(billid, logflag, loginflag, opid, opdate, billcode, opcontent) VALUES "
                  "(5, 2, 0, 1, '2021-06-26 09:00:00', 'SK-0005', '新增收据'),"
                  "(5, 1, 0, 1, '2021-06-26 09:10:00', 'A101', '修改业主'),"
                  "(5, 2, 1, 1, '2021-06-26 10:00:00', 'SK-0005', '审核收据')");
    TFrm_Clt_OpLog w;
    w.RecordId = 5;
    // Both filters are set before show(), which starts the read. All three entries have billid 5
    // and two of them logflag 2, so two rows remain.
    w.LogFlag = 2;
    w.show();
    ASSERT_TRUE(Done(&w));
    ASSERT_EQ(w.cxGrid1->rowCount(), 2);  // the owner's entry with the same id is not the receipt's
    EXPECT_EQ(w.cxGrid1->cellText(0, 4), QStringLiteral("新增收据"));
    // The second entry has loginflag 1, which shows as 手机端. Its opid of 1 appears in the next
    // column as the admin's name.
    EXPECT_EQ(w.cxGrid1->cellText(1, 0), QStringLiteral("手机端"));
    EXPECT_EQ(w.cxGrid1->cellText(1, 1).toStdString(), adminName());
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
}

TEST_F(HelpersE2E, CategoryTreeFromTheServer) {
    server.insert("INSERT INTO aa_housetype(parentid, name, tablecode, levelcode) VALUES (-1, '住宅', '01', '01')");
    // The id is needed as parentid of the row below it; categories at the top have -1 there.
    const int64_t home = std::stoll(server.scalar("SELECT housetypeid FROM aa_housetype WHERE tablecode = '01'"));
    server.insert("INSERT INTO aa_housetype(parentid, name, tablecode, levelcode) VALUES (" + std::to_string(home) +
                  ", '高层', '0101', '0101'), (-1, '商铺', '02', '02')");
    QWidget window;
    auto* tree = new TreeView(&window);
    // The job belongs to the window, which also owns the tree, and Done() below waits for it
    // before either is destroyed.
    StartJob(&window, [tree] { ReadCategoryTree(QStringLiteral("aa_housetype"), tree, QStringLiteral("housetypeid")); });
    ASSERT_TRUE(Done(&window));
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_TRUE(root);
    // Three categories were inserted, but 高层 hangs under 住宅, so only two stand directly below the
    // root.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("高层"));
    // A levelcode begins with its parent's, 0101 under 01, so matching the start takes the node
    // and everything below it. '0101%' finds 0101 but neither 01 nor 02.
    EXPECT_EQ(TreeLevelCondition(tree, root->child(0)->child(0)), QStringLiteral(" and a.levelcode like '0101%'"));
}

TEST_F(HelpersE2E, AReceiptsMessageIsBuiltAndQueuedOnce) {
    // No server method writes receipts yet: the owner, items and receipt go straight into the account set.
    const int64_t house = server.insert(
        "INSERT INTO aa_house(name, tablecode, phone, linkman, useflag, marea) VALUES('王五', 'A101', '138 0013 8000', "
        "'王太太', 0, 88.5)");
    const int64_t fee = server.insert(
        "INSERT INTO aa_chargeitem(name, tablecode, price, chargeflag, useflag) VALUES('物业费', '001', 2, 0, 0)");
    const int64_t water = server.insert(
        "INSERT INTO aa_chargeitem(name, tablecode, price, chargeflag, useflag) VALUES('水费', '002', 3.5, 1, 0)");
    const int64_t sale = server.insert(
        "INSERT INTO ss_sale(billcode, billdate, billsource, billtype, opid, houseid, linkman, phone, xm_amt, t_amt, "
        "ys_amt, ss_amt, cnamt, billstate, printqty, dj_smsqty) VALUES('SK-20210626-0001', '2021-06-26', 0, 0, 1, " +
        std::to_string(house) + ", '王太太', '138 0013 8000', 168.5, 168.5, 168.5, 168.5, '壹佰陆拾捌元伍角', 0, 0, 0)");
    // The amounts add up to the receipt's total: 48.5 and 120 make 168.5. Water is inserted first,
    // yet the message must name 物业费 first, so the order of these rows does not decide the text.
    server.insert("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt, d_remark) VALUES (" +
                  std::to_string(sale) + ", " + std::to_string(water) + ", 13.857, 3.5, 48.5, '六月'), (" +
                  std::to_string(sale) + ", " + std::to_string(fee) + ", 60, 2, 120, '')");
    ASSERT_GT(sale, 0);
    gSmsTemplet1 = QStringLiteral("<业主姓名>（<门牌号>）您好，您已交<收费明细>，合计<实收金额>元（<大写金额>），单号<单据编号>。");
    // Filled in once for each detail row. The results are joined with 、 and take the place of
    // <收费明细> in the first template, as in 物业费120元、水费48.5元.
    gSmsTemplet2 = QStringLiteral("<收费名称><金额>元");
    gSmsDefaultTemplet = 0;

    const QString expected =
        QStringLiteral("王五（A101）您好，您已交物业费120元、水费48.5元，合计168.5元（壹佰陆拾捌元伍角），单号SK-20210626-0001。");
    // The text is built first without queuing anything, so a wrong text can be told from a fault
    // in the queue.
    EXPECT_EQ(SM_ReplaceSmsTemplate(1, static_cast<int>(sale), SM_GetSmsTemplate(0), gSmsTemplet2), expected);

    QString msg;
    // The settings come from the session, so the templates have to be set before this call.
    EXPECT_EQ(SM_AddBillSmsQueue(1, static_cast<int>(sale), SmsSettings::FromSession(), &msg), BillSmsResult::Queued) << msg.toStdString();
    EXPECT_EQ(server.scalar("SELECT count(*) FROM sm_sms"), "1");
    // Six columns joined into one text, so a single comparison covers the number, the contact, the
    // link to the receipt and the state.
    EXPECT_EQ(server.scalar("SELECT mobile || '|' || linkman || '|' || referbilltype || '|' || referbillid || '|' || "
                            "billcode || '|' || billstate FROM sm_sms"),
              "13800138000|王太太|1|" + std::to_string(sale) + "|SK-20210626-0001|0");
    EXPECT_EQ(QString::fromStdString(server.scalar("SELECT content FROM sm_sms")), expected);
    // The receipt was inserted with dj_smsqty 0; queuing counts it up and also sets dj_smsdate,
    // where scalar gives an SQL null as the text NULL.
    EXPECT_EQ(server.scalar("SELECT dj_smsqty FROM ss_sale WHERE saleid = " + std::to_string(sale)), "1");
    EXPECT_NE(server.scalar("SELECT dj_smsdate FROM ss_sale WHERE saleid = " + std::to_string(sale)), "NULL");

    // Printing after saving does not queue it again.
    EXPECT_EQ(SM_AddBillSmsQueue(2, static_cast<int>(sale), SmsSettings::FromSession()), BillSmsResult::NotQueued);
    EXPECT_EQ(server.scalar("SELECT count(*) FROM sm_sms"), "1");
    // The templates are globals and would otherwise still be set in the tests that follow.
    gSmsTemplet1.clear();
    gSmsTemplet2.clear();
}
