/*
 * Holds what the two category trees have in common and hands out the codes of new nodes.
 * FindTreeTable turns a table name into the key, rights and references the tree writes work with.
 * For an insert, NextLevelCode first picks the place below the parent, and GeneratedCode then
 * derives a code from it if none was typed. Both read the current rows and reserve nothing, so
 * they must share a transaction with the INSERT that uses their result.
 */
#include "server/methods/TreeRules.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "server/methods/Rights.h"

namespace qv::server {

namespace {

// The key name follows from the table name: dropping the three characters "aa_" and adding "id"
// turns "aa_housetype" into "housetypeid". A table named differently would get a wrong key here.
TreeTable Tree(const std::string& table, int module) {
    TreeTable t;
    t.table = table;
    t.key = table.substr(3) + "id";
    t.menu = rights::ModuleName(module);
    t.insertRight = RightCode(module, right::kInsert);
    t.updateRight = RightCode(module, right::kUpdate);
    t.deleteRight = RightCode(module, right::kDelete);
    t.references = ClearedReferences(table);
    return t;
}

}  // namespace

const TreeTable* FindTreeTable(const std::string& table) {
    // Built once, on the first call, and never changed, so callers may keep the returned pointer.
    static const std::map<std::string, TreeTable> trees = {
        {"aa_housetype", Tree("aa_housetype", rights::kHouseCategory)},
        {"aa_chargeitemtype", Tree("aa_chargeitemtype", rights::kChargeCategory)},
    };
    auto it = trees.find(table);
    return it == trees.end() ? nullptr : &it->second;
}

std::string LevelSegment(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(kLevelSegmentWidth), n);
    return buf;
}

bool IsLevelCode(std::string_view text) {
    // Empty text is refused although its length is a multiple of the width; a top node's empty
    // parent level must therefore not be passed through this test.
    if (text.empty() || text.size() % kLevelSegmentWidth != 0) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    return true;
}

Status NextLevelCode(Connection& c, const TreeTable& t, const std::string& parentLevel, std::string* out) {
    const size_t n = parentLevel.size();
    // Checks the length before any query. A parent of 44 digits gives a child of 48, which fits in
    // 50; a parent of 48 would give 52 and is refused, which makes twelve levels.
    if (n + kLevelSegmentWidth > kMaxLevelCodeLength)
        return Status::Error("分类最多" + std::to_string(kMaxLevelCodeLength / kLevelSegmentWidth) +
                             "级，不能再新增下级分类！");
    // Every level code below the parent's blocks a segment: one of full width that segment
    // (its own or the beginning of its code), a shorter one every segment it begins.
    std::set<std::string> taken, shorter;
    int highest = 0;
    // Selects all descendants, not just children, because a deeper code also occupies its first
    // segment. The prefix is compared with substr, so nothing in the parent's code acts as a
    // wildcard.
    Stmt s(c, "SELECT levelcode FROM " + t.table + " WHERE length(levelcode) > ?1 AND substr(levelcode, 1, ?1) = ?2");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, static_cast<int64_t>(n)).bind(2, parentLevel);
    while (s.step()) {
        const std::string rest = s.text(0).substr(n);
        // Too short to hold a segment: a rest of "00" blocks every number from 0001 to 0099, as
        // isFree tests below.
        if (rest.size() < kLevelSegmentWidth) {
            shorter.insert(rest);
            continue;
        }
        const std::string segment = rest.substr(0, kLevelSegmentWidth);
        taken.insert(segment);
        // Siblings (digits of one width sort as their numbers do).
        if (rest.size() == kLevelSegmentWidth && IsLevelCode(segment)) highest = std::max(highest, std::stoi(segment));
    }
    if (!s.error().empty()) return Status::Error(s.error());
    // A number is free when its segment is not in use and no shorter code is the beginning of it.
    auto isFree = [&](int number) {
        const std::string segment = LevelSegment(number);
        if (taken.count(segment)) return false;
        for (size_t k = 1; k < kLevelSegmentWidth; ++k)
            if (shorter.count(segment.substr(0, k))) return false;
        return true;
    };
    int chosen = 0;
    // With siblings 0001 and 0003 the new node gets 0004; the gap at 0002 is left. Only when the
    // next number is blocked or passes the maximum does the loop search upwards from 1.
    if (highest < kMaxLevelSegment && isFree(highest + 1)) chosen = highest + 1;
    for (int number = 1; chosen == 0 && number <= kMaxLevelSegment; ++number)
        if (isFree(number)) chosen = number;
    if (chosen == 0) return Status::Error("同一级的分类已达到" + std::to_string(kMaxLevelSegment) + "个，不能再新增！");
    *out = parentLevel + LevelSegment(chosen);
    return Status::Ok();
}

Status CodeTaken(Connection& c, const TreeTable& t, const std::string& code, int64_t except, bool* taken) {
    Stmt s(c, "SELECT 1 FROM " + t.table + " WHERE tablecode = ? AND " + t.key + " <> ? LIMIT 1");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, code).bind(2, except);
    *taken = s.step();
    return s.error().empty() ? Status::Ok() : Status::Error(s.error());
}

Status GeneratedCode(Connection& c, const TreeTable& t, const std::string& levelCode, std::string* out) {
    // Tries the level code itself, then numbered suffixes: if "00010002" is taken, "00010002-1"
    // follows. The length test ends the search early, since suffixes only grow: for 48 digits "-9"
    // still fits in 50 characters and "-10" does not.
    for (int n = 0; n <= kMaxLevelSegment; ++n) {
        const std::string code = n == 0 ? levelCode : levelCode + "-" + std::to_string(n);
        if (code.size() > kMaxCodeLength) break;
        bool taken = false;
        if (Status s = CodeTaken(c, t, code, 0, &taken); !s) return s;
        if (!taken) {
            *out = code;
            return Status::Ok();
        }
    }
    return Status::Error("无法为该分类自动编号，请输入编号！");
}

std::string DuplicateCodeText(const std::string& code) { return "编号【" + code + "】已存在，请重新输入！"; }

}  // namespace qv::server
