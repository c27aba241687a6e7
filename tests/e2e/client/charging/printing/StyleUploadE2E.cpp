// The style upload against the real server: success writes the operator and the
// server's time into the row and the server lists the style for other
// workstations; a missing template or no reply says "上传失败！" and changes nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/charging/printstyles/StyleFiles.h"
#include "client/platform/report/designer/ReportDesigner.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/support/client/Screenshot.h"
#include "client/charging/printconfig/TFrm_PR_PrintCfgList.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "tests/e2e/client/charging/printing/PrintFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Uploads a style by calling UploadStyle directly, by clicking the window's own button, and also
// opens the designer from a selected type node. The direct tests take their row from stored() and
// hand it to UploadStyle, which fills the operator and time into that same object; then they read
// the catalogue again and ask the server for its list through serverStyles(). After a success the
// row in memory, the catalogue and the server's list must agree. gOperatorName has to be set
// before an upload, as it is the name expected in postop.
class StyleUploadE2E : public test::PrintFixture {
protected:
    PrintCfgRow stored() {
        // A row that is not found comes back as a default PrintCfgRow, so the caller's comparison
        // fails instead of an empty optional being read.
        std::optional<PrintCfgRow> row;
        EXPECT_TRUE(ReadPrintCfgById(*Clt_DM1->Con_Print, styleId, row));
        return row.value_or(PrintCfgRow{});
    }
    // The styles the server offers to every workstation.
    void serverStyles(MemTable& t) {
        HttpClient http;
        const auto reply = PostRequest(http, MethodPath(method::kPrintStyleList), RequestBody::Envelope());
        if (reply) LoadDatacontent(*reply, "datacontent", t);
    }
};

TEST_F(StyleUploadE2E, FailuresSayUploadFailedAndKeepTheRow) {
    HttpClient http;
    PrintCfgRow row = stored();
    // UploadStyle writes into row, so the comparison after both failures needs a copy taken before
    // the first.
    const PrintCfgRow before = row;
    SetRequestFailHook([](const QString&, const Json&) { return true; });
    EXPECT_EQ(UploadStyle(http, *Clt_DM1->Con_Print, row), QStringLiteral("上传失败！")) << "no reply";
    // Cleared before the second attempt, so that the missing template is the only reason left for
    // it to fail.
    SetRequestFailHook({});
    ASSERT_TRUE(QFile::remove(*TemplatePath(row.printFile)));
    EXPECT_EQ(UploadStyle(http, *Clt_DM1->Con_Print, row), QStringLiteral("上传失败！")) << "template missing";
    EXPECT_EQ(row, before);
    EXPECT_EQ(stored(), before);
    MemTable styles;
    serverStyles(styles);
    EXPECT_EQ(styles.recordCount(), 0);
}

TEST_F(StyleUploadE2E, SuccessWritesOperatorAndServerTimeAndTheServerListsIt) {
    HttpClient http;
    gOperatorName = QStringLiteral("上传员");
    PrintCfgRow row = stored();
    // An empty string is the answer of a successful upload; any other text is the message for the
    // operator.
    ASSERT_EQ(UploadStyle(http, *Clt_DM1->Con_Print, row), QString());
    EXPECT_EQ(row.postop.value_or(QString()), QStringLiteral("上传员"));
    ASSERT_TRUE(row.postdatetime);
    EXPECT_FALSE(row.postdatetime->isEmpty());
    EXPECT_EQ(stored(), row);
    MemTable styles;
    serverStyles(styles);
    ASSERT_EQ(styles.recordCount(), 1);
    styles.first();
    EXPECT_EQ(QString::fromStdString(styles.field("PrintFile").asString()), QStringLiteral("ss_receipt1.fr3"));
    EXPECT_EQ(QString::fromStdString(styles.field("stylename").asString()), QStringLiteral("标准收据"));
    // The stored template is the one uploaded.
    HttpClient fileHttp;
    const auto bytes = PostGetFile(fileHttp, QStringLiteral("2"), row.printFile);
    ASSERT_TRUE(bytes);
    QFile local(*TemplatePath(row.printFile));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromStdString(*bytes), local.readAll());
}

TEST_F(StyleUploadE2E, TheWindowsUploadRunsOnAJobAndWritesTheRowAfterwards) {
    gOperatorName = QStringLiteral("上传员");
    TFrm_PR_PrintCfgList w;
    w.show();
    // The window reads its rows in a job, and until that has ended the grid may still be empty.
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }));
    ASSERT_EQ(w.cxGrid1->rowCount(), 1);
    w.cxGrid1->setFocusedRow(0);
    BoxAnswer question;
    // The question is modal and holds up the click, so its answer has to be arranged beforehand.
    question.expect(QMessageBox::Yes);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    ASSERT_TRUE(question.seen);
    EXPECT_EQ(question.text, QStringLiteral("是否确定上传样式？"));
    BoxAnswer done;
    done.expect();
    ASSERT_TRUE(WaitFor([&] { return done.seen; }));
    EXPECT_EQ(done.text, QStringLiteral("上传成功！"));
    // The result box can be seen before the window is idle again, so the rows are compared only
    // after this second wait.
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }));
    EXPECT_EQ(stored().postop.value_or(QString()), QStringLiteral("上传员"));
    EXPECT_EQ(w.Rows().at(0), stored()) << "the window's row follows the catalogue";
    MemTable styles;
    serverStyles(styles);
    EXPECT_EQ(styles.recordCount(), 1);
}

// After the designer has closed, the type whose styles the list shows is the selected node.
TEST_F(StyleUploadE2E, TheTypeNodeIsSelectedAfterTheDesignerCloses) {
    // Adds a second type node, the topLevelItem(1) clicked below, so the selection can be told
    // from the first node's.
    addStyle(QStringLiteral("押金条"), QString(), 2, 1);
    RegisterReportDesigner();
    TFrm_PR_PrintCfgList w;
    w.show();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }));
    const QRect node = w.TreeView1->visualItemRect(w.TreeView1->topLevelItem(1));
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, node.center());
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled() && w.cxGrid1->rowCount() == 1; }));
    bool opened = false;
    // The handler closes whatever modal window appears, of the expected class or not; otherwise
    // the click on BitBtn1 would not return.
    OnNextModal([&](QWidget* m) {
        auto* d = qobject_cast<report::ReportDesigner*>(m);
        opened = d != nullptr;
        if (d) test::SaveShot(d, QStringLiteral("PR_PrintCfgList_designer"));
        m->close();
    });
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return opened && NoModal(); }));
    EXPECT_EQ(w.TreeView1->selectedNode(), w.TreeView1->topLevelItem(1));
    EXPECT_EQ(w.StyleFlag2, 1);
    EXPECT_EQ(w.cxGrid1->cellText(0, 0), QStringLiteral("押金条"));
    SetReportDesignerHook({});
}

}  // namespace
