/*
 * Serves block reads and writes of the EEPROM from one save file. Reads and writes first check the
 * request's range. A read loads the whole file and copies out the part asked for; a write lays the
 * new bytes over the full image and replaces the file. The single-block calls forward to the long
 * ones with a length of 8.
 */
#include "liblumo/libhexos/os_eeprom.h"

#include "lumo/core/Context.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string EepromPath() {
    return Lumo::Context::GetPathRelativeToAppDirectory(EEPROM_FILE_NAME);
}

// A request must stay inside the 512 bytes; the block address alone could reach byte 2,040.
bool InRange(u8 address, s32 length) {
    // Block 63 with 8 bytes ends at 504 + 8 = 512 and passes; block 64 with 8 bytes ends at 520
    // and fails. The 64-bit sum keeps a huge length from overflowing.
    return length >= 0 && int64_t{address} * EEPROM_BLOCK_SIZE + length <= EEPROM_SIZE;
}

} // namespace

// Reports the fixed type without looking at the file, so a missing save does not change the
// answer.
extern "C" s32 osEepromProbe(OSMesgQueue* /*mq*/) {
    return EEPROM_TYPE_4K;
}

extern "C" s32 osEepromLongRead(OSMesgQueue* /*mq*/, u8 address, u8* buffer, s32 length) {
    if (!InRange(address, length)) {
        SPDLOG_WARN("osEepromLongRead: block {} + {} bytes lies outside the EEPROM", address, length);
        return -1;
    }
    const std::string path = EepromPath();
    const auto contents = Lumo::RegularFile::ReadAll(path, EEPROM_SIZE);
    // Only a file of exactly 512 bytes is accepted, which keeps the copy below inside the
    // contents. On failure the caller's buffer is left untouched.
    if (!contents || contents->size() != EEPROM_SIZE) {
        return -1;
    }
    std::memcpy(buffer, contents->data() + address * EEPROM_BLOCK_SIZE, static_cast<size_t>(length));
    return 0;
}

extern "C" s32 osEepromRead(OSMesgQueue* mq, u8 address, u8* buffer) {
    return osEepromLongRead(mq, address, buffer, EEPROM_BLOCK_SIZE);
}

extern "C" s32 osEepromLongWrite(OSMesgQueue* mq, u8 address, u8* buffer, s32 length) {
    if (!InRange(address, length)) {
        SPDLOG_WARN("osEepromLongWrite: block {} + {} bytes lies outside the EEPROM", address, length);
        return -1;
    }
    u8 contents[EEPROM_SIZE] = {};
    // A partial write needs the other blocks from the file, because the whole image is written
    // back. A write of all 512 bytes skips that read.
    if (!(address == 0 && length == EEPROM_SIZE)) {
        osEepromLongRead(mq, 0, contents, EEPROM_SIZE); // a missing file leaves the rest 0
    }
    std::memcpy(contents + address * EEPROM_BLOCK_SIZE, buffer, static_cast<size_t>(length));
    // Replaced through a synced temporary file, never truncated in place.
    const std::string path = EepromPath();
    const auto outcome =
        Lumo::AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(contents), sizeof contents));
    if (!outcome.Written()) {
        SPDLOG_ERROR("osEepromLongWrite: cannot write {}", path);
        return -1;
    }
    return 0;
}

extern "C" s32 osEepromWrite(OSMesgQueue* mq, u8 address, u8* buffer) {
    return osEepromLongWrite(mq, address, buffer, EEPROM_BLOCK_SIZE);
}
