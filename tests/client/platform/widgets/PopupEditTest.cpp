/*
 * Drives PopupEdit, a read-only edit that borrows another widget and shows it in a drop-down
 * window. Two edits share one picker frame, so the frame's parent and top-level window tell who
 * holds it at a given moment. Keys and direct calls open and close the drop-down, and the tests
 * check that the frame returns to its hidden panel afterwards, which lets the other edit take it.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "client/platform/widgets/PopupEdit.h"

using qv::PopupEdit;

namespace {

// A host window the way the dialogs build one: two popup edits and a hidden
// panel holding the picker frame they share.
struct Host : ::testing::Test {
    // The other widgets are built beneath this one, so Qt's parent tree deletes them and the raw
    // pointers need no cleanup.
    QWidget window;
    QWidget* panel = nullptr;
    QWidget* frame = nullptr;
    QLineEdit* search = nullptr;
    PopupEdit* account = nullptr;
    PopupEdit* op = nullptr;

    void SetUp() override {
        auto* lay = new QVBoxLayout(&window);
        account = new PopupEdit(&window);
        op = new PopupEdit(&window);
        lay->addWidget(account);
        lay->addWidget(op);
        panel = new QWidget(&window);
        // With its parent hidden the frame cannot be visible, so a later isVisible() on it proves
        // that it was moved into a drop-down.
        panel->hide();
        frame = new QWidget(panel);
        frame->resize(300, 260);
        auto* fl = new QVBoxLayout(frame);
        search = new QLineEdit(frame);
        fl->addWidget(search);
        account->setPopupControl(frame);
        op->setPopupControl(frame);
        window.resize(320, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        account->setFocus();
    }
};

}  // namespace

TEST_F(Host, DownOpensTheDropDownWithTheFrame) {
    QSignalSpy init(account, &PopupEdit::initPopup);
    QSignalSpy opened(account, &PopupEdit::popupOpened);
    QTest::keyClick(account, Qt::Key_Down);
    ASSERT_EQ(init.count(), 1);
    ASSERT_TRUE(account->isPopupOpen());
    EXPECT_EQ(opened.count(), 1);
    // window() gives the topmost ancestor, so equality means the frame was really reparented, not
    // just shown.
    EXPECT_EQ(frame->window(), account->popupWindow());
    EXPECT_TRUE(frame->isVisible());
    // 300 is the frame's own width from SetUp; a narrower popup would cut it.
    EXPECT_GE(account->popupWindow()->width(), 300);
    // The popup hangs below the edit.
    EXPECT_GE(account->popupWindow()->geometry().top(), account->mapToGlobal(QPoint(0, account->height())).y() - 1);
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(Host, OtherKeysLeaveItShut) {
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_A, Qt::Key_Return}) {
        QTest::keyClick(account, k);
        EXPECT_FALSE(account->isPopupOpen()) << k;
    }
    // Down opens the popup only without Ctrl.
    QTest::keyClick(account, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_FALSE(account->isPopupOpen());
}

TEST_F(Host, EscClosesAndTheFrameGoesBackToItsPanel) {
    QSignalSpy closed(account, &PopupEdit::popupClosed);
    account->openPopup();
    ASSERT_TRUE(account->isPopupOpen());
    // The key goes to the field inside the frame, not to the edit, because that field has the
    // focus while the popup is open.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(account->isPopupOpen());
    EXPECT_EQ(closed.count(), 1);
    // Checked without running the event loop: the frame must be back by the time the popup has
    // closed.
    EXPECT_EQ(frame->parentWidget(), panel);

    // The second edit now shows the same frame in its own drop-down.
    QTest::keyClick(op, Qt::Key_F4);
    ASSERT_TRUE(op->isPopupOpen());
    EXPECT_EQ(frame->window(), op->popupWindow());
    op->closePopup();
    EXPECT_EQ(frame->parentWidget(), panel);
}

TEST_F(Host, InitPopupHandlerCanKeepItShut) {
    // As the operator box does before an account set is chosen.
    QObject::connect(op, &PopupEdit::initPopup, op, [this] {
        // The handler runs before the edit decides whether to open. With tag 0 it takes the
        // control away and nothing opens; after setChoice(..., 3) it puts the frame back and the
        // same key opens the popup.
        if (account->tag() <= 0)
            op->setPopupControl(nullptr);
        else
            op->setPopupControl(frame);
    });
    op->setFocus();
    QTest::keyClick(op, Qt::Key_Down);
    EXPECT_FALSE(op->isPopupOpen());
    account->setChoice(QStringLiteral("演示账套"), 3);
    QTest::keyClick(op, Qt::Key_Down);
    EXPECT_TRUE(op->isPopupOpen());
    op->closePopup();
}

TEST_F(Host, ChoiceIsReadOnlyTextPlusTag) {
    account->setPlaceholderText(QStringLiteral("请选择操作员"));
    account->setToolTip(QStringLiteral("下拉选择"));
    EXPECT_TRUE(account->isReadOnly());
    account->setChoice(QStringLiteral("张三"), 42);
    EXPECT_EQ(account->text(), QStringLiteral("张三"));
    EXPECT_EQ(account->tag(), 42);
    QTest::keyClicks(account, QStringLiteral("xyz"));
    EXPECT_EQ(account->text(), QStringLiteral("张三"));
    account->clearChoice();
    EXPECT_TRUE(account->text().isEmpty());
    EXPECT_EQ(account->tag(), 0);
    EXPECT_EQ(account->property("tag").toInt(), 0);
}

TEST_F(Host, DestroyingAnOpenEditHandsTheFrameBack) {
    account->openPopup();
    ASSERT_TRUE(account->isPopupOpen());
    delete account;
    // The deleted edit has already left the window's child list, so the window will not delete it
    // again; only this pointer needs resetting.
    account = nullptr;
    EXPECT_EQ(frame->parentWidget(), panel);
    QTest::keyClick(op, Qt::Key_Down);
    EXPECT_TRUE(op->isPopupOpen());
    op->closePopup();
}
