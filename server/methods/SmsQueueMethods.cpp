// "AA_OA_Mysms/": finished message texts into the queue ("sm_sms", state waiting) and the
// message counters of the records they refer to raised, all messages of a request in one
// transaction. Sending them through the gateway is the queue's later work, not this method's.
// A receipt's automatic message (kinds 1 and 2) is one message to the number the receipt holds,
// queued by who may save (1) or print (2) the receipt, once: while its message count is 0, as
// the client sends it after the save or the print.
#include "server/methods/MethodContext.h"

#include "common/protocol/Methods.h"
#include "common/TextForms.h"
#include "server/methods/AreaRule.h"
#include "server/methods/ReadRights.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"
#include "common/Utf8.h"

namespace qv::server {

namespace {

// A request carries what one composer list holds, and a message what a long text message of
// several parts can; more is no message anyone sends, only load on the queue and the gateway.
constexpr int64_t kMaxMessages = 1000;
constexpr size_t kMaxTextCharacters = 1000;

struct Message {
    int64_t referId = 0;
    std::string mobile, linkman, content;
};

// What a message refers to, by "referbilltype".
struct Reference {
    const char* table;     // "" for typed numbers
    const char* key;
    const char* counter;   // message count column
    const char* date;      // date of the last message
    const char* codeSql;   // SELECT code FROM <table> <alias> … WHERE <alias>.key = ?
    const char* alias;     // of `table` in codeSql
    const char* missing;   // refusal when the record is gone
};

const Reference* ReferenceOf(int64_t type) {
    static const Reference receipt{"ss_sale", "saleid", "dj_smsqty", "dj_smsdate",
                                   "SELECT s.billcode FROM ss_sale s WHERE s.saleid = ?", "s", "收据"};
    static const Reference typed{"", "", "", "", "", "", ""};
    static const Reference charge{"aa_housechargeitem", "housechargeitemid", "sf_smsqty", "sf_smsdate",
                                  "SELECT h.tablecode FROM aa_housechargeitem hc "
                                  "LEFT JOIN aa_house h ON h.houseid = hc.houseid WHERE hc.housechargeitemid = ?",
                                  "hc", "固定收费项目"};
    static const char* houseSql = "SELECT h.tablecode FROM aa_house h WHERE h.houseid = ?";
    static const Reference contract{"aa_house", "houseid", "ht_smsqty", "ht_smsdate", houseSql, "h", "业主"};
    static const Reference birthday{"aa_house", "houseid", "sr_smsqty", "sr_smsdate", houseSql, "h", "业主"};
    static const Reference owner{"aa_house", "houseid", "yz_smsqty", "yz_smsdate", houseSql, "h", "业主"};
    switch (type) {
    case 1:
    case 2:
    case 3: return &receipt;
    case 4: return &typed;
    case 5: return &charge;
    case 6: return &contract;
    case 7: return &birthday;
    case 8: return &owner;
    default: return nullptr;
    }
}

// 11 digits starting 13, 15, 16, 17, 18 or 19 (the numbers the client lets through).
bool IsMobileNumber(const std::string& s) {
    if (s.size() != 11 || s[0] != '1') return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return s[1] == '3' || (s[1] >= '5' && s[1] <= '9');
}

std::string Nth(size_t i) { return "第" + std::to_string(i + 1) + "条短信"; }

// The number of a receipt's phone text as the client takes it: blanks removed, the first 11
// characters when they start with a mobile prefix and are all digits; "" otherwise.
std::string MobileOf(const std::string& phone) {
    std::string s;
    for (char ch : phone)
        if (ch != ' ') s += ch;
    if (s.size() < 11) return {};
    s.resize(11);
    return IsMobileNumber(s) ? s : std::string();
}

// Who may queue a receipt's automatic message: kind 1 follows the save of a new receipt (the
// entry or the import), kind 2 its print.
Status AutomaticRefusal(const OperatorInfo& op, int64_t type) {
    if (type == 2) return PrintDataRefusal(op, 1);
    Status entry = CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-new"), op);
    if (entry.ok() || CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-import"), op).ok()) return Status::Ok();
    return entry;
}

// The refusal of a message whose record is not there, or is out of the operator's reach (another
// residential area): one text for both, so that it tells nothing about which records exist.
std::string MissingText(size_t i, const Reference& ref) {
    return Nth(i) + "引用的" + ref.missing + "不存在（可能已被删除），请刷新后重试！";
}

// The receipt a message of kind 1 or 2 names, as its sender may reach it. Raises its count from
// 0 to 1 inside the caller's transaction.
Status TakeAutomaticMessage(MethodContext& ctx, const Message& m, const std::string& now, std::string* code) {
    Stmt find(*ctx.db, "SELECT billcode, ifnull(phone, ''), ifnull(dj_smsqty, 0) FROM ss_sale WHERE saleid = ? AND " +
                           AreaTermOf(ctx.op, "ss_sale"));
    find.bind(1, m.referId);
    if (!find.step())
        return find.error().empty() ? Status::Error(MissingText(0, *ReferenceOf(1))) : Status::Error(find.error());
    if (MobileOf(find.text(1)) != m.mobile) return Status::Error(Nth(0) + "的手机号码不是该收据的联系电话！");
    if (find.int64(2) != 0) return Status::Error("该收据的短信已加入过发送队列，不能重复加入！");
    *code = find.text(0);
    Stmt raise(*ctx.db, "UPDATE ss_sale SET dj_smsqty = 1, dj_smsdate = ? WHERE saleid = ? AND ifnull(dj_smsqty, 0) = 0");
    raise.bind(1, now).bind(2, m.referId);
    if (Status s = raise.run(); !s) return s;
    // A message queued meanwhile by another request took the one message.
    if (ctx.db->changes() != 1) return Status::Error("该收据的短信已加入过发送队列，不能重复加入！");
    return Status::Ok();
}

Status ReadMessage(const Json& body, size_t i, Message* out) {
    auto it = body.find("snddata" + std::to_string(i));
    if (it == body.end()) return Status::Error("短信数据不完整：缺少snddata" + std::to_string(i) + "！");
    const Json& a = *it;
    if (!a.is_array() || a.size() != 4 || !a[1].is_string() || !a[2].is_string() || !a[3].is_string())
        return Status::Error(Nth(i) + "的数据格式不对！");
    std::optional<int64_t> id;
    if (a[0].is_number_integer()) id = a[0].get<int64_t>();
    else if (a[0].is_string()) id = ParseInt(a[0].get<std::string>());
    if (!id) return Status::Error(Nth(i) + "引用的单据编号不正确！");
    out->referId = *id;
    out->mobile = std::string(Trim(a[1].get<std::string>()));
    out->linkman = a[2].get<std::string>();
    out->content = a[3].get<std::string>();
    if (!IsMobileNumber(out->mobile)) return Status::Error(Nth(i) + "的手机号码不正确：" + out->mobile.substr(0, 20));
    if (Utf8Length(out->content) > kMaxTextCharacters)
        return Status::Error(Nth(i) + "的内容太长（最多" + std::to_string(kMaxTextCharacters) + "个字）！");
    return Status::Ok();
}

void QueueMessages(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    const int64_t type = ctx.integer("referbilltype").value_or(0);
    const Reference* ref = ReferenceOf(type);
    if (!ref) return ctx.msg("短信来源类型不正确！");
    // The automatic message of a receipt follows its save or print; the composers need the right.
    const bool automatic = type == 1 || type == 2;
    if (Status e = automatic ? AutomaticRefusal(ctx.op, type) : CheckMethodRule(MethodRuleOf("AA_OA_Mysms/bulk"), ctx.op);
        !e)
        return ctx.msg(e.message());
    const auto count = ctx.integer("sndcnt");
    if (!count || *count < 1) return ctx.msg("短信条数不正确！");
    if (automatic && *count != 1) return ctx.msg("收据的自动短信一次只能加入1条！");
    if (*count > kMaxMessages) return ctx.msg("一次最多加入" + std::to_string(kMaxMessages) + "条短信，请分批发送！");

    const TableDef& sms = *Catalog::Account().find("sm_sms");
    std::vector<Message> messages(static_cast<size_t>(*count));
    for (size_t i = 0; i < messages.size(); ++i) {
        if (Status e = ReadMessage(ctx.body(), i, &messages[i]); !e) return ctx.msg(e.message());
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*sms.column("linkman"), messages[i].linkman, &v); !s)
            return ctx.msg(Nth(i) + "：" + s.message());
    }

    std::vector<const ColumnDef*> cols;
    for (const char* n : {"billstate", "opid", "createdate", "linkman", "mobile", "content", "billcode", "referbilltype",
                          "referbillid"})
        cols.push_back(sms.column(n));
    const std::string now = FormatDateTime(DateTime::now());

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    for (size_t i = 0; i < messages.size(); ++i) {
        const Message& m = messages[i];
        std::string code;
        int64_t referId = 0;
        if (automatic) {
            if (Status e = TakeAutomaticMessage(ctx, m, now, &code); !e) return ctx.msg(e.message());
            referId = m.referId;
        } else if (*ref->table) {
            // The lists the composers send from show only the operator's own area.
            Stmt find(*ctx.db, std::string(ref->codeSql) + " AND " + AreaTermOf(ctx.op, ref->table, ref->alias));
            find.bind(1, m.referId);
            if (!find.step()) return ctx.msg(find.error().empty() ? MissingText(i, *ref) : find.error());
            code = find.text(0);
            referId = m.referId;
            Stmt raise(*ctx.db, std::string("UPDATE ") + ref->table + " SET " + ref->counter + " = ifnull(" +
                                    ref->counter + ", 0) + 1, " + ref->date + " = ? WHERE " + ref->key + " = ?");
            raise.bind(1, now).bind(2, m.referId);
            if (Status s = raise.run(); !s) return ctx.msg(s.message());
        }
        const std::vector<sql::SqlValue> values = {int64_t{0}, ctx.op.staffId, now,  m.linkman, m.mobile,
                                                   m.content,  code,           type, referId};
        if (Status s = InsertValues(*ctx.db, sms, cols, values); !s) return ctx.msg(s.message());
    }
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

}  // namespace

void RegisterSmsQueueMethods(MethodRegistry& r) { r.add({method::kQueueSms, Access::Session, QueueMessages}); }

}  // namespace qv::server
