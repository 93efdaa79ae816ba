#include "game/battle/scene/scene_dispatch.h"

#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/scene/battle_transitions.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/battle/stage/thumbnail.h"
#include "game/composition/game_modules.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace MoveAnimTesting;

// What a mode's frame saw when it ran.
struct ModeFrame {
    int frame;
    s32 mode;
    u16 transitionStage;
    u16 actingSide;
    s32 phaseStep;
    s32 spawnDelay;
};

std::vector<ModeFrame>& SeenFrames() {
    static std::vector<ModeFrame> frames;
    return frames;
}
int& FrameNumber() {
    static int frame = 0;
    return frame;
}

void RecordModeFrame(CameraNode* /*camera*/) {
    const BattleScene& s = *gBattleSceneRecord.battleScene;
    SeenFrames().push_back(
        {FrameNumber(), s.mode, s.transitionStage, s.actingSide, s.phaseStep, gParticleSystem.battleAnimSpawnDelay});
}

struct StartCall {
    CameraNode* camera;
    ActiveVorplin* p0;
    ActiveVorplin* p1;
};
std::vector<StartCall>& StartCalls() {
    static std::vector<StartCall> calls;
    return calls;
}
void RecordStart(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1) {
    StartCalls().push_back({camera, p0, p1});
}

class SceneDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<MoveAnimWorld>();
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->PutCrin(side, 0, {});
            mThumbnails[side].viewport = {
                nullptr, static_cast<s16>(side == 0 ? THUMBNAIL_LEFT_HIDDEN_X : THUMBNAIL_RIGHT_HIDDEN_X), 80, 76, 76};
            P(side).thumbnail.camera = &mThumbnails[side];
            P(side).thumbnail.side = side == 0 ? 1 : 0;
        }
        mCamera.viewport = {nullptr, 0, 0, 320, 240};
        mCamera.view.eyePosition = {0.0f, 200.0f, 800.0f};
        mCamera.view.targetPosition = {0.0f, 50.0f, 0.0f};
        SeenFrames().clear();
        StartCalls().clear();
        FrameNumber() = 0;
        for (s32 mode = 0; mode < BATTLE_SCENE_MODE_COUNT; mode++) {
            gBattleSceneDispatch.battleSceneModeUpdates[mode] = &RecordModeFrame;
        }
    }
    void TearDown() override {
        mWorld.reset();
        gParticleSystem.battleAnimSpawnDelay = 0;
        Game::Reset();
    }
    ActiveVorplin& P(int side) { return mWorld->P(side); }
    BattleScene& Scene() { return mWorld->Scene(); }

    // One running frame, then the camera's overlay drawn as the renderer steps it (a wipe ends open or covered).
    void Frame() {
        FrameNumber()++;
        BattleScene_Dispatch(SCENE_EVENT_UPDATE, &mCamera);
        CameraOverlay& o = mCamera.overlay;
        if (o.mode >= BATTLE_WIPE_OPENING_MODE && o.stepIndex < o.stepCount && ++o.stepIndex == o.stepCount) {
            o.mode = o.mode == BATTLE_WIPE_OPENING_MODE ? 0 : 1;
        }
    }

    std::unique_ptr<MoveAnimWorld> mWorld;
    CameraNode mCamera{};
    CameraNode mThumbnails[BATTLE_SIDES]{};
};

// Events other than 0 to 3 (5 is the stage's drawing event) touch neither the record nor the camera and still answer
// the current winner; without a record every event answers 0.
TEST_F(SceneDispatch, EventsAboveThreeChangeNothingAndAnswerTheWinner) {
    Scene().mode = SCENE_MODE_CHOOSE;
    Scene().winner = 2;
    BattleScene_SetCameraSubstate(3, 0); // a frame would start the wipe
    for (s32 event : {4, 5, 6, 7, 255, -1}) {
        BattleScene before;
        std::memcpy(&before, &Scene(), sizeof before);
        const CameraNode camera = mCamera;
        EXPECT_EQ(BattleScene_Dispatch(event, &mCamera), 2) << event;
        EXPECT_EQ(std::memcmp(&before, &Scene(), sizeof before), 0) << event;
        EXPECT_EQ(std::memcmp(&camera, &mCamera, sizeof camera), 0) << event;
    }
    EXPECT_TRUE(SeenFrames().empty());

    gBattleSceneRecord.battleScene = nullptr;
    for (s32 event : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(BattleScene_Dispatch(event, &mCamera), 0) << event;
    }
}

// Event 0 takes a cleared record from the main pool; event 3 clears the winner, sets the field of view, runs the
// mode's own start with the camera and both participants, sets the turn modes' first phase, and keeps the camera.
TEST_F(SceneDispatch, AllocationAndPresentationStartByMode) {
    std::vector<u8> area(1 << 16, 0xA5);
    MainPool_Init(area.data(), area.data() + area.size());
    EXPECT_EQ(BattleScene_Dispatch(SCENE_EVENT_ALLOCATE, &mCamera), 0);
    ASSERT_NE(gBattleSceneRecord.battleScene, nullptr);
    ASSERT_NE(gBattleSceneRecord.battleScene, &Scene());
    const auto* bytes = reinterpret_cast<const u8*>(gBattleSceneRecord.battleScene);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(BattleScene), [](u8 b) { return b == 0; }));

    struct Case {
        s32 mode;
        bool started;
        s32 phase; // the phase afterwards; 99 = left alone
    };
    const Case cases[] = {{1, true, 99}, {2, true, 1},  {3, true, 5},   {5, true, 99},   {6, true, 1},
                          {8, true, 99}, {10, true, 1}, {11, true, 99}, {12, false, 99}, {-1, false, 99}};
    for (s32 mode = 0; mode < BATTLE_SCENE_MODE_COUNT; mode++) {
        gBattleSceneDispatch.battleSceneModeStarts[mode] = &RecordStart;
    }
    for (const Case& c : cases) {
        StartCalls().clear();
        gBattleSceneRecord.battleScene->mode = c.mode;
        gBattleSceneRecord.battleScene->phase = 99;
        gBattleSceneRecord.battleScene->winner = 3;
        gBattleSceneRecord.battleScene->verticalFieldOfView = 45.0f;
        gBattleSceneRecord.battleScene->camera = nullptr;
        EXPECT_EQ(BattleScene_Dispatch(SCENE_EVENT_START, &mCamera), 0) << c.mode;
        EXPECT_EQ(gBattleSceneRecord.battleScene->verticalFieldOfView, 30.0f) << c.mode;
        EXPECT_EQ(gBattleSceneRecord.battleScene->camera, &mCamera) << c.mode;
        EXPECT_EQ(gBattleSceneRecord.battleScene->phase, c.phase) << c.mode;
        ASSERT_EQ(StartCalls().size(), c.started ? 1u : 0u) << c.mode;
        if (c.started) {
            EXPECT_EQ(StartCalls()[0].camera, &mCamera);
            EXPECT_EQ(StartCalls()[0].p0, &P(0));
            EXPECT_EQ(StartCalls()[0].p1, &P(1));
        }
    }
}

// Mode 0 frames participant 0 from its front: target on its aim point, eye along its facing at 3.5 radii (at most
// 300), clip planes 20 and 4000.
TEST_F(SceneDispatch, ModeZeroFramesTheDebugSideFromTheFront) {
    TrigTables::Fill();
    sSpeciesModelDimensions[P(0).displayObject.objectType] = {40.0f, 60.0f, 0.0f, 0.0f};
    P(0).displayObject.position = {-100.0f, 0.0f, 0.0f};
    P(0).displayObject.rotation.y = 0x4000;
    Scene().mode = 0;
    BattleScene_Dispatch(SCENE_EVENT_START, &mCamera);
    Vec3f aim{};
    BattleScene_GetParticipantAimPoint(&P(0), &aim);
    const Vec3f& at = mCamera.view.targetPosition;
    const Vec3f& eye = mCamera.view.eyePosition;
    EXPECT_FLOAT_EQ(at.x, aim.x);
    EXPECT_FLOAT_EQ(at.y, aim.y);
    const f32 expected = BattleScene_ScaleCameraDistance(&P(0), 3.5f, 300.0f);
    EXPECT_GT(expected, 0.0f);
    EXPECT_NEAR(Scene().distance, expected, 1e-4f);
    const f32 dx = eye.x - at.x;
    const f32 dz = eye.z - at.z;
    EXPECT_NEAR(dx, expected, 0.01f) << "in front, along its facing";
    EXPECT_NEAR(dz, 0.0f, 0.01f);
    EXPECT_NEAR(eye.y, at.y, 0.01f);
    EXPECT_EQ(Scene().phaseStep, 1);
    EXPECT_FLOAT_EQ(mCamera.perspective.nearPlane, 20.0f);
    EXPECT_FLOAT_EQ(mCamera.perspective.farPlane, 4000.0f);
    TrigTables::Clear();
}

// A transition applies the new mode (and the acting side) in exactly one frame, the one in which transitionStage is 2,
// before that frame's mode update, so the new mode's first frame runs under cover. The strip wipe holds the cover
// three frames longer; only a change to an idle-camera mode cleans up the category-2 effects.
TEST_F(SceneDispatch, NewModeAppliedOnTheCoveredFrame) {
    struct Case {
        u16 style;
        s32 from, to;
        int coveredBefore;
        bool cleaned;
        bool thumbnailsBack;
    };
    const Case cases[] = {{0, SCENE_MODE_CHOOSE, SCENE_MODE_TURN, 1, false, false},
                          {1, SCENE_MODE_CHOOSE, SCENE_MODE_TURN, 4, false, false},
                          {0, SCENE_MODE_TURN, SCENE_MODE_CHOOSE, 1, true, true},
                          {1, SCENE_MODE_ATTRACT_TURN, SCENE_MODE_ATTRACT_CHOOSE, 4, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " to mode " << c.to);
        SeenFrames().clear();
        StripWipe::Reset();
        mCamera.overlay = {};
        Scene().mode = c.from;
        Scene().phaseStep = 7;
        Scene().actingSide = 0;
        Scene().sideCurrentlySwitching = 1;
        Scene().modeAfterTransition = c.to;
        P(0).thumbnail.showing = P(1).thumbnail.showing = 0;
        gParticleSystem.battleAnimSpawnDelay = 7;
        BattleScene_SetCameraSubstate(1, c.style);
        for (int frame = 0; frame < 80 && !(SeenFrames().size() > 2 && Scene().transitionStep == 0); frame++) {
            Frame();
        }
        ASSERT_EQ(Scene().transitionStep, 0) << "the transition ended";

        int applied = -1;
        int covered = 0;
        for (size_t i = 0; i < SeenFrames().size(); i++) {
            const ModeFrame& f = SeenFrames()[i];
            if (f.transitionStage == 2) {
                ASSERT_EQ(applied, -1) << "one frame only";
                applied = static_cast<int>(i);
            } else if (applied == -1) {
                EXPECT_EQ(f.mode, c.from);
                covered += f.transitionStage == 1 ? 1 : 0;
            }
        }
        ASSERT_NE(applied, -1);
        const ModeFrame& first = SeenFrames()[applied];
        EXPECT_EQ(first.mode, c.to) << "the new mode's first frame is the covered one";
        EXPECT_EQ(first.phaseStep, c.to == SCENE_MODE_TURN ? 0 : 50);
        if (c.to == SCENE_MODE_TURN) {
            EXPECT_EQ(first.actingSide, 1);
        }
        EXPECT_EQ(covered, c.coveredBefore);
        EXPECT_EQ(first.spawnDelay, c.cleaned ? 0 : 7);
        EXPECT_EQ(P(0).thumbnail.showing, c.thumbnailsBack ? 1 : 0);
        EXPECT_EQ(mCamera.overlay.mode, 0) << "open again";
        EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_NONE);
        EXPECT_EQ(mCamera.perspective.verticalFieldOfView, 30.0f);
    }
}

// While side 0's thumbnail is still on screen the wipe does not start; a change to the turn mode sends both
// thumbnails away first.
TEST_F(SceneDispatch, WipeWaitsForTheThumbnailsToLeave) {
    mThumbnails[0].viewport.x = THUMBNAIL_LEFT_REST_X;
    P(0).thumbnail.showing = P(1).thumbnail.showing = 1;
    Scene().mode = SCENE_MODE_CHOOSE;
    Scene().modeAfterTransition = SCENE_MODE_TURN;
    BattleScene_SetCameraSubstate(1, 0);
    for (int frame = 0; frame < 5; frame++) {
        Frame();
    }
    EXPECT_EQ(P(0).thumbnail.showing, 0);
    EXPECT_EQ(P(1).thumbnail.showing, 0);
    EXPECT_EQ(Scene().transitionStep, 2);
    EXPECT_EQ(mCamera.overlay.mode, 0) << "no wipe yet";
    mThumbnails[0].viewport.x = THUMBNAIL_LEFT_HIDDEN_X;
    Frame();
    EXPECT_EQ(Scene().transitionStep, 3);
    EXPECT_EQ(mCamera.overlay.mode, 0);
    Frame();
    EXPECT_EQ(Scene().transitionStep, 4);
    EXPECT_EQ(mCamera.overlay.mode, BATTLE_WIPE_CLOSING_MODE);
    EXPECT_EQ(mCamera.overlay.startSize, BATTLE_WIPE_OPEN_SIZE);
    EXPECT_EQ(mCamera.overlay.endSize, BATTLE_WIPE_CLOSED_SIZE);
}

// The look-at guard: a target within 0.0001 of the eye's vertical line moves 0.001 along z after the frame's camera
// upkeep; any other target stays.
TEST_F(SceneDispatch, LookAtGuardNudgesATargetBelowTheEye) {
    struct Case {
        f32 dx, dz;
        bool nudged;
    };
    const Case cases[] = {{0.0f, 0.0f, true}, {0.00005f, 0.0f, true}, {0.0f, 0.0002f, false}, {3.0f, 4.0f, false}};
    Scene().mode = 0;
    for (const Case& c : cases) {
        mCamera.view.eyePosition = {10.0f, 300.0f, 20.0f};
        mCamera.view.targetPosition = {10.0f + c.dx, 0.0f, 20.0f + c.dz};
        Frame();
        EXPECT_FLOAT_EQ(mCamera.view.targetPosition.z, 20.0f + c.dz + (c.nudged ? 0.001f : 0.0f))
            << c.dx << " " << c.dz;
        EXPECT_FLOAT_EQ(mCamera.view.targetPosition.x, 10.0f + c.dx);
    }
}

} // namespace
