/*
 * Puts one cursor-driven open, read, write and close interface over two kinds of storage. The type
 * held in the handle picks the backend: cartridge lists are found and edited here, inside the
 * port's loaded save data, while console-save decks go through the typed-record calls. Opening
 * caches entry size, capacity and count in the handle, and writing refreshes the count. Cartridge
 * entry calls look the list up again each time, so they also work without a handle. A handle
 * belongs to the caller until one of the two close calls frees it.
 */
#include "game/handheld/link/decks.h"

#include "game/handheld/link/tobik_save_internal.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/save/save_data.h"

#include <cstring>

namespace TSL = TobikSaveLayout;

namespace {

// An item entry is an item byte and a quantity byte, and entries start right after the count byte:
// entry 3 begins at list + 1 + 2 * 3, which is list + 7.
constexpr u32 kDeckItemBytes = 2;

// The range test relies on the four cartridge types staying consecutive, 0x20 to 0x23.
bool DeckIsCartridge(s32 type) {
    return type >= DECK_TOBIK_PARTY && type <= DECK_TOBIK_BAG;
}

// The count byte of a cartridge list, or none when the list is not there (data not loaded, boxes never set up).
u8* DeckCountByte(s32 type, s32 port, s32 box) {
    if (!TSL::MainLoaded(port)) {
        return nullptr;
    }
    u8* main = gTobikSavePorts.D_800AD210[port].mainData;
    switch (type) {
    case DECK_TOBIK_PARTY:
        return main + TSL::kPartyAt;
    case DECK_TOBIK_BOX:
        // TobikSave_GetBoxEntry sends the selected box to its block in the main data and the
        // others to the box data, so edits here reach the block that counts.
        return TSL::BoxesSetUp(main) ? TobikSave_GetBoxEntry(port, box) : nullptr;
    case DECK_TOBIK_PC_ITEMS:
        return main + TSL::kStoredCountAt;
    case DECK_TOBIK_BAG:
        return main + TSL::kBagCountAt;
    default:
        return nullptr;
    }
}

// ClampCount warns once per distinct text, so these strings also act as keys: "box count" shares
// its single warning with the box queries that pass the same text.
const char* DeckListName(s32 type) {
    switch (type) {
    case DECK_TOBIK_PARTY:
        return "party count";
    case DECK_TOBIK_BOX:
        return "box count";
    case DECK_TOBIK_PC_ITEMS:
        return "stored item count";
    default:
        return "bag count";
    }
}

// Where entry i's end marker goes: the species list byte of a creature list, the item byte of an item list.
u8* DeckMarkerByte(s32 type, u8* list, s32 i) {
    // Types up to DECK_TOBIK_BOX hold creatures, with one species byte per entry. For i = 2 the
    // marker is at list + 3 in a creature list and at list + 5 in an item list.
    return type <= DECK_TOBIK_BOX ? list + 1 + i : list + 1 + kDeckItemBytes * static_cast<u32>(i);
}

} // namespace

extern "C" {

s32 Deck_GetCapacity(s32 type) {
    switch (type) {
    case DECK_TOBIK_PARTY:
        return TSL::kPartyMax;
    case DECK_TOBIK_BOX:
        return TSL::kBoxMax;
    case DECK_TOBIK_PC_ITEMS:
        return TSL::kStoredMax;
    case DECK_TOBIK_BAG:
        return TSL::kBagMax;
    default:
        return 0;
    }
}

s32 Deck_GetEntrySize(s32 type) {
    if (!DeckIsCartridge(type)) {
        return 0;
    }
    // Creatures are handed over as BattleCrin, so this is the step through the caller's array, not
    // the size of a record in the save.
    return type <= DECK_TOBIK_BOX ? static_cast<s32>(sizeof(BattleCrin)) : static_cast<s32>(kDeckItemBytes);
}

s32 Deck_GetCount(s32 type, s32 port, s32 box) {
    const u8* list = DeckCountByte(type, port, box);
    // A missing list counts as empty, and a count byte above the capacity reads as the capacity,
    // which keeps loops over the entries inside the list.
    return list != nullptr ? TSL::ClampCount(list[0], Deck_GetCapacity(type), DeckListName(type)) : 0;
}

// Cuts the list at n rather than taking out one entry: with 5 entries and n = 2, entries 0 and 1
// remain and 2 to 4 are dropped. Nothing is shifted, and n = 0 empties the list.
void Deck_DeleteEntry(s32 type, s32 port, s32 box, s32 n) {
    u8* list = DeckCountByte(type, port, box);
    if (list == nullptr || n < 0 || n >= Deck_GetCount(type, port, box)) {
        return;
    }
    list[0] = static_cast<u8>(n);
    *DeckMarkerByte(type, list, n) = TSL::kListEnd;
}

// Only makes room: the count grows by one and the end marker moves on, but the new entry's own
// bytes are not filled. The caller has to write them next, as Deck_WriteEntry does.
void Deck_AppendEntry(s32 type, s32 port, s32 box) {
    u8* list = DeckCountByte(type, port, box);
    const s32 count = Deck_GetCount(type, port, box);
    if (list == nullptr || count >= Deck_GetCapacity(type)) {
        return;
    }
    list[0] = static_cast<u8>(count + 1);
    *DeckMarkerByte(type, list, count + 1) = TSL::kListEnd;
}

s32 Deck_ReadEntry(s32 type, s32 port, s32 box, s32 i, void* entry) {
    const s32 count = Deck_GetCount(type, port, box);
    // The count is 0 when the list is missing, so this test also keeps the item copy below from
    // using a null list.
    if (i < 0 || i >= count) {
        return 0;
    }
    switch (type) {
    case DECK_TOBIK_PARTY:
        TobikSave_LoadMainVorplin(static_cast<BattleCrin*>(entry), port, i);
        return 1;
    case DECK_TOBIK_BOX:
        TobikSave_LoadBoxVorplin(static_cast<BattleCrin*>(entry), port, box, i);
        return 1;
    default:
        std::memcpy(entry, DeckCountByte(type, port, box) + 1 + kDeckItemBytes * static_cast<u32>(i), kDeckItemBytes);
        return 1;
    }
}

s32 Deck_WriteEntry(s32 type, s32 port, s32 box, s32 i, const void* entry) {
    const s32 count = Deck_GetCount(type, port, box);
    // An index equal to the count is allowed and adds an entry, while a larger one would leave a
    // gap and is refused. The null test is needed here because a missing list has count 0, which
    // index 0 would otherwise pass.
    if (DeckCountByte(type, port, box) == nullptr || i < 0 || i > count || i >= Deck_GetCapacity(type)) {
        return 0;
    }
    // With 3 creatures and i = 3, the append sets the count to 4 and the marker at list + 5. The
    // save call then puts the species byte at list + 4, over the old marker.
    if (i == count) {
        Deck_AppendEntry(type, port, box);
    }
    // The creature records take the creature as it is; the game's own calls pass it writable.
    BattleCrin crin;
    switch (type) {
    case DECK_TOBIK_PARTY:
        std::memcpy(&crin, entry, sizeof crin);
        TobikSave_SaveMainVorplin(&crin, port, i);
        return 1;
    case DECK_TOBIK_BOX:
        // TobikSave_SaveBoxVorplin sets boxLevel in the creature it is given, and the local copy
        // keeps that change out of the caller's entry.
        std::memcpy(&crin, entry, sizeof crin);
        TobikSave_SaveBoxVorplin(&crin, port, box, i);
        return 1;
    default:
        std::memcpy(DeckCountByte(type, port, box) + 1 + kDeckItemBytes * static_cast<u32>(i), entry, kDeckItemBytes);
        return 1;
    }
}

void Deck_InitializeBoxBackend(DeckHandle* handle) {
    // Emptying has to come before the count is read below, so that a rewritten deck starts with
    // count 0.
    if (handle->openMode == DECK_MODE_REWRITE) {
        handle->flags |= DECK_FLAG_WRITTEN;
        Deck_DeleteEntry(handle->deckType, handle->port, handle->index, 0);
    }
    handle->entrySize = static_cast<u8>(Deck_GetEntrySize(handle->deckType));
    handle->capacity = static_cast<s16>(Deck_GetCapacity(handle->deckType));
    handle->count = static_cast<s16>(Deck_GetCount(handle->deckType, handle->port, handle->index));
}

void Deck_InitializeSaveBackend(DeckHandle* handle) {
    if (handle->openMode == DECK_MODE_REWRITE) {
        // Marked as written at opening, so Deck_CloseAndFlush commits the record even if no entry
        // follows.
        handle->flags |= DECK_FLAG_WRITTEN;
        Deck_SetSaveEntryCount(handle->deckType, handle->index, 0);
    }
    handle->entrySize = static_cast<u8>(Deck_GetSaveRecordSize(handle->deckType));
    handle->capacity = static_cast<s16>(Deck_GetSaveRecordCapacity(handle->deckType));
    handle->count = static_cast<s16>(Deck_GetSaveEntryCount(handle->deckType, handle->index));
}

DeckHandle* Deck_Open(s32 type, s32 port, s32 index, s32 mode) {
    // The high digit names the backend: 0x12 gives 1, the console save, and 0x21 gives 2, the
    // cartridge.
    const s32 kind = type >> 4;
    if (kind != 1 && kind != 2) {
        return nullptr;
    }
    auto* handle = static_cast<DeckHandle*>(Util_Malloc(sizeof(DeckHandle)));
    if (handle == nullptr) {
        return nullptr;
    }
    *handle = DeckHandle{};
    // These four fields must be set before the backend call, which reads them from the handle to
    // find the list and decide whether to empty it.
    handle->openMode = static_cast<u8>(mode);
    handle->deckType = static_cast<u8>(type);
    handle->port = static_cast<u8>(port);
    handle->index = static_cast<u8>(index);
    if (kind == 2) {
        Deck_InitializeBoxBackend(handle);
    } else {
        Deck_InitializeSaveBackend(handle);
    }
    // Appending starts just past the last entry, so the first write extends the list; the other
    // modes start at entry 0.
    handle->cursor = mode == DECK_MODE_APPEND ? handle->count : 0;
    return handle;
}

DeckHandle* Deck_OpenAndSetName(s32 type, s32 port, s32 index, const u8* name, const u8* secondName, s32 trainerId) {
    DeckHandle* handle = Deck_Open(type, port, index, DECK_MODE_REWRITE);
    if (handle != nullptr && (type >> 4) != 0) {
        Deck_SetSaveEntryTrainerIdAndName(type, index, secondName, name, trainerId);
    }
    return handle;
}

s32 Deck_ReadEntries(void* array, s32 n, DeckHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    auto* at = static_cast<u8*>(array);
    s32 read = 0;
    // Stops early at the end of the list or at a refused entry: with count 6, cursor 4 and n = 5,
    // two entries are read. The cursor stays there, so the next call carries on.
    while (read < n && handle->cursor < handle->count) {
        const s32 ok = DeckIsCartridge(handle->deckType)
                           ? Deck_ReadEntry(handle->deckType, handle->port, handle->index, handle->cursor, at)
                           : Deck_ReadSaveEntry(handle->deckType, handle->index, handle->cursor, at);
        if (!ok) {
            break;
        }
        ++handle->cursor;
        at += handle->entrySize;
        ++read;
    }
    return read;
}

s32 Deck_WriteEntries(const void* array, s32 n, DeckHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    const auto* at = static_cast<const u8*>(array);
    s32 written = 0;
    // Bounded by capacity, not by count as in reading, because a write at the end may lengthen the
    // list.
    while (written < n && handle->cursor < handle->capacity) {
        s32 ok = 0;
        if (DeckIsCartridge(handle->deckType)) {
            ok = Deck_WriteEntry(handle->deckType, handle->port, handle->index, handle->cursor, at);
            // A write at the end changes the stored count, so it is read again; reads and cursor
            // moves through this handle depend on it.
            handle->count = static_cast<s16>(Deck_GetCount(handle->deckType, handle->port, handle->index));
        } else {
            ok = Save_WriteTypedRecord(handle->deckType, handle->index, handle->cursor, const_cast<u8*>(at));
            handle->count = static_cast<s16>(Deck_GetSaveEntryCount(handle->deckType, handle->index));
        }
        if (!ok) {
            break;
        }
        ++handle->cursor;
        handle->flags |= DECK_FLAG_WRITTEN;
        at += handle->entrySize;
        ++written;
    }
    return written;
}

void Counter_SetIfAtMostMax(DeckHandle* handle, s32 position) {
    // A position equal to the count is accepted, as it is where the next entry would be added. A
    // larger one leaves the cursor where it was.
    if (handle != nullptr && position <= handle->count) {
        handle->cursor = static_cast<s16>(position);
    }
}

s32 Deck_CloseAndFlush(DeckHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    // Cartridge decks give 0 even after writes, since their entries were already changed in place
    // in the loaded save.
    const bool commit = !DeckIsCartridge(handle->deckType) && (handle->flags & DECK_FLAG_WRITTEN) != 0;
    if (commit) {
        Save_CommitTypedRecord(handle->deckType, handle->index);
    }
    Util_Free(handle);
    return commit ? 1 : 0;
}

// The alternative to Deck_CloseAndFlush, calling Save_InvalidateTypedRecord where that one
// commits. Both free the handle, so only one of them may be called on it.
s32 Deck_CloseAndFlushBox(DeckHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    const bool pending = !DeckIsCartridge(handle->deckType) && (handle->flags & DECK_FLAG_WRITTEN) != 0;
    if (pending) {
        Save_InvalidateTypedRecord(handle->deckType, handle->index);
    }
    Util_Free(handle);
    return pending ? 1 : 0;
}

} // extern "C"
