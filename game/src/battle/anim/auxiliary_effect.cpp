/*
 * Keeps a fixed pool of sparkles, ages them and writes them into a display list. An owner takes an
 * index from AuxiliaryEffect_Alloc and passes it to the spawn, update and draw calls, which
 * resolve it through HeldEffect and do nothing when it gives null. Only the update advances a
 * sparkle's frame; the draw reads that frame to work out the size, so drawing twice without an
 * update shows the same picture.
 */
#include "game/battle/anim/auxiliary_effect.h"

#include "game/battle/battle_faults.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/math/matrix.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>
#include <numbers>

AuxiliaryEffectsState gAuxiliaryEffects;
// The bool exists to run the registration during static initialisation; its value is not needed.
[[maybe_unused]] const bool kAuxiliaryEffectsRegistered =
    Lumo::StateRecords::Register("battle sparkles", gAuxiliaryEffects);
// Held outside the registered record, so AuxiliaryEffects::Reset leaves it set.
Gfx* sAuxiliaryEffectDisplayList = nullptr;

namespace {

constexpr f32 kSinkPerFrame = 0.75f;
constexpr u8 kSparkleAlpha = 200;

// An effect index from the trail effects: -1 (no effect free) must not reach the pool.
AuxiliaryEffect* HeldEffect(s16 effect) {
    if (effect < 0 || effect >= AUXILIARY_EFFECTS) {
        Battle_ReportFault(BattleFault::SparkleEffect, "battle effects: sparkle effect {} does not exist; ignored",
                           effect);
        return nullptr;
    }
    AuxiliaryEffect& e = gAuxiliaryEffects.auxiliaryEffects[effect];
    // A free effect also gives null, but without a fault report.
    return e.inUse != 0 ? &e : nullptr;
}

} // namespace

extern "C" {

// Frees the effects but leaves their sparkles as they were; AuxiliaryEffect_Alloc clears those
// when an effect is next taken.
void AuxiliaryEffect_Init(void) {
    for (AuxiliaryEffect& e : gAuxiliaryEffects.auxiliaryEffects) {
        e.inUse = 0;
    }
}

s16 AuxiliaryEffect_Alloc(void) {
    for (s16 i = 0; i < AUXILIARY_EFFECTS; i++) {
        AuxiliaryEffect& e = gAuxiliaryEffects.auxiliaryEffects[i];
        if (e.inUse != 0) {
            continue;
        }
        // Needed because a freed effect may still hold active sparkles, which would otherwise show
        // up for the new owner. The duration can stay stale, since a spawn sets it.
        for (AuxiliaryEffectNode& node : e.nodes) {
            node.active = 0;
            node.frame = 0;
            node.scale = 1.0f;
            node.position = {0.0f, 0.0f, 0.0f};
        }
        e.inUse = 1;
        return i;
    }
    return -1;
}

void AuxiliaryEffect_Spawn(s16 effect, f32 x, f32 y, f32 z, s16 duration, f32 scale) {
    AuxiliaryEffect* e = HeldEffect(effect);
    if (e == nullptr) {
        return;
    }
    for (AuxiliaryEffectNode& node : e->nodes) {
        if (node.active == 0) {
            node.active = 1;
            // Frame 0 has size 0, so a new sparkle shows nothing until its first update.
            node.frame = 0;
            node.duration = duration;
            node.scale = scale;
            node.position = {x, y, z};
            return;
        }
    }
}

void AuxiliaryEffect_Update(s16 effect) {
    AuxiliaryEffect* e = HeldEffect(effect);
    if (e == nullptr) {
        return;
    }
    for (AuxiliaryEffectNode& node : e->nodes) {
        if (node.active == 0) {
            continue;
        }
        node.frame++;
        // The last frame is included: with duration 10, the tenth update leaves the sparkle live
        // at frame 10 and the eleventh ends it.
        if (node.frame > node.duration) {
            node.active = 0;
        }
        node.position.y -= kSinkPerFrame;
    }
}

Gfx* AuxiliaryEffect_Draw(s16 effect, Gfx* gfx) {
    AuxiliaryEffect* e = HeldEffect(effect);
    if (e == nullptr || gGeoRender.D_80060488 == nullptr) {
        return gfx;
    }
    MtxF basis;
    MtxF_ExtractScale(&basis, &gGeoRender.D_80060488->view.floatMatrix);
    Mtx billboard;
    // Converted once per call, since all sparkles of the effect share the same facing.
    guMtxF2L(basis.mf, &billboard);
    for (AuxiliaryEffectNode& node : e->nodes) {
        if (node.active != 0) {
            gfx = AuxiliaryEffect_DrawOne(gfx, &node, &billboard);
        }
    }
    return gfx;
}

Gfx* AuxiliaryEffect_DrawOne(Gfx* gfx, AuxiliaryEffectNode* node, Mtx* billboard) {
    // The display list keeps this matrix's address after the function returns, so it comes from
    // the frame's buffer and not from the stack. With no room the sparkle is left out and the list
    // stays unchanged.
    auto* matrix = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    if (matrix == nullptr) {
        return gfx;
    }
    // The size rises from 0 to the peak at frame 5 and back to 0 at frame 10.
    const f32 s = node->scale * std::sin(static_cast<f32>(node->frame) * std::numbers::pi_v<f32> / 10.0f);
    Mtx scale;
    Mtx move;
    Mtx placed;
    guScale(&scale, s, s, s);
    guTranslate(&move, node->position.x, node->position.y, node->position.z);
    // guMtxCatL applies its first matrix first: the sparkle is turned to the camera, then sized,
    // then moved. Moving before scaling would shrink the position along with the sparkle.
    guMtxCatL(&scale, &move, &placed);
    guMtxCatL(billboard, &placed, matrix);
    Gfx_Append(&gfx, GfxWords::kPushAndLoadModelView, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(matrix)));
    Gfx_Append(&gfx, TextureWords::kPrimColor, TextureWords::Rgba(255, 255, 255, kSparkleAlpha));
    if (sAuxiliaryEffectDisplayList != nullptr) {
        TextureWords::AppendGameListCall(&gfx,
                                         Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(sAuxiliaryEffectDisplayList)));
    }
    // Pairs with the push above even when no list was called; without it each sparkle would leave
    // one more matrix on the stack.
    Gfx_Append(&gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
    return gfx;
}

s32 AuxEffect_GetId(s32 id) {
    return id;
}

void AuxiliaryEffect_UnusedNopA(void) {}

void AuxiliaryEffect_UnusedNopB(void) {}

} // extern "C"

namespace AuxiliaryEffects {

// Goes further than AuxiliaryEffect_Init, as it clears the sparkles too.
void Reset() {
    gAuxiliaryEffects = {};
}

} // namespace AuxiliaryEffects
