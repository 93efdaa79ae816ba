#pragma once

// The renderer's texture resource: a replacement image for a console texture, loaded from the archives.

#include "lumo/resource/Resource.h"
#include "lumo/resource/type/TextureDescription.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Rastra {

// Texel layout of a texture resource's image.
enum class TextureType : uint32_t {
    Error = 0,
    RGBA32bpp = 1,
    RGBA16bpp = 2,
    Palette4bpp = 3,
    Palette8bpp = 4,
    Grayscale4bpp = 5,
    Grayscale8bpp = 6,
    GrayscaleAlpha4bpp = 7,
    GrayscaleAlpha8bpp = 8,
    GrayscaleAlpha16bpp = 9,
};

// Texture resource flags.
constexpr uint32_t TEX_FLAG_LOAD_AS_RAW = 1u << 0; // the image is a decoded raw image
constexpr uint32_t TEX_FLAG_LOAD_AS_IMG = 1u << 1; // the image is RGBA8, ready to upload

// The renderer's texture resource: an image that stands for a console texture and may differ from it in size.
class Texture : public Lumo::Resource<void>, public Lumo::TextureDescription {
public:
    using Resource::Resource;

    void* GetPointer() override { return ImageData.data(); }
    size_t GetPointerSize() override { return ImageData.size(); }

    // Lumo::TextureDescription
    uint16_t TexelWidth() const override { return Width; }
    uint16_t TexelHeight() const override { return Height; }
    size_t ImageBytes() const override { return ImageDataSize; }

    // The texel bytes, or null when the texture has none.
    uint8_t* Image() { return ImageData.empty() ? nullptr : ImageData.data(); }

    TextureType Type = TextureType::Error;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint32_t Flags = 0;
    // Bytes of the image per byte of the console texture, per row; rows of the image per console row.
    float HByteScale = 1.0f;
    float VPixelScale = 1.0f;
    uint32_t ImageDataSize = 0;
    std::vector<uint8_t> ImageData;
};

} // namespace Rastra
