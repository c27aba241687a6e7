/*
 * Gives the settings window tests a fixture that fills two one-row tables and answers
 * AA_GetPackData/ from them, chosen by the tablename in the request. The handler looks at the
 * fixture's tables anew for each request, so rows changed before a window opens are what that
 * window loads. Tests set other replies on the server themselves and read back what was sent
 * through requestsTo.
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

#include "client/platform/widgets/ActivityIndicator.h"
#include "tests/support/client/BoxAnswer.h"
#include "client/shell/settings/Clt_MyCfg.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/shell/settings/Clt_UserChangePWD.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/FakeServer.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/core/jobs/Jobs.h"
#include "common/MemTable.h"
#include "client/core/rights/Rights.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "tests/support/client/SntpTestServers.h"
#include "client/shell/settings/ServerTools.h"
#include "client/shell/settings/SettingsCommands.h"
#include "tests/client/shell/settings/SettingsTables.h"
#include "tests/support/client/StandInServer.h"
#include "tests/support/client/WindowWaits.h"

namespace settings_test {

using namespace qv;
using Json = nlohmann::ordered_json;

inline const std::string kMethods = "/QRVSrv/22.2/TServerMethods1/";

using standin::PackReply;

inline void Settings(MemTable& t) {
    AddSettingFields(t);
    t.beginLoad();
    t.loadRow({int64_t(4), std::string("softname"), std::string(""), std::string("软件名称"),
               std::string("主窗口标题"), int64_t(0)});
    t.endLoad();
}

inline void Rules(MemTable& t) {
    AddRuleFields(t);
    t.beginLoad();
    t.loadRow({int64_t(1), std::string("收据"), std::string("SK"), std::string("年月日"), std::string("-"),
               std::string("0001"), true, false, false, std::string("SK-2021-06-26-0001")});
    t.endLoad();
}

class SettingsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals outlive a test and some tests change them, so they are set again before
        // each one.
        gOperatorName = QStringLiteral("张三");
        gRoleName = QStringLiteral("管理员权限");
        gRightDetail.clear();
        Settings(settings);
        Rules(rules);
        server.on(kMethods + "AA_GetPackData/", [this](const httplib::Request& req, httplib::Response& res) {
            const Json b = Json::parse(req.body);
            const std::string table = b.value("tablename", "");
            // A name other than the two gets printWays, which has no fields until a derived
            // fixture adds them.
            const MemTable& t = table == "xt_accountset" ? settings : table == "xt_billconfig" ? rules : printWays;
            res.set_content(PackReply(t), "application/json");
        });
    }
    // Runs the event loop briefly while the server and the tables still exist, so that events left
    // over from the test are handled first.
    void TearDown() override { QTest::qWait(20); }
    // Compares the whole path, so the method needs its trailing slash: "AA_EditBill/" finds the
    // saves, "AA_EditBill" finds nothing.
    std::vector<RecordedRequest> requestsTo(const std::string& method) {
        std::vector<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kMethods + method) out.push_back(r);
        return out;
    }

    standin::StandInServer standIn;  // account 1, operator 7
    // Refers into standIn and so has to be declared after it.
    FakeServer& server = standIn.server;
    MemTable settings, rules, printWays;
    BoxAnswer box;
};

}  // namespace settings_test
