/*
 * Turns a receipt's header values and its line table into the JSON body of the save.
 * BuildBillSaveBody first turns away a received amount that is not finite, then has
 * NewReceiptLists or EditSetList write the SQL pieces into a Lists. A refused amount comes back
 * through Lists::badAmount and ends the build, and the half-written pieces are dropped with it.
 * Only then is it decided whether an edit has anything to send. The detail buffers are shared
 * working state, so they are cleared just before AddDetailJson fills block 0.
 */
#include "client/receipts/logic/BillSaveRequest.h"

#include <cmath>
#include <stdexcept>

#include "client/core/requests/DetailSave.h"
#include "client/core/text/TextUtils.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"

namespace qv {

namespace {

QString General(double v) { return QString::fromStdString(FormatGeneral(v)); }
// Every text value except the amount edits enters the SQL lists through here, so the quote marks
// and the QuoteSql escaping stay together.
QString Quoted(const QString& text) { return u'\'' + QuoteSql(text) + u'\''; }
QString Words(double amount) { return QString::fromStdString(AmountInWords(amount)); }

// The amount edits in list order, with the caption a refusal names.
struct AmountItem {
    const char* column;
    const char* caption;
    const QString BillHeaderValues::*text;
};
// Both list builders walk this table from the top and stop at the first bad text, so its order
// also decides which caption the operator sees when several amounts are wrong.
constexpr AmountItem kAmounts[] = {
    {"xm_amt", "项目金额", &BillHeaderValues::itemAmount},  {"bj_amt", "补交欠款", &BillHeaderValues::arrearsPaid},
    {"zn_amt", "滞纳金", &BillHeaderValues::lateFee},       {"t_amt", "总金额", &BillHeaderValues::total},
    {"dk_amt", "预交抵扣", &BillHeaderValues::prepaidUsed}, {"yh_amt", "优惠金额", &BillHeaderValues::discount},
    {"ys_amt", "本次应收", &BillHeaderValues::amountDue},   {"ss_amt", "本次实收", &BillHeaderValues::received},
};

// The amount texts go unquoted into SQL, so only a text that reads as a
// number goes at all. The exit rule of the edits keeps typed texts plain;
// the computed ones are general number texts ("1E-5" included).
bool IsNumberText(const QString& text) { return ParseFloat(text.toStdString()).has_value(); }

QString BadAmountMessage(const char* caption, const QString& text) {
    return QString::fromUtf8(caption) + u'【' + text + QStringLiteral("】不是有效的数字，请重新输入！");
}

struct Ids {
    const char* column;
    int BillHeaderValues::*tag;
};
// Links to other records, where 0 means none: a new receipt leaves the column out, an edit writes
// NULL.
constexpr Ids kIds[] = {
    {"zgid", &BillHeaderValues::supervisorId},   {"kjid", &BillHeaderValues::accountantId},
    {"skrid", &BillHeaderValues::cashierId},     {"ywyid", &BillHeaderValues::salespersonId},
    {"departmentid", &BillHeaderValues::departmentId}, {"chargetypeid", &BillHeaderValues::chargeTypeId},
    {"sectionid", &BillHeaderValues::sectionId},
};

struct Lists {
    QString columns, values, set;
    QString badAmount;  // the refusal, when an amount is not a number
};

// Column and value lists of a new receipt: optional items left out of both.
void NewReceiptLists(const BillSaveInput& in, Lists& out) {
    const BillHeaderValues& h = in.header;
    QString& c = out.columns;
    QString& v = out.values;
    c += QStringLiteral("billsource,billdate,opid,billtype,");
    v += QStringLiteral("0,") + Quoted(h.billDate) + u',' + QString::number(in.operatorId) + QStringLiteral(",0,");
    c += QStringLiteral("houseid,");
    v += QString::number(h.houseId) + u',';
    // The comma operator keeps both appends under the one condition; split into two statements,
    // the second would run even for an empty text and shift the pairing.
    if (!h.linkman.isEmpty()) c += QStringLiteral("linkman,"), v += Quoted(h.linkman) + u',';
    if (!h.phone.isEmpty()) c += QStringLiteral("phone,"), v += Quoted(h.phone) + u',';
    for (const Ids& id : kIds) {
        const int tag = h.*id.tag;
        if (tag == 0) continue;
        c += QString::fromLatin1(id.column) + u',';
        v += QString::number(tag) + u',';
    }
    if (!h.remark.isEmpty()) c += QStringLiteral("m_remark,"), v += Quoted(h.remark) + u',';
    for (const AmountItem& a : kAmounts) {
        const QString& text = h.*a.text;
        // Compared as text: exactly "0" is left out, while "0.00" passes the number check and is
        // sent as it stands.
        if (text == QStringLiteral("0")) continue;
        if (!IsNumberText(text)) {
            out.badAmount = BadAmountMessage(a.caption, text);
            return;
        }
        c += QString::fromLatin1(a.column) + u',';
        v += text + u',';
    }
    c += QStringLiteral("cnamt,");
    // The words and the digit columns come from actualAmount, but ss_amt above comes from the
    // received text, so the caller has to keep the two in step.
    v += Quoted(Words(in.actualAmount)) + u',';
    const auto digits = DigitColumnTexts(in.actualAmount, in.amountUnit);
    for (size_t p = 0; p < kDigitColumns.size(); ++p) {
        if (p > 0) c += u',', v += u',';
        c += QString::fromLatin1(kDigitColumns[p]);
        v += Quoted(digits[p]);
    }
}

// SET list of an edited receipt: only what differs from the stored row.
void EditSetList(const BillSaveInput& in, Lists& out) {
    // The comparisons below need a current stored row. BuildBillSaveRequest catches this and
    // answers with its default failure text.
    if (!in.master || in.master->recNo() < 0) throw std::logic_error("edit without the stored receipt row");
    const MemTable& m = *in.master;
    const BillHeaderValues& h = in.header;
    using H = ReceiptHeader;
    QString& s = out.set;
    auto text = [&](const char* column, const QString& stored, const QString& now) {
        if (stored != now) s += QString::fromLatin1(column) + u'=' + Quoted(now) + u',';
    };
    text(H::billdate, RowDateText(m, H::billdate), h.billDate);
    text(H::billcode, RowText(m, H::billcode), h.billCode);
    if (RowInt(m, H::houseid) != h.houseId) s += QStringLiteral("houseid=") + QString::number(h.houseId) + u',';
    text(H::linkman, RowText(m, H::linkman), h.linkman);
    text(H::phone, RowText(m, H::phone), h.phone);
    for (const Ids& id : kIds) {
        const int tag = h.*id.tag;
        // With 5 stored in skrid, a tag of 8 gives "skrid=8," and a tag of 0 gives "skrid=NULL,".
        if (RowInt(m, id.column) == tag) continue;
        s += QString::fromLatin1(id.column) + (tag != 0 ? u'=' + QString::number(tag) : QStringLiteral("=NULL")) + u',';
    }
    text(H::m_remark, RowText(m, H::m_remark), h.remark);
    for (const AmountItem& a : kAmounts) {
        if (std::string_view(a.column) == H::ss_amt) continue;  // by ActualAmount below
        const QString& now = h.*a.text;
        // The stored number is put into its general text and compared as text, so a stored 12.5
        // against an edit showing "12.50" counts as changed. An unchanged text skips the number
        // check.
        if (General(RowNumber(m, a.column)) == now) continue;
        if (!IsNumberText(now)) {
            out.badAmount = BadAmountMessage(a.caption, now);
            return;
        }
        s += QString::fromLatin1(a.column) + u'=' + now + u',';
    }
    // Compared as numbers, unlike the other amounts. The words and digit columns are derived from
    // this amount, so all of them are rewritten together or not at all.
    if (RowNumber(m, H::ss_amt) != in.actualAmount) {
        s += QStringLiteral("ss_amt=") + General(in.actualAmount) + u',';
        s += QStringLiteral("cnamt=") + Quoted(Words(in.actualAmount)) + u',';
        const auto digits = DigitColumnTexts(in.actualAmount, in.amountUnit);
        for (size_t p = 0; p < kDigitColumns.size(); ++p)
            s += QString::fromLatin1(kDigitColumns[p]) + u'=' + Quoted(digits[p]) + u',';
    }
    // Each item ended in a comma. A list that is still empty stays empty, which the caller reads
    // as no header change.
    if (!s.isEmpty()) s.chop(1);
}

}  // namespace

BillSaveBody BuildBillSaveBody(const BillSaveInput& in, const MemTable& lines) {
    BillSaveBody out;
    // Comes before either list is built, because both may spell this number out in words and
    // digits.
    if (!std::isfinite(in.actualAmount)) {
        out.kind = BillSaveBody::Kind::BadAmount;
        out.message = BadAmountMessage("本次实收", in.header.received);
        return out;
    }
    const bool edit = in.editMode != 0;
    Lists lists;
    if (edit)
        EditSetList(in, lists);
    else
        NewReceiptLists(in, lists);
    // Must come before the nothing-to-save test: when the bad amount is the only change, the SET
    // list is still empty and the refusal would pass for an unchanged receipt.
    if (!lists.badAmount.isEmpty()) {
        out.kind = BillSaveBody::Kind::BadAmount;
        out.message = lists.badAmount;
        return out;
    }
    // A new receipt is sent in any case. An edit with no changes still goes out when an audit is
    // asked for.
    if (edit && lists.set.isEmpty() && !lines.hasChanges() && in.auditOnSave == 0) {
        out.kind = BillSaveBody::Kind::NothingToSave;
        return out;
    }

    const QString& code = in.header.billCode;
    // Filled only for a new receipt whose number was typed over the default text; an edit carries
    // a changed number as billcode in its SET list.
    const QString billId = edit || code == QStringView(kDefaultBillCode) ? QString() : code;
    RequestBody body;
    body.add("loginflag", "0").add("accountid", in.accountId).add("opid", in.operatorId);
    body.add("modalflag", "1").add("billflag", "0");
    // "1" inserts a header, "2" updates it, and "0" goes with an edit that has only line changes
    // or an audit.
    body.add("updateflag", !edit ? "1" : lists.set.isEmpty() ? "0" : "2");
    body.add("tbid", in.saleId).add("masterpk", "saleid");
    // Empty for an edit, since its SET list already names the columns.
    body.add("masterfldname", edit ? QString() : lists.columns);
    body.add("masterfldcontent", edit ? lists.set : lists.values);
    body.add("passflag", in.auditOnSave).add("tbcnt", "1").add("picfilecnt", "0");
    body.add("billid", billId);
    ClearDeltaBuffers();
    AddDetailJson(lines, body, 0, QString::fromLatin1(ReceiptLine::kTable), QString::fromLatin1(ReceiptLine::kKey));
    out.body = std::move(body.json());
    return out;
}

}  // namespace qv
