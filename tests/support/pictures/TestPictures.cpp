/*
 * Builds picture files in memory as byte strings, partly by writing the format by hand and partly
 * through libvips and the server's own JPEG encoder. The hand-written formats share small helpers
 * that append numbers in the byte order the format wants: PutLe for BMP and EMF, PutU32 and Chunk
 * for PNG. The functions that go through libvips start it first and give an empty string when a
 * step fails. JpegSize goes the other way and reads a size back out of JPEG bytes.
 */
#include "tests/support/pictures/TestPictures.h"

#include <vips/vips.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/storage/attachments/Thumbnails.h"

namespace qv::test {

std::string MakeJpeg(int w, int h, uint32_t seed, int quality) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // The noise comes from unsigned arithmetic that wraps by definition, so the same size and seed
    // give the same pixels in every run.
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // Five bits less 16 give noise from -16 to 15. Red and green add it to their gradient
            // and are clamped, while blue swings around 128, from 64 to 188.
            const int n = static_cast<int>((s >> 24) & 31) - 16;
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / std::max(w - 1, 1) + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / std::max(h - 1, 1) + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(128 + n * 4, 0, 255));
        }
    return server::EncodeJpeg(w, h, px.data(), quality);
}

namespace {
void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (i * 8)) & 0xFF);
}
std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            // The gradient runs from 0 to 255: a width of 3 gives 0, 127, 255. The max() keeps a
            // picture one pixel wide from dividing by zero.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
            p[2] = 160;
        }
    return px;
}
// Highest byte first, as PNG wants it: 640 becomes 00 00 02 80. PutLe would write 80 02 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (i * 8)) & 0xFF);
}
// The length counts the data alone, but the checksum covers the type and the data, so body joins
// the two before crc32 runs.
void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}
}  // namespace

std::string MakePng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutU32(ihdr, static_cast<uint32_t>(w));
    PutU32(ihdr, static_cast<uint32_t>(h));
    // The explicit length matters: the text holds zero bytes, and without it the string would end
    // at the first one.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(out, "IHDR", ihdr);
    // Each PNG row starts with a filter byte, here 0 for no filter, so the pixels begin at index
    // 1.
    std::string row(1 + static_cast<size_t>(w) * 3, '\0');
    for (int x = 0; x < w; ++x) {
        row[1 + x * 3] = static_cast<char>(r);
        row[2 + x * 3] = static_cast<char>(g);
        row[3 + x * 3] = static_cast<char>(b);
    }
    z_stream z{};
    deflateInit(&z, 1);
    std::string idat;
    std::vector<unsigned char> buf(1 << 16);
    // The same row is fed h times, so only one row and the compressed data are in memory. The
    // extra round at y == h has no input and only finishes the stream.
    for (int y = 0; y <= h; ++y) {
        const bool last = y == h;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // A full output buffer may mean that more is pending, so the loop goes on until
            // deflate leaves room in it.
            idat.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Chunk(out, "IDAT", idat);
    Chunk(out, "IEND", "");
    return out;
}

std::string MakePicture(const char* extension, int w, int h) {
    const std::vector<uint8_t> px = Gradient(w, h);
    if (std::strcmp(extension, ".bmp") == 0) {
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and a
        // stride of 16.
        const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
        std::string out = "BM";
        PutLe(out, 54 + stride * h, 4);
        PutLe(out, 0, 4);
        // The pixels start after the 14 bytes of file header and the 40 bytes of picture header.
        PutLe(out, 54, 4);
        PutLe(out, 40, 4);
        PutLe(out, static_cast<uint32_t>(w), 4);
        PutLe(out, static_cast<uint32_t>(h), 4);
        PutLe(out, 1, 2);
        PutLe(out, 24, 2);
        for (int i = 0; i < 6; ++i) PutLe(out, 0, 4);
        for (int y = h - 1; y >= 0; --y) {  // bottom-up, BGR
            std::string row(stride, '\0');
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<char>(px[(static_cast<size_t>(y) * w + x) * 3 + 2 - c]);
            out += row;
        }
        return out;
    }
    if (!server::StartImaging()) return {};
    // libvips does not copy the pixels here, so px must live until the picture has been written.
    VipsImage* img = vips_image_new_from_memory(px.data(), px.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    if (!img) return {};
    void* buf = nullptr;
    size_t len = 0;
    const int failed = vips_image_write_to_buffer(img, extension, &buf, &len, nullptr);
    g_object_unref(img);
    if (failed) return {};
    std::string out(static_cast<const char*>(buf), len);
    g_free(buf);
    return out;
}

std::string WithOrientation(const std::string& jpeg, int orientation) {
    if (!server::StartImaging()) return {};
    VipsImage* in = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
    if (!in) return {};
    VipsImage* tagged = nullptr;
    std::string out;
    // The orientation is set on a copy, because libvips may share the loaded image with other
    // users. The pixels are not turned, but they are compressed anew, so the result differs from
    // the input in more than the tag.
    if (vips_copy(in, &tagged, nullptr) == 0) {
        vips_image_set_int(tagged, VIPS_META_ORIENTATION, orientation);
        void* buf = nullptr;
        size_t len = 0;
        if (vips_jpegsave_buffer(tagged, &buf, &len, nullptr) == 0) out.assign(static_cast<const char*>(buf), len);
        g_free(buf);
        g_object_unref(tagged);
    }
    g_object_unref(in);
    return out;
}

std::string MakeEmf(int w, int h) {
    std::string out;
    // The sizes written below must agree with the fields: the header record takes 88 bytes and the
    // end record 20, together the 108 given as the file's length. A field added or dropped changes
    // all of these.
    PutLe(out, 1, 4);   // EMR_HEADER
    PutLe(out, 88, 4);  // its size
    for (uint32_t v : {0u, 0u, static_cast<uint32_t>(w - 1), static_cast<uint32_t>(h - 1)}) PutLe(out, v, 4);  // bounds
    for (uint32_t v : {0u, 0u, static_cast<uint32_t>(w * 26), static_cast<uint32_t>(h * 26)}) PutLe(out, v, 4);  // frame, 0.01 mm
    PutLe(out, 0x464D4520, 4);  // " EMF"
    PutLe(out, 0x10000, 4);
    PutLe(out, 108, 4);  // bytes
    PutLe(out, 2, 4);    // records
    PutLe(out, 1, 2);    // handles
    PutLe(out, 0, 2);
    for (int i = 0; i < 3; ++i) PutLe(out, 0, 4);  // description, palette
    for (uint32_t v : {1024u, 768u, 320u, 240u}) PutLe(out, v, 4);  // device in pixels and millimetres
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) PutLe(out, v, 4);  // EMR_EOF
    return out;
}

bool JpegSize(const std::string& jpeg, int* w, int* h) {
    // Skips the two bytes of the start marker. The loop then goes from segment to segment, and w
    // and h stay untouched when it returns false.
    size_t i = 2;
    while (i + 9 < jpeg.size()) {
        if (static_cast<uint8_t>(jpeg[i]) != 0xFF) return false;
        const uint8_t marker = static_cast<uint8_t>(jpeg[i + 1]);
        const size_t len = (static_cast<uint8_t>(jpeg[i + 2]) << 8) | static_cast<uint8_t>(jpeg[i + 3]);
        // Frame headers lie in C0 to CF, except C4, C8 and CC, which mark other segments. After
        // the length and one byte of precision come the height and then the width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            *h = (static_cast<uint8_t>(jpeg[i + 5]) << 8) | static_cast<uint8_t>(jpeg[i + 6]);
            *w = (static_cast<uint8_t>(jpeg[i + 7]) << 8) | static_cast<uint8_t>(jpeg[i + 8]);
            return true;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        i += 2 + len;
    }
    return false;
}

}  // namespace qv::test
