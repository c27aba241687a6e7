// The default layouts the program ships in its local grid database.
#include <gtest/gtest.h>

#include <QSet>

#include "client/platform/localdb/GridCfg.h"
#include "tests/support/client/ListTestServer.h"

using namespace qv;

namespace {

// Every name here has to have rows in the shipped database; a grid added to the program is covered
// by the row checks once it is listed.
const char* const kGridNames[] = {"业主目录主项", "业主目录明细1", "员工目录主项", "收费项目主项", "选择收费项目主项",
                                  "收据查询主项", "收据查询明细1", "收据统计明细", "收据统计汇总0", "收费提醒明细",
                                  "合同提醒明细", "生日提醒明细", "业主提醒明细"};

// The labels each record editor takes its captions from, by grid name.
const std::vector<std::pair<const char*, std::vector<const char*>>> kEditorLabels = {
    {"业主目录主项", {"业主姓名", "助记码", "门牌号", "联系电话", "类别", "性别", "联系人", "微信", "身份证号", "出生日期",
                     "邮箱", "QQ", "所属小区", "物业状态", "交房日期", "装修起始", "装修结束", "入住日期", "合同起始",
                     "合同截止", "面积", "单元", "楼层", "备注"}},
    {"员工目录主项", {"员工姓名", "助记码", "员工编号", "联系电话", "出生日期", "性别", "籍贯", "学历", "专业", "毕业院校",
                     "职务", "所属小区", "入职日期", "离职日期", "身份证号", "邮编", "地址", "微信", "邮箱", "QQ", "备注"}},
    {"收费项目主项", {"收费名称", "助记码", "收费编号", "单价", "类别", "收费类型", "收费周期", "收费公式", "阶梯方案",
                     "公摊方式", "公摊比例", "电表倍率", "备注"}},
    {"收据查询主项", {"开单日期", "单据编号", "开单人", "门牌号", "业主姓名", "联系人", "联系电话", "物业状态", "面积", "单元",
                     "楼层", "主管", "会计", "收款人", "业务员", "所属小区", "收款方式", "收费区间", "备注"}},
    {"收据统计明细", {"开单日期", "审核时间", "作废时间", "单据编号", "开单人", "门牌号", "单据状态", "联系人", "联系电话",
                     "业主姓名", "收款人", "所属小区", "收款方式", "备注", "收费编号", "收费名称", "说明"}},
};

// Reads the layouts through the program's own ReadGridCfg, with the local database opened by the
// helper member.
class Defaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.ok); }
    // Opens a connection for each call. A failed read is reported but does not stop the test, so
    // callers still have to cope with an empty or partial result.
    std::vector<GridCfgRow> rows(const char* grid, bool visibleOnly) {
        std::vector<GridCfgRow> r;
        LocalDbConnection conn(LocalDb::GridCfg);
        EXPECT_TRUE(ReadGridCfg(conn, QString::fromUtf8(grid), visibleOnly, r).ok());
        return r;
    }
    helpers::LocalGridDb db;
};

}  // namespace

// Checks the rules that hold for any shipped grid, hidden columns included, since visibleOnly is
// false.
TEST_F(Defaults, EveryGridHasSoundRows) {
    for (const char* grid : kGridNames) {
        const auto r = rows(grid, false);
        // An empty grid ends the whole test here, because the loop below would pass without
        // checking anything.
        ASSERT_FALSE(r.empty()) << grid;
        QSet<int> numbers;
        QSet<QString> fields;
        for (const GridCfgRow& row : r) {
            EXPECT_FALSE(row.s_truecolname.isEmpty()) << grid;
            EXPECT_FALSE(row.m_colcaption.isEmpty()) << grid;
            // In the shipped rows the operator's caption starts out equal to the default one.
            EXPECT_EQ(row.m_colcaption, row.d_colcaption) << grid;
            EXPECT_GE(row.m_colwidth, 40) << grid << " " << row.s_truecolname.toStdString();
            EXPECT_GE(row.d_colproperties, 0);
            EXPECT_LE(row.d_colproperties, 8);
            // Kind 4 has to come with a two-decimal format, so 12.5 would show as 12.50.
            if (row.d_colproperties == 4) {
                EXPECT_EQ(row.d_coldisplayformat, QStringLiteral("0.00")) << grid;
            }
            // A column that has a footer has to use footer kind 5; columns without one are not
            // checked for it.
            if (row.d_footer) {
                EXPECT_EQ(row.d_totalfooterkind, 5) << grid;
            }
            numbers.insert(row.m_colno);
            fields.insert(row.s_truecolname);
        }
        // The sets drop repeats, so a size below the row count reveals one: ten rows with one
        // number used twice give nine.
        EXPECT_EQ(numbers.size(), static_cast<qsizetype>(r.size())) << grid << ": column numbers repeat";
        EXPECT_EQ(fields.size(), static_cast<qsizetype>(r.size())) << grid << ": a field appears twice";
    }
}

// An editor takes its captions from these rows, so renaming or hiding a column in the shipped
// layout would leave a label without its source.
TEST_F(Defaults, EveryEditorLabelHasAShownRow) {
    for (const auto& [grid, labels] : kEditorLabels) {
        const auto r = rows(grid, true);
        for (const char* label : labels) {
            // Matches the default caption exactly, and checks the shown flag again even though the
            // read asked for visible rows.
            const bool found = std::any_of(r.begin(), r.end(), [&](const GridCfgRow& row) {
                return row.d_colcaption == QString::fromUtf8(label) && row.m_showflag;
            });
            EXPECT_TRUE(found) << grid << ": no shown row for the label " << label;
        }
    }
}

TEST_F(Defaults, TheFieldsTheWindowsRelyOn) {
    // Returns a copy of the row, so it stays valid after the list from rows() is gone. Hidden
    // columns are not found, since the search covers visible rows.
    auto find = [&](const char* grid, const char* field) -> std::optional<GridCfgRow> {
        for (const auto& row : rows(grid, true))
            if (row.s_truecolname == QLatin1String(field)) return row;
        return std::nullopt;
    };
    // The receipt entry's line grid: the charge item picker and the line notes.
    auto item = find("收据查询明细1", "by_chargeitemno");
    // Stops the test before the row is used: reading an empty optional would be undefined.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->d_colproperties, 5);
    EXPECT_EQ(item->d_popupcontrolflag, 1);
    EXPECT_FALSE(item->d_readonly);
    auto note = find("收据查询明细1", "d_remark");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->d_colproperties, 8);
    for (const char* editable : {"startdate", "enddate", "startqty", "endqty", "qty", "price"})
        EXPECT_FALSE(find("收据查询明细1", editable)->d_readonly) << editable;
    // The amount is read-only, while the quantities, the price and the dates it stands beside can
    // be edited.
    EXPECT_TRUE(find("收据查询明细1", "amt")->d_readonly);
    // The composer reads the phone of the selected receipts from the query grid.
    EXPECT_TRUE(find("收据查询主项", "phone"));
    EXPECT_EQ(find("收据查询主项", "billstate")->d_colproperties, 3);
    EXPECT_EQ(find("收据查询主项", "printqty")->d_colproperties, 3);
    // The charge reminders group by house.
    EXPECT_TRUE(find("收费提醒明细", "by_houseno")->d_group);
    // The statistics group fields must be columns.
    for (const char* f : {"by_chargeitemno", "by_chargeitemname", "by_houseno", "by_zg", "by_kj", "by_skr", "by_ywy",
                          "by_department", "by_chargetype"})
        EXPECT_TRUE(find("收据统计明细", f)) << f;
    // The summary grid needs its own two columns, by_name and by_date, apart from those of the
    // detail grid.
    EXPECT_TRUE(find("收据统计汇总0", "by_name"));
    EXPECT_TRUE(find("收据统计汇总0", "by_date"));
}
