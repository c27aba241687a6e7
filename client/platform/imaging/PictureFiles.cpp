/*
 * Decodes pictures from bytes and encodes them into files, both through memory buffers. Reading
 * checks the byte count first, then the dimensions, and only then decodes the pixels. Writing
 * settles the format, encodes the whole picture in memory and hands over the finished bytes last,
 * so an encoding error is known before the target is involved.
 */
#include "client/platform/imaging/PictureFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv {

bool Base64WithinPictureLimit(qsizetype textLength) {
    // Every full line carries 76 characters of data and 2 of line break.
    const qint64 data = textLength - (textLength / 78) * 2;
    // The last group may carry up to two bytes of padding.
    return data / 4 * 3 <= kMaxPictureBytes + 2;
}

QImage DecodePicture(const QByteArray& bytes, int maxSide) {
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes) return {};
    // A static setting of Qt: it holds for every QImageReader in the process, not just this one.
    QImageReader::setAllocationLimit(kPictureAllocationMb);
    QByteArray data = bytes;  // the buffer needs a device of its own
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asked before decoding so the reader can scale while it reads: 4000x3000 with maxSide 1000
    // becomes 1000x750. If the format does not tell its size, the picture is read unscaled.
    const QSize size = reader.size();
    if (maxSide > 0 && size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

QByteArray WritableFormatOf(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty()) return {};
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

Status WritePictureFile(const QImage& image, const QString& path, const QByteArray& format, int quality) {
    if (image.isNull()) return Status::Error("没有可保存的图像。");
    const QByteArray fmt = format.isEmpty() ? WritableFormatOf(path) : format;
    if (fmt.isEmpty())
        return Status::Error("不支持的图像格式“" + QFileInfo(path).suffix().toStdString() + "”，请使用 .jpg、.png 或 .bmp 等扩展名。");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, fmt);
    // A negative quality keeps the writer's default.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return Status::Error("图像编码失败：" + writer.errorString().toStdString());
    return sheet::WriteFileAtomically(QFileInfo(path).absoluteFilePath().toStdString(), bytes.toStdString());
}

}  // namespace qv
