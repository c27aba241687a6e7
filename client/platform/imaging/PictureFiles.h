#pragma once
// Pictures as the attachment windows read and write them: decoded defensively (a size limit,
// the reader's allocation limit, very large pictures read scaled), written in the format their
// file name asks for through a temporary file, so a failed write never damages the target.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "common/Status.h"

namespace qv {

// The largest file the client decodes: the upload limit of an attachment.
inline constexpr qint64 kMaxPictureBytes = 51200LL * 1024;
// What the image reader may allocate for one picture, in megabytes.
inline constexpr int kPictureAllocationMb = 256;

// Whether a Base64 text (lines of 76 characters and CR LF) stays within kMaxPictureBytes once
// decoded: larger contents are not decoded at all.
bool Base64WithinPictureLimit(qsizetype textLength);

// The picture in the bytes; a null image for bytes over the limit, bytes that are no picture
// and pictures the reader refuses. A picture wider or higher than maxSide is read scaled to fit
// maxSide × maxSide (0: never scaled, the allocation limit still holds).
QImage DecodePicture(const QByteArray& bytes, int maxSide = 0);

// The format a file name's extension names ("jpg" for "a.JPG"), when this program can write it;
// empty otherwise.
QByteArray WritableFormatOf(const QString& path);

// Encodes the picture in the format of the path's extension (or `format` when given) and writes
// it through a temporary file beside the target; a failed encoding or write leaves the target
// as it was and gives the reason.
Status WritePictureFile(const QImage& image, const QString& path, const QByteArray& format = {}, int quality = -1);

}  // namespace qv
