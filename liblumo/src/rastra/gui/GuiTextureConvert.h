#pragma once

// Turns the renderer's texture resources into tinted images that GUI windows can show.

#include "rastra/Texture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Rastra {

struct Tint {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// A renderer texture resource as RGBA8 for the GUI, multiplied by the tint; empty for the types the GUI cannot show
// (palette textures) and for an image shorter than its size says.
std::optional<std::vector<uint8_t>> ConvertTextureForGui(const Texture& texture, Tint tint);

} // namespace Rastra
