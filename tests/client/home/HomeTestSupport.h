#pragma once
// What the home-page tests share: tables built from texts, the reply that
// carries a table, a loopback server standing in for the application server,
// and a private program folder with copies of the local databases the build made.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DatasetStream.h"
#include "FakeServer.h"
#include "Globals.h"
#include "LocalDb.h"
#include "MemTable.h"

namespace hometest {

using Json = nlohmann::ordered_json;

inline Json BodyOf(const RecordedRequest& r) { return Json::parse(r.body); }

struct TableSpec {
    std::vector<std::pair<std::string, qv::FieldType>> fields;
    std::vector<std::vector<std::string>> rows;  // texts; "" is null
};

inline void Fill(qv::MemTable& t, const TableSpec& spec) {
    t.clearFields();
    for (const auto& [name, type] : spec.fields) t.addField(name, type, qv::IsTextType(type) ? 200 : 0);
    t.open();
    for (const auto& row : spec.rows) {
        t.append();
        for (size_t i = 0; i < row.size() && i < spec.fields.size(); ++i)
            if (!row[i].empty()) t.field(static_cast<int>(i)).setString(row[i]);
        t.post();
    }
    t.mergeChangeLog();
    t.first();
}

inline std::string DataReply(const TableSpec& spec) {
    qv::MemTable t;
    Fill(t, spec);
    return R"({"result":[{"datacontent":")" + qv::EncodeDatacontent(t) + R"(","datapage":"1","datacount":")" +
           std::to_string(t.recordCount()) + R"("}]})";
}

inline std::string Method(const std::string& name) { return "/QRVSrv/22.2/TServerMethods1/" + name + "/"; }

// A stand-in application server: the tests give it replies per method.
struct AppServer {
    FakeServer server;
    AppServer() {
        qv::gBaseUrl = QString::fromStdString(server.url("/QRVSrv/22.2/TServerMethods1/"));
        qv::gAccountId = 1;
        qv::gOperatorId = 7;
    }
    ~AppServer() { qv::gBaseUrl.clear(); }
    void reply(const std::string& method, const std::string& json) { server.reply(Method(method), json); }
    void table(const std::string& method, const TableSpec& spec) { reply(method, DataReply(spec)); }
    void on(const std::string& method, FakeServer::Handler h) { server.on(Method(method), std::move(h)); }
    std::vector<RecordedRequest> calls(const std::string& method) const {
        std::vector<RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.path.find("/" + method + "/") != std::string::npos) out.push_back(r);
        return out;
    }
};

// A program folder of its own: gExeDir points at it, with copies of the
// three local databases and the "Navigator" folder of the build.
struct ProgramFolder {
    QTemporaryDir dir;
    QString saved = qv::gExeDir;
    ProgramFolder() {
        for (qv::LocalDb db : {qv::LocalDb::ConCfg, qv::LocalDb::GridCfg, qv::LocalDb::PrintCfg}) {
            const QString name = qv::LocalDbFileName(db);
            QFile::copy(QStringLiteral(QV_BIN_DIR "/") + name, dir.filePath(name));
            QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("Navigator/images")));
        const QDir nav(QStringLiteral(QV_BIN_DIR "/Navigator"));
        for (const QString& f : nav.entryList(QDir::Files)) QFile::copy(nav.filePath(f), dir.filePath("Navigator/" + f));
        const QDir img(QStringLiteral(QV_BIN_DIR "/Navigator/images"));
        for (const QString& f : img.entryList(QDir::Files))
            QFile::copy(img.filePath(f), dir.filePath("Navigator/images/" + f));
        qv::gExeDir = dir.path();
        qv::ConfigureLocalDbs(dir.path(), {QStringLiteral("{H}_Pool_Clt_ConCfg_22.2"),
                                           QStringLiteral("{H}_Pool_Clt_GridCfg_22.2"),
                                           QStringLiteral("{H}_Pool_Clt_PrintCfg_22.2")});
    }
    ~ProgramFolder() { qv::gExeDir = saved; }
    QString path(const QString& rel) const { return dir.filePath(rel); }
};


}  // namespace hometest
