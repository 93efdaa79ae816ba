/*
 * Plays camera paths from a ROM image that the tests write themselves. PutPath stores keyframes in
 * the species segment, LoadRom follows once the records are in place, and inside RunGame a start
 * call picks up the path and step calls move the camera, returning 0 while it runs and 1 at its
 * end. The path offset tables are globals that SetUp points at the test records and TearDown
 * zeroes.
 */
#include "game/battle/camera/camera_paths.h"

#include "fakes/BattleData.h"
#include "fakes/GameStorageFixture.h"
#include "fakes/TrigTables.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace BattleTesting;

constexpr s16 kPathTestModel = 25;
// Path records in the species segment, by their offsets.
constexpr u32 kPathTestRecordA = 0x100;
// A full record takes 30 points of 12 bytes, 0x168 bytes, so records 0x200 apart cannot overlap.
constexpr u32 kPathTestRecordB = 0x300;
constexpr u32 kPathTestDemoRecord = 0x500;

class CameraPaths : public StorageTesting::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        TrigTables::Fill();
        mWorld = std::make_unique<BattleWorld>();
        mRom.resize(SPECIES_SEGMENT_ROM + 0x1000, 0);
        sSpeciesModelDimensions[kPathTestModel] = {10.0f, 20.0f, 0.0f, 0.0f};
        for (int side = 0; side < BATTLE_SIDES; side++) {
            ActiveVorplin& p = mWorld->P(side);
            p.displayObject.objectType = kPathTestModel;
            p.displayObject.scale = {1.0f, 1.0f, 1.0f};
            BattleScene_PositionParticipantModel(&p);
        }
        // The species tables begin with model 1, so model 25 uses entry 24.
        sSpeciesCameraPathsA[kPathTestModel - 1] = 0xAB000000u | kPathTestRecordA; // only the low 24 bits count
        sSpeciesCameraPathsB[kPathTestModel - 1] = kPathTestRecordB;
        sDemoCameraPath[0] = kPathTestDemoRecord;
    }
    void TearDown() override {
        std::fill(std::begin(sSpeciesCameraPathsA), std::end(sSpeciesCameraPathsA), 0u);
        std::fill(std::begin(sSpeciesCameraPathsB), std::end(sSpeciesCameraPathsB), 0u);
        sDemoCameraPath[0] = 0;
        gDemoModes.battleDemoStage = 0;
        mWorld.reset();
        TrigTables::Clear();
        StorageTest::TearDown();
    }

    // Writes a path record of these points, ended by the sentinel when `ended` (the rest of the 30 zero).
    void PutPath(u32 offset, const std::vector<Vec3f>& points, bool ended = true) {
        std::vector<Vec3f> all = points;
        if (ended) {
            all.push_back({CAMERA_PATH_SENTINEL_X, 0.0f, 0.0f});
        }
        // Pads short paths with zero points after the sentinel. With 30 points and `ended` set it
        // would cut the sentinel off again, so a path with an end mark has room for 29.
        all.resize(CAMERA_PATH_POINTS, Vec3f{0.0f, 0.0f, 0.0f});
        for (int i = 0; i < CAMERA_PATH_POINTS; i++) {
            const size_t at = SPECIES_SEGMENT_ROM + offset + i * 12;
            // Coordinates are stored as the bit patterns of 32-bit floats in big-endian order, x,
            // y and z in turn.
            PutBe(at, std::bit_cast<u32>(all[i].x));
            PutBe(at + 4, std::bit_cast<u32>(all[i].y));
            PutBe(at + 8, std::bit_cast<u32>(all[i].z));
        }
    }

    // Points on a straight line, 20 apart in x and 10 in z: point 3 is (-240, y, 170).
    static std::vector<Vec3f> Keyframes(int n, f32 y = 40.0f) {
        std::vector<Vec3f> points;
        for (int i = 0; i < n; i++) {
            points.push_back({-300.0f + 20.0f * i, y, 200.0f - 10.0f * i});
        }
        return points;
    }

    ActiveVorplin& P(int side = 0) { return mWorld->P(side); }

    std::unique_ptr<BattleWorld> mWorld;
    CameraNode mCamera{};
};

TEST_F(CameraPaths, APathEndingAtItsFirstPointEndsOnTheFirstStep) {
    PutPath(kPathTestRecordA, {});
    // Both records get the same path, so the result does not depend on which one the start call
    // takes.
    PutPath(kPathTestRecordB, {});
    LoadRom();
    // Neither 0 nor 1, so the check fails if the step never ran.
    s32 stepped = -1;
    RunGame([&] {
        BattleCamera_StartSpeciesPath(&mCamera, &P());
        stepped = BattleCamera_StepPath(&mCamera, &P());
    });
    EXPECT_EQ(mWorld->Scene().splineKeyframeCount, 0);
    EXPECT_EQ(stepped, 1);
}

TEST_F(CameraPaths, FourKeyframesPlayOneSegmentAndTheLateEaseNone) {
    // Points under the floor: the eye is kept at 15 at least.
    PutPath(kPathTestRecordA, Keyframes(4, -60.0f));
    PutPath(kPathTestRecordB, Keyframes(4, -60.0f));
    LoadRom();
    std::vector<s32> steps;
    f32 lowestEye = 1e9f;
    s32 late = -1;
    RunGame([&] {
        BattleCamera_StartSpeciesPath(&mCamera, &P());
        for (int i = 0; i < 40; i++) {
            steps.push_back(BattleCamera_StepPath(&mCamera, &P()));
            // Only running frames count; what the camera holds once the path has ended is not part
            // of the check.
            if (steps.back() == 0) {
                lowestEye = std::min(lowestEye, mCamera.view.eyePosition.y);
            }
        }
        // The loop above has run the path to its end, so it is started afresh for the late ease,
        // which must report the end on its first step.
        BattleCamera_StartSpeciesPath(&mCamera, &P());
        late = BattleCamera_StepPathLateEase(&mCamera, &P());
    });
    EXPECT_EQ(mWorld->Scene().splineKeyframeCount, 4);
    const auto running = std::count(steps.begin(), steps.end(), 0);
    EXPECT_EQ(running, 25) << "segment 1 only, 25 frames";
    EXPECT_EQ(steps[25], 1);
    EXPECT_GE(lowestEye, 15.0f);
    EXPECT_EQ(late, 1);
}

TEST_F(CameraPaths, APathWithoutEndMarkStopsAtThirtyPoints) {
    PutPath(kPathTestRecordA, Keyframes(30), false);
    PutPath(kPathTestRecordB, Keyframes(30), false);
    LoadRom();
    int frames = 0;
    RunGame([&] {
        BattleCamera_StartSpeciesPath(&mCamera, &P());
        while (frames < 2000 && BattleCamera_StepPath(&mCamera, &P()) == 0) {
            frames++;
        }
    });
    EXPECT_EQ(mWorld->Scene().splineKeyframeCount, CAMERA_PATH_POINTS);
    // A segment needs four points, so 30 points give 30 - 3 = 27 segments, and 27 * 25 = 675
    // frames. The limit of 2000 in the loop is only reached by a path that does not stop.
    EXPECT_EQ(frames, 27 * 25) << "segments 1 to 27, the last one whose four points lie in the path";
    EXPECT_TRUE(std::isfinite(mCamera.view.eyePosition.x));
}

TEST_F(CameraPaths, ARecordPastTheRomIsAnEmptyPath) {
    // Fits in the low 24 bits, so masking leaves it as it is, and it lies far past the 0x1000
    // bytes that SetUp puts after the segment start.
    sSpeciesCameraPathsA[kPathTestModel - 1] = 0xFFFFF0u;
    sSpeciesCameraPathsB[kPathTestModel - 1] = 0xFFFFF0u;
    LoadRom();
    s32 stepped = -1;
    RunGame([&] {
        BattleCamera_StartSpeciesPath(&mCamera, &P());
        stepped = BattleCamera_StepPath(&mCamera, &P());
    });
    EXPECT_EQ(mWorld->Scene().splineKeyframeCount, 0);
    EXPECT_EQ(stepped, 1);
}

TEST_F(CameraPaths, TheScriptedDemoModeAlwaysTakesRecordA) {
    PutPath(kPathTestRecordA, Keyframes(6));
    // Six points in A against nine in B, so the keyframe count tells which record was taken.
    PutPath(kPathTestRecordB, Keyframes(9));
    LoadRom();
    mWorld->Scene().mode = SCENE_MODE_DEMO_CHOOSE;
    std::vector<int> counts;
    RunGame([&] {
        // Repeated because one start could take A by chance; an even random choice would give A
        // twelve times in a row only once in 4096.
        for (int i = 0; i < 12; i++) {
            BattleCamera_StartSpeciesPath(&mCamera, &P());
            counts.push_back(mWorld->Scene().splineKeyframeCount);
        }
    });
    for (int count : counts) {
        EXPECT_EQ(count, 6);
    }
}

TEST_F(CameraPaths, PointsAreAuthoredForSideZeroAndMirroredForSideOne) {
    const Vec3f point{-260.0f, 70.0f, 120.0f};
    for (int side = 0; side < BATTLE_SIDES; side++) {
        SCOPED_TRACE(side);
        ActiveVorplin& p = P(side);
        Vec3f aim{};
        BattleScene_GetParticipantAimPoint(&p, &aim);
        // The placement receives the camera as well as the participant, so the camera is first
        // aimed at that participant's own aim point.
        mCamera.view.targetPosition = aim;
        Vec3f points[1] = {point};
        Vec3f out[1];
        BattleCamera_PlacePathPointAroundParticipant(&p, &mCamera, points, out, 0, 0);
        // Only x changes sign for side 1, from -260 to 260; y and z stay as authored.
        EXPECT_NEAR(out[0].x, side == 0 ? point.x : -point.x, 0.5f);
        EXPECT_NEAR(out[0].y, point.y, 0.5f);
        EXPECT_NEAR(out[0].z, point.z, 0.5f);
    }
}

TEST_F(CameraPaths, ADemoPathOfStageZeroStepsASegmentAFrame) {
    PutPath(kPathTestDemoRecord, Keyframes(5));
    LoadRom();
    gDemoModes.battleDemoStage = 0;
    std::vector<s32> steps;
    RunGame([&] {
        BattleCamera_StartDemoPath(&mCamera, &P());
        for (int i = 0; i < 4; i++) {
            steps.push_back(BattleCamera_StepDemoPath(&mCamera, &P()));
        }
    });
    // Five keyframes make 5 - 3 = 2 segments, and each step uses up a whole one, where a species
    // path takes 25 frames. The fourth step shows that an ended path keeps reporting 1.
    EXPECT_EQ(steps, (std::vector<s32>{0, 0, 1, 1}));
    EXPECT_TRUE(std::isfinite(mCamera.view.eyePosition.x));
    EXPECT_TRUE(std::isfinite(mCamera.view.eyePosition.y));
}

} // namespace
