#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/FramelessDialog.h"
#include "tests/client/platform/widgets/DialogFixture.h"
#include "tests/support/client/WaitUntil.h"

using namespace qv;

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
    EXPECT_EQ(dlg.pos(), start + QPoint(40, 20));
    // Released, the mouse takes the window no further.
    send(picture, QEvent::MouseMove, QPoint(95, 75), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(40, 20));

    // The right button drags as well, from the bare background (above the first input).
    const QPoint second = dlg.pos();
    send(&dlg, QEvent::MouseButtonPress, QPoint(600, 4), Qt::RightButton, Qt::RightButton);
    send(&dlg, QEvent::MouseMove, QPoint(590, -26), Qt::NoButton, Qt::RightButton);
    send(&dlg, QEvent::MouseButtonRelease, QPoint(590, -26), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(dlg.pos(), second + QPoint(-10, -30));
}

// A press on a control never drags, though the control stands on a handle and passes its press
// on to it (a disabled one does, as do labels whose links the mouse follows).
TEST_F(DialogFixture, APressOnAControlOnAHandleDoesNotDrag) {
    auto* panel = new QWidget(&dlg);
    panel->setGeometry(300, 10, 300, 200);
    dlg.addDragHandle(panel);
    auto* disabledInput = new QLineEdit(panel);
    disabledInput->setGeometry(10, 10, 100, 24);
    disabledInput->setEnabled(false);
    auto* disabledButton = new QPushButton(QStringLiteral("登陆(&O)"), panel);
    disabledButton->setGeometry(10, 50, 100, 30);
    disabledButton->setEnabled(false);
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.example.com\">官方网站</a>"), panel);
    link->setGeometry(10, 100, 100, 24);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    auto* plain = new QLabel(QStringLiteral("账   套："), panel);
    plain->setGeometry(10, 150, 100, 24);
    panel->show();
    struct Case {
        const char* what;
        QWidget* pressed;
        bool drags;
    } cases[] = {
        {"a disabled input", disabledInput, false},
        {"a disabled button", disabledButton, false},
        {"a link", link, false},
        {"a plain label on the handle", plain, true},
        {"the handle itself", panel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint start = dlg.pos();
        const QPoint at = c.pressed == panel ? QPoint(250, 180) : QPoint(5, 5);
        send(c.pressed, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(c.pressed, QEvent::MouseMove, at + QPoint(30, 15), Qt::NoButton, Qt::LeftButton);
        send(c.pressed, QEvent::MouseButtonRelease, at + QPoint(30, 15), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(dlg.pos(), c.drags ? start + QPoint(30, 15) : start);
    }
}

// A box opened over the window ends a drag under way, and so does a move whose button is no
// longer down; a press of the drag's button again, its release lost, begins the drag anew.
TEST_F(DialogFixture, ADragEndsWhenABoxOpensOrItsButtonIsUp) {
    const QPoint start = dlg.pos();
    send(picture, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseMove, QPoint(15, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(dlg.pos(), start + QPoint(10, 0));
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("无法打开网址"), QMessageBox::Ok,
                    &dlg);
    box.open();
    send(picture, QEvent::MouseMove, QPoint(95, 45), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(10, 0));
    box.close();

    // The left button went up unseen while the right one was pressed.
    const QPoint second = dlg.pos();
    send(picture, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    send(picture, QEvent::MouseMove, QPoint(5, 25), Qt::NoButton, Qt::RightButton);
    send(picture, QEvent::MouseMove, QPoint(5, 65), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(dlg.pos(), second);
    send(picture, QEvent::MouseButtonRelease, QPoint(5, 65), Qt::RightButton, Qt::NoButton);

    // A drag whose release was lost, and a new press elsewhere: it follows from the new press.
    send(picture, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseMove, QPoint(15, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(dlg.pos(), second + QPoint(10, 0));
    send(picture, QEvent::MouseButtonPress, QPoint(60, 40), Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseMove, QPoint(60, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dlg.pos(), second + QPoint(10, 10));
    send(picture, QEvent::MouseButtonRelease, QPoint(60, 50), Qt::LeftButton, Qt::NoButton);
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
