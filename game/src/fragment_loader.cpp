/*
 * Gives each loading, relocating, decoding and model call an empty body: those with a result
 * return null, and the two without one leave their arguments untouched. No pool memory is taken,
 * no output buffer is written and no state is kept, so the calls may come in any order.
 */
#include "fragment_loader.h"

extern "C" {

void* Fragment_LoadFromRomRange(MainPoolState*, uintptr_t, uintptr_t, void*, s32) {
    return nullptr;
}

void* Fragment_LoadFromLbaRange(MainPoolState*, const StorageLbaRange*, void*, s32) {
    return nullptr;
}

void* BinArchive_LoadFileFromRomRange(MainPoolState*, const BinArchive*, const BinArchiveFile*, void*, s32) {
    return nullptr;
}

void* BinArchive_LoadFileFromLbaRange(MainPoolState*, const BinArchive*, const BinArchiveFile*, void*, s32) {
    return nullptr;
}

void* BinArchive_LoadFileToPool(MainPoolState*, BinArchive*, s32, void*, s32) {
    return nullptr;
}

Fragment* Fragment_RelocateAndCommit(MainPoolState*, s32, Fragment*) {
    return nullptr;
}

Fragment* Fragment_LoadAndRelocateFromRomRange(MainPoolState*, s32, uintptr_t, uintptr_t, void*, s32) {
    return nullptr;
}

void* Jpeg_AllocAndDecodeFragment(MainPoolState*, void*, PRESJPEG*) {
    return nullptr;
}

void* Kiv9_AllocAndDecompressFragment(MainPoolState*, void*, PERSSZP*) {
    return nullptr;
}

void* Asset_AllocAndCopyFragment(MainPoolState*, const void*, u32, u32) {
    return nullptr;
}

ModelLoadResult* Fragment_ProcessGeoLayout(MainPoolState*, Fragment*, ModelColorVariant) {
    return nullptr;
}

// The node keeps the colors it came with, whatever variant is asked for.
void GeoTextureBank_AdjustColors(GeoTextureBankNode*, ModelColorVariant) {}

ResourceTableEntry* Port_ConvertResourceTable(MainPoolState*, const void*) {
    return nullptr;
}

void Fragment_ProcessGeoLayoutList(MainPoolState*, ResourceTableEntry*) {}

// Null is the result for every index, so a caller has to test it before reading the model.
ModelLoadResult* Model_LoadByArchiveIndex(s32) {
    return nullptr;
}

ModelLoadResult* Model_LoadWithColorVariant(s32, ModelColorVariant) {
    return nullptr;
}

ResourceTableEntry* BattleAnim_LoadResourceTable(s32) {
    return nullptr;
}

} // extern "C"
