// The player's pictures, lists, palettes and sound data looked up in the game's data, as the frame pictures are.

#include "game/handheld/player/tobik_emu_art.h"

#include "port/app/host_routines.h"
#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr s32 kArtMaxListCommands = 64;
constexpr s32 kArtEditions = 4;
// One more than the text palettes: the extra last row is handed to the text code as a separate
// argument.
constexpr s32 kArtPalettes = TOBIK_TEXT_PALETTES + 1;
constexpr s32 kArtNoiseRates = 8;
constexpr s32 kArtNoiseLoops = 32;

// A piece of the screens: where a picture goes in the art record (null for the other pieces), its size and the
// name the log gives it. One row per piece before the glyph lists, in piece order.
struct ArtPiece {
    // Points into the record given to ArtPieceTable, so a row may be written through only while
    // that record lives.
    const void** slot;
    s32 width; // 0: not a picture
    s32 height;
    const char* name;
};
using ArtPieces = std::array<ArtPiece, TOBIK_ART_LISTS>;

// A row's position is its piece number, which also selects the address in the game's data. A new
// piece therefore needs its row at the matching place.
ArtPieces ArtPieceTable(TobikEmuScreenArt* art) {
    TobikEmuScreenArt& a = *art;
    return {{
        {&a.barLeft, 8, 16, "bar left"},
        {&a.barMiddle, 8, 16, "bar middle"},
        {&a.barRight, 8, 16, "bar right"},
        {&a.buttonIcons[0], 12, 12, "START icon"},
        {&a.buttonIcons[1], 12, 12, "L icon"},
        {&a.buttonIcons[2], 12, 12, "R icon"},
        {&a.buttonIcons[3], 12, 12, "C-left icon"},
        {&a.buttonIcons[4], 12, 12, "C-down icon"},
        {&a.cUpIcon, 12, 12, "C-up icon"},
        {&a.cRightIcon, 12, 12, "C-right icon"},
        {&a.bIcon, 12, 12, "B icon"},
        {&a.speedPictures[0], 24, 13, "speed picture 1"},
        {&a.speedPictures[1], 24, 13, "speed picture 2"},
        {&a.speedLabels[0], 16, 5, "speed label 1"},
        {&a.speedLabels[1], 24, 5, "speed label 2"},
        {&a.levelLit, 8, 6, "lit mark"},
        {&a.levelUnlit, 8, 6, "unlit mark"},
        {&a.accessPicture, 16, 10, "access picture"},
        {&a.editionPictures[0], 12, 12, "edition picture 1"},
        {&a.editionPictures[1], 12, 12, "edition picture 2"},
        {&a.editionPictures[2], 12, 12, "edition picture 3"},
        {&a.editionPictures[3], 12, 12, "edition picture 4"},
        {&a.accessIconSheet, 132, TOBIK_ACCESS_FRAMES, "access icons"},
        {nullptr, 0, 0, "edition colours"},
        {nullptr, 0, 0, "menu glyphs"},
        {nullptr, 0, 0, "loading glyphs"},
        {nullptr, 0, 0, "saving glyphs"},
        {&a.backgroundTile, 64, 64, "background tile"},
        {&a.panelTile, 8, 8, "panel tile"},
        {&a.consolePicture, 64, 48, "console picture"},
        {&a.cursorMark, 8, 8, "cursor mark"},
        {&a.startLabel, 32, 12, "Start label"},
        {&a.selectLabel, 32, 12, "Select label"},
    }};
}
// Pins four of the numbers only. Two pictures of equal size swapped between these points would
// still compile and end up in each other's slots.
static_assert(TOBIK_ART_ACCESS_ICONS == 22 && TOBIK_ART_EDITION_COLOURS == 23 && TOBIK_ART_BACKGROUND_TILE == 27 &&
                  TOBIK_ART_LISTS == 33,
              "the table's rows follow the pieces");

// Host-order copies of colours whose byte order the game's data decides. Copied from the game's data when the
// player loads its art; not run state.
u16 sArtEditionColours[kArtEditions];
u16 sArtPalettes[kArtPalettes][16];

// A piece of at least `bytes` bytes at its address, or null.
const u8* ArtFind(u32 address, u32 bytes) {
    const auto* found = reinterpret_cast<const u8*>(FLift_Resolve(address));
    // Data that is too short is treated like data that is absent, so callers may read the full
    // size they asked for without further checks.
    if (found == nullptr || Port::BufferExtentOf(found) < bytes) {
        return nullptr;
    }
    return found;
}

// A glyph command list that ends within the data it lies in, or null.
const u8* ArtFindList(u32 address) {
    const auto* list = reinterpret_cast<const u8*>(FLift_Resolve(address));
    const size_t extent = Port::BufferExtentOf(list);
    size_t at = 0;
    // A command is six bytes plus as many as its sixth byte says, and a first byte of 0 ends the
    // list. The inclusive bound allows 64 commands and one more look for the end.
    for (s32 n = 0; list != nullptr && n <= kArtMaxListCommands; n++) {
        if (at >= extent) {
            return nullptr;
        }
        if (list[at] == 0) {
            return list;
        }
        // Keeps the read of the sixth byte inside the data. The bytes after it are covered by the
        // next pass, which needs one more byte beyond them.
        if (at + 6 > extent) {
            return nullptr;
        }
        // A command whose sixth byte is 3 takes 9 bytes, so the next one starts at offset 9.
        at += 6 + list[at + 5];
    }
    return nullptr;
}

// Colours as the game's data holds them (in its byte order) into host order.
void ArtColours(const u8* from, u16* to, s32 count) {
    // Asked once for the start of the data and applied to the whole run, so one call must not span
    // pieces of differing byte order.
    const s32 order = TobikEmu_PixelOrderOf(from);
    for (s32 i = 0; i < count; i++) {
        to[i] = TobikEmu_PortReadPixel(from, i, order);
    }
}

// A 32-bit value of the game's data: host order when it was lifted as such, else big-endian.
u32 ArtWord(const u8* from, s32 i) {
    u32 v = 0;
    std::memcpy(&v, from + i * 4, sizeof v);
    // On a little-endian host the bytes 00 00 01 00 read as 0x00010000, and the swap gives 0x100.
    // Data already lifted as 32-bit values must skip the swap or it would be reversed again.
    return FLift_ScalarSize(from) == 4 ? v : __builtin_bswap32(v);
}

void ArtNoteMissing(std::string& missing, const char* what) {
    missing += missing.empty() ? "" : ", ";
    missing += what;
}

// Everything that is not a picture; false when the piece is missing.
bool ArtOther(TobikEmuScreenArt* art, s32 piece) {
    const u8* found = ArtFind(TOBIK_ART_ADDR(piece), TobikEmu_ArtPieceBytes(piece));
    if (found == nullptr) {
        return false;
    }
    switch (piece) {
    case TOBIK_ART_EDITION_COLOURS:
        ArtColours(found, sArtEditionColours, kArtEditions);
        art->editionColours = sArtEditionColours;
        art->editionColourCount = kArtEditions;
        return true;
    case TOBIK_ART_STATUS_MENU_GLYPHS:
        art->statusMenuGlyphs = found;
        return true;
    case TOBIK_ART_STATUS_LOADING_GLYPHS:
        art->statusAccessGlyphs[0] = found;
        return true;
    case TOBIK_ART_STATUS_SAVING_GLYPHS:
        art->statusAccessGlyphs[1] = found;
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

u32 TobikEmu_ArtPieceBytes(s32 piece) {
    if (piece >= 0 && piece < TOBIK_ART_LISTS) {
        // A throwaway record: the table needs one to form its slots, but only the width and height
        // are read here.
        TobikEmuScreenArt art{};
        const ArtPiece row = ArtPieceTable(&art)[static_cast<size_t>(piece)];
        if (row.width != 0) {
            // Two bytes per pixel, with the width rounded up to a multiple of four: 24 by 13 gives
            // 624 bytes. The widths in the table are multiples of four already, so rounding
            // matters only for a new odd size.
            return static_cast<u32>(((row.width + 3) & ~3) * row.height * 2);
        }
    }
    switch (piece) {
    case TOBIK_ART_EDITION_COLOURS:
        return kArtEditions * 2;
    case TOBIK_ART_STATUS_MENU_GLYPHS:
        return 5;
    case TOBIK_ART_STATUS_LOADING_GLYPHS:
    case TOBIK_ART_STATUS_SAVING_GLYPHS:
        return 6;
    case TOBIK_ART_TEXT_PALETTES:
        return kArtPalettes * 16 * 2;
    // Glyph lists end up here as well: their length varies, and ArtFindList checks it by walking
    // them.
    default:
        return 0;
    }
}

// Fills the record piece by piece and returns how many were found, counting each glyph list and
// the block of palettes as one. A missing piece stops nothing; its name is gathered for a single
// warning.
s32 TobikEmu_LiftScreenArt(TobikEmuScreenArt* art) {
    // Cleared before the lookups, so that whatever is not found stays null.
    std::memset(art, 0, sizeof *art);
    std::string missing;
    s32 found = 0;
    const ArtPieces pieces = ArtPieceTable(art);
    for (s32 piece = 0; piece < TOBIK_ART_LISTS; piece++) {
        const ArtPiece& row = pieces[static_cast<size_t>(piece)];
        bool here = false;
        if (row.slot != nullptr) {
            *row.slot = ArtFind(TOBIK_ART_ADDR(piece), TobikEmu_ArtPieceBytes(piece));
            here = *row.slot != nullptr;
        } else {
            here = ArtOther(art, piece);
        }
        found += here ? 1 : 0;
        if (!here) {
            ArtNoteMissing(missing, row.name);
        }
    }
    s32 lists = 0;
    for (s32 row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
        // Lists are numbered straight after the last table row. They have no names of their own,
        // so the log gives just the count of missing ones.
        art->lists[row] = ArtFindList(TOBIK_ART_ADDR(TOBIK_ART_LISTS + row));
        lists += art->lists[row] != nullptr ? 1 : 0;
    }
    found += lists;
    if (lists < TOBIK_TEXT_LIST_COUNT) {
        ArtNoteMissing(missing, (std::to_string(TOBIK_TEXT_LIST_COUNT - lists) + " glyph lists").c_str());
    }
    const u8* palettes =
        ArtFind(TOBIK_ART_ADDR(TOBIK_ART_TEXT_PALETTES), TobikEmu_ArtPieceBytes(TOBIK_ART_TEXT_PALETTES));
    if (palettes != nullptr) {
        ArtColours(palettes, &sArtPalettes[0][0], kArtPalettes * 16);
        TobikPlayerText_SetPalettes(sArtPalettes, sArtPalettes[TOBIK_TEXT_PALETTES]);
        found++;
    } else {
        // Nulls replace palettes set by an earlier load, so the text code does not go on using
        // them.
        TobikPlayerText_SetPalettes(nullptr, nullptr);
        ArtNoteMissing(missing, "text palettes");
    }
    if (!missing.empty()) {
        SPDLOG_WARN("Tobik Player: the game's data lacks these pictures and texts of the player's screens, which are "
                    "not drawn: {}",
                    missing);
    }
    return found;
}

// The destination must hold TOBIK_APU_NOISE_BYTES in either case: without the waveforms that many
// zeros are written, so old memory is not played as noise.
s32 TobikEmu_LiftNoiseWaveforms(u8* dst) {
    const u8* waveforms = ArtFind(TOBIK_NOISE_WAVEFORMS_ADDR, TOBIK_APU_NOISE_BYTES);
    if (waveforms == nullptr) {
        SPDLOG_WARN("Tobik Player: the noise waveforms are not in the game's data; the noise channel is silent");
        std::memset(dst, 0, TOBIK_APU_NOISE_BYTES);
        return 0;
    }
    std::memcpy(dst, waveforms, TOBIK_APU_NOISE_BYTES);
    return 1;
}

// The three tables are handled independently. One missing table makes the result 0, yet the others
// are still filled in and its own entries stay as the reset above left them.
s32 TobikEmu_LiftSoundTables(TobikApuTables* out) {
    *out = TobikApuTables{};
    const u8* levels = ArtFind(TOBIK_SOUND_LEVELS_ADDR, TOBIK_APU_LEVELS);
    const u8* rates = ArtFind(TOBIK_NOISE_RATES_ADDR, kArtNoiseRates * 4);
    const u8* loops = ArtFind(TOBIK_NOISE_LOOPS_ADDR, kArtNoiseLoops * 4);
    if (levels != nullptr) {
        std::memcpy(out->levels, levels, TOBIK_APU_LEVELS);
    }
    for (s32 i = 0; rates != nullptr && i < kArtNoiseRates; i++) {
        const u32 bits = ArtWord(rates, i);
        // Carries the bit pattern over unchanged; a plain assignment would convert the number if
        // the field holds a floating-point value.
        std::memcpy(&out->noiseRates[i], &bits, sizeof bits);
    }
    for (s32 i = 0; loops != nullptr && i < kArtNoiseLoops; i++) {
        out->noiseLoopStarts[i] = static_cast<s32>(ArtWord(loops, i));
    }
    std::string missing;
    for (const auto& [table, name] :
         {std::pair{levels, "level table"}, std::pair{rates, "noise rates"}, std::pair{loops, "noise loop starts"}}) {
        if (table == nullptr) {
            ArtNoteMissing(missing, name);
        }
    }
    if (!missing.empty()) {
        SPDLOG_WARN("Tobik Player: the game's data lacks the sound unit's {}; what they drive stays silent", missing);
        return 0;
    }
    return 1;
}

} // extern "C"
