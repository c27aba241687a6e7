#include "server/storage/attachments/Thumbnails.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace qv::server {

namespace {

using Clock = std::chrono::steady_clock;

struct Rgb {
    int w = 0, h = 0;
    int sourceW = 0, sourceH = 0;  // the picture's own size
    std::vector<uint8_t> px;  // w * h * 3
};

// Averages source rows into a picture of tw × th while they arrive, so a large picture is never
// held whole.
class BoxScaler {
public:
    BoxScaler(int sw, int sh, int tw, int th) : sw_(sw), sh_(sh), acc_(static_cast<size_t>(tw) * 3), colCount_(tw) {
        out_.w = tw;
        out_.h = th;
        out_.px.assign(static_cast<size_t>(tw) * th * 3, 0);
        for (int x = 0; x < sw; ++x) ++colCount_[static_cast<size_t>(x) * tw / sw];
    }
    void addRow(const uint8_t* rgb) {
        const int ty = static_cast<int>(static_cast<int64_t>(y_) * out_.h / sh_);
        if (ty != row_) flush(), row_ = ty;
        for (int x = 0; x < sw_; ++x) {
            const size_t tx = static_cast<size_t>(x) * out_.w / sw_;
            for (int c = 0; c < 3; ++c) acc_[tx * 3 + c] += rgb[x * 3 + c];
        }
        ++rows_;
        ++y_;
    }
    Rgb finish() {
        flush();
        return std::move(out_);
    }

private:
    void flush() {
        if (row_ < 0 || rows_ == 0) return;
        uint8_t* dst = out_.px.data() + static_cast<size_t>(row_) * out_.w * 3;
        for (int tx = 0; tx < out_.w; ++tx) {
            const uint64_t n = static_cast<uint64_t>(colCount_[tx]) * rows_;
            for (int c = 0; c < 3; ++c) dst[tx * 3 + c] = static_cast<uint8_t>((acc_[tx * 3 + c] + n / 2) / n);
        }
        std::fill(acc_.begin(), acc_.end(), 0);
        rows_ = 0;
    }
    int sw_, sh_, y_ = 0, row_ = -1;
    uint64_t rows_ = 0;
    std::vector<uint64_t> acc_;
    std::vector<uint32_t> colCount_;
    Rgb out_;
};

// The smaller picture of a box made from a larger one, sized from the picture's own size.
Rgb Scale(const Rgb& src, int box) {
    int tw = 0, th = 0;
    FitInBox(src.sourceW, src.sourceH, box, &tw, &th);
    BoxScaler s(src.w, src.h, tw, th);
    for (int y = 0; y < src.h; ++y) s.addRow(src.px.data() + static_cast<size_t>(y) * src.w * 3);
    return s.finish();
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void JpegFail(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
// Warnings of damaged data (a cut file) count as failures: no picture made of half a picture.
void JpegWarn(j_common_ptr c, int level) {
    if (level < 0) JpegFail(c);
}

bool EncodeJpeg(const Rgb& img, int quality, std::string* out) {
    jpeg_compress_struct c{};
    JpegError err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(mem);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(img.w);
    c.image_height = static_cast<JDIMENSION>(img.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(img.px.data() + static_cast<size_t>(c.next_scanline) * img.w * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    out->assign(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return true;
}

ThumbnailResult DecodeJpeg(std::string_view bytes, const ThumbnailLimits& limits, Clock::time_point deadline, int box,
                           Rgb* out) {
    jpeg_decompress_struct d{};
    JpegError err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegWarn;
    std::vector<uint8_t> row;
    std::optional<BoxScaler> scaler;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return ThumbnailResult::Broken;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    if (static_cast<uint64_t>(d.image_width) * d.image_height > limits.maxPixels) {
        jpeg_destroy_decompress(&d);
        return ThumbnailResult::OverLimit;
    }
    // Let the decoder shrink by up to 8 while the picture stays at least as large as the box.
    const unsigned longer = std::max(d.image_width, d.image_height);
    unsigned denom = 8;
    while (denom > 1 && longer / denom < static_cast<unsigned>(box)) denom /= 2;
    d.scale_num = 1;
    d.scale_denom = denom;
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    const int w = static_cast<int>(d.output_width), h = static_cast<int>(d.output_height);
    int tw = 0, th = 0;
    FitInBox(w, h, box, &tw, &th);
    scaler.emplace(w, h, tw, th);
    row.resize(static_cast<size_t>(w) * 3);
    while (d.output_scanline < d.output_height) {
        if (Clock::now() > deadline) {
            jpeg_destroy_decompress(&d);
            return ThumbnailResult::OverLimit;
        }
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        scaler->addRow(row.data());
    }
    const int sourceW = static_cast<int>(d.image_width), sourceH = static_cast<int>(d.image_height);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    *out = scaler->finish();
    out->sourceW = sourceW;
    out->sourceH = sourceH;
    return ThumbnailResult::Made;
}

struct PngSource {
    std::string_view bytes;
    size_t at = 0;
};
void PngRead(png_structp p, png_bytep data, png_size_t n) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
    if (s->bytes.size() - s->at < n) png_error(p, "short");
    std::memcpy(data, s->bytes.data() + s->at, n);
    s->at += n;
}
void PngQuiet(png_structp, png_const_charp) {}
void PngFail(png_structp p, png_const_charp) { png_longjmp(p, 1); }

ThumbnailResult DecodePng(std::string_view bytes, const ThumbnailLimits& limits, Clock::time_point deadline, int box,
                          Rgb* out) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (!p) return ThumbnailResult::Broken;
    png_infop info = png_create_info_struct(p);
    PngSource src{bytes};
    std::vector<uint8_t> rgba, rgb;
    std::optional<BoxScaler> scaler;
    volatile ThumbnailResult result = ThumbnailResult::Broken;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        return result;
    }
    png_set_read_fn(p, &src, PngRead);
    png_set_user_limits(p, 0x7fffffff, 0x7fffffff);
    png_read_info(p, info);
    const uint32_t w = png_get_image_width(p, info), h = png_get_image_height(p, info);
    if (static_cast<uint64_t>(w) * h > limits.maxPixels) {
        result = ThumbnailResult::OverLimit;
        png_error(p, "limit");
    }
    // Interlaced pictures arrive in passes and need the whole picture; only smaller ones.
    const bool interlaced = png_get_interlace_type(p, info) != PNG_INTERLACE_NONE;
    if (interlaced && static_cast<uint64_t>(w) * h > 16'000'000) {
        result = ThumbnailResult::OverLimit;
        png_error(p, "limit");
    }
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_gray_to_rgb(p);
    png_set_add_alpha(p, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(p);
    png_read_update_info(p, info);
    int tw = 0, th = 0;
    FitInBox(static_cast<int>(w), static_cast<int>(h), box, &tw, &th);
    scaler.emplace(static_cast<int>(w), static_cast<int>(h), tw, th);
    const size_t stride = static_cast<size_t>(w) * 4;
    rgb.resize(static_cast<size_t>(w) * 3);
    auto addRow = [&](const uint8_t* r) {
        // Transparent parts on white, as a viewer shows them.
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned a = r[x * 4 + 3];
            for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<uint8_t>((r[x * 4 + c] * a + 255 * (255 - a) + 127) / 255);
        }
        scaler->addRow(rgb.data());
    };
    if (interlaced) {
        rgba.resize(stride * h);
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < h; ++y) {
                if (Clock::now() > deadline) {
                    result = ThumbnailResult::OverLimit;
                    png_error(p, "time");
                }
                png_read_row(p, rgba.data() + stride * y, nullptr);
            }
        for (uint32_t y = 0; y < h; ++y) addRow(rgba.data() + stride * y);
    } else {
        rgba.resize(stride);
        for (uint32_t y = 0; y < h; ++y) {
            if (Clock::now() > deadline) {
                result = ThumbnailResult::OverLimit;
                png_error(p, "time");
            }
            png_read_row(p, rgba.data(), nullptr);
            addRow(rgba.data());
        }
    }
    png_destroy_read_struct(&p, &info, nullptr);
    *out = scaler->finish();
    out->sourceW = static_cast<int>(w);
    out->sourceH = static_cast<int>(h);
    return ThumbnailResult::Made;
}

}  // namespace

std::string EncodeJpeg(int w, int h, const uint8_t* rgb, int quality) {
    Rgb img;
    img.w = w;
    img.h = h;
    img.px.assign(rgb, rgb + static_cast<size_t>(w) * h * 3);
    std::string out;
    return EncodeJpeg(img, quality, &out) ? out : std::string();
}

void FitInBox(int w, int h, int box, int* outW, int* outH) {
    if (w <= box && h <= box) {
        *outW = std::max(w, 1);
        *outH = std::max(h, 1);
        return;
    }
    if (w >= h) {
        *outW = box;
        *outH = std::max(1, static_cast<int>((static_cast<int64_t>(h) * box + w / 2) / w));
    } else {
        *outH = box;
        *outW = std::max(1, static_cast<int>((static_cast<int64_t>(w) * box + h / 2) / h));
    }
}

ThumbnailResult MakeThumbnails(std::string_view bytes, const ThumbnailLimits& limits, Thumbnails* out) {
    const auto deadline = Clock::now() + limits.maxTime;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Rgb large;
    ThumbnailResult r = ThumbnailResult::NotAPicture;
    if (bytes.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        r = DecodeJpeg(bytes, limits, deadline, 256, &large);
    else if (bytes.size() > 8 && png_sig_cmp(b, 0, 8) == 0)
        r = DecodePng(bytes, limits, deadline, 256, &large);
    if (r != ThumbnailResult::Made) return r;
    const Rgb small = Scale(large, 64);
    Thumbnails t;
    if (!EncodeJpeg(large, 85, &t.large) || !EncodeJpeg(small, 85, &t.small)) return ThumbnailResult::Broken;
    t.largeWidth = large.w;
    t.largeHeight = large.h;
    *out = std::move(t);
    return ThumbnailResult::Made;
}

}  // namespace qv::server
