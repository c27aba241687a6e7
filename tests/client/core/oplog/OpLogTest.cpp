// A record's operation log on the offscreen platform, against a loopback
// server that answers its read.
#include <gtest/gtest.h>

#include "client/core/oplog/Clt_OpLog.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/core/jobs/Jobs.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;

namespace {

// Opens the log window for a record, waits until its background read is over and then checks the
// grid and the request that was sent. JobsDone reports whether the jobs ended in time, and the
// tests assert it first because the grid is not settled before that.
bool JobsDone(QWidget* w) {
    return WaitFor([w] { return RunningJobCount(w) == 0; });
}

}  // namespace

namespace {

TEST(OperationLog, ListsTheRecordsEntriesInTheServersOrder) {
    EnsureDataModule();
    FakeAppServer app;
    app.table("v_xt_log", {{{"logid", FieldType::Int32},
                            {"billid", FieldType::Int32},
                            {"logflag", FieldType::Int32},
                            {"loginflag", FieldType::Int32},
                            {"by_op", FieldType::WideString},
                            {"opdate", FieldType::DateTime},
                            {"billcode", FieldType::WideString},
                            {"opcontent", FieldType::WideString}},
                           {{"3", "5", "2", "0", "管理员", "2021-06-26 09:00:00", "SK-0001", "新增收据"},
                            {"8", "5", "2", "1", "张三", "2021-06-26 10:30:00", "SK-0001", "审核收据"}}});
    TFrm_Clt_OpLog w;
    // Both values end up in the read's condition, here "billid=5 and logflag=2", so they have to
    // be set before show().
    w.RecordId = 5;
    w.LogFlag = 2;
    w.show();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("操作日志"));
    ASSERT_EQ(w.cxGrid1->rowCount(), 2);
    // The first column shows loginflag as a text: 0 gives 电脑端 and 1 gives 手机端.
    EXPECT_EQ(w.cxGrid1->cellText(0, 0), QStringLiteral("电脑端"));
    EXPECT_EQ(w.cxGrid1->cellText(1, 0), QStringLiteral("手机端"));
    EXPECT_EQ(w.cxGrid1->cellText(1, 4), QStringLiteral("审核收据"));
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
    // -1 means that no column is sorted, so the rows stay in the order of the server's logid sort.
    EXPECT_EQ(w.cxGrid1->sortColumn(), -1);
    const Json b = BodyOf(app.calls("AA_GetPackData")[0]);
    EXPECT_EQ(b["tablename"], "v_xt_log");
    EXPECT_EQ(b["condition"], "billid=5 and logflag=2");
    EXPECT_EQ(b["sort"], "logid asc");
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
    w.close();
}

TEST(OperationLog, AnEmptyLogSelectsNothing) {
    EnsureDataModule();
    FakeAppServer app;
    TFrm_Clt_OpLog w;  // no such view: an empty list, no message
    w.RecordId = 1;
    w.LogFlag = 1;
    w.show();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(w.cxGrid1->rowCount(), 0);
    // A view the server does not know must not bring up a message box, which would wait for a
    // click and block the test.
    EXPECT_TRUE(NoModal());
    EXPECT_TRUE(w.isEnabled());
}

}  // namespace
