#pragma once

// The conversion unit's shared state: the game's tables, and the names store with the display map under one lock.

#include "port/tobik_save_convert/tobik_save_convert.h"

#include <mutex>
#include <unordered_map>

namespace TobikSaveConvert {

const GameTables& Tables();

// Equal bytes, for names and keys of a few bytes: a loop costs less than a call to memcmp, which the fuzz build
// also reports to the fuzzer.
inline bool SameBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    if (aSize != bSize) {
        return false;
    }
    for (size_t i = 0; i < aSize; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The names store's resettable state, guarded by NamesStore::lock.
struct NamesRecord {
    NameMap store;
    bool dirty = false; // entries not yet in the file
    bool loaded = false;
    bool memoryOnly = false;                              // fuzzing and benchmarks keep the store off the disk
    std::unordered_map<std::string, std::string> display; // console text to Western UTF-8
    bool operator==(const NamesRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct NamesStore {
    std::mutex lock; // gStoreLock: taken after the cartridge lock, never before it
    NamesRecord record;
};

NamesStore& TheStore();

// NameWestToJp into a string the caller keeps.
void AssignNameWestToJp(const ByteString& west, bool european, ByteString& out);

// A save's name field up to its terminator, at most `field` bytes.
ByteString ReadSaveName(const Bytes& save, size_t at, size_t field);
// Fills the field with terminators, then the name, always leaving one terminator.
void WriteSaveName(Bytes& save, size_t at, size_t field, const ByteString& name);

// Loads the store file once per run (the caller holds the lock).
void LoadStoreLocked(NamesRecord& store);
// Writes the store file when it gained entries (the caller holds the lock).
void SaveStoreLocked(NamesRecord& store);

} // namespace TobikSaveConvert
