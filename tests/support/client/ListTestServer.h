#pragma once
// What the helper tests share: a loopback server that answers the
// table reads from tables the test gives, a private copy of the local grid
// database the build made, and small table builders.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <mutex>
#include <string>

#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "tests/support/client/StandInServer.h"

namespace helpers {

using standin::BodyOf;
using standin::Fill;
using standin::Json;
using standin::PackReply;
using standin::TableSpec;

// A fake application server: the reads answer with the table registered for
// the body's "tablename" (first word, without the alias); every read and
// write is recorded by the FakeServer underneath.
class FakeAppServer : public standin::StandInServer {
public:
    FakeAppServer() {
        on("AA_GetPackData", [this](const httplib::Request& req, httplib::Response& res) {
            const Json body = Json::parse(req.body);
            std::string table = body.value("tablename", "");
            table = table.substr(0, table.find(' '));
            std::lock_guard lock(m_);
            auto it = tables_.find(table);
            if (it == tables_.end()) {
                res.set_content(R"({"result":[{"datacontent":"","datapage":"0","datacount":"0"}]})", "application/json");
                return;
            }
            qv::MemTable t;
            Fill(t, it->second);
            res.set_content(PackReply(t), "application/json");
        });
    }
    void table(const std::string& name, TableSpec shape) {
        std::lock_guard lock(m_);
        tables_[name] = std::move(shape);
    }
    std::vector<std::string> readTables() const {
        std::vector<std::string> out;
        for (auto& r : calls("AA_GetPackData")) out.push_back(BodyOf(r).value("tablename", ""));
        return out;
    }

private:
    std::mutex m_;
    std::map<std::string, TableSpec> tables_;
};

// A private copy of the grid database the build made, configured as the
// program's local grid database (the defaults every load falls back to).
struct LocalGridDb {
    QTemporaryDir dir;
    bool ok = false;
    LocalGridDb() {
        const QString name = qv::LocalDbFileName(qv::LocalDb::GridCfg);
        ok = dir.isValid() && QFile::copy(QStringLiteral(QV_BIN_DIR "/") + name, dir.filePath(name));
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        qv::ConfigureLocalDbs(dir.path(), {QStringLiteral("{T}_Pool_Clt_ConCfg_22.2"),
                                           QStringLiteral("{T}_Pool_Clt_GridCfg_22.2"),
                                           QStringLiteral("{T}_Pool_Clt_PrintCfg_22.2")});
    }
    void remove() { QFile::remove(dir.filePath(qv::LocalDbFileName(qv::LocalDb::GridCfg))); }
};

// The columns of the server's layout table, with one operator's rows:
// {colno, shown, caption, width, d_colcaption, field}.
struct LayoutRow {
    int colno;
    bool shown;
    std::string caption;
    int width;
    std::string sysCaption;
    std::string field;
};
inline TableSpec ServerLayout(int staffId, const std::string& grid, const std::vector<LayoutRow>& rows) {
    using qv::FieldType;
    TableSpec s;
    s.fields = {{"stafflvcfgid", FieldType::Int32}, {"staffid", FieldType::Int32},     {"gridname", FieldType::WideString},
                {"m_colno", FieldType::Int32},      {"m_showflag", FieldType::Boolean}, {"m_colcaption", FieldType::WideString},
                {"m_colwidth", FieldType::Int32},   {"d_colcaption", FieldType::WideString},
                {"s_truecolname", FieldType::WideString}, {"s_bycolname", FieldType::WideString},
                {"d_colproperties", FieldType::Int32}, {"d_readonly", FieldType::Boolean},
                {"d_decimalplaces", FieldType::Int32}, {"d_coldisplayformat", FieldType::WideString},
                {"d_footer", FieldType::Boolean}, {"d_totalfooterkind", FieldType::Int32},
                {"d_totalfooterposition", FieldType::Int32}, {"d_groupfooter", FieldType::Boolean},
                {"d_groupfooterkind", FieldType::Int32}, {"d_groupfooterposition", FieldType::Int32},
                {"d_group", FieldType::Boolean}, {"d_popupcontrolflag", FieldType::Int32}};
    int key = 100;
    for (const auto& r : rows)
        s.rows.push_back({std::to_string(key++), std::to_string(staffId), grid, std::to_string(r.colno),
                          r.shown ? "1" : "0", r.caption, std::to_string(r.width), r.sysCaption, r.field, "", "0", "1",
                          "2", "", "0", "4", "0", "0", "4", "0", "0", "0"});
    return s;
}

// The data module's shared clients and tables without its local data: the
// tests give the local databases themselves (LocalGridDb).
inline void EnsureDataModule() {
    if (!qv::Clt_DM1) qv::Clt_DM1 = new qv::TClt_DM1(QCoreApplication::instance());
}

}  // namespace helpers
