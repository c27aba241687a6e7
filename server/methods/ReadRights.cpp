#include "server/methods/ReadRights.h"

#include <algorithm>
#include <optional>
#include <regex>

#include "common/TextForms.h"
#include "common/protocol/ReadRights.h"

namespace qv::server {

namespace {

bool HoldsAny(const OperatorInfo& op, const std::vector<std::string>& rights) {
    for (const auto& code : rights)
        if (op.hasRight(code)) return true;
    return false;
}

Status TableRefusal(const OperatorInfo& op, const std::string& table) {
    if (rights::IsOpenReadTable(table)) return Status::Ok();
    const auto windows = rights::WindowsReading(table);
    for (const rights::WindowReads* w : windows)
        if (HoldsAny(op, w->rights)) return Status::Ok();
    // A table no window with a right reads is for administrators only.
    return Status::Error(
        rights::ReadRefusalText(windows.empty() ? std::vector<std::string>{} : windows.front()->rights));
}

// The kind of a record's own operation log: the condition the operation log window sends,
// and nothing else, on the log view.
std::optional<int> RecordLogKind(const ReadRequest& req, std::string_view condition) {
    if (ToLowerAscii(req.table.def->name) != "v_xt_log") return std::nullopt;
    static const std::regex shape(R"(^\s*(?:\w+\.)?billid\s*=\s*\d{1,18}\s+and\s+(?:\w+\.)?logflag\s*=\s*(\d{1,9})\s*$)",
                                  std::regex::icase);
    std::cmatch m;
    if (!std::regex_match(condition.data(), condition.data() + condition.size(), m, shape)) return std::nullopt;
    return std::stoi(m[1].str());
}

}  // namespace

std::set<std::string> ClosedColumns(const OperatorInfo& op, const std::string& table) {
    std::set<std::string> out;
    if (op.admin) return out;
    for (const rights::ColumnReads& c : rights::ColumnReadsTable())
        if (c.table == table && !HoldsAny(op, c.rights)) out.insert(c.columns.begin(), c.columns.end());
    return out;
}

Status ClosedColumnRefusal(const OperatorInfo& op, const std::set<std::string>& tables,
                           const std::vector<sql::ColumnRef>& named) {
    if (op.admin) return Status::Ok();
    for (const rights::ColumnReads& c : rights::ColumnReadsTable()) {
        if (!tables.count(c.table) || HoldsAny(op, c.rights)) continue;
        for (const sql::ColumnRef& ref : named)
            if (std::find(c.columns.begin(), c.columns.end(), ToLowerAscii(ref.name)) != c.columns.end())
                return Status::Error(rights::ReadRefusalText(c.rights));
    }
    return Status::Ok();
}

Status ReadRefusal(const OperatorInfo& op, const ReadRequest& req, std::string_view condition) {
    if (op.admin) return Status::Ok();
    if (const auto kind = RecordLogKind(req, condition)) {
        const rights::RecordLogReads* log = rights::RecordLogOf(*kind);
        if (!log) return Status::Error(rights::AdminRefusalText());
        return HoldsAny(op, log->rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(log->rights));
    }
    const std::set<std::string> tables = ReadTables(req.table, req.condition);
    for (const std::string& table : tables)
        if (Status refusal = TableRefusal(op, table); !refusal) return refusal;
    std::vector<sql::ColumnRef> named = req.condition.columns;
    for (const sql::SortItem& item : req.sort.items) named.push_back(item.column);
    return ClosedColumnRefusal(op, tables, named);
}

Status PrintDataRefusal(const OperatorInfo& op, int64_t key) {
    const auto& rights = key > 0 ? rights::ReceiptPrintRights() : rights::PrintPreviewRights();
    return HoldsAny(op, rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(rights));
}

}  // namespace qv::server
