/*
 * Drives the real X pointer and keyboard by running xdotool, and reads window positions from
 * xwininfo's output. Each action is a separate process that is waited for, and its failure comes
 * back as false or an empty optional. Clicking a widget first waits for its window to stop moving,
 * then turns the widget's point into a screen position.
 */
#include "tests/support/client/XInput.h"

#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace qv::test {

namespace {
bool RunTool(const char* name, const QStringList& args) {
    QProcess x;
    x.start(XTool(name), args);
    // The wait does not run the program's event loop, so the input sent is handled only after this
    // returns. A tool that cannot start, crashes or exits non-zero gives false.
    return x.waitForFinished(20000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}
}  // namespace

QString XTool(const char* name) {
    static QMap<QString, QString> found;
    const QString n = QString::fromLatin1(name);
    // An empty result is kept too: a tool missing at the first lookup stays missing for the
    // process.
    if (!found.contains(n)) found.insert(n, QStandardPaths::findExecutable(n));
    return found.value(n);
}

bool UnderAWindowManager() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    QProcess x;
    x.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return x.waitForFinished(10000) && x.readAllStandardOutput().contains("window id");
}

std::optional<QPoint> XPlacedAt(const QWidget& w) {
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

std::optional<QPoint> XSettledAt(const QWidget& w) {
    std::optional<QPoint> last = XPlacedAt(w);
    for (int i = 0; i < 50 && last; ++i) {
        // Waiting with the event loop running lets the window handle its moves between readings. A
        // failed reading empties last and ends the loop early.
        QTest::qWait(100);
        const std::optional<QPoint> now = XPlacedAt(w);
        if (now == last) return now;
        last = now;
    }
    return std::nullopt;
}

bool XMovePointerTo(const QPoint& global) {
    return RunTool("xdotool", {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                               QString::number(global.y())});
}

bool XClickAt(const QPoint& global) {
    return RunTool("xdotool", {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                               QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool XClick(const QWidget& w, std::optional<QPoint> at) {
    const QWidget* window = w.window();
    const std::optional<QPoint> placed = XSettledAt(*window);
    if (!placed) return false;
    // With the window at (100, 50) and an 80x20 widget at (20, 30) inside it, the default centre
    // (39, 9) gives a click at (159, 89).
    return XClickAt(*placed + w.mapTo(window, at.value_or(w.rect().center())));
}

bool XType(const QString& text) {
    // At 40 ms a key, the 20 s limit in RunTool allows roughly 500 characters.
    return RunTool("xdotool", {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

bool XKey(const QString& keys) {
    return RunTool("xdotool", {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
}

}  // namespace qv::test
