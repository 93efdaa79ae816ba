#ifndef GAME_HANDHELD_LINK_TOBIK_SAVE_INTERNAL_H
#define GAME_HANDHELD_LINK_TOBIK_SAVE_INTERNAL_H

// The Japanese save layout as the cartridge save layer addresses it, shared by its loading, writing, editing and
// deck files. Offsets into the main data are RAM offsets less 0x2580.

#include "game/handheld/link/tobik_save_port.h"

namespace TobikSaveLayout {

constexpr s32 kPorts = 4;
constexpr u32 Main(u32 ram) {
    return ram - TOBIK_MAIN_DATA_START;
}

constexpr u32 kNameAt = Main(0x2598);
constexpr u32 kOwnedAt = Main(0x259E);
constexpr u32 kSeenAt = Main(0x25B1);
constexpr u32 kBagCountAt = Main(0x25C4);
constexpr u32 kRivalAt = Main(0x25F1);
constexpr u32 kPlayerIdAt = Main(0x25FB);
constexpr u32 kMapAt = Main(0x2600);
constexpr u32 kStoredCountAt = Main(0x27DC);
constexpr u32 kCurrentBoxAt = Main(0x2842);
constexpr u32 kCatalonEventsAt = Main(0x29ED);
constexpr u32 kTestFlagAt = Main(0x2A93);
constexpr u32 kPartyAt = Main(0x2ED5);
constexpr u32 kSelectedBoxAt = Main(0x302D);
constexpr u32 kChecksumAt = Main(0x3594);

constexpr u32 kNameBytes = 6;
constexpr u32 kNameCodes = 5;
constexpr u32 kBitmapBytes = 19;
constexpr s32 kSpecies = 151;

// Party block: count, species list (7), records at +8, original-trainer names at +272, nicknames at +308.
constexpr s32 kPartyMax = 6;
constexpr u32 kPartyRecordsAt = 8;
constexpr u32 kPartyOtAt = 272;
constexpr u32 kPartyNickAt = 308;
constexpr u32 kPartyBytes = 344;

// Box block: count, species list (31), records at +32, original-trainer names at +1022, nicknames at +1202.
constexpr s32 kBoxMax = 30;
constexpr u32 kBoxRecordsAt = 32;
constexpr u32 kBoxOtAt = 1022;
constexpr u32 kBoxNickAt = 1202;
constexpr u32 kBoxBytes = 1382;
constexpr s32 kBoxesPerBank = 4;

// Item lists: two bytes per entry after the count.
constexpr s32 kBagMax = 20;
constexpr s32 kStoredMax = 50;

constexpr u8 kListEnd = 0xFF;
constexpr u8 kBoxesSetUp = 0x80;

inline bool ValidPort(s32 port) {
    return port >= 0 && port < kPorts;
}

inline bool MainLoaded(s32 port) {
    return ValidPort(port) && (gTobikSavePorts.D_800AD210[port].flags & TOBIK_SAVE_FLAG_MAIN) != 0 &&
           gTobikSavePorts.D_800AD210[port].mainData != nullptr;
}

inline bool BoxesLoaded(s32 port) {
    return ValidPort(port) && (gTobikSavePorts.D_800AD210[port].flags & TOBIK_SAVE_FLAG_BOXES) != 0 &&
           gTobikSavePorts.D_800AD210[port].boxData != nullptr;
}

// Where box k lives in the box data: the second bank starts 8 bytes past four boxes (its checksums sit between).
constexpr u32 BoxDataOffset(s32 box) {
    return box < kBoxesPerBank ? kBoxBytes * static_cast<u32>(box)
                               : TOBIK_BOX_BANK_SIZE + kBoxBytes * static_cast<u32>(box - kBoxesPerBank);
}

// Counts read from a cartridge are trusted nowhere: a damaged save could send an index past its list.
s32 ClampCount(s32 count, s32 max, const char* what);

// The read-back buffer of the save writes and checks: one box bank and a little more, as the module's scratch
// block holds it. Reset with the cartridge saves.
struct SaveReadBack {
    u8 bytes[5544] = {};

    bool operator==(const SaveReadBack&) const = default;
};
extern SaveReadBack gSaveReadBack;

// The cartridge-swap watcher keeps one state byte per port inside the loaded index table, where the game keeps it;
// 0 means "not watching yet". Cleared with the cartridge saves, so a new session never starts mid-swap.
constexpr s32 kCartWatchStateAt = 728;

// Console text into a 6-byte name field: at most five codes, the rest 0x50.
void PutName(u8* field, const char* text);

// The selected box's number (0-7) and whether the boxes were set up.
s32 SelectedBox(const u8* mainData);
bool BoxesSetUp(const u8* mainData);

} // namespace TobikSaveLayout

#endif
