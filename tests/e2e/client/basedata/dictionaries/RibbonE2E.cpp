// 小区目录 and 系统字典 from the real main window's ribbon, against the real
// server: each opens its list modally; after the dictionaries close, new
// receipts take the default payment method chosen there.
#include <QTest>

#include "client/basedata/areas/Clt_DepartmentList.h"
#include "client/basedata/dictionaries/AA_BaseList.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "tests/e2e/client/basedata/dictionaries/DictionariesE2e.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Each test takes a command from the main window's ribbon, arms OnNextModal and then triggers the
// command. The handler must be armed first, because it drives the list window and closes it, and
// the checks after trigger() read what it recorded in seen or added. A window of another class
// counts as a failure and is closed, so that the test can go on.
class BaseDataRibbon : public MainWindowTest {};

TEST_F(BaseDataRibbon, AreasOpenModallyAndEscClosesThem) {
    QAction* c = command("B_B_DepartmentList");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    bool seen = false;
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_Clt_DepartmentList*>(m);
        if (!w) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        seen = true;
        EXPECT_TRUE(WaitFor([&] { return Idle(w); }));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("小区目录"));
        EXPECT_EQ(w->parentWidget(), main.get());
        QTest::keyClick(w->List->cxGrid1, Qt::Key_Escape);
    });
    c->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(NoModal());
    // The list was a child of main, so a window closed but not deleted would still be found here.
    EXPECT_TRUE(main->findChildren<TFrm_Clt_DepartmentList*>().isEmpty()) << "the command freed it";
}

TEST_F(BaseDataRibbon, TheDictionariesRefreshTheReceiptDefaultsWhenTheyClose) {
    // With every default cleared, the name and id checked at the end can come only from the entry
    // added here.
    ASSERT_EQ(server->exec("UPDATE aa_chargetype SET defaultflag=0"), "");
    QAction* c = command("B_B_BaseList");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    bool added = false;
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_AA_BaseList*>(m);
        if (!w) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        EXPECT_TRUE(WaitFor([&] { return Idle(w); }));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("系统字典"));
        // The && skips adding when the kind was not reached; the close click follows either way,
        // so that the modal window ends.
        added = ChooseKind(*w, QStringLiteral("收款方式")) && AddEntry(*w, QStringLiteral("网银支付"), true);
        QTest::mouseClick(w->List->SpBtClose, Qt::LeftButton);
    });
    c->trigger();
    ASSERT_TRUE(added);
    EXPECT_TRUE(NoModal());
    // Polled, since the refreshed defaults may arrive after trigger() has returned.
    ASSERT_TRUE(WaitFor([&] { return gDefaultChargeTypeName == QStringLiteral("网银支付"); }));
    EXPECT_EQ(QString::number(gDefaultChargeTypeId),
              QString::fromStdString(server->scalar("SELECT chargetypeid FROM aa_chargetype WHERE name='网银支付'")));
}

}  // namespace
