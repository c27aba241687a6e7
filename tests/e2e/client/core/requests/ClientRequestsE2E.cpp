// The request layer and the standard jobs against the real application server.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "client/core/requests/BillRequests.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "tests/support/client/FakeServer.h"
#include "common/MemTable.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/client/core/jobs/TestWindows.h"
#include "client/core/text/TextUtils.h"
#include "client/core/jobs/WaitLoading1.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Sends generic inserts, updates, paged reads and deletes through one HttpClient and judges each
// by its returned message, empty on success, and by the rows read back into a MemTable. A second
// fixture adds the shared wait window, so that the save, load and delete jobs of test windows run
// over the same client and server. Reads also leave their counts in the globals gRowCount and
// gPageCount, so a test checks those before its next read. In both fixtures the teardown runs in
// the reverse order of the setup.
class RealServerTest : public test::LoggedInServerTest {
protected:
    void TearDown() override {
        // Our open connections first: the server waits for idle keep-alive connections when it stops.
        httpOwner.reset();
        // From here on http refers to a destroyed client, so nothing in this class may send a
        // request after the reset.
        LoggedInServerTest::TearDown();
    }

    // A new residential area through the generic insert; its key.
    int insertArea(const QString& name) {
        MemTable t;
        // The caller writes the outer quotes of each literal and QuoteSql doubles the inner ones;
        // the six values stand in the order of the six columns.
        const QString msg = InsertData(1, t, http, QStringLiteral("aa_department"),
                                       QStringLiteral("name,namecode,controller,billmark,remark,useflag"),
                                       u'\'' + QuoteSql(name) + QStringLiteral("','QY','','','',0"),
                                       QStringLiteral("name='") + QuoteSql(name) + u'\'', QStringLiteral("名称"),
                                       QStringLiteral("departmentid"), 0, 0, 0, QStringLiteral("aa_department"));
        EXPECT_EQ(msg, QString());
        // EXPECT_EQ does not end the helper, so a failed insert gets here too; 0 tells the caller
        // that no single row came back, and callers assert on it.
        return t.recordCount() == 1 ? static_cast<int>(t.field("departmentid").asInteger()) : 0;
    }

    // Must stay declared before http: members are initialized in declaration order, and the
    // reference is bound to what this pointer holds.
    std::unique_ptr<HttpClient> httpOwner = std::make_unique<HttpClient>();
    HttpClient& http = *httpOwner;
};

TEST_F(RealServerTest, GenericRequestsAndTheirReloads) {
    // The quote inside the name is deliberate: it breaks any statement that takes the text
    // unescaped. As a literal it becomes '东区''一期'.
    const QString name = QStringLiteral("东区'一期");
    MemTable dest;
    QString msg = InsertData(1, dest, http, QStringLiteral("aa_department"),
                             QStringLiteral("name,namecode,controller,billmark,remark,useflag"),
                             u'\'' + QuoteSql(name) + QStringLiteral("','DQYQ','张三','','',0"),
                             QStringLiteral("name='") + QuoteSql(name) + u'\'', QStringLiteral("名称"),
                             QStringLiteral("departmentid"), 0, 0, 0, QStringLiteral("aa_department"));
    ASSERT_EQ(msg, QString());
    ASSERT_TRUE(dest.isOpen());
    ASSERT_EQ(dest.recordCount(), 1);  // exactly the new row, read back by its key
    EXPECT_EQ(dest.field("name").asString(), "东区'一期");  // the doubled quote arrived as one quote
    EXPECT_EQ(dest.field("controller").asString(), "张三");
    const int key = static_cast<int>(dest.field("departmentid").asInteger());
    ASSERT_GT(key, 0);

    // The same name again: the server's own message, not the default text.
    MemTable dup;
    // The first condition on the name finds the row inserted above, so the server refuses; the
    // refusal must also leave dup unopened.
    msg = InsertData(1, dup, http, QStringLiteral("aa_department"), QStringLiteral("name,useflag"),
                     u'\'' + QuoteSql(name) + QStringLiteral("',0"), QStringLiteral("name='") + QuoteSql(name) + u'\'',
                     QStringLiteral("名称"), QStringLiteral("departmentid"), 0, 0, 0, QStringLiteral("aa_department"));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_NE(msg, QStringLiteral("保存失败！"));
    EXPECT_FALSE(dup.isOpen());

    // One condition serves the update, its reload, the delete and the last read, so all of them
    // speak of the same row.
    const QString cond = QStringLiteral("departmentid=") + QString::number(key);
    // This text goes into the SQL as it stands, with its quote already doubled by hand. The
    // condition departmentid<0 cannot match this row, whose key was asserted to be positive.
    msg = UpdateData(1, dest, http, QStringLiteral("aa_department"),
                     QStringLiteral("name='北区''二期',remark='备注'"), cond, QStringLiteral("departmentid<0"), cond,
                     QStringLiteral("aa_department"), QStringLiteral("departmentid"));
    ASSERT_EQ(msg, QString());
    ASSERT_EQ(dest.recordCount(), 1);
    EXPECT_EQ(dest.field("name").asString(), "北区'二期");
    EXPECT_EQ(dest.field("remark").asString(), "备注");

    // The alias a in the table argument is what lets the condition say a.name. The search text '二
    // is doubled to ''二, giving the pattern '%''二%', which finds 北区'二期.
    GetPackData(dest, http, 0, QStringLiteral("aa_department a"), QStringLiteral("*"), QStringLiteral("name asc"), 1,
                QStringLiteral("a.name like '%") + QuoteSql(QStringLiteral("'二")) + QStringLiteral("%'"));
    ASSERT_TRUE(dest.isOpen());
    EXPECT_EQ(dest.recordCount(), 1);
    EXPECT_EQ(gRowCount, 1);
    EXPECT_EQ(gPageCount, 1);

    EXPECT_EQ(DeleteData(http, QStringLiteral("aa_department"), cond), QString());

    // Nothing matches: an open table with the columns and no rows.
    GetPackData(dest, http, 0, QStringLiteral("aa_department"), QStringLiteral("*"),
                QStringLiteral("departmentid asc"), 1, cond);
    // An empty result and a refused read must stay distinguishable: the first leaves the table
    // open with its columns, the second leaves it closed.
    ASSERT_TRUE(dest.isOpen());
    EXPECT_EQ(dest.recordCount(), 0);
    EXPECT_TRUE(dest.hasField("name"));
    // A refused read: "datacontent" empty, the table stays closed.
    GetPackData(dest, http, 0, QStringLiteral("no_such_table"), QStringLiteral("*"), QString(), 1, QString());
    EXPECT_FALSE(dest.isOpen());
    EXPECT_EQ(gPageCount, 0);
}

TEST_F(RealServerTest, DeleteAgainstAClosedPortGivesTheDefaultText) {
    // The address is a global, so the existing client follows the change without being rebuilt.
    gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), ClosedPort());
    EXPECT_EQ(DeleteData(http, QStringLiteral("aa_department"), QStringLiteral("departmentid=1")),
              QStringLiteral("删除失败！"));
}

TEST_F(RealServerTest, EveryClientCarriesTheSessionAndLogoutEndsIt) {
    // The row has to exist, so that the delete after the logout has a real target and its message
    // can only come from the ended session.
    const int key = insertArea(QStringLiteral("会话小区"));
    ASSERT_GT(key, 0);
    MemTable t;
    HttpClient another;  // a client that never took part in the login
    GetPackData(t, another, 0, QStringLiteral("aa_department"), QStringLiteral("*"), QStringLiteral("name asc"), 1,
                QString());
    EXPECT_TRUE(t.isOpen());

    // The logout goes out through the second client, yet the first one is refused afterwards: both
    // share one session.
    SendLogout(another);
    GetPackData(t, http, 0, QStringLiteral("aa_department"), QStringLiteral("*"), QStringLiteral("name asc"), 1,
                QString());
    EXPECT_FALSE(t.isOpen());
    const QString refused = DeleteData(http, QStringLiteral("aa_department"),
                                       QStringLiteral("departmentid=") + QString::number(key));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_NE(refused, QStringLiteral("删除失败！"));  // the server's refusal, not a lost request
}

TEST_F(RealServerTest, BillStateOfAMissingReceiptIsRefusedByTheServer) {
    // The server's own message for a receipt that does not exist, not a lost
    // request's default text.
    for (int proflag = 0; proflag <= 4; ++proflag)
        EXPECT_EQ(YesNoDelBill(http, 0, proflag, proflag == 2 || proflag == 3 ? -100 : 0, 999999),
                  QStringLiteral("单据不存在或已被删除，请刷新后重试！"))
            << proflag;
}

class RealServerWindows : public RealServerTest {
protected:
    // The base comes first so the server and login are ready; the window is then published through
    // the global Frm_WaitLoading1.
    void SetUp() override {
        RealServerTest::SetUp();
        wait = new TFrm_WaitLoading1();
        Frm_WaitLoading1 = wait;
    }
    void TearDown() override {
        delete wait.data();
        RealServerTest::TearDown();
    }
    // A QPointer turns null when its window is destroyed, so the delete in TearDown does nothing
    // if the window has already gone.
    QPointer<TFrm_WaitLoading1> wait;
};

TEST_F(RealServerWindows, WindowLoadsSavesAndDeletesRows) {
    // Three tier schemes saved through an editor's save job.
    TestEditor editor;
    editor.show();
    for (const char* n : {"阶梯甲", "阶梯乙", "阶梯丙"}) {
        editor.edit->setText(QString::fromUtf8(n));
        const QString text = editor.edit->text();  // the job's input, copied on the main thread
        // The job gets its own copy of the text and does not touch the edit box, since widgets may
        // only be used on the main thread.
        editor.save = [this, text] {
            MemTable t;
            return InsertData(0, t, http, QStringLiteral("aa_step"), QStringLiteral("name,namecode,defaultflag,useflag"),
                              u'\'' + QuoteSql(text) + QStringLiteral("','JT',0,0"),
                              QStringLiteral("name='") + QuoteSql(text) + u'\'', QStringLiteral("名称"),
                              QStringLiteral("stepid"), 0, 0, 0, QString());
        };
        editor.StartSaveJob(SaveEnd::Next);
        // Each save must end before the next round replaces both the text and the save function of
        // the same editor.
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&editor) == 0; }));
    }
    EXPECT_EQ(editor.carried, 3);
    EXPECT_EQ(editor.prepared, 3);
    EXPECT_TRUE(NoModal());

    TestListWindow list;
    list.table = QStringLiteral("aa_step");
    list.key = QStringLiteral("stepid");
    list.show();
    list.StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&list) == 0; }));
    ASSERT_EQ(list.model->rowCount(), 3);
    EXPECT_EQ(list.grid->currentIndex().row(), 0);
    const int nameCol = list.FDM_Master.fieldIndex("name");
    // The steps below address schemes by row, so the order is pinned here: 阶梯乙 is row 1, between
    // the two that get used.
    ASSERT_EQ(list.FDM_Master.textAt(1, nameCol), "阶梯乙");

    // The first and the last scheme are used by charge items, so the server keeps them.
    for (int row : {0, 2}) {
        const QString step = QString::fromStdString(list.FDM_Master.textAt(row, list.FDM_Master.fieldIndex("stepid")));
        MemTable t;
        // Gives SF0 and SF2. The codes must differ because the duplicate condition is on
        // tablecode, while both items share one name.
        const QString code = QStringLiteral("SF%1").arg(row);
        ASSERT_EQ(InsertData(0, t, http, QStringLiteral("aa_chargeitem"),
                             QStringLiteral("name,price,chargeflag,cycleflag,stepid,useflag,tablecode"),
                             QStringLiteral("'水费',1.5,1,4,") + step + QStringLiteral(",0,'") + code + u'\'',
                             QStringLiteral("tablecode='") + code + u'\'', QStringLiteral("收费编号"),
                             QStringLiteral("chargeitemid"), 0, 1, 0, QString()),
                  QString());
    }

    list.selectRows({0, 1, 2});
    QString memo;
    // Registered before the delete job starts, because the report is modal and needs someone to
    // close it. If another dialog appears, memo stays empty and the comparison below fails.
    OnNextModal([&](QWidget* m) {
        if (auto* d = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)) {
            memo = d->Memo1->toPlainText();
            d->BitBtn3->click();
        }
    });
    list.StartDeleteJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&list) == 0; }));
    const QString refusal = QStringLiteral("该阶梯方案已被收费项目使用，不能删除！");
    // Rows are reported from the bottom up with numbers counted from 1: row 2 is refused as 3, row
    // 1 is deleted without a line, row 0 is refused as 1. Going upwards, a removed row never
    // shifts one still to be handled.
    EXPECT_EQ(memo, QStringLiteral("序号3：") + refusal + QStringLiteral("\n序号1：") + refusal + u'\n');
    ASSERT_EQ(list.model->rowCount(), 2);
    EXPECT_EQ(list.FDM_Master.textAt(0, nameCol), "阶梯甲");
    EXPECT_EQ(list.FDM_Master.textAt(1, nameCol), "阶梯丙");

    // The server agrees.
    list.StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&list) == 0; }));
    EXPECT_EQ(list.model->rowCount(), 2);
}

TEST_F(RealServerWindows, LoadFromAStoppedServerShowsTheWaitAndNoMessage) {
    TestListWindow w(2500);
    w.show();
    w.activateWindow();
    // The focus check at the end means something only if the window was active before the load.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    server->pause(true);
    QStringList times;
    QString text;
    QTimer probe;
    // The wait window is hidden again by the time the job has ended, so its labels are sampled
    // while it is visible.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (wait->isVisible()) {
            text = wait->LB_Content->text();
            times << wait->LB_Time->text();
        }
    });
    probe.start(50);
    w.StartLoadJob();
    // The result is kept instead of asserted at once: a failed assertion would leave the test with
    // the server still paused.
    const bool ended = WaitFor([&] { return RunningJobCount(&w) == 0; });
    probe.stop();
    server->pause(false);
    ASSERT_TRUE(ended);
    EXPECT_EQ(text, QStringLiteral("正在加载数据，请稍候......"));
    // Needs a count of at least one second: 用时1秒 matches, 用时0秒 does not, so the clock must have
    // been seen moving.
    const QRegularExpression seconds(QStringLiteral("^用时[1-9][0-9]*秒$"));
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](const QString& t) { return seconds.match(t).hasMatch(); }));
    // After the failed load the window must be usable again: no wait window, enabled, focus back
    // inside it and no dialog left open.
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.hasFocus() || w.isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(NoModal());
    EXPECT_EQ(w.model->rowCount(), 0);
}

}  // namespace
