/*
 * Judges the texts of a receipt against the rules for saving and returns at the first one that
 * fails, so the message concerns the earliest problem. It works on a plain struct and keeps no
 * state. The mismatch between received and due comes last because it is only a question: a receipt
 * that has to be refused must not get as far as a Yes.
 */
#include "client/receipts/entry/BillChecks.h"

#include "common/text/NumberText.h"

namespace qv {

namespace {

// The amount texts have been through the exit rule; anything else counts as 0.
double Number(const QString& text) { return ParsePlainNumber(text.trimmed().toStdString()).value_or(0.0); }

// A chargeitemid stored as a whole number above 0.
bool IsChargeItemId(const QString& text) {
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    return ok && id != 0;
}

BillCheckResult Refuse(QString message) { return {BillCheckResult::Kind::Refuse, std::move(message)}; }

}  // namespace

// chopped(1) needs at least one character, so an empty caption is returned as it is.
QString CaptionWithoutColon(const QString& caption) { return caption.isEmpty() ? caption : caption.chopped(1); }

BillCheckResult CheckBillValues(const BillCheckValues& v) {
    if (v.houseText.isEmpty()) return Refuse(CaptionWithoutColon(v.houseCaption) + QStringLiteral("不能为空，请重新选择！"));
    const QString required = QStringLiteral("为必填项！");
    // The house is required in any case; department, payment method and period are required only
    // while their limit flag is set.
    if (v.limitDepartment && v.departmentText.isEmpty()) return Refuse(CaptionWithoutColon(v.departmentCaption) + required);
    if (v.limitChargeType && v.chargeTypeText.isEmpty()) return Refuse(CaptionWithoutColon(v.chargeTypeCaption) + required);
    if (v.limitSection && v.sectionText.isEmpty()) return Refuse(CaptionWithoutColon(v.sectionCaption) + required);
    if (v.lineChargeItemIds.empty()) return Refuse(QStringLiteral("明细不能为空，请新增！"));
    for (size_t i = 0; i < v.lineChargeItemIds.size(); ++i) {
        if (IsChargeItemId(v.lineChargeItemIds[i])) continue;
        return Refuse(QStringLiteral("请删除第(") + QString::number(i + 1) +
                      QStringLiteral(")行，收费编号或收费名称为空的收费明细！"));
    }
    // Equal amounts pass: 100 paid on arrears out of 100 received is accepted, 100.01 is refused.
    if (Number(v.arrearsPaid) > Number(v.received)) return Refuse(QStringLiteral("补交欠款不能大于本次实收！"));
    if (Number(v.prepaidUsed) > Number(v.prepaidBalance)) return Refuse(QStringLiteral("预交抵扣不能大于预交余额！"));
    if (!v.allowNegative && Number(v.received) < 0) return Refuse(QStringLiteral("本次实收不能为负！"));
    // The texts are compared, not the numbers: 100 against 100.00 asks too.
    if (v.received != v.amountDue)
        return {BillCheckResult::Kind::Ask, QStringLiteral("本次实收【") + v.received + QStringLiteral("】与本次应收【") +
                                                v.amountDue + QStringLiteral("】不符，是否继续？")};
    return {};
}

}  // namespace qv
