// The owner save's body, built the way the owner editor builds it (its members in order and
// block 0 from a fixed-item table's change log through AddDetailJson), taken by the real
// server: a new owner with two items refused for a taken number, then numbered; then an item
// changed, one deleted, one added.
#include <gtest/gtest.h>

#include "client/core/requests/DetailSave.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;

namespace {

// Saves an owner together with its charge items in one request, then checks the reply and the rows
// in the server's database. A test opens an item table with loadItems, changes it, and hands it to
// post, which turns the table's pending changes into the detail block of the body. Posting leaves
// those changes in the table, so a refused save can be sent again, and a new loadItems replaces
// them with the server's rows. All requests use the fixture's one client and the session of its
// login.
class OwnerSaveTest : public test::LoggedInServerTest {
protected:
    void TearDown() override {
        // The client goes before the server stops, so that its idle keep-alive connections do not
        // hold up the stop.
        httpOwner.reset();
        LoggedInServerTest::TearDown();
    }

    int chargeItem(const QString& name) {
        MemTable t;
        // Four columns but three values: tablecode stands last and is left out, which leaves the
        // number to the server.
        EXPECT_EQ(InsertData(1, t, http, QStringLiteral("aa_chargeitem"), QStringLiteral("name,price,useflag,tablecode"),
                             u'\'' + QuoteSql(name) + QStringLiteral("',2.5,0"), QStringLiteral("tablecode=''"),
                             QStringLiteral("收费编号"), QStringLiteral("chargeitemid"), 1, 1, 0,
                             QStringLiteral("v_aa_chargeitemlist")),
                  QString());
        // Gives 0 unless exactly one row came back, so callers must check the key before using it.
        return t.recordCount() == 1 ? static_cast<int>(t.field("chargeitemid").asInteger()) : 0;
    }

    void loadItems(MemTable& t, int houseId) {
        // House 0 matches no item, which gives an open table with the view's columns and no rows,
        // ready for a new owner.
        GetPackData(t, http, 0, QStringLiteral("v_aa_housechargeitemlist a"), QStringLiteral("*"),
                    QStringLiteral("by_chargeitemno asc"), 1, QStringLiteral("houseid=") + QString::number(houseId));
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(t.isOpen());
    }

    // An item as the pick fills it: the charge item, its name (a "by_" column) and the figures.
    static void addItem(MemTable& t, int chargeItemId, double qty, const QString& remark) {
        // The fields must be set between append and post. The row's own key, housechargeitemid, is
        // not set, since the server has yet to give it one.
        t.append();
        t.field("chargeitemid").setInteger(chargeItemId);
        t.field("by_chargeitemname").setString("项目");
        t.field("startdate").setDateTime(DateTime::fromParts(2021, 6, 26));
        t.field("startqty").setFloat(0);
        t.field("endqty").setFloat(0);
        t.field("qty").setFloat(qty);
        t.field("price").setFloat(2.5);
        t.field("remark").setString(remark.toStdString());
        t.post();
    }

    // "AA_EditMulit/" with the owner editor's 17 members, then block 0 of `items`.
    std::optional<Json> post(const QString& updateflag, const QString& fldname, const QString& fldcontent,
                             const QString& condition, const QString& checkfld, int mTbid, const QString& billflag,
                             const MemTable& items) {
        // The delta buffers are shared, not passed in, so they are emptied before and after the
        // build to keep one save's changes out of another's.
        ClearDeltaBuffers();
        RequestBody b = RequestBody::Envelope();
        b.add("updateflag", updateflag)
            .add("tbcnt", "1")
            .add("tbname", "aa_house")
            .add("fldname", fldname)
            .add("fldcontent", fldcontent)
            .add("condition", condition)
            .add("repeat", "门牌号")
            .add("tbid", "houseid")
            .add("checkid", condition)
            .add("checkfld", checkfld)
            .add("m_tbid", mTbid)
            .add("billflag", billflag)
            .add("billid", "2")
            .add("referbillid", "0");
        // The table is taken as const, so building the body does not use up its changes.
        AddDetailJson(items, b, 0, QStringLiteral("aa_housechargeitem"), QStringLiteral("housechargeitemid"));
        ClearDeltaBuffers();
        // The result is empty when no reply could be had, so tests check it before reading a
        // message from it.
        return PostRequest(http, MethodPath(method::kEditMulit), b);
    }

    // Declared before http, which is bound to the object this pointer holds.
    std::unique_ptr<HttpClient> httpOwner = std::make_unique<HttpClient>();
    HttpClient& http = *httpOwner;
};

}  // namespace

TEST_F(OwnerSaveTest, TheServerTakesWhatTheClientBuilds) {
    const int fee = chargeItem(QStringLiteral("物业费")), water = chargeItem(QStringLiteral("水费"));
    ASSERT_GT(fee, 0);
    ASSERT_GT(water, 0);
    const QString op = QString::number(gOperatorId);
    // Nine columns with tablecode last, while the values below hold eight: appending 'A101' sets
    // the number, leaving it off asks the server for one.
    const QString cols = QStringLiteral("name,marea,units,floors,useflag,startdate,updatetime,updateopid,tablecode");
    const QString values = QStringLiteral("'王''五',0,1,1,0,'2021-06-26','2021-06-26 10:00:00',") + op;
    MemTable none;
    loadItems(none, 0);
    // Takes the number A101 with an owner that has no items, so that the next save runs into it.
    std::optional<Json> reply = post(QStringLiteral("1"), cols, values + QStringLiteral(",'A101'"),
                                     QStringLiteral("tablecode='A101'"), QString(), 0, QStringLiteral("0"), none);
    ASSERT_TRUE(reply);
    ASSERT_EQ(ResultText(*reply, "msg"), QString()) << reply->dump();

    // A new owner: the table read with "houseid=0" for its columns, two items picked; the
    // typed number is taken, and the same changes go again with the number left empty.
    MemTable items;
    loadItems(items, 0);
    addItem(items, fee, 1, QString());
    addItem(items, water, 2, QStringLiteral("水表'一"));
    reply = post(QStringLiteral("1"), cols, values + QStringLiteral(",'A101'"), QStringLiteral("tablecode='A101'"),
                 QString(), 0, QStringLiteral("0"), items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ResultText(*reply, "msg"), QStringLiteral("门牌号【A101】已存在，请重新输入！"));
    EXPECT_TRUE(items.hasChanges());
    // The retry differs in three places: no value for tablecode, a condition on the empty number,
    // and billflag 1 instead of 0. The items are the same ones, still pending.
    reply = post(QStringLiteral("1"), cols, values, QStringLiteral("tablecode=''"), QString(), 0, QStringLiteral("1"), items);
    ASSERT_TRUE(reply);
    ASSERT_EQ(ResultText(*reply, "msg"), QString()) << reply->dump();
    const std::optional<int> id = ResultInt(*reply, "tbid");
    ASSERT_TRUE(id && *id > 0);
    const std::string key = std::to_string(*id);
    // The doubled quote is stored as a single one, and YZ0001 is the number the server gave.
    EXPECT_EQ(server->scalar("SELECT name || '/' || tablecode FROM aa_house WHERE houseid = " + key), "王'五/YZ0001");
    // The inner ORDER BY lists the items in the order they were added. The first has an empty
    // remark, hence nothing after 1.0:; a NULL remark would make the whole text NULL and
    // group_concat would drop the row.
    EXPECT_EQ(server->scalar("SELECT group_concat(qty || ':' || remark, '|') FROM (SELECT * FROM aa_housechargeitem "
                             "WHERE houseid = " + key + " ORDER BY housechargeitemid)"),
              "1.0:|2.0:水表'一");

    // Edit: the items as the server has them; one changed, one deleted, one added.
    loadItems(items, *id);
    ASSERT_EQ(items.recordCount(), 2);
    // Rows are found by charge item and not by position, because the view is sorted by item
    // number.
    ASSERT_TRUE(items.locate({"chargeitemid"}, {Value{int64_t{fee}}}));
    items.edit();
    items.field("qty").setFloat(4);
    items.post();
    ASSERT_TRUE(items.locate({"chargeitemid"}, {Value{int64_t{water}}}));
    items.remove();
    // Uses the same charge item as the edited row, so the server must tell the two apart by their
    // own key and not by chargeitemid.
    addItem(items, fee, 3, QStringLiteral("新"));
    const QString cond = QStringLiteral("houseid=") + QString::number(*id);
    // An update sends no column list; the assignments travel in fldcontent, and the owner's key
    // goes along as m_tbid for the items.
    reply = post(QStringLiteral("2"), QString(),
                 QStringLiteral("name='王五',birthday=null,updatetime='2021-06-27 09:00:00',updateopid=") + op, cond,
                 QStringLiteral("houseid<0"), *id, QStringLiteral("0"), items);
    ASSERT_TRUE(reply);
    ASSERT_EQ(ResultText(*reply, "msg"), QString()) << reply->dump();
    EXPECT_EQ(server->scalar("SELECT name FROM aa_house WHERE houseid = " + key), "王五");
    // The edited row kept its lower key and comes first with 4.0, the added one follows with 3.0,
    // and the water item is gone.
    EXPECT_EQ(server->scalar("SELECT group_concat(chargeitemid || ':' || qty || ':' || remark, '|') FROM (SELECT * FROM "
                             "aa_housechargeitem WHERE houseid = " + key + " ORDER BY housechargeitemid)"),
              std::to_string(fee) + ":4.0:|" + std::to_string(fee) + ":3.0:新");
    // The accepted insert and the edit account for the two entries.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM xt_log WHERE logflag = 1 AND billid = " + key), "2");
}
