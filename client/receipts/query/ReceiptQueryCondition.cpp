/*
 * Builds the text of the receipt list's condition, without touching any widget. A mode number
 * picks a row of like-clauses that is wrapped around the typed text; the result is then joined
 * with a date or state clause for the tree node and with the department restriction. The mode
 * names, the rows of the clause table and kShowAllMode share one numbering, so the position chosen
 * in the filter serves directly as the index. The joining is plain string concatenation, with no
 * parsing of the pieces.
 */
#include "client/receipts/query/ReceiptQueryCondition.h"

#include <array>
#include <vector>

#include "client/core/text/TextUtils.h"
#include "common/money/DateHelpers.h"

namespace qv {

namespace {

// One clause: its first text, the quoted filter text, its second text.
struct Clause {
    const char* before;
    const char* after;
};

// Twelve rows for modes 0 to 11, in the order of ReceiptQueryModeNames; a mode added or moved in
// one place must follow in the other. Rows with several "or" clauses open a parenthesis in the
// first and close it in the last, otherwise a later " and " would bind to the last alternative
// only. The last three rows look into the receipt's lines through an exists subquery tied to the
// list's alias a.
const std::vector<std::vector<Clause>>& ModeClauses() {
    static const std::vector<std::vector<Clause>> modes = {
        {{" (a.billcode like '%", "%' or"},
         {" a.billdate like '%", "%' or"},
         {" a.by_houseno like '%", "%' or"},
         {" a.by_housename like '%", "%' or"},
         {" a.linkman like '%", "%' or"},
         {" a.phone like '%", "%' or"},
         {" a.m_remark like '%", "%')"}},
        {{" a.billcode like '%", "%'"}},
        {{" a.billdate like '%", "%'"}},
        {{" a.by_op like '%", "%'"}},
        {{" (a.by_houseno like '%", "%' or"},
         {" a.by_housename like '%", "%' or"},
         {" a.linkman like '%", "%' or"},
         {" a.phone like '%", "%')"}},
        {{" a.by_skr like '%", "%'"}},
        {{" a.by_department like '%", "%'"}},
        {{" a.by_chargetype like '%", "%'"}},
        {{" a.m_remark like '%", "%'"}},
        {{" exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno like '%", "%')"}},
        {{" exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemname like '%", "%')"}},
        {{" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%", "%')"}},
    };
    return modes;
}

}  // namespace

QStringList ReceiptQueryModeNames() {
    return {QStringLiteral("模糊查询"),       QStringLiteral("按单据编号查询"), QStringLiteral("按开单日期查询"),
            QStringLiteral("按开单人查询"),   QStringLiteral("按业主查询"),     QStringLiteral("按收款人查询"),
            QStringLiteral("按所属小区查询"), QStringLiteral("按收款方式查询"), QStringLiteral("按收据备注查询"),
            QStringLiteral("按收费编号查询"), QStringLiteral("按收费名称查询"), QStringLiteral("按收费说明查询"),
            QStringLiteral("显示全部")};
}

std::optional<QString> ReceiptKeywordCondition(int mode, const QString& text) {
    const auto& modes = ModeClauses();
    // "显示全部" is mode 12, equal to the table's size, so it ends here like a negative index does.
    if (mode < 0 || mode >= static_cast<int>(modes.size())) return std::nullopt;
    const QString t = QuoteSql(text);
    if (t.isEmpty()) return QStringLiteral(" 1=1");
    QString out;
    // With the quoted text 12, mode 1 gives " a.billcode like '%12%'"; mode 4 chains four clauses
    // into one parenthesised group.
    for (const Clause& c : modes[static_cast<size_t>(mode)])
        out += QString::fromUtf8(c.before) + t + QString::fromUtf8(c.after);
    return out;
}

QString ReceiptTreeRootName() { return QStringLiteral("全部"); }

// These texts are more than captions: the chosen one is handed to DateRangeCondition as its first
// argument, so a changed label changes that input too.
QStringList ReceiptTreeNodeNames() {
    return {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),   QStringLiteral("上周"),
            QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("今年"),   QStringLiteral("去年"),
            QStringLiteral("待审核"), QStringLiteral("已审核"), QStringLiteral("已作废")};
}

QString ReceiptQueryCondition(const QString& keywordCondition, const QString& nodeText,
                              const QString& departmentCondition) {
    // The keyword part must not be empty, because the later pieces bring their own leading " and
    // ".
    QString c = keywordCondition;
    if (!nodeText.isEmpty())
        c += QStringLiteral(" and ") +
             QString::fromStdString(DateRangeCondition(nodeText.toStdString(), "billdate"));
    if (!departmentCondition.isEmpty()) c += QStringLiteral(" and ") + departmentCondition;
    return c;
}

QString OwnerHistoryCondition(const QString& ownerCondition, const QString& departmentCondition) {
    QString c = ownerCondition;
    if (!departmentCondition.isEmpty()) c += QStringLiteral(" and ") + departmentCondition;
    return c;
}

}  // namespace qv
