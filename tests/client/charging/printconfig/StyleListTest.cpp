// The print style window driven by clicks: the types' lists, delete and
// restore behind their questions, the refusals, the preview without rights,
// and its screenshot on "收据" with two styles.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include "client/charging/printconfig/TFrm_PR_PrintCfgList.h"
#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleSave.h"
#include "client/charging/printstyles/TFrm_PR_PrintCfgEdit1.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "tests/client/charging/printstyles/StyleFolder.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "client/core/jobs/Closures.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"

using namespace qv;

namespace {

// Drives the print style window through its widgets, on the folder and catalogue that StyleFolder
// provides. SetUp stores two receipt styles and one deposit refund style, which leaves type 1
// empty. A test has to call ShowLoaded before it looks at the grid, because the list is read by a
// job that starts when the window is shown. ClickNode then switches the type, and ClickAnswering
// presses a button and answers its message boxes in order. The role, the preview flag and the
// print output are globals shared with the rest of the program, so they are set per test.
class StyleListTest : public StyleFolder {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the saves below need conn().
        StyleFolder::SetUp();
        // With this role the buttons carry out their operations. The refusal test replaces it with
        // a role that has no rights.
        gRoleName = QStringLiteral("管理员权限");
        gPrintPreview = false;
        // The order of the saves fixes the file numbers the tests rely on: 普通收据 gets
        // ss_receipt1.fr3, 默认收据 gets ss_receipt2.fr3, and 退押金条 gets ss_deposit_t1.fr3, as
        // numbering is separate for each type.
        ASSERT_TRUE(SaveNewStyle(conn(), 0, 0, {}, {QStringLiteral("普通收据"), QStringLiteral("收据"), {}, false}, nullptr).ok());
        ASSERT_TRUE(SaveNewStyle(conn(), 0, 0, {}, {QStringLiteral("默认收据"), QStringLiteral("（客户联）"), QStringLiteral("两联"), true}, nullptr).ok());
        ASSERT_TRUE(SaveNewStyle(conn(), 0, 2, {}, {QStringLiteral("退押金条"), {}, {}, false}, nullptr).ok());
    }
    void TearDown() override {
        // The print output and the role outlive the window, so both are reset here. Otherwise the
        // next test would inherit them.
        report::SetPrintTestOutput(QString());
        gRoleName.clear();
        StyleFolder::TearDown();
    }
    static QString Cell(TFrm_PR_PrintCfgList& w, int r, int c) { return w.cxGrid1->cellText(r, c); }
    // Takes a model column, while Cell takes a view column. The model has 序号 in front, so the two
    // are one apart: the file name is Cell column 6 but model column 7, and model column 6 is the
    // default tick.
    static QVariant Model(TFrm_PR_PrintCfgList& w, int r, int modelColumn, int role) {
        GridModel* m = w.cxGrid1->gridModel();
        return m->data(m->indexOfViewRow(r, modelColumn), role);
    }
    // Shows the window and waits for its load job (the list is read at show time).
    static void ShowLoaded(TFrm_PR_PrintCfgList& w) {
        w.show();
        // Waits until no job is running and the window is enabled again. Should that time out, the
        // ASSERT leaves just this helper; the calling test goes on with its failure recorded.
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }));
    }
    static void ClickNode(TFrm_PR_PrintCfgList& w, int type) {
        // The type is also the position of its top-level node. The click goes to the viewport,
        // because visualItemRect gives the rectangle in viewport coordinates.
        const QRect node = w.TreeView1->visualItemRect(w.TreeView1->topLevelItem(type));
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, node.center());
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }));
    }
    // Clicks the button and answers the boxes it shows in turn.
    static QStringList ClickAnswering(QPushButton* b, std::vector<QMessageBox::StandardButton> answers) {
        QStringList texts;
        std::vector<std::unique_ptr<BoxAnswer>> boxes;
        for (size_t i = 0; i < answers.size(); ++i) boxes.push_back(std::make_unique<BoxAnswer>());
        size_t next = 0;
        QTimer chain;
        chain.setInterval(10);
        // The first answer is prepared before the click, since the box may appear while the click
        // is still being handled.
        if (!boxes.empty()) boxes[0]->expect(answers[0]);
        QObject::connect(&chain, &QTimer::timeout, [&] {
            // Once a box has been seen, its text is kept and the next answer is prepared. Doing
            // this one at a time keeps a later answer from being used on an earlier box.
            if (next < boxes.size() && boxes[next]->seen) {
                texts << boxes[next]->text;
                if (++next < boxes.size()) boxes[next]->expect(answers[next]);
            }
        });
        // The timer starts before the click, so that it can go on ticking inside the event loop of
        // a modal box.
        chain.start();
        QTest::mouseClick(b, Qt::LeftButton);
        // The last text is collected on a timer tick, which may come after the click returns. If
        // an expected box never shows, the wait runs out and the list is too short, which the
        // callers' comparisons notice.
        WaitFor([&] { return next == boxes.size(); });
        return texts;
    }
};

TEST_F(StyleListTest, TypesListTheirStylesDefaultFirst) {
    TFrm_PR_PrintCfgList w;
    w.resize(1100, 560);
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 0) << "nothing is read before the window shows";
    ShowLoaded(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("打印配置"));
    ASSERT_EQ(w.TreeView1->topLevelItemCount(), 3);
    EXPECT_EQ(w.TreeView1->topLevelItem(2)->text(0), QStringLiteral("退押金"));
    // The default style was saved second but is listed first, so row 0 shows the file numbered 2.
    ASSERT_EQ(w.cxGrid1->rowCount(), 2);
    EXPECT_EQ(Cell(w, 0, 0), QStringLiteral("默认收据"));
    EXPECT_EQ(Cell(w, 0, 6), QStringLiteral("ss_receipt2.fr3"));
    EXPECT_EQ(Model(w, 0, 6, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Model(w, 1, 6, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QStringList captions;
    for (int c = 0; c <= 7; ++c) captions << w.cxGrid1->gridModel()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"序号", "样式名称", "自定义抬头", "说明", "更新时间", "更新人", "默认", "打印文件名称"}));
    EXPECT_EQ(w.cxGrid1->noDataText(), QStringLiteral("提示：当前没有可显示的数据！"));
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
    // The type nodes carry the tree's pictures: one, and another while selected.
    ASSERT_EQ(w.TreeView1->images().size(), 2);
    for (int t = 0; t < 3; ++t) EXPECT_FALSE(w.TreeView1->topLevelItem(t)->icon(0).isNull()) << t;
    EXPECT_EQ(w.TreeView1->selectedNode(), w.TreeView1->topLevelItem(0));
    EXPECT_FALSE(w.BitBtn1->isEnabled()) << "no designer registered";
    test::SaveShot(&w, QStringLiteral("TFrm_PR_PrintCfgList"));
    ClickNode(w, 2);
    ASSERT_EQ(w.cxGrid1->rowCount(), 1);
    EXPECT_EQ(Cell(w, 0, 6), QStringLiteral("ss_deposit_t1.fr3"));
    // Type 1 has no style from SetUp, so its list is empty, and the second screenshot shows the
    // window in that state.
    ClickNode(w, 1);
    EXPECT_EQ(w.cxGrid1->rowCount(), 0);
    test::SaveShot(&w, QStringLiteral("TFrm_PR_PrintCfgList_empty"));
}

TEST_F(StyleListTest, DeleteAndRestoreAskFirst) {
    TFrm_PR_PrintCfgList w;
    ShowLoaded(w);
    // Row 0 has the focus after loading, and it is the default style with file number 2. The
    // buttons below therefore act on this template.
    const QString templ = path("Print/ss_receipt2.fr3");
    EXPECT_EQ(ClickAnswering(w.BitBtn7, {QMessageBox::No}), QStringList{"是否确定删除？"});
    EXPECT_EQ(w.cxGrid1->rowCount(), 2);
    QFile f(templ);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Gives the template a different content, so that the restore has something to put back. The
    // comparison with the sample's size afterwards shows that it did.
    f.write("changed");
    f.close();
    EXPECT_EQ(ClickAnswering(w.BitBtn9, {QMessageBox::Yes, QMessageBox::Ok}),
              (QStringList{"是否确定恢复默认样式？", "恢复成功！"}));
    EXPECT_EQ(QFileInfo(templ).size(), QFileInfo(path("Print_bak/Sample_Receipt.fr3")).size());
    EXPECT_EQ(ClickAnswering(w.BitBtn7, {QMessageBox::Yes}), QStringList{"是否确定删除？"});
    ASSERT_EQ(w.cxGrid1->rowCount(), 1);
    EXPECT_EQ(Cell(w, 0, 0), QStringLiteral("普通收据"));
    // Deleting removes the template file as well as the row. The catalogue is then read directly,
    // so the result does not rest on the grid alone.
    EXPECT_FALSE(QFileInfo::exists(templ));
    std::vector<PrintCfgRow> rows;
    ASSERT_TRUE(ReadPrintCfgByType(conn(), 0, 0, rows));
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(StyleListTest, RefusalsNameTheOperationAndPreviewNeedsNoRight) {
    gRoleName = QStringLiteral("收银员");
    // Neither an administrator role nor any single right is left, so each button in the table must
    // answer with a refusal.
    gRightDetail.clear();
    QTemporaryDir out;
    // Sends the print job to a PDF in a temporary folder, so no printer is needed.
    report::SetPrintTestOutput(out.filePath(QStringLiteral("preview.pdf")));
    TFrm_PR_PrintCfgList w;
    ShowLoaded(w);
    struct Case {
        QPushButton* button;
        const char* operation;
    } cases[] = {{w.BitBtn5, "【审核】"}, {w.BitBtn7, "【删除】"}, {w.BitBtn2, "【新增】"}, {w.BitBtn4, "【导出】"},
                 {w.BitBtn9, "【修改】"}};
    for (const auto& k : cases) {
        const QStringList texts = ClickAnswering(k.button, {QMessageBox::Ok});
        // Exactly one box must have been read before texts[0] is used. Restoring a style, on
        // BitBtn9, is refused under the name of the modify right.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(k.operation))) << texts[0].toStdString();
    }
    const int jobs = report::PrintTestJobs();
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    // The job count is compared right after the click, without a wait, so the preview has to be
    // done by the time the click returns.
    EXPECT_EQ(report::PrintTestJobs(), jobs + 1) << "the style printed with bill 0";
}

// Right after 新增样式 the new style is the focused row, and 恢复默认样式 acts on it.
TEST_F(StyleListTest, TheAddedStyleIsFocusedAndRestoreActsOnIt) {
    TFrm_PR_PrintCfgList w;
    ShowLoaded(w);
    ASSERT_EQ(w.cxGrid1->rowCount(), 2);
    bool saved = false;
    // The handler is set before the click because the editor opens as a modal window. It types a
    // name and presses the editor's own BitBtn2, which saves; the list window's BitBtn2 is the one
    // that adds a style.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_PR_PrintCfgEdit1*>(m);
        ASSERT_TRUE(e);
        e->Edit1->setText(QStringLiteral("新收据"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        saved = true;
    });
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    // If the modal window is not the editor, the ASSERT in the handler returns early and saved
    // stays false, so this wait fails too.
    ASSERT_TRUE(WaitFor([&] { return saved && NoModal(); }));
    ASSERT_EQ(w.cxGrid1->rowCount(), 3);
    // The new style is not a default and has the highest number, so it is sorted last, at row 2.
    EXPECT_EQ(w.cxGrid1->focusedRow(), 2);
    EXPECT_EQ(Cell(w, 2, 0), QStringLiteral("新收据"));
    EXPECT_EQ(w.cxGrid1->selectedRows(), QVector<int>{2});
    const QString templ = path("Print/ss_receipt3.fr3");
    QFile f(templ);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("changed");
    f.close();
    EXPECT_EQ(ClickAnswering(w.BitBtn9, {QMessageBox::Yes, QMessageBox::Ok}),
              (QStringList{"是否确定恢复默认样式？", "恢复成功！"}));
    EXPECT_EQ(QFileInfo(templ).size(), QFileInfo(path("Print_bak/Sample_Receipt.fr3")).size());
    // Focusing another row by a click moves what the buttons act on.
    QFile g(path("Print/ss_receipt1.fr3"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("changed too");
    g.close();
    // The rows are now 默认收据, 普通收据 and 新收据, with file numbers 2, 1 and 3. Row 1 therefore stands
    // for ss_receipt1.fr3, the file changed just above.
    w.cxGrid1->setFocusedRow(1);
    EXPECT_EQ(ClickAnswering(w.BitBtn9, {QMessageBox::Yes, QMessageBox::Ok}),
              (QStringList{"是否确定恢复默认样式？", "恢复成功！"}));
    EXPECT_EQ(QFileInfo(path("Print/ss_receipt1.fr3")).size(), QFileInfo(path("Print_bak/Sample_Receipt.fr3")).size());
}

}  // namespace
