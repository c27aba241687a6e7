#pragma once
// What the tests of the message query and the system log against the real
// server share: messages queued through the server's queue, the windows
// opened and waited for, clicks on the tree, the keys the grid shows, and the
// delete run with its question and failure list.
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/DateTreeQueryWindow.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "common/protocol/Methods.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

struct QueuedSms {
    int64_t referId = 0;
    std::string mobile, linkman, content;
};

class QueryE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        gMainClientWidth = 1240;
        gMainClientHeight = 720;
    }
    void TearDown() override {
        window.reset();
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }

    // "AA_OA_Mysms/" as the composer sends it; the server's "msg".
    QString queue(int referType, const std::vector<QueuedSms>& messages) {
        RequestBody body;
        for (size_t k = 0; k < messages.size(); ++k) {
            const QueuedSms& m = messages[k];
            body.json()["snddata" + std::to_string(k)] = Json::array({Json(m.referId), Json(m.mobile), Json(m.linkman), Json(m.content)});
        }
        body.add("loginflag", "0").add("accountid", gAccountId).add("opid", gOperatorId).add("sndflag", "0");
        body.add("sndtbid", "0").add("sndcnt", static_cast<int>(messages.size())).add("billtype", "0");
        body.add("referbilltype", referType);
        HttpClient http;
        return MessageOr(PostRequest(http, MethodPath(method::kQueueSms), body), QStringLiteral("no reply"));
    }
    // "yyyy-mm-dd hh:mm:ss" of a day at noon.
    static std::string Noon(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 12:00:00"; }

    template <class W>
    W* open() {
        auto* w = new W();
        window.reset(w);
        w->show();
        EXPECT_TRUE(WaitFor([&] { return w->FDM_Master1.isOpen() && idle(); }, 30000));
        return w;
    }
    bool idle() { return window->isEnabled() && RunningJobCount(window.get()) == 0; }
    void clickNode(const QString& caption) {
        QTreeWidgetItem* node = window->NodeOf(caption);
        ASSERT_NE(node, nullptr) << caption.toStdString();
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {},
                          window->TreeView1->visualItemRect(node).center());
        ASSERT_TRUE(WaitFor([&] { return idle(); }, 30000));
    }
    void click(QWidget* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return idle(); }, 30000));
    }
    // Types the keyword as a user does and presses Enter.
    void search(const QString& keyword) {
        window->Edit1->clear();
        window->Edit1->setFocus();
        TypeText(window->Edit1, keyword);
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return idle(); }, 30000));
    }
    // The keys of the rows in the grid's order.
    std::string keys() {
        const QString field = window->spec().keyField;
        MemTable& t = window->FDM_Master1;
        const int col = t.fieldIndex(field.toStdString());
        std::string out;
        for (int r = 0; r < window->cxGrid1->rowCount(); ++r)
            out += (out.empty() ? "" : ",") + t.textAt(window->cxGrid1->sourceRow(r), col);
        return out;
    }
    int viewRowOfKey(int64_t key) {
        MemTable& t = window->FDM_Master1;
        const int col = t.fieldIndex(window->spec().keyField.toStdString());
        for (int r = 0; r < window->cxGrid1->rowCount(); ++r)
            if (t.textAt(window->cxGrid1->sourceRow(r), col) == std::to_string(key)) return r;
        return -1;
    }
    QString panel(int i) { return window->StatusPanels[i]->text(); }
    // 删除 with Yes to the question; the failure list shown ("" for none), or "NO QUESTION".
    QString deleteTicked(const QString& shotName = QString()) {
        BoxAnswer question;
        question.expect(QMessageBox::Yes);
        QTest::mouseClick(window->SpBtDel, Qt::LeftButton);
        if (!question.seen) return QStringLiteral("NO QUESTION");
        EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
        QString failures;
        bool listed = false;
        // Watches for the failure list until the run is over (a run without failures shows none).
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            if (auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)) {
                listed = true;
                failures = info->Memo1->toPlainText();
                if (!shotName.isEmpty()) SaveShot(info, shotName);
            }
            m->close();
        });
        watch.start();
        // The failure list is the job's last step: the job ends when it has been closed.
        EXPECT_TRUE(WaitFor([&] { return RunningJobCount(window.get()) == 0 && NoModal() && idle(); }, 60000));
        return failures;
    }

    std::unique_ptr<DateTreeQueryWindow> window;
};

}  // namespace qv::test
