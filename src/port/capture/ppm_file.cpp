/*
 * Turns a picture of the screen into a binary PPM file. SaveScreen fetches the pixels through a
 * replaceable read-back function, picks a reduction factor and writes the kept pixels, while
 * WriteFramePpm writes a buffer its caller already has at full size. Both take their colours from
 * PictureReader, which prefers the renderer's full-colour copy over the 16-bit pixels when the
 * sizes agree.
 */
#include "port/capture/ppm_file.h"

#include "liblumo/bridge/windowbridge.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/window/Window.h"
#include "lumo_box/Env.h"
#include "rastra/RastraWindow.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Interpreter.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Port::Shots {
namespace {

// Reduces screenshots by this factor, keeping every Nth column and row (unset: 1).
constinit Lumo::EnvSwitch sShotScaleSwitch("PORT_SHOT_SCALE");

// Tries the window numbers 1 to 63 in rising order and gives the lowest one that exists, or null.
SDL_Window* FirstWindowForShots() {
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) {
            return window;
        }
    }
    return nullptr;
}

bool ReadBackFromRenderer(std::vector<uint16_t>& pixels, int& width, int& height) {
    const auto window = WindowGetWindowComponent();
    if (!window) {
        return false;
    }
    width = static_cast<int>(window->GetWidth());
    height = static_cast<int>(window->GetHeight());
    // The size in pixels replaces the window component's own size, but only when both sides are
    // positive; otherwise the component's values stand. The outputs may therefore already be
    // changed when the function returns false further down.
    if (SDL_Window* first = FirstWindowForShots()) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSizeInPixels(first, &w, &h);
        if (w > 0 && h > 0) {
            width = w;
            height = h;
        }
    }
    const auto renderer = std::dynamic_pointer_cast<Rastra::RastraWindow>(window);
    const auto gfx = renderer ? renderer->GetInterpreterWeak().lock() : nullptr;
    if (width <= 0 || height <= 0 || !gfx || gfx->mRapi == nullptr) {
        return false;
    }
    // The renderer writes through a bare pointer, so the vector must have room for width times
    // height pixels before the call.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    gfx->mRapi->ReadFramebufferToCPU(0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels.data());
    return true;
}

// A seam that a test replaces (SetReadBack), not run state.
ReadBackFn sShotsReadBack = &ReadBackFromRenderer;

// A single picture asked for by name that cannot be written is told, with the reason (a FIFO or a folder in its
// place, a missing folder).
FILE* OpenPicture(const std::string& path) {
    std::string why;
    FILE* file = Lumo::RegularFile::OpenStream(path, "wb", &why);
    if (file == nullptr) {
        SPDLOG_WARN("The picture {} was not written ({})", path, why);
    }
    return file;
}

void WritePpmHeader(FILE* file, int width, int height) {
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
}

} // namespace

// Bit 0 is ignored. For 0x8421 each channel is 16, and 16 * 255 / 31 gives 131 after integer
// division; 31 gives exactly 255.
Rgb FromRgba16(uint16_t value) {
    const auto widen = [](unsigned c) { return static_cast<uint8_t>(c * 255 / 31); };
    return {widen((value >> 11) & 31u), widen((value >> 6) & 31u), widen((value >> 1) & 31u)};
}

// Both the dimensions and the byte count must match, since At indexes the copy without a bounds
// check. The reader keeps bare pointers, so the pixel buffer and the full-colour copy must stay
// alive and unresized while it is used.
PictureReader::PictureReader(const uint16_t* pixels, int width, int height, bool fullColourAllowed) : mPixels(pixels) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (fullColourAllowed && Rastra::gPortScreen.width == width && Rastra::gPortScreen.height == height &&
        Rastra::gPortScreen.bgra.size() == count * 4) {
        mBgra = Rastra::gPortScreen.bgra.data();
    }
}

Rgb PictureReader::At(size_t index) const {
    if (mBgra != nullptr) {
        // The copy stores blue, green, red and a fourth byte that is not used, so the order is
        // turned round here.
        const uint8_t* p = mBgra + index * 4;
        return {p[2], p[1], p[0]};
    }
    return FromRgba16(mPixels[index]);
}

// Null puts the renderer's read-back in place again, so the pointer can be called without a check.
void SetReadBack(ReadBackFn readBack) {
    sShotsReadBack = readBack != nullptr ? readBack : &ReadBackFromRenderer;
}

bool ReadBack(std::vector<uint16_t>& pixels, int& width, int& height) {
    return sShotsReadBack(pixels, width, height);
}

} // namespace Port::Shots

namespace Port {

void WriteFramePpm(const std::string& path, int width, int height, const uint16_t* buffer) {
    FILE* file = Lumo::RegularFile::OpenStream(path, "wb");
    if (file == nullptr) {
        return;
    }
    Shots::WritePpmHeader(file, width, height);
    // The buffer must hold width times height pixels even though the reader may take the colours
    // from the full-colour copy instead.
    const Shots::PictureReader reader(buffer, width, height, true);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> bytes(count * 3);
    for (size_t i = 0; i < count; i++) {
        const Shots::Rgb c = reader.At(i);
        bytes[i * 3] = c.r;
        bytes[i * 3 + 1] = c.g;
        bytes[i * 3 + 2] = c.b;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void SaveScreen(const std::string& path) {
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
    if (!Shots::ReadBack(pixels, width, height)) {
        return;
    }
    // A factor that would leave no pixel (an empty picture) is refused like any unusable switch value.
    const long long scaleSetting = Shots::sShotScaleSwitch.Integer(1);
    int scale = 1;
    // The comparison is made on the long long value, so a huge setting is refused before the cast
    // to int could cut it. Settings below 2, negative ones included, leave the factor at 1.
    if (scaleSetting > std::min(width, height)) {
        SPDLOG_WARN("{} {} is larger than the {} x {} picture; using 1", Shots::sShotScaleSwitch.Name(), scaleSetting,
                    width, height);
    } else if (scaleSetting >= 2) {
        scale = static_cast<int>(scaleSetting);
    }
    // The division drops the remainder: a 640 x 480 picture at factor 3 becomes 213 x 160, and its
    // last column is left out.
    const int outWidth = width / scale;
    const int outHeight = height / scale;
    // The file is opened only after the read-back has succeeded, so a failed read-back does not
    // touch a picture already at that path.
    FILE* file = Shots::OpenPicture(path);
    if (file == nullptr) {
        return;
    }
    Shots::WritePpmHeader(file, outWidth, outHeight);
    const Shots::PictureReader reader(pixels.data(), width, height, true);
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * 3);
    for (int y = 0; y < outHeight; y++) {
        for (int x = 0; x < outWidth; x++) {
            // The source row is y * scale and the source column x * scale. With width 640 and
            // factor 3, the output pixel x = 2, y = 1 comes from index 1 * 3 * 640 + 2 * 3 = 1926.
            const Shots::Rgb c = reader.At(static_cast<size_t>(y) * scale * width + static_cast<size_t>(x) * scale);
            bytes.insert(bytes.end(), {c.r, c.g, c.b});
        }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace Port
