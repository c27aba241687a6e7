// The charge item editor opened from 收费项目 against the real application
// server: new items of all six kinds (an empty code numbered by the server),
// the checks and repairs, a duplicate code refused, an edit with the kind,
// ratio and multiplier locked, and the code-and-name picker's add button.
#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionFrame>

#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/charging/items/ChargeItemEditors.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/e2e/client/charging/items/ChargeItemE2E.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

// Both categories, the formula and the tier scheme have fixed ids (81, 83, 31, 21), because the
// tests compare them with the boxes' tags and with the saved columns. A changed id has to be
// changed in those expectations too.
const char* kSetup =
    "INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, tablecode, levelcode) VALUES"
    " (81, -1, '能耗', '01', '01'), (83, -1, '物业', '02', '02');"
    "INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES (31, '[单价]*[数量]', 0);"
    "INSERT INTO aa_step(stepid, name, useflag) VALUES (21, '阶梯电价', 0)";

// The colour expected on the locked parts of an edit; the add test uses it the other way round, as
// the colour that free parts must not have.
const QColor kGrey(128, 128, 128);

class ChargeItemEditorE2e : public ChargeItemE2E {
protected:
    // Saves with the button and waits for the dialog to be ready (or gone) again.
    static void save(TFrm_Clt_ChargeitemEdit1& e, QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Ready() is false for a hidden dialog, so a save that closes it needs its own condition;
        // without that the wait would run out after each successful save and close.
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible() || Ready(e); }));
    }
    // No colour group is named, so this is the colour for the state the widget is in now, enabled
    // or disabled, active or not.
    static QColor textOf(QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); }
};

// Adds all six items in one editor session: kinds 0 to 4 are saved with BitBtn1, which clears the
// editor and keeps it open, and kind 5 with BitBtn2, which closes it. The rows are checked in the
// database first and then in the list.
TEST_F(ChargeItemEditorE2e, NewItemsOfAllSixKindsAreSavedWithTheirNumbersAndJoinTheList) {
    ASSERT_EQ(server->exec(kSetup), "");
    open();
    // One node more than the two categories of kSetup. The caption can only be clicked once the
    // tree has its nodes.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 3; }));
    clickNode(QStringLiteral("能耗"));
    // The cycle index to choose for each kind, with the kind as position. The index itself is what
    // gets stored: kind 4 takes cycles[4] = 9 and is expected as "4/9/..." in the query below.
    const int cycles[] = {1, 5, 0, 3, 9, 6};
    withEditor(w->List->SpBtAdd, [&](TFrm_Clt_ChargeitemEdit1& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("收费资料"));
        EXPECT_EQ(e.OpenMode, 0);
        EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("能耗")) << "the selected category";
        // The box shows the category's name and keeps its id in the tag; 81 is the node clicked
        // before the editor was opened.
        EXPECT_EQ(e.Box_Goodstype->tag(), 81);
        EXPECT_EQ(e.Edit4->text(), QStringLiteral("0"));
        EXPECT_EQ(e.Box_ChargeCycle->currentText(), QStringLiteral("月"));
        EXPECT_EQ(e.Edit6->text(), QStringLiteral("1"));
        EXPECT_EQ(e.Edit10->text(), QStringLiteral("1"));
        EXPECT_TRUE(e.Box_ChargeFlag->isEnabled());
        EXPECT_FALSE(e.LB_UpdateLog->isVisible());
        EXPECT_EQ(e.Edit3->placeholderText(), QStringLiteral("收费编号为空，保存新增时系统自动编号"));
        // The whole hint shows: the edit's text area holds it.
        QStyleOptionFrame frame;
        frame.initFrom(e.Edit3);
        const QRect textArea = e.Edit3->style()->subElementRect(QStyle::SE_LineEditContents, &frame, e.Edit3);
        EXPECT_LE(e.Edit3->fontMetrics().horizontalAdvance(e.Edit3->placeholderText()) + 4, textArea.width());
        // Free parts in the window-text colour, also though the dialog was disabled behind the
        // wait window when they were coloured.
        const QColor windowText = e.palette().color(QPalette::Active, QPalette::WindowText);
        // If the normal text colour were this grey, the comparisons below could not tell a free
        // part from a locked one.
        ASSERT_NE(windowText, kGrey);
        for (QWidget* l : std::initializer_list<QWidget*>{e.LB_ChargeFlag, e.LB_Gtrate, e.LB_Dfrate})
            EXPECT_EQ(l->palette().color(QPalette::Active, QPalette::WindowText), windowText) << l->objectName().toStdString();
        for (QWidget* ed : std::initializer_list<QWidget*>{e.Edit6, e.Edit10})
            EXPECT_EQ(ed->palette().color(QPalette::Active, QPalette::Text), windowText) << ed->objectName().toStdString();
        SaveShot(&e, QStringLiteral("chargeitem_editor_add_first_open"));
        EXPECT_EQ(e.Box_ChargeFlag->count(), 6);
        EXPECT_EQ(e.Box_ChargeCycle->count(), 12);
        EXPECT_EQ(e.Box_Chargegt->count(), 2);
        EXPECT_TRUE(e.BitBtn1->isEnabled());
        EXPECT_TRUE(e.BitBtn2->isEnabled());

        // A blank name is refused and nothing is sent.
        TypeText(e.Edit1, QStringLiteral("  "));
        BoxAnswer box;
        // The answer is armed before the click, since the message box may already open while the
        // click is being handled.
        box.expect();
        QTest::mouseClick(e.BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("收费名称不能为空！"));
        EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem"), "0");
        // Both boxes are emptied so that the first pass of the loop starts without the blanks or a
        // code made from them.
        e.Edit1->clear();
        e.Edit2->clear();
        // Key and focus checks depend on the active window, so the loop may not start while the
        // message box still has the activation.
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &e; })) << "back from the box";

        // Each pass enters one item the way a user would, with Enter leading from name to
        // mnemonic, code, price and category. The focus checks on the way make sure that the next
        // text goes into the intended box.
        for (int kind = 0; kind < 6; ++kind) {
            SCOPED_TRACE(kind);
            ASSERT_TRUE(WaitFor([&] { return Ready(e); }));
            e.Edit1->setFocus();
            TypeText(e.Edit1, QStringLiteral("项目") + QString::number(kind));
            QTest::keyClick(e.Edit1, Qt::Key_Return);
            // Enter in the name box fills the mnemonic with the initials of the syllables and
            // keeps the digit: 项目3 becomes XM3.
            EXPECT_EQ(e.Edit2->text(), QStringLiteral("XM") + QString::number(kind)) << "the mnemonic code";
            QTest::keyClick(e.Edit2, Qt::Key_Return);
            QTest::keyClick(e.Edit3, Qt::Key_Return);  // the code stays empty: the server numbers it
            ASSERT_EQ(e.focusWidget(), e.Edit4);
            e.Edit4->selectAll();
            // Kind 2 gets a price that is no number; it is saved as 0, which is why its row below
            // reads 0.0 while the others read 2.5.
            TypeText(e.Edit4, kind == 2 ? QStringLiteral("abc") : QStringLiteral("2.50"));
            QTest::keyClick(e.Edit4, Qt::Key_Return);
            ASSERT_EQ(e.focusWidget(), e.Box_Goodstype);
            // The position in the box is the kind's number and is stored as chargeflag, so the
            // loop counter can be compared with the column directly.
            e.Box_ChargeFlag->setCurrentIndex(kind);
            e.Box_ChargeCycle->setCurrentIndex(cycles[kind]);
            if (kind == 5) {
                // Another category from the drop-down's tree, taken with Enter.
                QTest::keyClick(e.Box_Goodstype, Qt::Key_Down);
                ASSERT_TRUE(e.Box_Goodstype->isPopupOpen());
                QTreeWidgetItem* other = e.TreeView1->findNode([](const QTreeWidgetItem* n) { return n->text(0) == QStringLiteral("物业"); });
                ASSERT_NE(other, nullptr);
                // Selecting the node alone does not take it; the Enter that follows closes the
                // drop-down, sets text and tag, and moves the focus on to the kind.
                e.TreeView1->selectNode(other);
                QTest::keyClick(e.TreeView1, Qt::Key_Return);
                EXPECT_FALSE(e.Box_Goodstype->isPopupOpen());
                EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("物业"));
                EXPECT_EQ(e.Box_Goodstype->tag(), 83);
                EXPECT_EQ(e.focusWidget(), e.Box_ChargeFlag);
                pickOne(e, e.Box_Formula, QStringLiteral("[单价]*[数量]"));
                pickOne(e, e.Box_Steptype, QStringLiteral("阶梯电价"));
                e.Box_Chargegt->setCurrentIndex(1);
                e.Edit6->selectAll();
                TypeText(e.Edit6, QStringLiteral("0.5"));
                e.Edit10->clear();  // no number: 1
                SaveShot(&e, QStringLiteral("chargeitem_editor_add"));
                save(e, e.BitBtn2);
            } else {
                save(e, e.BitBtn1);
                // Cleared for the next item with the same category.
                EXPECT_TRUE(e.Edit1->text().isEmpty());
                // The price is back at its default, so a value left from the item before cannot
                // slip into the next one.
                EXPECT_EQ(e.Edit4->text(), QStringLiteral("0"));
                EXPECT_EQ(e.Box_Goodstype->tag(), 81);
                EXPECT_EQ(e.OpenMode, 0);
            }
        }
        EXPECT_FALSE(e.isVisible());
    });
    // The inner query sorts by id, so the joined text lists the items in the order they were
    // saved. The last part, 5/6/2.5/83, is kind 5 with cycle 6, price 2.5 and the category picked
    // in the drop-down.
    EXPECT_EQ(q("SELECT group_concat(chargeflag || '/' || cycleflag || '/' || price || '/' || chargeitemtypeid, ' ') "
                "FROM (SELECT * FROM aa_chargeitem ORDER BY chargeitemid)"),
              "0/1/2.5/81 1/5/2.5/81 2/0/0.0/81 3/3/2.5/81 4/9/2.5/81 5/6/2.5/83");
    // Formula 31 and tier scheme 21 come from the two pickers, 1 is the chosen index of
    // Box_Chargegt, 0.5 is the typed ratio, and 1.0 is what the emptied multiplier became.
    EXPECT_EQ(q("SELECT calcformulaid || '/' || stepid || '/' || gtflag || '/' || gtrate || '/' || dfrate "
                "FROM aa_chargeitem WHERE chargeflag=5"),
              "31/21/1/0.5/1.0");
    // Counting distinct codes catches repeats as well as gaps: two items with the same number
    // would give 5.
    EXPECT_EQ(q("SELECT count(DISTINCT tablecode) FROM aa_chargeitem WHERE tablecode <> ''"), "6") << "numbered";
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem WHERE startdate='" +
                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "'"),
              "6");
    // The six saved items are in the list as the server returned them.
    MemTable& t = w->List->FDM_Master1;
    // Fatal, because the loop below reads rows 0 to 5. The rows stand in saving order, so the row
    // number is also the kind.
    ASSERT_EQ(t.recordCount(), 6);
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(CellText(t, r, "tablecode").isEmpty());
        EXPECT_EQ(CellText(t, r, "by_chargeitemtype"), r < 5 ? QStringLiteral("能耗") : QStringLiteral("物业"));
        EXPECT_EQ(CellText(t, r, "chargeflag"), QString::number(r));
    }
    EXPECT_EQ(CellText(t, 5, "by_calcformula"), QStringLiteral("[单价]*[数量]"));
    EXPECT_EQ(CellText(t, 5, "by_step"), QStringLiteral("阶梯电价"));
}

TEST_F(ChargeItemEditorE2e, ADuplicateCodeIsRefusedWithTheServersMessageAndTheInputStays) {
    // The doubled quote is SQL escaping; the stored code is SF'1. The apostrophe shows that a
    // typed code reaches the duplicate check and the message unchanged.
    ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, useflag) VALUES"
                           " (401, '物业费', 'SF''1', 2, 0)"),
              "");
    open();
    withEditor(w->List->SpBtAdd, [&](TFrm_Clt_ChargeitemEdit1& e) {
        TypeText(e.Edit1, QStringLiteral("新物业费"));
        TypeText(e.Edit3, QStringLiteral("SF'1"));
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        // Seeing the box is not enough: the dialog must also be idle again before its inputs are
        // read and a second save is started.
        ASSERT_TRUE(WaitFor([&] { return box.seen && Ready(e); }));
        EXPECT_EQ(box.text, QStringLiteral("收费编号【SF'1】已存在，请重新输入！"));
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("新物业费"));
        EXPECT_EQ(e.Edit3->text(), QStringLiteral("SF'1"));
        // Emptied, the code is numbered.
        e.Edit3->clear();
        save(e, e.BitBtn2);
        EXPECT_FALSE(e.isVisible());
    });
    // The seeded item and the one from the second save; the refused attempt left no row behind.
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem"), "2");
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 2);
}

TEST_F(ChargeItemEditorE2e, AnEditLocksTheKindRatioAndMultiplierAndSavesTheChangedFields) {
    // Ratio 0.35 and multiplier 80 differ from the add default of 1, so the checks can tell loaded
    // values from defaults. The old update time serves later as proof that the save renewed it.
    ASSERT_EQ(server->exec(std::string(kSetup) +
                           ";INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price, chargeitemtypeid,"
                           " chargeflag, cycleflag, calcformulaid, stepid, gtflag, gtrate, dfrate, remark, useflag,"
                           " updatetime, updateopid) VALUES (501, '公摊电费', 'GTDF', 'GT01', 0.8, 81, 5, 5, 31, 21, 1,"
                           " 0.35, 80, '楼道', 0, '2020-03-19 12:36:00', 1)"),
              "");
    open();
    // With a single row in the list, the edit button can only open item 501.
    ASSERT_EQ(column("chargeitemid"), "501");
    withEditor(w->List->SpBtEdit, [&](TFrm_Clt_ChargeitemEdit1& e) {
        EXPECT_EQ(e.OpenMode, 1);
        EXPECT_EQ(e.EditId, 501);
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("公摊电费"));
        EXPECT_EQ(e.Box_Goodstype->text(), QStringLiteral("能耗"));
        // The stored numbers come back as captions: chargeflag 5 as 公摊能耗类, cycleflag 5 as 度 and,
        // further down, gtflag 1 as 按面积公摊.
        EXPECT_EQ(e.Box_ChargeFlag->currentText(), QStringLiteral("公摊能耗类"));
        EXPECT_EQ(e.Box_ChargeCycle->currentText(), QStringLiteral("度"));
        EXPECT_EQ(e.Box_Formula->text(), QStringLiteral("[单价]*[数量]"));
        EXPECT_EQ(e.Box_Steptype->tag(), 21);
        EXPECT_EQ(e.Box_Chargegt->currentText(), QStringLiteral("按面积公摊"));
        EXPECT_EQ(e.Edit6->text(), QStringLiteral("0.35"));
        EXPECT_EQ(e.Edit10->text(), QStringLiteral("80"));
        EXPECT_TRUE(e.LB_UpdateLog->isVisible());
        EXPECT_TRUE(e.LB_UpdateLog->text().endsWith(QStringLiteral("最后更新于2020-03-19 12:36:00"))) << e.LB_UpdateLog->text().toStdString();
        // The fixed parts: locked and grey.
        EXPECT_FALSE(e.Box_ChargeFlag->isEnabled());
        // The two edits are read-only, not disabled like the kind box, so they can still take the
        // focus; that is why typing into the ratio is tried below.
        EXPECT_TRUE(e.Edit6->isReadOnly());
        EXPECT_TRUE(e.Edit10->isReadOnly());
        EXPECT_EQ(textOf(e.Edit6, QPalette::Text), kGrey);
        EXPECT_EQ(textOf(e.Edit10, QPalette::Text), kGrey);
        for (QLabel* l : {e.LB_ChargeFlag, e.LB_Gtrate, e.LB_Dfrate}) EXPECT_EQ(textOf(l, QPalette::WindowText), kGrey);
        EXPECT_EQ(e.LB_ChargeFlag->text(), QStringLiteral("收费类型："));
        EXPECT_EQ(e.LB_Gtrate->text(), QStringLiteral("公摊比例："));
        EXPECT_EQ(e.LB_Dfrate->text(), QStringLiteral("电表倍率："));
        SaveShot(&e, QStringLiteral("chargeitem_editor_edit"));
        // Enter skips the locked kind.
        e.Box_Goodstype->setFocus();
        QTest::keyClick(e.Box_Goodstype, Qt::Key_Return);
        EXPECT_EQ(e.focusWidget(), e.Box_ChargeCycle);
        // Typing into the locked ratio changes nothing.
        e.Edit6->setFocus();
        TypeText(e.Edit6, QStringLiteral("9"));
        EXPECT_EQ(e.Edit6->text(), QStringLiteral("0.35"));

        // An update needs its code.
        e.Edit3->clear();
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("收费编号不能为空！"));
        // The refusal puts the focus on the box to be filled, and the code is typed again so that
        // the save at the end can pass.
        EXPECT_EQ(e.focusWidget(), e.Edit3);
        TypeText(e.Edit3, QStringLiteral("GT01"));
        // The category emptied through the drop-down's 清空数据, the price changed.
        e.Box_Goodstype->setFocus();
        QTest::keyClick(e.Box_Goodstype, Qt::Key_Down);
        ASSERT_TRUE(e.Box_Goodstype->isPopupOpen());
        QTest::mouseClick(e.SpBtClear, Qt::LeftButton);
        EXPECT_FALSE(e.Box_Goodstype->isPopupOpen());
        // Tag 0 stands for no category and is saved as NULL, not as the id 0, as the query after
        // the save shows.
        EXPECT_EQ(e.Box_Goodstype->tag(), 0);
        e.Edit4->selectAll();
        TypeText(e.Edit4, QStringLiteral("0.95"));
        save(e, e.BitBtn2);
        EXPECT_FALSE(e.isVisible());
    });
    // Joining NULL with || makes the whole text NULL, so ifnull turns the emptied category into a
    // word that can be compared. Kind, ratio and multiplier must come out as seeded, while the
    // operator is now the one logged in.
    EXPECT_EQ(q("SELECT price || '/' || ifnull(chargeitemtypeid, 'NULL') || '/' || chargeflag || '/' || gtrate || '/' ||"
                " dfrate || '/' || updateopid FROM aa_chargeitem WHERE chargeitemid=501"),
              "0.95/NULL/5/0.35/80.0/" + std::to_string(gOperatorId));
    MemTable& t = w->List->FDM_Master1;
    ASSERT_EQ(t.recordCount(), 1) << "the row rewritten, none added";
    EXPECT_EQ(CellText(t, 0, "price"), QStringLiteral("0.95"));
    EXPECT_EQ(CellText(t, 0, "by_chargeitemtype"), QString());
    // The new time shows that the list row was refreshed after the save and not just patched with
    // the typed price.
    EXPECT_NE(CellText(t, 0, "updatetime"), QStringLiteral("2020-03-19 12:36:00"));

    // Save and new from an edited item: a new item with the add defaults, the first one left alone.
    withEditor(w->List->SpBtEdit, [&](TFrm_Clt_ChargeitemEdit1& e) {
        e.Edit1->selectAll();
        TypeText(e.Edit1, QStringLiteral("新公摊电费"));
        // An empty code is accepted here, unlike in the save before: BitBtn1 turns the input into
        // a new item, and only an update needs a code.
        e.Edit3->clear();
        save(e, e.BitBtn1);
        EXPECT_EQ(e.OpenMode, 0);
        EXPECT_TRUE(e.Box_ChargeFlag->isEnabled()) << "a new item's kind is free again";
        EXPECT_FALSE(e.Edit6->isReadOnly());
        // Both colours are read for the current state, so the label is compared with what the
        // dialog itself uses at this moment.
        EXPECT_EQ(textOf(e.LB_Gtrate, QPalette::WindowText), e.palette().color(QPalette::WindowText));
        EXPECT_FALSE(e.LB_UpdateLog->isVisible());
    });
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem"), "2");
    EXPECT_EQ(q("SELECT name FROM aa_chargeitem WHERE chargeitemid=501"), "公摊电费");
    // The new item takes over the kind and ratio that were on screen, 5 and 0.35, although both
    // were locked while item 501 was being edited.
    EXPECT_EQ(q("SELECT chargeflag || '/' || gtrate FROM aa_chargeitem WHERE name='新公摊电费'"), "5/0.35");
    EXPECT_EQ(t.recordCount(), 2);
}

// Logs in as a staff member with only some of the rights and checks that BitBtn1 still works while
// BitBtn2 is off. The login has to come before open(), so that the window and its editor are
// created under these rights.
TEST_F(ChargeItemEditorE2e, WithTheAddRightAloneSaveAndCloseIsOff) {
    NewStaff s{"op2", "操作员二", "", "pw-2", {"0100702", "0100703"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // loginAs returns a message, and an empty one means that the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("op2"), QStringLiteral("pw-2")), QString());
    open();
    withEditor(w->List->SpBtAdd, [&](TFrm_Clt_ChargeitemEdit1& e) {
        EXPECT_TRUE(e.BitBtn1->isEnabled());
        EXPECT_FALSE(e.BitBtn2->isEnabled());
        TypeText(e.Edit1, QStringLiteral("清洁费"));
        // Enter from the last box goes to the first enabled button.
        e.Edit10->setFocus();
        QTest::keyClick(e.Edit10, Qt::Key_Return);
        EXPECT_EQ(e.focusWidget(), e.BitBtn1);
        // This save leaves the dialog open, and withEditor rejects it afterwards; the row counted
        // below was already stored by then.
        save(e, e.BitBtn1);
    });
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem WHERE name='清洁费'"), "1");
}

// A charge item box with the code-and-name picker, as the receipt windows have it.
class PickerHost : public QWidget {
public:
    // Qt's parent links own everything here: box and panel belong to the host and the frame to the
    // panel, so the raw pointers are never deleted by hand. The panel starts hidden because it is
    // the drop-down's content.
    PickerHost() {
        box = new PopupEdit(this);
        panel = new QFrame(this);
        panel->resize(600, 300);
        panel->hide();
        frame = new TFrm_AA_TwoQuery(panel);
        AttachTwoQuery(frame, box, QStringLiteral("v_aa_chargeitemlist"), QStringLiteral("chargeitemid"));
        resize(300, 60);
    }
    PopupEdit* box = nullptr;
    QFrame* panel = nullptr;
    TFrm_AA_TwoQuery* frame = nullptr;
};

// Opens the picker twice, first without and then with a registered editor, adds an item through
// its add button and picks that item from the same drop-down.
TEST_F(ChargeItemEditorE2e, ThePickersAddButtonOpensTheEditorAndTheNewItemCanBePickedAtOnce) {
    ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price, useflag) VALUES"
                           " (601, '物业费', 'WYF', 'SF01', 2, 0)"),
              "");
    // The registration is shared by the whole process, so it is emptied first; otherwise an editor
    // registered earlier would enable the button too soon. The last line of the test empties it
    // again.
    RegisterTwoQueryAddEditor(TwoQueryEditor::ChargeItem, {});
    PickerHost host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    TFrm_AA_TwoQuery* f = host.frame;
    auto readDone = [f] { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); };
    host.box->setFocus();
    QTest::keyClick(host.box, Qt::Key_F4);
    ASSERT_TRUE(WaitFor(readDone));
    EXPECT_FALSE(f->SpBtAdd->isEnabled()) << "no editor registered yet";
    // The drop-down is closed before the editor is registered, so that the next F4 opens it afresh
    // with the button enabled.
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !host.box->isPopupOpen(); }));

    RegisterChargeItemEditor();
    host.box->setFocus();
    QTest::keyClick(host.box, Qt::Key_F4);
    ASSERT_TRUE(WaitFor(readDone));
    ASSERT_TRUE(f->SpBtAdd->isEnabled());
    // A failed ASSERT inside the handler leaves only the handler. The flag is set as its last
    // step, so the check after the click stops the test if any step before it failed.
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_Clt_ChargeitemEdit1*>(m);
        ASSERT_TRUE(e) << m->metaObject()->className();
        ASSERT_TRUE(WaitFor([&] { return Ready(*e); }));
        EXPECT_EQ(e->OpenMode, 0);
        // The target is the picker's own grid, which is how the saved item gets into the drop-down
        // without another read.
        EXPECT_EQ(e->TargetView, f->cxGrid1);
        EXPECT_EQ(e->Box_Goodstype->tag(), 0) << "no preset category";
        TypeText(e->Edit1, QStringLiteral("停车费"));
        TypeText(e->Edit3, QStringLiteral("TC01"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_TRUE(host.box->isPopupOpen()) << "the drop-down is back to pick from";
    // Stays -1 when no row has the new code in column 0, and the check below then stops the test
    // before the row is used for the double click.
    int row = -1;
    for (int r = 0; r < f->cxGrid1->rowCount(); ++r)
        if (f->cxGrid1->cellText(r, 0) == QStringLiteral("TC01")) row = r;
    ASSERT_GE(row, 0) << "the new item appended without a new read";
    // The cell's rectangle is in the coordinates of the view's viewport, so the double click goes
    // there and not to the grid around it.
    DoubleClickAt(f->cxGrid1->view()->viewport(),
                  f->cxGrid1->view()->visualRect(f->cxGrid1->gridModel()->index(row, 1)).center());
    EXPECT_EQ(host.box->text(), QStringLiteral("停车费")) << "a charge item box takes the picked name";
    RegisterTwoQueryAddEditor(TwoQueryEditor::ChargeItem, {});
}

}  // namespace
