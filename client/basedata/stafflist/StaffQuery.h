#pragma once
// The staff directory's query bar without widgets: its modes and the
// condition each builds from the typed text.
#include <QString>
#include <QStringList>

namespace qv {

enum StaffQueryMode : int {
    kStaffQueryAny = 0,      // 模糊查询
    kStaffQueryNumber = 1,   // 按员工编号查询
    kStaffQueryName = 2,     // 按员工姓名查询
    kStaffQueryPhone = 3,    // 按联系电话查询
    kStaffQueryAddress = 4,  // 按地址查询
    kStaffQueryRemark = 5,   // 按备注查询
    kStaffQueryShowAll = 6,  // 显示全部
};
QStringList StaffQueryModeNames();

// The condition of the typed text (quotes doubled, "%" and "_" keep their
// LIKE meaning): " 1=1" for an empty text whatever the mode; empty for
// 显示全部 (that mode reads nothing from the query button).
QString StaffQueryCondition(int mode, const QString& typed);

}  // namespace qv
