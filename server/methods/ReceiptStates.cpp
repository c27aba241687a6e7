/*
 * Changes the state of one receipt, or deletes it, on a client's request. ChangeReceiptState
 * checks the request members and the operator's right before the database is touched, then hands
 * over to Apply. Apply reads the receipt's state, asks ReceiptStateRefusal whether the operation
 * fits it, runs the SQL and writes the log row, all inside one transaction. Every outcome ends up
 * as the text in "msg", where an empty text means success.
 */
#include "server/methods/ReceiptStates.h"

#include "common/TextForms.h"
#include "server/methods/AreaRule.h"
#include "server/methods/OperationLog.h"
#include "server/methods/WriteRules.h"

namespace qv::server {

namespace {

// The right of each is the method rule "AA_YesNoDelBill/" + proflag (WriteRules.cpp).
struct OperationDef {
    const char* log;
    // ?1 and ?2 are numbered because the unaudit and unvoid statements use only ?2; the saleid
    // keeps its place whether or not the time is needed.
    const char* sql;     // ?1 now, ?2 saleid ("" for the delete)
};

// The enum value is the index, so the rows must stay in the order of ReceiptOperation: Void = 2
// picks the row that sets billstate 2.
const OperationDef& Def(ReceiptOperation op) {
    static const OperationDef defs[] = {
        {"审核收据", "UPDATE ss_sale SET billstate = 1, empdate = ?1 WHERE saleid = ?2"},
        {"反审核收据", "UPDATE ss_sale SET billstate = 0, empdate = NULL WHERE saleid = ?2"},
        {"作废收据", "UPDATE ss_sale SET billstate = 2, zfdate = ?1 WHERE saleid = ?2"},
        {"反作废收据", "UPDATE ss_sale SET billstate = 0, zfdate = NULL, empdate = NULL WHERE saleid = ?2"},
        {"删除收据", ""},
    };
    return defs[static_cast<int>(op)];
}

constexpr const char* kMissing = "单据不存在或已被删除，请刷新后重试！";

// SQLite's parameter count is the highest parameter number, not how many appear. The unaudit
// statement names only ?2 and still counts 2, so it takes the first branch and its ?1 is bound
// without effect. The two deletes have a single plain "?" and count 1, so they get the saleid
// alone.
Status Run(Connection& c, const std::string& sql, int64_t saleid, const std::string& now) {
    Stmt s(c, sql);
    if (!s.ok()) return Status::Error(s.error());
    if (sqlite3_bind_parameter_count(s.get()) >= 2) s.bind(1, now).bind(2, saleid);
    else s.bind(1, saleid);
    return s.run();
}

Status Apply(Connection& c, const OperatorInfo& op, ReceiptOperation what, int64_t saleid, int loginflag) {
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    int64_t state = 0;
    std::string code;
    {
        // A receipt of another area is not there for an operator kept to his own, as in his lists.
        Stmt s(c, "SELECT billstate, billcode FROM ss_sale WHERE saleid = ? AND " + AreaTermOf(op, "ss_sale"));
        if (!s.ok()) return s.status();
        s.bind(1, saleid);
        // A failed step means either no row or a database error; only an empty error text means
        // the receipt is not there.
        if (!s.step()) return Status::Error(s.error().empty() ? kMissing : s.error());
        // A NULL billstate counts as 0, not audited.
        state = s.isNull(0) ? 0 : s.int64(0);
        code = s.isNull(1) ? "" : s.text(1);
    }
    // The state is judged inside the transaction that changes it, and before the first write, so a
    // refusal leaves the receipt as it was.
    if (Status e = ReceiptStateRefusal(what, state); !e) return e;
    const std::string now = FormatDateTime(DateTime::now());
    if (what == ReceiptOperation::Delete) {
        // Lines go before their header, and a failure in either returns before the commit.
        for (const char* sql : {"DELETE FROM ss_saledetail WHERE saleid = ?", "DELETE FROM ss_sale WHERE saleid = ?"})
            if (Status s = Run(c, sql, saleid, now); !s) return s;
    } else if (Status s = Run(c, Def(what).sql, saleid, now); !s) {
        return s;
    }
    // The billcode was read before the change because a deleted receipt can no longer supply it,
    // and the log row still has to name it.
    LogEntry log;
    log.logflag = kLogReceipt;
    log.billid = saleid;
    log.billcode = code;
    log.opid = op.staffId;
    log.loginflag = loginflag;
    log.content = Def(what).log;
    if (Status s = WriteOperationLog(c, log); !s) return s;
    return tx.commit();
}

}  // namespace

// Rejects states outside 0 to 2 first, so each case below only has to name the known states it
// refuses.
Status ReceiptStateRefusal(ReceiptOperation op, int64_t billstate) {
    if (billstate < 0 || billstate > 2) return Status::Error("单据状态不正确，不能操作！");
    switch (op) {
    case ReceiptOperation::Audit:
        if (billstate == 1) return Status::Error("单据已审核，不能重复审核！");
        if (billstate == 2) return Status::Error("单据已作废，不能审核！");
        return Status::Ok();
    case ReceiptOperation::Unaudit:
        if (billstate == 0) return Status::Error("单据未审核，不能反审核！");
        if (billstate == 2) return Status::Error("单据已作废，不能反审核！");
        return Status::Ok();
    case ReceiptOperation::Void:
        if (billstate == 2) return Status::Error("单据已作废，不能重复作废！");
        return Status::Ok();
    // Unvoiding leads to state 0 even for a receipt that was audited before it was voided: 1
    // becomes 2, then 0, and it has to be audited again.
    case ReceiptOperation::Unvoid:
        if (billstate != 2) return Status::Error("单据未作废，不能反作废！");
        return Status::Ok();
    case ReceiptOperation::Delete:
        if (billstate == 1) return Status::Error("单据已审核，不能删除！");
        return Status::Ok();
    }
    return Status::Error("单据状态不正确，不能操作！");
}

Json ChangeReceiptState(Connection& c, const OperatorInfo& op, const Json& body) {
    Json reply = Json::object();
    auto done = [&](const std::string& msg) {
        reply["msg"] = msg;
        return reply;
    };
    if (Trim(MemberText(body, "modalflag")) != "0")
        return done("服务器不支持此类单据的操作（modalflag=" + MemberText(body, "modalflag") + "）！");
    auto flag = MemberInteger(body, "proflag");
    // This range check is what makes the cast to ReceiptOperation and the table index in Def
    // valid; a sixth operation needs both extended.
    if (!flag || *flag < 0 || *flag > 4) return done("操作请求不正确：proflag应为0到4！");
    const std::string billflag = std::string(Trim(MemberText(body, "billflag")));
    if (billflag != "0" && billflag != "-100") return done("操作请求不正确：billflag应为0或-100！");
    auto tbid = MemberInteger(body, "tbid");
    if (!tbid) return done("操作请求不正确：tbid应为单据的主键！");
    const auto what = static_cast<ReceiptOperation>(*flag);
    if (Status e = CheckMethodRule(MethodRuleOf("AA_YesNoDelBill/" + std::to_string(*flag)), op); !e)
        return done(e.message());
    if (*tbid <= 0) return done(kMissing);
    // Any value other than 1, or none, is logged as 0.
    const int loginflag = MemberInteger(body, "loginflag").value_or(0) == 1 ? 1 : 0;
    return done(Apply(c, op, what, *tbid, loginflag).message());
}

}  // namespace qv::server
