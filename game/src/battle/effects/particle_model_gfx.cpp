/*
 * Builds the display lists that colour and texture effect particle models while the scene graph
 * renders. The node callbacks act only in the draw phase: they take list memory from the frame's
 * buffer, hang it on the node and fill it from the particle that owns the context being rendered.
 * Texture pairs arrive as console addresses, converted into records of a shared ring, or as host
 * pointers used as they are. Two further builders offer the same two-tile loading to callers that
 * manage their own list.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_texture.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/particle_models.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/scene/geo_render.h"
#include "gu/gu.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

#include <cstring>

namespace {

// Bytes of a node's colour or texture list.
constexpr s32 kParticleModelListBytes = 480;
// Covers the two 4-byte texture addresses at offsets 0 and 4 and the 2-byte variant at 10, the
// last field read.
constexpr u32 kTexturePairConsoleBytes = 12;
// The scene graph's call just before the node is drawn.
constexpr s32 kModelGfxDrawPhase = 2;

// The pairs the model nodes converted.
struct ParticleModelGfxState {
    EffectTexturePairRing particleModelPairRing = {};
    bool operator==(const ParticleModelGfxState&) const = default;
};
ParticleModelGfxState sParticleModelGfx;
[[maybe_unused]] const bool kParticleModelGfxRegistered =
    Lumo::StateRecords::Register("battle effect model textures", sParticleModelGfx);

// The console bytes of a pair at a console address that the blob, fragment or lifting maps know, else null.
const u8* ModelGfxConsolePairBytes(u32 address) {
    if (void* blob = Port_VResolve(address); blob != nullptr) {
        return static_cast<const u8*>(blob);
    }
    const uintptr_t fragment = Memmap_GetFragmentVaddr(address);
    // An unchanged result counts as not found, and one that fits in 32 bits is not taken for a
    // host pointer; both fall through to the lifted data.
    if (fragment != address && fragment > UINT32_MAX) {
        return reinterpret_cast<const u8*>(fragment);
    }
    return FLift_ImageData(address, kTexturePairConsoleBytes);
}

// Console code and data live in the direct-mapped window and the virtual-blob window; no host object lies in the
// first 64 KiB. Anything else that no map knows is a host pointer, also below 4 GiB.
bool ModelGfxIsConsoleRange(uintptr_t value) {
    if (value >= 0x80000000u && value < 0xC0000000u) {
        return true;
    }
    if (value >= PORT_VBLOB_BASE && value < PORT_VBLOB_BASE + PORT_VBLOB_COUNT * PORT_VBLOB_WINDOW) {
        return true;
    }
    return value < 0x10000u;
}

// Null when no owner context is being rendered, so callers have to check before reading colours.
Particle* ModelGfxOwningParticle() {
    return gGeoRender.D_8006049C != nullptr ? BattleAnim_GetOwnerContextParticle(gGeoRender.D_8006049C) : nullptr;
}

Gfx* ModelGfxPrimEnv(Gfx* list, u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb, u8 ea) {
    Gfx_Append(&list, GfxWords::kPipeSync, 0);
    // The low byte of this command is the prim LOD fraction, which a colour combiner can use to
    // mix the two texture tiles.
    Gfx_Append(&list, TextureWords::kPrimColor | lod, TextureWords::Rgba(pr, pg, pb, pa));
    Gfx_Append(&list, GfxWords::kEnvColor, TextureWords::Rgba(er, eg, eb, ea));
    return list;
}

uintptr_t ModelGfxTileWord(uintptr_t tile, s32 mask, s32 shiftS, s32 shiftT) {
    // Wrap in s and t (mode bits 0), the same mask on both axes.
    const auto m = static_cast<uintptr_t>(mask & 0xF);
    // Packs tile, mask t, shift t, mask s and shift s. Tile 0 with mask 5, shiftS 12 and shiftT 0
    // gives 0x14000 | 0x50 | 0xC = 0x1405C; mask 5 wraps every 32 texels.
    return tile << 24 | m << 14 | (static_cast<uintptr_t>(shiftT) & 0xF) << 10 | m << 4 |
           (static_cast<uintptr_t>(shiftS) & 0xF);
}

// One square 4-bit intensity texture of n texels, loaded as bytes through tile 7 and drawn by `tile`.
Gfx* ModelGfxLoadTile(Gfx* list, const void* texture, s32 n, s32 mask, uintptr_t tile, uintptr_t tmem, s32 shiftS,
                      s32 shiftT) {
    using namespace TextureWords;
    // Row length in 8-byte words, rounded up. At n = 32 a row is 16 bytes, so line is 2.
    const auto line = static_cast<uintptr_t>((n / 2 + 7) >> 3);
    const auto last = static_cast<uintptr_t>(n - 1);
    Gfx_Append(&list, TextureImage(kI, k8Bit) | (static_cast<uintptr_t>(n / 2 - 1) & 0xFFF),
               reinterpret_cast<uintptr_t>(texture));
    Gfx_Append(&list, SetTile(kI, k8Bit, line, tmem), ModelGfxTileWord(kLoadTile, mask, shiftS, shiftT));
    Gfx_Append(&list, kLoadSync, 0);
    // Corners are in quarter texels and the load counts bytes, two 4-bit texels each. At n = 32, s
    // ends at 62, which falls in byte 15, and t ends at 124, row 31.
    Gfx_Append(&list, 0xF4000000u, kLoadTile << 24 | ((last << 1) & 0xFFF) << 12 | ((last << 2) & 0xFFF));
    Gfx_Append(&list, GfxWords::kPipeSync, 0);
    // Describes the bytes just loaded again, now as 4-bit texels; line and tmem must match the
    // load or the rows come out skewed.
    Gfx_Append(&list, SetTile(kI, k4Bit, line, tmem), ModelGfxTileWord(tile, mask, shiftS, shiftT));
    Gfx_Append(&list, kTileSize, tile << 24 | ((last << 2) & 0xFFF) << 12 | ((last << 2) & 0xFFF));
    return list;
}

Gfx* ModelGfxTwoTiles(Gfx* list, const void* textureA, const void* textureB, s16 size, s32 mask, s32 s0, s32 t0,
                      s32 shiftS0, s32 shiftT0, s32 s1, s32 t1, s32 shiftS1, s32 shiftT1) {
    list = ModelGfxLoadTile(list, textureA, size, mask, 0, 0, shiftS0, shiftT0);
    ParticleGfx_SetAnimatedTileSizeOnList(list++, s0, t0, size, size);
    // The second texture goes to the upper half of texture memory so it does not overwrite the
    // first. A 64 x 64 texture takes 2048 bytes, exactly half of the 4 KiB, so that is the largest
    // square that fits.
    list = ModelGfxLoadTile(list, textureB, size, mask, 1, TextureWords::kUpperHalf, shiftS1, shiftT1);
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, s1, t1, size, size);
    return list;
}

// By the owning particle's byteParam2; any other value draws without scrolling at LOD 128.
struct ParticleTextureRow {
    u8 lod;
    s32 shiftS0, shiftT0, shiftS1, shiftT1;
    s32 scrollS0, scrollS1;
};
// Shifts 1 to 10 shrink the coordinate, while 11 to 15 shift it left by 16 minus the value. In row
// 0, 12 means left by 4 and 15 left by 1, and the two layers scroll in opposite directions, 2 and
// -2.
constexpr ParticleTextureRow kParticleTextureRows[] = {
    {150, 12, 0, 15, 0, 2, -2},
    {255, 15, 0, 14, 13, 0, 15},
    {255, 1, 1, 7, 1, 0, 1},
};
constexpr ParticleTextureRow kParticleTextureOther = {128, 0, 0, 0, 0, 0, 0};

Gfx* ModelGfxEnd(Gfx* list) {
    Gfx_Append(&list, GfxWords::kEndList, 0);
    return list;
}

// The node's list for this frame, or null (and the node draws none) when the frame's buffer is full.
Gfx* ModelGfxNodeList(GeoDisplayListNode* node) {
    Gfx* list = static_cast<Gfx*>(Gfx_AllocDisplayList(kParticleModelListBytes));
    // Stored even when null, so the node cannot keep pointing at an earlier frame's list.
    node->displayList = list;
    return list;
}

} // namespace

extern "C" {

const EffectTexturePair* BattleAnim_ResolveTexturePair(EffectTexturePairRing* ring, uintptr_t arg) {
    if (arg == 0) {
        return nullptr;
    }
    if (arg <= UINT32_MAX) {
        if (const u8* bytes = ModelGfxConsolePairBytes(static_cast<u32>(arg)); bytes != nullptr) {
            // The slots are reused in turn, so a returned record holds only until
            // EFFECT_TEXTURE_PAIR_RING further conversions. Use it at once instead of keeping the
            // pointer.
            EffectTexturePair& record = ring->records[ring->counter++ % EFFECT_TEXTURE_PAIR_RING];
            record = {};
            // Still console addresses, only widened to pointer size. They go into the display list
            // as they are and must not be dereferenced here.
            record.textureA = reinterpret_cast<const void*>(static_cast<uintptr_t>(Lumo::LoadBe32(bytes)));
            record.textureB = reinterpret_cast<const void*>(static_cast<uintptr_t>(Lumo::LoadBe32(bytes + 4)));
            record.variant = static_cast<s16>(bytes[10] << 8 | bytes[11]);
            return &record;
        }
        // Reached only when no map knew the address. A console address must not pass for a host
        // pointer, so it ends here with null; other low values fall through to the cast.
        if (ModelGfxIsConsoleRange(arg)) {
            Battle_ReportFault(BattleFault::TextureAddress,
                               "An effect model's texture pair at {:#x} is in no loaded data; the node draws nothing",
                               arg);
            return nullptr;
        }
    }
    return reinterpret_cast<const EffectTexturePair*>(arg);
}

Gfx* Gfx_SetParticlePrimEnvColors(Gfx* list) {
    if (const Particle* p = ModelGfxOwningParticle(); p != nullptr) {
        list = ModelGfxPrimEnv(list, 0, p->prim_r, p->prim_g, p->prim_b, p->prim_a, p->env_r, p->env_g, p->env_b, 255);
    }
    // The end command is written with or without a particle, so a node's list is terminated either
    // way.
    return ModelGfxEnd(list);
}

s32 ParticleEffect_AllocateGfxIfNeeded(s32 phase, GraphNode* node) {
    if (phase != kModelGfxDrawPhase || node == nullptr) {
        return 0;
    }
    if (Gfx* list = ModelGfxNodeList(reinterpret_cast<GeoDisplayListNode*>(node)); list != nullptr) {
        Gfx_SetParticlePrimEnvColors(list);
    }
    return 0;
}

s32 ParticleEffect_AllocateGfxAndDraw(s32 phase, GraphNode* node) {
    if (phase != kModelGfxDrawPhase || node == nullptr) {
        return 0;
    }
    // The cast requires this callback to sit on a display-list node, since the list pointer is
    // written into it. `callbackArg` carries the texture pair.
    if (Gfx* list = ModelGfxNodeList(reinterpret_cast<GeoDisplayListNode*>(node)); list != nullptr) {
        Gfx_DrawParticleTextureWithParams(list, reinterpret_cast<uintptr_t>(node->callbackArg), 0);
    }
    return 0;
}

Gfx* Gfx_DrawParticleTextureWithParams(Gfx* list, uintptr_t pair, u16 /*variant*/) {
    const EffectTexturePair* textures = BattleAnim_ResolveTexturePair(&sParticleModelGfx.particleModelPairRing, pair);
    const Particle* p = ModelGfxOwningParticle();
    // Without textures or a particle the list holds just its end command.
    if (textures == nullptr || p == nullptr) {
        return ModelGfxEnd(list);
    }
    // The bound matches the three table rows; keep them in step when adding one.
    const ParticleTextureRow& row = p->byteParam2 < 3 ? kParticleTextureRows[p->byteParam2] : kParticleTextureOther;
    list =
        ModelGfxPrimEnv(list, row.lod, p->prim_r, p->prim_g, p->prim_b, p->prim_a, p->env_r, p->env_g, p->env_b, 255);
    // 32 x 32 4-bit textures: the same words as the tile builder with size 32 and mask 5.
    list = ModelGfxLoadTile(list, textures->textureA, 32, 5, 0, 0, row.shiftS0, row.shiftT0);
    ParticleGfx_SetAnimatedTileSizeOnList(list++, row.scrollS0, 0, 32, 32);
    list = ModelGfxLoadTile(list, textures->textureB, 32, 5, 1, TextureWords::kUpperHalf, row.shiftS1, row.shiftT1);
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, row.scrollS1, 0, 32, 32);
    return ModelGfxEnd(list);
}

Gfx* BattleAnim_BuildAnimatedTileDisplayList(Gfx* list, const void* texture, s16 size, s32 mask, s32 s0, s32 t0,
                                             s32 shiftS0, s32 shiftT0, s32 s1, s32 t1, s32 shiftS1, s32 shiftT1) {
    // The same texture is loaded into both tiles, so one image can scroll over itself with
    // separate shifts and offsets.
    return ModelGfxTwoTiles(list, texture, texture, size, mask, s0, t0, shiftS0, shiftT0, s1, t1, shiftS1, shiftT1);
}

Gfx* BattleAnim_BuildAnimatedTileDisplayListFromStruct(Gfx* list, uintptr_t pair, s16 size, s32 mask, s32 s0, s32 t0,
                                                       s32 shiftS0, s32 shiftT0, s32 s1, s32 t1, s32 shiftS1,
                                                       s32 shiftT1) {
    const EffectTexturePair* textures = BattleAnim_ResolveTexturePair(&sParticleModelGfx.particleModelPairRing, pair);
    if (textures == nullptr) {
        // The list comes back unchanged. Unlike the node path, this builder writes no end command
        // in either case, so terminating the list is up to the caller.
        return list;
    }
    return ModelGfxTwoTiles(list, textures->textureA, textures->textureB, size, mask, s0, t0, shiftS0, shiftT0, s1, t1,
                            shiftS1, shiftT1);
}

void BattleAnim_SetupReflectiveCamera(void) {
    auto* matrix = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    auto* lookAt = static_cast<LookAt*>(Gfx_AllocDisplayList(sizeof(LookAt)));
    const CameraNode* camera = BattleAnim_GetCameraContext();
    // Either allocation or the camera may be missing; checking all three first means nothing is
    // half written.
    if (matrix == nullptr || lookAt == nullptr || camera == nullptr) {
        return;
    }
    const Vec3f& eye = camera->view.eyePosition;
    const Vec3f& at = camera->view.targetPosition;
    const Vec3f& up = camera->view.upDirection;
    guLookAtReflect(matrix, lookAt, eye.x, eye.y, eye.z, at.x, at.y, at.z, up.x, up.y, up.z);
}

} // extern "C"

namespace ParticleModelGfx {
void Reset() {
    // Empties the ring and its counter, so records handed out earlier no longer hold their
    // textures.
    sParticleModelGfx = {};
}
} // namespace ParticleModelGfx
