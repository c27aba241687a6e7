// Both category trees built, changed and deleted through the tree window and
// its node editor against the real server: numbered codes, level codes that
// select a subtree, the client's own refusal of a node with children, the
// server's refusals (a duplicate code, a crafted delete, an operator without
// the right) and the delete of a whole tree.
#include <QTest>
#include <set>

#include "client/basedata/categories/TreeRequests.h"
#include "client/core/requests/Requests.h"
#include "client/core/text/TextUtils.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"
#include "common/MemTable.h"
#include "tests/e2e/client/basedata/categories/CategoryE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kOwnerTypes = QStringLiteral("aa_housetype");
const QString kOwnerKey = QStringLiteral("housetypeid");
const QString kItemTypes = QStringLiteral("aa_chargeitemtype");
const QString kItemKey = QStringLiteral("chargeitemtypeid");

QString Refused(const char* menu, const char* operation) {
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") +
           QString::fromUtf8(menu) + QStringLiteral("中添加【") + QString::fromUtf8(operation) +
           QStringLiteral("】权限！");
}

std::string Row(const std::string& table, const std::string& key, int id) {
    return "SELECT name || '/' || namecode || '/' || tablecode || '/' || levelcode || '/' || parentid FROM " + table +
           " WHERE " + key + " = " + std::to_string(id);
}

using CategoryTrees = CategoryE2E;

TEST_F(CategoryTrees, TheOwnerTreeIsBuiltNumberedEditedAndDeletedNodeByNode) {
    auto list = openTree(kOwnerTypes, kOwnerKey);
    EXPECT_EQ(list->TreeView1->nodeCount(), 0) << "no root outside pick mode";
    EXPECT_TRUE(list->SpBtAdd1->isVisible());
    EXPECT_FALSE(list->SpeedButton1->isVisible());

    // Nothing selected: two top nodes, the first with 保存新增, empty codes.
    addNodes(*list, list->SpBtAdd1, {QStringLiteral("住宅"), QStringLiteral("商铺")});
    EXPECT_EQ(ChildNames(*list, nullptr), (std::vector<QString>{QStringLiteral("住宅"), QStringLiteral("商铺")}));
    QTreeWidgetItem* home = NodeNamed(*list, QStringLiteral("住宅"));
    ASSERT_NE(home, nullptr);
    const int homeId = IdOf(home);
    // Two children of 住宅, then a grandchild below 高层.
    ClickNode(*list, home);
    addNodes(*list, list->SpBtAdd2, {QStringLiteral("高层"), QStringLiteral("多层")});
    ClickNode(*list, NodeNamed(*list, QStringLiteral("高层")));
    addNodes(*list, list->SpBtAdd2, {QStringLiteral("一期")});
    // A sibling of a child goes below the same parent.
    ClickNode(*list, NodeNamed(*list, QStringLiteral("多层")));
    addNodes(*list, list->SpBtAdd1, {QStringLiteral("洋房")});

    const int highId = IdOf(NodeNamed(*list, QStringLiteral("高层")));
    const int lowId = IdOf(NodeNamed(*list, QStringLiteral("多层")));
    const int phaseId = IdOf(NodeNamed(*list, QStringLiteral("一期")));
    const int villaId = IdOf(NodeNamed(*list, QStringLiteral("洋房")));
    const int shopId = IdOf(NodeNamed(*list, QStringLiteral("商铺")));
    const std::string t = "aa_housetype", k = "housetypeid";
    EXPECT_EQ(scalar(Row(t, k, homeId)), "住宅/ZZ/0001/0001/-1");
    EXPECT_EQ(scalar(Row(t, k, shopId)), "商铺/SP/0002/0002/-1");
    EXPECT_EQ(scalar(Row(t, k, highId)), "高层/GC/00010001/00010001/" + std::to_string(homeId));
    EXPECT_EQ(scalar(Row(t, k, lowId)), "多层/DC/00010002/00010002/" + std::to_string(homeId));
    EXPECT_EQ(scalar(Row(t, k, phaseId)), "一期/YQ/000100010001/000100010001/" + std::to_string(highId));
    EXPECT_EQ(scalar(Row(t, k, villaId)), "洋房/YF/00010003/00010003/" + std::to_string(homeId));
    // The window shows the tree as it was read: three levels, children in code order.
    home = NodeNamed(*list, QStringLiteral("住宅"));
    EXPECT_EQ(ChildNames(*list, home),
              (std::vector<QString>{QStringLiteral("高层"), QStringLiteral("多层"), QStringLiteral("洋房")}));
    EXPECT_EQ(ChildNames(*list, NodeNamed(*list, QStringLiteral("高层"))), (std::vector<QString>{QStringLiteral("一期")}));
    EXPECT_EQ(NodeData(NodeNamed(*list, QStringLiteral("一期")))->levelcode, QStringLiteral("000100010001"));

    // Rename with the code unchanged: the editor shows the node's values.
    ClickNode(*list, NodeNamed(*list, QStringLiteral("多层")));
    ASSERT_TRUE(withEditor(*list, list->SpBtEdit, [&](TFrm_Clt_TreeEdit1& ed) {
        EXPECT_EQ(ed.Edit1->text(), QStringLiteral("多层"));
        EXPECT_EQ(ed.Edit2->text(), QStringLiteral("00010002"));
        TypeInto(ed.Edit1, QStringLiteral("多层住宅"));
        QTest::mouseClick(ed.BitBtn2, Qt::LeftButton);
    }));
    ASSERT_TRUE(idle(*list));
    EXPECT_EQ(scalar(Row(t, k, lowId)), "多层住宅/DCZZ/00010002/00010002/" + std::to_string(homeId));
    // Recode with a quote.
    ClickNode(*list, NodeNamed(*list, QStringLiteral("商铺")));
    ASSERT_TRUE(withEditor(*list, list->SpBtEdit, [&](TFrm_Clt_TreeEdit1& ed) {
        TypeInto(ed.Edit2, QStringLiteral("S'1"));
        QTest::mouseClick(ed.BitBtn2, Qt::LeftButton);
    }));
    ASSERT_TRUE(idle(*list));
    EXPECT_EQ(scalar(Row(t, k, shopId)), "商铺/SP/S'1/0002/-1") << "the level code stays";
    // The same code for another node: the server's refusal, the editor keeps what was typed.
    ClickNode(*list, NodeNamed(*list, QStringLiteral("住宅")));
    boxes.answer({QMessageBox::Ok});
    ASSERT_TRUE(withEditor(*list, list->SpBtEdit, [&](TFrm_Clt_TreeEdit1& ed) {
        TypeInto(ed.Edit2, QStringLiteral("S'1"));
        QTest::mouseClick(ed.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(ed.Edit2->text(), QStringLiteral("S'1"));
        EXPECT_FALSE(ed.RowsChanged);
        QTest::mouseClick(ed.BitBtn3, Qt::LeftButton);
    }));
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("编号【S'1】已存在，请重新输入！")}));
    EXPECT_EQ(scalar(Row(t, k, homeId)), "住宅/ZZ/0001/0001/-1");

    // A node with children: refused by the window after the question, nothing sent.
    boxes.clear();
    proxy->clear();
    ClickNode(*list, NodeNamed(*list, QStringLiteral("住宅")));
    boxes.answer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(list->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("是否确定删除数据？"),
                                                 QStringLiteral("该类别包含下级分类，请先删除下级分类！")}));
    EXPECT_TRUE(proxy->bodies("AA_Delete1").empty());
    EXPECT_NE(NodeNamed(*list, QStringLiteral("住宅")), nullptr);
    // The same delete crafted by hand: the server refuses it as well.
    HttpClient http;
    EXPECT_EQ(DeleteData(http, kOwnerTypes, QStringLiteral("housetypeid=%1").arg(homeId)),
              QStringLiteral("该类别下还有子类别，请先删除子类别！"));
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_housetype"), "6");

    // A leaf goes from the tree at once, without a read; the owners in it lose their category.
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, housetypeid) VALUES(301, '业主', " +
                           std::to_string(phaseId) + ")"),
              "");
    boxes.clear();
    proxy->clear();
    ASSERT_TRUE(RunPopupCommand(*list, list->N8));  // 展开全部
    ClickNode(*list, NodeNamed(*list, QStringLiteral("一期")));
    boxes.answer({QMessageBox::Yes});
    QTest::mouseClick(list->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("是否确定删除数据？")}));
    EXPECT_EQ(proxy->bodies("AA_Delete1").size(), 1u);
    EXPECT_TRUE(proxy->bodies("AA_GetPackData").empty());
    EXPECT_EQ(NodeNamed(*list, QStringLiteral("一期")), nullptr);
    EXPECT_EQ(NodeNamed(*list, QStringLiteral("高层"))->childCount(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_housetype WHERE housetypeid = " + std::to_string(phaseId)), "0");
    EXPECT_EQ(scalar("SELECT housetypeid FROM aa_house WHERE houseid = 301"), "NULL");
    // A delete answered No sends nothing.
    proxy->clear();
    boxes.clear();
    boxes.answer({QMessageBox::No});
    ClickNode(*list, NodeNamed(*list, QStringLiteral("洋房")));
    QTest::mouseClick(list->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(proxy->bodies("AA_Delete1").empty());
    EXPECT_NE(NodeNamed(*list, QStringLiteral("洋房")), nullptr);

    // 只显示第一级 folds every node, F5 reads the tree again.
    ASSERT_TRUE(RunPopupCommand(*list, list->N9));
    EXPECT_FALSE(NodeNamed(*list, QStringLiteral("住宅"))->isExpanded());
    proxy->clear();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    QTest::keyClick(list->TreeView1, Qt::Key_F5);
    ASSERT_TRUE(idle(*list));
    EXPECT_EQ(proxy->bodies("AA_GetPackData").size(), 1u);
    EXPECT_EQ(list->TreeView1->nodeCount(), 5);
    ASSERT_TRUE(RunPopupCommand(*list, list->N8));
    ClickNode(*list, NodeNamed(*list, QStringLiteral("多层住宅")));
    SaveShot(list.get(), QStringLiteral("category_tree_list"));
    // The window never gets smaller than 470 x 500.
    list->resize(300, 300);
    EXPECT_GE(list->width(), 470);
    EXPECT_GE(list->height(), 500);
}

TEST_F(CategoryTrees, ChargeItemsOfASubtreeAreSelectedAndDeleteAllClearsTheirCategory) {
    auto list = openTree(kItemTypes, kItemKey);
    addNodes(*list, list->SpBtAdd1, {QStringLiteral("物业"), QStringLiteral("能耗")});
    ClickNode(*list, NodeNamed(*list, QStringLiteral("物业")));
    addNodes(*list, list->SpBtAdd2, {QStringLiteral("住宅物业"), QStringLiteral("商业物业")});
    ClickNode(*list, NodeNamed(*list, QStringLiteral("住宅物业")));
    addNodes(*list, list->SpBtAdd2, {QStringLiteral("高层物业")});
    ASSERT_EQ(list->TreeView1->nodeCount(), 5);

    // Charge items in the nodes, made with the generic insert; one without a category.
    HttpClient http;
    const std::vector<std::pair<QString, QString>> items = {
        {QStringLiteral("物业费"), QStringLiteral("物业")},         {QStringLiteral("住宅物业费"), QStringLiteral("住宅物业")},
        {QStringLiteral("高层电梯费"), QStringLiteral("高层物业")}, {QStringLiteral("商铺物业费"), QStringLiteral("商业物业")},
        {QStringLiteral("电费"), QStringLiteral("能耗")},           {QStringLiteral("杂费"), QString()}};
    int n = 0;
    for (const auto& [name, category] : items) {
        const QString code = QStringLiteral("I%1").arg(++n);
        const QString type = category.isEmpty() ? QStringLiteral("null")
                                                : QString::number(IdOf(NodeNamed(*list, category)));
        MemTable dest;
        const QString msg = InsertData(
            0, dest, http, QStringLiteral("aa_chargeitem"),
            QStringLiteral("name,namecode,price,chargeitemtypeid,chargeflag,cycleflag,gtflag,gtrate,dfrate,useflag,"
                           "startdate,updatetime,updateopid,tablecode"),
            u'\'' + QuoteSql(name) + QStringLiteral("','") + MakeNameCode(name) + QStringLiteral("',1,") + type +
                QStringLiteral(",0,1,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1,'") + code + u'\'',
            QStringLiteral("tablecode='") + code + u'\'', QStringLiteral("收费编号"), QStringLiteral("chargeitemid"), 0,
            0, 0, QString());
        ASSERT_EQ(msg, QString()) << name.toStdString();
    }

    // The list condition of each node, taken from the tree as the lists show it (with the
    // root "全部" first), selects exactly the items of its subtree.
    TreeView listTree;
    LoadTreeNodes(list->FDM_Master1, true, &listTree, kItemKey);
    struct Case {
        const char* node;
        std::set<std::string> expected;
    } cases[] = {
        {"物业", {"物业费", "住宅物业费", "高层电梯费", "商铺物业费"}},
        {"住宅物业", {"住宅物业费", "高层电梯费"}},
        {"高层物业", {"高层电梯费"}},
        {"商业物业", {"商铺物业费"}},
        {"能耗", {"电费"}},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* node =
            listTree.findNode([&](const QTreeWidgetItem* n) { return n->text(0) == QString::fromUtf8(c.node); });
        ASSERT_NE(node, nullptr) << c.node;
        const QString condition = QStringLiteral(" 1=1") + TreeLevelCondition(&listTree, node);
        ASSERT_NE(condition, QStringLiteral(" 1=1")) << c.node;
        MemTable rows;
        GetPackData(rows, http, 0, QStringLiteral("v_aa_chargeitemlist a"), QStringLiteral("*"),
                    QStringLiteral("a.tablecode asc"), 1, condition);
        ASSERT_TRUE(rows.isOpen()) << condition.toStdString();
        std::set<std::string> names;
        for (int i = 0; i < rows.recordCount(); ++i) names.insert(rows.textAt(i, rows.fieldIndex("name")));
        EXPECT_EQ(names, c.expected) << c.node << ": " << condition.toStdString();
    }

    // 全部删除: the question, one request, an empty tree, and no item keeps a category.
    proxy->clear();
    boxes.answer({QMessageBox::Yes});
    ASSERT_TRUE(RunPopupCommand(*list, list->N4));
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("是否确定删除所有数据？")}));
    ASSERT_EQ(proxy->bodies("AA_Tree1").size(), 1u);
    EXPECT_NE(proxy->bodies("AA_Tree1")[0].find(R"("treeflag":"2","tbname":"aa_chargeitemtype")"), std::string::npos);
    EXPECT_EQ(list->TreeView1->nodeCount(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitemtype"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitem"), "6");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitem WHERE chargeitemtypeid IS NOT NULL"), "0");
    // 全部删除 answered No keeps the tree.
    addNodes(*list, list->SpBtAdd1, {QStringLiteral("新类")});
    boxes.clear();
    proxy->clear();
    boxes.answer({QMessageBox::No});
    ASSERT_TRUE(RunPopupCommand(*list, list->N4));
    EXPECT_TRUE(proxy->bodies("AA_Tree1").empty());
    EXPECT_EQ(list->TreeView1->nodeCount(), 1);
}

TEST_F(CategoryTrees, TheRightsOfEachTreeAreCheckedByTheWindowAndByTheServer) {
    HttpClient http;
    ASSERT_EQ(PostTreeInsert(http, {kOwnerTypes, QStringLiteral("'原','Y',-1"), QStringLiteral("tablecode='qrv2020'"),
                                    kOwnerKey, -1, QString()}),
              QString());
    // May open both windows, change owner categories but not add any; nothing on the charge tree.
    ASSERT_EQ(loginOperator("op-tree", {"0100902", "0100904", "0100905", "0100602"}), QString());
    proxy->clear();
    auto owners = openTree(kOwnerTypes, kOwnerKey);
    ASSERT_EQ(owners->TreeView1->nodeCount(), 1);
    struct Case {
        const char* what;
        QWidget* button;
        bool selectFirst;
        QString refusal;
    } cases[] = {
        {"add beside", owners->SpBtAdd1, false, Refused("业主分类", "新增")},
        {"add below", owners->SpBtAdd2, true, Refused("业主分类", "新增")},
    };
    for (const Case& c : cases) {
        boxes.clear();
        boxes.answer({QMessageBox::Ok});
        if (c.selectFirst) ClickNode(*owners, owners->TreeView1->topLevelItem(0));
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, std::vector<QString>{c.refusal}) << c.what;
        EXPECT_EQ(boxes.unexpected, 0) << c.what;
    }
    EXPECT_TRUE(proxy->bodies("AA_Tree1").empty()) << "a refused command sends nothing";
    // His crafted insert: the server's own refusal in the same words; nothing stored.
    EXPECT_EQ(PostTreeInsert(http, {kOwnerTypes, QStringLiteral("'偷','T',-1"), QStringLiteral("tablecode='qrv2020'"),
                                    kOwnerKey, -1, QString()}),
              Refused("业主分类", "新增"));
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_housetype"), "1");
    proxy->clear();
    // The charge tree: every change refused, 全部删除 included.
    auto charges = openTree(kItemTypes, kItemKey);
    const std::pair<QWidget*, QString> chargeCases[] = {
        {charges->SpBtAdd1, Refused("收费分类", "新增")},
        {charges->SpBtAdd2, Refused("收费分类", "新增")},
    };
    for (const auto& [button, refusal] : chargeCases) {
        boxes.clear();
        boxes.answer({QMessageBox::Ok});
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, std::vector<QString>{refusal});
    }
    boxes.clear();
    boxes.answer({QMessageBox::Ok});
    ASSERT_TRUE(RunPopupCommand(*charges, charges->N4));
    EXPECT_EQ(boxes.texts, std::vector<QString>{Refused("收费分类", "删除")});
    EXPECT_EQ(boxes.unexpected, 0);
    EXPECT_TRUE(proxy->bodies("AA_Tree1").empty());
}

}  // namespace
