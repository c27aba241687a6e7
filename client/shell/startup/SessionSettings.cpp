/*
 * Fills the session globals from server tables and replies: program settings, company details, SMS
 * configuration and the defaults for new receipts. Settings rows pass through a map from key to
 * setter, while the other sources are read by field name. LoadUserInfo fetches on the calling
 * thread and hands each write to an optional main-thread runner. LoadReceiptDefaults writes its
 * globals directly and needs the operator's name and id to be set beforehand. How a failed read is
 * treated differs by source: some globals keep their values, others are reset.
 */
#include "client/shell/startup/SessionSettings.h"

#include <functional>
#include <map>

#include "client/platform/model/CellRead.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/IniFile.h"
#include "common/MemTable.h"

namespace qv {

namespace {

int Number(const QString& text, int fallback) {
    int v = fallback;
    return ParseWholeNumber(text, &v) ? v : fallback;
}

// Any whole number except 0 counts as on, "-1" included. Text that is not a number, such as "yes",
// counts as off.
bool Flag(const QString& text) { return Number(text, 0) != 0; }

using Setter = std::function<void(const QString&)>;

const std::map<QString, Setter>& Setters() {
    // Built once on first use. Keys must match exactly, letter case included. An unreadable number
    // gives the fallback named in its entry: 2 for amtpoint, -1 for autoadd_enddays and 0 for the
    // day counts, replacing whatever the global held.
    static const std::map<QString, Setter> setters = {
        {QStringLiteral("printpreview"), [](const QString& v) { gPrintPreview = Flag(v); }},
        {QStringLiteral("softname"), [](const QString& v) { gSoftwareTitle = v; }},
        {QStringLiteral("useaccountname"), [](const QString& v) { gUseAccountName = Flag(v); }},
        {QStringLiteral("amtminus"), [](const QString& v) { gAllowNegativeAmount = Flag(v); }},
        {QStringLiteral("amtunit"), [](const QString& v) { gAmountUnit = v; }},
        {QStringLiteral("amtpoint"), [](const QString& v) { gAmountDecimals = Number(v, 2); }},
        {QStringLiteral("printfixed"), [](const QString& v) { gPrintFixed = Flag(v); }},
        {QStringLiteral("repeatprint"), [](const QString& v) { gRepeatPrint = Flag(v); }},
        {QStringLiteral("lower2upper"), [](const QString& v) { gLowerToUpper = Flag(v); }},
        {QStringLiteral("editbillcode"), [](const QString& v) { gEditBillCode = Flag(v); }},
        {QStringLiteral("editbilldate"), [](const QString& v) { gEditBillDate = Flag(v); }},
        {QStringLiteral("defaultprint"), [](const QString& v) { gDefaultPrint = Flag(v); }},
        {QStringLiteral("sfahead"), [](const QString& v) { gChargeAheadDays = Number(v, 0); }},
        {QStringLiteral("htahead"), [](const QString& v) { gContractAheadDays = Number(v, 0); }},
        {QStringLiteral("srahead"), [](const QString& v) { gBirthdayAheadDays = Number(v, 0); }},
        {QStringLiteral("limit_department"), [](const QString& v) { gLimitDepartment = Flag(v); }},
        {QStringLiteral("limit_chargetype"), [](const QString& v) { gLimitChargeType = Flag(v); }},
        {QStringLiteral("limit_section"), [](const QString& v) { gLimitSection = Flag(v); }},
        {QStringLiteral("autoadd_enddays"), [](const QString& v) { gEndDateOffsetDays = Number(v, -1); }},
    };
    return setters;
}

// The first row's name and id, or "" and 0 for none; false when the read failed.
bool TakeFirst(const MemTable& t, const char* idField, QString& name, int& id) {
    if (!t.isOpen()) return false;
    // An empty list is a valid answer meaning no default, so it clears the old one and counts as
    // success, unlike a table that did not open.
    if (t.isEmpty()) {
        name.clear();
        id = 0;
        return true;
    }
    // Both fields are checked before either output is written, so a name is not paired with the id
    // of an earlier load.
    if (t.fieldIndex("name") < 0 || t.fieldIndex(idField) < 0) return false;
    name = CellText(t, 0, "name");
    id = Number(CellText(t, 0, idField), 0);
    return true;
}

// Exactly one row: that staff member; otherwise the value stays as reset.
void TakeSingle(const MemTable& t, QString& name, int& id) {
    // Two or more matching staff members give no clear default, so they are treated like none.
    if (!t.isOpen() || t.recordCount() != 1 || t.fieldIndex("name") < 0 || t.fieldIndex("staffid") < 0) return;
    name = CellText(t, 0, "name");
    id = Number(CellText(t, 0, "staffid"), 0);
}

}  // namespace

// An unknown key changes nothing and returns false, so rows meant for other uses can pass through.
bool ApplySetting(const QString& key, const QString& value) {
    const auto& s = Setters();
    const auto it = s.find(key);
    if (it == s.end()) return false;
    it->second(value);
    return true;
}

void ApplySettingsRows(const MemTable& rows) {
    // A table that did not open leaves the settings at their present values.
    if (!rows.isOpen() || rows.fieldIndex("cfgkey") < 0) return;
    // Rows are applied in table order, so when a key occurs twice the later row's value stands.
    for (int i = 0; i < rows.recordCount(); ++i) ApplySetting(CellText(rows, i, "cfgkey"), CellText(rows, i, "cfgvalues"));
}

void ApplyCompanyProfile(const Json& result) {
    // The order matters because reading stops at the first absent member. Contact person, fax and
    // postcode are not stored, yet they still gate what follows: without "reg_fax" the name and
    // telephone are taken and the address keeps its old value.
    const char* members[] = {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"};
    for (const char* m : members) {
        const std::optional<QString> v = ResultText(result, m);
        if (!v) return;
        const QString name = QString::fromLatin1(m);
        if (name == QLatin1String("reg_name")) gCompanyName = *v;
        else if (name == QLatin1String("reg_tel")) gCompanyTel = *v;
        else if (name == QLatin1String("reg_adr")) gCompanyAddress = *v;
    }
}

void ApplySmsConfig(const MemTable& t) {
    // Unlike the settings rows, a failed or empty read resets the SMS globals: with no row each
    // text is empty, and Number turns that into 0 for the two numeric ones.
    const bool row = t.isOpen() && !t.isEmpty();
    auto text = [&](const char* f) { return row ? CellText(t, 0, f) : QString(); };
    gSmsSendType = Number(text("sendtype"), 0);
    gSmsDefaultTemplet = Number(text("defaulttemplet"), 0);
    gSmsWebName = text("webname");
    gSmsWebPwd = text("webpwd");
    gSmsTemplet1 = text("templet1");
    gSmsTemplet2 = text("templet2");
    gSmsTemplet3 = text("templet3");
    gSmsTemplet4 = text("templet4");
    gSmsTemplet5 = text("templet5");
    gSmsTemplet6 = text("templet6");
}

// The three loads run one after another, and a failure in one does not stop the next. Each step
// refers to tables or replies held here, so onMain must complete it before returning.
void LoadUserInfo(HttpClient& settingsHttp, MemTable& settingsTable, HttpClient& smsHttp, MemTable& smsTable,
                  const std::function<void(const std::function<void()>&)>& onMain) {
    const auto apply = [&onMain](const std::function<void()>& step) {
        if (onMain) onMain(step);
        else step();
    };
    GetPackData(settingsTable, settingsHttp, 0, QStringLiteral("xt_accountset a"), QStringLiteral("cfgkey,cfgvalues"),
                QStringLiteral("accountsetid desc"), 1, QStringLiteral("typeflag=0"));
    apply([&] { ApplySettingsRows(settingsTable); });

    RequestBody profile;
    profile.add("loginflag", "0");
    // The reply lives only as long as this statement, and the step reads it by reference. Without
    // a reply the company details stay as they are.
    if (const std::optional<Json> r = PostRequest(settingsHttp, MethodPath(method::kGetUserInfo), profile))
        apply([&] { ApplyCompanyProfile(*r); });

    GetPackData(smsTable, smsHttp, 0, QStringLiteral("oa_smsconfig a"), QStringLiteral("*"),
                QStringLiteral("smsconfigid desc"), 1, QString());
    apply([&] { ApplySmsConfig(smsTable); });
}

// One table serves all five queries in turn, so each result has to be taken out before the next
// query replaces it.
void LoadReceiptDefaults(HttpClient& http, MemTable& table) {
    GetPackData(table, http, 0, QStringLiteral("aa_chargetype a"), QStringLiteral("top 1 name,chargetypeid"),
                QStringLiteral("defaultflag asc,name asc"), 1, QStringLiteral("defaultflag=1 and useflag=0"));
    // A failed read ends the whole load, leaving the section and staff defaults as they were. An
    // empty list only clears the charge type and goes on.
    if (!TakeFirst(table, "chargetypeid", gDefaultChargeTypeName, gDefaultChargeTypeId)) return;
    GetPackData(table, http, 0, QStringLiteral("aa_section a"), QStringLiteral("top 1 name,sectionid"),
                QStringLiteral("defaultflag asc,name asc"), 1, QStringLiteral("defaultflag=1 and useflag=0"));
    if (!TakeFirst(table, "sectionid", gDefaultSectionName, gDefaultSectionId)) return;

    // Condition and outputs vary per role, while the query stays the same. It is not limited to
    // one row, because TakeSingle has to see whether there are several.
    const auto staff = [&](const QString& condition, QString& name, int& id) {
        GetPackData(table, http, 3, QStringLiteral("aa_staff a"), QStringLiteral("name,staffid"),
                    QStringLiteral("name asc"), 1, condition);
        TakeSingle(table, name, id);
    };
    // Reset before the query because TakeSingle leaves its outputs alone unless exactly one row
    // came. With two matching supervisors the default therefore ends as an empty name and id 0,
    // not as the previous one.
    gDefaultSupervisorName.clear();
    gDefaultSupervisorId = 0;
    staff(QStringLiteral("zg_flag=1 and useflag=0"), gDefaultSupervisorName, gDefaultSupervisorId);
    gDefaultAccountantName.clear();
    gDefaultAccountantId = 0;
    staff(QStringLiteral("kj_flag=1 and useflag=0"), gDefaultAccountantName, gDefaultAccountantId);
    // The cashier starts as the logged-in operator instead of empty, and a single staff member
    // flagged for this role replaces them. With none or several flagged, or a failed read, the
    // operator remains the default.
    gDefaultCashierName = gOperatorName;
    gDefaultCashierId = gOperatorId;
    staff(QStringLiteral("sk_flag=1 and useflag=0"), gDefaultCashierName, gDefaultCashierId);
}

}  // namespace qv
