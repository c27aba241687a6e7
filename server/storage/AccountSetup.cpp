/*
 * Fills a new account set with its starting rows and brings an existing one up to the current
 * defaults. kSettings and kRules feed both paths: InitializeAccountSet inserts every row without
 * looking, while EnsureAccountDefaults looks each one up and inserts only what is absent. Both go
 * through InsertSetting and InsertRule, so a row gets the same columns on either path. The first
 * failing statement ends the run with its status; undoing earlier rows is left to the caller's
 * transaction. FindAccountSetting and CheckSettingValue judge a value by the same setting
 * definitions.
 */
#include "server/storage/AccountSetup.h"

#include "server/storage/BillNumbers.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

using K = SettingKind;

// Flags off, two decimals, period ends one day early, a month of lead time for the reminders.
const std::vector<AccountSettingDef> kSettings = {
    {"printpreview", "0", "打印前预览", "打印设置：1为收据先显示打印预览，0为直接打印", K::Flag},
    {"softname", "", "软件标题", "系统设置：主窗口的标题，为空时使用默认标题", K::Text},
    {"useaccountname", "0", "收据标题使用账套名称", "打印设置：1为打印的收据标题以账套名称开头，0为以公司名称开头", K::Flag},
    {"amtminus", "0", "允许负数金额", "金额设置：1为收费明细、收费项目和导入的收据允许负数金额", K::Flag},
    {"amtunit", "¥", "金额符号", "金额设置：金额数字框前面的货币符号", K::Text},
    {"amtpoint", "2", "金额小数位数", "金额设置：计算金额保留的小数位数（0～6，-1为按计算结果）", K::Number, -1, 6},
    {"printfixed", "0", "批量打印合并为一个打印任务", "打印设置：1为收据查询中选中的收据用同一打印样式一次打印", K::Flag},
    {"lower2upper", "0", "导入收据时门牌号转为大写", "导入设置：1为批量导入收据时门牌号转为大写字母", K::Flag},
    {"editbillcode", "0", "允许修改单据编号", "开单设置：1为收据开单时可以输入单据编号", K::Flag},
    {"editbilldate", "0", "允许修改开单日期", "开单设置：1为收据开单时可以修改开单日期", K::Flag},
    {"defaultprint", "0", "开单时默认勾选打印单据", "打印设置：1为收据开单的“打印单据”默认勾选", K::Flag},
    {"sfahead", "30", "收费提醒提前天数", "提醒设置：收费截止日期前多少天开始提醒", K::Number, 0, 3650},
    {"htahead", "30", "合同提醒提前天数", "提醒设置：合同截止日期前多少天开始提醒", K::Number, 0, 3650},
    {"srahead", "30", "生日提醒提前天数", "提醒设置：生日前多少天开始提醒", K::Number, 0, 366},
    {"limit_department", "0", "开单必须选择所属小区", "开单设置：1为收据必须选择所属小区", K::Flag},
    {"limit_chargetype", "0", "开单必须选择收款方式", "开单设置：1为收据必须选择收款方式", K::Flag},
    {"limit_section", "0", "开单必须选择收费区间", "开单设置：1为收据必须选择收费区间", K::Flag},
    {"autoadd_enddays", "-1", "截止日期增加天数", "开单设置：计算收费截止日期时增加的天数（通常为-1）", K::Number, -3650, 3650},
    {"pagesize_p", "100", "每页显示行数", "系统设置：列表每页显示的行数", K::Number, 1, 10000},
    {"printpicflag", "0", "打印图片", "打印设置：1为打印收据时打印图片", K::Flag},
    {"repeatprint", "0", "允许重复打印", "打印设置：1为已打印的收据允许再次打印", K::Flag},
};

struct RuleRow {
    const char* billtype;
    const char* billmark;
    const char* codetype;
    const char* separator;
    const char* startno;
};

// One rule per kind of bill the server numbers.
constexpr RuleRow kRules[] = {
    {kRuleReceipt, "SK", "年月日", "-", "0001"},
    {kRuleHouse, "YZ", "自定义", "", "0001"},
    {kRuleStaff, "YG", "自定义", "", "001"},
    {kRuleChargeItem, "SF", "自定义", "", "001"},
};

struct DictRow {
    const char* name;
    const char* namecode;
    int isDefault;
};

// A table name cannot be a bound parameter, so it is joined into the SQL text and must be a fixed
// name of a table with these four columns. The first failure leaves the later rows out.
Status InsertDictionary(Connection& c, const std::string& table, const std::vector<DictRow>& rows) {
    for (const auto& r : rows) {
        Stmt s(c, "INSERT INTO " + table + "(name, namecode, defaultflag, useflag) VALUES(?, ?, ?, 0)");
        s.bind(1, r.name).bind(2, r.namecode).bind(3, r.isDefault);
        if (Status st = s.run(); !st) return st;
    }
    return Status::Ok();
}

// The rule is needed twice: as bound columns and as a BillRule from which BillExample builds the
// sample number. That sample is stored text made with today's date, so it does not move on with
// the calendar.
Status InsertRule(Connection& c, const RuleRow& r) {
    BillRule rule;
    rule.billtype = r.billtype;
    rule.billmark = r.billmark;
    rule.codetype = r.codetype;
    rule.separator = r.separator;
    rule.startno = r.startno;
    Stmt s(c, "INSERT INTO xt_billconfig(billtype, billmark, codetype, separator, startno, dateseparator, "
              "notype, departmentlimit, example) VALUES(?, ?, ?, ?, ?, 0, 0, 0, ?)");
    s.bind(1, r.billtype).bind(2, r.billmark).bind(3, r.codetype).bind(4, r.separator).bind(5, r.startno);
    s.bind(6, BillExample(rule, DateTime::today()));
    return s.run();
}

// typeflag 0 must match the filter in EnsureAccountDefaults, or that method would miss the row and
// insert the key again.
Status InsertSetting(Connection& c, const AccountSettingDef& d) {
    Stmt s(c, "INSERT INTO xt_accountset(cfgkey, cfgvalues, name, remark, typeflag) VALUES(?, ?, ?, ?, 0)");
    s.bind(1, d.key).bind(2, d.value).bind(3, d.name).bind(4, d.remark);
    return s.run();
}

}  // namespace


// Compares the text exactly, case included. The pointer leads into the constant kSettings, so the
// caller must not free it.
const AccountSettingDef* FindAccountSetting(const std::string& key) {
    for (const auto& d : kSettings)
        if (key == d.key) return &d;
    return nullptr;
}

Status CheckSettingValue(const AccountSettingDef& def, const std::string& value) {
    if (def.kind == SettingKind::Text) return Status::Ok();
    const auto n = ParseInt(value);
    const std::string what = std::string("设置项【") + def.name + "】";
    if (!n) return Status::Error(what + "的值应为整数，请重新输入！");
    // Both bounds are allowed. For amtpoint (-1 to 6) the text "6" passes and "7" is refused; a
    // Flag only has to be a whole number.
    if (def.kind == SettingKind::Number && (*n < def.min || *n > def.max))
        return Status::Error(what + "的值应在" + std::to_string(def.min) + "到" + std::to_string(def.max) +
                             "之间，请重新输入！");
    return Status::Ok();
}

Status InitializeAccountSet(Connection& c, const std::string& adminPasswordHash) {
    // Checked before the first insert, so an empty hash leaves no rows behind.
    if (adminPasswordHash.empty()) return Status::Error("管理员密码散列为空");
    const std::string today = FormatDate(DateTime::today());
    const std::string now = FormatDateTime(DateTime::now());
    {
        Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, loginflag_m, gly_flag, "
                  "zg_flag, kj_flag, sk_flag, ywy_flag, startdate, updatetime, idlemin, pwd) "
                  "VALUES('系统管理员', 'XTGLY', 'admin', 0, 1, 0, 1, 0, 0, 1, 0, ?, ?, 0, ?)");
        // The placeholders are startdate, updatetime and pwd, in that order. The hash is stored as
        // given, so hashing is the caller's job.
        s.bind(1, today).bind(2, now).bind(3, adminPasswordHash);
        if (Status st = s.run(); !st) return st;
    }
    for (const auto& d : kSettings)
        if (Status st = InsertSetting(c, d); !st) return st;
    for (const auto& r : kRules)
        if (Status st = InsertRule(c, r); !st) return st;
    if (Status st = c.exec("INSERT INTO oa_smsconfig(sendtype, defaulttemplet, webname, webpwd, templet1, templet2, "
                           "templet3, templet4, templet5, templet6) VALUES(0, 0, '', '', '', '', '', '', '', '')");
        !st)
        return st;
    if (Status st = InsertDictionary(c, "aa_chargetype", {{"现金", "XJ", 1}, {"微信", "WX", 0}, {"支付宝", "ZFB", 0}, {"银行转账", "YHZZ", 0}}); !st)
        return st;
    if (Status st = InsertDictionary(c, "aa_section", {{"月度", "YD", 1}, {"季度", "JD", 0}, {"年度", "ND", 0}}); !st) return st;
    // No housing state is marked as default, unlike the first entry of the two lists before.
    if (Status st = InsertDictionary(c, "aa_housestatus", {{"已入住", "YRZ", 0}, {"未入住", "WRZ", 0}, {"装修中", "ZXZ", 0}, {"空置", "KZ", 0}}); !st)
        return st;
    return Status::Ok();
}

Status EnsureAccountDefaults(Connection& c, int* added) {
    int n = 0;
    for (const auto& d : kSettings) {
        Stmt find(c, "SELECT count(*) FROM xt_accountset WHERE cfgkey = ? AND typeflag = 0");
        find.bind(1, d.key);
        if (!find.ok()) return Status::Error(find.error());
        // A row that is present keeps its cfgvalues; only a missing one gets the default value.
        if (find.scalarInt().value_or(0) == 0) {
            if (Status st = InsertSetting(c, d); !st) return st;
            ++n;
            continue;
        }
        // Each CASE keeps text that is already there, so a row with a name but no remark gains
        // just the remark. The WHERE skips rows with both filled, and filling does not raise n.
        Stmt fill(c, "UPDATE xt_accountset SET name = CASE WHEN ifnull(name, '') = '' THEN ? ELSE name END, "
                     "remark = CASE WHEN ifnull(remark, '') = '' THEN ? ELSE remark END "
                     "WHERE cfgkey = ? AND typeflag = 0 AND (ifnull(name, '') = '' OR ifnull(remark, '') = '')");
        fill.bind(1, d.name).bind(2, d.remark).bind(3, d.key);
        if (Status st = fill.run(); !st) return st;
    }
    for (const auto& r : kRules) {
        Stmt find(c, "SELECT count(*) FROM xt_billconfig WHERE billtype = ?");
        find.bind(1, r.billtype);
        if (!find.ok()) return Status::Error(find.error());
        // An existing rule stays as it is, even where it differs from kRules.
        if (find.scalarInt().value_or(0) > 0) continue;
        if (Status st = InsertRule(c, r); !st) return st;
        ++n;
    }
    // Reached only on success, so after an error the caller's variable is unchanged. An account
    // set lacking just pagesize_p and the staff rule gives 2.
    if (added) *added = n;
    return Status::Ok();
}

}  // namespace qv::server
