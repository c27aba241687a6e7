/*
 * Encodes a QImage as a single-frame GIF in memory. The image is brought to RGB888, turned into
 * one palette index per pixel, exactly if it has at most 256 colours and by quantising otherwise,
 * and then written row by row through giflib into a QByteArray. On failure the result is empty and
 * the error text is set.
 */
#include "client/platform/report/GifWriter.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace qv::report {

namespace {

// The output callback for giflib: UserData is the array given to EGifOpen. Returning the full
// length reports the write as complete.
int WriteToArray(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<QByteArray*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A picture of few colours (the usual receipt) keeps them exactly; others are quantised.
bool ExactPalette(const QImage& rgb, std::vector<GifByteType>& indices, std::vector<GifColorType>& palette) {
    const int w = rgb.width(), h = rgb.height();
    std::vector<QRgb> colours;
    indices.resize(static_cast<size_t>(w) * h);
    QRgb lastColour = 0;
    int lastIndex = -1;
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one at a time because QImage pads them to four bytes, while the index
        // buffer has no gaps.
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = qRgb(line[3 * x], line[3 * x + 1], line[3 * x + 2]);
            int idx = -1;
            // Neighbouring pixels are often equal, so remembering the last colour spares most of
            // them the linear search.
            if (lastIndex >= 0 && c == lastColour) {
                idx = lastIndex;
            } else {
                for (size_t k = 0; k < colours.size(); ++k)
                    if (colours[k] == c) {
                        idx = static_cast<int>(k);
                        break;
                    }
                if (idx < 0) {
                    // A 257th colour does not fit a one-byte index. The half-filled indices do no
                    // harm, as QuantisedPalette overwrites them.
                    if (colours.size() == 256) return false;
                    colours.push_back(c);
                    idx = static_cast<int>(colours.size() - 1);
                }
                lastColour = c;
                lastIndex = idx;
            }
            indices[static_cast<size_t>(y) * w + x] = static_cast<GifByteType>(idx);
        }
    }
    // Unused entries are black; the map built later takes 256 colours, however few the picture
    // has.
    palette.assign(256, GifColorType{0, 0, 0});
    for (size_t k = 0; k < colours.size(); ++k)
        palette[k] = {static_cast<GifByteType>(qRed(colours[k])), static_cast<GifByteType>(qGreen(colours[k])),
                      static_cast<GifByteType>(qBlue(colours[k]))};
    return true;
}

bool QuantisedPalette(const QImage& rgb, std::vector<GifByteType>& indices, std::vector<GifColorType>& palette) {
    const int w = rgb.width(), h = rgb.height();
    const size_t n = static_cast<size_t>(w) * h;
    // GifQuantizeBuffer wants red, green and blue in separate arrays, so the interleaved pixels
    // are split first.
    std::vector<GifByteType> r(n), g(n), b(n);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            r[i] = line[3 * x];
            g[i] = line[3 * x + 1];
            b[i] = line[3 * x + 2];
        }
    }
    int size = 256;
    indices.resize(n);
    palette.assign(256, GifColorType{0, 0, 0});
    return GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                             indices.data(), palette.data()) == GIF_OK;
}

}  // namespace

QByteArray EncodeGif(const QImage& image, QString& error) {
    // GIF stores width and height in 16 bits, hence the limit of 65535.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535) {
        error = QStringLiteral("图像尺寸超出 GIF 的范围");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<GifByteType> indices;
    std::vector<GifColorType> palette;
    // The order matters: quantising, which may change colours, runs only if the exact palette
    // fails.
    if (!ExactPalette(rgb, indices, palette) && !QuantisedPalette(rgb, indices, palette)) {
        error = QStringLiteral("GIF 调色板无法生成");
        return {};
    }
    QByteArray out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteToArray, &err);
    if (!gif) {
        error = QStringLiteral("GIF 无法写入");
        return {};
    }
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    // Each step runs only if the one before succeeded, and ok then also stops the row loop. The
    // image has no palette of its own and uses the one of the screen.
    bool ok = map && EGifPutScreenDesc(gif, rgb.width(), rgb.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, rgb.width(), rgb.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rgb.height(); ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * rgb.width(), rgb.width()) == GIF_OK;
    // giflib keeps its own copy of the map, so ours is freed here on success and failure alike.
    if (map) GifFreeMapObject(map);
    // Closing is needed even after an error to release the encoder. It also writes the end of the
    // file, so a failure here makes the output unusable.
    if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
    if (!ok) {
        error = QStringLiteral("GIF 写入失败");
        return {};
    }
    return out;
}

}  // namespace qv::report
