#pragma once
// The two smaller pictures made of each stored picture: one fitting 256 × 256 (the manager's
// thumbnail) and one fitting 64 × 64, both JPEG, made with libvips (shrink-on-load where the
// format has it) and turned upright as the picture's orientation says. Pictures come from
// outside, so only JPEG, PNG, GIF, BMP (through ImageMagick: libvips has no reader of its own),
// TIFF and WebP reach a decoder, the size is read from the header first and a picture over the
// pixel limit is never decoded; decoding also stops at the time limit. Safe to call from any
// number of threads.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::server {

struct ThumbnailLimits {
    uint64_t maxPixels = 100'000'000;
    // Pictures the decoder holds whole (BMP, GIF, interlaced PNG) rather than row by row.
    uint64_t maxWholePixels = 16'000'000;
    std::chrono::milliseconds maxTime{10'000};
};

struct Thumbnails {
    std::string large;  // fits 256 × 256
    std::string small;  // fits 64 × 64
    int largeWidth = 0, largeHeight = 0;
};

// NotAPicture: not one of the formats above (EMF, WMF, a text file named .png …).
enum class ThumbnailResult { Made, NotAPicture, OverLimit, Broken };
ThumbnailResult MakeThumbnails(std::string_view bytes, const ThumbnailLimits& limits, Thumbnails* out);

// A JPEG of w × h RGB pixels (rows of w * 3 bytes); "" when it cannot be made.
std::string EncodeJpeg(int w, int h, const uint8_t* rgb, int quality = 85);

// The size a picture of w × h gets to fit a box of `box` × `box` (never larger than it was).
void FitInBox(int w, int h, int box, int* outW, int* outH);

// Starts libvips once for the process (few threads of its own, no operation cache, only the
// loaders above); every function here calls it. False when libvips cannot start.
bool StartImaging();

}  // namespace qv::server
