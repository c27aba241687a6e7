#pragma once
// The where condition of the two receipt statistics windows: the text the
// window holds after opening, the text its 统计 button builds from the ticked
// criteria of the filter panel, and the operator's area restriction each query
// appends to a copy of it. Receipt header fields go by the alias b, line
// fields by a; the total statistics (rows are receipts) write the line
// criteria as sub-queries tied to the header.
#include <QDate>
#include <QString>
#include <QStringList>

namespace qv {

enum class StatsForm { Detail, Total };

// The entries of 单据状态, in list order; the default is 已审核 (index 2).
QStringList StatsBillStateNames();
inline constexpr int kStatsBillStateDefault = 2;

// What the panel's tick boxes and inputs hold, one member per criterion in
// the order the clauses are appended.
struct StatsFilter {
    struct Range {
        bool on = false;
        QDate from, to;
    };
    struct Text {
        bool on = false;
        QString text;
    };
    Range billDate;   // 开单日期
    Range auditDate;  // 审核时间
    Range voidDate;   // 作废时间
    Text billCode;    // 单据编号, anywhere in the number
    Text op;          // 开单人, the whole name
    Text houseNo;     // 门牌号, the whole house number
    bool stateOn = false;
    int state = kStatsBillStateDefault;  // index in StatsBillStateNames()
    Text linkman;     // 联系人
    Text phone;       // 联系电话
    Text ownerName;   // 业主姓名
    Text cashier;     // 收款人, the whole name
    Text area;        // 所属小区, the whole name
    Text payment;     // 收款方式, the whole name
    Text remark;      // 备注 of the receipt
    Text itemNo;      // 收费编号 of a line
    Text itemName;    // 收费名称 of a line
    Text lineRemark;  // 说明 of a line
};

QDate FirstDayOfMonth(const QDate& day);

// The condition of a window's first query: audited receipts dated from..to,
// compared as stored, without "1=1".
QString InitialStatsCondition(const QDate& from, const QDate& to);

// "1=1" and a clause per ticked criterion that has something to compare; every
// typed or picked text has its quotes doubled.
QString BuildStatsCondition(const StatsFilter& filter, StatsForm form);

// A copy of the condition with " and " + the area restriction when there is one.
QString RestrictToArea(const QString& condition, const QString& areaCondition);

}  // namespace qv
