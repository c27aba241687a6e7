#pragma once
// What the receipt query's tests against the real server share: the base rows
// (two areas, three owners, three charge items), receipts saved through the
// receipt save ("AA_EditBill/") the entry uses, a small page size, opening
// the windows and waiting until their jobs are done, and reading the grids;
// for the printing tests a program folder with the print-style catalogue.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "common/MemTable.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/PdfText.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

inline bool ListIdle(QWidget* w, ReceiptList* l) {
    return w->isEnabled() && RunningJobCount(w) == 0 && !l->AID_Detail1->isVisible();
}

class QueryE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(server->exec(
                      "INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(61, '东区', 'DQ', 0), "
                      "(62, '西区', 'XQ', 0);"
                      "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, sk_flag) "
                      "VALUES(84, '收款丙', '', 'S1', 0, 0, 1);"
                      "INSERT INTO aa_chargetype(chargetypeid, name, useflag) VALUES(71, '内部划账', 0);"
                      "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, useflag, departmentid) VALUES"
                      "(1, '张三', 'A101', '张太太', '13800000001', 0, 61), (2, '李四', 'B''201', '李先生', '13900000002', 0, 62),"
                      "(3, '王五', 'C301', '', '', 0, 61);"
                      "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
                      "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0), (3, '电费', 'DF_01', 1, 1, 4, 0)"),
                  "");
    }
    void TearDown() override {
        window.reset();
        httpOwner.reset();
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }

    struct Line {
        int item;  // 1 物业费 WY001, 2 水费 SF001, 3 电费 DF_01
        double amount;
        const char* note;
    };
    // A receipt saved as the receipt entry saves it; its saleid.
    int save(const QDate& date, int house, int area, std::vector<Line> lines, const QString& remark = {}) {
        static const char* const codes[] = {"", "WY001", "SF001", "DF_01"};
        static const char* const names[] = {"", "物业费", "水费", "电费"};
        MemTable t;
        GetPackData(t, http(), 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                    QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
        EXPECT_TRUE(t.isOpen());
        if (!t.isOpen()) return 0;
        RememberLoadedAmounts(t);
        double total = 0;
        for (const Line& l : lines) {
            t.append();
            t.field("chargeitemid").setInteger(l.item);
            t.field("by_chargeitemno").setString(codes[l.item]);
            t.field("by_chargeitemname").setString(names[l.item]);
            t.field("qty").setFloat(1);
            t.field("price").setFloat(l.amount);
            t.field("amt").setFloat(l.amount);
            t.field("d_remark").setString(l.note);
            t.post();
            total += l.amount;
        }
        BillSaveInput in;
        BillHeaderValues& h = in.header;
        h.billCode = QString::fromUtf16(kDefaultBillCode);
        h.billDate = date.toString(QStringLiteral("yyyy-MM-dd"));
        h.houseId = house;
        static const char* const linkmen[] = {"", "张太太", "李先生", ""};
        static const char* const phones[] = {"", "13800000001", "13900000002", ""};
        h.linkman = QString::fromUtf8(linkmen[house]);
        h.phone = QString::fromLatin1(phones[house]);
        h.cashierId = 84;
        h.departmentId = area;
        h.chargeTypeId = 71;
        h.remark = remark;
        const QString amount = QString::number(total, 'f', 2);
        h.itemAmount = h.total = h.amountDue = h.received = amount;
        h.arrearsPaid = h.lateFee = h.prepaidUsed = h.discount = QStringLiteral("0");
        in.actualAmount = total;
        FillSessionValues(in);
        const BillSaveOutcome out = BuildBillSaveRequest(http(), in, t);
        EXPECT_EQ(out.result, QString());
        return out.saleId;
    }
    void setState(int saleId, int state) {
        ASSERT_EQ(server->exec("UPDATE ss_sale SET billstate=" + std::to_string(state) +
                               (state == 1 ? ", empdate=datetime('now','localtime')" : "") +
                               " WHERE saleid=" + std::to_string(saleId)),
                  "");
    }
    std::string code(int saleId) {
        return server->scalar("SELECT billcode FROM ss_sale WHERE saleid=" + std::to_string(saleId));
    }

    // ---- the window ----
    TFrm_SS_SaleQuery1* open() {
        auto* w = new TFrm_SS_SaleQuery1;
        window.reset(w);
        w->show();
        EXPECT_TRUE(settle(w));
        return w;
    }
    bool settle(TFrm_SS_SaleQuery1* w) {
        return WaitFor([w] { return ListIdle(w, w->List) && w->List->FDM_Master1.isOpen(); });
    }
    void click(TFrm_SS_SaleQuery1* w, QWidget* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(settle(w));
    }
    // The saleids of the list in grid order.
    static std::vector<int> Ids(ReceiptList* l) {
        std::vector<int> out;
        MemTable& t = l->FDM_Master1;
        const int key = t.fieldIndex("saleid");
        for (int r = 0; t.isOpen() && key >= 0 && r < l->cxGrid1->rowCount(); ++r)
            out.push_back(QString::fromStdString(t.textAt(l->cxGrid1->sourceRow(r), key)).toInt());
        return out;
    }
    // The charge item numbers of the lines shown.
    static std::vector<std::string> LineCodes(ReceiptList* l) {
        std::vector<std::string> out;
        MemTable& t = l->FDM_Detail1;
        const int c = t.fieldIndex("by_chargeitemno");
        for (int r = 0; t.isOpen() && c >= 0 && r < t.recordCount(); ++r) out.push_back(t.textAt(r, c));
        return out;
    }
    static QString Cell(ReceiptList* l, int viewRow, const char* field) {
        const int c = l->cxGrid1->columnOfField(QString::fromLatin1(field));
        return c < 0 ? QStringLiteral("?") : l->cxGrid1->cellText(viewRow, c);
    }
    static void ClickRow(DataGrid* g, int viewRow) {
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                          g->view()->visualRect(g->gridModel()->index(viewRow, 1)).center());
    }
    static QString Panel(ReceiptList* l, int i) { return l->StatusPanels[i]->text(); }

    HttpClient& http() { return *httpOwner; }

    helpers::LocalGridDb db;
    const QDate today = QDate::currentDate();
    std::unique_ptr<HttpClient> httpOwner = std::make_unique<HttpClient>();
    std::unique_ptr<QWidget> window;
};

// The same with a program folder of the test's own holding the local databases and the
// sample receipt, the data module made anew on it, and a print-style catalogue holding
// only the styles the test adds.
class QueryPrintE2e : public QueryE2e {
protected:
    void SetUp() override {
        QueryE2e::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir_.isValid());
        for (const char* f : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(f), path(f)));
            QFile::setPermissions(path(f), QFile::ReadOwner | QFile::WriteOwner);
        }
        ASSERT_TRUE(QDir().mkpath(path("Print")));
        ASSERT_TRUE(QDir().mkpath(path("Print_bak")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"),
                                path("Print_bak/Sample_Receipt.fr3")));
        gExeDir = dir_.path();
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        QString error;
        ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
        // Only the test's own styles, without the default ones the program comes with.
        QSqlQuery q(Clt_DM1->Con_Print->database());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM printcfg")));
    }
    QString path(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }

    // A style of the catalogue with the sample receipt as its template; its key.
    int addStyle(const QString& name, int flag1 = 0, int flag2 = 0) {
        int curno = 0;
        EXPECT_TRUE(NextStyleNumber(*Clt_DM1->Con_Print, flag1, flag2, curno));
        PrintCfgRow row;
        row.stylename = name;
        row.defaultName = StyleTypeName(flag2 > 2 ? 0 : flag2);
        row.mydefineName = QStringLiteral("");
        row.remark = QStringLiteral("");
        row.printFile = StyleFileName(flag1, flag2, curno);
        // Families and types the catalogue does not name get a file of their own.
        if (row.printFile.isEmpty()) row.printFile = QStringLiteral("other_%1_%2.fr3").arg(flag1).arg(flag2);
        row.curno = curno;
        row.flag1 = flag1;
        row.flag2 = flag2;
        row.qty = 2;
        if (const auto file = TemplatePath(row.printFile)) {
            EXPECT_TRUE(QFile::copy(path("Print_bak/Sample_Receipt.fr3"), *file));
        }
        const Status saved = InsertPrintCfg(*Clt_DM1->Con_Print, row);
        EXPECT_TRUE(saved.ok()) << saved.message();
        return row.recId;
    }
    static QString PdfText(const QString& pdf) { return PdfLayoutText(pdf); }
    // The print count of the receipt in the list's table; -1 when it is not listed.
    static int64_t PrintQty(ReceiptList* l, int saleId) {
        MemTable& t = l->FDM_Master1;
        const int row = t.findRow({"saleid"}, {Value{int64_t(saleId)}});
        return row < 0 ? -1 : QString::fromStdString(t.textAt(row, t.fieldIndex("printqty"))).toLongLong();
    }

    QTemporaryDir dir_;
};

}  // namespace qv::test
