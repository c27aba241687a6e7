#pragma once
// The checks a receipt passes before it is saved, over the texts the entry's
// controls hold (the amount texts after their exit rule), in the order the
// cashier meets them: the house, the required header fields, the lines, the
// amounts and finally the question when 本次实收 differs from 本次应收. The
// entry shows the first refusal, or asks the question, and saves only past
// every check.
#include <QString>
#include <vector>

namespace qv {

struct BillCheckValues {
    QString houseText;       // Box_House
    QString departmentText;  // Box_Department
    QString chargeTypeText;  // Box_SKFS
    QString sectionText;     // Box_Section
    // The current captions of the labels of those four (the label
    // configuration may have renamed them).
    QString houseCaption = QStringLiteral("门牌号：");
    QString departmentCaption = QStringLiteral("所属小区：");
    QString chargeTypeCaption = QStringLiteral("收款方式：");
    QString sectionCaption = QStringLiteral("收费区间：");
    bool limitDepartment = false;  // gLimitDepartment
    bool limitChargeType = false;  // gLimitChargeType
    bool limitSection = false;     // gLimitSection
    bool allowNegative = false;    // gAllowNegativeAmount
    // Each line's chargeitemid as the line table holds it, in stored order.
    std::vector<QString> lineChargeItemIds;
    QString arrearsPaid;     // Edit19 补交欠款
    QString received;        // Edit15 本次实收
    QString prepaidUsed;     // Edit12 预交抵扣
    QString prepaidBalance;  // Edit7 预交余额
    QString amountDue;       // Edit14 本次应收
};

struct BillCheckResult {
    enum class Kind {
        Pass,    // every check passed
        Refuse,  // message: shown, nothing saved
        Ask,     // message: a Yes/No question; only Yes goes on
    };
    Kind kind = Kind::Pass;
    QString message;
    bool operator==(const BillCheckResult&) const = default;
};

BillCheckResult CheckBillValues(const BillCheckValues& v);

// A label caption without its last character: "门牌号：" gives the field name 门牌号.
QString CaptionWithoutColon(const QString& caption);

// The question asked before saving when the operator may audit receipts.
inline QString AuditQuestionText() { return QStringLiteral("是否审核该单？"); }

}  // namespace qv
