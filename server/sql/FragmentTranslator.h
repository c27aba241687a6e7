#pragma once
// Translates the SQL fragments the client sends (SQL Server dialect) into SQLite text.
//
// Nothing the client sends reaches a statement as it came: every fragment is tokenized, parsed
// against a small grammar and written out again from the parse. Identifiers are checked
// (plain names [A-Za-z_][A-Za-z0-9_]*, optionally "alias.name", optionally in brackets) and
// lower-cased; literals are re-written by us (texts re-quoted, numbers re-formatted).
// ";", comments, double-quoted names, unknown functions and every keyword outside the grammar
// (union, select outside exists, attach, pragma, insert, drop, …) are refused.
//
// Every function returns Status::Ok() and fills *out, or an error whose message a person can read
// (Chinese, e.g. "查询条件无法识别：括号不配对"); on error *out is left empty.
//
// Literals: conditions, sorts, field/select/group lists keep their literals inline as SQLite
// literals that we wrote ourselves (so they can be combined freely); value lists and SET lists
// return their values for binding with "?" (see SqlValue.h: BindValues).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/sql/SqlFunctions.h"
#include "server/sql/SqlValue.h"
#include "common/Status.h"

namespace qv::sql {

// The longest fragment accepted, in bytes: a table name, field list, condition, sort or any other
// fragment of names and expressions; and a value list, SET list or literal, whose texts are the
// data being written. Longer ones are refused before they are looked at.
inline constexpr std::size_t kMaxFragmentBytes = 64 * 1024;
inline constexpr std::size_t kMaxDataFragmentBytes = 4 * 1024 * 1024;

// A column named in a fragment, lower-cased; qualifier is the alias before the dot, or "".
struct ColumnRef {
    std::string qualifier;
    std::string name;
    bool operator==(const ColumnRef&) const = default;
};

// "tablename" / "tbname": "v_ss_sale a", "aa_house", "v_aa_houseList a" (also "t as a").
struct TableRef {
    std::string table;  // lower case
    std::string alias;  // lower case, "" when none
};
Status ParseTableRef(std::string_view text, TableRef* out);

// "fldname" of reads: "*", "saleid,phone", "top 1 name,chargetypeid", "a.name,b.x".
struct FieldList {
    bool star = false;                 // "*" (also "top N *")
    std::vector<ColumnRef> columns;    // in order, a name given twice kept once; empty with star
    std::optional<std::int64_t> limit; // from "top N"; the caller writes "LIMIT n" after ORDER BY
    std::string selectList;            // "*" or "name, chargetypeid" / "a.name, b.x"
};
Status TranslateFieldList(std::string_view text, FieldList* out);

// Conditions ("condition", "checkid", "checkfld", "condition1", the tree and query clauses).
struct ConditionOptions {
    // Tables and views (lower case) that "exists (select 1 from T x where …)" may read.
    // Empty: no sub-query is accepted.
    std::set<std::string> subqueryTables;
    // When not empty, unqualified columns outside sub-queries get this qualifier
    // ("departmentid=7" → "b.departmentid = 7" in the statistics join).
    std::string defaultQualifier;
    // Columns of dates stored as the server writes them ('yyyy-mm-dd', 'yyyy-mm-dd hh:mm:ss'):
    // "datediff(unit, column, getdate()) op n" on one of these becomes a range of the column
    // that its index answers. Not set: the function form stays.
    std::function<bool(const ColumnRef&)> isDate;
};
struct Condition {
    // The SQLite boolean expression, already enclosed in its own parentheses: "((a.useflag = 0))".
    // Empty when the text was empty or blanks only: the caller decides what that means
    // (reads: no filter; duplicate tests: no test).
    std::string sql;
    std::vector<ColumnRef> columns;           // every column named, sub-queries included
    std::vector<std::string> subqueryTables;  // the tables the sub-queries read
    bool empty() const { return sql.empty(); }
};
// A condition whose parentheses do not balance, or that would close a parenthesis it did not
// open ("1=0) or (1=1"), is refused; the result can never reach outside its own parentheses.
Status TranslateCondition(std::string_view text, const ConditionOptions& options, Condition* out);

// "sort": "defaultflag asc,name asc", " name asc", "b.billcode,a.by_chargeitemno asc".
struct SortItem {
    ColumnRef column;
    bool descending = false;
};
struct Sort {
    std::vector<SortItem> items;
    std::string sql;  // "defaultflag ASC, name ASC"; empty when the text was empty
};
struct SortOptions {
    // Columns holding text: these sort by kChineseCollation ("name COLLATE qv_zh ASC"), so that
    // names come out in pinyin order. Numbers, dates and keys keep their own order (and their
    // index). Not set: no column is taken for text.
    std::function<bool(const ColumnRef&)> isText;
};
Status TranslateSort(std::string_view text, Sort* out, const SortOptions& options = {});

// Column list of an insert: "name,namecode,defaultflag,useflag". Plain names only, no duplicates.
Status ParseColumnList(std::string_view text, std::vector<std::string>* out);

// Value list of an insert: "'东区','',0,-1,1.5E-5,null,N'x'". Literals only: an unquoted word
// is refused. allowEmpty: an empty value between commas is NULL ("XT_ColCfg/" rows: "0,,''").
// A text of blanks only gives no values.
Status ParseValueList(std::string_view text, bool allowEmpty, std::vector<SqlValue>* out);

// One bare literal ("'A01'" in the tree's "checkfld").
Status ParseLiteral(std::string_view text, SqlValue* out);

// SET list: "name='x',zgid=NULL,birthday=null,viewcnt=viewcnt+1".
struct SetItem {
    std::string column;
    // false: column = value. true: column = column + value (value is the signed number:
    // "viewcnt=viewcnt-2" gives value -2). Only the column itself may be the operand.
    bool increment = false;
    SqlValue value;
};
struct SetList {
    std::vector<SetItem> items;
    std::string sql;              // "name = ?, zgid = ?, viewcnt = viewcnt + ?"
    std::vector<SqlValue> params; // one per "?", in order
};
// A column set twice is refused.
Status ParseSetList(std::string_view text, SetList* out);
// Adds one item to a SET list: its text to sql, its value to params.
void AppendSetItem(SetItem item, SetList* list);

// "condition2" of the total report: "convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr".
struct SelectItem {
    std::string sql;    // the SQLite expression
    std::string alias;  // lower case, "" when none (the caller adds " AS by_name" to the last one)
};
struct SelectList {
    std::vector<SelectItem> items;
    std::vector<ColumnRef> columns;
    std::string sql;  // items joined: "qv_convert(b.billdate, 120, 7) AS by_date, b.by_skr"
};
Status TranslateSelectList(std::string_view text, SelectList* out);

// "condition3": "convert(nvarchar(7),b.billdate,120),b.by_skr".
struct GroupList {
    std::vector<std::string> items;
    std::vector<ColumnRef> columns;
    std::string sql;  // items joined with ", "
};
Status TranslateGroupList(std::string_view text, GroupList* out);

}  // namespace qv::sql
