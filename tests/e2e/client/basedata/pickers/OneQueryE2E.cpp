// The one-column picker as the editors and the receipt entry hold it: a host
// window with read-only popup edits sharing one frame, and a lines grid whose
// cell drops down a second one, against the real application server.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/basedata/areas/Clt_DepartmentEdit1.h"
#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// A host as the editors build one: two popup edits dropping down one frame in
// a hidden panel, and a lines grid whose payment cell drops down another.
class PickerHost : public QWidget {
public:
    // Both boxes drop down the same picker, so what it lists and where a pick goes depend on the
    // box that opened it last. The grid cell gets a picker of its own, which writes to a table row
    // instead of a box.
    PickerHost() {
        auto* lay = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        Box_SKFS = new PopupEdit(this);
        Box_SKFS->setObjectName(QStringLiteral("Box_SKFS"));
        Box_Department = new PopupEdit(this);
        Box_Department->setObjectName(QStringLiteral("Box_Department"));
        form->addRow(QStringLiteral("收款方式："), Box_SKFS);
        form->addRow(QStringLiteral("所属小区："), Box_Department);
        lay->addLayout(form);

        PL_OneQuery = new QFrame(this);
        PL_OneQuery->resize(300, 260);
        PL_OneQuery->hide();
        // The picker is built inside the hidden frame, and it is the frame that drops down; the
        // tests reach its controls through this pointer.
        Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
        // Each box brings its own table and key column. A pick puts the name in the box's text and
        // the key value in its tag.
        AttachOneQuery(Frm_AA_OneQuery1, Box_SKFS, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"));
        AttachOneQuery(Frm_AA_OneQuery1, Box_Department, QStringLiteral("aa_department"), QStringLiteral("departmentid"));

        // `chargetypeid` gets no grid column, yet a pick has to write it together with the visible
        // `by_chargetype`; the grid test reads both fields back.
        FDM_Detail1.addField("chargetypeid", FieldType::Int32);
        FDM_Detail1.addField("by_chargetype", FieldType::WideString, 50);
        FDM_Detail1.addField("remark", FieldType::WideString, 50);
        FDM_Detail1.open();
        FDM_Detail1.append();
        FDM_Detail1.field("remark").setString("第一行");
        FDM_Detail1.post();
        // Merging turns the appended row into an unchanged one. The grid test relies on that when
        // it expects RowState::Unchanged during an edit that has not been posted.
        FDM_Detail1.mergeChangeLog();
        cxGrid2 = new DataGrid(this);
        model_ = new MemTableModel(&FDM_Detail1, this);
        cxGrid2->setSourceModel(model_);
        GridColumnSpec pay;
        pay.field = QStringLiteral("by_chargetype");
        pay.caption = QStringLiteral("收款方式");
        pay.editor = EditorKind::Popup;
        pay.popupIndex = 0;
        GridColumnSpec remark;
        // This second column gives the focus somewhere to go: after a pick in column 0 the grid
        // test expects focusedColumn() to be 1.
        remark.field = QStringLiteral("remark");
        remark.caption = QStringLiteral("备注");
        cxGrid2->setColumns({pay, remark});
        cxGrid2->setEditable(true);
        lay->addWidget(cxGrid2, 1);
        PL_OneQuery2 = new QFrame(this);
        PL_OneQuery2->resize(300, 260);
        PL_OneQuery2->hide();
        Frm_AA_OneQuery2 = new TFrm_AA_OneQuery(PL_OneQuery2);
        AttachOneQueryToColumn(Frm_AA_OneQuery2, cxGrid2, 0, QStringLiteral("by_chargetype"),
                               QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"));
        resize(460, 320);
    }
    // The table is a plain member, so it is destroyed right after this body, while the grid and
    // the model are Qt children and live until the base class destructor. Detaching first keeps
    // the model from reaching a table that is gone.
    ~PickerHost() override { model_->detach(); }

    PopupEdit* Box_SKFS = nullptr;
    PopupEdit* Box_Department = nullptr;
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;
    MemTable FDM_Detail1;
    DataGrid* cxGrid2 = nullptr;
    QFrame* PL_OneQuery2 = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery2 = nullptr;

private:
    // Owned by the host through its Qt parent; the pointer is kept only so that the destructor can
    // detach the model.
    MemTableModel* model_ = nullptr;
};

// An idle picker that has never read also has no job running, so the open table is what proves
// that a list arrived. On a later read the table may still be open from before, and then the first
// two checks decide. That works after F4 because Reading() is already true when the key press
// returns.
bool ReadDone(TFrm_AA_OneQuery* f) { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); }

// Reads column 0, the name, from top to bottom of the grid, so comparing the result checks the
// order of the entries as well as which ones are there. Column 1 holds the mnemonic code.
QStringList Names(TFrm_AA_OneQuery* f) {
    QStringList out;
    for (int r = 0; r < f->cxGrid1->rowCount(); ++r) out << f->cxGrid1->cellText(r, 0);
    return out;
}

// Gives -1 for a name that is not listed. The grid test passes the result straight on to
// DoubleClickRow, so there the name must be in the list.
int RowOf(TFrm_AA_OneQuery* f, const QString& name) { return static_cast<int>(Names(f).indexOf(name)); }

// visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
// itself. Nothing here scrolls, so the row must already be in sight.
void DoubleClickRow(DataGrid* g, int viewRow) {
    const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
    DoubleClickAt(g->view()->viewport(), r.center());
}

// Runs each test with a newly built host on top of a logged-in session. The helpers `open` and
// `search` only drive and wait for the picker shared by the two boxes; the grid cell's picker
// needs its own steps.
class OneQueryE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        // The login comes first because the picker reads from the server. The window must then be
        // exposed before a test sends it focus and keys.
        LoggedInServerTest::SetUp();
        host = std::make_unique<PickerHost>();
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        // The widgets go before the base class takes its part down, so no picker outlives the
        // session it reads through. A null host, after a failed set-up, is fine for reset().
        host.reset();
        LoggedInServerTest::TearDown();
    }
    // Opens the box's drop-down with F4 and waits for the list.
    void open(PopupEdit* box) {
        // F4 goes to the box, so it takes the focus first. A failed ASSERT in this helper only
        // leaves the helper; the calling test goes on.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        ASSERT_TRUE(box->isPopupOpen());
        ASSERT_TRUE(WaitFor([&] { return ReadDone(host->Frm_AA_OneQuery1); }));
    }
    // Types into the search box and presses Enter; waits for the new list.
    void search(const QString& text) {
        TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
        // Typing adds to what is there, so the old text is cleared first. With an empty `text`
        // nothing is typed and Enter searches for nothing, which brings the whole list back.
        f->Edit1->clear();
        TypeText(f->Edit1, text);
        QTest::keyClick(f->Edit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    }
    int64_t insert(const std::string& table, const std::string& name, const std::string& code, int useflag) {
        // The values are pasted into the statement as they are, so a caller must double a quote
        // himself: O''Brien is stored as O'Brien. A `useflag` of 0 means in use, and 1 keeps the
        // entry out of the picker.
        return server->insert("INSERT INTO " + table + "(name, namecode, useflag) VALUES('" + name + "', '" + code + "', " +
                              std::to_string(useflag) + ")");
    }
    std::string idOf(const std::string& table, const std::string& key, const std::string& name) {
        // Returns the key as text, which is why callers turn a tag or field value into a string
        // before comparing. The name should be unique in the table.
        return server->scalar("SELECT " + key + " FROM " + table + " WHERE name='" + name + "'");
    }

    std::unique_ptr<PickerHost> host;
};

TEST_F(OneQueryE2e, TheDropDownListsEntriesInUseAndADoubleClickPicksOne) {
    // This disabled entry shares its name's start with 现金 and its code's start with XJ, so the
    // searches below would match it if the flag were not checked.
    ASSERT_GT(insert("aa_chargetype", "现金支票", "XJZP", 1), 0);
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* box = host->Box_SKFS;
    open(box);
    EXPECT_EQ(Names(f), (QStringList{QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"), QStringLiteral("银行转账")}))
        << "in key order, the disabled 现金支票 left out";
    EXPECT_EQ(f->cxGrid1->cellText(0, 1), QStringLiteral("XJ"));
    // With no search text, 1=1 stands where a search puts its own condition, so the flag test can
    // follow with "and" in both cases.
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0"));
    EXPECT_TRUE(f->Edit1->hasFocus()) << "the search box takes the keys";
    EXPECT_EQ(f->cxGrid1->focusedRow(), 0);
    SaveShot(box->popupWindow(), QStringLiteral("one_query_picker"));

    // A search that matches the disabled entry by name and by code still leaves it out.
    search(QStringLiteral("现金"));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("现金")});
    search(QStringLiteral("xjzp"));
    EXPECT_EQ(Names(f), QStringList());
    // A lower-case code does find its entry here, so the empty list for xjzp comes from the flag
    // and not from the case of the letters.
    search(QStringLiteral("yhzz"));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("银行转账")}) << "the mnemonic code is searched too";

    DoubleClickRow(f->cxGrid1, 0);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("银行转账"));
    // The box must carry the id of the picked row as well as its name. Looking the id up by name
    // avoids relying on fixed key values.
    EXPECT_EQ(std::to_string(box->tag()), idOf("aa_chargetype", "chargetypeid", "银行转账"));
    EXPECT_EQ(f->PickedText, QStringLiteral("银行转账"));
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->cursorPosition(), box->text().size());

    // Opened again: an empty search box and the whole list read anew.
    open(box);
    // The last search was yhzz, which left one row. If its text or its condition survived the
    // closing, the list would not be back at four entries.
    EXPECT_EQ(f->Edit1->text(), QString());
    EXPECT_EQ(Names(f).size(), 4);
    EXPECT_EQ(f->PickedId, box->tag()) << "the pick starts from the box's id";
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("银行转账")) << "closing without a pick takes nothing";
}

TEST_F(OneQueryE2e, EnterOnTheListAndCtrlEnterInTheSearchBoxPick) {
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* box = host->Box_SKFS;
    open(box);
    // Arrow keys in the search box move through the list.
    QTest::keyClick(f->Edit1, Qt::Key_Down);
    // The focus starts on row 0, so Down, Down, Up goes 0, 1, 2, 1 and ends on 微信, the second
    // entry. This covers both directions.
    QTest::keyClick(f->Edit1, Qt::Key_Down);
    QTest::keyClick(f->Edit1, Qt::Key_Up);
    EXPECT_EQ(f->cxGrid1->focusedRow(), 1);
    // In the search box plain Enter starts a search, so picking from there takes Ctrl+Enter.
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("微信"));
    EXPECT_EQ(std::to_string(box->tag()), idOf("aa_chargetype", "chargetypeid", "微信"));

    open(box);
    const QRect third = f->cxGrid1->view()->visualRect(f->cxGrid1->gridModel()->index(2, 1));
    // A single click only moves the focus to row 2; the drop-down stays open until Enter on the
    // list takes 支付宝.
    QTest::mouseClick(f->cxGrid1->view()->viewport(), Qt::LeftButton, {}, third.center());
    QTest::keyClick(f->cxGrid1->view(), Qt::Key_Return);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("支付宝"));
    EXPECT_EQ(std::to_string(box->tag()), idOf("aa_chargetype", "chargetypeid", "支付宝"));
}

TEST_F(OneQueryE2e, ASearchWithAQuoteFindsTheEntryAndAnEmptySearchRestoresTheList) {
    // The quote is doubled for the SQL text, so the stored name is O'Brien转账. With the four
    // entries already there the list has five.
    ASSERT_GT(insert("aa_chargetype", "O''Brien转账", "OBZZ", 0), 0);
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    open(host->Box_SKFS);
    ASSERT_EQ(Names(f).size(), 5);
    search(QStringLiteral("O'B"));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("O'Brien转账")});
    // The typed O'B becomes '%O''B%' in both comparisons. The brackets keep the "or" together, so
    // the flag test applies to a match by name as well as to one by code.
    EXPECT_EQ(f->FullCondition, QStringLiteral(" (a.name like '%O''B%' or a.namecode like '%O''B%') and a.useflag=0"));
    search(QStringLiteral("'"));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("O'Brien转账")});
    // With its quotes doubled the whole text is one literal that no name or code contains, so the
    // right answer is an empty list.
    search(QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(Names(f), QStringList()) << "typed text stays a value";
    search(QString());
    EXPECT_EQ(Names(f).size(), 5);
    // A double click on the search box empties it without a new read.
    TypeText(f->Edit1, QStringLiteral("现"));
    DoubleClickAt(f->Edit1, f->Edit1->rect().center());
    EXPECT_EQ(f->Edit1->text(), QString());
    EXPECT_EQ(Names(f).size(), 5);
}

TEST_F(OneQueryE2e, AnOperatorRestrictedToHisAreaIsOfferedOnlyThatArea) {
    const int64_t east = insert("aa_department", "东区", "DQ", 0);
    const int64_t west = insert("aa_department", "西区", "XQ", 0);
    ASSERT_GT(insert("aa_department", "南区", "NQ", 1), 0);
    ASSERT_TRUE(east > 0 && west > 0);
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* box = host->Box_Department;

    open(box);
    EXPECT_EQ(Names(f), (QStringList{QStringLiteral("东区"), QStringLiteral("西区")})) << "the administrator: every area in use";
    QTest::keyClick(f->Edit1, Qt::Key_Escape);

    // The last value is the id of 西区, and it returns as departmentid in the condition checked
    // below.
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0102902", "0101002"}, true, false, static_cast<int>(west)};
    ASSERT_GT(server->addStaff(s), 0);
    // The host was built under the administrator's login and is kept, so the restriction has to be
    // worked out when the drop-down opens, not when the picker is attached.
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    open(box);
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("西区")});
    EXPECT_EQ(f->FullCondition, QStringLiteral(" 1=1 and a.useflag=0 and departmentid=") + QString::number(west));
    // 区 occurs in the names of all three areas, so only the restriction and the flag narrow the
    // result to 西区. The search for 东 then shows that an area in use but not his is not found.
    search(QStringLiteral("区"));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("西区")}) << "a search keeps the restriction";
    search(QStringLiteral("东"));
    EXPECT_EQ(Names(f), QStringList());
    search(QString());
    DoubleClickRow(f->cxGrid1, 0);
    EXPECT_EQ(box->text(), QStringLiteral("西区"));
    EXPECT_EQ(box->tag(), west);

    // The payment methods are no area's: the same operator sees them all.
    open(host->Box_SKFS);
    // The same picker has just listed areas. The area condition must go when it turns to the
    // payment table, or the four entries would not all appear.
    EXPECT_EQ(Names(f).size(), 4);
}

// One read at a time fills the list: a drop-down opened again while the server
// is slow gets the list it asked for last, and nothing is picked meanwhile.
TEST_F(OneQueryE2e, AReadAskedForWhileOneRunsFollowsItAndNothingIsPickedMeanwhile) {
    ASSERT_GT(insert("aa_department", "东区", "DQ", 0), 0);
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* pay = host->Box_SKFS;
    PopupEdit* area = host->Box_Department;
    // A known choice lets the checks below tell an unwanted pick or clearing from a box that was
    // empty all along.
    pay->setChoice(QStringLiteral("现金"), 1);
    server->pause(true);
    pay->setFocus();
    QTest::keyClick(pay, Qt::Key_F4);
    // Checked without waiting: the read has to be under way by the time the key press returns, and
    // the paused server keeps it so.
    ASSERT_TRUE(f->Reading());
    // The busy indicator turns and the search box is read-only until the list is there.
    ASSERT_TRUE(WaitFor([&] { return f->Edit1->isReadOnly() && f->AID_PopData->isVisible(); }));
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(pay->isPopupOpen()) << "no row to take while the list loads";
    EXPECT_EQ(pay->text(), QStringLiteral("现金"));
    EXPECT_EQ(pay->tag(), 1);
    // Closing the first drop-down does not end its read. The second box therefore asks for its
    // list while the payment methods are still on their way.
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_F4);
    ASSERT_TRUE(area->isPopupOpen());
    // Now both reads can finish. If the earlier answer were kept, the list would show the four
    // payment methods instead of the one area.
    server->pause(false);
    ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    EXPECT_EQ(Names(f), QStringList{QStringLiteral("东区")});
    EXPECT_FALSE(f->Edit1->isReadOnly());
    EXPECT_FALSE(f->AID_PopData->isVisible());
    // The key that did nothing during the read now takes the focused first row. It goes to the box
    // that opened the picker last and leaves the other one alone.
    QTest::keyClick(f->Edit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(area->text(), QStringLiteral("东区"));
    EXPECT_EQ(pay->text(), QStringLiteral("现金"));
}

TEST_F(OneQueryE2e, ClearingEmptiesTheBoxAndItsId) {
    PopupEdit* box = host->Box_SKFS;
    box->setChoice(QStringLiteral("现金"), 1);
    open(box);
    // Clearing counts as a choice: it sets an empty text and id 0, closes the drop-down and gives
    // the focus back to the box.
    QTest::mouseClick(host->Frm_AA_OneQuery1->SpBtClear, Qt::LeftButton);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(box->tag(), 0);
    EXPECT_TRUE(box->hasFocus());

    // "退出" closes and takes nothing.
    box->setChoice(QStringLiteral("微信"), 2);
    open(box);
    QTest::mouseClick(host->Frm_AA_OneQuery1->SpBtClose, Qt::LeftButton);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("微信"));
    EXPECT_EQ(box->tag(), 2);
}

TEST_F(OneQueryE2e, AddingAPaymentMethodOpensTheDictionaryEditorAndTheEntryCanBePickedAtOnce) {
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* box = host->Box_SKFS;
    open(box);
    bool done = false;
    // The handler must be in place before the click, because the click returns only after the
    // modal editor has closed. An ASSERT that fails inside merely leaves the handler, so `done`
    // tells the test whether it ran to the end.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_AA_BaseEdit1*>(m);
        ASSERT_TRUE(e);
        // The editor may still be loading when it appears, so typing waits until it is enabled and
        // has no job running.
        ASSERT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_EQ(e->FieldCaption, QStringLiteral("方式"));
        EXPECT_EQ(e->KindName, QStringLiteral("收款方式"));
        EXPECT_EQ(e->TableName, QStringLiteral("aa_chargetype"));
        EXPECT_EQ(e->KeyField, QStringLiteral("chargetypeid"));
        EXPECT_EQ(e->OpenMode, 0);
        EXPECT_EQ(e->Label4->text(), QStringLiteral("方式："));
        // The editor is handed the picker's own grid, which is how a saved entry can show up there
        // without another read.
        EXPECT_EQ(e->TargetView, f->cxGrid1);
        TypeText(e->Edit1, QStringLiteral("数字人民币"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    // The four existing entries fill rows 0 to 3, so the new one is expected at row 4. There is no
    // wait for a read here.
    const int row = RowOf(f, QStringLiteral("数字人民币"));
    ASSERT_EQ(row, 4) << "added to the list without a new read";
    // Only the name was typed. The code comes from the pinyin initials: shu zi ren min bi gives
    // SZRMB.
    EXPECT_EQ(server->scalar("SELECT namecode FROM aa_chargetype WHERE name='数字人民币'"), "SZRMB");
    ASSERT_TRUE(box->isPopupOpen()) << "the drop-down is still there to pick from";
    DoubleClickRow(f->cxGrid1, row);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->text(), QStringLiteral("数字人民币"));
    EXPECT_EQ(std::to_string(box->tag()), idOf("aa_chargetype", "chargetypeid", "数字人民币"));
}

TEST_F(OneQueryE2e, AddingAnAreaOpensTheAreaEditor) {
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    PopupEdit* box = host->Box_Department;
    open(box);
    ASSERT_EQ(Names(f), QStringList());
    bool done = false;
    OnNextModal([&](QWidget* m) {
        // The same add button opens a different editor here, so the choice follows the box that
        // dropped the picker down.
        auto* e = qobject_cast<TFrm_Clt_DepartmentEdit1*>(m);
        ASSERT_TRUE(e);
        ASSERT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_EQ(e->OpenMode, 0);
        TypeText(e->Edit1, QStringLiteral("北区"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_EQ(Names(f), QStringList{QStringLiteral("北区")});
    // Enter is sent without clicking a row first, so the entry just added must already have the
    // focus.
    QTest::keyClick(f->cxGrid1->view(), Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("北区"));
    EXPECT_EQ(std::to_string(box->tag()), idOf("aa_department", "departmentid", "北区"));
}

TEST_F(OneQueryE2e, WithoutTheAddRightsTheButtonShowsTheRefusals) {
    NewStaff s{"op2", "操作员二", "", "pw-2", {"0100102", "0100302"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("op2"), QStringLiteral("pw-2")), QString());
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery1;
    BoxAnswer box;
    open(host->Box_SKFS);
    // Armed again before each click, so the second wait cannot be satisfied by the first message.
    // The two texts differ in the place they name, the system dictionary and then the area list.
    box.expect();
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！"));
    QTest::keyClick(f->Edit1, Qt::Key_Escape);

    open(host->Box_Department);
    box.expect();
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->小区目录中添加【新增】权限！"));
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_department"), "0");
}

TEST_F(OneQueryE2e, AGridCellPickWritesTheCurrentLineAndLeavesItUnposted) {
    DataGrid* g = host->cxGrid2;
    MemTable& lines = host->FDM_Detail1;
    TFrm_AA_OneQuery* f = host->Frm_AA_OneQuery2;
    // The popup editor exists only once the cell is being edited, so it is looked up after
    // editCell. The wait is on the second picker, which is why the fixture's `open` does not fit.
    // As there, a failed ASSERT leaves only the lambda.
    auto dropDown = [&] {
        ASSERT_TRUE(g->editCell(0, 0));
        auto* cell = g->view()->findChild<GridPopupEdit*>();
        ASSERT_TRUE(cell);
        QTest::keyClick(cell->lineEdit(), Qt::Key_F4);
        ASSERT_TRUE(g->popupVisible());
        ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    };
    dropDown();
    EXPECT_EQ(f->Mode, 1);
    ASSERT_EQ(Names(f).size(), 4);
    DoubleClickRow(f->cxGrid1, RowOf(f, QStringLiteral("微信")));
    EXPECT_FALSE(g->popupVisible());
    EXPECT_EQ(lines.state(), TableState::Edit) << "the host posts the line";
    // The pick sits in the edit buffer: field() already returns the new values, while the row
    // itself counts as unchanged until post().
    EXPECT_EQ(lines.rowStateAt(0), RowState::Unchanged);
    EXPECT_EQ(lines.field("by_chargetype").asString(), "微信");
    EXPECT_EQ(std::to_string(lines.field("chargetypeid").asInteger()), idOf("aa_chargetype", "chargetypeid", "微信"));
    EXPECT_EQ(g->focusedColumn(), 1) << "on to the next cell";
    EXPECT_EQ(g->focusedRow(), 0);

    // Posting ends the edit, so the next drop-down starts from a stored line and must take its
    // PickedId from that line's `chargetypeid`.
    lines.post();
    dropDown();
    EXPECT_EQ(std::to_string(f->PickedId), idOf("aa_chargetype", "chargetypeid", "微信")) << "the line's id";
    EXPECT_TRUE(f->SpBtClear->isVisible());
    QTest::mouseClick(f->SpBtClear, Qt::LeftButton);
    EXPECT_FALSE(g->popupVisible());
    EXPECT_EQ(lines.state(), TableState::Edit);
    // Clearing empties the name and sets the id to 0 in the line, but the line itself stays and
    // again waits for the host to post it.
    EXPECT_EQ(lines.field("by_chargetype").asString(), "");
    EXPECT_EQ(lines.field("chargetypeid").asInteger(), 0);
    EXPECT_EQ(lines.recordCount(), 1);

    // An entry added from the cell's drop-down goes into the line at once.
    lines.post();
    dropDown();
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_AA_BaseEdit1*>(m);
        ASSERT_TRUE(e);
        ASSERT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_EQ(e->KindName, QStringLiteral("收款方式"));
        TypeText(e->Edit1, QStringLiteral("刷卡"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(f->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_TRUE(g->popupVisible()) << "the cell's drop-down is back";
    // The row is found by name, as the new entry reached the list through the editor and not
    // through a read.
    DoubleClickRow(f->cxGrid1, RowOf(f, QStringLiteral("刷卡")));
    EXPECT_EQ(lines.field("by_chargetype").asString(), "刷卡");
    EXPECT_EQ(std::to_string(lines.field("chargetypeid").asInteger()), idOf("aa_chargetype", "chargetypeid", "刷卡"));
    EXPECT_EQ(lines.state(), TableState::Edit);
}

}  // namespace
