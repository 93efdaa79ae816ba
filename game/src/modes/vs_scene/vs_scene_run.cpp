/*
 * Runs one showing of the versus scene, from the session handed in to the closing of the set.
 * VsScene_Run resets the scene state, works out the round and background, opens the set through
 * the frames table and hands over to the sequence for the requested kind. The pre-battle sequence
 * prepares the teams, holds on the room, flies the camera in, plays the title and team reveal,
 * then flies out. The steps share gVsScene, so the session must be stored there before a sequence
 * starts. Frames are shown through VsScene_PresentFrame, which the holds and flights call in a
 * loop.
 */
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/vs_scene/vs_scene_set.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/save/save_data.h"
#include "port/text/text3d.h"

#include <spdlog/spdlog.h>

namespace {

// Tags the pool state that VsScene_PrepareTeams pushes and VsSet::PopTeams pops; both must use the
// same value.
constexpr u32 kRunIconTag = 0x49434F4E; // "ICON"
constexpr s32 kRunFadeIn = 128;
constexpr s32 kRunFadeOut = 32;
constexpr s32 kRunMusicFade = 60;
constexpr s32 kRunTournamentMusic = 6;
constexpr s32 kRunFreeBattleMusic = 18;
constexpr s32 kRunRoomHold = 64;
constexpr u32 kRunAnnouncer = 60;
constexpr s32 kRunZoomOutCountdown = 20;
// A flight whose keys never end (a damaged table) stops after this many steps.
constexpr s32 kRunFlightStepLimit = 4000;

// Any mode other than free battle counts as a tournament here; without a session the answer is
// false.
bool RunIsTournament() {
    return gVsScene.scene.vsSession != nullptr && gVsScene.scene.vsSession->mode != SESSION_MODE_FREE_BATTLE;
}

// Keeps the count within the six icon slots of a side: -1 gives 0 and 9 gives 6.
s32 RunClampCount(s32 count) {
    return count < 0 ? 0 : (count > 6 ? 6 : count);
}

// Puts the camera where the fly-in begins, so the room can be shown still before
// VsScene_ZoomIntoScreen moves it. Eye and target are tested separately; a missing path leaves
// that point as it was.
void RunPlaceCameraAtFirstKey() {
    const s32 kind = RunIsTournament() ? 1 : 0;
    const Key80027168* eye = gVsScene.vsSceneData.flyIn.eye[kind];
    const Key80027168* target = gVsScene.vsSceneData.flyIn.target[kind];
    if (eye != nullptr) {
        *VsSet::RoomEye() = {static_cast<f32>(eye[0].a.x), static_cast<f32>(eye[0].a.y), static_cast<f32>(eye[0].a.z)};
    }
    if (target != nullptr) {
        *VsSet::RoomTarget() = {static_cast<f32>(target[0].a.x), static_cast<f32>(target[0].a.y),
                                static_cast<f32>(target[0].a.z)};
    }
}

// Flies the room camera along one of the flights, a frame per step of the eye path; the zoom out fades the stage
// and the music on its 21st step.
void RunFly(const VsSceneFlight& flight, bool fadeAtEnd) {
    // Index 1 selects the tournament paths and 0 the free battle paths. If either path of the pair
    // is missing, the flight is skipped without presenting a frame, and a zoom out then starts no
    // fade.
    const s32 kind = RunIsTournament() ? 1 : 0;
    if (flight.eye[kind] == nullptr || flight.target[kind] == nullptr) {
        return;
    }
    Obj80027168 eye{};
    Obj80027168 target{};
    BezierPath_InitEased(&eye, flight.eye[kind]);
    BezierPath_InitEased(&target, flight.target[kind]);
    s32 countdown = kRunZoomOutCountdown;
    s32 steps = 0;
    // The eye path alone sets the length of the flight; the result of stepping the target is
    // ignored. The step that returns 0 ends the loop before another frame is presented.
    for (s32 more = BezierPath_Step(&eye, VsSet::RoomEye()); more != 0;
         more = BezierPath_Step(&eye, VsSet::RoomEye())) {
        if (++steps > kRunFlightStepLimit) {
            SPDLOG_WARN("[vs scene] a camera path ran past {} steps; the flight stops there", kRunFlightStepLimit);
            break;
        }
        BezierPath_Step(&target, VsSet::RoomTarget());
        // The counter is tested before it is decremented, and it goes negative afterwards, so the
        // fade and music stop are started once per flight.
        if (fadeAtEnd && countdown-- == 0) {
            StageFade_Start(kRunFadeOut);
            AudioService_Calls()->stopMusic(kRunMusicFade);
        }
        VsScene_PresentFrame(VsScene_DrawFrameToImage);
    }
}

// The announcer's introduction: the round in a tournament, then the rules and cup.
void RunAnnounce(const SessionContext& s) {
    // The second argument is the round, or 0 in a free battle. The third comes from the rules:
    // category 1 gives 1, category 2 gives 3 to 5 for selections 1 to 3 and 2 for other
    // selections, and the remaining categories give 6.
    const s32 a = s.mode != SESSION_MODE_FREE_BATTLE ? s.roundOrDemoId : 0;
    s32 b = 6;
    if (s.ruleCategory == 2) {
        b = s.modeSelection >= 1 && s.modeSelection <= 3 ? 2 + s.modeSelection : 2;
    } else if (s.ruleCategory == 1) {
        b = 1;
    }
    AudioService_Calls()->playSoundCommand(kRunAnnouncer, a, b);
}

void RunSequence(s32 kind) {
    switch (kind) {
    case VS_SCENE_PRE_BATTLE:
        VsScene_Play();
        break;
    case VS_SCENE_FREE_BATTLE_RESULTS:
        VsScene_PlayFreeBattleResults();
        break;
    case VS_SCENE_TOURNAMENT_RESULTS:
        VsScene_PlayTournamentResults();
        break;
    default:
        // Control still returns to VsScene_Run, so the scene opened for an unknown kind is closed
        // again.
        SPDLOG_WARN("[vs scene] unknown kind {}; nothing is shown", kind);
        break;
    }
}

} // namespace

extern "C" {

// Tournament results use the round after the one in the session, capped at 8: 6 gives 7, while 7
// and 8 both give 8. Free battle results give 0.
s32 VsScene_SetRound(s32 kind, const SessionContext* session) {
    if (kind == VS_SCENE_TOURNAMENT_RESULTS) {
        return session->roundOrDemoId < 7 ? session->roundOrDemoId + 1 : 8;
    }
    return kind == VS_SCENE_PRE_BATTLE ? session->roundOrDemoId : 0;
}

s32 VsScene_BackgroundKind(s32 kind, const SessionContext* session, s32 round) {
    if (kind == VS_SCENE_FREE_BATTLE_RESULTS) {
        return session->mode != SESSION_MODE_FREE_BATTLE ? 1 : 0;
    }
    if (session->mode == SESSION_MODE_FREE_BATTLE) {
        return 0;
    }
    // Rounds up to 6 share background 1, round 7 gets 2 and later rounds get 3; 0 is left for free
    // battles.
    return round < 7 ? 1 : (round == 7 ? 2 : 3);
}

s32 VsScene_Run(s32 kind, intptr_t session) {
    auto* s = reinterpret_cast<SessionContext*>(session);
    if (s == nullptr) {
        SPDLOG_ERROR("[vs scene] called without a session; nothing is shown");
        return 0;
    }
    // The reset must come first because it also clears the session pointer and background kind.
    // Both are set again before openScene, which picks its overlays and layouts by the background
    // kind.
    VsSet::ResetScene();
    gVsScene.scene.vsSession = s;
    s->transitionFlags = 0;
    const s32 round = VsScene_SetRound(kind, s);
    gVsScene.scene.vsBackgroundKind = VsScene_BackgroundKind(kind, s, round);
    const VsSceneFrames& frames = VsSet::Frames();
    frames.openScene(round);
    if (Port_Text3D_Enabled() != 0) {
        VsScene_PortTranslateWords(kind == VS_SCENE_FREE_BATTLE_RESULTS ? 0 : round, gVsScene.scene.vsTitleModel,
                                   gVsScene.scene.vsAwardModel, gVsScene.scene.vsResultModel);
    }
    RunSequence(kind);
    frames.closeScene();
    return 0;
}

void VsScene_PresentFrame(VsSceneDraw draw) {
    const VsSceneFrames& frames = VsSet::Frames();
    // Input is polled before drawing, so the frame works with the current buttons.
    frames.poll();
    frames.present(draw);
}

void VsScene_Hold(s32 count, VsSceneDraw draw) {
    for (s32 i = 0; i < count; i++) {
        VsScene_PresentFrame(draw);
    }
}

void VsScene_Play(void) {
    SessionContext& s = *gVsScene.scene.vsSession;
    const VsSceneFrames& frames = VsSet::Frames();
    // Runs before VsScene_PrepareTeams reads the session's sides, so what the call writes into the
    // session is picked up.
    frames.callOpponent(&s);
    VsScene_PrepareTeams();
    VsScene_LoadTeamIcons(&gVsScene.scene.vsSides[0], 0);
    VsScene_LoadTeamIcons(&gVsScene.scene.vsSides[1], 1);
    RunPlaceCameraAtFirstKey();
    frames.runFrames(2);
    StageFade_Start(kRunFadeIn);
    AudioService_Calls()->playMusicIfChanged(RunIsTournament() ? kRunTournamentMusic : kRunFreeBattleMusic);
    VsScene_Hold(kRunRoomHold, VsScene_DrawFrameToImage);
    VsScene_ZoomIntoScreen();
    VsScene_PlayTitleAndRevealTeams();
    VsScene_ZoomOutOfScreen();
    // The reveal stays on the stage object during the zoom out and is cleared once the flight is
    // over.
    ModelRenderer_ClearDisplayObject(&gVsScene.scene.vsStageObject);
    if ((s.sessionFlags & SESSION_FLAG_CONTINUING) != 0) {
        // A resumed tournament is under way again: its continue record is spent.
        SaveService_Calls()->resetAndCommitTypedRecord(SAVE_KIND_CONTINUE, 0);
        s.sessionFlags = static_cast<u8>(s.sessionFlags & ~(SESSION_FLAG_CONTINUE_LOADED | SESSION_FLAG_CONTINUING));
    }
}

void VsScene_PrepareTeams(void) {
    // The pushed state is still open when this returns. Another call without VsSet::PopTeams in
    // between would nest a second one.
    MainPool_PushState(kRunIconTag);
    for (s32 side = 0; side < 2; side++) {
        VsSceneSide& v = gVsScene.scene.vsSides[side];
        const BattleSide& b = gVsScene.scene.vsSession->battleSides[side];
        const bool tagTeam = b.tagTeamSize == 2;
        // Layout 0 stands for any nonzero rule category, even with a tag team. Otherwise 2 is a
        // tag team and 1 a single trainer.
        v.teamLayout = static_cast<u8>(gVsScene.scene.vsSession->ruleCategory != 0 ? 0 : (tagTeam ? 2 : 1));
        for (s32 m = 0; m < 2; m++) {
            // The second member is taken only for a tag team; otherwise its entry is null whatever
            // the session holds there.
            TeamRoster* member = m == 0 || tagTeam ? b.teamMember[m] : nullptr;
            v.teamMember[m] = member;
            v.rosterInfo[m] = member != nullptr ? member->rosterInfo : nullptr;
        }
        v.trainerFile = nullptr;
        if (v.rosterInfo[0] != nullptr && VsSet::Trainers() != nullptr) {
            v.trainerFile = BinArchive_GetFile(VsSet::Trainers(), v.rosterInfo[0]->trainerIndex);
        }
    }
}

void VsScene_LoadTeamIcons(VsSceneSide* side, s32 s) {
    VorpIconRenderer* icons = VsSet::Icons();
    const s32 count =
        side->rosterInfo[0] != nullptr ? RunClampCount(side->rosterInfo[0]->numberOfVorplinCanBePicked) : 0;
    for (s32 j = 0; j < 6; j++) {
        // Side 0 uses slots 0 to 5 and side 1 slots 6 to 11, so icon 2 of side 1 is slot 8. Slots
        // past the team's count are not filled, but their image pointers are still fetched.
        const s32 slot = 6 * s + j;
        if (j < count && icons != nullptr) {
            VorpIcon_SetCrinSlot(icons, slot, &side->rosterInfo[0]->battleCrin[j], 1);
        }
        side->iconImages[j] = icons != nullptr ? VorpIcon_GetImage(icons, slot) : nullptr;
    }
}

void VsScene_PlayTitleAndRevealTeams(void) {
    const SessionContext& s = *gVsScene.scene.vsSession;
    const VsSceneData& d = gVsScene.vsSceneData;
    RunAnnounce(s);
    if (GeoModelRootNode* root = VsSet::ScreenModelRoot()) {
        root->rootId = s.roundOrDemoId;
    }
    const s32 round = s.roundOrDemoId;
    if (RunIsTournament()) {
        // Rounds 7 and 8 have title curves of their own, and their title is held 10 frames longer.
        const s32 titleClass = round == 7 ? 1 : (round == 8 ? 2 : 0);
        VsSet::ShowModel(&gVsScene.scene.vsStageObject, round, gVsScene.scene.vsTitleModel, d.titleCurves[titleClass]);
        VsScene_Hold(round >= 7 ? 110 : 100, VsScene_DrawFrame);
        // The title and the reveal share the stage object, so the title is cleared before the
        // reveal is put on it.
        ModelRenderer_ClearDisplayObject(&gVsScene.scene.vsStageObject);
    }
    // One tag team on either side is enough to select the tag reveal, with its own curve and a
    // shorter hold.
    const bool tagTeam = gVsScene.scene.vsSides[0].teamLayout == 2 || gVsScene.scene.vsSides[1].teamLayout == 2;
    VsSet::ShowModel(&gVsScene.scene.vsStageObject, round, gVsScene.scene.vsRevealModel,
                     tagTeam ? d.tagRevealCurve : d.revealCurve);
    VsScene_Hold(tagTeam ? 100 : 160, VsScene_DrawFrame);
}

void VsScene_ZoomIntoScreen(void) {
    RunFly(gVsScene.vsSceneData.flyIn, false);
}

void VsScene_ZoomOutOfScreen(void) {
    RunFly(gVsScene.vsSceneData.flyOut, true);
}

} // extern "C"

namespace VsSet {

void PopTeams() {
    MainPool_PopState(kRunIconTag);
}

} // namespace VsSet
