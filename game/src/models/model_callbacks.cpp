/*
 * Render callbacks for model nodes that emit particles or show animated fire; each writes its
 * commands into a display list taken from the node. A particle callback spawns into the slot of
 * the object being drawn, and just the first callback after ModelParticle_ResetFrameCounters also
 * draws that slot. Drawing is also what ages, moves and retires a particle, so a slot that is not
 * drawn stands still. The object's type decides spawn rate, motion and colour. The fire lists pick
 * one of eight textures by render frame, or scroll by an offset kept in gModelParticles.
 */
#include "game/models/model_callbacks.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/math/matrix.h"
#include "game/models/model_renderer_callbacks.h"
#include "game/runtime/display_state.h"
#include "game/scene/geo_render.h"
#include "gu/gu.h"
#include "port/engine/display_settings.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>

namespace {

// Asked for when the callback draws; it has to hold the commands of a whole slot of particles and
// the list end, so more commands per particle need more room.
constexpr s32 kParticleListBytes = 2096;

// How a particle kind is made and how it changes after each draw.
struct ParticleKind {
    s32 pool;     // places of the slot that it may use
    f32 speed;    // along the direction from the level below to the emitting part
    f32 scale;    // 0: the spawn-scale vector
    f32 rise;     // times the object's y scale, after each draw
    f32 growth;   // after each draw
    bool shrinks; // grows for four draws, then shrinks, and is gone early below y = 0
};

// For type 146 on an object of scale 1, a particle starts at speed 1.0 and scale 0.1; its first
// draw then lifts it by 1.5, adds the velocity and leaves the scale at 0.105.
ParticleKind KindOf(s32 type) {
    switch (type) {
    case 77:
        return {10, 0.5f, 0.002f, 0.75f, 0.005f, false};
    case 78:
        return {10, 0.5f, 0.05f, 1.0f, 0.005f, false};
    case 92:
        return {3, 0.0f, 20.0f, 0.0f, 0.0f, false};
    case 109:
    case 110:
        return {10, 0.5f, 0.0f, 0.5f, 0.1f, false};
    case 134:
        return {10, 0.0f, 0.5f, 0.0f, 0.0f, true};
    case 144:
        return {10, 0.0f, 0.5f, -0.5f, 0.0f, true};
    case 146:
        return {10, 1.0f, 0.1f, 1.5f, 0.005f, false};
    default:
        return {10, 0.0f, 0.0f, 0.0f, 0.0f, false};
    }
}

// With no object the type is 0, which falls to the default case of each type switch here, so
// nothing spawns.
s32 ParticleObjectType() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->objectType : 0;
}

Vec3f ParticleObjectScale() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->scale : Vec3f{1, 1, 1};
}

s32 WholeAnimationFrame() {
    // The frame is 16.16 fixed point, so the shift drops the fraction: 0x58000 (5.5) gives 5.
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->transformAnim.frameFixed >> 16 : 0;
}

// A whole number from the game's random sequence, as the signed remainder takes it.
s32 RandomBelow(s32 n) {
    // n must not be 0; the callers pass constants from 7 to 60.
    return guRandom() % n;
}

// The alpha in the low byte relies on wrapping to 8 bits: adding 253 per draw is the same as
// subtracting 3, so type 77 goes from 250 at age 0 to 205 at age 15.
u32 ParticleColor(s32 type, s32 age) {
    const auto a = [](s32 v) { return static_cast<u32>(static_cast<u8>(v)); };
    switch (type) {
    case 77:
    case 78:
    case 146:
        return 0xFFFF0000u | a(250 + 253 * age);
    case 92:
        // Opaque through age 9, then 40 less per draw: age 10 gives 2303, which wraps to 255, and
        // age 15 gives 55.
        return age <= 9 ? 0x644682FFu : 0x64468200u | a(143 + 216 * age);
    case 134:
    case 144:
        // Brightens from 180 to 240 over ages 0 to 3, then loses 10 per draw, from 250 at age 4 to
        // 180 at age 11, the last one drawn.
        return 0xFFFFFF00u | (age <= 3 ? a(180 + 20 * age) : a(34 + 246 * age));
    default:
        return 0x0A000000u | a(200 + 243 * age);
    }
}

// Spawns when the whole animation frame equals one from a table row. The callback counter picks
// the row, so successive callbacks in one frame can emit at different moments. Animation 3 has
// three spawn frames; the other cases have one each.
void SmokeSpawns(ModelParticle* particles) {
    const s32 set = sModelSmokeSpawnFrameSets[gModelParticles.modelParticleCallbackCount % MODEL_SMOKE_FRAME_SETS];
    if (set < 0 || set >= MODEL_SMOKE_FRAME_SETS) {
        return;
    }
    const s16* r = sModelSmokeSpawnFrames[set];
    const s32 f = WholeAnimationFrame();
    switch (gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->transformAnim.animationId : -1) {
    case 2:
        if (f == r[5]) {
            ModelParticle_Spawn(particles);
        }
        break;
    case 3:
        for (int k = 2; k <= 4; k++) {
            if (f == r[k]) {
                ModelParticle_Spawn(particles);
            }
        }
        break;
    case 4:
        if (f == r[1]) {
            ModelParticle_Spawn(particles);
        }
        break;
    default:
        if (f == r[0]) {
            ModelParticle_Spawn(particles);
        }
        break;
    }
}

// Steps the offset down once per list built, not per render frame: 128, 127 and so on to 0, then
// 128 again. The caller owns the offset, so the overlay and the material scroll independently.
Gfx* FireScrollList(Gfx* gfx, s32* offset, uintptr_t mesh, bool callMesh) {
    *offset = *offset <= 0 ? 128 : *offset - 1;
    const auto o = static_cast<uintptr_t>(*offset);
    gfx = ModelTextures::Call(gfx, sFireOverlaySetupDL);
    gfx = ModelTextures::AppendWithTiles(gfx, ModelTextures::Block::kRGBA16x32, sFireOverlayTextures[0], 0x07094451,
                                         0x00094451);
    // The masks keep the shifted offset within its fields: at 128 the first word gains 0x080000
    // and the second is 0x27C07C.
    Gfx_Append(&gfx, TextureWords::kTileSize | ((o << 12) & 0xFFF000), ((o << 14) + 0x0007C07C) & 0xFFFFFF);
    if (callMesh) {
        gfx = ModelTextures::Call(gfx, mesh);
    }
    return ModelTextures::End(gfx);
}

} // namespace

namespace ModelParticles {

void Reset() {
    gModelParticles = {};
}

} // namespace ModelParticles

extern "C" {

void ModelParticle_ResetSlot(s32 slot, s32 i) {
    // An index out of range is ignored, so no caller has to check the slot first.
    if (slot < 0 || slot >= MODEL_PARTICLE_SLOTS || i < 0 || i >= MODEL_PARTICLES_PER_SLOT) {
        return;
    }
    ModelParticle& p = gModelParticles.modelParticles[slot][i];
    p.active = 0;
    p.age = 0;
    p.position = sModelParticleResetPosition;
    p.velocity = sModelParticleResetVelocity;
    p.scale = sModelParticleResetScale;
}

void ModelParticle_ResetEffectSlot(s32 slot) {
    for (s32 i = 0; i < MODEL_PARTICLES_PER_SLOT; i++) {
        ModelParticle_ResetSlot(slot, i);
    }
}

// Until this runs again, particle callbacks can still spawn but no longer draw, because drawing
// needs a callback count of 0.
void ModelParticle_ResetFrameCounters(void) {
    gModelParticles.modelParticleDrawCount = 0;
    gModelParticles.modelParticleCallbackCount = 0;
}

// Takes the first free place among those the kind may use; when they are all active the spawn is
// dropped and no living particle is replaced.
void ModelParticle_Spawn(ModelParticle* particles) {
    const s32 type = ParticleObjectType();
    const ParticleKind kind = KindOf(type);
    const Vec3f s = ParticleObjectScale();
    Vec3f offset = {0, 0, 0};
    switch (type) {
    case 77:
        // The axes are drawn from the shared random sequence in the order x, y, z; separate
        // statements keep that order fixed.
        offset = {(RandomBelow(20) - 10) * s.x, 0, 0};
        offset.y = (RandomBelow(20) - 10) * s.y;
        offset.z = (RandomBelow(20) - 10) * s.z;
        break;
    case 78:
        offset.x = (RandomBelow(20) - 10) * s.x;
        offset.y = (RandomBelow(10) - 5) * s.y;
        offset.z = (RandomBelow(20) - 10) * s.z;
        break;
    case 134:
        offset.x = (RandomBelow(60) - 30) * s.x;
        offset.y = (RandomBelow(40) - 10) * s.y;
        offset.z = (RandomBelow(60) - 30) * s.z;
        break;
    case 144:
        offset.x = (RandomBelow(20) - 10) * s.x;
        offset.y = (RandomBelow(20) - 10) * s.y;
        offset.z = (RandomBelow(20) - 10) * s.z;
        break;
    case 146:
        offset.x = (RandomBelow(10) - 5) * s.x;
        offset.y = (RandomBelow(10) - 5) * s.y;
        offset.z = (RandomBelow(10) - 5) * s.z;
        break;
    default:
        break;
    }
    // Row 3 of each matrix holds its translation. Level 0 is where the particle appears, and level
    // -1 is the point it flies away from.
    MtxF* level = GeoRender_GetRelativeMatrix(0);
    MtxF* below = GeoRender_GetRelativeMatrix(-1);
    const Vec3f origin = level != nullptr ? Vec3f{level->mf[3][0], level->mf[3][1], level->mf[3][2]} : Vec3f{0, 0, 0};
    const Vec3f from = below != nullptr ? Vec3f{below->mf[3][0], below->mf[3][1], below->mf[3][2]} : Vec3f{0, 0, 0};
    const Vec3f p = {origin.x + offset.x, origin.y + offset.y, origin.z + offset.z};
    const Vec3f d = {p.x - from.x, p.y - from.y, p.z - from.z};
    f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Coinciding points would divide by zero; with length 1 the velocity simply becomes zero.
    if (length == 0.0f) {
        length = 1.0f;
    }
    for (s32 i = 0; i < kind.pool && i < MODEL_PARTICLES_PER_SLOT; i++) {
        ModelParticle& particle = particles[i];
        if (particle.active == 1) {
            continue;
        }
        particle.position = p;
        // An offset of (3, 4, 0) has length 5, so at speed 0.5 the velocity is (0.3, 0.4, 0).
        particle.velocity = {d.x / length * kind.speed, d.y / length * kind.speed, d.z / length * kind.speed};
        particle.scale = kind.scale != 0.0f ? Vec3f{kind.scale, kind.scale, kind.scale} : sModelParticleSpawnScale;
        particle.age = 0;
        particle.active = 1;
        return;
    }
}

// Runs once per accepted callback, so the odds are per callback: about one in 7, 30 or 60 for the
// random kinds.
void ModelParticle_UpdateSpawn(ModelParticle* particles) {
    switch (ParticleObjectType()) {
    case 77:
    case 78:
    case 134:
        if (RandomBelow(7) == 0) {
            ModelParticle_Spawn(particles);
        }
        break;
    case 92:
        // Tests the low three bits of the whole frame, so it holds on frames 0, 8, 16 and so on,
        // for as long as the animation stays there. The object cannot be null here, since a null
        // one has type 0.
        if ((gGeoRender.D_8006049C->transformAnim.frameFixed & 0x70000) == 0) {
            ModelParticle_Spawn(particles);
        }
        break;
    case 109:
    case 110:
        SmokeSpawns(particles);
        break;
    case 144:
        if (RandomBelow(30) == 0) {
            ModelParticle_Spawn(particles);
        }
        break;
    case 146:
        if (RandomBelow(60) == 0) {
            ModelParticle_Spawn(particles);
        }
        break;
    default:
        break;
    }
}

// Draws with the current age and state, then advances them for the next draw.
Gfx* ModelParticle_Draw(Gfx* gfx, ModelParticle* particle, const u32* addresses, s32 /*slot*/) {
    // The display list keeps the matrix's address and is read after this function returns, so the
    // matrix cannot be a local. If there is no room, the particle is neither drawn nor aged.
    auto* fixed = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    if (fixed == nullptr) {
        return gfx;
    }
    const s32 type = ParticleObjectType();
    const Vec3f s = ParticleObjectScale();
    MtxF facing;
    if (MtxF* view = GeoRender_GetCurrentViewMatrix()) {
        MtxF_ExtractScale(&facing, view);
    } else {
        MtxF_Identity(&facing);
    }
    MtxF scaling;
    MtxF moving;
    guScaleF(scaling.mf, s.x * particle->scale.x * 0.1f, s.y * particle->scale.y * 0.1f,
             s.z * particle->scale.z * 0.1f);
    guTranslateF(moving.mf, particle->position.x, particle->position.y, particle->position.z);
    MtxF placed;
    MtxF_Multiply(&placed, &scaling, &moving);
    MtxF full;
    MtxF_Multiply(&full, &facing, &placed);
    MtxF_ToFixed(fixed, &full);

    const s32 age = particle->age;
    const u32 word0 = addresses != nullptr ? addresses[0] : 0;
    const u32 word1 = addresses != nullptr ? addresses[1] : 0;
    // Words 0 and 1 are display lists and the textures follow, each shown for two draws: ages 0
    // and 1 use word 2, age 15 uses word 9.
    const s32 word = 2 + age / 2;
    const u32 texture = addresses != nullptr && word < MODEL_CALLBACK_WORDS ? addresses[word] : 0;
    // Loading replaces the model view instead of multiplying it, so a particle keeps its own
    // position when the emitting part moves on. The pop below must match this push.
    Gfx_Append(&gfx, GfxWords::kPushAndLoadModelView, reinterpret_cast<uintptr_t>(fixed));
    gfx = ModelTextures::Call(gfx, word0);
    const bool ia16 = type == 134 || type == 144;
    gfx = ModelTextures::Append(gfx, ia16 ? ModelTextures::Block::kIA16x32 : ModelTextures::Block::kI4x32, texture);
    if (type == 92) {
        Gfx_Append(&gfx, GfxWords::kEnvColor, 0x32144600);
    }
    Gfx_Append(&gfx, TextureWords::kPrimColor, ParticleColor(type, age));
    gfx = ModelTextures::Call(gfx, word1);
    Gfx_Append(&gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);

    const ParticleKind kind = KindOf(type);
    particle->age = static_cast<s16>(age + 1);
    particle->position.y += s.y * kind.rise;
    f32 growth = kind.growth;
    if (kind.shrinks) {
        // Starting at 0.5, the scale reaches 1.1 after four draws and then falls by 0.075 per
        // draw.
        growth = age <= 3 ? 0.15f : -0.075f;
    }
    particle->scale = {particle->scale.x + growth, particle->scale.y + growth, particle->scale.z + growth};
    // Ages 0 to 15 are drawn, sixteen draws in all; a shrinking kind gets at most twelve. The
    // height is tested after the rise but before the velocity is added.
    if (particle->age > 15 || (kind.shrinks && (particle->age > 11 || particle->position.y < 0.0f))) {
        particle->active = 0;
    }
    particle->position = {particle->position.x + particle->velocity.x, particle->position.y + particle->velocity.y,
                          particle->position.z + particle->velocity.z};
    // Drag: a tenth of the speed is lost per draw.
    particle->velocity = {particle->velocity.x * 0.9f, particle->velocity.y * 0.9f, particle->velocity.z * 0.9f};
    return gfx;
}

Gfx* ModelParticle_DrawAll(Gfx* gfx, ModelParticle* particles, const u32* addresses, s32 slot) {
    for (s32 i = 0; i < MODEL_PARTICLES_PER_SLOT; i++) {
        if (particles[i].active == 1) {
            gfx = ModelParticle_Draw(gfx, &particles[i], addresses, slot);
            gModelParticles.modelParticleDrawCount++;
        }
    }
    return gfx;
}

// Spawning comes before drawing, so a particle spawned by the first callback shows at once; one
// from a later callback waits until the counters have been reset.
s32 ModelCallback_Particles(s32 code, GraphNode* node) {
    const u32* addresses = ModelCallback_HostAddresses(node->callbackArg, MODEL_CALLBACK_WORDS);
    if (code == GEO_CALLBACK_RENDER) {
        const bool first = gModelParticles.modelParticleCallbackCount == 0;
        if (Gfx* gfx = ModelTextures::TakeNodeList(node, first ? kParticleListBytes : 16)) {
            // 0xFF stands for no object and fails the slot test below, so nothing is spawned or
            // drawn.
            const s32 slot = gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->effectSlot : 0xFF;
            if ((slot == 0 || slot == 1) && gModelParticles.modelParticleDrawCount >= 0 &&
                gModelParticles.modelParticleDrawCount <= 10) {
                ModelParticle_UpdateSpawn(gModelParticles.modelParticles[slot]);
                if (first) {
                    gfx = ModelParticle_DrawAll(gfx, gModelParticles.modelParticles[slot], addresses, slot);
                }
            }
            // The list was already taken from the node, so it must be ended even when nothing was
            // added.
            ModelTextures::End(gfx);
        }
    }
    // Counts callbacks of every code, and also those that got no list, so any of them uses up the
    // first place.
    gModelParticles.modelParticleCallbackCount++;
    return 0;
}

Gfx* FireFx_BuildFlameBackdropDisplayList(Gfx* gfx, s32 frame) {
    // In the wide picture the backdrop is stretched to reach the edges of the stage's own image.
    const bool widen = Port_WideMarginQZX() != 0 && stage != nullptr &&
                       stage->renderTargets[0] == StageContext_GetCurrentImage() &&
                       StageContext_GetCurrentImage() != nullptr;
    if (widen) {
        auto* wide = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
        if (wide != nullptr) {
            guScale(wide, 1.2f, 1.0f, 1.0f);
            Gfx_Append(&gfx, GfxWords::kPushAndMultiplyModelView, reinterpret_cast<uintptr_t>(wide));
        } else {
            // Without the matrix the list ends here, so the backdrop is left out rather than drawn
            // too narrow.
            return ModelTextures::End(gfx);
        }
    }
    gfx = ModelTextures::Call(gfx, sFlameBackdropPreTextureDL);
    gfx = ModelTextures::Append(gfx, ModelTextures::Block::kRGBA16x32, sFlameBackdropTextures[frame & 7]);
    gfx = ModelTextures::Call(gfx, sFlameBackdropPostTextureDL);
    if (widen) {
        Gfx_Append(&gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
    }
    return ModelTextures::End(gfx);
}

s32 FireFx_FlameBackdropGeoCallback(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        if (Gfx* list = ModelTextures::TakeNodeList(node, 192)) {
            // The low three bits select the texture, which changes every render frame and repeats
            // after eight: frame 13 shows texture 5.
            FireFx_BuildFlameBackdropDisplayList(list, gGeoRender.D_80060484 & 7);
        }
    }
    return 0;
}

// The texture is loaded before the mesh list is called, because the mesh is drawn with whatever
// texture is current.
Gfx* FireFx_BuildFlickerOverlayDisplayList(Gfx* gfx, s32 frame, uintptr_t mesh) {
    gfx = ModelTextures::Call(gfx, sFireOverlaySetupDL);
    gfx = ModelTextures::AppendWithTiles(gfx, ModelTextures::Block::kRGBA16x32, sFireOverlayTextures[frame & 7],
                                         0x07094651, 0x00094651);
    gfx = ModelTextures::Call(gfx, mesh);
    return ModelTextures::End(gfx);
}

s32 FireFx_FlickerOverlayGeoCallback(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        const auto mesh = reinterpret_cast<uintptr_t>(node->callbackArg);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            FireFx_BuildFlickerOverlayDisplayList(list, gGeoRender.D_80060484 & 7, mesh);
        }
    }
    return 0;
}

Gfx* FireFx_BuildScrollOverlayDisplayList(Gfx* gfx, uintptr_t mesh) {
    return FireScrollList(gfx, &gModelParticles.fireEffect.overlayOffset, mesh, true);
}

s32 FireFx_ScrollOverlayGeoCallback(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        // The node's callback argument is used as the address of the mesh display list.
        const auto mesh = reinterpret_cast<uintptr_t>(node->callbackArg);
        if (Gfx* list = ModelTextures::TakeNodeList(node, 176)) {
            FireFx_BuildScrollOverlayDisplayList(list, mesh);
        }
    }
    return 0;
}

// Calls no mesh: it leaves the scrolled texture set for geometry drawn afterwards.
Gfx* FireFx_BuildScrollMaterialDisplayList(Gfx* gfx) {
    return FireScrollList(gfx, &gModelParticles.fireEffect.materialOffset, 0, false);
}

s32 FireFx_ScrollMaterialGeoCallback(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_RENDER) {
        if (Gfx* list = ModelTextures::TakeNodeList(node, 160)) {
            FireFx_BuildScrollMaterialDisplayList(list);
        }
    }
    return 0;
}

} // extern "C"
