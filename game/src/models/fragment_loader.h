#ifndef GAME_FRAGMENT_LOADER_H
#define GAME_FRAGMENT_LOADER_H

/* Files of the model and battle-animation archives loaded into bump arenas of the main pool: read whole into a
 * staging buffer from the ROM or the disk, decoded by their first eight bytes ("PRESJPEG" picture, "PERS-SZP"
 * container, else copied), relocated when they are fragments, and turned into scene-graph roots: a model fragment
 * through its model header, a resource file through its resource table. Every step fails by returning null. Game
 * threads only, one at a time. */

#include "game/math/color.h"
#include "game/records/battle_crin.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/storage_thread.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

struct MainPoolState;

#ifdef __cplusplus
extern "C" {
#endif

#define MODEL_ARCHIVE_ROM 0x500000u
#define BATTLE_ANIM_ARCHIVE_ROM 0x4A8000u
#define MODEL_STAGING_SIZE 0x28000

/* A loaded model, built in the arena that holds it. */
typedef struct ModelLoadResult {
    u16 modelId;
    u8 extra;
    u8 nodeCount;
    GraphNode** modelRoot; /* nodeCount + 1 slots: one root per layout */
    void* reserved[2];
    Fragment* fragment;
} ModelLoadResult;

enum { RESOURCE_END = 0, RESOURCE_LAYOUT = 3 };

/* 16 bytes in memory; 8 bytes big-endian in a file (u8 kind, a byte, u16 id, u32 value), 32 bytes in. */
typedef struct ResourceTableEntry {
    s8 kind; /* RESOURCE_END closes the table */
    s16 id;
    uintptr_t value; /* RESOURCE_LAYOUT: the root node once built */
} ResourceTableEntry;

/* ---- Files and fragments ---- */

void* Fragment_LoadFromRomRange(struct MainPoolState* pool, uintptr_t start, uintptr_t end, void* buffer,
                                s32 bufferSize);
void* Fragment_LoadFromLbaRange(struct MainPoolState* pool, const StorageLbaRange* range, void* buffer, s32 bufferSize);
void* BinArchive_LoadFileFromRomRange(struct MainPoolState* pool, const BinArchive* archive, const BinArchiveFile* file,
                                      void* buffer, s32 bufferSize);
void* BinArchive_LoadFileFromLbaRange(struct MainPoolState* pool, const BinArchive* archive, const BinArchiveFile* file,
                                      void* buffer, s32 bufferSize);
void* BinArchive_LoadFileToPool(struct MainPoolState* pool, BinArchive* archive, s32 index, void* buffer,
                                s32 bufferSize);
Fragment* Fragment_RelocateAndCommit(struct MainPoolState* pool, s32 fragmentId, Fragment* fragment);
Fragment* Fragment_LoadAndRelocateFromRomRange(struct MainPoolState* pool, s32 fragmentId, uintptr_t start,
                                               uintptr_t end, void* buffer, s32 bufferSize);
void* Jpeg_AllocAndDecodeFragment(struct MainPoolState* pool, void* buffer, PRESJPEG* header);
void* Kiv9_AllocAndDecompressFragment(struct MainPoolState* pool, void* buffer, PERSSZP* header);
void* Asset_AllocAndCopyFragment(struct MainPoolState* pool, const void* source, u32 offset, u32 size);

/* ---- Layouts and tables ---- */

ModelLoadResult* Fragment_ProcessGeoLayout(struct MainPoolState* pool, Fragment* fragment,
                                           ModelColorVariant colorVariant);
void GeoTextureBank_AdjustColors(GeoTextureBankNode* bank, ModelColorVariant colorVariant);
/* entries: the file's 8-byte table; returns the 16-byte table, closing entry included. */
ResourceTableEntry* Port_ConvertResourceTable(struct MainPoolState* pool, const void* entries);
void Fragment_ProcessGeoLayoutList(struct MainPoolState* pool, ResourceTableEntry* entries);

/* ---- Loads on the calling thread, into an arena of the main pool's free left side ---- */

ModelLoadResult* Model_LoadByArchiveIndex(s32 species);
ModelLoadResult* Model_LoadWithColorVariant(s32 species, ModelColorVariant colorVariant);
/* The creature's species, in the colours its nickname gives it. */
ModelLoadResult* Model_LoadForVorplin(const BattleCrin* crin);
ResourceTableEntry* BattleAnim_LoadResourceTable(s32 index);

#ifdef __cplusplus
}

namespace FragmentLoader {

// The disk reply queue forgotten, as at program start.
void Reset();

} // namespace FragmentLoader
#endif

#endif
