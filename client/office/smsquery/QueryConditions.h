#pragma once
// What the message query and the system log send, apart from their widgets:
// the captions of the date tree, the keyword conditions, the condition of a
// tree node and the condition of one row's delete.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace qv {

// The tree's root and its children, in the order the tree shows them.
QString DateTreeRootCaption();        // "全部"
QStringList DateTreeNodeCaptions();   // "今日" … "去年"

// The keyword as typed (not trimmed, single quotes doubled); "1=1" when it is
// empty. "%" and "_" stay wildcards: a keyword of "%" alone matches every row.
QString SmsKeywordCondition(const QString& typed);  // billcode, content, mobile, linkman
QString LogKeywordCondition(const QString& typed);  // billcode, opdate, opcontent, by_op, by_opcode

// The message query's read: the keyword condition, then " and " + the date
// condition on "createdate" of the selected node unless none or the root is
// selected (nodeCaption empty or isRoot).
QString SmsQueryCondition(const QString& keywordCondition, const QString& nodeCaption, bool isRoot);

// The system log's condition of a clicked node on "opdate": "1=1" for the root
// and for any caption that is not a date node.
QString LogNodeCondition(const QString& nodeCaption, bool isRoot);

// The delete of one listed row: "smsid=12".
QString RowKeyCondition(const QString& keyField, int64_t key);

}  // namespace qv
