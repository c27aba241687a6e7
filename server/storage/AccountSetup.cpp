#include "AccountSetup.h"

#include "BillNumbers.h"
#include "TextForms.h"

namespace qv::server {

namespace {

struct SettingRow {
    const char* key;
    const char* value;
    const char* name;
    const char* remark;
};

// One row per key the client reads; flags off, two decimals, period ends one day early, a month
// of lead time for the reminders.
constexpr SettingRow kSettings[] = {
    {"printpreview", "0", "打印前预览", "打印设置"},
    {"printfixed", "0", "批量打印合并为一个打印任务", "打印设置"},
    {"defaultprint", "0", "开单时默认勾选打印单据", "打印设置"},
    {"useaccountname", "0", "收据标题使用账套名称", "打印设置"},
    {"printpicflag", "0", "打印图片", "打印设置"},
    {"repeatprint", "0", "允许重复打印", "打印设置"},
    {"softname", "", "软件标题", "系统设置"},
    {"pagesize_p", "100", "每页显示行数", "系统设置"},
    {"amtminus", "0", "允许负数金额", "金额设置"},
    {"amtunit", "¥", "金额符号", "金额设置"},
    {"amtpoint", "2", "金额小数位数（-1为按计算结果）", "金额设置"},
    {"editbillcode", "0", "允许修改单据编号", "开单设置"},
    {"editbilldate", "0", "允许修改开单日期", "开单设置"},
    {"limit_department", "0", "开单必须选择所属小区", "开单设置"},
    {"limit_chargetype", "0", "开单必须选择收款方式", "开单设置"},
    {"limit_section", "0", "开单必须选择收费区间", "开单设置"},
    {"autoadd_enddays", "-1", "计算截止日期时增加的天数", "开单设置"},
    {"lower2upper", "0", "导入收据时门牌号转为大写", "导入设置"},
    {"sfahead", "30", "收费提醒提前天数", "提醒设置"},
    {"htahead", "30", "合同提醒提前天数", "提醒设置"},
    {"srahead", "30", "生日提醒提前天数", "提醒设置"},
};

struct RuleRow {
    const char* billtype;
    const char* billmark;
    const char* codetype;
    const char* separator;
    const char* startno;
};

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

Status InsertDictionary(Connection& c, const std::string& table, const std::vector<DictRow>& rows) {
    for (const auto& r : rows) {
        Stmt s(c, "INSERT INTO " + table + "(name, namecode, defaultflag, useflag) VALUES(?, ?, ?, 0)");
        s.bind(1, r.name).bind(2, r.namecode).bind(3, r.isDefault);
        if (Status st = s.run(); !st) return st;
    }
    return Status::Ok();
}

}  // namespace

Status InitializeAccountSet(Connection& c, const std::string& adminPasswordHash) {
    if (adminPasswordHash.empty()) return Status::Error("管理员密码散列为空");
    const std::string today = FormatDate(DateTime::today());
    const std::string now = FormatDateTime(DateTime::now());
    {
        Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, loginflag_m, gly_flag, "
                  "zg_flag, kj_flag, sk_flag, ywy_flag, startdate, updatetime, idlemin, pwd) "
                  "VALUES('系统管理员', 'XTGLY', 'admin', 0, 1, 0, 1, 0, 0, 1, 0, ?, ?, 0, ?)");
        s.bind(1, today).bind(2, now).bind(3, adminPasswordHash);
        if (Status st = s.run(); !st) return st;
    }
    for (const auto& r : kSettings) {
        Stmt s(c, "INSERT INTO xt_accountset(cfgkey, cfgvalues, name, remark, typeflag) VALUES(?, ?, ?, ?, 0)");
        s.bind(1, r.key).bind(2, r.value).bind(3, r.name).bind(4, r.remark);
        if (Status st = s.run(); !st) return st;
    }
    for (const auto& r : kRules) {
        BillRule rule;
        rule.billtype = r.billtype;
        rule.billmark = r.billmark;
        rule.codetype = r.codetype;
        rule.separator = r.separator;
        rule.startno = r.startno;
        Stmt s(c, "INSERT INTO xt_billconfig(billtype, billmark, codetype, separator, startno, dateseparator, "
                  "notype, departmentlimit, example) VALUES(?, ?, ?, ?, ?, 0, 0, 0, ?)");
        s.bind(1, r.billtype).bind(2, r.billmark).bind(3, r.codetype).bind(4, r.separator).bind(5, r.startno);
        s.bind(6, FormatBillCode(rule, DateTime::today(), "", 1));
        if (Status st = s.run(); !st) return st;
    }
    if (Status st = c.exec("INSERT INTO oa_smsconfig(sendtype, defaulttemplet, webname, webpwd, templet1, templet2, "
                           "templet3, templet4, templet5, templet6) VALUES(0, 0, '', '', '', '', '', '', '', '')");
        !st)
        return st;
    if (Status st = InsertDictionary(c, "aa_chargetype", {{"现金", "XJ", 1}, {"微信", "WX", 0}, {"支付宝", "ZFB", 0}, {"银行转账", "YHZZ", 0}}); !st)
        return st;
    if (Status st = InsertDictionary(c, "aa_section", {{"月度", "YD", 1}, {"季度", "JD", 0}, {"年度", "ND", 0}}); !st) return st;
    if (Status st = InsertDictionary(c, "aa_housestatus", {{"已入住", "YRZ", 0}, {"未入住", "WRZ", 0}, {"装修中", "ZXZ", 0}, {"空置", "KZ", 0}}); !st)
        return st;
    return Status::Ok();
}

}  // namespace qv::server
