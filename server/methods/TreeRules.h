#pragma once
// The two category trees as "AA_Tree1/" writes them ("aa_housetype" for owners,
// "aa_chargeitemtype" for charge items): key, rights of each form, the menu a refusal names,
// the rows that refer to a node; and how nodes get their level codes and codes.
//
// Level codes. A node's level code is its parent's level code followed by one segment of
// kLevelSegmentWidth digits ("0001" … "9999"); a top node's is that one segment. All segments
// have the same width and no two nodes share a level code, so the level code of a node is the
// beginning of exactly the level codes of the node itself and of the nodes below it:
// "levelcode like '0001%'" selects "0001", "00010001", "000100010002" …, never "0002" nor
// "0002…". (With segments of different widths "0001" would also begin "00010" of another
// branch; with a shared code two branches would mix.) A new node takes the segment after the
// highest of its siblings, so level codes follow the order in which nodes were added; when
// that passes 9999 the lowest free segment is taken. A segment is only taken when no level
// code begins with the new code and none lies between the parent's and the new one, so even
// rows written by hand never end up inside another node's selection. Four digits give 9999
// children per node and twelve levels within the 50 characters of the column.
//
// Codes. A node saved without a code gets its level code as code, so the tree read in code
// order shows every node after its parent and siblings in the order they were added; when a
// typed code already holds that text, "-1", "-2", … is appended.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/methods/DeleteRules.h"
#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

struct TreeTable {
    std::string table;  // "aa_chargeitemtype"
    std::string key;    // "chargeitemtypeid"
    std::string menu;   // the refusal's menu entry, "收费分类"
    std::string insertRight, updateRight, deleteRight;
    std::vector<TableColumn> references;  // rows that name a node, cleared when it goes
};

// The tree of a table name (lower case); nullptr for any other table.
const TreeTable* FindTreeTable(const std::string& table);

inline constexpr size_t kLevelSegmentWidth = 4;
inline constexpr int kMaxLevelSegment = 9999;
inline constexpr size_t kMaxLevelCodeLength = 50;  // the column's size
inline constexpr size_t kMaxCodeLength = 50;

// 3 → "0003".
std::string LevelSegment(int n);
// Whole segments of digits, at least one.
bool IsLevelCode(std::string_view text);

// Inside the caller's transaction: the level code of a new node below the node with level code
// `parentLevel` ("" for a top node). A refusal in the system's words when the tree is full there.
Status NextLevelCode(Connection& c, const TreeTable& t, const std::string& parentLevel, std::string* out);

// Whether a row other than the one with key `except` (0: none) has `code`.
Status CodeTaken(Connection& c, const TreeTable& t, const std::string& code, int64_t except, bool* taken);

// Inside the caller's transaction: the code of a node saved without one (see above).
Status GeneratedCode(Connection& c, const TreeTable& t, const std::string& levelCode, std::string* out);

// "编号【A01】已存在，请重新输入！"
std::string DuplicateCodeText(const std::string& code);

}  // namespace qv::server
