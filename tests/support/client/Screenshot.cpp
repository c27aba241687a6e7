#include "tests/support/client/Screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace qv::test {

void SaveShot(QWidget* w, const QString& name, ShotOf what) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w) return;
    if (what == ShotOf::Screen && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (what == ShotOf::Window) {
        w->grab().save(file);
        return;
    }
    QTest::qWait(1500);  // the web view paints on its own
    w->screen()->grabWindow(0).save(file);
}

}  // namespace qv::test
