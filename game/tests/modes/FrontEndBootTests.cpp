/*
 * Boots the front end with its real logo, title, cartridge check and main menu code under scripted
 * button presses, then checks which overlays ran and what was drawn. Thin wrappers in the overlay
 * table log each call and pass it on to the screen. Free battle is a small function that sends the
 * first visit back to the menu and lets the second end the state. Both tests run the same Boot and
 * differ in what they read afterwards: the call log and tints, or the commands in the drawn
 * frames.
 */
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/texture_words.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/game_state.h"
#include "game/modes/logo/qzx_logo.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/main_menu/main_menu_state.h"
#include "game/modes/title/title_screen.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/port_fragments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr u16 kBootStart = 0x1000;
constexpr u16 kBootA = 0x8000;
constexpr u32 kMenuTint = 0xC8A08000; // (200, 160, 128)
// A is pressed far enough apart for the grid to finish fading in before the next press picks an item, however the
// pad's frames fall against the game's.
constexpr size_t kAEvery = 24;

// The overlays the game-state loop called, in order.
std::vector<std::string> sBootChain;
// Decides which way BootFreeBattle goes, so it must be back at 0 before each boot.
int sFreeBattleVisits = 0;

s32 BootLogo(s32 arg, intptr_t session) {
    sBootChain.push_back("logo");
    return QZXLogo_Main(arg, session);
}
s32 BootTitle(s32 arg, intptr_t session) {
    sBootChain.push_back("title");
    return TitleScreen_Main(arg, session);
}
s32 BootCheck(s32 arg, intptr_t session) {
    // The argument is logged as well, since it tells how the screen was entered: a first entry to
    // the menu shows as menu(1).
    sBootChain.push_back("check(" + std::to_string(arg) + ")");
    return CartridgeCheck_Main(arg, session);
}
s32 BootMenu(s32 arg, intptr_t session) {
    sBootChain.push_back("menu(" + std::to_string(arg) + ")");
    return MainMenu_Enter(arg, session);
}
// The free battle's place: the first visit goes back to the menu as a first entry again; the second ends the state.
s32 BootFreeBattle(s32, intptr_t session) {
    sBootChain.push_back("freebattle");
    // The increment comes after the comparison: the first visit sees 0 and queues the menu with
    // argument 1, the second sees 1 and queues nothing, which ends the loop of queued calls.
    if (sFreeBattleVisits++ == 0) {
        Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(uintptr_t{kOverlayMainMenu.romStart}),
                           reinterpret_cast<u8*>(uintptr_t{kOverlayMainMenu.romEnd}), 1,
                           static_cast<uintptr_t>(session));
    }
    return GAME_STATE_MAIN_MENU;
}

// The table is handed over without a length, so the zero entry at the end has to stay last.
const PortFragmentEntry kBootEntries[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, BootTitle, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, BootLogo, "fragment003"),
    GameState::OverlayEntry(kOverlayCartridgeCheck, BootCheck, "fragment006"),
    GameState::OverlayEntry(kOverlayFreeBattle, BootFreeBattle, "fragment007"),
    GameState::OverlayEntry(kOverlayMainMenu, BootMenu, "fragment014"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kBootTables{kBootEntries, nullptr, 0, nullptr, 0};

// Packs the colour to 5 bits a channel with the alpha bit set whatever c.a is, and repeats it in
// both halves of the word, as a 16-bit fill colour needs. For (0, 0, 248) the blue is 31 << 1, the
// half is 0x003F and the word 0x003F003F.
uintptr_t FillWordOf(const Color_RGBA8& c) {
    const uintptr_t v = static_cast<uintptr_t>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | 1);
    return v << 16 | v;
}

// A synthetic game from its entry: the language forced, no opening battle, no cartridge anywhere; pads press START
// on the title, then A on the check and through the menu.
class FrontEndBoot : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTesting::ScreenTest::SetUp();
        Env("PORT_LANGUAGE", "ja");
        Env("PORT_SKIP_OPENING", "1");
        Port::Fragments::SetTables(&kBootTables);
        sBootChain.clear();
        sFreeBattleVisits = 0;
        mServices.save.Table().readContinueData = [](SaveContinueSession*, TobikSavePortSnapshot*, BattleCrin*) -> s8 {
            return -1;
        };
        LinkServiceCalls& link = mServices.link.Table();
        link.expForLevel = [](s32, s32) { return 0u; };
        link.recalcStats = [](BattleCrin*) {};
        // The name is left empty but terminated, so a caller can still read the buffer as a
        // string.
        link.copySpeciesName = [](char* out, s32) { out[0] = '\0'; };
        // The menu reads its tint, text colours, rectangles and bar colours from globals. They are
        // given known values here and zeroed again in TearDown, so no later test inherits them.
        gMainMenuBackgroundTint = kMenuTint;
        gUiTextColors[UI_TEXT_NO_SUMMARY_BAND] = {0, 0, 248, 255};
        for (s32 i = 0; i < MAIN_MENU_ITEMS; i++) {
            // A grid of three columns: item 4 falls in column 1 of row 1, which puts its corner at
            // (230, 286).
            gMainMenuItemRects[i] = {40 + 190 * (i % 3), 190 + 96 * (i / 3), 180, 90};
            // The red differs for each item, 16 for item 0 and 48 for item 4, so a bar found in a
            // frame can be traced to its item.
            gMainMenuColors.itemBar[i] = {static_cast<u8>(16 + 8 * i), 1, 2, 255};
        }
    }
    void TearDown() override {
        gMainMenuBackgroundTint = 0;
        gUiTextColors[UI_TEXT_NO_SUMMARY_BAND] = {};
        std::fill(std::begin(gMainMenuItemRects), std::end(gMainMenuItemRects), MainMenuRect{});
        gMainMenuColors = {};
        ScreenTesting::ScreenTest::TearDown();
    }

    void Boot() {
        RunScreens(
            [] {
                gGameLoop.nextGameState = GAME_STATE_BOOT;
                // Three states cover the whole chain: boot plays the logo, the title state the
                // title, and the main-menu state runs the check and each queued call after it.
                for (int i = 0; i < 3; i++) {
                    Game_RunState();
                }
            },
            ScreenTesting::Either(ScreenTesting::Pulses(kBootStart, 40, 200),
                                  ScreenTesting::Pulses(kBootA, 240, 100000, kAEvery)));
    }

    // The environment colour of each frame's tinted background, with the frame's number.
    static std::vector<uintptr_t> BackgroundTints(const std::vector<ScreenTesting::Frame>& frames) {
        std::vector<uintptr_t> tints;
        for (const ScreenTesting::Frame& f : frames) {
            // The bound is written as i + 1 < size so that the next command can be read and an
            // empty frame is passed over without underflow.
            for (size_t i = 0; i + 1 < f.size(); i++) {
                if (f[i].w0 == 0xFC12FE25 && (f[i + 1].w0 >> 24) == 0xFB) {
                    tints.push_back(f[i + 1].w1);
                    // One tint a frame is enough. Frames without a tinted background add nothing,
                    // so a position in the result is not a frame number.
                    break;
                }
            }
        }
        return tints;
    }
    // Both words must match exactly, so a colour at another strength or a different address does
    // not count.
    static bool Has(const ScreenTesting::Frame& f, uintptr_t w0, uintptr_t w1) {
        return std::any_of(f.begin(), f.end(), [&](const Gfx& g) { return g.w0 == w0 && g.w1 == w1; });
    }
};

TEST_F(FrontEndBoot, BootsThroughLogoTitleAndCheckToTheMenuAndVisitsItAgain) {
    Boot();
    EXPECT_EQ(sBootChain, (std::vector<std::string>{"logo", "title", "check(0)", "menu(1)", "freebattle", "menu(1)",
                                                    "freebattle"}));
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_MAIN_MENU);
    // The stored cursor is one more than the item's index: item 4 is kept as 5.
    EXPECT_EQ(gMainMenu.lastCursor, 5) << "free battle, item 4, was chosen";

    // Both visits fade the background in from black: the screen's statics start again at each entry.
    const std::vector<uintptr_t> tints = BackgroundTints(DrawnFrames());
    // Exactly one fully black frame for each of the two visits. A fade that carried on from the
    // first visit would give one.
    EXPECT_EQ(std::count(tints.begin(), tints.end(), TextureWords::Rgba(0, 0, 0, 255)), 2);
    EXPECT_EQ(std::count(tints.begin(), tints.end(), TextureWords::Rgba(200, 160, 128, 255)) > 0, true);
}

TEST_F(FrontEndBoot, MenuFramesShowTheBarTheGridAndTheCursor) {
    Boot();
    const uintptr_t band = FillWordOf(gUiTextColors[UI_TEXT_NO_SUMMARY_BAND]);
    // Red 16 + 8 * 4 = 48 at full alpha. During the fade-in the bar has a lower alpha and does not
    // match, so just the settled frames are counted.
    const uintptr_t freeBattleBar = TextureWords::Rgba(16 + 8 * 4, 1, 2, 255);
    // Item 0 has the red 16; its alpha is 76 instead of 255 even once the grid has settled.
    const uintptr_t closedLabBar = TextureWords::Rgba(16, 1, 2, 76);
    size_t barFrames = 0;
    size_t gridFrames = 0;
    for (const ScreenTesting::Frame& f : DrawnFrames()) {
        barFrames += Has(f, 0xF7000000, band) ? 1 : 0;
        if (Has(f, 0xFA000000, freeBattleBar)) {
            gridFrames++;
            EXPECT_TRUE(Has(f, 0xFA000000, closedLabBar)) << "the lab terminal shows faint: no cartridge";
            EXPECT_TRUE(Has(f, 0xFD700000, 0x04009E98)) << "the cursor frame around free battle";
        }
    }
    // Two visits with at least seven frames each, 14 in all.
    EXPECT_GE(barFrames, 2u * 7u) << "the bar slides in and settles on both visits";
    EXPECT_GE(gridFrames, 2u) << "the grid at full strength on both visits";
}

} // namespace
