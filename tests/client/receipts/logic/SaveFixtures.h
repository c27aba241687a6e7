#pragma once
// The receipts of the save cases: two new-receipt line sets computed as the
// entry computes them, and the stored receipt that replaying the full new
// receipt into a fresh account set gives (saleid 1, lines 1 and 2), as the
// entry reads it back for an edit. The ids they name are listed in
// golden/README.md.
#include <memory>

#include "client/receipts/logic/BillSaveRequest.h"
#include "client/receipts/logic/BillTotals.h"
#include "client/receipts/logic/LineComputation.h"
#include "common/TextForms.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"

namespace qv::test {

struct SaveCase {
    std::unique_ptr<MemTable> master = std::make_unique<MemTable>();
    std::unique_ptr<MemTable> lines = std::make_unique<MemTable>();
    BillSaveInput in;
};

inline LineInputs SaveLineInputs() {
    LineInputs in;
    in.areaText = QStringLiteral("88.5");
    in.floorText = QStringLiteral("3");
    in.amountDecimals = 2;
    in.endDateOffsetDays = -1;
    return in;
}

// 物业费: a periodic item by formula, 面积*单价 = 88.5 × 2 = 177, June 2021.
inline void AppendPropertyFee(MemTable& t, TierSource& tiers) {
    t.append();
    t.field("chargeitemid").setInteger(1);
    t.field("by_chargeitemno").setString("WY001");
    t.field("by_chargeitemname").setString("物业费");
    t.field("by_chargeflag").setInteger(ReceiptLine::kPeriodic);
    t.field("by_cycleflag").setInteger(ReceiptLine::kMonth);
    t.field("by_calcformula").setString("面积*单价");
    t.field("startdate").setString("2021-06-01");
    t.field("qty").setFloat(1);
    t.field("price").setFloat(2);
    t.field("d_remark").setString("六月物业费");
    ComputeReceiptLine(t, SaveLineInputs(), tiers);
    t.post();
}

// 水费: a metered item, readings 100 to 112 at 3.5 = 42.
inline void AppendWaterFee(MemTable& t, TierSource& tiers) {
    t.append();
    t.field("chargeitemid").setInteger(2);
    t.field("by_chargeitemno").setString("SF001");
    t.field("by_chargeitemname").setString("水费");
    t.field("by_chargeflag").setInteger(ReceiptLine::kMetered);
    t.field("by_cycleflag").setInteger(4);
    t.field("by_dfrate").setFloat(1);
    t.field("startdate").setString("2021-06-01");
    t.field("startqty").setFloat(100);
    t.field("endqty").setFloat(112);
    t.field("price").setFloat(3.5);
    ComputeReceiptLine(t, SaveLineInputs(), tiers);
    t.post();
}

inline void FillTotals(SaveCase& c, const char* bj, const char* zn, const char* dk, const char* yh) {
    BillHeaderValues& h = c.in.header;
    h.arrearsPaid = QString::fromUtf8(bj);
    h.lateFee = QString::fromUtf8(zn);
    h.prepaidUsed = QString::fromUtf8(dk);
    h.discount = QString::fromUtf8(yh);
    const BillTotals t = RecalcBillTotals(*c.lines, {h.arrearsPaid, h.lateFee, h.prepaidUsed, h.discount});
    h.itemAmount = t.itemAmount;
    h.total = t.total;
    h.amountDue = t.amountDue;
    h.received = t.amountDue;
    c.in.actualAmount = ParseFloat(t.amountDue.toStdString()).value_or(0);
}

inline void SessionOf(SaveCase& c) {
    c.in.accountId = 1;
    c.in.operatorId = 1;
    c.in.amountUnit = QString();
}

// A new receipt with every optional item: four staff, area, payment method,
// section, contact, telephone, remark and all four typed amounts.
inline SaveCase NewFullReceipt() {
    SaveCase c;
    FixtureTiers tiers;
    MakeLineTable(*c.lines);
    RememberLoadedAmounts(*c.lines);
    AppendPropertyFee(*c.lines, tiers);
    AppendWaterFee(*c.lines, tiers);
    BillHeaderValues& h = c.in.header;
    h.billCode = QString::fromUtf16(kDefaultBillCode);
    h.billDate = QStringLiteral("2021-06-26");
    h.houseId = 1;
    h.linkman = QStringLiteral("张三");
    h.phone = QStringLiteral("13800138000");
    h.supervisorId = 2;
    h.accountantId = 3;
    h.cashierId = 4;
    h.salespersonId = 5;
    h.departmentId = 1;
    h.chargeTypeId = 1;
    h.sectionId = 1;
    h.remark = QStringLiteral("六月物业费和水费");
    FillTotals(c, "5", "1", "2", "0.5");  // 219 → 225 → 222.5
    SessionOf(c);
    return c;
}

// A new receipt with nothing optional: one line, no staff, no area, no
// payment method, no section, no contact, telephone or remark, amounts "0".
inline SaveCase NewMinimalReceipt() {
    SaveCase c;
    FixtureTiers tiers;
    MakeLineTable(*c.lines);
    RememberLoadedAmounts(*c.lines);
    AppendPropertyFee(*c.lines, tiers);
    BillHeaderValues& h = c.in.header;
    h.billCode = QString::fromUtf16(kDefaultBillCode);
    h.billDate = QStringLiteral("2021-06-26");
    h.houseId = 1;
    FillTotals(c, "0", "0", "0", "0");  // 177
    SessionOf(c);
    return c;
}

// The full receipt as stored (saleid 1, number SK-20210626-0001, lines 1
// and 2) and as the entry shows it for an edit: the amount edits hold the
// stored amounts in general number form.
inline SaveCase StoredFullReceipt() {
    SaveCase c;
    const SaveCase fresh = NewFullReceipt();
    const BillHeaderValues& h = fresh.in.header;

    MakeLineTable(*c.lines);
    c.lines->beginLoad();
    int id = 1;
    for (const auto& row : fresh.lines->allRows()) {
        std::vector<Value> values = row->cur;
        values[0] = int64_t(id++);
        values[1] = int64_t(1);
        c.lines->loadRow(values);
    }
    c.lines->endLoad();
    RememberLoadedAmounts(*c.lines);

    MakeHeaderTable(*c.master);
    MemTable& m = *c.master;
    m.append();
    m.field("saleid").setInteger(1);
    m.field("billcode").setString("SK-20210626-0001");
    m.field("billdate").setString("2021-06-26");
    m.field("billsource").setInteger(0);
    m.field("billtype").setInteger(0);
    m.field("opid").setInteger(1);
    m.field("houseid").setInteger(h.houseId);
    m.field("linkman").setString(h.linkman.toStdString());
    m.field("phone").setString(h.phone.toStdString());
    m.field("zgid").setInteger(h.supervisorId);
    m.field("kjid").setInteger(h.accountantId);
    m.field("skrid").setInteger(h.cashierId);
    m.field("ywyid").setInteger(h.salespersonId);
    m.field("departmentid").setInteger(h.departmentId);
    m.field("chargetypeid").setInteger(h.chargeTypeId);
    m.field("sectionid").setInteger(h.sectionId);
    m.field("m_remark").setString(h.remark.toStdString());
    const std::pair<const char*, const QString*> amounts[] = {
        {"xm_amt", &h.itemAmount}, {"bj_amt", &h.arrearsPaid}, {"zn_amt", &h.lateFee},   {"t_amt", &h.total},
        {"dk_amt", &h.prepaidUsed}, {"yh_amt", &h.discount},   {"ys_amt", &h.amountDue}, {"ss_amt", &h.received},
    };
    for (const auto& [field, text] : amounts) m.field(field).setString(text->toStdString());
    m.field("cnamt").setString("贰佰贰拾贰元伍角");
    m.field("billstate").setInteger(0);
    m.field("by_zg").setString("李主管");
    m.post();
    m.mergeChangeLog();

    c.in = fresh.in;
    c.in.master = c.master.get();
    c.in.editMode = 1;
    c.in.saleId = 1;
    c.in.header.billCode = QStringLiteral("SK-20210626-0001");
    return c;
}

}  // namespace qv::test
