#pragma once
// The owner editor's checks before a save, in their order, and the repairs
// of the three numbers that the save writes unquoted. "A number" is the one
// rule of common/text/NumberText.h (a trimmed plain decimal), so a text such
// as "nan", "1e5" or "12abc" never reaches the SQL text.
#include <QString>

namespace qv {

class MemTable;

// 面积: the trimmed text when it is a number not below 0, else "0".
QString RepairedArea(const QString& text);
// 单元 and 楼层: the trimmed text when it is a number, else "1".
QString RepairedCount(const QString& text);

// The 1-based number of the first fixed charge item row (table order) whose
// chargeitemid is empty or 0; 0 when every row has its charge item.
int FirstItemWithoutChargeItem(const MemTable& items);
// "请删除第(" + row + ")行，收费编号或收费名称为空的固定收费项目！"
QString MissingChargeItemText(int row);

// What the checks found, in the editor's order: the name (trimmed) must not
// be empty; on an update the house number (trimmed) must not be empty; then
// the numbers are repaired; then every fixed item needs its charge item.
struct OwnerCheck {
    enum class Stop { None, Name, HouseNo, Item };
    Stop stop = Stop::None;
    QString message;                      // the hint to show when stopped
    bool repaired = false;                // the repairs below were reached
    QString marea, units, floors;         // the texts the controls take when repaired
};
OwnerCheck CheckOwner(bool updating, const QString& name, const QString& houseNo, const QString& marea,
                      const QString& units, const QString& floors, const MemTable& items);

}  // namespace qv
