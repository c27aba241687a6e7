// A borderless dialog dragged with the real mouse (xdotool, through the X server's XTest
// extension) under openbox on Xvfb, at a screen scale other than 1 (QT_SCALE_FACTOR, see
// CMakeLists.txt). Qt trusts the place a synthetic ConfigureNotify gives, as a window manager
// sends one; one naming a wrong place stands for the configure event Qt can read while the window
// manager is still placing the window. Wherever Qt thinks the dialog is, a drag moves it by the
// drag's distance from where the X server has it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tests/client/platform/widgets/DialogFixture.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"

using namespace qv::test;

namespace {

// Tells the window, as a window manager does, that it stands at `at` (the X server's pixels);
// the X server stays as it was.
bool ClaimPlace(const QWidget& w, const QPoint& at) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const auto id = static_cast<xcb_window_t>(w.winId());
    const QSize size = w.size() * w.devicePixelRatioF();
    xcb_configure_notify_event_t ev{};
    ev.response_type = XCB_CONFIGURE_NOTIFY;
    ev.event = id;
    ev.window = id;
    ev.above_sibling = XCB_NONE;
    ev.x = static_cast<int16_t>(at.x());
    ev.y = static_cast<int16_t>(at.y());
    ev.width = static_cast<uint16_t>(size.width());
    ev.height = static_cast<uint16_t>(size.height());
    // An event sent is always 32 bytes long.
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &ev, sizeof ev);
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, bytes.data());
    return xcb_flush(c) > 0;
}

struct DialogDrag : DialogFixture {
    void SetUp() override {
        if (!UnderAWindowManager()) GTEST_SKIP() << "needs an X display with a window manager (openbox on Xvfb)";
        for (const char* tool : {"xwininfo", "xdotool"}) ASSERT_FALSE(XTool(tool).isEmpty()) << tool << " (scripts/setup installs it)";
        show(QSize(300, 180), QPoint(100, 100));
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 30000));
    }
};

}  // namespace

TEST_F(DialogDrag, ADragMovesTheDialogByItsDistanceFromWhereTheXServerHasIt) {
    const qreal scale = dlg.devicePixelRatioF();
    ASSERT_GT(scale, 1.0) << "runs with QT_SCALE_FACTOR above 1";
    // A logical pixel is more than one of the X server's: Qt cannot stand a window on each of them.
    constexpr int kRounding = 1;
    // Multiples of 6 of the X server's pixels are whole logical pixels at 1.5 and at 2.
    const QPoint drag(60, 24);
    const struct Case {
        const char* what;
        std::optional<QPoint> claimed;
    } cases[] = {
        {"Qt knows where the dialog is", std::nullopt},
        {"Qt keeps the screen's corner", QPoint(0, 0)},
        {"Qt keeps another place", QPoint(504, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QPoint> before = XSettledAt(dlg);
        ASSERT_TRUE(before.has_value());
        if (c.claimed) {
            ASSERT_TRUE(ClaimPlace(dlg, *c.claimed));
            const QPoint stale = *c.claimed * (1.0 / scale);
            ASSERT_TRUE(WaitFor([&] { return dlg.geometry().topLeft() == stale; }))
                << "Qt took no place from the event: it has " << dlg.x() << "," << dlg.y();
            ASSERT_EQ(XPlacedAt(dlg), before) << "the event moved the window itself";
        }
        // On the picture, which drags the dialog.
        QPoint from = *before + picture->mapTo(&dlg, picture->rect().center()) * scale;
        from = from / 6 * 6;
        ASSERT_TRUE(XDrag(from, from + drag));
        ASSERT_TRUE(WaitFor([&] { return XPlacedAt(dlg) != before; })) << "the drag did not move the dialog";
        const std::optional<QPoint> after = XSettledAt(dlg);
        ASSERT_TRUE(after.has_value());
        const QPoint off = *after - (*before + drag);
        EXPECT_LE(std::max(std::abs(off.x()), std::abs(off.y())), kRounding)
            << "standing at " << before->x() << "," << before->y() << ", the dialog went to " << after->x() << ","
            << after->y() << " on a drag of " << drag.x() << "," << drag.y();
    }
    SaveShot(&dlg, QStringLiteral("frameless_dialog_dragged_at_scale_%1").arg(scale), ShotOf::Screen);
}
