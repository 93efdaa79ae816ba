#pragma once

// Reading and writing the file behind one save device (flash or SRAM), with the rules that keep the user's
// save safe: a file that exists but cannot be read (or is a FIFO, a device or a folder) is never replaced, and a
// file whose contents were not a valid save is moved aside, by rename, before it is first replaced. Every refusal
// and failure is logged and reported to the user through the save-failure mailbox.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Port::Os {

struct SaveFileState {
    const char* tag;        // "flash" or "sram": the bracketed tag of its standard-error lines
    std::string unreadable; // why an existing file could not be read; then it is never written
    std::string invalid;    // why the file's contents were not a valid save; moved aside before the first write
    bool operator==(const SaveFileState&) const = default;
};

enum class SaveFileRead { Missing, Read, Unreadable };

// Reads up to max bytes of the file at path into dst. A file that exists but cannot be read is Unreadable:
// state.unreadable then holds the reason, and the user is told that it will be left untouched.
SaveFileRead ReadSaveFile(SaveFileState& state, const std::string& path, uint8_t* dst, size_t max, size_t& got);

// Replaces the file with the bytes through the protected writer; true on success. Failures are reported.
bool WriteSaveFile(SaveFileState& state, const std::string& path, const uint8_t* data, size_t size);

} // namespace Port::Os
