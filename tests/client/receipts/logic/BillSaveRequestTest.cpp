// The receipt save request, member for member and in order, against the
// golden bodies in golden/ (the server's receipt tests replay the same files).
// QV_WRITE_GOLDEN=1 rewrites the files from the builder instead of comparing;
// review the difference before checking it in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/core/requests/DetailSave.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "tests/client/receipts/logic/SaveFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using test::SaveCase;

namespace {

std::string GoldenPath(const std::string& name) {
    // The path is built from the source folder that the build passes in, so the tests find the
    // files from any working directory.
    return std::string(QV_SOURCE_DIR) + "/tests/client/receipts/logic/golden/" + name + ".json";
}

// The body equals the golden file, members in the same order.
void ExpectGolden(const std::string& name, const Json& body) {
    const std::string path = GoldenPath(name);
    // The variable only has to exist: even QV_WRITE_GOLDEN=0 switches to writing. In that mode
    // this helper compares nothing, so a passing run says nothing about the golden bodies.
    if (std::getenv("QV_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << body.dump(2) << '\n';
        return;
    }
    std::ifstream f(path, std::ios::binary);
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after the
    // call still run.
    ASSERT_TRUE(f) << "missing golden body " << path;
    std::stringstream text;
    text << f.rdbuf();
    // The file is parsed and dumped again in compact form, so its indentation and final line break
    // do not count. Member order does count, since this Json type keeps the order in which members
    // were added.
    const Json golden = Json::parse(text.str());
    EXPECT_EQ(body.dump(), golden.dump()) << name << "\nbuilt:\n" << body.dump(2) << "\ngolden:\n" << golden.dump(2);
}

Json Built(const SaveCase& c) {
    BillSaveBody b = BuildBillSaveBody(c.in, *c.lines);
    // EXPECT is used because an ASSERT needs a function that returns nothing. If the builder
    // refuses, the failure is recorded with its message and the test goes on with whatever body
    // came back.
    EXPECT_EQ(b.kind, BillSaveBody::Kind::Send) << b.message.toStdString();
    return b.body;
}

// A missing member or one that is not a string throws here, so each use also checks that the
// member is there and is sent as text.
std::string Member(const Json& body, const char* name) { return body.at(name).get<std::string>(); }

TEST(BillSaveRequest, NewReceiptWithEveryOptionalItem) {
    const Json body = Built(test::NewFullReceipt());
    ExpectGolden("receipt_new_full", body);
    // The two lists run in parallel, the nth name taking the nth value, so a column added to one
    // and not the other would shift everything after it. For example, zgid is the eighth name and
    // its value is the eighth, 2.
    EXPECT_EQ(Member(body, "masterfldname"),
              "billsource,billdate,opid,billtype,houseid,linkman,phone,zgid,kjid,skrid,ywyid,departmentid,"
              "chargetypeid,sectionid,m_remark,xm_amt,bj_amt,zn_amt,t_amt,dk_amt,yh_amt,ys_amt,ss_amt,cnamt,"
              "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
    // The fixture's amounts fit together: 219 + 5 + 1 = 225, and 225 - 2 - 0.5 = 222.5. The
    // fourteen digit columns hold the received amount from its lowest place upwards, so 222.50
    // becomes 0, 5, 2, 2, 2, and the nine places above are empty texts, not zeros.
    EXPECT_EQ(Member(body, "masterfldcontent"),
              "0,'2021-06-26',1,0,1,'张三','13800138000',2,3,4,5,1,1,1,'六月物业费和水费',219,5,1,225,2,0.5,222.5,"
              "222.5,'贰佰贰拾贰元伍角','0','5','2','2','2','','','','','','','','',''");
    EXPECT_EQ(Member(body, "billid"), "") << "系统默认单号 lets the server number it";
    EXPECT_EQ(Member(body, "insertcnt0"), "2");
}

// No staff, area, payment method or section: those columns are left out of
// both lists, never sent as NULL; amounts of exactly "0" are left out too.
TEST(BillSaveRequest, NewReceiptWithoutOptionalItems) {
    const Json body = Built(test::NewMinimalReceipt());
    ExpectGolden("receipt_new_minimal", body);
    EXPECT_EQ(Member(body, "masterfldname"),
              "billsource,billdate,opid,billtype,houseid,xm_amt,t_amt,ys_amt,ss_amt,cnamt,"
              "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
    // 177.00 gives the digits 0, 0, 7, 7, 1. The digit columns are sent in full even when the
    // optional ones are left out, so this list still ends in nine empty texts.
    EXPECT_EQ(Member(body, "masterfldcontent"),
              "0,'2021-06-26',1,0,1,177,177,177,177,'壹佰柒拾柒元整','0','0','7','7','1','','','','','','','','',''");
}

TEST(BillSaveRequest, LateFeeTextZeroPointZeroZeroIsSent) {
    SaveCase c = test::NewMinimalReceipt();
    // Whether an amount is left out depends on its text and not on its value: "0" is dropped,
    // while "0.00" is sent as typed.
    c.in.header.lateFee = QStringLiteral("0.00");
    const Json body = Built(c);
    ExpectGolden("receipt_new_late_fee_0_00", body);
    EXPECT_NE(Member(body, "masterfldname").find(",zn_amt,"), std::string::npos);
    // The value stands between the item amount and the total, both 177, which matches the place of
    // its name in the other list.
    EXPECT_NE(Member(body, "masterfldcontent").find(",177,0.00,177,"), std::string::npos);
}

TEST(BillSaveRequest, TypedNumberIsSentUnchanged) {
    SaveCase c = test::NewMinimalReceipt();
    c.in.header.billCode = QStringLiteral("SK-TEST-0001");
    ExpectGolden("receipt_new_typed_number", Built(c));
    // Only the default text and an empty one give an empty billid. Two blanks go out as two
    // blanks, so the number is not trimmed.
    struct Case {
        const char* code;
        const char* billid;
    } cases[] = {
        {"系统默认单号", ""}, {"", ""}, {"  ", "  "}, {"NO.7", "NO.7"},
    };
    for (const Case& k : cases) {
        c.in.header.billCode = QString::fromUtf8(k.code);
        EXPECT_EQ(Member(Built(c), "billid"), k.billid) << k.code;
    }
    // An edit never sends a number as billid; a changed number goes in the SET list.
    SaveCase e = test::StoredFullReceipt();
    // The apostrophe shows that a number in the SET list is quoted and escaped like other texts:
    // NEW'1 becomes 'NEW''1'.
    e.in.header.billCode = QStringLiteral("NEW'1");
    const Json edit = Built(e);
    EXPECT_EQ(Member(edit, "billid"), "");
    EXPECT_EQ(Member(edit, "masterfldcontent"), "billcode='NEW''1'");
}

TEST(BillSaveRequest, ApostrophesAreDoubled) {
    SaveCase c = test::NewMinimalReceipt();
    c.in.header.linkman = QStringLiteral("O'Brien");
    c.in.header.phone = QStringLiteral("0755-'1'");
    c.in.header.remark = QStringLiteral("业主's 备注");
    const Json body = Built(c);
    ExpectGolden("receipt_new_apostrophe", body);
    // In the telephone, 0755-'1' has each quote doubled and is then wrapped in a pair of its own,
    // so it ends in three quotes: two for the typed one and one that closes the text.
    EXPECT_NE(Member(body, "masterfldcontent").find("'O''Brien','0755-''1''','业主''s 备注'"), std::string::npos);
}

TEST(BillSaveRequest, EditOfOneLineOnly) {
    SaveCase c = test::StoredFullReceipt();
    MemTable& lines = *c.lines;
    // Rows count from 0, so this is the second stored line, the one whose key appears below as
    // saledetailid=2.
    lines.moveTo(1);
    lines.edit();
    lines.field("d_remark").setString("六月水费");
    test::FixtureTiers none;
    // The line is recomputed between edit and post, with inputs that match the stored values. Only
    // the remark then differs, and the line counts as a single edit.
    ComputeReceiptLine(lines, test::SaveLineInputs(), none);
    lines.post();
    const Json body = Built(c);
    ExpectGolden("receipt_edit_line_only", body);
    // An unchanged header gives flag 0 and an empty SET list; the request is sent for the sake of
    // the changed line alone.
    EXPECT_EQ(Member(body, "updateflag"), "0");
    EXPECT_EQ(Member(body, "masterfldcontent"), "");
    EXPECT_EQ(Member(body, "editcnt0"), "1");
    ASSERT_TRUE(body.contains("editdata0"));
    // The second element of an edited row is the condition that picks the stored line. A wrong key
    // here would update another line.
    EXPECT_EQ(body["editdata0"][1], "saledetailid=2");
    EXPECT_FALSE(body.contains("editdata1"));
}

TEST(BillSaveRequest, EditClearingTheSupervisor) {
    SaveCase c = test::StoredFullReceipt();
    // An id of 0 means that nobody is chosen. An edit has to write NULL to remove the stored
    // person, whereas a new receipt can simply leave the column out.
    c.in.header.supervisorId = 0;
    const Json body = Built(c);
    ExpectGolden("receipt_edit_clear_supervisor", body);
    EXPECT_EQ(Member(body, "updateflag"), "2");
    EXPECT_EQ(Member(body, "masterfldcontent"), "zgid=NULL");
    // An edit puts name and value together in masterfldcontent, so the separate list of names
    // stays empty.
    EXPECT_EQ(Member(body, "masterfldname"), "");
}

// ss_amt, cnamt and all 14 digit columns, even those that did not change.
TEST(BillSaveRequest, EditChangingTheAmountReceived) {
    SaveCase c = test::StoredFullReceipt();
    // The received amount is held twice, as the control's text and as a number, and a real change
    // sets both. The edit table further down shows that the text alone triggers nothing.
    c.in.header.received = QStringLiteral("230");
    c.in.actualAmount = 230;
    const Json body = Built(c);
    ExpectGolden("receipt_edit_received_changed", body);
    // 230.00 gives the digits 0, 0, 0, 3, 2 from the lowest place up. Places that are no longer
    // used have to be written as empty, or digits of a longer old amount would stay in the row.
    EXPECT_EQ(Member(body, "masterfldcontent"),
              "ss_amt=230,cnamt='贰佰叁拾元整',f1='0',j1='0',y1='0',s1='3',b1='2',q1='',w1='',sw1='',bw1='',"
              "qw1='',yy1='',sy1='',by1='',qy1=''");
}

TEST(BillSaveRequest, AuditingAnUnchangedReceiptStillSends) {
    SaveCase c = test::StoredFullReceipt();
    // The audit mark is itself a reason to send: the header flag and the three line counts are all
    // 0, and only passflag carries the request.
    c.in.auditOnSave = 1;
    const Json body = Built(c);
    ExpectGolden("receipt_edit_audit_unchanged", body);
    EXPECT_EQ(Member(body, "updateflag"), "0");
    EXPECT_EQ(Member(body, "passflag"), "1");
    EXPECT_EQ(Member(body, "insertcnt0"), "0");
    EXPECT_EQ(Member(body, "editcnt0"), "0");
    EXPECT_EQ(Member(body, "delcnt0"), "0");
}

TEST(BillSaveRequest, UnchangedEditSendsNothing) {
    SaveCase c = test::StoredFullReceipt();
    // An edit with no difference gives a kind of its own rather than an empty body, so the caller
    // can tell it from a refusal.
    EXPECT_EQ(BuildBillSaveBody(c.in, *c.lines).kind, BillSaveBody::Kind::NothingToSave);
    // Reposting a stored line without changing it is no change either.
    c.lines->moveTo(0);
    c.lines->edit();
    test::FixtureTiers none;
    ComputeReceiptLine(*c.lines, test::SaveLineInputs(), none);
    c.lines->post();
    // The line has been through edit, recompute and post, so what counts as a change is a
    // differing value and not the fact that the line was posted. This needs the recomputed figures
    // to equal the stored ones exactly.
    EXPECT_FALSE(c.lines->hasChanges());
    EXPECT_EQ(BuildBillSaveBody(c.in, *c.lines).kind, BillSaveBody::Kind::NothingToSave);
}

// Each header field against the stored row: texts as texts, ids as
// integers, amounts as general number text against the edit's text.
TEST(BillSaveRequest, EditSetListComparesEachField) {
    // The expected text is the whole SET list, so a column that slips in unasked fails the case as
    // surely as a missing one. An empty text means that no header field counts as changed.
    struct Case {
        const char* what;
        void (*change)(BillSaveInput&);
        const char* set;
    } cases[] = {
        {"date", [](BillSaveInput& i) { i.header.billDate = QStringLiteral("2021-06-27"); }, "billdate='2021-06-27'"},
        {"house", [](BillSaveInput& i) { i.header.houseId = 9; }, "houseid=9"},
        {"contact", [](BillSaveInput& i) { i.header.linkman = QStringLiteral("李四"); }, "linkman='李四'"},
        {"telephone cleared", [](BillSaveInput& i) { i.header.phone.clear(); }, "phone=''"},
        {"another accountant", [](BillSaveInput& i) { i.header.accountantId = 8; }, "kjid=8"},
        {"no section", [](BillSaveInput& i) { i.header.sectionId = 0; }, "sectionid=NULL"},
        {"remark", [](BillSaveInput& i) { i.header.remark = QStringLiteral("it's"); }, "m_remark='it''s'"},
        // "5.00" is another text than the stored 5's "5".
        {"the same amount typed with decimals", [](BillSaveInput& i) { i.header.arrearsPaid = QStringLiteral("5.00"); },
         "bj_amt=5.00"},
        {"two amounts, in list order",
         [](BillSaveInput& i) {
             // The fields are listed in the order fixed by the builder, not in the order they were
             // changed. The last case shows it: the remark is changed first and still comes last.
             i.header.discount = QStringLiteral("1");
             i.header.amountDue = QStringLiteral("221.5");
         },
         "yh_amt=1,ys_amt=221.5"},
        {"the 本次实收 text alone is not compared", [](BillSaveInput& i) { i.header.received = QStringLiteral("222.50"); },
         ""},
        {"several, in the list's order",
         [](BillSaveInput& i) {
             i.header.remark = QStringLiteral("r");
             i.header.billDate = QStringLiteral("2021-07-01");
             i.header.supervisorId = 0;
         },
         "billdate='2021-07-01',zgid=NULL,m_remark='r'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the stored receipt again, so the SET list holds that case's
        // changes alone.
        SaveCase c = test::StoredFullReceipt();
        c.in.auditOnSave = 1;  // so that an empty SET list is still sent
        k.change(c.in);
        const Json body = Built(c);
        EXPECT_EQ(Member(body, "masterfldcontent"), k.set);
        // The flag follows the SET list: 2 when there is something to set and 0 when the list is
        // empty, even though the request goes out for the audit.
        EXPECT_EQ(Member(body, "updateflag"), *k.set ? "2" : "0");
        const std::string set = Member(body, "masterfldcontent");
        // The source, the type and the operator are written when a receipt is created, and no edit
        // tried here may put them in the SET list.
        for (const char* never : {"billsource", "billtype", "opid"}) EXPECT_EQ(set.find(never), std::string::npos);
    }
}

// A stored NULL compares as 0 or "": nothing to send when the control is empty too.
TEST(BillSaveRequest, StoredNullsCompareAsZeroOrEmpty) {
    SaveCase c = test::StoredFullReceipt();
    MemTable& m = *c.master;
    m.edit();
    // One column of each kind is set to NULL: an id, a text and an amount. The controls then get
    // the empty form of each, which is 0, an empty text and "0".
    for (const char* f : {"zgid", "linkman", "bj_amt"}) m.field(f).setNull();
    m.post();
    c.in.header.supervisorId = 0;
    c.in.header.linkman.clear();
    c.in.header.arrearsPaid = QStringLiteral("0");
    // If NULL were held to differ from these empty forms, opening and saving an old receipt
    // untouched would send an update.
    EXPECT_EQ(BuildBillSaveBody(c.in, *c.lines).kind, BillSaveBody::Kind::NothingToSave);
}

// Two requests in a row number their detail rows from 0 each.
TEST(BillSaveRequest, EveryRequestNumbersItsRowsFromZero) {
    // The input is const and is used twice, so equal bodies show that the builder keeps no row
    // counter from one call to the next. A counter carried over would name the second request's
    // rows insertdata2 and insertdata3.
    const SaveCase c = test::NewFullReceipt();
    const Json first = Built(c);
    const Json second = Built(c);
    EXPECT_EQ(first.dump(), second.dump());
    EXPECT_TRUE(second.contains("insertdata0"));
    EXPECT_TRUE(second.contains("insertdata1"));
    EXPECT_FALSE(second.contains("insertdata2"));
    ExpectGolden("receipt_new_full", second);
}

// An amount text that is not a number never reaches the SQL text.
TEST(BillSaveRequest, AnAmountThatIsNoNumberIsRefused) {
    SaveCase c = test::NewMinimalReceipt();
    // Amounts are placed in the value list without quotes, as the 0.00 case shows, so doubling
    // apostrophes would not help here. The text has to read as a number before it is used.
    c.in.header.lateFee = QStringLiteral("1);delete from ss_sale;--");
    BillSaveBody b = BuildBillSaveBody(c.in, *c.lines);
    EXPECT_EQ(b.kind, BillSaveBody::Kind::BadAmount);
    // The message names the field and repeats the text as typed, so the user can find the control
    // to correct.
    EXPECT_EQ(b.message, QStringLiteral("滞纳金【1);delete from ss_sale;--】不是有效的数字，请重新输入！"));

    SaveCase e = test::StoredFullReceipt();
    // An empty amount is not taken as 0. It is refused for an edit just as bad text is for a new
    // receipt.
    e.in.header.discount = QString();
    b = BuildBillSaveBody(e.in, *e.lines);
    EXPECT_EQ(b.kind, BillSaveBody::Kind::BadAmount);
    EXPECT_EQ(b.message, QStringLiteral("优惠金额【】不是有效的数字，请重新输入！"));

    // A computed total in exponent form is a number the server reads.
    SaveCase tiny = test::NewMinimalReceipt();
    // Adding and subtracting doubles can leave a tiny remainder instead of 0, and its general
    // number form has an exponent. The number check must accept that form, or such receipts could
    // not be saved.
    tiny.in.header.itemAmount = QStringLiteral("5.55111512312578E-17");
    EXPECT_EQ(BuildBillSaveBody(tiny.in, *tiny.lines).kind, BillSaveBody::Kind::Send);
}

TEST(BillSaveRequest, EnvelopeAndMembersInOrder) {
    const Json body = Built(test::NewMinimalReceipt());
    std::vector<std::string> keys;
    // The iterator follows the order of insertion, which is what makes the comparison of the key
    // list below a check of order.
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // The three line counts are present even when they are 0, but row data appears only for rows
    // that exist. This receipt has one new line, so there is an insertdata0 and no editdata0. A
    // member added to the request has to be added here in its place.
    const std::vector<std::string> expected = {
        "loginflag",  "accountid", "opid",  "modalflag",    "billflag",   "updateflag",   "tbid",
        "masterpk",   "masterfldname", "masterfldcontent", "passflag", "tbcnt", "picfilecnt", "billid",
        "detailtbname0", "insertcnt0", "insertdata0", "editcnt0", "delcnt0"};
    EXPECT_EQ(keys, expected);
    for (auto it = body.begin(); it != body.end(); ++it) {
        // rfind with position 0 tests whether the key starts with the prefix. Row data is the one
        // exception; the other members, flags and counts included, go out as strings.
        if (it.key().rfind("insertdata", 0) != 0) {
            EXPECT_TRUE(it->is_string()) << it.key();
        }
    }
}

}  // namespace
