// The tier editor's repairs and save requests and the tier list's condition,
// as the server receives them.
#include <gtest/gtest.h>

#include "client/charging/steps/StepItemRules.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The repair trims the text and keeps it as typed if it is digits with an optional point and
// digits on both sides of it. So " 2.50 " becomes "2.50", not "2.5", and anything else becomes
// "0".
TEST(StepItemRules, NumbersThatAreNoPlainNumberOrBelowZeroBecomeZero) {
    // Texts such as "1e5", "inf", "+5", ".5" and "5." are ones a usual text-to-double conversion
    // accepts. They are listed because the rule is stricter than asking whether the text converts.
    const std::pair<const char*, const char*> cases[] = {
        {"2", "2"},         {" 2.50 ", "2.50"}, {"0", "0"},     {"100", "100"}, {"abc", "0"},  {"-3", "0"},
        {"-0.5", "0"},      {"", "0"},          {"  ", "0"},    {"1e5", "0"},   {"inf", "0"},  {"nan", "0"},
        {"0x10", "0"},      {"12abc", "0"},     {"1,5", "0"},   {"+5", "0"},    {".5", "0"},   {"5.", "0"},
    };
    // The quotes in the message make the empty and the blank input visible when a case fails.
    for (const auto& [typed, sent] : cases)
        EXPECT_EQ(RepairTierNumber(QString::fromUtf8(typed)), QString::fromUtf8(sent)) << "typed: '" << typed << "'";
}

// Only a start strictly above the end is reported, so a tier from 5 to 5 is allowed, also when one
// side is typed as "5.0". In the last case 10.5 is above 10.25, although 5 is less than 25 when
// the decimals are read as whole numbers.
TEST(StepItemRules, TheRangeCheckComparesNumbersNotTexts) {
    EXPECT_TRUE(StartAboveEnd(QStringLiteral("10"), QStringLiteral("5")));
    EXPECT_FALSE(StartAboveEnd(QStringLiteral("5"), QStringLiteral("5")));
    EXPECT_FALSE(StartAboveEnd(QStringLiteral("5.0"), QStringLiteral("5")));
    EXPECT_FALSE(StartAboveEnd(QStringLiteral("9"), QStringLiteral("10")));  // "9" > "10" as texts
    EXPECT_TRUE(StartAboveEnd(QStringLiteral("10.5"), QStringLiteral("10.25")));
}

// Follows one entry through the steps in their order: repair each number, compare the range, build
// the request. "abc" and "-3" both turn into 0, and 0 to 0 passes the range check.
TEST(StepItemRules, ATierOfLettersANegativeEndAndPriceTwoIsInsertedAsZeroToZero) {
    const StepItemForm typed{QStringLiteral("abc"), QStringLiteral("-3"), QStringLiteral("2"), QString(), false};
    // The repair comes before the range check, so the check compares the values that will be sent
    // and not the typed letters.
    const StepItemForm repaired{RepairTierNumber(typed.startqty), RepairTierNumber(typed.endqty),
                                RepairTierNumber(typed.price), typed.remark, typed.disabled};
    ASSERT_FALSE(StartAboveEnd(repaired.startqty, repaired.endqty));
    // Actions 0 and 1 must both give the same insert; action 2, used further down, is the update.
    for (int action : {0, 1}) {
        // The second argument is the scheme, which becomes stepid. The last two, the loaded form
        // and the tier's id, matter to an update and are left empty here.
        const SaveRequest r = BuildStepItemSave(action, 7, repaired, {}, 0);
        ASSERT_EQ(r.kind, SaveRequest::Kind::Insert);
        EXPECT_EQ(r.insert.tbname, QStringLiteral("aa_stepitem"));
        EXPECT_EQ(r.insert.fldname, QStringLiteral("stepid,startqty,endqty,price,remark,useflag"));
        // The values stand in the order of fldname. Numbers go without quotes, the remark is
        // quoted even when empty, and a tier that is not disabled has useflag 0.
        EXPECT_EQ(r.insert.fldcontent, QStringLiteral("7,0,0,2,'',0"));
        EXPECT_EQ(r.insert.condition, QStringLiteral("stepitemid<0"));
        EXPECT_EQ(r.insert.repeat, QStringLiteral("名称"));
        EXPECT_EQ(r.insert.tbid, QStringLiteral("stepitemid"));
        EXPECT_EQ(r.insert.billflag, 0);
        EXPECT_EQ(r.insert.billid, 0);
        EXPECT_EQ(r.insert.referbillid, 0);
        EXPECT_EQ(r.insert.reloadTable, QStringLiteral("aa_stepitem"));
    }
    // Checks the parts the first tier leaves open: "10.50" keeps its last zero, both apostrophes
    // in the remark are doubled, and a disabled tier is sent with useflag 1.
    const SaveRequest stopped = BuildStepItemSave(
        0, 12, {QStringLiteral("10.50"), QStringLiteral("20"), QStringLiteral("1.5"), QStringLiteral("O'Brien 的'备注"), true},
        {}, 0);
    EXPECT_EQ(stopped.insert.fldcontent, QStringLiteral("12,10.50,20,1.5,'O''Brien 的''备注',1"));
}

// The form is compared with the loaded values field by field, and only the differences go into the
// set list, in the same order as the insert's columns without stepid.
TEST(StepItemRules, AnUpdateSendsOnlyTheChangedFieldsInTheirOrder) {
    // The cases that change one field start from a copy of this form, so whatever else turns up in
    // the set list is a mistake of the comparison.
    const StepItemForm loaded{QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("2.5"), QStringLiteral("一档"), false};
    struct Case {
        const char* what;
        StepItemForm form;
        const char* set;
    };
    StepItemForm remark = loaded;
    remark.remark = QStringLiteral("O'Brien");
    StepItemForm all{QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("3"), QStringLiteral("二档"), true};
    StepItemForm decimals = loaded;
    decimals.price = QStringLiteral("2.50");  // the same value, typed otherwise: sent as typed
    StepItemForm unstop = loaded;
    // The loaded tier has the box clear and this form has it set, so the change sent is useflag=1.
    unstop.disabled = true;
    const Case cases[] = {
        {"the remark alone, its quote doubled", remark, "remark='O''Brien'"},
        {"every field", all, "startqty=1,endqty=99,price=3,remark='二档',useflag=1"},
        {"a price typed with other decimals", decimals, "price=2.50"},
        {"the box alone", unstop, "useflag=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveRequest r = BuildStepItemSave(2, 7, c.form, loaded, 31);
        ASSERT_EQ(r.kind, SaveRequest::Kind::Update);
        EXPECT_EQ(r.update.tbname, QStringLiteral("aa_stepitem"));
        EXPECT_EQ(r.update.fldcontent, QString::fromUtf8(c.set));
        // The id 31 selects the row in both checkid and condition. The scheme passed as 7 appears
        // nowhere in an update.
        EXPECT_EQ(r.update.checkid, QStringLiteral("stepitemid=31"));
        EXPECT_EQ(r.update.checkfld, QStringLiteral("stepitemid<0"));
        EXPECT_EQ(r.update.condition, QStringLiteral("stepitemid=31"));
        EXPECT_EQ(r.update.reloadTable, QStringLiteral("aa_stepitem"));
        EXPECT_EQ(r.update.sortField, QStringLiteral("stepitemid"));
    }
    // With equal forms there is no set list to send, so the result is a kind of its own and not an
    // update without fields.
    EXPECT_EQ(BuildStepItemSave(2, 7, loaded, loaded, 31).kind, SaveRequest::Kind::NothingChanged);
    // 保存新增 in an editor opened for an edit inserts the values shown.
    EXPECT_EQ(BuildStepItemSave(0, 7, loaded, loaded, 31).kind, SaveRequest::Kind::Insert);
}

// The loaded texts serve twice, as what the edits show and as what a later save is compared with.
// Their format therefore decides whether an untouched tier counts as changed.
TEST(StepItemRules, TheLoadedTierReadsAsTheEditsShowIt) {
    MemTable t;
    t.addField("stepitemid", FieldType::Int32);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("price", FieldType::Float);
    t.addField("remark", FieldType::WideString, 100);
    t.addField("useflag", FieldType::Boolean);
    // The table has its fields but has not been opened, so there is no record to read and the
    // default form comes back.
    EXPECT_EQ(LoadedStepItem(t), StepItemForm{}) << "a closed table: the new-tier values";
    t.open();
    t.append();
    t.field("stepitemid").setInteger(3);
    // The floats must come back without padding: 0 as "0", 100 as "100" and 2.5 as "2.5". The save
    // compares texts, so "2.50" here would differ from an edit that shows "2.5".
    t.field("startqty").setFloat(0);
    t.field("endqty").setFloat(100);
    t.field("price").setFloat(2.5);
    t.field("remark").setString("一档");
    t.field("useflag").setBoolean(true);
    t.post();
    const StepItemForm f = LoadedStepItem(t);
    EXPECT_EQ(f.startqty, QStringLiteral("0"));
    EXPECT_EQ(f.endqty, QStringLiteral("100"));
    EXPECT_EQ(f.price, QStringLiteral("2.5"));
    EXPECT_EQ(f.remark, QStringLiteral("一档"));
    EXPECT_TRUE(f.disabled);
    // Shown and saved unchanged: nothing is sent.
    EXPECT_EQ(BuildStepItemSave(2, 1, f, LoadedStepItem(t), 3).kind, SaveRequest::Kind::NothingChanged);
}

// The parts are joined in a fixed order: the given base, the status unless all are wanted, then
// the scheme. A tier in use has useflag 0 and one out of use has 1.
TEST(StepItemRules, TheListConditionIsTheStatusAndTheSelectedScheme) {
    struct Case {
        StatusFilter status;
        // No selection does not drop the scheme part but asks for stepid=0, so the list is not
        // widened to the tiers of every scheme.
        std::optional<int> step;
        const char* condition;
    };
    const Case cases[] = {
        {StatusFilter::All, 3, "1=1 and a.stepid=3"},
        {StatusFilter::InUse, 3, "1=1 and a.useflag=0 and a.stepid=3"},
        {StatusFilter::OutOfUse, 3, "1=1 and a.useflag=1 and a.stepid=3"},
        {StatusFilter::All, std::nullopt, "1=1 and a.stepid=0"},
        {StatusFilter::InUse, std::nullopt, "1=1 and a.useflag=0 and a.stepid=0"},
        {StatusFilter::OutOfUse, 12, "1=1 and a.useflag=1 and a.stepid=12"},
    };
    // The base "1=1" is always true, so that each further part can be added with " and ".
    for (const Case& c : cases)
        EXPECT_EQ(StepItemCondition(QStringLiteral("1=1"), c.status, c.step), QString::fromUtf8(c.condition));
}

TEST(StepItemRules, OneNodeRecordPerSchemeInRowOrder) {
    MemTable t;
    t.addField("stepid", FieldType::Int32);
    t.addField("name", FieldType::WideString, 50);
    // Reading the table before open() must give an empty list, not a failure.
    EXPECT_TRUE(StepNodes(t).empty()) << "a failed read";
    t.open();
    // The key 9 is put in before 4, so a result sorted by key would be noticed.
    for (auto [id, name] : {std::pair{9, "峰谷电"}, std::pair{4, "阶梯水价"}}) {
        t.append();
        t.field("stepid").setInteger(id);
        t.field("name").setString(name);
        t.post();
    }
    const std::vector<MyRec> nodes = StepNodes(t);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].key, 9);
    EXPECT_EQ(nodes[0].text, QStringLiteral("峰谷电"));
    EXPECT_EQ(nodes[1].key, 4);
    EXPECT_EQ(nodes[1].text, QStringLiteral("阶梯水价"));
}

}  // namespace
