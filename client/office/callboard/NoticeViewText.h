#pragma once
// The read-only notice view's rules without widgets: the notice id it accepts,
// its two requests and the information line under the title.
#include <QString>
#include <optional>

#include "client/basedata/patterns/SaveRequest.h"

namespace qv {

// The notice id of the view's id text: digits only (an optional "-" before
// them), within the range of an int; nothing for any other text.
std::optional<int> ParseNoticeId(const QString& text);

// "callboardid=" + id.
QString NoticeCondition(int id);

// The counter request of one opening: "viewcnt=viewcnt+1" on the notice, a
// check that no notice matches, and no re-read.
UpdateRequest NoticeCounterRequest(int id);

// "发布人：" by_op "      发布时间：" opdate as "yyyy-MM-dd HH:mm" "      阅读："
// viewcnt "      字符数：" the content's length.
QString NoticeInfoLine(const QString& byOp, const QString& opdate, const QString& viewcnt, const QString& content);

}  // namespace qv
