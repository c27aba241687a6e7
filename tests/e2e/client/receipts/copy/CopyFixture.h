#pragma once
// The receipt entry's fixture with a stored receipt worth copying (staff,
// area, payment method, section, remark, amounts whose totals are stale, two
// lines with periods and readings) and owners with fixed charge items for the
// three reminder kinds.
#include <atomic>
#include <string>

#include <QThread>

#include "client/core/requests/Requests.h"
#include "client/receipts/copy/EntryPlan.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"

namespace qv::test {

// Holds the reads of one table on their worker thread until released, so a
// test decides which of the two jobs of a start ends last. Released at the
// latest when it goes out of scope.
class HeldRead {
public:
    HeldRead(const char* table, const char* condition) : table_(table), condition_(condition) {
        SetRequestFailHook([this](const QString& method, const Json& body) {
            if (method != QStringLiteral("AA_GetPackData/") || !body.contains("tablename")) return false;
            if (body["tablename"] != table_ || body.value("condition", std::string()) != condition_) return false;
            held_ = true;
            // A generous bound only, so that a broken test cannot hang the run.
            for (int i = 0; i < 6000 && !released_; ++i) QThread::msleep(10);
            return false;
        });
    }
    ~HeldRead() {
        release();
        SetRequestFailHook({});
    }
    bool held() const { return held_; }
    void release() { released_ = true; }

private:
    std::string table_, condition_;
    std::atomic<bool> held_{false}, released_{false};
};

class CopyFixture : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure()) return;
        ResetHeaderHandOver();
        ResetLinesHandOver();
        for (const char* sql : {
                 "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p) VALUES "
                 "(81, '主管甲', '', 'Z81', 0, 0), (82, '会计乙', '', 'K82', 0, 0), (83, '收款丙', '', 'S83', 0, 0), "
                 "(84, '业务丁', '', 'Y84', 0, 0)",
                 "INSERT INTO aa_chargetype(chargetypeid, name, useflag) VALUES (91, '转账付款', 0)",
                 "INSERT INTO aa_section(sectionid, name, useflag) VALUES (92, '二〇二一上半年', 0)",
                 "INSERT INTO aa_housestatus(housestatusid, name, useflag) VALUES (93, '已入住', 0)",
                 "UPDATE aa_house SET housestatusid=93 WHERE houseid=53",
                 // Totals stored stale on purpose: a copy must sum its recomputed lines.
                 "INSERT INTO ss_sale(saleid, billcode, billdate, houseid, linkman, phone, zgid, kjid, skrid, ywyid, "
                 "departmentid, chargetypeid, sectionid, m_remark, xm_amt, bj_amt, zn_amt, t_amt, dk_amt, yh_amt, "
                 "ys_amt, ss_amt, billstate, printqty) VALUES (75, 'CP-075', '2021-01-15', 53, '孙太太', '13900139000', "
                 "81, 82, 83, 84, 41, 91, 92, '按季收取', 999, 0, 2, 1001, 0, 1, 1000, 97, 1, 0)",
                 "INSERT INTO ss_saledetail(saleid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, amt, "
                 "d_remark) VALUES (75, 64, '2021-01-01', '2021-03-31', 0, 0, 3, 2, 1, '一季度'), "
                 "(75, 65, NULL, NULL, 100, 130, 1, 3, 1, '抄表')",
                 // A charge reminder's house, and a contract reminder's house with three items out of code order.
                 "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, departmentid, marea, units, floors, "
                 "htenddate, useflag) VALUES (54, '周四', 'E-302', '周先生', '13700137000', 41, 60, 1, 2, NULL, 0), "
                 "(55, '吴五', 'E-303', '吴女士', '13600136000', 41, 75.5, 3, 4, '2021-06-30', 0)",
                 "INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, startdate, enddate, "
                 "startqty, endqty, qty, price, remark) VALUES (541, 54, 64, '2021-03-01', '2021-03-31', 1100, 1200, "
                 "1, 2, '按月'), (551, 55, 66, '2021-01-01', '2021-06-30', 0, 0, 1, 5, ''), "
                 "(552, 55, 64, '2021-01-01', '2021-06-30', 0, 0, 1, 2, ''), "
                 "(553, 55, 65, NULL, NULL, 10, 40, 1, 3, '')"}) {
            ASSERT_EQ(server->exec(sql), "") << sql;
        }
    }
    void TearDown() override {
        ResetHeaderHandOver();
        ResetLinesHandOver();
        EntryFixture::TearDown();
    }
    static QStringList Column(TFrm_SS_SaleInfo1& f, const char* field) {
        QStringList out;
        for (int r = 0; r < f.cxGrid2->rowCount(); ++r) out << Cell(f, r, field);
        return out;
    }
    static QString TableText(const MemTable& t, int row, const char* field) {
        const int i = t.fieldIndex(field);
        return i < 0 ? QStringLiteral("<none>") : QString::fromStdString(t.textAt(row, i));
    }
};

}  // namespace qv::test
