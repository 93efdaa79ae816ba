#pragma once

#include "lumo/resource/Resource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Rastra {

// The renderer's texture resource. The renderer owns its loading; the resource functions for game code only read
// its dimensions and data size.
class Texture : public Lumo::Resource<void> {
public:
    using Resource::Resource;

    void* GetPointer() override { return ImageData.data(); }
    size_t GetPointerSize() override { return ImageData.size(); }

    uint16_t Width = 0;
    uint16_t Height = 0;
    uint32_t ImageDataSize = 0;
    std::vector<uint8_t> ImageData;
};

} // namespace Rastra
