#pragma once

#include <cstdint>

// The shader id pair a combiner is drawn with, and the features a rendering API builds its program from. The
// interpreter makes the ids; every rendering API decodes them.
namespace Rastra {

// The custom shader's id sits in shader_id1 from this bit up; all ones when there is none.
constexpr uint32_t SHADER_ID_SHIFT = 17;

// Option bits of shader_id1.
enum ShaderOpts : uint32_t {
    ALPHA = 0,
    FOG = 1,
    TEXTURE_EDGE = 2,
    NOISE = 3,
    _2CYC = 4,
    ALPHA_THRESHOLD = 5,
    INVISIBLE = 6,
    GRAYSCALE = 7,
    TEXEL0_CLAMP_S = 8,
    TEXEL0_CLAMP_T = 9,
    TEXEL1_CLAMP_S = 10,
    TEXEL1_CLAMP_T = 11,
    TEXEL0_MASK = 12,
    TEXEL1_MASK = 13,
    TEXEL0_BLEND = 14,
    TEXEL1_BLEND = 15,
    PRIM_DEPTH = 16,
    SHARDEL_SHADER = 17,
    MAX = 18,
};

constexpr uint64_t OptBit(ShaderOpts opt) {
    return uint64_t{1} << opt;
}

// Combiner inputs as shader_id0 names them, four bits each.
enum {
    SHADER_0 = 0,
    SHADER_INPUT_1,
    SHADER_INPUT_2,
    SHADER_INPUT_3,
    SHADER_INPUT_4,
    SHADER_INPUT_5,
    SHADER_INPUT_6,
    SHADER_INPUT_7,
    SHADER_TEXEL0,
    SHADER_TEXEL0A,
    SHADER_TEXEL1,
    SHADER_TEXEL1A,
    SHADER_1,
    SHADER_COMBINED,
    SHADER_NOISE,
    // The first cycle's alpha used as a colour factor (colour slot C value 7); no console input code covers it.
    SHADER_COMBINEDA,
};

struct CCFeatures {
    int c[2][2][4];
    bool opt_alpha;
    bool opt_fog;
    bool opt_texture_edge;
    bool opt_noise;
    bool opt_2cyc;
    bool opt_alpha_threshold;
    bool opt_invisible;
    bool opt_grayscale;
    bool opt_prim_depth;
    bool usedTextures[2];
    bool used_masks[2];
    bool used_blend[2];
    bool clamp[2][2];
    int numInputs;
    bool do_single[2][2];
    bool do_multiply[2][2];
    bool do_mix[2][2];
    bool color_alpha_same[2];
    int16_t shader_id;
};

} // namespace Rastra

// Decodes a shader id pair into the features a rendering API builds its shader from.
void gfx_cc_get_features(uint64_t shader_id0, uint64_t shader_id1, Rastra::CCFeatures* cc_features);
