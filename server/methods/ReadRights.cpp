#include "server/methods/ReadRights.h"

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

Status ReadRefusal(const OperatorInfo& op, const ReadRequest& req, std::string_view condition) {
    if (op.admin) return Status::Ok();
    if (const auto kind = RecordLogKind(req, condition)) {
        const rights::RecordLogReads* log = rights::RecordLogOf(*kind);
        if (!log) return Status::Error(rights::AdminRefusalText());
        return HoldsAny(op, log->rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(log->rights));
    }
    for (const std::string& table : ReadTables(req.table, req.condition))
        if (Status refusal = TableRefusal(op, table); !refusal) return refusal;
    return Status::Ok();
}

Status PrintDataRefusal(const OperatorInfo& op, int64_t key) {
    const auto& rights = key > 0 ? rights::ReceiptPrintRights() : rights::PrintPreviewRights();
    return HoldsAny(op, rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(rights));
}

}  // namespace qv::server
