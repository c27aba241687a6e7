// Pictures from outside are read without trusting them (truncated, lying about their size, no
// picture at all) and a picture written to a file either arrives whole or leaves the target as
// it was.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <zlib.h>

#include "client/platform/imaging/CameraSource.h"
#include "client/platform/imaging/PictureFiles.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// A small PNG whose header claims w × h pixels (its checksum fixed, so readers believe it).
QByteArray PngClaiming(int w, int h) {
    QByteArray png = Bytes(MakePng(8, 8));
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    // Signature (8), length (4), "IHDR" at 12, width at 16, height at 20, 13 bytes of data, CRC at 29.
    put(16, static_cast<uint32_t>(w));
    put(20, static_cast<uint32_t>(h));
    put(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    return png;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(DecodePicture, HostileBytesGiveNoPicture) {
    const QByteArray jpeg = Bytes(MakeJpeg(400, 300, 5));
    QByteArray random(20000, '\0');
    QRandomGenerator gen(7);
    for (char& c : random) c = static_cast<char>(gen.bounded(256));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"random bytes", random},
        {"a PNG claiming 100000 x 100000", PngClaiming(100000, 100000)},
        {"JPEG header only", jpeg.left(200)},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QImage image = DecodePicture(c.bytes, 4096);
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_LT(clock.elapsed(), 5000) << c.name << " (hang guard)";
    }
    // A JPEG cut in the middle is no crash either: whatever the reader makes of it, it stays in size.
    const QImage cut = DecodePicture(jpeg.left(jpeg.size() / 2), 4096);
    if (!cut.isNull()) {
        EXPECT_EQ(cut.size(), QSize(400, 300));
    }
}

TEST(DecodePicture, LargePicturesAreReadScaledAndNormalOnesAsTheyAre) {
    const QImage normal = DecodePicture(Bytes(MakeJpeg(640, 480, 2)), 4096);
    EXPECT_EQ(normal.size(), QSize(640, 480));
    const QImage wide = DecodePicture(Bytes(MakePng(6000, 1500)), 3000);
    EXPECT_EQ(wide.size(), QSize(3000, 750));
    // Over the limit of an attachment nothing is decoded.
    EXPECT_TRUE(DecodePicture(QByteArray(kMaxPictureBytes + 1, 'x'), 0).isNull());
}

TEST(DecodePicture, Base64LimitCountsTheLineBreaks) {
    // 51200 KB of data is 69 905 067 characters of Base64 plus 2 for every line of 76.
    const qint64 chars = (kMaxPictureBytes + 2) / 3 * 4;
    const qint64 withBreaks = chars + chars / 76 * 2;
    EXPECT_TRUE(Base64WithinPictureLimit(withBreaks));
    EXPECT_FALSE(Base64WithinPictureLimit(withBreaks + 78 * 10));
}

TEST(WritePictureFile, WritesTheFormatOfTheExtensionOrLeavesTheTargetAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);

    const QString png = dir.filePath(QStringLiteral("图.PNG"));
    ASSERT_TRUE(WritePictureFile(picture, png).ok());
    EXPECT_TRUE(ReadAll(png).startsWith("\x89PNG"));
    EXPECT_EQ(QImage(png).size(), QSize(64, 32));
    const QString jpg = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WritePictureFile(picture, jpg).ok());
    EXPECT_TRUE(ReadAll(jpg).startsWith("\xFF\xD8"));

    // An existing file under an unknown extension or a failed write keeps its bytes.
    const struct {
        const char* name;
        QString path;
    } refused[] = {
        {"unknown extension", dir.filePath(QStringLiteral("keep.xyz"))},
        {"no extension", dir.filePath(QStringLiteral("keep"))},
    };
    for (const auto& c : refused) {
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
        f.close();
        const Status s = WritePictureFile(picture, c.path);
        EXPECT_FALSE(s.ok()) << c.name;
        EXPECT_FALSE(s.message().empty()) << c.name;
        EXPECT_EQ(ReadAll(c.path), QByteArray("old bytes")) << c.name;
    }
    EXPECT_FALSE(WritePictureFile(QImage(), dir.filePath(QStringLiteral("null.png"))).ok());

    // A target that cannot be created (its folder is a file): a reason, and no file beside it.
    const QString notFolder = dir.filePath(QStringLiteral("plain"));
    QFile plain(notFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Status s = WritePictureFile(picture, notFolder + QStringLiteral("/x.png"));
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);  // 图.PNG, a.jpg, keep.xyz, keep, plain
}

TEST(CameraList, InstanceAmongCamerasOfTheSameName) {
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    const struct {
        CameraChoice choice;
        int expected;
    } cases[] = {
        {{0, 0}, 0}, {{0, 1}, 2}, {{2, 0}, 0}, {{2, 1}, 2}, {{1, 0}, 1}, {{1, 1}, -1}, {{0, 2}, -1}, {{3, 0}, -1}, {{-1, 0}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraListIndex(names, c.choice), c.expected) << c.choice.index << "/" << c.choice.instance;
    EXPECT_EQ(CameraInstanceOf(QStringLiteral(" 2 ")), 2);
    EXPECT_EQ(CameraInstanceOf(QStringLiteral("二")), 0);
    EXPECT_EQ(CameraInstanceOf(QStringLiteral("-1")), 0);
    EXPECT_EQ(FormatText({640, 480}), QStringLiteral("640x480"));
}
