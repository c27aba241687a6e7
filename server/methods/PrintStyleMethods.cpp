// Print styles kept on the server for every account set: "PR_File/" stores an uploaded
// template under its plain file name with its style row, "PR_Warn/" lists the style rows
// (the clients compare them with their own and fetch newer templates with "AA_GetFile/").
#include <fcntl.h>

#include "common/protocol/Methods.h"
#include <unistd.h>

#include <filesystem>

#include "common/Base64.h"
#include "server/methods/DatasetBuilder.h"
#include "common/DatasetStream.h"
#include "server/methods/FileNames.h"
#include "server/methods/MethodContext.h"
#include "common/TextForms.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

const TableDef& StyleTable() { return *Catalog::System().find("xt_printstyle"); }

std::string ColumnList() {
    std::string out;
    for (const auto& c : StyleTable().columns) out += (out.empty() ? "" : ", ") + c.name;
    return out;
}

void ListStyles(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    PooledConnection sys;
    if (Status s = ctx.services.store.system().acquire(&sys); !s) return ctx.msg(s.message());
    Stmt s(*sys, "SELECT " + ColumnList() + " FROM xt_printstyle ORDER BY PrintFile");
    if (!s.ok()) return ctx.msg(s.error());
    MemTable table;
    AddColumns(table, StyleTable().columns);
    if (Status st = LoadRows(s.get(), table); !st) return ctx.msg(st.message());
    ctx.reply["datacontent"] = EncodeDatacontent(table);
    ctx.msg("");
}

// Writes the bytes to a new owner-only file; false on any failure (nothing left behind).
bool WriteNewFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::remove(path, ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        fs::remove(path, ec);
        return false;
    }
    return true;
}

void Upload(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["postdatetime"] = "";
    if (std::string e = CheckMethodRule(MethodRuleOf(method::kPrintStyleFile), ctx.op); !e.empty()) return ctx.msg(e);
    const std::string file = ctx.str("printfile");
    if (!IsPlainFileName(file)) return ctx.msg("样式文件名不正确：只能是不带路径的文件名！");
    const auto bytes = Base64Decode(ctx.str("filedata"));
    if (!bytes) return ctx.msg("样式文件的内容无法解码！");
    if (bytes->empty()) return ctx.msg("样式文件的内容为空！");
    const std::string now = FormatDateTime(DateTime::now());

    // Members in the order of the style row's columns.
    const TableDef& def = StyleTable();
    std::vector<sql::SqlValue> values;
    auto add = [&](const char* column, const sql::SqlValue& raw) -> std::string {
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*def.column(column), raw, &v); !s) return s.message();
        values.push_back(v);
        return {};
    };
    auto whole = [&](const char* member) -> sql::SqlValue {
        auto n = ctx.integer(member);
        return n ? sql::SqlValue(*n) : sql::SqlValue(ctx.str(member));
    };
    for (const auto& [column, value] : std::vector<std::pair<const char*, sql::SqlValue>>{
             {"PrintFile", file},
             {"postdatetime", now},
             {"stylename", ctx.str("stylename")},
             {"DefaultName", ctx.str("defaultname")},
             {"MydefineName", ctx.str("mydefinename")},
             {"curno", whole("curno")},
             {"flag1", whole("flag1")},
             {"flag2", whole("flag2")},
             {"qty", whole("qty")},
             {"defaultstyle", whole("defaultstyle")},
             {"remark", ctx.str("remark")},
             // The uploader is the logged-in operator, whatever name the request gives.
             {"postop", ctx.op.name},
             {"postaccountid", ctx.session->accountId}}) {
        if (std::string e = add(column, value); !e.empty()) return ctx.msg(e);
    }
    for (size_t i : {5, 6, 7, 8})
        if (sql::IsNull(values[i])) values[i] = int64_t{0};

    const fs::path dir = ctx.services.store.printStyleDir();
    const fs::path temp = dir / ("." + file + ".part");
    if (!WriteNewFile(temp, *bytes)) return ctx.msg("样式文件无法保存到服务器！");
    std::error_code ec;
    PooledConnection sys;
    if (Status s = ctx.services.store.system().acquire(&sys); !s) {
        fs::remove(temp, ec);
        return ctx.msg(s.message());
    }
    Transaction tx(*sys);
    if (!tx.begun()) {
        fs::remove(temp, ec);
        return ctx.msg(tx.beginStatus().message());
    }
    std::string marks, updates;
    for (const auto& c : def.columns) {
        marks += marks.empty() ? "?" : ", ?";
        if (!c.key) updates += (updates.empty() ? "" : ", ") + c.name + " = excluded." + c.name;
    }
    Stmt up(*sys, "INSERT INTO xt_printstyle (" + ColumnList() + ") VALUES (" + marks + ") ON CONFLICT(PrintFile) DO UPDATE SET " +
                      updates);
    for (size_t i = 0; i < values.size(); ++i) up.bind(static_cast<int>(i + 1), values[i]);
    if (Status s = up.run(); !s) {
        fs::remove(temp, ec);
        return ctx.msg(s.message());
    }
    fs::rename(temp, dir / file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return ctx.msg("样式文件无法保存到服务器！");
    }
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    ctx.reply["postdatetime"] = now;
}

}  // namespace

void RegisterPrintStyleMethods(MethodRegistry& r) {
    r.add({method::kPrintStyleList, Access::Session, ListStyles});
    r.add({method::kPrintStyleFile, Access::Session, Upload});
}

}  // namespace qv::server
