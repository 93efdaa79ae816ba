#include "game/composition/game_modules.h"
#include "game/composition/main.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/modes/game_state.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "lumo/utils/RegularFile.h"
#include "port/engine/composition.h"
#include "port/entry/entry.h"
#include "port/lift/fragment_tables.h"
#include "port/os/address_space.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"
#include "program/composition/game_composition.h"
#include "program/generated/generated_tables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The program as the release builds it, but with two overlays of its own in place of the game's and a small made-up
// ROM as the supported dump: the display tests start it to see the game's entry boot through the game-state loop
// to a screen. `--write-rom <path>` writes that ROM and ends.

namespace {

constexpr size_t kSceneRomSize = 0x200000;
constexpr u16 kSceneBlue = 0x003F;
constexpr u16 kSceneGreen = 0x07C1;

std::vector<uint8_t> SceneRom() {
    // Bytes for the display worker's boot microcode read; the overlays' ranges stay zero, so their headers name no
    // sections.
    std::vector<uint8_t> rom(kSceneRomSize);
    for (size_t i = 0; i < 0x2000; i++) {
        rom[i] = static_cast<uint8_t>(i * 7 + 3);
    }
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
        GfxImage_FillRectangle(&gDisplayListHead, 40, 30, 100, 80, kSceneGreen);
        BgStage_AdvanceFrame();
    }
}

PortFragmentEntry SceneOverlay(const GameOverlay& overlay, s32 (*entry)(s32, intptr_t), const char* name) {
    return {overlay.romStart, 0x80000000u + (static_cast<u32>(overlay.slot + 16) << 20), reinterpret_cast<void*>(entry),
            name};
}

const PortFragmentEntry kSceneOverlays[] = {
    SceneOverlay(kOverlayTitleScreen, SceneRectangle, "fragment002"),
    SceneOverlay(kOverlayLogo, SceneBoot, "fragment003"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kSceneTables{kSceneOverlays, nullptr, 0, nullptr, 0};

int WriteRom(const char* path) {
    const std::vector<uint8_t> rom = SceneRom();
    std::string why;
    FILE* file = Lumo::RegularFile::OpenStream(path, "wb", &why);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path, why.c_str());
        return 1;
    }
    const bool written = std::fwrite(rom.data(), 1, rom.size(), file) == rom.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-rom") == 0) {
        return WriteRom(argv[2]);
    }
    Port::RequireHostAddressLayout();
    const std::vector<uint8_t> rom = SceneRom();
    Port::SetSupportedRomForTesting(Port::Sha1Hex(rom.data(), rom.size()), rom.size());
    Port::SetGameEntryHooks({.startGame =
                                 [] {
                                     Program::InstallGameServices();
                                     Main();
                                 },
                             .textSelfTest = nullptr});
    Port::Generated::Install();
    Program::InstallRomHooks();
    Port::Fragments::SetTables(&kSceneTables);
    Port::SetCompositionSeams({.composeGame = &Game::ComposeModules});
    return Port::RunGame(argc, argv);
}
