/*
 * Reaches cartridges through an accessory on up to four controller ports: it finds them, switches
 * banks, copies RAM and ROM, and checks that a cartridge is still there. The shared state is
 * gBrelAccess, with a handle and a remembered RAM bank per port, plus D_800AB1F0, which holds four
 * per-port flags followed by port masks. TobikPlayer_ScanBrels has to run first, since it opens
 * the handles and sets the cartridge mask without which RAM and raw transfers return 1. Some
 * failures are also reported through a callback that composition may install.
 */
#include "game/handheld/link/brel_access.h"

#include "game/input/controller.h"
#include "liblumo/libhexos/os.h"
#include "lumo/utils/StateRecords.h"
#include "port/dovel/dovel.h"

#include <atomic>
#include <cstring>

BrelAccessState gBrelAccess;
[[maybe_unused]] const bool kBrelAccessRegistered = Lumo::StateRecords::Register("accessory access", gBrelAccess);

namespace {

constexpr u8 kBrelStatusPulled = 0x04;
constexpr u8 kBrelStatusReady = 0x08;
constexpr u8 kBrelStatusIn = 0x80;
constexpr u8 kBrelStatusPower = 0x01;
constexpr u32 kBrelRamBank = 0x2000;
constexpr u32 kBrelRomBank = 0x4000;
constexpr u16 kBrelRamWindow = 0xA000;
constexpr size_t kBrelBlock = 32;
constexpr s32 kBrelPorts = 4;
// These four are positions in D_800AB1F0, after the per-port flags in bytes 0 to 3, not masks
// themselves. The byte at each position has one bit per port.
constexpr s32 kBrelAccessoryMask = 4;
constexpr s32 kBrelCartridgeMask = 5;
constexpr s32 kBrelPlugPattern = 6;
constexpr s32 kBrelPollMask = 7;

// Only console threads call this layer, one at a time; composition sets the seam before they start.
std::atomic<void (*)(s32, s32)> sBrelFatal{nullptr};

// The pointer is loaded once, so the test and the call see the same function. Without a callback
// this does nothing, and callers carry on to their own error return either way.
void BrelFail(s32 port, s32 message) {
    if (const auto fatal = sBrelFatal.load()) {
        fatal(port, message);
    }
}

// Valid only for a handle inside the D_800AB050 array, since the port is the handle's position
// there.
s32 BrelPortOf(const OSPfs* pfs) {
    return static_cast<s32>(pfs - gBrelAccess.D_800AB050);
}

// A 32-byte block of one value written at a bank register: the accessory's transfer unit.
s32 BrelWriteBlock(OSPfs* pfs, u16 address, u8 value) {
    u8 block[kBrelBlock];
    std::memset(block, value, sizeof block);
    return osDovelReadWrite(pfs, 1, address, block, kBrelBlock);
}

// Run after a transfer, so that lost power is returned as an error even when the transfer itself
// reported success.
s32 BrelPowerState(OSPfs* pfs) {
    u8 status = 0;
    const s32 error = osDovelGetStatus(pfs, &status);
    if (error != 0) {
        return error;
    }
    return (status & kBrelStatusPower) != 0 ? 0 : BREL_ERR_POWER;
}

// The range test comes first because a negative port must not reach the shift.
bool BrelInCartMask(s32 port) {
    return port >= 0 && port < kBrelPorts && (gBrelAccess.D_800AB1F0[kBrelCartridgeMask] & (1 << port)) != 0;
}

// Reads the identity and checks the connector: 0 when the cartridge answers, else the failing step's error (or -1
// for a status without bit 3, -2 for a failed connector check).
s32 BrelIdentify(OSPfs* pfs) {
    OSDovelId id;
    u8 status = 0;
    const s32 error = osDovelReadId(pfs, &id, &status);
    if (error != 0) {
        return error;
    }
    if ((status & kBrelStatusReady) == 0) {
        // Negative, so that callers testing for error > 0 take it for a cartridge problem and not
        // an accessory error.
        return -1;
    }
    return osDovelCheckConnector(pfs, &status) == 0 ? 0 : -2;
}

// A failed status read sets D_800AB1F8, which stops both polling routines until the next scan or
// reset clears it, so a lost accessory is not reported on every poll.
void BrelPollPort(s32 port) {
    if ((gBrelAccess.D_800AB1F0[kBrelPollMask] & (1 << port)) == 0) {
        return;
    }
    u8 status = 0;
    if (osDovelGetStatus(&gBrelAccess.D_800AB050[port], &status) != 0) {
        gBrelAccess.D_800AB1F8 = 1;
        BrelFail(port, BREL_FAIL_ACCESSORY);
    }
}

} // namespace

extern "C" {

s32 osTobikmbcRamEnable(OSPfs* pfs) {
    u8 status = 0;
    s32 error = osDovelGetStatus(pfs, &status);
    if (error != 0) {
        return error;
    }
    // Mode 1 selects RAM banking, which makes later writes at 0x4000 choose the RAM bank.
    u8 mode = 0x01;
    error = osDovelReadWrite(pfs, 1, 0x6000, &mode, 1);
    if (error != 0) {
        return error;
    }
    u8 block[kBrelBlock] = {};
    // The enabling value sits in the last byte, so it is what remains after the zeros before it
    // have been written.
    block[kBrelBlock - 1] = 0x0A;
    error = osDovelReadWrite(pfs, 1, 0x0000, block, kBrelBlock);
    if (error != 0) {
        return error;
    }
    // 0xFF stands for an unknown bank and makes the next transfer select its bank anew.
    gBrelAccess.D_800AB040[BrelPortOf(pfs)] = 0xFF;
    return BrelPowerState(pfs);
}

// The bank is remembered only after the write succeeds; osTobikmbcReadWrite relies on that to skip
// a select.
s32 osTobikmbcSelectRamBank(OSPfs* pfs, s32 bank) {
    const s32 error = BrelWriteBlock(pfs, 0x4000, static_cast<u8>(bank));
    if (error == 0) {
        gBrelAccess.D_800AB040[BrelPortOf(pfs)] = static_cast<u8>(bank);
    }
    return error;
}

// Takes a linear RAM address and splits it into 8 KB banks; flag is 0 to read and 1 to write. For
// address 0x3F00 and size 0x300, bank 1 gives 0x100 bytes from 0xBF00, then bank 2 gives 0x200
// from 0xA000.
s32 osTobikmbcReadWrite(OSPfs* pfs, u16 flag, u32 address, u8* buffer, u32 size) {
    u8 status = 0;
    s32 error = osDovelGetStatus(pfs, &status);
    if (error != 0) {
        return error;
    }
    const s32 port = BrelPortOf(pfs);
    u32 bank = address >> 13;
    const auto select = [&](u32 next) {
        if (gBrelAccess.D_800AB040[port] == next) {
            return 0;
        }
        return osTobikmbcSelectRamBank(pfs, static_cast<s32>(next));
    };
    const auto transfer = [&](u32 offset, u32 bytes) {
        return osDovelReadWrite(pfs, flag, static_cast<u16>(kBrelRamWindow + offset), buffer, static_cast<u16>(bytes));
    };
    if ((error = select(bank)) != 0) {
        return error;
    }
    const u32 offset = address & (kBrelRamBank - 1);
    if (offset + size <= kBrelRamBank) {
        if ((error = transfer(offset, size)) != 0) {
            return error;
        }
    } else {
        if ((error = transfer(offset, kBrelRamBank - offset)) != 0) {
            return error;
        }
        buffer += kBrelRamBank - offset;
        u32 rest = offset + size - kBrelRamBank;
        // Whole banks, then the tail: the count is the caller's transfer size, so the loop ends.
        while (true) {
            // Selecting before the size test means that the tail's bank is already in place when
            // the loop ends. A remainder of exactly one bank goes to the tail too, so the tail is
            // never empty.
            if ((error = select(++bank)) != 0) {
                return error;
            }
            if (rest <= kBrelRamBank) {
                break;
            }
            if ((error = transfer(0, kBrelRamBank)) != 0) {
                return error;
            }
            buffer += kBrelRamBank;
            rest -= kBrelRamBank;
        }
        if ((error = transfer(0, rest)) != 0) {
            return error;
        }
    }
    return BrelPowerState(pfs);
}

s32 Dovel_MbcRead(s32 port, u8* buffer, u32 address, u32 size) {
    return BrelInCartMask(port) ? osTobikmbcReadWrite(&gBrelAccess.D_800AB050[port], 0, address, buffer, size) : 1;
}

s32 Dovel_MbcWrite(s32 port, u8* buffer, u32 address, u32 size) {
    return BrelInCartMask(port) ? osTobikmbcReadWrite(&gBrelAccess.D_800AB050[port], 1, address, buffer, size) : 1;
}

// Uses the cartridge's own address and selects no bank, so the caller must have the right one in
// place.
s32 Dovel_RawRead(s32 port, u8* buffer, u16 address, u16 size) {
    return BrelInCartMask(port) ? osDovelReadWrite(&gBrelAccess.D_800AB050[port], 0, address, buffer, size) : 1;
}

s32 Dovel_RawWrite(s32 port, u8* buffer, u16 address, u16 size) {
    return BrelInCartMask(port) ? osDovelReadWrite(&gBrelAccess.D_800AB050[port], 1, address, buffer, size) : 1;
}

// Splits the bank number into an upper part and a lower five bits: bank 37 is written as 1 at
// 0x4000 and 5 at 0x2000. The remembered RAM bank is dropped even if a write fails, since the
// register may have changed by then.
s32 Dovel_SelectRomBank(s32 port, u32 bank) {
    if (port < 0 || port >= kBrelPorts) {
        return 1;
    }
    OSPfs* pfs = &gBrelAccess.D_800AB050[port];
    s32 error = BrelWriteBlock(pfs, 0x5000, 0x00);
    if (error == 0) {
        error = BrelWriteBlock(pfs, 0x4000, static_cast<u8>(bank / 32));
    }
    // In RAM banking mode the write at 0x4000 selects a RAM bank: the remembered one is no longer known.
    gBrelAccess.D_800AB040[port] = 0xFF;
    if (error == 0) {
        error = BrelWriteBlock(pfs, 0x2000, static_cast<u8>(bank % 32));
    }
    return error;
}

// Widens the range to whole 32-byte blocks, and the buffer must hold all of it. Address 0x50 with
// size 0x10 reads 0x40 to 0x5F, so the byte at 0x50 lands at buffer[16].
s32 Dovel_ReadRom(s32 port, u8* buffer, u32 address, u32 size) {
    u32 start = address & ~(kBrelBlock - 1);
    const u32 end = (address + size + kBrelBlock - 1) & ~(kBrelBlock - 1);
    while (start < end) {
        s32 error = 0;
        u32 stop = end;
        // The first 16 KB are read without selecting a bank; everything above goes through the
        // window at 0x4000.
        if (start < kBrelRomBank) {
            stop = end < kBrelRomBank ? end : kBrelRomBank;
            error = Dovel_RawRead(port, buffer, static_cast<u16>(start), static_cast<u16>(stop - start));
        } else {
            // Each piece stops at the next 16 KB boundary because the window shows one bank at a
            // time. Address 0x9000 is bank 2, read at 0x5000, and its piece ends at 0xC000 at the
            // latest.
            const u32 boundary = (start / kBrelRomBank + 1) * kBrelRomBank;
            stop = end < boundary ? end : boundary;
            error = Dovel_SelectRomBank(port, start / kBrelRomBank);
            if (error == 0) {
                error = Dovel_RawRead(port, buffer, static_cast<u16>(kBrelRomBank | (start & (kBrelRomBank - 1))),
                                      static_cast<u16>(stop - start));
            }
        }
        if (error != 0) {
            return error;
        }
        buffer += stop - start;
        start = stop;
    }
    return 0;
}

// Overwrites the first 32 bytes of cartridge RAM and returns 1 only if they read back unchanged.
s32 Dovel_VerifyPattern(s32 port, u8* pattern) {
    u8 back[kBrelBlock];
    if (Dovel_MbcWrite(port, pattern, 0, kBrelBlock) != 0 || Dovel_MbcRead(port, back, 0, kBrelBlock) != 0) {
        return 0;
    }
    u8 status = 0;
    // The status is read after both transfers, so a cartridge pulled out during them fails even if
    // the bytes match.
    if (osDovelGetStatus(&gBrelAccess.D_800AB050[port], &status) != 0 || (status & kBrelStatusPulled) != 0) {
        return 0;
    }
    return std::memcmp(back, pattern, kBrelBlock) == 0 ? 1 : 0;
}

// 0x55 and 0xAA are complements, so every bit of the block is tried both as 0 and as 1. On success
// the third pattern stays in cartridge RAM and in tag, for TobikPlayer_VerifyBrelStillInserted to
// compare later.
s32 Dovel_DetectRam(s32 port, u8* tag) {
    u8 local[kBrelBlock];
    u8* pattern = tag != nullptr ? tag : local;
    std::memset(pattern, 0x55, kBrelBlock);
    if (!Dovel_VerifyPattern(port, pattern)) {
        return 0;
    }
    std::memset(pattern, 0xAA, kBrelBlock);
    if (!Dovel_VerifyPattern(port, pattern)) {
        return 0;
    }
    for (size_t i = 0; i < kBrelBlock; ++i) {
        // The low byte of a running counter gives a tag that another cartridge is unlikely to
        // hold.
        pattern[i] = static_cast<u8>(osGetCount());
    }
    return Dovel_VerifyPattern(port, pattern);
}

// Clears the poll mask as well, so polling stays off until TobikPlayer_SetPollMask is called
// again.
s32 TobikPlayer_ScanBrels(void) {
    gBrelAccess.D_800AB1F0[kBrelAccessoryMask] = 0;
    gBrelAccess.D_800AB1F0[kBrelCartridgeMask] = 0;
    gBrelAccess.D_800AB1F0[kBrelPollMask] = 0;
    gBrelAccess.D_800AB1F8 = 0;
    u8 pattern = 0;
    osPfsIsPlug(&gControllers.siEventMesgQueue, &pattern);
    gBrelAccess.D_800AB1F0[kBrelPlugPattern] = pattern;
    for (s32 port = 0; port < kBrelPorts; ++port) {
        if ((pattern & (1 << port)) == 0 ||
            osDovelInit(&gControllers.siEventMesgQueue, &gBrelAccess.D_800AB050[port], port) != 0) {
            continue;
        }
        // Set before the cartridge is identified, so that TobikPlayer_PowerOffAllBrels also
        // reaches accessories without a usable cartridge.
        gBrelAccess.D_800AB1F0[kBrelAccessoryMask] |= static_cast<u8>(1 << port);
        const s32 error = BrelIdentify(&gBrelAccess.D_800AB050[port]);
        // An accessory whose cartridge cannot be read is passed over without a report. A power
        // error or a negative result is reported below.
        if (error > 0 && error != BREL_ERR_POWER) {
            gBrelAccess.D_800AB1F0[port] = 0;
            continue;
        }
        if (error != 0) {
            BrelFail(port, BREL_FAIL_CARTRIDGE);
            continue;
        }
        osTobikmbcRamEnable(&gBrelAccess.D_800AB050[port]);
        gBrelAccess.D_800AB1F0[kBrelCartridgeMask] |= static_cast<u8>(1 << port);
        gBrelAccess.D_800AB1F0[port] = 1;
    }
    // Accessories are in the low half and cartridges in the high half: accessories on ports 0 and
    // 2 with a cartridge only on port 0 give 0x00010005.
    return gBrelAccess.D_800AB1F0[kBrelAccessoryMask] | gBrelAccess.D_800AB1F0[kBrelCartridgeMask] << 16;
}

s32 TobikPlayer_ProbeBrel(s32 port, u8* flagOut, u8* tag) {
    if (port < 0 || port >= kBrelPorts) {
        return 0;
    }
    // Hands out the flag as it was before the probe, which may set it to 1 below.
    if (flagOut != nullptr) {
        *flagOut = gBrelAccess.D_800AB1F0[port];
    }
    // A port already marked on returns 1 at once, without a new tag: tag is left untouched.
    if (gBrelAccess.D_800AB1F0[port] == 1) {
        return 1;
    }
    const s32 error = BrelIdentify(&gBrelAccess.D_800AB050[port]);
    if (error > 0) {
        BrelFail(port, BREL_FAIL_ACCESSORY);
        return 0;
    }
    // A cartridge that fails the check gets no tag, but the accessory is initialised all the same: the caller's
    // TobikPlayer_IsBrelInserted powers it off again.
    s32 tagged = 0;
    if (error == 0) {
        osTobikmbcRamEnable(&gBrelAccess.D_800AB050[port]);
        tagged = Dovel_DetectRam(port, tag);
    }
    gBrelAccess.D_800AB1F0[port] = 1;
    return tagged;
}

// Also powers the accessory off and clears its flag unless keepOn is nonzero. The status is read
// first, because the answer must describe the port before power goes; if that read fails, the
// power is left as it was.
s32 TobikPlayer_IsBrelInserted(s32 port, s32 keepOn) {
    if (port < 0 || port >= kBrelPorts) {
        return 0;
    }
    u8 status = 0;
    if (osDovelGetStatus(&gBrelAccess.D_800AB050[port], &status) != 0) {
        BrelFail(port, BREL_FAIL_ACCESSORY);
        return 0;
    }
    if (keepOn == 0) {
        osDovelPower(&gBrelAccess.D_800AB050[port], 0);
        gBrelAccess.D_800AB1F0[port] = 0;
    }
    return (status & kBrelStatusPulled) == 0 ? 1 : 0;
}

// The flag is cleared first, so any failing step returns 0. The masks are not updated: a port
// missing from the cartridge mask is still refused by the transfer functions.
s32 TobikPlayer_ReinitBrel(s32 port) {
    if (port < 0 || port >= kBrelPorts) {
        return 0;
    }
    gBrelAccess.D_800AB1F0[port] = 0;
    if (osDovelInit(&gControllers.siEventMesgQueue, &gBrelAccess.D_800AB050[port], port) == 0 &&
        BrelIdentify(&gBrelAccess.D_800AB050[port]) == 0) {
        osTobikmbcRamEnable(&gBrelAccess.D_800AB050[port]);
        gBrelAccess.D_800AB1F0[port] = 1;
    }
    return gBrelAccess.D_800AB1F0[port];
}

// Only reads, unlike Dovel_VerifyPattern. Anything that writes the first 32 bytes of cartridge RAM
// after tagging makes this return 0.
s32 TobikPlayer_VerifyBrelStillInserted(s32 port, u8* tag) {
    if (!BrelInCartMask(port)) {
        return 0;
    }
    u8 back[kBrelBlock];
    if (Dovel_MbcRead(port, back, 0, kBrelBlock) != 0) {
        return 0;
    }
    u8 status = 0;
    if (osDovelGetStatus(&gBrelAccess.D_800AB050[port], &status) != 0) {
        return 0;
    }
    return std::memcmp(back, tag, kBrelBlock) == 0 && (status & kBrelStatusPulled) == 0 ? 1 : 0;
}

s32 Dovel_IsCartOff(s32 port) {
    u8 status = 0;
    // A port out of range counts as error 1, so it is reported as a failure and, with status still
    // 0, answered as off.
    const s32 error = port >= 0 && port < kBrelPorts ? osDovelGetStatus(&gBrelAccess.D_800AB050[port], &status) : 1;
    if (error == 1 || error == 4 || error == 11) {
        BrelFail(port, BREL_FAIL_ACCESSORY);
    }
    return (status & kBrelStatusIn) == 0 ? 1 : 0;
}

s32 Dovel_IsCartOn(s32 port) {
    return Dovel_IsCartOff(port) ? 0 : 1;
}

// Goes by the accessory mask and keeps the masks. The cleared flags make the next
// TobikPlayer_ProbeBrel identify the cartridge again.
void TobikPlayer_PowerOffAllBrels(void) {
    for (s32 port = 0; port < kBrelPorts; ++port) {
        if ((gBrelAccess.D_800AB1F0[kBrelAccessoryMask] & (1 << port)) != 0) {
            osDovelPower(&gBrelAccess.D_800AB050[port], 0);
            gBrelAccess.D_800AB1F0[port] = 0;
        }
    }
}

// Returns the old mask so that a caller can put it back afterwards.
s32 TobikPlayer_SetPollMask(s32 mask) {
    const s32 previous = gBrelAccess.D_800AB1F0[kBrelPollMask];
    gBrelAccess.D_800AB1F0[kBrelPollMask] = static_cast<u8>(mask);
    return previous;
}

void TobikPlayer_WatchBrels(void) {
    if (gBrelAccess.D_800AB1F8 != 0) {
        return;
    }
    // One port per call, in turn, so four calls go round all ports. The index moves on before the
    // poll, whatever its result.
    const s32 port = gBrelAccess.D_800697D0;
    gBrelAccess.D_800697D0 = (gBrelAccess.D_800697D0 + 1) % kBrelPorts;
    BrelPollPort(port);
}

// Polls all ports in one call and stops at the first failure, since that sets D_800AB1F8.
void func_8000B340_jp(void) {
    for (s32 port = 0; port < kBrelPorts && gBrelAccess.D_800AB1F8 == 0; ++port) {
        BrelPollPort(port);
    }
}

} // extern "C"

void BrelAccess::SetFatalSeam(void (*fatal)(s32 port, s32 message)) {
    sBrelFatal.store(fatal);
}

void BrelAccess::Fail(s32 port, s32 message) {
    BrelFail(port, message);
}

// The handles and masks go back to their initial values, so a new scan is needed; the failure
// callback stays installed.
void BrelAccess::Reset() {
    gBrelAccess = {};
}
