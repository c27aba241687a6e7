#pragma once
// The reminder lists without a screen: the four kinds with their captions,
// layouts, keys, tables and sorts, the condition each sends, and the
// hand-over values that "转入开单" sets for the new receipt.
#include <QDate>
#include <QString>
#include <cstdint>

namespace qv {

struct WarnKindInfo {
    int kind = 0;
    QString caption;   // 收费提醒 …
    QString gridName;  // 收费提醒明细 …
    QString keyField;  // housechargeitemid or houseid
    bool canOpenReceipt = false;  // "转入开单" shown
    QString table;
    QString sort;
};

// Kinds 5 收费提醒, 6 合同提醒, 7 生日提醒, 8 业主提醒; nothing for others.
bool IsWarnKind(int kind);
WarnKindInfo WarnKindOf(int kind);

// The choices the list's condition is built from.
struct WarnListInputs {
    int kind = 0;
    int chargeAheadDays = 0;    // gChargeAheadDays, kind 5
    int contractAheadDays = 0;  // gContractAheadDays, kind 6
    int birthdayAheadDays = 0;  // gBirthdayAheadDays, kind 7
    QDate today;
    QDate cutoff;              // 截止日期, kind 8
    int chargeStatus = 0;      // kind 8: 0 未收费, 1 已收费
    QString departmentCondition;  // DepartmentCondition of the operator, "" for none
};

// The condition of the kind, with " and " + the area condition appended when
// the operator is limited to his residential area.
QString WarnListCondition(const WarnListInputs& in);

// Kind 8 opens on the first day of the current month with "未收费".
QDate WarnListDefaultCutoff(const QDate& today);

// What "转入开单" hands over to the new receipt from the focused row.
struct WarnHandOver {
    int chargeHouseId = 0, chargeItemId = 0;            // kind 5
    int contractHouseId = 0, contractLinesHouseId = 0;  // kind 6
    int ownerHouseId = 0, ownerLinesHouseId = 0;        // kind 8
};
WarnHandOver WarnHandOverOf(int kind, int64_t houseId, int64_t houseChargeItemId);
// Writes the values into the session's hand-over globals (main thread).
void ApplyWarnHandOver(const WarnHandOver& h);

}  // namespace qv
