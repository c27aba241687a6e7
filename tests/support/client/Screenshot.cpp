/*
 * Grabs widgets into PNG files named by ShotFile, whose empty answer makes the entry points return
 * without a picture. Window, part and popup shots let the widget paint itself through grab(),
 * while a screen shot copies what the display really shows, after a pause. A popup is a window of
 * its own, so that shot is composed from two grabs.
 */
#include "tests/support/client/Screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace qv::test {

namespace {
// The file of a shot, its folder made; "" when no shots are asked for.
QString ShotFile(const QString& name) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return {};
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}
}  // namespace

void SaveShot(QWidget* w, const QString& name, ShotOf what) {
    if (!w || qEnvironmentVariableIsEmpty("QV_SCREENSHOT_DIR")) return;
    if (what == ShotOf::Screen && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    const QString file = ShotFile(name);
    if (what == ShotOf::Window) {
        w->grab().save(file);
        return;
    }
    QTest::qWait(1500);  // the web view paints on its own
    w->screen()->grabWindow(0).save(file);
}

void SaveShotOfPart(QWidget* w, const QRect& part, const QString& name) {
    const QString file = ShotFile(name);
    if (file.isEmpty() || !w) return;
    w->grab(part).save(file);
}

void SaveShotWithPopup(QWidget* window, QWidget* popup, const QString& name) {
    const QString file = ShotFile(name);
    if (file.isEmpty() || !window || !popup) return;
    // The popup may stick out of the window on any side, so the canvas is the union of both
    // rectangles and both pictures shift by its top left corner. With the popup at (-10, 20) that
    // corner is (-10, 0): the window is drawn at (10, 0) and the popup at (0, 20).
    const QPoint at = window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    const QRect all = QRect(QPoint(0, 0), window->size()).united(QRect(at, popup->size()));
    QPixmap pm(all.size());
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.drawPixmap(-all.topLeft(), window->grab());
    p.drawPixmap(at - all.topLeft(), popup->grab());
    p.end();
    pm.save(file);
}

}  // namespace qv::test
