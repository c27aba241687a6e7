/*
 * Gives the settings window tests a loopback server, canned tables and a way to answer message
 * boxes. SetUp points the session globals at the server, fills the tables and installs a handler
 * that picks a table by the name in the request body. A test then opens a window, arms the box
 * before an action that raises one, and looks up the recorded posts with requestsTo.
 */
#pragma once
// What the settings window tests share: canned tables, a box answerer and a
// loopback server that answers the reads with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "ActivityIndicator.h"
#include "Clt_MyCfg.h"
#include "Clt_SysCfg.h"
#include "Clt_UserChangePWD.h"
#include "DataGrid.h"
#include "DatasetStream.h"
#include "FakeServer.h"
#include "Globals.h"
#include "GridModel.h"
#include "Jobs.h"
#include "MemTable.h"
#include "Rights.h"
#include "ServerToolRequests.h"
#include "SntpTestServers.h"
#include "ServerTools.h"
#include "SettingsCommands.h"
#include "WindowTestMain.h"

namespace settings_test {

using namespace qv;
using Json = nlohmann::ordered_json;

inline const std::string kMethods = "/QRVSrv/22.2/TServerMethods1/";

inline std::string DatasetReply(const MemTable& t) {
    return R"({"result":[{"datacontent":")" + EncodeDatacontent(t) + R"(","datapage":"1","datacount":")" +
           std::to_string(t.recordCount()) + R"("}]})";
}

// Expects a table without fields, since it adds them itself; the fixture's tables are new for each
// test.
inline void Settings(MemTable& t) {
    t.addField("accountsetid", FieldType::Int32);
    t.addField("cfgkey", FieldType::WideString, 50);
    t.addField("cfgvalues", FieldType::WideString, 200);
    t.addField("name", FieldType::WideString, 100);
    t.addField("remark", FieldType::WideString, 200);
    t.addField("typeflag", FieldType::Int32);
    t.beginLoad();
    // The values follow the order of the addField calls. Whole numbers are handed over as int64_t
    // although the fields are Int32.
    t.loadRow({int64_t(4), std::string("softname"), std::string(""), std::string("软件名称"),
               std::string("主窗口标题"), int64_t(0)});
    t.endLoad();
}

inline void Rules(MemTable& t) {
    t.addField("billconfigid", FieldType::Int32);
    t.addField("billtype", FieldType::WideString, 50);
    t.addField("billmark", FieldType::WideString, 50);
    t.addField("codetype", FieldType::WideString, 50);
    t.addField("separator", FieldType::WideString, 10);
    t.addField("startno", FieldType::WideString, 20);
    t.addField("dateseparator", FieldType::Boolean);
    t.addField("notype", FieldType::Boolean);
    t.addField("departmentlimit", FieldType::Boolean);
    t.addField("example", FieldType::WideString, 100);
    t.beginLoad();
    // The sample number fits the rule beside it: mark SK, the date, the separator "-" and the
    // start number 0001.
    t.loadRow({int64_t(1), std::string("收据"), std::string("SK"), std::string("年月日"), std::string("-"),
               std::string("0001"), true, false, false, std::string("SK-2021-06-26-0001")});
    t.endLoad();
}

// Answers the next modal box and hands back its text. The watch ends with the
// answer, so a box a test never saw cannot be answered by a later test.
struct BoxAnswer {
    QString text;
    // Shows whether a box came up since the last expect().
    bool seen = false;
    QTimer timer;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    BoxAnswer() {
        // A modal box blocks the test in its own event loop, where timers still fire; that is why
        // the answer comes from a timer and not from the next statement.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // No modal widget, or one that is not a message box, leaves the timer running for the
            // next look.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer.stop();
            text = box->text();
            seen = true;
            // A box without the wanted button is accepted, so that the test does not hang.
            if (QAbstractButton* b = box->button(button)) b->click();
            else box->accept();
        });
    }
    // Call this before the action that opens the box, once per box. The text is not cleared, so it
    // belongs to the current box only when seen is true.
    void expect(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        seen = false;
        button = answer;
        timer.start();
    }
};

class SettingsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), server.port());
        gAccountId = 1;
        gOperatorId = 7;
        gOperatorName = QStringLiteral("张三");
        gRoleName = QStringLiteral("管理员权限");
        gRightDetail.clear();
        Settings(settings);
        Rules(rules);
        // The tables are read at each request, so a change made by a test shows in the next reply.
        server.on(kMethods + "AA_GetPackData/", [this](const httplib::Request& req, httplib::Response& res) {
            const Json b = Json::parse(req.body);
            const std::string table = b.value("tablename", "");
            // Any other table name, or none, gets printWays, which SetUp leaves without fields.
            const MemTable& t = table == "xt_accountset" ? settings : table == "xt_billconfig" ? rules : printWays;
            res.set_content(DatasetReply(t), "application/json");
        });
    }
    void TearDown() override {
        // Lets pending events run while the base URL is still set.
        QTest::qWait(20);
        gBaseUrl.clear();
    }
    // The path must match in full, so the method is given with its closing slash, as in
    // "AA_GetPackData/".
    std::vector<RecordedRequest> requestsTo(const std::string& method) {
        std::vector<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kMethods + method) out.push_back(r);
        return out;
    }

    FakeServer server;
    MemTable settings, rules, printWays;
    BoxAnswer box;
};

}  // namespace settings_test
