// Layout loads (server rows first, local defaults second), the column
// builder and the label captions.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QSqlQuery>
#include <QWidget>

#include "client/core/jobs/Closures.h"
#include "client/platform/localdb/GridCfg.h"
#include "client/core/layouts/GridColumnBuilder.h"
#include "client/core/layouts/GridLayouts.h"
#include "tests/support/client/ListTestServer.h"
#include "client/platform/model/MemTableModel.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;

namespace {

// Joins the captions in column order, so one string compare checks which columns exist and how
// they are ordered. The comma is added once out holds text: a single column gives its bare
// caption, and a layout without columns gives an empty string.
std::string Captions(const GridLayout& l) {
    std::string out;
    for (const auto& c : l.columns) out += (out.empty() ? "" : ",") + c.caption.toStdString();
    return out;
}

// Members are destroyed in reverse order after TearDown has run, so the shared data module is gone
// before app stops its server, and db outlives both.
class Layouts : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_TRUE(db.ok);
        EnsureDataModule();
    }
    void TearDown() override {
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // The pointer is global and outlives the test, so it is cleared to keep a later test from
        // seeing a freed module.
        Clt_DM1 = nullptr;
    }
    LocalGridDb db;
    FakeAppServer app;
    HttpClient http;
    MemTable t;
};

}  // namespace

TEST(GridCfgFragments, ConditionAndSort) {
    // The third argument adds the m_showflag clause; the condition below is built without it.
    EXPECT_EQ(GridCfgCondition(7, QStringLiteral("业主目录主项"), true),
              QStringLiteral("staffid=7 and gridname='业主目录主项' and m_showflag=1"));
    // A quote inside the grid name is doubled, as SQL text needs: a'b becomes 'a''b'. Otherwise
    // the literal would end after the a.
    EXPECT_EQ(GridCfgCondition(7, QStringLiteral("a'b"), false), QStringLiteral("staffid=7 and gridname='a''b'"));
    // With true the sort needs m_colno alone, because a read of shown rows has one value in
    // m_showflag. With false the shown rows come before the hidden ones.
    EXPECT_EQ(GridCfgSort(true), QStringLiteral("m_colno asc"));
    EXPECT_EQ(GridCfgSort(false), QStringLiteral("m_showflag desc,m_colno asc"));
}

TEST_F(Layouts, WithoutServerRowsTheLocalDefaultsApply) {
    // The server answers an empty layout table: the defaults of the local database.
    app.table("aa_stafflvcfg", ServerLayout(7, "业主目录主项", {}));
    LoadGridCfgInto(t, http, 7, QStringLiteral("业主目录主项"), true);
    ASSERT_TRUE(t.isOpen());
    // The server was given no rows, so a count above 20 must come from the local defaults.
    ASSERT_GT(t.recordCount(), 20);
    EXPECT_TRUE(t.hasField("recid"));  // the local table's key
    EXPECT_EQ(t.textAt(0, t.fieldIndex("s_truecolname")), "tablecode");
    // Exactly one server call: falling back to the local table does not ask the server a second
    // time.
    const auto reads = app.calls("AA_GetPackData");
    ASSERT_EQ(reads.size(), 1u);
    const Json b = BodyOf(reads[0]);
    EXPECT_EQ(b["tablename"], "aa_stafflvcfg");
    EXPECT_EQ(b["condition"], "staffid=7 and gridname='业主目录主项' and m_showflag=1");
    EXPECT_EQ(b["sort"], "m_colno asc");

    // A failed read (no table at all) falls back the same way.
    app.table("aa_stafflvcfg", {});
    // A fresh table, because t is already open and filled; rows left in it could hide a load that
    // did nothing.
    MemTable other;
    // The base address is a global that the request is built from. A port without a listener makes
    // the read fail outright, which is a different case from the empty answer tested above.
    gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(ClosedPort());
    LoadGridCfgInto(other, http, 7, QStringLiteral("收据查询明细1"), true);
    ASSERT_TRUE(other.isOpen());
    EXPECT_EQ(other.textAt(0, other.fieldIndex("s_truecolname")), "by_chargeitemno");
}

TEST_F(Layouts, ServerRowsWinOverTheDefaults) {
    // Each row gives the order number, the shown flag, the operator's own caption, the width, the
    // system caption and the field name.
    app.table("aa_stafflvcfg", ServerLayout(7, "业主目录主项",
                                            {{1, true, "业主", 140, "业主姓名", "name"},
                                             {2, true, "房号", 60, "门牌号", "tablecode"}}));
    LoadGridCfgInto(t, http, 7, QStringLiteral("业主目录主项"), true);
    // Two rows, where the defaults for this same grid number more than 20: server rows replace the
    // defaults and are not merged with them.
    ASSERT_EQ(t.recordCount(), 2);
    const GridLayout l = BuildGridLayout(t, QStringLiteral("houseid"), false);
    EXPECT_EQ(Captions(l), "业主,房号");
    EXPECT_EQ(l.columns[0].width, 140);
    // The key field passed in comes first, then the fields of the shown columns in row order.
    EXPECT_EQ(l.fieldList, QStringLiteral("houseid,name,tablecode"));
}

TEST_F(Layouts, TheLocalReadsFilterAndOrder) {
    // Visible only: shown rows by m_colno; the full read: hidden rows first.
    LocalDbConnection conn(LocalDb::GridCfg);
    ASSERT_TRUE(conn.open().ok());
    {
        // The inner scope ends the query before the loads below read the same database.
        QSqlQuery q(conn.database());
        ASSERT_TRUE(q.exec(QStringLiteral("update s_gridcfg set m_showflag=0 where gridname='合同提醒明细' and "
                                          "s_truecolname in ('linkman','ht_smsdate')")));
    }
    LoadLocalGridCfgInto(t, QStringLiteral("合同提醒明细"), true);
    ASSERT_TRUE(t.isOpen());
    // This grid has nine default rows and two were just hidden, which leaves seven.
    EXPECT_EQ(t.recordCount(), 7);
    LoadLocalGridCfgInto(t, QStringLiteral("合同提醒明细"), false);
    ASSERT_EQ(t.recordCount(), 9);
    // The local full read puts hidden rows first, the reverse of what GridCfgSort(false) asks of
    // the server. The two hidden rows take places 0 and 1, and the first shown row follows at 2.
    EXPECT_EQ(t.textAt(0, t.fieldIndex("s_truecolname")), "linkman");
    EXPECT_EQ(t.textAt(1, t.fieldIndex("s_truecolname")), "ht_smsdate");
    EXPECT_EQ(t.textAt(2, t.fieldIndex("s_truecolname")), "tablecode");

    // Without the database file the table stays closed.
    db.remove();
    // t still holds the nine rows of the load before, so this also shows that a failed load closes
    // a table that was open.
    LoadLocalGridCfgInto(t, QStringLiteral("合同提醒明细"), true);
    EXPECT_FALSE(t.isOpen());
}

TEST_F(Layouts, ReadGridLayoutUsesTheSharedTableAndClosesIt) {
    // ReadGridLayout takes no operator argument, so the operator is set through this global before
    // the call.
    gOperatorId = 7;
    app.table("aa_stafflvcfg", ServerLayout(7, "业主提醒明细", {}));
    const GridLayout l = ReadGridLayout(QStringLiteral("业主提醒明细"), QStringLiteral("houseid"), false);
    EXPECT_TRUE(l.rowsRead);
    EXPECT_EQ(Captions(l), "门牌号,业主姓名,联系人,联系电话,所属小区,最新交费,当前欠款,押金余额,预交余额,已发送次数,最近发送时间");
    // The layout is a value of its own: its captions were just compared although the shared table
    // they were read from is closed.
    EXPECT_FALSE(Clt_DM1->FDM_GridCfg.isOpen());
}

// ---- the column builder ----

TEST(ColumnBuilder, ReadsEveryLayoutColumn) {
    MemTable t;
    // The four rows cover a first column that has no summary, a hidden row, a currency column and
    // a popup column. Their remaining properties are set by name below.
    TableSpec s = ServerLayout(7, "收据查询主项",
                               {{1, true, "状态", 80, "状态", "billstate"},
                                {2, false, "打印", 60, "打印", "printqty"},
                                {3, true, "实收", 95, "本次实收", "ss_amt"},
                                {4, true, "收费编号", 90, "收费编号", "by_chargeitemno"}});
    // Row 3: a currency column with a sum; row 4 a popup reading a second field.
    auto set = [&](int row, const char* field, const char* value) {
        // Finds the cell by field name and counts rows from zero, so the third layout row is 2. A
        // name that is not in the spec changes nothing and raises no error; the mistake then shows
        // up only in a later expectation.
        for (size_t i = 0; i < s.fields.size(); ++i)
            if (s.fields[i].first == field) s.rows[static_cast<size_t>(row)][i] = value;
    };
    set(0, "d_colproperties", "3");
    set(2, "d_colproperties", "4");
    set(2, "d_decimalplaces", "1");
    set(2, "d_coldisplayformat", ",0.0");
    set(2, "d_footer", "1");
    set(2, "d_totalfooterkind", "5");
    set(2, "d_groupfooter", "1");
    set(2, "d_groupfooterkind", "2");
    set(2, "d_groupfooterposition", "1");
    set(2, "d_readonly", "1");
    set(3, "d_colproperties", "5");
    set(3, "d_popupcontrolflag", "1");
    set(3, "s_bycolname", "chargeitemid");
    set(3, "d_readonly", "0");
    set(3, "d_group", "1");
    // The table is filled after the overrides because it takes its cells from s as it stands at
    // this call.
    Fill(t, s);

    GridLayout l = BuildGridLayout(t, QStringLiteral("saleid,billtype"), true);
    ASSERT_TRUE(l.rowsRead);
    EXPECT_EQ(Captions(l), "状态,实收,收费编号");  // the hidden row has no column
    // The two key fields lead. The hidden printqty is left out, and the popup row adds its second
    // field, chargeitemid, right after its own by_chargeitemno.
    EXPECT_EQ(l.fieldList, QStringLiteral("saleid,billtype,billstate,ss_amt,by_chargeitemno,chargeitemid"));
    // The group field comes from the row with d_group set to 1, the last one.
    EXPECT_EQ(l.groupField, QStringLiteral("by_chargeitemno"));
    // Index 1 is the third table row, because the hidden second row has no column and the later
    // ones move up.
    const GridColumnSpec& money = l.columns[1];
    EXPECT_EQ(money.editor, EditorKind::Currency);
    EXPECT_EQ(money.decimals, 1);
    EXPECT_EQ(money.displayFormat, QStringLiteral(",0.0"));
    EXPECT_EQ(money.footer.kind, SummaryKind::Sum);
    // The footer has no format of its own in the row and takes the column's display format.
    EXPECT_EQ(money.footer.format, QStringLiteral(",0.0"));
    // Kind 2 gives a maximum here, while kind 5 gave the sum in the footer; position 1 puts the
    // summary on the group row.
    EXPECT_EQ(money.groupSummary.kind, SummaryKind::Maximum);
    EXPECT_EQ(money.groupSummary.position, SummaryPosition::GroupRow);
    EXPECT_TRUE(money.readOnly);
    EXPECT_EQ(l.columns[2].editor, EditorKind::Popup);
    EXPECT_EQ(l.columns[2].popupIndex, 1);
    EXPECT_FALSE(l.columns[2].readOnly);
    EXPECT_EQ(l.columns[0].width, 80);
    // The first column had no summary: it labels the footer and the group rows.
    EXPECT_EQ(l.columns[0].footer.format, QStringLiteral("合计"));
    // The caption travels as the format of a Count summary, so the label is drawn through the
    // ordinary summary path instead of as separate text.
    EXPECT_EQ(l.columns[0].footer.kind, SummaryKind::Count);
    EXPECT_EQ(l.columns[0].groupSummary.format, QStringLiteral("小计"));

    // This form names the column by index and gives it three items. The third one carries image
    // index 2, which is its position counted from zero.
    ApplyStandardItems(l.columns, 0, 3);
    ASSERT_EQ(l.columns[0].imageItems.size(), 3u);
    EXPECT_EQ(l.columns[0].imageItems[2].description, QStringLiteral("已作废"));
    EXPECT_EQ(l.columns[0].imageItems[2].imageIndex, 2);
}

TEST(ColumnBuilder, FirstColumnWithItsOwnSumGetsNoCaption) {
    MemTable t;
    TableSpec s = ServerLayout(7, "收据统计汇总0", {{1, true, "单据数", 70, "单据数", "billcnt"},
                                                   {2, true, "项目金额", 90, "项目金额", "xm_amt"}});
    // These cells are addressed by position and not by name, so a field inserted ahead of them in
    // ServerLayout would silently send the values to another field.
    s.rows[0][14] = "1";  // d_footer
    // The footer kind: 5 must come out as Sum below, as it did for the currency column in the test
    // before.
    s.rows[0][15] = "5";
    Fill(t, s);
    const GridLayout l = BuildGridLayout(t, QString(), false);
    EXPECT_EQ(l.columns[0].footer.kind, SummaryKind::Sum);
    // The total label is given only to a first column without a summary. Here it would cover the
    // column's own sum, so the format stays empty.
    EXPECT_TRUE(l.columns[0].footer.format.isEmpty());
    EXPECT_EQ(l.fieldList, QStringLiteral("billcnt,xm_amt"));  // no key fields, no leading comma
}

TEST(ColumnBuilder, AClosedTableGivesNoColumns) {
    MemTable closed;
    const GridLayout l = BuildGridLayout(closed, QStringLiteral("houseid"), false);
    // rowsRead is what tells a caller that no layout could be read; the column list alone would
    // not say why it is empty.
    EXPECT_FALSE(l.rowsRead);
    EXPECT_TRUE(l.columns.empty());
    // The key fields remain in the list even when there are no columns.
    EXPECT_EQ(l.fieldList, QStringLiteral("houseid"));
}

TEST(ColumnBuilder, StandardItemsByFieldName) {
    std::vector<GridColumnSpec> cols(5);
    const char* fields[] = {"by_chargeflag", "cycleflag", "GTFLAG", "printqty", "by_cycleflag"};
    for (int i = 0; i < 5; ++i) {
        // GTFLAG is written in capitals while the other names are in lower case, and it is still
        // expected to find its items.
        cols[static_cast<size_t>(i)].field = QString::fromLatin1(fields[i]);
        cols[static_cast<size_t>(i)].editor = EditorKind::ImageCombo;
    }
    cols[4].editor = EditorKind::Text;  // only picture lists get items
    ApplyStandardItems(cols);
    EXPECT_EQ(cols[0].imageItems.size(), 6u);
    EXPECT_EQ(cols[0].imageItems[5].description, QStringLiteral("公摊能耗类"));
    EXPECT_EQ(cols[1].imageItems.size(), 12u);
    EXPECT_EQ(cols[2].imageItems[1].description, QStringLiteral("按面积公摊"));
    // Fatal, because the next two lines index the item and would read past the end of an empty
    // list.
    ASSERT_EQ(cols[3].imageItems.size(), 1u);
    EXPECT_EQ(cols[3].imageItems[0].description, QStringLiteral("待打印"));
    // The single item has text but no position in the picture list, hence -1.
    EXPECT_EQ(cols[3].imageItems[0].imageIndex, -1);
    EXPECT_TRUE(cols[4].imageItems.empty());
}

// ---- label captions ----

namespace {

// A label class of its own: it keeps its caption.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Shown label rows of a layout: {d_colcaption, m_colcaption}.
void LabelRows(MemTable& t, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<LayoutRow> layout;
    int n = 1;
    // The pairs hold the system caption first, while a LayoutRow takes the own caption first, so
    // the two are swapped here. Field and width are fillers, as the lookup works on captions.
    for (const auto& [sys, own] : rows) layout.push_back({n++, true, own, 80, sys, "f"});
    Fill(t, ServerLayout(7, "业主目录主项", layout));
}

// The label belongs to its parent, which deletes it, so the returned pointer is valid while the
// parent lives. The object name matters: ApplyLabelCaptions leaves out some labels by name.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TEST(LabelCaptions, LookupNeedsTheFullWidthColon) {
    MemTable t;
    // Two rows share the system caption 门牌号 so that the order of the search can be checked.
    LabelRows(t, {{"门牌号", "房号"}, {"业主姓名", "户主"}, {"门牌号", "第二个"}});
    struct Case {
        const char* caption;
        const char* expected;
    } cases[] = {
        {"门牌号：", "房号："},      // the first matching row wins
        {"业主姓名：", "户主："},
        {"门牌号:", ""},             // an ASCII colon matches nothing
        {"门牌号", ""},
        {"联系电话：", ""},
    };
    // A hit is the own caption with the full-width colon put back: 门牌号： is looked up as 门牌号, finds
    // 房号 and returns 房号：. A miss is an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(LookupLabelCaption(t, QString::fromUtf8(c.caption)), QString::fromUtf8(c.expected)) << c.caption;
    MemTable closed;
    // Qt compares a null and an empty string as equal, so a closed table simply counts as a miss
    // here.
    EXPECT_EQ(LookupLabelCaption(closed, QStringLiteral("门牌号：")), QString());
}

TEST(LabelCaptions, WhichLabelsAreRenamed) {
    MemTable t;
    LabelRows(t, {{"门牌号", "房号"}, {"备注", "说明"}});
    // The window is never shown, so isVisible() is false for each label in it. What sets one label
    // apart is the explicit hide() below, and the renaming has to go by that.
    QWidget editor;
    QLabel* plain = AddLabel(&editor, "Label1", QStringLiteral("门牌号："));
    QLabel* unmatched = AddLabel(&editor, "Label2", QStringLiteral("联系电话："));
    QLabel* fixed1 = AddLabel(&editor, "LB_FixedFlag", QStringLiteral("门牌号："));
    // Extra characters on both sides of LB_FixedFlag still protect the label, so this name is
    // matched anywhere inside the object name.
    QLabel* fixed2 = AddLabel(&editor, "xLB_FixedFlag2", QStringLiteral("门牌号："));
    QLabel* update = AddLabel(&editor, "LB_UpdateLog", QStringLiteral("门牌号："));
    // LB_UpdateLog protects a label only as the whole name: with a 2 added, the caption is
    // replaced.
    QLabel* updateMore = AddLabel(&editor, "LB_UpdateLog2", QStringLiteral("门牌号："));
    QLabel* title = AddLabel(&editor, "LB_BillTitle", QStringLiteral("门牌号："));
    QLabel* hidden = AddLabel(&editor, "Label3", QStringLiteral("门牌号："));
    hidden->hide();
    // A qobject_cast to QLabel would accept this object as well, so keeping its caption takes a
    // check for the exact class.
    auto* derived = new CaptionLabel(QStringLiteral("门牌号："), &editor);
    // A hidden panel is still visited; its own visible labels are renamed.
    auto* panel = new QGroupBox(&editor);
    panel->hide();
    QLabel* inner = AddLabel(panel, "Label4", QStringLiteral("备注："));
    // One more level of nesting, and a plain widget at that, shows that the walk goes through
    // containers of different kinds to labels at depth.
    auto* deeper = new QWidget(panel);
    QLabel* innermost = AddLabel(deeper, "Label5", QStringLiteral("门牌号："));

    ApplyLabelCaptions(&editor, t);
    EXPECT_EQ(plain->text(), QStringLiteral("房号："));
    EXPECT_EQ(unmatched->text(), QString());  // no shown row: blanked
    EXPECT_EQ(fixed1->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(fixed2->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(update->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(updateMore->text(), QStringLiteral("房号："));
    EXPECT_EQ(title->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(hidden->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(derived->text(), QStringLiteral("门牌号："));
    EXPECT_EQ(inner->text(), QStringLiteral("说明："));
    EXPECT_EQ(innermost->text(), QStringLiteral("房号："));

    // No label rows could be read at all: every label keeps its caption.
    QWidget other;
    QLabel* kept = AddLabel(&other, "Label1", QStringLiteral("联系电话："));
    MemTable closed;
    // The same caption was blanked above when rows existed without a match. A closed table must
    // not be treated that way, or a failed read would wipe the labels of the window.
    ApplyLabelCaptions(&other, closed);
    EXPECT_EQ(kept->text(), QStringLiteral("联系电话："));
}

TEST_F(Layouts, HiddenLocalDefaultsStillRenameLabels) {
    LocalDbConnection conn(LocalDb::GridCfg);
    ASSERT_TRUE(conn.open().ok());
    {
        QSqlQuery q(conn.database());
        ASSERT_TRUE(q.exec(QStringLiteral("update s_gridcfg set m_showflag=0, m_colcaption='房间号' "
                                          "where gridname='业主目录主项' and s_truecolname='tablecode'")));
    }
    gOperatorId = 7;
    app.table("aa_stafflvcfg", ServerLayout(7, "业主目录主项", {}));
    // Fills the shared label rows that the one-argument LookupLabelCaption searches, so it has to
    // come before the lookups.
    LoadLabelCfg(QStringLiteral("业主目录主项"));
    // The row is hidden and yet found: the local fallback for labels does not filter on
    // m_showflag. 门牌号 is the system caption of tablecode, and the update gave it 房间号.
    EXPECT_EQ(LookupLabelCaption(QStringLiteral("门牌号：")), QStringLiteral("房间号："));
    // The server read asked for the shown rows only.
    const Json b = BodyOf(app.calls("AA_GetPackData").back());
    EXPECT_EQ(b["condition"], "staffid=7 and gridname='业主目录主项' and m_showflag=1");

    // The operator's own rows replace the defaults; a field he hid has no row, so its label blanks.
    app.table("aa_stafflvcfg", ServerLayout(7, "业主目录主项", {{1, true, "户主", 90, "业主姓名", "name"}}));
    LoadLabelCfg(QStringLiteral("业主目录主项"));
    EXPECT_EQ(LookupLabelCaption(QStringLiteral("业主姓名：")), QStringLiteral("户主："));
    // The local row still says 房间号, so the empty answer proves that the second load dropped the
    // rows of the first.
    EXPECT_EQ(LookupLabelCaption(QStringLiteral("门牌号：")), QString());
}

TEST_F(Layouts, TwoEditorsReadingTheirLabelsAtOnceGetTheirOwnCaptions) {
    // Each grid renames the same label its own way; the second grid's rows come a little later.
    gOperatorId = 7;
    // The handler runs on the server's threads, possibly for both requests at once, so it works on
    // local variables and captures nothing.
    app.on("AA_GetPackData", [](const httplib::Request& req, httplib::Response& res) {
        const bool owners = Json::parse(req.body).value("condition", "").find("业主目录主项") != std::string::npos;
        // Delays the second grid's reply, so that the two reads finish apart and the later one
        // could overwrite rows the first editor has yet to use.
        if (!owners) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MemTable rows;
        Fill(rows, ServerLayout(7, owners ? "业主目录主项" : "合同提醒明细",
                                {{1, true, owners ? "房间号" : "铺位号", 90, "门牌号", "tablecode"}}));
        res.set_content(PackReply(rows), "application/json");
    });
    // The order of the members matters: label is created inside window, so window must be
    // initialised first. A QWidget cannot be copied, so the array elements are built in place.
    struct Editor {
        const char* grid;
        QString expected;
        QWidget window{};
        QLabel* label = AddLabel(&window, "Label1", QStringLiteral("门牌号："));
    };
    Editor editors[] = {{"业主目录主项", QStringLiteral("房间号：")}, {"合同提醒明细", QStringLiteral("铺位号：")}};
    for (Editor& e : editors) {
        const QString grid = QString::fromUtf8(e.grid);
        QWidget* panel = &e.window;
        // The name and the pointer are captured by value because both variables end with this
        // round of the loop, while the job may still run after it.
        StartJob(&e.window, [grid, panel] { ReadLabelCaptions(grid, {panel}); });
    }
    // No caption step can run while the main thread is held: both reads get as
    // far as they can, and one that loads before the other's captions are given
    // would hand that editor its own rows.
    HoldMainThreadUntil([&] { return app.calls("AA_GetPackData").size() >= 2; }, 1500);
    // Longer than the 100 ms delay, so the slower reply can arrive and be loaded as well. Sleeping
    // runs no events, so no caption has been given yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Both windows must be free of jobs before the texts are compared, and before the windows on
    // the stack are destroyed.
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&editors[0].window) + RunningJobCount(&editors[1].window) == 0; }));
    EXPECT_EQ(app.calls("AA_GetPackData").size(), 2u);
    for (const Editor& e : editors) EXPECT_EQ(e.label->text(), e.expected) << e.grid;
}

#include "GridLayoutsTest.moc"
