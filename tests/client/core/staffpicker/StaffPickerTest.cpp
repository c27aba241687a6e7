// The staff picker on the offscreen platform, against a loopback server that
// answers its reads.
#include <gtest/gtest.h>

#include "client/core/staffpicker/Clt_StaffSelect1.h"
#include "client/core/jobs/Jobs.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;

namespace {

// Each test gets its own loopback server, filled in SetUp before the test creates a picker. The
// picker is a local of the test body, so it is destroyed before the server it reads from.
class StaffPicker : public ::testing::Test {
protected:
    void SetUp() override {
        // The ids 4 and 6 differ from the row positions, so "departmentid=4" in a condition can
        // only come from the area's id.
        app.table("aa_department", {{{"departmentid", FieldType::Int32}, {"name", FieldType::WideString}},
                                    {{"4", "东区"}, {"6", "西区"}}});
        // The staff ids differ from the codes and the row numbers, which shows what
        // CheckedStaffIds returns. The name O'Neil carries a quote into the search further down.
        app.table("v_aa_stafflist", {{{"tablecode", FieldType::WideString},
                                      {"name", FieldType::WideString},
                                      {"by_department", FieldType::WideString},
                                      {"namecode", FieldType::WideString},
                                      {"staffid", FieldType::Int32}},
                                     {{"001", "张三", "东区", "ZS", "21"},
                                      {"002", "李四", "西区", "LS", "22"},
                                      {"003", "O'Neil", "东区", "ON", "23"}}});
    }
    // This needs at least one recorded read, as back() on an empty list is undefined. Creating a
    // picker already makes one.
    std::string lastCondition() { return BodyOf(app.calls("AA_GetPackData").back())["condition"]; }
    // Texts come from top to bottom as displayed, so the result also shows the sort order.
    QStringList column(TFrm_Clt_StaffSelect1& p, int c) {
        QStringList out;
        for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i) out << p.ListView1->topLevelItem(i)->text(c);
        return out;
    }
    FakeAppServer app;
};

}  // namespace

TEST_F(StaffPicker, AreasStaffAndTicks) {
    TFrm_Clt_StaffSelect1 p;
    // The mode is set between creation and show(), in time for the staff read that show() starts.
    p.SelectMode = 2;
    // The areas are read when it is created, the staff when it is shown.
    const Json areas = BodyOf(app.calls("AA_GetPackData")[0]);
    EXPECT_EQ(areas["tablename"], "aa_department");
    EXPECT_EQ(areas["condition"], "useflag=0");
    EXPECT_EQ(areas["sort"], "name asc");
    ASSERT_EQ(p.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = p.TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("全部"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("西区"));
    // Nothing is selected at first, so the first staff condition carries no department term.
    EXPECT_EQ(p.TreeView1->selectedNode(), nullptr);

    p.show();
    // The neutral "1=1" lets every further term start with "and". In a search the bracketed group
    // of likes takes its place.
    EXPECT_EQ(lastCondition(), "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>7 and useflag=0");
    EXPECT_EQ(column(p, 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("O'Neil")}));
    EXPECT_EQ(p.ListView1->currentItem(), p.ListView1->topLevelItem(0));

    p.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    p.ListView1->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // The ids come in list order from the ticked rows 0 and 2.
    EXPECT_EQ(p.CheckedStaffIds(), (QStringList{QStringLiteral("21"), QStringLiteral("23")}));

    // An area click reloads with that area: the ticks are gone.
    p.TreeView1->selectNode(root->child(0));
    // Selecting a node in code is not a click, so the signal is emitted by hand. The first child
    // carries id 4.
    emit p.TreeView1->nodeClicked(root->child(0));
    EXPECT_EQ(lastCondition(), "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>7 and departmentid=4 and useflag=0");
    EXPECT_TRUE(p.CheckedStaffIds().isEmpty());

    // A search keeps the area and the mode; the quote travels doubled.
    p.Edit3->setText(QStringLiteral("O'Neil"));
    p.SpeedButton3->click();
    // The brackets around the likes matter: "and" binds tighter than "or", so without them a match
    // on tablecode alone would get past the login, staff and department terms.
    EXPECT_EQ(lastCondition(),
              " (tablecode like '%O''Neil%' or name like '%O''Neil%' or namecode like '%O''Neil%' or by_department like "
              "'%O''Neil%' or by_departmentcode like '%O''Neil%') and (loginflag_p=1 or loginflag_m=1) and staffid<>7 "
              "and departmentid=4 and useflag=0");
    // The cursor ends behind the six characters of the search text.
    EXPECT_EQ(p.Edit3->cursorPosition(), 6);

    // "确定" with rows but none ticked: confirmed, nothing picked.
    p.ToolButton1->click();
    EXPECT_EQ(p.Confirmed, 1);
    EXPECT_TRUE(p.CheckedStaffIds().isEmpty());
}

TEST_F(StaffPicker, SortingFlipsOneSharedDirection) {
    TFrm_Clt_StaffSelect1 p;
    p.show();
    p.SortByColumn(0);  // the first click sorts descending
    EXPECT_EQ(column(p, 0), (QStringList{QStringLiteral("003"), QStringLiteral("002"), QStringLiteral("001")}));
    p.SortByColumn(1);  // the direction is shared: now ascending, by name code unit
    // By code unit O is U+004F, 张 is U+5F20 and 李 is U+674E. An order by pinyin would put 李 before
    // 张.
    EXPECT_EQ(column(p, 1), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(p.SortColumn, 1);
    EXPECT_EQ(p.SortDirection, 1);
}

TEST_F(StaffPicker, ConfirmWithAnEmptyListIsNoConfirmation) {
    // This replaces the staff table from SetUp before the picker reads it. With no rows, two
    // fields are enough.
    app.table("v_aa_stafflist", {{{"tablecode", FieldType::WideString}, {"staffid", FieldType::Int32}}, {}});
    TFrm_Clt_StaffSelect1 p;
    p.show();
    EXPECT_EQ(p.ListView1->topLevelItemCount(), 0);
    p.ToolButton1->click();
    // The window closes in both cases, so a caller has to read Confirmed to learn whether a choice
    // was made.
    EXPECT_EQ(p.Confirmed, 0);
    EXPECT_FALSE(p.isVisible());
}
