/*
 * Joins a list's filters into one SQL condition, each set filter appending its own " and ..."
 * clause.
 */
#include "client/basedata/patterns/ListCondition.h"

namespace qv {

QString StatusClause(StatusFilter status) {
    switch (status) {
        case StatusFilter::InUse: return QStringLiteral(" and a.useflag=0");
        case StatusFilter::OutOfUse: return QStringLiteral(" and a.useflag=1");
        default: return {};
    }
}

QString ComposeListCondition(const ListFilters& f) {
    QString c = f.query;
    c += StatusClause(f.status);
    c += f.treeClause;
    // Area 7 on a bare query gives "1=1 and a.departmentid=7"; an id of 0 or below adds nothing.
    if (f.areaId > 0) c += QStringLiteral(" and a.departmentid=") + QString::number(f.areaId);
    if (!f.ownArea.isEmpty()) c += QStringLiteral(" and ") + f.ownArea;
    return c;
}

}  // namespace qv
