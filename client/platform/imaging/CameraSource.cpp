/*
 * Finds the chosen camera in the list of names and converts between text and numbers.
 */
#include "client/platform/imaging/CameraSource.h"

namespace qv {

int CameraListIndex(const QStringList& names, const CameraChoice& camera) {
    if (camera.index < 0 || camera.index >= names.size() || camera.instance < 0) return -1;
    const QString& name = names.at(camera.index);
    // Counts equal names from the front: with names A, B, A, index 0 and instance 1 give 2, and
    // instance 2 gives -1.
    int seen = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i) != name) continue;
        if (seen == camera.instance) return i;
        ++seen;
    }
    return -1;
}

int CameraInstanceOf(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

QString FormatText(QSize size) { return QString::number(size.width()) + u'x' + QString::number(size.height()); }

}  // namespace qv
