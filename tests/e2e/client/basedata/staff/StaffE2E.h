#pragma once
// The staff editor and directory against the real application server: a
// small list window whose grid is the editor's TargetView, the local grid
// database for the layouts and label captions, and helpers that drive the
// rights grid with real clicks.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "client/basedata/staff/AA_StaffEdit1.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/e2e/RealServer.h"

namespace qv {
class MemTableModel;
}

namespace qv::test {

// The list an editor is opened on: the staff as "v_aa_stafflist a" gives them.
class StaffListHost : public QWidget {
public:
    StaffListHost();
    ~StaffListHost() override;
    void read(HttpClient& http);
    // The view row of the member with this staff number, -1 when none.
    int rowOf(const QString& code) const;

    MemTable staff;
    DataGrid* grid = nullptr;

private:
    MemTableModel* model_ = nullptr;
};

class StaffE2E : public LoggedInServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string q(const std::string& sql) { return server->scalar(sql); }
    // A staff member's codes in order, "," between.
    std::string codes(int staffId);
    int staffIdOf(const std::string& code) { return std::stoi(q("SELECT staffid FROM aa_staff WHERE tablecode = '" + code + "'")); }

    // Opens the editor modally on the host list (edit mode: on its focused row),
    // runs `steps` once its show-time jobs have ended and expects them to close it.
    void runEditor(int openMode, const std::function<void(TFrm_AA_StaffEdit1&)>& steps, int presetArea = 0,
                   const QString& presetAreaName = {});
    static bool Ready(TFrm_AA_StaffEdit1& e);
    static void showPage(TFrm_AA_StaffEdit1& e, QWidget* page);
    // A left click on a cell of the rights grid (matrix column and row).
    static void clickRight(TFrm_AA_StaffEdit1& e, int col, int row);

    helpers::LocalGridDb db;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>();
    std::unique_ptr<StaffListHost> host;
};

}  // namespace qv::test
