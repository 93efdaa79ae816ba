/*
 * Reads the particle descriptors, the palette, the quads and the camera constants from their
 * console addresses through a given reader. Each group is tried whatever became of the others, so
 * a partial set still loads. What is absent is counted and named along the way, then reported as a
 * single fault at the end.
 */
#include "game/battle/scene/battle_fragment_data.h"

#include "game/battle/anim/particle_descriptor_table.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/battle_faults.h"

#include <string>

BattleFragmentDataAddresses sBattleFragmentDataAddresses = {};

namespace {

void FragmentDataNote(std::string& missing, const std::string& what) {
    missing += missing.empty() ? what : ", " + what;
}

s32 FragmentDataGivenCameraConstants(const BattleCameraConstantAddresses& camera) {
    s32 given = camera.battleMode != 0 ? 1 : 0;
    for (u32 addr : camera.framingFactors) {
        given += addr != 0 ? 1 : 0;
    }
    for (u32 addr : camera.wedgeLengths) {
        given += addr != 0 ? 1 : 0;
    }
    return given;
}

} // namespace

s32 BattleFragmentData::Load(const BattleFragmentDataAddresses& addrs, BattleFragmentBytes::Reader read) {
    std::string missing;
    s32 count = 0;
    // An address of 0 counts as missing without the loader being called.
    if (addrs.particleDescriptors == 0 ||
        ParticleDescriptorTable::Load(addrs.particleDescriptors, addrs.particleRenderModeDL0,
                                      addrs.particleRenderModeDL1, read) == 0) {
        FragmentDataNote(missing, "the particle descriptors");
        count++;
    }
    if (addrs.particlePalette == 0 || !ParticlePaletteData::Load(addrs.particlePalette, read)) {
        FragmentDataNote(missing, "the particle palette");
        count++;
    }
    s32 quadsGiven = 0;
    for (u32 addr : addrs.particleQuads) {
        quadsGiven += addr != 0 ? 1 : 0;
    }
    // This loader returns how many quads it got, so the difference covers both quads without an
    // address and quads that could not be read.
    const s32 quadsMissing =
        quadsGiven == 0 ? PARTICLE_QUAD_COUNT : PARTICLE_QUAD_COUNT - ParticleQuadData::Load(addrs.particleQuads, read);
    if (quadsMissing != 0) {
        FragmentDataNote(missing, std::to_string(quadsMissing) + " particle quads");
        count += quadsMissing;
    }
    const s32 cameraTotal = BATTLE_CAMERA_FRAMING_FACTORS + BATTLE_SIDES + 1;
    // The camera loader's result is added, not subtracted, because it counts failures among the
    // constants given. With 2 addresses absent and 1 given constant unreadable, the sum comes to 2
    // + 1 = 3 missing.
    const s32 cameraMissing =
        cameraTotal - FragmentDataGivenCameraConstants(addrs.camera) + BattleCameraData::Load(addrs.camera, read);
    if (cameraMissing != 0) {
        FragmentDataNote(missing, std::to_string(cameraMissing) + " camera constants");
        count += cameraMissing;
    }
    if (count != 0) {
        Battle_ReportFault(BattleFault::FragmentData,
                           "battle fragment data: {} not lifted; particles and easings that use them stay empty",
                           missing);
    }
    return count;
}

extern "C" void BattleScene_LoadFragmentData(void) {
    BattleFragmentData::Load(sBattleFragmentDataAddresses, BattleFragment_ConsoleBytes);
}
