/*
 * Keeps the console's 32 KiB save memory as an image in RAM, backed by a file. SramDma is the way
 * in: the first transfer loads the file, a write converts the bytes to QZX order and saves the
 * image if they differ, and a read converts them back for the caller. SramSave writes the whole
 * image at once, unless a Port_BeginSramWrite bracket is open; then the write waits for the last
 * Port_EndSramWrite.
 */
#include "lumo/utils/Env.h"
#include "port/os/save_devices.h"
#include "port/os/save_file.h"
#include "port/os/sram_codec.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Port::Os {
namespace {

constinit Lumo::EnvSwitch sSramFile("PORT_SRAM_FILE");
constinit Lumo::EnvSwitch sFlashFileForSram("PORT_FLASH_FILE");

// Lock order: gSramWriteLock before gSramLock; the save writer's own lock is taken only under gSramWriteLock.
std::mutex gSramWriteLock; // serialises loading and file writes; guards gSramFile
// Load problems are noted in its invalid field and remain there until the test reset clears them.
SaveFileState gSramFile{"sram", {}, {}};
std::mutex gSramLock;              // guards gSram and gSramLoaded
std::array<u8, kSramSize> gSram{}; // always in QZX byte order
bool gSramLoaded = false;
std::atomic<int> gSramBracket{0};
std::atomic<bool> gSramBracketDirty{false};

std::mutex gSramPathTextLock; // guards gSramPathText
std::string gSramPathText;    // storage of Port_SramFilePath's answer

bool BracketOpen() {
    return gSramBracket.load() > 0;
}

} // namespace

// Without its own switch the path comes from the flash file's, the extension replaced:
// "saves/a.flash" gives "saves/a.sra". A dot before the last separator belongs to a directory, so
// "my.dir/save" gives "my.dir/save.sra".
std::string SramPath() {
    if (sSramFile.IsSet()) {
        return sSramFile.Text();
    }
    std::string path = sFlashFileForSram.IsSet() ? sFlashFileForSram.Text() : std::string("quenlow.flash");
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        path.resize(dot);
    }
    return path + ".sra";
}

void SramLoad() {
    // Saving takes gSramWriteLock again, and a std::mutex is not recursive, so the rewrite has to
    // wait until the block below has released both locks.
    bool rewrite = false;
    {
        std::lock_guard writeLock(gSramWriteLock);
        std::lock_guard lock(gSramLock);
        if (gSramLoaded) {
            return;
        }
        gSramLoaded = true; // a failed load is not retried
        const std::string path = SramPath();
        // One byte more than the SRAM, to recognise an oversized file.
        std::vector<u8> scratch(kSramSize + 1, 0);
        size_t got = 0;
        if (ReadSaveFile(gSramFile, path, scratch.data(), scratch.size(), got) != SaveFileRead::Read) {
            return;
        }
        if (TraceFlash()) {
            std::fprintf(stderr, "[sram] loaded %zu bytes from %s\n", got, path.c_str());
        }
        const SramCodec& codec = TheSramCodec();
        // Only a file of exactly the right size can have its byte order recognised; other sizes
        // are copied as they are.
        if (got == kSramSize && codec.normalize != nullptr) {
            scratch.resize(kSramSize);
            std::vector<u8> normalized;
            SramOrder order = SramOrder::QZX;
            std::string error;
            if (codec.normalize(scratch, normalized, &order, error) && normalized.size() == kSramSize) {
                std::copy(normalized.begin(), normalized.end(), gSram.begin());
                if (order != SramOrder::QZX && order != SramOrder::Blank) {
                    const char* name = codec.orderName != nullptr ? codec.orderName(order) : "another byte order";
                    std::fprintf(stderr, "[sram] %s was in %s; rewriting it in QZX byte order\n", path.c_str(), name);
                    rewrite = true;
                }
            } else {
                std::fprintf(stderr, "[sram] %s: %s\n", path.c_str(), error.c_str());
                std::copy_n(scratch.begin(), kSramSize, gSram.begin());
                gSramFile.invalid = error.empty() ? std::string("its byte order was not recognised") : error;
            }
        } else {
            // A short file fills the start of the image and leaves the rest as it was. An empty
            // file is not marked invalid.
            std::copy_n(scratch.begin(), std::min(got, kSramSize), gSram.begin());
            if (got > kSramSize) {
                gSramFile.invalid = "it is larger than 32768 bytes";
            } else if (got != kSramSize && got > 0) {
                gSramFile.invalid = "it holds " + std::to_string(got) + " bytes instead of 32768";
            }
            if (!gSramFile.invalid.empty()) {
                SPDLOG_WARN("[sram] {}: {}; its first bytes are used as they are", path, gSramFile.invalid);
            }
        }
    }
    if (rewrite) {
        SramSave();
    }
}

void SramSave() {
    if (BracketOpen()) {
        gSramBracketDirty.store(true);
        return;
    }
    SramWriteFile();
}

void SramWriteFile() {
    std::lock_guard writeLock(gSramWriteLock);
    std::array<u8, kSramSize> snapshot;
    {
        // gSramLock is held just for the copy, so transfers need not wait for the disk. The write
        // lock spans copy and write, so an older snapshot cannot land after a newer one.
        std::lock_guard lock(gSramLock);
        snapshot = gSram;
    }
    WriteSaveFile(gSramFile, SramPath(), snapshot.data(), snapshot.size());
}

void SramDma(s32 direction, u32 devAddr, u8* buffer, size_t size) {
    // Addresses wrap at 32 KiB, but a transfer stops at the end: offset 0x7FF0 with size 0x40
    // moves 0x10 bytes.
    const size_t offset = devAddr & 0x7FFFu;
    const size_t count = std::min(size, kSramSize - offset);
    // Loading comes before a write too, since saving replaces the whole file and would otherwise
    // lose the bytes outside this transfer.
    SramLoad();
    const SramCodec& codec = TheSramCodec();
    if (direction == 1) {
        std::array<u8, kSramSize> converted;
        std::memcpy(converted.data(), buffer, count);
        if (codec.toQZX != nullptr) {
            // The data sits at the start of the scratch array, so the codec is told its real SRAM
            // offset separately.
            codec.toQZX(converted.data(), offset, count);
        }
        bool changed = false;
        {
            std::lock_guard lock(gSramLock);
            if (std::memcmp(gSram.data() + offset, converted.data(), count) != 0) {
                std::memcpy(gSram.data() + offset, converted.data(), count);
                changed = true;
            }
        }
        if (changed) {
            // Called after gSramLock is released, because SramWriteFile takes the locks in the
            // opposite order.
            SramSave();
        }
        return;
    }
    {
        std::lock_guard lock(gSramLock);
        std::memcpy(buffer, gSram.data() + offset, count);
    }
    if (codec.toHost != nullptr) {
        codec.toHost(buffer, offset, count);
    }
}

std::vector<uint8_t> SramContentsForTesting() {
    std::lock_guard lock(gSramLock);
    return {gSram.begin(), gSram.end()};
}

// Leaves the file alone; the next transfer loads it afresh.
void ResetSramForTesting() {
    std::lock_guard writeLock(gSramWriteLock);
    std::lock_guard lock(gSramLock);
    gSram.fill(0);
    gSramLoaded = false;
    gSramBracket.store(0);
    gSramBracketDirty.store(false);
    gSramFile.unreadable.clear();
    gSramFile.invalid.clear();
}

void ResetSaveDevicesForTesting() {
    ResetFlashForTesting();
    ResetSramForTesting();
}

} // namespace Port::Os

using namespace Port::Os;

// The pointer refers to shared storage that the next call reassigns, so copy the text to keep it.
extern "C" const char* Port_SramFilePath(void) {
    std::lock_guard lock(gSramPathTextLock);
    gSramPathText = SramPath();
    return gSramPathText.c_str();
}

extern "C" void Port_BeginSramWrite(void) {
    gSramBracket.fetch_add(1);
}

extern "C" void Port_EndSramWrite(void) {
    int open = gSramBracket.load();
    do {
        if (open <= 0) {
            return; // an end without a begin closes nothing
        }
    } while (!gSramBracket.compare_exchange_weak(open, open - 1));
    if (open == 1 && gSramBracketDirty.exchange(false)) {
        SramWriteFile();
    }
}

extern "C" void Port_SaveWritten(void) {}
