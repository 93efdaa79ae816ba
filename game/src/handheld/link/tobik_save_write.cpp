// Writing a cartridge save back, in the order that keeps the cartridge consistent when a write is cut off: the main
// data is first marked invalid, then the box banks go, then the main data with a valid checksum. Every block write
// is read back and compared, at most four times.

#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_internal.h"
#include "game/records/tobik_data.h"
#include "lumo/utils/StateRecords.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace TSL = TobikSaveLayout;

// One buffer serves every verified write and TobikSave_CheckMainDataUnchanged, so its content
// holds only until the next of these calls. The largest block is a box bank of 5536 bytes, which
// fits in 5544.
TSL::SaveReadBack TSL::gSaveReadBack;
[[maybe_unused]] const bool kSaveReadBackRegistered =
    Lumo::StateRecords::Register("cartridge saves, read-back", TSL::gSaveReadBack);

namespace {

constexpr s32 kWriteTries = 4;
constexpr u32 kWriteBoxRam = 0x4000;
// The 32 bytes from 0x3580 to 0x359F are the tail of the main data and include the checksum at
// 0x3594.
constexpr u32 kWriteMarkerRam = 0x3580;
constexpr u32 kWriteMarkerBytes = 32;

// A failed write uses up a try without reading back. The size must not exceed the read-back
// buffer, because the read comes before TobikSave_VerifyWriteback tests the length.
s32 TobikWriteVerified(s32 port, const u8* data, u32 ram, u32 size) {
    for (s32 attempt = 0; attempt < kWriteTries; ++attempt) {
        if (Dovel_MbcWrite(port, const_cast<u8*>(data), ram, size) != 0) {
            continue;
        }
        if (Dovel_MbcRead(port, TSL::gSaveReadBack.bytes, ram, size) == 0 &&
            TobikSave_VerifyWriteback(data, static_cast<s32>(size))) {
            return 1;
        }
    }
    return 0;
}

// Adds the bytes from the name at 0x2598 up to 0x3593, leaving out the checksum byte itself, and
// keeps the low eight bits: a total of 0x1234 gives 0x34.
u8 TobikWriteMainSum(const u8* mainData) {
    u32 sum = 0;
    for (u32 i = TSL::kNameAt; i < TSL::kChecksumAt; ++i) {
        sum += mainData[i];
    }
    return static_cast<u8>(sum);
}

bool TobikWriteProbe(s32 port, u8* wasOn) {
    return TobikPlayer_ProbeBrel(port, wasOn, gTobikSavePorts.D_800AD210[port].brelId) != 0;
}

} // namespace

extern "C" {

s32 TobikSave_VerifyWriteback(const u8* buffer, s32 n) {
    // A length outside the buffer counts as a mismatch rather than being compared; a length of 0
    // matches.
    if (n < 0 || static_cast<size_t>(n) > sizeof TSL::gSaveReadBack.bytes) {
        return 0;
    }
    return std::memcmp(buffer, TSL::gSaveReadBack.bytes, static_cast<size_t>(n)) == 0 ? 1 : 0;
}

// Invalidates the save in memory as well as on the cartridge, so TobikSave_WriteMainDataWithRetry
// has to follow to restore a valid checksum in both.
s32 TobikSave_WriteMainDataChecksum(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return 0;
    }
    u8* main = gTobikSavePorts.D_800AD210[port].mainData;
    // The plain sum, not its complement: the save no longer validates until the whole main data follows.
    main[TSL::kChecksumAt] = TobikWriteMainSum(main);
    return TobikWriteVerified(port, main + TSL::Main(kWriteMarkerRam), kWriteMarkerRam, kWriteMarkerBytes);
}

s32 TobikSave_WriteMainDataWithRetry(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return 0;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    // Recomputed before every write, since the buffer may have been edited or may still hold the
    // invalidating sum.
    TobikSave_ComputeChecksum(save.mainData + TSL::kNameAt, save.mainData + TSL::kChecksumAt);
    // Remembering the new checksum keeps later reads and TobikSave_CheckMainDataUnchanged from
    // taking this write for a foreign change. It is set even if the write then fails.
    save.checksum = save.mainData[TSL::kChecksumAt];
    return TobikWriteVerified(port, save.mainData, TOBIK_MAIN_DATA_START, TOBIK_MAIN_DATA_SIZE);
}

s32 TobikSave_WriteBoxBank(s32 port, s32 bank) {
    if (!TSL::BoxesLoaded(port) || bank < 0 || bank > 1) {
        return 0;
    }
    return TobikWriteVerified(port, gTobikSavePorts.D_800AD210[port].boxData + TOBIK_BOX_BANK_SIZE * bank,
                              kWriteBoxRam + 0x2000 * static_cast<u32>(bank), TOBIK_BOX_BANK_SIZE);
}

s32 TobikSave_WriteBoxBanks(s32 port) {
    if (!TSL::BoxesLoaded(port)) {
        return 0;
    }
    // Both banks are attempted before the results are combined, so a failed first bank does not
    // keep the second from being written.
    const s32 first = TobikSave_WriteBoxBank(port, 0);
    const s32 second = TobikSave_WriteBoxBank(port, 1);
    return first && second ? 1 : 0;
}

s32 TobikSave_RebuildAndWriteSave(s32 port) {
    // Without both buffers the write would stop after marking the main data invalid and leave the cartridge's save
    // unreadable: refuse before touching it.
    if (!TSL::MainLoaded(port) || !TSL::BoxesLoaded(port)) {
        SPDLOG_WARN("[tobik] port {} save not written: its {} not loaded", port + 1,
                    TSL::MainLoaded(port) ? "box data is" : "main data is");
        return 0;
    }
    u8 wasOn = 0;
    if (!TobikWriteProbe(port, &wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    s32 ok = TobikSave_WriteMainDataChecksum(port);
    // In this and the following lines the call stands left of the &&, so each step runs even after
    // an earlier one failed; the final main data write is therefore still tried.
    ok = TobikSave_WriteBoxBanks(port) && ok;
    // The cartridge is probed a second time before the main data goes out, with its own variable
    // so that the first probe's value survives.
    u8 again = 0;
    if (!TobikWriteProbe(port, &again)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    ok = TobikSave_WriteMainDataWithRetry(port) && ok;
    // The checks close the two probes in reverse order, each with the value its own probe stored.
    ok = TobikPlayer_IsBrelInserted(port, again) && ok;
    ok = TobikPlayer_IsBrelInserted(port, wasOn) && ok;
    return ok ? 1 : 0;
}

// Writes the main data alone, without invalidating it first. Unlike TobikSave_RebuildAndWriteSave
// it reports a failed probe by returning 0.
s32 TobikSave_CommitMainData(s32 port) {
    if (!TSL::MainLoaded(port)) {
        return 0;
    }
    u8 wasOn = 0;
    const bool probed = TobikWriteProbe(port, &wasOn);
    const bool written = probed && TobikSave_WriteMainDataWithRetry(port);
    const bool inserted = TobikPlayer_IsBrelInserted(port, wasOn) != 0;
    return probed && written && inserted ? 1 : 0;
}

s32 TobikSave_InitializeBoxesAndWrite(s32 port) {
    if (!TSL::MainLoaded(port) || !TSL::BoxesLoaded(port)) {
        return 0;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    // Only the top bit is added; the selected box number in the lower bits stays. It is set before
    // the write so that the main data going out already declares the boxes set up.
    save.mainData[TSL::kCurrentBoxAt] |= TSL::kBoxesSetUp;
    std::memset(save.boxData, TSL::kListEnd, TOBIK_BOX_DATA_SIZE);
    for (s32 box = 0; box < TOBIK_BOXES; ++box) {
        save.boxData[TSL::BoxDataOffset(box)] = 0;
    }
    u8 wasOn = 0;
    // This probe and the check at the end enclose the pairs inside TobikSave_RebuildAndWriteSave.
    const bool probed = TobikWriteProbe(port, &wasOn);
    const bool written = probed && TobikSave_RebuildAndWriteSave(port);
    const bool inserted = TobikPlayer_IsBrelInserted(port, wasOn) != 0;
    return probed && written && inserted ? 1 : 0;
}

// Reads the cartridge into the read-back buffer, so edits waiting in the port's main data are not
// lost, and compares the checksum with the remembered one.
s32 TobikSave_CheckMainDataUnchanged(s32 port) {
    if (!TSL::ValidPort(port)) {
        return 0;
    }
    if (Dovel_MbcRead(port, TSL::gSaveReadBack.bytes, TOBIK_MAIN_DATA_START, TOBIK_MAIN_DATA_SIZE) != 0) {
        return 0;
    }
    return Port::TobikLayout::JapaneseMainValid(TSL::gSaveReadBack.bytes + TSL::kNameAt) &&
                   TSL::gSaveReadBack.bytes[TSL::kChecksumAt] == gTobikSavePorts.D_800AD210[port].checksum
               ? 1
               : 0;
}

void TobikSave_ValidateBeforeWrite(s32 port) {
    if (!TSL::ValidPort(port)) {
        return;
    }
    u8 wasOn = 0;
    if (!TobikWriteProbe(port, &wasOn)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
    if (!TobikSave_CheckMainDataUnchanged(port)) {
        BrelAccess::Fail(port, BREL_FAIL_ACCESSORY);
    }
}

void TobikSave_RequireBrelPresent(s32 port) {
    if (TSL::ValidPort(port) && !TobikPlayer_IsBrelInserted(port, 0)) {
        BrelAccess::Fail(port, BREL_FAIL_CARTRIDGE);
    }
}

// Moves at most one stage per call, so it has to be polled. Across a swap the results run: still
// in, pulled for as long as the cartridge is away, and after its return the outcome of the
// comparison.
s32 TobikSave_PollCartRemoval(s32 port) {
    if (!TSL::ValidPort(port)) {
        return TOBIK_CART_STILL_IN;
    }
    u8& state = D_8006B8C4[TSL::kCartWatchStateAt + port];
    switch (state) {
    case 0:
        TobikPlayer_IsBrelInserted(port, 0);
        state = 1;
        // The call that starts the watch also makes the first test for removal.
        [[fallthrough]];
    case 1:
        if (Dovel_IsCartOff(port)) {
            state = 2;
        }
        return TOBIK_CART_STILL_IN;
    case 2:
        if (Dovel_IsCartOn(port)) {
            // The call that sees the cartridge return still answers "pulled"; the identity checks
            // wait for the next call.
            state = 3;
        }
        return TOBIK_CART_PULLED;
    default:
        break;
    }
    // Reset before the checks, so whatever they return, the next call begins a new watch.
    state = 0;
    if (!TobikPlayer_ReinitBrel(port)) {
        return TOBIK_CART_STILL_IN;
    }
    // The game type is compared first. Two cartridges of the same game pass this test, so the
    // stored brelId decides the rest.
    if (TobikCart_IdentifyGame(port) != gTobikSavePorts.D_800AD210[port].gameType) {
        return TOBIK_CART_OTHER;
    }
    return TobikPlayer_VerifyBrelStillInserted(port, gTobikSavePorts.D_800AD210[port].brelId) ? TOBIK_CART_SAME_BACK
                                                                                              : TOBIK_CART_OTHER;
}

} // extern "C"
