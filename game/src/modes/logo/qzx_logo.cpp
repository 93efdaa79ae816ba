/*
 * Shows the logo while start-up work is done behind it, then hands over to the title state.
 * QZXLogo_Main loads the textures and the save data, runs a few logo frames, applies the sound
 * options, plays the chime, scans the ports and waits out the rest of the second before fading.
 * QZXLogo_DrawFrame is the callback for both stage loops and also draws during the wait when the
 * hold switch is on. Pool states are pushed and popped in nested pairs, each with its own tag.
 */
#include "game/modes/logo/qzx_logo.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/game_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "port/input/input_stage.h"
#include "port/os/port_os.h"

namespace QZXLogo {

constexpr u32 kTagLogo = 0x4C4F474F;  // "LOGO"
constexpr u32 kTagLinks = 0x4C4E4B53; // "LNKS"
constexpr u32 kArenaUnits = 0x10000;
constexpr uintptr_t kLogoSegment = 0x02000000;
// 128 x 16 texels of 2 bytes each, which fills the console's 4 KB texture memory; the logo is
// therefore loaded and drawn strip by strip.
constexpr uintptr_t kStripBytes = 4096;
constexpr s32 kStrips = 7;
constexpr s32 kStripRows = 16;
constexpr s32 kLogoWidth = 128;
constexpr s32 kLogoLeft = 96;
constexpr s32 kLogoTop = 64;
constexpr u16 kBlack = 1;
constexpr s32 kChime = 10;
constexpr s32 kFadeOutFrames = 16;
constexpr u32 kOneSecondUs = 1'000'000;
// The 3-bit field at bit 9 of the high other mode: texture conversion, 6 filtering.
using GfxWords::kTextureConvert;
constexpr uintptr_t kConvertFilter = 6 << 9;

extern "C" {

s32 QZXLogo_DrawFrame(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, QZXLogo::kBlack);
    QZXLogo_DrawLogoTexture();
    return 0;
}

void QZXLogo_DrawLogoTexture(void) {
    using namespace TextureWords;
    // The address of the shared head, so the commands appended here follow the background and the
    // fill.
    Gfx** list = &gGfxBuffer.displayListHead;
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, GfxWords::kCycleType, GFX_CYCLE_COPY);
    Gfx_Append(list, GfxWords::kRenderMode, 0);
    Gfx_Append(list, kTexturePersp, 0);
    Gfx_Append(list, GfxWords::kScissor, GfxWords::Corner(320, 240));
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    for (s32 i = 0; i < QZXLogo::kStrips; i++) {
        AppendImageLoad(list, kRgba16Texels, QZXLogo::kLogoSegment + QZXLogo::kStripBytes * static_cast<uintptr_t>(i),
                        QZXLogo::kLogoWidth, QZXLogo::kStripRows, 0, 0);
        const s32 top = QZXLogo::kLogoTop + QZXLogo::kStripRows * i;
        // In copy mode the lower right corner is inclusive, hence the - 1: the last strip covers
        // rows 160 to 175. The horizontal step is four because copy mode writes four pixels per
        // clock.
        AppendTexRect(list, QZXLogo::kLogoLeft, top, QZXLogo::kLogoLeft + QZXLogo::kLogoWidth - 1,
                      top + QZXLogo::kStripRows - 1, 0, 0, kStepFour, kStepOne);
    }
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    // Copy mode needs no filtering, but later textured drawing does, so the conversion field is
    // set back.
    Gfx_Append(list, QZXLogo::kTextureConvert, QZXLogo::kConvertFilter);
}

void QZXLogo_HoldForOneSecond(OSTime start) {
    const bool drawHold = Port_FristLogoHold() != 0;
    for (;;) {
        if (drawHold) {
            QZXLogo_DrawFrame(0);
            BgStage_AdvanceFrame();
        } else if (!Port_Lockstep()) {
            // Polling holds the console: in real time the other threads get their turn at every poll. The
            // lockstep clock advances with each read instead, so there the loop stays frame-exact.
            osYieldThread();
        }
        const u64 ticks = port_osGetTime() - start;
        // The counter runs at 46.875 MHz, so 46,875,000 ticks * 64 / 3000 = 1,000,000
        // microseconds. The multiplication comes first because 64 / 3000 is 0 in integers.
        const u32 elapsedUs = static_cast<u32>(ticks * 64 / 3000);
        if (elapsedUs >= QZXLogo::kOneSecondUs) {
            return;
        }
    }
}

void QZXLogo_ScanDovels(void) {
    MainPool_PushState(QZXLogo::kTagLinks);
    LinkService_Calls()->tobikScanAllPorts();
    MainPool_PopState(QZXLogo::kTagLinks);
}

s32 QZXLogo_Main(s32 /*arg*/, intptr_t /*session*/) {
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    MainPool_PushState(QZXLogo::kTagLogo);
    Gfx_InitDisplayListBuffers(QZXLogo::kArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* screen = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(2, kQzxLogoTexture, MAIN_POOL_SIDE_LEFT);
    saveCalls.loadSram();

    StageContext_Activate(screen);
    StageFade_Start(1);
    BgStage_RunUntilCondition(3, QZXLogo_DrawFrame);

    const u8 options = saveCalls.getOptionFlags();
    // Both option bits mean "off" when set: flags 0 give output mode 1 and the announcer on, flags
    // 3 give mode 0 and the announcer off. This comes before the chime so that the chime already
    // plays with the saved settings.
    audioCalls.setOutputMode(1 - (options & 1));
    audioCalls.announcerSetEnabled((options & 2) == 0 ? 1 : 0);
    audioCalls.playSystemSound(QZXLogo::kChime);
    // Taken before the scan, so the scan's own time counts towards the second and a slow scan does
    // not lengthen the wait.
    const OSTime start = port_osGetTime();
    QZXLogo_ScanDovels();
    QZXLogo_HoldForOneSecond(start);

    StageFade_Start(QZXLogo::kFadeOutFrames);
    BgStage_RunUntilCondition(QZXLogo::kFadeOutFrames, QZXLogo_DrawFrame);
    StageContext_Deactivate();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(QZXLogo::kTagLogo);
    return GAME_STATE_TITLE;
}

} // extern "C"

} // namespace QZXLogo
