/*
 * Supplies template pictures in two steps, raw bytes first and then a decoded image. Reading by
 * name checks the name as text, resolves links, compares the real folders and only then opens the
 * file. Decoding looks at the format and the dimensions before it reads any pixels. Failures come
 * back as a message in `error`, and the functions share nothing but the size limits.
 */
#include "client/platform/report/PictureSource.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace qv::report {

bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('.'))) return false;
    if (name.contains(QLatin1String(".."))) return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
    }
    // White space at either end is refused; inside, as in "logo 1.png", it may stay.
    return name.trimmed() == name;
}

bool ReadPrintFolderFile(const QString& printFolder, const QString& name, QByteArray& bytes, QString& error) {
    bytes.clear();
    if (!IsPlainFileName(name)) {
        error = QStringLiteral("图片名“%1”不是简单文件名：图片只能取自 Print 文件夹").arg(name);
        return false;
    }
    // The canonical path has links resolved and is empty for a missing path. The folder needs the
    // same treatment as the file, or a Print folder that is itself a link would never match.
    const QString folder = QFileInfo(printFolder).canonicalFilePath();
    const QFileInfo info(QDir(printFolder).filePath(name));
    const QString real = info.canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty() || !info.isFile()) {
        error = QStringLiteral("Print 文件夹中没有图片“%1”").arg(name);
        return false;
    }
    // A link may point anywhere; only what really lies in the folder is read.
    if (QFileInfo(real).absolutePath() != folder) {
        error = QStringLiteral("图片“%1”不在 Print 文件夹中").arg(name);
        return false;
    }
    if (info.size() > kMaxPictureBytes) {
        error = QStringLiteral("图片“%1”超过 %2 MB 的上限").arg(name).arg(kMaxPictureBytes / (1024 * 1024));
        return false;
    }
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("图片“%1”无法读取").arg(name);
        return false;
    }
    // One byte more than the limit is asked for, so a file that grew after the size check is still
    // noticed: 8388609 bytes read means too large.
    bytes = f.read(kMaxPictureBytes + 1);
    if (bytes.size() > kMaxPictureBytes) {
        bytes.clear();
        error = QStringLiteral("图片“%1”超过 %2 MB 的上限").arg(name).arg(kMaxPictureBytes / (1024 * 1024));
        return false;
    }
    return true;
}

QImage DecodePicture(const QByteArray& bytes, QString& error) {
    // No data is not a failure: the image is null but `error` stays as it was.
    if (bytes.isEmpty()) return QImage();
    if (bytes.size() > kMaxPictureBytes) {
        error = QStringLiteral("图片数据超过 %1 MB 的上限").arg(kMaxPictureBytes / (1024 * 1024));
        return QImage();
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "gif") {
        error = QStringLiteral("图片格式不受支持（只能是 PNG、JPEG、BMP、GIF）");
        return QImage();
    }
    const QSize size = reader.size();
    // The width is widened before multiplying, as 50000 x 50000 would overflow an int. 8000 x 5000
    // is exactly the limit and passes.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) {
        error = QStringLiteral("图片尺寸无效或过大");
        return QImage();
    }
    QImage img = reader.read();
    if (img.isNull()) error = QStringLiteral("图片数据无法解码");
    return img;
}

}  // namespace qv::report
