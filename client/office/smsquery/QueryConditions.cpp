/*
 * Builds the SQL conditions of both query windows as plain text, without touching widgets or
 * state. Keyword and date parts are made separately, and the message query joins them with "and".
 * An empty keyword gives a condition that is true for every row, so the join needs no special
 * case.
 */
#include "client/office/smsquery/QueryConditions.h"

#include "client/core/text/TextUtils.h"
#include "common/money/DateHelpers.h"

namespace qv {

namespace {

// "(f1 like '%t%' or f2 like '%t%' …)" over the fields, t quoted.
QString AnyFieldLike(const QString& typed, std::initializer_list<const char*> fields) {
    const QString t = QuoteSql(typed);
    if (t.isEmpty()) return QStringLiteral("1=1");
    // The brackets keep the alternatives together when a date condition follows; without them
    // "and" would bind to the last field alone. Typing a'b gives (billcode like '%a''b%' or
    // content like '%a''b%' …).
    QString out = QStringLiteral("(");
    bool first = true;
    for (const char* f : fields) {
        if (!first) out += QStringLiteral(" or ");
        first = false;
        out += QString::fromLatin1(f) + QStringLiteral(" like '%") + t + QStringLiteral("%'");
    }
    return out + u')';
}

QString DateCondition(const QString& caption, const char* field) {
    return QString::fromStdString(DateRangeCondition(caption.toStdString(), field));
}

}  // namespace

QString DateTreeRootCaption() { return QStringLiteral("全部"); }

// These captions are also the keys handed to DateRangeCondition, and "今日" is looked up by the
// windows when they open, so a changed text must be changed there too.
QStringList DateTreeNodeCaptions() {
    return {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"), QStringLiteral("上周"),
            QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("今年"), QStringLiteral("去年")};
}

QString SmsKeywordCondition(const QString& typed) {
    return AnyFieldLike(typed, {"billcode", "content", "mobile", "linkman"});
}

QString LogKeywordCondition(const QString& typed) {
    return AnyFieldLike(typed, {"billcode", "opdate", "opcontent", "by_op", "by_opcode"});
}

QString SmsQueryCondition(const QString& keywordCondition, const QString& nodeCaption, bool isRoot) {
    if (nodeCaption.isEmpty() || isRoot) return keywordCondition;
    return keywordCondition + QStringLiteral(" and ") + DateCondition(nodeCaption, "createdate");
}

QString LogNodeCondition(const QString& nodeCaption, bool isRoot) {
    if (isRoot || !DateTreeNodeCaptions().contains(nodeCaption)) return QStringLiteral("1=1");
    return DateCondition(nodeCaption, "opdate");
}

QString RowKeyCondition(const QString& keyField, int64_t key) { return keyField + u'=' + QString::number(key); }

}  // namespace qv
