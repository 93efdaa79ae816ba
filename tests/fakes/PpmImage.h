#pragma once

#include "fakes/GoldenImage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Fakes {

// A binary PPM (the program's screenshots) as RGBA; none when the file is not one.
inline std::optional<RgbaImage> ReadPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) {
        return std::nullopt;
    }
    RgbaImage image;
    image.Width = static_cast<uint32_t>(width);
    image.Height = static_cast<uint32_t>(height);
    image.Pixels.reserve(static_cast<size_t>(image.Width) * image.Height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        char rgb[3];
        if (!in.read(rgb, 3)) {
            return std::nullopt;
        }
        image.Pixels.insert(image.Pixels.end(), {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                                 static_cast<uint8_t>(rgb[2]), 255});
    }
    return image;
}

// How far a picture of the program's window may stray from its golden picture: a step of a 5-bit channel, and 20
// pixels that another rasteriser may shade differently at text edges, no more than 16 of them in any 8 x 8 square. A
// lost word, picture or button face (16 to 21 apart from the window's fill in each channel) is more than that.
inline GoldenTolerance ScreenshotTolerance() {
    return {.Channel = 8, .Pixels = 20, .Square = 8, .PerSquare = 16};
}

} // namespace Fakes
