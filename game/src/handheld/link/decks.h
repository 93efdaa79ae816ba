#ifndef GAME_HANDHELD_LINK_DECKS_H
#define GAME_HANDHELD_LINK_DECKS_H

/* One list interface over every place that keeps creatures or items: the console save's records (teams, boxes,
 * item boxes, the creature list) and a cartridge save's lists (party, boxes, stored items, bag). Screens open a
 * deck, read entries into an array, edit it and write the entries back; closing commits a written console-save
 * record. Cartridge decks change the loaded save only: the screens write the cartridge afterwards. */

#include "game/records/battle_crin.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deck types: the console save's record kinds 16-19 and the cartridge's lists. */
enum {
    DECK_CONSOLE_TEAM = 0x10,
    DECK_CONSOLE_BOX = 0x11,
    DECK_CONSOLE_ITEMS = 0x12,
    DECK_CONSOLE_LIST = 0x13,
    DECK_TOBIK_PARTY = 0x20,
    DECK_TOBIK_BOX = 0x21,
    DECK_TOBIK_PC_ITEMS = 0x22,
    DECK_TOBIK_BAG = 0x23
};

enum { DECK_MODE_READ = 0, DECK_MODE_REWRITE = 1, DECK_MODE_APPEND = 2 };

enum { DECK_FLAG_WRITTEN = 0x01 };

typedef struct DeckHandle {
    u8 openMode;
    u8 deckType;
    u8 port;
    u8 index; /* the record number of a console-save deck, the box number of a cartridge box deck */
    u8 flags;
    u8 entrySize;
    s16 capacity;
    s16 count;
    s16 cursor;
} DeckHandle;

/* A new handle, or none when memory is short or the type is neither 0x1N nor 0x2N. */
DeckHandle* Deck_Open(s32 type, s32 port, s32 index, s32 mode);
/* Opens in rewrite mode, then sets the console-save record's trainer id and names. */
DeckHandle* Deck_OpenAndSetName(s32 type, s32 port, s32 index, const u8* name, const u8* secondName, s32 trainerId);
s32 Deck_ReadEntries(void* array, s32 n, DeckHandle* handle);
s32 Deck_WriteEntries(const void* array, s32 n, DeckHandle* handle);
/* Moves the cursor to `position` unless it exceeds the count. */
void Counter_SetIfAtMostMax(DeckHandle* handle, s32 position);
/* 1 when a written console-save deck was committed; frees the handle. */
s32 Deck_CloseAndFlush(DeckHandle* handle);
/* 1 when a written console-save deck was stored marked pending; frees the handle. */
s32 Deck_CloseAndFlushBox(DeckHandle* handle);

/* ---- The cartridge backend ---- */
/* 0 outside 0x20-0x23. */
s32 Deck_GetCapacity(s32 type);
s32 Deck_GetEntrySize(s32 type);
s32 Deck_GetCount(s32 type, s32 port, s32 box);
void Deck_DeleteEntry(s32 type, s32 port, s32 box, s32 n);
void Deck_AppendEntry(s32 type, s32 port, s32 box);
/* 1 or 0; `entry` is a BattleCrin for creature lists, two bytes (item, quantity) for item lists. */
s32 Deck_ReadEntry(s32 type, s32 port, s32 box, s32 i, void* entry);
s32 Deck_WriteEntry(s32 type, s32 port, s32 box, s32 i, const void* entry);
void Deck_InitializeBoxBackend(DeckHandle* handle);
void Deck_InitializeSaveBackend(DeckHandle* handle);

#ifdef __cplusplus
}
#endif

#endif
