#include "game/modes/language_select/language_select.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/text_screen_calls.h"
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
};

LanguageScreenState sScreen;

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
    if (direction != sScreen.stickHeld) {
        sScreen.stickHeld = direction;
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
    s32 count = sScreen.unlocked != 0 ? PORT_LANG_COUNT : 1;
    if (sScreen.done == 0) {
        const u16 pressed = LanguageSelect_ReadButtons();
        if ((pressed & kButtonCLeft) != 0 && sScreen.unlocked == 0) {
            sScreen.unlocked = 1;
            count = PORT_LANG_COUNT;
            calls.playSystemSound(2);
        } else if ((pressed & (kButtonA | kButtonStart)) != 0) {
            calls.playSystemSound(2);
            sScreen.done = 1;
        } else if ((pressed & kDirUp) != 0) {
            calls.playSystemSound(1);
            sScreen.cursor = (sScreen.cursor + count - 1) % count;
        } else if ((pressed & kDirDown) != 0) {
            calls.playSystemSound(1);
            sScreen.cursor = (sScreen.cursor + 1) % count;
        }
    }

    const s32 listHeight = kItemHeight * count;
    BgStage_DrawFrame();
    GfxImage_FillCurrent(&gDisplayListHead, 1);
    const s32 k = (listHeight + 40) / 2;
    Color_RGB8 top = {0x30, 0x48, 0xA0};
    Color_RGB8 bottom = {0x10, 0x18, 0x50};
    calls.gradientPanel(144, 216 - k, 352, listHeight + 88, &top, &bottom);
    calls.textureMarker(184, 244 + kItemHeight * sScreen.cursor - k);

    calls.beginText();
    calls.fontSetActive(16, 0);
    for (s32 i = 0; i < count; i++) {
        if (i == sScreen.cursor) {
            calls.setEnvColor(255, 255, 0, 255);
        } else {
            calls.setEnvColor(255, 255, 255, 255);
        }
        PrintCentred(calls, 220 - 17 * count + kItemHeight * i, Port_Text_LanguageName(i));
    }
    calls.fontSetActive(8, 0);
    calls.setEnvColor(176, 200, 255, 255);
    const s32 noteY = 254 + listHeight - k;
    if (sScreen.unlocked == 0) {
        PrintCentred(calls, noteY, sLanguagePrompt);
    } else if (sScreen.cursor != 0) {
        PrintCentred(calls, noteY, sLanguageAiNote);
    }
    calls.setEnvColor(255, 255, 255, 255);
    calls.endText();
    return sScreen.done;
}

extern "C" void Port_RunLanguageSelect(void) {
    if (Port_Text_LanguageForced() != 0) {
        return;
    }
    sScreen.cursor = Port_Text_SavedLanguage();
    sScreen.unlocked = sScreen.cursor != 0 ? 1 : 0;
    sScreen.done = 0;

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

    Port_Text_SetLanguage(sScreen.cursor);
    Port_Text_SaveLanguage(sScreen.cursor);
}

void LanguageSelect::Reset() {
    sScreen = LanguageScreenState{};
}
