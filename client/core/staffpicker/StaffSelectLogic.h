#pragma once
// What the staff picker sends and how it sorts, apart from its widgets.
#include <QString>

namespace qv {

// Which staff the picker lists.
enum class StaffSelectMode {
    AllInUse = 0,      // every staff member in use
    Operators = 1,     // those allowed to log in (desktop or mobile)
    OtherOperators = 2 // as 1, without the logged-in operator
};

// The keyword clause of a search: the keyword (quotes doubled) matched
// anywhere in the staff number, name, mnemonic code, area name or area code.
QString StaffKeywordCondition(const QString& keyword);
// The full condition of a staff read: the start (from "1=1" or the keyword
// clause), then the mode's clause, the area (departmentId > 0) and "useflag=0".
QString StaffListCondition(const QString& start, int selectMode, int operatorId, int departmentId);

// Case-insensitive comparison that folds only the letters A to Z and compares
// everything else by UTF-16 code unit: < 0, 0 or > 0.
int CompareStaffText(const QString& a, const QString& b);
// The list's compare rule: the plain comparison negated, and negated once
// more when the direction is 1 (ascending). Rows sort by this ascending.
int StaffListCompare(const QString& a, const QString& b, int sortDirection);
// The direction after a column click: 1 becomes 0, anything else 1.
inline int FlipSortDirection(int d) { return d == 1 ? 0 : 1; }

}  // namespace qv
