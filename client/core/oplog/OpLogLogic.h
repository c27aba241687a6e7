#pragma once
// What the operation log window reads and shows, apart from its widgets.
#include <QString>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"

namespace qv {

// The kinds of record whose log the window shows.
enum class OpLogKind { Owner = 1, Receipt = 2 };

// "billid=N and logflag=K": the entries of one record of one kind, read from kOpLogView in
// kOpLogSort (the order they were written).
QString OpLogCondition(int recordId, int logFlag);
inline constexpr char kOpLogView[] = "v_xt_log";
inline constexpr char kOpLogSort[] = "logid asc";

// 类型 (电脑端/手机端 with the source pictures 0 and 1), 操作员, 操作时间,
// 单据编号, 事件; all read-only.
std::vector<GridColumnSpec> OpLogColumns();

}  // namespace qv
