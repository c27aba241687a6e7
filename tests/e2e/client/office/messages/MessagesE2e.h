#pragma once
// What the message windows' tests against the real server share: the data
// module (the template filler reads through it), owners and a charge item
// written into the account set, receipts saved through "AA_EditBill/", a
// source list in a grid as the receipt query or a reminder list shows it,
// and waiting for a dialog's job to end.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "common/MemTable.h"
#include "tests/client/receipts/logic/SaveFixtures.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

// A list window's grid over its table, with every row ticked or some.
struct SourceList {
    MemTable table;
    std::unique_ptr<MemTableModel> model;
    std::unique_ptr<DataGrid> grid;
    void show(const std::vector<GridColumnSpec>& columns) {
        model = std::make_unique<MemTableModel>(&table);
        grid = std::make_unique<DataGrid>();
        grid->setSourceModel(model.get());
        grid->setCheckBoxSelection(true);
        grid->setColumns(columns);
        grid->resize(600, 300);
        grid->show();
    }
    void tick(const std::vector<int>& viewRows) {
        grid->clearSelection();
        for (int r : viewRows) grid->selectRow(r);
    }
    ~SourceList() {
        grid.reset();
        if (model) model->detach();
    }
};

class MessagesE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        gMainClientWidth = 1240;
        gMainClientHeight = 720;
        ASSERT_TRUE(dir_.isValid());
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), path(db)));
            QFile::setPermissions(path(db), QFile::ReadOwner | QFile::WriteOwner);
        }
        gExeDir = dir_.path();
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        QString error;
        ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
        for (const char* sql :
             {"INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0)",
              "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, useflag, departmentid, marea, floors) "
              "VALUES(1, '张三', 'A101', '小张', '13800000001', 0, 1, 88.5, 3), "
              "(2, '李四', 'A102', '小李', '139 0000 0002', 0, 1, 90, 4)",
              "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
              "(1, '物业费', 'WY001', 2, 0, 1, 0)",
              "INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, price, qty, enddate) VALUES"
              "(11, 1, 1, 2, 1, '2021-06-30'), (12, 2, 1, 2, 1, '2021-06-30')"})
            ASSERT_EQ(server->exec(sql), "") << sql;
        gSmsTemplet1 = QStringLiteral("<门牌号><业主姓名>您好，收据<单据编号>");
        gSmsTemplet4 = QStringLiteral("<门牌号>的<收费名称>到期");
        gSmsDefaultTemplet = 0;
    }
    void TearDown() override {
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        httpOwner_.reset();
        LoggedInServerTest::TearDown();
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    std::string scalar(const std::string& sql) { return server->scalar(sql); }

    // A receipt of house 1 with one line, saved as the receipt entry saves it; its saleid.
    int saveReceipt(const QString& linkman, const QString& phone) {
        SaveCase c = NewMinimalReceipt();
        GetPackData(*c.lines, http(), 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                    QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
        EXPECT_TRUE(c.lines->isOpen());
        RememberLoadedAmounts(*c.lines);
        FixtureTiers tiers;
        AppendPropertyFee(*c.lines, tiers);
        FillTotals(c, "0", "0", "0", "0");
        c.in.header.linkman = linkman;
        c.in.header.phone = phone;
        FillSessionValues(c.in);
        const BillSaveOutcome saved = BuildBillSaveRequest(http(), c.in, *c.lines);
        EXPECT_EQ(saved.result, QString());
        return saved.saleId;
    }
    // A list read from the server as a list window reads it.
    void read(MemTable& t, const char* table, const QString& condition, const char* sort) {
        GetPackData(t, http(), 0, QString::fromUtf8(table), QStringLiteral("*"), QString::fromUtf8(sort), 1, condition);
        ASSERT_TRUE(t.isOpen()) << table;
    }
    HttpClient& http() { return *httpOwner_; }
    static bool idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<HttpClient> httpOwner_ = std::make_unique<HttpClient>();
};

inline std::vector<GridColumnSpec> Columns(std::initializer_list<const char*> fields) {
    std::vector<GridColumnSpec> out;
    for (const char* f : fields) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(f);
        c.caption = c.field;
        out.push_back(c);
    }
    return out;
}

}  // namespace qv::test
