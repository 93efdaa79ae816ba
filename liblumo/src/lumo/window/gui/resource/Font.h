#pragma once

// The resource type of fonts for the GUI.

#include "lumo/resource/Resource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lumo {

// Resource type code of fonts: the letters F, O, N, T.
inline constexpr uint32_t FONT_RESOURCE_TYPE = 0x464F4E54;

// A TrueType or OpenType font file held as raw bytes for the GUI library's font atlas. The atlas reads the bytes
// without owning them, so whoever adds a font to an atlas keeps the resource as long as the atlas exists.
class Font : public Resource<void> {
public:
    using Resource::Resource;

    void* GetPointer() override { return Data.get(); }
    size_t GetPointerSize() override { return DataSize; }

    std::unique_ptr<char[]> Data;
    size_t DataSize = 0;
};

} // namespace Lumo
