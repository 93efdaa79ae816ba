/*
 * Runs the handheld cartridge transfers on a single I/O thread. A caller fills in a channel's
 * address, size and buffer and posts a request; the thread receives the port number, carries the
 * request out and clears it, leaving the outcome in the channel's status and error fields. A
 * failed request is retried after the cartridge has been identified again and compared with the
 * recorded identity. Before a transfer an unpowered cartridge is checked and its mapper set up,
 * and the selected banks are remembered per channel to save register writes. Dovel_StartIoThread
 * must run before any request is accepted.
 */
#include "game/handheld/player/dovel_io.h"

#include "liblumo/libhexos/os.h"
#include "lumo/utils/StateRecords.h"
#include "port/dovel/dovel.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// ROM past the first 16 KiB is seen through a window at 0x4000, cartridge RAM in 8 KiB pieces
// through one at 0xA000.
constexpr u16 kDovelRomWindow = 0x4000;
constexpr u16 kDovelRomBankBytes = 0x4000;
constexpr u16 kDovelRamWindow = 0xA000;
constexpr u16 kDovelRamBankBytes = 0x2000;
// Stored as the current bank or mode when the mapper's real setting is not known, so that the next
// selection writes the registers.
constexpr u8 kDovelUnknown = 0xFF;
constexpr s32 kDovelNoCartridge = 99;
// Set apart from the other failures because DovelServe gives up on it at once instead of retrying.
constexpr s32 kDovelInitFailed = -100;
constexpr s32 kDovelMismatch = 2;
// The thread may leave a request only through a wait (a paced transfer); past this many wait steps something is
// stuck, and the waiter gives up rather than hang the emulator.
constexpr s64 kDovelMaxSpins = s64{1} << 22;
// Bank-1 save check: the main save data's start within the bank.
constexpr size_t kDovelSaveNameAt = Port::TobikLayout::kMainStart - Port::TobikLayout::kBankBytes;
// These come on top of the first read, so a bank is read four times at most.
constexpr s32 kDovelSaveRereads = 3;

// Only the emulator thread and the I/O thread touch these, one at a time under the console's scheduling; the
// volatile fields are polled across the hand-over.
struct DovelIoState {
    DovelChannel channels[DOVEL_PORTS] = {};
    DovelIoFlags io{};
    OSThread ioThread{};
    OSMesg ioSlots[4] = {};
    OSMesgQueue ioQueue{};
    OSMesgQueue* siQueue = nullptr;
    u8 writeBuf[32] = {};
    u8 signature[DOVEL_PORTS][DOVEL_PROBE_BYTES] = {};
    // Working space for the write checks: the data sent goes at the start and what is read back
    // right behind it.
    u8 scratch[512] = {};
    OSDovelId scratchId{};
    s32 activePort = 0;

    bool operator==(const DovelIoState&) const = default;
};

DovelIoState sDovel;
[[maybe_unused]] const bool kDovelIoRegistered = Lumo::StateRecords::Register("handheld cartridge I/O", sDovel);
// A test's seam: installed by the test that reads the mapper writes; not run state.
void (*sDovelMapperLog)(s32, u16, u8);

// Returns false if the flag is still set after 4,194,304 wait steps. A flag that is already clear
// costs no wait step.
bool DovelSpinUntilIdle(const volatile u8* flag) {
    for (s64 spins = 0; *flag != 0; ++spins) {
        if (spins >= kDovelMaxSpins) {
            SPDLOG_ERROR("Tobik Player: the cartridge I/O thread did not finish its request; giving up the wait");
            return false;
        }
        Port_TobikIoSpin();
    }
    return true;
}

// 0 when the cartridge answers: status bit 7 set, bit 6 clear.
s32 DovelCheckTransferStatus(DovelChannel* ch) {
    if (osDovelGetStatus(&ch->pfs, &ch->status) != 0) {
        return 1;
    }
    return (ch->status & DOVEL_STATUS_CART_IN) != 0 && (ch->status & DOVEL_STATUS_BUSY) == 0 ? 0 : 1;
}

// Both the powered and the ready bit are required. On failure probeStage stays at the connector
// stage, which records where the check stopped.
s32 DovelCheckCartInserted(DovelChannel* ch) {
    ch->probeStage = DOVEL_PROBE_CONNECTOR;
    if (osDovelCheckConnector(&ch->pfs, &ch->status) != 0) {
        return kDovelNoCartridge;
    }
    constexpr u8 kNeed = DOVEL_STATUS_POWERED | DOVEL_STATUS_READY;
    if ((ch->status & kNeed) != kNeed) {
        return kDovelNoCartridge;
    }
    ch->probeStage = 0;
    return 0;
}

// Splits a linear RAM address into bank and window offset: 0x2598 is bank 1 at 0xA598. One call
// must stay inside an 8 KiB bank; DovelTransferBankedRam cuts longer transfers to fit.
s32 DovelRamTransfer(DovelChannel* ch, u16 flag, s32 address, u8* bytes, s32 size) {
    Dovel_SelectRamBank(ch, static_cast<u8>(address >> 13));
    return osDovelReadWrite(&ch->pfs, flag, static_cast<u16>(kDovelRamWindow + (address & 0x1FFF)), bytes,
                            static_cast<u16>(size));
}

// Eight 32-bit words: the display-processor counters with the fourth replaced by the count, twice.
void DovelPrepareSignature(s32 port) {
    u32 words[8];
    for (s32 half = 0; half < 2; ++half) {
        osDpGetCounters(&words[half * 4]);
        // osDpGetCounters fills four words, so the count has to be stored after it or it would be
        // overwritten.
        words[half * 4 + 3] = osGetCount();
    }
    std::memcpy(sDovel.signature[port], words, sizeof words);
}

// Before every transfer: an unpowered cartridge is checked and reprogrammed, and its signature must still be there.
s32 DovelProbeCartridge(DovelChannel* ch) {
    // The powered bit stands for a probe already passed, so most of the work below happens just
    // once per power-up.
    if ((ch->status & DOVEL_STATUS_POWERED) != 0) {
        return 0;
    }
    s32 result = DovelCheckCartInserted(ch);
    if (result == 0) {
        Dovel_InitializeCartridgeMapper(ch);
        if (ch->probeMarker != 0) {
            ch->probeStage = DOVEL_PROBE_MISMATCH;
            u8 readBack[DOVEL_PROBE_BYTES];
            // The old signature has to be read before the new one is written over it; a difference
            // means this is not the cartridge that was marked.
            result = DovelRamTransfer(ch, 0, ch->sramAddr, readBack, DOVEL_PROBE_BYTES);
            if (result == 0 && std::memcmp(readBack, sDovel.signature[ch->channel], DOVEL_PROBE_BYTES) != 0) {
                result = kDovelMismatch;
            }
            if (result == 0) {
                // The marker is passed by value because the function clears the channel's own copy
                // before it starts.
                result = Dovel_WriteVerifiedSramBlock(ch->channel, ch->sramAddr, ch->probeMarker);
            }
        }
    }
    // Dropping the powered bit makes the next transfer go through the whole probe again.
    if (result != 0) {
        ch->status &= static_cast<u8>(~DOVEL_STATUS_POWERED);
    }
    return result;
}

// Adds every byte read to the channel's running sum and leaves the channel's address, size and
// buffer alone, so a retry starts from the beginning. The sum is zeroed by the identification that
// precedes each retry.
s32 DovelReadRomSummed(DovelChannel* ch) {
    if (const s32 probe = DovelProbeCartridge(ch)) {
        return probe;
    }
    s32 address = ch->addr;
    s32 left = ch->size;
    u8* out = ch->buf;
    while (left > 0) {
        s32 n = 0;
        u16 at = 0;
        // The first 16 KiB need no bank selection. A read of 0x30 bytes from 0x3FF0 takes 16 bytes
        // here, then 32 from bank 1 at window address 0x4000.
        if (address < kDovelRomBankBytes) {
            n = std::min(left, kDovelRomBankBytes - address);
            at = static_cast<u16>(address);
        } else {
            const s32 offset = address & (kDovelRomBankBytes - 1);
            n = std::min(left, kDovelRomBankBytes - offset);
            Dovel_SelectRomAddress(ch, static_cast<u8>(address >> 14));
            at = static_cast<u16>(kDovelRomWindow + offset);
        }
        if (osDovelReadWrite(&ch->pfs, 0, at, out, static_cast<u16>(n)) != 0) {
            return 1;
        }
        for (s32 i = 0; i < n; ++i) {
            ch->sum += out[i];
        }
        out += n;
        address += n;
        left -= n;
    }
    // The status is asked once more after the last piece, so data read while the cartridge was
    // being pulled is not accepted.
    return DovelCheckTransferStatus(ch);
}

s32 DovelTransferBankedRam(DovelChannel* ch, u16 write) {
    if (const s32 probe = DovelProbeCartridge(ch)) {
        return probe;
    }
    s32 address = ch->addr;
    s32 left = ch->size;
    u8* bytes = ch->buf;
    while (left > 0) {
        // Each piece ends at the bank boundary: 0x200 bytes from 0x3F00 become 0x100 in bank 1 and
        // 0x100 in bank 2.
        const s32 n = std::min(left, kDovelRamBankBytes - (address & (kDovelRamBankBytes - 1)));
        if (DovelRamTransfer(ch, write, address, bytes, n) != 0) {
            return 1;
        }
        bytes += n;
        address += n;
        left -= n;
    }
    return DovelCheckTransferStatus(ch);
}

// Writes one block, reads it back into the second half of the scratch buffer and compares it with
// the caller's data. A difference is reported like a failed transfer.
s32 DovelWriteBlock(DovelChannel* ch) {
    s32 result = DovelProbeCartridge(ch);
    if (result == 0) {
        std::memcpy(sDovel.scratch, ch->buf, DOVEL_BLOCK_BYTES);
        result = DovelRamTransfer(ch, 1, ch->addr, sDovel.scratch, DOVEL_BLOCK_BYTES);
    }
    if (result == 0) {
        result = DovelRamTransfer(ch, 0, ch->addr, sDovel.scratch + DOVEL_BLOCK_BYTES, DOVEL_BLOCK_BYTES);
    }
    if (result == 0 && std::memcmp(sDovel.scratch + DOVEL_BLOCK_BYTES, ch->buf, DOVEL_BLOCK_BYTES) != 0) {
        result = 1;
    }
    // The block's state entry is touched only on failure. It is picked by the address in 256-byte
    // steps, and the mask keeps the index inside the table.
    if (result != 0 && ch->blockState != nullptr) {
        ch->blockState[(ch->addr >> 8) & (DOVEL_BLOCKS - 1)] = 0;
    }
    return result;
}

// The entry's bank number, or -1 (with a log line) when it lies outside the state table it indexes.
s32 DovelEntryBank(const DovelChannel* ch, s32 limit) {
    // A missing entry is given the limit itself, so it fails the same test as a bank that is too
    // high. Bit 7 is ignored: 0x85 names bank 5.
    const s32 bank = ch->bankEntry != nullptr ? (ch->bankEntry[0] & 0x7F) : limit;
    if (bank >= limit) {
        SPDLOG_ERROR("Tobik Player: a bank list names bank {} of {}; it cannot be loaded", bank, limit);
        return -1;
    }
    return bank;
}

// Loads a 16 KiB bank as two 8 KiB halves, each checked against a 16-bit sum in the entry: high
// byte first, in bytes 1 and 2 for the first half and 3 and 4 for the second.
s32 DovelLoadRomBank(DovelChannel* ch) {
    const s32 bank = DovelEntryBank(ch, DOVEL_ROM_BANKS);
    if (bank < 0 || ch->bankState == nullptr) {
        return 1;
    }
    ch->size = 0x2000;
    // A failed half leaves the transfer at the bank's start: a retry reads the same bank again, never the 8 KiB
    // after it (past the bank, and past the buffer for the last one).
    u8* const bankBuf = ch->buf;
    const s32 bankAddr = ch->addr;
    const auto fail = [&](s32 result) {
        ch->buf = bankBuf;
        ch->addr = bankAddr;
        return result;
    };
    for (s32 half = 0; half < 2; ++half) {
        // The channel's sum runs on across reads, so the half's own sum is the difference,
        // compared in its low 16 bits.
        const s32 before = ch->sum;
        if (const s32 result = DovelReadRomSummed(ch)) {
            return fail(result);
        }
        const u16 expected = static_cast<u16>(ch->bankEntry[1 + half * 2] << 8 | ch->bankEntry[2 + half * 2]);
        if (static_cast<u16>(ch->sum - before) != expected) {
            SPDLOG_ERROR("Tobik Player: ROM bank {} half {} sums to {:04x}, not {:04x}", bank, half,
                         static_cast<u16>(ch->sum - before), expected);
            return fail(1);
        }
        // Advances only between the halves; after a success the channel still points at the second
        // one.
        if (half == 0) {
            ch->buf += 0x2000;
            ch->addr += 0x2000;
        }
    }
    // Cleared only once both halves have matched their sums.
    ch->bankState[bank] = 0;
    return 0;
}

s32 DovelLoadRamBank(DovelChannel* ch) {
    const s32 bank = DovelEntryBank(ch, DOVEL_RAM_BANKS);
    if (bank < 0 || ch->sramState == nullptr) {
        return 1;
    }
    ch->size = 0x2000;
    s32 result = DovelTransferBankedRam(ch, 0);
    // Repeats the read while the save data in it does not check out; banks other than the one with
    // the main save pass at once. After the third repeat the data is taken as read.
    for (s32 again = 0; result == 0 && again < kDovelSaveRereads && Dovel_CheckMainSaveChecksum(ch) != 0; ++again) {
        ++ch->ramRetries;
        result = DovelTransferBankedRam(ch, 0);
    }
    if (result == 0) {
        ch->sramState[bank] = 0;
    }
    return result;
}

s32 DovelCarryOut(DovelChannel* ch, u8 code) {
    switch (code) {
    case DOVEL_REQ_READ_ROM:
        return DovelReadRomSummed(ch);
    case DOVEL_REQ_READ_RAM:
        return DovelTransferBankedRam(ch, 0);
    case DOVEL_REQ_WRITE_RAM:
        return DovelTransferBankedRam(ch, 1);
    case DOVEL_REQ_POWER_OFF:
        // Clearing the bit makes the next transfer check the connector and program the mapper
        // again.
        ch->status &= static_cast<u8>(~DOVEL_STATUS_POWERED);
        return osDovelPower(&ch->pfs, 0);
    case DOVEL_REQ_WRITE_BLOCK:
        return DovelWriteBlock(ch);
    case DOVEL_REQ_LOAD_ROM_BANK:
        return DovelLoadRomBank(ch);
    case DOVEL_REQ_LOAD_RAM_BANK:
        return DovelLoadRamBank(ch);
    case DOVEL_REQ_STATUS:
        return DovelCheckTransferStatus(ch);
    // A plain identify request ends here, its work already done by DovelIdentify.
    case 0:
        return 0;
    default:
        SPDLOG_ERROR("Tobik Player: unknown cartridge request {}", code);
        return 1;
    }
}

// Step 2 of a request with bit 7: initialise, read the identity and check the cartridge over.
s32 DovelIdentify(DovelChannel* ch, bool intoRecord) {
    if (osDovelInit(sDovel.siQueue, &ch->pfs, ch->channel) != 0) {
        return kDovelInitFailed;
    }
    // The first identification fills the channel's record. A repeated one goes to a scratch copy,
    // so that the two can be compared below.
    OSDovelId* target = intoRecord ? &ch->id : &sDovel.scratchId;
    if (osDovelReadId(&ch->pfs, target, &ch->status) != 0) {
        return 1;
    }
    s32 result = DovelCheckCartInserted(ch);
    if (result == 0) {
        // Has to come before the signature check, which reads RAM through the mapper.
        Dovel_InitializeCartridgeMapper(ch);
        result = DovelCheckTransferStatus(ch);
    }
    if (result == 0 && (ch->status & DOVEL_STATUS_POWERED) == 0) {
        result = 1;
    }
    if (result == 0 && ch->probeMarker != 0) {
        result = Dovel_VerifyProbeBlock(ch->channel);
    }
    // On a retry the identity must equal the recorded one, or a swapped cartridge would silently
    // continue the old request.
    if (result == 0 && !intoRecord && std::memcmp(&sDovel.scratchId, &ch->id, sizeof ch->id) != 0) {
        result = 1;
    }
    if (result == 0) {
        ch->sum = 0;
        ch->gameIndex = 0;
        ch->ramRetries = 0;
    }
    return result;
}

// The retry count is the number of attempts a request gets. Starting from 3, failures take it to
// 2, 1 and 0, and the third ends the request. Only success refills it, so after a lasting failure
// the next request has a single attempt.
void DovelServe(DovelChannel* ch) {
    const u8 request = ch->request;
    bool identify = (request & DOVEL_REQ_IDENTIFY) != 0;
    bool intoRecord = request == DOVEL_REQ_IDENTIFY;
    for (;;) {
        s32 result = identify ? DovelIdentify(ch, intoRecord) : 0;
        // Leaves at once without using up a retry.
        if (result == kDovelInitFailed) {
            break;
        }
        if (result == 0) {
            result = DovelCarryOut(ch, static_cast<u8>(request & 0x7F));
        }
        if (result == 0) {
            ch->request = 0;
            ch->retries = DOVEL_RETRIES;
            return;
        }
        const u8 budget = ch->retries;
        if (budget == 0) {
            break;
        }
        ch->retries = static_cast<u8>(budget - 1);
        if (budget == 1) {
            break;
        }
        // From the second attempt on, every request begins with an identification, whatever its
        // own bit 7 says.
        identify = true;
        intoRecord = false;
    }
    // The error is stored before the request is cleared, so code that sees the request gone finds
    // the result in place.
    ch->error = 1;
    ch->request = 0;
}

void* DovelIoThreadMain(void* /*arg*/) {
    for (;;) {
        // Busy drops only with an empty queue, so several queued requests look like one busy
        // stretch to a waiter.
        if (sDovel.ioQueue.validCount == 0) {
            sDovel.io.busy = 0;
        }
        u32 message = 0;
        port_osRecvMesgSz(&sDovel.ioQueue, &message, OS_MESG_BLOCK, sizeof message);
        if (message == DOVEL_IO_STOP) {
            sDovel.io.busy = 0;
            // Dovel_StopIoThread waits for this flag, so it is the last thing the thread changes.
            sDovel.io.alive = 0;
            return nullptr;
        }
        // The message is used as an array index below and must be in range first.
        if (message >= DOVEL_PORTS) {
            SPDLOG_ERROR("Tobik Player: a cartridge request names port {}; it is ignored", message);
            continue;
        }
        sDovel.io.busy = 1;
        DovelServe(&sDovel.channels[message]);
    }
}

} // namespace

extern "C" {

DovelChannel* Dovel_Channel(s32 port) {
    return port >= 0 && port < DOVEL_PORTS ? &sDovel.channels[port] : nullptr;
}

DovelIoFlags* Dovel_IoFlags(void) {
    return &sDovel.io;
}

// An invalid port selects port 0, so the functions that index with the active port need no check.
void Dovel_SetActivePort(s32 port) {
    sDovel.activePort = port >= 0 && port < DOVEL_PORTS ? port : 0;
}

s32 Dovel_ActivePort(void) {
    return sDovel.activePort;
}

void Dovel_StartIoThread(s32 id, s32 priority, OSMesgQueue* siQueue) {
    // Zeroing also clears old errors and pending requests. The fields that must not be zero are
    // set in the loop.
    std::memset(sDovel.channels, 0, sizeof sDovel.channels);
    sDovel.io = DovelIoFlags{};
    sDovel.siQueue = siQueue;
    for (s32 port = 0; port < DOVEL_PORTS; ++port) {
        DovelChannel& ch = sDovel.channels[port];
        ch.channel = static_cast<u8>(port);
        ch.pfs.channel = port;
        ch.retries = DOVEL_RETRIES;
        ch.curRomBank = ch.curRamBank = ch.mbcMode = kDovelUnknown;
    }
    // Queue and alive flag are ready before the thread starts, since it reads the queue
    // immediately.
    port_osCreateMesgQueue(&sDovel.ioQueue, sDovel.ioSlots, 4);
    sDovel.io.alive = 1;
    osCreateThread(&sDovel.ioThread, id, DovelIoThreadMain, nullptr, nullptr, priority);
    osStartThread(&sDovel.ioThread);
}

void Dovel_StopIoThread(s32 portMask) {
    if (sDovel.io.alive == 0) {
        return;
    }
    // The loop below switches power from the calling thread, so the I/O thread must have finished
    // its transfers first. A mask of 0x5 switches off ports 0 and 2.
    Dovel_WaitIdle();
    for (s32 port = 0; port < DOVEL_PORTS; ++port) {
        if ((portMask & (1 << port)) != 0) {
            sDovel.channels[port].status &= static_cast<u8>(~DOVEL_STATUS_POWERED);
            osDovelPower(&sDovel.channels[port].pfs, 0);
        }
    }
    Dovel_WaitIdle();
    port_osSendMesg(&sDovel.ioQueue, Port::WordMesg(DOVEL_IO_STOP), OS_MESG_BLOCK);
    DovelSpinUntilIdle(&sDovel.io.alive);
    sDovel.io = DovelIoFlags{};
}

// Takes one request at a time per channel. The transfer fields must be filled in before the call,
// because the thread may start on them at once.
s32 Dovel_PostRequest(DovelChannel* ch, u8 request) {
    if (ch == nullptr || ch->request != 0 || sDovel.io.alive == 0) {
        return 0;
    }
    // Set before the message is sent, as the thread reads it on arrival.
    ch->request = request;
    if (port_osSendMesg(&sDovel.ioQueue, Port::WordMesg(ch->channel), OS_MESG_NOBLOCK) != 0) {
        SPDLOG_ERROR("Tobik Player: the cartridge request queue is full; request {} is dropped", request);
        // Taken back so that a dropped request does not block the channel for later ones.
        ch->request = 0;
        return 0;
    }
    return 1;
}

void Dovel_WaitIdle(void) {
    if (sDovel.io.alive != 0) {
        DovelSpinUntilIdle(&sDovel.io.busy);
    }
}

s32 Dovel_IsBusy(void) {
    return sDovel.io.busy;
}

s32 Dovel_CheckConnectionBlocking(void) {
    DovelChannel* ch = &sDovel.channels[sDovel.activePort];
    // An earlier error is returned as it stands, without asking the cartridge again.
    if (ch->error == 0 && Dovel_PostRequest(ch, DOVEL_REQ_STATUS)) {
        Dovel_WaitIdle();
    }
    return ch->error != 0 ? -1 : 0;
}

// Judges by the cartridge bit alone, so a busy cartridge still counts as inserted although its
// status request fails.
s32 Dovel_IsCartridgeInserted(void) {
    DovelChannel* ch = &sDovel.channels[sDovel.activePort];
    if (Dovel_PostRequest(ch, DOVEL_REQ_STATUS)) {
        Dovel_WaitIdle();
    }
    return (ch->status & DOVEL_STATUS_CART_IN) != 0 ? 1 : 0;
}

s32 Dovel_ReidentifyCartridge(void) {
    DovelChannel* ch = &sDovel.channels[sDovel.activePort];
    // Waiting first keeps the two resets below from pulling a request out from under the thread.
    Dovel_WaitIdle();
    ch->error = 0;
    ch->request = 0;
    if (Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY)) {
        Dovel_WaitIdle();
    }
    if (ch->error != 0) {
        return ch->error;
    }
    return ch->probeMarker != 0 ? Dovel_VerifyProbeBlock(ch->channel) : 0;
}

void Dovel_PowerOff(void) {
    if (Dovel_PostRequest(&sDovel.channels[sDovel.activePort], DOVEL_REQ_POWER_OFF)) {
        Dovel_WaitIdle();
    }
}

// The transfer is 32 bytes long, so the value goes into its last byte, the one that stays in the
// register; for 0x2100 it lands at 0x211F. The bytes before it are zero.
void Dovel_WriteMapperRegister(DovelChannel* ch, u16 address, u8 value) {
    if (sDovelMapperLog != nullptr) {
        sDovelMapperLog(ch->channel, address, value);
    }
    sDovel.writeBuf[sizeof sDovel.writeBuf - 1] = value;
    osDovelReadWrite(&ch->pfs, 1, address, sDovel.writeBuf, sizeof sDovel.writeBuf);
}

// Enables the cartridge RAM, then clears the register at 0x4000 in both modes, because it holds
// the RAM bank in mode 1 and the upper ROM bank bits in mode 0. The remembered values at the end
// must match these writes.
void Dovel_InitializeCartridgeMapper(DovelChannel* ch) {
    Dovel_WriteMapperRegister(ch, 0x0000, 0x0A);
    Dovel_WriteMapperRegister(ch, 0x6000, 1);
    Dovel_WriteMapperRegister(ch, 0x4000, 0);
    Dovel_WriteMapperRegister(ch, 0x6000, 0);
    Dovel_WriteMapperRegister(ch, 0x4000, 0);
    Dovel_WriteMapperRegister(ch, 0x2100, 1);
    ch->curRomBank = 1;
    ch->curRamBank = 0;
    ch->mbcMode = 0;
}

void Dovel_SelectRomAddress(DovelChannel* ch, u8 bank) {
    // ROM and RAM selection share the register at 0x4000, so after a ROM access the RAM bank can
    // no longer be relied on.
    ch->curRamBank = kDovelUnknown;
    if (ch->mbcMode == 1) {
        Dovel_WriteMapperRegister(ch, 0x6000, 0);
        ch->mbcMode = 0;
        ch->curRomBank = kDovelUnknown;
    }
    if (bank == ch->curRomBank) {
        return;
    }
    // The upper bits are written only when they change. Going from bank 1 to 0x25 writes 1 to
    // 0x4000 and then 0x25 to 0x2100.
    if ((bank >> 5) != (ch->curRomBank >> 5)) {
        Dovel_WriteMapperRegister(ch, 0x4000, static_cast<u8>(bank >> 5));
    }
    Dovel_WriteMapperRegister(ch, 0x2100, bank);
    ch->curRomBank = bank;
}

void Dovel_SelectRamBank(DovelChannel* ch, u8 bank) {
    // The counterpart of the rule for ROM: the next ROM access has to select its bank afresh.
    ch->curRomBank = kDovelUnknown;
    if (ch->mbcMode != 1) {
        Dovel_WriteMapperRegister(ch, 0x6000, 1);
        ch->mbcMode = 1;
        ch->curRamBank = kDovelUnknown;
    }
    if (bank == ch->curRamBank) {
        return;
    }
    Dovel_WriteMapperRegister(ch, 0x4000, bank);
    ch->curRamBank = bank;
}

// Tests the RAM at the address with all zeros, all ones and finally a new signature, which stays
// there for later probes. What was at that address before is overwritten.
s32 Dovel_WriteVerifiedSramBlock(s32 port, s32 address, u8 marker) {
    DovelChannel* ch = Dovel_Channel(port);
    if (ch == nullptr) {
        return 1;
    }
    // Cleared first, so a failure part-way leaves the signature check switched off. A marker of 0
    // asks for just that.
    ch->probeMarker = 0;
    if (marker == 0) {
        return 0;
    }
    ch->probeStage = DOVEL_PROBE_WRITE;
    u8* pattern = sDovel.scratch;
    u8* readBack = sDovel.scratch + DOVEL_PROBE_BYTES;
    // The signature has to come last, since each pattern replaces the one before.
    for (s32 mode = 3; mode >= 1; --mode) {
        if (mode == 1) {
            DovelPrepareSignature(port);
            std::memcpy(pattern, sDovel.signature[port], DOVEL_PROBE_BYTES);
        } else {
            std::memset(pattern, mode == 3 ? 0x00 : 0xFF, DOVEL_PROBE_BYTES);
        }
        if (const s32 result = DovelRamTransfer(ch, 1, address, pattern, DOVEL_PROBE_BYTES)) {
            return result;
        }
        if (const s32 result = DovelRamTransfer(ch, 0, address, readBack, DOVEL_PROBE_BYTES)) {
            return result;
        }
        if (std::memcmp(pattern, readBack, DOVEL_PROBE_BYTES) != 0) {
            return kDovelMismatch;
        }
    }
    ch->probeMarker = marker;
    ch->sramAddr = address;
    ch->probeStage = 0;
    return 0;
}

// A failed transfer returns the transfer's own code, a foreign signature returns 2. In both cases
// probeStage keeps the mismatch stage.
s32 Dovel_VerifyProbeBlock(s32 port) {
    DovelChannel* ch = Dovel_Channel(port);
    if (ch == nullptr) {
        return 1;
    }
    ch->probeStage = DOVEL_PROBE_MISMATCH;
    const u8 marker = ch->probeMarker;
    ch->probeMarker = 0;
    u8 readBack[DOVEL_PROBE_BYTES];
    s32 result = DovelRamTransfer(ch, 0, ch->sramAddr, readBack, DOVEL_PROBE_BYTES);
    ch->probeMarker = marker;
    if (result == 0 && std::memcmp(readBack, sDovel.signature[port], DOVEL_PROBE_BYTES) != 0) {
        result = kDovelMismatch;
    }
    if (result == 0) {
        ch->probeStage = 0;
    }
    return result;
}

s32 Dovel_CheckMainSaveChecksum(DovelChannel* ch) {
    // Only RAM bank 1 holds the main save; any other address passes unchecked. The buffer must
    // hold the bank from its start, since the save is looked up at a fixed offset.
    if (ch->addr < 0x2000 || ch->addr > 0x3FFF) {
        return 0;
    }
    const u8* main = ch->buf + kDovelSaveNameAt;
    if (!Port::TobikLayout::JapaneseNameTerminated(main)) {
        return 11;
    }
    return Port::TobikLayout::JapaneseMainValid(main) ? 0 : 10;
}

// Passing null switches the log off. The pointer lies outside sDovel, so DovelIo::Reset does not
// remove it.
void Dovel_SetMapperLogForTesting(void (*log)(s32 port, u16 address, u8 value)) {
    sDovelMapperLog = log;
}

} // extern "C"

void DovelIo::Reset() {
    // The record holds console messages: set byte for byte.
    Lumo::StateRecords::Reset(sDovel);
}
