/*
 * Decides which view, row and fields fill a text-message template, and does the filling on a plain
 * string. A message type leads to two answers that belong together: the query for its record and
 * the list that pairs placeholders with fields of that record. The caller reads the record and
 * passes it with the list to FillSmsPlaceholders; receipt lines go through the same function row
 * by row and come back as one joined text. Only the request builder reads session state, namely
 * the account and operator ids.
 */
#include "client/core/messages/SmsFill.h"

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"

namespace qv {

namespace {

using List = std::vector<SmsPlaceholder>;

// The field pointer is kept as it is, without copying the characters, so it must point to a string
// literal or to something else that lives as long as the lists.
SmsPlaceholder P(const char16_t* placeholder, const char* field) {
    return {QString::fromUtf16(placeholder), field};
}

// Built on the first call and kept until the program ends, so the returned reference stays good;
// if several threads arrive together, C++ lets one build the list while the others wait. List
// order is replacement order: "<备注>" comes before "<应收金额>", so a remark that itself contains
// "<应收金额>" gets that filled in too.
const List& Receipt() {
    static const List l{P(u"<门牌号>", "by_houseno"),     P(u"<业主姓名>", "by_housename"),
                        P(u"<联系人>", "linkman"),        P(u"<联系电话>", "phone"),
                        P(u"<面积>", "by_marea"),         P(u"<楼层>", "by_floors"),
                        P(u"<物业状态>", "by_housestatus"), P(u"<押金余额>", "by_yjamt"),
                        P(u"<主管>", "by_zg"),            P(u"<会计>", "by_kj"),
                        P(u"<收款人>", "by_skr"),         P(u"<业务员>", "by_ywy"),
                        P(u"<所属小区>", "by_department"), P(u"<收款方式>", "by_chargetype"),
                        P(u"<收费区间>", "by_section"),    P(u"<备注>", "m_remark"),
                        P(u"<应收金额>", "ys_amt"),       P(u"<实收金额>", "ss_amt"),
                        P(u"<大写金额>", "cnamt"),        P(u"<开单日期>", "billdate"),
                        P(u"<单据编号>", "billcode"),     P(u"<开单人>", "by_op")};
    return l;
}

// These are fields of v_xt_warnlist. Several carry a by_ prefix that the receipt's fields lack
// (by_linkman and by_phone against linkman and phone), so check the view before copying an entry
// from one list to another.
const List& ChargeReminder() {
    static const List l{P(u"<门牌号>", "by_houseno"),           P(u"<业主姓名>", "by_housename"),
                        P(u"<联系人>", "by_linkman"),           P(u"<联系电话>", "by_phone"),
                        P(u"<微信>", "by_wxcode"),              P(u"<QQ>", "by_qq"),
                        P(u"<交房日期>", "by_rcvdate"),          P(u"<入住日期>", "by_enterdate"),
                        P(u"<合同起始>", "by_htstartdate"),      P(u"<合同截止>", "by_htenddate"),
                        P(u"<最新交费>", "by_newchargedate"),    P(u"<押金余额>", "by_yjamt"),
                        P(u"<备注>", "by_remark"),              P(u"<面积>", "by_marea"),
                        P(u"<楼层>", "by_floors"),              P(u"<收费编号>", "by_chargeitemno"),
                        P(u"<收费名称>", "by_chargeitemname"),   P(u"<起始日期>", "startdate"),
                        P(u"<截止日期>", "enddate"),            P(u"<起码>", "startqty"),
                        P(u"<止码>", "endqty"),                 P(u"<数量>", "qty"),
                        P(u"<单价>", "price"),                  P(u"<金额>", "amt"),
                        P(u"<说明>", "remark")};
    return l;
}

// This list and the next two name fields of v_aa_houselist, where "<门牌号>" is tablecode and
// "<业主姓名>" is name, not by_houseno and by_housename as in the lists above.
const List& ContractReminder() {
    static const List l{P(u"<门牌号>", "tablecode"),    P(u"<业主姓名>", "name"),     P(u"<联系人>", "linkman"),
                        P(u"<联系电话>", "phone"),      P(u"<微信>", "wxcode"),       P(u"<QQ>", "qq"),
                        P(u"<合同起始>", "htstartdate"), P(u"<合同截止>", "htenddate"), P(u"<备注>", "remark")};
    return l;
}

const List& BirthdayReminder() {
    static const List l{P(u"<门牌号>", "tablecode"),   P(u"<业主姓名>", "name"),       P(u"<联系人>", "linkman"),
                        P(u"<联系电话>", "phone"),     P(u"<微信>", "wxcode"),         P(u"<QQ>", "qq"),
                        P(u"<出生日期>", "birthday"),  P(u"<今年生日>", "by_birthday"), P(u"<备注>", "remark")};
    return l;
}

const List& OwnerReminder() {
    static const List l{P(u"<门牌号>", "tablecode"),        P(u"<业主姓名>", "name"),
                        P(u"<联系人>", "linkman"),          P(u"<联系电话>", "phone"),
                        P(u"<微信>", "wxcode"),             P(u"<QQ>", "qq"),
                        P(u"<交房日期>", "rcvdate"),         P(u"<入住日期>", "enterdate"),
                        P(u"<合同起始>", "htstartdate"),     P(u"<合同截止>", "htenddate"),
                        P(u"<最新交费>", "newchargedate"),   P(u"<押金余额>", "yjamt"),
                        P(u"<预交余额>", "ysamt"),           P(u"<当前欠款>", "qkamt"),
                        P(u"<备注>", "remark"),             P(u"<面积>", "marea"),
                        P(u"<楼层>", "floors")};
    return l;
}

}  // namespace

// The id is matched against saleid, housechargeitemid or houseid depending on the type, so the
// caller must pass the key that fits. Type 5 with id 12 reads v_xt_warnlist where
// "housechargeitemid=12". The id is a number and needs no quoting.
std::optional<SmsRecordSource> SmsRecordSourceFor(int type, int id) {
    const QString n = QString::number(id);
    switch (type) {
        case 1:
        case 2:
        case 3:
            return SmsRecordSource{QStringLiteral("v_ss_sale a"), QStringLiteral("saleid=") + n,
                                   QStringLiteral("saleid desc")};
        case 5:
            return SmsRecordSource{QStringLiteral("v_xt_warnlist a"), QStringLiteral("housechargeitemid=") + n,
                                   QStringLiteral("housechargeitemid desc")};
        case 6:
        case 7:
        case 8:
            return SmsRecordSource{QStringLiteral("v_aa_houselist a"), QStringLiteral("houseid=") + n,
                                   QStringLiteral("houseid desc")};
        // Type 4 lands here together with the unknown types, and the filler then returns before it
        // makes a request.
        default:
            return std::nullopt;
    }
}

// The cases have to match those of SmsRecordSourceFor. A type known only there would have its
// record read and nothing filled in; a type known only here would not get as far as a record.
const std::vector<SmsPlaceholder>& SmsRecordPlaceholders(int type) {
    // Static because it is returned by reference and must outlive the call.
    static const List none;
    switch (type) {
        case 1:
        case 2:
        case 3: return Receipt();
        case 5: return ChargeReminder();
        case 6: return ContractReminder();
        case 7: return BirthdayReminder();
        case 8: return OwnerReminder();
        default: return none;
    }
}

// The same ten placeholders stand in ChargeReminder with the same fields, except that "<说明>" reads
// d_remark here and remark there.
const std::vector<SmsPlaceholder>& SmsLinePlaceholders() {
    static const List l{P(u"<收费编号>", "by_chargeitemno"), P(u"<收费名称>", "by_chargeitemname"),
                        P(u"<起始日期>", "startdate"),      P(u"<截止日期>", "enddate"),
                        P(u"<起码>", "startqty"),           P(u"<止码>", "endqty"),
                        P(u"<数量>", "qty"),                P(u"<单价>", "price"),
                        P(u"<金额>", "amt"),                P(u"<说明>", "d_remark")};
    return l;
}

// The text is taken by value, so the caller's template stays unchanged and can be used again for
// the next row, as BuildSmsDetailText does.
QString FillSmsPlaceholders(QString text, const std::vector<SmsPlaceholder>& placeholders, const MemTable& rows,
                            int row) {
    // A closed table, or a row outside 0 to recordCount() - 1, gives the text back as it came.
    if (!rows.isOpen() || row < 0 || row >= rows.recordCount()) return text;
    // With by_houseno 3-101 and amt 50, "<门牌号>欠<金额>" first becomes "3-101欠<金额>" and, at the later
    // entry, "3-101欠50".
    for (const SmsPlaceholder& p : placeholders) {
        if (!text.contains(p.placeholder)) continue;
        const int f = rows.fieldIndex(p.field);
        if (f < 0) continue;
        text.replace(p.placeholder, ToQString(rows.textAt(row, f)));
    }
    return text;
}

QString BuildSmsDetailText(const MemTable& lines, const QString& lineFormat) {
    QString detail;
    if (!lines.isOpen()) return detail;
    for (int r = 0; r < lines.recordCount(); ++r) {
        // The separator goes in only once some text stands before it, so three lines giving A, B
        // and C make "A、B、C" with none at either end.
        if (!detail.isEmpty()) detail += QStringLiteral("、");
        detail += FillSmsPlaceholders(lineFormat, SmsLinePlaceholders(), lines, r);
    }
    return detail;
}

RequestBody BuildBillSmsRequest(int saleId, const QString& mobile, const QString& linkman, const QString& text,
                                int trigger) {
    RequestBody b;
    // The array's values carry no names, so their order is their meaning and must not change. The
    // sale id goes in as a number, the other three as text.
    b.json()["snddata0"] =
        Json::array({saleId, FromQString(mobile), FromQString(linkman), FromQString(text)});
    // Both ids come from the session at the moment of the call; SmsSettings, which the job copied
    // earlier, does not hold them.
    b.add("loginflag", "0").add("accountid", gAccountId).add("opid", gOperatorId);
    b.add("sndflag", "0").add("sndtbid", "0").add("sndcnt", "1").add("billtype", "0").add("referbilltype", trigger);
    return b;
}

}  // namespace qv
