// The receipt save ("AA_EditBill/" modalflag "1") run on an account set of its own: every refusal
// stores nothing, the totals rule, numbering and typed numbers, repeated saves by key, the
// owner's fixed charge items, audit on save and the log, and the rights of each kind of save.
#include <gtest/gtest.h>

#include <functional>

#include "server/methods/ReceiptRules.h"
#include "server/methods/ReceiptSave.h"
#include "server/storage/Store.h"
#include "tests/server/support/ReceiptBodies.h"
#include "tests/server/support/AccountSetTest.h"

using namespace qv;
using namespace qv::server;
using namespace qv::test;

namespace {

// Each test starts with staff, an area, two houses, two charge items and two receipts that were
// stored through SaveReceipt itself. The tests name these rows by their fixed ids, so an added row
// or a changed order in SetUp shifts what they refer to.
class ReceiptSaveTest : public AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // inserts below would run on an account set that was never opened.
        if (HasFatalFailure()) return;
        exec("INSERT INTO aa_staff(staffid, name, tablecode, useflag, loginflag_p) VALUES(2, '主管甲', 'Z1', 0, 0),"
             " (3, '会计乙', 'K1', 0, 0), (4, '收款丙', 'S1', 0, 1), (5, '业务丁', 'Y1', 0, 0), (6, '开单员', 'C1', 0, 1)");
        exec("INSERT INTO aa_department(departmentid, name, billmark) VALUES(1, '东区', 'DQ')");
        exec("INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES(1, '张三', 'A101', 0, 1),"
             " (2, '李四', 'A102', 0, 1)");
        exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag) VALUES"
             " (1, '物业费', 'SF001', 2, 0, 1), (2, '水费', 'SF002', 3.5, 1, 4)");
        // Receipt 1 of house 1 (lines 1 and 2), receipt 2 of house 2 (line 3).
        ASSERT_EQ(save(NewReceipt(1, 1, {Line(1, 100), Line(2, 42)}, 142, "SK-TEST-0001")), "");
        ASSERT_EQ(save(NewReceipt(1, 2, {Line(1, 50)}, 50, "SK-TEST-0002")), "");
        // Pins the line ids: 1 and 2 belong to receipt 1, and 3 to receipt 2. The cases about a
        // line of another receipt rely on 3.
        ASSERT_EQ(count("ss_saledetail"), 3);
    }

    // Without an operator the administrator saves, so rights play no part unless a test passes
    // someone. The key identifies a repeated save, and an empty one means the request has none.
    Json reply(const Json& body, const OperatorInfo* op = nullptr, const std::string& key = "") {
        return SaveReceipt(*c, op ? *op : admin, body, key);
    }
    // Gives the message alone; an empty text means that the receipt was stored.
    std::string save(const ReceiptSave& s, const OperatorInfo* op = nullptr, const std::string& key = "") {
        return reply(ReceiptSaveBody(s), op, key)["msg"].get<std::string>();
    }
    // Everything a receipt save can change, as one text.
    std::string snapshot() {
        // Columns that may be NULL go through ifnull, since a single NULL would drop its whole row
        // from group_concat and hide a change. The "#" keeps the tables apart. The counter's
        // lastno is included so that a refused save that still used up a receipt number is
        // noticed.
        return scalar("SELECT group_concat(saleid || ':' || ifnull(billcode, '') || ':' || billstate || ':' || "
                      "ifnull(houseid, '') || ':' || ifnull(zgid, '') || ':' || xm_amt || ':' || ss_amt, '|') FROM ss_sale") +
               "#" +
               scalar("SELECT group_concat(saledetailid || ':' || saleid || ':' || chargeitemid || ':' || amt || ':' || "
                      "ifnull(d_remark, ''), '|') FROM ss_saledetail") +
               "#" + std::to_string(count("xt_log")) + "#" + scalar("SELECT group_concat(lastno) FROM qv_billcounter") +
               "#" + scalar("SELECT group_concat(ifnull(enddate, '') || ':' || endqty, '|') FROM aa_housechargeitem") +
               "#" + std::to_string(count("qv_savekey"));
    }
    // Staff 6 exists in the fixture and is not an administrator, so the rights passed in decide
    // what a save may do.
    OperatorInfo operatorWith(std::set<std::string> rights) {
        OperatorInfo op;
        op.staffId = 6;
        op.name = "开单员";
        op.inService = true;
        op.desktopLogin = true;
        op.rights = std::move(rights);
        return op;
    }

};

// One character over the limit of 50 that the contact and the receipt number have.
const std::string kLong51(51, 'x');

}  // namespace

TEST_F(ReceiptSaveTest, RefusedRequestsStoreNothing) {
    using Change = std::function<void(ReceiptSave&)>;
    using BodyChange = std::function<void(Json&)>;
    // This receipt is acceptable as it stands, and a case built on it spoils one thing. The
    // expected message then shows which check refused it.
    const ReceiptSave fresh = NewReceipt(1, 1, {Line(1, 100)}, 100);
    // Replaces only the lines and leaves the header at a total of 100, so the new lines should add
    // up to 100 unless the totals are what is tested. The returned function captures by value
    // because it outlives the argument.
    auto lines = [](std::vector<std::pair<std::string, std::string>> l) -> Change {
        return [=](ReceiptSave& s) { s.rows.inserts = l; };
    };
    // Builds the receipt again with further header columns. Names and values both end in a comma
    // because they are spliced into longer lists, and one without the other would trip the check
    // on their number.
    auto extra = [](std::string cols, std::string values, double total = 100) -> Change {
        return [=](ReceiptSave& s) { s = NewReceipt(1, 1, {Line(1, total)}, total, "", cols, values); };
    };
    struct Case {
        const char* what;
        ReceiptSave base;
        // Runs on the request before it is turned into JSON; bodyChange runs on the finished JSON,
        // for members that are missing or hold something ReceiptSaveBody would not write.
        Change change;
        BodyChange bodyChange;
        std::string expected;  // the whole refusal, or its start when it ends with "…"
    } cases[] = {
        {"an unknown kind of save", fresh, [](ReceiptSave& s) { s.updateflag = "3"; }, {}, "保存请求不正确：updateflag应为0、1或2！"},
        {"another master key", fresh, {}, [](Json& b) { b["masterpk"] = "houseid"; }, "保存请求不正确：收据的主键（masterpk）应为saleid！"},
        {"two blocks", fresh, {}, [](Json& b) { b["tbcnt"] = "2"; }, "保存请求不正确：明细表个数（tbcnt）应为1！"},
        {"an unknown audit flag", fresh, [](ReceiptSave& s) { s.passflag = "2"; }, {}, "保存请求不正确：passflag应为0或1！"},
        {"another detail table", fresh, {}, [](Json& b) { b["detailtbname0"] = "aa_housechargeitem"; },
         "明细表【aa_housechargeitem】与保存的收据资料不符！"},
        {"a missing line member", fresh, {}, [](Json& b) { b.erase("insertdata0"); }, "明细数据不完整：缺少insertdata0！"},
        {"the state named by the client", fresh, extra("billstate,", "1,"), {}, "字段【billstate】由服务器设定，不能修改！"},
        {"the key named by the client", fresh, extra("saleid,", "7,"), {}, "字段【saleid】由服务器设定，不能修改！"},
        {"the number in the column list", fresh, extra("billcode,", "'X1',"), {}, "字段【billcode】由服务器设定，不能修改！"},
        {"the audit date", fresh, extra("empdate,", "'2021-06-26',"), {}, "字段【empdate】由服务器设定，不能修改！"},
        {"an unknown column", fresh, extra("foo,", "1,"), {}, "字段【foo】不存在！"},
        {"fewer values than columns", fresh, [](ReceiptSave& s) { s.fldcontent += ",1"; }, {}, "字段与数据的个数不一致！"},
        {"a statement after the values", fresh,
         [](ReceiptSave& s) { s.fldcontent = "0,'2021-06-26',1,0,1);DELETE FROM ss_sale;--"; }, {}, "数据值无法识别：…"},
        {"a text as amount", fresh, extra("bj_amt,", "'abc',"), {}, "字段【bj_amt】应为数值，请重新输入！"},
        {"a contact too long", fresh, extra("linkman,", "'" + kLong51 + "',"), {}, "字段【linkman】内容太长（最多50个字符），请重新输入！"},
        {"a line note too long", fresh, lines({Line(1, 100, "2021-06-01", "2021-06-30", 0, 0, std::string(256, 'x'))}), {},
         "字段【d_remark】内容太长（最多255个字符），请重新输入！"},
        {"a typed number too long", fresh, [](ReceiptSave& s) { s.billid = kLong51; }, {}, "单据编号太长（最多50个字符），请重新输入！"},
        {"a typed number another receipt has", fresh, [](ReceiptSave& s) { s.billid = "SK-TEST-0002"; }, {},
         "单据编号【SK-TEST-0002】已存在！"},
        {"a line naming its receipt", fresh, lines({{"saleid,chargeitemid,amt", "2,1,100"}}), {},
         "字段【saleid】由服务器设定，不能修改！"},
        {"a line naming its key", fresh, lines({{"saledetailid,chargeitemid,amt", "3,1,100"}}), {},
         "字段【saledetailid】由服务器设定，不能修改！"},
        {"no lines", NewReceipt(1, 1, {}, 0), {}, {}, "明细不能为空，请新增！"},
        {"a line without charge item", fresh, lines({Line(1, 60), {"qty,price,amt", "1,40,40"}}), {},
         "请删除第(2)行，收费编号或收费名称为空的收费明细！"},
        {"a line of an unknown charge item", fresh, lines({Line(99, 100)}), {},
         "第(1)行的收费项目不存在（可能已被删除），请重新选择！"},
        {"no house", fresh, [](ReceiptSave& s) {
             // Eight columns for eight values, with houseid left out of both lists, so the refusal
             // comes from the missing house and not from unequal counts.
             s.fldname = "billsource,billdate,opid,billtype,xm_amt,t_amt,ys_amt,ss_amt";
             s.fldcontent = "0,'2021-06-26',1,0,100,100,100,100";
         }, {}, "门牌号不能为空，请重新选择！"},
        {"an unknown house", NewReceipt(1, 99, {Line(1, 100)}, 100), {}, {}, "门牌号不存在（可能已被删除），请重新选择！"},
        {"an unknown supervisor", fresh, extra("zgid,", "99,"), {}, "主管不存在（可能已被删除），请重新选择！"},
        {"an unknown operator", NewReceipt(99, 1, {Line(1, 100)}, 100), {}, {}, "开单人不存在（可能已被删除），请重新选择！"},
        {"an unknown section", fresh, extra("sectionid,", "99,"), {}, "收费区间不存在（可能已被删除），请重新选择！"},
        {"an unknown payment method", fresh, extra("chargetypeid,", "99,"), {}, "收款方式不存在（可能已被删除），请重新选择！"},
        {"an unknown area", fresh, extra("departmentid,", "99,"), {}, "所属小区不存在（可能已被删除），请重新选择！"},
        {"a total off by 0.02", fresh, [](ReceiptSave& s) { s.fldcontent = "0,'2021-06-26',1,0,1,100,100.02,100,100,'金额'"; },
         {}, "单据金额与明细不符，请重新计算后保存！"},
        {"an item amount other than the lines", NewReceipt(1, 1, {Line(1, 99)}, 100), {}, {}, "单据金额与明细不符，请重新计算后保存！"},
        {"a line edited within a new receipt", fresh, [](ReceiptSave& s) { s.rows.edits = {{"amt=1", 3}}; }, {},
         "收据明细的修改或删除只能针对已保存的收据！"},
        // Edits.
        {"an edit of a missing receipt", EditReceipt(1, 99, "m_remark='x'"), {}, {}, "要修改的单据不存在或已被删除，请刷新后重试！"},
        {"an edit without receipt", EditReceipt(1, 0, "m_remark='x'"), {}, {}, "要修改的单据不存在或已被删除，请刷新后重试！"},
        {"an edit of the origin", EditReceipt(1, 1, "billsource=1"), {}, {}, "字段【billsource】不能修改！"},
        {"an edit of the author", EditReceipt(1, 1, "opid=2"), {}, {}, "字段【opid】不能修改！"},
        {"an edit of the print count", EditReceipt(1, 1, "printqty=5"), {}, {}, "字段【printqty】由服务器设定，不能修改！"},
        {"an edit of the state", EditReceipt(1, 1, "billstate=1"), {}, {}, "字段【billstate】由服务器设定，不能修改！"},
        {"an edit adding to an amount", EditReceipt(1, 1, "ss_amt=ss_amt+1"), {}, {}, "字段【ss_amt】只能设为常量！"},
        {"an emptied number", EditReceipt(1, 1, "billcode=''"), {}, {}, "单据编号不能为空！"},
        {"the number of another receipt", EditReceipt(1, 1, "billcode='SK-TEST-0002'"), {}, {}, "单据编号【SK-TEST-0002】已存在！"},
        {"a header change without SET flag", EditReceipt(1, 1, ""), {}, [](Json& b) { b["masterfldcontent"] = "m_remark='x'"; },
         "保存请求不正确：updateflag为0时不能修改收据表头！"},
        {"a cleared house", EditReceipt(1, 1, "houseid=NULL"), {}, {}, "门牌号不能为空，请重新选择！"},
        {"a line of another receipt edited", EditReceipt(1, 1, "", {{}, {{"d_remark='x'", 3}}, {}}), {}, {},
         "收据明细（saledetailid=3）不属于当前收据，不能修改或删除！"},
        {"a line of another receipt deleted", EditReceipt(1, 1, "", {{}, {}, {3}}), {}, {},
         "收据明细（saledetailid=3）不属于当前收据，不能修改或删除！"},
        {"a line moved to another receipt", EditReceipt(1, 1, "", {{}, {{"saleid=2,amt=100", 1}}, {}}), {}, {},
         "字段【saleid】由服务器设定，不能修改！"},
        {"a line amount changed without the totals", EditReceipt(1, 1, "", {{}, {{"amt=150", 1}}, {}}), {}, {},
         "单据金额与明细不符，请重新计算后保存！"},
        {"every line deleted", EditReceipt(1, 1, "xm_amt=0,t_amt=0,ys_amt=0", {{}, {}, {1, 2}}), {}, {}, "明细不能为空，请新增！"},
    };
    // All cases run on the same account set. That works only because a refusal changes nothing; a
    // case that did store something would alter the ground for those after it.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ReceiptSave s = k.base;
        if (k.change) k.change(s);
        // The order matters: change must come before the body is built, or it would have no effect
        // on what is sent.
        Json body = ReceiptSaveBody(s);
        if (k.bodyChange) k.bodyChange(body);
        const std::string before = snapshot();
        Json r = reply(body);
        const std::string msg = r["msg"].get<std::string>();
        // The ellipsis takes three bytes in UTF-8, hence the 3. With it the rest is compared as a
        // prefix, because rfind from position 0 can match only at the start; without it the whole
        // message must be equal.
        if (k.expected.size() > 3 && k.expected.substr(k.expected.size() - 3) == "…")
            EXPECT_EQ(msg.rfind(k.expected.substr(0, k.expected.size() - 3), 0), 0u) << msg;
        else
            EXPECT_EQ(msg, k.expected);
        // A refusal gives "0" in place of a receipt id, so a client can't go on with the id of
        // something that was not stored.
        EXPECT_EQ(r["tbid"], "0");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ReceiptSaveTest, TotalsFollowTheEntrysRoundingAndTheImportsSums) {
    struct Case {
        const char* what;
        double xm, bj, zn, t, dk, yh, ys;
        std::vector<double> lines;
        bool ok;
    } cases[] = {
        {"all amounts of one line", 100, 0, 0, 100, 0, 0, 100, {100}, true},
        {"arrears, fee, prepaid and discount", 100, 5, 1, 106, 2, 0.5, 103.5, {40, 60}, true},
        {"three decimals rounded by the entry", 30.005, 0, 0, 30.01, 0, 0, 30.01, {10.005, 20}, true},
        {"three decimals left unrounded by an earlier import", 30.005, 0, 0, 30.005, 0, 0, 30.005, {30.005}, true},
        {"the due amount rounded from all five amounts", 100, 0, 0, 100, 0.005, 0, 100, {100}, true},
        {"the due amount as the total less the deductions", 100, 0, 0, 100, 0.005, 0, 99.99, {100}, false},
        {"a discount above the total", 10, 0, 0, 10, 0, 15, -5, {10}, true},
        {"lines that cancel, as the entry shows them", 0, 0, 0, 0, 0, 0, 0, {150.70, -100.25, -50.45}, true},
        {"lines that cancel, with the noise stored before sums were exact", 0.1 + 0.2 - 0.3, 0, 0, 0, 0, 0, 0,
         {0.1, 0.2, -0.3}, true},
        {"a half fen the doubles put below the half", 737646.665, 0, 0, 737646.67, 0, 0, 737646.67,
         {733682.342, 3964.323}, true},
        {"that half fen rounded down as receipts stored before", 733682.342 + 3964.323, 0, 0, 737646.66, 0, 0,
         737646.66, {733682.342, 3964.323}, true},
        // Adding 1.9 and 99999999999.995 as doubles gives 100000000001.89499…, rounded .89.
        {"a typed figure whose half fen the doubles lose", 1.9, 99999999999.995, 0, 100000000001.90, 0, 0,
         100000000001.90, {1.9}, true},
        {"the same a fen too low", 1.9, 99999999999.995, 0, 100000000001.88, 0, 0, 100000000001.88, {1.9}, false},
        {"a total off by 0.02", 100, 0, 0, 100.02, 0, 0, 100, {100}, false},
        {"a due amount off by 0.01", 100, 5, 1, 106, 2, 0.5, 103.51, {100}, false},
        {"an item amount other than the lines", 100, 0, 0, 100, 0, 0, 100, {99.99}, false},
        {"a total without the late fee", 100, 0, 1, 100, 0, 0, 101, {100}, false},
        {"not a number", std::nan(""), 0, 0, 0, 0, 0, 0, {0}, false},
        {"a line that is not a number", 0, 0, 0, 0, 0, 0, 0, {std::nan("")}, false},
    };
    // Every comparison with NaN is false, so a check that only looks for too large a difference
    // would let such amounts through. The two cases that are not a number hold the function to
    // refusing them.
    for (const auto& k : cases)
        EXPECT_EQ(ReceiptTotalsMatch(k.xm, k.bj, k.zn, k.t, k.dk, k.yh, k.ys, k.lines), k.ok) << k.what;
}

TEST_F(ReceiptSaveTest, ReceiptsAreNumberedByTheRuleAndTypedNumbersAreSkipped) {
    // A typed number that the rule would give next.
    ASSERT_EQ(save(NewReceipt(1, 1, {Line(1, 10)}, 10, "SK-20210626-0002")), "");
    // The rule gives 0001 here and would give 0002 next, but that number was typed above. The
    // second receipt therefore gets 0003 instead of failing on a duplicate.
    Json first = reply(ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10)));
    ASSERT_EQ(first["msg"], "");
    Json second = reply(ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10)));
    ASSERT_EQ(second["msg"], "");
    // tbid comes back as text, so it can be joined straight into the query.
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + first["tbid"].get<std::string>()), "SK-20210626-0001");
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + second["tbid"].get<std::string>()), "SK-20210626-0003");
    // The receipt's own date decides the date part, and a new date starts again.
    ASSERT_EQ(save(NewReceipt(1, 1, {Line(1, 10)}, 10, "", "", "", "2021-07-01")), "");
    // The newest receipt has the highest saleid. Its date is in July, so the count begins at 0001
    // although June has already reached 0003.
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale ORDER BY saleid DESC LIMIT 1"), "SK-20210701-0001");
    // The defaults of the server's columns.
    EXPECT_EQ(scalar("SELECT billstate || printqty || dj_smsqty || ifnull(empdate, '-') || ifnull(zfdate, '-') || opid "
                     "FROM ss_sale ORDER BY saleid DESC LIMIT 1"),
              "000--1");
}

TEST_F(ReceiptSaveTest, ARuleLimitedByAreaNumbersEachAreaOnItsOwn) {
    exec("INSERT INTO aa_department(departmentid, name, billmark) VALUES(2, '西区', 'XQ')");
    // From here on the rule counts by area; the two areas are told apart in the numbers by their
    // marks, DQ and XQ.
    exec("UPDATE xt_billconfig SET departmentlimit = 1 WHERE billtype = '收据'");
    // An empty area leaves departmentid out of the request altogether, names and values alike,
    // instead of sending an empty value.
    auto code = [&](const char* area) {
        Json r = reply(ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10, "", area[0] ? "departmentid," : "",
                                                  area[0] ? std::string(area) + "," : "")));
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(r["msg"], "");
        return scalar("SELECT billcode FROM ss_sale WHERE saleid = " + r["tbid"].get<std::string>());
    };
    // The three initializers run from left to right, so the western receipt is saved between the
    // two eastern ones. East still goes from 0001 to 0002, which shows that the areas do not share
    // a counter.
    const std::string east1 = code("1"), west1 = code("2"), east2 = code("1");
    EXPECT_NE(east1.find("DQ"), std::string::npos) << east1;
    EXPECT_NE(west1.find("XQ"), std::string::npos) << west1;
    EXPECT_EQ(east1.substr(east1.size() - 4), "0001");
    EXPECT_EQ(west1.substr(west1.size() - 4), "0001");
    EXPECT_EQ(east2.substr(east2.size() - 4), "0002");
    // Both area marks contain a Q, so its absence shows that neither was used.
    EXPECT_EQ(code("").find("Q"), std::string::npos) << "a receipt without area has no area mark";
}

TEST_F(ReceiptSaveTest, ARepeatedKeyAnswersTheFirstReceiptAndStoresNothing) {
    const ReceiptSave s = NewReceipt(1, 1, {Line(1, 10)}, 10);
    Json first = reply(ReceiptSaveBody(s), nullptr, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    ASSERT_EQ(first["msg"], "");
    const std::string before = snapshot();
    // The same key answers with the first receipt's id and no message, so a client that lost the
    // first reply can simply send again. The snapshot shows that no line, log row, number or key
    // was added.
    Json again = reply(ReceiptSaveBody(s), nullptr, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(again["msg"], "");
    EXPECT_EQ(again["tbid"], first["tbid"]);
    EXPECT_EQ(snapshot(), before);
    // Another key is another receipt.
    Json other = reply(ReceiptSaveBody(s), nullptr, "{00000000-0000-0000-0000-000000000001}");
    // The contents are identical to the first request; only the key makes it a repeat, so with a
    // new key a second receipt is stored.
    ASSERT_EQ(other["msg"], "");
    EXPECT_NE(other["tbid"], first["tbid"]);

    // The clerk holds the right to enter receipts, so the refusal below comes from the key and not
    // from missing rights. A key belongs to the operator who first used it, and another operator
    // does not get that receipt's id.
    OperatorInfo clerk = operatorWith({"0101403"});
    const std::string stored = snapshot();
    EXPECT_EQ(reply(ReceiptSaveBody(NewReceipt(6, 1, {Line(1, 10)}, 10)), &clerk, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}")["msg"],
              "该保存请求的标识已被其他操作员使用，请重新保存！");
    EXPECT_EQ(reply(ReceiptSaveBody(s), nullptr, "bad key")["msg"], "保存请求的标识（Idempotency-Key）不正确，请重新保存！");
    EXPECT_EQ(snapshot(), stored);
    // A key older than a week is forgotten.
    exec("UPDATE qv_savekey SET createtime = '2000-01-01 00:00:00'");
    // The key is accepted again once its entry is out of date, and a repeat that late stores a new
    // receipt.
    Json late = reply(ReceiptSaveBody(s), nullptr, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    ASSERT_EQ(late["msg"], "");
    EXPECT_NE(late["tbid"], first["tbid"]);
    // Two keys were stored before, and both were backdated. This save removed them and added its
    // own, which leaves one; the fixture's receipts were saved without a key.
    EXPECT_EQ(count("qv_savekey"), 1);
}

// A line moves the owner's item forward only if it is not older. With end dates on both sides
// those decide: June 30 replaces May 31, and an equal date still updates the readings to 5 and 9,
// but July 31 stays. With no end date on either side the start dates decide. A line without an end
// date never replaces an item that has one.
TEST_F(ReceiptSaveTest, FixedItemsContinueFromTheSavedLinesAndNeverGoBack) {
    struct Case {
        const char* what;
        const char* item;  // startdate, enddate, startqty, endqty of house 1's item of charge item 1 (SQL values)
        std::pair<std::string, std::string> line;
        const char* expected;  // the item afterwards
    } cases[] = {
        {"a period after the item's", "'2021-05-01','2021-05-31',0,0", Line(1, 10, "2021-06-01", "2021-06-30"),
         "2021-06-01|2021-06-30|0.0|0.0"},
        {"the same period again", "'2021-06-01','2021-06-30',0,0", Line(1, 10, "2021-06-01", "2021-06-30", 5, 9),
         "2021-06-01|2021-06-30|5.0|9.0"},
        {"an earlier period", "'2021-07-01','2021-07-31',0,0", Line(1, 10, "2021-06-01", "2021-06-30"),
         "2021-07-01|2021-07-31|0.0|0.0"},
        {"an item never charged", "NULL,NULL,0,0", Line(1, 10, "2021-06-01", "2021-06-30"), "2021-06-01|2021-06-30|0.0|0.0"},
        {"a reading without end date", "'2021-05-01',NULL,100,100",
         {"chargeitemid,startdate,startqty,endqty,qty,price,amt", "1,'2021-06-01',100,112,12,1,10"},
         "2021-06-01|NULL|100.0|112.0"},
        {"an older reading without end date", "'2021-07-01',NULL,112,120",
         {"chargeitemid,startdate,startqty,endqty,qty,price,amt", "1,'2021-06-01',100,112,12,1,10"},
         "2021-07-01|NULL|112.0|120.0"},
        {"no end date against an item that has one", "'2021-05-01','2021-05-31',0,0",
         {"chargeitemid,startdate,startqty,endqty,qty,price,amt", "1,'2021-06-01',1,2,1,1,10"},
         "2021-05-01|2021-05-31|0.0|0.0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case sets up its own item under the same id, so the one from the case before has
        // to go first.
        exec("DELETE FROM aa_housechargeitem");
        // Item 1 is the one under test. Item 2 has the same charge item at another house, and item
        // 3 another charge item at the same house, so an update that matches on only one of the
        // two would be caught.
        exec(std::string("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, startdate, enddate, "
                         "startqty, endqty) VALUES(1, 1, 1, ") + k.item + "), (2, 2, 1, NULL, NULL, 0, 0), (3, 1, 2, NULL, NULL, 0, 0)");
        ASSERT_EQ(save(NewReceipt(1, 1, {k.line}, 10)), "");
        // NULL is spelled out and the readings are printed with one decimal, so an empty date and
        // a number can be compared as plain text.
        EXPECT_EQ(scalar("SELECT ifnull(startdate, 'NULL') || '|' || ifnull(enddate, 'NULL') || '|' || printf('%.1f', startqty) "
                         "|| '|' || printf('%.1f', endqty) FROM aa_housechargeitem WHERE housechargeitemid = 1"),
                  k.expected);
        // Another owner's item and another charge item stay.
        EXPECT_EQ(count("aa_housechargeitem", "housechargeitemid IN (2, 3) AND startdate IS NULL"), 2);
    }
}

TEST_F(ReceiptSaveTest, AuditOnSaveAndTheLogRows) {
    ReceiptSave s = NewReceipt(1, 1, {Line(1, 10), Line(2, 5)}, 15);
    // Asks for the audit in the same request that creates the receipt.
    s.passflag = "1";
    Json r = reply(ReceiptSaveBody(s));
    ASSERT_EQ(r["msg"], "");
    const std::string id = r["tbid"];
    // The client sends neither column; the server sets the state to 1 and fills in the audit date,
    // whose value depends on the day of the run and is only tested for being there.
    EXPECT_EQ(scalar("SELECT billstate || '/' || (empdate IS NOT NULL) FROM ss_sale WHERE saleid = " + id), "1/1");
    // Creating and auditing in one request leaves one log row, not two: its wording joins both
    // actions and counts the lines, and it carries the number that the rule has just given.
    EXPECT_EQ(scalar("SELECT opcontent || '/' || billcode || '/' || logflag || '/' || opid || '/' || loginflag FROM xt_log "
                     "WHERE billid = " + id),
              "新增收据并审核（收据明细：新增2条）/SK-20210626-0001/2/1/0");
    // An audited receipt is no longer edited.
    EXPECT_EQ(save(EditReceipt(1, std::stoll(id), "m_remark='x'")), "单据已审核，不能修改！");
    // The voided state is written directly into the table, because a save refuses any billstate
    // named by the client.
    exec("UPDATE ss_sale SET billstate = 2 WHERE saleid = " + id);
    EXPECT_EQ(save(EditReceipt(1, std::stoll(id), "", {{}, {{"d_remark='x'", 4}}, {}})), "单据已作废，不能修改！");

    // Receipt 1 of the fixture: a line only, then audit alone.
    ASSERT_EQ(save(EditReceipt(1, 1, "", {{}, {{"saleid=1,d_remark='六月'", 2}}, {}})), "");
    // The edit also named saleid=1, the receipt the line already belongs to, and that is accepted;
    // naming another receipt is refused.
    EXPECT_EQ(scalar("SELECT d_remark FROM ss_saledetail WHERE saledetailid = 2"), "六月");
    // With no header change and no lines, the passflag alone is a complete request.
    ASSERT_EQ(save(EditReceipt(1, 1, "", {}, "1")), "");
    // Each save of receipt 1 adds one row: the fixture's entry, the line edit, the audit. The
    // order comes from logid in the inner query.
    EXPECT_EQ(scalar("SELECT group_concat(opcontent, '|') FROM (SELECT opcontent FROM xt_log WHERE billid = 1 AND logflag = 2 "
                     "ORDER BY logid)"),
              "新增收据（收据明细：新增2条）|修改收据（收据明细：修改1条）|审核收据");
    EXPECT_EQ(scalar("SELECT billstate FROM ss_sale WHERE saleid = 1"), "1");
}

TEST_F(ReceiptSaveTest, EveryKindOfSaveChecksItsRights) {
    // The author in the request is staff 6, the same person operatorWith builds, so author and
    // operator agree.
    const ReceiptSave fresh = NewReceipt(6, 1, {Line(1, 10)}, 10);
    ReceiptSave audited = fresh;
    audited.passflag = "1";
    const ReceiptSave edit = EditReceipt(6, 1, "m_remark='x'");
    // The three messages differ only in the right they name. Comparing them whole shows that the
    // operator is told which right to ask for.
    const std::string entryNew = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【新增】权限！";
    const std::string entryEdit = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【修改】权限！";
    const std::string entryAudit = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【审核】权限！";
    struct Case {
        const char* what;
        std::set<std::string> rights;
        // Points to one of the requests above, so cases can share them; those must stay alive
        // until the loop is done.
        const ReceiptSave* save;
        std::string expected;
    } cases[] = {
        {"new without right", {"0101402", "0101404", "0101406", "0101502"}, &fresh, entryNew},
        {"new by the entry's right", {"0101403"}, &fresh, ""},
        {"new by the import's right", {"0101503"}, &fresh, ""},
        {"audit on save without the audit right", {"0101403"}, &audited, entryAudit},
        {"audit on save", {"0101403", "0101406"}, &audited, ""},
        {"edit without right", {"0101403", "0101406"}, &edit, entryEdit},
        {"edit", {"0101404"}, &edit, ""},
    };
    // Entering a receipt passes with either 0101403 or 0101503, while other codes next to them do
    // not help. Auditing on save needs 0101406 in addition to the entry right, and editing needs
    // 0101404 even for someone who may both enter and audit.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        OperatorInfo op = operatorWith(k.rights);
        // Taken anew for each case, since the permitted saves do change the data. When the audit
        // right is missing, the equal snapshot shows that the receipt was not stored unaudited
        // either.
        const std::string before = snapshot();
        EXPECT_EQ(save(*k.save, &op), k.expected);
        if (!k.expected.empty()) {
            EXPECT_EQ(snapshot(), before);
        }
    }
}
