#pragma once
// GIF files through giflib (Qt reads GIF but cannot write it): the picture is
// reduced to a 256-colour palette and written as one frame.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv::report {

// The GIF bytes of the image; empty with `error` set when giflib fails.
QByteArray EncodeGif(const QImage& image, QString& error);

}  // namespace qv::report
