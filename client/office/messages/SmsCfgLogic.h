#pragma once
// The text-message settings row without its dialog: what the dialog shows of
// a loaded row, and the insert and update it sends.
#include <QString>
#include <array>
#include <cstdint>

namespace qv {

class MemTable;

struct SmsCfgValues {
    int sendType = 0;        // 0 不发送, 1 after a save, 2 after a print
    int defaultTemplet = 0;  // 0 收费单
    QString webName;
    QString webPwd;  // only what was typed: the server never sends the stored one
    std::array<QString, 6> templets;
};

// The row's values ("webpwd" is never read: the server does not return it);
// NULL numbers count as 0. The table's first row; defaults when it has none.
SmsCfgValues SmsCfgFromTable(const MemTable& table);
// The loaded row's key, 0 when the table holds no row.
int64_t SmsCfgKey(const MemTable& table);

// "sendtype,defaulttemplet,webname,webpwd,templet1,…,templet6".
QString SmsCfgFieldList();
// The insert's value list in the field list's order, texts quoted.
QString SmsCfgInsertValues(const SmsCfgValues& v);
// The update's SET list with every field; an empty password ("webpwd=''")
// leaves the stored one as it is.
QString SmsCfgUpdateSet(const SmsCfgValues& v);

// The send types in their order: value and text.
struct SmsSendTypeItem {
    int value;
    const char16_t* text;
};
inline constexpr std::array<SmsSendTypeItem, 3> kSmsSendTypes{{
    {0, u"不发送"}, {1, u"单据保存后自动发送短信通知"}, {2, u"单据打印后自动发送短信通知"}}};

inline QString SmsCfgLoadFailedText() { return QStringLiteral("读取短信参数失败，请关闭后重新打开！"); }

}  // namespace qv
