/*
 * Runs the language list as a frame-driven screen and commits the chosen row once it is over.
 * Port_RunLanguageSelect seeds the shared sLanguageScreen from the stored language, sets up
 * memory, font and stage, then hands LanguageSelect_DrawFrame to the stage loop twice: first to
 * choose, then to fade out. Each frame handles input before it lays out the list, so a key press
 * already shows in the frame that read it. The cursor doubles as the language index, and row 0 is
 * the only row until the list is unlocked.
 */
#include "game/modes/language_select/language_select.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/text_screen_calls.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/text_lookup.h"

namespace {

constexpr u32 kLangTag = 0x4C414E47; // "LANG"
constexpr s32 kItemHeight = 34;
constexpr s32 kStickDeadZone = 40;
constexpr u16 kButtonA = 0x8000;
constexpr u16 kButtonStart = 0x1000;
constexpr u16 kDirUp = 0x0800;
constexpr u16 kDirDown = 0x0400;
constexpr u16 kButtonCLeft = 0x0002;

const char sLanguagePrompt[] = "Press C◀ for AI translations";
const char sLanguageAiNote[] = "AI translation";

// The screen's state between frames; game-state thread only.
struct LanguageScreenState {
    s32 cursor = 0;
    s32 unlocked = 0;
    s32 done = 0;
    s32 stickHeld = 0; // the stick's direction at the last read, so that a tilt counts once
    bool operator==(const LanguageScreenState&) const = default;
};

LanguageScreenState sLanguageScreen;
// Exists for its initialiser, which registers the state during static initialisation.
[[maybe_unused]] const bool kLanguageScreenRegistered =
    Lumo::StateRecords::Register("language screen", sLanguageScreen);

// Newly pressed buttons of all four controllers, with the stick counted once per change of direction.
u16 LanguageSelect_ReadButtons() {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    s32 direction = 0;
    u16 pressed = 0;
    for (const Controller& controller : gControllers.controllers) {
        if (controller.rawStickY < -kStickDeadZone) {
            direction = kDirDown;
        } else if (controller.rawStickY > kStickDeadZone) {
            direction = kDirUp;
        }
        pressed |= controller.buttonPressed;
    }
    // Only a change of direction adds a bit, so a held stick moves the cursor once, while going
    // straight from up to down counts again. Returning to the middle stores 0 and adds nothing.
    // With several sticks tilted, the last controller in the loop decides.
    if (direction != sLanguageScreen.stickHeld) {
        sLanguageScreen.stickHeld = direction;
        pressed |= static_cast<u16>(direction);
    }
    return pressed;
}

void PrintCentred(const TextScreenCalls& calls, s32 y, const char* text) {
    calls.printUtf8(320 - calls.measureUtf8(text) / 2, y, text);
}

} // namespace

extern "C" s32 LanguageSelect_DrawFrame(u8 /*fade_mode*/) {
    const TextScreenCalls& calls = *TextScreen_Calls();
    s32 count = sLanguageScreen.unlocked != 0 ? PORT_LANG_COUNT : 1;
    // Once done is set no input is read, so the cursor cannot move during the fade-out, which
    // still draws through this function.
    if (sLanguageScreen.done == 0) {
        const u16 pressed = LanguageSelect_ReadButtons();
        if ((pressed & kButtonCLeft) != 0 && sLanguageScreen.unlocked == 0) {
            sLanguageScreen.unlocked = 1;
            // count was taken before the unlock and has to follow it, or this frame would still be
            // laid out for one row.
            count = PORT_LANG_COUNT;
            calls.playSystemSound(2);
        } else if ((pressed & (kButtonA | kButtonStart)) != 0) {
            calls.playSystemSound(2);
            sLanguageScreen.done = 1;
        } else if ((pressed & kDirUp) != 0) {
            calls.playSystemSound(1);
            // Adding count first keeps the left side of % from going negative: with 3 rows, row 0
            // goes to (0 + 3 - 1) % 3 = 2. With the single locked row the result stays 0.
            sLanguageScreen.cursor = (sLanguageScreen.cursor + count - 1) % count;
        } else if ((pressed & kDirDown) != 0) {
            calls.playSystemSound(1);
            sLanguageScreen.cursor = (sLanguageScreen.cursor + 1) % count;
        }
    }

    const s32 listHeight = kItemHeight * count;
    BgStage_DrawFrame();
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, 1);
    // Keeps the panel centred on y = 240 for every count: one row gives listHeight 34 and k = 37,
    // so the panel runs from 179 to 301. The marker stays 4 below the top of its row's text.
    const s32 k = (listHeight + 40) / 2;
    Color_RGB8 top = {0x30, 0x48, 0xA0};
    Color_RGB8 bottom = {0x10, 0x18, 0x50};
    calls.gradientPanel(144, 216 - k, 352, listHeight + 88, &top, &bottom);
    calls.textureMarker(184, 244 + kItemHeight * sLanguageScreen.cursor - k);

    calls.beginText();
    calls.fontSetActive(16, 0);
    for (s32 i = 0; i < count; i++) {
        if (i == sLanguageScreen.cursor) {
            calls.setEnvColor(255, 255, 0, 255);
        } else {
            calls.setEnvColor(255, 255, 255, 255);
        }
        PrintCentred(calls, 220 - 17 * count + kItemHeight * i, Port_Text_LanguageName(i));
    }
    calls.fontSetActive(8, 0);
    calls.setEnvColor(176, 200, 255, 255);
    const s32 noteY = 254 + listHeight - k;
    if (sLanguageScreen.unlocked == 0) {
        PrintCentred(calls, noteY, sLanguagePrompt);
    } else if (sLanguageScreen.cursor != 0) {
        PrintCentred(calls, noteY, sLanguageAiNote);
    }
    calls.setEnvColor(255, 255, 255, 255);
    calls.endText();
    return sLanguageScreen.done;
}

extern "C" void Port_RunLanguageSelect(void) {
    if (Port_Text_LanguageForced() != 0) {
        return;
    }
    sLanguageScreen.cursor = Port_Text_SavedLanguage();
    // A stored language other than 0 has to unlock the list, because the locked list holds row 0
    // alone and the cursor would lie outside it.
    sLanguageScreen.unlocked = sLanguageScreen.cursor != 0 ? 1 : 0;
    sLanguageScreen.done = 0;

    MainPool_PushState(kLangTag);
    TextScreen_Calls()->fontInit(24, 0);
    Gfx_InitDisplayListBuffers(0x10000, 0);
    StageContext* context = StageContext_Allocate(1, 1, 2, 0, 2, 1);
    Asset_LoadToSegment(1, kCommonMenu1Ui, 0);
    StageContext_Activate(context);

    StageFade_Start(1);
    BgStage_RunUntilCondition(0, LanguageSelect_DrawFrame);
    StageFade_Start(16);
    BgStage_RunUntilCondition(16, LanguageSelect_DrawFrame);

    StageContext_Deactivate();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kLangTag);

    Port_Text_SetLanguage(sLanguageScreen.cursor);
    Port_Text_SaveLanguage(sLanguageScreen.cursor);
}

void LanguageSelect::Reset() {
    // This clears stickHeld too, which Port_RunLanguageSelect leaves as it was.
    sLanguageScreen = {};
}
