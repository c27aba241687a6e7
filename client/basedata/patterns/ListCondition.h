#pragma once
// The condition a list sends: the query bar's condition and the filters on
// the left, which add up (a query, a status, a category and an area restrict
// together), ending with the operator's own-area restriction.
#include <QString>

namespace qv {

// The three status radios; None for a window without them.
enum class StatusFilter { None, All, InUse, OutOfUse };

struct ListFilters {
    QString query = QStringLiteral("1=1");  // the query bar's condition, "1=1" without a query
    StatusFilter status = StatusFilter::None;
    QString treeClause;    // " and a.levelcode like '…%'" of a selected category, or ""
    int areaId = 0;        // the selected residential area, 0 for none or the root
    QString ownArea;       // DepartmentCondition(): "departmentid=7" or ""
};

QString ComposeListCondition(const ListFilters& f);

// The status clause alone: " and a.useflag=0", " and a.useflag=1" or "".
QString StatusClause(StatusFilter status);

}  // namespace qv
