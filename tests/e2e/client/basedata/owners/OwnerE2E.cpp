/*
 * Runs the owner editor modally over a small owner list and a real server, and supplies the
 * seeding and input helpers that its tests share. SetUp logs in, makes the data module, registers
 * the editor and fills the list; runEditor then opens the editor with the list's grid as its
 * target, so saved owners show up in host->owners. Rows seeded later reach that list only through
 * another host->read. While a test runs, a timer closes message boxes that nobody answers, and
 * TearDown releases the clients before the server stops.
 */
#include "common/TextForms.h"
#include "tests/e2e/client/basedata/owners/OwnerE2E.h"

#include <QMessageBox>
#include <QTabBar>
#include <QTest>

#include "client/basedata/owners/OwnerEditors.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include <QApplication>
#include "tests/support/client/CodeNameGrid.h"
#include "tests/support/client/ModalEditor.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

OwnerListHost::OwnerListHost() {
    model_ = MakeCodeNameGrid(this, grid, owners, QStringLiteral("门牌号"), QStringLiteral("业主姓名"));
}

// The table is a member and is destroyed before the QWidget base deletes its children, so the
// model is cut loose from it first.
OwnerListHost::~OwnerListHost() { model_->detach(); }

// The condition 1=1 lets every owner through, and the order by houseid puts the owner seeded first
// in row 0, which several tests focus by number. The table is filled when the call returns.
void OwnerListHost::read(HttpClient& http) {
    GetPackData(owners, http, 0, QStringLiteral("v_aa_houseList a"), QStringLiteral("*"), QStringLiteral("houseid asc"),
                1, QStringLiteral(" 1=1"));
}

int OwnerListHost::rowOf(const QString& houseNo) const { return RowOfCode(grid, houseNo); }

void OwnerE2E::SetUp() {
    LoggedInServerTest::SetUp();
    // An ASSERT that fails in the base set-up returns only from that function, so this check is
    // needed to stop here too.
    if (HasFatalFailure()) return;
    if (!Clt_DM1) Clt_DM1 = new TClt_DM1(QCoreApplication::instance());
    RegisterOwnerEditor();
    host = std::make_unique<OwnerListHost>();
    host->read(*http);
    ASSERT_TRUE(host->owners.isOpen());
    host->show();
    strayBoxes_.setInterval(250);
    // The timer also fires inside a modal dialog's own event loop, which is how it can reach a box
    // that blocks the test.
    QObject::connect(&strayBoxes_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            strayTicks_ = 0;
            return;
        }
        // Another text means another box, so the count starts again and each box gets its full
        // time.
        if (box->text() != strayText_) {
            strayText_ = box->text();
            strayTicks_ = 0;
        }
        // At 250 ms a tick, the 16th tick that sees the same box acts, roughly 4 seconds after it
        // appeared. Boxes that a test answers are gone well before that.
        if (++strayTicks_ < 16) return;
        ADD_FAILURE() << "unanswered box: " << box->text().toStdString();
        box->done(QMessageBox::Cancel);
        strayTicks_ = 0;
    });
    strayBoxes_.start();
}

void OwnerE2E::TearDown() {
    strayBoxes_.stop();
    host.reset();
    // The shared clients' open connections first: the server waits for idle ones when it stops.
    delete Clt_DM1;
    // SetUp creates a module only when this pointer is null, so it has to be cleared for the next
    // test.
    Clt_DM1 = nullptr;
    http.reset();
    LoggedInServerTest::TearDown();
}

// Returns the new key. The tests show how the flags read in the grid: kind 0 appears as 周期性收费 and
// cycle 6 as 立方.
int OwnerE2E::chargeItem(const std::string& name, const std::string& code, double price, int kind, int cycle) {
    return static_cast<int>(server->insert(
        "INSERT INTO aa_chargeitem(name, namecode, tablecode, price, chargeflag, cycleflag, gtflag, gtrate, dfrate, "
        "useflag) VALUES('" + name + "', '', '" + code + "', " + qv::FormatRoundTrip(price) + ", " + std::to_string(kind) +
        ", " + std::to_string(cycle) + ", 0, 1, 1, 0)"));
}

int OwnerE2E::owner(const std::string& name, const std::string& houseNo, int departmentId) {
    return static_cast<int>(server->insert(
        "INSERT INTO aa_house(name, namecode, tablecode, sex, marea, units, floors, useflag, departmentid, startdate, "
        "updatetime, updateopid) VALUES('" + name + "', '', '" + houseNo + "', '男', 88.5, 2, 6, 0, " +
        (departmentId ? std::to_string(departmentId) : std::string("NULL")) +
        ", '2021-01-01', '2021-01-01 08:00:00', 1)"));
}

int OwnerE2E::fixedItem(int houseId, int chargeItemId, const std::string& start, const std::string& end,
                        double endQty, double qty, double price) {
    // An empty string becomes SQL NULL, an item without that date; other text is quoted as given.
    auto date = [](const std::string& d) { return d.empty() ? std::string("NULL") : "'" + d + "'"; };
    return static_cast<int>(server->insert(
        "INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, "
        "remark) VALUES(" + std::to_string(houseId) + ", " + std::to_string(chargeItemId) + ", " + date(start) + ", " +
        date(end) + ", 0, " + qv::FormatRoundTrip(endQty) + ", " + qv::FormatRoundTrip(qty) + ", " + qv::FormatRoundTrip(price) +
        ", '')"));
}

// Visibility is left out on purpose: it tells only that the editor is idle, so tests that expect
// it to stay open check that separately.
bool OwnerE2E::Ready(TFrm_AA_HouseEdit1& e) {
    return e.isEnabled() && RunningJobCount(&e) == 0 && !e.DetailsLoading();
}

void OwnerE2E::runEditor(int openMode, const std::function<void(TFrm_AA_HouseEdit1&)>& steps, int presetType,
                         const QString& presetTypeName, int presetArea, const QString& presetAreaName) {
    auto* e = new TFrm_AA_HouseEdit1(host.get());
    // Mode, target and presets must all be set before RunModalEditor shows the dialog, whose
    // show-time reads use them.
    e->OpenMode = openMode;
    e->TargetView = host->grid;
    e->PresetTypeId = presetType;
    e->PresetTypeName = presetTypeName;
    e->PresetDepartmentId = presetArea;
    e->PresetDepartmentName = presetAreaName;
    RunModalEditor(e, steps, Ready);
}

void OwnerE2E::showPage(TFrm_AA_HouseEdit1& e, int page) {
    QTabBar* bar = e.PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(e.PageControl1->currentIndex(), page);
}

void OwnerE2E::addItem(TFrm_AA_HouseEdit1& e, const QString& name) {
    showPage(e, 1);
    // The new row is appended, so its index equals the old count: with 1 item before, the new one
    // is row 1.
    const int before = e.FDM_Detail1.recordCount();
    QTest::mouseClick(e.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(e.FDM_Detail1.recordCount(), before + 1);
    GridPopupEdit* cell = nullptr;
    for (GridPopupEdit* c : e.cxGrid2->view()->findChildren<GridPopupEdit*>())
        if (c->isVisible()) cell = c;
    ASSERT_TRUE(cell) << "the new row's 收费编号 cell is open";
    ASSERT_EQ(e.cxGrid2->focusedRow(), before);
    QTest::keyClick(cell->lineEdit(), Qt::Key_F4);
    ASSERT_TRUE(e.cxGrid2->popupVisible());
    TFrm_AA_TwoQuery* f = e.Frm_AA_TwoQuery1;
    // The drop-down is open at once, but its list is read by a job, so the search has to wait.
    ASSERT_TRUE(WaitFor([&] { return ReadDone(f); }));
    const int row = PickerRow(f, name);
    ASSERT_GE(row, 0) << name.toStdString();
    DoubleClickRow(f->cxGrid1, row);
    ASSERT_FALSE(e.cxGrid2->popupVisible());
}

void OwnerE2E::typeIntoCell(TFrm_AA_HouseEdit1& e, int row, const QString& field, const QString& text) {
    showPage(e, 1);
    DataGrid* g = e.cxGrid2;
    const int col = g->columnOfField(field);
    ASSERT_GE(col, 0);
    // Commits a cell still open from an earlier step before another one is opened.
    g->finishEditing();
    ASSERT_TRUE(g->editCell(row, col)) << field.toStdString();
    // editCell gives the focus to the cell's inner editor, whose type depends on the column. Line
    // edits are selected directly; Ctrl+A and Delete clear the old text in other kinds too.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeText(editor, text);
    // Committed as a click elsewhere commits it: Enter on the last column would append a row.
    g->finishEditing();
}

bool ReadDone(TFrm_AA_TwoQuery* f) { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); }

int PickerRow(TFrm_AA_TwoQuery* f, const QString& text, int column) {
    for (int r = 0; r < f->cxGrid1->rowCount(); ++r)
        if (f->cxGrid1->cellText(r, column) == text) return r;
    return -1;
}

void DoubleClickRow(DataGrid* g, int viewRow) {
    // Nothing is scrolled here, so the row must already be in view for the click to hit it.
    const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
    DoubleClickAt(g->view()->viewport(), r.center());
}

}  // namespace qv::test
