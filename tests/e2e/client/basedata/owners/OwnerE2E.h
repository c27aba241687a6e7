#pragma once
// The owner editor against the real application server, as the owner
// directory opens it: a small list window whose grid is the editor's
// TargetView, the data module's shared tables for the tree, label and
// fixed-item reads, and the owner editor registered as the pickers' add
// editor for owners.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "tests/support/e2e/RealServer.h"

namespace qv {
class MemTableModel;
class TFrm_AA_TwoQuery;
}

namespace qv::test {

// The list an editor is opened on: the owners as "v_aa_houseList a" gives them.
class OwnerListHost : public QWidget {
public:
    OwnerListHost();
    ~OwnerListHost() override;
    void read(HttpClient& http);
    // The view row of the owner with this house number, -1 when none.
    int rowOf(const QString& houseNo) const;

    MemTable owners;
    DataGrid* grid = nullptr;

private:
    MemTableModel* model_ = nullptr;
};

class OwnerE2E : public LoggedInServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows written straight into the account set.
    int chargeItem(const std::string& name, const std::string& code, double price, int kind = 0, int cycle = 1);
    int owner(const std::string& name, const std::string& houseNo, int departmentId = 0);
    int fixedItem(int houseId, int chargeItemId, const std::string& start, const std::string& end, double endQty,
                  double qty, double price);
    std::string q(const std::string& sql) { return server->scalar(sql); }

    // Opens the editor modally on the list (edit mode: on the list's focused
    // row), runs `steps` once its show-time jobs have ended and expects the
    // dialog to be closed by them.
    void runEditor(int openMode, const std::function<void(TFrm_AA_HouseEdit1&)>& steps, int presetType = 0,
                   const QString& presetTypeName = {}, int presetArea = 0, const QString& presetAreaName = {});
    // Every job of the editor has ended and it takes input again.
    static bool Ready(TFrm_AA_HouseEdit1& e);
    // Adds a fixed item with the page's add button and picks the charge item
    // named `name` in its 收费编号 drop-down.
    static void addItem(TFrm_AA_HouseEdit1& e, const QString& name);
    // Types into a cell of the fixed-item grid and commits it.
    static void typeIntoCell(TFrm_AA_HouseEdit1& e, int row, const QString& field, const QString& text);
    static void showPage(TFrm_AA_HouseEdit1& e, int page);

    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>();
    std::unique_ptr<OwnerListHost> host;

private:
    // A message box no step answers fails the test with its text and is closed, instead of hanging it.
    QTimer strayBoxes_;
    QString strayText_;
    int strayTicks_ = 0;
};

// The picker's read has ended and its list is there.
bool ReadDone(TFrm_AA_TwoQuery* f);
// The row of the picker's list whose column `column` shows `text`, -1 when none.
int PickerRow(TFrm_AA_TwoQuery* f, const QString& text, int column = 1);
void DoubleClickRow(DataGrid* g, int viewRow);

}  // namespace qv::test
