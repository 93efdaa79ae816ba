/*
 * Fills one battle side's species data from the ROM: raw cue bytes, a placement record and four
 * asset words, each read independently of the others. A load points the shared side pointers at
 * this module's buffers, empties that side, then fills it from records indexed by model number
 * minus one. Reads are checked against the ROM length first, so a bad record is reported and its
 * part stays empty. The cue offsets must be in place before a load, and a full reset zeroes them
 * again.
 */
#include "game/battle/participant_cues.h"

#include "game/battle/battle_faults.h"
#include "game/runtime/dma.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/game_hooks.h"

#include <cstring>

u32 gSpeciesCueRecordOffsets[SPECIES_CUE_RECORD_OFFSETS] = {};
SpeciesAssetsState gSpeciesAssets;
// The bool exists only so that its initialiser runs the registration during static initialisation.
[[maybe_unused]] const bool kSpeciesAssetsRegistered =
    Lumo::StateRecords::Register("battle species assets", gSpeciesAssets);

namespace {

// The placement table runs up to the asset word table.
constexpr u32 kSpeciesTransformRecords = (SPECIES_ASSET_WORD_TABLE - SPECIES_TRANSFORM_TABLE) / 32;

void SpeciesAssetsAttach() {
    for (s32 side = 0; side < BATTLE_SIDES; side++) {
        gBattleParticipants.sideBattleCues[side] =
            reinterpret_cast<VorplinBattleCues*>(gSpeciesAssets.speciesCueBuffers[side]);
        gSpeciesAssets.sidePresentationTransform[side] = &gSpeciesAssets.speciesTransforms[side];
    }
}

// Reads [segment offset, + length) of the species segment; false (logged once) when it does not lie in the ROM.
bool SpeciesAssetsRead(void* destination, u32 segmentOffset, u32 length, const char* what) {
    const u64 start = u64{SPECIES_SEGMENT_ROM} + segmentOffset;
    // The DMA moves whole 16-byte pieces.
    const u64 end = start + ((u64{length} + 15u) & ~u64{15u});
    // The check uses the rounded end, because a 20-byte request moves 32 bytes. The sums are
    // 64-bit, so a large offset cannot wrap past the test.
    if (Port_RomBytes() == nullptr || end > Port_RomLength()) {
        Battle_ReportFault(BattleFault::CueRecord,
                           "move animation: the {} at ROM 0x{:X} runs past the ROM's {} bytes; left empty", what, start,
                           Port_RomLength());
        return false;
    }
    return Dma_WriteChunks(destination, static_cast<uintptr_t>(start), static_cast<uintptr_t>(start + length), 0) == 0;
}

bool SpeciesAssetsReadTransform(SpeciesModelTransform* out, u32 record) {
    if (record >= kSpeciesTransformRecords) {
        Battle_ReportFault(BattleFault::CueRecord, "move animation: placement record {} is past the {} records", record,
                           kSpeciesTransformRecords);
        return false;
    }
    if (!SpeciesAssetsRead(out, SPECIES_TRANSFORM_TABLE + record * 32u, 32u, "placement record")) {
        return false;
    }
    // Swap exactly once per read; on a little-endian host a second swap would bring back the ROM's
    // byte order.
    Port_SwapSpeciesModelTransform(out);
    return true;
}

} // namespace

extern "C" {

// Converts three 32-bit words (bytes 0 to 11) and four 16-bit values (bytes 12 to 19) in place;
// bytes 20 to 31 stay as read.
void Port_SwapSpeciesModelTransform(SpeciesModelTransform* record) {
    auto* bytes = reinterpret_cast<u8*>(record);
    for (u32 at = 0; at < 12; at += 4) {
        const u32 v = Lumo::LoadBe32(bytes + at);
        std::memcpy(bytes + at, &v, 4);
    }
    for (u32 at = 12; at < 20; at += 2) {
        const u16 v = Lumo::LoadBe16(bytes + at);
        std::memcpy(bytes + at, &v, 2);
    }
}

void ActiveVorplin_LoadSpeciesModelAssets(ActiveVorplin* participant) {
    SpeciesAssetsAttach();
    const s32 side = BattleScene_GetParticipantSideIndex(participant);
    // Emptied before any check, so an early return or a failed read cannot leave the previous
    // species' data on this side.
    std::memset(gSpeciesAssets.speciesCueBuffers[side], 0, sizeof(gSpeciesAssets.speciesCueBuffers[side]));
    gSpeciesAssets.speciesTransforms[side] = SpeciesModelTransform{};
    std::memset(gSpeciesAssets.sideModelAssetWords[side], 0, sizeof(gSpeciesAssets.sideModelAssetWords[side]));

    const s32 m = participant->displayObject.objectType - 1;
    if (m < 0 || m >= SPECIES_CUE_RECORD_OFFSETS || m + 1 >= BATTLE_MODEL_DIMENSION_COUNT) {
        Battle_ReportFault(BattleFault::CueRecord, "move animation: model {} has no species data; left empty", m + 1);
        return;
    }

    // Only the low 24 bits are the segment offset: 0x03001234 reads from 0x001234.
    SpeciesAssetsRead(gSpeciesAssets.speciesCueBuffers[side], gSpeciesCueRecordOffsets[m] & 0xFFFFFFu,
                      SPECIES_CUE_READ_BYTES, "cue record");

    SpeciesModelTransform& transform = gSpeciesAssets.speciesTransforms[side];
    if (SpeciesAssetsReadTransform(&transform, static_cast<u32>(m)) && side == 1 &&
        transform.mirrorBySide != SPECIES_MIRROR_BY_SIDE) {
        // Side 1 takes the mirrored species' placement, keeping its own mirror value.
        const s16 mirror = transform.mirrorBySide;
        // The mirror value is the other model's number plus one: 58 names record 56, which belongs
        // to model 57. A value below 2 names no record, and the side's own placement is dropped
        // too.
        if (mirror - 2 < 0) {
            Battle_ReportFault(BattleFault::CueRecord,
                               "move animation: model {} names placement {} for side 1; left empty", m + 1, mirror - 2);
            transform = SpeciesModelTransform{};
        } else if (SpeciesAssetsReadTransform(&transform, static_cast<u32>(mirror - 2))) {
            transform.mirrorBySide = mirror;
        } else {
            transform = SpeciesModelTransform{};
        }
    }

    u8 words[16];
    if (SpeciesAssetsRead(words, SPECIES_ASSET_WORD_TABLE + static_cast<u32>(m) * 16u, 16u, "asset words")) {
        for (s32 i = 0; i < 4; i++) {
            gSpeciesAssets.sideModelAssetWords[side][i] = Lumo::LoadBe32(words + i * 4);
        }
    }
}

} // extern "C"

void SpeciesAssets::Reset() {
    Lumo::StateRecords::Reset(gSpeciesAssets);
    std::memset(gSpeciesCueRecordOffsets, 0, sizeof(gSpeciesCueRecordOffsets));
    // Attaching comes last because it writes pointers into the state that was just reset.
    SpeciesAssetsAttach();
}

// Keeps the cue offsets, unlike the full reset; the next load attaches the side pointers itself.
void SpeciesAssets::ResetModule() {
    Lumo::StateRecords::Reset(gSpeciesAssets);
}
