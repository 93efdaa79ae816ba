#pragma once

// The colour combiner as the interpreter caches it: one entry per combine mode, options and custom shader, each
// with the programs the rendering API made for it.

#include "rastra/backends/common/ShaderFeatures.h"

#include <cstdint>
#include <tuple>

namespace Rastra {

struct ShaderProgram;

// A combine mode with the options and custom shader it is drawn with.
struct ColorCombinerKey {
    uint64_t combine_mode = 0;
    uint64_t options = 0;
    uint64_t shader_id = 0;

    bool operator==(const ColorCombinerKey&) const = default;
    bool operator<(const ColorCombinerKey& other) const {
        return std::tie(combine_mode, options, shader_id) <
               std::tie(other.combine_mode, other.options, other.shader_id);
    }
};

// What a key decodes to: its shader id pair, the textures it reads, the programs made for it (one per clamp
// combination) and which colour sources feed the numbered inputs.
struct ColorCombiner {
    uint64_t shader_id0 = 0;
    uint64_t shader_id1 = 0;
    bool usedTextures[2] = {};
    ShaderProgram* prg[16] = {};
    uint8_t shader_input_mapping[2][7] = {};
};

} // namespace Rastra
