// The conditions the message query and the system log send, as golden texts:
// every tree node of both windows, keywords with quotes and wildcards, the
// keyword with a node in the message query and alone in the system log.
#include <gtest/gtest.h>

#include "client/office/smsquery/QueryConditions.h"
#include "tests/support/client/QStringPrinter.h"

namespace qv {
namespace {

TEST(DateTree, RootAndChildrenInTheirOrder) {
    EXPECT_EQ(DateTreeRootCaption(), QStringLiteral("全部"));
    EXPECT_EQ(DateTreeNodeCaptions().join(u' '), QStringLiteral("今日 昨日 本周 上周 本月 上月 今年 去年"));
}

struct NodeCase {
    const char* caption;
    const char* unitAndTail;  // "day,F,getdate())=0" with F the field
};
const NodeCase kNodes[] = {{"今日", "day,%1,getdate())=0"},   {"昨日", "day,%1,getdate())=1"},
                           {"本周", "week,%1,getdate())=0"},  {"上周", "week,%1,getdate())=1"},
                           {"本月", "month,%1,getdate())=0"}, {"上月", "month,%1,getdate())=1"},
                           {"今年", "year,%1,getdate())=0"},  {"去年", "year,%1,getdate())=1"}};

TEST(SmsQueryCondition, EachDateNodeAppendsItsConditionOnCreatedate) {
    for (const NodeCase& n : kNodes) {
        const QString expected =
            QStringLiteral("1=1 and datediff(") + QString::fromUtf8(n.unitAndTail).arg(QStringLiteral("createdate"));
        EXPECT_EQ(SmsQueryCondition(QStringLiteral("1=1"), QString::fromUtf8(n.caption), false), expected) << n.caption;
    }
    // The root and no node: the keyword condition alone.
    EXPECT_EQ(SmsQueryCondition(QStringLiteral("1=1"), QStringLiteral("全部"), true), QStringLiteral("1=1"));
    EXPECT_EQ(SmsQueryCondition(QStringLiteral("1=1"), QString(), false), QStringLiteral("1=1"));
}

TEST(SmsQueryCondition, KeywordAndNodeCombineWithAnd) {
    const QString keyword = SmsKeywordCondition(QStringLiteral("张"));
    EXPECT_EQ(keyword, QStringLiteral("(billcode like '%张%' or content like '%张%' or mobile like '%张%' or "
                                      "linkman like '%张%')"));
    EXPECT_EQ(SmsQueryCondition(keyword, QStringLiteral("上月"), false),
              keyword + QStringLiteral(" and datediff(month,createdate,getdate())=1"));
}

TEST(LogNodeCondition, EachDateNodeIsItsConditionOnOpdateAlone) {
    for (const NodeCase& n : kNodes)
        EXPECT_EQ(LogNodeCondition(QString::fromUtf8(n.caption), false),
                  QStringLiteral("datediff(") + QString::fromUtf8(n.unitAndTail).arg(QStringLiteral("opdate")))
            << n.caption;
    EXPECT_EQ(LogNodeCondition(QStringLiteral("全部"), true), QStringLiteral("1=1"));
    // Captions that are no date node, even those with a condition elsewhere.
    EXPECT_EQ(LogNodeCondition(QStringLiteral("已审核"), false), QStringLiteral("1=1"));
    EXPECT_EQ(LogNodeCondition(QStringLiteral("今日 "), false), QStringLiteral("1=1"));
}

struct KeywordCase {
    const char* typed;
    const char* t;  // what stands between the % signs; null: no keyword
};
const KeywordCase kKeywords[] = {
    {"", nullptr},
    {"O'Neil", "O''Neil"},          // quotes doubled
    {"''", "''''"},
    {"%", "%"},                     // wildcards stay as typed
    {"13_00", "13_00"},
    {" 14:05 ", " 14:05 "},         // not trimmed
};

TEST(KeywordConditions, QuotesAreDoubledWildcardsKeptAndNothingTrimmed) {
    for (const KeywordCase& k : kKeywords) {
        const QString typed = QString::fromUtf8(k.typed);
        if (!k.t) {
            EXPECT_EQ(SmsKeywordCondition(typed), QStringLiteral("1=1"));
            EXPECT_EQ(LogKeywordCondition(typed), QStringLiteral("1=1"));
            continue;
        }
        const QString t = QString::fromUtf8(k.t);
        auto like = [&t](const char* f) { return QString::fromLatin1(f) + QStringLiteral(" like '%") + t + "%'"; };
        EXPECT_EQ(SmsKeywordCondition(typed), u'(' + like("billcode") + " or " + like("content") + " or " +
                                                  like("mobile") + " or " + like("linkman") + u')')
            << k.typed;
        EXPECT_EQ(LogKeywordCondition(typed), u'(' + like("billcode") + " or " + like("opdate") + " or " +
                                                  like("opcontent") + " or " + like("by_op") + " or " +
                                                  like("by_opcode") + u')')
            << k.typed;
    }
}

TEST(RowKeyCondition, KeyEqualsTheRowsKey) {
    EXPECT_EQ(RowKeyCondition(QStringLiteral("smsid"), 12), QStringLiteral("smsid=12"));
    EXPECT_EQ(RowKeyCondition(QStringLiteral("logid"), 9000000001LL), QStringLiteral("logid=9000000001"));
}

}  // namespace
}  // namespace qv
