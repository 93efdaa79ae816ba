/*
 * Gives effect particles a model and a starting pose. A set-up chooses model and animation
 * numbers, often from the particle's byte parameters, and gets a display object through
 * EffectModelBind. It then applies scale, offsets, rotation and colour and moves the particle to
 * its next lifecycle step. When no display object is free, the bind helper has already ended the
 * particle and the set-up returns. The species functions further down correct the same particle
 * for its owner, and some set-ups call them in place of a fixed scale. Nothing is stored here
 * between calls; results go into the particle and its display object.
 */
#include "game/battle/effects/effect_models.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/participants.h"

namespace {

// This is the default in a binding, so a set-up that names only a model gets it without an
// animation.
constexpr s16 kEffectModelNoAnim = -1;
constexpr s32 kEffectModelListKept = 7;

enum class EffectModelContext { Owner, Particle };
enum class EffectModelScale { Scaled, Unscaled };
enum class EffectModelAnim { Forward, Reversed };

// Set-ups fill this by member name and give only what differs from the defaults. The direction has
// no effect while anim is kEffectModelNoAnim, because that case is tested first.
struct EffectModelBinding {
    s16 model;
    s16 anim = kEffectModelNoAnim;
    EffectModelAnim direction = EffectModelAnim::Forward;
    EffectModelContext context = EffectModelContext::Owner;
};

// A particle without an owner has no species: it takes every table's default row.
s32 EffectModelSpecies(const Particle* p) {
    return p->vorplin != nullptr ? BattleAnim_GetOwnerSpecies(p->vorplin) : 0;
}

// Borrows a context and binds the model; with none free the particle ends here and the model is not shown.
DisplayObject* EffectModelBind(Particle* p, const EffectModelBinding& b) {
    DisplayObject* d = b.context == EffectModelContext::Particle ? BattleAnim_AllocParticleDisplayContext(p)
                                                                 : BattleAnim_AllocOwnerDisplayContext(p);
    if (d == nullptr) {
        Particle_DisableAndDetach(p);
        return nullptr;
    }
    p->displayObject = d;
    if (b.anim == kEffectModelNoAnim) {
        BattleAnim_InitModel(d, b.model);
    } else if (b.direction == EffectModelAnim::Reversed) {
        // Reversed playback takes two steps, and the model has to be in place before the animation
        // is attached to it. Forward playback does both in one call.
        BattleAnim_InitModel(d, b.model);
        BattleAnim_AttachModelAnimReversed(d, b.anim);
    } else {
        BattleAnim_InitModelWithAnim(d, b.model, b.anim);
    }
    return d;
}

void EffectModelScaleTo(Particle* p, f32 scale, EffectModelScale kind = EffectModelScale::Scaled) {
    if (kind == EffectModelScale::Scaled) {
        Particle_SetScaleScaled(p, scale);
    } else {
        Particle_SetScale(p, scale);
    }
}

// The common shape: bind, scale, and (once the caller has applied the rest) advance.
bool EffectModelStart(Particle* p, const EffectModelBinding& b, f32 scale,
                      EffectModelScale kind = EffectModelScale::Scaled) {
    // After false the particle is already disabled and detached, so the caller has to return at
    // once and not advance it.
    if (EffectModelBind(p, b) == nullptr) {
        return false;
    }
    EffectModelScaleTo(p, scale, kind);
    return true;
}

// Leaves the model bound but invisible: nothing shows until a later step raises the alpha from 0.
void EffectModelHideKeepingRotation(Particle* p) {
    Particle_SetFlags(p, PARTICLE_FLAG_KEEP_ROTATION);
    Particle_SetPrimAlpha(p, 0);
}

struct EffectModelSpeciesOffset {
    s32 species;
    f32 scale;
    f32 back;
};

} // namespace

extern "C" {

// ---- Set-ups ----

void BattleAnim_InitModelAnimationSlot(Particle* p, s32 i) {
    if (!EffectModelStart(p, {.model = 33, .anim = 34}, 0.2f)) {
        return;
    }
    BattleAnim_ApplyModelSpeciesOffset(p);
    // The offset is turned by the particle's Y rotation, so the row of models follows its facing
    // and not the world axes. Any other i still lands on the same line, 3 at x 20 for example, but
    // gets no roll.
    Particle_AddPositionRotatedByRotationY(p, Vec3f{10.0f * static_cast<f32>(i) - 10.0f, 5.0f, 10.0f});
    if (i == 0) {
        Particle_SetRotationZ(p, 0x1400);
    } else if (i == 1) {
        Particle_SetRotationZ(p, 0);
        Particle_AddPosOffsetYScaled(p, 2.0f);
    } else if (i == 2) {
        // As an s16 this is -5120, the mirror of 0x1400 (5120) for slot 0, so the outer two models
        // lean about 28 degrees in opposite directions.
        Particle_SetRotationZ(p, static_cast<s16>(0xEC00));
    }
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitEffect125Model(Particle* p) {
    if (EffectModelBind(p, {.model = 37, .anim = 38}) == nullptr) {
        return;
    }
    // The scale depends on the owner's species and is set by this call, which is why the set-up
    // only binds and passes no scale of its own.
    BattleAnim_ApplyEffect125ModelScaleOffset(p);
    // A full turn is 0x10000, so this is half a turn. The sign after the cast does not matter, as
    // both directions end at the same angle.
    Particle_AddRotationY(p, static_cast<s16>(0x8000));
    Particle_SetParam0(p, 32);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitEffect31Model(Particle* p) {
    if (!EffectModelStart(p, {.model = 43, .anim = 44}, 0.25f)) {
        return;
    }
    // The random value covers a full turn. The cast folds its upper half into negative numbers
    // without changing the angle: 40000 becomes -25536.
    Particle_SetRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitMove146Model(Particle* p) {
    if (!EffectModelStart(p, {.model = 49, .anim = 50}, 0.25f)) {
        return;
    }
    Particle_SetPosOffsetYScaled(p, 5.0f);
    // Bytes 0, 1 and 2 give no turn, a third of a turn (21845 of 65536) and two thirds, so three
    // particles that start with the same rotation end up evenly spaced. 43690 wraps to -21846,
    // which is the same direction.
    if (p->byteParam1 == 1) {
        Particle_AddRotationY(p, 21845);
    } else if (p->byteParam1 == 2) {
        Particle_AddRotationY(p, static_cast<s16>(43690));
    }
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitEffect49Model(Particle* p) {
    const s16 move = BattleAnim_GetQueuedMoveId();
    // The palette pair depends on the queued move: 33 for move 141, 31 for move 72 and 24
    // otherwise. The set-up therefore has to run while its own move is the queued one.
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, move == 141 ? 33 : move == 72 ? 31 : 24);
    const EffectModelAnim direction = p->byteParam1 != 0 ? EffectModelAnim::Reversed : EffectModelAnim::Forward;
    if (!EffectModelStart(p, {.model = 51, .anim = 52, .direction = direction}, 1.0f)) {
        return;
    }
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupMove019UpwardMovementEffect(Particle* p) {
    if (!EffectModelStart(p, {.model = 53}, 5.0f)) {
        return;
    }
    // The model begins 100 below its place and, with the alpha of 0 set next, unseen.
    Particle_AddPosOffsetYScaled(p, -100.0f);
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitRockModel(Particle* p) {
    // One flag decides model, animation and scale together, so the three stay matched: 97 with 98
    // at 1.0, or 54 with 55 at 0.75.
    const bool large = p->byteParam1 != 0;
    const EffectModelBinding b =
        large ? EffectModelBinding{.model = 97, .anim = 98} : EffectModelBinding{.model = 54, .anim = 55};
    if (!EffectModelStart(p, b, large ? 1.0f : 0.75f)) {
        return;
    }
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitEffects10And50Model(Particle* p) {
    // Offsets (x, z) by byte 1; 8 grows the model instead.
    static constexpr f32 kOffsets[8][2] = {{0, 0},    {-10, 20}, {10, -20}, {20, -20},
                                           {-20, 20}, {15, -25}, {20, 30},  {15, -10}};
    // Value 8 is handled here alone. It fails the range test below, so that model is three times
    // the usual size and stays where it is.
    if (!EffectModelStart(p, {.model = 57, .anim = 58}, p->byteParam1 == 8 ? 1.5f : 0.5f)) {
        return;
    }
    // The test keeps the index inside the table. Byte 5 moves the model by 15 in x and -25 in z; 0
    // and values above 8 keep their place at scale 0.5.
    if (p->byteParam1 >= 1 && p->byteParam1 <= 7) {
        Particle_AddPosOffsetXScaled(p, kOffsets[p->byteParam1][0]);
        Particle_AddPosOffsetZScaled(p, kOffsets[p->byteParam1][1]);
    }
    Particle_SetPrimColor(p, 255, 255, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitRockModel38(Particle* p) {
    if (EffectModelBind(p, {.model = 56}) == nullptr) {
        return;
    }
    // Sets the scale and also moves the model back, both from the owner's species, so no scale is
    // given when binding.
    BattleAnim_ApplyRockSpeciesScaleOffset(p);
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupMove059HitSpark(Particle* p) {
    if (!EffectModelStart(p, {.model = 48, .context = EffectModelContext::Particle}, 5.3f,
                          EffectModelScale::Unscaled)) {
        return;
    }
    EffectModelHideKeepingRotation(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupStrongWinds(Particle* p) {
    if (!EffectModelStart(p, {.model = 96}, 3.3f, EffectModelScale::Unscaled)) {
        return;
    }
    Particle_SetEffectList(p, kEffectModelListKept);
    EffectModelHideKeepingRotation(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupBitingEffect(Particle* p) {
    // Both models play animation 86, so a replacement for either one has to suit that animation.
    const s16 model = p->byteParam1 != 0 ? 99 : 85;
    if (!EffectModelStart(p, {.model = model, .anim = 86, .context = EffectModelContext::Particle}, 1.0f,
                          EffectModelScale::Unscaled)) {
        return;
    }
    Particle_SetFlags(p, PARTICLE_FLAG_KEEP_ROTATION);
    Particle_SetEffectList(p, kEffectModelListKept);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 36);
    // Set after the recolouring, so the model starts invisible whatever the palette call does to
    // the alpha.
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move124ModelAnimFinish_InitParticle(Particle* p) {
    if (!EffectModelStart(p, {.model = 113, .anim = 114}, 1.0f)) {
        return;
    }
    Particle_SetParam0(p, 30);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupSlimePuddle(Particle* p) {
    static constexpr Vec3f kPuddles[4] = {{8, 0, -10}, {-10, 0, 12}, {0, 0, -2}, {15, 0, 3}};
    if (!EffectModelStart(p, {.model = 110, .anim = 111}, 1.0f)) {
        return;
    }
    // Bytes 0 to 3 replace the position outright, byte 1 with (-10, 0, 12) for example. Higher
    // values keep the position the particle already has.
    if (p->byteParam0 < 4) {
        const Vec3f& at = kPuddles[p->byteParam0];
        Particle_SetPosition(p, at.x, at.y, at.z);
    }
    Particle_SetParam0(p, 30);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStart95To97End62And63Fade_Init(Particle* p) {
    // The bytes go in pairs, and the model numbers do not rise with them: 0 and 1 give 140, 2 and
    // 3 give 142, and from 4 on it is 141.
    const s16 model = p->byteParam0 < 2 ? 140 : p->byteParam0 < 4 ? 142 : 141;
    if (!EffectModelStart(p, {.model = model}, 1.0f)) {
        return;
    }
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupMove109UseSpotlight(Particle* p) {
    if (!EffectModelStart(p, {.model = 66, .anim = 194}, 1.0f)) {
        return;
    }
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 35);
    Particle_SetPrimAlpha(p, 0);
    // The use version counts up from here: scratch A starts at 0, while the hit version below
    // begins at 255.
    Particle_SetScratchA(p, 0);
    Particle_AdvanceLifecycle(p);
}

// Enters the same model and animation part of the way through, at frame 40. It binds directly
// because it needs the display object to set that frame, and this can happen only once the
// animation is attached.
void BattleAnim_SetupMove109HitSpotlight(Particle* p) {
    DisplayObject* d = EffectModelBind(p, {.model = 66, .anim = 194});
    if (d == nullptr) {
        return;
    }
    BattleAnim_SetModelAnimFrame(d, 40);
    Particle_SetScaleScaled(p, 1.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 35);
    Particle_SetScratchA(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupMove149Effect(Particle* p) {
    if (!EffectModelStart(p, {.model = 162}, 1.0f)) {
        return;
    }
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_SetupMove140HitEffect(Particle* p) {
    Particle_AdvanceLifecycle(p);
    if (!EffectModelStart(p, {.model = 160}, 0.4f)) {
        return;
    }
    Particle_SetPosOffsetYScaled(p, 15.0f);
    // The model moves 50 along the facing it had at first, and only then turns by half. Turning
    // first would put it on the opposite side.
    Particle_AddPositionOffsetAlongRotationY(p, 50.0f);
    Particle_AddRotationX(p, 2048);
    Particle_AddRotationY(p, static_cast<s16>(0x8000));
    Particle_SetStepMagnitudeScaled(p, 8.0f);
}

// ---- Species placement corrections ----

void BattleAnim_OffsetParticleForSpecies(Particle* p) {
    // The corrections are added to the offsets already present, so apply this once per particle; a
    // second call would double them. Species 142 moves 20 along its facing and 25 down. Unlisted
    // species do not move.
    switch (EffectModelSpecies(p)) {
    case 15:
    case 22:
    case 76:
    case 128:
        Particle_AddPosOffsetYScaled(p, -10.0f);
        break;
    case 51:
    case 132:
        Particle_AddPosOffsetYScaled(p, 10.0f);
        break;
    case 127:
        Particle_AddPosOffsetYScaled(p, 15.0f);
        break;
    case 59:
        Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
        Particle_AddPosOffsetYScaled(p, 15.0f);
        break;
    case 91:
    case 121:
        Particle_AddPosOffsetYScaled(p, -8.0f);
        break;
    case 94:
        Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
        Particle_AddPosOffsetYScaled(p, -5.0f);
        break;
    case 95:
        Particle_AddPositionOffsetAlongRotationYMinus90(p, 15.0f);
        break;
    case 115:
        Particle_AddPositionOffsetAlongRotationYMinus90(p, 5.0f);
        Particle_AddPosOffsetYScaled(p, -5.0f);
        break;
    case 142:
        Particle_AddPositionOffsetAlongRotationY(p, 20.0f);
        Particle_AddPosOffsetYScaled(p, -25.0f);
        break;
    case 149:
        Particle_AddPositionOffsetAlongRotationYPlus90(p, 5.0f);
        Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
        break;
    default:
        break;
    }
}

void BattleAnim_ApplyEffect125ModelScaleOffset(Particle* p) {
    // This holds for species without a case and for particles without an owner. Species 25 gets
    // 0.6, half of it.
    f32 scale = 1.2f;
    switch (EffectModelSpecies(p)) {
    case 3:
    case 34:
    case 68:
    case 123:
    case 143:
    case 144:
    case 146:
        scale = 1.5f;
        break;
    case 25:
        scale = 0.6f;
        break;
    case 51:
        scale = 1.0f;
        break;
    case 65:
        scale = 0.9f;
        break;
    case 130:
    case 131:
    case 132:
    case 135:
        scale = 0.8f;
        break;
    case 142:
    case 145:
        scale = 2.5f;
        break;
    default:
        break;
    }
    Particle_SetScaleScaled(p, scale);
    Particle_AddPosOffsetYScaled(p, 0.0f);
}

void BattleAnim_ApplyRockSpeciesScaleOffset(Particle* p) {
    static constexpr EffectModelSpeciesOffset kRows[] = {
        {3, 1.0f, 5},    {34, 1.0f, 5},   {76, 0.8f, 5},   {94, 0.8f, 5},   {128, 0.8f, 10},
        {130, 0.6f, 20}, {136, 1.2f, 10}, {142, 1.2f, 20}, {145, 1.2f, 15}, {149, 0.6f, 10},
    };
    // Stands when no row matches: scale 0.6 and no move back. Species 142 gets 1.2 and 20 instead.
    EffectModelSpeciesOffset row{0, 0.6f, 0};
    const s32 species = EffectModelSpecies(p);
    for (const EffectModelSpeciesOffset& r : kRows) {
        // The loop does not stop at a match, so a species listed twice would take its last row.
        // Each one is listed once.
        if (r.species == species) {
            row = r;
        }
    }
    Particle_SetScaleScaled(p, row.scale);
    Particle_AddPositionOffsetAlongRotationYPlus180(p, row.back);
}

f32 BattleAnim_GetSpeciesScaleAdjust(Particle* p) {
    // Not a pure query: for species 95 the offset is added on each call, so asking twice for one
    // particle would move it by 40.
    switch (EffectModelSpecies(p)) {
    case 59:
        return 1.45f;
    case 95:
        Particle_AddPositionOffsetAlongRotationYMinus90(p, 20.0f);
        return 0.9f;
    case 130:
        return 0.9f;
    default:
        return 1.0f;
    }
}

f32 BattleAnim_GetLargeSpeciesParticleScale(Particle* p) {
    // Reads the species and changes nothing, unlike the two functions around it, so it can be
    // called repeatedly. The factor is only returned, not applied.
    switch (EffectModelSpecies(p)) {
    case 95:
        return 0.3f;
    case 130:
        return 0.25f;
    case 131:
        return 0.4f;
    default:
        return 0.5f;
    }
}

f32 BattleAnim_OffsetAndScaleParticleForLargeSpecies(Particle* p) {
    // The offset is already applied on return, but the scale is not. Species 95 goes 15 sideways
    // and 10 up and answers 0.5, which still has to be put on the particle.
    switch (EffectModelSpecies(p)) {
    case 95:
        Particle_AddPositionOffsetAlongRotationYMinus90(p, 15.0f);
        Particle_AddPosOffsetYScaled(p, 10.0f);
        return 0.5f;
    case 130:
    case 131:
        Particle_AddPosOffsetYScaled(p, 10.0f);
        return 0.4f;
    default:
        Particle_AddPosOffsetYScaled(p, 0.0f);
        return 1.0f;
    }
}

// ---- Empty hooks ----

void BattleAnim_ModelEffectNop(ActiveVorplin* /*participant*/, s32 /*value*/) {}

// The parameters stay although they are unused, so that the function fits a callback slot with
// this signature.
void BattleAnim_SwayNop(ActiveVorplin* /*owner*/, ActiveVorplin* /*animated*/) {}

void BattleAnim_DefaultEndEffect_Draw(void) {}

} // extern "C"
