#pragma once

// Lets layers below the renderer read a texture resource without depending on the renderer.

#include <cstddef>
#include <cstdint>

namespace Lumo {

// What the layers below the renderer may ask of a texture resource: its size in texels and the bytes of its image.
// The renderer's texture resource implements it; resources of other kinds do not.
class TextureDescription {
public:
    virtual ~TextureDescription() = default;

    virtual uint16_t TexelWidth() const = 0;
    virtual uint16_t TexelHeight() const = 0;
    virtual size_t ImageBytes() const = 0;
};

} // namespace Lumo
