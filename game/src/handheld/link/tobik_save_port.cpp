#include "game/handheld/link/tobik_save_port.h"

#include "game/handheld/link/brel_access.h"
#include "game/handheld/tobik_standins.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <cstring>

TobikSavePort D_800AD210[4];
s32 D_800AD330;

namespace {

constexpr s32 kSavePorts = 4;
constexpr u32 kSaveNameAt = 0x2598 - TOBIK_MAIN_DATA_START;
constexpr u32 kSaveChecksumAt = 0x3594 - TOBIK_MAIN_DATA_START;
constexpr u32 kSavePlayerIdAt = 0x25FB - TOBIK_MAIN_DATA_START;
constexpr u32 kSaveMapAt = 0x2600 - TOBIK_MAIN_DATA_START;
constexpr s32 kSaveCenterMapsAt = 716;
constexpr s32 kSaveCenterMaps = 12;
constexpr u32 kSaveMainTag = 0x44415430; // "DAT0" + port

// The pool reclaimed a port's main data: forget it.
s32 TobikSaveReleaseMain(void* /*data*/, u32 arg) {
    const u32 port = arg - kSaveMainTag;
    if (port < kSavePorts) {
        D_800AD210[port].mainData = nullptr;
        D_800AD210[port].flags &= static_cast<u16>(~(TOBIK_SAVE_FLAG_MAIN | 0x0008));
    }
    return 0;
}

// The main data is valid: a name terminator among the player's six name bytes and a sum of 0xFF.
bool TobikSaveMainValid(const u8* data) {
    bool named = false;
    for (u32 i = 0; i < 6; ++i) {
        named = named || data[kSaveNameAt + i] == TOBIK_NAME_TERM;
    }
    u32 sum = 0;
    for (u32 i = kSaveNameAt; i <= kSaveChecksumAt; ++i) {
        sum += data[i];
    }
    return named && (sum & 0xFF) == 0xFF;
}

void TobikSaveAdoptIdentity(TobikSavePort& save) {
    save.identity.playerId = TobikData_ReadU16BE(save.mainData + kSavePlayerIdAt);
    std::memcpy(save.identity.playerName, save.mainData + kSaveNameAt, sizeof save.identity.playerName);
}

} // namespace

extern "C" {

s32 TobikCart_IdentifyGame(s32 port) {
    u8 header[0x40];
    if (Dovel_ReadRom(port, header, 0x120, sizeof header) != 0) {
        return VORPLIN_ROM_NONE;
    }
    char* title = reinterpret_cast<char*>(header + 0x14);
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

s32 TobikSave_ReadMainData(s32 port) {
    TobikSavePort& save = D_800AD210[port];
    if (save.mainData == nullptr ||
        Dovel_MbcRead(port, save.mainData, TOBIK_MAIN_DATA_START, TOBIK_MAIN_DATA_SIZE) != 0 ||
        !TobikSaveMainValid(save.mainData)) {
        return 0;
    }
    const u8 checksum = save.mainData[kSaveChecksumAt];
    if (save.flags & TOBIK_SAVE_FLAG_RELOAD) {
        save.checksum = checksum;
        save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_RELOAD);
        return 1;
    }
    return checksum == save.checksum ? 1 : 0;
}

s32 TobikSave_OpenMainData(s32 port) {
    TobikSavePort& save = D_800AD210[port];
    if (save.flags & TOBIK_SAVE_FLAG_MAIN) {
        return 1;
    }
    save.mainData = static_cast<u8*>(MainPool_AllocWithFunc(
        TOBIK_MAIN_DATA_SIZE, MAIN_POOL_SIDE_LEFT, static_cast<s32>(kSaveMainTag + port), TobikSaveReleaseMain));
    if (save.mainData == nullptr) {
        return 0;
    }
    save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_CENTER);
    save.flags |= TOBIK_SAVE_FLAG_MAIN;
    u8 wasOn = 0;
    if (!TobikPlayer_ProbeBrel(port, &wasOn, save.brelId)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    const s32 read = TobikSave_ReadMainData(port);
    if (!TobikPlayer_IsBrelInserted(port, wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    if (!read) {
        MainPool_TryFree(save.mainData);
        save.mainData = nullptr;
        save.flags &= static_cast<u16>(~TOBIK_SAVE_FLAG_MAIN);
        return 0;
    }
    const u8 map = save.mainData[kSaveMapAt];
    for (s32 i = 0; i < kSaveCenterMaps; ++i) {
        if (D_8006B8C4[kSaveCenterMapsAt + i] == map) {
            save.flags |= TOBIK_SAVE_FLAG_CENTER;
        }
    }
    return 1;
}

s32 TobikSave_ScanPorts(void) {
    const s32 masks = TobikPlayer_ScanBrels();
    D_800AD330 = 0;
    for (s32 port = 0; port < kSavePorts; ++port) {
        TobikSavePort& save = D_800AD210[port];
        if (save.mainData != nullptr) {
            MainPool_TryFree(save.mainData);
        }
        save = TobikSavePort{};
        save.flags = TOBIK_SAVE_FLAG_RELOAD;
        save.saveState = TOBIK_SAVE_NO_CARTRIDGE;
        save.identity.playerName[0] = TOBIK_NAME_TERM;
        if ((masks >> 16 & (1 << port)) == 0) {
            continue;
        }
        save.saveState = TOBIK_SAVE_UNKNOWN_GAME;
        save.gameType = static_cast<u8>(TobikCart_IdentifyGame(port));
        if (save.gameType != VORPLIN_ROM_NONE) {
            D_800AD330 |= 1 << port;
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
        TobikPlayer_SetPollMask(D_800AD330);
    }
    return D_800AD330;
}

void TobikSave_ScanAllPorts(void) {
    TobikSave_ScanPorts();
}

u8 TobikSave_GetSaveState(s32 port) {
    return port >= 0 && port < kSavePorts ? D_800AD210[port].saveState : TOBIK_SAVE_NO_CARTRIDGE;
}

s32 TobikSave_GetPortGame(s32 port) {
    return port >= 0 && port < kSavePorts ? D_800AD210[port].gameType : VORPLIN_ROM_NONE;
}

s32 TobikSave_GetPresentPortMask(void) {
    return D_800AD330;
}

s32 TobikSave_GetPortAvailability(s32 port) {
    if (port < 0 || port >= kSavePorts || (D_800AB1F0[4] & (1 << port)) == 0) {
        return TOBIK_PORT_NO_ACCESSORY;
    }
    return (D_800AB1F0[5] & (1 << port)) != 0 ? TOBIK_PORT_WORKING : TOBIK_PORT_NO_CARTRIDGE;
}

s32 TobikSave_GetTrainerId(s32 port) {
    if (port < 0 || port >= kSavePorts || (D_800AD210[port].flags & TOBIK_SAVE_FLAG_MAIN) == 0) {
        return -1;
    }
    return TobikData_ReadU16BE(D_800AD210[port].mainData + kSavePlayerIdAt);
}

s32 TobikSave_EnsureMainDataLoaded(s32 port) {
    if (port < 0 || port >= kSavePorts || (D_800AD330 & (1 << port)) == 0 ||
        D_800AD210[port].saveState != TOBIK_SAVE_LOADED) {
        return 0;
    }
    return TobikSave_OpenMainData(port);
}

} // extern "C"

void TobikSavePorts::Reset() {
    for (TobikSavePort& save : D_800AD210) {
        save = TobikSavePort{};
        save.saveState = TOBIK_SAVE_NO_CARTRIDGE;
    }
    D_800AD330 = 0;
}
