#pragma once
// The real server with the print fixture's receipts and style, an owner with
// two fixed charge items, a third charge item for F2, and a cashier without
// the audit right; the receipt entry window opened and waited for.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/receipts/entry/AA_ModalAdd1.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "tests/e2e/client/charging/printing/PrintFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

class EntryFixture : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        if (HasFatalFailure()) return;
        // A save that prints prints into a file of the test, as there is no printer here.
        report::SetPrintTestOutput(printOut_.filePath(QStringLiteral("entry.pdf")));
        gPrintPreview = false;
        gSmsSendType = 0;
        gEditBillDate = true;
        gEditBillCode = false;
        gDefaultPrint = true;
        gLimitDepartment = gLimitChargeType = gLimitSection = false;
        gAllowNegativeAmount = false;
        gAmountDecimals = 2;
        gEndDateOffsetDays = -1;
        gDefaultSupervisorId = 0;
        gDefaultSupervisorName.clear();
        gDefaultCashierId = 0;
        gDefaultCashierName.clear();
        for (const char* sql : {
                 "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, dfrate, useflag) "
                 "VALUES (64, '入口物业费', 'E64', 2, 0, 1, 1, 0), (65, '入口水费', 'E65', 3, 1, 4, 1, 0), "
                 "(66, '入口垃圾费', 'E66', 5, 2, 9, 1, 0)",
                 "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, departmentid, marea, units, floors, "
                 "useflag) VALUES (53, '孙三', 'E-301', '孙三', '13800138000', 41, 90, 2, 3, 0)",
                 "INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, "
                 "remark) VALUES (53, 64, '2026-01-01', '2026-03-31', 0, 0, 3, 2, '物业'), "
                 "(53, 65, NULL, NULL, 100, 120, 1, 3, '')"}) {
            ASSERT_EQ(server->exec(sql), "") << sql;
        }
    }
    QTemporaryDir printOut_;
    void TearDown() override {
        report::SetPrintTestOutput(QString());
        SetRequestFailHook({});
        PrintFixture::TearDown();
    }

    // A cashier who may open, add and print receipts but not audit them.
    void loginCashier() {
        NewStaff s;
        s.code = "C01";
        s.name = "出纳小周";
        s.password = "Cashier-1";
        s.rights = {"0101402", "0101403", "0101411"};
        ASSERT_GT(server->addStaff(s), 0);
        ASSERT_EQ(server->loginAs(QStringLiteral("C01"), QStringLiteral("Cashier-1")), QString());
    }

    static bool Idle(TFrm_SS_SaleInfo1* f) {
        return f && f->parentWidget() && RunningJobCount(f->parentWidget()) == 0 && f->FDM_Detail1.isOpen() &&
               f->HeaderReady && f->isEnabled();
    }
    // The new-receipt window, shown and filled.
    void open(TFrm_AA_ModalAdd1& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(WaitFor([&] { return Idle(w.SaleInfo); }));
    }
    // The owner picked as a cashier picks him: Down in 门牌号, a double click on his row.
    static void pickHouse(TFrm_SS_SaleInfo1& f, int houseId, const QString& shot = QString()) {
        f.Box_House->setFocus();
        QTest::keyClick(f.Box_House, Qt::Key_Down);
        TFrm_AA_TwoQuery* q = f.Frm_AA_TwoQuery1;
        ASSERT_TRUE(WaitFor([&] { return f.Box_House->isPopupOpen() && !q->Reading() && q->FDM_Pop.isOpen(); }));
        const int src = q->FDM_Pop.findRow({"houseid"}, {Value{int64_t(houseId)}});
        ASSERT_GE(src, 0);
        DataGrid* g = q->cxGrid1;
        const int row = g->viewRowOfSource(src);
        if (!shot.isEmpty())
            if (QWidget* drop = f.Box_House->popupWindow()) SaveShot(drop, shot);
        DoubleClickAt(g->view()->viewport(), g->view()->visualRect(g->gridModel()->indexOfViewRow(row)).center());
        ASSERT_TRUE(WaitFor([&] { return f.Box_House->tag() == houseId && !f.Box_House->isPopupOpen(); }));
    }
    static bool PickerRead(TFrm_AA_TwoQuery* q) {
        return !q->Reading() && RunningJobCount(q) == 0 && q->FDM_Pop.isOpen();
    }
    // 添加(&A), then a click on the ▼ of the new line's 收费编号 cell.
    static void AddLineAndDropItemPicker(TFrm_SS_SaleInfo1& f) {
        QTest::mouseClick(f.SpBtAdd, Qt::LeftButton);
        GridPopupEdit* cell = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            for (GridPopupEdit* c : f.cxGrid2->view()->findChildren<GridPopupEdit*>())
                if (c->isVisible()) cell = c;
            return cell != nullptr;
        })) << "the new line's first cell is edited";
        auto* drop = cell->findChild<QToolButton*>();
        ASSERT_TRUE(drop);
        QTest::mouseClick(drop, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return f.cxGrid2->popupVisible() && PickerRead(f.Frm_AA_TwoQuery1); }));
    }
    static void PickCode(TFrm_AA_TwoQuery* q, const QString& code) {
        DataGrid* g = q->cxGrid1;
        int row = -1;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->cellText(r, 0) == code) row = r;
        ASSERT_GE(row, 0) << code.toStdString();
        DoubleClickAt(g->view()->viewport(), g->view()->visualRect(g->gridModel()->indexOfViewRow(row, 1)).center());
    }
    // Types the text key by key into a line's cell, over what it held, and commits it as a
    // click elsewhere commits it.
    static void TypeIntoCell(TFrm_SS_SaleInfo1& f, int row, const char* field, const QString& text) {
        DataGrid* g = f.cxGrid2;
        g->finishEditing();
        ASSERT_TRUE(g->editCell(row, g->columnOfField(QString::fromLatin1(field)))) << field;
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && g->isAncestorOf(editor)) << field;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        g->finishEditing();
    }
    static QString Cell(TFrm_SS_SaleInfo1& f, int row, const char* field) {
        return f.cxGrid2->cellText(row, f.cxGrid2->columnOfField(QString::fromLatin1(field)));
    }
    std::string scalar(const std::string& sql) { return server->scalar(sql); }
};

}  // namespace qv::test
