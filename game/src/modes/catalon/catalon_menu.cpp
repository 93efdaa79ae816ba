/*
 * Runs a six-row menu from entry to exit inside CatalonMenu_Init, which sets up memory, font,
 * graphics and music, hands CatalonMenu_RunFrame to the stage loop, and tears down afterwards.
 * Each frame reads input, then either moves the shared selection or queues the next overlay, and
 * draws in both cases. The choice leaves through the queued call, not through the return value, so
 * an overlay must be queued before a frame reports that it is done.
 */
#include "game/modes/catalon/catalon_menu.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/game_state.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"

extern "C" {
CatalonMenuData gCatalonMenuData = {};
}

CatalonMenuState gCatalonMenu;
// Initialised for its side effect: the registration runs at static initialisation, and nothing
// reads the bool.
[[maybe_unused]] const bool kCatalonMenuRegistered = Lumo::StateRecords::Register("catalon menu", gCatalonMenu);

namespace CatalonMenuFragment {

constexpr u32 kTagMenu = 0x424D4E55; // "BMNU"
constexpr s32 kMenuFontSizes = 48;
constexpr s32 kMenuMusic = 2;
constexpr s32 kMenuFadeFrames = 8;
// RunFrame's "done" result. It has the same value as kMenuA but is unrelated to it: that one is a
// bit of buttonPressed.
constexpr s32 kMenuChosen = 0x8000;
constexpr u16 kMenuA = 0x8000;
constexpr u16 kMenuB = 0x4000;
constexpr s32 kMenuSoundCursor = 1;
constexpr s32 kMenuSoundConfirm = 2;
constexpr s32 kMenuSoundCancel = 3;
constexpr s32 kMenuFont16 = 16;
constexpr s32 kMenuFont32 = 32;
constexpr s32 kMenuItemX = 200;
constexpr s32 kMenuItemTop = 200;
// Row i sits at y = 200 + 30 * i, so the six rows run from 200 to 350.
constexpr s32 kMenuItemStep = 30;
constexpr Color_RGBA8 kMenuWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kMenuSelected = {255, 255, 0, 255};
constexpr Color_RGBA8 kMenuTitlePrim = {255, 107, 90, 255};

void CatalonMenuQueue(const GameOverlay& overlay, s32 arg) {
    // The ROM bounds are plain integers carried in pointer-typed parameters; going through
    // uintptr_t widens them to pointer size first.
    Fragment_QueueCall(overlay.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(overlay.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(overlay.romEnd)), arg, 0);
}

void CatalonMenuLoadAssets() {
    static constexpr s32 kMenuSegments[2] = {1, 2};
    for (s32 i = 0; i < 2; i++) {
        const uintptr_t start = gCatalonMenuData.assets[i][0];
        const uintptr_t end = gCatalonMenuData.assets[i][1];
        // Skips an empty range as well as a reversed one, so the zeroed default table loads
        // nothing.
        if (start < end) {
            Asset_LoadToSegment(kMenuSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        }
    }
}

void Reset() {
    gCatalonMenu = {};
}

} // namespace CatalonMenuFragment

extern "C" {

void CatalonMenu_LoadSelectedFragment(void) {
    using namespace CatalonMenuFragment;
    // Rows 2 to 5 all take the default branch. Only the party screen is queued with argument 1.
    switch (gCatalonMenu.selection) {
    case 0:
        CatalonMenuQueue(kOverlayCatalon, 0);
        break;
    case 1:
        CatalonMenuQueue(kOverlayPartyScreen, 1);
        break;
    default:
        CatalonMenuQueue(kOverlayMainMenu, 0);
        break;
    }
}

// Moves one row per repeated D-pad step and wraps at both ends: down from 5 gives 0, up from 0
// gives 5. Down is tested first, so it wins if both bits are set.
void CatalonMenu_UpdateCursor(void) {
    using namespace CatalonMenuFragment;
    const s32 dpad = Input_GetRepeatedDPad();
    if ((dpad & MENU_DPAD_DOWN) != 0) {
        AudioService_Calls()->playSystemSound(kMenuSoundCursor);
        gCatalonMenu.selection = gCatalonMenu.selection >= CATALON_MENU_ITEMS - 1 ? 0 : gCatalonMenu.selection + 1;
    } else if ((dpad & MENU_DPAD_UP) != 0) {
        AudioService_Calls()->playSystemSound(kMenuSoundCursor);
        gCatalonMenu.selection = gCatalonMenu.selection <= 0 ? CATALON_MENU_ITEMS - 1 : gCatalonMenu.selection - 1;
    }
}

void CatalonMenu_DrawItem(s32 index, s32 x, s32 y, const char* text) {
    using namespace CatalonMenuFragment;
    UiKit::BeginText(kMenuFont16, 0, index == gCatalonMenu.selection ? kMenuSelected : kMenuWhite);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

void CatalonMenu_Draw(void) {
    using namespace CatalonMenuFragment;
    BgStage_DrawFrame();
    Ui_DrawTintedScreenBackground(0, 480, 50, 100, 162);
    // Uses the same row formula as the items below, so the marker stays level with the selected
    // text: selection 2 puts both at y 260.
    Ui_DrawTextureMarker(160, kMenuItemTop + kMenuItemStep * gCatalonMenu.selection);
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kMenuFont32, 0, kMenuWhite);
    // Two-cycle text is for the title alone and is switched off again before the rows are drawn.
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(kMenuTitlePrim.r, kMenuTitlePrim.g, kMenuTitlePrim.b, kMenuTitlePrim.a);
    UiKit::Print(180, 40, gCatalonMenuData.title);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
    for (s32 i = 0; i < CATALON_MENU_ITEMS; i++) {
        CatalonMenu_DrawItem(i, kMenuItemX, kMenuItemTop + kMenuItemStep * i, gCatalonMenuData.items[i]);
    }
}

s32 CatalonMenu_RunFrame(u8 fadeMode) {
    using namespace CatalonMenuFragment;
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    s32 result = 0;
    // Input is acted on only once the fade is clear. An opaque screen starts the eight-frame fade;
    // in any other mode the frame just draws.
    if (fadeMode != STAGE_FADE_CLEAR) {
        if (fadeMode == STAGE_FADE_OPAQUE) {
            StageFade_Start(kMenuFadeFrames);
        }
    } else {
        // Without a controller no button counts as pressed, and control falls through to the
        // cursor update. A is tested before B, so pressing both confirms.
        const u16 pressed = gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
        if ((pressed & kMenuA) != 0) {
            AudioService_Calls()->playSystemSound(kMenuSoundConfirm);
            CatalonMenu_LoadSelectedFragment();
            result = kMenuChosen;
        } else if ((pressed & kMenuB) != 0) {
            AudioService_Calls()->playSystemSound(kMenuSoundCancel);
            CatalonMenuQueue(kOverlayMainMenu, 0);
            result = kMenuChosen;
        } else {
            // The cursor moves only on frames without A or B, so a confirm applies to the row that
            // was already highlighted.
            CatalonMenu_UpdateCursor();
        }
    }
    CatalonMenu_Draw();
    return result;
}

s32 CatalonMenu_Init(s32 /*unused0*/, intptr_t /*unused1*/) {
    using namespace CatalonMenuFragment;
    Reset();
    // Pushed before the font and assets are loaded on the pool's left side, and popped with the
    // same tag once the font is freed. Anything loaded for the menu belongs between the two calls.
    MainPool_PushState(kTagMenu);
    TextService_Calls()->fontInit(kMenuFontSizes, MAIN_POOL_SIDE_LEFT);
    CatalonMenuLoadAssets();
    Input_SetRepeatController(gPlayer1Controller);
    AudioService_Calls()->playMusicIfChanged(kMenuMusic);
    StageLoader_UpdateSegments();
    // Comes back once RunFrame returns nonzero; by then the next overlay is queued.
    BgStage_RunUntilCondition(0, CatalonMenu_RunFrame);
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagMenu);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
