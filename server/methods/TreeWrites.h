#pragma once
// "AA_Tree1/": the category window's three requests, by "treeflag":
//   "0" insert:     tbname, fldcontent ("'name','namecode',parent"), condition ("tablecode='…'"),
//                   keyid, parentid, tbcode (the typed code, quotes doubled, may be empty);
//   "1" update:     updateflag "0", tbname, fldcontent (SET list of name, namecode, tablecode),
//                   checkfld ("'code'" or "'qrv2020'"), keyid, tbid, parentid;
//   "2" delete all: tbname.
// Each checks the operator's right for the tree, every member it needs, and runs in one
// transaction; a refusal changes nothing. Values are bound, never part of a statement.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

// A request member as text; nothing when the body lacks it.
using TreeMember = std::function<std::optional<std::string>(const char* name)>;

struct TreeReply {
    std::string msg;     // "" when done, else the refusal
    int64_t newKey = 0;  // the inserted node's key
};

TreeReply RunTreeRequest(Connection& c, const OperatorInfo& op, const TreeMember& member);

// The literal of "checkfld" that asks for no duplicate test.
inline constexpr const char* kNoCodeTest = "qrv2020";

}  // namespace qv::server
