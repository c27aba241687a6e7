// Receipts against the real server, replaying the client's golden bodies: a receipt stored as
// sent and numbered by the rule, typed and duplicate numbers, each edit of the receipt entry,
// audit on save, refused edits and crafted rows that store nothing, the totals rule, every state
// operation from every state, the operator's rights, the log and the owner's fixed items.
#include <gtest/gtest.h>

#include <cmath>

#include "common/TextForms.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

class ReceiptTest : public FreshServerTest {
protected:
    void SetUp() override {
        // The base has to run first: the seed is written into the account set of the server it
        // starts.
        FreshServerTest::SetUp();
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
    }
    Reply saveGolden(const std::string& file) { return admin->post("AA_EditBill", GoldenReceiptBody(file)); }
    // Without a client the request goes out as the administrator, operator 1.
    Reply save(const ReceiptSave& s, QvClient* c = nullptr) { return (c ? *c : *admin).post("AA_EditBill", ReceiptSaveBody(s)); }
    // The operator id in the body has to be the one the connection is logged in as, hence c->op,
    // or 1 for the administrator.
    Reply state(int proflag, int64_t saleid, QvClient* c = nullptr) {
        return (c ? *c : *admin).post("AA_YesNoDelBill", BillStateBody(c ? c->op : 1, proflag, saleid));
    }
    // Everything of the receipts that a request could change, as one text.
    std::string snapshot() {
        // Joining with || gives NULL as soon as one part is NULL, and group_concat skips such a
        // row, so the columns that may be empty are wrapped in ifnull. Log rows enter only as a
        // count. A refusal test that depends on some further column needs that column added here.
        return scalar("SELECT group_concat(saleid || ':' || ifnull(billcode, '') || ':' || billstate || ':' || "
                      "ifnull(zgid, '') || ':' || ss_amt || ':' || ifnull(empdate, '') || ':' || ifnull(zfdate, ''), '|') "
                      "FROM ss_sale") +
               "#" +
               scalar("SELECT group_concat(saledetailid || ':' || saleid || ':' || amt || ':' || ifnull(d_remark, ''), '|') "
                      "FROM ss_saledetail") +
               "#" + std::to_string(count("xt_log")) + "#" +
               scalar("SELECT group_concat(ifnull(enddate, '') || ':' || endqty, '|') FROM aa_housechargeitem");
    }
    // Reads through the server's view as a client would, so the by_ names are filled in. An
    // unknown id gives an empty table, which is why callers check recordCount first.
    void header(int64_t saleid, MemTable& t) {
        EXPECT_TRUE(LoadDataset(admin->read("v_ss_sale a", "*", "saleid=" + std::to_string(saleid), "saleid desc", 1), t));
    }
    // Every column of the lists as the row shows it: numbers as numbers, the rest as texts.
    static void ExpectColumns(MemTable& row, const std::string& names, const std::string& values) {
        // The lists are the very texts the request carried, so a test compares what was stored
        // with what was sent instead of repeating the values.
        const auto n = ListNames(names);
        const auto v = ListValues(values);
        // Names and values are paired by position; with unequal counts the loop would read past
        // the shorter list.
        ASSERT_EQ(n.size(), v.size());
        for (size_t i = 0; i < n.size(); ++i) {
            SCOPED_TRACE(n[i]);
            const auto number = ParseFloat(v[i]);
            // ListValues drops the quotes, so '13800' and 13800 look alike here. The column's type
            // decides: a text column is compared as text even when it holds digits, a numeric one
            // by value, so 100 and 100.00 are equal.
            if (number && !IsTextType(row.field(n[i]).type()))
                EXPECT_NEAR(row.field(n[i]).asFloat(), *number, 1e-9);
            else
                EXPECT_EQ(row.field(n[i]).asString(), v[i]);
        }
    }
};

}  // namespace

// Follows one receipt through everything a save writes: header, lines, log entry and the number
// counter.
TEST_F(ReceiptTest, ANewReceiptIsStoredAsSentAndNumberedByTheRule) {
    const Json body = GoldenReceiptBody("receipt_new_full.json");
    Reply r = admin->post("AA_EditBill", body);
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    ASSERT_TRUE(r.ascii);
    // The reply hands back the new receipt's id as text; the first one in a fresh account set is
    // 1.
    EXPECT_EQ(r.str("tbid"), "1");

    MemTable h;
    header(1, h);
    ASSERT_EQ(h.recordCount(), 1);
    ExpectColumns(h, body["masterfldname"], body["masterfldcontent"]);
    // The number is the prefix, the date without dashes and a four-digit counter.
    EXPECT_EQ(h.field("billcode").asString(), "SK-20210626-0001");
    // From here on the fields are ones the server sets itself: a new receipt is open, unprinted,
    // unsent and has no audit date.
    EXPECT_EQ(h.field("billstate").asInteger(), 0);
    EXPECT_EQ(h.field("printqty").asInteger(), 0);
    EXPECT_EQ(h.field("dj_smsqty").asInteger(), 0);
    EXPECT_TRUE(h.field("empdate").isNull());
    // The view turns ids into names: staff 2 and house 1 of the seed.
    EXPECT_EQ(h.field("by_zg").asString(), "主管甲");
    EXPECT_EQ(h.field("by_houseno").asString(), "A101");

    MemTable lines;
    // Ascending line ids give the lines in the order they were sent, so the first row belongs to
    // insertdata0 and the second to insertdata1.
    ASSERT_TRUE(LoadDataset(admin->read("v_ss_saledetail a", "*", "saleid=1", "saledetailid asc"), lines));
    ASSERT_EQ(lines.recordCount(), 2);
    lines.first();
    // Each insertdata member is a pair: the column names first, their values second.
    ExpectColumns(lines, body["insertdata0"][0], body["insertdata0"][1]);
    EXPECT_EQ(lines.field("saleid").asInteger(), 1);
    EXPECT_EQ(lines.field("by_chargeitemname").asString(), "物业费");
    lines.next();
    ExpectColumns(lines, body["insertdata1"][0], body["insertdata1"][1]);
    // A line without an end date keeps NULL, not an empty text.
    EXPECT_TRUE(lines.field("enddate").isNull());

    // The receipt query's 操作日志.
    MemTable log;
    ASSERT_TRUE(LoadDataset(admin->read("v_xt_log a", "*", "billid=1 and logflag=2", "logid desc"), log));
    // One save is one log entry, however many lines it brings; the two lines show only in the
    // entry's text.
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.field("billcode").asString(), "SK-20210626-0001");
    EXPECT_EQ(log.field("opcontent").asString(), "新增收据（收据明细：新增2条）");
    EXPECT_EQ(log.field("opid").asInteger(), 1);

    // The next receipt takes the next number.
    ASSERT_EQ(saveGolden("receipt_new_minimal.json").str("msg"), "");
    // The counter goes on within the same day: 0002 after 0001.
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale WHERE saleid = 2"), "SK-20210626-0002");
}

TEST_F(ReceiptTest, TheShortAndQuotedBodiesAreStoredAsSent) {
    // The order matters for the check after the loop: the apostrophe body is saved third and so
    // becomes receipt 3.
    for (const char* file : {"receipt_new_minimal.json", "receipt_new_late_fee_0_00.json", "receipt_new_apostrophe.json"}) {
        SCOPED_TRACE(file);
        const Json body = GoldenReceiptBody(file);
        Reply r = admin->post("AA_EditBill", body);
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        MemTable h;
        header(std::stoll(r.str("tbid")), h);
        ASSERT_EQ(h.recordCount(), 1);
        // Also covers the quoting, since ListValues reads the doubled quotes of the body as single
        // ones.
        ExpectColumns(h, body["masterfldname"], body["masterfldcontent"]);
        // What the minimal lists leave out is NULL or 0, never another value.
        EXPECT_TRUE(h.field("zgid").isNull());
        EXPECT_TRUE(h.field("sectionid").isNull());
        EXPECT_EQ(h.field("bj_amt").asFloat(), 0);
    }
    // The texts once more, written out: each doubled quote of the request is stored as one.
    EXPECT_EQ(scalar("SELECT linkman || '|' || phone || '|' || m_remark FROM ss_sale WHERE saleid = 3"),
              "O'Brien|0755-'1'|业主's 备注");
}

TEST_F(ReceiptTest, ATypedNumberIsKeptAndADuplicateIsRefusedWithNothingStored) {
    Reply r = saveGolden("receipt_new_typed_number.json");
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    // A number sent by the client is stored as it is and takes the place of the rule's own.
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + r.str("tbid")), "SK-TEST-0001");
    // Taken after the first save, so any trace of the second one would show.
    const std::string before = snapshot();
    Reply dup = saveGolden("receipt_new_typed_number.json");
    EXPECT_EQ(dup.str("msg"), "单据编号【SK-TEST-0001】已存在！");
    // A refused save answers with id 0.
    EXPECT_EQ(dup.str("tbid"), "0");
    EXPECT_EQ(snapshot(), before);
}

// The edits build on each other and their order is fixed: the last one audits the receipt, after
// which it can't be edited.
TEST_F(ReceiptTest, EachEditOfTheEntryAndAuditOnSave) {
    ASSERT_EQ(saveGolden("receipt_new_full.json").str("msg"), "");

    // The receipt has two lines and only the second is sent; the first must keep its remark.
    ASSERT_EQ(saveGolden("receipt_edit_line_only.json").str("msg"), "");
    EXPECT_EQ(scalar("SELECT d_remark FROM ss_saledetail WHERE saledetailid = 2"), "六月水费");
    EXPECT_EQ(scalar("SELECT d_remark FROM ss_saledetail WHERE saledetailid = 1"), "六月物业费");

    ASSERT_EQ(saveGolden("receipt_edit_clear_supervisor.json").str("msg"), "");
    MemTable h;
    header(1, h);
    // zgid=NULL in the SET list clears the supervisor, and the view then shows an empty name. The
    // accountant wasn't in the list and stays 3.
    EXPECT_TRUE(h.field("zgid").isNull());
    EXPECT_EQ(h.field("by_zg").asString(), "");
    EXPECT_EQ(h.field("kjid").asInteger(), 3);

    ASSERT_EQ(saveGolden("receipt_edit_received_changed.json").str("msg"), "");
    MemTable h2;
    header(1, h2);
    // The changed amount takes its wording in Chinese numerals with it (230), while the receipt
    // remains open.
    EXPECT_EQ(h2.field("ss_amt").asFloat(), 230);
    EXPECT_EQ(h2.field("cnamt").asString(), "贰佰叁拾元整");
    EXPECT_EQ(h2.field("b1").asString(), "2");
    EXPECT_EQ(h2.field("billstate").asInteger(), 0);

    // Nothing is edited here, yet the save is accepted, because it asks for the audit: state 1
    // with an audit date.
    ASSERT_EQ(saveGolden("receipt_edit_audit_unchanged.json").str("msg"), "");
    MemTable h3;
    header(1, h3);
    EXPECT_EQ(h3.field("billstate").asInteger(), 1);
    EXPECT_FALSE(h3.field("empdate").isNull());
    // Five saves leave five entries. The number of lines is mentioned only where lines changed,
    // and the save that only audits is logged as an audit, not as an edit. The inner ORDER BY
    // fixes the sequence of the joined text.
    EXPECT_EQ(scalar("SELECT group_concat(opcontent, '|') FROM (SELECT opcontent FROM xt_log WHERE billid = 1 AND "
                     "logflag = 2 ORDER BY logid)"),
              "新增收据（收据明细：新增2条）|修改收据（收据明细：修改1条）|修改收据|修改收据|审核收据");

    // Audited, then voided: no edit changes anything.
    for (const auto& [refusal, proflag] : {std::pair{"单据已审核，不能修改！", -1}, std::pair{"单据已作废，不能修改！", 2}}) {
        // -1 means no state request: the receipt is already audited by the save above. The second
        // round voids it first (2), which is allowed from the audited state.
        if (proflag >= 0) {
            ASSERT_EQ(state(proflag, 1).str("msg"), "");
        }
        // Has to come after the void, which itself changes the state and the log.
        const std::string before = snapshot();
        for (const char* file : {"receipt_edit_line_only.json", "receipt_edit_clear_supervisor.json",
                                 "receipt_edit_received_changed.json", "receipt_edit_audit_unchanged.json"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(saveGolden(file).str("msg"), refusal);
        }
        EXPECT_EQ(snapshot(), before);
    }
}

// Each body is a valid golden one with a single thing altered, so the refusal can only come from
// that change.
TEST_F(ReceiptTest, CraftedRowsAndServerColumnsAreRefusedAndNothingIsStored) {
    ASSERT_EQ(saveGolden("receipt_new_full.json").str("msg"), "");     // receipt 1: lines 1, 2
    ASSERT_EQ(saveGolden("receipt_new_minimal.json").str("msg"), "");  // receipt 2: line 3
    struct Case {
        const char* what;
        Json body;
        const char* expected;
    };
    Json foreignEdit = GoldenReceiptBody("receipt_edit_line_only.json");
    foreignEdit["editdata0"] = Json::array({"saleid=1,chargeitemid=1,amt=177,d_remark='改'", "saledetailid=3",
                                            "saledetailid=0", "saledetailid=3"});
    Json foreignDelete = GoldenReceiptBody("receipt_edit_line_only.json");
    // The edit is taken out together with its count, so the foreign delete is the only line
    // operation left.
    foreignDelete["editcnt0"] = "0";
    foreignDelete.erase("editdata0");
    foreignDelete["delcnt0"] = "1";
    foreignDelete["deldata0"] = Json::array({"saledetailid=3"});
    Json state = GoldenReceiptBody("receipt_new_minimal.json");
    // Name and value are appended to both lists. With only one of them changed the counts would
    // differ, and the request could be refused for that instead.
    state["masterfldname"] = state["masterfldname"].get<std::string>() + ",billstate";
    state["masterfldcontent"] = state["masterfldcontent"].get<std::string>() + ",1";
    Json printed = GoldenReceiptBody("receipt_edit_clear_supervisor.json");
    printed["masterfldcontent"] = "zgid=NULL,printqty=9";
    Json keyedLine = GoldenReceiptBody("receipt_new_minimal.json");
    // Here the pair goes to the front: the line would claim receipt 2 instead of the one being
    // created.
    keyedLine["insertdata0"][0] = "saleid," + keyedLine["insertdata0"][0].get<std::string>();
    keyedLine["insertdata0"][1] = "2," + keyedLine["insertdata0"][1].get<std::string>();
    Json injected = GoldenReceiptBody("receipt_edit_clear_supervisor.json");
    // The SET list has to be read as column assignments; text that goes on after the value isn't
    // one.
    injected["masterfldcontent"] = "zgid=NULL WHERE 1=1; UPDATE ss_sale SET billstate=1 --";
    Json offTotal = GoldenReceiptBody("receipt_new_minimal.json");
    const std::string content = offTotal["masterfldcontent"];
    // The content holds the amount several times in a row. The text ",177,177" is eight characters
    // long; it is replaced by ",177,177.02", so only the second amount is off and the rest stays
    // as sent.
    offTotal["masterfldcontent"] = content.substr(0, content.find(",177,")) + ",177,177.02" + content.substr(content.find(",177,") + 8);
    Case cases[] = {
        {"an edit of another receipt's line", foreignEdit, "收据明细（saledetailid=3）不属于当前收据，不能修改或删除！"},
        {"a delete of another receipt's line", foreignDelete, "收据明细（saledetailid=3）不属于当前收据，不能修改或删除！"},
        {"the state in the column list", state, "字段【billstate】由服务器设定，不能修改！"},
        {"the print count in the SET list", printed, "字段【printqty】由服务器设定，不能修改！"},
        {"a line naming a receipt", keyedLine, "字段【saleid】由服务器设定，不能修改！"},
        {"a statement in the SET list", injected, ""},
        {"a total off by 0.02", offTotal, "单据金额与明细不符，请重新计算后保存！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken anew for each case, so a failure shows under the case that caused it.
        const std::string before = snapshot();
        Reply r = admin->post("AA_EditBill", k.body);
        ASSERT_TRUE(r.ok()) << r.raw;
        // An empty expectation stands for the message about unreadable content, of which only the
        // start is compared.
        if (k.expected[0]) {
            EXPECT_EQ(r.str("msg"), k.expected);
        }
        else EXPECT_EQ(r.str("msg").rfind("更新内容无法识别：", 0), 0u) << r.str("msg");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ReceiptTest, TheImportsUnroundedSumsPass) {
    // Lines of 10.005 and 20: the import sends the plain sum four times, the entry the rounded totals.
    ReceiptSave imported = NewReceipt(1, 1, {Line(1, 10.005), Line(2, 20)}, 30.005);
    Reply r = save(imported);
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    // The sums are stored as they came, not rounded.
    EXPECT_EQ(scalar("SELECT t_amt || '|' || ys_amt FROM ss_sale WHERE saleid = " + r.str("tbid")), "30.005|30.005");
    ReceiptSave entry = imported;
    // The entry's form: the plain sum first, then three totals rounded to 30.01. This is accepted
    // as well.
    entry.fldcontent = "0,'2021-06-26',1,0,1,30.005,30.01,30.01,30.01,'金额'";
    EXPECT_EQ(save(entry).str("msg"), "");
    // One total is now 30.02, a cent above the rounded sum and 0.015 above the plain one, and the
    // save is refused.
    entry.fldcontent = "0,'2021-06-26',1,0,1,30.005,30.02,30.01,30.01,'金额'";
    EXPECT_EQ(save(entry).str("msg"), "单据金额与明细不符，请重新计算后保存！");
}

// Five operations from three states make 15 cases. Undoing a void leads back to open, not to
// audited, and an audited receipt can't be deleted before it is unaudited or voided.
TEST_F(ReceiptTest, EveryStateOperationFromEveryState) {
    struct Case {
        // 0 audit, 1 undo the audit, 2 void, 3 undo the void, 4 delete. It also serves as the
        // index into logs.
        int proflag;
        int from;
        const char* refusal;  // "" allowed
        int to;               // the state afterwards; -1 deleted
    } cases[] = {
        {0, 0, "", 1}, {0, 1, "单据已审核，不能重复审核！", 1}, {0, 2, "单据已作废，不能审核！", 2},
        {1, 0, "单据未审核，不能反审核！", 0}, {1, 1, "", 0}, {1, 2, "单据已作废，不能反审核！", 2},
        {2, 0, "", 2}, {2, 1, "", 2}, {2, 2, "单据已作废，不能重复作废！", 2},
        {3, 0, "单据未作废，不能反作废！", 0}, {3, 1, "单据未作废，不能反作废！", 1}, {3, 2, "", 0},
        {4, 0, "", -1}, {4, 1, "单据已审核，不能删除！", 1}, {4, 2, "", -1},
    };
    const char* logs[] = {"审核收据", "反审核收据", "作废收据", "反作废收据", "删除收据"};
    for (const auto& k : cases) {
        SCOPED_TRACE("proflag " + std::to_string(k.proflag) + " from " + std::to_string(k.from));
        // A new receipt for each case, since the operation changes or deletes it.
        Reply saved = save(NewReceipt(1, 1, {Line(1, 10), Line(2, 5)}, 15));
        ASSERT_EQ(saved.str("msg"), "");
        const int64_t id = std::stoll(saved.str("tbid"));
        // State 2 is reached by way of the audit, so every voided receipt in this test starts with
        // an audit date.
        if (k.from >= 1) {
            ASSERT_EQ(state(0, id).str("msg"), "");
        }
        if (k.from == 2) {
            ASSERT_EQ(state(2, id).str("msg"), "");
        }
        const std::string before = snapshot();
        const int64_t logs0 = count("xt_log", "billid = " + std::to_string(id) + " AND logflag = 2");
        Reply r = state(k.proflag, id);
        ASSERT_TRUE(r.ok()) << r.raw;
        EXPECT_EQ(r.str("msg"), k.refusal);
        // After a refusal the unchanged snapshot says everything, the log included; the checks
        // below are for operations that went through.
        if (k.refusal[0]) {
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        // Exactly one new entry. It holds for the delete too: the log keeps the history of a
        // receipt that is gone.
        EXPECT_EQ(count("xt_log", "billid = " + std::to_string(id) + " AND logflag = 2"), logs0 + 1);
        EXPECT_EQ(scalar("SELECT opcontent FROM xt_log ORDER BY logid DESC LIMIT 1"), logs[k.proflag]);
        if (k.to < 0) {
            EXPECT_EQ(count("ss_sale", "saleid = " + std::to_string(id)), 0);
            EXPECT_EQ(count("ss_saledetail", "saleid = " + std::to_string(id)), 0) << "no line without its receipt";
            continue;
        }
        // The client re-reads the row and shows the state and its dates.
        MemTable h;
        header(id, h);
        ASSERT_EQ(h.recordCount(), 1);
        EXPECT_EQ(h.field("billstate").asInteger(), k.to);
        // An audit date is expected when the receipt ends up audited, and also when an audited one
        // was voided: the void keeps the date. Voiding an open receipt leaves it empty. Undoing
        // the void empties it, although the receipt had been audited before, and so does undoing
        // the audit.
        EXPECT_EQ(h.field("empdate").isNull(), k.to != 1 && !(k.proflag == 2 && k.from == 1));
        // The void date exists only while the receipt is void.
        EXPECT_EQ(h.field("zfdate").isNull(), k.to != 2);
        EXPECT_EQ(h.field("ss_amt").asFloat(), 15) << "a void keeps the amounts";
        EXPECT_EQ(count("ss_saledetail", "saleid = " + std::to_string(id)), 2);
    }
    // An id that doesn't exist gets a message of its own.
    EXPECT_EQ(state(0, 999999).str("msg"), "单据不存在或已被删除，请刷新后重试！");
}

// For each request an operator has all rights except those that would permit it, so the refusal
// depends on just that right.
TEST_F(ReceiptTest, TheServerChecksEveryRight) {
    ASSERT_EQ(saveGolden("receipt_new_full.json").str("msg"), "");
    const std::string refused = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->";
    // Every right of the receipts but the one a request needs.
    const std::vector<std::string> all = {"0101402", "0101403", "0101404", "0101406", "0101503", "0101602", "0101605",
                                          "0101606", "0101607", "0101608", "0101609", "0101702", "0101802"};
    // Builds the rights list of one case: everything in `all` except the given codes.
    auto without = [&](std::vector<std::string> gone) {
        std::vector<std::string> out;
        for (const auto& r : all)
            if (std::find(gone.begin(), gone.end(), r) == gone.end()) out.push_back(r);
        return out;
    };
    int n = 0;
    // Adds an operator under a code not used before and logs in as that operator on a connection
    // of its own.
    auto client = [&](const std::vector<std::string>& rights) {
        const std::string code = "r" + std::to_string(++n);
        const int id = addOperator(code, "Pw-" + code, rights);
        return LoggedIn(server->baseUrl(), id, "Pw-" + code);
    };
    struct Case {
        const char* what;
        // Usually one right. The new receipt needs two taken away, because the import's right
        // 0101503 also permits it.
        std::vector<std::string> missing;
        std::function<Reply(QvClient&)> request;
        std::string expected;  // after the common start
    };
    auto newReceipt = [](QvClient& c) {
        return c.post("AA_EditBill", ReceiptSaveBody(NewReceipt(c.op, 1, {Line(1, 10)}, 10)));
    };
    // The operator may save a new receipt; what is missing is the right to audit it in the same
    // request, and then the receipt isn't stored either.
    auto audited = [](QvClient& c) {
        ReceiptSave s = NewReceipt(c.op, 1, {Line(1, 10)}, 10);
        s.passflag = "1";
        return c.post("AA_EditBill", ReceiptSaveBody(s));
    };
    auto edit = [](QvClient& c) { return c.post("AA_EditBill", ReceiptSaveBody(EditReceipt(c.op, 1, "m_remark='x'"))); };
    // Returns a request against receipt 1, which stays open throughout. Undoing an audit or a void
    // would be refused for its state as well, so the expected text shows that the right is checked
    // first.
    auto op = [](int proflag) {
        return [proflag](QvClient& c) { return c.post("AA_YesNoDelBill", BillStateBody(c.op, proflag, 1)); };
    };
    // The totals need a grouping, the detail rows must have none, hence the empty texts for flag
    // 0.
    auto report = [](int flag) {
        return [flag](QvClient& c) {
            return c.post("RE_Report", ReportBody(c.op, flag, "1=1", flag ? "b.by_houseno" : "", flag ? "b.by_houseno" : ""));
        };
    };
    std::vector<Case> cases = {
        {"new receipt", {"0101403", "0101503"}, newReceipt, "收据开单中添加【新增】权限！"},
        {"audit on save", {"0101406"}, audited, "收据开单中添加【审核】权限！"},
        {"edit", {"0101404"}, edit, "收据开单中添加【修改】权限！"},
        {"audit", {"0101606"}, op(0), "收据查询中添加【审核】权限！"},
        {"unaudit", {"0101607"}, op(1), "收据查询中添加【反审核】权限！"},
        {"void", {"0101608"}, op(2), "收据查询中添加【作废】权限！"},
        {"unvoid", {"0101609"}, op(3), "收据查询中添加【反作废】权限！"},
        {"delete", {"0101605"}, op(4), "收据查询中添加【删除】权限！"},
        {"detail statistics", {"0101702"}, report(0), "收据明细统计中添加【浏览】权限！"},
        {"total statistics", {"0101802"}, report(1), "收据汇总统计中添加【浏览】权限！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = client(without(k.missing));
        // Taken after the operator was added and logged in, so it measures the request alone.
        const std::string before = snapshot();
        Reply r = k.request(*c);
        EXPECT_EQ(r.str("msg"), refused + k.expected);
        // Only the statistics replies carry this member.
        if (r.result.contains("datacontent")) {
            EXPECT_EQ(r.str("datacontent"), "") << "no report without the right";
        }
        EXPECT_EQ(snapshot(), before);
    }
    // The import's right alone saves a new receipt.
    auto importer = client({"0101503"});
    EXPECT_EQ(newReceipt(*importer).str("msg"), "");
}

TEST_F(ReceiptTest, FixedItemsAdvanceWithTheSaveAndStayOnVoidAndDelete) {
    // Item 1 is billed by period, item 2 has a meter reading and no end date, and item 3 belongs
    // to house 2, which the receipt doesn't concern.
    exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, startdate, enddate, startqty, endqty, "
         "qty, price) VALUES(1, 1, 1, '2021-05-01', '2021-05-31', 0, 0, 1, 2), (2, 1, 2, '2021-05-01', NULL, 90, 100, 10, 3.5), "
         "(3, 2, 1, '2021-05-01', '2021-05-31', 0, 0, 1, 2)");
    auto items = [&] {
        return scalar("SELECT group_concat(housechargeitemid || ':' || startdate || ':' || ifnull(enddate, '-') || ':' || "
                      "printf('%g', startqty) || ':' || printf('%g', endqty), '|') FROM aa_housechargeitem");
    };
    ASSERT_EQ(saveGolden("receipt_new_full.json").str("msg"), "");
    // Item 1 moves from May to the period of its line, June. Item 2 takes the old reading 100 as
    // its start and 112 as its end, and its end date stays open. Item 3 is untouched.
    const std::string advanced = "1:2021-06-01:2021-06-30:0:0|2:2021-06-01:-:100:112|3:2021-05-01:2021-05-31:0:0";
    EXPECT_EQ(items(), advanced);
    // The house pick of the next receipt continues from there.
    MemTable fixed;
    ASSERT_TRUE(LoadDataset(admin->read("v_aa_housechargeitemlist a", "*", "houseid=1", "by_chargeitemno asc"), fixed));
    // The table stands on its first row, item 1, because SF001 sorts before SF002.
    EXPECT_EQ(fixed.field("enddate").asString(), "2021-06-30");

    ASSERT_EQ(state(2, 1).str("msg"), "");
    EXPECT_EQ(items(), advanced) << "a void does not move them back";
    // The void is undone before the delete, so the receipt is deleted from the open state.
    ASSERT_EQ(state(3, 1).str("msg"), "");
    ASSERT_EQ(state(4, 1).str("msg"), "");
    EXPECT_EQ(items(), advanced) << "nor does a delete";
}

TEST_F(ReceiptTest, MalformedRequestsGetAMessageNeverNo) {
    ASSERT_EQ(saveGolden("receipt_new_full.json").str("msg"), "");
    const std::string before = snapshot();
    for (const char* member : {"updateflag", "masterpk", "tbcnt", "passflag", "detailtbname0", "insertcnt0", "insertdata0",
                               "masterfldname", "masterfldcontent"}) {
        SCOPED_TRACE(member);
        Json b = GoldenReceiptBody("receipt_new_full.json");
        // An array of numbers takes the place of the member, a form none of them has. The body is
        // rebuilt for each round, so only one member is wrong at a time.
        b[member] = Json::array({1, 2});
        Reply r = admin->post("AA_EditBill", b);
        ASSERT_TRUE(r.ok()) << r.raw;
        EXPECT_NE(r.str("msg"), "");
        // The reply has to explain itself: neither empty, nor the bare "no", nor the database's
        // error text.
        EXPECT_NE(r.str("msg"), "no");
        EXPECT_EQ(r.str("msg").find("SQLITE"), std::string::npos);
    }
    // One comparison covers the whole loop: none of the nine requests may have stored or logged
    // anything.
    EXPECT_EQ(snapshot(), before);
}
