/*
 * Finds out which game each port's cartridge holds and brings its save into pool buffers, keeping
 * flags, load state, checksum and player identity per port in gTobikSavePorts.
 * TobikSave_ScanAllPorts comes first: it empties the records, identifies the cartridges and opens
 * the main data of the recognised ones. TobikSave_LoadPort later adds the box data, which can only
 * be opened once the main data is there. The pool may take a buffer back through the release
 * callbacks, so code tests the loaded flags before using a pointer and reopens the data when
 * needed. A reopened save has to carry the checksum remembered from before, unless the reload flag
 * is set.
 */
#include "game/handheld/link/tobik_save_port.h"

#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_internal.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include <algorithm>
#include <cstring>

TobikSavePortsState gTobikSavePorts;
// Stands below gTobikSavePorts because objects in one source file are initialised in order, so the
// state exists by the time it is registered.
[[maybe_unused]] const bool kTobikSavePortsRegistered =
    Lumo::StateRecords::Register("cartridge saves", gTobikSavePorts);

namespace TSL = TobikSaveLayout;

namespace {

// The twelve map numbers fill bytes 716 to 727 of the index table; the swap watcher's state bytes
// begin right after them at 728.
constexpr s32 kSaveCenterMapsAt = 716;
constexpr s32 kSaveCenterMaps = 12;
constexpr u32 kSaveMainTag = 0x44415430; // "DAT0" + port
constexpr u32 kSaveBoxTag = 0x424F5830;  // "BOX0" + port
constexpr u32 kSaveBoxRam = 0x4000;

// The pool reclaimed a port's main data: forget it.
s32 TobikSaveReleaseMain(void* /*data*/, u32 arg) {
    // The subtraction is unsigned, so a tag below the base wraps to a huge number and fails the
    // range test. For example 0x44415432 gives port 2.
    const u32 port = arg - kSaveMainTag;
    if (port < TSL::kPorts) {
        gTobikSavePorts.D_800AD210[port].mainData = nullptr;
        // The flag has to go together with the pointer: TobikSave_OpenMainData returns 1 at once
        // while it is set and would report a buffer that is gone.
        gTobikSavePorts.D_800AD210[port].flags &= static_cast<u16>(~(TOBIK_SAVE_FLAG_MAIN | 0x0008));
    }
    return 0;
}

// The pool reclaimed a port's box data: forget it.
s32 TobikSaveReleaseBoxes(void* /*data*/, u32 arg) {
    // Same unsigned range trick as for the main data, with the box tag as base.
    const u32 port = arg - kSaveBoxTag;
    if (port < TSL::kPorts) {
        gTobikSavePorts.D_800AD210[port].boxData = nullptr;
        gTobikSavePorts.D_800AD210[port].flags &= static_cast<u16>(~(TOBIK_SAVE_FLAG_BOXES | 0x0010));
    }
    return 0;
}

// Also works on a port without a box buffer, where it just clears the flags.
void TobikSaveFreeBoxes(TobikSavePort& save) {
    if (save.boxData != nullptr) {
        MainPool_TryFree(save.boxData);
    }
    save.boxData = nullptr;
    save.flags &= static_cast<u16>(~(TOBIK_SAVE_FLAG_BOXES | 0x0010));
}

// Never set up: eight empty boxes, as the handheld game reads them.
void TobikSaveEmptyBoxes(u8* boxData) {
    // Filling with 0xFF first puts the end marker at the head of every species list; the loop then
    // zeroes the count byte in front of each list. Box 5, for instance, starts at 5536 + 1382 =
    // 6918.
    std::memset(boxData, TSL::kListEnd, TOBIK_BOX_DATA_SIZE);
    for (s32 box = 0; box < TOBIK_BOXES; ++box) {
        boxData[TSL::BoxDataOffset(box)] = 0;
    }
}

// The caller must have the main data loaded, since the pointer is used unchecked. All six name
// bytes are copied, terminator included.
void TobikSaveAdoptIdentity(TobikSavePort& save) {
    save.identity.playerId = TobikData_ReadU16BE(save.mainData + TSL::kPlayerIdAt);
    std::memcpy(save.identity.playerName, save.mainData + TSL::kNameAt, sizeof save.identity.playerName);
}

bool TobikSaveAtCenter(const u8* mainData) {
    const u8 map = mainData[TSL::kMapAt];
    for (s32 i = 0; i < kSaveCenterMaps; ++i) {
        if (D_8006B8C4[kSaveCenterMapsAt + i] == map) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

s32 TobikCart_IdentifyGame(s32 port) {
    // Reading 0x40 bytes from 0x120 puts the title, at ROM 0x134, at offset 0x14 of the buffer.
    u8 header[0x40];
    if (Dovel_ReadRom(port, header, 0x120, sizeof header) != 0) {
        return VORPLIN_ROM_NONE;
    }
    char* title = reinterpret_cast<char*>(header + 0x14);
    // Cuts the 16-byte title into two C strings: byte 7 separates the first word from the second,
    // which starts at byte 8, and byte 16 ends the second even when it fills its whole field.
    title[7] = 0;
    title[16] = 0;
    if (std::strcmp(title, "VORPLIN") != 0) {
        return VORPLIN_ROM_NONE;
    }
    const char* word = title + 8;
    if (std::strcmp(word, "UZO") == 0) {
        return VORPLIN_ROM_UZO;
    }
    if (std::strcmp(word, "PALIM") == 0) {
        return VORPLIN_ROM_PALIM;
    }
    if (std::strcmp(word, "KWEV") == 0) {
        return VORPLIN_ROM_KWEV;
    }
    return std::strcmp(word, "CIRVAN") == 0 ? VORPLIN_ROM_CIRVAN : VORPLIN_ROM_NONE;
}

// Fills the buffer that TobikSave_OpenMainData has allocated and returns 1 only for a valid save
// that is also the expected one. The port is not range-checked here.
s32 TobikSave_ReadMainData(s32 port) {
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    if (save.mainData == nullptr ||
        Dovel_MbcRead(port, save.mainData, TOBIK_MAIN_DATA_START, TOBIK_MAIN_DATA_SIZE) != 0 ||
        !Port::TobikLayout::JapaneseMainValid(save.mainData + TSL::kNameAt)) {
        return 0;
    }
    const u8 checksum = save.mainData[TSL::kChecksumAt];
    // With the reload flag set, whatever checksum the cartridge has becomes the remembered one.
    // The flag is dropped only after a valid read, so a failed attempt leaves it for the next.
    if (save.flags & TOBIK_SAVE_FLAG_RELOAD) {
        save.checksum = checksum;
        save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_RELOAD);
        return 1;
    }
    // Without the flag a different checksum means the save is not the one read before, and it is
    // refused although it is valid in itself.
    return checksum == save.checksum ? 1 : 0;
}

// Does nothing when the data is already loaded. Otherwise it allocates, probes, reads and checks
// the cartridge again, and on failure puts the port back to unloaded.
s32 TobikSave_OpenMainData(s32 port) {
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    if (save.flags & TOBIK_SAVE_FLAG_MAIN) {
        return 1;
    }
    save.mainData = static_cast<u8*>(MainPool_AllocWithFunc(
        TOBIK_MAIN_DATA_SIZE, MAIN_POOL_SIDE_LEFT, static_cast<s32>(kSaveMainTag + port), TobikSaveReleaseMain));
    if (save.mainData == nullptr) {
        return 0;
    }
    // The centre flag belongs to the old data; it is set again below only if the newly read map
    // number is in the list.
    save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_CENTER);
    save.flags |= TOBIK_SAVE_FLAG_MAIN;
    u8 wasOn = 0;
    if (!TobikPlayer_ProbeBrel(port, &wasOn, save.brelId)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    const s32 read = TobikSave_ReadMainData(port);
    // Asks again after the read, with the value the probe stored, so a cartridge lost during the
    // transfer is noticed before the result is used.
    if (!TobikPlayer_IsBrelInserted(port, wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    // Undoing pointer and flag together lets a later call start over with a new allocation.
    if (!read) {
        MainPool_TryFree(save.mainData);
        save.mainData = nullptr;
        save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_MAIN);
        return 0;
    }
    if (TobikSaveAtCenter(save.mainData)) {
        save.flags |= TOBIK_SAVE_FLAG_CENTER;
    }
    return 1;
}

// Bank 0 is RAM 0x4000 into the start of the buffer, bank 1 is RAM 0x6000 into offset 5536.
s32 TobikSave_ReadBoxBank(s32 port, s32 bank) {
    if (!TSL::BoxesLoaded(port) || bank < 0 || bank > 1) {
        return 0;
    }
    return Dovel_MbcRead(port, gTobikSavePorts.D_800AD210[port].boxData + TOBIK_BOX_BANK_SIZE * bank,
                         kSaveBoxRam + 0x2000 * static_cast<u32>(bank), TOBIK_BOX_BANK_SIZE) == 0
               ? 1
               : 0;
}

// Needs the main data first, because the bit that tells whether the boxes were ever set up lies in
// it.
s32 TobikSave_OpenBoxData(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return 0;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    if (save.flags & TOBIK_SAVE_FLAG_BOXES) {
        return 1;
    }
    save.boxData = static_cast<u8*>(MainPool_AllocWithFunc(
        TOBIK_BOX_DATA_SIZE, MAIN_POOL_SIDE_LEFT, static_cast<s32>(kSaveBoxTag + port), TobikSaveReleaseBoxes));
    if (save.boxData == nullptr) {
        return 0;
    }
    // Must be set before the reads below: TobikSave_ReadBoxBank refuses a port whose boxes do not
    // count as loaded.
    save.flags |= TOBIK_SAVE_FLAG_BOXES;
    // Boxes never set up are made empty in memory and the cartridge's banks are not read at all.
    if (!TSL::BoxesSetUp(save.mainData)) {
        TobikSaveEmptyBoxes(save.boxData);
        return 1;
    }
    u8 wasOn = 0;
    if (!TobikPlayer_ProbeBrel(port, &wasOn, save.brelId)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    const bool read = TobikSave_ReadBoxBank(port, 0) && TobikSave_ReadBoxBank(port, 1);
    if (!TobikPlayer_IsBrelInserted(port, wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    if (!read) {
        TobikSaveFreeBoxes(save);
        return 0;
    }
    return 1;
}

s32 TobikSave_LoadPort(s32 port) {
    if (!TSL::ValidPort(port)) {
        return 0;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    u8 wasOn = 0;
    if (!TobikPlayer_ProbeBrel(port, &wasOn, save.brelId)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    // The main data is opened only for a port with a recognised game whose save was readable at
    // the last scan or reload.
    if ((gTobikSavePorts.D_800AD330 & (1 << port)) != 0 && save.saveState == TOBIK_SAVE_LOADED &&
        !TobikSave_OpenMainData(port)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    TobikSave_OpenBoxData(port);
    if (!TobikPlayer_IsBrelInserted(port, wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    // The result of TobikSave_OpenBoxData was ignored above; a failure there shows up here as a
    // missing flag or pointer.
    if (!TSL::MainLoaded(port) || !TSL::BoxesLoaded(port)) {
        return 0;
    }
    TobikSave_RebuildHeldSpecies(port);
    return 1;
}

void TobikSave_RefreshPlayerIdentity(s32 port) {
    if (TSL::MainLoaded(port)) {
        TobikSaveAdoptIdentity(gTobikSavePorts.D_800AD210[port]);
    }
}

// The reload flag lets the next read accept a checksum other than the remembered one. The save
// state then follows the outcome.
void TobikSave_ForceReloadPort(s32 port) {
    if (!TSL::ValidPort(port) || (gTobikSavePorts.D_800AD330 & (1 << port)) == 0) {
        return;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    save.flags |= TOBIK_SAVE_FLAG_RELOAD;
    if (TobikSave_OpenMainData(port)) {
        TobikSaveAdoptIdentity(save);
        save.saveState = TOBIK_SAVE_LOADED;
    } else {
        save.saveState = TOBIK_SAVE_UNREADABLE;
    }
}

s32 TobikSave_CheckSavedAtVorplinCenter(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return 0;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    save.flags = static_cast<u16>(TobikSaveAtCenter(save.mainData) ? save.flags | TOBIK_SAVE_FLAG_CENTER
                                                                   : save.flags & ~TOBIK_SAVE_FLAG_CENTER);
    return (save.flags & TOBIK_SAVE_FLAG_CENTER) != 0 ? 1 : 0;
}

s32 TobikSave_ScanAllPorts(void) {
    const s32 masks = TobikPlayer_ScanBrels();
    gTobikSavePorts.D_800AD330 = 0;
    for (s32 port = 0; port < TSL::kPorts; ++port) {
        TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
        // Both buffers are freed before the record is overwritten, since it holds the only
        // pointers to them used here.
        if (save.mainData != nullptr) {
            MainPool_TryFree(save.mainData);
        }
        TobikSaveFreeBoxes(save);
        save = TobikSavePort{};
        // The remembered checksum has just been zeroed, so the first read must adopt the
        // cartridge's own instead of comparing.
        save.flags = TOBIK_SAVE_FLAG_RELOAD;
        save.saveState = TOBIK_SAVE_NO_CARTRIDGE;
        save.identity.playerName[0] = TOBIK_NAME_TERM;
        // The upper half of the scan result has one bit per port to go on with: 0x00050000 means
        // ports 0 and 2.
        if ((masks >> 16 & (1 << port)) == 0) {
            continue;
        }
        save.saveState = TOBIK_SAVE_UNKNOWN_GAME;
        save.gameType = static_cast<u8>(TobikCart_IdentifyGame(port));
        if (save.gameType != VORPLIN_ROM_NONE) {
            // The port counts as present as soon as its game is recognised, even if the save then
            // turns out unreadable; TobikSave_ForceReloadPort relies on this to try such a port
            // again.
            gTobikSavePorts.D_800AD330 |= 1 << port;
            if (!Dovel_DetectRam(port, save.brelId)) {
                BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
            }
            if (TobikSave_OpenMainData(port)) {
                TobikSaveAdoptIdentity(save);
                save.saveState = TOBIK_SAVE_LOADED;
            } else {
                save.saveState = TOBIK_SAVE_UNREADABLE;
            }
        }
        TobikPlayer_IsBrelInserted(port, 0);
    }
    if ((masks & 0xFFFF) != 0) {
        TobikPlayer_SetPollMask(gTobikSavePorts.D_800AD330);
    }
    return gTobikSavePorts.D_800AD330;
}

u8 TobikSave_GetSaveState(s32 port) {
    return TSL::ValidPort(port) ? gTobikSavePorts.D_800AD210[port].saveState : static_cast<u8>(TOBIK_SAVE_NO_CARTRIDGE);
}

s32 TobikSave_GetPortGame(s32 port) {
    return TSL::ValidPort(port) ? gTobikSavePorts.D_800AD210[port].gameType : static_cast<s32>(VORPLIN_ROM_NONE);
}

s32 TobikSave_GetPresentPortMask(void) {
    return gTobikSavePorts.D_800AD330;
}

s32 TobikSave_GetPortAvailability(s32 port) {
    if (!TSL::ValidPort(port) || (gBrelAccess.D_800AB1F0[4] & (1 << port)) == 0) {
        return TOBIK_PORT_NO_ACCESSORY;
    }
    return (gBrelAccess.D_800AB1F0[5] & (1 << port)) != 0 ? TOBIK_PORT_WORKING : TOBIK_PORT_NO_CARTRIDGE;
}

// Ids are 16 bits wide, 0 to 65535, so -1 cannot be mistaken for one.
s32 TobikSave_GetTrainerId(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return -1;
    }
    return TobikData_ReadU16BE(gTobikSavePorts.D_800AD210[port].mainData + TSL::kPlayerIdAt);
}

// The pool's release callback leaves the save state at loaded, which is how this can bring
// reclaimed main data back in.
s32 TobikSave_EnsureMainDataLoaded(s32 port) {
    if (!TSL::ValidPort(port) || (gTobikSavePorts.D_800AD330 & (1 << port)) == 0 ||
        gTobikSavePorts.D_800AD210[port].saveState != TOBIK_SAVE_LOADED) {
        return 0;
    }
    return TobikSave_OpenMainData(port);
}

} // extern "C"

void TobikSavePorts::Reset() {
    gTobikSavePorts = {};
    Lumo::StateRecords::Reset(TSL::gSaveReadBack);
    // These bytes live in the shared index table, outside gTobikSavePorts, so the assignment above
    // does not reach them.
    std::fill_n(D_8006B8C4 + TSL::kCartWatchStateAt, TSL::kPorts, u8{0});
}
