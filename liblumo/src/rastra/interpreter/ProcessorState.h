#pragma once

// The emulated signal- and display-processor state that display-list commands set and the drawing paths read.

#include "rastra/Texture.h"
#include "rastra/interpreter/LoadedVertex.h"
#include "rastra/interpreter/RastraTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Rastra {

struct ShaderProgram;
struct TextureCacheNode;

constexpr size_t kLoadedVertexCount = 84;
constexpr size_t kConsoleVertexCount = 64;
constexpr size_t kRectVertexBase = 64;
constexpr size_t kClipVertexBase = 68;
constexpr size_t kMaxLights = 33;
constexpr size_t kModelviewStackMax = 11;
constexpr size_t MAX_TRI_BUFFER = 256;
constexpr size_t kMaxFloatsPerVertex = 32;
constexpr size_t kVboFloats = MAX_TRI_BUFFER * 3 * kMaxFloatsPerVertex;
// What the batch holds: one vector store past its last float, which the vertex writer may make and never sends.
constexpr size_t kVboAllocatedFloats = kVboFloats + 4;
constexpr float QZX_PRIM_DEPTH_MAX = 32767.0f;

// The planes a vertex lies outside of, one bit each in clipping order: left, right, bottom, top (the guard band at
// twice w) and near. The four guard-band distances are taken at once where the vector unit is there (the same sums,
// bit for bit).
inline uint8_t GuardCode(const LoadedVertex& v) {
    const float w2 = 2 * v.w;
#if defined(__SSE2__)
    const __m128 xyzw = _mm_loadu_ps(&v.x);
    const __m128 xxyy = _mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 signs = _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    const __m128 d = _mm_add_ps(_mm_set1_ps(w2), _mm_xor_ps(xxyy, signs));
    const auto band = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(d, _mm_setzero_ps())));
    return static_cast<uint8_t>(band | static_cast<unsigned>(v.w + v.z < 0) << 4);
#else
    return static_cast<uint8_t>(static_cast<unsigned>(w2 + v.x < 0) | static_cast<unsigned>(w2 - v.x < 0) << 1 |
                                static_cast<unsigned>(w2 + v.y < 0) << 2 | static_cast<unsigned>(w2 - v.y < 0) << 3 |
                                static_cast<unsigned>(v.w + v.z < 0) << 4);
#endif
}

// Signal-processor state: matrices, lights and the transformed vertices.
struct ZSP {
    float modelview_matrix_stack[kModelviewStackMax][4][4];
    uint8_t modelview_matrix_stack_size;
    float MP_matrix[4][4];
    float P_matrix[4][4];
    // MP_matrix is still to be worked out from the model-view top and the projection: matrix and pop commands only
    // mark it and the next vertex load multiplies, so that a pop followed by a push costs one product, not two.
    bool MP_matrix_stale;
    RastraLight_t lookat[2];
    RastraLight current_lights[kMaxLights];
    float current_lights_coeffs[kMaxLights - 1][3];
    float current_lookat_coeffs[2][3];
    uint8_t current_num_lights;
    bool lights_changed;
    uint32_t geometry_mode;
    int16_t fog_mul, fog_offset;
    uint32_t extra_geometry_mode;
    struct {
        uint16_t s, t;
    } texture_scaling_factor;
    LoadedVertex loaded_vertices[kLoadedVertexCount];
    // Each slot's place on the screen, x / w and y / w, set with its guard code. Beside the vertices rather than in
    // them: a larger vertex costs every triangle more to address.
    float screen_places[kLoadedVertexCount][2];
};

// Every writer of a slot's x, y, z or w ends with this (or sets the same values, as the vertex load does four at a
// time): culling and the clip decision read what it leaves.
inline void SetPositionCodes(ZSP& zsp, size_t slot) {
    LoadedVertex& v = zsp.loaded_vertices[slot];
#if defined(__SSE2__)
    const __m128 xyzw = _mm_loadu_ps(&v.x);
    const __m128 place = _mm_div_ps(xyzw, _mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(3, 3, 3, 3)));
    _mm_storel_pi(reinterpret_cast<__m64*>(zsp.screen_places[slot]), place);
#else
    zsp.screen_places[slot][0] = v.x / v.w;
    zsp.screen_places[slot][1] = v.y / v.w;
#endif
    v.guard = GuardCode(v);
}

// What travels with a resource image into the texture image and the loaded-texture slots. Console images carry
// the defaults. Copies share the resource.
struct RawTexMetadata {
    uint16_t width = 0;
    uint16_t height = 0;
    float h_byte_scale = 1.0f;
    float v_pixel_scale = 1.0f;
    std::shared_ptr<Texture> resource;
    TextureType type = TextureType::Error;
};

struct TextureImageState {
    const uint8_t* addr = nullptr;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t tex_flags = 0;
    RawTexMetadata raw_tex_metadata;
};

struct LoadedTextureState {
    const uint8_t* addr = nullptr;
    const uint8_t* raw_addr = nullptr;
    uint32_t orig_size_bytes = 0;
    uint32_t size_bytes = 0;
    uint32_t full_image_line_size_bytes = 0;
    uint32_t line_size_bytes = 0;
    uint32_t tex_flags = 0;
    RawTexMetadata raw_tex_metadata;
    bool masked = false;
    bool blended = false;
};

struct TileState {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint8_t cms = 0, cmt = 0;
    uint8_t masks = 0, maskt = 0;
    uint8_t shifts = 0, shiftt = 0;
    float uls = 0, ult = 0, lrs = 0, lrt = 0;
    uint16_t tmem = 0;
    uint32_t line_size_bytes = 0;
    uint8_t palette = 0;
    uint8_t tmem_index = 0;
};

// Display-processor state: texture memory, tiles, colours, modes and images.
struct ZDP {
    const uint8_t* palettes[2] = {};
    const uint8_t* palette_dram_addr[2] = {};
    uint8_t palette_staging[2][256] = {};
    TextureImageState texture_to_load;
    // After a refused texture image the previous one stays current, but loads meant for the refused one must not
    // read it: they load from this image, which has the refused size and no address, until an image is accepted.
    TextureImageState refused_texture;
    bool texture_image_refused = false;
    LoadedTextureState loaded_texture[2];
    TileState texture_tile[8];
    bool textures_changed[2] = {};

    uint8_t first_tile_index = 0;

    uint32_t other_mode_l = 0;
    uint32_t other_mode_h = 0;
    uint64_t combine_mode = 0;
    bool grayscale = false;

    uint8_t prim_lod_fraction = 0;
    RGBA env_color{}, prim_color{}, fog_color{}, blend_color{}, fill_color{}, grayscale_color{};
    RGBA key_center{}, key_scale{};
    int16_t convert_k[6] = {};
    uint16_t prim_depth = 0;

    XYWidthHeight viewport, scissor;
    bool viewport_or_scissor_changed = false;

    void* z_buf_address = nullptr;
    void* color_image_address = nullptr;
};

struct RenderingState {
    uint8_t depth_test_and_mask = 0;
    bool decal_mode = false;
    bool alpha_blend = false;
    XYWidthHeight viewport, scissor;
    ShaderProgram* mShaderProgram = nullptr;
    TextureCacheNode* mTextures[6] = {};
};

// A framebuffer the display lists draw into (filled in by the colour-image handling).
struct FBInfo {
    uint32_t orig_width = 0, orig_height = 0;
    uint32_t applied_width = 0, applied_height = 0;
    uint32_t native_width = 0, native_height = 0;
    bool resize = false;
    bool forceFixedAspect = false;
};

} // namespace Rastra
