#include "game/composition/main.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/game_state.h"
#include "game/modes/logo/qzx_logo.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/stage_loader.h"
#include "game/modes/title/title_screen.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "lumo/core/Context.h"
#include "lumo/utils/AtomicFile.h"
#include "port/engine/composition.h"
#include "port/entry/entry.h"
#include "port/lift/fragment_tables.h"
#include "port/os/address_space.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"
#include "program/composition/game_composition.h"
#include "program/generated/generated_tables.h"
#include "program/launcher/launcher_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The program as the release builds it, but with two overlays of its own in place of the game's and a small made-up
// ROM as the supported dump: the display tests start it to see the game's entry boot through the game-state loop
// to a screen. `--write-rom <path>` writes that ROM and ends. With `--front-end` first, the game's own front end
// (console logo, title, cartridge check and main menu) runs instead, its tables filled with colours of our own.
// It keeps its files in a folder of its own, never the program's: a demo's save or settings must not turn up in
// the user's launcher.

namespace {

// Up to the end of the main menu's second asset.
constexpr size_t kSceneRomSize = 0x420000;
constexpr u16 kSceneBlue = 0x003F;
constexpr u16 kSceneGreen = 0x07C1;

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// A "PERS-SZP" asset of `size` bytes that holds `value` over [from, to) and zeros elsewhere. Its Kiv9 stream writes
// each run as one literal and back-references to the byte before.
std::vector<uint8_t> RunAsset(uint32_t size, uint32_t from, uint32_t to, uint8_t value) {
    constexpr uint32_t kLongest = 273;
    std::vector<bool> flags;
    std::vector<uint8_t> refs;
    std::vector<uint8_t> bytes;
    auto run = [&](uint8_t b, uint32_t length) {
        if (length == 0) {
            return;
        }
        flags.push_back(true);
        bytes.push_back(b);
        for (uint32_t left = length - 1; left > 0;) {
            const uint32_t n = left >= kLongest ? kLongest : (left >= 18 ? left : 0);
            if (n == 0) {
                for (; left > 0; left--) {
                    flags.push_back(true);
                    bytes.push_back(b);
                }
                break;
            }
            flags.push_back(false);
            refs.push_back(0);
            refs.push_back(0); // distance 1
            bytes.push_back(static_cast<uint8_t>(n - 18));
            left -= n;
        }
    };
    run(0, from);
    run(value, to - from);
    std::vector<uint8_t> stream(16);
    stream[0] = 'K';
    stream[1] = 'i';
    stream[2] = 'v';
    stream[3] = '9';
    PutBe32(stream, 4, to);
    for (size_t i = 0; i < flags.size(); i += 32) {
        uint32_t word = 0;
        for (size_t k = 0; k < 32 && i + k < flags.size(); k++) {
            word |= flags[i + k] ? 0x80000000u >> k : 0;
        }
        stream.resize(stream.size() + 4);
        PutBe32(stream, stream.size() - 4, word);
    }
    PutBe32(stream, 8, static_cast<uint32_t>(stream.size()));
    stream.insert(stream.end(), refs.begin(), refs.end());
    PutBe32(stream, 12, static_cast<uint32_t>(stream.size()));
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> asset(24);
    const char magic[] = "PERS-SZP";
    std::copy(magic, magic + 8, asset.begin());
    PutBe32(asset, 8, 24);
    PutBe32(asset, 12, to);
    PutBe32(asset, 16, size);
    asset.insert(asset.end(), stream.begin(), stream.end());
    return asset;
}

void Place(std::vector<uint8_t>& rom, uint32_t at, const std::vector<uint8_t>& asset) {
    std::copy(asset.begin(), asset.end(), rom.begin() + at);
}

std::vector<uint8_t> SceneRom() {
    // Bytes for the display worker's boot microcode read; the overlays' ranges stay zero, so their headers name no
    // sections.
    std::vector<uint8_t> rom(kSceneRomSize);
    for (size_t i = 0; i < 0x2000; i++) {
        rom[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // A big-endian console header with the game's title and region, so that the launcher takes this ROM too.
    rom[0] = 0x80;
    rom[1] = 0x37;
    const char title[] = "VORPLIN TARVEL      ";
    std::copy(title, title + 20, rom.begin() + 0x20);
    rom[0x3E] = 'J';
    // The front end's pictures as large as the screens address them: the logo's seven strips, the title picture's
    // 300 tiles, and the menu images with the background pattern (all of it at full intensity) at 0x9FB0.
    Place(rom, kQzxLogoTexture.romStart, RunAsset(0x7000, 0, 0, 0));
    Place(rom, 0x2E2B90, RunAsset(300 * 512, 0, 0, 0));
    Place(rom, 0x400F70, RunAsset(0x11000, 0x9FB0, 0x9FB0 + 128 * 128, 0xFF));
    Place(rom, 0x4076E0, RunAsset(0x1E000, 0, 0, 0));
    return rom;
}

// The console logo's place: the boot state goes on to the title.
s32 SceneBoot(s32 /*arg*/, intptr_t /*session*/) {
    return GAME_STATE_TITLE;
}

// The title's place: a green rectangle on blue, for good.
s32 SceneRectangle(s32 /*arg*/, intptr_t /*session*/) {
    Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
    StageContext* screen = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    screen->clearColor = kSceneBlue;
    StageContext_Activate(screen);
    StageFade_Start(8);
    for (;;) {
        StageLoader_FillFrame();
        GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 40, 30, 100, 80, kSceneGreen);
        BgStage_AdvanceFrame();
    }
}

// The free battle's place in the front end: back to the menu.
s32 SceneFreeBattle(s32 /*arg*/, intptr_t session) {
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(uintptr_t{kOverlayMainMenu.romStart}),
                       reinterpret_cast<u8*>(uintptr_t{kOverlayMainMenu.romEnd}), 0, static_cast<uintptr_t>(session));
    return GAME_STATE_MAIN_MENU;
}

const PortFragmentEntry kSceneOverlays[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, SceneRectangle, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, SceneBoot, "fragment003"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kSceneTables{kSceneOverlays, nullptr, 0, nullptr, 0};

const PortFragmentEntry kFrontEndOverlays[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, TitleScreen_Main, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, QZXLogo_Main, "fragment003"),
    GameState::OverlayEntry(kOverlayCartridgeCheck, CartridgeCheck_Main, "fragment006"),
    GameState::OverlayEntry(kOverlayFreeBattle, SceneFreeBattle, "fragment007"),
    GameState::OverlayEntry(kOverlayMainMenu, MainMenu_Enter, "fragment014"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kFrontEndTables{kFrontEndOverlays, nullptr, 0, nullptr, 0};

// Colours of our own for the front end's tables: a magenta band over the bar with no cartridge, the menu's
// background green, its items framed in a grid below.
void FillFrontEndTables() {
    gUiTextColors[UI_TEXT_NO_SUMMARY_BAND] = {248, 0, 248, 255};
    gUiTextColors[UI_TEXT_SEPARATOR] = {248, 248, 248, 255};
    gMainMenuBackgroundTint = 0x00C80000;
    for (s32 i = 0; i < MAIN_MENU_ITEMS; i++) {
        gMainMenuItemRects[i] = {100 + 180 * (i % 3), 200 + 92 * (i / 3), 170, 84};
        gMainMenuColors.itemBar[i] = {200, 200, 40, 255};
    }
}

// A new file, whole or not at all: a path where something is already (a ROM the user named by mistake) is refused.
int WriteRom(const char* path) {
    const auto refuse = [path](const std::string& why) {
        std::fprintf(stderr, "quenlow_scene_run: %s %s; --write-rom writes a new file only.\n", path, why.c_str());
        return 1;
    };
    const std::vector<uint8_t> rom = SceneRom();
    const Lumo::AtomicFile::Outcome written =
        Lumo::AtomicFile::WriteNew(path, std::string_view(reinterpret_cast<const char*>(rom.data()), rom.size()));
    if (written.Result == Lumo::AtomicFile::WriteResult::CannotReplace && written.Error == EEXIST) {
        return refuse("is there already");
    }
    if (!written.Written()) {
        return refuse("cannot be written (" + std::generic_category().message(written.Error) + ")");
    }
    return 0;
}

// Beside the program's own files (in the folder it would use), under this name.
constexpr const char* kSceneRunFolder = "scene-run";

constexpr const char* kSceneRunUsage =
    "quenlow_scene_run: the program on a small made-up ROM of its own, which it takes for the supported dump.\n"
    "quenlow_scene_run --write-rom PATH\n"
    "    Writes that ROM to PATH and ends.\n"
    "quenlow_scene_run --front-end ROM\n"
    "    Runs the game's own front end on it: language screen, logo, title, cartridge check and main menu.\n"
    "quenlow_scene_run ROM\n"
    "    Boots the game to a green rectangle on blue.\n"
    "quenlow_scene_run --program [OPTION]...\n"
    "    The whole program with quenlow's options; with none, its launcher.\n"
    "-h, --help: this text\n";

void PrintUsage(FILE* to, const std::string& folder) {
    std::fputs(kSceneRunUsage, to);
    std::fprintf(to,
                 "Its log, settings and saves go to %s, never to quenlow's own: a \"%s\" folder of its own inside "
                 "the one quenlow uses (LUMO_HOME=<folder> moves both).\n",
                 folder.c_str(), kSceneRunFolder);
}

// Where the demo's files go, for the usage text, looked up without making a folder.
std::string SceneRunFolderText() {
    try {
        return Lumo::Context::CompanionAppDirectoryPath(kSceneRunFolder);
    } catch (const std::exception& e) {
        return std::string("no folder (") + e.what() + ")";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-rom") == 0) {
        return WriteRom(argv[2]);
    }
    // Only said, never made: the help text and a wrong start leave no folder behind.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout, SceneRunFolderText());
        return argc < 2 ? 1 : 0;
    }
    const bool frontEnd = std::strcmp(argv[1], "--front-end") == 0;
    if (!frontEnd && std::strcmp(argv[1], "--program") != 0 && argv[1][0] == '-') {
        std::fprintf(stderr, "quenlow_scene_run: Unknown option '%s'\n", argv[1]);
        PrintUsage(stderr, SceneRunFolderText());
        return 1;
    }
    try {
        Lumo::Context::UseCompanionAppDirectory(kSceneRunFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "quenlow_scene_run has no folder of its own for its log, settings and saves (%s); set "
                     "LUMO_HOME to a folder for them.\n",
                     e.what());
        return 1;
    }
    if (frontEnd) {
        FillFrontEndTables();
    }
    // The program's own command line follows these two.
    if (frontEnd || std::strcmp(argv[1], "--program") == 0) {
        argv[1] = argv[0];
        argc--;
        argv++;
    }
    Port::RequireHostAddressLayout();
    const std::vector<uint8_t> rom = SceneRom();
    Port::SetSupportedRomForTesting(Port::Sha1Hex(rom.data(), rom.size()), rom.size());
    Port::SetGameEntryHooks({.startGame =
                                 [] {
                                     Program::InstallGameServices();
                                     Main();
                                 },
                             .textSelfTest = nullptr,
                             .runLauncher = Port::RunLauncherInProgramWindow});
    Port::Generated::Install();
    Program::InstallRomHooks();
    Port::Fragments::SetTables(frontEnd ? &kFrontEndTables : &kSceneTables);
    Port::SetCompositionSeams(Program::ProgramSeams());
    return Port::RunGame(argc, argv);
}
