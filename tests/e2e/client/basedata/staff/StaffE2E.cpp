/*
 * Carries the shared steps of the staff editor tests: a list window filled from the server, the
 * fixture's start and stop, and helpers that work the editor with mouse clicks. A test adds its
 * staff, reads the list again, then passes its steps to runEditor, which opens the editor over the
 * host's grid. What was saved is checked with codes, which asks the database directly.
 */
#include "tests/e2e/client/basedata/staff/StaffE2E.h"

#include <QTabBar>
#include <QTest>

#include "client/basedata/staff/RightsGrid.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/CodeNameGrid.h"
#include "tests/support/client/ModalEditor.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

StaffListHost::StaffListHost() {
    model_ = MakeCodeNameGrid(this, grid, staff, QStringLiteral("员工编号"), QStringLiteral("员工姓名"));
}

StaffListHost::~StaffListHost() { model_->detach(); }

void StaffListHost::read(HttpClient& http) {
    GetPackData(staff, http, 0, QStringLiteral("v_aa_stafflist a"), QStringLiteral("*"), QStringLiteral("staffid asc"), 1,
                QStringLiteral(" 1=1"));
}

int StaffListHost::rowOf(const QString& code) const { return RowOfCode(grid, code); }

void StaffE2E::SetUp() {
    ASSERT_TRUE(db.ok);
    helpers::EnsureDataModule();
    LoggedInServerTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // host would be read with no working login.
    if (HasFatalFailure()) return;
    host = std::make_unique<StaffListHost>();
    host->read(*http);
    ASSERT_TRUE(host->staff.isOpen());
    host->show();
}

void StaffE2E::TearDown() {
    host.reset();
    // The shared clients' open connections first: the server waits for idle ones when it stops.
    delete Clt_DM1;
    // The pointer is global and outlives this test, so it must not keep the address of the deleted
    // object.
    Clt_DM1 = nullptr;
    http.reset();
    LoggedInServerTest::TearDown();
}

// The inner query sorts before the codes are joined, giving for instance "0100102,0100111". A
// member without codes gives an empty string instead of null.
std::string StaffE2E::codes(int staffId) {
    return q("SELECT ifnull(group_concat(tablecode, ','), '') FROM (SELECT tablecode FROM xt_authoritydetail WHERE staffid = " +
             std::to_string(staffId) + " ORDER BY tablecode)");
}

bool StaffE2E::Ready(TFrm_AA_StaffEdit1& e) { return e.isEnabled() && RunningJobCount(&e) == 0; }

void StaffE2E::runEditor(int openMode, const std::function<void(TFrm_AA_StaffEdit1&)>& steps, int presetArea,
                         const QString& presetAreaName) {
    auto* e = new TFrm_AA_StaffEdit1(host.get());
    e->OpenMode = openMode;
    e->TargetView = host->grid;
    e->PresetDepartmentId = presetArea;
    e->PresetDepartmentName = presetAreaName;
    RunModalEditor(e, steps, Ready);
}

void StaffE2E::showPage(TFrm_AA_StaffEdit1& e, QWidget* page) {
    QTabBar* bar = e.PageControl1->tabBar();
    const int i = e.PageControl1->indexOf(page);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    ASSERT_EQ(e.PageControl1->currentWidget(), page);
}

// Matrix row 0 is the heading, so matrix row 1 is model row 0, while columns are not shifted.
// Scrolling comes first because the cell's rectangle depends on the scroll position.
void StaffE2E::clickRight(TFrm_AA_StaffEdit1& e, int col, int row) {
    RightsGrid* g = e.StringGrid1;
    const QModelIndex at = g->model()->index(row - 1, col);
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
}

}  // namespace qv::test
