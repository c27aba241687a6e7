// The receipt run over sheets given as tables, with a backend of known houses,
// staff and charge items that answers every save: which rows become which
// receipt, which result lines the run lists and logs, and what a save sends.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "client/import/receipts/ReceiptImport.h"
#include "client/import/receipts/ServerReceiptImport.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/receipts/logic/TierSource.h"

using namespace qv;
using namespace qv::import;
using qv::sheet::Cell;

namespace {

using Rows = std::vector<std::vector<const char*>>;

// Turns a table of strings into a sheet. An empty string becomes a blank cell and anything else a
// text cell, so quantities, prices and dates reach the import as text, to be read there.
sheet::Sheet MakeSheet(const std::vector<const char*>& heading, const Rows& rows) {
    sheet::Sheet s;
    std::vector<Cell> head;
    for (const char* h : heading) head.push_back(Cell::Str(h));
    s.rows.push_back(head);
    for (const auto& r : rows) {
        std::vector<Cell> row;
        for (const char* c : r) row.push_back(*c ? Cell::Str(c) : Cell::Blank());
        s.rows.push_back(row);
    }
    return s;
}

// Takes the column names from the sheet's own heading, so the mapping and the run work with the
// same names in the same order.
QStringList Columns(const sheet::Sheet& s) {
    QStringList c;
    for (const auto& n : sheet::HeadingNames(s)) c << QString::fromStdString(n);
    return c;
}

// Knows scheme 7 alone: the first 10 units at 1 and the next 10 at 2, so a quantity of 15 costs 10
// × 1 + 5 × 2 = 20. Other schemes have no tiers.
class FixedTiers : public TierSource {
public:
    std::vector<Tier> Tiers(int stepId) override {
        ++reads;
        if (stepId == 7) return {{0, 10, 1}, {10, 20, 2}};
        return {};
    }
    int reads = 0;
};

// One request to save as the backend got it, with its number of detail lines read from the body.
struct Saved {
    Json body;
    int lines = 0;
};

// Houses H1 (88.5 m², 3 floors) and H2; staff 收款甲 (cashier, 21); area 东区 (31);
// items C1 (one-off), C2 (tiered by scheme 7, formula 阶梯金额), F1 (formula 面积*单价), N1 (price 0, may go negative).
struct Backend {
    // Kept here and lent to the import by pointer, so the Backend must live as long as the
    // ReceiptImportBackend made from it.
    FixedTiers tiers;
    std::vector<Saved> saved;
    std::vector<int> messages;
    // Each look-up in the order made, including those that find nothing and the one that throws.
    std::vector<std::pair<NameKind, QString>> asked;
    QString refuse;          // the server's msg for every save
    bool unreadable = false;
    bool unreachable = false;
    QString throwOn;         // a name whose look-up cannot be made
    // Counted up before use, so the first receipt saved gets 101.
    int nextId = 100;

    // Makes t an open table of detail lines without rows. The old fields are cleared first, so the
    // same table can be set up again for another receipt.
    static void LineColumns(MemTable& t) {
        t.clearFields();
        for (const char* f : {"saledetailid", "saleid", "chargeitemid", "by_chargeflag", "by_cycleflag", "by_gtflag",
                              "by_stepid"})
            t.addField(f, FieldType::Int32);
        for (const char* f : {"by_dfrate", "by_gtrate", "startqty", "endqty", "qty", "price", "amt"})
            t.addField(f, FieldType::Float);
        for (const char* f : {"startdate", "enddate"}) t.addField(f, FieldType::Date);
        for (const char* f : {"by_calcformula", "d_remark", "f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1",
                              "qw1", "yy1", "sy1", "by1", "qy1"})
            t.addField(f, FieldType::WideString, 100);
        t.open();
    }

    // Builds the functions the import calls. They hold a pointer to this Backend, which is how a
    // test can read saved, asked and messages after the run.
    ReceiptImportBackend make() {
        ReceiptImportBackend b;
        // An unknown name gives a default NameFound and not an error; an exception stands for a
        // look-up that could not be made at all, and the import has to treat the two differently.
        b.findName = [this](NameKind kind, const QString& text) {
            asked.push_back({kind, text});
            if (text == throwOn) throw std::runtime_error("读取【收款人】失败，请检查网络连接！");
            NameFound f;
            // The values are the house's id, area and number of floors; the formula and tier tests
            // calculate with the 88.5.
            if (kind == NameKind::House && text == "H1") f = {1, 88.5, 3};
            if (kind == NameKind::House && text == "H2") f = {2, 50, 1};
            if (kind == NameKind::Cashier && text == "收款甲") f.id = 21;
            if (kind == NameKind::Area && text == "东区") f.id = 31;
            return f;
        };
        // For a known code the table is set up anew with exactly one row and true is returned. For
        // an unknown code item stays as it was, so the caller has to go by the result and not by
        // the table.
        b.findChargeItem = [](const QString& code, MemTable& item) {
            struct Item { const char* code; int id, flag, step; const char* formula; };
            static const Item items[] = {{"C1", 11, 2, 0, ""}, {"C2", 12, 2, 7, "阶梯金额"}, {"F1", 13, 2, 0, "面积*单价"},
                                         {"N1", 14, 2, 0, ""}};
            for (const Item& i : items) {
                if (code != QString::fromUtf8(i.code)) continue;
                item.clearFields();
                for (const char* f : {"chargeitemid", "chargeflag", "cycleflag", "stepid", "gtflag"})
                    item.addField(f, FieldType::Int32);
                for (const char* f : {"gtrate", "dfrate"}) item.addField(f, FieldType::Float);
                item.addField("by_calcformula", FieldType::WideString, 50);
                item.open();
                item.append();
                item.field("chargeitemid").setInteger(i.id);
                item.field("chargeflag").setInteger(i.flag);
                item.field("cycleflag").setInteger(9);
                item.field("stepid").setInteger(i.step);
                item.field("dfrate").setFloat(1);
                item.field("by_calcformula").setString(i.formula);
                item.post();
                return true;
            }
            return false;
        };
        b.loadEmptyLines = [](MemTable& t) { LineColumns(t); };
        // Order matters here: the unreachable and the unreadable case return before anything is
        // recorded, while a refused receipt is recorded but takes no id. A test that counts saved
        // therefore counts requests that were read, not receipts accepted.
        b.save = [this](const RequestBody& body) {
            if (unreachable) return PostOutcome{false, {}, QStringLiteral("连接服务器失败：refused")};
            if (unreadable) return PostOutcome{true, "<html>", {}};
            // The count travels as text; a body without insertcnt0 counts as 0 lines.
            saved.push_back({body.json(), std::stoi(body.json().value("insertcnt0", "0"))});
            // The text goes into the JSON as it stands, so refuse must not contain double quotes
            // or backslashes.
            if (!refuse.isEmpty()) return PostOutcome{true, R"({"r":[{"msg":")" + refuse.toStdString() + R"(","tbid":"0"}]})", {}};
            return PostOutcome{true, R"({"r":[{"msg":"","tbid":")" + std::to_string(++nextId) + R"("}]})", {}};
        };
        b.queueMessage = [this](int id) { messages.push_back(id); };
        b.tiers = &tiers;
        return b;
    }
};

struct Outcome {
    QStringList lines;  // "+" or "-" then the line
    QStringList logged;
};

// A fixed day keeps the expected bodies the same whenever the tests run: it is the date a receipt
// gets when its 开单日期 is empty.
ReceiptImportSettings Settings() {
    ReceiptImportSettings s;
    s.accountId = 5;
    s.operatorId = 9;
    s.today = "2026-12-16";
    return s;
}

// Takes a sheet the whole way: heading to mapping, rows to receipts, receipts to the backend, and
// results to lines with their sign. The backend is passed by reference so that the test can look
// at what it received.
Outcome RunSheet(const sheet::Sheet& sheet, Backend& backend, ReceiptImportSettings settings = Settings()) {
    const QStringList columns = Columns(sheet);
    const Mapping mapping = BuildMapping(kReceiptsKind, columns);
    // The hooks get the address of this object, so it has to exist until RunDataImport returns.
    ReceiptImportRun run(mapping, columns, settings, backend.make());
    Outcome out;
    RunHooks hooks;
    // Receipts are saved through the backend; a call of the row request would be a mistake in the
    // run, and the exception makes it show.
    hooks.post = [](const RequestBody&) -> PostOutcome { throw std::logic_error("no row request for receipts"); };
    hooks.progress = [](int, int) {};
    // The hook takes batches; EachLine lets the test receive them as single lines, so the batch
    // size has no effect on the expected lists.
    hooks.addBatch = EachLine([&](bool failed, const QString& line) { out.lines << (failed ? "-" : "+") + line; });
    hooks.logFailure = [&](const QString& line) { out.logged << line; };
    // Setting units makes the run go by receipts instead of sheet rows, which is why the numbers
    // in the result lines below count receipts.
    hooks.units = &run;
    RunDataImport(kReceiptsKind, sheet, mapping, hooks);
    return out;
}

// The cells of each row in the grouping cases and the answer tests follow this order.
const std::vector<const char*> kHeading = {"*明细行数", "*门牌号", "联系人", "*收费编号", "数量", "单价"};

// A sheet's rows with the lines expected from them. A failed receipt has a line but no entry in
// savedLines, so the two lists may differ in length.
struct GroupCase {
    const char* name;
    Rows rows;
    QStringList lines;
    std::vector<int> savedLines;  // lines of each saved receipt
};

}  // namespace

TEST(ReceiptImportGrouping, SheetsGiveTheirReceiptsAndResultLines) {
    // The number in brackets is that of the receipt: the second one starts in sheet row 4 and is
    // still 行(2). A failed receipt uses up its rows, so the one after the unknown code is 行(3). A
    // row with an empty code counts towards 明细行数 but gives no line, so a count of 2 saves 1. A
    // total of 5 - 10 = -5 is refused, one of 0 × 3 = 0 is saved.
    const GroupCase cases[] = {
        {"2, 1 and 3 rows from rows 2, 4 and 5",
         {{"2", "H1", "", "C1", "1", "5"}, {"", "", "", "C1", "2", "5"}, {"1", "H2", "", "C1", "1", "1"},
          {"3", "H1", "", "C1", "1", "1"}, {"", "", "", "C2", "15", "0"}, {"", "", "", "F1", "1", "2"}},
         {"+导入成功！行(1)", "+导入成功！行(2)", "+导入成功！行(3)"},
         {2, 1, 3}},
        {"a count larger than the rows left",
         {{"1", "H1", "", "C1", "1", "5"}, {"3", "H1", "", "C1", "1", "5"}, {"", "", "", "C1", "1", "5"}},
         {"+导入成功！行(1)", "-导入失败！行(2)明细行数大于剩余的行数！"},
         {1}},
        {"counts abc, 0 and -1 are receipts of one row",
         {{"abc", "H1", "", "C1", "1", "5"}, {"1", "H1", "", "C1", "1", "5"}, {"0", "H1", "", "C1", "1", "5"},
          {"-1", "H1", "", "C1", "1", "5"}, {"", "H1", "", "C1", "1", "5"}, {"1", "H2", "", "C1", "1", "5"}},
         {"-导入失败！行(1)明细行数错误！", "+导入成功！行(2)", "-导入失败！行(3)明细行数错误！",
          "-导入失败！行(4)明细行数错误！", "-导入失败！行(5)明细行数错误！", "+导入成功！行(6)"},
         {1, 1}},
        {"header cells of a second row are ignored, line cells of the first row used",
         {{"2", "H1", "甲", "C1", "1", "5"}, {"", "H9", "乙", "C1", "1", "6"}},
         {"+导入成功！行(1)"},
         {2}},
        {"an empty code adds no line, an unknown one fails its receipt",
         {{"2", "H1", "", "C1", "1", "5"}, {"", "", "", "", "1", "5"}, {"2", "H1", "", "C1", "1", "5"},
          {"", "", "", "ZZ'9", "1", "5"}, {"1", "H1", "", "C1", "1", "5"}},
         {"+导入成功！行(1)", "-导入失败！行(2)收费编号不存在：ZZ'9", "+导入成功！行(3)"},
         {1, 1}},
        {"a quantity that is no number fails its receipt; the empty one is 0",
         {{"1", "H1", "", "C1", "x", "5"}, {"1", "H1", "", "C1", "", "5"}},
         {"-导入失败！行(1)【数量】格式错误：x", "+导入成功！行(2)"},
         {1}},
        {"no house, no lines, a negative total, a zero total",
         {{"1", "H7", "", "C1", "1", "5"}, {"1", "", "", "C1", "1", "5"}, {"1", "H1", "", "", "1", "5"},
          {"2", "H1", "", "C1", "1", "5"}, {"", "", "", "N1", "1", "-10"}, {"1", "H1", "", "N1", "0", "3"}},
         {"-导入失败！行(1)门牌号不存在！", "-导入失败！行(2)门牌号不存在！", "-导入失败！行(3)收费明细为空！",
          "-导入失败！行(4)总金额不能为负数！", "+导入成功！行(5)"},
         {1}},
        {"a sheet of headings only", {}, {}, {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend for each case, since saved requests would otherwise add up from case to
        // case.
        Backend backend;
        const Outcome out = RunSheet(MakeSheet(kHeading, c.rows), backend);
        EXPECT_EQ(out.lines, c.lines);
        // The expected log is derived from the list itself: the lines marked "-" without that
        // mark, in the same order.
        QStringList failures;
        for (const QString& l : out.lines)
            if (l.startsWith('-')) failures << l.mid(1);
        EXPECT_EQ(out.logged, failures) << "every failure line is logged, in list order";
        std::vector<int> savedLines;
        for (const Saved& s : backend.saved) savedLines.push_back(s.lines);
        EXPECT_EQ(savedLines, c.savedLines);
    }
}

TEST(ReceiptImportGrouping, LineAmountsComeFromTheLineComputationWithTheHousesAreaAndFloors) {
    Backend backend;
    const std::vector<const char*> heading = {"*明细行数", "*门牌号", "*收费编号", "数量", "单价", "说明"};
    // The first row's count of 4 joins all four rows into one receipt, so the area of H1 also
    // applies to the rows whose 门牌号 is empty.
    const Outcome out = RunSheet(MakeSheet(heading, {{"4", "H1", "C1", "3", "2.5", "说明"},
                                                     {"", "", "C2", "15", "0", ""},
                                                     {"", "", "F1", "1", "2", ""},
                                                     {"", "", "C2", "4", "0", ""}}),
                                 backend);
    ASSERT_EQ(out.lines, QStringList{"+导入成功！行(1)"});
    ASSERT_EQ(backend.saved.size(), 1u);
    // Each expected text is the beginning of a line's values: the item's id first, then further on
    // quantity, price, amount and remark. What follows the remark is not compared.
    const Json& b = backend.saved[0].body;
    // 3 × 2.5; tiers 10 × 1 + 5 × 2 by its formula; 面积 88.5 × 2; 4 in the first tier.
    const char* lines[] = {"11,0,0,3,2.5,7.5,'说明',", "12,0,0,15,0,20,'',", "13,0,0,1,2,177,'',", "12,0,0,4,0,4,'',"};
    // Asserted, not just expected, because the loop below reads four members by number.
    ASSERT_EQ(b["insertcnt0"], "4");
    for (int i = 0; i < 4; ++i) {
        const std::string values = b["insertdata" + std::to_string(i)][1];
        // rfind with position 0 can match at the beginning alone, so a result of 0 means that
        // values starts with the expected text.
        EXPECT_EQ(values.rfind(lines[i], 0), 0u) << values;
    }
    // The total is 7.5 + 20 + 177 + 4 = 208.5. Its digits follow from the smallest place upwards,
    // 0, 5, 8, 0, 2 for 208.50, and the places above them stay empty.
    EXPECT_EQ(b["masterfldcontent"], "1,0,0,208.5,208.5,208.5,208.5,'贰佰零捌元伍角','0','5','8','0','2','','','','','','','','',''");
}

// A typed quantity or price of more digits than the server keeps is read as it will be stored
// (15 significant digits): the line's amount is the one its stored quantity and price give,
// 3 × 0.0183333333333333 = 0.0549999999999999 to 0.05, not the 0.06 of the typed 19 digits.
TEST(ReceiptImportGrouping, TypedFiguresCountAsTheServerStoresThem) {
    Backend backend;
    const std::vector<const char*> heading = {"*明细行数", "*门牌号", "*收费编号", "数量", "单价"};
    const Outcome out = RunSheet(MakeSheet(heading, {{"1", "H1", "C1", "3.0000000000000000001", "0.01833333333333333343"}}),
                                 backend);
    ASSERT_EQ(out.lines, QStringList{"+导入成功！行(1)"});
    ASSERT_EQ(backend.saved.size(), 1u);
    const Json& b = backend.saved[0].body;
    const std::string values = b["insertdata0"][1];
    EXPECT_EQ(values.rfind("11,0,0,3,0.0183333333333333,0.05,", 0), 0u) << values;
    // The header's totals repeat the line's 0.05, so they agree with the amount stored and not
    // with the figures as typed.
    const std::string header = b["masterfldcontent"];
    EXPECT_EQ(header.rfind("1,0,0,0.05,0.05,0.05,0.05,", 0), 0u) << header;
}

TEST(ReceiptImportRequest, MembersInOrderAndTheHeaderLists) {
    Backend backend;
    // Here the heading also has the optional header columns, so that one request shows which of
    // them are sent, replaced or left out.
    const std::vector<const char*> heading = {"*明细行数", "单据编号", "开单日期", "开单人", "*门牌号", "联系人",
                                              "联系电话", "收款人", "所属小区", "主管", "备注", "*收费编号",
                                              "数量", "单价", "说明"};
    ReceiptImportSettings s = Settings();
    // The sheet has "h1" while the backend knows H1 alone, so the first receipt can be saved only
    // if this setting is applied before the look-up.
    s.lowerToUpper = true;
    s.smsSendType = 1;
    const Outcome out = RunSheet(MakeSheet(heading, {{"1", "SK-9", "", "无名", "h1", "O'Brien", "138", "收款甲", "西区",
                                                 "", "备'注", "C1", "2", "1.5", "说明一"},
                                                {"1", "", "2024-03-05 08:30:00", "", "H2", "", "", "不认识", "东区",
                                                 "", "", "C1", "1", "1", ""}}),
                            backend, s);
    ASSERT_EQ(out.lines, (QStringList{"+导入成功！行(1)", "+导入成功！行(2)"}));
    ASSERT_EQ(backend.saved.size(), 2u);
    const Json& b = backend.saved[0].body;
    std::vector<std::string> keys;
    // Goes through the members in the body's own order, since the order is what is checked. It
    // stops after 14, before the members of the detail table.
    for (auto it = b.begin(); it != b.end() && keys.size() < 14; ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"loginflag", "accountid", "opid", "modalflag", "billflag", "updateflag",
                                              "tbid", "masterpk", "masterfldname", "masterfldcontent", "passflag",
                                              "tbcnt", "picfilecnt", "billid"}));
    EXPECT_EQ(b["accountid"], "5");
    EXPECT_EQ(b["opid"], "9");
    EXPECT_EQ(b["modalflag"], "1");
    EXPECT_EQ(b["updateflag"], "1");
    EXPECT_EQ(b["tbid"], "0");
    EXPECT_EQ(b["passflag"], "0");
    EXPECT_EQ(b["billid"], "SK-9");
    EXPECT_EQ(b["detailtbname0"], "ss_saledetail");
    // An unknown operator and an unknown cashier are the logged-in operator; an unknown area is left out;
    // an empty 主管 is neither looked up nor sent.
    EXPECT_EQ(b["masterfldname"], "billdate,opid,houseid,linkman,phone,skrid,m_remark,billsource,billtype,"
                                  "xm_amt,t_amt,ys_amt,ss_amt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
    // An empty 开单日期 becomes the day from the settings, the unknown 开单人 becomes operator 9, and the
    // known cashier is 21. Quotes inside texts are doubled. The amount is 2 × 1.5 = 3.
    EXPECT_EQ(b["masterfldcontent"], "'2026-12-16',9,1,'O''Brien','138',21,'备''注',0,0,3,3,3,3,'叁元整',"
                                     "'0','0','3','','','','','','','','','','',''");
    const Json& second = backend.saved[1].body;
    EXPECT_EQ(second["billid"], "");
    // 东区 is known, so departmentid appears between skrid and m_remark; the first receipt has an
    // unknown area and no such field. Names and contents have to stay in step, as they are matched
    // by position.
    EXPECT_EQ(second["masterfldname"], "billdate,opid,houseid,linkman,phone,skrid,departmentid,m_remark,billsource,"
                                       "billtype,xm_amt,t_amt,ys_amt,ss_amt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,"
                                       "sy1,by1,qy1");
    // The 24 characters cover the quoted date with its time and the 9 after it: the 开单人 of this
    // row is empty, and the logged-in operator is used.
    EXPECT_EQ(std::string(second["masterfldcontent"]).substr(0, 24), "'2024-03-05 08:30:00',9,");
    // The house number was looked up in upper case; names as they stand.
    const std::vector<std::pair<NameKind, QString>> asked = {
        {NameKind::Operator, "无名"}, {NameKind::House, "H1"}, {NameKind::Cashier, "收款甲"}, {NameKind::Area, "西区"},
        {NameKind::House, "H2"},      {NameKind::Cashier, "不认识"}, {NameKind::Area, "东区"}};
    // The second receipt has no Operator entry, because an empty name is not looked up.
    EXPECT_EQ(backend.asked, asked);
    EXPECT_EQ(backend.messages, (std::vector<int>{101, 102})) << "one message per saved receipt";
}

TEST(ReceiptImportRequest, TheServersAnswerAndMessagesBySetting) {
    // One receipt is sent in each case, and the flags decide how the backend answers. messages is
    // the number of queued messages expected.
    struct Case {
        const char* name;
        QString refuse;
        bool unreadable, unreachable;
        int smsSendType;
        QString line;
        size_t messages;
    };
    // A message is queued after a successful save and with setting 1; a refusal or a lost
    // connection queues nothing under the same setting. The failure line ends with the server's or
    // the connection's text, while an unreadable reply has none to add.
    const Case cases[] = {
        {"saved, queue after saving", "", false, false, 1, "+导入成功！行(1)", 1},
        {"saved, no queue", "", false, false, 0, "+导入成功！行(1)", 0},
        {"saved, queue after printing", "", false, false, 2, "+导入成功！行(1)", 0},
        {"refused", "单据编号【SK-1】已存在！", false, false, 1, "-导入失败！行(1)单据编号【SK-1】已存在！", 0},
        {"unreadable reply", "", true, false, 1, "-导入失败！行(1)", 0},
        {"no connection", "", false, true, 1, "-导入失败！行(1)连接服务器失败：refused", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend backend;
        backend.refuse = c.refuse;
        backend.unreadable = c.unreadable;
        backend.unreachable = c.unreachable;
        ReceiptImportSettings s = Settings();
        s.smsSendType = c.smsSendType;
        const Outcome out = RunSheet(MakeSheet(kHeading, {{"1", "H1", "", "C1", "1", "3"}}), backend, s);
        EXPECT_EQ(out.lines, QStringList{c.line});
        EXPECT_EQ(backend.messages.size(), c.messages);
    }
}

TEST(ReceiptImportRequest, ALookUpThatCannotBeMadeFailsItsReceiptAndTheRunGoesOn) {
    Backend backend;
    backend.throwOn = "断线";
    const std::vector<const char*> heading = {"*明细行数", "*门牌号", "收款人", "*收费编号", "数量", "单价"};
    // The failing receipt has two rows. Its second row must go with it and not be taken for a new
    // receipt, so the sheet's last row is 行(2).
    const Outcome out = RunSheet(MakeSheet(heading, {{"2", "H1", "断线", "C1", "1", "3"}, {"", "", "", "C1", "1", "3"},
                                                {"1", "H1", "收款甲", "C1", "1", "3"}}),
                            backend);
    EXPECT_EQ(out.lines, (QStringList{"-导入失败！行(1)读取【收款人】失败，请检查网络连接！", "+导入成功！行(2)"}));
    // The failed look-up ended its receipt before the save, so the backend received the second one
    // alone.
    ASSERT_EQ(backend.saved.size(), 1u);
}

TEST(ReceiptImportDates, ReadableAndUnreadableDates) {
    // An empty optional means the text is no date. Slashes are turned into dashes and a time is
    // kept, while a bare number such as 45000 is refused and not counted as days.
    struct Case { const char* text; std::optional<QString> read; };
    const Case cases[] = {{"2024-03-05", "2024-03-05"}, {"2024/03/05", "2024-03-05"},
                          {"2024-03-05 08:30:00", "2024-03-05 08:30:00"}, {"2021-13-45", std::nullopt},
                          {"abc", std::nullopt}, {"45000", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ImportDateText(c.text), c.read) << c.text;
    Backend backend;
    const std::vector<const char*> heading = {"*明细行数", "开单日期", "*门牌号", "*收费编号", "起始日期", "数量", "单价"};
    // The first row has a bad date in the header, the second in the detail line; either fails the
    // whole receipt, and the message names the column and repeats the text. The empty 开单日期 of the
    // second and third rows is no error.
    const Outcome out = RunSheet(MakeSheet(heading, {{"1", "2021-13-45", "H1", "C1", "", "1", "1"},
                                                {"1", "", "H1", "C1", "2021-02-30", "1", "1"},
                                                {"1", "", "H1", "C1", "2021-02-03", "1", "1"}}),
                            backend);
    EXPECT_EQ(out.lines, (QStringList{"-导入失败！行(1)【开单日期】格式错误：2021-13-45",
                                      "-导入失败！行(2)【起始日期】格式错误：2021-02-30", "+导入成功！行(3)"}));
}

TEST(ReceiptImportLookUps, ConditionsDoubleTheQuotes) {
    // A name is put into the condition as a quoted text, so a quote inside it has to be doubled or
    // it would end the text early: O'Neil becomes 'O''Neil'. For operators either of the two login
    // flags is enough.
    EXPECT_EQ(NameCondition(NameKind::Operator, "O'Neil"),
              "a.useflag=0 and (loginflag_p=1 or loginflag_m=1) and name='O''Neil'");
    EXPECT_EQ(NameCondition(NameKind::House, "A'1"), "a.useflag=0 and tablecode='A''1'");
    EXPECT_EQ(NameCondition(NameKind::Cashier, "x"), "a.useflag=0 and sk_flag=1 and name='x'");
    // The table is given with the alias a, which the conditions above rely on when they write
    // a.useflag.
    EXPECT_EQ(NameTable(NameKind::ChargePeriod), "aa_section a");
    // A house is read with its area and floors because the line amounts need them, and with phone
    // and linkman besides.
    EXPECT_EQ(NameFields(NameKind::House), "houseid,marea,floors,phone,linkman");
}
