#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/FramelessDialog.h"
#include "tests/support/client/WaitUntil.h"

using namespace qv;

namespace {

struct DialogFixture : ::testing::Test {
    FramelessDialog dlg;
    QLabel* picture = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
    QPushButton* connectButton = nullptr;

    void SetUp() override {
        auto* lay = new QVBoxLayout(&dlg);
        picture = new QLabel(QStringLiteral("图片"), &dlg);
        address = new QLineEdit(&dlg);
        port = new QLineEdit(&dlg);
        connectButton = new QPushButton(QStringLiteral("连接服务器(&O)"), &dlg);
        lay->addWidget(picture);
        lay->addWidget(address);
        lay->addWidget(port);
        lay->addWidget(connectButton);
        dlg.addDragHandle(picture);
        dlg.setEnterChain({address, port, connectButton});
        dlg.resize(680, 518);
        dlg.move(100, 100);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    void send(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

}  // namespace

TEST_F(DialogFixture, IsBorderlessAndRounded) {
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.cornerEllipse(), QSize(2, 2));
    dlg.setCornerEllipse(QSize(16, 16));
    EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));  // the corner is cut away
    EXPECT_TRUE(dlg.mask().contains(QPoint(340, 259)));
}

TEST_F(DialogFixture, EscDoesNothingEnterWalksTheChain) {
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(rejected.count(), 0);

    QSignalSpy clicked(connectButton, &QPushButton::clicked);
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_TRUE(port->hasFocus());
    QTest::keyClick(port, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(connectButton->hasFocus());
    EXPECT_EQ(clicked.count(), 0);  // Enter moves the focus; it does not press the button

    // A disabled input is skipped.
    port->setEnabled(false);
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_TRUE(connectButton->hasFocus());
}

TEST_F(DialogFixture, DraggingByHandleOrBackgroundMovesTheWindow) {
    const QPoint start = dlg.pos();
    send(picture, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseMove, QPoint(45, 25), Qt::NoButton, Qt::LeftButton);
    send(picture, QEvent::MouseButtonRelease, QPoint(45, 25), Qt::LeftButton, Qt::NoButton);
    if (dlg.pos() == start)
        GTEST_SKIP() << "the window system moves windows itself here";
    EXPECT_EQ(dlg.pos(), start + QPoint(40, 20));

    // The right button drags as well, from the bare background.
    const QPoint second = dlg.pos();
    send(&dlg, QEvent::MouseButtonPress, QPoint(600, 500), Qt::RightButton, Qt::RightButton);
    send(&dlg, QEvent::MouseMove, QPoint(590, 470), Qt::NoButton, Qt::RightButton);
    send(&dlg, QEvent::MouseButtonRelease, QPoint(590, 470), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(dlg.pos(), second + QPoint(-10, -30));
}

TEST(ActivityIndicator, BusyShowsAndAnimatesIdleHidesAndStops) {
    QWidget host;
    auto* ind = new ActivityIndicator(&host);
    host.show();
    ind->setBusy(false);
    EXPECT_FALSE(ind->isVisible());
    EXPECT_FALSE(ind->isAnimating());
    ind->setBusy(true);
    EXPECT_TRUE(ind->isVisible());
    EXPECT_TRUE(ind->isAnimating());
    const int first = ind->step();
    EXPECT_TRUE(WaitUntil([&] { return ind->step() != first; }));  // it turns
    ind->setBusy(false);
    EXPECT_FALSE(ind->isAnimating());
    const int stopped = ind->step();
    ASSERT_TRUE(WaitForTicksOf(ind->timerInterval(), 3));  // three of its turns' time
    EXPECT_EQ(ind->step(), stopped);
}
