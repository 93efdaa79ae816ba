#include "game/handheld/player/tobik_cart_load.h"

#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

constexpr s32 kStreamEntryBytes = 6;
constexpr s32 kStreamMaxEntries = TOBIK_BANK_LIST_BYTES / kStreamEntryBytes;
constexpr u8 kStreamListEnd = 0xFF;
constexpr u8 kStreamQueued = 2;
constexpr u8 kStreamOnDemand = 3;
constexpr s32 kStreamRamBanks = DOVEL_RAM_BYTES / 0x2000;
constexpr s32 kStreamBlockBytes = DOVEL_BLOCK_BYTES;
// Blocks 0-4 (the first 1,280 bytes of RAM bank 0) are the program's scratch and are never written back.
constexpr s32 kStreamScratchBlocks = 5;
constexpr s32 kVerifyRewrites = 20;
// Each write-back step writes a block or waits for one; more tries than this means the link is stuck.
constexpr s32 kVerifyMaxSteps = 1 << 16;

// The state entry of a list id, or null (with a log line) when the id lies outside the banks there are: ROM ids
// index the 64 bank states, battery-RAM ids the four banks of the 32 KiB battery RAM.
volatile u8* StreamStateOf(DovelChannel* ch, u8 id) {
    const s32 bank = id & 0x7F;
    if ((id & kTobikRamBankId) != 0) {
        if (bank < kStreamRamBanks && ch->sramState != nullptr) {
            return &ch->sramState[bank];
        }
    } else if (bank < DOVEL_ROM_BANKS && ch->bankState != nullptr) {
        return &ch->bankState[bank];
    }
    SPDLOG_ERROR("Tobik Player: the bank list names {} bank {}, which does not exist; it is skipped",
                 (id & kTobikRamBankId) != 0 ? "battery-RAM" : "ROM", bank);
    return nullptr;
}

const u8* StreamFindEntry(const u8* list, u8 id) {
    for (s32 i = 0; list != nullptr && i < kStreamMaxEntries; ++i) {
        const u8* entry = list + i * kStreamEntryBytes;
        if (entry[0] == kStreamListEnd) {
            return nullptr;
        }
        if (entry[0] == id) {
            return entry;
        }
    }
    return nullptr;
}

s32 StreamPost(DovelChannel* ch, const u8* entry) {
    const s32 bank = entry[0] & 0x7F;
    ch->bankEntry = entry;
    ch->size = 0x2000;
    if ((entry[0] & kTobikRamBankId) != 0) {
        ch->addr = bank << 13;
        ch->buf = ch->sramBuf + ch->addr;
        return Dovel_PostRequest(ch, DOVEL_REQ_LOAD_RAM_BANK);
    }
    ch->addr = bank << 14;
    ch->buf = ch->romBuf + ch->addr;
    return Dovel_PostRequest(ch, DOVEL_REQ_LOAD_ROM_BANK);
}

// The whole ROM's byte sum once every bank has been read: the header's global checksum covers all bytes but its
// own two, so the total is that checksum plus its two bytes.
bool StreamSumMatches(const DovelChannel* ch) {
    const u8* sum = reinterpret_cast<const u8*>(&ch->id.sum);
    const u16 expected = static_cast<u16>(sum[0] * 257 + sum[1] * 2);
    return static_cast<u16>(ch->sum) == expected;
}

// Posts a transfer and waits for it; false when the channel failed.
bool VerifyTransfer(DovelChannel* ch, u8 request, u8* buf, s32 addr) {
    ch->buf = buf;
    ch->addr = addr;
    ch->size = kStreamBlockBytes;
    if (!Dovel_PostRequest(ch, request)) {
        return false;
    }
    Dovel_WaitIdle();
    return ch->error == 0;
}

bool VerifyCartridgeStillThere(DovelChannel* ch) {
    if (!Dovel_IsCartridgeInserted()) {
        return false;
    }
    return ch->probeMarker == 0 || Dovel_VerifyProbeBlock(ch->channel) == 0;
}

// Reads back every block written since the load; a block that differs is written again (up to 20 times in all).
bool VerifyWrittenBlocks(DovelChannel* ch) {
    s32 rewrites = kVerifyRewrites;
    for (s32 block = 0; block < DOVEL_BLOCKS; ++block) {
        if (ch->blockDirty[block] != 0) {
            continue;
        }
        u8* ours = ch->ramBuf + block * kStreamBlockBytes;
        if (!VerifyTransfer(ch, DOVEL_REQ_READ_RAM, ch->verifyBuf, block * kStreamBlockBytes)) {
            return false;
        }
        if (std::memcmp(ch->verifyBuf, ours, kStreamBlockBytes) == 0) {
            continue;
        }
        if (rewrites == 0 || !VerifyCartridgeStillThere(ch) ||
            !VerifyTransfer(ch, DOVEL_REQ_WRITE_RAM, ours, block * kStreamBlockBytes)) {
            return false;
        }
        --rewrites;
        block = -1;
    }
    return true;
}

} // namespace

extern "C" {

void Dovel_QueueNextBankLoad(DovelChannel* ch) {
    DovelIoFlags* io = Dovel_IoFlags();
    if (ch == nullptr || io->streamState == 0 || ch->request != 0 || ch->error != 0) {
        return;
    }
    if (io->streamState == 2) {
        io->streamState = 0;
        return;
    }
    for (s32 i = 0; ch->bankList != nullptr && i < kStreamMaxEntries; ++i) {
        const u8* entry = ch->bankList + i * kStreamEntryBytes;
        if (entry[0] == kStreamListEnd) {
            break;
        }
        volatile u8* state = StreamStateOf(ch, entry[0]);
        if (state == nullptr || *state == kTobikBankPresent) {
            continue;
        }
        *state = kStreamQueued;
        ch->retries = 1;
        StreamPost(ch, entry);
        return;
    }
    if (StreamSumMatches(ch)) {
        Dovel_PostRequest(ch, DOVEL_REQ_POWER_OFF);
        io->streamState = 2;
        return;
    }
    SPDLOG_ERROR("Tobik Player: the cartridge's ROM sums to {:04x}, which its header does not confirm",
                 static_cast<u16>(ch->sum));
    ch->error = 2;
}

s32 Dovel_RequestBankLoad(s32 port, u8 bankId) {
    DovelChannel* ch = Dovel_Channel(port);
    if (ch == nullptr) {
        SPDLOG_ERROR("Tobik Player: a bank load names port {}", port);
        return -2;
    }
    Dovel_WaitIdle();
    if (Dovel_IoFlags()->streamState == 0 || ch->request != 0 || ch->error != 0) {
        return -2;
    }
    const u8* entry = StreamFindEntry(ch->bankList, bankId);
    volatile u8* state = entry != nullptr ? StreamStateOf(ch, bankId) : nullptr;
    if (state == nullptr) {
        return -1;
    }
    if (*state != kTobikBankPresent) {
        *state = kStreamOnDemand;
        if (StreamPost(ch, entry)) {
            Dovel_WaitIdle();
        }
    }
    return ch->error != 0 ? -1 : 0;
}

s32 Dovel_RequestBankLoadCurrentPort(u8 bankId) {
    return Dovel_RequestBankLoad(Dovel_ActivePort(), bankId);
}

s32 Dovel_WriteBackDirtySramBlock(s32 port) {
    DovelChannel* ch = Dovel_Channel(port);
    if (ch == nullptr || ch->blockState == nullptr) {
        return DOVEL_WB_ERROR;
    }
    if (Dovel_IsBusy() || ch->request != 0) {
        return DOVEL_WB_BUSY;
    }
    if (ch->error != 0) {
        return DOVEL_WB_ERROR;
    }
    const DovelIoFlags* io = Dovel_IoFlags();
    for (s32 block = 0; block < DOVEL_BLOCKS; ++block) {
        if (ch->blockState[block] != kTobikBlockChanged) {
            continue;
        }
        if (io->streamState != 0 || io->writeBackOn == 0) {
            return DOVEL_WB_NOT_NOW;
        }
        ch->blockState[block] = 1;
        ch->blockDirty[block] = 0;
        ch->buf = ch->ramBuf + block * kStreamBlockBytes;
        ch->addr = block * kStreamBlockBytes;
        ch->size = kStreamBlockBytes;
        Dovel_PostRequest(ch, DOVEL_REQ_WRITE_BLOCK);
        return DOVEL_WB_STARTED;
    }
    if ((ch->status & DOVEL_STATUS_POWERED) != 0) {
        Dovel_PostRequest(ch, DOVEL_REQ_POWER_OFF);
    }
    return DOVEL_WB_NOTHING;
}

s32 Dovel_HasUnsavedSramBlocks(void) {
    const DovelChannel* ch = Dovel_Channel(Dovel_ActivePort());
    if (ch->blockState == nullptr) {
        return 0;
    }
    // A save is being written while the saving indicator shows (it outlasts the block write it was started for) or
    // while a block write is still in flight.
    if (gTobikEmu.savingIndicator != 0 || ch->request == DOVEL_REQ_WRITE_BLOCK) {
        return 1;
    }
    for (s32 block = 0; block < DOVEL_BLOCKS; ++block) {
        if (ch->blockState[block] == kTobikBlockChanged) {
            return 1;
        }
    }
    return 0;
}

s32 Dovel_VerifyRamBlocks(s32 port) {
    DovelChannel* ch = Dovel_Channel(port);
    if (ch == nullptr || ch->blockState == nullptr) {
        return 1;
    }
    bool ok = false;
    for (s32 step = 0; step < kVerifyMaxSteps; ++step) {
        const s32 result = Dovel_WriteBackDirtySramBlock(port);
        if (result == DOVEL_WB_NOTHING) {
            ok = true;
            break;
        }
        if (result > DOVEL_WB_STARTED) {
            break;
        }
        // The I/O thread needs the processor to carry the write out: in lockstep, time stands still otherwise.
        Port_TobikIoSpin();
        if (step + 1 == kVerifyMaxSteps) {
            SPDLOG_ERROR("Tobik Player: the save write-back did not finish");
        }
    }
    Dovel_WaitIdle();
    ok = ok && VerifyWrittenBlocks(ch);
    if (ok) {
        return 0;
    }
    // Written blocks are written again later, and blocks that never got written stay changed.
    for (s32 block = 0; block < DOVEL_BLOCKS; ++block) {
        if (ch->blockDirty[block] == 0) {
            ch->blockState[block] = kTobikBlockChanged;
        }
    }
    return 1;
}

s32 TobikEmu_WriteBackStep(void) {
    const s32 port = Dovel_ActivePort();
    DovelChannel* ch = Dovel_Channel(port);
    if (ch->blockState != nullptr && ch->blockDirty != nullptr) {
        std::memset(ch->blockState, 0xFF, kStreamScratchBlocks);
        std::memset(ch->blockDirty, 0xFF, kStreamScratchBlocks);
    }
    return Dovel_WriteBackDirtySramBlock(port);
}

} // extern "C"
