#pragma once
// Who may write which table through the generic methods ("AA_Insert1/", "AA_Update1/",
// "AA_Delete1/"), checked on every write against the operator's rights with the codes the
// client checks before it sends. A table missing here cannot be written that way at all.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Status.h"
#include "server/methods/Rights.h"

namespace qv::server {

struct Permission {
    enum class Kind { Denied, Right, AdminOnly, Anyone };
    Kind kind = Kind::Denied;
    std::string code;  // for Right

    static Permission Denied() { return {}; }
    static Permission NeedsRight(std::string c) { return {Kind::Right, std::move(c)}; }
    static Permission Admin() { return {Kind::AdminOnly, {}}; }
    static Permission Anyone() { return {Kind::Anyone, {}}; }
};

enum class WriteAction { Insert, Update, Delete };

// An update whose SET list names only `columns` follows `permission` instead of the table's
// update rule (the notice view's "viewcnt=viewcnt+1", an operator's own settings).
struct NarrowUpdate {
    std::set<std::string> columns;
    Permission permission;
    std::string ownRowColumn;  // when set, only rows with this column = the operator
    // When set, the SET list must be exactly "<column>=<column>+<step>" of its one column:
    // a counter that a reader raises and can do nothing else to.
    std::optional<int64_t> onlyStep;
    std::string stepMessage;  // the refusal of any other SET list on these columns
};

struct WriteRule {
    std::string table;
    Permission insert, update, remove;
    // Rows that belong to their author: updates and deletes only of the operator's own rows,
    // inserts must name the operator.
    std::string ownerColumn;
    // Refusals when a row of someone else is changed or deleted: the client's own texts for them.
    std::string ownerUpdateMessage, ownerDeleteMessage;
    std::vector<NarrowUpdate> narrowUpdates;
};

const WriteRule* FindWriteRule(const std::string& table);

// Ok when allowed, else the refusal text.
Status CheckPermission(const Permission& p, const OperatorInfo& op, WriteAction action);

// The refusal text the client uses: "操作被阻止！" …
std::string RefusalText(const std::string& operation);
// The same naming the menu the right belongs to ("备份数据", "新增").
std::string RefusalText(const std::string& menu, const std::string& operation);
// The refusal of an administrators-only command.
std::string AdminOnlyText();

// The methods that write with statements of their own: who may call them (the codes the
// client checks before it sends) and the tables each one writes. A method form is named
// "method/form" ("AA_OA_Mysms/bulk").
struct MethodRule {
    std::string method;
    Permission permission;
    std::string menu, operation;  // for the refusal text
    std::vector<std::string> tables;
};

// The rule of a method form; throws std::out_of_range for a name without one (a typo of ours).
const MethodRule& MethodRuleOf(const std::string& method);
// Ok when the operator may call it, else the refusal text.
Status CheckMethodRule(const MethodRule& rule, const OperatorInfo& op);

}  // namespace qv::server
