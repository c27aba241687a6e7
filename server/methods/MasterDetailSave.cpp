/*
 * Saves one master record and its detail rows from a JSON request, as one transaction, and replies
 * with the master's key or a refusal text. The request is read, checked and turned into typed
 * values first; then one of three store steps runs, for a new master, a changed one, or detail
 * rows alone. Both stages share the members of one object, so a store step relies on what reading
 * left there. Each store step settles the master row before the detail rows, because these need
 * its key, and writes the log entry last.
 */
#include "server/methods/MasterDetailSave.h"

#include "common/TextForms.h"
#include "server/methods/AreaRule.h"
#include "server/methods/MasterDetailRows.h"
#include "server/methods/OperationLog.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteSupport.h"
#include "server/storage/BillNumbers.h"

namespace qv::server {

namespace {

// Holds only for an integer value: text or null is no match even if it reads like the staff id.
// Callers therefore pass values that CoerceForColumn has already fitted to the column.
bool IsOperator(const sql::SqlValue& v, const OperatorInfo& op) {
    const auto* i = std::get_if<int64_t>(&v);
    return i && *i == op.staffId;
}

// One object serves one request and run() is called once, since the prepare steps append to the
// member lists. It keeps references to the connection, operator and body, which must outlive it.
class Save {
public:
    Save(Connection& c, const OperatorInfo& op, Json& body) : c_(c), op_(op), body_(body) {}

    // Ok when stored, else the refusal; savedKey() then names the master.
    Status run();
    // Meaningful only after run() returned Ok: storeInsert sets the key before its later checks,
    // so after a refusal it can name a row that was rolled back.
    int64_t savedKey() const { return savedKey_; }

private:
    std::string str(const char* member) const { return MemberText(body_, member); }
    const TableDef& def() const { return *master_.def; }
    std::string caption() const {
        const std::string repeat = str("repeat");
        return repeat.empty() ? pair_->codeCaption : repeat;
    }

    Status readRequest();
    Status writableColumn(const std::string& name, const ColumnDef** out) const;
    Status prepareInsert();
    Status prepareUpdate();
    Status codeTaken(const std::string& code, int64_t self) const;
    Status checkGuardedRight() const;
    Status masterExists() const;
    Status storeInsert();
    Status storeUpdate();
    Status storeDetailOnly();
    Status writeLog(const std::string& what);

    Connection& c_;
    const OperatorInfo& op_;
    Json& body_;  // its rows are moved out as they are read
    const MasterDetailPair* pair_ = nullptr;
    TableUse master_;
    UpdateFlag flag_ = UpdateFlag::DetailsOnly;
    int64_t openOwner_ = 0;  // "m_tbid": the master that was open in the editor
    DetailChanges changes_;
    int64_t savedKey_ = 0;

    // Insert.
    std::vector<const ColumnDef*> cols_;
    // values_[i] belongs to cols_[i]. While a code is still to be numbered, cols_ is one longer,
    // its last entry being the code column.
    std::vector<sql::SqlValue> values_;  // without the code while it is to be numbered
    bool numbered_ = false;
    sql::Condition test_;
    // Stays 0 when the pair has no area column or the request gives no integer for it.
    int64_t area_ = 0;
    // Update.
    sql::SetList set_;
    // One value per item of set_, in the same order; cols_ is filled alongside, so params_[i] is
    // the new value of cols_[i].
    std::vector<sql::SqlValue> params_;
    sql::Condition checkid_, checkfld_;
};

Status Save::run() {
    if (Status e = readRequest(); !e) return e;
    Transaction tx(c_);
    if (!tx.begun()) return tx.beginStatus();
    // Reading has refused malformed requests and missing rights by now, so the transaction covers
    // just the storing and the checks that need the stored rows.
    Status e = flag_ == UpdateFlag::Insert   ? storeInsert()
               : flag_ == UpdateFlag::Update ? storeUpdate()
                                             : storeDetailOnly();
    if (!e) return e;  // the transaction rolls back
    return tx.commit();
}

Status Save::readRequest() {
    const std::optional<UpdateFlag> flag = MemberUpdateFlag(body_);
    if (!flag) return Status::Error("保存请求不正确：updateflag应为0、1或2！");
    flag_ = *flag;
    auto billid = MemberInteger(body_, "billid");
    pair_ = billid ? FindMasterDetailPair(*billid) : nullptr;
    if (!pair_) return Status::Error("服务器不支持此类资料的保存（billid=" + str("billid") + "）！");
    if (Status s = ResolveTable(str("tbname"), Catalog::Account(), &master_); !s) return s;
    // The table name comes from the request, so it must resolve to the pair's own master, neither
    // a view nor aliased. Later statements take the name from the resolved definition, not from
    // the request text.
    if (master_.def->view || !master_.alias.empty() || !EqualsIgnoreCase(master_.def->name, pair_->master))
        return Status::Error("主表【" + str("tbname") + "】与保存的" + pair_->masterCaption + "资料不符！");
    if (!EqualsIgnoreCase(Trim(str("tbid")), def().key()))
        return Status::Error("主键字段【" + str("tbid") + "】不正确！");
    // A missing count reads as -1 and is refused like a wrong one; the code below uses blocks[0]
    // alone.
    if (MemberInteger(body_, "tbcnt").value_or(-1) != 1)
        return Status::Error("保存请求不正确：明细表个数（tbcnt）应为1！");
    // 0 is accepted and means that no stored master was open, as for a fresh insert; the other two
    // modes refuse it further down.
    auto open = MemberInteger(body_, "m_tbid");
    if (!open || *open < 0) return Status::Error("保存请求不正确：m_tbid应为主表的主键！");
    openOwner_ = *open;

    std::vector<DetailBlock> blocks;
    if (Status s = TakeDetailBlocks(body_, 1, &blocks); !s) return s;
    // Rows of the block that were stored before change the master that was open.
    const bool changesStoredRows = !blocks[0].edits.empty() || !blocks[0].deletes.empty();
    if (flag_ == UpdateFlag::Insert) {
        if (Status e = CheckPermission(pair_->insert, op_, WriteAction::Insert); !e) return e;
    }
    // An insert can also edit or delete detail rows stored earlier, and then needs both rights. An
    // insert with only new rows needs the insert right alone.
    if (flag_ != UpdateFlag::Insert || changesStoredRows)
        if (Status e = CheckPermission(pair_->update, op_, WriteAction::Update); !e) return e;

    if (Status e = PrepareDetailChanges(*pair_, blocks[0], &changes_); !e) return e;
    Status e;
    if (flag_ == UpdateFlag::Insert) {
        e = prepareInsert();
    } else if (openOwner_ == 0) {
        return Status::Error("要修改的" + pair_->masterCaption + "不存在，请先保存新增的" + pair_->masterCaption + "！");
    } else if (flag_ == UpdateFlag::Update) {
        e = prepareUpdate();
    } else if (!Trim(str("fldcontent")).empty()) {
        return Status::Error("保存请求不正确：updateflag为0时不能修改主表！");
    }
    if (!e) return e;
    // Comes last because it looks at the prepared detail changes and at the coerced master values.
    return checkGuardedRight();
}

// Detail rows, and the guarded flag set on an insert or changed on an update, need the pair's
// further right.
Status Save::checkGuardedRight() const {
    if (pair_->guardedRight.empty() || op_.hasRight(pair_->guardedRight)) return Status::Ok();
    if (!changes_.empty()) return Status::Error(pair_->guardedRefusal);
    const std::vector<sql::SqlValue>& values = flag_ == UpdateFlag::Insert ? values_ : params_;
    // The second bound matters for a numbered insert, where cols_ still has the code column
    // without a value.
    for (size_t i = 0; i < cols_.size() && i < values.size(); ++i) {
        if (cols_[i]->name != pair_->guardedFlag) continue;
        const std::string v = ValueText(values[i]);
        if (flag_ == UpdateFlag::Insert) {
            // A new master may carry the flag as empty or 0 without the further right; any other
            // value needs it.
            if (v != "0" && !v.empty()) return Status::Error(pair_->guardedRefusal);
            continue;
        }
        Stmt s(c_, "SELECT " + sql::SqlIdent(pair_->guardedFlag) + " FROM " + def().name + " WHERE " +
                       sql::SqlIdent(def().key()) + " = ?");
        if (!s.ok()) return s.status();
        s.bind(1, openOwner_);
        if (!s.step()) continue;  // the update reports the missing row
        // Null and empty both count as 0, so sending the flag back unchanged passes. Stored 1 and
        // sent 0 is refused, as is stored null and sent 1; stored null and sent empty is not.
        const std::string stored = s.isNull(0) ? std::string("0") : s.text(0);
        if (stored != (v.empty() ? std::string("0") : v)) return Status::Error(pair_->guardedRefusal);
    }
    return Status::Ok();
}

// Inserts and updates both pass their column names through here. The server's own columns are
// looked up by the catalog's spelling of the name, not the request's; out is set only on Ok.
Status Save::writableColumn(const std::string& name, const ColumnDef** out) const {
    const ColumnDef* c = def().visibleColumn(name);
    if (!c) return Status::Error("字段【" + name + "】不存在！");
    if (c->key || EqualsIgnoreCase(c->name, def().key()))
        return Status::Error("字段【" + name + "】由服务器生成，不能写入！");
    if (pair_->serverMasterColumns.count(c->name)) return Status::Error("字段【" + name + "】由服务器设定，不能写入！");
    *out = c;
    return Status::Ok();
}

Status Save::prepareInsert() {
    std::vector<std::string> names;
    if (Status s = sql::ParseColumnList(str("fldname"), &names); !s) return s;
    for (const auto& n : names) {
        const ColumnDef* c = nullptr;
        if (Status e = writableColumn(n, &c); !e) return e;
        cols_.push_back(c);
    }
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(str("fldcontent"), false, &raw); !s) return s;
    numbered_ = MemberInteger(body_, "billflag").value_or(0) == 1;
    if (numbered_) {
        if (cols_.back()->name != pair_->codeColumn)
            return Status::Error("自动编号的请求不正确：字段列表应以" + pair_->codeColumn + "结尾！");
        // The code has a column but no value yet: three columns ending in the code go with two
        // values.
        if (raw.size() + 1 != cols_.size()) return Status::Error("字段与数据的个数不一致！");
    } else if (raw.size() != cols_.size()) {
        return Status::Error("字段与数据的个数不一致！");
    }
    values_.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        if (Status s = CoerceForColumn(*cols_[i], raw[i], &values_[i]); !s) return s;

    bool stamped = false;
    // Runs over the values, not the columns, so a code still to be numbered is skipped. The area
    // found here later selects the numbering sequence.
    for (size_t i = 0; i < values_.size(); ++i) {
        if (cols_[i]->name == pair_->stampColumn) {
            stamped = true;
            if (!IsOperator(values_[i], op_)) return Status::Error("新增的数据必须由当前操作员登记！");
        }
        if (cols_[i]->name == pair_->areaColumn)
            if (const auto* a = std::get_if<int64_t>(&values_[i])) area_ = *a;
    }
    if (!stamped && !pair_->stampColumn.empty()) {
        // Before the code that numbering appends.
        cols_.insert(cols_.begin() + static_cast<long>(values_.size()), def().column(pair_->stampColumn));
        // With columns A and code and one value, the stamp goes in at index 1 and the code moves
        // to index 2. The operator's id is appended as value 1, and the number pushed by
        // storeInsert lands at index 2, so the pairs stay aligned.
        values_.emplace_back(op_.staffId);
    }
    if (Status s = TranslateCondition(str("condition"), master_, Catalog::Account(), &test_); !s) return s;
    return Status::Ok();
}

Status Save::prepareUpdate() {
    if (Status s = sql::ParseSetList(str("fldcontent"), &set_); !s) return s;
    if (set_.items.empty()) return Status::Error("没有要修改的字段！");
    for (const auto& item : set_.items) {
        const ColumnDef* c = nullptr;
        if (Status e = writableColumn(item.column, &c); !e) return e;
        // An increment has no final value here, while the operator, guarded flag and code checks
        // all compare the value to be stored.
        if (item.increment) return Status::Error("字段【" + item.column + "】只能设为常量！");
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*c, item.value, &v); !s) return s;
        if (c->name == pair_->stampColumn && !IsOperator(v, op_))
            return Status::Error("修改的数据必须由当前操作员登记！");
        cols_.push_back(c);
        params_.push_back(std::move(v));
    }
    for (auto [member, out] : {std::pair{"checkid", &checkid_}, {"checkfld", &checkfld_}})
        if (Status s = TranslateCondition(str(member), master_, Catalog::Account(), out); !s) return s;
    // The row of the owner that was open, and no other.
    int64_t id = 0;
    // The condition is only checked, never run: storeUpdate addresses the row by openOwner_. With
    // m_tbid 7, a condition naming key 8 is refused.
    if (!ParseRowKey(str("condition"), def().key(), &id).ok() || id != openOwner_)
        return Status::Error("保存请求不正确：修改条件应为“" + def().key() + "=" + std::to_string(openOwner_) + "”！");
    return Status::Ok();
}

// The unique index on the code never speaks to the user: a code another row holds is a duplicate.
Status Save::codeTaken(const std::string& code, int64_t self) const {
    // An empty code is not compared, so several rows may lack one as far as this check goes.
    if (code.empty()) return Status::Ok();
    Stmt s(c_, "SELECT 1 FROM " + def().name + " WHERE " + sql::SqlIdent(pair_->codeColumn) + " = ? AND " +
                   sql::SqlIdent(def().key()) + " <> ? LIMIT 1");
    if (!s.ok()) return s.status();
    // self leaves out the row being updated, so keeping its own code is no duplicate; an insert
    // passes 0, having no key yet.
    s.bind(1, code).bind(2, self);
    if (s.step()) return Status::Error(DuplicateValueText(caption(), code));
    // No row found and a failed step both end up here; the statement's status tells them apart.
    return s.status();
}

Status Save::storeInsert() {
    if (numbered_) {
        std::string code;
        // Drawn inside the transaction, with the area read from the request's values. The
        // request's own duplicate test is run only when the client supplied the code itself.
        if (Status s = NextBillCode(c_, pair_->numberingRule, DateTime::today(), area_, def().name, pair_->codeColumn,
                                    &code);
            !s)
            return s;
        values_.push_back(code);
    } else {
        bool dup = false;
        if (Status s = AnyRowMatches(c_, master_, test_, {}, &dup); !s) return s;
        if (dup) return Status::Error(DuplicateText(caption(), test_, cols_, values_));
    }
    std::string code;
    // Safe to index by cols_ now, because the numbered code has been appended and both lists have
    // the same length. A numbered code goes through the duplicate check too.
    for (size_t i = 0; i < cols_.size(); ++i)
        if (cols_[i]->name == pair_->codeColumn) code = ValueText(values_[i]);
    if (Status e = codeTaken(code, 0); !e) return e;
    // Fills savedKey_, which the area check, the inserted detail rows and the log entry below
    // depend on.
    if (Status s = InsertValues(c_, def(), cols_, values_, &savedKey_); !s) return s;
    // The new row is one of his area's; stored rows it changes are the open master's.
    if (Status e = RowsInArea(c_, op_, pair_->master, {savedKey_}, kAreaMissing); !e) return e;
    if (openOwner_ > 0 && (!changes_.edits.empty() || !changes_.deletes.empty()))
        if (Status e = masterExists(); !e) return e;
    // The two owners can differ: with master 7 open and the new one saved as 12, inserted rows get
    // 12 while edited or deleted rows must belong to 7.
    if (Status e = ApplyDetailChanges(c_, *pair_, changes_, savedKey_, openOwner_); !e) return e;
    return writeLog(pair_->logInsert);
}

Status Save::storeUpdate() {
    // Tests the row's area before the change, and RowsInArea tests it again afterwards. Both are
    // needed: the first stops edits to another area's master, the second stops moving one's own
    // out of reach.
    if (Status e = masterExists(); !e) return e;
    bool dup = false;
    if (Status s = AnyRowMatches(c_, master_, checkfld_, checkid_, &dup); !s) return s;
    if (dup) return Status::Error(DuplicateText(caption(), checkfld_, cols_, params_));
    for (size_t i = 0; i < cols_.size(); ++i)
        if (cols_[i]->name == pair_->codeColumn)
            if (Status e = codeTaken(ValueText(params_[i]), openOwner_); !e) return e;
    sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Update, ToLowerAscii(def().name), {});
    cfg.secretColumns = SecretColumns(Catalog::Account());
    if (Status s = RunForKeys(c_, "UPDATE " + def().name + " SET " + set_.sql, def(), {openOwner_}, params_, cfg); !s)
        return s;
    savedKey_ = openOwner_;
    // Still one of his area's as changed.
    if (Status e = RowsInArea(c_, op_, pair_->master, {savedKey_}, kAreaMissing); !e) return e;
    if (Status e = ApplyDetailChanges(c_, *pair_, changes_, openOwner_, openOwner_); !e) return e;
    // Must follow the writes, as it judges the resulting state: for staff it counts the
    // administrators left, and a count of 0 rolls the whole save back.
    if (pair_->checkAfterUpdate)
        if (Status e = pair_->checkAfterUpdate(c_); !e) return e;
    return writeLog(pair_->logUpdate);
}

// The open master, as the operator reaches it: another area's is not there for him.
Status Save::masterExists() const {
    // The area term is part of the query, so a master of another area gives the same refusal as a
    // deleted one.
    Stmt s(c_, "SELECT 1 FROM " + def().name + " WHERE " + sql::SqlIdent(def().key()) + " = ? AND " +
                   AreaTermOf(op_, ToLowerAscii(def().name)));
    if (!s.ok()) return s.status();
    s.bind(1, openOwner_);
    if (s.step()) return Status::Ok();
    return Status::Error(s.error().empty() ? "要修改的" + pair_->masterCaption + "不存在或已被删除，请刷新后重试！"
                                           : s.error());
}

Status Save::storeDetailOnly() {
    if (Status e = masterExists(); !e) return e;
    // The master row itself is not written; its key is still set for the log entry and the reply.
    savedKey_ = openOwner_;
    if (Status e = ApplyDetailChanges(c_, *pair_, changes_, openOwner_, openOwner_); !e) return e;
    // Nothing changed, nothing to record.
    return changes_.empty() ? Status::Ok() : writeLog(pair_->logDetailOnly);
}

Status Save::writeLog(const std::string& what) {
    if (pair_->logflag == 0) return Status::Ok();
    LogEntry e;
    e.logflag = pair_->logflag;
    e.billid = savedKey_;
    e.opid = op_.staffId;
    e.loginflag = MemberInteger(body_, "loginflag").value_or(0) == 1 ? 1 : 0;
    {
        // The code is read back from the stored row, because an update need not name it. The inner
        // block ends this statement before the log row is written.
        Stmt s(c_, "SELECT " + sql::SqlIdent(pair_->codeColumn) + " FROM " + def().name + " WHERE " +
                       sql::SqlIdent(def().key()) + " = ?");
        if (!s.ok()) return s.status();
        s.bind(1, savedKey_);
        if (s.step() && !s.isNull(0)) e.billcode = s.text(0);
    }
    e.content = what;
    // One added and two edited rows give, for example, “修改业主资料（固定收费项目：新增1条，修改2条）”; without detail
    // changes the brackets are left out.
    if (const std::string rows = changes_.summary(); !rows.empty())
        e.content += "（" + pair_->detailCaption + "：" + rows + "）";
    return WriteOperationLog(c_, e);
}

}  // namespace

// Takes the body by value because reading moves its rows out. An empty msg means stored, with tbid
// the key as text; on a refusal tbid stays "0" and msg holds the reason.
Json SaveMasterDetail(Connection& c, const OperatorInfo& op, Json body) {
    Json reply = Json::object();
    reply["msg"] = "";
    reply["tbid"] = "0";
    if (!body.is_object()) {
        reply["msg"] = "保存请求不正确！";
        return reply;
    }
    Save save(c, op, body);
    if (Status e = save.run(); !e) {
        reply["msg"] = e.message();
        return reply;
    }
    reply["tbid"] = std::to_string(save.savedKey());
    return reply;
}

}  // namespace qv::server
