/*
 * Drives the charge item window and its editor with simulated mouse and key events and reads back
 * what they show. SetUp prepares the data module and the server; open() then creates the window in
 * w, so it has to run before the helpers that work through w. The helpers that click in the window
 * return only once it is idle again, so a test can check the list and the database straight
 * afterwards.
 */
#include "tests/e2e/client/charging/items/ChargeItemE2E.h"

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

void ChargeItemE2E::SetUp() {
    ASSERT_TRUE(db.ok);
    helpers::EnsureDataModule();
    LoggedInServerTest::SetUp();
}

void ChargeItemE2E::TearDown() {
    w.reset();
    // The shared clients' open connections first: the server waits for idle ones when it stops.
    delete Clt_DM1;
    // Nulled because the pointer is global: the next test's SetUp must not find the address of a
    // deleted module.
    Clt_DM1 = nullptr;
    LoggedInServerTest::TearDown();
}

void ChargeItemE2E::open() {
    w = std::make_unique<TFrm_Clt_ChargeitemList>();
    w->show();
    ASSERT_TRUE(WaitFor([&] { return settled() && w->List->FDM_Master1.isOpen(); }));
}

bool ChargeItemE2E::settled() {
    return w->isEnabled() && RunningJobCount(w.get()) == 0 && !w->AID_Tree->isVisible();
}

void ChargeItemE2E::click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
}

void ChargeItemE2E::clickNode(const QString& caption) {
    TreeView* tree = w->TreeView1;
    QTreeWidgetItem* n = tree->findNode([&](const QTreeWidgetItem* i) { return i->text(0) == caption; });
    ASSERT_NE(n, nullptr) << caption.toStdString();
    tree->scrollToItem(n);
    // Item rectangles are in viewport coordinates, so the viewport gets the click; the scroll
    // before it brings the node into the visible part.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n).center());
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
}

std::string ChargeItemE2E::column(const char* field) {
    MemTable& t = w->List->FDM_Master1;
    std::string out;
    // The comma goes before every row but the first: rows 1, 2 and 3 give "1,2,3", and an empty
    // list gives "".
    for (int r = 0; r < t.recordCount(); ++r) out += (r ? "," : "") + t.textAt(r, t.fieldIndex(field));
    return out;
}

QString ChargeItemE2E::panel(int i) { return w->List->StatusPanels[i]->text(); }

bool ChargeItemE2E::Ready(TFrm_Clt_ChargeitemEdit1& e) {
    return e.isVisible() && e.isEnabled() && RunningJobCount(&e) == 0 && !e.AID_Tree->isVisible() &&
           !e.AID_Label->isVisible();
}

void ChargeItemE2E::withEditor(QWidget* button, const std::function<void(TFrm_Clt_ChargeitemEdit1&)>& steps) {
    bool handled = false;
    // Armed before the click, because the dialog runs inside it. Each way out closes the dialog,
    // or its modal loop would keep the click from returning.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_Clt_ChargeitemEdit1*>(m);
        if (!e) {
            ADD_FAILURE() << "not the charge item editor: " << m->metaObject()->className();
            m->close();
            return;
        }
        if (!WaitFor([&] { return Ready(*e); })) {
            ADD_FAILURE() << "the editor's show-time jobs did not end";
            e->reject();
            return;
        }
        // Set before the steps, so a failure inside them is not also reported as an editor that
        // never opened.
        handled = true;
        steps(*e);
        if (e->isVisible()) e->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(handled);
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
}

void ChargeItemE2E::pickOne(TFrm_Clt_ChargeitemEdit1& e, PopupEdit* box, const QString& name) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(box->isPopupOpen());
    TFrm_AA_OneQuery* one = e.Frm_AA_OneQuery1;
    auto done = [one] { return !one->Reading() && RunningJobCount(one) == 0 && one->FDM_Pop.isOpen(); };
    ASSERT_TRUE(WaitFor(done));
    TypeText(one->Edit1, name);
    QTest::keyClick(one->Edit1, Qt::Key_Return);
    ASSERT_TRUE(WaitFor(done));
    // The filter must leave a single row, so that Ctrl+Enter cannot take another one.
    ASSERT_EQ(one->cxGrid1->rowCount(), 1) << name.toStdString();
    QTest::keyClick(one->Edit1, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(box->text(), name);
}

}  // namespace qv::test
