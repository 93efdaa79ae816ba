/*
 * Sets up the screen, runs it and hands over to the next game state, with its working data in the
 * shared sCheck. CartridgeCheck_Main clears that data, opens a memory-pool state, loads the assets
 * and reads the ports. It then places the cursor, which needs the port summaries, and builds the
 * models, which need the cursor. RunEntryFlow picks one of three entries, and its result decides
 * between the main menu and the title. While the screen is interactive, CartridgeCheck_RunScreen
 * draws the 3D scene first and the 2D panels over it.
 */
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/text_calls.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "game/text/print_buffer.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

extern "C" {} // extern "C"

namespace CheckScreen {

// The model callbacks and the overlay use this same instance, so a cursor moved while the panels
// are drawn decides what the models show on their next render.
CartridgeCheckState sCheck;
// Registration is a side effect of initialising this constant. It stands below sCheck because
// objects in one source file are initialised in the order of their definitions.
[[maybe_unused]] const bool kCartridgeCheckRegistered = Lumo::StateRecords::Register("cartridge check", sCheck);

constexpr u32 kTagCheck = 0x42434D50; // "BCMP"
constexpr uintptr_t kMenuAssetStart = 0x400F70;
constexpr uintptr_t kMenuAssetEnd = 0x4076E0;
constexpr s32 kModelsSlot = 125;
// The three model ranges touch: each end is the next start, so a changed bound has to be changed
// in its neighbour too.
constexpr uintptr_t kModelsStart = 0x38A540;
constexpr uintptr_t kModelsEnd = 0x3C5200;
constexpr s32 kGift084Slot = 126;
constexpr uintptr_t kGift084Start = 0x3C5200;
constexpr uintptr_t kGift084End = 0x3CE090;
constexpr s32 kGift085Slot = 127;
constexpr uintptr_t kGift085Start = 0x3CE090;
constexpr uintptr_t kGift085End = 0x3D64A0;
constexpr s32 kFromMenuFrame = 74;
constexpr s32 kTerminalRoot = 0;
constexpr s32 kHandheldRoot = 0;
constexpr s32 kGift084Root = 1;
constexpr s32 kGift085Root = 0;
constexpr f32 kGiftY = 275.0f;
constexpr f32 kGiftZ = 750.0f;
constexpr f32 kGiftScale = 3.0f;
constexpr s32 kPickSound = 27;
constexpr s32 kBackSound = 3;
constexpr s32 kOptionsSound = 2;

// A missing controller reads as no buttons, so the screen loop and the cursor code need no null
// check of their own.
u16 Pressed() {
    return gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
}

// The count must not be negative: the cast to unsigned turns -1 into 4294967295. These frames go
// through CartridgeCheck_DrawFrame, which draws the scene without the panels.
void Frames(s32 n) {
    BgStage_RunUntilCondition(static_cast<u32>(n), CartridgeCheck_DrawFrame);
}

// Gives a usable vector in any case. Without a camera the caller writes to the spare one, which
// moves nothing on screen. The camera is set in CartridgeCheck_InitModels, so a pointer taken
// before that call is the spare.
Vec3f* Eye() {
    return CheckScreen::sCheck.cartridgeCheckCamera != nullptr
               ? &CheckScreen::sCheck.cartridgeCheckCamera->view.eyePosition
               : &sCheck.spareEye;
}

Vec3f* Target() {
    return CheckScreen::sCheck.cartridgeCheckCamera != nullptr
               ? &CheckScreen::sCheck.cartridgeCheckCamera->view.targetPosition
               : &sCheck.spareTarget;
}

// The result indexes the three handheld layouts and curves, hence the clamp: a stored 5 becomes 2
// and a stored -1 becomes 0.
s32 FrameTier() {
    s8 tier = 0;
    s32 buttons = 0;
    SaveService_Calls()->getTobikPlayerSettings(&tier, &buttons);
    return std::clamp<s32>(tier, 0, 2);
}

// A layout of the game's data into the arena; none for a layout the data does not give.
GraphNode* Layout(MainPoolState* arena, uintptr_t address) {
    // A null arena gives null as well, so after a failed pool allocation the model set-ups that
    // test their root are skipped.
    return arena != nullptr && address != 0 ? GeoLayout_Process(arena, address) : nullptr;
}

// Prepares at most one gift: with both flags set the 084 handheld wins, and with neither the gift
// object is left alone.
void SetUpGift(MainPoolState* arena, u16 flags) {
    const CartridgeCheckData& d = gCartridgeCheckData;
    GraphNode* root = nullptr;
    uintptr_t curve = 0;
    s32 rootId = 0;
    if ((flags & kGift084Flag) != 0) {
        root = Layout(arena, d.gift084Layout);
        curve = d.gift084Curve;
        rootId = kGift084Root;
    } else if ((flags & kGift085Flag) != 0) {
        root = Layout(arena, d.gift085Layout);
        curve = d.gift085Curve;
        rootId = kGift085Root;
    } else {
        return;
    }
    if (root != nullptr) {
        Model_InitDisplayObject(&CheckScreen::sCheck.giftObject, rootId, 0, root);
    }
    if (curve != 0) {
        ModelAnim_BindTransformCurve(&CheckScreen::sCheck.giftObject, 0, curve, kForward);
    }
    // The gift is placed and scaled now but starts disabled, so whatever shows it later has to set
    // this flag again.
    CheckScreen::sCheck.giftObject.node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    CheckScreen::sCheck.giftObject.position = {0.0f, kGiftY, kGiftZ};
    CheckScreen::sCheck.giftObject.scale = {kGiftScale, kGiftScale, kGiftScale};
}

// A render target of the screen's own: a 320 x 240 image over another's pixels, or a new one.
GfxImage* RenderTarget(s32 i, GfxImage* depth) {
    const StageContext* remembered = sCheck.rememberedStage;
    const GfxImage* over = remembered != nullptr ? remembered->renderTargets[i] : nullptr;
    GfxImage* image = nullptr;
    // Only the image header belongs to this screen here; the pixels stay those of the remembered
    // stage. That spares a second buffer of 320 x 240 x 2 = 153600 bytes per target.
    if (over != nullptr && over->img_p != nullptr) {
        image = &sCheck.targets[i];
        GfxImage_Initialize(image, 0, IMAGE_SIZE_BITS_16, 320, 240, over->img_p);
    } else {
        image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_RIGHT);
    }
    if (image != nullptr && depth != nullptr) {
        GfxImage_AttachDepthBuffer(image, depth);
    }
    return image;
}

// The main menu entry goes first, so transition flags are not looked at when the player comes from
// there.
s32 RunEntryFlow(s32 fromMainMenu) {
    if (fromMainMenu != 0) {
        return CartridgeCheck_EnterFromMainMenu();
    }
    // A set bit of either kind leads here, not just the two gift flags. The cup entry returns
    // nothing, so the 1 that leads on to the main menu is supplied here.
    if (gSessionContext.transitionFlags != 0) {
        CartridgeCheck_EnterAfterCupWin();
        return 1;
    }
    return CartridgeCheck_EnterFromBoot();
}

extern "C" {

s32 CartridgeCheck_ReadInputs(void) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    return 0;
}

// Input is read before anything is drawn, so code that calls Pressed after this frame works on
// fresh buttons. The fade mode is ignored.
s32 CartridgeCheck_DrawFrame(u8 /*fadeMode*/) {
    CartridgeCheck_ReadInputs();
    GeoRender_AdvanceFrameCounter();
    BgStage_DrawFrame();
    // Depth is cleared between the background and the models; otherwise depth values already in
    // the buffer could hide parts of the scene.
    GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, 0, 0, 320, 240);
    if (CheckScreen::sCheck.sceneRoot != nullptr) {
        Geo_RenderRootNode(CheckScreen::sCheck.sceneRoot);
    }
    return 0;
}

void CartridgeCheck_ReadPortSummaries(void) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    for (s32 port = 0; port < CHECK_PORTS; port++) {
        CartridgeCheckPort& p = CheckScreen::sCheck.cartridgeCheckPorts[port];
        // Zeroed first, so a field the service does not fill reads as 0.
        TobikPlayerIdentity identity{};
        linkCalls.tobikCopyPlayerIdentity(port, &identity);
        // The name is at most 6 codes ended by 0x50; a name filling all six has no end of its own.
        u8 codes[sizeof identity.name + 1];
        std::memcpy(codes, identity.name, sizeof identity.name);
        codes[sizeof identity.name] = 0x50;
        // The converted name gets a forced end in the last of its 32 bytes before it is cut to the
        // 13 bytes of the port's field.
        u8 text[32] = {};
        linkCalls.untranscodeName(text, codes);
        text[sizeof text - 1] = 0;
        PrintBuffer_CopyText(p.name, CHECK_NAME_BYTES, reinterpret_cast<const char*>(text));
        p.trainerId = identity.trainerId;
        // A game of 0 is what the cursor and the panels treat as a port that cannot be chosen,
        // whatever the state says.
        p.game = static_cast<u8>(linkCalls.tobikGetPortGame(port));
        p.state = linkCalls.tobikGetSaveState(port);
    }
}

// Needs CartridgeCheck_ReadPortSummaries to have run. The active port is kept if it holds a game,
// else the lowest port with one is taken: with port 2 active but empty and games in 1 and 3, the
// cursor starts at 1.
void CartridgeCheck_InitCursor(void) {
    if (LinkService_Calls()->tobikGetPresentPortMask() == 0) {
        CheckScreen::sCheck.cartridgeCheckCursor = -1;
        return;
    }
    const s32 active = TobikSave_GetActivePort();
    if (active >= 0 && active < CHECK_PORTS && CheckScreen::sCheck.cartridgeCheckPorts[active].game != 0) {
        CheckScreen::sCheck.cartridgeCheckCursor = active;
        return;
    }
    // Set before the search, so ports that are present but hold no known game still end in -1, the
    // value for nothing to choose.
    CheckScreen::sCheck.cartridgeCheckCursor = -1;
    for (s32 port = 0; port < CHECK_PORTS; port++) {
        if (CheckScreen::sCheck.cartridgeCheckPorts[port].game != 0) {
            CheckScreen::sCheck.cartridgeCheckCursor = port;
            return;
        }
    }
}

void CartridgeCheck_InitModels(s32 fromMainMenu) {
    const CartridgeCheckData& d = gCartridgeCheckData;
    // The arena asks for all the memory the pool has left, so the render targets, assets and font
    // must be allocated before this call. It is finalised below, after the last layout has been
    // built.
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        SPDLOG_ERROR("cartridge check: no room for the terminal scene; it is not drawn");
    }
    ModelRenderer_InitDisplayRoots();
    ModelRenderer_AttachDisplayObject(&CheckScreen::sCheck.terminalObject);
    ModelRenderer_AttachDisplayObject(&CheckScreen::sCheck.handheldObject);
    ModelRenderer_AttachDisplayObject(&CheckScreen::sCheck.giftObject);
    sCheck.sceneRoot = Layout(arena, d.sceneLayout);
    // The cast is unchecked, so the node type is tested first. With any other root the camera
    // stays null and Eye and Target fall back to their spares.
    CheckScreen::sCheck.cartridgeCheckCamera = sCheck.sceneRoot != nullptr && sCheck.sceneRoot->type == GEO_NODE_CAMERA
                                                   ? reinterpret_cast<CameraNode*>(sCheck.sceneRoot)
                                                   : nullptr;
    // All three tiers are built while the arena is open; FrameTier decides later which one the
    // handheld object uses.
    for (s32 i = 0; i < 3; i++) {
        sCheck.handheldRoots[i] = Layout(arena, d.handheldLayouts[i]);
    }
    sCheck.terminalRoot = Layout(arena, d.terminalLayout);
    if (sCheck.terminalRoot != nullptr) {
        Model_InitDisplayObject(&CheckScreen::sCheck.terminalObject, kTerminalRoot, 0, sCheck.terminalRoot);
    }
    SetUpGift(arena, gSessionContext.transitionFlags);
    if (arena != nullptr) {
        MainPool_FinalizeAllocation(arena);
    }
    // Coming back from the main menu, the models are posed at frame 74 of curves bound backward.
    // Clearing the animate flag holds them there until an animation is started.
    if (fromMainMenu != 0) {
        ModelAnim_BindTransformCurve(&CheckScreen::sCheck.terminalObject, 0, d.terminalInsertCurve, kBackward);
        ModelAnim_SetFrame(&CheckScreen::sCheck.terminalObject, kFromMenuFrame);
        CheckScreen::sCheck.terminalObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
        // With no port to choose, no handheld is put in the terminal.
        if (CheckScreen::sCheck.cartridgeCheckCursor != -1) {
            const s32 tier = FrameTier();
            if (sCheck.handheldRoots[tier] != nullptr) {
                Model_InitDisplayObject(&CheckScreen::sCheck.handheldObject, kHandheldRoot, 0,
                                        sCheck.handheldRoots[tier]);
            }
            ModelAnim_BindTransformCurve(&CheckScreen::sCheck.handheldObject, 0, d.handheldCurves[tier], kBackward);
            ModelAnim_SetFrame(&CheckScreen::sCheck.handheldObject, kFromMenuFrame);
            CheckScreen::sCheck.handheldObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
        }
        // This is a number carried in a pointer, not an address:
        // CartridgeCheckModels_GeoSwitchTerminal uses it as the child to show, 1 here and 0 for
        // the null below.
        CheckScreen::sCheck.terminalObject.node.callbackArg = reinterpret_cast<void*>(1);
    } else {
        ModelAnim_BindTransformCurve(&CheckScreen::sCheck.terminalObject, 0, d.terminalIdleCurve, kForward);
        CheckScreen::sCheck.terminalObject.node.callbackArg = nullptr;
        CheckScreen::sCheck.terminalObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
    }
}

// Both colour targets share one depth image. The remembered stage and the screen's own stage must
// be set before this runs, as the targets are built from the first and stored in the second.
void CartridgeCheck_InitRenderTargets(void) {
    GfxImage* depth = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_RIGHT);
    StageContext* screen = sCheck.screenStage;
    for (s32 i = 0; i < 2; i++) {
        GfxImage* image = CheckScreen::RenderTarget(i, depth);
        if (screen != nullptr) {
            screen->renderTargets[i] = image;
        }
    }
}

s32 CartridgeCheck_RunScreen(void) {
    for (;;) {
        CartridgeCheck_DrawFrame(0);
        // This call also moves the cursor, so an A press handled below picks the port the cursor
        // has just reached.
        CartridgeCheck_DrawScreen();
        BgStage_AdvanceFrame();
        const u16 pressed = Pressed();
        // A is tested before B and C-right, so it wins when they are pressed together. It also
        // leaves with 1 when there is no port to choose, and the active port is then left as it
        // was.
        if ((pressed & kA) != 0) {
            AudioService_Calls()->playSystemSound(kPickSound);
            if (CheckScreen::sCheck.cartridgeCheckCursor != -1) {
                TobikSave_SetActivePort(CheckScreen::sCheck.cartridgeCheckCursor);
            }
            return 1;
        }
        if ((pressed & kB) != 0) {
            AudioService_Calls()->playSystemSound(kBackSound);
            return 2;
        }
        if ((pressed & kCRight) != 0) {
            AudioService_Calls()->playSystemSound(kOptionsSound);
            // The options menu runs to its end inside this call, then the loop goes on with the
            // same cursor.
            Options_RunMenu();
        }
    }
}

s32 CartridgeCheck_Main(s32 fromMainMenu, intptr_t session) {
    // Drops the pointers of an earlier visit, whose memory went with its pool state.
    CheckScreen::Reset();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    MainPool_PushState(kTagCheck);
    // Remembered before the screen's own stage is made, as its buffers are reused and it is
    // switched back to on the way out.
    sCheck.rememberedStage = StageContext_GetCurrent();
    sCheck.screenStage = StageContext_Allocate(0, 1, 2, 1, 2, 0);
    CartridgeCheck_InitRenderTargets();
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(4, kMenuAssetStart, kMenuAssetEnd, MAIN_POOL_SIDE_LEFT);
    Fragment_Load(kModelsSlot, kModelsStart, kModelsEnd);
    const u16 flags = gSessionContext.transitionFlags;
    // The two flags are tested separately, so both fragments can be loaded although SetUpGift
    // shows one handheld.
    if ((flags & kGift084Flag) != 0) {
        Fragment_Load(kGift084Slot, kGift084Start, kGift084End);
    }
    if ((flags & kGift085Flag) != 0) {
        Fragment_Load(kGift085Slot, kGift085Start, kGift085End);
    }
    textCalls.fontInit(15, MAIN_POOL_SIDE_LEFT);
    CartridgeCheck_ReadPortSummaries();
    CartridgeCheck_InitCursor();
    CartridgeCheck_InitModels(fromMainMenu);
    StageLoader_UpdateSegments();
    if (sCheck.screenStage != nullptr) {
        StageContext_SaveAndSwitch(sCheck.screenStage);
    }
    audioCalls.playSoundCommand(kStartCommand, 3, 0);

    const s32 result = RunEntryFlow(fromMainMenu);

    // The old stage comes back, a frame runs and a retrace passes before the pool is popped,
    // because the screen's own stage and models live in that pool state and must no longer be in
    // use.
    if (sCheck.rememberedStage != nullptr) {
        StageContext_SaveAndSwitch(sCheck.rememberedStage);
    }
    StageLoader_RunFrames(1);
    StageLoader_WaitForRetrace();
    textCalls.fontFree();
    MainPool_PopState(kTagCheck);
    // Any result other than 1 leads to the title. The session value is only passed on, as the
    // argument of the queued menu call.
    if (result == 1) {
        Fragment_QueueCall(
            kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
            reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 1, static_cast<uintptr_t>(session));
        return GAME_STATE_MAIN_MENU;
    }
    return GAME_STATE_TITLE;
}

} // extern "C"

} // namespace CheckScreen

namespace CheckScreen {

void Reset() {
    sCheck = {};
}

} // namespace CheckScreen
