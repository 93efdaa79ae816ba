// The handheld player's frame at 4x beside its own work done bare (four core frames and one composition, the same
// cartridge, the same run), a translated three-line help text and the status strip.

#include "game/handheld/player/tobik_emu_loop.h"
#include "game/handheld/player/tobik_player_text.h"
#include "game/handheld/tobik_emu_frame.h"

#include "port/handheld/tobik_core.h"
#include "port/handheld/tobik_present.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikProgram.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Fakes::Tobik;

// A cartridge that keeps the CPU and the picture unit busy: background, window and objects on, a loop that
// checksums and copies work RAM.
std::vector<u8> PlayerBenchRom() {
    // The loop never returns to the register writes, so they run once after reset. Jump offsets
    // count from the byte after the jump: 0xF7 is -9, back over the nine bytes from LD A,(HL+),
    // and 0xED is -19, back to LD HL. Adding or removing an instruction inside either loop means
    // recounting them. B starts at 0, and DEC B wraps it to 255, so inner copies 256 bytes from
    // 0xD000 to 0xD800 on each pass.
    return MakeRom({
        Op::LD_A_N,   0xE4, Op::LDH_N_A, 0x47,     // BGP
        Op::LDH_N_A,  0x48,                        // OBP0
        Op::LD_A_N,   80,   Op::LDH_N_A, 0x4A,     // WY
        Op::LD_A_N,   87,   Op::LDH_N_A, 0x4B,     // WX
        Op::LD_A_N,   0xF7, Op::LDH_N_A, Io::LCDC, // everything on
        Op::LD_HL_NN, 0x00, 0xD0,                  // loop:
        Op::LD_DE_NN, 0x00, 0xD8,                  //
        Op::LD_B_N,   0x00,                        //
        Op::LD_A_HLI,                              // inner:
        Op::ADD_A_B,                               //
        Op::CB,       0x37,                        // SWAP A
        0x12,                                      // LD (DE),A
        Op::INC_DE,                                //
        Op::DEC_B,                                 //
        Op::JR_NZ,    0xF7,                        // to inner
        Op::JR,       0xED,                        // to loop
    });
}

// Writes straight into the address space, so mem must reach at least 0xFE9D, the last byte set
// here.
void PlayerBenchScene(u8* mem) {
    for (int i = 0; i < 0x1000; i++) {
        // Varied tile bytes: i = 16 gives 592 ^ 1 = 0x251, kept as 0x51.
        mem[0x8000 + i] = static_cast<u8>((i * 37) ^ (i >> 4));
    }
    // Both 1 KiB tile maps are filled because LCDC 0xF7 takes the background from 0x9800 and the
    // window from 0x9C00.
    for (int i = 0; i < 0x800; i++) {
        mem[0x9800 + i] = static_cast<u8>(i * 7);
    }
    // Only Y and X are written. Nine rows against ten columns give all 40 objects different
    // places: object 39 gets Y 64 and X 143. At most five share a row, under the limit of ten
    // objects on a line.
    for (int i = 0; i < 40; i++) {
        mem[0xFE00 + i * 4] = static_cast<u8>(16 + (i % 9) * 16);
        mem[0xFE00 + i * 4 + 1] = static_cast<u8>(8 + (i % 10) * 15);
    }
}

// Owns the buffers that emu and art point to. The small pictures lie inside the object itself, and
// the screen is given the addresses of emu and art, so a world must stay where it was built.
struct PlayerBenchWorld {
    std::vector<u8> rom = PlayerBenchRom();
    std::unique_ptr<TobikEmuMemory> mem = std::make_unique<TobikEmuMemory>();
    // Two border pictures in one block, each with a spare area before and after it.
    std::vector<u8> borders = std::vector<u8>(2 * (TOBIK_FRAME_PICTURE_BYTES + 2 * TOBIK_FRAME_SPARE_BYTES), 0);
    std::vector<u8> picture = std::vector<u8>(TOBIK_FRAME_PICTURE_BYTES, 0x21);
    std::vector<u8> palette = std::vector<u8>(TOBIK_FRAME_PALETTE_BYTES, 0x35);
    std::vector<u16> strip = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    std::vector<u16> access = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    std::vector<u16> image = std::vector<u16>(320 * 240, 0);
    std::array<u16, 8 * 16> bar{};
    std::array<u16, 24 * 13> speed{};
    std::array<u16, 12 * 12> icon{};
    std::array<u16, 2> colours = {0x7C01, 0x07C1};
    TobikEmuScreenArt art{};
    TobikEmuState emu{};
    TobikEmuScreen screen{};

    PlayerBenchWorld() {
        Port_TobikCoreSetSeams(TobikCoreSeams{});
        emu.mem = mem.get();
        emu.rom = rom.data();
        emu.romSize = static_cast<u32>(rom.size());
        const size_t one = TOBIK_FRAME_PICTURE_BYTES + 2 * TOBIK_FRAME_SPARE_BYTES;
        // Each border pointer skips its leading spare area, so TOBIK_FRAME_SPARE_BYTES on either
        // side of the picture still belong to the vector.
        emu.curBorder = borders.data() + TOBIK_FRAME_SPARE_BYTES;
        emu.nextBorder = borders.data() + one + TOBIK_FRAME_SPARE_BYTES;
        emu.defaultFrameImage = picture.data();
        emu.defaultFramePalette = palette.data();
        emu.framebuffer = strip.data();
        emu.accessStrip = access.data();
        emu.unlockTier = 2;
        emu.colorIndex = 1;
        // The scene is written after the reset, so nothing the reset does to memory can undo it.
        TobikCpu_Reset(&emu);
        PlayerBenchScene(mem->addressSpace);
        for (size_t i = 0; i < bar.size(); i++) {
            bar[i] = static_cast<u16>(16 + i % 16);
        }
        speed.fill(0xFFFF);
        icon.fill(0x8421);
        art.barLeft = art.barMiddle = art.barRight = bar.data();
        art.speedPictures[0] = art.speedPictures[1] = speed.data();
        art.speedLabels[0] = art.speedLabels[1] = speed.data();
        art.levelLit = art.levelUnlit = speed.data();
        art.cUpIcon = icon.data();
        art.editionColours = colours.data();
        // Must match the length of colours.
        art.editionColourCount = 2;
        TobikEmu_ScreenInit(&screen, &emu, &art);
    }
};

// The frame loop's own frame at 4x: four handheld frames with the flash guard, the link's steps (answered at
// once: streaming over, nothing to write), the status strip and the composition of the console picture.
void BM_TobikPlayerFrameAt4x(benchmark::State& state) {
    PlayerBenchWorld world;
    TobikEmuLink link{};
    link.streamStep = [](void*) { return static_cast<s32>(TOBIK_STREAM_OFF); };
    link.writeBackStep = [](void*) { return static_cast<s32>(TOBIK_WB_IDLE); };
    link.ioIdle = [](void*) { return 1; };
    TobikEmuLoop loop{};
    TobikEmu_LoopInit(&loop, &world.emu, &world.screen, &link, 0);
    TobikEmu_DrawStatusBar(&world.screen);
    // These steps keep start-up work out of the measurement. They run at the speed
    // TobikEmu_LoopInit leaves, as the factor of 4 is set only afterwards.
    for (int i = 0; i < 40; i++) {
        TobikEmu_StepScreens(&loop);
    }
    loop.speedFactor = 4;
    for (auto _ : state) {
        TobikEmu_StepScreens(&loop);
        TobikEmu_ComposeFrame(&loop, world.image.data());
        benchmark::DoNotOptimize(world.image.data());
    }
    // A loop that has quit could make the frames look cheaper than they are, so the run is
    // reported as an error instead of a time.
    if (loop.quit != 0) {
        state.SkipWithError("the loop exited");
    }
}
BENCHMARK(BM_TobikPlayerFrameAt4x)->Unit(benchmark::kMicrosecond);

// The same cartridge's four handheld frames and one composition, without the player around them.
void BM_TobikPlayerFourCoreFramesAndPresent(benchmark::State& state) {
    PlayerBenchWorld world;
    for (auto _ : state) {
        // Four core frames to one composition match the speed factor of 4 in
        // BM_TobikPlayerFrameAt4x. The world is built once per run, so the cartridge carries on
        // from one iteration to the next.
        for (int i = 0; i < 4; i++) {
            Port_TobikCoreRun(&world.emu.tobikPc, 0);
        }
        Port_TobikPlayerPresent(world.image.data(), world.emu.curBorder,
                                reinterpret_cast<const u8*>(world.mem->borderPalette), world.strip.data(), 209, 0);
        benchmark::DoNotOptimize(world.image.data());
    }
}
BENCHMARK(BM_TobikPlayerFourCoreFramesAndPresent)->Unit(benchmark::kMicrosecond);

void BM_TobikPlayerStatusStrip(benchmark::State& state) {
    PlayerBenchWorld world;
    // No loop is built here, so the speed is set on the screen itself.
    world.screen.speedFactor = 4;
    for (auto _ : state) {
        TobikEmu_DrawStatusBar(&world.screen);
        benchmark::DoNotOptimize(world.strip.data());
    }
}
BENCHMARK(BM_TobikPlayerStatusStrip)->Unit(benchmark::kMicrosecond);

// A translated help text of three lines in the game's font (German, with composed letters), drawn into the picture.
void BM_TobikPlayerHelpText(benchmark::State& state) {
    // Declared first so that the folder outlives the config and console variables created below,
    // which are destroyed before it.
    Fakes::TemporaryFolder home("quenlow-tobik-bench");
    Fakes::ScopedEnv lumoHome("LUMO_HOME", home.Path().string());
    Fakes::ScopedEnv language("PORT_LANGUAGE", std::nullopt);
    auto config = std::make_shared<Lumo::Config>(home.File("quenlow.cfg.json"), nullptr);
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(config);
    CVarSetConsoleVariable(cvars);
    // The text must sit in the "de" column, five commas after the md5 field. It is quoted because
    // it contains a comma. The file is written before the text state is reset and the language
    // chosen, so a lookup after that can find it.
    Fakes::TemporaryFolder::Write(home.Path() / "translations/ai.csv",
                                  "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n"
                                  "TOBIK_PLAYER_CONTINUE_GAME_HELP,00000000000000000000000000000001,,,,,"
                                  "\"Zurück zum Spiel. Der Spielstand wird über das Kabel gesichert, "
                                  "sobald du ihn im Spiel speicherst.\",,,,,\n");
    Port::Text::Reset();
    Port_Text_SetLanguage(PORT_LANG_DE);
    std::vector<u8> font1(256 * TOBIK_FONT1_CELL_BYTES);
    std::vector<u8> font2(256 * TOBIK_FONT2_CELL_BYTES);
    for (size_t i = 0; i < font1.size(); i++) {
        // Sets the first six bytes of a 16-byte group, in eight groups out of ten, to 1 to 3: i =
        // 32 gives 3, while i = 16 (group 1) and i = 38 (seventh byte) give 0.
        font1[i] = static_cast<u8>((i % 16) < 6 && (i / 16) % 10 > 1 ? 1 + i % 3 : 0);
    }
    TobikPlayerText_SetFonts(font1.data(), static_cast<u32>(font1.size()), font2.data(),
                             static_cast<u32>(font2.size()));
    const std::vector<u8> list = {0x02, 20, 150, 10, 1, 2, 26, 27, 0x02, 20, 162, 10, 1, 1, 28, 0};
    const u8* lists[TOBIK_TEXT_LIST_COUNT] = {};
    // The list registered here is the same one drawn below; the other entries stay null.
    lists[TOBIK_TEXT_CONTINUE_HELP] = list.data();
    TobikPlayerText_SetLists(lists);
    std::vector<u16> image(320 * 240, 0);
    // An untimed draw checks that the translation is used, as timing the untranslated text would
    // measure something else. After SkipWithError the timed loop does not run, but the clean-up
    // below still does.
    if (TobikPlayerText_DrawCommands(image.data(), list.data()) != 1) {
        state.SkipWithError("the help text was not translated");
    }
    for (auto _ : state) {
        TobikPlayerText_DrawCommands(image.data(), list.data());
        benchmark::DoNotOptimize(image.data());
    }
    // Drops the state shared across the process before the fonts, the list and the temporary
    // folder go out of scope, so a later benchmark does not inherit it.
    TobikPlayerText::Reset();
    Port::Text::Reset();
    CVarSetConsoleVariable(nullptr);
}
BENCHMARK(BM_TobikPlayerHelpText)->Unit(benchmark::kMicrosecond);

} // namespace
