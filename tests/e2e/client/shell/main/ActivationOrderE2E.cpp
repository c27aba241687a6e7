// The real main window with its home page against the real server, on a display with a window
// manager: a window opened from the home page gives the page back to the home page when it closes,
// though 收费项目 was opened after the home page and stands next to it in the page strip. Clicked
// and typed as a user does; a modal window's close makes the window manager activate the main
// window again, which the offscreen platform does not do.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QToolButton>
#include <QWebEngineView>

#include "client/core/jobs/Jobs.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kChargeItems = QStringLiteral("收费项目");

class ActivationOrder : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        main->setGeometry(0, 0, 1280, 800);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        ASSERT_TRUE(WaitFor([&] { return home() && main->cxPageControl1->count() == 1 && idle(); }, 60000));
    }
    bool idle() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (RunningJobCount(s->widget()) > 0) return false;
        return RunningJobCount(main.get()) == 0 && main->isEnabled() && NoModal();
    }
    TFrm_XT_Welcome* home() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFrm_XT_Welcome*>(s->widget())) return w;
        return nullptr;
    }
    QMdiSubWindow* frame(const QString& caption) const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (s->windowTitle() == caption) return s;
        return nullptr;
    }
    QString active() const {
        QMdiSubWindow* s = main->MdiArea->activeSubWindow();
        return s ? s->windowTitle() : QStringLiteral("(none)");
    }
    QString currentPage() const { return main->cxPageControl1->caption(main->cxPageControl1->currentIndex()); }
    QString topmost() const {
        const QList<QMdiSubWindow*> stack = main->MdiArea->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? QString() : stack.last()->windowTitle();
    }
    void clickRibbon(const char* component) {
        QToolButton* b = main->dxRibbon1->buttonFor(command(component));
        ASSERT_NE(b, nullptr) << component;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickPage(const QString& caption) {
        const int i = main->cxPageControl1->indexOf(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        QTest::mouseClick(main->cxPageControl1, Qt::LeftButton, {}, main->cxPageControl1->tabRect(i).center());
    }
    // The centre of the home page's link, in the view's coordinates, once the page shows it.
    QPoint homeLink(const QString& name) {
        QPoint at;
        bool read = false;
        const auto shown = [&] {
            read = false;
            home()->Page->runJavaScript(
                QStringLiteral("(() => { const a = document.querySelector('a[href=\"%1\"]');"
                               " if (!a) return []; const r = a.getBoundingClientRect();"
                               " return r.width > 0 ? [r.left + r.width / 2, r.top + r.height / 2] : []; })()")
                    .arg(name),
                [&](const QVariant& v) {
                    const QVariantList xy = v.toList();
                    if (xy.size() == 2) at = QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
                    read = true;
                });
            WaitFor([&] { return read; }, 5000);
            return !at.isNull();
        };
        EXPECT_TRUE(WaitFor(shown, 30000)) << "the home page shows its link " << name.toStdString();
        return at;
    }
    void clickHomeLink(const QString& name) {
        const QPoint at = homeLink(name);
        if (at.isNull()) return;
        QWidget* view = home()->CppWebBrowser1->focusProxy();
        ASSERT_NE(view, nullptr);
        QTest::mouseMove(view, at);
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
    }
};

}  // namespace

TEST_F(ActivationOrder, AWindowOpenedFromTheHomePageGivesThePageBackToItWhenItCloses) {
    const QString homePage = home()->windowTitle();
    clickRibbon("B_B_ChargeList");
    ASSERT_TRUE(WaitFor([&] { return frame(kChargeItems) && idle(); }, 60000));
    ASSERT_EQ(active(), kChargeItems);

    struct Case {
        const char* what;
        const char* link;
        // Closes what the link opened as a user does.
        std::function<void()> close;
    };
    const auto closeQuery = [&](const std::function<void(QMdiSubWindow*)>& how) {
        return [&, how] {
            // On a heavily loaded machine the page can take a click before it handles input.
            if (!WaitFor([&] { return frame(QStringLiteral("收据查询")) != nullptr; }, 15000))
                clickHomeLink(QStringLiteral("ShowForm_SJCX"));
            ASSERT_TRUE(WaitFor([&] { return frame(QStringLiteral("收据查询")) && idle(); }, 60000));
            QMdiSubWindow* query = frame(QStringLiteral("收据查询"));
            ASSERT_EQ(active(), QStringLiteral("收据查询"));
            ASSERT_EQ(currentPage(), QStringLiteral("收据查询"));
            SaveShot(main.get(), QStringLiteral("activation_order_query"), ShotOf::Screen);
            how(query);
            ASSERT_TRUE(WaitFor([&] { return !frame(QStringLiteral("收据查询")); }));
        };
    };
    const std::vector<Case> cases = {
        {"批量导入收据, a modal window, closed with 退出", "ShowForm_PLDRSJ",
         [&] {
             bool seen = false, closed = false;
             OnNextModal([&](QWidget* m) {
                 seen = true;
                 // Whatever was seen, the modal window goes: the run waits for it.
                 const auto gone = qScopeGuard([&] {
                     if (m->isVisible()) m->close();
                     closed = true;
                 });
                 auto* wizard = qobject_cast<TFrm_Clt_InputData1*>(m);
                 ASSERT_NE(wizard, nullptr) << m->metaObject()->className();
                 // A window opened by a real click takes the focus; the window manager may keep it
                 // from one opened by synthesised input, so the wizard asks for it as it opens.
                 const auto focused = [wizard] { return QGuiApplication::focusWindow() == wizard->windowHandle(); };
                 if (!WaitFor(focused, 2000)) wizard->activateWindow();
                 ASSERT_TRUE(WaitFor(focused));
                 EXPECT_EQ(wizard->windowTitle(), QStringLiteral("导入收据资料"));
                 SaveShot(main.get(), QStringLiteral("activation_order_wizard"), ShotOf::Screen);
                 QTest::mouseClick(wizard->BitBtn4, Qt::LeftButton);
                 EXPECT_FALSE(wizard->isVisible()) << "退出 closes the wizard";
             });
             if (!WaitFor([&] { return seen; }, 15000)) clickHomeLink(QStringLiteral("ShowForm_PLDRSJ"));
             ASSERT_TRUE(WaitFor([&] { return closed && NoModal(); }, 60000));
         }},
        {"收据查询, a child window, closed with its 退出", "ShowForm_SJCX", closeQuery([](QMdiSubWindow* query) {
             auto* quit = query->widget()->findChild<QToolButton*>(QStringLiteral("SpBtClose"));
             ASSERT_NE(quit, nullptr);
             QTest::mouseClick(quit, Qt::LeftButton);
         })},
        {"收据查询 closed with the page strip's close button", "ShowForm_SJCX", closeQuery([&](QMdiSubWindow*) {
             PageStrip* strip = main->cxPageControl1;
             QTest::mouseClick(strip, Qt::LeftButton, {}, strip->closeButtonRect(strip->currentIndex()).center());
         })},
        {"收据查询 closed with Esc", "ShowForm_SJCX", closeQuery([](QMdiSubWindow* query) {
             QWidget* focus = QApplication::focusWidget();
             ASSERT_TRUE(focus && query->isAncestorOf(focus));
             QTest::keyClick(focus, Qt::Key_Escape);
         })},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The home page's tab brings it up over 收费项目.
        clickPage(homePage);
        ASSERT_TRUE(WaitFor([&] { return active() == homePage && topmost() == homePage; }));
        clickHomeLink(QString::fromLatin1(c.link));
        c.close();
        ASSERT_TRUE(WaitFor([&] { return idle(); }));
        QTest::qWait(200);  // anything the close set going has come
        EXPECT_EQ(active(), homePage);
        EXPECT_EQ(currentPage(), homePage);
        EXPECT_EQ(topmost(), homePage);
        EXPECT_EQ(main->cxPageControl1->count(), 2) << "收费项目 stays open";
        SaveShot(main.get(), QStringLiteral("activation_order_%1").arg(++n), ShotOf::Screen);
    }
}
