#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "client/platform/widgets/PageStrip.h"
#include "tests/support/client/WaitUntil.h"

using qv::PageStrip;

namespace {

struct StripFixture : ::testing::Test {
    PageStrip strip;
    void SetUp() override {
        strip.resize(600, 20);
        strip.show();
    }
    void clickAt(const QPoint& p) { QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, p); }
};

}  // namespace

TEST_F(StripFixture, OnlyTheCurrentPageHasACloseButton) {
    strip.addPage(QStringLiteral("导航窗口"));
    strip.addPage(QStringLiteral("业主目录"));
    strip.addPage(QStringLiteral("收据查询"));
    ASSERT_EQ(strip.currentIndex(), 2);  // a new page becomes current
    for (int current : {2, 0, 1}) {
        strip.setCurrentIndex(current);
        for (int i = 0; i < strip.count(); ++i) {
            EXPECT_EQ(strip.hasCloseButton(i), i == current) << "page " << i << " current " << current;
            EXPECT_EQ(strip.closeButtonRect(i).isEmpty(), i != current);
        }
        EXPECT_TRUE(strip.tabRect(current).contains(strip.closeButtonRect(current)));
    }
}

TEST_F(StripFixture, ClickOnAnotherPageSelectsItWithoutClosing) {
    strip.addPage(QStringLiteral("导航窗口"));
    strip.addPage(QStringLiteral("业主目录"));
    int asked = 0;
    strip.setCloseHook([&](int) { ++asked; return true; });
    // Where page 0's close button would be if it were current.
    strip.setCurrentIndex(0);
    const QPoint spot = strip.closeButtonRect(0).center();
    strip.setCurrentIndex(1);
    clickAt(spot);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(strip.count(), 2);
    EXPECT_EQ(strip.currentIndex(), 0);
}

TEST_F(StripFixture, CloseHookVetoKeepsThePage) {
    strip.addPage(QStringLiteral("导航窗口"));
    strip.addPage(QStringLiteral("业主目录"));
    QList<int> asked;
    bool allow = false;
    strip.setCloseHook([&](int i) { asked << i; return allow; });
    QSignalSpy requested(&strip, &PageStrip::closeRequested);

    clickAt(strip.closeButtonRect(1).center());
    EXPECT_EQ(asked, QList<int>{1});
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(strip.count(), 2);
    EXPECT_EQ(strip.caption(1), QStringLiteral("业主目录"));

    allow = true;
    clickAt(strip.closeButtonRect(1).center());
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(strip.currentIndex(), 0);
    EXPECT_TRUE(strip.hasCloseButton(0));
}

TEST_F(StripFixture, SelectAndRemoveByCaptionTakeTheFirstMatch) {
    strip.addPage(QStringLiteral("甲"));
    strip.addPage(QStringLiteral("乙"));
    strip.addPage(QStringLiteral("乙"));
    strip.addPage(QStringLiteral("丙"));
    EXPECT_FALSE(strip.selectPage(QStringLiteral("丁")));
    EXPECT_FALSE(strip.removePage(QStringLiteral("丁")));
    EXPECT_EQ(strip.count(), 4);
    EXPECT_EQ(strip.currentIndex(), 3);

    EXPECT_TRUE(strip.selectPage(QStringLiteral("乙")));
    EXPECT_EQ(strip.currentIndex(), 1);
    strip.setCurrentIndex(3);
    EXPECT_TRUE(strip.removePage(QStringLiteral("乙")));
    ASSERT_EQ(strip.count(), 3);
    EXPECT_EQ(strip.caption(1), QStringLiteral("乙"));
    EXPECT_EQ(strip.currentIndex(), 2);  // 丙 stays current at its new index
    EXPECT_EQ(strip.caption(strip.currentIndex()), QStringLiteral("丙"));
}

TEST_F(StripFixture, RemovingTheCurrentPageMakesItsNeighbourCurrent) {
    strip.addPage(QStringLiteral("甲"));
    strip.addPage(QStringLiteral("乙"));
    strip.addPage(QStringLiteral("丙"));
    strip.setCurrentIndex(1);
    QSignalSpy changed(&strip, &PageStrip::currentChanged);
    strip.removePageAt(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(strip.caption(strip.currentIndex()), QStringLiteral("丙"));
    strip.removePageAt(1);  // the last page: the one before it takes over
    EXPECT_EQ(strip.caption(strip.currentIndex()), QStringLiteral("甲"));
    strip.removePageAt(0);
    EXPECT_EQ(strip.currentIndex(), -1);
}

namespace {
// A child area with its page strip below it, as in the main window.
struct AreaWithStrip {
    QWidget frame;
    QMdiArea* area = new QMdiArea(&frame);
    PageStrip* strip = new PageStrip(&frame);
    AreaWithStrip() {
        area->resize(600, 400);
        strip->setMdiArea(area);
        frame.resize(600, 430);
        frame.show();
    }
    // The window shown in a frame that goes when it closes, with its page.
    QMdiSubWindow* open(QWidget* w, const QString& caption) {
        w->setWindowTitle(caption);
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        strip->addPage(sub);
        return sub;
    }
};
}  // namespace

TEST(PageStripMdi, FollowsTheChildWindows) {
    AreaWithStrip mdi;
    QMdiArea* area = mdi.area;
    PageStrip* strip = mdi.strip;
    auto makeChild = [&](const QString& caption) { return mdi.open(new QWidget, caption); };
    QMdiSubWindow* a = makeChild(QStringLiteral("业主目录"));
    QMdiSubWindow* b = makeChild(QStringLiteral("收据查询"));
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->caption(0), QStringLiteral("业主目录"));

    // Activating a window selects its page.
    area->setActiveSubWindow(a);
    EXPECT_EQ(strip->currentIndex(), 0);

    // Selecting the page of a minimised window brings it back maximised.
    b->showMinimized();
    area->setActiveSubWindow(a);
    ASSERT_EQ(strip->currentIndex(), 0);
    strip->setCurrentIndex(1);
    EXPECT_TRUE(b->isMaximized());
    EXPECT_EQ(area->activeSubWindow(), b);

    // Closing a window drops its page; the close button closes the window when allowed.
    QPointer<QMdiSubWindow> guard(b);
    b->close();
    ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); }));
    ASSERT_EQ(strip->count(), 1);
    EXPECT_EQ(strip->caption(0), QStringLiteral("业主目录"));

    QPointer<QMdiSubWindow> guardA(a);
    strip->setCurrentIndex(0);
    strip->requestClose(0);
    ASSERT_TRUE(WaitUntil([&] { return guardA.isNull(); }));
    EXPECT_EQ(strip->count(), 0);
}

// A window opened over another gives the page back to it when it closes, neither to its neighbour
// in the strip nor to the next one opened: the order the windows were last active in.
TEST(PageStripMdi, TheWindowActiveBeforeAClosedOneGetsThePageBack) {
    // As the program's windows: their close removes their page before the frame goes.
    class RemovesItsPage : public QWidget {
    public:
        explicit RemovesItsPage(PageStrip* strip) : strip_(strip) {}

    protected:
        void closeEvent(QCloseEvent* e) override {
            QWidget::closeEvent(e);
            strip_->removePage(windowTitle());
        }

    private:
        PageStrip* strip_;
    };
    const std::vector<std::pair<const char*, bool>> closes = {{"its close removes its page first", true},
                                                              {"its page goes with its frame", false}};
    for (const auto& [what, removesPage] : closes) {
        SCOPED_TRACE(what);
        AreaWithStrip mdi;
        QMdiArea* area = mdi.area;
        PageStrip* strip = mdi.strip;
        auto open = [&](const QString& caption) {
            QMdiSubWindow* sub = mdi.open(removesPage ? new RemovesItsPage(strip) : new QWidget, caption);
            area->setActiveSubWindow(sub);
            return sub;
        };
        open(QStringLiteral("导航窗口"));
        QMdiSubWindow* items = open(QStringLiteral("收费项目"));
        open(QStringLiteral("业主目录"));
        strip->setCurrentIndex(1);  // the tab of 收费项目
        ASSERT_EQ(area->activeSubWindow(), items);
        QPointer<QMdiSubWindow> query = open(QStringLiteral("收据查询"));
        ASSERT_EQ(strip->currentIndex(), 3);

        query->close();
        ASSERT_TRUE(WaitUntil([&] { return query.isNull(); }));
        ASSERT_EQ(strip->count(), 3);
        EXPECT_EQ(area->activeSubWindow(), items);
        EXPECT_EQ(strip->caption(strip->currentIndex()), QStringLiteral("收费项目"));
    }
}

TEST(PageStripMdi, TheAreaGoingWithItsWindowsTakesTheirPagesWithoutBringingAnyUp) {
    // As when the main window closes: the child area and its windows are destroyed
    // before the strip.
    PageStrip strip;
    auto* area = new QMdiArea;
    strip.setMdiArea(area);
    area->resize(600, 400);
    area->show();
    for (const char* caption : {"导航窗口", "业主目录", "收据查询"}) {
        auto* w = new QWidget;
        w->setWindowTitle(QString::fromUtf8(caption));
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->show();
        strip.addPage(sub);
    }
    ASSERT_EQ(strip.count(), 3);
    strip.setCurrentIndex(0);
    QSignalSpy activated(area, &QMdiArea::subWindowActivated);
    delete area;
    EXPECT_EQ(strip.count(), 0);
    EXPECT_EQ(strip.currentIndex(), -1);
    EXPECT_EQ(activated.count(), 0) << "no window brought up from an area being destroyed";
}
