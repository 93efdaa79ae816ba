/*
 * Looks up colours in the shared gParticlePalette and writes or eases them into a particle's
 * primitive and environment channels. Requests by pair, set A, set B or random set first yield a
 * colour index, which then goes through PaletteColour to reach the RGB bytes. Load must have
 * filled the palette before the lookups give real colours.
 */
#include "game/battle/anim/particle_palette.h"

#include "game/battle/anim/particle_math.h"
#include "game/battle/battle_faults.h"

#include <cstddef>
#include <cstring>

// All zero until Load runs, so an earlier lookup yields black.
ParticlePalette gParticlePalette = {};

namespace {

// An index past its table is bounded to the last entry: effect code hands them over unchecked.
s32 PaletteBound(s32 index, s32 size, const char* table) {
    if (index >= 0 && index < size) {
        return index;
    }
    Battle_ReportFault(BattleFault::PaletteIndex, "Palette {} index {} is past its {} entries; the last is used", table,
                       index, size);
    // With 64 colours, index 70 becomes 63 and -1 becomes 0. Negative values can come from the s16
    // set indices; the u16 colour and pair arguments cannot produce them.
    return index < 0 ? 0 : size - 1;
}

const u8* PaletteColour(s32 colour) {
    return gParticlePalette.colors[PaletteBound(colour, PARTICLE_PALETTE_COLORS, "colour")];
}

const u8* PalettePair(s32 pair) {
    return gParticlePalette.pairs[PaletteBound(pair, PARTICLE_PALETTE_PAIRS, "pair")];
}

// The result is a colour index, not a colour; PaletteColour bounds it again when it is used.
u8 PaletteSetA(s16 i) {
    return gParticlePalette.setA[PaletteBound(i, PARTICLE_PALETTE_SET_SIZE, "set A")];
}

u8 PaletteSetB(s16 i) {
    return gParticlePalette.setB[PaletteBound(i, PARTICLE_PALETTE_SET_SIZE, "set B")];
}

void PaletteWrite(u8* r, u8* g, u8* b, const u8* rgb) {
    *r = rgb[0];
    *g = rgb[1];
    *b = rgb[2];
}

// Every channel steps on every call; arrival only when all three are there.
s32 PaletteApproach(u8* r, u8* g, u8* b, const u8* rgb, u8 step) {
    // The three results are stored before they are combined, since calling inside the && chain
    // would stop at the first channel still moving and leave the others unstepped.
    const s32 arrivedR = ParticleMath_ApproachU8(r, rgb[0], step);
    const s32 arrivedG = ParticleMath_ApproachU8(g, rgb[1], step);
    const s32 arrivedB = ParticleMath_ApproachU8(b, rgb[2], step);
    return arrivedR != 0 && arrivedG != 0 && arrivedB != 0 ? 1 : 0;
}

} // namespace

extern "C" {

void ParticleGfx_CopyPaletteRgb(u8* out, u16 colour) {
    PaletteWrite(&out[0], &out[1], &out[2], PaletteColour(colour));
}

// The pair holds two colour indices, primitive first. prim and env must each have room for three
// bytes.
void ParticleGfx_CopyPalettePairRgb(u8* prim, u8* env, u16 pair) {
    const u8* entry = PalettePair(pair);
    ParticleGfx_CopyPaletteRgb(prim, entry[0]);
    ParticleGfx_CopyPaletteRgb(env, entry[1]);
}

void ParticleGfx_RecolorPrim(Particle* p, u16 colour) {
    PaletteWrite(&p->prim_r, &p->prim_g, &p->prim_b, PaletteColour(colour));
}

void ParticleGfx_RecolorEnv(Particle* p, u16 colour) {
    PaletteWrite(&p->env_r, &p->env_g, &p->env_b, PaletteColour(colour));
}

void ParticleGfx_RecolorPrimEnvFromPalettePair(Particle* p, u16 pair) {
    const u8* entry = PalettePair(pair);
    ParticleGfx_RecolorPrim(p, entry[0]);
    ParticleGfx_RecolorEnv(p, entry[1]);
}

void ParticleGfx_RecolorPrimFromPaletteSetA(Particle* p, s16 i) {
    ParticleGfx_RecolorPrim(p, PaletteSetA(i));
}

void ParticleGfx_RecolorEnvFromPaletteSetA(Particle* p, s16 i) {
    ParticleGfx_RecolorEnv(p, PaletteSetA(i));
}

void ParticleGfx_RecolorPrimFromPaletteSetB(Particle* p, s16 i) {
    ParticleGfx_RecolorPrim(p, PaletteSetB(i));
}

void ParticleGfx_RecolorEnvFromPaletteSetB(Particle* p, s16 i) {
    ParticleGfx_RecolorEnv(p, PaletteSetB(i));
}

void ParticleGfx_RecolorPrimEnvFromPaletteSetA(Particle* p, s16 i) {
    ParticleGfx_RecolorPrim(p, PaletteSetA(i));
    ParticleGfx_RecolorEnv(p, PaletteSetA(i));
}

void ParticleGfx_RecolorPrimEnvFromPaletteSetB(Particle* p, s16 i) {
    ParticleGfx_RecolorPrim(p, PaletteSetB(i));
    ParticleGfx_RecolorEnv(p, PaletteSetB(i));
}

void ParticleGfx_RecolorPrimRandomPalette(Particle* p) {
    // The draw indexes randomSet directly, without PaletteBound, so it depends on RandomRange
    // staying below its argument.
    ParticleGfx_RecolorPrim(p, gParticlePalette.randomSet[ParticleMath_RandomRange(PARTICLE_PALETTE_RANDOM_SET_SIZE)]);
}

void ParticleGfx_RecolorEnvRandomPalette(Particle* p) {
    ParticleGfx_RecolorEnv(p, gParticlePalette.randomSet[ParticleMath_RandomRange(PARTICLE_PALETTE_RANDOM_SET_SIZE)]);
}

s32 ParticleGfx_ApproachPrimPalette(Particle* p, u16 colour, u8 step) {
    return PaletteApproach(&p->prim_r, &p->prim_g, &p->prim_b, PaletteColour(colour), step);
}

s32 ParticleGfx_ApproachEnvPalette(Particle* p, u16 colour, u8 step) {
    return PaletteApproach(&p->env_r, &p->env_g, &p->env_b, PaletteColour(colour), step);
}

s32 ParticleGfx_ApproachPrimEnvPalettePair(Particle* p, u16 pair, u8 step) {
    const u8* entry = PalettePair(pair);
    // Both colours are stepped before the results are joined, so a primitive colour still moving
    // does not hold back the environment one.
    const s32 prim = ParticleGfx_ApproachPrimPalette(p, entry[0], step);
    const s32 env = ParticleGfx_ApproachEnvPalette(p, entry[1], step);
    return prim != 0 && env != 0 ? 1 : 0;
}

void ParticlePalette_UnusedNop(void) {}

} // extern "C"

bool ParticlePaletteData::Load(u32 addr, BattleFragmentBytes::Reader read) {
    // Cleared first so that nothing of an earlier palette survives a failed read. Pairs beyond
    // those loaded stay 0, 0 and select colour 0 twice.
    gParticlePalette = {};
    const u8* head = read(addr, PARTICLE_PALETTE_HEAD_BYTES);
    if (head == nullptr) {
        return false;
    }
    // 64 * 3 colour bytes plus 8 + 8 + 5 + 3 make 216. The struct holds only bytes, so the block
    // can be copied without swapping byte order.
    static_assert(offsetof(ParticlePalette, pairs) == PARTICLE_PALETTE_HEAD_BYTES, "the head is the console's");
    std::memcpy(&gParticlePalette, head, PARTICLE_PALETTE_HEAD_BYTES);
    // The data does not say how many pairs there are: what the image holds, up to the room here.
    for (u32 pairs = PARTICLE_PALETTE_PAIRS; pairs > 0; pairs--) {
        // Tries the longest length first, 216 + 256 = 472 bytes, and drops one pair per refusal,
        // so the first success is the largest that fits. Each read starts at addr again, hence the
        // skip over the head. Finding no pairs still counts as a successful load.
        if (const u8* all = read(addr, PARTICLE_PALETTE_HEAD_BYTES + pairs * 2)) {
            std::memcpy(gParticlePalette.pairs, all + PARTICLE_PALETTE_HEAD_BYTES, pairs * 2);
            break;
        }
    }
    return true;
}
