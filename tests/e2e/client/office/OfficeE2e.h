#pragma once
// What the office windows' tests against the real server share: operators
// with the rights of the notice board and the notebook, rows written straight
// into the account set, and waiting for a list or an editor to be ready.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/office/records/AuthoredEditor.h"
#include "client/office/records/AuthoredList.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

inline const char* kOfficePassword = "Office-pw-1";

class OfficeE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        gMainClientWidth = 1240;
        gMainClientHeight = 720;
    }
    // An operator (no administrator) with these rights; his staff id.
    int addOperator(const std::string& code, const std::string& name, std::vector<std::string> rights) {
        NewStaff s{code, name, "", kOfficePassword, std::move(rights), true, false, 0};
        const int id = server->addStaff(s);
        EXPECT_GT(id, 0);
        return id;
    }
    void loginAs(const std::string& code) {
        ASSERT_EQ(server->loginAs(QString::fromStdString(code), QString::fromLatin1(kOfficePassword)), QString());
    }
    // A row straight into the account set; its key.
    int insertRow(const std::string& sql) { return static_cast<int>(server->insert(sql)); }
    std::string scalar(const std::string& sql) { return server->scalar(sql); }

    // The list shown and its read done.
    static void openList(AuthoredList& list) {
        list.show();
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.isOpen() && idle(&list); }));
    }
    static bool idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }
    // The editor that opened, once its read has ended.
    template <class Editor>
    static Editor* readyEditor(QWidget* m) {
        auto* e = qobject_cast<Editor*>(m);
        EXPECT_NE(e, nullptr) << (m ? m->metaObject()->className() : "no window");
        if (!e) {
            if (m) m->close();
            return nullptr;
        }
        EXPECT_TRUE(WaitFor([&] { return idle(e); }));
        return e;
    }
    // The grid's view row that shows this title, -1 when none does.
    static int rowOfTitle(AuthoredList& list, const QString& title) {
        DataGrid* g = list.List->cxGrid1;
        const int col = g->columnOfField(QStringLiteral("title"));
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->cellText(r, col) == title) return r;
        return -1;
    }
    static QStringList titles(AuthoredList& list) {
        DataGrid* g = list.List->cxGrid1;
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->cellText(r, g->columnOfField(QStringLiteral("title")));
        return out;
    }
    // 删除 of the ticked rows, its question answered 是: the list of the rows it refused (closed).
    static QString deleteRefusals(AuthoredList& list) {
        QString memo;
        BoxAnswer question;
        question.expect(QMessageBox::Yes);
        OnNextModal([&](QWidget* m) {
            auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
            if (!info) return;
            memo = info->Memo1->toPlainText();
            QTest::mouseClick(info->BitBtn3, Qt::LeftButton);
        });
        QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !memo.isEmpty() && idle(&list); }));
        return memo;
    }
    // Each command refused with the text of its missing right (lines + "【" + operation + "】权限！"),
    // and nothing left open.
    struct RightCase {
        std::function<void()> command;
        QString operation;
    };
    static void expectRefusals(const QString& lines, const std::vector<RightCase>& cases) {
        for (const RightCase& c : cases) {
            SCOPED_TRACE(c.operation.toStdString());
            BoxAnswer box;
            box.expect();
            c.command();
            ASSERT_TRUE(WaitFor([&] { return box.seen; }));
            EXPECT_EQ(box.text, lines + QStringLiteral("【") + c.operation + QStringLiteral("】权限！"));
            EXPECT_TRUE(NoModal());
        }
    }
    static void doubleClickRow(DataGrid* g, int viewRow) {
        const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
        DoubleClickAt(g->view()->viewport(), r.center());
    }
    static void clickRow(DataGrid* g, int viewRow) {
        const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

}  // namespace qv::test
