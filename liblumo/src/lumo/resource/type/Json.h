#pragma once

// The resource type of a JSON document.

#include "lumo/resource/Resource.h"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace Lumo {

// A JSON document from the archives.
class Json : public Resource<void> {
public:
    using Resource::Resource;

    void* GetPointer() override { return &Data; }
    // The size of the whole file the document came from, header included.
    size_t GetPointerSize() override { return DataSize; }

    nlohmann::json Data;
    size_t DataSize = 0;
};

} // namespace Lumo
