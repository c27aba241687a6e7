#pragma once
// Pictures of templates: embedded bytes, or a plain file name looked up in
// the program's "Print" folder only. A template that comes from the server
// must not make a workstation read any other file, so a name with a folder
// part, "..", a drive or a link leading out of the folder is refused.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv::report {

inline constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

// A file name without any folder part: no "/", "\", ":", "..", control
// characters, no leading dot; at most 255 characters.
bool IsPlainFileName(const QString& name);

// Reads `name` from `printFolder`. False with a Chinese reason when the name
// is not plain, the file is missing, outside the folder or too large.
bool ReadPrintFolderFile(const QString& printFolder, const QString& name, QByteArray& bytes, QString& error);

// Decodes PNG, JPEG, BMP or GIF bytes within the size limits; a null image
// with `error` set otherwise.
QImage DecodePicture(const QByteArray& bytes, QString& error);

}  // namespace qv::report
