#pragma once
// The X server as the window tests read and drive it: whether a window manager runs on it, where
// it has a window (xwininfo), and the real pointer and keyboard through its XTest extension
// (xdotool), as the window manager and the program see a mouse and keys. Positions are the X
// server's own pixels.
#include <QGuiApplication>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <optional>

namespace qv::test {

// The X tools by their paths, found once: a case's stand-in desktop puts a folder of its own in
// place of the path.
inline QString XTool(const char* name) {
    static QMap<QString, QString> found;
    const QString n = QString::fromLatin1(name);
    if (!found.contains(n)) found.insert(n, QStandardPaths::findExecutable(n));
    return found.value(n);
}

inline bool UnderAWindowManager() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    QProcess x;
    x.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return x.waitForFinished(10000) && x.readAllStandardOutput().contains("window id");
}

// Where the X server has the window's top-left corner (its client area), as xwininfo reports it.
inline std::optional<QPoint> PlacedAt(const QWidget& w) {
    QProcess x;
    x.start(XTool("xwininfo"), {QStringLiteral("-id"), QString::number(w.winId())});
    if (!x.waitForFinished(10000)) return std::nullopt;
    const QString out = QString::fromUtf8(x.readAllStandardOutput());
    static const QRegularExpression ax(QStringLiteral(R"(Absolute upper-left X:\s+(-?\d+))"));
    static const QRegularExpression ay(QStringLiteral(R"(Absolute upper-left Y:\s+(-?\d+))"));
    const auto mx = ax.match(out), my = ay.match(out);
    if (!mx.hasMatch() || !my.hasMatch()) return std::nullopt;
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

// Where the X server has the window once the window manager has done placing it: the same in
// two readings a tenth of a second apart.
inline std::optional<QPoint> SettledAt(const QWidget& w) {
    std::optional<QPoint> last = PlacedAt(w);
    for (int i = 0; i < 50 && last; ++i) {
        QTest::qWait(100);
        const std::optional<QPoint> now = PlacedAt(w);
        if (now == last) return now;
        last = now;
    }
    return std::nullopt;
}

// Runs xdotool with these commands and waits for it. The program's event loop waits meanwhile:
// what xdotool does is all queued before the program reads the first of it, as on a loaded
// machine.
inline bool Xdotool(const QStringList& args) {
    QProcess x;
    x.start(XTool("xdotool"), args);
    return x.waitForFinished(20000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}

inline QStringList PointerTo(const QPoint& global) {
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y())};
}

inline bool MovePointerTo(const QPoint& global) { return Xdotool(PointerTo(global)); }
inline bool ClickAt(const QPoint& global) {
    return Xdotool(PointerTo(global) << QStringLiteral("click") << QStringLiteral("1"));
}

// The left button pressed at `from`, the pointer moved to `to` in two steps, and released there.
// The X server takes the steps in their order. A move with --sync to where the pointer already is
// waits 15 s for a movement: none of these waits.
inline bool DragWithPointer(const QPoint& from, const QPoint& to) {
    const auto to_ = [](const QPoint& p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    };
    const QPoint half = from + (to - from) / 2;
    return Xdotool(to_(from) << QStringLiteral("mousedown") << QStringLiteral("1") << to_(half) << to_(to)
                             << QStringLiteral("mouseup") << QStringLiteral("1"));
}

// A key of the keyboard (an X key name: "End", "Right", "ctrl+End"), to the window that has the input.
inline bool PressKey(const QString& key) { return Xdotool({QStringLiteral("key"), key}); }

}  // namespace qv::test
