#pragma once
// Keys and clicks as a person gives them: xdotool sends them through the X server's XTest
// extension to whichever window has the focus, as a keyboard and a mouse do; and what the
// screen shows, read back from the X server. Used on a display of the test's own
// (tests/support/run-on-display). While xdotool runs, the calling program's event loop waits:
// the events are queued and read afterwards, as on a loaded machine.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::test::xtest {

// Runs xdotool; its standard output, or nothing when it failed.
inline std::optional<QString> Xdotool(const QStringList& args) {
    static const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tool.isEmpty()) return std::nullopt;
    QProcess x;
    x.start(tool, args);
    if (!x.waitForFinished(30000) || x.exitStatus() != QProcess::NormalExit || x.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(x.readAllStandardOutput());
}

// Keys by their X names, one after the other ("Down", "ctrl+Return", "Tab").
inline bool Keys(const QStringList& names) {
    return Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names)
        .has_value();
}
inline bool Key(const QString& name) { return Keys({name}); }

// Text typed key by key (ASCII: the display's keyboard map has no other keys).
inline bool Type(const QString& text) {
    return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}).has_value();
}

// The pointer moved to the point of the screen and the left button clicked `count` times.
inline bool Click(const QPoint& global, int count = 1) {
    return Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")})
        .has_value();
}

// The visible windows whose name matches the pattern (an extended regular expression).
inline QStringList VisibleWindows(const QString& namePattern) {
    const std::optional<QString> out =
        Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern});
    return out ? out->split(u'\n', Qt::SkipEmptyParts) : QStringList{};
}

// Makes the window the active one, as a click on its title does, and waits until the window
// manager has done so.
inline bool Activate(const QString& windowId) {
    return Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId}).has_value();
}

// The whole screen as the X server holds it.
inline QImage Screen() {
    QProcess x;
    x.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!x.waitForFinished(30000)) return {};
    QImage image;
    image.loadFromData(x.readAllStandardOutput(), "PNG");
    return image;
}

// How many pixels of the screen are of exactly this colour.
inline int PixelsOf(const QImage& image, QRgb colour) {
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) n += (line[x] & 0xffffff) == (colour & 0xffffff);
    }
    return n;
}

}  // namespace qv::test::xtest
