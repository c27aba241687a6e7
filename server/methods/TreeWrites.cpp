/*
 * Carries out the insert, update and delete-all requests on the category trees. RunTreeRequest
 * passes the request to Run, which settles the form, the table and the operator's right before one
 * of the three writers reads its own members. Insert and Update parse and check the request first,
 * then open a transaction for the checks that depend on stored rows and for the write. The first
 * failing Status travels back up unchanged and becomes the reply's message. Column names in the
 * statements come from fixed lists, while values are bound.
 */
#include "server/methods/TreeWrites.h"

#include <set>
#include <vector>

#include "common/TextForms.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/TreeRules.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"
#include "server/storage/Catalog.h"

namespace qv::server {

namespace {

// The columns of a node a client may set; the parent and the level code stay as made.
const std::set<std::string>& SettableColumns() {
    // Lower case, because Update lowers a column name before looking it up here.
    static const std::set<std::string> columns = {"name", "namecode", "tablecode"};
    return columns;
}

// A member the form needs into *out; the refusal when the body lacks it.
Status Read(const TreeMember& member, const char* name, std::string* out) {
    // Absent and empty differ: an empty member is passed on, as an empty tbcode is allowed, and
    // only a missing one is refused.
    std::optional<std::string> v = member(name);
    if (!v) return Status::Error(std::string("请求内容不完整：缺少【") + name + "】！");
    *out = std::move(*v);
    return Status::Ok();
}

// "tbname": one of the trees, optionally with an alias.
Status TreeOf(const std::string& tbname, TableUse* use, const TreeTable** tree) {
    // Resolves the name against the catalog first, so an alias is kept in use for the condition
    // while the tree is looked up by the real table name. Views are refused even if their name
    // would match.
    if (Status s = ResolveTable(tbname, Catalog::Account(), use); !s) return s;
    *tree = use->def->view ? nullptr : FindTreeTable(ToLowerAscii(use->def->name));
    if (!*tree) return Status::Error("表【" + use->def->name + "】不是分类表，不能通过此方式修改！");
    return Status::Ok();
}

// Both lookups are dereferenced directly, so the tree's table and the column name must exist in
// the catalog. Callers pass literals or names already found in SettableColumns.
const ColumnDef& Column(const TreeTable& tree, const char* name) {
    return *Catalog::Account().find(tree.table)->column(name);
}

// A text value for a column of the node, within the column's length.
Status TextValue(const ColumnDef& col, const sql::SqlValue& in, std::string* out) {
    // Null is refused before coercion, which would let it through and leave no string to take out
    // below. A number is accepted and becomes its text, so 12 is stored as "12".
    if (sql::IsNull(in)) return Status::Error("字段【" + col.name + "】不能为空值！");
    sql::SqlValue v;
    if (Status s = CoerceForColumn(col, in, &v); !s) return s;
    *out = std::get<std::string>(v);
    // Only the name must be filled; the other text columns may be empty.
    if (col.name == "name" && out->empty()) return Status::Error("名称不能为空！");
    return Status::Ok();
}

// "tbcode" comes with its quotes doubled, not enclosed in quotes: "A''1" is the code A'1.
Status TypedCode(const TreeTable& tree, const std::string& text, std::string* out) {
    std::string code;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'') {
            code += text[i];
            continue;
        }
        // A quote must be followed by a second one; "A'1" is refused, as is a single quote at the
        // end.
        if (i + 1 >= text.size() || text[i + 1] != '\'') return Status::Error("编号中的单引号不正确，请重新输入！");
        code += '\'';
        ++i;
    }
    // The coerced value is not used; the call is made for its length check, on the text with
    // quotes already undoubled.
    sql::SqlValue v;
    if (Status s = CoerceForColumn(Column(tree, "tablecode"), code, &v); !s) return s;
    *out = std::move(code);
    return Status::Ok();
}

// Blanks around the number are allowed; anything else that is not an integer gives no value.
std::optional<int64_t> WholeNumber(const std::string& text) { return ParseInt(Trim(text)); }

// A failed write that only the unique index on the code stopped.
bool CodeClash(const Connection& c) { return sqlite3_extended_errcode(c.get()) == SQLITE_CONSTRAINT_UNIQUE; }

// Adds one node. The parent arrives twice, in the value list and as parentid, and both must agree.
// Inside the transaction the order matters: the parent's level code gives the new level code,
// which in turn may serve as the node's code, and only then can the row be written.
Status Insert(Connection& c, const TableUse& use, const TreeTable& tree, const TreeMember& member, int64_t* newKey) {
    std::string values, condition, keyid, parentText, tbcode;
    for (auto [name, out] : {std::pair{"fldcontent", &values}, {"condition", &condition}, {"keyid", &keyid},
                             {"parentid", &parentText}, {"tbcode", &tbcode}})
        if (Status s = Read(member, name, out); !s) return s;
    // The key name is the client's claim about the table; it is compared with the tree's and never
    // put into a statement.
    if (!EqualsIgnoreCase(Trim(keyid), tree.key)) return Status::Error("主键字段【" + keyid + "】不正确！");
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(values, false, &raw); !s) return s;
    if (raw.size() != 3)
        return Status::Error("分类数据应为名称、助记码和上级分类三个值，不是" + std::to_string(raw.size()) + "个！");
    std::string name, namecode, code;
    if (Status s = TextValue(Column(tree, "name"), raw[0], &name); !s) return s;
    if (Status s = TextValue(Column(tree, "namecode"), raw[1], &namecode); !s) return s;
    // The parent must be written as an integer literal; a quoted '5' is text and is refused.
    const auto* parent = std::get_if<int64_t>(&raw[2]);
    if (!parent) return Status::Error("上级分类应为整数！");
    const std::optional<int64_t> parentMember = WholeNumber(parentText);
    if (!parentMember || *parentMember != *parent) return Status::Error("上级分类（parentid）与分类数据中的不一致！");
    if (Status s = TypedCode(tree, tbcode, &code); !s) return s;
    sql::Condition test;
    // The condition may test nothing but the code, written bare, with the alias or with the table
    // name.
    const std::set<std::string> onlyCode = {"tablecode", ToLowerAscii(use.qualifier()) + ".tablecode",
                                            tree.table + ".tablecode"};
    if (Status s = TranslateCondition(condition, use, Catalog::Account(), &test, onlyCode); !s) return s;

    // Opened before the parent is read, so that the parent, the free level code and the duplicate
    // test belong to the same transaction as the INSERT.
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    std::string parentLevel;
    // A parent of -1 means a top node: its level prefix stays empty and no parent row is looked
    // up.
    if (*parent != -1) {
        Stmt s(c, "SELECT levelcode FROM " + tree.table + " WHERE " + tree.key + " = ?");
        s.bind(1, *parent);
        if (!s.step()) return Status::Error(s.error().empty() ? "上级分类不存在或已被删除，请刷新后重试！" : s.error());
        parentLevel = s.text(0);
        // A malformed parent code would be passed on to the new node and all nodes below it, so
        // nothing may be added there.
        if (!IsLevelCode(parentLevel))
            return Status::Error("上级分类的层级编码【" + parentLevel + "】不正确，不能在其下新增分类！");
    }
    std::string level;
    if (Status s = NextLevelCode(c, tree, parentLevel, &level); !s) return s;
    // The client's condition is evaluated only for a typed code; a generated one has already been
    // tested against the stored codes.
    if (code.empty()) {
        if (Status s = GeneratedCode(c, tree, level, &code); !s) return s;
    } else {
        bool dup = false;
        if (Status s = AnyRowMatches(c, use, test, {}, &dup); !s) return s;
        // The code itself too: the index on it must never be what refuses.
        if (!dup)
            if (Status s = CodeTaken(c, tree, code, 0, &dup); !s) return s;
        if (dup) return Status::Error(DuplicateCodeText(code));
    }
    Stmt ins(c, "INSERT INTO " + tree.table + " (parentid, name, namecode, tablecode, levelcode) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, *parent).bind(2, name).bind(3, namecode).bind(4, code).bind(5, level);
    // A unique violation is reported as the same duplicate message as the test above, instead of
    // the database's own text.
    if (Status s = ins.run(); !s) return Status::Error(CodeClash(c) ? DuplicateCodeText(code) : s.message());
    // Read straight after the INSERT, before another statement could change it; newKey is set only
    // once the commit has succeeded.
    const int64_t id = c.lastInsertId();
    if (Status s = tx.commit(); !s) return s;
    *newKey = id;
    return Status::Ok();
}

// Changes name, namecode or tablecode of one node. The level code stays as it is even when the
// code changes, so nodes below keep their place.
Status Update(Connection& c, const TreeTable& tree, const TreeMember& member) {
    std::string updateflag, set, checkfld, keyid, tbid, parentText;
    for (auto [name, out] : {std::pair{"updateflag", &updateflag}, {"fldcontent", &set}, {"checkfld", &checkfld},
                             {"keyid", &keyid}, {"tbid", &tbid}, {"parentid", &parentText}})
        if (Status s = Read(member, name, out); !s) return s;
    if (Trim(updateflag) != "0") return Status::Error("不支持的修改方式（updateflag【" + updateflag + "】）！");
    if (!EqualsIgnoreCase(Trim(keyid), tree.key)) return Status::Error("主键字段【" + keyid + "】不正确！");
    const std::optional<int64_t> key = WholeNumber(tbid);
    if (!key) return Status::Error("要修改的分类（tbid）应为整数！");
    // The node never moves: the parent is only checked for its form.
    if (!WholeNumber(parentText)) return Status::Error("上级分类（parentid）应为整数！");
    sql::SetList items;
    if (Status s = sql::ParseSetList(set, &items); !s) return s;
    // Two lists kept in step: the text at an index belongs to the column at the same index, and
    // the binding below relies on it.
    std::vector<std::string> columns, texts;
    std::string newCode;
    for (const auto& item : items.items) {
        const std::string column = ToLowerAscii(item.column);
        if (!SettableColumns().count(column))
            return Status::Error(column == "parentid" || column == "levelcode" || column == tree.key
                                     ? "分类的上级、层级编码和主键不能修改！"
                                     : "字段【" + item.column + "】不能通过分类资料修改！");
        if (item.increment) return Status::Error("字段【" + column + "】只能设为常量！");
        std::string text;
        if (Status s = TextValue(Column(tree, column.c_str()), item.value, &text); !s) return s;
        // Remembered for the duplicate test; it stays empty when the request does not set the
        // code.
        if (column == "tablecode") newCode = text;
        columns.push_back(column);
        texts.push_back(std::move(text));
    }
    // Unlike tbcode in an insert, checkfld is a complete quoted literal, so the SQL literal parser
    // removes its quotes.
    sql::SqlValue literal;
    if (Status s = sql::ParseLiteral(checkfld, &literal); !s) return s;
    const auto* checkCode = std::get_if<std::string>(&literal);
    if (!checkCode) return Status::Error("重复检查的编号（checkfld）应为单引号括起的文字！");

    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    {
        Stmt s(c, "SELECT 1 FROM " + tree.table + " WHERE " + tree.key + " = ?");
        s.bind(1, *key);
        // An UPDATE that matches no row is not an error in SQL, so a node deleted meanwhile must
        // be found out here.
        if (!s.step())
            return Status::Error(s.error().empty() ? "要修改的记录不存在或已被删除，请刷新后重试！" : s.error());
    }
    // The code asked about, and the code the row will carry: the index on it must never refuse.
    for (const std::string* code : {checkCode, static_cast<const std::string*>(&newCode)}) {
        // Empty codes are not tested. The text that switches the test off counts only in checkfld,
        // hence the comparison of pointers: a new code with the same text is still tested.
        if (code->empty() || (code == checkCode && *code == kNoCodeTest)) continue;
        bool dup = false;
        // The node's own key is excluded, so saving a node with its code unchanged is no
        // duplicate.
        if (Status s = CodeTaken(c, tree, *code, *key, &dup); !s) return s;
        if (dup) return Status::Error(DuplicateCodeText(*code));
    }
    std::string assignments;
    for (const auto& column : columns) assignments += (assignments.empty() ? "" : ", ") + column + " = ?";
    Stmt upd(c, "UPDATE " + tree.table + " SET " + assignments + " WHERE " + tree.key + " = ?");
    int index = 1;
    for (const auto& text : texts) upd.bind(index++, text);
    // After the loop the index stands on the last placeholder, the key in the WHERE clause: with
    // two columns set, that is 3.
    upd.bind(index, *key);
    if (Status s = upd.run(); !s) return Status::Error(CodeClash(c) ? DuplicateCodeText(newCode) : s.message());
    return tx.commit();
}

// Removes every node of the tree, not a single branch. References are cleared first, in the same
// transaction, so the commit covers both.
Status DeleteAll(Connection& c, const TreeTable& tree) {
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    // Owners and charge items keep no category that is gone.
    for (const auto& ref : tree.references) {
        // Since all nodes go, no key needs comparing; the condition merely leaves rows alone that
        // refer to no category.
        Stmt s(c, "UPDATE " + ref.table + " SET " + ref.column + " = NULL WHERE " + ref.column + " IS NOT NULL");
        if (Status st = s.run(); !st) return st;
    }
    Stmt del(c, "DELETE FROM " + tree.table);
    if (Status s = del.run(); !s) return s;
    return tx.commit();
}

// The table must be resolved before the right is tested, because each tree has its own rights. The
// form's other members are read only after that, so an operator without the right gets the refusal
// whatever else is wrong with them.
Status Run(Connection& c, const OperatorInfo& op, const TreeMember& member, int64_t* newKey) {
    std::string flag, tbname;
    if (Status s = Read(member, "treeflag", &flag); !s) return s;
    // A view into flag, which must therefore stay alive and unchanged until the last comparison.
    const std::string_view form = Trim(flag);
    if (form != "0" && form != "1" && form != "2")
        return Status::Error("不支持的分类操作（treeflag【" + flag + "】）！");
    if (Status s = Read(member, "tbname", &tbname); !s) return s;
    TableUse use;
    const TreeTable* tree = nullptr;
    if (Status s = TreeOf(tbname, &use, &tree); !s) return s;

    const std::string& right = form == "0" ? tree->insertRight : form == "1" ? tree->updateRight : tree->deleteRight;
    if (!op.hasRight(right))
        return Status::Error(RefusalText(tree->menu, form == "0" ? "新增" : form == "1" ? "修改" : "删除"));
    if (form == "0") return Insert(c, use, *tree, member, newKey);
    if (form == "1") return Update(c, *tree, member);
    return DeleteAll(c, *tree);
}

}  // namespace

TreeReply RunTreeRequest(Connection& c, const OperatorInfo& op, const TreeMember& member) {
    TreeReply reply;
    // A refusal leaves the key at 0, which tells the caller that there is no new node to report.
    if (Status s = Run(c, op, member, &reply.newKey); !s) {
        reply.msg = s.message();
        reply.newKey = 0;
    }
    return reply;
}

}  // namespace qv::server
