/*
 * Emulates a flash save chip in memory and keeps it in a file. FlashDma moves data between the
 * caller and the chip or its page buffer, FlashCommand changes the mode, erases or programs, and
 * FlashRegisterRead returns the status. The first transfer or command loads the file, and each
 * erase or program command saves the whole chip again. Between Port_BeginFlashBankWrite and
 * Port_EndFlashBankWrite saves are only noted, and a single one follows at the end. Two mutexes
 * guard the state, and code that needs both takes writeLock first.
 */
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/devices/save_devices.h"
#include "port/devices/save_file.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Port::Os {
namespace {

// Logs the flash chip's commands, transfers and status reads.
constinit Lumo::EnvSwitch sTraceFlash("PORT_TRACE_FLASH");

// The chip identifier read in Id mode: two words in host order.
constexpr u32 kFlashId[2] = {0x11118001u, 0x00C2001Eu};

// Erased flash has all bits set, and programming can only clear them, so a new chip must start as
// 0xFF and not as zero.
std::array<u8, kFlashSize> Erased() {
    std::array<u8, kFlashSize> erased;
    erased.fill(0xFF);
    return erased;
}

// Lock order: writeLock before lock; neither is held while the other device's locks are taken.
struct FlashLocks {
    std::mutex writeLock; // gFlashWriteLock: serialises loading and file writes; guards FlashState::file
    std::mutex lock;      // gFlashLock: guards the rest of FlashState
};

FlashLocks& TheFlashLocks() {
    static FlashLocks sLocks;
    return sLocks;
}

// The chip and its file; the locks that guard them are not copyable and stay beside it.
struct FlashState {
    SaveFileState file{"flash", {}, {}};
    std::array<u8, kFlashSize> chip = Erased();
    bool loaded = false;
    bool bankWrite = false;
    // Set when a save was asked for during a bank write, so that its end knows whether the file
    // has to be written.
    bool bankWriteDirty = false;
    FlashMode mode = FlashMode::Array;
    u32 status = 0;
    u8 writeBuf[kFlashPage] = {};
    bool eraseChip = false;
    size_t eraseFirstPage = 0;
    bool operator==(const FlashState&) const = default;
};

FlashState& TheFlashState() {
    static FlashState sState;
    return sState;
}

[[maybe_unused]] const bool kFlashRegistered = Lumo::StateRecords::Register("flash", TheFlashState());

} // namespace

bool TraceFlash() {
    return sTraceFlash.IsSet();
}

std::string FlashPath() {
    return sFlashFile.IsSet() ? sFlashFile.Text() : std::string("quenlow.flash");
}

// Takes both locks itself, so a caller must hold neither: the mutexes are not recursive.
void FlashLoad() {
    std::lock_guard writeLock(TheFlashLocks().writeLock);
    std::lock_guard lock(TheFlashLocks().lock);
    if (TheFlashState().loaded) {
        return;
    }
    // Set before the read, so a file that cannot be read is not tried again on every access; the
    // chip then stays as it was.
    TheFlashState().loaded = true;
    const std::string path = FlashPath();
    // One byte more than the chip, to recognise an oversized file, which must not be cut silently by a save.
    std::vector<u8> scratch(kFlashSize + 1);
    size_t got = 0;
    if (ReadSaveFile(TheFlashState().file, path, scratch.data(), scratch.size(), got) != SaveFileRead::Read) {
        return;
    }
    // A missing file leaves the chip erased; a short one fills only its start.
    std::copy_n(scratch.begin(), std::min(got, kFlashSize), TheFlashState().chip.begin());
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] loaded %zu bytes from %s\n", std::min(got, kFlashSize), path.c_str());
    }
    if (got > kFlashSize) {
        // Only the chip's size is used, but the reason is recorded in the file's state, which
        // WriteSaveFile receives with each save.
        TheFlashState().file.invalid = "it is larger than 131072 bytes";
        SPDLOG_WARN("[flash] {}: {}; its first 128 KiB are used", path, TheFlashState().file.invalid);
    }
}

// The chip is copied under lock and written to the file after lock is released, so transfers do
// not wait for the disk. Holding writeLock throughout keeps two saves from overlapping or putting
// an older copy over a newer one.
void FlashSave() {
    std::lock_guard writeLock(TheFlashLocks().writeLock);
    std::vector<u8> snapshot;
    {
        std::lock_guard lock(TheFlashLocks().lock);
        // The file would otherwise receive a half-finished bank. The request is remembered and the
        // caller returns without a write.
        if (TheFlashState().bankWrite) {
            TheFlashState().bankWriteDirty = true;
            return;
        }
        snapshot.assign(TheFlashState().chip.begin(), TheFlashState().chip.end());
    }
    WriteSaveFile(TheFlashState().file, FlashPath(), snapshot.data(), snapshot.size());
}

void FlashDma(s32 direction, u32 devAddr, u8* buffer, size_t size) {
    FlashLoad();
    std::lock_guard lock(TheFlashLocks().lock);
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] dma dir=%d dev=0x%x size=0x%zx mode=%d\n", direction, devAddr, size,
                     static_cast<int>(TheFlashState().mode));
    }
    // Direction 1 goes towards the chip and fills the page buffer only. At most one page is taken,
    // and a shorter transfer leaves the rest of the buffer with its earlier bytes.
    if (direction == 1) {
        // Nothing reaches the chip until a program command.
        std::memcpy(TheFlashState().writeBuf, buffer, std::min(size, kFlashPage));
    } else if (TheFlashState().mode == FlashMode::Id) {
        std::memcpy(buffer, kFlashId, std::min(size, sizeof kFlashId));
    } else {
        // Device addresses count units of two bytes, so address 0x80 means byte offset 256. A read
        // that runs past the end is cut short and leaves the rest of the caller's buffer
        // unchanged.
        const size_t offset = 2 * static_cast<size_t>(devAddr);
        if (offset < kFlashSize) {
            std::memcpy(buffer, TheFlashState().chip.data() + offset, std::min(size, kFlashSize - offset));
        }
    }
}

void FlashCommand(u32 devAddr, u32 data) {
    FlashLoad();
    // Only bits 16 to 27 are tested: 0x10000 reaches the command register, 0xFFFF does not.
    if ((devAddr & 0x0FFF0000u) == 0) {
        return; // the data area, not the command register
    }
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] cmd dev=0x%x data=0x%08x\n", devAddr, data);
    }
    // The top byte of the data is the command and the low 16 bits are a page number, which only
    // the sector choice and the program command use.
    const size_t page = data & 0xFFFFu;
    bool save = false;
    {
        std::lock_guard lock(TheFlashLocks().lock);
        switch (data >> 24) {
        case 0xD2:
            TheFlashState().mode = FlashMode::Status;
            break;
        case 0xE1:
            TheFlashState().mode = FlashMode::Id;
            break;
        case 0xF0:
            TheFlashState().mode = FlashMode::Array;
            break;
        case 0x3C:
            // This command and 0x4B only choose what to erase; the contents change when 0x78
            // arrives. The choice stays in force for later erases until another one replaces it.
            TheFlashState().eraseChip = true;
            TheFlashState().eraseFirstPage = 0;
            break;
        case 0x4B:
            TheFlashState().eraseChip = false;
            TheFlashState().eraseFirstPage = page;
            break;
        case 0x78: {
            const size_t start = TheFlashState().eraseFirstPage * kFlashPage;
            const size_t length = kFlashSectorPages * kFlashPage;
            if (TheFlashState().eraseChip) {
                TheFlashState().chip.fill(0xFF);
            } else if (start + length <= kFlashSize) {
                std::fill_n(TheFlashState().chip.begin() + static_cast<ptrdiff_t>(start), length, u8{0xFF});
            }
            TheFlashState().status = 8;
            save = true;
            break;
        }
        case 0xA5: {
            const size_t start = page * kFlashPage;
            if (start + kFlashPage <= kFlashSize) {
                // Programming only clears bits.
                for (size_t i = 0; i < kFlashPage; i++) {
                    // The AND keeps a bit only where both have it: a chip byte 0xF0 programmed
                    // with 0x3C becomes 0x30. Getting the 1 bits back takes an erase.
                    TheFlashState().chip[start + i] &= TheFlashState().writeBuf[i];
                }
            }
            TheFlashState().status = 4;
            save = true;
            break;
        }
        default:
            break; // 0xB4 is accepted without a visible effect; anything else is ignored
        }
    }
    // The save waits until the block above has released lock, because FlashSave takes writeLock
    // and then lock again; calling it inside would deadlock.
    if (save) {
        FlashSave();
    }
}

u32 FlashRegisterRead() {
    std::lock_guard lock(TheFlashLocks().lock);
    // The last erase or program status is kept in every mode but shows only in Status mode; the
    // other modes read 0.
    const u32 value = TheFlashState().mode == FlashMode::Status ? TheFlashState().status : 0;
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] status read -> 0x%x (mode %d)\n", value, static_cast<int>(TheFlashState().mode));
    }
    return value;
}

FlashMode CurrentFlashMode() {
    std::lock_guard lock(TheFlashLocks().lock);
    return TheFlashState().mode;
}

// Copies the chip as it stands in memory and does not load the file first.
std::vector<uint8_t> FlashContentsForTesting() {
    std::lock_guard lock(TheFlashLocks().lock);
    return {TheFlashState().chip.begin(), TheFlashState().chip.end()};
}

// Both locks are needed because the reset replaces the file's state as well as the chip's.
void Flash::Reset() {
    std::lock_guard writeLock(TheFlashLocks().writeLock);
    std::lock_guard lock(TheFlashLocks().lock);
    Lumo::StateRecords::Reset(TheFlashState());
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" void Port_BeginFlashBankWrite(void) {
    std::lock_guard lock(TheFlashLocks().lock);
    TheFlashState().bankWrite = true;
    TheFlashState().bankWriteDirty = false;
}

extern "C" void Port_EndFlashBankWrite(void) {
    bool held = false;
    {
        std::lock_guard lock(TheFlashLocks().lock);
        // Must be cleared before FlashSave runs, which would otherwise only mark the state dirty
        // again and write nothing.
        TheFlashState().bankWrite = false;
        held = TheFlashState().bankWriteDirty;
        TheFlashState().bankWriteDirty = false;
    }
    // The flag was copied out under the lock, so the save can run without it. A bank write during
    // which no save was asked for leaves the file untouched.
    if (held) {
        FlashSave();
    }
}
