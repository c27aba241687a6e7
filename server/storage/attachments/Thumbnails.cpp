#include "server/storage/attachments/Thumbnails.h"

#include <vips/vips.h>
#include <vips/vector.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qv::server {

namespace {

using Clock = std::chrono::steady_clock;

// The formats pictures are thumbnailed in, told by their first bytes; anything else never
// reaches a decoder (libvips and the libraries under it read many more formats).
bool IsKnownPicture(std::string_view b) {
    auto starts = [&b](std::string_view sig, size_t at = 0) { return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig; };
    return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("GIF87a") || starts("GIF89a") ||
           (starts("BM") && b.size() >= 26) || starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
           (starts("RIFF") && starts("WEBP", 8));
}

// Whether the decoder of the picture holds all of it at once (no row by row reading).
bool DecodedWhole(std::string_view b) {
    const bool interlacedPng = b.substr(0, 4) == "\x89PNG" && b.size() > 28 && b[28] != 0;
    return b.substr(0, 2) == "BM" || b.substr(0, 3) == "GIF" || interlacedPng;
}

// Owns one reference of a libvips image.
struct Image {
    VipsImage* p = nullptr;
    Image() = default;
    explicit Image(VipsImage* i) : p(i) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (p) g_object_unref(p);
    }
    VipsImage** out() {
        if (p) g_object_unref(p);
        p = nullptr;
        return &p;
    }
};

// The lazily built picture (8-bit samples) computed into memory a few rows at a time, so the
// decoding under it stops at the deadline; nothing when it fails or the deadline passes.
VipsImage* ComputeBefore(VipsImage* lazy, Clock::time_point deadline, bool* expired) {
    const int w = lazy->Xsize, h = lazy->Ysize, bands = lazy->Bands;
    const size_t row = static_cast<size_t>(w) * bands;
    std::vector<uint8_t> px(row * h);
    VipsRegion* region = vips_region_new(lazy);
    if (!region) return nullptr;
    bool ok = true;
    constexpr int kStrip = 8;
    for (int y = 0; ok && y < h; y += kStrip) {
        if (Clock::now() > deadline) {
            *expired = true;
            ok = false;
            break;
        }
        VipsRect r{0, y, w, std::min(kStrip, h - y)};
        if (vips_region_prepare(region, &r)) {
            ok = false;
            break;
        }
        for (int i = 0; i < r.height; ++i)
            std::memcpy(px.data() + row * (y + i), VIPS_REGION_ADDR(region, 0, y + i), row);
    }
    g_object_unref(region);
    if (!ok) return nullptr;
    VipsImage* done = vips_image_new_from_memory_copy(px.data(), px.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    if (done) vips_image_set_int(done, VIPS_META_ORIENTATION, vips_image_get_orientation(lazy));
    return done;
}

// RGB on white, 8 bits per sample: what a JPEG holds and how a viewer shows transparent parts.
bool ToRgb(VipsImage* in, Image* out) {
    Image srgb, flat;
    if (vips_colourspace(in, srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr)) return false;
    VipsImage* rgb = srgb.p;
    if (vips_image_hasalpha(rgb)) {
        const double white[] = {255, 255, 255};
        VipsArrayDouble* background = vips_array_double_new(white, 3);
        const int failed = vips_flatten(rgb, flat.out(), "background", background, nullptr);
        vips_area_unref(VIPS_AREA(background));
        if (failed) return false;
        rgb = flat.p;
    }
    return vips_cast_uchar(rgb, out->out(), nullptr) == 0;
}

// Chroma halved at every quality, as JPEG writers do by default.
bool SaveJpeg(VipsImage* in, int quality, std::string* out) {
    void* buf = nullptr;
    size_t len = 0;
    if (vips_jpegsave_buffer(in, &buf, &len, "Q", quality, "strip", TRUE, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON,
                             nullptr))
        return false;
    out->assign(static_cast<const char*>(buf), len);
    g_free(buf);
    return true;
}

void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

bool StartImaging() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("quorvel-server")) return;
        // The server's own workers run thumbnails side by side: each one gets one helper thread,
        // and nothing is cached between requests (every picture is a new one).
        vips_concurrency_set(1);
        // Its run-time compiled SIMD code (liborc) frees programs that another thread's picture
        // may still run: thumbnails side by side crashed now and then (a double free). The plain
        // loops give the same pixels at about 8 % more time a picture.
        vips_vector_set_enabled(FALSE);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif", "VipsForeignLoadTiff",
                                   "VipsForeignLoadWebp",
                                   // libvips reads BMP only through ImageMagick; the first-bytes check
                                   // lets nothing but a BMP reach it.
                                   "VipsForeignLoadMagick"})
            vips_operation_block_set(loader, FALSE);
        // Damaged pictures from outside are expected; their warnings are no news for the log.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                          Quiet, nullptr);
        started = true;
    });
    return started;
}

std::string EncodeJpeg(int w, int h, const uint8_t* rgb, int quality) {
    if (!StartImaging() || w <= 0 || h <= 0) return {};
    Image img(vips_image_new_from_memory(rgb, static_cast<size_t>(w) * h * 3, w, h, 3, VIPS_FORMAT_UCHAR));
    std::string out;
    if (!img.p || !SaveJpeg(img.p, quality, &out)) return {};
    return out;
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
    if (!IsKnownPicture(bytes)) return ThumbnailResult::NotAPicture;
    if (!StartImaging()) return ThumbnailResult::Broken;
    const auto deadline = Clock::now() + limits.maxTime;

    // The header alone: a picture over the limit is refused before any pixel is decoded.
    int sourceW = 0, sourceH = 0;
    {
        Image header(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
        if (!header.p) return ThumbnailResult::Broken;
        sourceW = vips_image_get_width(header.p);
        sourceH = vips_image_get_height(header.p);
    }
    if (sourceW <= 0 || sourceH <= 0) return ThumbnailResult::Broken;
    const uint64_t pixels = static_cast<uint64_t>(sourceW) * static_cast<uint64_t>(sourceH);
    if (pixels > limits.maxPixels || (DecodedWhole(bytes) && pixels > limits.maxWholePixels)) return ThumbnailResult::OverLimit;

    int lw = 0, lh = 0, sw = 0, sh = 0;
    FitInBox(sourceW, sourceH, 256, &lw, &lh);
    FitInBox(sourceW, sourceH, 64, &sw, &sh);
    // Rotation by the picture's orientation comes after the shrink, on the small picture, so
    // the whole decoding stays under the watch.
    Image lazy;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), lazy.out(), lw, "height", lh, "size",
                              VIPS_SIZE_DOWN, "no_rotate", TRUE, "option_string", "[fail_on=truncated]", nullptr))
        return ThumbnailResult::Broken;
    Image rgb, computed, large, small, turnedLarge, turnedSmall;
    if (!ToRgb(lazy.p, &rgb)) return ThumbnailResult::Broken;
    bool expired = false;
    computed.p = ComputeBefore(rgb.p, deadline, &expired);
    if (expired) return ThumbnailResult::OverLimit;
    if (!computed.p) return ThumbnailResult::Broken;
    // Exactly the sizes of the box, whatever rounding the shrink took.
    VipsImage* l = computed.p;
    if (l->Xsize != lw || l->Ysize != lh) {
        if (vips_resize(l, large.out(), static_cast<double>(lw) / l->Xsize, "vscale", static_cast<double>(lh) / l->Ysize,
                        nullptr))
            return ThumbnailResult::Broken;
        l = large.p;
    }
    if (vips_resize(l, small.out(), static_cast<double>(sw) / l->Xsize, "vscale", static_cast<double>(sh) / l->Ysize,
                    nullptr))
        return ThumbnailResult::Broken;
    VipsImage* s = small.p;
    if (vips_image_get_orientation(computed.p) > 1) {
        vips_image_set_int(l, VIPS_META_ORIENTATION, vips_image_get_orientation(computed.p));
        vips_image_set_int(s, VIPS_META_ORIENTATION, vips_image_get_orientation(computed.p));
        if (vips_autorot(l, turnedLarge.out(), nullptr) || vips_autorot(s, turnedSmall.out(), nullptr))
            return ThumbnailResult::Broken;
        l = turnedLarge.p;
        s = turnedSmall.p;
    }
    Thumbnails t;
    if (!SaveJpeg(l, 85, &t.large) || !SaveJpeg(s, 85, &t.small)) return ThumbnailResult::Broken;
    t.largeWidth = l->Xsize;
    t.largeHeight = l->Ysize;
    *out = std::move(t);
    return ThumbnailResult::Made;
}

}  // namespace qv::server
