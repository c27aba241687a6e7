/*
 * Composes one text from an update's SET list, then logs it once per owner key through
 * WriteOperationLog. The writer does not test for an empty text, so the caller must skip it when
 * no listed column was set.
 */
#include "server/methods/OwnerBatchLog.h"

#include "common/TextForms.h"
#include "server/methods/OperationLog.h"

namespace qv::server {

std::string OwnerBatchLogText(const sql::SetList& set) {
    static const std::pair<const char*, const char*> kColumns[] = {{"housetypeid", "业主类别"},
                                                                   {"housestatusid", "物业状态"},
                                                                   {"departmentid", "所属小区"},
                                                                   {"useflag", "业主标志"}};
    std::string what;
    // Captions follow the table's order, not the SET list's: useflag before housestatusid still
    // gives "批量更新物业状态、业主标志".
    for (const auto& [column, caption] : kColumns)
        for (const sql::SetItem& item : set.items)
            if (EqualsIgnoreCase(item.column, column)) {
                if (!what.empty()) what += "、";
                what += caption;
            }
    return what.empty() ? std::string() : "批量更新" + what;
}

Status LogOwnerBatchUpdate(Connection& c, const std::string& text, const std::vector<int64_t>& keys,
                           const OperatorInfo& op, int loginflag) {
    for (int64_t key : keys) {
        LogEntry e;
        e.logflag = kLogOwner;
        e.billid = key;
        e.opid = op.staffId;
        e.loginflag = loginflag == 1 ? 1 : 0;
        e.content = text;
        {
            Stmt s(c, "SELECT tablecode FROM aa_house WHERE houseid = ?");
            if (!s.ok()) return Status::Error(s.error());
            s.bind(1, key);
            // With no such house or a NULL tablecode, billcode stays empty and the row is still
            // written.
            if (s.step() && !s.isNull(0)) e.billcode = s.text(0);
        }
        // The first failure ends the loop; rows already inserted are left to the caller's
        // transaction.
        if (Status s = WriteOperationLog(c, e); !s) return s;
    }
    return Status::Ok();
}

}  // namespace qv::server
