#pragma once
// What a new receipt starts from, without widgets: the header defaults of the
// session, and the reads of the hand-over values another window left for the
// receipt entry (a receipt to copy, a reminder to turn into a receipt).
#include <QString>
#include <vector>

namespace qv {

// A popup edit's choice: the text shown and the id in its tag.
struct Choice {
    QString text;
    int id = 0;
    bool operator==(const Choice&) const = default;
};

// The header of a new receipt (the lines are the lines job's).
struct NewBillHeader {
    QString billCode;  // "系统默认单号"
    QString opName;    // 开单人: the operator
    Choice supervisor, accountant, cashier, salesperson, department, chargeType, section;
    QString area = QStringLiteral("0");   // 面积
    QString unit = QStringLiteral("1");   // 单元
    QString floor = QStringLiteral("1");  // 楼层
    QString amount = QStringLiteral("0"); // each of the eleven amount edits
};

// From the session globals: the operator, his area and the default staff,
// payment method and charging period.
NewBillHeader NewBillHeaderFromSession();

// One read of a hand-over source.
struct HandOverRead {
    int sourceType = 0;  // 0 another receipt, 1 charge reminder, 2 contract reminder, 3 owner reminder
    QString view;
    QString condition;
    QString sort;
};

// The header sources set now (gCopyHeaderBillId, gChargeWarnHouseId,
// gContractWarnHouseId, gOwnerWarnHouseId above 0), in that order.
std::vector<HandOverRead> HeaderHandOverReads();
// The line sources (gCopyLinesBillId, gChargeWarnItemId, gContractWarnLinesHouseId,
// gOwnerWarnLinesHouseId), in that order, each sorted "by_chargeitemno asc".
std::vector<HandOverRead> LinesHandOverReads();
// The four header globals, or the four line globals, back to 0.
void ResetHeaderHandOver();
void ResetLinesHandOver();

}  // namespace qv
