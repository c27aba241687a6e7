// Detail-save fragments: what the server receives for each kind of changed row.
#include <gtest/gtest.h>

#include <thread>

#include "client/core/requests/DetailSave.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

// A receipt-line table as the line view delivers it: key first, a joined
// "by_" field, and one field of each kind the fragments treat differently.
void MakeLines(MemTable& t) {
    // Field order is part of the fixture: the fragments skip the first field and list the rest in
    // the order they are added here.
    t.clearFields();
    t.addField("saledetailid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("by_chargeitemno", FieldType::WideString, 20);
    t.addField("d_remark", FieldType::WideString, 100);
    t.addField("startdate", FieldType::Date);
    t.addField("posttime", FieldType::DateTime);
    t.addField("stamp", FieldType::TimeStamp);
    t.addField("qty", FieldType::Float);
    t.addField("amt", FieldType::Currency);
    t.addField("useflag", FieldType::Boolean);
    t.addField("unitid", FieldType::Int32);
    // Rows brought in between beginLoad and endLoad carry no change mark, which is why a freshly
    // made table yields zero counts. Rows added with append and post would count as inserts
    // instead.
    t.beginLoad();
    t.loadRow({int64_t(11), int64_t(3), std::string("A01"), std::string("old"), DateTime::fromParts(2021, 6, 1),
               DateTime::fromParts(2021, 6, 1, 8, 30, 5), DateTime::fromParts(2021, 6, 2, 9, 0, 0), 1.5, 12.25, true,
               int64_t(0)});
    // The second row leaves posttime and stamp null and has a non-zero unitid, so the two rows
    // differ in the cases that decide between a value and null.
    t.loadRow({int64_t(12), int64_t(4), std::string("A02"), std::string("x"), DateTime::fromParts(2021, 7, 1),
               Value{}, Value{}, 2.0, 3.0, false, int64_t(5)});
    t.endLoad();
}

// Builds the expected list from UTF-8 literals so that a whole fragment list can be compared in
// one assertion, including its length and order.
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
}

// A block is still written when nothing changed: the table name and three counts appear, the
// counts as strings, and there are no data members. The trailing 0 in each name is the block index
// passed in.
TEST(DetailSave, TableWithoutChangesGivesAnEmptyBlock) {
    MemTable t;
    MakeLines(t);
    Json req = Json::object();
    ClearDeltaBuffers();
    AddDetailJson(t, req, 0, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"));
    EXPECT_EQ(req.dump(), R"({"detailtbname0":"ss_saledetail","insertcnt0":"0","editcnt0":"0","delcnt0":"0"})");
}

// An insert is five strings: field names, values, the key compared with 0, an empty string and the
// key's name. Names and values must stay aligned, here nine of each.
TEST(DetailSave, InsertedRowSendsIncludedFieldsInTableOrder) {
    MemTable t;
    MakeLines(t);
    t.append();
    t.field("saledetailid").setInteger(99);  // the first field is never sent
    t.field("chargeitemid").setInteger(7);
    t.field("by_chargeitemno").setString("A07");
    // The quote must come out doubled, as 'it''s', or it would end the SQL literal early.
    t.field("d_remark").setString("it's");
    t.field("startdate").setDateTime(DateTime::fromParts(2021, 6, 26));
    // Midnight is the edge case: a DateTime field keeps its 00:00:00, while the Date field above
    // is sent without a time.
    t.field("posttime").setDateTime(DateTime::fromParts(2021, 6, 26, 0, 0, 0));
    t.field("qty").setFloat(0.1);
    t.field("amt").setFloat(1e20);
    t.field("useflag").setBoolean(true);
    // Zero in unitid means no reference under this key, so it is sent as null rather than 0.
    t.field("unitid").setInteger(0);
    t.post();
    BuildDeltaSql(t, QStringLiteral("saledetailid"));
    ASSERT_EQ(gDeltaInsertCount, 1);
    // The stamp field was not set but still takes its place as null, and by_chargeitemno is
    // missing from both lists because joined fields are not columns of the saved table.
    EXPECT_EQ(gDeltaInserts,
              L({"chargeitemid,d_remark,startdate,posttime,stamp,qty,amt,useflag,unitid",
                 "7,'it''s','2021-06-26','2021-06-26 00:00:00',null,0.1,1E20,1,null", "saledetailid=0", "",
                 "saledetailid"}));
    EXPECT_EQ(gDeltaEditCount, 0);
    EXPECT_EQ(gDeltaDeleteCount, 0);
    EXPECT_TRUE(t.hasChanges());  // the caller decides after the server's answer
}

// An edit is not limited to what was changed: chargeitemid, qty and amt are untouched here and are
// sent all the same.
TEST(DetailSave, ModifiedRowSendsAllItsNonNullFields) {
    MemTable t;
    MakeLines(t);
    t.moveTo(0);
    t.edit();
    t.field("saledetailid").setInteger(11);  // rewritten, still not sent
    t.field("startdate").setNull();          // a cleared date: no fragment
    t.field("stamp").setNull();              // a cleared timestamp: "=null"
    t.field("d_remark").setString("O'Brien");
    t.post();
    BuildDeltaSql(t, QStringLiteral("saledetailid"));
    ASSERT_EQ(gDeltaEditCount, 1);
    // Four strings per edited row: the assignments, the key condition, the key compared with 0,
    // and the key condition again.
    EXPECT_EQ(gDeltaEdits, L({"chargeitemid=3,d_remark='O''Brien',posttime='2021-06-01 08:30:05',stamp=null,"
                              "qty=1.5,amt=12.25,useflag=1,unitid=null",
                              "saledetailid=11", "saledetailid=0", "saledetailid=11"}));
}

// The loaded stamp is 2021-06-02 09:00:00 and only the day is sent. The commas in the searched
// text prove that no time follows it.
TEST(DetailSave, TimestampSendsItsDateOnly) {
    MemTable t;
    MakeLines(t);
    t.moveTo(0);
    t.edit();
    t.field("qty").setFloat(4);
    t.post();
    BuildDeltaSql(t, QStringLiteral("saledetailid"));
    ASSERT_EQ(gDeltaEditCount, 1);
    EXPECT_TRUE(gDeltaEdits[0].contains(QStringLiteral(",stamp='2021-06-02',"))) << gDeltaEdits[0].toStdString();
}

// An edited row needs the key's value for its condition, so a key name that is not a field of the
// table must throw. An insert uses just the name, which lets the next test pass keys its tables do
// not contain.
TEST(DetailSave, ModifiedRowWithoutTheKeyFieldIsAnError) {
    MemTable t;
    MakeLines(t);
    t.moveTo(0);
    t.edit();
    t.field("qty").setFloat(4);
    t.post();
    EXPECT_THROW(BuildDeltaSql(t, QStringLiteral("houseid")), MemTableError);
}

// Whether a zero id becomes null depends on key and field together: unitid is null under
// saledetailid but stays 0 under housechargeitemid.
TEST(DetailSave, IdSetDependsOnTheKeyField) {
    struct Case {
        const char* key;
        const char* field;
        bool nullWhenZero;
    };
    const Case cases[] = {
        {"saledetailid", "unitid", true},         {"saledetailid", "c_opid", true},
        {"purchasedetailid", "storeid", true},    {"goodsmaterialsid", "brandid", true},
        {"goodsmaterialsid", "storeid", false},   {"housechargeitemid", "unitid", false},
    };
    for (const Case& c : cases) {
        MemTable t;
        t.addField("id", FieldType::Int32);
        t.addField(c.field, FieldType::Int32);
        t.open();
        t.append();
        t.field(c.field).setInteger(0);
        t.post();
        // BuildDeltaSql starts its lists afresh on each call. Without that, the size check would
        // fail from the second case on.
        BuildDeltaSql(t, QString::fromUtf8(c.key));
        ASSERT_EQ(gDeltaInserts.size(), 5) << c.key;
        EXPECT_EQ(gDeltaInserts[1], QString::fromUtf8(c.nullWhenZero ? "null" : "0")) << c.key << " " << c.field;
    }
}

// A deleted row contributes one string, built from the key value it had when loaded: row index 1
// holds key 12.
TEST(DetailSave, DeletedRowsGiveTheirKeyCondition) {
    MemTable t;
    MakeLines(t);
    t.moveTo(1);
    t.remove();
    BuildDeltaSql(t, QStringLiteral("saledetailid"));
    EXPECT_EQ(gDeltaDeleteCount, 1);
    EXPECT_EQ(gDeltaDeletes, L({"saledetailid=12"}));
}

// The key is skipped as first field, by_name by its prefix and note because a null string is left
// out. The row still produces its five strings, with the first two empty.
TEST(DetailSave, RowWithoutIncludedFieldsGivesEmptyLists) {
    MemTable t;
    t.addField("id", FieldType::Int32);
    t.addField("by_name", FieldType::WideString);
    t.addField("note", FieldType::WideString);
    t.open();
    t.append();
    t.field("id").setInteger(1);
    t.field("by_name").setString("x");
    t.post();
    BuildDeltaSql(t, QStringLiteral("id"));
    EXPECT_EQ(gDeltaInserts, L({"", "", "id=0", "", "id"}));
}

// Counts belong to a block, but data numbers run through the whole request. The first block uses
// insertdata0 to insertdata2, so the second block's single insert becomes insertdata3.
TEST(DetailSave, TwoBlocksNumberTheirRowsContinuously) {
    MemTable lines;
    MakeLines(lines);
    for (int i = 0; i < 3; ++i) {
        lines.append();
        lines.field("chargeitemid").setInteger(20 + i);
        lines.post();
    }
    // The appended rows stand after the loaded ones, so indexes 0 and 1 still address keys 11 and
    // 12.
    lines.moveTo(0);
    lines.edit();
    lines.field("qty").setFloat(9);
    lines.post();
    lines.moveTo(1);
    lines.remove();

    MemTable rules;
    rules.addField("billconfigid", FieldType::Int32);
    rules.addField("prefix", FieldType::WideString);
    rules.beginLoad();
    rules.loadRow({int64_t(1), std::string("SK")});
    rules.loadRow({int64_t(2), std::string("YS")});
    rules.endLoad();
    rules.append();
    rules.field("prefix").setString("新");
    rules.post();
    rules.moveTo(0);
    rules.edit();
    rules.field("prefix").setString("SK-");
    rules.post();
    rules.moveTo(1);
    rules.remove();

    // Clear once per request, before the first block. Clearing between the blocks would restart
    // the numbers, and the second block would reuse the names insertdata0, editdata0 and deldata0.
    ClearDeltaBuffers();
    RequestBody req = RequestBody::Envelope();
    req.add("tbcnt", 2);
    AddDetailJson(lines, req, 0, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"));
    AddDetailJson(rules, req, 1, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"));
    // The names are collected in document order, because the test fixes the sequence of members as
    // well as their presence.
    std::vector<std::string> keys;
    for (auto it = req.json().begin(); it != req.json().end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected = {
        "loginflag", "accountid",    "opid",        "tbcnt",       "detailtbname0", "insertcnt0",
        "insertdata0", "insertdata1", "insertdata2", "editcnt0",    "editdata0",     "delcnt0",
        "deldata0",  "detailtbname1", "insertcnt1", "insertdata3", "editcnt1",      "editdata1",
        "delcnt1",   "deldata1"};
    EXPECT_EQ(keys, expected);
    const Json& j = req.json();
    EXPECT_EQ(j["insertcnt0"], "3");
    EXPECT_EQ(j["insertdata3"].dump(), R"(["prefix","'新'","billconfigid=0","","billconfigid"])");
    EXPECT_EQ(j["editdata1"].dump(), R"(["prefix='SK-'","billconfigid=1","billconfigid=0","billconfigid=1"])");
    EXPECT_EQ(j["deldata0"].dump(), R"(["saledetailid=12"])");
    EXPECT_EQ(j["deldata1"].dump(), R"(["billconfigid=2"])");
    // After both blocks each counter equals the number of rows sent and is the next free number: 3
    // + 1 inserts, 1 + 1 edits, 1 + 1 deletes.
    EXPECT_EQ(gInsertDataNo, 4);
    EXPECT_EQ(gEditDataNo, 2);
    EXPECT_EQ(gDelDataNo, 2);
}

TEST(DetailSave, TwoThreadsBuildTheirRequestsIndependently) {
    // Each job builds its own request: running numbers and lists are the thread's.
    auto build = [](int rows, std::string* out) {
        // Many rounds make it likely that the two threads overlap while building, which a single
        // short pass might not.
        for (int round = 0; round < 200; ++round) {
            MemTable t;
            t.addField("id", FieldType::Int32);
            t.addField("n", FieldType::Int32);
            t.open();
            for (int i = 0; i < rows; ++i) {
                t.append();
                t.field("n").setInteger(i);
                t.post();
            }
            // Needed in every round, since the numbers would otherwise continue from the round
            // before.
            ClearDeltaBuffers();
            Json req = Json::object();
            AddDetailJson(t, req, 0, QStringLiteral("a"), QStringLiteral("id"));
            // The same table can feed a second block because building a block leaves its changes
            // pending.
            AddDetailJson(t, req, 1, QStringLiteral("b"), QStringLiteral("id"));
            *out = req.dump();
        }
    };
    std::string a, b;
    std::thread t1(build, 2, &a), t2(build, 3, &b);
    // Both strings are written by the threads, so they may be read only after the joins.
    t1.join();
    t2.join();
    // Two rows in two blocks use numbers 0 to 3, so insertdata3 is the second row of the second
    // block, with n = 1. Three rows use 0 to 5, ending with n = 2. A higher number would mean that
    // counters leaked between the threads.
    EXPECT_NE(a.find("\"insertdata3\":[\"n\",\"1\""), std::string::npos) << a;
    EXPECT_EQ(a.find("insertdata4"), std::string::npos) << a;
    EXPECT_NE(b.find("\"insertdata5\":[\"n\",\"2\""), std::string::npos) << b;
    EXPECT_EQ(b.find("insertdata6"), std::string::npos) << b;
}

}  // namespace
