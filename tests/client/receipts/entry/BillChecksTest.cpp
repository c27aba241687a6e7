// The checks of a receipt before it is saved, case by case from a receipt
// that passes: each case changes what it needs and names the first stop.
#include <gtest/gtest.h>

#include <functional>

#include "client/receipts/entry/BillChecks.h"

using namespace qv;

namespace {

// A receipt every check lets through.
BillCheckValues Passing() {
    // The amounts are the texts of the controls, not numbers. Received and due are the same text,
    // "100", so the final comparison has nothing to ask. The flags that make fields required are
    // left at their defaults, which the cases with an empty area or section show to be off.
    BillCheckValues v;
    v.houseText = QStringLiteral("A-101");
    v.departmentText = QStringLiteral("东区");
    v.chargeTypeText = QStringLiteral("转账");
    v.sectionText = QStringLiteral("2026年");
    v.lineChargeItemIds = {QStringLiteral("11"), QStringLiteral("12")};
    v.arrearsPaid = QStringLiteral("0");
    v.received = QStringLiteral("100");
    v.prepaidUsed = QStringLiteral("0");
    v.prepaidBalance = QStringLiteral("0");
    v.amountDue = QStringLiteral("100");
    return v;
}

using Kind = BillCheckResult::Kind;

struct Case {
    const char* name;
    std::function<void(BillCheckValues&)> change;
    Kind kind;
    QString message;
};

TEST(BillChecks, TheFirstFailingCheckInOrderStopsTheSave) {
    // The first bracket repeats the received text and the second the due text, both as they stand
    // in the controls.
    const QString mismatch100 = QStringLiteral("本次实收【100】与本次应收【100.00】不符，是否继续？");
    // Several rows break two rules at once to fix the order: the house comes before the lines, the
    // payment method before the section, and the lines before the amounts. Moving a check in
    // CheckBillValues may change which message the user meets first, and those rows then fail.
    const Case cases[] = {
        {"passing", [](BillCheckValues&) {}, Kind::Pass, {}},
        {"no house", [](BillCheckValues& v) { v.houseText.clear(); }, Kind::Refuse,
         QStringLiteral("门牌号不能为空，请重新选择！")},
        {"no house, renamed label", [](BillCheckValues& v) {
             v.houseText.clear();
             // The message takes the field's name from its label without the last character, so a
             // label renamed to 房号： gives 房号 in the text.
             v.houseCaption = QStringLiteral("房号：");
         }, Kind::Refuse, QStringLiteral("房号不能为空，请重新选择！")},
        {"no house comes before no lines", [](BillCheckValues& v) {
             v.houseText.clear();
             v.lineChargeItemIds.clear();
         }, Kind::Refuse, QStringLiteral("门牌号不能为空，请重新选择！")},
        {"area empty, not required", [](BillCheckValues& v) { v.departmentText.clear(); }, Kind::Pass, {}},
        {"area empty, required", [](BillCheckValues& v) {
             v.departmentText.clear();
             // Clearing the text alone passes, as the row above shows; the flag is what turns an
             // empty area into a refusal.
             v.limitDepartment = true;
         }, Kind::Refuse, QStringLiteral("所属小区为必填项！")},
        {"payment method empty, required", [](BillCheckValues& v) {
             v.chargeTypeText.clear();
             v.limitChargeType = true;
         }, Kind::Refuse, QStringLiteral("收款方式为必填项！")},
        {"section empty, limit off", [](BillCheckValues& v) { v.sectionText.clear(); }, Kind::Pass, {}},
        {"section empty, limit on, renamed label", [](BillCheckValues& v) {
             v.sectionText.clear();
             v.limitSection = true;
             v.sectionCaption = QStringLiteral("收费期间：");
         }, Kind::Refuse, QStringLiteral("收费期间为必填项！")},
        {"required fields in order", [](BillCheckValues& v) {
             v.chargeTypeText.clear();
             v.sectionText.clear();
             // Payment method and section are both empty and both required, and only the first is
             // reported.
             v.limitChargeType = v.limitSection = true;
         }, Kind::Refuse, QStringLiteral("收款方式为必填项！")},
        {"no lines before any amount", [](BillCheckValues& v) {
             v.lineChargeItemIds.clear();
             // Arrears of 500 against 100 received would be refused on its own, so the message
             // about missing lines proves which check runs first.
             v.arrearsPaid = QStringLiteral("500");
         }, Kind::Refuse, QStringLiteral("明细不能为空，请新增！")},
        {"third line without charge item", [](BillCheckValues& v) {
             // The row number in the message counts from 1, so the empty id at index 2 is reported
             // as row 3.
             v.lineChargeItemIds = {QStringLiteral("11"), QStringLiteral("12"), QString()};
         }, Kind::Refuse, QStringLiteral("请删除第(3)行，收费编号或收费名称为空的收费明细！")},
        {"a zero id counts as none", [](BillCheckValues& v) {
             v.lineChargeItemIds = {QStringLiteral("0"), QStringLiteral("12")};
         }, Kind::Refuse, QStringLiteral("请删除第(1)行，收费编号或收费名称为空的收费明细！")},
        {"an id that is no whole number", [](BillCheckValues& v) {
             // The id has to read as a whole number. "1.5" does not, and is treated like an empty
             // one.
             v.lineChargeItemIds = {QStringLiteral("11"), QStringLiteral("1.5")};
         }, Kind::Refuse, QStringLiteral("请删除第(2)行，收费编号或收费名称为空的收费明细！")},
        {"arrears equal to received pass", [](BillCheckValues& v) { v.arrearsPaid = QStringLiteral("100"); },
         Kind::Pass, {}},
        {"arrears 0.01 above received", [](BillCheckValues& v) { v.arrearsPaid = QStringLiteral("100.01"); },
         Kind::Refuse, QStringLiteral("补交欠款不能大于本次实收！")},
        {"prepaid used above balance", [](BillCheckValues& v) {
             // The limit itself is allowed: 20 against 19.99 is refused, while 20 against 20 in
             // the next row passes.
             v.prepaidUsed = QStringLiteral("20");
             v.prepaidBalance = QStringLiteral("19.99");
         }, Kind::Refuse, QStringLiteral("预交抵扣不能大于预交余额！")},
        {"prepaid used equal to balance", [](BillCheckValues& v) {
             v.prepaidUsed = QStringLiteral("20");
             v.prepaidBalance = QStringLiteral("20");
         }, Kind::Pass, {}},
        {"negative received refused", [](BillCheckValues& v) {
             v.received = QStringLiteral("-5");
             // The due amount is set to the same text so that the comparison has nothing to ask.
             // The arrears go to -6 because the usual 0 would be greater than -5 and trip the
             // arrears rule. That leaves the sign as the one thing to refuse.
             v.amountDue = QStringLiteral("-5");
             v.arrearsPaid = QStringLiteral("-6");
         }, Kind::Refuse, QStringLiteral("本次实收不能为负！")},
        {"negative received allowed reaches the comparison", [](BillCheckValues& v) {
             v.received = QStringLiteral("-5");
             v.arrearsPaid = QStringLiteral("-6");
             // With negatives allowed the same receipt gets as far as the comparison. The due
             // amount is still 100 here, so the user is asked and not refused.
             v.allowNegative = true;
         }, Kind::Ask, QStringLiteral("本次实收【-5】与本次应收【100】不符，是否继续？")},
        {"100 against 100.00 asks", [](BillCheckValues& v) { v.amountDue = QStringLiteral("100.00"); }, Kind::Ask,
         mismatch100},
    };
    for (const Case& c : cases) {
        // Every case starts from a new passing receipt, so a change in one row cannot reach
        // another.
        BillCheckValues v = Passing();
        c.change(v);
        const BillCheckResult r = CheckBillValues(v);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString()) << c.name;
    }
}

TEST(BillChecks, CaptionWithoutColonDropsTheLastCharacterOnly) {
    // The full-width and the ASCII colon are both one character, so dropping the last one serves
    // either. An empty caption stays empty.
    EXPECT_EQ(CaptionWithoutColon(QStringLiteral("门牌号：")), QStringLiteral("门牌号"));
    EXPECT_EQ(CaptionWithoutColon(QStringLiteral("房号:")), QStringLiteral("房号"));
    EXPECT_EQ(CaptionWithoutColon(QString()), QString());
}

}  // namespace
