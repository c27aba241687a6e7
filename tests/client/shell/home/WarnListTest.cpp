// The reminder lists: the conditions they send, their columns and grouping,
// and the buttons whose windows come from later modules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QToolButton>

#include "client/core/session/Clt_DM2.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/client/shell/home/HomeTestSupport.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/rights/Rights.h"
#include "client/shell/home/WarnListLogic.h"
#include "tests/support/client/WindowWaits.h"
#include "client/shell/home/XT_WarnList.h"

using namespace qv;
using hometest::AppServer;
using hometest::BodyOf;
using hometest::ProgramFolder;
using hometest::TableSpec;

namespace {

// Compares the conditions character by character, including the leading space of kind 8. The area
// text is appended with " and " only when it is not empty, and a kind outside 5 to 8 gives an
// empty condition.
TEST(WarnListConditions, EachKindAsSent) {
    WarnListInputs in;
    // Zero days ahead still leaves a valid range, "between 0 and 0", which is due today; the
    // second half of the condition adds what is overdue.
    in.chargeAheadDays = 0;
    in.contractAheadDays = 30;
    in.birthdayAheadDays = 30;
    // Chosen late in December so that 30 days ahead cross the year: 2024-12-20 plus 30 days is
    // 2025-01-19.
    in.today = QDate(2024, 12, 20);
    // Status 0 of kind 8 asks for dates up to and including this day or no date at all, status 1
    // for later dates only. Together they cover each row once.
    in.cutoff = QDate(2024, 12, 1);
    const struct {
        int kind;
        int status;
        const char* area;
        const char* expected;
    } cases[] = {
        {5, 0, "",
         "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and a.enddate is not null and "
         "(datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and 0 or "
         "datediff(d,convert(nvarchar,getdate(),23),a.enddate)<0)"},
        {6, 0, "departmentid=3",
         "a.useflag=0 and a.htenddate is not null and ((datediff(d,convert(nvarchar,getdate(),23),a.htenddate) between 0 "
         "and 30) or datediff(d,convert(nvarchar,getdate(),23),a.htenddate)<0) and departmentid=3"},
        // The birthday window runs into the next year: both years are tried.
        {7, 0, "",
         "a.useflag=0 and a.birthday is not null and ((dateadd(year,datediff(year,a.birthday,'2024-12-20'),birthday) "
         "between '2024-12-20' and '2025-01-19') or (dateadd(year,datediff(year,a.birthday,'2025-01-19'),a.birthday) "
         "between '2024-12-20' and '2025-01-19'))"},
        {8, 0, "", " a.useflag=0 and (a.newchargedate<='2024-12-01' or a.newchargedate is null)"},
        {8, 1, "departmentid=3", " a.useflag=0 and (a.newchargedate>'2024-12-01') and departmentid=3"},
        {4, 0, "", ""},
    };
    // The same inputs are reused, so each case has to set kind, status and area again; the days
    // and dates stay as set above.
    for (const auto& c : cases) {
        in.kind = c.kind;
        in.chargeStatus = c.status;
        in.departmentCondition = QString::fromUtf8(c.area);
        EXPECT_EQ(WarnListCondition(in), QString::fromUtf8(c.expected)) << c.kind << "/" << c.status;
    }
    // The default cutoff is the first day of the month of the given date.
    EXPECT_EQ(WarnListDefaultCutoff(QDate(2024, 12, 20)), QDate(2024, 12, 1));
}

TEST(WarnListConditions, KindsAndHandOver) {
    // The key field follows the table: kind 5 lists charge items, the other three list houses.
    // Birthdays are the one kind that cannot open a receipt.
    const struct {
        int kind;
        const char* caption;
        const char* grid;
        const char* key;
        bool receipt;
        const char* table;
        const char* sort;
    } kinds[] = {
        {5, "收费提醒", "收费提醒明细", "housechargeitemid", true, "v_xt_warnlist a", "a.by_chargeitemno asc"},
        {6, "合同提醒", "合同提醒明细", "houseid", true, "v_aa_houselist a", "a.htenddate asc"},
        {7, "生日提醒", "生日提醒明细", "houseid", false, "v_aa_houselist a", "a.by_birthday asc"},
        {8, "业主提醒", "业主提醒明细", "houseid", true, "v_aa_houselist a", "a.tablecode asc"},
    };
    for (const auto& k : kinds) {
        const WarnKindInfo i = WarnKindOf(k.kind);
        EXPECT_EQ(i.caption, QString::fromUtf8(k.caption));
        EXPECT_EQ(i.gridName, QString::fromUtf8(k.grid));
        EXPECT_EQ(i.keyField, QString::fromUtf8(k.key));
        EXPECT_EQ(i.canOpenReceipt, k.receipt);
        EXPECT_EQ(i.table, QString::fromUtf8(k.table));
        EXPECT_EQ(i.sort, QString::fromUtf8(k.sort));
    }
    // 11 stands for the house and 22 for the charge item, so a mix-up shows in the result. Kind 5
    // passes both on, while 6 and 8 put the house into two fields of their own and drop the item.
    const WarnHandOver five = WarnHandOverOf(5, 11, 22), six = WarnHandOverOf(6, 11, 22), eight = WarnHandOverOf(8, 11, 22);
    EXPECT_EQ(std::tie(five.chargeHouseId, five.chargeItemId, five.contractHouseId, five.ownerHouseId),
              std::make_tuple(11, 22, 0, 0));
    EXPECT_EQ(std::tie(six.contractHouseId, six.contractLinesHouseId, six.chargeHouseId), std::make_tuple(11, 11, 0));
    EXPECT_EQ(std::tie(eight.ownerHouseId, eight.ownerLinesHouseId, eight.chargeItemId), std::make_tuple(11, 11, 0));
}

// Three charges in two houses give two groups, E-1 with two rows and W-1 with one. The last row,
// item 33 of house 2, is the one handed to the receipt later, and its ids differ from its
// position.
const TableSpec kCharges{{{"housechargeitemid", FieldType::Int32},
                          {"houseid", FieldType::Int32},
                          {"by_houseno", FieldType::WideString},
                          {"by_housename", FieldType::WideString},
                          {"by_chargeitemno", FieldType::WideString},
                          {"by_chargeflag", FieldType::Int32},
                          {"enddate", FieldType::Date}},
                         {{"31", "1", "E-1", "甲", "WY01", "0", "2024-03-01"},
                          {"32", "1", "E-1", "甲", "WY02", "1", "2024-03-05"},
                          {"33", "2", "W-1", "乙", "WY01", "5", "2024-02-01"}}};

// A single owner without a charge date.
const TableSpec kHouses{{{"houseid", FieldType::Int32},
                         {"tablecode", FieldType::WideString},
                         {"name", FieldType::WideString},
                         {"newchargedate", FieldType::Date}},
                        {{"5", "E-9", "丙", ""}}};

// The windows work on global state: the data module, the rights, the department and the days
// ahead. SetUp therefore writes these values anew for each test, and TearDown removes what would
// outlive it.
class WarnListWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs after the members are built, so the test's server already exists when the data
        // module is created.
        if (!Clt_DM1) CreateDataModule();
        ASSERT_TRUE(Clt_DM1);
        // The operator's own layouts are missing: the lists fall back to the local defaults.
        app.server.on(hometest::MethodPath("AA_GetPackData"), [](const httplib::Request& req, httplib::Response& res) {
            const auto body = hometest::Json::parse(req.body);
            // The table name alone picks the answer and the condition is ignored, so row counts in
            // these tests say nothing about filtering.
            const std::string table = body.value("tablename", "");
            if (table == "v_xt_warnlist a") res.set_content(hometest::DataReply(kCharges), "application/json");
            else if (table == "v_aa_houselist a") res.set_content(hometest::DataReply(kHouses), "application/json");
            else res.set_content(R"({"result":[{"datacontent":"","datapage":"0","datacount":"0"}]})", "application/json");
        });
        gRoleName = QStringLiteral("操作员");
        // An empty rights string under an ordinary role means that tests needing a right have to
        // grant it themselves.
        gRightDetail.clear();
        gDepartmentId = 0;
        gChargeAheadDays = 7;
        gContractAheadDays = 15;
        gBirthdayAheadDays = 10;
        gMainClientWidth = 1200;
        gMainClientHeight = 700;
    }
    void TearDown() override {
        // The hooks capture local variables of the test by reference and would dangle once its
        // body has returned.
        SetWarnListHooks({});
        // Resets the handed-over ids, which are globals; a later test expects them to be 0 until a
        // receipt is opened.
        ApplyWarnHandOver({});
        // Its layout client keeps a connection to this test's server open.
        delete Clt_DM1;
        // The pointer must be cleared after the delete, because SetUp creates a new module only
        // when it is null.
        Clt_DM1 = nullptr;
    }
    std::vector<hometest::Json> ListReads() const {
        std::vector<hometest::Json> out;
        for (const auto& r : app.calls("AA_GetPackData")) {
            hometest::Json b = BodyOf(r);
            // Reads of this table use the same method but do not belong to the list, and would
            // upset the count of one read per window.
            if (b.value("tablename", "") != "aa_stafflvcfg") out.push_back(b);
        }
        return out;
    }
    // Opens the list as its opener does (shown), waits for its first read.
    std::unique_ptr<TFrm_XT_WarnList> Open(int kind) {
        // Earlier calls are forgotten first; otherwise the wait below could end on the read of a
        // window opened before.
        app.server.clear();
        auto w = std::make_unique<TFrm_XT_WarnList>();
        // The kind has to be set before the window is shown, since the first read already depends
        // on it.
        w->WarnKind = kind;
        w->show();
        // A sent request is not enough: the window must be enabled again and its jobs finished
        // before the grid can be checked.
        EXPECT_TRUE(WaitFor([&] { return !ListReads().empty() && w->isEnabled() && RunningJobCount(w.get()) == 0; }));
        return w;
    }

    ProgramFolder folder;
    AppServer app;
};

TEST_F(WarnListWindowTest, SendsTheKindsReadWithTheAreaRestriction) {
    // The right and the department work together: with both set, "departmentid=3" becomes part of
    // each condition.
    gRightDetail = QStringLiteral("0102902");  // 小区业务限制
    gDepartmentId = 3;
    for (int kind : {5, 6, 7, 8}) {
        SCOPED_TRACE(kind);
        auto w = Open(kind);
        const auto reads = ListReads();
        ASSERT_EQ(reads.size(), 1u);
        const hometest::Json& b = reads[0];
        EXPECT_EQ(b.value("flag", ""), "0");
        EXPECT_EQ(b.value("tablename", ""), WarnKindOf(kind).table.toStdString());
        EXPECT_EQ(b.value("fldname", ""), "*");
        EXPECT_EQ(b.value("sort", ""), WarnKindOf(kind).sort.toStdString());
        EXPECT_EQ(b.value("curpage", ""), "1");
        // The expected text comes from the same function the first test pins down word for word.
        // What is checked here is that the window feeds it the global days, today's date, the
        // default cutoff and the department.
        WarnListInputs in;
        in.kind = kind;
        in.chargeAheadDays = 7;
        in.contractAheadDays = 15;
        in.birthdayAheadDays = 10;
        in.today = QDate::currentDate();
        in.cutoff = WarnListDefaultCutoff(QDate::currentDate());
        in.departmentCondition = QStringLiteral("departmentid=3");
        EXPECT_EQ(b.value("condition", ""), WarnListCondition(in).toStdString());
        EXPECT_EQ(w->WarnCondition.toStdString(), b.value("condition", ""));
        EXPECT_NE(b.value("condition", "").find(" and departmentid=3"), std::string::npos);
        EXPECT_EQ(w->windowTitle(), WarnKindOf(kind).caption);
        // The filter panel belongs to the owners' list alone, and the receipt button is missing
        // only for birthdays, matching canOpenReceipt.
        EXPECT_EQ(w->Panel_Filter->isVisible(), kind == 8);
        EXPECT_EQ(w->SpeedButton3->isVisible(), kind != 7);
    }
}

TEST_F(WarnListWindowTest, OwnersOpenOnTheMonthsFirstDayNotChargedAndTheFilterReads) {
    auto w = Open(8);
    EXPECT_EQ(w->DateTimePicker1->date(), WarnListDefaultCutoff(QDate::currentDate()));
    EXPECT_EQ(w->Box_Chargestatus->currentText(), QStringLiteral("未收费"));
    const std::string first = ListReads().at(0).value("condition", "");
    // The part about missing dates appears only in the condition for status 0, so it proves that
    // the first read used the preset choice.
    EXPECT_NE(first.find("a.newchargedate is null"), std::string::npos);

    w->DateTimePicker1->setDate(QDate(2023, 7, 15));
    w->Box_Chargestatus->setCurrentIndex(1);  // 已收费
    // Drops the opening read, so that the first entry afterwards is the one the button caused.
    app.server.clear();
    w->SpeedButton28->click();
    ASSERT_TRUE(WaitFor([&] { return !ListReads().empty() && RunningJobCount(w.get()) == 0; }));
    // Status 1 turns the comparison to "later than" and leaves out the missing dates. No
    // department is appended, as this test grants no right for it.
    EXPECT_EQ(ListReads().at(0).value("condition", ""), " a.useflag=0 and (a.newchargedate>'2023-07-15')");
    EXPECT_EQ(w->cxGrid1->rowCount(), 1);
}

TEST_F(WarnListWindowTest, ChargeColumnsFromTheLayoutGroupedByHouse) {
    auto w = Open(5);
    DataGrid* g = w->cxGrid1;
    ASSERT_GT(g->columnCount(), 3);
    EXPECT_EQ(g->columns().at(0).caption, QStringLiteral("门牌号"));
    EXPECT_EQ(g->columns().at(0).field, QStringLiteral("by_houseno"));
    // The group column is looked up by field, so the check holds wherever the layout places it.
    EXPECT_EQ(g->groupColumn(), g->columnOfField(QStringLiteral("by_houseno")));
    EXPECT_EQ(g->groupCount(), 2);
    EXPECT_TRUE(g->isGroupExpanded(0) && g->isGroupExpanded(1));
    EXPECT_TRUE(g->checkBoxSelection());
    EXPECT_GE(g->indicatorWidth(), 35);
    // The charge kinds show their names.
    const int kindColumn = g->columnOfField(QStringLiteral("by_chargeflag"));
    ASSERT_GE(kindColumn, 0);
    EXPECT_FALSE(g->columns().at(kindColumn).imageItems.empty());
    EXPECT_EQ(g->toolTip(), QStringLiteral("单击右键更多操作......"));

    // Contracts are never grouped.
    auto contracts = Open(6);
    EXPECT_EQ(contracts->cxGrid1->groupColumn(), -1);
}

TEST_F(WarnListWindowTest, TheIndicatorHeaderShowsAllOfItsCaptionBesideItsCheckBox) {
    auto w = Open(5);
    DataGrid* g = w->cxGrid1;
    ASSERT_TRUE(g->checkBoxSelection());
    QHeaderView* header = g->view()->header();
    const int width = header->sectionSize(0);
    // Taken before the column is widened; it is the picture the operator sees and is compared with
    // the roomy one.
    const QImage shown = header->grab().toImage();
    g->setIndicatorWidth(200);  // room to spare: the caption as it looks when nothing cuts it
    ASSERT_EQ(header->sectionSize(0), 200);
    const QImage roomy = header->grab().toImage();
    // Looks for a dark pixel in one column. Two rows at the top and bottom are skipped so that
    // border lines are not taken for text.
    auto inked = [](const QImage& img, int x) {
        for (int y = 2; y < img.height() - 2; ++y)
            if (qGray(img.pixel(x, y)) < 80) return true;
        return false;
    };
    int captionEnd = -1;
    // Stops two pixels short of the width of 200 to leave out the column's right edge. The last
    // dark column found is where the caption ends.
    for (int x = 0; x < 198; ++x)
        if (inked(roomy, x)) captionEnd = x;
    ASSERT_GT(captionEnd, 20) << "check box and caption";
    // Two pixels must stay free at the edge: a caption ending at column 60 needs a width of at
    // least 63.
    EXPECT_LT(captionEnd, width - 2) << "the caption runs into the column's edge at " << width;
    // Starts as false when the caption does not fit, which skips the comparison; otherwise the
    // loops stop at the first pixel that differs.
    bool same = captionEnd < width;
    for (int x = 0; same && x <= captionEnd; ++x)
        for (int y = 0; same && y < roomy.height(); ++y) same = shown.pixel(x, y) == roomy.pixel(x, y);
    EXPECT_TRUE(same) << "the caption is drawn as it is with room to spare";
}

TEST_F(WarnListWindowTest, ButtonsOfLaterModulesAreDisabledUntilTheirWindowsExist) {
    auto w = Open(5);
    EXPECT_FALSE(w->SpeedButton1->isEnabled());
    EXPECT_FALSE(w->SpeedButton3->isEnabled());

    int opened = 0;
    TFrm_XT_WarnList* smsSource = nullptr;
    // The first hook receives the list it was called from, the second takes nothing and finds its
    // data in the handed-over globals. They are set before the second list is opened, whose
    // buttons are then enabled.
    SetWarnListHooks({[&](TFrm_XT_WarnList* list) { smsSource = list; }, [&] { ++opened; }});
    auto list = Open(5);
    EXPECT_TRUE(list->SpeedButton1->isEnabled());
    EXPECT_TRUE(list->SpeedButton3->isEnabled());

    // Without the right the refusal names the module and the operation; nothing is handed over.
    QString refusal;
    // Has to be registered before the click, as the modal box appears during it. Closing the box
    // here lets the test go on without a user.
    OnNextModal([&](QWidget* m) {
        if (auto* box = qobject_cast<QMessageBox*>(m)) refusal = box->text();
        m->close();
    });
    list->SpeedButton3->click();
    ASSERT_TRUE(WaitFor([&] { return !refusal.isEmpty(); }));
    EXPECT_EQ(refusal, RightRefusalText(QStringLiteral("0101403")));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(gChargeWarnHouseId, 0);

    // Granted while the list is already open: the right is checked at the click, not when the
    // window is built.
    gRightDetail = QStringLiteral("0101403,0102003");
    list->SpeedButton1->click();
    EXPECT_EQ(smsSource, list.get());
    // The focused row goes to the new receipt, and the list closes.
    list->cxGrid1->setFocusedRow(list->cxGrid1->viewRowOfSource(2));
    list->SpeedButton3->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gChargeWarnHouseId, 2);
    EXPECT_EQ(gChargeWarnItemId, 33);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(WarnListWindowTest, AnEmptyListHandsNothingOver) {
    // Replaces the handler from SetUp for the same method. The house table keeps its columns but
    // has no rows.
    app.server.on(hometest::MethodPath("AA_GetPackData"), [](const httplib::Request& req, httplib::Response& res) {
        const auto body = hometest::Json::parse(req.body);
        if (body.value("tablename", "") == "v_aa_houselist a")
            res.set_content(hometest::DataReply(TableSpec{kHouses.fields, {}}), "application/json");
        else
            res.set_content(R"({"result":[{"datacontent":"","datapage":"0","datacount":"0"}]})", "application/json");
    });
    // The rights string is still empty, so the role must carry the click past the check. Otherwise
    // nothing would open for a different reason than the empty list.
    gRoleName = QStringLiteral("系统管理员权限");
    int opened = 0;
    // Only the receipt hook is set. Each button follows its own hook, so the first one stays
    // disabled.
    SetWarnListHooks({{}, [&] { ++opened; }});
    auto w = Open(6);
    EXPECT_EQ(w->cxGrid1->rowCount(), 0);
    w->SpeedButton3->click();
    EXPECT_EQ(opened, 0);
    // The list closes only after a hand-over, so with no row to pass on it stays open.
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->SpeedButton1->isEnabled());
}

}  // namespace
