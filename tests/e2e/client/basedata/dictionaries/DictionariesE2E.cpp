// The nine dictionaries against the real application server, used through
// the window as a clerk uses it: a kind clicked in the tree, entries added,
// changed and deleted, charge formulas composed in the formula editor.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/dictionaries/AA_BaseList.h"
#include "client/basedata/dictionaries/DictionaryKinds.h"
#include "client/basedata/dictionaries/FormulaEditorHook.h"
#include "client/charging/formula/Clt_CalcformulaEdit1.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/e2e/client/basedata/dictionaries/DictionariesE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// Wraps the shared helpers so that a false result becomes a test failure. An ASSERT in these void
// methods leaves only the method itself; the calling test goes on with its next line.
class DictionariesE2e : public LoggedInServerTest {
protected:
    static bool idle(QWidget* w) { return Idle(w); }
    void openWindow(TFrm_AA_BaseList& w) {
        w.show();
        // The window loads its data after show(). A test may click only once the master data set
        // is open and no job is running.
        ASSERT_TRUE(WaitFor([&] { return w.List->FDM_Master1.isOpen() && idle(&w); }));
    }
    static void chooseKind(TFrm_AA_BaseList& w, const QString& kind) { ASSERT_TRUE(ChooseKind(w, kind)); }
    static QStringList names(TFrm_AA_BaseList& w) { return EntryNames(w); }
    // Returns null after recording the failure, so callers still have to stop themselves before
    // they use the pointer.
    static TFrm_AA_BaseEdit1* readyEditor(QWidget* m) {
        TFrm_AA_BaseEdit1* e = ReadyEditor(m);
        EXPECT_NE(e, nullptr);
        return e;
    }
    static void addEntry(TFrm_AA_BaseList& w, const QString& name, bool isDefault = false) {
        ASSERT_TRUE(AddEntry(w, name, isDefault));
    }
    // Counts the entries of one kind straight in the database. Quotes in the name are doubled for
    // the SQL literal, so 收款方式'甲 is searched as 收款方式''甲.
    std::string count(const DictionaryKind& k, const QString& name) {
        std::string sql = "SELECT count(*) FROM " + k.tableName.toStdString() + " WHERE name='" +
                          QString(name).replace(u'\'', QStringLiteral("''")).toStdString() + "'";
        // Kinds can share a table, as 收据备注 and 收据说明 share aa_remark. The condition then keeps the
        // count to the kind asked for.
        if (!k.kindCondition.isEmpty()) sql += " AND " + k.kindCondition.toStdString();
        return server->scalar(sql);
    }
};

// Adds an entry to each kind by typing its name, then looks at the two rules of the lists: kinds
// in one table stay apart, and default entries come last.
TEST_F(DictionariesE2e, EveryKindListsAddsAndKeepsItsEntriesApart) {
    TFrm_AA_BaseList w;
    openWindow(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统字典"));
    QStringList kinds;
    for (QTreeWidgetItem* n : w.TreeView1->allNodes()) kinds << n->text(0);
    // One joined string checks the names, their order and their number together.
    EXPECT_EQ(kinds.join(u','), QStringLiteral("物业状态,阶梯名称,收费公式,收款方式,收费区间,收据备注,收据说明,常用短信,打印通道"));
    EXPECT_EQ(w.KindName, QStringLiteral("物业状态"));
    SaveShot(&w, QStringLiteral("dictionary_list_status"));

    for (const DictionaryKind& k : DictionaryKinds()) {
        // The editor's name box is read-only for formulas, so typing a name as below can't work
        // for this kind.
        if (k.tableName == QLatin1String(kFormulaTable)) continue;  // composed in the formula editor, below
        SCOPED_TRACE(k.kindName.toStdString());
        chooseKind(w, k.kindName);
        // The quote in the name has to survive the whole way to the server and back; a statement
        // built without escaping would break on it.
        const QString name = k.kindName + QStringLiteral("'甲");
        addEntry(w, name);
        EXPECT_TRUE(names(w).contains(name));
        EXPECT_EQ(count(k, name), "1");
    }
    // A remark and a note of the same name are two entries of one table.
    chooseKind(w, QStringLiteral("收据备注"));
    addEntry(w, QStringLiteral("同名"));
    chooseKind(w, QStringLiteral("收据说明"));
    addEntry(w, QStringLiteral("同名"));
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_remark WHERE name='同名'"), "2");
    EXPECT_EQ(names(w).count(QStringLiteral("同名")), 1) << "the notes list only notes";
    // Non-default entries first, then by name.
    chooseKind(w, QStringLiteral("收款方式"));
    addEntry(w, QStringLiteral("甲默认"), true);
    addEntry(w, QStringLiteral("乙"));
    // Leaves the kind and returns to it, so the order checked below is that of a list chosen
    // afresh and not of one to which entries were just added.
    chooseKind(w, QStringLiteral("收费区间"));
    chooseKind(w, QStringLiteral("收款方式"));
    const QStringList ordered = names(w);
    // The defaults last (the new one and 现金 of a new account set), by name in pinyin order.
    EXPECT_EQ(ordered.mid(ordered.size() - 2), (QStringList{QStringLiteral("甲默认"), QStringLiteral("现金")}));
}

// Stays in one editor throughout: a rename to a taken name is refused, then the old name is
// restored and only the default box is changed.
TEST_F(DictionariesE2e, EditingOnlyTheDefaultBoxAndADuplicateName) {
    TFrm_AA_BaseList w;
    openWindow(w);
    chooseKind(w, QStringLiteral("收款方式"));
    addEntry(w, QStringLiteral("刷卡"));
    addEntry(w, QStringLiteral("汇款"));
    DataGrid* g = w.List->cxGrid1;
    // The row is looked up by name because the list is sorted. A missing name gives -1, which the
    // next line catches.
    const int row = static_cast<int>(names(w).indexOf(QStringLiteral("刷卡")));
    ASSERT_GE(row, 0);
    bool done = false;
    BoxAnswer box;
    OnNextModal([&](QWidget* m) {
        TFrm_AA_BaseEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("方式"));
        EXPECT_EQ(e->Label4->text(), QStringLiteral("方式："));
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("刷卡"));
        // addEntry passed no code, so this one was made from the name.
        EXPECT_EQ(e->Edit2->text(), QStringLiteral("SK"));
        SaveShot(e, QStringLiteral("dictionary_editor_plain"));
        // A name another entry has: the server's refusal, the input kept.
        e->Edit1->selectAll();
        TypeText(e->Edit1, QStringLiteral("汇款"));
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        // Seeing the box is not enough: the editor must also have finished its request before it
        // is typed into again.
        ASSERT_TRUE(WaitFor([&] { return box.seen && idle(e); }));
        // An update names no caption: the server words the duplicate itself.
        EXPECT_EQ(box.text, QStringLiteral("数据【汇款】已存在，请重新输入！"));
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("汇款"));
        // Back to the old name and the default box alone.
        e->Edit1->selectAll();
        // Saving under its own name again must not count as a duplicate of itself.
        TypeText(e->Edit1, QStringLiteral("刷卡"));
        e->CheckBox2->setChecked(true);
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    DoubleClickAt(g->view()->viewport(), g->view()->visualRect(g->gridModel()->index(row, 1)).center());
    // A failed ASSERT in the handler ends only the handler. The flag is set on its last line, so
    // this stops the test if any step inside was cut short.
    ASSERT_TRUE(done);
    EXPECT_EQ(server->scalar("SELECT defaultflag FROM aa_chargetype WHERE name='刷卡'"), "1");
    // Still one 汇款: the refused rename left the database as it was.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_chargetype WHERE name='汇款'"), "1");
}

TEST_F(DictionariesE2e, FormulasAreComposedInTheFormulaEditor) {
    SetFormulaEditorHook(EditFormulaText);  // as the program's wiring does
    TFrm_AA_BaseList w;
    openWindow(w);
    chooseKind(w, QStringLiteral("收费公式"));
    // Six characters, then 22 times two, then one: 6 + 44 + 1 = 51, just one more than the
    // server's limit of 50.
    const QString longFormula = QStringLiteral("面积*单价+") + QString(QStringLiteral("1+")).repeated(22) + u'1';
    ASSERT_GT(longFormula.size(), 50);
    bool done = false;
    BoxAnswer box;
    // This handler serves the dictionary editor. The formula editor opens on top of it, so its own
    // handlers are set from inside, one before each click that opens it.
    OnNextModal([&](QWidget* m) {
        TFrm_AA_BaseEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->Edit1->isReadOnly());
        EXPECT_TRUE(e->SpeedButton3->isVisible());
        EXPECT_EQ(e->Edit1->placeholderText(), QStringLiteral("点击编辑收费公式"));
        EXPECT_EQ(e->windowTitle(), QStringLiteral("公式"));
        SaveShot(e, QStringLiteral("dictionary_editor_formula"));
        // An empty formula: the message begins with the kind's caption.
        box.expect();
        QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("公式不能为空，请重新输入！"));

        // Composed with the editor's buttons, then too long for the server.
        bool composed = false;
        OnNextModal([&](QWidget* f) {
            auto* fe = qobject_cast<TFrm_Clt_CalcformulaEdit1*>(f);
            ASSERT_TRUE(fe);
            SaveShot(fe, QStringLiteral("formula_editor"));
            fe->RichEdit1->setPlainText(longFormula);
            QTest::mouseClick(fe->BitBtn1, Qt::LeftButton);
            composed = true;
        });
        QTest::mouseClick(e->SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(composed);
        // All 51 characters arrive, so the editor itself doesn't cut the text. It is the server
        // that refuses the length on the save below.
        EXPECT_EQ(e->Edit1->text(), longFormula) << "the editor's text goes in whole";
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen && idle(e); }));
        EXPECT_EQ(box.text, QStringLiteral("字段【name】内容太长（最多50个字符），请重新输入！"));
        EXPECT_EQ(e->Edit1->text(), longFormula);

        // A short one, through the buttons of the formula editor.
        OnNextModal([&](QWidget* f) {
            auto* fe = qobject_cast<TFrm_Clt_CalcformulaEdit1*>(f);
            ASSERT_TRUE(fe);
            // Emptied first, so the formula consists of exactly what the three buttons insert.
            fe->RichEdit1->clear();
            QTest::mouseClick(fe->SpeedButton19, Qt::LeftButton);  // 面积
            QTest::mouseClick(fe->SpeedButton24, Qt::LeftButton);  // *
            QTest::mouseClick(fe->SpeedButton9, Qt::LeftButton);   // 单价
            QTest::mouseClick(fe->BitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(e->SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("面积*单价"));
        EXPECT_EQ(e->Edit2->text(), MakeNameCode(QStringLiteral("面积*单价"))) << "the code made from the old formula follows";
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        // The editor closing is the sign that the save succeeded; both refusals above left it
        // open.
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(w.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_calcformula WHERE name='面积*单价'"), "1");
    EXPECT_TRUE(names(w).contains(QStringLiteral("面积*单价")));
    SaveShot(&w, QStringLiteral("dictionary_list_formula"));
}

// Deletes three selected entries at once and shows that the refusal of one doesn't hold back the
// other two.
TEST_F(DictionariesE2e, DeletingThreeTierNamesOfWhichTheSecondIsUsedByAChargeItem) {
    // Inserted by SQL to get the keys back; the charge item below needs the key of 二档.
    const int64_t a = server->insert("INSERT INTO aa_step(name, namecode, defaultflag, useflag) VALUES('一档', 'YD', 0, 0)");
    const int64_t b = server->insert("INSERT INTO aa_step(name, namecode, defaultflag, useflag) VALUES('二档', 'ED', 0, 0)");
    const int64_t c = server->insert("INSERT INTO aa_step(name, namecode, defaultflag, useflag) VALUES('三档', 'SD', 0, 0)");
    ASSERT_TRUE(a > 0 && b > 0 && c > 0);
    {
        MemTable t;
        HttpClient http;
        // The values follow the order of the field list, so the key b lands in stepid and ties 水费
        // to the second tier alone.
        ASSERT_EQ(InsertData(0, t, http, QStringLiteral("aa_chargeitem"), QStringLiteral("name,namecode,tablecode,stepid,useflag"),
                             QStringLiteral("'水费','SF','S01',") + QString::number(b) + QStringLiteral(",0"),
                             QStringLiteral("tablecode='S01'"), QStringLiteral("收费编号"), QStringLiteral("chargeitemid"), 0, 0, 0,
                             QStringLiteral("aa_chargeitem")),
                  QString());
    }
    TFrm_AA_BaseList w;
    openWindow(w);
    chooseKind(w, QStringLiteral("阶梯名称"));
    const QStringList shown = names(w);
    std::vector<int> rows;
    // The list has its own order, which need not be that of the inserts. Each row number is
    // therefore looked up by name, with -1 for a name not shown.
    for (const char* n : {"一档", "二档", "三档"}) rows.push_back(static_cast<int>(shown.indexOf(QString::fromUtf8(n))));
    for (int r : rows) {
        ASSERT_GE(r, 0);
        // Each call adds its row to the selection, so all three are selected when the delete
        // button is pressed.
        w.List->cxGrid1->selectRow(r);
    }
    BoxAnswer question;
    question.expect(QMessageBox::Yes);
    QTest::mouseClick(w.List->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
    QString memo;
    // The click returns once the question is answered, and the deletion goes on in the background.
    // The result window comes up while WaitFor below runs the event loop, so setting the handler
    // here is early enough.
    OnNextModal([&](QWidget* m) {
        auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
        ASSERT_TRUE(info);
        memo = info->Memo1->toPlainText();
        QTest::keyClick(info, Qt::Key_Escape);
    });
    // A filled memo means the result window was shown. Waiting for idle as well gives the list
    // time to be read again before its names are compared.
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && idle(&w); }));
    // The memo counts rows from 1 and by their place before the deletion: if 二档 stood in row 0, it
    // reads 序号1.
    EXPECT_EQ(memo, QStringLiteral("序号") + QString::number(rows[1] + 1) + QStringLiteral("：该阶梯方案已被收费项目使用，不能删除！\n"));
    EXPECT_EQ(names(w), QStringList{QStringLiteral("二档")});
    // The database agrees with the list: only the tier in use is left.
    EXPECT_EQ(server->scalar("SELECT group_concat(name) FROM aa_step"), "二档");
}

TEST_F(DictionariesE2e, AnAuditRightIsNoExportRight) {
    NewStaff s{"op2", "操作员二", "", "pw-2", {"0100102", "0100106"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // The login comes before the window is built, so the window works under this operator's rights
    // from the start.
    ASSERT_EQ(server->loginAs(QStringLiteral("op2"), QStringLiteral("pw-2")), QString());
    TFrm_AA_BaseList w;
    openWindow(w);
    BoxAnswer box;
    box.expect();
    // The text is compared right after the trigger without a wait, because the refusal is shown
    // before trigger() returns.
    w.List->N8->trigger();
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【导出】权限！"));
    box.expect();
    QTest::mouseClick(w.List->SpBtEdit, Qt::LeftButton);
    // The same box object is armed again for the second refusal. Only the ending is compared,
    // since it names the right that is lacking.
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("【修改】权限！")));
}

}  // namespace
