/*
 * Plays the scripted scenes around the cartridge check screen: camera flights, model animation,
 * the gift dialogue and the ways in and out. The scenes block, running their own frame loops: the
 * 3D scene is drawn first, then any window and text over it, and the stage is advanced last. The
 * boot and main menu entries play an intro, run CartridgeCheck_RunScreen and take result 1 to the
 * main menu, any other to the title; the cup entry skips that screen. In sCheck, the cursor
 * decides whether the handheld takes part, and message and pulse carry the dialogue between calls.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/input/controller.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/ui/image_grid.h"

namespace CheckScreen::Plays {

constexpr s32 kIntroTail = 25;
constexpr s32 kLeadIn = 5;
constexpr s32 kFadeIn = 30;
// Switch passes count from zero: with 42, 42 passes go by and the action runs on the 43rd.
constexpr s32 kBootSwitchOnPass = 42;
constexpr s32 kCupSwitchOnPass = 10;
constexpr s32 kZoomOutLightPass = 15;
constexpr s32 kInsertFrame = 46;
constexpr s32 kInsertFrames = 20;
constexpr s32 kLowerFrames = 19;
constexpr s32 kSettleFrames = 2;
constexpr s32 kNoSaveFrames = 20;
constexpr s32 kGiftShowFrames = 115;
constexpr s32 kGiftLeaveFrames = 45;
constexpr u16 kWhite = 0xFFFF;
constexpr u16 kBlack = 1;
constexpr s32 kMessageFont = 4;
constexpr s32 kMessageLine = 20;
constexpr s32 kArrowGlyph = 0x2177;
// The pulse runs from 0 to 60 and wraps, a cycle of 61 frames; a message starts it at 16, where
// the arrow already has full alpha.
constexpr s32 kPulseEnd = 60;
constexpr s32 kPulseStart = 16;
constexpr Color_RGB8 kMessageTop = {0, 0, 50};
constexpr Color_RGB8 kMessageBottom = {0, 0, 200};
constexpr u16 kGiftFlags = 0x18;

// One camera move along an eye path and a target path. If either path is null, running stays false
// and the flight ends before its first frame.
struct Flight {
    Obj80027168 eye{};
    Obj80027168 target{};
    bool running = false;

    explicit Flight(const CartridgeCheckPaths& paths) {
        if (paths.eye == nullptr || paths.target == nullptr) {
            return;
        }
        BezierPath_InitEased(&eye, paths.eye);
        BezierPath_InitEased(&target, paths.target);
        running = true;
    }
    bool StepEye() {
        running = running && BezierPath_Step(&eye, Eye()) != 0;
        return running;
    }
    // The result is dropped, as the eye path alone sets the flight's length. Call this only after
    // StepEye has returned true, since it does not test running itself.
    void StepTarget() { BezierPath_Step(&target, Target()); }
};

// The camera on the first keys of a pair of paths.
void PlaceCamera(const CartridgeCheckPaths& paths) {
    if (paths.eye != nullptr) {
        Vec3f_FromVec3s(Eye(), &paths.eye[0].a);
    }
    if (paths.target != nullptr) {
        Vec3f_FromVec3s(Target(), &paths.target[0].a);
    }
}

void Advance() {
    CartridgeCheck_DrawFrame(0);
    BgStage_AdvanceFrame();
}

// The paths to their end; at the pass whose counter (from `switchPass`) reaches 0, `atPass` runs once.
template <typename AtPass> void Fly(const CartridgeCheckPaths& paths, s32 switchPass, AtPass atPass) {
    // A flight with too few passes, or with a path missing, ends without atPass having run.
    Flight flight(paths);
    s32 counter = switchPass;
    while (flight.StepEye()) {
        if (counter-- == 0) {
            atPass();
        }
        flight.StepTarget();
        Advance();
    }
}

void Fly(const CartridgeCheckPaths& paths) {
    // Starting at -1, the counter only moves further from 0, so the empty action is not called.
    Fly(paths, -1, [] {});
}

void SwitchTerminalOn() {
    CheckScreen::sCheck.terminalObject.node.callbackArg = reinterpret_cast<void*>(1);
    AudioService_Calls()->playSystemSound(16);
    CheckScreen::sCheck.terminalObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
}

bool PortSelected() {
    return CheckScreen::sCheck.cartridgeCheckCursor != -1;
}

void MessagePanel(s32 x, s32 y, s32 w, s32 h) {
    CartridgeCheck_DrawMessageWindow(x, y, w, h);
}

// Opens a text block that the caller has to close with endText after its last print.
void BeginMessageText() {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(kMessageFont, -1);
    uiCalls.setEnvColor(255, 255, 255, 255);
    textCalls.fontSetLineHeight(kMessageLine);
}

void Print(s32 x, s32 y, const char* text) {
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

extern "C" {

void CartridgeCheck_PlayBootIntro(void) {
    Fly(gCartridgeCheckData.bootPaths, kBootSwitchOnPass, SwitchTerminalOn);
    Frames(kIntroTail);
}

void CartridgeCheck_PlayCupWinIntro(void) {
    if ((gSessionContext.transitionFlags & kGiftFlags) != 0) {
        CartridgeCheck_RunTobikGiftEvent();
    }
    Fly(gCartridgeCheckData.cupPaths, kCupSwitchOnPass, SwitchTerminalOn);
    Frames(kIntroTail);
}

void CartridgeCheck_PlayExitToTitle(void) {
    // No curve is bound here: the terminal runs backwards from frame 46 along the one it already
    // has.
    ModelAnim_SetSpeed(&CheckScreen::sCheck.terminalObject, kBackward);
    ModelAnim_SetFrame(&CheckScreen::sCheck.terminalObject, kInsertFrame);
    CheckScreen::sCheck.terminalObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
    StageContext_SetClearColor(kWhite);
    // The fade and both sound stops are started before the flight so that they run while the
    // camera moves; Fly returns only when the path is over.
    StageFade_Start(30);
    AudioService_Calls()->stopMusic(60);
    AudioService_Calls()->stopSoundByCategory(kStartCommand, 60);
    AudioService_Calls()->playSystemSound(35);
    Fly(gCartridgeCheckData.exitPaths);
}

void CartridgeCheck_PlaySetCartridgeAnimation(void) {
    const CartridgeCheckData& d = gCartridgeCheckData;
    const s32 tier = FrameTier();
    ModelAnim_BindEventTrack(&CheckScreen::sCheck.terminalObject, 0, d.terminalEventTrack);
    ModelAnim_BindTransformCurve(&CheckScreen::sCheck.terminalObject, 0, d.terminalInsertCurve, kForward);
    // The terminal and the handheld both start at frame 46, which keeps them in step for the 20
    // frames that follow.
    ModelAnim_SetFrame(&CheckScreen::sCheck.terminalObject, kInsertFrame);
    CheckScreen::sCheck.terminalObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
    if (PortSelected()) {
        if (sCheck.handheldRoots[tier] != nullptr) {
            Model_InitDisplayObject(&CheckScreen::sCheck.handheldObject, 0, 0, sCheck.handheldRoots[tier]);
        }
        ModelAnim_BindTransformCurve(&CheckScreen::sCheck.handheldObject, 0, d.handheldCurves[tier], kForward);
        ModelAnim_SetFrame(&CheckScreen::sCheck.handheldObject, kInsertFrame);
    }
    AudioService_Calls()->playSystemSound(11);
    Frames(kInsertFrames);
}

void CartridgeCheck_PlayLowerMonitor(void) {
    StageContext_SetClearColor(kWhite);
    Frames(kLowerFrames);
    // Ends the motion that CartridgeCheck_PlayZoomOutOfMonitor started during its flight. Only
    // this bit is cleared, so the node's other render flags survive.
    CheckScreen::sCheck.terminalObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
    if (PortSelected()) {
        ModelRenderer_ClearDisplayObject(&CheckScreen::sCheck.handheldObject);
    }
}

void CartridgeCheck_PlayZoomIntoMonitor(void) {
    AudioService_Calls()->stopMusic(50);
    Fly(gCartridgeCheckData.zoomInPaths);
}

void CartridgeCheck_PlayZoomOutOfMonitor(void) {
    Fly(gCartridgeCheckData.zoomOutPaths, kZoomOutLightPass, [] {
        CheckScreen::sCheck.terminalObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
        if (PortSelected()) {
            CheckScreen::sCheck.handheldObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
        }
        AudioService_Calls()->playSystemSound(17);
    });
}

void CartridgeCheck_TransitionToMainMenu(void) {
    CartridgeCheck_PlaySetCartridgeAnimation();
    CartridgeCheck_PlayZoomIntoMonitor();
    StageContext_SetClearColor(kBlack);
    Frames(kSettleFrames);
    AudioService_Calls()->stopSoundByCategory(kStartCommand, 30);
    const s32 cursor = CheckScreen::sCheck.cartridgeCheckCursor;
    // The range test comes first so that a cursor of -1 never indexes the ports. With no port, or
    // one whose state is not 0, the wait is 2 + 20 = 22 frames instead of 2.
    if (cursor < 0 || cursor >= CHECK_PORTS || CheckScreen::sCheck.cartridgeCheckPorts[cursor].state != 0) {
        Frames(kNoSaveFrames);
    }
}

s32 CartridgeCheck_EnterFromBoot(void) {
    CartridgeCheck_ReadInputs();
    StageLoader_RunFrames(1);
    AudioService_Calls()->playMusicIfChanged(10);
    StageFade_Start(kFadeIn);
    // The camera goes to the path's start before the lead-in, or those 5 frames would show it
    // wherever it was left.
    PlaceCamera(gCartridgeCheckData.bootPaths);
    Frames(kLeadIn);
    CartridgeCheck_PlayBootIntro();
    const s32 result = CartridgeCheck_RunScreen();
    if (result == 1) {
        CartridgeCheck_TransitionToMainMenu();
    } else {
        CartridgeCheck_PlayExitToTitle();
    }
    return result;
}

void CartridgeCheck_EnterAfterCupWin(void) {
    TobikSave_SetActivePort(CheckScreen::sCheck.cartridgeCheckCursor);
    CartridgeCheck_ReadInputs();
    Frames(1);
    StageFade_Start(kFadeIn);
    PlaceCamera(gCartridgeCheckData.cupPaths);
    Frames(kLeadIn);
    CartridgeCheck_PlayCupWinIntro();
    CartridgeCheck_TransitionToMainMenu();
}

s32 CartridgeCheck_EnterFromMainMenu(void) {
    CartridgeCheck_ReadInputs();
    AudioService_Calls()->stopMusic(60);
    Frames(1);
    PlaceCamera(gCartridgeCheckData.zoomOutPaths);
    CartridgeCheck_PlayZoomOutOfMonitor();
    CartridgeCheck_PlayLowerMonitor();
    const s32 result = CartridgeCheck_RunScreen();
    if (result == 1) {
        CartridgeCheck_TransitionToMainMenu();
    } else {
        CartridgeCheck_PlayExitToTitle();
    }
    return result;
}

void CartridgeCheck_DrawMessageWindow(s32 x, s32 y, s32 w, s32 h) {
    Color_RGB8 top = kMessageTop;
    Color_RGB8 bottom = kMessageBottom;
    UiService_Calls()->gradientPanel(x, y, w, h, &top, &bottom);
}

void CartridgeCheck_OpenMessageWindow(void) {
    for (s32 k = 0; k < 8; k++) {
        CartridgeCheck_DrawFrame(0);
        // The window grows about a fixed centre at (160, 60): from x 144, width 32 at k = 0 to x
        // 74, width 172 at k = 7. The full 260 by 52 panel first appears with the message itself.
        CartridgeCheck_DrawMessageWindow(144 - 10 * k, 50 - 2 * k, 32 + 20 * k, 20 + 4 * k);
        BgStage_AdvanceFrame();
    }
}

void CartridgeCheck_CloseMessageWindow(void) {
    for (s32 k = 0; k < 8; k++) {
        CartridgeCheck_DrawFrame(0);
        // Shrinks about the same centre, from 196 by 52 down to 56 by 24.
        CartridgeCheck_DrawMessageWindow(62 + 10 * k, 34 + 2 * k, 196 - 20 * k, 52 - 4 * k);
        BgStage_AdvanceFrame();
    }
}

// Alpha over one pulse: it rises by 16 a frame to 240 at t = 15, holds 255 from 16 to 34, falls
// from 240 at 35 to 16 at 49, then stays 0.
s32 CartridgeCheck_NextArrowAlpha(s32 t) {
    if (t <= 15) {
        return 16 * t;
    }
    if (t <= 34) {
        return 255;
    }
    if (t <= 49) {
        return ((800 - 16 * t) % 256 + 256) % 256;
    }
    return 0;
}

void CartridgeCheck_DrawNextArrow(s32 x, s32 y) {
    const s32 t = sCheck.pulse;
    sCheck.pulse = t >= kPulseEnd ? 0 : t + 1;
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    // Set after the message has been printed, so the changing alpha touches the arrow alone.
    uiCalls.setEnvColor(255, 255, 255, CartridgeCheck_NextArrowAlpha(t));
    textCalls.drawChar(x, y, kArrowGlyph);
}

// Blocks until A. At least one frame is shown, as the button is tested after the frame has
// advanced; a null text gives an empty window with the arrow.
void CartridgeCheck_ShowMessageUntilA(const char* text) {
    sCheck.pulse = kPulseStart;
    do {
        CartridgeCheck_DrawFrame(0);
        MessagePanel(30, 32, 260, 52);
        BeginMessageText();
        Print(46, 40, text);
        CartridgeCheck_DrawNextArrow(260, 60);
        TextService_Calls()->endText();
        BgStage_AdvanceFrame();
    } while ((Pressed() & kA) == 0);
    AudioService_Calls()->playSystemSound(1);
    // Kept for CartridgeCheck_ScrollToNextMessage, which draws it as the outgoing text.
    sCheck.message = text;
}

void CartridgeCheck_ScrollToNextMessage(const char* text) {
    // Eight frames of 4 pixels each: the old text goes from y 36 to 8 while the new one follows 40
    // below, two text lines, from 76 to 48.
    for (s32 y = 76; y >= 48; y -= 4) {
        CartridgeCheck_DrawFrame(0);
        MessagePanel(30, 32, 260, 52);
        // Added after the panel and before the text, so it clips the text to y 40-72 and leaves
        // the panel whole.
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kScissor | GfxWords::Corner(30, 40),
                   GfxWords::Corner(290, 72));
        BeginMessageText();
        Print(46, y - 40, sCheck.message);
        Print(46, y, text);
        TextService_Calls()->endText();
        BgStage_AdvanceFrame();
    }
    sCheck.message = text;
}

void CartridgeCheck_RunTobikGiftEvent(void) {
    AudioService_Calls()->playMusicIfChanged(12);
    CheckScreen::sCheck.giftObject.node.flags |= GEO_FLAG_ENABLED;
    Frames(kGiftShowFrames);
    // The gift model holds still while the messages are read and moves on once their window has
    // closed.
    CheckScreen::sCheck.giftObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
    CartridgeCheck_OpenMessageWindow();
    AudioService_Calls()->playSoundCommand(81, 0, 0);
    // Either gift bit starts this event; if both are set, 0x08 wins and only the first pair of
    // messages is shown.
    const bool first = (gSessionContext.transitionFlags & kGift084Flag) != 0;
    const char* const* pair = gCartridgeCheckData.giftMessages[first ? 0 : 1];
    CartridgeCheck_ShowMessageUntilA(pair[0]);
    CartridgeCheck_ScrollToNextMessage(pair[1]);
    CartridgeCheck_ShowMessageUntilA(pair[1]);
    CartridgeCheck_CloseMessageWindow();
    CheckScreen::sCheck.giftObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
    Frames(kGiftLeaveFrames);
}

} // extern "C"

} // namespace CheckScreen::Plays
