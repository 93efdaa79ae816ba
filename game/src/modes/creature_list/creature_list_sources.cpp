/*
 * Builds and keeps the data behind the creature list: three sources (party, cartridge boxes,
 * console boxes), each a table of boxes whose lists point at entries in fixed arrays of the
 * screen. Sources are laid out first, then the boxes are read, then the checked ones are flattened
 * into rows that share the same entries. A move passes a pointer between two boxes and marks both
 * changed, and saving writes only marked boxes and dirty item decks, one side at a time. The
 * console item deck takes part only when its trainer matches the cartridge's.
 */
#include "game/modes/creature_list/creature_list.h"

#include "game/handheld/link/decks.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/services/link_calls.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace LabPCSources {

constexpr s32 kConsolePort = 0;
constexpr s32 kSpeciesLast = 151;
constexpr s32 kHeldLevel = 3;
constexpr s32 kConsoleItemBoxes = 4;
// Keeps the low 16 bits of the cartridge's trainer id for the match: 0x12345 would be compared as
// 0x2345.
constexpr s32 kTrainerIdMask = 0xFFFF;
// The party's word, "carried on hand", in EUC-JP.
constexpr char kPartyLabel[] = "\xA4\xC6\xA4\xE2\xA4\xC1";
// Our own two-character abbreviations of the handheld and the console, used when the game's are missing.
constexpr char kTobikAbbrev[] = "\xA3\xD4\xA3\xC2";
constexpr char kCartAbbrev[] = "\xA3\xD1\xA3\xDA";
constexpr char kLocationFormat[] = "%s\xA1\xA1%s";

// A kind not listed here counts as console in WriteBox and SideOfKind, which decides how its deck
// is closed and with which half it is saved.
bool IsCartridgeKind(s32 kind) {
    return kind == DECK_TOBIK_PARTY || kind == DECK_TOBIK_BOX || kind == DECK_TOBIK_PC_ITEMS || kind == DECK_TOBIK_BAG;
}

// Port_Text_NoteFormatted takes a va_list, so this wraps the variable arguments. They must be the
// same format and values as in the snprintf that filled dst.
void NoteLocationFormatted(const char* dst, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Port_Text_NoteFormatted(dst, fmt, args);
    va_end(args);
}

// Reads one box a creature at a time, never past the box's slots: a damaged save whose deck claims more must not
// write past the box. A deck that cannot be opened reads as empty and takes no creature, so that the save never
// rewrites storage it could not read.
void LoadBox(LabPCBox* box) {
    const LabPCSource* source = box->source;
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    box->entries.count = 0;
    if (source->port < 0) {
        box->available = 0;
        return;
    }
    DeckHandle* deck = linkCalls.deckOpen(source->deckKind, source->port, box->index, DECK_MODE_READ);
    if (deck == nullptr) {
        SPDLOG_ERROR("creature list: box {} of deck {:#x} on port {} could not be opened; it reads as empty and "
                     "takes no creature",
                     box->index, source->deckKind, source->port);
        box->available = 0;
        return;
    }
    s32 n = 0;
    while (n < source->slotCapacity) {
        // Fills the entry that the slot pointer already names, so LabPCList_InitSourceBoxes must
        // have run. LabPCList_MoveCrinTo later finds its way back through box and slot.
        auto* entry = static_cast<LabPCEntry*>(box->entries.items[n]);
        if (linkCalls.deckReadEntries(&entry->crin, 1, deck) != 1) {
            break;
        }
        entry->box = box;
        entry->slot = n;
        n++;
    }
    // A full box is probed with one more read into a spare: with a capacity of 6, a seventh
    // creature would be logged but not stored.
    if (n == source->slotCapacity) {
        BattleCrin spare{};
        if (linkCalls.deckReadEntries(&spare, 1, deck) == 1) {
            SPDLOG_WARN("creature list: box {} of deck {:#x} on port {} claims more than {} creatures; the rest are "
                        "not read",
                        box->index, source->deckKind, source->port, source->slotCapacity);
        }
    }
    box->entries.count = n;
    linkCalls.deckCloseAndFlush(deck);
}

// 1 when written. Console boxes are written pending: the commit comes after the cartridge half succeeded.
s32 WriteBox(const LabPCBox* box) {
    const LabPCSource* source = box->source;
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    DeckHandle* deck = linkCalls.deckOpen(source->deckKind, source->port, box->index, DECK_MODE_REWRITE);
    if (deck == nullptr) {
        SPDLOG_ERROR("creature list: box {} of deck {:#x} on port {} could not be opened for writing", box->index,
                     source->deckKind, source->port);
        return 0;
    }
    const bool cartridge = IsCartridgeKind(source->deckKind);
    s32 ok = 1;
    // A failed creature does not stop the loop, and the deck is still closed below. A box emptied
    // by a move writes nothing here but is still opened for rewriting and closed.
    for (s32 i = 0; i < box->entries.count; i++) {
        const auto* entry = static_cast<const LabPCEntry*>(box->entries.items[i]);
        if (linkCalls.deckWriteEntries(&entry->crin, 1, deck) != 1) {
            ok = 0;
        }
        const s32 species = entry->crin.species.id;
        // Only species 1 to 151 reach the seen and owned bits: 0 or 152 would go to the deck
        // without being marked.
        if (cartridge && species >= 1 && species <= kSpeciesLast) {
            linkCalls.tobikSetSeenOwnedBits(source->port, species, kHeldLevel);
        }
    }
    // The two closes are not interchangeable: a console box has to stay pending until
    // SaveConsoleSide commits it.
    if (cartridge) {
        linkCalls.deckCloseAndFlush(deck);
    } else {
        linkCalls.deckCloseAndFlushBox(deck);
    }
    if (ok == 0) {
        SPDLOG_ERROR("creature list: box {} of deck {:#x} on port {} took fewer creatures than it holds", box->index,
                     source->deckKind, source->port);
    }
    return ok;
}

// Answers with both bits of a side, so a caller's mask chooses a side, not boxes or items within
// it. The changed and dirty marks do the rest.
s32 SideOfKind(s32 kind) {
    return IsCartridgeKind(kind) ? LAB_PC_SAVE_TOBIK_BOXES | LAB_PC_SAVE_TOBIK_ITEMS
                                 : LAB_PC_SAVE_CART_BOXES | LAB_PC_SAVE_CART_ITEMS;
}

// The number of rows a console item box holds (0 when it cannot be read).
s32 CountConsoleItemBox(s32 index) {
    u8 rows[LAB_PC_CART_ITEM_ROWS * 2];
    ByteMatrix table;
    TableView_Initialize(&table, rows, 2, LAB_PC_CART_ITEM_ROWS, 0);
    LabItem_ReadDeckEntries(DECK_CONSOLE_ITEMS, kConsolePort, index, &table);
    return table.count;
}

// Console texts are equal when their bytes up to the terminator are.
bool SameTrainerName(const u8* a, const char* b) {
    for (s32 i = 0; i < LAB_ITEM_TRAINER_NAME_BYTES; i++) {
        // The cast matters where char is signed: the byte 0xA4 would read as -92 and differ from
        // the 164 in a.
        if (a[i] != static_cast<u8>(b[i])) {
            return false;
        }
        if (a[i] == 0) {
            return true;
        }
    }
    return true;
}

// The console item box of the cartridge's trainer: present, not empty, the same id and the same name. -1 for none.
s32 MatchConsoleItemBox() {
    const TobikSaveSummary* summary = LabPCList_GetPortSummary();
    if (summary == nullptr) {
        return -1;
    }
    LabItemSaveSlot slots[kConsoleItemBoxes];
    LabItem_LoadGameBrelBoxSlots(slots);
    for (s32 i = 0; i < kConsoleItemBoxes; i++) {
        // The first box to pass wins. Id and name are compared before the box is read, and a
        // matching box with no rows is passed over so that a later one can still be found.
        if (slots[i].present == 0 || slots[i].trainerId != (summary->trainerId & kTrainerIdMask) ||
            !SameTrainerName(slots[i].trainerName, summary->name)) {
            continue;
        }
        if (CountConsoleItemBox(i) > 0) {
            return i;
        }
    }
    return -1;
}

} // namespace LabPCSources

extern "C" {

// Null for an index out of range. Rows lie rowSize bytes apart, so the cast holds only for a table
// initialised with LabPCSource rows.
LabPCSource* LabPCList_GetSource(const ByteMatrix* sourceMatrix, s32 i) {
    if (i < 0 || i >= sourceMatrix->count) {
        return nullptr;
    }
    return reinterpret_cast<LabPCSource*>(sourceMatrix->rows + static_cast<size_t>(i) * sourceMatrix->rowSize);
}

// Accepts a null source, so that the answer of LabPCList_GetSource can be passed straight in, as
// LabPCList_MoveCrinTo does.
LabPCBox* LabPCList_GetBox(const LabPCSource* source, s32 i) {
    if (source == nullptr || i < 0 || i >= source->boxes.count) {
        return nullptr;
    }
    return reinterpret_cast<LabPCBox*>(source->boxes.rows + static_cast<size_t>(i) * source->boxes.rowSize);
}

// Cuts two flat arrays into equal runs, one per box: with a capacity of 20, slot 3 of box 2 is
// entry 43. The source needs its kind and box table set beforehand. After a move a list holds an
// entry from another box's run, so the pointers must be laid out again before boxes are reloaded.
void LabPCList_InitSourceBoxes(LabPCSource* source, void** slotPointers, LabPCEntry* entryBuffer, s32 slotCapacity) {
    for (s32 i = 0; i < source->boxes.count; i++) {
        LabPCBox* box = LabPCList_GetBox(source, i);
        box->source = source;
        box->index = i;
        box->available = 1;
        // Only the party starts checked, so rows flattened right after set-up hold just the
        // party's creatures.
        box->checked = source->deckKind == DECK_TOBIK_PARTY ? 1 : 0;
        box->changed = 0;
        void** slots = slotPointers + static_cast<size_t>(i) * slotCapacity;
        for (s32 j = 0; j < slotCapacity; j++) {
            LabPCEntry* entry = &entryBuffer[i * slotCapacity + j];
            *entry = LabPCEntry{};
            slots[j] = entry;
        }
        PointerList_Initialize(&box->entries, slots, slotCapacity, 0);
    }
}

void LabPCList_InitSources(LabPCListScreen* screen) {
    const s32 port = LabPCList_GetPort();
    struct Layout {
        s32 kind;
        s32 port;
        LabPCBox* boxes;
        s32 boxCount;
        void** slots;
        LabPCEntry* entries;
        s32 capacity;
    };
    // The position in this table becomes the source's order and its place in sourceNames.
    // LabPCList_FormatLocationName compares it with the LAB_PC_SOURCE constants, so the rows must
    // keep their order.
    const Layout layouts[LAB_PC_SOURCES] = {
        {DECK_TOBIK_PARTY, port, screen->partyBox, 1, screen->partySlots, screen->partyEntries, LAB_PC_PARTY_SLOTS},
        {DECK_TOBIK_BOX, port, screen->tobikBoxes, LAB_PC_TOBIK_BOXES, screen->tobikSlots, screen->tobikEntries,
         LAB_PC_BOX_SLOTS},
        {DECK_CONSOLE_BOX, LabPCSources::kConsolePort, screen->cartBoxes, LAB_PC_CART_BOXES, screen->cartSlots,
         screen->cartEntries, LAB_PC_BOX_SLOTS},
    };
    for (s32 i = 0; i < LAB_PC_SOURCES; i++) {
        LabPCSource& source = screen->sources[i];
        const Layout& layout = layouts[i];
        source.name = gLabPCListTexts.sourceNames[i];
        source.deckKind = layout.kind;
        source.port = layout.port;
        source.order = i;
        source.slotCapacity = layout.capacity;
        TableView_Initialize(&source.boxes, layout.boxes, sizeof(LabPCBox), layout.boxCount, layout.boxCount);
        LabPCList_InitSourceBoxes(&source, layout.slots, layout.entries, layout.capacity);
    }
    TableView_Initialize(&screen->sourceMatrix, screen->sources, sizeof(LabPCSource), LAB_PC_SOURCES, LAB_PC_SOURCES);
}

void LabPCList_LoadAllBoxes(ByteMatrix* sourceMatrix) {
    for (s32 s = 0; s < sourceMatrix->count; s++) {
        LabPCSource* source = LabPCList_GetSource(sourceMatrix, s);
        for (s32 b = 0; b < source->boxes.count; b++) {
            LabPCSources::LoadBox(LabPCList_GetBox(source, b));
        }
    }
}

// Rows come out by source, box and slot. They hold the boxes' own pointers, not copies, so a
// change to a creature shows in both. Entries beyond the capacity of rows are left out.
void LabPCList_FlattenEntries(PointerList* rows, const ByteMatrix* sourceMatrix) {
    s32 n = 0;
    for (s32 s = 0; s < sourceMatrix->count; s++) {
        const LabPCSource* source = LabPCList_GetSource(sourceMatrix, s);
        for (s32 b = 0; b < source->boxes.count; b++) {
            const LabPCBox* box = LabPCList_GetBox(source, b);
            if (box->checked == 0) {
                continue;
            }
            for (s32 i = 0; i < box->entries.count && n < rows->capacity; i++) {
                rows->items[n++] = box->entries.items[i];
            }
        }
    }
    rows->count = n;
}

// Goes on to the other changed boxes after one fails, and returns 0 if any did.
s32 LabPCList_SaveDirtyBoxes(ByteMatrix* sourceMatrix, s32 sides) {
    s32 ok = 1;
    for (s32 s = 0; s < sourceMatrix->count; s++) {
        const LabPCSource* source = LabPCList_GetSource(sourceMatrix, s);
        if ((LabPCSources::SideOfKind(source->deckKind) & sides) == 0) {
            continue;
        }
        for (s32 b = 0; b < source->boxes.count; b++) {
            const LabPCBox* box = LabPCList_GetBox(source, b);
            if (box->changed != 0 && LabPCSources::WriteBox(box) == 0) {
                ok = 0;
            }
        }
    }
    return ok;
}

void LabPCList_InitDeckCategories(LabItemDeck* decks, u8* bagBuffer, u8* pcBuffer, u8* cartBuffer) {
    const s32 port = LabPCList_GetPort();
    // 0xFF is the mark for no cartridge that reading and writing test. The bag and PC decks stay
    // present then, but read as having no rows.
    const u8 cartridgePort = static_cast<u8>(port < 0 ? 0xFF : port);
    decks[LAB_PC_DECK_BAG] = LabItemDeck{DECK_TOBIK_BAG, cartridgePort, 0, 1, 0, {}};
    TableView_Initialize(&decks[LAB_PC_DECK_BAG].items, bagBuffer, 2, LAB_PC_BAG_ROWS, 0);
    decks[LAB_PC_DECK_PC] = LabItemDeck{DECK_TOBIK_PC_ITEMS, cartridgePort, 0, 1, 0, {}};
    TableView_Initialize(&decks[LAB_PC_DECK_PC].items, pcBuffer, 2, LAB_PC_PC_ITEM_ROWS, 0);
    // Needs the port summary to be read already. With no match the console deck gets index 0 but
    // present 0, and the tests on present keep box 0 from being read or written.
    const s32 match = LabPCSources::MatchConsoleItemBox();
    decks[LAB_PC_DECK_CART] = LabItemDeck{DECK_CONSOLE_ITEMS,
                                          LabPCSources::kConsolePort,
                                          static_cast<u8>(match < 0 ? 0 : match),
                                          match < 0 ? 0 : 1,
                                          0,
                                          {}};
    TableView_Initialize(&decks[LAB_PC_DECK_CART].items, cartBuffer, 2, LAB_PC_CART_ITEM_ROWS, 0);
}

void LabPCList_ReadDeckCategory(LabItemDeck* deck) {
    deck->dirty = 0;
    deck->items.count = 0;
    if (deck->deckKind != DECK_CONSOLE_ITEMS && deck->port == 0xFF) {
        return; // no cartridge: nothing to read
    }
    LabItem_ReadDeckEntries(deck->deckKind, deck->port, deck->index, &deck->items);
}

s32 LabPCList_WriteDeckCategory(LabItemDeck* deck) {
    if (deck->deckKind != DECK_CONSOLE_ITEMS && deck->port == 0xFF) {
        SPDLOG_ERROR("creature list: item deck {:#x} has no cartridge to be written to", deck->deckKind);
        return 0;
    }
    if (LabItem_WriteDeckBack(deck->deckKind, deck->port, deck->index, &deck->items, nullptr, nullptr, -1) == 0) {
        return 0;
    }
    // Cleared only after a successful write, so a deck that failed stays dirty.
    deck->dirty = 0;
    return 1;
}

void LabPCList_LoadItemDecks(LabPCListScreen* screen) {
    LabPCList_InitDeckCategories(screen->itemDecks, screen->bagItems, screen->pcItems, screen->cartItems);
    for (LabItemDeck& deck : screen->itemDecks) {
        if (deck.present != 0) {
            LabPCList_ReadDeckCategory(&deck);
        }
    }
}

s32 LabPCList_SaveDirtyItemDecks(LabPCListScreen* screen, s32 sides) {
    s32 ok = 1;
    for (LabItemDeck& deck : screen->itemDecks) {
        // The write stands last in the condition, so it runs only for a present, dirty deck on a
        // chosen side.
        if (deck.present != 0 && deck.dirty != 0 && (LabPCSources::SideOfKind(deck.deckKind) & sides) != 0 &&
            LabPCList_WriteDeckCategory(&deck) == 0) {
            ok = 0;
        }
    }
    return ok;
}

// Makes each slot equal its place in the list again: with slot 1 of four removed, the rest hold 0,
// 2, 3 and become 0, 1, 2. A stale slot would make the next move take out the wrong creature.
void LabPCList_ReindexBoxSlots(LabPCBox* box) {
    for (s32 i = 0; i < box->entries.count; i++) {
        static_cast<LabPCEntry*>(box->entries.items[i])->slot = i;
    }
}

// Cuts the label to LAB_PC_LABEL_BYTES, terminator included. For an unknown kind the buffer is
// left as it was.
void LabPCList_FormatLocationName(char* buffer, s32 kind, s32 box) {
    using namespace LabPCSources;
    if (kind == LAB_PC_SOURCE_PARTY) {
        std::snprintf(buffer, LAB_PC_LABEL_BYTES, "%s", kPartyLabel);
        Port_Text_NoteCopy(buffer, kPartyLabel);
        return;
    }
    if (kind != LAB_PC_SOURCE_TOBIK && kind != LAB_PC_SOURCE_CART) {
        return;
    }
    const char* abbrev = kind == LAB_PC_SOURCE_TOBIK ? gLabPCListTexts.tobikAbbrev : gLabPCListTexts.cartAbbrev;
    if (abbrev == nullptr) {
        abbrev = kind == LAB_PC_SOURCE_TOBIK ? kTobikAbbrev : kCartAbbrev;
    }
    // The fullwidth digit of the box number, 1 to 9.
    const s32 digit = box < 0 ? 1 : (box > 8 ? 9 : box + 1);
    // Box 0 gives digit 1 and so the bytes A3 B1; box 8 gives A3 B9, as does any higher index.
    const char number[3] = {static_cast<char>(0xA3), static_cast<char>(0xB0 + digit), 0};
    std::snprintf(buffer, LAB_PC_LABEL_BYTES, kLocationFormat, abbrev, number);
    NoteLocationFormatted(buffer, kLocationFormat, abbrev, number);
}

// Hands the creature's pointer to the end of another box's list; the entry itself stays where it
// is in memory. A missing, identical or full target is logged, and the result and both boxes are
// left alone.
void LabPCList_MoveCrinTo(LabPCListScreen* screen, LabPCEntry* entry, s32 sourceIndex, s32 boxIndex,
                          LabItemResult* result) {
    LabPCBox* from = entry->box;
    LabPCBox* to = LabPCList_GetBox(LabPCList_GetSource(&screen->sourceMatrix, sourceIndex), boxIndex);
    if (to == nullptr || to == from || to->entries.count >= to->entries.capacity) {
        SPDLOG_ERROR("creature list: no room in box {} of source {} for the creature; it stays", boxIndex, sourceIndex);
        return;
    }
    result->title = gLabPCListTexts.moveTitle;
    result->kind = 1;
    LabPCList_FormatLocationName(screen->locationLabels[0], from->source->order, from->index);
    LabPCList_FormatLocationName(screen->locationLabels[1], sourceIndex, boxIndex);
    // These point into the screen's own label buffers, so the next move overwrites the texts.
    result->left.text = screen->locationLabels[0];
    result->right.text = screen->locationLabels[1];

    // Needs the old slot, so it comes before the entry is given its new place.
    PointerList_Remove(&from->entries, entry->slot);
    LabPCList_ReindexBoxSlots(from);
    entry->box = to;
    // Taken before the insert raises the count: in a box of 5 creatures the newcomer gets slot 5.
    entry->slot = to->entries.count;
    PointerList_Insert(&to->entries, entry, to->entries.count);
    // Both boxes must be rewritten. A move between cartridge and console thus marks both sides,
    // which LabPCList_SaveChanges then saves in order.
    from->changed = 1;
    to->changed = 1;
    screen->hasChanges = 1;
}

} // extern "C"
