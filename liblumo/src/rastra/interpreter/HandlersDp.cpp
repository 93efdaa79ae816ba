/*
 * Decodes the commands for colours, tiles, texture loads, rectangles, images, framebuffers and
 * shaders, and passes their operands to the interpreter. C0 and C1 take a bit position and a width
 * and read the first and second word of a command; S16 and S24 restore the sign of fields that may
 * be negative. A few handlers write the ZDP state directly instead of calling an interpreter
 * method. Multi-slot commands leave the pointer on their last slot. The handlers here all return
 * false, since none of them moves between lists.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/PortServices.h"

#include <spdlog/spdlog.h>

namespace Rastra {

using namespace Cmd;

namespace {
// A colour word split into bytes, red in the top one: 0x11223344 gives r 0x11, g 0x22, b 0x33 and
// a 0x44.
struct Rgba8 {
    uint8_t r, g, b, a;
};

Rgba8 ColorOf(const RastraGfx* self) {
    return {static_cast<uint8_t>(C1(self, 24, 8)), static_cast<uint8_t>(C1(self, 16, 8)),
            static_cast<uint8_t>(C1(self, 8, 8)), static_cast<uint8_t>(C1(self, 0, 8))};
}

// Reads the low 24 bits as a signed number: 0xFFFFFC becomes -4.
int32_t S24(uint32_t v) {
    return Signed(v, 24);
}

// Keeps the low 16 bits with their sign: 0xFFF0 becomes -16.
int16_t S16(uint32_t v) {
    return static_cast<int16_t>(v);
}
} // namespace

// Colours, combiner and depth

bool gfx_set_env_color_handler_zdp(RastraGfx** cmd) {
    const Rgba8 c = ColorOf(*cmd);
    G().GfxDpSetEnvColor(c.r, c.g, c.b, c.a);
    return false;
}

bool gfx_set_prim_color_handler_zdp(RastraGfx** cmd) {
    const Rgba8 c = ColorOf(*cmd);
    G().GfxDpSetPrimColor(static_cast<uint8_t>(C0(*cmd, 8, 8)), static_cast<uint8_t>(C0(*cmd, 0, 8)), c.r, c.g, c.b,
                          c.a);
    return false;
}

bool gfx_set_fog_color_handler_zdp(RastraGfx** cmd) {
    const Rgba8 c = ColorOf(*cmd);
    G().GfxDpSetFogColor(c.r, c.g, c.b, c.a);
    return false;
}

bool gfx_set_blend_color_handler_zdp(RastraGfx** cmd) {
    const Rgba8 c = ColorOf(*cmd);
    G().GfxDpSetBlendColor(c.r, c.g, c.b, c.a);
    return false;
}

bool gfx_set_intensity_handler_custom(RastraGfx** cmd) {
    const Rgba8 c = ColorOf(*cmd);
    G().GfxDpSetGrayscaleColor(c.r, c.g, c.b, c.a);
    return false;
}

bool gfx_set_grayscale_handler_custom(RastraGfx** cmd) {
    G().mZdp->grayscale = (*cmd)->words.w1 != 0;
    return false;
}

bool gfx_set_fill_color_handler_zdp(RastraGfx** cmd) {
    // Only the low 16 bits of w1 get through.
    G().GfxDpSetFillColor(C1(*cmd, 0, 16));
    return false;
}

// Sets red alone; green and blue come from gfx_set_key_gb_handler_zdp, so a complete key takes
// both commands.
bool gfx_set_key_r_handler_zdp(RastraGfx** cmd) {
    ZDP& zdp = *G().mZdp;
    zdp.key_center.r = static_cast<uint8_t>(C1(*cmd, 8, 8));
    zdp.key_scale.r = static_cast<uint8_t>(C1(*cmd, 0, 8));
    return false;
}

bool gfx_set_key_gb_handler_zdp(RastraGfx** cmd) {
    ZDP& zdp = *G().mZdp;
    zdp.key_center.g = static_cast<uint8_t>(C1(*cmd, 24, 8));
    zdp.key_scale.g = static_cast<uint8_t>(C1(*cmd, 16, 8));
    zdp.key_center.b = static_cast<uint8_t>(C1(*cmd, 8, 8));
    zdp.key_scale.b = static_cast<uint8_t>(C1(*cmd, 0, 8));
    return false;
}

// Unpacks six signed 9-bit coefficients, -256 to 255, packed without gaps from bit 21 of w0 down
// to bit 0 of w1.
bool gfx_set_convert_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    int16_t* k = G().mZdp->convert_k;
    k[0] = static_cast<int16_t>(Signed(C0(self, 13, 9), 9));
    k[1] = static_cast<int16_t>(Signed(C0(self, 4, 9), 9));
    // This one straddles the words: four high bits from w0, five low bits from w1. With 0xF and
    // 0x10 the raw value is 0x1F0, which is -16.
    k[2] = static_cast<int16_t>(Signed((C0(self, 0, 4) << 5) | C1(self, 27, 5), 9));
    k[3] = static_cast<int16_t>(Signed(C1(self, 18, 9), 9));
    k[4] = static_cast<int16_t>(Signed(C1(self, 9, 9), 9));
    k[5] = static_cast<int16_t>(Signed(C1(self, 0, 9), 9));
    return false;
}

bool gfx_set_prim_depth_handler_zdp(RastraGfx** cmd) {
    // A 15-bit field, so the depth runs from 0 to 0x7FFF and the top bit of the word is left out.
    G().mZdp->prim_depth = static_cast<uint16_t>(C1(*cmd, 16, 15));
    return false;
}

// Regroups the scattered combiner inputs into two colour and two alpha values. A colour value
// takes 4, 4, 5 and 3 bits from the bottom up, so inputs 1, 2, 3 and 4 make 0x8321; an alpha value
// takes four 3-bit inputs, and the same numbers make 0x8D1.
bool gfx_set_combine_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uint32_t rgb1 = C0(self, 20, 4) | C1(self, 28, 4) << 4 | C0(self, 15, 5) << 8 | C1(self, 15, 3) << 13;
    const uint32_t alpha1 = C0(self, 12, 3) | C1(self, 12, 3) << 3 | C0(self, 9, 3) << 6 | C1(self, 9, 3) << 9;
    const uint32_t rgb2 = C0(self, 5, 4) | C1(self, 24, 4) << 4 | C0(self, 0, 5) << 8 | C1(self, 6, 3) << 13;
    const uint32_t alpha2 = C1(self, 21, 3) | C1(self, 3, 3) << 3 | C1(self, 18, 3) << 6 | C1(self, 0, 3) << 9;
    G().GfxDpSetCombineMode(rgb1, alpha1, rgb2, alpha2);
    return false;
}

// Texture image, tiles and loads

bool gfx_set_tile_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpSetTile(static_cast<uint8_t>(C0(self, 21, 3)), C0(self, 19, 2), C0(self, 9, 9), C0(self, 0, 9),
                     static_cast<uint8_t>(C1(self, 24, 3)), C1(self, 20, 4), C1(self, 18, 2), C1(self, 14, 4),
                     C1(self, 10, 4), C1(self, 8, 2), C1(self, 4, 4), C1(self, 0, 4));
    return false;
}

// Gives two corners as unsigned 12-bit pairs, the first in w0 and the second in w1.
// gfx_set_tile_size_interp_handler_zdp calls this too and relies on it not moving the pointer.
bool gfx_set_tile_size_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpSetTileSize(static_cast<uint8_t>(C1(self, 24, 3)), static_cast<uint16_t>(C0(self, 12, 12)),
                         static_cast<uint16_t>(C0(self, 0, 12)), static_cast<uint16_t>(C1(self, 12, 12)),
                         static_cast<uint16_t>(C1(self, 0, 12)));
    return false;
}

bool gfx_load_tile_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpLoadTile(static_cast<uint8_t>(C1(self, 24, 3)), C0(self, 12, 12), C0(self, 0, 12), C1(self, 12, 12),
                      C1(self, 0, 12));
    return false;
}

bool gfx_load_block_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpLoadBlock(static_cast<uint8_t>(C1(self, 24, 3)), 0, 0, C1(self, 12, 12), C1(self, 0, 12));
    return false;
}

// Gives a whole word to the operand that the ordinary block load keeps in 12 bits, at most 4095.
// The tile number moves to w0 for that, and the last operand to a second slot.
bool gfx_load_block_wide_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    G().GfxDpLoadBlock(static_cast<uint8_t>(C0(self, 0, 3)), 0, 0, C1(self, 0, 32), C1(*cmd, 0, 12));
    return false;
}

bool gfx_load_tlut_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpLoadTlut(static_cast<uint8_t>(C1(self, 24, 3)), C1(self, 14, 10));
    return false;
}

// Drops one texture when w1 holds its address and the whole cache when w1 is zero. The word is
// used as a direct pointer, without a segment lookup.
bool gfx_invalidate_tex_cache_handler_rastraex2(RastraGfx** cmd) {
    const uintptr_t addr = (*cmd)->words.w1;
    if (addr == 0) {
        G().TextureCacheClear();
    } else {
        G().TextureCacheDelete(reinterpret_cast<const uint8_t*>(addr));
    }
    return false;
}

// Tile-size interpolation

bool gfx_set_tile_size_interp_handler_zdp(RastraGfx** cmd) {
    Interpreter& gfx = G();
    const RastraGfx* self = *cmd;
    if (gfx.mCycle.mInterpolationIndex == gfx.mCycle.mInterpolationIndexTarget) {
        // Has to run before the pointer moves, as the called handler decodes whatever *cmd points
        // at.
        gfx_set_tile_size_handler_zdp(cmd);
        const RastraGfx* p1 = self + 1;
        const RastraGfx* p2 = self + 2;
        gfx.SetTileSizeInterp(static_cast<uint8_t>(C1(self, 24, 3)), C0(p1, 0, 32), C1(p1, 0, 32), C0(p2, 0, 32),
                              C1(p2, 0, 32));
    }
    *cmd += 2;
    return false;
}

// Spans five slots: the command, two with the four start words and two with the four end words.
// Unlike the interp form, it does not look at the index.
bool gfx_set_tile_size_lerp_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uint32_t start[4] = {C0(self + 1, 0, 32), C1(self + 1, 0, 32), C0(self + 2, 0, 32), C1(self + 2, 0, 32)};
    const uint32_t end[4] = {C0(self + 3, 0, 32), C1(self + 3, 0, 32), C0(self + 4, 0, 32), C1(self + 4, 0, 32)};
    G().SetTileSizeLerp(static_cast<uint8_t>(C1(self, 24, 3)), start, end);
    *cmd += 4;
    return false;
}

bool gfx_set_interpolation_index_target(RastraGfx** cmd) {
    G().mCycle.mInterpolationIndexTarget = static_cast<int>(C1(*cmd, 0, 32));
    return false;
}

// Rectangles and scissor

bool gfx_tex_rect_and_flip_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const RastraGfx* p1 = self + 1;
    const RastraGfx* p2 = self + 2;
    // Two commands share this handler; the opcode in the top byte tells them apart, and 0xE5 is
    // the flipped one.
    const bool flip = C0(self, 24, 8) == 0xE5;
    G().GfxDpTextureRectangle(static_cast<int32_t>(C1(self, 12, 12)), static_cast<int32_t>(C1(self, 0, 12)),
                              static_cast<int32_t>(C0(self, 12, 12)), static_cast<int32_t>(C0(self, 0, 12)),
                              static_cast<uint8_t>(C1(self, 24, 3)), S16(C1(p1, 16, 16)), S16(C1(p1, 0, 16)),
                              S16(C1(p2, 16, 16)), S16(C1(p2, 0, 16)), flip);
    *cmd += 2;
    return false;
}

// Corners have 24 signed bits, so a rectangle can start at negative coordinates. The first corner
// is in the second slot and the other in the command itself, where w1 still has room for the tile
// number above bit 23.
bool gfx_tex_rect_wide_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const RastraGfx* p1 = self + 1;
    const RastraGfx* p2 = self + 2;
    G().GfxDpTextureRectangle(S24(C0(p1, 0, 24)), S24(C1(p1, 0, 24)), S24(C0(self, 0, 24)), S24(C1(self, 0, 24)),
                              static_cast<uint8_t>(C1(self, 24, 3)), S16(C0(p2, 16, 16)), S16(C0(p2, 0, 16)),
                              S16(C1(p2, 16, 16)), S16(C1(p2, 0, 16)), false);
    *cmd += 2;
    return false;
}

// Passes ten signed 16-bit values in the order stored: two from the command's own w1, then four
// from each data slot.
bool gfx_image_rect_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const RastraGfx* p1 = self + 1;
    const RastraGfx* p2 = self + 2;
    G().GfxDpImageRectangle(static_cast<uint8_t>(C0(self, 0, 3)), S16(C1(self, 16, 16)), S16(C1(self, 0, 16)),
                            S16(C0(p1, 16, 16)), S16(C0(p1, 0, 16)), S16(C1(p1, 16, 16)), S16(C1(p1, 0, 16)),
                            S16(C0(p2, 16, 16)), S16(C0(p2, 0, 16)), S16(C1(p2, 16, 16)), S16(C1(p2, 0, 16)));
    *cmd += 2;
    return false;
}

bool gfx_fill_rect_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpFillRectangle(static_cast<int32_t>(C1(self, 12, 12)), static_cast<int32_t>(C1(self, 0, 12)),
                           static_cast<int32_t>(C0(self, 12, 12)), static_cast<int32_t>(C0(self, 0, 12)));
    return false;
}

bool gfx_fill_wide_rect_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    // *cmd is now the second slot, with the first corner, while `self` still points at the other
    // one. A field of 0xFFFFF0 means -16.
    G().GfxDpFillRectangle(S24(C0(*cmd, 0, 24)), S24(C1(*cmd, 0, 24)), S24(C0(self, 0, 24)), S24(C1(self, 0, 24)));
    return false;
}

bool gfx_SetScissor_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // The corner in w0 comes first here, the reverse of the rectangle commands.
    G().GfxDpSetScissor(0, C0(self, 12, 12), C0(self, 0, 12), C1(self, 12, 12), C1(self, 0, 12));
    return false;
}

// Colour and depth images, framebuffers

bool gfx_set_c_img_handler_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpSetColorImage(C0(self, 21, 3), C0(self, 19, 2), C0(self, 0, 11),
                           reinterpret_cast<void*>(G().SegAddr(self->words.w1)));
    return false;
}

bool gfx_set_z_img_handler_zdp(RastraGfx** cmd) {
    G().GfxDpSetZImage(reinterpret_cast<void*>(G().SegAddr((*cmd)->words.w1)));
    return false;
}

bool gfx_set_fb_handler_custom(RastraGfx** cmd) {
    G().GfxSetFb(static_cast<int>((*cmd)->words.w1));
    return false;
}

bool gfx_reset_fb_handler_custom(RastraGfx** cmd) {
    G().GfxResetFb();
    return false;
}

// w0 holds two 11-bit framebuffer numbers and a flag at bit 22. w1 is a direct pointer to a bool,
// which has to be valid when the command runs, not just when the list is built.
bool gfx_copy_fb_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().CopyFrameBuffer(static_cast<int>(C0(self, 11, 11)), static_cast<int>(C0(self, 0, 11)), C0(self, 22, 1) != 0,
                        reinterpret_cast<bool*>(self->words.w1));
    return false;
}

// The second slot's w1 holds two 16-bit operands, low half first. The destination is a direct
// pointer, with no segment lookup.
bool gfx_read_fb_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    G().GfxReadFb(static_cast<int>(C0(self, 0, 8)), C0(self, 8, 1) != 0, reinterpret_cast<uint16_t*>(self->words.w1),
                  C1(*cmd, 0, 16), C1(*cmd, 16, 16));
    return false;
}

// Custom shaders

bool gfx_push_shader(RastraGfx** cmd) {
    G().PushShader(reinterpret_cast<const char*>(G().SegAddr((*cmd)->words.w1)));
    return false;
}

bool gfx_pop_shader(RastraGfx** cmd) {
    G().PopShader();
    return false;
}

// SprastraEX 2D commands

bool gfx_bg_1cyc_handler_sprastraex(RastraGfx** cmd) {
    G().GfxsprastraexBg1cyc(reinterpret_cast<const void*>((*cmd)->words.w1));
    return false;
}

bool gfx_bg_copy_handler_sprastraex(RastraGfx** cmd) {
    if (!G().mRun.mMarkerOn) {
        G().GfxsprastraexBgCopy(reinterpret_cast<const void*>((*cmd)->words.w1));
    }
    return false;
}

bool gfx_obj_rectangle_handler_sprastraex(RastraGfx** cmd) {
    if (!G().mRun.mMarkerOn) {
        G().GfxsprastraexRecyCopy(reinterpret_cast<const void*>((*cmd)->words.w1));
    }
    return false;
}

} // namespace Rastra
