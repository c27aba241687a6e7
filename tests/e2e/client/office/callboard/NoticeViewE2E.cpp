// The read-only notice view against the real server: each opening counts,
// also for an operator without any right of the notice board, who can do
// nothing else to a notice; ids of no notice and texts that are no number.
#include <gtest/gtest.h>

#include <mutex>

#include "client/core/requests/Requests.h"
#include "client/office/callboard/Clt_CallboardQuery1.h"
#include "client/office/records/ContentView.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "tests/e2e/client/office/OfficeE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

class NoticeViewE2e : public OfficeE2e {
protected:
    int insertNotice(const std::string& title, const std::string& content, int viewcnt = 0) {
        return insertRow("INSERT INTO oa_callboard(title, content, opdate, opid, startdate, enddate, viewcnt) VALUES('" +
                         title + "', '" + content + "', '2021-06-20 09:05:41', 1, '2021-06-20', '2031-06-30', " +
                         std::to_string(viewcnt) + ")");
    }
    // Opens the view for the id text and waits for both of its jobs.
    static void openView(TFrm_Clt_CallboardQuery1& w, const QString& id) {
        w.NoticeIdText = id;
        w.show();
        ASSERT_TRUE(WaitFor([&] { return idle(&w) && !w.AID_Tree->isVisible(); }));
    }
};

TEST_F(NoticeViewE2e, EachOpeningCountsAlsoForAnOperatorWithoutTheBoardsRights) {
    // 32 characters as stored, the line break being two.
    const int id = insertNotice("停水通知", "今晚停水\r\n详见 https://example.cn/ting", 3);
    addOperator("wang", "王五", {"0100102"});
    loginAs("wang");
    const QString six(6, u' ');
    const QString author = QString::fromStdString(scalar("SELECT name FROM aa_staff WHERE staffid=1"));
    QStringList shownCounts;
    for (int opening = 0; opening < 2; ++opening) {
        TFrm_Clt_CallboardQuery1 w;
        openView(w, QString::number(id));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("公告信息"));
        EXPECT_GE(w.width(), 835);
        EXPECT_EQ(w.LB_Title->text(), QStringLiteral("停水通知"));
        const QString line = w.LB_Viewcnt->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("发布人：") + author + six + QStringLiteral("发布时间：2021-06-20 09:05") +
                                    six + QStringLiteral("阅读：")))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(six + QStringLiteral("字符数：32"))) << line.toStdString();
        shownCounts << line.section(QStringLiteral("阅读："), 1).section(u' ', 0, 0);
        EXPECT_EQ(w.cxRichEdit1->toPlainText(), QStringLiteral("今晚停水\n详见 https://example.cn/ting"));
        EXPECT_TRUE(w.cxRichEdit1->isReadOnly());
        EXPECT_EQ(w.cxRichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        if (opening == 0) SaveShot(&w, QStringLiteral("callboard_view"));
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid=" + std::to_string(id)), "5");
    // Each opening shows the count its read found, before or after its own increment.
    ASSERT_EQ(shownCounts.size(), 2);
    EXPECT_TRUE(shownCounts[0] == QStringLiteral("3") || shownCounts[0] == QStringLiteral("4")) << shownCounts[0].toStdString();
    EXPECT_TRUE(shownCounts[1] == QStringLiteral("4") || shownCounts[1] == QStringLiteral("5")) << shownCounts[1].toStdString();

    // That is all he can do to it.
    MemTable t;
    HttpClient http;
    const QString row = QStringLiteral("callboardid=") + QString::number(id);
    for (const QString& set : {QStringLiteral("viewcnt=100"), QStringLiteral("title='x'"), QStringLiteral("viewcnt=viewcnt+5")}) {
        SCOPED_TRACE(set.toStdString());
        EXPECT_NE(UpdateData(0, t, http, QStringLiteral("oa_callboard"), set, row, QStringLiteral("callboardid=0"), row,
                             QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid")),
                  QString());
    }
    EXPECT_EQ(scalar("SELECT title || '/' || viewcnt FROM oa_callboard WHERE callboardid=" + std::to_string(id)),
              "停水通知/5");
}

TEST_F(NoticeViewE2e, EmptyContentNoNoticeAndIdsThatAreNoNumber) {
    const int empty = insertNotice("空通知", "");
    {
        TFrm_Clt_CallboardQuery1 w;
        openView(w, QString::number(empty));
        EXPECT_EQ(w.LB_Title->text(), QStringLiteral("空通知"));
        EXPECT_TRUE(w.LB_Viewcnt->text().endsWith(QStringLiteral("      字符数：0"))) << w.LB_Viewcnt->text().toStdString();
    }
    const std::string countsBefore = scalar("SELECT group_concat(viewcnt) FROM oa_callboard");
    {
        TFrm_Clt_CallboardQuery1 w;
        openView(w, QStringLiteral("999999"));
        EXPECT_EQ(w.LB_Title->text(), QString());
        EXPECT_EQ(w.LB_Viewcnt->text(), QString());
        EXPECT_EQ(w.cxRichEdit1->toPlainText(), QString());
    }
    EXPECT_EQ(scalar("SELECT group_concat(viewcnt) FROM oa_callboard"), countsBefore) << "the counter changed nothing";

    // Texts that are no number: neither request is sent.
    std::mutex lock;
    QStringList sent;
    SetRequestFailHook([&](const QString& method, const Json&) {
        std::lock_guard<std::mutex> g(lock);
        sent << method;
        return false;
    });
    for (const QString& text : {QStringLiteral("12 or 1=1"), QStringLiteral(""), QStringLiteral("1;DELETE"),
                                QStringLiteral(" 1")}) {
        TFrm_Clt_CallboardQuery1 w;
        w.NoticeIdText = text;
        w.show();
        EXPECT_EQ(RunningJobCount(&w), 0) << "no job started for '" << text.toStdString() << "'";
        EXPECT_EQ(w.LB_Title->text(), QString());
        w.close();
    }
    // A whole number as the control case: the same hook sees both requests.
    {
        TFrm_Clt_CallboardQuery1 w;
        openView(w, QString::number(empty));
    }
    SetRequestFailHook({});
    std::lock_guard<std::mutex> g(lock);
    sent.sort();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("AA_GetPackData/"), QStringLiteral("AA_Update1/")}));
}

}  // namespace
