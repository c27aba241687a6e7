#pragma once
// The rules the notice board and the notebook share without widgets: only a
// record's author (its opid) changes or deletes it, administrators included;
// the texts of the editors' character count and last-update line; the text
// forms the editors compare stored values in.
#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

class MemTable;

// "该公告信息不是由您所新增，不能修改！" for the noun "公告" ("记事" for the notebook).
QString NotAuthorEditText(const QString& noun);
// "该公告信息不是由您所新增，不能删除！"
QString NotAuthorDeleteText(const QString& noun);

// The current row's opid is the operator's id (false without a row).
bool IsAuthorOfCurrentRow(const MemTable& t, int operatorId);
// The opid of the visible row whose keyField is key; nothing when no row has the key.
std::optional<int64_t> AuthorOfKey(const MemTable& t, const QString& keyField, int64_t key);

// "字符数：" + the number of characters.
QString CharCountText(const QString& content);
// by_updateop + "最后更新于" + updatetime.
QString UpdateLogText(const QString& byUpdateOp, const QString& updateTime);

// A date-time as the date editors show it, "yyyy-MM-dd HH:mm:ss" ("2021-06-01"
// gives "2021-06-01 00:00:00"); "" stays "", a text that is no date-time stays as it is.
QString DateTimeEditorText(const QString& text);
// The client's clock as "yyyy-MM-dd HH:mm:ss".
QString ClientNowText();
// Text as the content editor holds it: line breaks as "\n".
QString EditorLineBreaks(const QString& text);

}  // namespace qv
