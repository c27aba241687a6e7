/*
 * Maps a query mode and the typed text to an SQL condition on the table alias "a", ready to be
 * stored as a list's query condition.
 */
#include "client/basedata/stafflist/StaffQuery.h"

#include "client/core/text/TextUtils.h"

namespace qv {

// The order must match StaffQueryMode, because the combo box index is used directly as the mode.
QStringList StaffQueryModeNames() {
    return {QStringLiteral("模糊查询"),     QStringLiteral("按员工编号查询"), QStringLiteral("按员工姓名查询"),
            QStringLiteral("按联系电话查询"), QStringLiteral("按地址查询"),     QStringLiteral("按备注查询"),
            QStringLiteral("显示全部")};
}

QString StaffQueryCondition(int mode, const QString& typed) {
    const QString s = QuoteSql(typed);
    if (s.isEmpty()) return QStringLiteral(" 1=1");
    // The pieces with the text between each two.
    auto join = [&s](std::initializer_list<const char*> pieces) {
        // The text goes between the pieces, not after the last: two pieces and "12" give "
        // a.tablecode like '%12%'".
        QString out;
        bool first = true;
        for (const char* p : pieces) {
            if (!first) out += s;
            out += QString::fromUtf8(p);
            first = false;
        }
        return out;
    };
    switch (mode) {
        case kStaffQueryAny:
            // Seven pieces take the text six times. The outer brackets hold the "or" chain
            // together when further clauses are added with "and".
            return join({" ((a.name like '%", "%' or a.namecode like '%", "%') or a.tablecode like '%",
                         "%' or a.phone like '%", "%' or a.adr like '%", "%' or a.remark like '%", "%')"});
        case kStaffQueryNumber: return join({" a.tablecode like '%", "%'"});
        case kStaffQueryName: return join({" (a.name like '%", "%' or a.namecode like '%", "%')"});
        case kStaffQueryPhone: return join({" (a.phone like '%", "%')"});
        case kStaffQueryAddress: return join({" (a.adr like '%", "%')"});
        case kStaffQueryRemark: return join({" a.remark like '%", "%'"});
        default: return {};
    }
}

}  // namespace qv
