// The charge item of a receipt line picked as a cashier picks it against the
// real server: the ▼ of the 收费编号 cell after an owner was picked in
// 门牌号 (both pickers share one picker frame); a shared-energy item taken
// through that cell and through F2, which starts at its base amount; Escape
// on a line just added.
#include <gtest/gtest.h>

#include "client/charging/batchpicker/Clt_GoodsSel1.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

class LinePickersE2E : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure()) return;
        // A shared-energy item: 公摊比例 0.25, 单价 4.
        ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, "
                               "gtrate, dfrate, useflag) VALUES (68, '公摊电费', 'E68', 4, 5, 9, 0.25, 1, 0)"),
                  "");
    }
    // The codes of the picker's rows a user can see: the list shown, and each
    // row inside its viewport.
    static QStringList VisibleCodes(TFrm_AA_TwoQuery* q) {
        QStringList out;
        DataGrid* g = q->cxGrid1;
        if (!g->isVisible() || g->view()->viewport()->visibleRegion().isEmpty()) return out;
        const QRect port = g->view()->viewport()->rect();
        for (int r = 0; r < g->rowCount(); ++r) {
            const QRect cell = g->view()->visualRect(g->gridModel()->indexOfViewRow(r, 1));
            if (cell.isValid() && port.intersects(cell)) out << g->cellText(r, 0);
        }
        return out;
    }
};

TEST_F(LinePickersE2E, AfterAnOwnerPickTheCellsItemPickerListsTheItemsAndPicksOne) {
    TFrm_AA_ModalAdd1 w;
    w.resize(1100, 700);
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    // Down, the owner's row, as in 门牌号; three times, as a cashier goes from owner to owner.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pickHouse(f, 53);
        ASSERT_EQ(f.FDM_Detail1.recordCount(), 2) << "his two fixed items";
        QApplication::setActiveWindow(&w);
        AddLineAndDropItemPicker(f);
        TFrm_AA_TwoQuery* q = f.Frm_AA_TwoQuery1;
        EXPECT_TRUE(q->isVisible()) << "the picker frame is inside the cell's drop-down";
        EXPECT_TRUE(q->window() != &w && q->window()->isVisible());
        EXPECT_EQ(VisibleCodes(q), (QStringList{"PF02", "PF01", "PF03", "E64", "E65", "E66", "E68"}));
        if (round == 0) SaveShot(q->window(), QStringLiteral("ModalAdd1_line_item_picker_after_owner"));
        PickCode(q, QStringLiteral("E66"));
        ASSERT_TRUE(WaitFor([&] { return !f.cxGrid2->popupVisible(); }));
        ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
        EXPECT_EQ(Cell(f, 2, "by_chargeitemname"), QStringLiteral("入口垃圾费"));
        EXPECT_EQ(Cell(f, 2, "amt"), QStringLiteral("5.00"));
        f.cxGrid2->finishEditing();
    }
    // And the owner picker still opens with its own rows afterwards.
    pickHouse(f, 53, QStringLiteral("ModalAdd1_house_picker_after_line_pick"));
    EXPECT_EQ(f.FDM_Detail1.recordCount(), 2);
}

TEST_F(LinePickersE2E, ASharedEnergyItemStartsAtItsBaseAmountThroughTheCellAndThroughF2) {
    loginCashier();  // saves without the audit question
    TFrm_AA_ModalAdd1 w;
    w.resize(1100, 700);
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    // The owner's two items come to 6 (3 months at 2; the water reading unchanged).
    pickHouse(f, 53);
    QApplication::setActiveWindow(&w);
    // Through the cell: 1 × 4 at 0.25.
    AddLineAndDropItemPicker(f);
    PickCode(f.Frm_AA_TwoQuery1, QStringLiteral("E68"));
    ASSERT_TRUE(WaitFor([&] { return !f.cxGrid2->popupVisible() && f.FDM_Detail1.recordCount() == 3; }));
    EXPECT_EQ(Cell(f, 2, "by_chargeitemname"), QStringLiteral("公摊电费"));
    EXPECT_EQ(Cell(f, 2, "amt"), QStringLiteral("1.00"));
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("7"));
    f.cxGrid2->finishEditing();
    // The quantity typed: the base follows it, the rate once.
    ASSERT_TRUE(f.cxGrid2->editCell(2, f.cxGrid2->columnOfField(QStringLiteral("qty"))));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("250"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Cell(f, 2, "amt") == QStringLiteral("250.00"); })) << Cell(f, 2, "amt").toStdString();
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("256"));
    f.cxGrid2->finishEditing();

    // Through F2, which takes only items not yet among the lines: the cell's line goes first,
    // and the item's price is 8 now.
    ASSERT_EQ(server->exec("UPDATE aa_chargeitem SET price=8 WHERE chargeitemid=68"), "");
    ASSERT_TRUE(f.FDM_Detail1.moveTo(2));
    BoxAnswer yes;
    yes.expect(QMessageBox::Yes);
    QTest::mouseClick(f.SpBtDelete, Qt::LeftButton);
    EXPECT_TRUE(yes.seen);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
    bool picked = false;
    OnNextModal([&picked](QWidget* m) {
        auto* sel = qobject_cast<TFrm_Clt_GoodsSel1*>(m);
        if (!sel) return;
        picked = true;
        ASSERT_TRUE(WaitFor([&] { return sel->isEnabled() && RunningJobCount(sel) == 0 && sel->List->FDM_Master1.isOpen(); }));
        DataGrid* g = sel->List->cxGrid1;
        for (int r : g->selectedRows())
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                              g->view()->visualRect(g->gridModel()->index(r, 0)).center());
        const int src = sel->List->FDM_Master1.findRow({"chargeitemid"}, {Value{int64_t(68)}});
        ASSERT_GE(src, 0);
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                          g->view()->visualRect(g->gridModel()->index(g->viewRowOfSource(src), 0)).center());
        QTest::mouseClick(sel->ToolButton1, Qt::LeftButton);
    });
    QApplication::setActiveWindow(&w);
    f.cxGrid2->view()->setFocus();
    QTest::keyClick(f.cxGrid2->view(), Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return picked && NoModal(); }));
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
    EXPECT_EQ(Cell(f, 2, "by_chargeitemname"), QStringLiteral("公摊电费"));
    EXPECT_EQ(Cell(f, 2, "amt"), QStringLiteral("2.00")) << "1 × 8 at 0.25";
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("8"));
    SaveShot(&w, QStringLiteral("ModalAdd1_shared_energy_line"));

    // Saved as shown.
    f.Edit15->setText(QStringLiteral("8"));
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "saved and cleared";
    const std::string id = scalar("SELECT MAX(saleid) FROM ss_sale");
    EXPECT_EQ(scalar("SELECT amt FROM ss_saledetail WHERE saleid=" + id + " AND chargeitemid=68"), "2.0");
}

}  // namespace

namespace {

// Escape on a line just added and not yet filled takes the line away again,
// from its cell's editor or from the grid; a line that holds anything stays
// with its values.
TEST_F(LinePickersE2E, EscapeTakesAnUntouchedNewLineAwayAndKeepsAFilledOne) {
    TFrm_AA_ModalAdd1 w;
    w.resize(1100, 700);
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    pickHouse(f, 53);
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
    // From the editor of its first cell.
    QTest::mouseClick(f.SpBtAdd, Qt::LeftButton);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && f.cxGrid2->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return f.FDM_Detail1.recordCount() == 2; }));
    EXPECT_TRUE(w.isVisible()) << "the window stays";
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("6"));
    // From the grid, its editor closed first.
    QTest::mouseClick(f.SpBtAdd, Qt::LeftButton);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
    f.cxGrid2->finishEditing();
    QTest::keyClick(f.cxGrid2->view(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return f.FDM_Detail1.recordCount() == 2; }));
    EXPECT_TRUE(w.isVisible());
    // A new line whose quantity was typed stays as it is.
    QTest::mouseClick(f.SpBtAdd, Qt::LeftButton);
    f.cxGrid2->finishEditing();
    ASSERT_TRUE(f.cxGrid2->editCell(2, f.cxGrid2->columnOfField(QStringLiteral("qty"))));
    editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_Return);
    f.cxGrid2->finishEditing();
    ASSERT_TRUE(f.cxGrid2->editCell(2, f.cxGrid2->columnOfField(QStringLiteral("price"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::qWait(50);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
    EXPECT_EQ(Cell(f, 2, "qty"), QStringLiteral("3"));
    EXPECT_EQ(Cell(f, 2, "price"), QStringLiteral("0.00"));
}

}  // namespace
