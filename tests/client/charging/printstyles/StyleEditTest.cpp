// The style editor as a user drives it: new and edit, the refusals with the
// focus back on the name, Enter through the fields, Esc; screenshots of both modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/TFrm_PR_PrintCfgEdit1.h"
#include "tests/client/charging/printstyles/StyleFolder.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Every test gets the fixture's own program folder, an emptied catalogue and a started data
// module, so style names and template numbers begin afresh each time.
class StyleEditTest : public StyleFolder {};

// Walks one dialog from a refused save to an accepted one. The refusal must leave the window open
// and usable, because the same instance then takes the name, the remark and the final Return.
TEST_F(StyleEditTest, NewStyleFromTheSampleByKeys) {
    TFrm_PR_PrintCfgEdit1 dlg;
    dlg.OpenMode = 0;
    // This flag, in new mode, leads to the type 收押金, and the combo box is locked to it.
    dlg.StyleFlag2 = 1;
    dlg.show();
    // show() can return before the window is active, so the focus is waited for and not read at
    // once.
    ASSERT_TRUE(WaitFor([&] { return dlg.focusWidget() == dlg.Edit1; }));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印资料"));
    EXPECT_FALSE(dlg.ComboBox1->isEnabled());
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("收押金"));
    EXPECT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("收押金")) << "the title starts as the type's name";
    EXPECT_TRUE(dlg.Edit3->isReadOnly());
    test::SaveShot(&dlg, QStringLiteral("TFrm_PR_PrintCfgEdit1_new"));
    // An empty name is refused and the focus goes back to it.
    BoxAnswer box;
    // Armed before the click, so that the answer is ready when the message box opens.
    box.expect();
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("样式名称不能为空！"));
    EXPECT_TRUE(dlg.isVisible());
    // The apostrophe is deliberate: it would end a text literal early in SQL put together by hand,
    // and the saved row must still carry it unchanged.
    TypeText(dlg.Edit1, QStringLiteral("押金'样式"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Return);
    EXPECT_TRUE(dlg.focusWidget() == dlg.Edit2);
    QTest::keyClick(dlg.Edit2, Qt::Key_Return);
    EXPECT_TRUE(dlg.focusWidget() == dlg.Edit4);
    TypeText(dlg.Edit4, QStringLiteral("说明文字"));
    QTest::keyClick(dlg.Edit4, Qt::Key_Return);
    // Return is sent straight to the read-only file field, which must pass the focus on to the
    // save button.
    QTest::keyClick(dlg.Edit3, Qt::Key_Return);
    EXPECT_TRUE(dlg.focusWidget() == dlg.BitBtn2);
    QTest::keyClick(dlg.BitBtn2, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    ASSERT_TRUE(dlg.SavedRow);
    EXPECT_EQ(dlg.SavedRow->stylename, QStringLiteral("押金'样式"));
    // The catalogue was emptied, so the first style of this type gets the number 1 in its file
    // name.
    EXPECT_EQ(dlg.SavedRow->printFile, QStringLiteral("ss_deposit_s1.fr3"));
    EXPECT_EQ(dlg.SavedRow->remark, QStringLiteral("说明文字"));
    EXPECT_TRUE(TemplateExists(dlg.SavedRow->printFile));
}

// Two stored styles of one type are needed: the second is opened for editing and then given the
// name of the first.
TEST_F(StyleEditTest, EditShowsTheRowAndRefusesANameOfItsType) {
    PrintCfgRow other;
    other.stylename = QStringLiteral("已有");
    other.defaultName = QStringLiteral("收据");
    other.mydefineName = other.remark = QStringLiteral("");
    other.printFile = QStringLiteral("ss_receipt1.fr3");
    other.curno = 1;
    ASSERT_TRUE(InsertPrintCfg(conn(), other));
    // The copy keeps defaultName, so both rows are of the type 收据 and their names can collide.
    PrintCfgRow row = other;
    row.stylename = QStringLiteral("我的收据");
    row.mydefineName = QStringLiteral("（客户联）");
    row.remark = QStringLiteral("两联");
    row.printFile = QStringLiteral("ss_receipt2.fr3");
    row.curno = 2;
    row.defaultStyle = true;
    ASSERT_TRUE(InsertPrintCfg(conn(), row));
    TFrm_PR_PrintCfgEdit1 dlg;
    dlg.OpenMode = 1;
    // The dialog gets a pointer to the test's own row. The row is declared before the dialog and
    // so outlives it.
    dlg.EditRow = &row;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.focusWidget() == dlg.Edit1; }));
    EXPECT_EQ(dlg.Edit1->text(), row.stylename);
    EXPECT_EQ(dlg.Edit2->text(), row.mydefineName);
    EXPECT_EQ(dlg.Edit3->text(), QStringLiteral("ss_receipt2.fr3"));
    EXPECT_EQ(dlg.Edit4->text(), QStringLiteral("两联"));
    EXPECT_TRUE(dlg.CheckBox1->isChecked());
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("收据"));
    test::SaveShot(&dlg, QStringLiteral("TFrm_PR_PrintCfgEdit1_edit"));
    // Typing has to replace the loaded name. Without the selection the new text would join the old
    // one and would not match the other row.
    dlg.Edit1->selectAll();
    TypeText(dlg.Edit1, QStringLiteral("已有"));
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("样式名称重复！"));
    EXPECT_TRUE(dlg.focusWidget() == dlg.Edit1);
    // A refused save must leave the caller's row as it was.
    EXPECT_EQ(row.stylename, QStringLiteral("我的收据"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    // SavedRow tells the caller whether anything was saved: it is filled after the accepted save
    // in the test above and stays empty after Esc.
    EXPECT_FALSE(dlg.SavedRow);
}

}  // namespace
