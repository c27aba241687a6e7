/*
 * Stores a receipt sent as a JSON request, new or edited, and answers with a message and the
 * receipt's id. SaveReceipt builds one ReceiptSaveRun per request, and its run() first parses and
 * checks everything into members, then opens a transaction in which storeInsert or storeUpdate
 * writes header and lines. Both end in finish, which reads the receipt back, checks it as stored,
 * moves the owner's fixed items, marks it audited if asked and writes the log. A refusal at any
 * step returns before the commit, so none of the writes remain. For inserts, an optional key lets
 * a repeated request get the first receipt's id again.
 */
#include "server/methods/ReceiptSave.h"

#include <algorithm>

#include "common/TextForms.h"
#include "server/methods/AreaRule.h"
#include "server/methods/MasterDetailRows.h"
#include "server/methods/OperationLog.h"
#include "server/methods/ReceiptRules.h"
#include "server/methods/SaveKeys.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"
#include "server/storage/BillNumbers.h"

namespace qv::server {

namespace {

const TableDef& SaleDef() { return *Catalog::Account().find("ss_sale"); }

std::string ServerColumnText(const std::string& column) { return "字段【" + column + "】由服务器设定，不能修改！"; }
std::string TakenText(const std::string& code) { return "单据编号【" + code + "】已存在！"; }

// Connection, operator and body are held by reference and must outlive the object. The store
// methods rely on members that readRequest fills, so run() is the way in, once per object.
class ReceiptSaveRun {
public:
    ReceiptSaveRun(Connection& c, const OperatorInfo& op, const Json& body, const std::string& key)
        : c_(c), op_(op), body_(body), key_(key) {}

    Status run();
    int64_t saleid() const { return saleid_; }

private:
    std::string str(const char* member) const { return MemberText(body_, member); }
    Status readRequest();
    Status checkRights() const;
    Status prepareInsert();
    Status prepareUpdate();
    Status codeTaken(const std::string& code, int64_t self) const;
    Status storeInsert();
    Status storeUpdate();
    Status finish(bool headerChanged);

    Connection& c_;
    const OperatorInfo& op_;
    const Json& body_;
    std::string key_;
    UpdateFlag flag_ = UpdateFlag::DetailsOnly;
    bool audit_ = false;
    int64_t saleid_ = 0;
    DetailChanges changes_;
    // Insert: the columns and values of ss_sale; the code is added when it is known.
    std::vector<const ColumnDef*> cols_;
    // Runs parallel to cols_: the value at an index belongs to the column at that index, so both
    // must grow together.
    std::vector<sql::SqlValue> values_;
    std::string billdate_;
    // The receipt's departmentid, handed on when a number is drawn; it stays 0 when none was sent.
    int64_t area_ = 0;
    // Update.
    sql::SetList set_;
    std::string newCode_;
    bool setsCode_ = false;
};

Status ReceiptSaveRun::run() {
    // Rights and the form of the request are settled before the transaction opens, so a request
    // refused here never starts one.
    if (Status e = readRequest(); !e) return e;
    Transaction tx(c_);
    if (!tx.begun()) return tx.beginStatus();
    if (flag_ == UpdateFlag::Insert && !key_.empty()) {
        std::optional<StoredSave> stored;
        if (Status s = FindSaveKey(c_, key_, &stored); !s) return s;
        if (stored) {
            // A repeat: the first result, and nothing stored again.
            if (stored->opid != op_.staffId) return Status::Error("该保存请求的标识已被其他操作员使用，请重新保存！");
            // The same key with other contents is no repeat: answering the first receipt would
            // drop what changed without a word.
            if (!stored->bodyDigest.empty() && stored->bodyDigest != BodyDigest(body_.dump()))
                return Status::Error("该保存请求的标识已用于内容不同的收据（上次保存可能已成功），请到收据查询中核对后重新开单！");
            // Leaving without a commit is right here, since nothing was written. A stored key
            // without a digest is accepted on the operator alone; one with a digest must match the
            // contents too.
            saleid_ = stored->saleid;
            return Status::Ok();
        }
    }
    Status e = flag_ == UpdateFlag::Insert ? storeInsert() : storeUpdate();
    if (!e) return e;  // the transaction rolls back
    // The key is stored last because it needs the new saleid_, and in the same transaction, so a
    // refused receipt leaves no key behind and can be sent again under it. The digest must be
    // formed exactly as in the comparison above, or true repeats would be refused.
    if (flag_ == UpdateFlag::Insert && !key_.empty())
        if (Status s = StoreSaveKey(c_, key_, {op_.staffId, saleid_, BodyDigest(body_.dump())}); !s) return s;
    return tx.commit();
}

// Besides checking the request, this fills the members for one of the three flags: an insert gets
// cols_ and values_, an update gets set_, and a save of details only must leave the header content
// empty. The line changes are prepared for all three.
Status ReceiptSaveRun::readRequest() {
    const std::optional<UpdateFlag> flag = MemberUpdateFlag(body_);
    if (!flag) return Status::Error("保存请求不正确：updateflag应为0、1或2！");
    flag_ = *flag;
    if (!EqualsIgnoreCase(Trim(str("masterpk")), "saleid"))
        return Status::Error("保存请求不正确：收据的主键（masterpk）应为saleid！");
    if (MemberInteger(body_, "tbcnt").value_or(-1) != 1)
        return Status::Error("保存请求不正确：明细表个数（tbcnt）应为1！");
    const std::string pass = std::string(Trim(str("passflag")));
    if (pass != "0" && pass != "1") return Status::Error("保存请求不正确：passflag应为0或1！");
    audit_ = pass == "1";
    if (MemberInteger(body_, "picfilecnt").value_or(0) != 0)
        return Status::Error("保存请求不正确：收据不能随保存上传图片！");
    // An insert must carry a tbid as well, though its value is not used; 0 is refused only further
    // down, for edits.
    auto tbid = MemberInteger(body_, "tbid");
    if (!tbid || *tbid < 0) return Status::Error("保存请求不正确：tbid应为收据的主键！");
    if (flag_ == UpdateFlag::Insert && !key_.empty())
        if (Status e = CheckSaveKey(key_); !e) return e;
    if (Status e = checkRights(); !e) return e;

    std::vector<DetailBlock> blocks;
    if (Status s = ReadDetailBlocks(body_, 1, &blocks); !s) return s;
    if (Status e = PrepareDetailChanges(ReceiptPair(), blocks[0], &changes_); !e) return e;
    if (flag_ == UpdateFlag::Insert) return prepareInsert();
    saleid_ = *tbid;
    if (saleid_ == 0) return Status::Error("要修改的单据不存在或已被删除，请刷新后重试！");
    // A separate name list belongs to inserts. An edit names its columns inside the assignments of
    // masterfldcontent.
    if (!Trim(str("masterfldname")).empty())
        return Status::Error("保存请求不正确：修改收据时字段列表（masterfldname）应为空！");
    if (flag_ == UpdateFlag::Update) return prepareUpdate();
    if (!Trim(str("masterfldcontent")).empty())
        return Status::Error("保存请求不正确：updateflag为0时不能修改收据表头！");
    return Status::Ok();
}

Status ReceiptSaveRun::checkRights() const {
    if (flag_ == UpdateFlag::Insert) {
        // The receipt import sends the same request with its own right.
        Status entry = CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-new"), op_);
        // Either right is enough for a new receipt; when both are lacking, the refusal of the
        // ordinary entry is the one reported.
        if (!entry.ok() && !CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-import"), op_).ok()) return entry;
    } else if (Status e = CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-edit"), op_); !e) {
        return e;
    }
    // Auditing in the same request needs its own right on top of the one for saving.
    if (audit_) return CheckMethodRule(MethodRuleOf("AA_EditBill/receipt-audit"), op_);
    return Status::Ok();
}

Status ReceiptSaveRun::prepareInsert() {
    const TableDef& def = SaleDef();
    std::vector<std::string> names;
    if (Status s = sql::ParseColumnList(str("masterfldname"), &names); !s) return s;
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(str("masterfldcontent"), false, &raw); !s) return s;
    // Names and values arrive as two lists and are paired by position, so unequal counts would put
    // values into the wrong columns.
    if (raw.size() != names.size()) return Status::Error("字段与数据的个数不一致！");
    for (size_t i = 0; i < names.size(); ++i) {
        const ColumnDef* col = def.visibleColumn(names[i]);
        if (!col) return Status::Error("字段【" + names[i] + "】不存在！");
        // billcode is refused here too: a new receipt's number comes through billid, not through
        // the field list.
        if (ReceiptServerColumns().count(col->name)) return Status::Error(ServerColumnText(col->name));
        if (!ReceiptInsertColumns().count(col->name))
            return Status::Error("字段【" + col->name + "】不能在新增收据时写入！");
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*col, raw[i], &v); !s) return s;
        if (col->name == "billdate") {
            // A billdate sent as NULL becomes today; one not sent at all is added after the loop.
            // Either way billdate_ holds the date the number is drawn for.
            if (sql::IsNull(v)) v = FormatDate(DateTime::today());
            billdate_ = std::get<std::string>(v);
        }
        if (col->name == "departmentid")
            if (const auto* a = std::get_if<int64_t>(&v)) area_ = *a;
        cols_.push_back(col);
        values_.push_back(std::move(v));
    }
    auto add = [&](const char* column, sql::SqlValue v) {
        cols_.push_back(def.column(column));
        values_.push_back(std::move(v));
    };
    if (billdate_.empty()) {
        billdate_ = FormatDate(DateTime::today());
        add("billdate", billdate_);
    }
    if (std::find(names.begin(), names.end(), "opid") == names.end()) add("opid", op_.staffId);
    // These three cannot come from the client, as ReceiptServerColumns refuses them above. State 0
    // is the one storeUpdate later accepts for editing.
    add("billstate", int64_t{0});
    add("printqty", int64_t{0});
    add("dj_smsqty", int64_t{0});
    return Status::Ok();
}

Status ReceiptSaveRun::prepareUpdate() {
    const TableDef& def = SaleDef();
    if (Status s = sql::ParseSetList(str("masterfldcontent"), &set_); !s) return s;
    if (set_.items.empty()) return Status::Error("没有要修改的字段！");
    for (size_t i = 0; i < set_.items.size(); ++i) {
        const auto& item = set_.items[i];
        const ColumnDef* col = def.visibleColumn(item.column);
        if (!col) return Status::Error("字段【" + item.column + "】不存在！");
        // billcode is let through although it is a server column, because an edit may renumber a
        // receipt.
        if (col->name != "billcode" && ReceiptServerColumns().count(col->name))
            return Status::Error(ServerColumnText(col->name));
        if (!ReceiptUpdateColumns().count(col->name)) return Status::Error("字段【" + col->name + "】不能修改！");
        if (item.increment) return Status::Error("字段【" + col->name + "】只能设为常量！");
        // The coerced value replaces the parsed one in place, so the UPDATE built from set_.sql
        // binds checked values. This needs params to hold one entry per item, in the same order.
        if (Status s = CoerceForColumn(*col, item.value, &set_.params[i]); !s) return s;
        if (col->name == "billcode") {
            const auto* code = std::get_if<std::string>(&set_.params[i]);
            if (!code || Trim(*code).empty()) return Status::Error("单据编号不能为空！");
            setsCode_ = true;
            // Kept for the duplicate check, which has to wait until the transaction is open.
            newCode_ = *code;
        }
        if (col->name == "billdate" && sql::IsNull(set_.params[i])) return Status::Error("开单日期不能为空！");
    }
    return Status::Ok();
}

// self keeps a receipt from colliding with itself: saving receipt 57 with its number unchanged
// passes, as its own row is left out. An insert has no id yet and passes 0.
Status ReceiptSaveRun::codeTaken(const std::string& code, int64_t self) const {
    Stmt s(c_, "SELECT 1 FROM ss_sale WHERE billcode = ? AND saleid <> ? LIMIT 1");
    if (!s.ok()) return s.status();
    s.bind(1, code).bind(2, self);
    if (s.step()) return Status::Error(TakenText(code));
    return s.status();
}

Status ReceiptSaveRun::storeInsert() {
    std::string code = std::string(Trim(str("billid")));
    if (!code.empty()) {
        sql::SqlValue checked;
        // Only the outcome of the coercion is used, as a test of the length; the trimmed code
        // itself is what gets stored.
        if (!CoerceForColumn(*SaleDef().column("billcode"), code, &checked).ok())
            return Status::Error("单据编号太长（最多" + std::to_string(SaleDef().column("billcode")->size) +
                                 "个字符），请重新输入！");
        if (Status e = codeTaken(code, 0); !e) return e;
    } else {
        // The number follows the receipt's own date and area rather than the day of saving; today
        // is used only if the date does not parse. Drawing it inside the transaction means that
        // whatever this writes on the connection is undone with a refused save.
        const auto date = ParseDateTime(billdate_);
        if (Status s = NextBillCode(c_, kRuleReceipt, date ? *date : DateTime::today(), area_, "ss_sale", "billcode", &code);
            !s)
            return s;
    }
    cols_.push_back(SaleDef().column("billcode"));
    values_.emplace_back(code);
    if (Status s = InsertValues(c_, SaleDef(), cols_, values_, &saleid_); !s) {
        // The unique index is the last guard: another writer took the number.
        if (sqlite3_errcode(c_.get()) == SQLITE_CONSTRAINT) return Status::Error(TakenText(code));
        return s;
    }
    // The lines can only be written now, as they need the saleid_ that the insert has just filled
    // in.
    if (Status e = ApplyDetailChanges(c_, ReceiptPair(), changes_, saleid_, 0); !e) return e;
    return finish(true);
}

Status ReceiptSaveRun::storeUpdate() {
    int64_t state = 0;
    {
        // Another area's receipt is not there for an operator kept to his own.
        Stmt s(c_, "SELECT billstate FROM ss_sale WHERE saleid = ? AND " + AreaTermOf(op_, "ss_sale"));
        if (!s.ok()) return s.status();
        s.bind(1, saleid_);
        if (!s.step())
            return Status::Error(s.error().empty() ? "要修改的单据不存在或已被删除，请刷新后重试！" : s.error());
        // A NULL state counts as 0, so such a receipt can be edited.
        state = s.isNull(0) ? 0 : s.int64(0);
    }
    // Read in the same transaction as the writes. States 1 and 2 get their own messages, and other
    // non-zero values are refused as well, so only state 0 goes on.
    if (state == 1) return Status::Error("单据已审核，不能修改！");
    if (state == 2) return Status::Error("单据已作废，不能修改！");
    if (state != 0) return Status::Error("单据状态不正确，不能修改！");
    // A save of details only skips the header and goes straight to the lines.
    if (flag_ == UpdateFlag::Update) {
        if (setsCode_)
            if (Status e = codeTaken(newCode_, saleid_); !e) return e;
        const sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Update, "ss_sale", {});
        if (Status s = RunForKeys(c_, "UPDATE ss_sale SET " + set_.sql, SaleDef(), {saleid_}, set_.params, cfg); !s) {
            if (sqlite3_errcode(c_.get()) == SQLITE_CONSTRAINT) return Status::Error(TakenText(newCode_));
            return s;
        }
    }
    if (Status e = ApplyDetailChanges(c_, ReceiptPair(), changes_, saleid_, saleid_); !e) return e;
    return finish(flag_ == UpdateFlag::Update);
}

// After the header and the lines are written: the checks, the owner's items, the audit, the log.
Status ReceiptSaveRun::finish(bool headerChanged) {
    // The receipt is read back because an edit may send only what changes. With lines of 50 and 30
    // and xm_amt 80, raising the first line to 60 without a new xm_amt is refused, as the stored
    // lines then add up to 90.
    StoredReceipt stored;
    bool found = false;
    if (Status s = LoadStoredReceipt(c_, saleid_, &stored, &found); !s) return s;
    if (!found) return Status::Error("要修改的单据不存在或已被删除，请刷新后重试！");
    if (Status e = CheckStoredReceipt(c_, stored); !e) return e;
    // As stored, the receipt and its owner are his area's (for an operator kept to his own).
    if (Status e = RowsInArea(c_, op_, "ss_sale", {saleid_}, kAreaMissing); !e) return e;
    // Reading houseid without a test is possible only because CheckStoredReceipt has already
    // refused a receipt without a house; keep this after it.
    if (Status e = RowsInArea(c_, op_, "aa_house", {*stored.houseid}, kHouseMissing); !e) return e;
    // An insert passes true; a details-only save without line changes gives false. A bare audit
    // therefore leaves the owner's fixed items alone.
    const bool changed = headerChanged || !changes_.empty();
    if (changed)
        if (Status s = AdvanceFixedItems(c_, stored); !s) return s;
    // Setting state 1 comes after the checks, so a receipt that fails them is not audited. From
    // then on storeUpdate refuses to edit it.
    if (audit_) {
        Stmt s(c_, "UPDATE ss_sale SET billstate = 1, empdate = ? WHERE saleid = ?");
        if (!s.ok()) return s.status();
        s.bind(1, FormatDateTime(DateTime::now())).bind(2, saleid_);
        if (Status st = s.run(); !st) return st;
    }
    if (!changed && !audit_) return Status::Ok();  // nothing to record
    LogEntry log;
    log.logflag = kLogReceipt;
    log.billid = saleid_;
    // Taken from the row read back, so a renumbered or newly numbered receipt is logged under the
    // number it now has.
    log.billcode = stored.billcode;
    log.opid = op_.staffId;
    log.loginflag = MemberInteger(body_, "loginflag").value_or(0) == 1 ? 1 : 0;
    if (!changed) {
        log.content = "审核收据";
    } else {
        // An edit that is audited at once reads "修改收据并审核", followed in brackets by the summary of
        // the line changes if there is one.
        log.content = std::string(flag_ == UpdateFlag::Insert ? "新增收据" : "修改收据") + (audit_ ? "并审核" : "");
        if (const std::string rows = changes_.summary(); !rows.empty())
            log.content += "（" + ReceiptPair().detailCaption + "：" + rows + "）";
    }
    // The log's status is the save's status: if the entry cannot be written, the receipt is not
    // stored either.
    return WriteOperationLog(c_, log);
}

}  // namespace

Json SaveReceipt(Connection& c, const OperatorInfo& op, const Json& body, const std::string& saveKey) {
    Json reply = Json::object();
    reply["msg"] = "";
    // A failed save keeps "0" beside its message. The id goes into the reply only after run()
    // succeeds, because saleid_ may already be set when a later step refuses.
    reply["tbid"] = "0";
    if (!body.is_object()) {
        reply["msg"] = "保存请求不正确！";
        return reply;
    }
    ReceiptSaveRun save(c, op, body, saveKey);
    if (Status e = save.run(); !e) {
        reply["msg"] = e.message();
        return reply;
    }
    reply["tbid"] = std::to_string(save.saleid());
    return reply;
}

}  // namespace qv::server
