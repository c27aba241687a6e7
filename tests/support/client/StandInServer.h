#pragma once
// A loopback server standing in for the application server, and the tables
// it answers with: built from texts, carried as "datacontent" in a reply.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "common/DatasetStream.h"
#include "tests/support/client/FakeServer.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"

namespace standin {

using Json = nlohmann::ordered_json;

inline Json BodyOf(const RecordedRequest& r) { return Json::parse(r.body); }

// Field names with their types, and rows of texts ("" is null).
using Fields = std::vector<std::pair<std::string, qv::FieldType>>;
struct TableSpec {
    Fields fields;
    std::vector<std::vector<std::string>> rows;
};

// The table with the given fields and rows, positioned on its first row.
inline void Fill(qv::MemTable& t, const TableSpec& shape) {
    t.clearFields();
    for (const auto& [name, type] : shape.fields) t.addField(name, type, qv::IsTextType(type) ? 200 : 0);
    t.open();
    for (const auto& row : shape.rows) {
        t.append();
        for (size_t i = 0; i < row.size() && i < shape.fields.size(); ++i)
            if (!row[i].empty()) t.field(static_cast<int>(i)).setString(row[i]);
        t.post();
    }
    t.mergeChangeLog();
    t.first();
}

// A reply carrying the table as "datacontent".
inline std::string PackReply(const qv::MemTable& t) {
    return R"({"result":[{"datacontent":")" + qv::EncodeDatacontent(t) + R"(","datapage":"1","datacount":")" +
           std::to_string(t.recordCount()) + R"("}]})";
}

inline std::string DataReply(const TableSpec& shape) {
    qv::MemTable t;
    Fill(t, shape);
    return PackReply(t);
}

inline std::string MethodPath(const std::string& method) { return "/QRVSrv/22.2/TServerMethods1/" + method + "/"; }

// The client's requests go here, as account 1 and operator 7; the tests give
// the replies per method.
struct StandInServer {
    FakeServer server;
    StandInServer() {
        qv::gBaseUrl = QString::fromStdString(server.url("/QRVSrv/22.2/TServerMethods1/"));
        qv::gAccountId = 1;
        qv::gOperatorId = 7;
    }
    ~StandInServer() { qv::gBaseUrl.clear(); }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    void reply(const std::string& method, const std::string& json) { server.reply(MethodPath(method), json); }
    void on(const std::string& method, FakeServer::Handler h) { server.on(MethodPath(method), std::move(h)); }
    // Requests to one method, in order.
    std::vector<RecordedRequest> calls(const std::string& method) const {
        std::vector<RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.path.find("/" + method + "/") != std::string::npos) out.push_back(r);
        return out;
    }
};

}  // namespace standin
