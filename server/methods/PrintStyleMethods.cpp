// Print styles kept on the server for every account set: "PR_File/" stores an uploaded
// template under its plain file name with its style row, "PR_Warn/" lists the style rows
// (the clients compare them with their own and fetch newer templates with "AA_GetFile/").
#include <fcntl.h>

#include "common/protocol/Methods.h"
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>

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

// Writes the bytes to a new owner-only file of a name no other request has
// ("." + the style's file name + a random suffix, never served); its path, or an empty path on
// any failure (nothing left behind).
fs::path WriteTempFile(const fs::path& dir, const std::string& file, const std::string& bytes) {
    std::string name = (dir / ("." + file + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    std::error_code ec;
    if (::close(fd) != 0 || !ok) {
        fs::remove(name, ec);
        return {};
    }
    return name;
}

// One upload at a time writes a style's row and renames its file, so the file that ends up
// under a name is the one of the row that ends up with it.
std::mutex& UploadLock() {
    static std::mutex m;
    return m;
}

sql::SqlValue ColumnValue(const Stmt& s, int i) {
    switch (sqlite3_column_type(s.get(), i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return s.int64(i);
    case SQLITE_FLOAT: return s.real(i);
    default: return s.text(i);
    }
}

// The style row of a file name as it is now, column by column; nothing when there is none.
Status ReadStyleRow(Connection& c, const std::string& file, std::optional<std::vector<sql::SqlValue>>* out) {
    Stmt s(c, "SELECT " + ColumnList() + " FROM xt_printstyle WHERE PrintFile = ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, file);
    out->reset();
    if (s.step()) {
        std::vector<sql::SqlValue> row;
        for (int i = 0; i < s.columnCount(); ++i) row.push_back(ColumnValue(s, i));
        *out = std::move(row);
    } else if (!s.error().empty()) {
        return Status::Error(s.error());
    }
    return Status::Ok();
}

// Inserts the row, or replaces the row of the same file name.
Status WriteStyleRow(Connection& c, const std::vector<sql::SqlValue>& values) {
    std::string marks, updates;
    for (const auto& col : StyleTable().columns) {
        marks += marks.empty() ? "?" : ", ?";
        if (!col.key) updates += (updates.empty() ? "" : ", ") + col.name + " = excluded." + col.name;
    }
    Stmt up(c, "INSERT INTO xt_printstyle (" + ColumnList() + ") VALUES (" + marks + ") ON CONFLICT(PrintFile) DO UPDATE SET " +
                   updates);
    for (size_t i = 0; i < values.size(); ++i) up.bind(static_cast<int>(i + 1), values[i]);
    return up.run();
}

// Puts back the row a committed upload replaced (or removes the row it added).
Status RestoreStyleRow(Connection& c, const std::string& file, const std::optional<std::vector<sql::SqlValue>>& old) {
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    if (old) {
        if (Status s = WriteStyleRow(c, *old); !s) return s;
    } else {
        Stmt del(c, "DELETE FROM xt_printstyle WHERE PrintFile = ?");
        del.bind(1, file);
        if (Status s = del.run(); !s) return s;
    }
    return tx.commit();
}

void Upload(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["postdatetime"] = "";
    if (Status e = CheckMethodRule(MethodRuleOf(method::kPrintStyleFile), ctx.op); !e) return ctx.msg(e.message());
    const std::string file = ctx.str("printfile");
    if (!IsPlainFileName(file)) return ctx.msg("样式文件名不正确：只能是不带路径、在 Windows 上也能使用的文件名！");
    // Decoded where it stands in the request, as an attachment is.
    std::string bytes = ctx.take("filedata");
    if (!Base64DecodeInPlace(bytes)) return ctx.msg("样式文件的内容无法解码！");
    if (bytes.empty()) return ctx.msg("样式文件的内容为空！");
    const fs::path dir = ctx.services.store.printStyleDir();
    const fs::path temp = WriteTempFile(dir, file, bytes);
    if (temp.empty()) return ctx.msg("样式文件无法保存到服务器！");
    std::error_code ec;
    struct TempGuard {
        const fs::path& path;
        ~TempGuard() {
            std::error_code e;
            fs::remove(path, e);  // gone already after a rename
        }
    } guard{temp};
    PooledConnection sys;
    if (Status s = ctx.services.store.system().acquire(&sys); !s) return ctx.msg(s.message());

    // The row commits first and the file follows it; a file that cannot take its place takes
    // the row back with it, so the row and the template never tell of different uploads.
    std::lock_guard<std::mutex> one(UploadLock());
    const std::string now = FormatDateTime(DateTime::now());

    // Members in the order of the style row's columns.
    const TableDef& def = StyleTable();
    std::vector<sql::SqlValue> values;
    auto add = [&](const char* column, const sql::SqlValue& raw) -> Status {
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*def.column(column), raw, &v); !s) return s;
        values.push_back(v);
        return Status::Ok();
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
        if (Status e = add(column, value); !e) return ctx.msg(e.message());
    }
    for (size_t i : {5, 6, 7, 8})
        if (sql::IsNull(values[i])) values[i] = int64_t{0};

    std::optional<std::vector<sql::SqlValue>> old;
    {
        Transaction tx(*sys);
        if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
        if (Status s = ReadStyleRow(*sys, file, &old); !s) return ctx.msg(s.message());
        if (Status s = WriteStyleRow(*sys, values); !s) return ctx.msg(s.message());
        if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    }
    fs::rename(temp, dir / file, ec);
    if (ec) {
        if (Status s = RestoreStyleRow(*sys, file, old); !s)
            return ctx.msg("样式文件无法保存到服务器，样式记录也未能恢复：" + s.message());
        return ctx.msg("样式文件无法保存到服务器！");
    }
    ctx.reply["postdatetime"] = now;
}

}  // namespace

void RegisterPrintStyleMethods(MethodRegistry& r) {
    r.add({method::kPrintStyleList, Access::Session, ListStyles});
    r.add({method::kPrintStyleFile, Access::Session, Upload});
}

}  // namespace qv::server
