// Owner saves the editor never builds, sent through the same request layer:
// the server refuses a block that touches another owner's fixed items, and
// an update without the edit right, and changes nothing.
#include "client/basedata/owners/OwnerSave.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "tests/e2e/client/basedata/owners/OwnerE2E.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

class OwnerRequestsE2E : public OwnerE2E {
protected:
    void readOwner(MemTable& t, int id) {
        GetPackData(t, *http, 0, QStringLiteral("v_aa_houseList a"), QStringLiteral("*"), QStringLiteral("houseid asc"), 1,
                    QStringLiteral("houseid=") + QString::number(id));
        ASSERT_EQ(t.recordCount(), 1);
    }
    void readItems(MemTable& t, int id) {
        GetPackData(t, *http, 0, QStringLiteral("v_aa_housechargeitemlist a"), QStringLiteral("*"),
                    QStringLiteral("by_chargeitemno asc"), 1, QStringLiteral("houseid=") + QString::number(id));
        ASSERT_TRUE(t.isOpen());
    }
    // An update of owner `id` renaming him, with the block of `items`.
    QString update(int id, const MemTable& items) {
        MemTable loaded;
        readOwner(loaded, id);
        OwnerForm f = LoadedOwner(loaded);
        const OwnerForm was = f;
        f.name = QStringLiteral("改名");
        MemTable edit1;
        int key = id;
        return SaveHouse(BuildOwnerSave(2, f, was, id, CurrentOwnerStamp()), items, edit1, *http, key);
    }
};

TEST_F(OwnerRequestsE2E, ABlockThatEditsOrDeletesAnotherOwnersItemIsRefusedWhole) {
    const int fee = chargeItem("物业费", "SF01", 2.5);
    const int a = owner("甲", "A1"), b = owner("乙", "B1");
    fixedItem(a, fee, "2021-01-01", "", 0, 1, 2.5);
    const int foreign = fixedItem(b, fee, "2021-01-01", "", 0, 5, 2.5);
    const std::string before = q("SELECT group_concat(housechargeitemid || ':' || houseid || ':' || qty, '|') FROM aa_housechargeitem");

    // 乙's item, edited in a block sent for 甲.
    MemTable items;
    readItems(items, b);
    ASSERT_EQ(items.recordCount(), 1);
    items.edit();
    items.field("qty").setFloat(9);
    items.post();
    QString msg = update(a, items);
    EXPECT_NE(msg, QString());
    EXPECT_TRUE(msg.contains(QStringLiteral("不属于当前"))) << msg.toStdString();
    // The same item deleted.
    MemTable again;
    readItems(again, b);
    again.remove();
    msg = update(a, again);
    EXPECT_TRUE(msg.contains(QStringLiteral("不属于当前"))) << msg.toStdString();
    // An edit with "m_tbid" 0 (an editor in add mode) touches no owner's items.
    MemTable loaded;
    readOwner(loaded, a);
    OwnerForm f = LoadedOwner(loaded);
    f.tablecode.clear();
    MemTable edit1;
    int key = 0;
    MemTable third;
    readItems(third, a);
    third.edit();
    third.field("qty").setFloat(7);
    third.post();
    msg = SaveHouse(BuildOwnerSave(0, f, {}, 0, CurrentOwnerStamp()), third, edit1, *http, key);
    EXPECT_NE(msg, QString());

    EXPECT_EQ(q("SELECT group_concat(housechargeitemid || ':' || houseid || ':' || qty, '|') FROM aa_housechargeitem"), before);
    EXPECT_EQ(q("SELECT group_concat(name, '|') FROM aa_house"), "甲|乙") << "nothing of the refused requests stayed";
    EXPECT_EQ(q("SELECT qty FROM aa_housechargeitem WHERE housechargeitemid = " + std::to_string(foreign)), "5.0");
}

TEST_F(OwnerRequestsE2E, AnUpdateWithoutTheEditRightGetsTheServersRefusal) {
    const int a = owner("甲", "A1");
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0101002", "0101003"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    MemTable items;
    readItems(items, a);
    const QString msg = update(a, items);
    EXPECT_EQ(msg, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料中添加【修改】权限！"))
        << msg.toStdString();
    EXPECT_EQ(q("SELECT name FROM aa_house"), "甲");
}

}  // namespace
