/*
 * Unpacks a shader id pair into CCFeatures. The input codes come first, then the option bits; the
 * used inputs and textures and the formula shortcuts are derived from those, so the order of the
 * steps matters.
 */
#include "rastra/backends/common/ShaderFeatures.h"

// The struct is reset first, because numInputs and usedTextures are only ever raised below.
void gfx_cc_get_features(uint64_t shader_id0, uint64_t shader_id1, Rastra::CCFeatures* f) {
    using namespace Rastra;
    *f = CCFeatures{};
    for (int cy = 0; cy < 2; cy++) {
        for (int ch = 0; ch < 2; ch++) {
            for (int s = 0; s < 4; s++) {
                // Four bits per slot, 16 per channel and 32 per cycle: slot c of the second
                // cycle's alpha starts at bit 32 + 16 + 8 = 56.
                f->c[cy][ch][s] = static_cast<int>((shader_id0 >> (cy * 32 + ch * 16 + s * 4)) & 15);
            }
        }
    }
    f->opt_alpha = (shader_id1 & OptBit(ALPHA)) != 0;
    f->opt_fog = (shader_id1 & OptBit(FOG)) != 0;
    f->opt_texture_edge = (shader_id1 & OptBit(TEXTURE_EDGE)) != 0;
    f->opt_noise = (shader_id1 & OptBit(NOISE)) != 0;
    f->opt_2cyc = (shader_id1 & OptBit(_2CYC)) != 0;
    f->opt_alpha_threshold = (shader_id1 & OptBit(ALPHA_THRESHOLD)) != 0;
    f->opt_invisible = (shader_id1 & OptBit(INVISIBLE)) != 0;
    f->opt_grayscale = (shader_id1 & OptBit(GRAYSCALE)) != 0;
    f->opt_prim_depth = (shader_id1 & OptBit(PRIM_DEPTH)) != 0;
    f->clamp[0][0] = (shader_id1 & OptBit(TEXEL0_CLAMP_S)) != 0;
    f->clamp[0][1] = (shader_id1 & OptBit(TEXEL0_CLAMP_T)) != 0;
    f->clamp[1][0] = (shader_id1 & OptBit(TEXEL1_CLAMP_S)) != 0;
    f->clamp[1][1] = (shader_id1 & OptBit(TEXEL1_CLAMP_T)) != 0;

    for (int cy = 0; cy < 2; cy++) {
        for (int ch = 0; ch < 2; ch++) {
            for (int s = 0; s < 4; s++) {
                const int code = f->c[cy][ch][s];
                // Keeps the highest input number, not a count: a combiner that uses only
                // SHADER_INPUT_3 reports 3.
                if (code >= SHADER_INPUT_1 && code <= SHADER_INPUT_7 && code > f->numInputs) {
                    f->numInputs = code;
                }
                if (code == SHADER_TEXEL0 || code == SHADER_TEXEL0A) {
                    f->usedTextures[0] = true;
                    // The second cycle swaps the two texels, so in two-cycle mode either code
                    // needs both textures.
                    if (f->opt_2cyc)
                        f->usedTextures[1] = true;
                }
                if (code == SHADER_TEXEL1 || code == SHADER_TEXEL1A) {
                    f->usedTextures[1] = true;
                    if (f->opt_2cyc)
                        f->usedTextures[0] = true;
                }
            }
        }
    }
    for (int cy = 0; cy < 2; cy++) {
        for (int ch = 0; ch < 2; ch++) {
            const int* c = f->c[cy][ch];
            // Relies on SHADER_0 being 0. The flags may overlap; whoever builds the formula
            // decides which comes first.
            f->do_single[cy][ch] = c[2] == 0;
            f->do_multiply[cy][ch] = c[1] == 0 && c[3] == 0;
            f->do_mix[cy][ch] = c[1] == c[3];
        }
        f->color_alpha_same[cy] = ((shader_id0 >> (cy * 32)) & 0xFFFF) == ((shader_id0 >> (cy * 32 + 16)) & 0xFFFF);
    }
    // Mask and blend count only for a texture in use, so this must follow the scan above.
    f->used_masks[0] = (shader_id1 & OptBit(TEXEL0_MASK)) != 0 && f->usedTextures[0];
    f->used_masks[1] = (shader_id1 & OptBit(TEXEL1_MASK)) != 0 && f->usedTextures[1];
    f->used_blend[0] = (shader_id1 & OptBit(TEXEL0_BLEND)) != 0 && f->usedTextures[0];
    f->used_blend[1] = (shader_id1 & OptBit(TEXEL1_BLEND)) != 0 && f->usedTextures[1];
    // The signed shift extends the top bit, so all ones from bit 17 to 31 become -1, the mark for
    // no custom shader, while a stored 5 stays 5.
    f->shader_id = static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(shader_id1)) >> 17);
}
