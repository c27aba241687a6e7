/*
 * Builds the condition text for staff reads and supplies the ordering for header clicks, without
 * touching widgets or shared state. The result of StaffKeywordCondition can serve as the start of
 * StaffListCondition.
 */
#include "client/core/staffpicker/StaffSelectLogic.h"

#include "client/core/text/TextUtils.h"

namespace qv {

QString StaffKeywordCondition(const QString& keyword) {
    const QString k = QuoteSql(keyword);
    const QString like = QStringLiteral(" like '%") + k + QStringLiteral("%'");
    // The outer parentheses keep the "or" terms together when further "and" clauses follow.
    return QStringLiteral(" (tablecode") + like + QStringLiteral(" or name") + like + QStringLiteral(" or namecode") +
           like + QStringLiteral(" or by_department") + like + QStringLiteral(" or by_departmentcode") + like +
           u')';
}

QString StaffListCondition(const QString& start, int selectMode, int operatorId, int departmentId) {
    // Starting from "1=1", mode 1 and department 3 give "1=1 and (loginflag_p=1 or loginflag_m=1)
    // and departmentid=3 and useflag=0".
    QString c = start;
    if (selectMode == 1 || selectMode == 2) c += QStringLiteral(" and (loginflag_p=1 or loginflag_m=1)");
    if (selectMode == 2) c += QStringLiteral(" and staffid<>") + QString::number(operatorId);
    if (departmentId > 0) c += QStringLiteral(" and departmentid=") + QString::number(departmentId);
    c += QStringLiteral(" and useflag=0");
    return c;
}

int CompareStaffText(const QString& a, const QString& b) {
    auto fold = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a.at(i).unicode()), y = fold(b.at(i).unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal prefix the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int StaffListCompare(const QString& a, const QString& b, int sortDirection) {
    // For "A" and "B" this gives 1; direction 1 turns it back to -1.
    int r = -CompareStaffText(a, b);
    if (sortDirection == 1) r = -r;
    return r;
}

}  // namespace qv
