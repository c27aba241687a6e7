// The column plans of the statistics grids over layout tables: the grouping
// column, the hidden month, dropped group summaries and the columns that label
// the subtotal and total rows.
#include <gtest/gtest.h>

#include <memory>

#include "client/receipts/stats/StatsColumnPlan.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

struct Row {
    const char* field;
    bool footer = false;
    bool groupFooter = false;
    bool shown = true;
};

// A layout table with the columns the plan reads; flags stored as the server sends them.
std::unique_ptr<MemTable> Layout(std::initializer_list<Row> rows) {
    auto owned = std::make_unique<MemTable>();
    MemTable& t = *owned;
    t.addField("m_showflag", FieldType::Boolean);
    t.addField("s_truecolname", FieldType::WideString, 100);
    t.addField("d_footer", FieldType::Boolean);
    t.addField("d_groupfooter", FieldType::Boolean);
    t.open();
    for (const Row& r : rows) {
        t.append();
        t.field("m_showflag").setBoolean(r.shown);
        t.field("s_truecolname").setString(r.field);
        t.field("d_footer").setBoolean(r.footer);
        t.field("d_groupfooter").setBoolean(r.groupFooter);
        t.post();
    }
    return owned;
}

// "field:flags" per entry: g grouping, h hidden, n no group summaries, S 小计+合计, T 合计, o own summary.
std::string Describe(const std::vector<StatsColumnPlan>& plan) {
    std::string out;
    for (const StatsColumnPlan& p : plan) {
        out += (out.empty() ? "" : " ") + p.field.toStdString() + ":";
        if (p.ownSummary) out += "o";
        if (p.groupColumn) out += "g";
        if (p.hidden) out += "h";
        if (!p.groupSummaries) out += "n";
        if (p.label == StatsLabel::SubtotalAndTotal) out += "S";
        if (p.label == StatsLabel::TotalOnly) out += "T";
    }
    return out;
}

}  // namespace

TEST(StatsColumnPlan, TheDetailGroupsByTheTypesFieldAndLabelsUnderAFirstColumnWithoutSummaries) {
    const auto t = Layout({{"billcode"}, {"by_chargeitemname"}, {"amt", true, true}, {"hidden", false, false, false}});
    EXPECT_EQ(Describe(DetailColumnPlan(*t, QStringLiteral("by_chargeitemname"))),
              "billcode:S by_chargeitemname:g amt:o");
    EXPECT_EQ(Describe(DetailColumnPlan(*t, QStringLiteral("BY_CHARGEITEMNAME"))), "billcode:S by_chargeitemname:g amt:o")
        << "field names compare without case";
    EXPECT_EQ(Describe(DetailColumnPlan(*t, QStringLiteral("by_zg"))), "billcode:S by_chargeitemname: amt:o")
        << "a layout without the type's field gives an ungrouped list";
}

TEST(StatsColumnPlan, AFirstDetailColumnWithASummaryOfItsOwnGetsNoLabels) {
    for (const Row& first : {Row{"qty", true, false}, Row{"qty", false, true}}) {
        const auto t = Layout({first, {"billcode"}});
        EXPECT_EQ(Describe(DetailColumnPlan(*t, QStringLiteral("billcode"))), "qty:o billcode:g");
    }
}

TEST(StatsColumnPlan, TheTotalWithTheMonthGroupsByItAndLabelsTheFirstColumn) {
    const auto t = Layout({{"by_date"}, {"by_name"}, {"billcnt", true}, {"ss_amt", true, true}});
    EXPECT_EQ(Describe(TotalColumnPlan(*t, true)), "by_date:gS by_name: billcnt:o ss_amt:o");
}

TEST(StatsColumnPlan, TheTotalWithoutTheMonthHidesItDropsGroupSummariesAndLabelsTheSecondColumn) {
    const auto t = Layout({{"by_date"}, {"by_name"}, {"billcnt", true}, {"ss_amt", true, true}});
    EXPECT_EQ(Describe(TotalColumnPlan(*t, false)), "by_date:hn by_name:nT billcnt:on ss_amt:on");
    // A second column with only a group summary counts as without one: it is dropped.
    const auto g = Layout({{"by_name"}, {"xm_amt", false, true}});
    EXPECT_EQ(Describe(TotalColumnPlan(*g, false)), "by_name:n xm_amt:nT");
    const auto f = Layout({{"by_name"}, {"xm_amt", true, false}});
    EXPECT_EQ(Describe(TotalColumnPlan(*f, false)), "by_name:n xm_amt:on");
}

TEST(StatsColumnPlan, AClosedLayoutGivesNoColumns) {
    MemTable closed;
    EXPECT_TRUE(DetailColumnPlan(closed, QStringLiteral("by_zg")).empty());
    EXPECT_TRUE(TotalColumnPlan(closed, true).empty());
}
