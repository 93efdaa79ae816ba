/*
 * Maps opcode bytes to command names and handlers, with one 256-slot table per command set and two
 * tables, kzrHandlers and zdpHandlers, that name lookup consults whatever set is in force. The
 * tables are built at compile time and never change; the only state is the set index in gDispatch,
 * written by gfx_set_target_ucode. That index selects a table through ucode_handlers, and
 * ucode_attr_handlers lists the matching flag values in the same order. GfxGetOpcodeName tries the
 * two common tables first and the selected set last.
 */
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/Ucode.h"

#include <spdlog/spdlog.h>

#include <initializer_list>

namespace Rastra {

namespace {
// One row of a table as written below; MakeTable moves it to the slot its opcode names.
struct Entry {
    uint8_t opcode;
    const char* name;
    GfxHandler handler;
};

// Slots without an entry keep a null name, which is how contains() tells that an opcode is
// unknown, so each entry needs a non-null name. If an opcode is listed twice, the later entry
// silently replaces the earlier one. Being constexpr, it lets constinit hold: the tables are ready
// before any dynamic initialiser runs.
constexpr UcodeHandler MakeTable(std::initializer_list<Entry> entries) {
    UcodeHandler table{};
    for (const Entry& e : entries) {
        table.mHandlers[e.opcode] = {e.name, e.handler};
    }
    return table;
}
} // namespace

// The sync commands go to the stub handler rather than being left out, so that they count as known
// and have a name. 0x45, 0x46 and 0x4A lie in gaps of kzrHandlers; a new opcode here must avoid
// that table too, since name lookup asks it first.
constinit const UcodeHandler zdpHandlers = MakeTable({
    {0x45, "G_SETTILESIZE_INTERP", gfx_set_tile_size_interp_handler_zdp},
    {0x46, "G_SETTARGETINTERPINDEX", gfx_set_interpolation_index_target},
    {0x4A, "G_SETTILESIZE_LERP", gfx_set_tile_size_lerp_handler_zdp},
    {0xE4, "G_TEXRECT", gfx_tex_rect_and_flip_handler_zdp},
    {0xE5, "G_TEXRECTFLIP", gfx_tex_rect_and_flip_handler_zdp},
    {0xE6, "mZdpLOADSYNC", gfx_stubbed_command_handler},
    {0xE7, "mZdpPIPESYNC", gfx_stubbed_command_handler},
    {0xE8, "mZdpTILESYNC", gfx_stubbed_command_handler},
    {0xE9, "mZdpFULLSYNC", gfx_stubbed_command_handler},
    {0xEA, "G_SETKEYGB", gfx_set_key_gb_handler_zdp},
    {0xEB, "G_SETKEYR", gfx_set_key_r_handler_zdp},
    {0xEC, "G_SETCONVERT", gfx_set_convert_handler_zdp},
    {0xED, "G_SETSCISSOR", gfx_SetScissor_handler_zdp},
    {0xEE, "G_SETPRIMDEPTH", gfx_set_prim_depth_handler_zdp},
    {0xEF, "mZdpSETOTHERMODE", gfx_zdp_set_other_mode_zdp},
    {0xF0, "G_LOADTLUT", gfx_load_tlut_handler_zdp},
    {0xF2, "G_SETTILESIZE", gfx_set_tile_size_handler_zdp},
    {0xF3, "G_LOADBLOCK", gfx_load_block_handler_zdp},
    {0xF4, "G_LOADTILE", gfx_load_tile_handler_zdp},
    {0xF5, "G_SETTILE", gfx_set_tile_handler_zdp},
    {0xF6, "G_FILLRECT", gfx_fill_rect_handler_zdp},
    {0xF7, "G_SETFILLCOLOR", gfx_set_fill_color_handler_zdp},
    {0xF8, "G_SETFOGCOLOR", gfx_set_fog_color_handler_zdp},
    {0xF9, "G_SETBLENDCOLOR", gfx_set_blend_color_handler_zdp},
    {0xFA, "G_SETPRIMCOLOR", gfx_set_prim_color_handler_zdp},
    {0xFB, "G_SETENVCOLOR", gfx_set_env_color_handler_zdp},
    {0xFC, "G_SETCOMBINE", gfx_set_combine_handler_zdp},
    {0xFD, "G_SETTIMG", gfx_set_timg_handler_zdp},
    {0xFE, "G_SETZIMG", gfx_set_z_img_handler_zdp},
    {0xFF, "G_SETCIMG", gfx_set_c_img_handler_zdp},
});

// G_VTX_WIDE and G_TRI1_WIDE share their handlers with G_VTX and G_TRI1 of rastraex2Handlers, so a
// change to either handler affects both opcodes.
constinit const UcodeHandler kzrHandlers = MakeTable({
    {0x20, "G_SETTIMG_KZR_HASH", gfx_set_timg_kzr_hash_handler_custom},
    {0x21, "G_SETFB", gfx_set_fb_handler_custom},
    {0x22, "G_RESETFB", gfx_reset_fb_handler_custom},
    {0x23, "G_SETTIMG_FB", gfx_set_timg_fb_handler_custom},
    {0x24, "G_VTX_KZR_FILEPATH", gfx_vtx_kzr_filepath_handler_custom},
    {0x25, "G_SETTIMG_KZR_FILEPATH", gfx_set_timg_kzr_filepath_handler_custom},
    {0x26, "G_TRI1_KZR", gfx_tri1_kzr_handler_rastraex2},
    {0x27, "G_DL_KZR_FILEPATH", gfx_dl_kzr_filepath_handler_custom},
    {0x28, "G_PUSHCD", gfx_pushcd_handler_custom},
    {0x29, "G_MTX_KZR_FILEPATH", gfx_mtx_kzr_filepath_handler_custom},
    {0x31, "G_DL_KZR_HASH", gfx_dl_kzr_hash_handler_custom},
    {0x32, "G_VTX_KZR_HASH", gfx_vtx_hash_handler_custom},
    {0x33, "G_MARKER", gfx_marker_handler_kzr},
    {0x34, "G_INVALTEXCACHE", gfx_invalidate_tex_cache_handler_rastraex2},
    {0x35, "G_BRANCH_Z_KZR", gfx_branch_z_kzr_handler_rastraex2},
    {0x36, "G_MTX_KZR", gfx_mtx_kzr_handler_custom},
    {0x37, "G_TEXRECT_WIDE", gfx_tex_rect_wide_handler_custom},
    {0x38, "G_FILLWIDERECT", gfx_fill_wide_rect_handler_custom},
    {0x39, "G_SETGRAYSCALE", gfx_set_grayscale_handler_custom},
    {0x3A, "G_EXTRAGEOMETRYMODE", gfx_extra_geometry_mode_handler_custom},
    {0x3B, "G_COPYFB", gfx_copy_fb_handler_custom},
    {0x3C, "G_IMAGERECT", gfx_image_rect_handler_custom},
    {0x3D, "G_DL_INDEX", gfx_dl_index_handler},
    {0x3E, "G_READFB", gfx_read_fb_handler_custom},
    {0x3F, "G_REGBLENDEDTEX", gfx_register_blended_texture_handler_custom},
    {0x40, "G_SETINTENSITY", gfx_set_intensity_handler_custom},
    {0x42, "KZR_G_MOVEMEM_HASH", gfx_movemem_handler_kzr},
    {0x43, "G_PUSH_SHADER", gfx_push_shader},
    {0x44, "G_POP_SHADER", gfx_pop_shader},
    {0x47, "G_LOADBLOCK_WIDE", gfx_load_block_wide_handler_zdp},
    {0x48, "G_VTX_WIDE", gfx_vtx_handler_rastraex2},
    {0x49, "G_TRI1_WIDE", gfx_tri1_handler_rastraex2},
});

// Differs from rastraexHandlers in three places: G_VTX and G_TRI1 have their own handlers here,
// and 0xB5 (G_QUAD) is absent. A change to any other row usually belongs in both tables.
constinit const UcodeHandler rastraHandlers = MakeTable({
    {0x00, "G_SPNOOP", gfx_spnoop_command_handler_rastraex2},
    {0x01, "G_MTX", gfx_mtx_handler_rastra},
    {0x03, "G_POPMEM", gfx_movemem_handler_rastra},
    {0x04, "G_VTX", gfx_vtx_handler_rastra},
    {0x06, "G_DL", gfx_dl_handler_common},
    {0xB1, "G_TRI2", gfx_tri2_handler_rastraex},
    {0xB2, "G_MODIFYVTX", gfx_modify_vtx_handler_rastraex2},
    {0xB4, "mZdpHALF_1", gfx_stubbed_command_handler},
    {0xB6, "G_CLEARGEOMETRYMODE", gfx_clear_geometry_mode_handler_rastraex},
    {0xB7, "G_SETGEOMETRYMODE", gfx_set_geometry_mode_handler_rastraex},
    {0xB8, "G_ENDDL", gfx_end_dl_handler_common},
    {0xB9, "G_SETOTHERMODE_L", gfx_othermode_l_handler_rastra},
    {0xBA, "G_SETOTHERMODE_H", gfx_othermode_h_handler_rastra},
    {0xBB, "G_TEXTURE", gfx_texture_handler_rastra},
    {0xBC, "G_MOVEWORD", gfx_moveword_handler_rastra},
    {0xBD, "G_POPMTX", gfx_pop_mtx_handler_rastra},
    {0xBE, "G_CULLDL", gfx_cull_dl_handler_rastraex2},
    {0xBF, "G_TRI1", gfx_tri1_handler_rastra},
    {0xC0, "G_NOOP", gfx_noop_handler_rastraex2},
});

constinit const UcodeHandler rastraexHandlers = MakeTable({
    {0x00, "G_SPNOOP", gfx_spnoop_command_handler_rastraex2},
    {0x01, "G_MTX", gfx_mtx_handler_rastra},
    {0x03, "G_POPMEM", gfx_movemem_handler_rastra},
    {0x04, "G_VTX", gfx_vtx_handler_rastraex},
    {0x06, "G_DL", gfx_dl_handler_common},
    {0xB1, "G_TRI2", gfx_tri2_handler_rastraex},
    {0xB2, "G_MODIFYVTX", gfx_modify_vtx_handler_rastraex2},
    {0xB4, "mZdpHALF_1", gfx_stubbed_command_handler},
    {0xB5, "G_QUAD", gfx_quad_handler_rastraex},
    {0xB6, "G_CLEARGEOMETRYMODE", gfx_clear_geometry_mode_handler_rastraex},
    {0xB7, "G_SETGEOMETRYMODE", gfx_set_geometry_mode_handler_rastraex},
    {0xB8, "G_ENDDL", gfx_end_dl_handler_common},
    {0xB9, "G_SETOTHERMODE_L", gfx_othermode_l_handler_rastra},
    {0xBA, "G_SETOTHERMODE_H", gfx_othermode_h_handler_rastra},
    {0xBB, "G_TEXTURE", gfx_texture_handler_rastra},
    {0xBC, "G_MOVEWORD", gfx_moveword_handler_rastra},
    {0xBD, "G_POPMTX", gfx_pop_mtx_handler_rastra},
    {0xBE, "G_CULLDL", gfx_cull_dl_handler_rastraex2},
    {0xBF, "G_TRI1", gfx_tri1_handler_rastraex},
    {0xC0, "G_NOOP", gfx_noop_handler_rastraex2},
});

// 0xE1 and 0x04 are the conditional depth branch as the translator leaves it: the half word carries the target.
constinit const UcodeHandler rastraex2Handlers = MakeTable({
    {0x00, "G_NOOP", gfx_noop_handler_rastraex2},
    {0x01, "G_VTX", gfx_vtx_handler_rastraex2},
    {0x02, "G_MODIFYVTX", gfx_modify_vtx_handler_rastraex2},
    {0x03, "G_CULLDL", gfx_cull_dl_handler_rastraex2},
    {0x04, "G_BRANCH_Z", gfx_branch_z_handler_rastraex2},
    {0x05, "G_TRI1", gfx_tri1_handler_rastraex2},
    {0x06, "G_TRI2", gfx_tri2_handler_rastraex},
    {0x07, "G_QUAD", gfx_quad_handler_rastraex2},
    {0xD7, "G_TEXTURE", gfx_texture_handler_rastraex2},
    {0xD8, "G_POPMTX", gfx_pop_mtx_handler_rastraex2},
    {0xD9, "G_GEOMETRYMODE", gfx_geometry_mode_handler_rastraex2},
    {0xDA, "G_MTX", gfx_mtx_handler_rastraex2},
    {0xDB, "G_MOVEWORD", gfx_moveword_handler_rastraex2},
    {0xDC, "G_MOVEMEM", gfx_movemem_handler_rastraex2},
    {0xDE, "G_DL", gfx_dl_handler_common},
    {0xDF, "G_ENDDL", gfx_end_dl_handler_common},
    {0xE0, "G_SPNOOP", gfx_noop_handler_rastraex2},
    {0xE1, "G_RDPHALF_1", gfx_rdphalf_1_handler_rastraex2},
    {0xE2, "G_SETOTHERMODE_L", gfx_othermode_l_handler_rastraex2},
    {0xE3, "G_SETOTHERMODE_H", gfx_othermode_h_handler_rastraex2},
});

// The same byte can mean something else here: 0x01 is G_OBJ_RECTANGLE but G_VTX in
// rastraex2Handlers, and 0xDA is G_OBJ_RECTANGLE_R but G_MTX there. The set in force therefore has
// to be right before a command is looked up. G_DL and G_ENDDL keep the opcodes and handlers they
// have in rastraex2Handlers.
constinit const UcodeHandler sprastraexHandlers = MakeTable({
    {0x01, "G_OBJ_RECTANGLE", gfx_obj_rectangle_handler_sprastraex},
    {0x09, "G_BG_1CYC", gfx_bg_1cyc_handler_sprastraex},
    {0x0A, "G_BG_COPY", gfx_bg_copy_handler_sprastraex},
    {0x0B, "G_OBJ_RENDERMODE", gfx_stubbed_command_handler},
    {0xDA, "G_OBJ_RECTANGLE_R", gfx_stubbed_command_handler},
    {0xDE, "G_DL", gfx_dl_handler_common},
    {0xDF, "G_ENDDL", gfx_end_dl_handler_common},
});

// Indexed by UcodeHandlers, so the order must follow that enum. Values 0 and 1 share one table, as
// do 2 and 3. If ucode_max grows without a new entry here, the last slot is null and
// GfxGetOpcodeName would dereference it.
const UcodeHandler* const ucode_handlers[ucode_max] = {
    &rastraHandlers, &rastraHandlers, &rastraexHandlers, &rastraexHandlers, &rastraex2Handlers, &sprastraexHandlers,
};

// Indexed by Attribute, from MTX_PROJECTION (0) to CULL_BOTH (6). MV_VIEWPORT (7) and MV_LIGHT (8)
// lie past the end and must not be used as an index. The entry for CULL_BOTH is the front and back
// bits together: 0x1000 | 0x2000 = 0x3000.
const uint32_t rastraexAttrHandler[7] = {0x1, 0x2, 0x4, 0x0, 0x1000, 0x2000, 0x3000};
// Projection and push trade values compared with the table above: MTX_PUSH is 0x4 there and 0x1
// here, while load stays 0x2. The cull bits move as well, with 0x200 | 0x400 = 0x600 for both.
const uint32_t rastraex2AttrHandler[7] = {0x4, 0x2, 0x1, 0x0, 0x200, 0x400, 0x600};

// Same order as ucode_handlers but split differently: sets 0 to 3 all share the first table, even
// though their command tables differ, and sets 4 and 5 use the second.
const uint32_t* const ucode_attr_handlers[ucode_max] = {
    rastraexAttrHandler, rastraexAttrHandler,  rastraexAttrHandler,
    rastraexAttrHandler, rastraex2AttrHandler, rastraex2AttrHandler,
};

// Stores the value unchecked. ucode_max is the number of sets and not a set itself, so code that
// indexes with the stored value has to test the range first, as GfxGetOpcodeName does.
void gfx_set_target_ucode(UcodeHandlers set) {
    gDispatch.ucodeHandlerIndex = set;
}

// The names are string literals, so the result stays valid for the whole run and is not the
// caller's to free.
const char* GfxGetOpcodeName(int8_t opcode) {
    // Opcodes from 0x80 up arrive as negative numbers: G_ENDDL, 0xDF, comes in as -33. The cast
    // restores 0xDF for the table index and for the hexadecimal log text.
    const auto op = static_cast<uint8_t>(opcode);
    // None of the opcodes in the two common tables appears in a set's own table, so the order of
    // these checks changes no name at present. An opcode added to both would be reported under its
    // common name and hide the set's.
    if (kzrHandlers.contains(op)) {
        return kzrHandlers.at(op).first;
    }
    if (zdpHandlers.contains(op)) {
        return zdpHandlers.at(op).first;
    }
    // Must come before the array access below, as an index of 6 or more would read past
    // ucode_handlers. The common tables were tried earlier, so their commands get a name even
    // while the index is out of range.
    if (gDispatch.ucodeHandlerIndex >= ucode_max) {
        SPDLOG_CRITICAL("Unhandled OP code: 0x{:X}, invalid ucode: {}", op, gDispatch.ucodeHandlerIndex);
        return nullptr;
    }
    const UcodeHandler* set = ucode_handlers[gDispatch.ucodeHandlerIndex];
    if (set->contains(op)) {
        return set->at(op).first;
    }
    // Reached when the index is valid but neither the common tables nor the selected set has the
    // opcode. With set 1 in force, 0xB5 ends here, while with set 2 it returns G_QUAD.
    SPDLOG_CRITICAL("Unhandled OP code: 0x{:X}, for loaded ucode: {}", op, gDispatch.ucodeHandlerIndex);
    return nullptr;
}

} // namespace Rastra
