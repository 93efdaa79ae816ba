#pragma once

// The resource type of a shader source text.

#include "lumo/resource/Resource.h"

#include <cstddef>
#include <string>

namespace Lumo {

// A shader source text. When the file held a zero byte, it stays as the last character of Data.
class Shader : public Resource<void> {
public:
    using Resource::Resource;

    // The string object, not its characters.
    void* GetPointer() override { return &Data; }
    size_t GetPointerSize() override { return Data.size(); }

    std::string Data;
};

} // namespace Lumo
