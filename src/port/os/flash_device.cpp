/*
 * Emulates a 128 KiB flash chip as an image in memory, backed by a save file. DMA transfers and
 * commands first make sure the file has been loaded. A DMA write only fills a page buffer; the
 * program and erase commands then change the image, set the status and save the whole image.
 * Between Port_BeginFlashBankWrite and Port_EndFlashBankWrite a save is only noted, so many page
 * writes end in one file write.
 */
#include "lumo/utils/Env.h"
#include "port/os/save_devices.h"
#include "port/os/save_file.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Port::Os {
namespace {

constinit Lumo::EnvSwitch sTraceFlash("PORT_TRACE_FLASH");
constinit Lumo::EnvSwitch sFlashFile("PORT_FLASH_FILE");

// The chip identifier read in Id mode: two words in host order.
constexpr u32 kFlashId[2] = {0x11118001u, 0x00C2001Eu};

// An erased chip reads as all ones, the state from which programming can clear bits.
std::array<u8, kFlashSize> Erased() {
    std::array<u8, kFlashSize> erased;
    erased.fill(0xFF);
    return erased;
}

// Lock order: writeLock before lock; neither is held while the other device's locks are taken.
struct FlashState {
    std::mutex writeLock; // gFlashWriteLock: serialises loading and file writes; guards file
    SaveFileState file{"flash", {}, {}};
    std::mutex lock; // gFlashLock: guards everything below
    std::array<u8, kFlashSize> chip = Erased();
    bool loaded = false;
    bool bankWrite = false;
    // Set when a save was asked for during a bank write and is still owed.
    bool bankWriteDirty = false;
    FlashMode mode = FlashMode::Array;
    u32 status = 0;
    // The last page sent by DMA; it stays here after a program command, until the next DMA write
    // or Reset.
    u8 writeBuf[kFlashPage] = {};
    // Which erase the next 0x78 carries out: the whole chip after 0x3C, or one sector from
    // eraseFirstPage after 0x4B.
    bool eraseChip = false;
    size_t eraseFirstPage = 0;
};

FlashState& State() {
    static FlashState sState;
    return sState;
}

} // namespace

bool TraceFlash() {
    return sTraceFlash.IsSet();
}

std::string FlashPath() {
    return sFlashFile.IsSet() ? sFlashFile.Text() : std::string("quenlow.flash");
}

void FlashLoad() {
    std::lock_guard writeLock(State().writeLock);
    std::lock_guard lock(State().lock);
    if (State().loaded) {
        return;
    }
    // Set before the read, so a missing or unreadable file is not tried again at every access;
    // only Reset allows another load.
    State().loaded = true;
    const std::string path = FlashPath();
    // One byte more than the chip, to recognise an oversized file, which must not be cut silently by a save.
    std::vector<u8> scratch(kFlashSize + 1);
    size_t got = 0;
    if (ReadSaveFile(State().file, path, scratch.data(), scratch.size(), got) != SaveFileRead::Read) {
        return;
    }
    // A missing file leaves the chip erased; a short one fills only its start.
    std::copy_n(scratch.begin(), std::min(got, kFlashSize), State().chip.begin());
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] loaded %zu bytes from %s\n", std::min(got, kFlashSize), path.c_str());
    }
    if (got > kFlashSize) {
        State().file.invalid = "it is larger than 131072 bytes";
        SPDLOG_WARN("[flash] {}: {}; its first 128 KiB are used", path, State().file.invalid);
    }
}

void FlashSave() {
    std::lock_guard writeLock(State().writeLock);
    std::vector<u8> snapshot;
    {
        // The chip lock is held just for the copy, so status reads need not wait for the file.
        // writeLock stays held until the file is written, which keeps an older snapshot from
        // landing over a newer one.
        std::lock_guard lock(State().lock);
        if (State().bankWrite) {
            State().bankWriteDirty = true;
            return;
        }
        snapshot.assign(State().chip.begin(), State().chip.end());
    }
    WriteSaveFile(State().file, FlashPath(), snapshot.data(), snapshot.size());
}

void FlashDma(s32 direction, u32 devAddr, u8* buffer, size_t size) {
    FlashLoad();
    std::lock_guard lock(State().lock);
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] dma dir=%d dev=0x%x size=0x%zx mode=%d\n", direction, devAddr, size,
                     static_cast<int>(State().mode));
    }
    if (direction == 1) {
        // Nothing reaches the chip until a program command.
        std::memcpy(State().writeBuf, buffer, std::min(size, kFlashPage));
    } else if (State().mode == FlashMode::Id) {
        std::memcpy(buffer, kFlashId, std::min(size, sizeof kFlashId));
    } else {
        // devAddr counts two-byte units: 0x40 reads from byte 0x80. A read running past the end of
        // the chip is cut short, and one starting beyond it leaves the buffer as it was.
        const size_t offset = 2 * static_cast<size_t>(devAddr);
        if (offset < kFlashSize) {
            std::memcpy(buffer, State().chip.data() + offset, std::min(size, kFlashSize - offset));
        }
    }
}

void FlashCommand(u32 devAddr, u32 data) {
    FlashLoad();
    if ((devAddr & 0x0FFF0000u) == 0) {
        return; // the data area, not the command register
    }
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] cmd dev=0x%x data=0x%08x\n", devAddr, data);
    }
    // The top byte of data is the command and the low 16 bits the page: 0xA5000081 programs page
    // 0x81 from the page buffer.
    const size_t page = data & 0xFFFFu;
    bool save = false;
    {
        std::lock_guard lock(State().lock);
        switch (data >> 24) {
        case 0xD2:
            State().mode = FlashMode::Status;
            break;
        case 0xE1:
            State().mode = FlashMode::Id;
            break;
        case 0xF0:
            State().mode = FlashMode::Array;
            break;
        case 0x3C:
            // This only selects the erase; nothing changes in the chip until 0x78 arrives.
            State().eraseChip = true;
            State().eraseFirstPage = 0;
            break;
        case 0x4B:
            State().eraseChip = false;
            State().eraseFirstPage = page;
            break;
        case 0x78: {
            const size_t start = State().eraseFirstPage * kFlashPage;
            const size_t length = kFlashSectorPages * kFlashPage;
            if (State().eraseChip) {
                State().chip.fill(0xFF);
            } else if (start + length <= kFlashSize) {
                std::fill_n(State().chip.begin() + static_cast<ptrdiff_t>(start), length, u8{0xFF});
            }
            State().status = 8;
            save = true;
            break;
        }
        case 0xA5: {
            const size_t start = page * kFlashPage;
            if (start + kFlashPage <= kFlashSize) {
                // Programming only clears bits.
                for (size_t i = 0; i < kFlashPage; i++) {
                    // For example, 0xF0 programmed with 0x3C becomes 0x30; getting ones back takes
                    // an erase.
                    State().chip[start + i] &= State().writeBuf[i];
                }
            }
            State().status = 4;
            save = true;
            break;
        }
        default:
            break; // 0xB4 is accepted without a visible effect; anything else is ignored
        }
    }
    // Called after the chip lock is released, because FlashSave takes writeLock first and then
    // that same lock, which is not recursive.
    if (save) {
        FlashSave();
    }
}

u32 FlashRegisterRead() {
    std::lock_guard lock(State().lock);
    // The status shows only in Status mode; in the other modes the register reads 0.
    const u32 value = State().mode == FlashMode::Status ? State().status : 0;
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] status read -> 0x%x (mode %d)\n", value, static_cast<int>(State().mode));
    }
    return value;
}

FlashMode CurrentFlashMode() {
    std::lock_guard lock(State().lock);
    return State().mode;
}

std::vector<uint8_t> FlashContentsForTesting() {
    std::lock_guard lock(State().lock);
    return {State().chip.begin(), State().chip.end()};
}

// Takes both locks in the usual order, so a save in progress finishes first. With loaded cleared,
// the next DMA or command reads the file again.
void Flash::Reset() {
    FlashState& state = State();
    std::lock_guard writeLock(state.writeLock);
    std::lock_guard lock(state.lock);
    state.chip.fill(0xFF);
    state.loaded = false;
    state.bankWrite = false;
    state.bankWriteDirty = false;
    state.mode = FlashMode::Array;
    state.status = 0;
    std::memset(state.writeBuf, 0, sizeof state.writeBuf);
    state.eraseChip = false;
    state.eraseFirstPage = 0;
    state.file.unreadable.clear();
    state.file.invalid.clear();
}

} // namespace Port::Os

using namespace Port::Os;

// Pairs do not nest: the hold is a single flag, so the first end call lifts it.
extern "C" void Port_BeginFlashBankWrite(void) {
    std::lock_guard lock(State().lock);
    State().bankWrite = true;
    State().bankWriteDirty = false;
}

extern "C" void Port_EndFlashBankWrite(void) {
    bool held = false;
    {
        std::lock_guard lock(State().lock);
        // Cleared before the save below, which would otherwise only mark itself as owed again.
        State().bankWrite = false;
        held = State().bankWriteDirty;
        State().bankWriteDirty = false;
    }
    if (held) {
        FlashSave();
    }
}
