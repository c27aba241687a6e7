/*
 * Feeds small hand-made tables and JSON texts to the functions that fill the session's global
 * values, then reads those globals back. The settings tests build a two-column table with Rows,
 * apply it and compare; the company and SMS tests call their own apply functions directly. Because
 * the results are globals that outlive a test, a wanted result often differs on purpose from the
 * value set beforehand, so that a step that did nothing is noticed. Together the cases fix what
 * happens to unreadable, missing, repeated and empty input.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/shell/startup/SessionSettings.h"

using namespace qv;

namespace {

// A settings table as the server sends it: rows already sorted by accountsetid desc.
void Rows(MemTable& t, const std::vector<std::pair<const char*, const char*>>& rows) {
    t.clearFields();
    t.addField("cfgkey", FieldType::WideString, 50);
    t.addField("cfgvalues", FieldType::WideString, 200);
    t.beginLoad();
    // Rows are loaded in the order given, which matters because later rows overwrite earlier ones
    // with the same key.
    for (const auto& [k, v] : rows) t.loadRow({Value{std::string(k)}, Value{std::string(v)}});
    t.endLoad();
}

class SessionSettings : public ::testing::Test {
protected:
    // The session values are process-wide, so each test starts from false, 0 and empty text
    // instead of what the test before it left.
    void SetUp() override {
        gPrintPreview = gUseAccountName = gAllowNegativeAmount = gPrintFixed = gLowerToUpper = false;
        gEditBillCode = gEditBillDate = gDefaultPrint = gLimitDepartment = gLimitChargeType = gLimitSection = false;
        gRepeatPrint = false;
        gSoftwareTitle.clear();
        gAmountUnit.clear();
        gAmountDecimals = 0;
        gChargeAheadDays = gContractAheadDays = gBirthdayAheadDays = 0;
        gEndDateOffsetDays = 0;
    }
    MemTable t;
};

}  // namespace

TEST_F(SessionSettings, EveryKeyReachesItsSessionValue) {
    // Each flag goes from false to "1", so a key wired to the wrong flag leaves another one false.
    // The repeatprint row stands last, behind pagesize_p, which shows that a key without a session
    // value does not end the loop.
    Rows(t, {{"printpreview", "1"},    {"softname", "  阳光物业  "}, {"useaccountname", "1"}, {"amtminus", "1"},
             {"amtunit", "¥"},          {"amtpoint", "-1"},          {"printfixed", "1"},     {"lower2upper", "1"},
             {"editbillcode", "1"},     {"editbilldate", "1"},       {"defaultprint", "1"},   {"sfahead", "15"},
             {"htahead", "20"},         {"srahead", "7"},            {"limit_department", "1"},
             {"limit_chargetype", "1"}, {"limit_section", "1"},      {"autoadd_enddays", "0"},
             {"pagesize_p", "50"},      {"printpicflag", "1"},       {"repeatprint", "1"}});
    ApplySettingsRows(t);
    for (bool* flag : {&gPrintPreview, &gUseAccountName, &gAllowNegativeAmount, &gPrintFixed, &gLowerToUpper,
                       &gEditBillCode, &gEditBillDate, &gDefaultPrint, &gLimitDepartment, &gLimitChargeType,
                       &gLimitSection, &gRepeatPrint})
        EXPECT_TRUE(*flag);
    EXPECT_EQ(gSoftwareTitle, QStringLiteral("  阳光物业  "));  // texts as stored
    EXPECT_EQ(gAmountUnit, QStringLiteral("¥"));
    EXPECT_EQ(gAmountDecimals, -1);
    EXPECT_EQ(gChargeAheadDays, 15);
    EXPECT_EQ(gContractAheadDays, 20);
    EXPECT_EQ(gBirthdayAheadDays, 7);
    // A stored "0" stays 0 and does not become the -1 that unreadable text gives.
    EXPECT_EQ(gEndDateOffsetDays, 0);
    // The result false tells the caller that the key was not taken.
    EXPECT_FALSE(ApplySetting(QStringLiteral("pagesize_p"), QStringLiteral("50")));
}

TEST_F(SessionSettings, FlagValues) {
    // A flag is on for a whole number other than zero, so "2" and "-1" count as on. "1.0" is not a
    // whole number and is off, like "yes" and the empty text.
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"2", true}, {"-1", true}, {"1", true}, {"0", false}, {" 0 ", false}, {"yes", false}, {"", false}, {"1.0", false}};
    for (const Case& c : cases) {
        // Starting from the opposite value makes a call that changes nothing fail: for "" the flag
        // begins as true and must become false.
        gPrintPreview = !c.on;
        ApplySetting(QStringLiteral("printpreview"), QString::fromLatin1(c.value));
        EXPECT_EQ(gPrintPreview, c.on) << c.value;
    }
}

TEST_F(SessionSettings, ABadFlagCountsAsOffAndTheRowsAfterItStillApply) {
    // Set to true first, so the false below can only come from the row with "yes".
    gDefaultPrint = true;
    Rows(t, {{"defaultprint", "yes"}, {"softname", "后面的标题"}, {"amtpoint", "3"}});
    ApplySettingsRows(t);
    EXPECT_FALSE(gDefaultPrint);
    EXPECT_EQ(gSoftwareTitle, QStringLiteral("后面的标题"));
    EXPECT_EQ(gAmountDecimals, 3);
}

TEST_F(SessionSettings, WholeNumbersFallBackWhenNotNumbers) {
    Rows(t, {{"amtpoint", "abc"}, {"sfahead", "x"}, {"htahead", ""}, {"srahead", "3.5"}, {"autoadd_enddays", "y"}});
    // With 9 as the start, the zeros below prove that bad text is replaced by a default and not
    // skipped.
    gChargeAheadDays = gContractAheadDays = gBirthdayAheadDays = 9;
    ApplySettingsRows(t);
    // The defaults differ by key: 2 for the decimals, 0 for the three ahead values and -1 for the
    // end date offset. "3.5" gives 0, not 3, since it is not cut to its whole part.
    EXPECT_EQ(gAmountDecimals, 2);
    EXPECT_EQ(gChargeAheadDays, 0);
    EXPECT_EQ(gContractAheadDays, 0);
    EXPECT_EQ(gBirthdayAheadDays, 0);
    EXPECT_EQ(gEndDateOffsetDays, -1);
}

TEST_F(SessionSettings, MissingRowsLeaveValuesAndTheLastOfTwoRowsWins) {
    // No amtpoint row follows, so 4 must survive the call.
    gAmountDecimals = 4;
    gSoftwareTitle = QStringLiteral("上一个账套");
    // accountsetid 5 first, then 3: the row with 3 wins.
    Rows(t, {{"softname", "来自5"}, {"softname", "来自3"}, {"PrintPreview", "1"}});
    ApplySettingsRows(t);
    EXPECT_EQ(gAmountDecimals, 4);
    EXPECT_EQ(gSoftwareTitle, QStringLiteral("来自3"));
    EXPECT_FALSE(gPrintPreview);  // keys are compared exactly
    // No table at all: nothing changes.
    MemTable closed;
    ApplySettingsRows(closed);
    EXPECT_EQ(gSoftwareTitle, QStringLiteral("来自3"));
}

TEST(CompanyProfile, MembersAreReadUpToTheFirstMissingOne) {
    gCompanyName = gCompanyTel = gCompanyAddress = QStringLiteral("旧");
    ApplyCompanyProfile(Json::parse(R"({"reg_name":"阳光物业公司","reg_linkman":"张三","reg_tel":"0571-1234",
                                        "reg_fax":"","reg_adr":"文一路1号","reg_zip":"310000"})"));
    EXPECT_EQ(gCompanyName, QStringLiteral("阳光物业公司"));
    EXPECT_EQ(gCompanyTel, QStringLiteral("0571-1234"));
    EXPECT_EQ(gCompanyAddress, QStringLiteral("文一路1号"));
    // The name is read before the gap and changes; the telephone and address come after it and
    // keep their former values, although both are present in this text.
    ApplyCompanyProfile(Json::parse(R"({"reg_name":"新公司","reg_tel":"110","reg_fax":"","reg_adr":"新地址"})"));
    EXPECT_EQ(gCompanyName, QStringLiteral("新公司"));
    EXPECT_EQ(gCompanyTel, QStringLiteral("0571-1234"));  // "reg_linkman" is missing: reading stopped
    EXPECT_EQ(gCompanyAddress, QStringLiteral("文一路1号"));
}

TEST(SmsConfig, FirstRowOrTheDefaults) {
    MemTable t;
    for (const char* f : {"smsconfigid", "sendtype", "defaulttemplet"}) t.addField(f, FieldType::Int32);
    for (const char* f : {"webname", "webpwd", "templet1", "templet2", "templet3", "templet4", "templet5", "templet6"})
        t.addField(f, FieldType::WideString, 200);
    // The values must follow the column order above: three numbers, two names and six templates,
    // eleven in all.
    auto row = [](int64_t id, int64_t send, int64_t tpl, const char* name) {
        std::vector<Value> v = {Value{id}, Value{send}, Value{tpl}, Value{std::string(name)}, Value{std::string("pw")}};
        for (int i = 1; i <= 6; ++i) v.push_back(Value{std::string("模板") + std::to_string(i)});
        return v;
    };
    t.beginLoad();
    t.loadRow(row(9, 2, 3, "newest"));
    t.loadRow(row(4, 1, 1, "older"));
    t.endLoad();
    // Only the first row counts, here the one with id 9; the row with id 4 leaves no trace.
    ApplySmsConfig(t);
    EXPECT_EQ(gSmsSendType, 2);
    EXPECT_EQ(gSmsDefaultTemplet, 3);
    EXPECT_EQ(gSmsWebName, QStringLiteral("newest"));
    EXPECT_EQ(gSmsWebPwd, QStringLiteral("pw"));
    EXPECT_EQ(gSmsTemplet1, QStringLiteral("模板1"));
    EXPECT_EQ(gSmsTemplet6, QStringLiteral("模板6"));

    // Unlike the settings rows, a missing configuration resets the values, so nothing of "newest"
    // may remain.
    t.emptyTable();  // no row
    ApplySmsConfig(t);
    EXPECT_EQ(gSmsSendType, 0);
    EXPECT_EQ(gSmsDefaultTemplet, 0);
    EXPECT_TRUE(gSmsWebName.isEmpty());
    EXPECT_TRUE(gSmsTemplet3.isEmpty());

    // The step before left the defaults, so values are put back to make the next reset visible.
    gSmsSendType = 2;
    gSmsTemplet1 = QStringLiteral("上一个账套的模板");
    MemTable failed;  // the read brought no table: the defaults, the load goes on
    ApplySmsConfig(failed);
    EXPECT_EQ(gSmsSendType, 0);
    EXPECT_TRUE(gSmsTemplet1.isEmpty());
}
