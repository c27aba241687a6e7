// The home page, its print-style synchronisation and the reminder lists
// against the real quorvel-server: the notices, balances and counts the
// server computes are the ones the page shows, each count is the number of
// rows its list shows, and a style uploaded from another workstation is
// taken over into this one's catalogue and "Print" folder.
//
// With QV_SCREENSHOT_DIR set (and a real display), the home page and a
// reminder list are also saved there as pictures.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <map>
#include <string>

#include "common/Base64.h"
#include "client/core/session/Clt_DM2.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "common/text/GbkText.h"
#include "tests/client/shell/home/HomeTestSupport.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/localdb/PrintCfg.h"
#include "tests/support/e2e/RealServer.h"
#include "client/core/requests/Requests.h"
#include "tests/support/client/Screenshot.h"
#include "client/core/text/TextUtils.h"
#include "tests/support/client/WindowWaits.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/home/XT_Welcome.h"

using namespace qv;

namespace {

// Gives today's local date moved by `offset` days as text for SQL, such as Day(-2) for the day
// before yesterday. The fixture's due dates are built from it, so the reminders stay inside their
// lead days whatever day the tests run.
QString Day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// Joins the base's logged-in server to the client globals and the data module which the home page
// and the lists work with. Each test first puts its rows or styles on the server, then shows the
// real windows and waits for their background jobs. Both halves matter: a window shown before the
// data is there has counted without it.
class HomeE2E : public test::LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function, so without this
        // check the code below would go on with no session.
        if (HasFatalFailure()) return;
        gRoleName = QStringLiteral("系统管理员权限");
        gRightDetail.clear();
        gDepartmentId = 0;
        gMainClientWidth = 1240;
        gMainClientHeight = 720;
        // TearDown deletes the module and sets the pointer to null, so each test gets a module of
        // its own here.
        if (!Clt_DM1) CreateDataModule();
        // The lead days the session load reads after login.
        MemTable settings;
        // The reminder counts depend on these lead days, so they have to be in the globals before
        // a test shows the page or a list. A value that is not a number becomes 0 through toInt.
        GetPackData(settings, *http, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"), QStringLiteral("cfgkey asc"),
                    1, QStringLiteral("typeflag=0"));
        ASSERT_TRUE(settings.isOpen());
        for (int r = 0; r < settings.recordCount(); ++r) {
            const std::string key = settings.textAt(r, settings.fieldIndex("cfgkey"));
            const int v = QString::fromStdString(settings.textAt(r, settings.fieldIndex("cfgvalues"))).toInt();
            if (key == "sfahead") gChargeAheadDays = v;
            if (key == "htahead") gContractAheadDays = v;
            if (key == "srahead") gBirthdayAheadDays = v;
        }
    }
    void TearDown() override {
        // Our open connections first: the server waits for idle keep-alive connections when it stops.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        http.reset();
        LoggedInServerTest::TearDown();
    }
    // Sends the insert through the client's own request and returns the key of the new row.
    // `values` is SQL text in the order of `fields`, so strings bring their own quotes. An empty
    // message means success. Unless exactly one row comes back the result is 0, which a caller can
    // tell from a real key.
    int Insert(const char* table, const char* key, const QString& fields, const QString& values) {
        MemTable t;
        const QString msg = InsertData(1, t, *http, QString::fromLatin1(table), fields, values, QString(), QString(),
                                       QString::fromLatin1(key), 0, 0, 0, QString::fromLatin1(table));
        EXPECT_EQ(msg, QString()) << table;
        return t.recordCount() == 1 ? static_cast<int>(t.field(key).asInteger()) : 0;
    }
    // An owner and his fixed charge item straight into the account set, under keys of
    // the test's choosing ("AA_EditMulit/" gives its own).
    void AddOwner(int id, const char* code, const char* name, const QString& birthday, const QString& contractEnd,
                  int chargeItem, const QString& itemEnd) {
        // An empty birthday goes in as an unquoted NULL; between quotes it would be a text instead
        // of a missing date.
        const std::string b = birthday.isEmpty() ? "NULL" : "'" + birthday.toStdString() + "'";
        // exec answers with an empty string on success. The assertion leaves only this helper, so
        // the calling test runs on after a failure and may report wrong counts as well.
        ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, phone, birthday, htenddate, useflag, "
                               "startdate) VALUES(" + std::to_string(id) + ", '" + name + "', '" + code +
                               "', '13800000000', " + b + ", '" + contractEnd.toStdString() + "', 0, '" +
                               Day(0).toStdString() + "')"),
                  "");
        // A `chargeItem` of 0 means an owner without a fixed charge item, and `itemEnd` is then
        // not used.
        if (chargeItem > 0) {
            ASSERT_EQ(server->exec("INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, enddate, qty, price) "
                                   "VALUES(" + std::to_string(id) + ", " + std::to_string(chargeItem) + ", '" +
                                   Day(-30).toStdString() + "', '" + itemEnd.toStdString() + "', 1, 2.5)"),
                      "");
        }
    }
    // Two owners with contracts, a birthday and a charge item due; two notices, one of them old.
    void Fixture() {
        // The server chooses this key, so it is kept to tie the first owner's charge to the item.
        const int item = Insert("aa_chargeitem", "chargeitemid",
                                QStringLiteral("name,namecode,tablecode,price,chargeflag,cycleflag,useflag"),
                                QStringLiteral("'物业管理费','WYGLF','WY01',2.5,0,2,0"));
        ASSERT_GT(item, 0);
        // mid(4) cuts the year off: "2023-05-13" leaves "-05-13", which makes the birthday
        // "1980-05-13", three days ahead in the calendar. 1980 is a leap year, so 29 February
        // gives a valid date too. The contract ends in five days and the charge item in two.
        AddOwner(901, "A-101", "王小明", QStringLiteral("1980") + Day(3).mid(4), Day(5), item, Day(2));
        // No birthday, no charge item and a contract that ended two days ago: this owner counts
        // among the contract and owner reminders but not among the birthdays or charges.
        AddOwner(902, "A-102", "李红", QString(), Day(-2), 0, QString());
        const QString notice = QStringLiteral("title,content,startdate,enddate,opdate,opid,viewcnt");
        // The angle brackets in the title let the test see whether the page escapes it. The first
        // arg call fills %1 and %2 together, and the second then fills %3, the lowest place left.
        Insert("oa_callboard", "callboardid", notice,
               QStringLiteral("'停水通知<今晚>','今晚停水','%1 00:00:00','%2 23:59:59','%1 08:30:00',%3,0")
                   .arg(Day(-1), Day(3))
                   .arg(gOperatorId));
        // Its display period ended ten days ago, so the page has to leave it out.
        Insert("oa_callboard", "callboardid", notice,
               QStringLiteral("'过期公告','旧','%1 00:00:00','%2 23:59:59','%1 08:30:00',%3,0")
                   .arg(Day(-20), Day(-10))
                   .arg(gOperatorId));
    }
    // A style uploaded from another workstation.
    QString Upload(const QString& file, const std::string& bytes) {
        // Returns the server's message, which is empty when the style was accepted. A missing
        // reply or a reply without a message gives 无回应 instead, so a failed request cannot pass
        // for success.
        RequestBody b = RequestBody::Envelope();
        b.add("stylename", QStringLiteral("两联收据"))
            .add("defaultname", QStringLiteral("收据"))
            .add("mydefinename", QStringLiteral("收款收据"))
            .add("printfile", file)
            .add("flag1", "0")
            .add("flag2", "0")
            .add("qty", "2")
            .add("curno", "1")
            .add("defaultstyle", "-1")
            .add("remark", QStringLiteral("两联"))
            .add("filedata", QString::fromStdString(Base64Encode(bytes)))
            .add("postop", QStringLiteral("系统管理员"));
        const auto r = PostRequest(*http, QStringLiteral("PR_File/"), b);
        return r ? ResultText(*r, "msg").value_or(QStringLiteral("无回应")) : QStringLiteral("无回应");
    }
    // The value the page shows after a caption: "收费提醒(2)" gives 2.
    static QString Shown(const QString& page, const QString& caption) {
        // The caption is escaped so that it is matched literally. When it is not on the page the
        // result is an empty string; callers must check that before toInt, which would turn it
        // into a believable 0.
        const QRegularExpression re(QRegularExpression::escape(caption) + QStringLiteral(R"re(<span class="\w+"><b>\(([^)]*)\))re"));
        return re.match(page).captured(1);
    }
    int ListRows(int kind) {
        TFrm_XT_WarnList list;
        list.WarnKind = kind;
        list.show();
        // No running job is also the state before the load begins, so the wait asks for a filled
        // WarnCondition as well. EXPECT is used because a fatal assertion cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(WaitFor([&] { return !list.WarnCondition.isEmpty() && RunningJobCount(&list) == 0; }, 30000));
        if (kind == 5) test::SaveShot(&list, QStringLiteral("warnlist-charges"), test::ShotOf::Screen);
        // A table that did not open gives -1, which no count on the page equals, so a failed load
        // is not taken for an empty list.
        const int rows = list.FDM_Master1.isOpen() ? list.FDM_Master1.recordCount() : -1;
        list.close();
        return rows;
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so the folder outlasts the
    // windows and connections a test uses.
    hometest::ProgramFolder folder;
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>();
};

TEST_F(HomeE2E, PageShowsTheServersNoticesAndCountsAndEachCountIsItsList) {
    Fixture();
    auto home = std::make_unique<TFrm_XT_Welcome>();
    QStringList ran;
    // Records the ribbon command a link leads to, so the click further down can be checked by
    // name.
    home->RunRibbonCommand = [&](const QString& c) { ran << c; };
    home->resize(1240, 720);
    home->show();
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 1 && RunningJobCount(home.get()) == 0; }, 30000))
        << "the page is built from the server's counts";
    const QString page = home->PageText;
    // The title must appear escaped in the HTML, with the publisher's name found from the stored
    // operator id and the time cut to minutes: 08:30:00 is shown as 08:30.
    EXPECT_TRUE(page.contains(QStringLiteral("1、停水通知&lt;今晚&gt;(系统管理员 发布于 %1 08:30)").arg(Day(-1))))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("过期公告")));
    EXPECT_EQ(Shown(page, QStringLiteral("需更新打印样式")), QStringLiteral("0"));
    // The numbers are the WarnKind values that choose the list. Each caption's count is compared
    // with the rows of a list loaded separately, and the fixed numbers below then rule out that
    // both are wrong in the same way.
    for (const auto& [caption, kind] : {std::pair{"收费提醒", 5}, {"合同提醒", 6}, {"生日提醒", 7}, {"业主提醒", 8}}) {
        SCOPED_TRACE(caption);
        const QString shown = Shown(page, QString::fromUtf8(caption));
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.toInt(), ListRows(kind)) << "the count and its list agree";
    }
    // Both contracts count: one ends in five days, the other ended two days ago. An expired
    // contract is still a reminder.
    EXPECT_EQ(Shown(page, QStringLiteral("合同提醒")), QStringLiteral("2"));
    EXPECT_EQ(Shown(page, QStringLiteral("生日提醒")), QStringLiteral("1"));
    EXPECT_EQ(Shown(page, QStringLiteral("收费提醒")), QStringLiteral("1"));
    EXPECT_EQ(Shown(page, QStringLiteral("业主提醒")), QStringLiteral("2")) << "neither owner was ever charged";
    EXPECT_EQ(Shown(page, QStringLiteral("当前欠款")), QStringLiteral("0"));
    // The page file is stored in GBK, so it is converted to UTF-8 before the comparison. A file
    // that cannot be opened gives no bytes and fails it.
    const QByteArray file = [&] {
        QFile f(home->PageFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(QString::fromStdString(GbkToUtf8(file.toStdString())), page);

    // In the web view (when it runs here): the page and a shortcut link.
    bool done = false;
    QString text;
    // runJavaScript hands over its result later from the event loop, so each try clears `done` and
    // waits for the callback. The outer WaitFor repeats this until the text is rendered.
    const auto readText = [&] {
        done = false;
        home->Page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"), [&](const QVariant& v) {
            text = v.toString();
            done = true;
        });
        WaitFor([&] { return done; }, 5000);
        return text.contains(QStringLiteral("系统提醒"));
    };
    // If the web view shows nothing within 20 seconds, these checks are skipped and the test does
    // not fail.
    if (WaitFor(readText, 20000)) {
        // innerText is the rendered text, so the title escaped in the HTML has its plain brackets
        // again here.
        EXPECT_TRUE(text.contains(QStringLiteral("停水通知<今晚>")));
        test::SaveShot(home.get(), QStringLiteral("home"), test::ShotOf::Screen);
        home->Page->runJavaScript(QStringLiteral("document.querySelector('a[href=\"ShowForm_SJCX\"]').click()"));
        EXPECT_TRUE(WaitFor([&] { return !ran.isEmpty(); }, 5000));
        EXPECT_EQ(ran, QStringList{QStringLiteral("dxBarLargeButton17")});
    }
}

// An operator without rights opens the owner and the charge reminders as before, with the same
// rows and what the lists show; the balances and an item's amount, which only the receipt and
// owner windows open, stay empty for him.
TEST_F(HomeE2E, AnOperatorWithoutRightsListsTheRemindersWithoutWhatHisRightsDoNotOpen) {
    Fixture();
    // The amount and the remark are filled in so that an empty value seen later by the clerk comes
    // from his rights and not from missing data.
    ASSERT_EQ(server->exec("UPDATE aa_housechargeitem SET amt = 7.5, remark = '按月' WHERE houseid = 901"), "");
    // 80 due and 30 received leave a balance of 50 for owner 901, and the bill date becomes his
    // latest charge date in the list.
    ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, billstate, ys_amt, ss_amt) "
                           "VALUES(5001, 'SK-5001', '2020-01-05', 901, 0, 80, 30)"),
              "");
    // The empty last list gives the clerk no rights at all.
    ASSERT_GT(server->addStaff({"clerk", "营业员", "", "Clerk-pw-1", {}}), 0);
    // The values of `column` in the list of `kind` by owner, as the grid's table holds them.
    const auto listed = [&](int kind, const char* column, const QString& shot) {
        TFrm_XT_WarnList list;
        list.WarnKind = kind;
        list.resize(1100, 400);
        list.show();
        EXPECT_TRUE(WaitFor([&] { return !list.WarnCondition.isEmpty() && RunningJobCount(&list) == 0; }, 30000));
        std::map<std::string, std::string> out;
        const MemTable& t = list.FDM_Master1;
        // A list that did not load gives an empty map, which matches none of the expected rows.
        if (!t.isOpen()) return out;
        const int key = t.fieldIndex("houseid"), f = t.fieldIndex(column);
        // Keeps a missing column apart from a NULL value, so a field the server dropped altogether
        // would not pass as one it left empty. The map holds one value for each owner, which fits
        // the fixture, where no owner has two rows in a list.
        for (int r = 0; r < t.recordCount(); ++r)
            out[t.textAt(r, key)] = f < 0 ? "NO COLUMN" : IsNull(t.valueAt(r, f)) ? "NULL" : t.textAt(r, f);
        if (!shot.isEmpty()) test::SaveShot(&list, shot);
        list.close();
        return out;
    };
    using Rows = std::map<std::string, std::string>;
    // The administrator's values come first, as a reference. Owner 902 has no bill and shows 0,
    // not NULL. The brackets around Rows keep the macro from splitting its arguments at the commas
    // in the braces.
    EXPECT_EQ(listed(8, "qkamt", QStringLiteral("warnlist-owners-admin")), (Rows{{"901", "50"}, {"902", "0"}}));
    EXPECT_EQ(listed(5, "amt", QStringLiteral("warnlist-charges-admin")), (Rows{{"901", "7.5"}}));

    // Replaces the administrator's session, so every list from here on is read with the clerk's
    // rights.
    ASSERT_EQ(server->loginAs(QStringLiteral("clerk"), QStringLiteral("Clerk-pw-1")), QString());
    // Owner 902 turns from 0 to NULL as well: the balance is withheld, not reported as zero.
    EXPECT_EQ(listed(8, "qkamt", QStringLiteral("warnlist-owners-norights")), (Rows{{"901", "NULL"}, {"902", "NULL"}}));
    EXPECT_EQ(listed(8, "newchargedate", QString()), (Rows{{"901", "2020-01-05"}, {"902", "NULL"}}));
    EXPECT_EQ(listed(8, "tablecode", QString()), (Rows{{"901", "A-101"}, {"902", "A-102"}}));
    EXPECT_EQ(listed(5, "amt", QStringLiteral("warnlist-charges-norights")), (Rows{{"901", "NULL"}}));
    // The remark is withheld together with the amount, while the price and the owner's name below
    // still come through.
    EXPECT_EQ(listed(5, "remark", QString()), (Rows{{"901", "NULL"}}));
    EXPECT_EQ(listed(5, "price", QString()), (Rows{{"901", "2.5"}}));
    EXPECT_EQ(listed(5, "by_housename", QString()), (Rows{{"901", "王小明"}}));
}

TEST_F(HomeE2E, UploadedStyleIsCountedAndTakenOver) {
    // The content is compared byte for byte at the end, so its line breaks and length must survive
    // Base64, the server and the local file unchanged.
    std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>";
    for (int i = 0; i < 200; ++i) bytes += "<Band n=\"" + std::to_string(i) + "\"/>";
    bytes += "</TfrxReport>\n";
    ASSERT_EQ(Upload(QStringLiteral("ss_receipt7.fr3"), bytes), QString());
    auto home = std::make_unique<TFrm_XT_Welcome>();
    QStringList asked, told;
    // Answers yes in place of a message box and keeps the question, so the test can check that it
    // was asked exactly once.
    home->AskQuestion = [&](const QString& q) {
        asked << q;
        return true;
    };
    home->Inform = [&](const QString& t) { told << t; };
    home->show();
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 1 && RunningJobCount(home.get()) == 0; }, 30000));
    EXPECT_EQ(home->StyleUpdateCount, 1);
    EXPECT_EQ(Shown(home->PageText, QStringLiteral("需更新打印样式")), QStringLiteral("1"));

    // Takes the same action as the page's link, without needing a rendered web view.
    home->RunLinkAction(HomeLinkActionOf(QStringLiteral("ShowForm_DYYS")));
    ASSERT_TRUE(WaitFor([&] { return home->SyncRuns() == 1; }, 30000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("是否确定同步打印样式？")});
    EXPECT_EQ(told, QStringList{QStringLiteral("同步成功！")});
    // The second build follows from the synchronisation itself; the test does not ask for a
    // reload. The count is back to 0 because the local copy is now as new as the server's.
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 2 && RunningJobCount(home.get()) == 0; }, 30000));
    EXPECT_EQ(Shown(home->PageText, QStringLiteral("需更新打印样式")), QStringLiteral("0"));

    LocalDbConnection conn(LocalDb::PrintCfg);
    ASSERT_TRUE(conn.open());
    std::optional<PrintCfgRow> row;
    // The return value only tells that the query worked. Whether a row was found shows in `row`,
    // hence the second assertion.
    ASSERT_TRUE(ReadPrintCfgByFile(conn, QStringLiteral("ss_receipt7.fr3"), row));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stylename, QStringLiteral("两联收据"));
    EXPECT_EQ(row->remark, QStringLiteral("两联"));
    // The style was uploaded with "-1" as its default flag, which has to arrive as true.
    EXPECT_TRUE(row->defaultStyle);
    EXPECT_EQ(row->postaccountid, gAccountId);
    // The stored upload time is what a later upload is compared with.
    ASSERT_TRUE(row->postdatetime);
    QFile t(folder.path(QStringLiteral("Print/ss_receipt7.fr3")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll().toStdString(), bytes);

    // A later upload of the same style is newer than this workstation's copy.
    QTest::qWait(1100);  // the upload time has whole seconds
    ASSERT_EQ(Upload(QStringLiteral("ss_receipt7.fr3"), "v2"), QString());
    // Only loads the page again and does not synchronise, so the new upload stays counted. This is
    // build 3, after the first load and the one following the synchronisation.
    home->StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 3 && RunningJobCount(home.get()) == 0; }, 30000));
    EXPECT_EQ(home->StyleUpdateCount, 1);
}

// A new installation's catalogue holds one default style of each type, never uploaded: the
// server's style of the same file name is offered and takes the row's place; nothing is added
// twice and the other default styles stay as they came.
TEST_F(HomeE2E, TheShippedDefaultStylesTakeOverTheServersStyleOfTheirName) {
    LocalDbConnection conn(LocalDb::PrintCfg);
    ASSERT_TRUE(conn.open());
    std::vector<PrintCfgRow> shipped;
    // The list as it was before the synchronisation. Its first row is the receipt style, whose
    // recId is compared at the end.
    ASSERT_TRUE(ReadPrintCfgPickList(conn, shipped));
    ASSERT_EQ(shipped.size(), 3u);
    ASSERT_EQ(Upload(QStringLiteral("ss_receipt1.fr3"), "<report version=\"1\" name=\"服务器的收据\"/>"), QString());
    auto home = std::make_unique<TFrm_XT_Welcome>();
    home->AskQuestion = [](const QString&) { return true; };
    home->Inform = [](const QString&) {};
    home->show();
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 1 && RunningJobCount(home.get()) == 0; }, 30000));
    EXPECT_EQ(home->StyleUpdateCount, 1);
    home->RunLinkAction(HomeLinkActionOf(QStringLiteral("ShowForm_DYYS")));
    ASSERT_TRUE(WaitFor([&] { return home->SyncRuns() == 1; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() == 2 && RunningJobCount(home.get()) == 0; }, 30000));
    // The row now carries the server's upload time, so the same style is not offered again.
    EXPECT_EQ(home->StyleUpdateCount, 0);

    std::vector<PrintCfgRow> after;
    ASSERT_TRUE(ReadPrintCfgPickList(conn, after));
    // Still three rows: the server's style went into the existing row and was not added beside it.
    ASSERT_EQ(after.size(), 3u);
    std::optional<PrintCfgRow> receipt;
    ASSERT_TRUE(ReadPrintCfgByFile(conn, QStringLiteral("ss_receipt1.fr3"), receipt));
    ASSERT_TRUE(receipt);
    // The same recId with the server's style name shows that the shipped row was updated in place.
    EXPECT_EQ(receipt->recId, shipped[0].recId);
    EXPECT_EQ(receipt->stylename, QStringLiteral("两联收据"));
    EXPECT_TRUE(receipt->postdatetime);
    QFile t(folder.path(QStringLiteral("Print/ss_receipt1.fr3")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_TRUE(t.readAll().contains("服务器的收据"));
    for (const char* file : {"ss_deposit_s1.fr3", "ss_deposit_t1.fr3"}) {
        std::optional<PrintCfgRow> row;
        ASSERT_TRUE(ReadPrintCfgByFile(conn, QString::fromLatin1(file), row));
        ASSERT_TRUE(row) << file;
        // No upload time means the synchronisation left these two rows alone, as the server has no
        // style under their file names.
        EXPECT_FALSE(row->postdatetime) << file;
    }
}

}  // namespace
