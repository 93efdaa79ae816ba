/*
 * Runs one battle from set-up to tear-down. BattleStage_Init picks the arena, opens a memory pool
 * state, loads models, fragments, cameras and scene graphs, then hands Battle_FrameCallback to the
 * stage loop and cleans up in reverse once the callback has returned 1. Each frame either updates
 * the battle or, when paused, redraws it without advancing. The end is decided by completionGate
 * in gBattleStageEntry, which a winner, a button press or a disk change can complete, depending on
 * the session mode. That record also holds the session, sides, cameras and arena index shared by
 * all the steps.
 */
#include "game/battle/scene/battle_stage.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_manager.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_frame.h"
#include "game/battle/battle_scene.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/scene/battle_fragment_data.h"
#include "game/battle/scene/com_roster.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/thumbnail.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/battle_boot/battle_boot.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/disk/durm.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

BattleStageEntryState gBattleStageEntry;
// The constant exists for its initialiser, which registers the record during static
// initialisation. It has to stay below gBattleStageEntry, since objects in one source file are
// initialised in the order they are defined.
[[maybe_unused]] const bool kBattleStageEntryRegistered =
    Lumo::StateRecords::Register("battle stage entry", gBattleStageEntry);

namespace {

constexpr u32 kStageTag = POOL_TAG('B', 'A', 'T', 'L');
constexpr u16 kButtonA = 0x8000;
constexpr u16 kButtonStart = 0x1000;
constexpr s32 kFadeInFrames = 32;
constexpr s32 kFadeOutFrames = 16;
constexpr s32 kMusicFadeFrames = 30;
constexpr s32 kDiskNoData = 8;

// Session modes with a tail of their own.
constexpr s8 kModeDiskBattle = 3;
constexpr s8 kModeCupClear = 4;
constexpr s8 kModeOpeningDemo = 5;
constexpr s8 kModeBonusBattle = 6;

struct BattleStageRange {
    uintptr_t start;
    uintptr_t end;
};
constexpr BattleStageRange kSharedFragment{0x15B1A0, 0x15E220};
constexpr s32 kSharedFragmentSlot = 1;
constexpr s32 kArenaFragmentSlot = 2;
constexpr RomAsset kBattleSegment3{0x3F53F0, 0x3FC1A0};
// Indexed by arenaIndex, not sorted by address: entry 0 is the highest range, while entries 1 to 3
// and then 0 follow each other without gaps.
constexpr BattleStageRange kArenaFragments[BATTLE_ARENA_COUNT] = {
    {0x320820, 0x326700}, {0x3139C0, 0x317EF0}, {0x317EF0, 0x31C300}, {0x31C300, 0x320820}};

bool BattleStageDrivePresent() {
    return Durm_IsDrivePresent() != 0;
}

// Without a controller this reads as no button pressed, so callers need no null test of their own.
u16 BattleStagePressed() {
    return gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
}

// Outside mode 0 the round decides: up to 6 gives arena 1, 7 gives arena 2 and 8 gives arena 3. A
// higher round leaves the index as it was.
void BattleStagePickArena(const SessionContext* session) {
    if (session->mode == 0) {
        gBattleStageEntry.arenaIndex = 0;
    } else if (session->roundOrDemoId < 7) {
        gBattleStageEntry.arenaIndex = 1;
    } else if (session->roundOrDemoId == 7) {
        gBattleStageEntry.arenaIndex = 2;
    } else if (session->roundOrDemoId == 8) {
        gBattleStageEntry.arenaIndex = 3;
    }
    // Comes last so that an arena given by the battle boot overrides the session's choice; a
    // negative one means none was given. The value is not limited here, so users of the index
    // check it against BATTLE_ARENA_COUNT.
    if (BattleBoot_IsActive() != 0 && BattleBoot_Arena() >= 0) {
        gBattleStageEntry.arenaIndex = BattleBoot_Arena();
    }
}

void BattleStagePlayMusic(s8 mode) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    switch (mode) {
    case kModeBonusBattle:
        audioCalls.playMusicIfChanged(11);
        break;
    case kModeCupClear:
        audioCalls.playMusicIfChanged(8);
        break;
    case kModeDiskBattle:
        audioCalls.playMusicIfChanged(1);
        if (BattleStageDrivePresent()) {
            // Cleared before polling begins, so that a ready state left from an earlier battle
            // cannot look like a disk that has just gone.
            gBattleStageEntry.diskReadyPrevious = 0;
            Audio_SetDiskReadyPolling(1);
        }
        break;
    default:
        audioCalls.playMusicIfChanged(50);
        break;
    }
}

// Runs after the battle loop has ended but while the stage context is still active, because some
// modes draw further frames or wait for the audio here.
void BattleStageRunTail(s8 mode) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    switch (mode) {
    case kModeDiskBattle:
        if (BattleStageDrivePresent()) {
            Audio_SetDiskReadyPolling(2);
        }
        audioCalls.audioWaitForIdle(0);
        break;
    case kModeCupClear:
        StageLoader_RunFrames(30);
        break;
    case kModeOpeningDemo:
        StageLoader_RunFrames(15);
        audioCalls.audioWaitForIdle(0);
        break;
    case kModeBonusBattle:
        StageLoader_RunFrames(30);
        audioCalls.audioWaitForIdle(0);
        break;
    default:
        break;
    }
}

// The thumbnails render into their own pictures over the stage's depth pixels.
void BattleStageMakeThumbnailImages(StageContext* context) {
    gBattleStageEntry.thumbnailDepthImage =
        static_cast<GfxImage*>(MainPool_Alloc(sizeof(GfxImage), MAIN_POOL_SIDE_LEFT));
    GfxImage* target = context != nullptr ? context->renderTargets[0] : nullptr;
    // The depth pixels are borrowed from the first render target, not allocated. With no context,
    // target or depth image the pointer is null.
    void* depthPixels = target != nullptr && target->depth_p != nullptr ? target->depth_p->img_p : nullptr;
    if (gBattleStageEntry.thumbnailDepthImage != nullptr) {
        GfxImage_Initialize(gBattleStageEntry.thumbnailDepthImage, 0, IMAGE_SIZE_BITS_16, THUMBNAIL_IMAGE_SIZE,
                            THUMBNAIL_IMAGE_SIZE, depthPixels);
    }
    GfxImage* const images[2] = {&gBattleFrame.side1VorplinThumbnail, &gBattleFrame.side2VorplinThumbnail};
    u16** const pixels[2] = {&gBattleStageEntry.side1VorplinThumbnailImage,
                             &gBattleStageEntry.side2VorplinThumbnailImage};
    for (int side = 0; side < 2; side++) {
        GfxImage* made =
            GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, THUMBNAIL_IMAGE_SIZE, THUMBNAIL_IMAGE_SIZE, MAIN_POOL_SIDE_LEFT);
        if (made == nullptr) {
            SPDLOG_ERROR("battle: no room for side {}'s thumbnail picture; it is not drawn", side);
            *images[side] = {};
            *pixels[side] = nullptr;
            continue;
        }
        // The depth buffer is attached before the struct is copied, so the copy in gBattleFrame
        // carries it as well. Only the struct is copied: the copy and the stored pixel pointer
        // refer to the same pixels as the allocated image.
        GfxImage_AttachDepthBuffer(made, gBattleStageEntry.thumbnailDepthImage);
        *images[side] = *made;
        *pixels[side] = reinterpret_cast<u16*>(made->img_p);
    }
}

void BattleStageLoadData() {
    Fragment_Load(kSharedFragmentSlot, kSharedFragment.start, kSharedFragment.end);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(3, kBattleSegment3, MAIN_POOL_SIDE_LEFT);
    // An index out of range loads no arena fragment. BattleStageBuildLayouts makes the same test
    // and then leaves the stage root null, so the two must stay in step.
    if (gBattleStageEntry.arenaIndex >= 0 && gBattleStageEntry.arenaIndex < BATTLE_ARENA_COUNT) {
        const BattleStageRange& arena = kArenaFragments[gBattleStageEntry.arenaIndex];
        Fragment_Load(kArenaFragmentSlot, arena.start, arena.end);
    }
    // The fragment's data is there now; what the battle keeps in host form is read before any of it is used.
    BattleScene_LoadFragmentData();
}

void BattleStageCreateCameras() {
    GeoNode_CreateCamera(nullptr, &gBattleStageEntry.stageCamera, 0, 0, 320, 240);
    GeoNode_CreateCamera(nullptr, &gBattleStageEntry.side1ThumbnailCamera, 30, 80, THUMBNAIL_IMAGE_SIZE,
                         THUMBNAIL_IMAGE_SIZE);
    GeoNode_CreateCamera(nullptr, &gBattleStageEntry.side2ThumbnailCamera, 226, 80, THUMBNAIL_IMAGE_SIZE,
                         THUMBNAIL_IMAGE_SIZE);
    GeoCamera_SetPerspective(&gBattleStageEntry.stageCamera, 30.0f, 192.0f, 24576.0f);
}

// The four receivers in their fixed order: participants and messages, thumbnail cameras, scene, effects.
s32 BattleStageDispatchAll(s32 event) {
    BattleScene_DispatchLifecycle(event, gBattleStageEntry.battleSides);
    BattleThumbnail_DispatchOwnerCameraLifecycle(event, &gBattleStageEntry.side1ThumbnailCamera,
                                                 &gBattleStageEntry.side2ThumbnailCamera);
    // Only this receiver's result is passed on as the winner, and the effects still get the event
    // after it is known.
    const s32 winner = BattleScene_Dispatch(event, &gBattleStageEntry.stageCamera);
    BattleAnim_DispatchPresentation(static_cast<u32>(event), &gBattleStageEntry.stageCamera);
    return winner;
}

// A missing arena or a layout of 0 gives null without a message, while a layout that fails to
// build is logged. In both cases the caller stores the null as its root.
GraphNode* BattleStageBuildLayout(MainPoolState* arena, uintptr_t layout, const char* what) {
    if (arena == nullptr || layout == 0) {
        return nullptr;
    }
    GraphNode* root = GeoLayout_Process(arena, layout);
    if (root == nullptr) {
        SPDLOG_ERROR("battle: the {} layout builds no scene; it is not drawn", what);
    }
    return root;
}

void BattleStageBuildLayouts() {
    // The arena is given all the room the pool reports as available, and the three layouts are
    // built from it in turn, the stage first. It may be finalised only after the last of them.
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        SPDLOG_ERROR("battle: no room for the stage's scene graph");
    }
    gBattleFrame.stageRoot =
        gBattleStageEntry.arenaIndex >= 0 && gBattleStageEntry.arenaIndex < BATTLE_ARENA_COUNT
            ? BattleStageBuildLayout(arena, gBattleStageEntry.battleStageLayouts[gBattleStageEntry.arenaIndex], "stage")
            : nullptr;
    gBattleFrame.side1ThumbnailRoot =
        BattleStageBuildLayout(arena, gBattleStageEntry.battleThumbnailLayouts[0], "side 1 thumbnail");
    gBattleFrame.side2ThumbnailRoot =
        BattleStageBuildLayout(arena, gBattleStageEntry.battleThumbnailLayouts[1], "side 2 thumbnail");
    if (arena != nullptr) {
        MainPool_FinalizeAllocation(arena);
    }
}

// Drawing without advancing: what a paused frame shows.
void BattleStageDrawStill() {
    ModelAnim_UpdateFrameChangeState();
    BgStage_DrawFrame();
    Battle_DrawStageBackdrop();
    Geo_RenderRootNode(gBattleFrame.stageRoot);
    // Event 5 goes to the participants alone and not through BattleStageDispatchAll, so the scene
    // and the effects do not see it and nothing there moves on.
    BattleScene_DispatchLifecycle(5, gBattleStageEntry.battleSides);
    Battle_FillActiveVorplinThumbnail(gBattleFrame.side1ThumbnailRoot, &gBattleFrame.side1VorplinThumbnail);
    Battle_FillActiveVorplinThumbnail(gBattleFrame.side2ThumbnailRoot, &gBattleFrame.side2VorplinThumbnail);
}

} // namespace

extern "C" {

// Prepares one side to be shown, with the first creature of its first roster on display. Without
// that roster the display fields keep their values. The model request comes last, once those
// fields are set.
void BattleScene_InitializeParticipantPresentation(BattleSide* side, ModelLoadResult* ball) {
    side->ballModelView = ball != nullptr && ball->modelRoot != nullptr ? ball->modelRoot[0] : nullptr;
    side->modelFlags |= 0xA0;
    side->won = 0;
    TeamRoster* roster = side->teamMember[0];
    if (roster != nullptr) {
        side->displayModel = roster->vorplinPicked[0].species.id;
        side->displayCrin = &roster->vorplinPicked[0];
    }
    BattleSide_RequestModelLoad(side);
}

void BattleScene_Init(StageContext* context) {
    Battle_SetStageTintColor(255, 255, 255);
    gBattleStageShell.stageScale = 1.0f;
    gBattleStageShell.battleStageIndex = gBattleStageEntry.arenaIndex;
    TextService_Calls()->fontInit(
        gBattleStageEntry.session != nullptr && gBattleStageEntry.session->mode == kModeCupClear ? 0x4 : 0x3,
        MAIN_POOL_SIDE_LEFT);
    // Each side needs its own load context before the first model request, which
    // BattleScene_InitializeParticipantPresentation makes further down.
    gBattleStageEntry.battleSides[0].modelLoadContext = VorpIcon_AllocFramebuffers(3);
    gBattleStageEntry.battleSides[1].modelLoadContext = VorpIcon_AllocFramebuffers(3);
    VorpIcon_OpenModelArchives();
    BattleStageMakeThumbnailImages(context);
    BattleStageLoadData();
    // Loaded once and shared: both sides point at the same root node.
    ModelLoadResult* ball = Model_LoadByArchiveIndex(153);
    // Has to run before the loop below, which reads each side's first roster to choose the
    // creature on display.
    Battle_SelectComRoster();
    for (int side = 0; side < 2; side++) {
        BattleScene_InitializeParticipantPresentation(&gBattleStageEntry.battleSides[side], ball);
    }
    for (int side = 0; side < 2; side++) {
        BattleSide& s = gBattleStageEntry.battleSides[side];
        // Both counts are capped before they are used as loop bounds: a tagTeamSize of 3 still
        // visits 2 rosters, and 7 creatures brought still clears 6.
        const int rosters = s.tagTeamSize < 2 ? s.tagTeamSize : 2;
        for (int r = 0; r < rosters; r++) {
            TeamRoster* roster = s.teamMember[r];
            if (roster == nullptr) {
                continue;
            }
            const int brought = roster->numberOfVorplinBrought < 6 ? roster->numberOfVorplinBrought : 6;
            for (int i = 0; i < brought; i++) {
                roster->vorplinPicked[i].faintBatch = 0;
            }
        }
    }
    BattleStageCreateCameras();
    ModelRenderer_InitDisplayRoots();
    // The receivers allocate before the layouts are built and start afterwards, so the roots in
    // gBattleFrame are already set when the start event arrives.
    BattleStageDispatchAll(SCENE_EVENT_ALLOCATE);
    BattleStageBuildLayouts();
    BattleStageDispatchAll(SCENE_EVENT_START);
    // Starting at 1 keeps the first batch apart from the 0 just written to the creatures'
    // faintBatch.
    gBattleStageShell.faintBatchCounter = 1;
    gBattleStageEntry.isPaused = 0;
}

// Returns 0 whether or not a battle was run; the session is passed as an integer that holds its
// address.
s32 BattleStage_Init(s32 /*arg*/, intptr_t session) {
    if (session == 0) {
        SPDLOG_ERROR("battle: called without a session; no battle is run");
        return 0;
    }
    gBattleStageEntry.session = reinterpret_cast<SessionContext*>(session);
    gBattleStageEntry.battleSides = gBattleStageEntry.session->battleSides;
    // Two calls of Battle_UpdateCompletionGate raise this to 0, so the third frame is the first on
    // which a button or the disk can end the battle.
    gBattleStageEntry.completionGate = -2;
    BattleStagePickArena(gBattleStageEntry.session);
    // Pool allocations made from here on belong to this state and go together at the pop with the
    // same tag, so the pop has to come after everything that still uses them.
    MainPool_PushState(kStageTag);
    // The lists are sized in console commands of 8 bytes; the host's take 16, so the same frame needs twice the room.
    Gfx_InitDisplayListBuffers(BATTLE_DISPLAY_LIST_UNITS * static_cast<u32>(sizeof(Gfx) / 8), MAIN_POOL_SIDE_LEFT);
    StageContext* context = StageContext_Allocate(0, 1, 3, 1, 2, 1);
    BattleScene_Init(context);
    BattleStagePlayMusic(gBattleStageEntry.session->mode);
    StageContext_Activate(context);
    StageLoader_RunFrames(1);
    BgStage_WaitForCondition(Battle_FrameCallback, kFadeInFrames, kFadeOutFrames);
    StageLoader_RunFrames(2);
    BattleStageRunTail(gBattleStageEntry.session->mode);
    StageContext_Deactivate();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kStageTag);
    return 0;
}

// One frame of the battle; returns 1 on the frame that ends it and 0 otherwise. The order matters:
// model loads are settled and the inputs read before the update, and the gate is advanced after
// it, so a winner can be reported on the frame it appears.
s32 Battle_FrameCallback(u8 fadeMode) {
    Cont_StartReadInputs();
    for (int side = 0; side < 2; side++) {
        BattleSide_RequestModelLoad(&gBattleStageEntry.battleSides[side]);
        VorpIcon_WaitFrameLoadForObject(&gBattleStageEntry.battleSides[side]);
    }
    Cont_ReadInputs();
    Input_ResetRepeatState();
    s32 winner = 0;
    if (gBattleStageEntry.isPaused == 1) {
        winner = BattleScene_UpdatePausedFrame(fadeMode);
    } else if (gBattleStageEntry.isPaused == 0) {
        winner = BattleScene_UpdateFrame();
    }
    // A winner also completes a gate that is still counting up from -2. A gate already past
    // running is left alone, so a winner returned again on later frames does not end the battle
    // twice.
    if (winner != 0 && gBattleStageEntry.completionGate <= BATTLE_GATE_RUNNING) {
        gBattleStageEntry.completionGate = BATTLE_GATE_COMPLETE;
    }
    Battle_UpdateCompletionGate();
    for (int side = 0; side < 2; side++) {
        VorpIcon_RequestBackgroundForObject(&gBattleStageEntry.battleSides[side]);
    }
    // A battle decided during the fade-in stays complete but unreported until the fade is over.
    // Moving the gate on to reported makes the 1 go out a single time.
    if (fadeMode != STAGE_FADE_IN && gBattleStageEntry.completionGate == BATTLE_GATE_COMPLETE) {
        gBattleStageEntry.completionGate = BATTLE_GATE_REPORTED;
        Announcer_SetActive(0);
        // After a cup clear the music is not faded here and plays on into the tail.
        if (gBattleStageEntry.session->mode != kModeCupClear) {
            AudioService_Calls()->fadeCategoriesAndStreams(kMusicFadeFrames);
        }
        return 1;
    }
    return 0;
}

s32 BattleScene_UpdatePausedFrame(s32 fadeMode) {
    s32 result = 0;
    // On a fully visible paused frame, A advances the battle by one frame, and the winner of that
    // frame is passed on as usual.
    if (fadeMode == STAGE_FADE_CLEAR && (BattleStagePressed() & kButtonA) != 0) {
        result = BattleScene_UpdateFrame();
    } else {
        BattleStageDrawStill();
        // During a fade the picture is only redrawn, and leaving here keeps Start from ending the
        // pause before the fade is done.
        if (fadeMode != STAGE_FADE_CLEAR) {
            return 0;
        }
    }
    // Tested after the step above, so A and Start pressed together advance one frame and then
    // resume.
    if ((BattleStagePressed() & kButtonStart) != 0) {
        gBattleStageEntry.isPaused = 0;
    }
    return result;
}

// Below 0 the gate is a start-up delay that rises by one a frame; above 0 the end is already
// decided. Only at exactly 0, and only in the opening demo and the disk battle, can something
// other than a winner complete it.
void Battle_UpdateCompletionGate(void) {
    if (gBattleStageEntry.completionGate < 0) {
        gBattleStageEntry.completionGate++;
        return;
    }
    if (gBattleStageEntry.completionGate > 0) {
        return;
    }
    // Without a session the mode counts as 0, which leaves the end to the winner alone.
    const s8 mode = gBattleStageEntry.session != nullptr ? gBattleStageEntry.session->mode : 0;
    if (mode != kModeOpeningDemo && mode != kModeDiskBattle) {
        return;
    }
    if (BattleStagePressed() != 0) {
        gBattleStageEntry.completionGate = BATTLE_GATE_COMPLETE;
        return;
    }
    if (mode != kModeDiskBattle || !BattleStageDrivePresent()) {
        return;
    }
    u8 status = 0;
    // With no status to read, diskReadyPrevious keeps its value, so a gap between two readings
    // does not count as a change.
    if (Audio_GetDiskReadyStatus(&status) == kDiskNoData) {
        return;
    }
    const u8 ready = status & 1;
    // Only a change from ready to not ready ends the battle. Readings of 0, 1, 1, 0 complete it on
    // the fourth, while a disk that was never ready does nothing.
    if (gBattleStageEntry.diskReadyPrevious == 1 && ready == 0) {
        Durm_ResetBootStateIfReady();
        gBattleStageEntry.completionGate = BATTLE_GATE_COMPLETE;
    }
    gBattleStageEntry.diskReadyPrevious = ready;
}

void BattleStage_UnusedNopC(void) {}

} // extern "C"

void BattleStageEntry::Reset() {
    // Clears the global record whichever object this is called on. Pointers such as session and
    // battleSides are dropped, not freed.
    gBattleStageEntry = {};
}
