// The statistics filter's condition: the opening text, each criterion alone in
// both forms, 全勾 with every input empty, quotes doubled in typed and picked
// texts, and the area restriction on a copy.
#include <gtest/gtest.h>

#include <functional>

#include "client/receipts/stats/StatsCondition.h"

using namespace qv;

namespace {

// Pins the SQL conditions that the statistics windows build from a StatsFilter. Criteria() pairs a
// way to tick one criterion with the clause it must add in the detail and total forms, and the
// tests use that table singly and combined. Further tests cover ticked but empty inputs, the
// doubling of quotes, the opening condition and the area restriction. The order of the rows in the
// table is part of the expectation, since the combined test strings their clauses together as they
// stand.
const QDate kFrom(2026, 12, 1), kTo(2026, 12, 16);

struct Criterion {
    const char* name;
    std::function<void(StatsFilter&)> tick;
    const char* detail;  // the clause after "1=1"
    // Null when both forms share the clause; readers of the table fall back to detail.
    const char* total;   // the same in the total form
};

// Gives a ticked text criterion. An unticked one is written out with false where a test needs it.
StatsFilter::Text On(const char* text) { return {true, QString::fromUtf8(text)}; }

// Rows must stay in the order in which the builder writes its clauses. The four state rows set the
// same two fields, so only one of them can hold in a filter. The state is an entry number and not
// the stored value: entry 1 gives billstate=0, entry 3 gives billstate=2, and entry 0 adds
// nothing. The three criteria on charge lines differ by form: the detail tests alias a directly,
// while the total asks through an exists subquery on b.saleid.
const std::vector<Criterion>& Criteria() {
    static const std::vector<Criterion> rows = {
        {"开单日期", [](StatsFilter& f) { f.billDate = {true, kFrom, kTo}; },
         " and convert(nvarchar,b.billdate,23)>='2026-12-01' and convert(nvarchar,b.billdate,23)<='2026-12-16'", nullptr},
        {"审核时间", [](StatsFilter& f) { f.auditDate = {true, QDate(2026, 11, 30), QDate(2026, 11, 30)}; },
         " and convert(nvarchar,b.empdate,23)>='2026-11-30' and convert(nvarchar,b.empdate,23)<='2026-11-30'", nullptr},
        {"作废时间", [](StatsFilter& f) { f.voidDate = {true, kFrom, kTo}; },
         " and convert(nvarchar,b.zfdate,23)>='2026-12-01' and convert(nvarchar,b.zfdate,23)<='2026-12-16'", nullptr},
        {"单据编号", [](StatsFilter& f) { f.billCode = On("SK-01"); }, " and b.billcode like '%SK-01%'", nullptr},
        {"开单人", [](StatsFilter& f) { f.op = On("系统管理员"); }, " and b.by_op='系统管理员'", nullptr},
        {"门牌号", [](StatsFilter& f) { f.houseNo = On("A101"); }, " and b.by_houseno='A101'", nullptr},
        {"待审核", [](StatsFilter& f) { f.stateOn = true, f.state = 1; }, " and b.billstate=0", nullptr},
        {"已审核", [](StatsFilter& f) { f.stateOn = true, f.state = 2; }, " and b.billstate=1", nullptr},
        {"已作废", [](StatsFilter& f) { f.stateOn = true, f.state = 3; }, " and b.billstate=2", nullptr},
        {"全部", [](StatsFilter& f) { f.stateOn = true, f.state = 0; }, "", nullptr},
        {"联系人", [](StatsFilter& f) { f.linkman = On("王"); }, " and b.linkman like '%王%'", nullptr},
        {"联系电话", [](StatsFilter& f) { f.phone = On("138"); }, " and b.phone like '%138%'", nullptr},
        {"业主姓名", [](StatsFilter& f) { f.ownerName = On("A'B"); }, " and b.by_housename like '%A''B%'", nullptr},
        {"收款人", [](StatsFilter& f) { f.cashier = On("收款丙"); }, " and b.by_skr='收款丙'", nullptr},
        {"所属小区", [](StatsFilter& f) { f.area = On("东区"); }, " and b.by_department='东区'", nullptr},
        {"收款方式", [](StatsFilter& f) { f.payment = On("转账"); }, " and b.by_chargetype='转账'", nullptr},
        {"备注", [](StatsFilter& f) { f.remark = On("六月"); }, " and b.m_remark like '%六月%'", nullptr},
        {"收费编号", [](StatsFilter& f) { f.itemNo = On("SF_0%"); }, " and a.by_chargeitemno like '%SF_0%%'",
         " and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemno like '%SF_0%%')"},
        {"收费名称", [](StatsFilter& f) { f.itemName = On("物业"); }, " and a.by_chargeitemname like '%物业%'",
         " and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemname like '%物业%')"},
        {"说明", [](StatsFilter& f) { f.lineRemark = On("水表"); }, " and a.d_remark like '%水表%'",
         " and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.d_remark like '%水表%')"},
    };
    return rows;
}

QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// The text begins with a space and its first criterion, with no "1=1" to lean on, and it compares
// billdate without the conversion that the built date clauses use.
TEST(StatsCondition, TheOpeningConditionSelectsAuditedReceiptsOfTheDatesWithoutOneEqualsOne) {
    EXPECT_EQ(InitialStatsCondition(kFrom, kTo),
              Q(" b.billdate>='2026-12-01' and b.billdate<='2026-12-16' and b.billstate=1"));
    // The leap day goes back to the first of February, and a date already on the first stays as it
    // is.
    EXPECT_EQ(FirstDayOfMonth(QDate(2024, 2, 29)), QDate(2024, 2, 1));
    EXPECT_EQ(FirstDayOfMonth(QDate(2026, 12, 1)), QDate(2026, 12, 1));
}

// The constant "1=1" is the base of every built condition, which lets each clause start with " and
// " without knowing whether it is the first.
TEST(StatsCondition, NothingTickedIsOneEqualsOneInBothForms) {
    EXPECT_EQ(BuildStatsCondition(StatsFilter{}, StatsForm::Detail), Q("1=1"));
    EXPECT_EQ(BuildStatsCondition(StatsFilter{}, StatsForm::Total), Q("1=1"));
}

// A fresh filter for each row keeps one criterion from leaking into the next. In the date rows,
// style 23 turns the column into yyyy-mm-dd text, so the time of day drops out and the end date
// counts as a whole day.
TEST(StatsCondition, EachCriterionAloneAddsItsClauseInBothForms) {
    for (const Criterion& c : Criteria()) {
        StatsFilter f;
        c.tick(f);
        EXPECT_EQ(BuildStatsCondition(f, StatsForm::Detail), Q("1=1") + Q(c.detail)) << c.name;
        EXPECT_EQ(BuildStatsCondition(f, StatsForm::Total), Q("1=1") + Q(c.total ? c.total : c.detail)) << c.name;
    }
}

// A text criterion needs both its tick and a text. Without the check for an empty text, a ticked
// name would become b.by_op='' and select only receipts with a blank name.
TEST(StatsCondition, ATickedCriterionWithAnEmptyTextAddsNothingAndAnUntickedTextIsIgnored) {
    StatsFilter f;
    for (StatsFilter::Text* t : {&f.billCode, &f.op, &f.houseNo, &f.linkman, &f.phone, &f.ownerName, &f.cashier, &f.area,
                                 &f.payment, &f.remark, &f.itemNo, &f.itemName, &f.lineRemark})
        t->on = true;
    EXPECT_EQ(BuildStatsCondition(f, StatsForm::Detail), Q("1=1"));
    StatsFilter g;
    g.houseNo = {false, Q("A101")};
    g.ownerName = {false, Q("张三")};
    EXPECT_EQ(BuildStatsCondition(g, StatsForm::Total), Q("1=1"));
}

// Dates and state have no empty input here, so ticking them is enough for a clause, while the
// ticked texts vanish.
TEST(StatsCondition, AllTickedWithEmptyInputsGivesTheThreeRangesAndTheStateInOrder) {
    StatsFilter f;
    for (StatsFilter::Text* t : {&f.billCode, &f.op, &f.houseNo, &f.linkman, &f.phone, &f.ownerName, &f.cashier, &f.area,
                                 &f.payment, &f.remark, &f.itemNo, &f.itemName, &f.lineRemark})
        t->on = true;
    // All three ranges get the same dates, so only the column names and their order tell the
    // clauses apart.
    f.billDate = f.auditDate = f.voidDate = {true, kFrom, kTo};
    f.stateOn = true;  // the default entry 已审核
    EXPECT_EQ(BuildStatsCondition(f, StatsForm::Detail),
              Q("1=1 and convert(nvarchar,b.billdate,23)>='2026-12-01' and convert(nvarchar,b.billdate,23)<='2026-12-16'"
                " and convert(nvarchar,b.empdate,23)>='2026-12-01' and convert(nvarchar,b.empdate,23)<='2026-12-16'"
                " and convert(nvarchar,b.zfdate,23)>='2026-12-01' and convert(nvarchar,b.zfdate,23)<='2026-12-16'"
                " and b.billstate=1"));
}

// Only 已审核 is kept of the state rows; a later tick would overwrite the state, and the expected
// text would then hold clauses that one filter cannot give. Wrapping the name in QByteArray makes
// the comparison one of text and not of pointers.
TEST(StatsCondition, EveryCriterionTickedKeepsTheOrderOfTheClauses) {
    StatsFilter f;
    for (const Criterion& c : Criteria())
        if (QByteArray(c.name) != "待审核" && QByteArray(c.name) != "已作废" && QByteArray(c.name) != "全部") c.tick(f);
    QString expected = Q("1=1");
    for (const Criterion& c : Criteria())
        if (QByteArray(c.name) != "待审核" && QByteArray(c.name) != "已作废" && QByteArray(c.name) != "全部")
            expected += Q(c.total ? c.total : c.detail);
    EXPECT_EQ(BuildStatsCondition(f, StatsForm::Total), expected);
}

// Exact matches and like patterns both double the quote. A payment that is just one quote becomes
// '''' : the outer pair delimits the literal and the inner pair stands for the quote.
TEST(StatsCondition, PickedNamesAndTypedTextsHaveTheirQuotesDoubled) {
    StatsFilter f;
    f.op = On("O'Neil");
    f.houseNo = On("A'1");
    f.cashier = On("D'Arcy");
    f.area = On("King's");
    f.payment = On("'");
    f.remark = On("it's 'x'");
    f.lineRemark = On("a'b");
    EXPECT_EQ(BuildStatsCondition(f, StatsForm::Detail),
              Q("1=1 and b.by_op='O''Neil' and b.by_houseno='A''1' and b.by_skr='D''Arcy' and b.by_department='King''s'"
                " and b.by_chargetype='''' and b.m_remark like '%it''s ''x''%' and a.d_remark like '%a''b%'"));
    // Place markers in a text stay as typed.
    StatsFilter g;
    // QString::arg would read these as place markers, and chained calls could put a later argument
    // into the typed text. The expected pattern is the text with one more % on either side.
    g.billCode = On("%1%2");
    EXPECT_EQ(BuildStatsCondition(g, StatsForm::Detail), Q("1=1 and b.billcode like '%%1%2%'"));
}

// The stored condition must stay free of the restriction; otherwise every further send based on it
// would add the clause once more.
TEST(StatsCondition, TheAreaRestrictionGoesOnACopyOnlyWhenThereIsOne) {
    const QString stored = Q("1=1 and b.billstate=1");
    const QString sent = RestrictToArea(stored, Q("departmentid=7"));
    EXPECT_EQ(sent, Q("1=1 and b.billstate=1 and departmentid=7"));
    EXPECT_EQ(stored, Q("1=1 and b.billstate=1"));
    EXPECT_EQ(RestrictToArea(stored, QString()), stored);
}

// The position in this list is the state number of the filter. The default is entry 2, 已审核, which
// the builder turns into billstate=1.
TEST(StatsCondition, TheStateListHasItsFourEntries) {
    EXPECT_EQ(StatsBillStateNames(), (QStringList{Q("全部"), Q("待审核"), Q("已审核"), Q("已作废")}));
    EXPECT_EQ(StatsBillStateNames().at(kStatsBillStateDefault), Q("已审核"));
}
