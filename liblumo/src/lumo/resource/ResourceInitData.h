#pragma once

// The header of one resource, gathered from wherever it came from, that picks the factory and tells it how to read.

#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/utils/binarytools/Endianness.h"

#include <cstdint>

namespace Lumo {

// The header of one resource: from its binary header, its XML root, its .meta side file or its caller. Shared by the
// loader, the factory and the resource it makes.
struct ResourceInitData {
    ResourceIdentifier Identifier;
    // Any non-zero value reads byte-swapped; a header byte of 0xFF is kept as -1.
    Endianness ByteOrder = Endianness::Little;
    uint32_t Type = 0;
    int32_t ResourceVersion = -1;
    uint64_t Id = 0xDEADBEEFDEADBEEF;
    bool IsCustom = false;
    uint32_t Format = RESOURCE_FORMAT_BINARY;
};

} // namespace Lumo
