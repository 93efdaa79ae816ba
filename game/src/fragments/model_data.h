#ifndef GAME_FRAGMENTS_MODEL_DATA_H
#define GAME_FRAGMENTS_MODEL_DATA_H

/* The model fragments: one per 3D model (species 1-151, the decoy doll, the ball), each linked to run at
 * 0x8FF00000, whose only code is an entry that returns the address of the fragment's model header. The header
 * names the model's layouts and animation tracks. Its address is the game's data: it is read at run time from the
 * entry code of the fragment at hand (the LUI/ADDIU pair that builds it), never kept in a table of our own. */

#include "liblumo/libhexos/ultratypes.h"
#include "port/memmap/memmap.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MODEL_COUNT 153
#define MODEL_DECOY_DOLL 152
#define MODEL_VORP_BALL 153
/* Model n is fragment MODEL_FRAGMENT_BASE + n of the fragment entry table. */
#define MODEL_FRAGMENT_BASE 105
#define MODEL_LINK_ADDRESS 0x8FF00000u
/* Instruction words after the fragment header searched for the pair. */
#define MODEL_HEADER_SCAN_WORDS 12

/* The model header's fields (big-endian in the fragment; 20 bytes read). */
typedef struct {
    u16 modelId;
    u8 extra; /* copied into the loaded model unread */
    u8 layoutCount;
    u8 transformCount;
    u8 eventTrackCount;
    u32 layouts;         /* console address of the layout addresses, one u32 each */
    u32 transformTracks; /* console address of the transform track addresses */
    u32 eventTracks;     /* console address of the event track addresses */
} ModelHeaderInfo;

/* The console address that the fragment's code builds with its first LUI/ADDIU pair (same register) among the
 * first MODEL_HEADER_SCAN_WORDS words after the 32-byte header; 0 when there is none. */
u32 ModelData_FindHeaderAddress(const Fragment* fragment);
/* A console address of the fragment's link window as a host pointer: through the fragment's own data blob when it
 * has one (two models can be loaded at once, both linked at the same address), else as a plain console address.
 * Null when neither resolves it. */
void* ModelData_ResolveAddress(const Fragment* fragment, u32 address);
/* The entry of every model fragment row: for index 0 the console address of the header of the model fragment
 * mapped at MODEL_LINK_ADDRESS, else 0. The second argument is ignored. */
uintptr_t ModelData_GetHeader(s32 index, s32 unused);
/* Reads a header in console form; 0 when header is null. */
s32 ModelData_ReadHeader(const void* header, ModelHeaderInfo* out);

#ifdef __cplusplus
}
#endif

#endif
