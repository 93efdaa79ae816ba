/*
 * Keeps the 32 KiB SRAM in memory and mirrors it to its file. SramDma carries the game's data: it
 * makes sure the file is loaded, converts between host and QZX order through the installed codec,
 * and calls SramSave when a write changed something. While a bracket from Port_BeginSramWrite is
 * open, a save is just noted, and the outermost Port_EndSramWrite performs it once. Contents and
 * file state form one resettable record, with the locks and bracket counters kept beside it.
 * Whoever holds either lock must release it before saving, because SramWriteFile takes both.
 */
#include "lumo/utils/StateRecords.h"
#include "port/devices/save_devices.h"
#include "port/devices/save_file.h"
#include "port/devices/sram_codec.h"
#include "port/userfiles/file_names.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Port::Os {
namespace {

// Lock order: writeLock before lock; the save writer's own lock is taken only under writeLock.
// The locks and atomics are not copyable and stay beside the record; pathText is not reset either.
struct SramLocks {
    std::mutex writeLock; // gSramWriteLock: serialises loading and file writes; guards SramState::file
    std::mutex lock;      // gSramLock: guards SramState::sram and SramState::loaded
    // Number of brackets now open; while it is above zero, SramSave sets bracketDirty instead of
    // writing.
    std::atomic<int> bracket{0};
    std::atomic<bool> bracketDirty{false};
    std::mutex pathTextLock; // guards pathText
    std::string pathText;    // storage of Port_SramFilePath's answer
};

SramLocks& TheSramLocks() {
    static SramLocks sLocks;
    return sLocks;
}

struct SramState {
    SaveFileState file{"sram", {}, {}};
    std::array<u8, kSramSize> sram{}; // always in QZX byte order
    bool loaded = false;
    bool operator==(const SramState&) const = default;
};

SramState& TheSramState() {
    static SramState sState;
    return sState;
}

[[maybe_unused]] const bool kSramRegistered = Lumo::StateRecords::Register("SRAM", TheSramState());

bool BracketOpen() {
    return TheSramLocks().bracket.load() > 0;
}

} // namespace

std::string SramPath() {
    if (sSramFile.IsSet()) {
        return sSramFile.Text();
    }
    return WithExtension(sFlashFile.IsSet() ? sFlashFile.Text() : std::string("quenlow.flash"), ".sra");
}

// Both locks are held for the whole read, so a second thread that arrives meanwhile waits and then
// finds the contents complete.
void SramLoad() {
    bool rewrite = false;
    {
        std::lock_guard writeLock(TheSramLocks().writeLock);
        std::lock_guard lock(TheSramLocks().lock);
        if (TheSramState().loaded) {
            return;
        }
        TheSramState().loaded = true; // a failed load is not retried
        const std::string path = SramPath();
        // One byte more than the SRAM, to recognise an oversized file.
        std::vector<u8> scratch(kSramSize + 1, 0);
        size_t got = 0;
        // With a missing or unreadable file the SRAM stays zeroed. For an unreadable one,
        // ReadSaveFile has also recorded a reason that makes WriteSaveFile refuse to replace it.
        if (ReadSaveFile(TheSramState().file, path, scratch.data(), scratch.size(), got) != SaveFileRead::Read) {
            return;
        }
        if (TraceFlash()) {
            std::fprintf(stderr, "[sram] loaded %zu bytes from %s\n", got, path.c_str());
        }
        const SramCodec& codec = TheSramCodec();
        if (got == kSramSize && codec.normalize != nullptr) {
            scratch.resize(kSramSize);
            std::vector<u8> normalized;
            SramOrder order = SramOrder::QZX;
            std::string error;
            if (codec.normalize(scratch, normalized, &order, error) && normalized.size() == kSramSize) {
                std::copy(normalized.begin(), normalized.end(), TheSramState().sram.begin());
                // A blank image has no order to correct, so it does not cause a rewrite.
                if (order != SramOrder::QZX && order != SramOrder::Blank) {
                    const char* name = codec.orderName != nullptr ? codec.orderName(order) : "another byte order";
                    std::fprintf(stderr, "[sram] %s was in %s; rewriting it in QZX byte order\n", path.c_str(), name);
                    rewrite = true;
                }
            } else {
                std::fprintf(stderr, "[sram] %s: %s\n", path.c_str(), error.c_str());
                std::copy_n(scratch.begin(), kSramSize, TheSramState().sram.begin());
                // The reason must not be empty: WriteSaveFile moves the old file aside only when
                // it finds text here.
                TheSramState().file.invalid = error.empty() ? std::string("its byte order was not recognised") : error;
            }
        } else {
            // A 100-byte file fills bytes 0 to 99, leaves the rest zero and is marked invalid. An
            // oversized file yields 32769 bytes, of which 32768 are kept. An empty file gets no
            // reason, so the next write replaces it without moving it aside.
            std::copy_n(scratch.begin(), std::min(got, kSramSize), TheSramState().sram.begin());
            if (got > kSramSize) {
                TheSramState().file.invalid = "it is larger than 32768 bytes";
            } else if (got != kSramSize && got > 0) {
                TheSramState().file.invalid = "it holds " + std::to_string(got) + " bytes instead of 32768";
            }
            if (!TheSramState().file.invalid.empty()) {
                SPDLOG_WARN("[sram] {}: {}; its first bytes are used as they are", path, TheSramState().file.invalid);
            }
        }
    }
    // Waits until the block above has released both locks, since SramWriteFile locks them again
    // and a std::mutex must not be locked twice by one thread.
    if (rewrite) {
        SramSave();
    }
}

void SramSave() {
    if (BracketOpen()) {
        TheSramLocks().bracketDirty.store(true);
        return;
    }
    SramWriteFile();
}

void SramWriteFile() {
    // Held across both the copy and the file write, so that an older snapshot cannot reach the
    // disk after a newer one.
    std::lock_guard writeLock(TheSramLocks().writeLock);
    std::array<u8, kSramSize> snapshot;
    {
        std::lock_guard lock(TheSramLocks().lock);
        snapshot = TheSramState().sram;
    }
    WriteSaveFile(TheSramState().file, SramPath(), snapshot.data(), snapshot.size());
}

void SramDma(s32 direction, u32 devAddr, u8* buffer, size_t size) {
    // Addresses wrap at 32 KiB and the length is cut at the end of the SRAM: address 0x08007FF0
    // with size 64 gives offset 32752 and count 16.
    const size_t offset = devAddr & 0x7FFFu;
    const size_t count = std::min(size, kSramSize - offset);
    SramLoad();
    const SramCodec& codec = TheSramCodec();
    if (direction == 1) {
        // The codec converts in place, so it works on a copy and the game's buffer stays in host
        // order.
        std::array<u8, kSramSize> converted;
        std::memcpy(converted.data(), buffer, count);
        if (codec.toQZX != nullptr) {
            codec.toQZX(converted.data(), offset, count);
        }
        bool changed = false;
        {
            std::lock_guard lock(TheSramLocks().lock);
            // Writing the same bytes again does not touch the file.
            if (std::memcmp(TheSramState().sram.data() + offset, converted.data(), count) != 0) {
                std::memcpy(TheSramState().sram.data() + offset, converted.data(), count);
                changed = true;
            }
        }
        if (changed) {
            SramSave();
        }
        return;
    }
    {
        std::lock_guard lock(TheSramLocks().lock);
        std::memcpy(buffer, TheSramState().sram.data() + offset, count);
    }
    if (codec.toHost != nullptr) {
        codec.toHost(buffer, offset, count);
    }
}

std::vector<uint8_t> SramContentsForTesting() {
    std::lock_guard lock(TheSramLocks().lock);
    return {TheSramState().sram.begin(), TheSramState().sram.end()};
}

void Sram::Reset() {
    SramLocks& locks = TheSramLocks();
    std::lock_guard writeLock(locks.writeLock);
    std::lock_guard lock(locks.lock);
    // The loaded flag is cleared too, so the next DMA reads the file again; changes not yet
    // written are dropped.
    Lumo::StateRecords::Reset(TheSramState());
    locks.bracket.store(0);
    locks.bracketDirty.store(false);
}

} // namespace Port::Os

using namespace Port::Os;

// The returned pointer refers to shared storage, so it holds good until the next call; copy the
// text to keep it longer.
extern "C" const char* Port_SramFilePath(void) {
    std::lock_guard lock(TheSramLocks().pathTextLock);
    TheSramLocks().pathText = SramPath();
    return TheSramLocks().pathText.c_str();
}

extern "C" void Port_BeginSramWrite(void) {
    TheSramLocks().bracket.fetch_add(1);
}

extern "C" void Port_EndSramWrite(void) {
    int open = TheSramLocks().bracket.load();
    do {
        if (open <= 0) {
            return; // an end without a begin closes nothing
        }
    } while (!TheSramLocks().bracket.compare_exchange_weak(open, open - 1));
    // With two nested brackets the first end goes from 2 to 1 and writes nothing; the second sees
    // 1 and writes if a save was noted.
    if (open == 1 && TheSramLocks().bracketDirty.exchange(false)) {
        SramWriteFile();
    }
}

extern "C" void Port_SaveWritten(void) {}
