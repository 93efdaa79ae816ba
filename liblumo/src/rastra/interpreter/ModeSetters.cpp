/*
 * Each setter stores its arguments in the ZSP or ZDP state and draws nothing; the drawing paths
 * read the values later. Saved copies are not kept here, so a caller that changes a mode for one
 * draw restores it itself.
 */
#include "rastra/interpreter/Interpreter.h"

// The plain setters of display-processor colours and modes and of the geometry mode.
namespace Rastra {

void Interpreter::GfxSpGeometryMode(uint32_t clear, uint32_t set) {
    // Clearing comes before setting, so a bit named in both arguments ends up set.
    mZsp->geometry_mode = (mZsp->geometry_mode & ~clear) | set;
}

void Interpreter::GfxSpExtraGeometryMode(uint32_t clear, uint32_t set) {
    mZsp->extra_geometry_mode = (mZsp->extra_geometry_mode & ~clear) | set;
}

void Interpreter::GfxDpSetCombineMode(uint32_t rgb, uint32_t alpha, uint32_t rgb_cyc2, uint32_t alpha_cyc2) {
    // Each part is widened to 64 bits before its shift, since shifting a 32-bit value by 44 is
    // undefined. Nothing is masked: an rgb wider than 16 bits would run into alpha.
    mZdp->combine_mode =
        uint64_t{rgb} | (uint64_t{alpha} << 16) | (uint64_t{rgb_cyc2} << 28) | (uint64_t{alpha_cyc2} << 44);
}

void Interpreter::GfxDpSetEnvColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mZdp->env_color = {r, g, b, a};
}

void Interpreter::GfxDpSetFogColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mZdp->fog_color = {r, g, b, a};
}

void Interpreter::GfxDpSetBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mZdp->blend_color = {r, g, b, a};
}

void Interpreter::GfxDpSetGrayscaleColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    mZdp->grayscale_color = {r, g, b, a};
}

void Interpreter::GfxDpSetPrimColor(uint8_t min_level, uint8_t lod_fraction, uint8_t r, uint8_t g, uint8_t b,
                                    uint8_t a) {
    mZdp->prim_lod_fraction = lod_fraction;
    mZdp->prim_color = {r, g, b, a};
}

void Interpreter::GfxDpSetFillColor(uint32_t packed_color) {
    // Only the low 16 bits count, five each for red, green and blue and one for alpha. Multiplying
    // before dividing keeps the precision: 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
    const uint16_t col16 = static_cast<uint16_t>(packed_color);
    const uint32_t r = col16 >> 11;
    const uint32_t g = (col16 >> 6) & 0x1F;
    const uint32_t b = (col16 >> 1) & 0x1F;
    mZdp->fill_color = {static_cast<uint8_t>(r * 255 / 31), static_cast<uint8_t>(g * 255 / 31),
                        static_cast<uint8_t>(b * 255 / 31), static_cast<uint8_t>((col16 & 1) != 0 ? 255 : 0)};
}

void Interpreter::GfxSpSetOtherMode(uint32_t shift, uint32_t num_bits, uint64_t mode) {
    // A shift by 64 or more is undefined, hence both guards. The mode must arrive already shifted
    // into place: shift 52 with 2 bits clears just the cycle type, bits 20 and 21 of the high
    // word.
    const uint64_t field = num_bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << num_bits) - 1;
    const uint64_t mask = shift >= 64 ? 0 : field << shift;
    uint64_t om = uint64_t{mZdp->other_mode_l} | (uint64_t{mZdp->other_mode_h} << 32);
    om = (om & ~mask) | mode;
    mZdp->other_mode_l = static_cast<uint32_t>(om);
    mZdp->other_mode_h = static_cast<uint32_t>(om >> 32);
}

void Interpreter::GfxDpSetOtherMode(uint32_t h, uint32_t l) {
    mZdp->other_mode_h = h;
    mZdp->other_mode_l = l;
}

} // namespace Rastra
