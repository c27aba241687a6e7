// Attachments of owners and staff members: "AA_PostFile/" adds (the file with its row), edits
// (four columns of the row) and deletes them, "AA_InputFile/" adds one to the owner its name
// matches, "AA_GetFile/" fileflag "1" serves a stored file or one of its smaller pictures.
// Every stored name is checked against the attachment name form before a path is made of it.
#include "server/methods/AttachmentMethods.h"

#include "common/Base64.h"
#include "common/TextForms.h"
#include "common/protocol/Methods.h"
#include "server/methods/AreaRule.h"
#include "server/methods/FileNames.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"
#include "server/sql/FragmentTranslator.h"
#include "server/storage/attachments/AttachmentNames.h"
#include "server/storage/attachments/AttachmentStore.h"
#include "server/storage/attachments/Thumbnails.h"

namespace qv::server {

namespace {

constexpr size_t kMaxFileBytes = size_t{51200} * 1024;
constexpr const char* kPostColumns =
    "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,"
    "filepath,upstatus,showflag";
constexpr const char* kInputColumns =
    "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag";
constexpr const char* kBadName = "图文文件名不正确！";
constexpr const char* kDuplicateName = "图文文件名重复！";

const TableDef& PicTable() { return *Catalog::Account().find("aa_picfile"); }

AttachmentStore StoreOf(MethodContext& ctx) { return AttachmentStore(ctx.services.store.dataDir(), ctx.session->accountId); }

std::string RuleName(const char* method, const char* form, int64_t kind) {
    return std::string(method) + "/" + form + "-" + std::to_string(kind);
}

Status CheckKindRule(MethodContext& ctx, const char* method, const char* form, int64_t kind) {
    if (kind != 0 && kind != 1) return Status::Error("图文所属类型不正确：" + std::to_string(kind));
    return CheckMethodRule(MethodRuleOf(RuleName(method, form, kind)), ctx.op);
}

// Selected with a row of "aa_picfile p": 1 when the operator reaches it (an owner's attachment
// of another residential area is out of reach of an operator kept to his own), else 0.
std::string InAreaColumn(const OperatorInfo& op) { return "(" + AreaTermOf(op, "aa_picfile", "p") + ")"; }

// A row of "aa_picfile" as the checks need it.
struct StoredRow {
    int64_t kind = 0;
    bool confidential = false;
    std::string filename;
    bool outsideArea = false;
};

Status LoadRow(MethodContext& ctx, int64_t id, StoredRow* out, bool* found) {
    Stmt s(*ctx.db, "SELECT p.referbilltype, ifnull(p.bm, 0), ifnull(p.filename, ''), " + InAreaColumn(ctx.op) +
                        " FROM aa_picfile p WHERE p.picfileid = ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, id);
    *found = s.step();
    if (*found) *out = {s.int64(0), s.int64(1) != 0, s.text(2), s.int64(3) == 0};
    return Status::Ok();
}

// The values of a column list that must be exactly `expected`, coerced for their columns.
struct RowValues {
    std::vector<const ColumnDef*> cols;
    std::vector<sql::SqlValue> values;
    sql::SqlValue* at(const char* name) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i]->name == name) return &values[i];
        return nullptr;
    }
    int64_t number(const char* name) {
        const auto* v = std::get_if<int64_t>(at(name));
        return v ? *v : 0;
    }
    std::string text(const char* name) {
        const auto* v = std::get_if<std::string>(at(name));
        return v ? *v : std::string();
    }
};

Status ReadRowValues(MethodContext& ctx, const char* expected, RowValues* out) {
    std::vector<std::string> names, want;
    if (Status s = sql::ParseColumnList(ctx.str("fldname"), &names); !s) return s;
    if (Status s = sql::ParseColumnList(expected, &want); !s) return s;
    for (auto& n : names) n = ToLowerAscii(n);
    if (names != want) return Status::Error("图文的字段列表不正确！");
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(ctx.str("fldcontent"), false, &raw); !s) return s;
    if (raw.size() != names.size()) return Status::Error("字段与数据的个数不一致！");
    for (size_t i = 0; i < names.size(); ++i) {
        const ColumnDef* c = PicTable().column(names[i]);
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*c, raw[i], &v); !s) return s;
        out->cols.push_back(c);
        out->values.push_back(std::move(v));
    }
    return Status::Ok();
}

// The record an attachment is added to exists and is one the operator reaches (an owner of
// another area is as missing as one that is not there); the refusal otherwise.
Status RecordExists(MethodContext& ctx, int64_t kind, int64_t id) {
    Stmt s(*ctx.db, kind == 0 ? "SELECT 1 FROM aa_house WHERE houseid = ? AND " + AreaTermOf(ctx.op, "aa_house")
                              : std::string("SELECT 1 FROM aa_staff WHERE staffid = ?"));
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, id);
    if (!s.step())
        return Status::Error((kind == 0 ? "业主不存在或已被删除：" : "员工不存在或已被删除：") + std::to_string(id));
    return Status::Ok();
}

// The checks every add shares: stored name, kind of file and the file itself.
Status CheckNewFile(MethodContext& ctx, RowValues& row, std::string* bytes) {
    const std::string stored = ctx.str("filename");
    if (!IsPlainFileName(stored) || !IsAttachmentName(stored)) return Status::Error(kBadName);
    if (row.text("filename") != stored) return Status::Error("图文的文件名与数据不一致！");
    const std::string fileflag = ctx.str("fileflag");
    if (fileflag != "0" && fileflag != "1") return Status::Error("图文的文件类型不正确：" + fileflag);
    if (std::to_string(row.number("showflag")) != fileflag) return Status::Error("图文的文件类型与数据不一致！");
    // Decoded where it stands in the request: the file is never held twice.
    std::string decoded = ctx.take("filedata");
    if (!Base64DecodeInPlace(decoded)) return Status::Error("图文文件的内容无法解码！");
    if (decoded.empty()) return Status::Error("图文文件的内容为空！");
    if (decoded.size() > kMaxFileBytes) return Status::Error("图文文件不能超过51200K！");
    // The uploader is the logged-in operator, and the server's copy has no upload state.
    *row.at("opid") = ctx.op.staffId;
    *row.at("upstatus") = int64_t{0};
    *bytes = std::move(decoded);
    return Status::Ok();
}

// Stores the file, then its row in one transaction; a row is never left without its file nor
// a file without its row. Pictures get their two smaller pictures afterwards.
void StoreNewAttachment(MethodContext& ctx, RowValues& row, const std::string& bytes, int64_t kind, int64_t recordId) {
    const std::string stored = row.text("filename");
    if (Status s = RecordExists(ctx, kind, recordId); !s) return ctx.msg(s.message());

    AttachmentStore store = StoreOf(ctx);
    switch (store.put(stored, bytes)) {
    case AttachmentStore::PutResult::Stored: break;
    case AttachmentStore::PutResult::Exists: return ctx.msg(kDuplicateName);
    case AttachmentStore::PutResult::Failed: return ctx.msg("图文文件无法保存到服务器！");
    }
    // No smaller pictures exist yet: only the file just stored goes again.
    auto fail = [&](const std::string& text) {
        store.remove(stored);
        ctx.msg(text);
    };
    int64_t id = 0;
    {
        Transaction tx(*ctx.db);
        if (!tx.begun()) return fail(tx.beginStatus().message());
        if (Status s = RecordExists(ctx, kind, recordId); !s) return fail(s.message());
        Stmt named(*ctx.db, "SELECT count(*) FROM aa_picfile WHERE filename = ?");
        if (!named.ok()) return fail(named.error());
        named.bind(1, stored);
        if (named.scalarInt().value_or(1) != 0) return fail(kDuplicateName);
        if (Status s = InsertValues(*ctx.db, PicTable(), row.cols, row.values, &id); !s) return fail(s.message());
        if (Status s = tx.commit(); !s) return fail(s.message());
    }
    ctx.reply["tbid"] = std::to_string(id);
    if (row.number("showflag") != 1) return;
    Thumbnails thumbs;
    if (MakeThumbnails(bytes, ThumbnailLimits{}, &thumbs) != ThumbnailResult::Made) return;
    store.put(kLargeThumbPrefix + stored, thumbs.large);
    store.put(kSmallThumbPrefix + stored, thumbs.small);
}

void Add(MethodContext& ctx) {
    RowValues row;
    if (Status e = ReadRowValues(ctx, kPostColumns, &row); !e) return ctx.msg(e.message());
    const int64_t kind = row.number("referbilltype");
    if (Status e = CheckKindRule(ctx, method::kPostFile, "add", kind); !e) return ctx.msg(e.message());
    const int64_t master = row.number("refermasterid");
    if (master <= 0 || row.number("referdetailid") != master) return ctx.msg("图文所属的记录不正确！");
    std::string bytes;
    if (Status e = CheckNewFile(ctx, row, &bytes); !e) return ctx.msg(e.message());
    StoreNewAttachment(ctx, row, bytes, kind, master);
}

// The stored row "tbid" after the rights of its kind and of confidential rows.
Status CheckStoredRow(MethodContext& ctx, const char* form, StoredRow* row, int64_t* id) {
    const auto tbid = ctx.integer("tbid");
    if (!tbid || *tbid <= 0) return Status::Error("图文记录不正确：" + ctx.str("tbid"));
    bool found = false;
    if (Status s = LoadRow(ctx, *tbid, row, &found); !s) return s;
    // Another area's attachment is not there for him, as it is not in his lists.
    if (!found || row->outsideArea) return Status::Error("图文不存在或已被删除，请刷新后重试！");
    if (Status e = CheckKindRule(ctx, method::kPostFile, form, row->kind); !e) return e;
    if (row->confidential && !ctx.op.hasRight(right::kConfidentialFiles))
        return Status::Error(RefusalText(rights::ModuleName(rights::kConfidentialPictures), "浏览"));
    *id = *tbid;
    return Status::Ok();
}

void Edit(MethodContext& ctx) {
    sql::SetList set;
    if (Status s = sql::ParseSetList(ctx.str("fldcontent"), &set); !s) return ctx.msg(s.message());
    if (set.items.empty()) return ctx.msg("没有要修改的字段！");
    std::vector<const ColumnDef*> cols;
    std::vector<sql::SqlValue> params;
    std::string assignments;
    for (const auto& item : set.items) {
        const std::string name = ToLowerAscii(item.column);
        if (name != "defaultflag" && name != "bm" && name != "username" && name != "remark")
            return ctx.msg("图文只能修改默认、保密、名称和备注！");
        if (item.increment) return ctx.msg("图文只能修改默认、保密、名称和备注！");
        const ColumnDef* c = PicTable().column(name);
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*c, item.value, &v); !s) return ctx.msg(s.message());
        assignments += (assignments.empty() ? "" : ", ") + c->name + " = ?";
        params.push_back(std::move(v));
    }
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    StoredRow row;
    int64_t id = 0;
    if (Status e = CheckStoredRow(ctx, "edit", &row, &id); !e) return ctx.msg(e.message());
    Stmt up(*ctx.db, "UPDATE aa_picfile SET " + assignments + " WHERE picfileid = ?");
    if (!up.ok()) return ctx.msg(up.error());
    for (size_t i = 0; i < params.size(); ++i) up.bind(static_cast<int>(i + 1), params[i]);
    up.bind(static_cast<int>(params.size() + 1), id);
    if (Status s = up.run(); !s) return ctx.msg(s.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    ctx.reply["tbid"] = std::to_string(id);
}

void Delete(MethodContext& ctx) {
    StoredRow row;
    int64_t id = 0;
    {
        Transaction tx(*ctx.db);
        if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
        if (Status e = CheckStoredRow(ctx, "delete", &row, &id); !e) return ctx.msg(e.message());
        Stmt del(*ctx.db, "DELETE FROM aa_picfile WHERE picfileid = ?");
        if (!del.ok()) return ctx.msg(del.error());
        del.bind(1, id);
        if (Status s = del.run(); !s) return ctx.msg(s.message());
        if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    }
    // The file goes with the last row that names it (rows may share one).
    if (!IsAttachmentName(row.filename)) return;
    Stmt left(*ctx.db, "SELECT count(*) FROM aa_picfile WHERE filename = ?");
    if (!left.ok()) return;
    left.bind(1, row.filename);
    if (left.scalarInt().value_or(1) == 0) StoreOf(ctx).removeWithThumbnails(row.filename);
}

void PostFile(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["tbid"] = "0";
    const std::string flag = ctx.str("editflag");
    if (flag == "0") return Add(ctx);
    if (flag == "1") return Edit(ctx);
    if (flag == "2") return Delete(ctx);
    ctx.msg("图文操作类型不正确：" + flag);
}

// "tablecode='KEY'" or "name='KEY'": only which field the key is looked up in; the key itself
// is bound from "checkuser".
Status MatchField(const std::string& condition, const std::string& key, std::string* field) {
    const size_t eq = condition.find('=');
    if (eq == std::string::npos) return Status::Error("匹配条件不正确！");
    const std::string name = ToLowerAscii(condition.substr(0, eq));
    if (name != "tablecode" && name != "name") return Status::Error("匹配条件不正确！");
    sql::SqlValue literal;
    if (Status s = sql::ParseLiteral(condition.substr(eq + 1), &literal); !s) return Status::Error("匹配条件不正确！");
    const auto* text = std::get_if<std::string>(&literal);
    if (!text || *text != key) return Status::Error("匹配条件与匹配内容不一致！");
    *field = name;
    return Status::Ok();
}

void InputFile(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["tbid"] = "0";
    if (Status e = CheckMethodRule(MethodRuleOf(method::kInputFile), ctx.op); !e) return ctx.msg(e.message());
    if (ctx.str("editflag") != "0") return ctx.msg("图文操作类型不正确：" + ctx.str("editflag"));
    RowValues row;
    if (Status e = ReadRowValues(ctx, kInputColumns, &row); !e) return ctx.msg(e.message());
    if (row.number("referbilltype") != 0) return ctx.msg("只能导入业主图文！");
    const std::string key = ctx.str("checkuser");
    if (Trim(key).empty()) return ctx.msg("匹配内容不能为空！");
    std::string field;
    if (Status e = MatchField(ctx.str("checkcontent"), key, &field); !e) return ctx.msg(e.message());
    std::string bytes;
    if (Status e = CheckNewFile(ctx, row, &bytes); !e) return ctx.msg(e.message());

    Stmt find(*ctx.db, "SELECT houseid FROM aa_house WHERE " + field + " = ? AND " + AreaTermOf(ctx.op, "aa_house") +
                           " ORDER BY houseid LIMIT 2");
    if (!find.ok()) return ctx.msg(find.error());
    find.bind(1, key);
    std::vector<int64_t> houses;
    while (find.step()) houses.push_back(find.int64(0));
    if (houses.empty()) return ctx.msg("未找到业主：" + key);
    if (houses.size() > 1) return ctx.msg("找到多个业主：" + key);
    row.cols.push_back(PicTable().column("refermasterid"));
    row.values.emplace_back(houses[0]);
    row.cols.push_back(PicTable().column("referdetailid"));
    row.values.emplace_back(houses[0]);
    StoreNewAttachment(ctx, row, bytes, 0, houses[0]);
}

}  // namespace

void ServeAttachment(MethodContext& ctx, const std::string& uid) {
    FetchName name;
    if (!IsPlainFileName(uid) || !ParseFetchName(uid, &name)) return ctx.msg(kBadName);
    // Served only when a row of this account set names it that the operator may read.
    // Another area's owner's file is not there for an operator kept to his own.
    Stmt rows(*ctx.db, "SELECT p.referbilltype, ifnull(p.bm, 0), " + InAreaColumn(ctx.op) +
                           " FROM aa_picfile p WHERE p.filename = ?");
    if (!rows.ok()) return ctx.msg(rows.error());
    rows.bind(1, name.stored);
    bool named = false, readable = false;
    while (rows.step()) {
        const int64_t kind = rows.int64(0);
        if (rows.int64(2) == 0) continue;
        named = true;
        if (kind != 0 && kind != 1) continue;
        const bool confidential = rows.int64(1) != 0;
        if (CheckMethodRule(MethodRuleOf(RuleName(method::kGetFile, "attachment", kind)), ctx.op).ok() &&
            (!confidential || ctx.op.hasRight(right::kConfidentialFiles)))
            readable = true;
    }
    if (!named) return ctx.msg("图文文件不存在：" + uid);
    if (!readable) return ctx.msg(RefusalText("图文", "浏览"));
    std::string bytes;
    if (!StoreOf(ctx).read(name.prefix + name.stored, &bytes) || bytes.empty())
        return ctx.msg("图文文件不存在：" + uid);
    ctx.reply["filecontent"] = Base64Encode(bytes);
}

void RegisterAttachmentMethods(MethodRegistry& r) {
    r.add({method::kPostFile, Access::Session, PostFile});
    r.add({method::kInputFile, Access::Session, InputFile});
}

}  // namespace qv::server
