// A change of operator or of account set in the real main window against the real server, on a
// display managed by openbox, clicked and typed with the real mouse and keyboard: the session
// that begins then gets its own receipt defaults and home page, as the first one did, and a lock
// of the screen keeps both, the operator being the same.
//
// 李出纳 is kept to B区. While the administrator is logged in, the accountant's part passes from
// 张会计 of A区 to 王会计 of B区: the administrator's session keeps the defaults it read, hers
// reads them anew. Before her lock the part goes again and another owner of B区 has a birthday
// coming: her unlocked session keeps what it had.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QWebEnginePage>
#include <memory>
#include <optional>

#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ApplicationMenu.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/receipts/entry/AA_ModalAdd1.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/ShellWidgets.h"
#include "common/MemTable.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"
#include "tests/support/e2e/MainWindowTest.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kAreaA = 81, kAreaB = 82;
constexpr int kOwnerA = 91, kOwnerB = 92, kLaterOwnerB = 93;
const QString kCashierPassword = QStringLiteral("Li-Cashier-7");

QString Day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }
// A birthday `days` from today, in 1980 (a leap year: every day of the year has its date).
std::string BirthdayIn(int days) { return "1980" + Day(days).mid(4).toStdString(); }

class SessionChange : public MainWindowTest {
protected:
    SessionChange() { openMainAtSetUp = false; }

    void SetUp() override {
        // The receipt entry reads an owner's fixed charge items through the data module.
        ASSERT_TRUE(gridDb.ok);
        helpers::EnsureDataModule();
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"xdotool", "xwininfo"})
            ASSERT_FALSE(XTool(tool).isEmpty()) << tool << " (scripts/setup installs it)";
        ASSERT_TRUE(UnderAWindowManager());
        gAccountName = QStringLiteral("演示账套");
        for (const std::string& sql :
             {std::string("INSERT INTO aa_department(departmentid, name, useflag) VALUES (81, 'A区', 0), (82, 'B区', 0)"),
              "INSERT INTO aa_house(houseid, name, tablecode, departmentid, birthday, useflag) VALUES "
              "(91, '甲业主', 'A-101', 81, '" + BirthdayIn(3) + "', 0), (92, '乙业主', 'B-101', 82, '" + BirthdayIn(5) +
                  "', 0)",
              std::string("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, dfrate, "
                          "useflag) VALUES (64, '物业管理费', 'WY01', 2, 0, 1, 1, 0)"),
              std::string("INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, enddate, startqty, endqty, qty, "
                          "price, remark) VALUES (92, 64, '2026-01-01', '2026-03-31', 0, 0, 3, 2, '物业')")})
            ASSERT_EQ(server->exec(sql), "") << sql;
        cashier = server->addStaff({"lcn01", "李出纳", "LCN", kCashierPassword.toStdString(),
                                    {"0101402", "0101403", "0102902"}, true, false, kAreaB});
        zhang = server->addStaff({"zkj01", "张会计", "ZKJ", "", {}, false, false, kAreaA});
        wang = server->addStaff({"wkj01", "王会计", "WKJ", "", {}, false, false, kAreaB});
        ASSERT_TRUE(cashier > 0 && zhang > 0 && wang > 0);
        // Two cashiers: a new receipt's 收款人 is whoever is logged in.
        ASSERT_EQ(server->exec("UPDATE aa_staff SET sk_flag=1 WHERE staffid=" + std::to_string(cashier)), "");
        ASSERT_EQ(server->exec("UPDATE aa_staff SET kj_flag=1 WHERE staffid=" + std::to_string(zhang)), "");
    }

    // The main window of the administrator's first session, its home page built.
    void openAsAdministrator() {
        openMain();
        ASSERT_TRUE(main);
        main->setGeometry(0, 0, 1280, 800);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 30000));
        ASSERT_TRUE(WaitFor([&] { return home() && home()->PageBuilds() > 0 && idle(); }, 60000));
    }

    TFrm_XT_Welcome* home() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFrm_XT_Welcome*>(s->widget())) return w;
        return nullptr;
    }
    TFrm_AA_ModalAdd1* entry() const {
        const QList<TFrm_AA_ModalAdd1*> all = main->findChildren<TFrm_AA_ModalAdd1*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    static bool EntryIdle(TFrm_AA_ModalAdd1* w) {
        return w && w->SaleInfo && RunningJobCount(w) == 0 && w->SaleInfo->HeaderReady &&
               w->SaleInfo->FDM_Detail1.isOpen() && w->isEnabled();
    }
    // No job of the main window or of its child windows runs, and nothing modal is open.
    bool idle() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (RunningJobCount(s->widget()) > 0) return false;
        return RunningJobCount(main.get()) == 0 && main->isEnabled() && main->LockTM.isActive() && NoModal();
    }

    // The count after a reminder's caption as the home page's view shows it ("生日提醒(1)" gives
    // "1"); empty while the view shows no such caption.
    QString shownCount(const QString& caption) {
        // Held by the answer too: it may come after the wait has given up.
        const auto text = std::make_shared<std::optional<QString>>();
        home()->Page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                    [text](const QVariant& v) { *text = v.toString(); });
        WaitFor([&] { return text->has_value(); }, 5000);
        const QRegularExpression re(QRegularExpression::escape(caption) + QStringLiteral(R"(\s*\((\d+)\))"));
        return re.match(text->value_or(QString())).captured(1);
    }
    // The count once the view shows `expected`, else what it shows after a while.
    QString countShownOnceItIs(const QString& caption, const QString& expected) {
        WaitFor([&] { return shownCount(caption) == expected; }, 30000);
        return shownCount(caption);
    }

    // The main window has the keyboard: a click on its status bar gives it back when it has not.
    void focusMainWindow() {
        if (!WaitFor([&] { return QGuiApplication::focusWindow() == main->windowHandle(); }, 3000))
            XClick(*main->StatusPanels[0]);
        ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == main->windowHandle(); }));
    }

    // An item of the application menu "系统", clicked open and then clicked.
    void clickMenuItem(const char* component) {
        focusMainWindow();
        ApplicationMenu* menu = main->dxRibbon1->applicationMenu();
        ASSERT_TRUE(XClick(*main->dxRibbon1->applicationButton()));
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible() && QTest::qWaitForWindowExposed(menu); }));
        ApplicationMenuItem* item = menu->itemWidget(command(component));
        ASSERT_NE(item, nullptr) << component;
        ASSERT_TRUE(XClick(*item));
    }

    // 收据开单 clicked on the ribbon's page 业务; the new receipt once it is shown.
    TFrm_SS_SaleInfo1* openReceiptEntry() {
        focusMainWindow();
        QTabBar* tabs = main->dxRibbon1->tabBar();
        int page = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("业务")) page = i;
        EXPECT_GE(page, 0);
        if (page < 0) return nullptr;
        XClick(*tabs, tabs->tabRect(page).center());
        QToolButton* button = main->dxRibbon1->buttonFor(command("B_Y_NewYmx"));
        EXPECT_TRUE(WaitFor([&] { return button && button->isVisible(); }));
        if (!button || !button->isVisible()) return nullptr;
        XClick(*button);
        EXPECT_TRUE(WaitFor([&] { return EntryIdle(entry()); }, 60000));
        return EntryIdle(entry()) ? entry()->SaleInfo : nullptr;
    }
    // The receipt entry closed with its 退出.
    void closeReceiptEntry() {
        QPointer<TFrm_AA_ModalAdd1> w = entry();
        ASSERT_TRUE(w);
        ASSERT_TRUE(XClick(*w->SaleInfo->BitBtn3));
        ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    }

    // In the login dialog: the box's picker dropped with F4, `search` typed and looked up with
    // Enter when given, Down until the row whose `field` is `text` is current, and that row
    // taken with Ctrl+Enter.
    static void pickInLoginDialog(TFrm_Clt_LoginUser& dlg, PopupEdit* box, const QString& search, const char* field,
                                  const QString& text) {
        if (dlg.focusWidget() != box) XClick(*box);
        ASSERT_TRUE(WaitFor([&] { return dlg.focusWidget() == box; })) << box->objectName().toStdString();
        ASSERT_TRUE(XKey(QStringLiteral("F4")));
        const auto listed = [&] {
            return box->isPopupOpen() && !dlg.PickerLoading() && dlg.FDM_Pop.isOpen() && dlg.Edit1->hasFocus();
        };
        ASSERT_TRUE(WaitFor(listed, 60000)) << "the picker of " << box->objectName().toStdString();
        const auto rowOf = [&] {
            for (int r = 0; r < dlg.FDM_Pop.recordCount(); ++r)
                if (QString::fromStdString(dlg.FDM_Pop.textAt(r, dlg.FDM_Pop.fieldIndex(field))) == text) return r;
            return -1;
        };
        if (!search.isEmpty()) {
            ASSERT_TRUE(XType(search));
            ASSERT_TRUE(WaitFor([&] { return dlg.Edit1->text() == search; }));
            ASSERT_TRUE(XKey(QStringLiteral("Return")));
            ASSERT_TRUE(WaitFor([&] { return listed() && dlg.FDM_Pop.recordCount() == 1 && rowOf() == 0; }, 60000))
                << "the search for " << search.toStdString();
        }
        const int row = rowOf();
        ASSERT_GE(row, 0) << text.toStdString() << " is listed";
        for (int i = 0; i < row; ++i) ASSERT_TRUE(XKey(QStringLiteral("Down")));
        ASSERT_TRUE(WaitFor([&] { return dlg.cxGrid1->currentIndex().row() == row; }));
        ASSERT_TRUE(XKey(QStringLiteral("ctrl+Return")));
        ASSERT_TRUE(WaitFor([&] { return !box->isPopupOpen() && box->text() == text; }));
    }

    // Enter from the focused box to the next, the password typed into its box, and Enter: the
    // login goes. The texts of any boxes it raised, answered with OK; the dialog is ended when it
    // is still open then.
    static QStringList logIn(TFrm_Clt_LoginUser& dlg, const QString& password) {
        QStringList boxes;
        if (dlg.focusWidget() != dlg.MaskEdit1) {
            EXPECT_TRUE(XKey(QStringLiteral("Return")));
            EXPECT_TRUE(WaitFor([&] { return dlg.focusWidget() == dlg.MaskEdit1; })) << "Enter leads to the password";
        }
        EXPECT_TRUE(XType(password));
        EXPECT_TRUE(WaitFor([&] { return dlg.MaskEdit1->text() == password; }));
        EXPECT_TRUE(XKey(QStringLiteral("Return")));
        WaitFor([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
            return !dlg.isVisible() || !boxes.isEmpty();
        }, 60000);
        if (dlg.isVisible()) dlg.reject();
        return boxes;
    }

    // The login dialog the command opens (a box before it is another handler's), waited for until
    // it has the keyboard, and `drive` done in it. True once the command and the session load
    // after it are over.
    bool throughLoginDialog(const std::function<void()>& command, const std::function<void(TFrm_Clt_LoginUser&)>& drive) {
        bool driven = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<TFrm_Clt_LoginUser*>(QApplication::activeModalWidget());
            if (!dlg || driven) return;
            driven = true;
            poll.stop();
            const auto keyboard = [dlg] { return QGuiApplication::focusWindow() == dlg->windowHandle(); };
            if (!WaitFor(keyboard, 5000)) XClick(*dlg->MaskEdit1);
            if (!WaitFor(keyboard)) {
                ADD_FAILURE() << "the login dialog never had the keyboard";
                dlg->reject();
                return;
            }
            drive(*dlg);
            if (dlg->isVisible()) dlg->reject();
        });
        poll.start();
        command();
        const bool over = WaitFor([&] { return driven && idle(); }, 120000);
        EXPECT_TRUE(driven) << "the login dialog opened";
        return over;
    }

    // The new receipt's owner picked by keys (Down in 门牌号, Ctrl+Enter on his row), 本次实收
    // typed and 保存 clicked: the stored receipt's key, 0 when a step failed.
    int saveReceipt(TFrm_SS_SaleInfo1& f, int houseId) {
        const auto step = [](bool done, const char* what) {
            if (!done) ADD_FAILURE() << what;
            return done;
        };
        XClick(*f.Box_House);
        if (!step(WaitFor([&] { return f.Box_House->hasFocus(); }), "门牌号 has the keyboard")) return 0;
        XKey(QStringLiteral("Down"));
        TFrm_AA_TwoQuery* q = f.Frm_AA_TwoQuery1;
        if (!step(WaitFor([&] { return f.Box_House->isPopupOpen() && !q->Reading() && q->FDM_Pop.isOpen(); }, 60000),
                  "the owner picker lists"))
            return 0;
        // Her picker lists her own area's owners only.
        EXPECT_EQ(q->FDM_Pop.recordCount(), 1);
        EXPECT_EQ(q->FDM_Pop.findRow({"houseid"}, {Value{int64_t(houseId)}}), 0);
        XKey(QStringLiteral("ctrl+Return"));
        if (!step(WaitFor([&] { return f.Box_House->tag() == houseId && !f.Box_House->isPopupOpen(); }), "the owner picked") ||
            !step(WaitFor([&] { return f.FDM_Detail1.recordCount() == 1; }), "his fixed charge item is the line"))
            return 0;
        // 本次实收: what 本次应收 says, typed over the 0.
        const QString due = f.Edit14->text();
        EXPECT_NE(due, QStringLiteral("0"));
        XClick(*f.Edit15);
        if (!step(WaitFor([&] { return f.Edit15->hasFocus(); }), "本次实收 has the keyboard")) return 0;
        XKey(QStringLiteral("ctrl+a"));
        XType(due);
        if (!step(WaitFor([&] { return f.Edit15->text() == due; }), "本次实收 typed")) return 0;
        const std::string count = "SELECT COUNT(*) FROM ss_sale WHERE houseid=" + std::to_string(houseId);
        const int before = std::stoi(server->scalar(count));
        XClick(*f.BitBtn1);
        QStringList boxes;
        WaitFor([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
            return EntryIdle(entry()) && f.Box_House->text().isEmpty();
        }, 60000);
        EXPECT_EQ(boxes, QStringList()) << "the save asks and refuses nothing";
        if (!step(std::stoi(server->scalar(count)) == before + 1, "stored once")) return 0;
        return std::stoi(server->scalar("SELECT MAX(saleid) FROM ss_sale WHERE houseid=" + std::to_string(houseId)));
    }

    void beforeServerStops() override {
        delete Clt_DM1;
        Clt_DM1 = nullptr;
    }

    helpers::LocalGridDb gridDb;
    int cashier = 0, zhang = 0, wang = 0;
};

}  // namespace

TEST_F(SessionChange, AnotherOperatorsReceiptsAndHomePageAreHersAndALockKeepsThem) {
    openAsAdministrator();
    if (HasFatalFailure()) return;
    TFrm_XT_Welcome* page = home();
    EXPECT_EQ(countShownOnceItIs(QStringLiteral("生日提醒"), QStringLiteral("2")), QStringLiteral("2"))
        << "both areas' birthdays";
    EXPECT_EQ(gDefaultCashierName, QStringLiteral("系统管理员"));
    EXPECT_EQ(gDefaultAccountantId, zhang);

    ASSERT_EQ(server->exec("UPDATE aa_staff SET kj_flag=0 WHERE staffid=" + std::to_string(zhang)), "");
    ASSERT_EQ(server->exec("UPDATE aa_staff SET kj_flag=1 WHERE staffid=" + std::to_string(wang)), "");
    int builds = page->PageBuilds();

    // 更换操作员: her number looked up in the operator picker, her password, Enter.
    ASSERT_TRUE(throughLoginDialog([&] { clickMenuItem("B_S_ChangeOP"); },
                                   [&](TFrm_Clt_LoginUser& dlg) {
                                       EXPECT_EQ(dlg.LoginMode, kLoginChangeOperator);
                                       pickInLoginDialog(dlg, dlg.Box_LoginUser, QStringLiteral("lcn01"), "name",
                                                         QStringLiteral("李出纳"));
                                       if (!::testing::Test::HasFatalFailure()) {
                                           EXPECT_EQ(logIn(dlg, kCashierPassword), QStringList());
                                       }
                                   }));
    ASSERT_EQ(gOperatorId, cashier);
    EXPECT_TRUE(main->StatusPanels[4]->text().startsWith(QStringLiteral("李出纳("))) << main->StatusPanels[4]->text().toStdString();
    EXPECT_EQ(gDefaultCashierId, cashier);
    EXPECT_EQ(gDefaultAccountantId, wang);
    EXPECT_EQ(home(), page) << "the one home page";
    EXPECT_GT(page->PageBuilds(), builds) << "the home page is built again for her";
    EXPECT_EQ(countShownOnceItIs(QStringLiteral("生日提醒"), QStringLiteral("1")), QStringLiteral("1"))
        << "the birthdays of her own area";
    SaveShot(main.get(), QStringLiteral("session_change_operator_home"), ShotOf::Screen);

    TFrm_SS_SaleInfo1* f = openReceiptEntry();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Box_SKR->text(), QStringLiteral("李出纳"));
    EXPECT_EQ(f->Box_SKR->tag(), cashier);
    EXPECT_EQ(f->Box_KJ->text(), QStringLiteral("王会计"));
    EXPECT_EQ(f->Box_KJ->tag(), wang);
    SaveShot(main.get(), QStringLiteral("session_change_operator_entry"), ShotOf::Screen);
    const int saleId = saveReceipt(*f, kOwnerB);
    ASSERT_GT(saleId, 0);
    {
        HttpClient http;
        MemTable sale;
        GetPackData(sale, http, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("saleid,skrid,by_skr,kjid,by_kj"),
                    QStringLiteral("saleid asc"), 1, QStringLiteral("saleid=") + QString::number(saleId));
        ASSERT_EQ(sale.recordCount(), 1) << "read in her session";
        EXPECT_EQ(sale.field("skrid").asInteger(), cashier);
        EXPECT_EQ(sale.field("by_skr").asString(), "李出纳") << "the receipt counts for her";
        EXPECT_EQ(sale.field("kjid").asInteger(), wang);
        EXPECT_EQ(sale.field("by_kj").asString(), "王会计");
    }

    // 离开锁定 with F12, her password again: the same session goes on with what it had, though
    // a new read would now find no accountant and two birthdays in B区.
    ASSERT_EQ(server->exec("UPDATE aa_staff SET kj_flag=0 WHERE staffid=" + std::to_string(wang)), "");
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, departmentid, birthday, useflag) VALUES (" +
                           std::to_string(kLaterOwnerB) + ", '丙业主', 'B-102', " + std::to_string(kAreaB) + ", '" +
                           BirthdayIn(7) + "', 0)"),
              "");
    builds = page->PageBuilds();
    ASSERT_TRUE(throughLoginDialog(
        [&] {
            focusMainWindow();
            XKey(QStringLiteral("F12"));
        },
        [&](TFrm_Clt_LoginUser& dlg) {
            EXPECT_EQ(dlg.LoginMode, kLoginLock);
            EXPECT_EQ(logIn(dlg, kCashierPassword), QStringList());
        }));
    EXPECT_EQ(main->ReloadFlag, 1);
    EXPECT_EQ(gOperatorId, cashier);
    EXPECT_EQ(page->PageBuilds(), builds) << "the home page is kept";
    EXPECT_EQ(shownCount(QStringLiteral("生日提醒")), QStringLiteral("1"));
    EXPECT_EQ(gDefaultCashierId, cashier);
    EXPECT_EQ(gDefaultAccountantId, wang);
    closeReceiptEntry();
    f = openReceiptEntry();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Box_SKR->tag(), cashier);
    EXPECT_EQ(f->Box_KJ->tag(), wang);
    EXPECT_EQ(f->Box_KJ->text(), QStringLiteral("王会计"));
    SaveShot(main.get(), QStringLiteral("session_change_unlocked_entry"), ShotOf::Screen);
}

TEST_F(SessionChange, AnotherAccountSetsReceiptsAndHomePageAreItsOwn) {
    // The second account set: a copy of this one whose accountant is one of its own, with one
    // birthday to remind of.
    const int second = server->copyAccountSet("第二账套");
    ASSERT_GT(second, 0);
    constexpr int kOwnAccountant = 4711;
    for (const std::string& sql :
         {std::string("UPDATE aa_staff SET kj_flag=0"),
          "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, kj_flag) VALUES (" +
              std::to_string(kOwnAccountant) + ", '钱会计', 'QKJ', 'qkj01', 0, 0, 1)",
          "DELETE FROM aa_house WHERE houseid=" + std::to_string(kOwnerA)})
        ASSERT_EQ(server->execIn(second, sql), "") << sql;
    openAsAdministrator();
    if (HasFatalFailure()) return;
    TFrm_XT_Welcome* page = home();
    EXPECT_EQ(countShownOnceItIs(QStringLiteral("生日提醒"), QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(gDefaultAccountantId, zhang);
    const int builds = page->PageBuilds();

    // 更换账套: Enter on the question, then 第二账套 and the administrator picked by keys, his password.
    ASSERT_TRUE(throughLoginDialog(
        [&] {
            OnNextModal([](QWidget* m) {
                auto* box = qobject_cast<QMessageBox*>(m);
                EXPECT_NE(box, nullptr) << m->metaObject()->className();
                if (!box) return;
                EXPECT_EQ(box->text(), QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"));
                if (!WaitFor([box] { return QGuiApplication::focusWindow() == box->windowHandle(); }, 5000))
                    XClick(*box->button(QMessageBox::Yes));
                else
                    XKey(QStringLiteral("Return"));
            });
            clickMenuItem("B_S_ChangeAct");
        },
        [&](TFrm_Clt_LoginUser& dlg) {
            EXPECT_EQ(dlg.LoginMode, kLoginChangeAccountSet);
            pickInLoginDialog(dlg, dlg.Box_LoginAct, QString(), "accountname", QStringLiteral("第二账套"));
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_TRUE(XKey(QStringLiteral("Return")));
            EXPECT_TRUE(WaitFor([&] { return dlg.focusWidget() == dlg.Box_LoginUser; }));
            pickInLoginDialog(dlg, dlg.Box_LoginUser, QStringLiteral("admin"), "name", QStringLiteral("系统管理员"));
            if (!::testing::Test::HasFatalFailure()) {
                EXPECT_EQ(logIn(dlg, QString::fromLatin1(kAdminPassword)), QStringList());
            }
        }));
    ASSERT_EQ(gAccountId, second);
    EXPECT_EQ(main->StatusPanels[3]->text(), QStringLiteral("第二账套"));
    EXPECT_EQ(gDefaultAccountantId, kOwnAccountant);
    EXPECT_EQ(gDefaultAccountantName, QStringLiteral("钱会计"));
    EXPECT_GT(page->PageBuilds(), builds) << "the home page is built again for the account set";
    EXPECT_EQ(countShownOnceItIs(QStringLiteral("生日提醒"), QStringLiteral("1")), QStringLiteral("1"));

    TFrm_SS_SaleInfo1* f = openReceiptEntry();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Box_KJ->text(), QStringLiteral("钱会计"));
    EXPECT_EQ(f->Box_KJ->tag(), kOwnAccountant);
    SaveShot(main.get(), QStringLiteral("session_change_account_set_entry"), ShotOf::Screen);
}
