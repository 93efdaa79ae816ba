#pragma once

// The resource type of images drawn in GUI windows.

#include "lumo/resource/Resource.h"

#include <cstddef>
#include <cstdint>

namespace Lumo {

// Resource type code of GUI textures: the letters G, T, E, X.
inline constexpr uint32_t GUI_TEXTURE_RESOURCE_TYPE = 0x47544558;

// What the renderer's GUI keeps of an uploaded texture, one per named texture.
struct GuiTextureMetadata {
    // Set by the uploader, not by the factory.
    uint32_t RendererTextureId = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// An image decoded to RGBA pixels (rows top to bottom, Width x Height x 4 bytes) for drawing in GUI windows.
class GuiTexture : public Resource<void> {
public:
    using Resource::Resource;
    ~GuiTexture() override;

    void* GetPointer() override { return Data; }
    // The size of the encoded file, not of the pixels.
    size_t GetPointerSize() override { return DataSize; }

    // Allocated by the image decoder and released with its free function.
    uint8_t* Data = nullptr;
    size_t DataSize = 0;
    GuiTextureMetadata Metadata;
};

} // namespace Lumo
