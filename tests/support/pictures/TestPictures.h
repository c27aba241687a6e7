#pragma once
// Pictures made by the tests themselves: JPEG photos of any size, PNG pictures (also ones that
// claim an enormous size with a tiny file), GIF, BMP, TIFF and WebP pictures, an EMF drawing and a
// reader of the size a JPEG says it has.
#include <cstdint>
#include <string>

namespace qv::test {

// A JPEG of w × h with a colour gradient and noise, so that it compresses like a photo.
std::string MakeJpeg(int w, int h, uint32_t seed = 1, int quality = 85);
// A PNG of w × h (RGB, 8 bits), rows of one colour; deflated as it is written, so a picture of
// 30 000 × 30 000 stays a few megabytes.
std::string MakePng(int w, int h, uint8_t r = 40, uint8_t g = 120, uint8_t b = 200);
// A picture of w × h (a colour gradient) in the format of the extension: ".gif", ".tif", ".webp"
// or ".png" (written with libvips, options in brackets as it takes them: ".png[interlace=true]"),
// ".bmp" (24 bits, written here).
std::string MakePicture(const char* extension, int w, int h);
// The JPEG again with an EXIF orientation (6: to be turned a quarter clockwise to stand upright).
std::string WithOrientation(const std::string& jpeg, int orientation);
// A Windows enhanced metafile of w × h pixels with nothing drawn in it.
std::string MakeEmf(int w, int h);
// Width and height from a JPEG's frame header; false when there is none.
bool JpegSize(const std::string& jpeg, int* w, int* h);

}  // namespace qv::test
