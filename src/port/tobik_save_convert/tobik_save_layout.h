#pragma once

// The 32 KiB battery RAM of a Tobik creature-game cartridge, in the Japanese layout the console game reads over the
// cartridge link and in the Western layout, as far as the program reads, writes, converts or checks it. Offsets are
// RAM offsets (the save file is a byte image of the RAM); numbers are big-endian. The ranges not named are carried
// unchanged.

#include <cstddef>
#include <cstdint>

namespace Port::TobikLayout {

inline constexpr size_t kSaveBytes = 32768;
inline constexpr size_t kBankBytes = 0x2000;
inline constexpr uint8_t kTerm = 0x50;
inline constexpr uint8_t kListEnd = 0xFF;
// Bank 0: the tag the console game reads when it probes the cartridge.
inline constexpr size_t kCartridgeTagBytes = 32;
inline constexpr size_t kCatalonBytes = 19;

// The 33-byte box record and the 44-byte party record that extends it.
inline constexpr size_t kBoxRecordBytes = 33;
inline constexpr size_t kPartyRecordBytes = 44;

// Both layouts' main data starts with the player's name.
inline constexpr size_t kMainStart = 0x2598;

namespace Japanese {
inline constexpr size_t kNameBytes = 6;
inline constexpr size_t kName = 0x2598;
inline constexpr size_t kMain = 0x259E; // owned and seen bitmaps, then the bag
inline constexpr size_t kRival = 0x25F1;
inline constexpr size_t kAfterRival = 0x25F7;
inline constexpr size_t kCurrentBox = 0x2842;
inline constexpr size_t kShiftedEnd = 0x2A94;
inline constexpr size_t kSprites = 0x2CD5;
inline constexpr size_t kParty = 0x2ED5;
inline constexpr size_t kBoxData = 0x302D;
inline constexpr size_t kChecksum = 0x3594;
inline constexpr size_t kMainDataEnd = 0x35A0; // the block the console game moves as one piece ends here
inline constexpr size_t kPartyBytes = 344;
inline constexpr size_t kBoxBytes = 1382;
inline constexpr size_t kBoxCreatures = 30;
inline constexpr size_t kBoxes = 8;
inline constexpr size_t kBoxesPerBank = 4;
} // namespace Japanese

namespace Western {
inline constexpr size_t kNameBytes = 11;
inline constexpr size_t kName = 0x2598;
inline constexpr size_t kMain = 0x25A3;
inline constexpr size_t kRival = 0x25F6;
inline constexpr size_t kAfterRival = 0x2601;
inline constexpr size_t kTrainerId = 0x2605;
inline constexpr size_t kCurrentBox = 0x284C;
inline constexpr size_t kSprites = 0x2D2C;
inline constexpr size_t kParty = 0x2F2C;
inline constexpr size_t kBoxData = 0x30C0;
inline constexpr size_t kChecksum = 0x3523;
inline constexpr size_t kPartyBytes = 404;
inline constexpr size_t kBoxBytes = 1122;
inline constexpr size_t kBoxCreatures = 20;
inline constexpr size_t kBoxes = 12;
inline constexpr size_t kBoxesPerBank = 6;
// Within banks 2 and 3: the bank's checksum over its boxes, then one per box.
inline constexpr size_t kBankChecksum = 0x1A4C;
inline constexpr size_t kBoxChecksums = 0x1A4D;
} // namespace Western

// The complement of the 8-bit sum of the bytes, as every checksum byte of the save holds it.
inline uint8_t SumComplement(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += bytes[i];
    }
    return static_cast<uint8_t>(~sum);
}

// One of the six bytes of a Japanese player's name is the terminator: a name that never ends is no save.
inline bool JapaneseNameTerminated(const uint8_t* name) {
    for (size_t i = 0; i < Japanese::kNameBytes; ++i) {
        if (name[i] == kTerm) {
            return true;
        }
    }
    return false;
}

// A Japanese main block (`main` at its player's name, RAM offset kMainStart, through its checksum byte) is valid
// when its name ends and its bytes with the checksum sum to 0xFF. The game's own readers apply the same rule.
inline bool JapaneseMainValid(const uint8_t* main) {
    constexpr size_t kCovered = Japanese::kChecksum - kMainStart;
    return JapaneseNameTerminated(main) && main[kCovered] == SumComplement(main, kCovered);
}

// The main data of a save of kSaveBytes is valid: for the Japanese layout as above, for the Western one its
// checksum byte agrees with the bytes it covers.
inline bool MainChecksumValid(const uint8_t* save, bool japanese) {
    if (japanese) {
        return JapaneseMainValid(save + kMainStart);
    }
    return save[Western::kChecksum] == SumComplement(save + kMainStart, Western::kChecksum - kMainStart);
}

} // namespace Port::TobikLayout
