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

// Lock order: gFlashWriteLock before gFlashLock; neither is held while the other device's locks are taken.
std::mutex gFlashWriteLock; // serialises loading and file writes; guards gFlashFile
SaveFileState gFlashFile{"flash", {}, {}};
std::mutex gFlashLock; // guards everything below
std::array<u8, kFlashSize> gFlash = [] {
    std::array<u8, kFlashSize> erased;
    erased.fill(0xFF);
    return erased;
}();
bool gFlashLoaded = false;
bool gFlashBankWrite = false;
bool gFlashBankWriteDirty = false;
FlashMode gFlashMode = FlashMode::Array;
u32 gFlashStatus = 0;
u8 gFlashWriteBuf[kFlashPage] = {};
bool gFlashEraseChip = false;
size_t gFlashEraseFirstPage = 0;

} // namespace

bool TraceFlash() {
    return sTraceFlash.IsSet();
}

std::string FlashPath() {
    return sFlashFile.IsSet() ? sFlashFile.Text() : std::string("quenlow.flash");
}

void FlashLoad() {
    std::lock_guard writeLock(gFlashWriteLock);
    std::lock_guard lock(gFlashLock);
    if (gFlashLoaded) {
        return;
    }
    gFlashLoaded = true;
    const std::string path = FlashPath();
    // One byte more than the chip, to recognise an oversized file, which must not be cut silently by a save.
    std::vector<u8> scratch(kFlashSize + 1);
    size_t got = 0;
    if (ReadSaveFile(gFlashFile, path, scratch.data(), scratch.size(), got) != SaveFileRead::Read) {
        return;
    }
    // A missing file leaves the chip erased; a short one fills only its start.
    std::copy_n(scratch.begin(), std::min(got, kFlashSize), gFlash.begin());
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] loaded %zu bytes from %s\n", std::min(got, kFlashSize), path.c_str());
    }
    if (got > kFlashSize) {
        gFlashFile.invalid = "it is larger than 131072 bytes";
        SPDLOG_WARN("[flash] {}: {}; its first 128 KiB are used", path, gFlashFile.invalid);
    }
}

void FlashSave() {
    std::lock_guard writeLock(gFlashWriteLock);
    std::vector<u8> snapshot;
    {
        std::lock_guard lock(gFlashLock);
        if (gFlashBankWrite) {
            gFlashBankWriteDirty = true;
            return;
        }
        snapshot.assign(gFlash.begin(), gFlash.end());
    }
    WriteSaveFile(gFlashFile, FlashPath(), snapshot.data(), snapshot.size());
}

void FlashDma(s32 direction, u32 devAddr, u8* buffer, size_t size) {
    FlashLoad();
    std::lock_guard lock(gFlashLock);
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] dma dir=%d dev=0x%x size=0x%zx mode=%d\n", direction, devAddr, size,
                     static_cast<int>(gFlashMode));
    }
    if (direction == 1) {
        // Nothing reaches the chip until a program command.
        std::memcpy(gFlashWriteBuf, buffer, std::min(size, kFlashPage));
    } else if (gFlashMode == FlashMode::Id) {
        std::memcpy(buffer, kFlashId, std::min(size, sizeof kFlashId));
    } else {
        const size_t offset = 2 * static_cast<size_t>(devAddr);
        if (offset < kFlashSize) {
            std::memcpy(buffer, gFlash.data() + offset, std::min(size, kFlashSize - offset));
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
    const size_t page = data & 0xFFFFu;
    bool save = false;
    {
        std::lock_guard lock(gFlashLock);
        switch (data >> 24) {
        case 0xD2:
            gFlashMode = FlashMode::Status;
            break;
        case 0xE1:
            gFlashMode = FlashMode::Id;
            break;
        case 0xF0:
            gFlashMode = FlashMode::Array;
            break;
        case 0x3C:
            gFlashEraseChip = true;
            gFlashEraseFirstPage = 0;
            break;
        case 0x4B:
            gFlashEraseChip = false;
            gFlashEraseFirstPage = page;
            break;
        case 0x78: {
            const size_t start = gFlashEraseFirstPage * kFlashPage;
            const size_t length = kFlashSectorPages * kFlashPage;
            if (gFlashEraseChip) {
                gFlash.fill(0xFF);
            } else if (start + length <= kFlashSize) {
                std::fill_n(gFlash.begin() + static_cast<ptrdiff_t>(start), length, u8{0xFF});
            }
            gFlashStatus = 8;
            save = true;
            break;
        }
        case 0xA5: {
            const size_t start = page * kFlashPage;
            if (start + kFlashPage <= kFlashSize) {
                // Programming only clears bits.
                for (size_t i = 0; i < kFlashPage; i++) {
                    gFlash[start + i] &= gFlashWriteBuf[i];
                }
            }
            gFlashStatus = 4;
            save = true;
            break;
        }
        default:
            break; // 0xB4 is accepted without a visible effect; anything else is ignored
        }
    }
    if (save) {
        FlashSave();
    }
}

u32 FlashRegisterRead() {
    std::lock_guard lock(gFlashLock);
    const u32 value = gFlashMode == FlashMode::Status ? gFlashStatus : 0;
    if (TraceFlash()) {
        std::fprintf(stderr, "[flash] status read -> 0x%x (mode %d)\n", value, static_cast<int>(gFlashMode));
    }
    return value;
}

FlashMode CurrentFlashMode() {
    std::lock_guard lock(gFlashLock);
    return gFlashMode;
}

std::vector<uint8_t> FlashContentsForTesting() {
    std::lock_guard lock(gFlashLock);
    return {gFlash.begin(), gFlash.end()};
}

void ResetFlashForTesting() {
    std::lock_guard writeLock(gFlashWriteLock);
    std::lock_guard lock(gFlashLock);
    gFlash.fill(0xFF);
    gFlashLoaded = false;
    gFlashBankWrite = false;
    gFlashBankWriteDirty = false;
    gFlashMode = FlashMode::Array;
    gFlashStatus = 0;
    std::memset(gFlashWriteBuf, 0, sizeof gFlashWriteBuf);
    gFlashEraseChip = false;
    gFlashEraseFirstPage = 0;
    gFlashFile.unreadable.clear();
    gFlashFile.invalid.clear();
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" void Port_BeginFlashBankWrite(void) {
    std::lock_guard lock(gFlashLock);
    gFlashBankWrite = true;
    gFlashBankWriteDirty = false;
}

extern "C" void Port_EndFlashBankWrite(void) {
    bool held = false;
    {
        std::lock_guard lock(gFlashLock);
        gFlashBankWrite = false;
        held = gFlashBankWriteDirty;
        gFlashBankWriteDirty = false;
    }
    if (held) {
        FlashSave();
    }
}
