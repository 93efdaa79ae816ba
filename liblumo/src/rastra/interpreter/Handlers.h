/*
 * Declares the functions that carry out display-list commands, with the test that tells a branch
 * from a call. A handler reads its operands through the pointer it is given; when a command spans
 * several slots, the handler moves that pointer to the last one, leaving one ordinary step to the
 * next command. The rastra, rastraex and rastraex2 forms of an operation read their operands from
 * different bits, so a list must run with the handlers of the encoding it was built for. Some
 * handlers only store state that a later one uses, which makes the order of commands matter.
 */
#pragma once

#include "rastra/interpreter/RastraTypes.h"

// Command handlers of every command set. Each takes a pointer to the current command pointer and returns true
// when it positioned the display-list stack itself.
namespace Rastra {

// Control flow and markers
// The flag of a display-list call's first word that makes it a branch, which never comes back.
constexpr uint32_t kDisplayListBranchFlag = 1u << 16;
// Tests bit 16 of the first word: 0xDE010000 is a branch, 0xDE000000 a call that returns.
inline bool IsDisplayListBranch(const RastraGfx* cmd) {
    return (cmd->words.w0 & kDisplayListBranchFlag) != 0;
}
bool gfx_dl_handler_common(RastraGfx** cmd);
bool gfx_end_dl_handler_common(RastraGfx** cmd);
// When it calls, it takes two slots, and the second holds the resource hash.
bool gfx_dl_kzr_hash_handler_custom(RastraGfx** cmd);
// The path is the C string that w1 points to, so the command fits in one slot.
bool gfx_dl_kzr_filepath_handler_custom(RastraGfx** cmd);
bool gfx_dl_index_handler(RastraGfx** cmd);
bool gfx_branch_z_kzr_handler_rastraex2(RastraGfx** cmd);
// Must run before gfx_branch_z_handler_rastraex2, which takes its target from the word saved here.
bool gfx_rdphalf_1_handler_rastraex2(RastraGfx** cmd);
bool gfx_branch_z_handler_rastraex2(RastraGfx** cmd);
bool gfx_marker_handler_kzr(RastraGfx** cmd);
bool gfx_cull_dl_handler_rastraex2(RastraGfx** cmd);
bool gfx_spnoop_command_handler_rastraex2(RastraGfx** cmd);
bool gfx_noop_handler_rastraex2(RastraGfx** cmd);
bool gfx_pushcd_handler_custom(RastraGfx** cmd);
bool gfx_stubbed_command_handler(RastraGfx** cmd);

// Matrices
bool gfx_mtx_handler_rastraex2(RastraGfx** cmd);
bool gfx_mtx_handler_rastra(RastraGfx** cmd);
bool gfx_mtx_kzr_handler_custom(RastraGfx** cmd);
bool gfx_mtx_kzr_filepath_handler_custom(RastraGfx** cmd);
bool gfx_pop_mtx_handler_rastraex2(RastraGfx** cmd);
bool gfx_pop_mtx_handler_rastra(RastraGfx** cmd);

// Vertices
bool gfx_vtx_handler_rastraex2(RastraGfx** cmd);
bool gfx_vtx_handler_rastraex(RastraGfx** cmd);
bool gfx_vtx_handler_rastra(RastraGfx** cmd);
// Writes the resolved address back into the command, so the list must lie in writable memory.
bool gfx_vtx_hash_handler_custom(RastraGfx** cmd);
bool gfx_vtx_kzr_filepath_handler_custom(RastraGfx** cmd);
bool gfx_modify_vtx_handler_rastraex2(RastraGfx** cmd);

// Triangles
bool gfx_tri1_handler_rastraex2(RastraGfx** cmd);
bool gfx_tri1_handler_rastraex(RastraGfx** cmd);
bool gfx_tri1_handler_rastra(RastraGfx** cmd);
bool gfx_tri1_kzr_handler_rastraex2(RastraGfx** cmd);
bool gfx_tri2_handler_rastraex(RastraGfx** cmd);
// Shares the encoding of gfx_tri2_handler_rastraex, while the rastraex quad packs four corners
// into one word.
bool gfx_quad_handler_rastraex2(RastraGfx** cmd);
bool gfx_quad_handler_rastraex(RastraGfx** cmd);

// Geometry and other modes
bool gfx_geometry_mode_handler_rastraex2(RastraGfx** cmd);
// Sets bits and leaves the others alone; clearing is a separate command here, whereas the
// rastraex2 form does both at once.
bool gfx_set_geometry_mode_handler_rastraex(RastraGfx** cmd);
bool gfx_clear_geometry_mode_handler_rastraex(RastraGfx** cmd);
bool gfx_extra_geometry_mode_handler_custom(RastraGfx** cmd);
bool gfx_othermode_l_handler_rastraex2(RastraGfx** cmd);
bool gfx_othermode_h_handler_rastraex2(RastraGfx** cmd);
bool gfx_othermode_l_handler_rastra(RastraGfx** cmd);
bool gfx_othermode_h_handler_rastra(RastraGfx** cmd);
bool gfx_zdp_set_other_mode_zdp(RastraGfx** cmd);

// Move memory, move word, texture scale
bool gfx_movemem_handler_rastraex2(RastraGfx** cmd);
bool gfx_movemem_handler_rastra(RastraGfx** cmd);
bool gfx_movemem_handler_kzr(RastraGfx** cmd);
bool gfx_moveword_handler_rastraex2(RastraGfx** cmd);
bool gfx_moveword_handler_rastra(RastraGfx** cmd);
bool gfx_texture_handler_rastraex2(RastraGfx** cmd);
bool gfx_texture_handler_rastra(RastraGfx** cmd);

// Colours, combiner and depth
bool gfx_set_env_color_handler_zdp(RastraGfx** cmd);
bool gfx_set_prim_color_handler_zdp(RastraGfx** cmd);
bool gfx_set_fog_color_handler_zdp(RastraGfx** cmd);
bool gfx_set_blend_color_handler_zdp(RastraGfx** cmd);
bool gfx_set_intensity_handler_custom(RastraGfx** cmd);
// Switches the effect on or off; its colour comes from gfx_set_intensity_handler_custom.
bool gfx_set_grayscale_handler_custom(RastraGfx** cmd);
bool gfx_set_fill_color_handler_zdp(RastraGfx** cmd);
bool gfx_set_key_r_handler_zdp(RastraGfx** cmd);
bool gfx_set_key_gb_handler_zdp(RastraGfx** cmd);
bool gfx_set_convert_handler_zdp(RastraGfx** cmd);
bool gfx_set_prim_depth_handler_zdp(RastraGfx** cmd);
bool gfx_set_combine_handler_zdp(RastraGfx** cmd);

// Texture image, tiles and loads
bool gfx_set_timg_handler_zdp(RastraGfx** cmd);
bool gfx_set_timg_kzr_hash_handler_custom(RastraGfx** cmd);
bool gfx_set_timg_kzr_filepath_handler_custom(RastraGfx** cmd);
bool gfx_set_timg_fb_handler_custom(RastraGfx** cmd);
bool gfx_set_tile_handler_zdp(RastraGfx** cmd);
bool gfx_set_tile_size_handler_zdp(RastraGfx** cmd);
bool gfx_load_tile_handler_zdp(RastraGfx** cmd);
bool gfx_load_block_handler_zdp(RastraGfx** cmd);
bool gfx_load_block_wide_handler_zdp(RastraGfx** cmd);
bool gfx_load_tlut_handler_zdp(RastraGfx** cmd);
bool gfx_invalidate_tex_cache_handler_rastraex2(RastraGfx** cmd);
bool gfx_register_blended_texture_handler_custom(RastraGfx** cmd);

// Tile-size interpolation
bool gfx_set_tile_size_interp_handler_zdp(RastraGfx** cmd);
bool gfx_set_tile_size_lerp_handler_zdp(RastraGfx** cmd);
// Chooses the interpolation index at which gfx_set_tile_size_interp_handler_zdp takes effect, so
// it has to come before that command.
bool gfx_set_interpolation_index_target(RastraGfx** cmd);

// Rectangles and scissor
bool gfx_tex_rect_and_flip_handler_zdp(RastraGfx** cmd);
bool gfx_tex_rect_wide_handler_custom(RastraGfx** cmd);
bool gfx_image_rect_handler_custom(RastraGfx** cmd);
bool gfx_fill_rect_handler_zdp(RastraGfx** cmd);
bool gfx_fill_wide_rect_handler_custom(RastraGfx** cmd);
bool gfx_SetScissor_handler_zdp(RastraGfx** cmd);

// Colour and depth images, framebuffers
bool gfx_set_c_img_handler_zdp(RastraGfx** cmd);
bool gfx_set_z_img_handler_zdp(RastraGfx** cmd);
bool gfx_set_fb_handler_custom(RastraGfx** cmd);
bool gfx_reset_fb_handler_custom(RastraGfx** cmd);
bool gfx_copy_fb_handler_custom(RastraGfx** cmd);
bool gfx_read_fb_handler_custom(RastraGfx** cmd);

// Custom shaders
bool gfx_push_shader(RastraGfx** cmd);
bool gfx_pop_shader(RastraGfx** cmd);

// SprastraEX 2D commands
bool gfx_bg_1cyc_handler_sprastraex(RastraGfx** cmd);
// This command and the object rectangle do nothing while the marker is on;
// gfx_end_dl_handler_common turns it off.
bool gfx_bg_copy_handler_sprastraex(RastraGfx** cmd);
bool gfx_obj_rectangle_handler_sprastraex(RastraGfx** cmd);

} // namespace Rastra
