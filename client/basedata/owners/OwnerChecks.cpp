/*
 * Checks an owner's input without touching a widget: CheckOwner stops at the first problem, and
 * its result tells the editor which field to focus and which texts to put back.
 */
#include "client/basedata/owners/OwnerChecks.h"

#include "client/core/text/TextUtils.h"
#include "client/platform/model/CellRead.h"
#include "common/MemTable.h"

namespace qv {

QString RepairedArea(const QString& text) {
    // The test for a value comes before the comparison, so unreadable text never gets compared. "
    // 85.5 " gives "85.5"; "-3" and "12abc" give "0".
    const std::optional<double> v = ParsePlainNumber(text);
    return v && *v >= 0 ? text.trimmed() : QStringLiteral("0");
}

QString RepairedCount(const QString& text) {
    // No lower limit here, only the number rule: "12abc" gives "1".
    return IsPlainNumber(text) ? text.trimmed() : QStringLiteral("1");
}

int FirstItemWithoutChargeItem(const MemTable& items) {
    // A table that was never opened counts as having no items.
    if (!items.isOpen()) return 0;
    for (int r = 0; r < items.recordCount(); ++r)
        if (CellText(items, r, "chargeitemid").trimmed().isEmpty() || CellInt(items, r, "chargeitemid") == 0)
            return r + 1;
    return 0;
}

QString MissingChargeItemText(int row) {
    return QStringLiteral("请删除第(") + QString::number(row) + QStringLiteral(")行，收费编号或收费名称为空的固定收费项目！");
}

OwnerCheck CheckOwner(bool updating, const QString& name, const QString& houseNo, const QString& marea,
                      const QString& units, const QString& floors, const MemTable& items) {
    OwnerCheck c;
    if (name.trimmed().isEmpty()) {
        c.stop = OwnerCheck::Stop::Name;
        c.message = QStringLiteral("业务姓名不能为空！");
        return c;
    }
    if (updating && houseNo.trimmed().isEmpty()) {
        c.stop = OwnerCheck::Stop::HouseNo;
        c.message = QStringLiteral("门牌号不能为空！");
        return c;
    }
    // Set before the item check, so the repairs reach the controls even if an item stops the save.
    c.repaired = true;
    c.marea = RepairedArea(marea);
    c.units = RepairedCount(units);
    c.floors = RepairedCount(floors);
    if (const int row = FirstItemWithoutChargeItem(items)) {
        c.stop = OwnerCheck::Stop::Item;
        c.message = MissingChargeItemText(row);
    }
    return c;
}

}  // namespace qv
