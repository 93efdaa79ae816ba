#pragma once

// The conversion unit's shared state: the game's tables, and the names store with the display map under one lock.

#include "port/tobik_save_convert/tobik_save_convert.h"

#include <mutex>
#include <unordered_map>

namespace TobikSaveConvert {

const GameTables& Tables();

struct NamesStore {
    std::mutex lock;         // gStoreLock: taken after the cartridge lock, never before it
    NameMap store;           // guarded by lock
    bool dirty = false;      // guarded by lock: entries not yet in the file
    bool loaded = false;     // guarded by lock
    bool memoryOnly = false; // guarded by lock: fuzzing and benchmarks keep the store off the disk
    std::unordered_map<std::string, std::string> display; // guarded by lock: console text to Western UTF-8
};

NamesStore& TheStore();

// A save's name field up to its terminator, at most `field` bytes.
ByteString ReadSaveName(const Bytes& save, size_t at, size_t field);
// Fills the field with terminators, then the name, always leaving one terminator.
void WriteSaveName(Bytes& save, size_t at, size_t field, const ByteString& name);

// Loads the store file once per run (the caller holds the lock).
void LoadStoreLocked(NamesStore& store);
// Writes the store file when it gained entries (the caller holds the lock).
void SaveStoreLocked(NamesStore& store);

} // namespace TobikSaveConvert
