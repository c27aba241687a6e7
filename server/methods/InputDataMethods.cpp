// "AA_InputData/": one sheet row of the import wizard becomes a new owner ("inflag" 0, table
// aa_house) or a new charge item ("inflag" 1, aa_chargeitem). The client sends the cell texts
// as they are; every check, name look-up and conversion happens here, every value is bound,
// and the row is stored whole or not at all. An existing code is refused, never updated.
#include "server/methods/MethodContext.h"

#include <cmath>

#include "common/TextForms.h"
#include "common/protocol/Methods.h"
#include "common/text/Pinyin.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"

namespace qv::server {

namespace {

// Area: a number not below 0. Count: a whole number not below 0 (the receipt run counts floors).
enum class Kind { Text, Required, Sex, Date, Number, Area, Count, Lookup, Choice };

// The caption has to equal the client's "inputfld" text to the byte, the leading "*" included, and
// is also what refusals show. The members with defaults let a plain field end after its kind.
struct Field {
    const char* caption;
    const char* column;
    Kind kind;
    const char* lookupTable = "";   // Lookup: table searched by name
    const char* lookupKey = "";
    bool activeOnly = false;        // Lookup: only entries with useflag 0
    // The position is the stored code, so a new name may only go at the end: one put in the middle
    // would shift the meaning of codes already stored.
    std::vector<const char*> choices = {};  // Choice: the names of the codes 0, 1, …
};

// Describes one kind of import as data; InputData runs the same steps for each and takes table,
// rule, fields and defaults from here.
struct ImportKind {
    const char* table;
    const char* rule;
    const char* codeExists;  // refusal of an existing code
    std::vector<Field> fields;
    // Used for a column the row holds no value for, whether its field was not mapped or its cell
    // was empty.
    std::vector<std::pair<const char*, double>> numberDefaults;
};

// The static is built once and lives on, which matters because ReadShape hands out pointers to its
// fields and InputData compares them by address.
const ImportKind& Owners() {
    static const ImportKind k{
        "aa_house", "AA_InputData/0", "门牌号已存在：",
        {
            {"*门牌号", "tablecode", Kind::Required},
            {"*业主姓名", "name", Kind::Required},
            {"性别", "sex", Kind::Sex},
            {"联系人", "linkman", Kind::Text},
            {"联系电话", "phone", Kind::Text},
            {"微信", "wxcode", Kind::Text},
            {"QQ", "qq", Kind::Text},
            {"E_Mail", "e_mail", Kind::Text},
            {"身份证号", "idcard", Kind::Text},
            {"出生日期", "birthday", Kind::Date},
            {"类别", "housetypeid", Kind::Lookup, "aa_housetype", "housetypeid", false},
            {"所属小区", "departmentid", Kind::Lookup, "aa_department", "departmentid", true},
            {"物业状态", "housestatusid", Kind::Lookup, "aa_housestatus", "housestatusid", true},
            {"交房日期", "rcvdate", Kind::Date},
            {"装修起始", "zxstartdate", Kind::Date},
            {"装修结束", "zxenddate", Kind::Date},
            {"入住日期", "enterdate", Kind::Date},
            {"合同起始", "htstartdate", Kind::Date},
            {"合同结束", "htenddate", Kind::Date},
            {"面积", "marea", Kind::Area},
            {"单元", "units", Kind::Number},
            {"楼层", "floors", Kind::Count},
            {"备注", "remark", Kind::Text},
        },
        {{"marea", 0}, {"units", 1}, {"floors", 1}}};
    return k;
}

// The defaults for the choice columns are codes, not names: chargeflag 0 is "周期性收费", cycleflag 0
// is "天" and gtflag 0 is "按户公摊".
const ImportKind& ChargeItems() {
    static const ImportKind k{
        "aa_chargeitem", "AA_InputData/1", "编号已存在：",
        {
            {"*编号", "tablecode", Kind::Required},
            {"*名称", "name", Kind::Required},
            {"类别", "chargeitemtypeid", Kind::Lookup, "aa_chargeitemtype", "chargeitemtypeid", false},
            {"收费类型", "chargeflag", Kind::Choice, "", "", false,
             {"周期性收费", "计量性收费", "一次性收费", "预收费用类", "预收押金类", "公摊能耗类"}},
            {"收费周期", "cycleflag", Kind::Choice, "", "", false,
             {"天", "月", "季", "年", "吨", "度", "立方", "张", "个", "次", "平方", "其它"}},
            {"收费公式", "calcformulaid", Kind::Lookup, "aa_calcformula", "calcformulaid", true},
            {"阶梯方案", "stepid", Kind::Lookup, "aa_step", "stepid", true},
            {"公摊方式", "gtflag", Kind::Choice, "", "", false, {"按户公摊", "按面积公摊"}},
            {"公摊比例", "gtrate", Kind::Number},
            {"单价", "price", Kind::Number},
            {"电表倍率", "dfrate", Kind::Number},
            {"备注", "remark", Kind::Text},
        },
        {{"gtrate", 1}, {"price", 0}, {"dfrate", 1}, {"chargeflag", 0}, {"cycleflag", 0}, {"gtflag", 0}}};
    return k;
}

std::string Named(const char* caption) { return std::string("【") + caption + "】"; }

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" and the same with "/" and one-digit months and days.
std::optional<std::string> DateText(const std::string& s) {
    std::string date = s, time;
    if (const size_t sp = s.find(' '); sp != std::string::npos) {
        date = s.substr(0, sp);
        time = std::string(Trim(s.substr(sp + 1)));
    }
    // One separator holds for the whole date. "2021/6-5" is split at "/", and its second piece
    // "6-5" is refused as longer than two characters.
    const char sep = date.find('/') != std::string::npos ? '/' : '-';
    int part[3] = {0, 0, 0}, n = 0;
    size_t at = 0;
    // n counts the pieces read: "2021/6/5" gives 2021, 6 and 5 with n = 3, while "2021/6" stops at
    // n = 2 and is refused below.
    for (; n < 3; ++n) {
        const size_t next = date.find(sep, at);
        const std::string piece = date.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // The length limit also keeps stoi in range, as it sees four digits at most.
        if (piece.empty() || piece.size() > (n == 0 ? 4u : 2u)) return std::nullopt;
        for (char ch : piece)
            if (ch < '0' || ch > '9') return std::nullopt;
        part[n] = std::stoi(piece);
        if (next == std::string::npos) {
            ++n;
            break;
        }
        at = next + 1;
    }
    if (n != 3 || date.find(sep, at) != std::string::npos || part[0] < 1000) return std::nullopt;
    // Up to here only the digits were looked at, so 2021-13-1 gets this far and the calendar has
    // to turn it down.
    if (!DateTime::fromValidParts(part[0], part[1], part[2])) return std::nullopt;
    // The time is not kept, yet it must be a valid one, so that text after the blank is not
    // silently swallowed.
    if (!time.empty() && !ParseTime(time)) return std::nullopt;
    // The owner's dates are calendar days: a time of day is dropped.
    return FormatDate(DateTime::fromParts(part[0], part[1], part[2]));
}

// The columns and values of the row to insert, paired by index. Columns are matched by address, so
// each ColumnDef has to come from the same TableDef.
struct Row {
    std::vector<const ColumnDef*> cols;
    std::vector<sql::SqlValue> values;
    // A second value for a column replaces the first, so no column can stand twice in the INSERT.
    void set(const ColumnDef* c, sql::SqlValue v) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i] == c) {
                values[i] = std::move(v);
                return;
            }
        cols.push_back(c);
        values.push_back(std::move(v));
    }
    bool has(const ColumnDef* c) const {
        for (const auto* x : cols)
            if (x == c) return true;
        return false;
    }
};

// The id of the entry of that name, the oldest first; nothing when there is none.
Status LookUp(Connection& db, const Field& f, const std::string& name, int64_t* id) {
    // Table and key names are joined into the SQL because they come from the field lists above;
    // the client's text is only ever bound.
    std::string sql = std::string("SELECT ") + f.lookupKey + " FROM " + f.lookupTable + " WHERE name = ?";
    if (f.activeOnly) sql += " AND ifnull(useflag, 0) = 0";
    sql += std::string(" ORDER BY ") + f.lookupKey + " LIMIT 1";
    Stmt s(db, sql);
    s.bind(1, name);
    // No row and a failed query both end here; an empty error text means the name was not found.
    // *id is then left as the caller set it.
    if (!s.step()) return Status::Error(s.error().empty() ? Named(f.caption) + "不存在：" + name : s.error());
    *id = s.int64(0);
    return Status::Ok();
}

// A code or name holds no control character (a NUL cut it short wherever it is shown or
// sent on); no other text holds a NUL.
bool HasControl(const std::string& s, bool codeOrName) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto ch = static_cast<unsigned char>(s[i]);
        if (ch == 0) return true;
        if (!codeOrName) continue;
        if (ch < 0x20 || ch == 0x7F) return true;
        // U+0080..U+009F, the second set of control characters.
        if (ch == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// One value into its column; ok when it fits, else the refusal.
Status Convert(MethodContext& ctx, const TableDef& t, const Field& f, const std::string& text, Row& row) {
    // A value reaches the row only through `put`, after CoerceForColumn has accepted it for the
    // column; the caption goes along for its messages.
    const ColumnDef* col = t.column(f.column);
    auto put = [&](sql::SqlValue v) -> Status {
        sql::SqlValue out;
        if (Status s = CoerceForColumn(*col, v, &out, f.caption); !s) return s;
        row.set(col, std::move(out));
        return Status::Ok();
    };
    // An empty cell adds nothing to the row, which is how InputData later sees that a default from
    // numberDefaults is due.
    if (text.empty()) {
        if (f.kind == Kind::Required) return Status::Error(Named(f.caption) + "不能为空！");
        return Status::Ok();  // the column keeps its default
    }
    // Required is the kind of the code and name fields in both lists, so it selects the stricter
    // test.
    if (HasControl(text, f.kind == Kind::Required)) return Status::Error(Named(f.caption) + "不能含有控制字符！");
    switch (f.kind) {
    case Kind::Text:
    case Kind::Required: return put(text);
    case Kind::Sex:
        if (text != "男" && text != "女" && text != "未知")
            return Status::Error(Named(f.caption) + "只能是男、女或未知：" + text);
        return put(text);
    case Kind::Date: {
        const auto d = DateText(text);
        if (!d) return Status::Error(Named(f.caption) + "不是日期：" + text);
        return put(*d);
    }
    // Negative numbers are accepted here, unlike for Area and Count; infinity and NaN are not.
    case Kind::Number: {
        const auto v = ParseFloat(text);
        if (!v || !std::isfinite(*v)) return Status::Error(Named(f.caption) + "不是数字：" + text);
        return put(*v);
    }
    case Kind::Area:
    case Kind::Count: {
        const auto v = ParseFloat(text);
        if (!v || !std::isfinite(*v)) return Status::Error(Named(f.caption) + "不是数字：" + text);
        if (*v < 0) return Status::Error(Named(f.caption) + "不能是负数：" + text);
        // The test is on the value, not the spelling: "3.0" passes as a count and "3.5" does not.
        if (f.kind == Kind::Count && *v != std::floor(*v)) return Status::Error(Named(f.caption) + "不是整数：" + text);
        // The receipt run takes the count as a whole number.
        if (f.kind == Kind::Count && *v > 1e9) return Status::Error(Named(f.caption) + "太大：" + text);
        return put(*v);
    }
    // Takes the name or its code. For the twelve names of cycleflag, "月" and "1" both store 1,
    // while "12" is refused because the codes end at 11.
    case Kind::Choice: {
        for (size_t i = 0; i < f.choices.size(); ++i)
            if (text == f.choices[i]) return put(static_cast<int64_t>(i));
        const auto n = ParseInt(text);
        if (n && *n >= 0 && *n < static_cast<int64_t>(f.choices.size())) return put(*n);
        return Status::Error(Named(f.caption) + "不正确：" + text);
    }
    case Kind::Lookup: {
        int64_t id = 0;
        if (Status e = LookUp(*ctx.db, f, text, &id); !e) return e;
        return put(id);
    }
    }
    return Status::Ok();
}

// Pairs captions with cell texts: on success, entry i of `fields` and entry i of `texts` belong
// together. Both vectors must come in empty, since the duplicate test looks at what `fields`
// already holds. A refusal can leave them partly filled.
Status ReadShape(const Json& body, const ImportKind& kind, std::vector<const Field*>* fields,
                 std::vector<std::string>* texts) {
    const auto count = MemberInteger(body, "fldcnt");
    const auto fld = body.find("inputfld"), data = body.find("inputdata");
    if (fld == body.end() || data == body.end() || !fld->is_array() || !data->is_array())
        return Status::Error("导入数据格式不对：缺少字段或数据！");
    // The announced count has to match both arrays; this is also what makes the shared index in
    // the loop below valid for `data`.
    if (!count || *count != static_cast<int64_t>(fld->size()) || *count != static_cast<int64_t>(data->size()))
        return Status::Error("导入数据格式不对：字段数与数据数不一致！");
    for (size_t i = 0; i < fld->size(); ++i) {
        if (!(*fld)[i].is_string() || !(*data)[i].is_string())
            return Status::Error("导入数据格式不对：字段和数据都必须是文本！");
        const std::string caption = (*fld)[i].get<std::string>();
        const Field* found = nullptr;
        for (const auto& f : kind.fields)
            if (caption == f.caption) found = &f;
        if (!found) return Status::Error("导入字段不正确：" + caption);
        // Without this test the second cell would quietly replace the first in Row::set.
        for (const Field* seen : *fields)
            if (seen == found) return Status::Error("导入字段重复：" + caption);
        fields->push_back(found);
        // Trimming comes before the empty test in Convert, so a cell of blanks counts as empty and
        // fails a mandatory field.
        texts->push_back(std::string(Trim((*data)[i].get<std::string>())));
    }
    return Status::Ok();
}

// Settles the kind and the operator's right, then the shape of the request, and only then opens
// the transaction. Inside it the row is filled in a fixed order: the client's cells, the
// operator's area, the number defaults, the server's own columns. The reply's "msg" stays "" on
// success.
void InputData(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    const std::string flag = ctx.str("inflag");
    if (flag != "0" && flag != "1") return ctx.msg("导入类别不正确！");
    const ImportKind& kind = flag == "0" ? Owners() : ChargeItems();
    if (Status e = CheckMethodRule(MethodRuleOf(kind.rule), ctx.op); !e) return ctx.msg(e.message());

    std::vector<const Field*> fields;
    std::vector<std::string> texts;
    if (Status e = ReadShape(ctx.body(), kind, &fields, &texts); !e) return ctx.msg(e.message());
    // A mandatory field the sheet does not map is as empty as an empty cell.
    for (const auto& f : kind.fields) {
        if (f.kind != Kind::Required) continue;
        bool mapped = false;
        // Same field means same address, as `fields` points into kind.fields.
        for (const Field* m : fields) mapped = mapped || m == &f;
        if (!mapped) return ctx.msg(Named(f.caption) + "不能为空！");
    }

    const TableDef& t = *Catalog::Account().find(kind.table);
    // Name look-ups, the test for an existing code and the insert all run inside this transaction;
    // a return before the commit stores nothing.
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    Row row;
    std::string code, name;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (Status e = Convert(ctx, t, *fields[i], texts[i], row); !e) return ctx.msg(e.message());
        // Both texts are kept as trimmed: the code for the query on existing codes, the name for
        // the "namecode" made from it.
        if (std::string(fields[i]->column) == "tablecode") code = texts[i];
        if (std::string(fields[i]->column) == "name") name = texts[i];
    }
    // An operator limited to his area may leave the area out and gets his own filled in, or may
    // name it himself; naming another is refused.
    if (flag == "0" && ctx.op.limitedToOwnArea()) {
        const ColumnDef* area = t.column("departmentid");
        bool named = false;
        for (size_t i = 0; i < fields.size(); ++i)
            if (std::string(fields[i]->column) == "departmentid" && !texts[i].empty()) {
                named = true;
                int64_t id = 0;
                // A name not found leaves id 0, which is no operator's area.
                (void)LookUp(*ctx.db, *fields[i], texts[i], &id);
                if (id != ctx.op.departmentId) return ctx.msg("【所属小区】不是您的小区：" + texts[i]);
            }
        if (!named || !row.has(area)) row.set(area, ctx.op.departmentId);
    }
    {
        // The unique index of codes leaves out empty ones: the query names that too, or SQLite
        // cannot use the index and reads the whole table for every row.
        Stmt exists(*ctx.db,
                    std::string("SELECT 1 FROM ") + kind.table + " WHERE tablecode = ? AND tablecode <> '' LIMIT 1");
        // The code cannot be empty here: its field is mandatory, so a missing or empty one was
        // refused above.
        exists.bind(1, code);
        if (exists.step()) return ctx.msg(kind.codeExists + code);
        if (!exists.error().empty()) return ctx.msg(exists.error());
    }
    // has() respects what the sheet gave: an owner without "单元" gets units 1, while an explicit 0
    // is kept.
    for (const auto& [column, value] : kind.numberDefaults) {
        if (row.has(t.column(column))) continue;
        sql::SqlValue out;
        if (Status s = CoerceForColumn(*t.column(column), value, &out); !s) return ctx.msg(s.message());
        row.set(t.column(column), std::move(out));
    }
    // Columns the server fills itself. None of them is in either field list, so the sheet has no
    // way to supply them, and they go through the same coercion as the cells.
    for (const auto& [column, value] : std::vector<std::pair<const char*, sql::SqlValue>>{
             {"namecode", MakeNameCode(name)},
             {"useflag", int64_t{0}},
             {"startdate", FormatDate(DateTime::today())},
             {"updatetime", FormatDateTime(DateTime::now())},
             {"updateopid", ctx.op.staffId}}) {
        sql::SqlValue out;
        if (Status s = CoerceForColumn(*t.column(column), value, &out); !s) return ctx.msg(s.message());
        row.set(t.column(column), std::move(out));
    }
    if (Status s = InsertValues(*ctx.db, t, row.cols, row.values); !s) return ctx.msg(s.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

}  // namespace

void RegisterInputDataMethods(MethodRegistry& r) { r.add({method::kInputData, Access::Session, InputData}); }

}  // namespace qv::server
