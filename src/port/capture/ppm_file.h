#pragma once

// Pictures of the screen as binary PPM files: the one picture file format of the program. A picture is the
// renderer's read-back of frame buffer 0 (16 bits a pixel, rows from the top), or its full-colour copy when that
// copy has the picture's size.

#include <cstdint>
#include <string>
#include <vector>

namespace Port {

// ---- Files ----
// The whole read-back picture; nothing is written when the file cannot be opened.
void WriteFramePpm(const std::string& path, int width, int height, const uint16_t* buffer);
// The current picture of the window, reduced by PORT_SHOT_SCALE (every s-th column and row).
void SaveScreen(const std::string& path);

} // namespace Port

namespace Port::Shots {

// ---- Pixels ----
struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};
// R in bits 15-11, G in 10-6, B in 5-1; each channel widened as c * 255 / 31.
Rgb FromRgba16(uint16_t value);
// One read-back picture, with the full-colour copy used when it matches.
class PictureReader {
public:
    PictureReader(const uint16_t* pixels, int width, int height, bool fullColourAllowed);
    Rgb At(size_t index) const;

private:
    const uint16_t* mPixels;
    const uint8_t* mBgra = nullptr;
};

// ---- Read-back (the renderer's, or a test's) ----
// The window's picture size and pixels; false without a window size or an interpreter.
using ReadBackFn = bool (*)(std::vector<uint16_t>& pixels, int& width, int& height);
void SetReadBack(ReadBackFn readBack);
bool ReadBack(std::vector<uint16_t>& pixels, int& width, int& height);

} // namespace Port::Shots
