// The player's pictures, lists, palettes and sound data looked up in the game's data, as the frame pictures are.

#include "game/handheld/player/tobik_emu_art.h"

#include "port/app/host_routines.h"
#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr s32 kArtMaxListCommands = 64;
constexpr s32 kArtEditions = 4;
constexpr s32 kArtPalettes = TOBIK_TEXT_PALETTES + 1;
constexpr s32 kArtNoiseRates = 8;
constexpr s32 kArtNoiseLoops = 32;

struct ArtSize {
    s32 width; // 0: not a picture
    s32 height;
};

// Width and height of a picture piece.
ArtSize ArtPictureSize(s32 piece) {
    switch (piece) {
    case TOBIK_ART_BAR_LEFT:
    case TOBIK_ART_BAR_MIDDLE:
    case TOBIK_ART_BAR_RIGHT:
        return {8, 16};
    case TOBIK_ART_C_UP_ICON:
    case TOBIK_ART_C_RIGHT_ICON:
    case TOBIK_ART_B_ICON:
        return {12, 12};
    case TOBIK_ART_SPEED_LABEL_TIER1:
        return {16, 5};
    case TOBIK_ART_SPEED_LABEL_TIER2:
        return {24, 5};
    case TOBIK_ART_LEVEL_LIT:
    case TOBIK_ART_LEVEL_UNLIT:
        return {8, 6};
    case TOBIK_ART_ACCESS_PICTURE:
        return {16, 10};
    case TOBIK_ART_ACCESS_ICONS:
        return {132, TOBIK_ACCESS_FRAMES};
    case TOBIK_ART_BACKGROUND_TILE:
        return {64, 64};
    case TOBIK_ART_PANEL_TILE:
    case TOBIK_ART_CURSOR_MARK:
        return {8, 8};
    case TOBIK_ART_CONSOLE_PICTURE:
        return {64, 48};
    case TOBIK_ART_START_LABEL:
    case TOBIK_ART_SELECT_LABEL:
        return {32, 12};
    default:
        break;
    }
    if (piece >= TOBIK_ART_BUTTON_ICONS && piece < TOBIK_ART_BUTTON_ICONS + TOBIK_BUTTON_CHOICES) {
        return {12, 12};
    }
    if (piece >= TOBIK_ART_SPEED_PICTURES && piece < TOBIK_ART_SPEED_PICTURES + 2) {
        return {24, 13};
    }
    if (piece >= TOBIK_ART_EDITION_PICTURES && piece < TOBIK_ART_EDITION_PICTURES + kArtEditions) {
        return {12, 12};
    }
    return {0, 0};
}

// Host-order copies of colours whose byte order the game's data decides.
u16 sArtEditionColours[kArtEditions];
u16 sArtPalettes[kArtPalettes][16];

// A piece of at least `bytes` bytes at its address, or null.
const u8* ArtFind(u32 address, u32 bytes) {
    const auto* found = reinterpret_cast<const u8*>(FLift_Resolve(address));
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
    for (s32 n = 0; list != nullptr && n <= kArtMaxListCommands; n++) {
        if (at >= extent) {
            return nullptr;
        }
        if (list[at] == 0) {
            return list;
        }
        if (at + 6 > extent) {
            return nullptr;
        }
        at += 6 + list[at + 5];
    }
    return nullptr;
}

// Colours as the game's data holds them (in its byte order) into host order.
void ArtColours(const u8* from, u16* to, s32 count) {
    const s32 order = TobikEmu_PixelOrderOf(from);
    for (s32 i = 0; i < count; i++) {
        to[i] = TobikEmu_PortReadPixel(from, i, order);
    }
}

// A 32-bit value of the game's data: host order when it was lifted as such, else big-endian.
u32 ArtWord(const u8* from, s32 i) {
    u32 v = 0;
    std::memcpy(&v, from + i * 4, sizeof v);
    return FLift_ScalarSize(from) == 4 ? v : __builtin_bswap32(v);
}

void ArtNoteMissing(std::string& missing, const char* what) {
    missing += missing.empty() ? "" : ", ";
    missing += what;
}

const char* ArtPieceName(s32 piece) {
    static constexpr const char* kNames[TOBIK_ART_LISTS] = {"bar left",
                                                            "bar middle",
                                                            "bar right",
                                                            "START icon",
                                                            "L icon",
                                                            "R icon",
                                                            "C-left icon",
                                                            "C-down icon",
                                                            "C-up icon",
                                                            "C-right icon",
                                                            "B icon",
                                                            "speed picture 1",
                                                            "speed picture 2",
                                                            "speed label 1",
                                                            "speed label 2",
                                                            "lit mark",
                                                            "unlit mark",
                                                            "access picture",
                                                            "edition picture 1",
                                                            "edition picture 2",
                                                            "edition picture 3",
                                                            "edition picture 4",
                                                            "access icons",
                                                            "edition colours",
                                                            "menu glyphs",
                                                            "loading glyphs",
                                                            "saving glyphs",
                                                            "background tile",
                                                            "panel tile",
                                                            "console picture",
                                                            "cursor mark",
                                                            "Start label",
                                                            "Select label"};
    return piece >= 0 && piece < TOBIK_ART_LISTS ? kNames[piece] : "glyph list";
}

// Where a picture piece goes in the art record.
const void** ArtPictureSlot(TobikEmuScreenArt* art, s32 piece) {
    switch (piece) {
    case TOBIK_ART_BAR_LEFT:
        return &art->barLeft;
    case TOBIK_ART_BAR_MIDDLE:
        return &art->barMiddle;
    case TOBIK_ART_BAR_RIGHT:
        return &art->barRight;
    case TOBIK_ART_C_UP_ICON:
        return &art->cUpIcon;
    case TOBIK_ART_C_RIGHT_ICON:
        return &art->cRightIcon;
    case TOBIK_ART_B_ICON:
        return &art->bIcon;
    case TOBIK_ART_SPEED_LABEL_TIER1:
        return &art->speedLabels[0];
    case TOBIK_ART_SPEED_LABEL_TIER2:
        return &art->speedLabels[1];
    case TOBIK_ART_LEVEL_LIT:
        return &art->levelLit;
    case TOBIK_ART_LEVEL_UNLIT:
        return &art->levelUnlit;
    case TOBIK_ART_ACCESS_PICTURE:
        return &art->accessPicture;
    case TOBIK_ART_ACCESS_ICONS:
        return &art->accessIconSheet;
    case TOBIK_ART_BACKGROUND_TILE:
        return &art->backgroundTile;
    case TOBIK_ART_PANEL_TILE:
        return &art->panelTile;
    case TOBIK_ART_CONSOLE_PICTURE:
        return &art->consolePicture;
    case TOBIK_ART_CURSOR_MARK:
        return &art->cursorMark;
    case TOBIK_ART_START_LABEL:
        return &art->startLabel;
    case TOBIK_ART_SELECT_LABEL:
        return &art->selectLabel;
    default:
        break;
    }
    if (piece >= TOBIK_ART_BUTTON_ICONS && piece < TOBIK_ART_BUTTON_ICONS + TOBIK_BUTTON_CHOICES) {
        return &art->buttonIcons[piece - TOBIK_ART_BUTTON_ICONS];
    }
    if (piece >= TOBIK_ART_SPEED_PICTURES && piece < TOBIK_ART_SPEED_PICTURES + 2) {
        return &art->speedPictures[piece - TOBIK_ART_SPEED_PICTURES];
    }
    if (piece >= TOBIK_ART_EDITION_PICTURES && piece < TOBIK_ART_EDITION_PICTURES + kArtEditions) {
        return &art->editionPictures[piece - TOBIK_ART_EDITION_PICTURES];
    }
    return nullptr;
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
    const ArtSize size = ArtPictureSize(piece);
    if (size.width != 0) {
        return static_cast<u32>(((size.width + 3) & ~3) * size.height * 2);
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
    default:
        return 0;
    }
}

s32 TobikEmu_LiftScreenArt(TobikEmuScreenArt* art) {
    std::memset(art, 0, sizeof *art);
    std::string missing;
    s32 found = 0;
    for (s32 piece = 0; piece < TOBIK_ART_LISTS; piece++) {
        bool here = false;
        if (const void** slot = ArtPictureSlot(art, piece)) {
            *slot = ArtFind(TOBIK_ART_ADDR(piece), TobikEmu_ArtPieceBytes(piece));
            here = *slot != nullptr;
        } else {
            here = ArtOther(art, piece);
        }
        found += here ? 1 : 0;
        if (!here) {
            ArtNoteMissing(missing, ArtPieceName(piece));
        }
    }
    s32 lists = 0;
    for (s32 row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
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
