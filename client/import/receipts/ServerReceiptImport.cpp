/*
 * Fills a ReceiptImportBackend with callbacks that turn the receipt run's questions into server
 * requests. A name look-up takes its table, fields and condition from one row of kLookUps, so a
 * kind of name is described in one place. The answers land in member tables reused from call to
 * call, which ties the object to one request at a time. A look-up left without an open table
 * throws, a missing record comes back as id 0 or false, and a failed save is reported in its
 * PostOutcome.
 */
#include "client/import/receipts/ServerReceiptImport.h"

#include <stdexcept>

#include "client/core/messages/SmsTemplates.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "common/TextForms.h"

namespace qv::import {

namespace {

// condition ends inside an open SQL string literal: NameCondition appends the quoted text and the
// closing quote. The first name in fields must be the id column, because findName reads the id
// from there.
struct NameLookUp {
    NameKind kind;
    const char16_t* caption;
    const char* table;
    const char* fields;
    const char* condition;  // before "name='...'" or "tablecode='...'"
};
// LookUpOf indexes this table with the enum's value, so the rows must stay in the order of
// NameKind. A new kind needs its row at the same position.
constexpr NameLookUp kLookUps[] = {
    {NameKind::Operator, u"开单人", "aa_staff a", "staffid", "a.useflag=0 and (loginflag_p=1 or loginflag_m=1) and name='"},
    {NameKind::House, u"*门牌号", "aa_house a", "houseid,marea,floors,phone,linkman", "a.useflag=0 and tablecode='"},
    {NameKind::Supervisor, u"主管", "aa_staff a", "staffid", "a.useflag=0 and zg_flag=1 and name='"},
    {NameKind::Accountant, u"会计", "aa_staff a", "staffid", "a.useflag=0 and kj_flag=1 and name='"},
    {NameKind::Cashier, u"收款人", "aa_staff a", "staffid", "a.useflag=0 and sk_flag=1 and name='"},
    {NameKind::Salesperson, u"业务员", "aa_staff a", "staffid", "a.useflag=0 and ywy_flag=1 and name='"},
    {NameKind::Area, u"所属小区", "aa_department a", "departmentid", "a.useflag=0 and name='"},
    {NameKind::PaymentMethod, u"收款方式", "aa_chargetype a", "chargetypeid", "a.useflag=0 and name='"},
    {NameKind::ChargePeriod, u"收费区间", "aa_section a", "sectionid", "a.useflag=0 and name='"},
};

const NameLookUp& LookUpOf(NameKind kind) { return kLookUps[static_cast<int>(kind)]; }

QString ReadFailure(const QString& caption) { return QStringLiteral("读取【") + caption + QStringLiteral("】失败，请检查网络连接！"); }

// Reads the first row only. A missing field, an empty table or text that is no number gives 0,
// which callers take as "no record". Text that ParseInt refuses is read as a decimal and cut
// towards zero.
int IntAt(const MemTable& t, const char* field) {
    const int f = t.fieldIndex(field);
    if (f < 0 || t.recordCount() == 0) return 0;
    const std::string text = t.textAt(0, f);
    if (const auto i = ParseInt(text)) return static_cast<int>(*i);
    return static_cast<int>(ParseFloat(text).value_or(0));
}

double NumberAt(const MemTable& t, const char* field) {
    const int f = t.fieldIndex(field);
    if (f < 0 || t.recordCount() == 0) return 0;
    return ParseFloat(t.textAt(0, f)).value_or(0);
}

}  // namespace

// For Area and the text A'B this gives a.useflag=0 and name='A''B'.
QString NameCondition(NameKind kind, const QString& text) {
    return QString::fromUtf8(LookUpOf(kind).condition) + QuoteSql(text) + u'\'';
}
QString NameTable(NameKind kind) { return QString::fromLatin1(LookUpOf(kind).table); }
QString NameFields(NameKind kind) { return QString::fromLatin1(LookUpOf(kind).fields); }
QString NameCaption(NameKind kind) { return QString::fromUtf16(LookUpOf(kind).caption); }

// tiers_ is declared after the client, table and lock it may be built on, so it is destroyed
// before them.
ServerReceiptImport::ServerReceiptImport(HttpClient& save, SmsSettings sms) : save_(save), sms_(std::move(sms)) {
    if (Clt_DM1)
        tiers_ = std::make_unique<ServerTierSource>(*Clt_DM1);
    else
        tiers_ = std::make_unique<ServerTierSource>(tierHttp_, tierTable_, tierLock_);
}

// The callbacks capture this and tiers is a plain pointer into this object, so it must outlive the
// returned backend and its copies.
ReceiptImportBackend ServerReceiptImport::Backend() {
    ReceiptImportBackend b;
    b.findName = [this](NameKind kind, const QString& text) {
        GetPackData(FDM_Result, NHP_Result, 0, NameTable(kind), NameFields(kind), QStringLiteral("name asc"), 1,
                    NameCondition(kind, text));
        // A closed table means the request failed; an open one without rows is a valid answer and
        // ends as id 0.
        if (!FDM_Result.isOpen()) throw std::runtime_error(ReadFailure(NameCaption(kind)).toStdString());
        NameFound found;
        // For a house the list "houseid,marea,floors,phone,linkman" yields "houseid".
        const std::string idField = NameFields(kind).section(u',', 0, 0).toStdString();
        found.id = IntAt(FDM_Result, idField.c_str());
        if (kind == NameKind::House && found.id != 0) {
            found.area = NumberAt(FDM_Result, "marea");
            found.floors = IntAt(FDM_Result, "floors");
        }
        FDM_Result.close();
        return found;
    };
    b.findChargeItem = [this](const QString& code, MemTable& item) {
        GetPackData(FDM_Query, NHP_Query, 0, QStringLiteral("v_aa_chargeitemlist a"), QStringLiteral("*"),
                    QStringLiteral("chargeitemid asc"), 1, QStringLiteral("a.tablecode='") + QuoteSql(code) + u'\'');
        if (!FDM_Query.isOpen()) throw std::runtime_error(ReadFailure(QStringLiteral("*收费编号")).toStdString());
        // item is written only after a positive id was found, so on false it keeps its former
        // content.
        if (IntAt(FDM_Query, "chargeitemid") <= 0) return false;
        item.copyFrom(FDM_Query);
        return true;
    };
    b.loadEmptyLines = [this](MemTable& lines) {
        GetPackData(lines, NHP_Detail1, 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                    QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
        if (!lines.isOpen()) throw std::runtime_error(ReadFailure(QStringLiteral("收费明细")).toStdString());
    };
    b.save = [this](const RequestBody& body) {
        const HttpResponse r = save_.post((gBaseUrl + MethodPath(method::kEditBill)).toStdString(), body.text());
        PostOutcome out;
        out.delivered = r.ok;
        out.body = r.body;
        if (!r.ok) out.error = QStringLiteral("连接服务器失败：") + QString::fromStdString(r.error);
        return out;
    };
    b.queueMessage = [this](int saleId) { SM_AddBillSmsQueue(1, saleId, sms_); };
    b.tiers = tiers_.get();
    b.receiptStarted = [this] { tiers_->DropCache(); };
    return b;
}

}  // namespace qv::import
