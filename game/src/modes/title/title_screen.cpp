/*
 * Runs the title screen from memory set-up to teardown. TitleScreen_Main loads the picture, images
 * and sound into one main-pool state, then gives TitleScreen_Update to the stage code as its frame
 * callback until that returns a result other than 0. Each update reads the controllers, steps the
 * disk boot, picks a result and then draws, background first so that the image, message and error
 * panel lie over it. The counters and pool pointers these steps share sit in sTitle; the pointers
 * are valid only until the pool state is popped.
 */
#include "game/modes/title/title_screen.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/math/vector_math.h"
#include "game/modes/game_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/disk/durm.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace TitleScreen {

constexpr u32 kTagTitle = 0x5449544C; // "TITL"
constexpr u32 kArenaUnits = 0x10000;
constexpr uintptr_t kPictureStart = 0x2E2B90;
constexpr uintptr_t kPictureEnd = 0x2EBCB0;
constexpr uintptr_t kImagesStart = 0x2EBCB0;
constexpr uintptr_t kImagesEnd = 0x2F0A50;
constexpr s32 kDiskBootBlockBytes = 17680;
constexpr s32 kAudioHeapBytes = 0x100000;
constexpr s32 kFadeFrames = 16;
constexpr u16 kStart = 0x1000;
constexpr u16 kA = 0x8000;
// Counted in calls of TitleScreen_Update and as long as the fade-in, kFadeFrames.
constexpr s32 kFirstAcceptedFrame = 16;
// At two retraces a frame, as TitleScreen_Main asks for, this is about 20 seconds on a 60 Hz
// display.
constexpr s32 kIdleFrames = 600;
constexpr s32 kStartSound = 15;
constexpr s32 kDiskBootState = 10;
constexpr u16 kWhite = 0xFFFF;
constexpr u16 kBlack = 1;
constexpr s32 kDemoMode = 3;
// The pulse timer climbs from 0 once, which delays the first appearance, and then repeats 48 to
// 108, a cycle of 61 draws.
constexpr s32 kPulseFirst = 48;
constexpr s32 kPulseLast = 108;
// Segment 2, offset 0, where TitleScreen_Main loads the images; it must be loaded before the image
// is drawn.
constexpr uintptr_t kPushStartImage = 0x02000000;
constexpr s32 kPushStartWidth = 88;
constexpr s32 kPushStartStripRows = 4;
// 88 texels x 4 rows x 2 bytes of IA16 = 704, so strip i starts 704 x i bytes into the image.
constexpr uintptr_t kPushStartStripBytes = 704;
// 20 x 15 tiles of 16 pixels cover 320 x 240; 16 x 16 texels of 16 bits take 512 bytes.
constexpr s32 kTiles = 16;
constexpr s32 kTileColumns = 20;
constexpr s32 kTileRows = 15;
constexpr s32 kTileBytes = 512;
constexpr s32 kTickerLeft = 16;
constexpr s32 kTickerRight = 304;
constexpr s32 kTickerRow = 192;
constexpr uintptr_t kCombinePicture[2] = {0xFCFFFFFF, 0xFFFCF87C};
using GfxWords::kTextureConvert;
constexpr uintptr_t kConvertFilter = 6 << 9;
constexpr uintptr_t kSetConvert[2] = {0xEC15FD5D, 0x3B78E42A};
constexpr s32 kCodeLineBytes = 64;
constexpr s32 kDemoDraws = 1000;

// The fragment's statics, from their load values at every entry.
struct TitleState {
    s32 frameCounter = 0;
    // Moves only when the image is drawn, so the pulse stands still while port 1 is empty.
    s32 pushStartTimer = 0;
    // Scroll distance in pixels, from 0 to 16 x the message's characters - 1.
    s32 tickerScroll = 0;
    u16* background = nullptr;
    // Null when the pool had no room; the boot machine is then not stepped and its result counts
    // as 0.
    DurmBootDescriptor* diskBootBlock = nullptr;
    void* audioHeap = nullptr;
    bool operator==(const TitleState&) const = default;
};
TitleState sTitle;
[[maybe_unused]] const bool kTitleScreenRegistered = Lumo::StateRecords::Register("title screen", sTitle);

struct DiskLine {
    // The address of the string variable, not of the string: the table is a compile-time constant,
    // while the text can be set at run time.
    const char* const* text;
    s16 x;
    s16 y;
};

// The lines of each error class; a class's first line of 1-4 is the code line.
constexpr DiskLine kDiskClass1[] = {{&sDiskErrorCodeText1, 50, 100}, {&sDiskErrorReadManualText, 60, 135}};
constexpr DiskLine kDiskClass2[] = {{&sDiskErrorCodeText2, 50, 100},
                                    {&sDiskErrorAccessLampText1, 60, 125},
                                    {&sDiskErrorAccessLampText2, 110, 140},
                                    {&sDiskErrorReinsertText, 65, 165}};
constexpr DiskLine kDiskClass3[] = {{&sDiskErrorCodeText3, 50, 100},
                                    {&sDiskErrorEjectButtonText, 45, 125},
                                    {&sDiskErrorRemoveDiskText, 105, 150},
                                    {&sDiskErrorInsertFirmlyText, 90, 165}};
constexpr DiskLine kDiskClass4[] = {{&sDiskErrorCodeText4, 50, 100},
                                    {&sDiskErrorMemoryAddOnText1, 95, 115},
                                    {&sDiskErrorMemoryAddOnText2, 80, 130},
                                    {&sDiskErrorSeeManualText1, 65, 155},
                                    {&sDiskErrorSeeManualText2, 125, 170}};
constexpr DiskLine kDiskClass5[] = {
    {&sDiskErrorWrongDiskText1, 70, 115}, {&sDiskErrorWrongDiskText2, 80, 130}, {&sDiskErrorPleaseCheckText, 105, 165}};

struct DiskClass {
    const DiskLine* lines;
    s32 count;
    bool codeLine;
};
// Indexed by error class - 1. Each count must match its array's length, as the drawing loop goes
// by the count alone.
constexpr DiskClass kDiskClasses[] = {{kDiskClass1, 2, true},
                                      {kDiskClass2, 4, true},
                                      {kDiskClass3, 4, true},
                                      {kDiskClass4, 5, true},
                                      {kDiskClass5, 3, false}};

void Emit(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// The casts keep bytes from 0x80 up from sign-extending: 0x82, 0xA0 gives 0x82A0. k counts
// characters, not bytes.
s32 TwoByteCode(const char* text, s32 k) {
    return static_cast<u8>(text[2 * k]) << 8 | static_cast<u8>(text[2 * k + 1]);
}

extern "C" {

// C linkage makes these the same objects that the header declares outside the namespace. The
// drawing code skips a message or line that is still null.
const char* sNoControllerMessage = nullptr;
u8 sDemoBattleSpecies[TITLE_DEMO_SPECIES] = {};
const char* sDiskErrorCodeText1 = nullptr;
const char* sDiskErrorCodeText2 = nullptr;
const char* sDiskErrorCodeText3 = nullptr;
const char* sDiskErrorCodeText4 = nullptr;
const char* sDiskErrorReadManualText = nullptr;
const char* sDiskErrorAccessLampText1 = nullptr;
const char* sDiskErrorAccessLampText2 = nullptr;
const char* sDiskErrorReinsertText = nullptr;
const char* sDiskErrorEjectButtonText = nullptr;
const char* sDiskErrorRemoveDiskText = nullptr;
const char* sDiskErrorInsertFirmlyText = nullptr;
const char* sDiskErrorMemoryAddOnText1 = nullptr;
const char* sDiskErrorMemoryAddOnText2 = nullptr;
const char* sDiskErrorSeeManualText1 = nullptr;
const char* sDiskErrorSeeManualText2 = nullptr;
const char* sDiskErrorWrongDiskText1 = nullptr;
const char* sDiskErrorWrongDiskText2 = nullptr;
const char* sDiskErrorPleaseCheckText = nullptr;

// Combines the image with the environment colour, which TitleScreen_DrawPushStart sets right after
// calling this list, so its alpha can drive the pulse.
Gfx gTitleTextSetupDL[] = {
    {GfxWords::kPipeSync, 0},
    {GfxWords::kCycleType, GfxWords::kCycleOne},
    {TextureWords::kTexturePersp, 0},
    {TextureWords::kTextureFilter, TextureWords::kFilterPoint},
    {GfxWords::kRenderMode, 0x00504240},
    {TextureWords::kCombineTexelEnv[0], TextureWords::kCombineTexelEnv[1]},
    {GfxWords::kEndList, 0},
};
// Turns only perspective correction back on; cycle type, filter, render mode and combiner stay as
// the set-up list left them.
Gfx gTitleTextRestoreDL[] = {
    {GfxWords::kPipeSync, 0},
    {TextureWords::kTexturePersp, TextureWords::kPerspOn},
    {GfxWords::kEndList, 0},
};

// Boot states 2, 4 and everything above 5 hold back START, A and the demo. State 0, which also
// stands for a missing boot block, lets them through.
s32 TitleScreen_CanAcceptInput(s32 bootState) {
    return bootState <= 5 && bootState != 2 && bootState != 4 &&
                   TitleScreen::sTitle.frameCounter >= TitleScreen::kFirstAcceptedFrame
               ? 1
               : 0;
}

// Frame 601 is the earliest that passes. Music still playing then puts the demo off until the
// sound is idle.
s32 TitleScreen_ShouldStartDemo(s32 bootState) {
    return TitleScreen::sTitle.frameCounter > TitleScreen::kIdleFrames && AudioService_Calls()->audioActivity() == 0 &&
                   TitleScreen_CanAcceptInput(bootState) != 0
               ? 1
               : 0;
}

void TitleScreen_SetupDemoBattle(void) {
    // Throws away 0 to 255 random numbers, by the counter's low byte, so the same generator state
    // can still lead to different pairs.
    const u32 stir = port_osGetCount() & 0xFF;
    for (u32 i = 0; i < stir; i++) {
        MathUtil_Random_ZeroOne();
    }
    auto pick = [] {
        // A draw of exactly 1.0 would give 40, one past the table; the clamp makes it 39.
        const s32 i = static_cast<s32>(MathUtil_Random_ZeroOne() * static_cast<f32>(TITLE_DEMO_SPECIES));
        return i < 0 ? 0 : (i >= TITLE_DEMO_SPECIES ? TITLE_DEMO_SPECIES - 1 : i);
    };
    const s32 a = pick();
    s32 b = a;
    // Bounded: a random source that never moves must not hold the title.
    for (s32 draw = 0; b == a && draw < TitleScreen::kDemoDraws; draw++) {
        b = pick();
    }
    if (b == a) {
        // Takes the next entry instead, wrapping 39 to 0. This makes the indexes differ; whether
        // the species do depends on the table.
        b = (a + 1) % TITLE_DEMO_SPECIES;
    }
    Session_InitTwoTrainers(TitleScreen::kDemoMode, sDemoBattleSpecies[a], sDemoBattleSpecies[b]);
}

// Ramps up, holds and ramps down: phase 48 gives 768 % 256 = 0, 63 gives 240, 64 to 82 hold 255,
// 83 gives 240 and 97 gives 16. Other phases are invisible.
s32 TitleScreen_PushStartAlpha(s32 t) {
    if (t >= 48 && t <= 63) {
        return (16 * t) % 256;
    }
    if (t >= 64 && t <= 82) {
        return 255;
    }
    if (t >= 83 && t <= 97) {
        // The inner remainder is negative in C++: t = 83 gives -1296 % 256 = -16, and adding 256
        // brings it to 240.
        return ((32 - 16 * t) % 256 + 256) % 256;
    }
    return 0;
}

void TitleScreen_DrawBackground(void) {
    using namespace TextureWords;
    Emit(GfxWords::kPipeSync, 0);
    Emit(GfxWords::kCycleType, GfxWords::kCycleOne);
    Emit(GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    Emit(kTexturePersp, 0);
    Emit(GfxWords::kScissor, GfxWords::Corner(320, 240));
    Emit(kCombinePicture[0], kCombinePicture[1]);
    Emit(kTextureConvert, kConvertFilter);
    Emit(kSetConvert[0], kSetConvert[1]);
    Emit(GfxWords::kPipeSync, 0);
    const auto* picture = reinterpret_cast<const u8*>(sTitle.background);
    // Without a picture the drawing modes are still set, but no tile is drawn.
    if (picture != nullptr) {
        for (s32 r = 0; r < kTileRows; r++) {
            for (s32 c = 0; c < kTileColumns; c++) {
                // The picture is stored tile by tile, not line by line: r = 1, c = 2 is tile 22,
                // at byte 11264.
                const u8* tile = picture + kTileBytes * (r * kTileColumns + c);
                // Load and rectangle must alternate, because a rectangle samples the tile loaded
                // last.
                AppendImageLoad(&gGfxBuffer.displayListHead, kRgba16Texels, reinterpret_cast<uintptr_t>(tile), kTiles,
                                kTiles, 0, 0);
                AppendTexRect(&gGfxBuffer.displayListHead, kTiles * c, kTiles * r, kTiles * c + kTiles,
                              kTiles * r + kTiles, 0, 0, kStepOne, kStepOne);
            }
        }
    }
    Emit(GfxWords::kPipeSync, 0);
    Emit(kTextureConvert, kConvertFilter);
}

void TitleScreen_DrawPushStart(s32 x, s32 y) {
    const s32 t = sTitle.pushStartTimer;
    const s32 alpha = TitleScreen_PushStartAlpha(t);
    // The alpha above comes from the old phase, so phase 108 is still drawn before the timer
    // returns to 48.
    sTitle.pushStartTimer = t < kPulseLast ? t + 1 : kPulseFirst;
    CallList(gTitleTextSetupDL);
    Emit(GfxWords::kEnvColor, TextureWords::Rgba(255, 255, 255, alpha));
    for (s32 i = 0; i < 4; i++) {
        Gfx_DrawTextureIa16(x, y + kPushStartStripRows * i, kPushStartWidth, kPushStartStripRows,
                            reinterpret_cast<u8*>(kPushStartImage + kPushStartStripBytes * static_cast<uintptr_t>(i)),
                            kPushStartWidth, 0);
    }
    CallList(gTitleTextRestoreDL);
}

void TitleScreen_DrawNoControllerTicker(void) {
    if ((Cont_GetConnectedMask() & 1) != 0 || sNoControllerMessage == nullptr) {
        return;
    }
    // Bytes halved to characters. strlen stops at the first zero byte, so neither half of a
    // character may be zero. An empty message must leave here, as the loop below would read a
    // character that is not there.
    const s32 length = static_cast<s32>(std::strlen(sNoControllerMessage)) / 2;
    if (length == 0) {
        return;
    }
    const s32 s = sTitle.tickerScroll;
    // Narrows the clip so that glyphs slide in and out at columns 16 and 304 instead of popping;
    // the full screen is restored after the text.
    Emit(GfxWords::kScissor | GfxWords::Corner(kTickerLeft, 0), GfxWords::Corner(kTickerRight, 240));
    TextService_Calls()->beginText();
    TextService_Calls()->fontSetActive(4, 0);
    // Scroll 35 starts with character 2, shifted 3 pixels left to x = 13; the last glyph, at 301,
    // fills the gap this opens on the right.
    s32 k = s / kTiles;
    for (s32 x = kTickerLeft; x < 320; x += kTiles) {
        TextService_Calls()->drawChar(x - s % kTiles, kTickerRow, TwoByteCode(sNoControllerMessage, k));
        // Wrapping here repeats a message shorter than the window until the row is full.
        k = k + 1 >= length ? 0 : k + 1;
    }
    TextService_Calls()->endText();
    Emit(GfxWords::kScissor, GfxWords::Corner(320, 240));
    // Wrapping at the full pixel length keeps the first character index below length on the next
    // draw.
    sTitle.tickerScroll = s + 1 >= kTiles * length ? 0 : s + 1;
}

void TitleScreen_DrawDiskError(s32 status) {
    // The high byte is the class and the low byte the number shown: 0x0329 is class 3, code 41.
    // Below 0x100 there is no class and nothing is drawn.
    const s32 errorClass = status / 256;
    if (status < 0x100) {
        return;
    }
    UiService_Calls()->primColorRect(30, 95, 260, 95, 0, 0, 0, 150);
    TextService_Calls()->beginText();
    TextService_Calls()->fontSetActive(2, -2);
    // A class above 5 has no lines, so only the dark panel appears.
    if (errorClass >= 1 && errorClass <= 5) {
        const DiskClass& c = kDiskClasses[errorClass - 1];
        for (s32 i = 0; i < c.count; i++) {
            const DiskLine& line = c.lines[i];
            const char* text = *line.text;
            if (text == nullptr) {
                continue;
            }
            if (i == 0 && c.codeLine) {
                char code[kCodeLineBytes];
                PrintBuffer_FormatNumber(code, kCodeLineBytes, text, status & 0xFF);
                TextService_Calls()->print(line.x, line.y, code);
            } else {
                TextService_Calls()->print(line.x, line.y, text);
            }
        }
    }
    TextService_Calls()->endText();
}

s32 TitleScreen_Update(u8 fadeMode) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    // Counted before the fade test, so frames spent fading count too.
    sTitle.frameCounter++;
    s32 result = 0;
    u16 clear = kBlack;
    s32 status = 0;
    // During a fade the disk boot is not stepped and no result is picked; status stays 0, so no
    // error panel is drawn either.
    if (fadeMode == STAGE_FADE_CLEAR) {
        const s32 boot = sTitle.diskBootBlock != nullptr ? Durm_RunBootStateMachine(sTitle.diskBootBlock) : 0;
        // The upper half is the boot state, the lower half the error status. Shifting as unsigned
        // keeps a set top bit from making the state negative.
        const s32 bootState = static_cast<s32>(static_cast<u32>(boot) >> 16);
        status = boot & 0xFFFF;
        const u16 pressed = gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
        // Comes before the buttons and skips the input test, which would refuse state 10.
        if (bootState == kDiskBootState) {
            AudioService_Calls()->fadeCategoriesAndStreams(kFadeFrames);
            result = GAME_STATE_DURMDRIVE_BOOT;
        } else if ((pressed & (kStart | kA)) != 0) {
            // A press that comes too early is dropped, and it also keeps the demo from being
            // considered in this frame.
            if (TitleScreen_CanAcceptInput(bootState) != 0) {
                AudioService_Calls()->playSystemSound(kStartSound);
                result = GAME_STATE_CARTRIDGE_CHECK;
                clear = kWhite;
            }
        } else if (TitleScreen_ShouldStartDemo(bootState) != 0) {
            TitleScreen_SetupDemoBattle();
            result = GAME_STATE_TITLE;
        }
    }
    BgStage_DrawFrame();
    TitleScreen_DrawBackground();
    if ((Cont_GetConnectedMask() & 1) != 0) {
        TitleScreen_DrawPushStart(116, 192);
    }
    TitleScreen_DrawNoControllerTicker();
    TitleScreen_DrawDiskError(status);
    if (result != 0) {
        // The colour changes only with a result, so the fade-out goes to white after START or A
        // and to black for the disk boot or demo.
        StageContext_SetClearColor(clear);
    }
    return result;
}

s32 TitleScreen_Main(s32 /*arg*/, intptr_t /*session*/) {
    // The statics outlive a visit: without this, a second one would start with old counters and
    // pointers into a popped pool state.
    TitleScreen::Reset();
    MainPool_PushState(kTagTitle);
    Gfx_InitDisplayListBuffers(kArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* screen = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    TextService_Calls()->fontInit(6, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(2, kImagesStart, kImagesEnd, MAIN_POOL_SIDE_LEFT);
    sTitle.diskBootBlock = static_cast<DurmBootDescriptor*>(MainPool_Alloc(kDiskBootBlockBytes, MAIN_POOL_SIDE_LEFT));
    sTitle.audioHeap = MainPool_Alloc(kAudioHeapBytes, MAIN_POOL_SIDE_LEFT);
    sTitle.background = static_cast<u16*>(Asset_LoadToSegment(0, kPictureStart, kPictureEnd, MAIN_POOL_SIDE_LEFT));
    if (sTitle.diskBootBlock == nullptr) {
        SPDLOG_ERROR("title screen: no room for the disk-boot block; the disk boot is not watched");
    }
    if (sTitle.audioHeap != nullptr) {
        AudioService_Calls()->loadWaveTablesAndMusic(sTitle.audioHeap);
    } else {
        SPDLOG_ERROR("title screen: no room for the 1 MiB sound heap; the title stays silent");
    }

    StageContext_Activate(screen);
    const s32 result = BgStage_WaitForCondition(TitleScreen_Update, kFadeFrames, kFadeFrames);
    StageContext_Deactivate();
    // The boot block and the sound heap belong to the pool state popped below, so the request is
    // dropped and the sound waited out while that memory still exists.
    Durm_AbortPendingBootRequest();
    AudioService_Calls()->audioWaitForIdle(0);
    AudioService_Calls()->clearWaveDataLoaded();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kTagTitle);
    return result;
}

} // extern "C"

} // namespace TitleScreen

namespace TitleScreen {

void Reset() {
    sTitle = {};
}

} // namespace TitleScreen
