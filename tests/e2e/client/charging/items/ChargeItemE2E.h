#pragma once
// The charge item window against the real application server: the window
// with its grid as the editor's TargetView, the data module's shared tables
// for the tree, column and label reads, and helpers that drive it by clicks.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "client/charging/items/Clt_ChargeitemEdit1.h"
#include "client/charging/items/Clt_ChargeitemList.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

class ChargeItemE2E : public LoggedInServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window and waits for its first read.
    void open();
    bool settled();
    void click(QWidget* button);
    // Clicks the node of the category tree with this caption and waits for the read.
    void clickNode(const QString& caption);
    // The field of every row of the list, joined by ",".
    std::string column(const char* field);
    QString panel(int i);
    // Clicks the button, runs `steps` in the editor it opens once its
    // show-time jobs have ended, and waits until the window is idle again.
    void withEditor(QWidget* button, const std::function<void(TFrm_Clt_ChargeitemEdit1&)>& steps);
    static bool Ready(TFrm_Clt_ChargeitemEdit1& e);
    // Picks the row named `name` in the drop-down of a formula or tier scheme box.
    static void pickOne(TFrm_Clt_ChargeitemEdit1& e, PopupEdit* box, const QString& name);
    std::string q(const std::string& sql) { return server->scalar(sql); }

    helpers::LocalGridDb db;
    std::unique_ptr<TFrm_Clt_ChargeitemList> w;
};

}  // namespace qv::test
