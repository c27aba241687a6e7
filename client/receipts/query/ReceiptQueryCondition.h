#pragma once
// The receipt list's condition without widgets: the field filter's modes,
// the date-and-state tree's nodes and how the pieces join into the condition
// the list read sends.
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// The 13 items of the field filter ("模糊查询" … "显示全部"), in order.
QStringList ReceiptQueryModeNames();
// The index of "显示全部": choosing it reads every receipt at once.
inline constexpr int kShowAllMode = 12;

// The filter part of the condition for mode `mode` and the typed text:
// " 1=1" for an empty text; the mode's clauses with the text quoted for
// SQL ("%" and "_" stay wildcards); nothing for "显示全部" and unknown modes
// (the filter then keeps its old condition and 查询 reads nothing).
std::optional<QString> ReceiptKeywordCondition(int mode, const QString& text);

// The nodes of the date-and-state tree: the root "全部", then its children.
QString ReceiptTreeRootName();
QStringList ReceiptTreeNodeNames();  // "今日" … "已作废"
// The index of "今日" among the root's children, which the window selects first.
inline constexpr int kTodayNode = 0;

// The list's condition: the filter part, then " and " + the tree node's date
// or state condition (none for the root or no node: pass an empty node text),
// then " and " + the operator's own-area restriction when he has one.
QString ReceiptQueryCondition(const QString& keywordCondition, const QString& nodeText,
                              const QString& departmentCondition);
// The owner history: the owner's condition (OwnerConditionOf) [+ " and " + the own-area restriction].
QString OwnerHistoryCondition(const QString& ownerCondition, const QString& departmentCondition);

}  // namespace qv
