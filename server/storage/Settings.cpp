/*
 * Turns a configuration text and a table of known settings into rows of the system database, then
 * serves them from a map in memory. ConfigFile::Read checks and collects the pairs, Settings::load
 * merges them with the defaults inside one transaction and fills the map, and text, number and
 * matchesSecret answer from it under a shared lock. load has to run first, because it also sets
 * the key that secrets are hashed with. Between loads the map changes only when matchesOlderForm
 * swaps a password hash for a keyed one, in memory and then in the database.
 */
#include "server/storage/Settings.h"

#include <fstream>

#include "server/storage/PasswordHash.h"
#include "common/TextForms.h"

namespace qv::server {

// Built once on first use and never changed, so the pointers FindDef returns into it stay valid.
const std::vector<SettingDef>& SettingDefs() {
    static const std::vector<SettingDef> defs = {
        {"dsauth_user", "Iftcbt_Jqtdw", false, false, "连接请求头DSAuthUser"},
        {"dsauth_password", "Tab_Visit478", true, false, "连接请求头DSAuthPassword"},
        {"access_code", "", true, false, "客户端验证码（为空表示不需要）"},
        {"srv_version", "2021062601", false, true, "服务器版本号"},
        {"srv_status", "1", false, true, "1提供服务，0暂停服务"},
        {"page_size", "100", false, true, "分页读取的每页行数"},
        {"body_limit_mb", "100", false, true, "传送文件或批量数据的请求（上传图文、打印样式、导入、单据与多表保存）内容的最大大小（MB）"},
        {"body_limit_other_mb", "1", false, true, "其他请求内容的最大大小（MB）"},
        {"body_buffer_total_mb", "256", false, true, "所有连接同时接收中的请求内容合计最多占用的内存（MB）"},
        {"body_min_rate_kb", "16", false, true, "请求内容每秒至少传送的KB数（按body_timeout_seconds的时段计算，0为不限）"},
        {"session_idle_minutes", "720", false, true, "登录空闲多少分钟后失效"},
        {"http_threads", "64", false, true, "处理请求的线程数（空闲连接不占用线程）"},
        {"keepalive_seconds", "5", false, true, "空闲连接保持秒数"},
        {"login_max_failures", "5", false, true, "连续密码错误多少次后暂时锁定"},
        {"login_lock_seconds", "60", false, true, "密码错误锁定秒数（同一地址再次锁定时加倍）"},
        {"login_lock_max_seconds", "3600", false, true, "密码错误锁定的最长秒数"},
        {"password_hash_parallel", "0", false, true, "同时计算的密码散列数（0为处理器核数的一半，1至8）"},
        {"query_timeout_seconds", "30", false, true, "一个请求的语句合计最多执行的秒数（超过即停止，提示查询条件过于复杂）"},
        {"login_wait_seconds", "30", false, true, "登录请求等候计算密码的最长秒数（超过即提示服务器正忙，0为不等候）"},
        {"header_timeout_seconds", "10", false, true, "请求头须在多少秒内收完"},
        {"body_timeout_seconds", "10", false, true, "请求内容多少秒没有收到数据即放弃"},
        {"send_timeout_seconds", "30", false, true, "回复多少秒没有被客户端接收即放弃"},
        {"max_connections", "4096", false, true, "最多同时打开的连接数"},
        {"max_connections_per_address", "256", false, true, "同一客户端地址最多同时打开的连接数"},
        {"listen_backlog", "1024", false, true, "等待接受的连接队列长度"},
        {"log_max_mb", "10", false, true, "服务器日志文件达到多少MB后换一个新文件"},
        {"log_keep_files", "5", false, true, "保留的旧服务器日志文件数（server.log.1起，最旧的先删除）"},
        {"backup_keep_files", "30", false, true, "每个账套保留的备份文件数（最旧的先删除）"},
        {"sms_gateway_url", "", false, false, "短信网关地址（http或https；为空则不发送短信，短信留在发送队列中）"},
    };
    return defs;
}

const std::vector<std::string>& CompanyKeys() {
    static const std::vector<std::string> keys = {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"};
    return keys;
}

namespace {
// Compares exactly, case included, which is why Read lower-cases a key before asking. Returns
// nullptr for a key not in the table.
const SettingDef* FindDef(const std::string& key) {
    for (const auto& d : SettingDefs())
        if (key == d.key) return &d;
    return nullptr;
}

// An empty secret stays an empty string instead of being hashed, because matchesSecret recognises
// an unset secret by its emptiness.
std::string Stored(const SettingDef& d, const std::string& value, const std::string& key) {
    if (!d.secret || value.empty()) return value;
    return KeyedSecret(key, value);
}

Status StoreValue(Connection& system, const std::string& key, const std::string& value) {
    Stmt s(system, "UPDATE xt_serverconfig SET cfgvalue = ? WHERE cfgkey = ?");
    s.bind(1, value).bind(2, key);
    return s.run();
}
}  // namespace

Status ConfigFile::Read(const std::filesystem::path& path, ConfigFile* out) {
    std::ifstream in(path);
    if (!in) return Status::Error("无法读取配置文件：" + path.string());
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        auto lineError = [&](const std::string& what) {
            return Status::Error("配置文件第" + std::to_string(no) + "行" + what);
        };
        std::string_view l = Trim(line);
        // A UTF-8 byte order mark can open the file; left in place it would become part of the
        // first key or hide a comment sign. The second Trim takes blanks that followed the mark.
        if (no == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l = Trim(l.substr(3));
        if (l.empty() || l[0] == '#' || l[0] == ';' || l[0] == '[') continue;
        // The first equals sign splits the line, so a value may hold more of them: "access_code =
        // a=b" gives the key access_code and the value a=b. A "#" after the value is kept as part
        // of it.
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) return lineError("缺少“=”");
        std::string key = ToLowerAscii(Trim(l.substr(0, eq)));
        std::string value(Trim(l.substr(eq + 1)));
        // listen and data pass here without being in SettingDefs, so load, which walks that table
        // and CompanyKeys, never stores them.
        bool known = FindDef(key) || key == "listen" || key == "data";
        for (const auto& k : CompanyKeys()) known = known || key == k;
        if (!known) return lineError("：未知的设置项“" + key + "”");
        if (const SettingDef* d = FindDef(key); d && d->number && !ParseInt(value))
            return lineError("：“" + key + "”应为整数");
        // A key given twice keeps its last value.
        out->values[key] = value;
    }
    return Status::Ok();
}

Status Settings::load(Connection& system, const ConfigFile& config, std::string secretKey) {
    // Must precede the loop: Stored hashes secrets with key_.
    key_ = std::move(secretKey);
    notices_.clear();
    Transaction tx(system);
    if (!tx.begun()) return tx.beginStatus();
    for (const auto& d : SettingDefs()) {
        auto it = config.values.find(d.key);
        if (it != config.values.end()) {
            std::string stored = Stored(d, it->second, key_);
            // On conflict only cfgvalue changes, so the remark already in the row stays.
            Stmt s(system, "INSERT INTO xt_serverconfig(cfgkey, cfgvalue, remark) VALUES(?,?,?) "
                           "ON CONFLICT(cfgkey) DO UPDATE SET cfgvalue = excluded.cfgvalue");
            s.bind(1, d.key).bind(2, stored).bind(3, d.remark);
            if (Status st = s.run(); !st) return st;
        } else {
            Stmt exists(system, "SELECT cfgvalue FROM xt_serverconfig WHERE cfgkey = ?");
            exists.bind(1, d.key);
            if (exists.step()) {
                // A secret of an older server that is still the default is converted now.
                const std::string old = exists.text(0);
                if (d.secret && IsPasswordHash(old)) {
                    // A hash can't be turned back into its text, so only a candidate that verifies
                    // can be rehashed under the key. An empty default, as access_code has, is
                    // never tried; such a row gets the notice and waits for matchesOlderForm.
                    if (*d.defaultValue && VerifyPassword(old, d.defaultValue)) {
                        if (Status st = StoreValue(system, d.key, Stored(d, d.defaultValue, key_)); !st) return st;
                    } else {
                        notices_.push_back(std::string("设置项") + d.key +
                                           "以旧格式保存：首次有客户端以正确的值连接时转换；也可在配置文件中重新设置它");
                    }
                }
                // An existing row wins over the default.
                continue;
            }
            Stmt s(system, "INSERT INTO xt_serverconfig(cfgkey, cfgvalue, remark) VALUES(?,?,?)");
            s.bind(1, d.key).bind(2, Stored(d, d.defaultValue, key_)).bind(3, d.remark);
            if (Status st = s.run(); !st) return st;
        }
    }
    // The company profile lives in its own one-row table.
    {
        Stmt has(system, "SELECT count(*) FROM xt_company");
        if (has.scalarInt().value_or(0) == 0) {
            if (Status st = system.exec("INSERT INTO xt_company(reg_name, reg_linkman, reg_tel, reg_fax, reg_adr, reg_zip) "
                                        "VALUES('演示物业服务有限公司', '', '', '', '', '')");
                !st)
                return st;
        }
        // A column name can't be a bound parameter, so it is joined into the statement; it comes
        // from the fixed list, not from the configuration's own text.
        for (const auto& k : CompanyKeys()) {
            auto it = config.values.find(k);
            if (it == config.values.end()) continue;
            Stmt s(system, "UPDATE xt_company SET " + k +
                               " = ? WHERE companyid = (SELECT min(companyid) FROM xt_company)");
            s.bind(1, it->second);
            if (Status st = s.run(); !st) return st;
        }
    }
    if (Status st = tx.commit(); !st) return st;

    // Filled outside the lock and moved in at the end, so readers see either the old map or the
    // complete new one and wait only for the move.
    std::map<std::string, std::string> values;
    Stmt all(system, "SELECT cfgkey, cfgvalue FROM xt_serverconfig");
    while (all.step()) values[all.text(0)] = all.text(1);
    std::unique_lock lock(mutex_);
    values_ = std::move(values);
    return Status::Ok();
}

std::string Settings::text(const std::string& key) const {
    std::shared_lock lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    const SettingDef* d = FindDef(key);
    return d ? d->defaultValue : "";
}

int64_t Settings::number(const std::string& key) const {
    std::string t = text(key);
    // A stored text that doesn't parse falls back to the default: an unreadable body_limit_mb
    // counts as 100. An unknown key gives 0.
    if (auto n = ParseInt(t)) return *n;
    const SettingDef* d = FindDef(key);
    return d ? ParseInt(d->defaultValue).value_or(0) : 0;
}

// The stored form selects the check. Text that is neither empty nor one of the two hash forms
// matches nothing, not even an identical candidate.
bool Settings::matchesSecret(const std::string& key, const std::string& candidate) const {
    const std::string stored = text(key);
    if (stored.empty()) return candidate.empty();
    if (IsKeyedSecret(stored)) return MatchesKeyedSecret(key_, stored, candidate);
    if (IsPasswordHash(stored)) return matchesOlderForm(key, stored, candidate);
    return false;
}

// The older form costs a password hash per check: it waits in the hashing line (a full line
// fails the check), and the first match converts it for good.
bool Settings::matchesOlderForm(const std::string& key, const std::string& stored, const std::string& candidate) const {
    HashingTurn turn;
    // The turn is tested first, so no hash is computed without a place in the line.
    if (!turn || !VerifyPassword(stored, candidate)) return false;
    const std::string keyed = KeyedSecret(key_, candidate);
    {
        // mutex_ isn't held during the slow hash, so another thread may have changed the entry by
        // now. Only the text that was verified is replaced; the candidate did match it, so the
        // answer is true either way.
        std::unique_lock lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || it->second != stored) return true;  // converted meanwhile
        it->second = keyed;
    }
    PooledConnection c;
    if (system_ && system_->acquire(&c)) {
        // The last condition keeps this from overwriting a value stored since. The map already
        // holds the keyed form, so the result is ignored; if the write fails, the next load finds
        // the old hash and the conversion starts over.
        Stmt s(*c, "UPDATE xt_serverconfig SET cfgvalue = ? WHERE cfgkey = ? AND cfgvalue = ?");
        s.bind(1, keyed).bind(2, key).bind(3, stored);
        (void)s.run();
    }
    return true;
}

}  // namespace qv::server
