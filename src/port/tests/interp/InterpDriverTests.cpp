/*
 * Checks how the interpolation driver spreads one game frame over several pictures and when it
 * falls back to a single one. GameFrame plays the game: it begins a list, tags its matrices and
 * hands the list to RunGameFrame, which draws the first picture at once. Further pictures come
 * from PumpInterpolation as the fake clock reaches their refresh. A fake host and interpreter
 * record what was drawn in mPictures, and the tests compare the substituted x, the fraction and
 * the count. The InterpBudget tests run long series of frames to follow the overrun count, the
 * length of a fallback and its backoff.
 */
#include "fakes/DisplayListBuilder.h"
#include "fakes/FakeClock.h"
#include "fakes/ScopedEnv.h"
#include "port/interp/interp_driver.h"
#include "port/interp/interp_record.h"
#include "port/pacing/pacing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One refresh at 60 Hz, in nanoseconds.
constexpr int64_t kRefresh = 16'666'667;

// One drawn picture as the fake host saw it.
struct Picture {
    uintptr_t list;
    bool replayed; // drawn with substitutions
    bool subFrame; // a further picture of the same list
    float x;       // the substituted x of the frame's moving matrix (NaN when drawn plainly)
    float replayT; // the interpreter's fraction when drawn
    bool readBack; // read back to be saved as a file
};

// A game whose one matrix moves along x, drawn through a fake host and interpreter on a fake clock.
class InterpDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything else, since the callbacks below capture nothing and reach the
        // fixture through this pointer.
        sSelf = this;
        Port::Interp::Reset();
        Port::Interp::ResetDriver();
        mInterpreter.frameRepaintsScreen = [](const void*) { return sSelf->mRepaints; };
        mInterpreter.canRestorePicture = [] { return sSelf->mCanRestore; };
        mInterpreter.interp2DPrepare = [](const void*) {};
        mInterpreter.replayBegin = [](bool) { sSelf->mReplaying = true; };
        mInterpreter.replayPassStart = [] {};
        mInterpreter.replayEnd = [] { sSelf->mReplaying = false; };
        mInterpreter.setReplayT = [](float t) { sSelf->mReplayT = t; };
        Port::Interp::PictureHost host;
        host.runFrame = [](void* dl) {
            // The readBack field is left out and so becomes false: a plain picture is recorded as
            // not read back.
            sSelf->mPictures.push_back({reinterpret_cast<uintptr_t>(dl), false, false, NAN, sSelf->mReplayT});
            return true;
        };
        host.runFrameWith = [](void* dl, const Port::Interp::Replacements* r, bool subFrame, bool readBack) {
            float x = NAN;
            // A list may be replayed with no replacement for the moving matrix; x then stays NaN,
            // though the picture still counts as replayed.
            if (r != nullptr && r->count(sSelf->mMoving) != 0) {
                // Row 3 holds the translation, so this is the x that GameFrame set or a blend of
                // two of them.
                x = r->at(sSelf->mMoving).mf[3][0];
            }
            sSelf->mPictures.push_back({reinterpret_cast<uintptr_t>(dl), true, subFrame, x, sSelf->mReplayT, readBack});
            return true;
        };
        host.saveScreen = [](const std::string& path) { sSelf->mSaved.push_back(path); };
        host.interpreter = []() -> const Port::Interp::PictureHost::Interpreter* { return &sSelf->mInterpreter; };
        host.viTick = [] { return sSelf->mTick; };
        host.clockLagNs = [] { return sSelf->mLag; };
        host.taskPending = [] { return sSelf->mTaskWaiting.load(); };
        host.speed = [] { return 1.0; };
        Port::Interp::SetPictureHost(std::move(host));
        // As the game frame before the first one here left it.
        Port::Interp::SetRecording(true);
    }
    void TearDown() override {
        // The driver is reset while sSelf is still valid, because the host's callbacks dereference
        // it.
        Port::Interp::ResetDriver();
        Port::Interp::Reset();
        // Undoes the display grid that one test installs, so it cannot leak into the next test.
        Port::SetDisplayVblankForTesting(nullptr);
        sSelf = nullptr;
    }

    // Made-up addresses 0x10000 apart, one for each frame number. The fake host just records them
    // as integers, so no memory is needed behind them.
    static void* List(uint64_t n) { return reinterpret_cast<void*>(0x7f0000000000ull + n * 0x10000); }

    // The game builds frame n (its matrix at x) and the main thread receives it at retrace `tick`.
    void GameFrame(uint64_t tick, float x, bool exact = false) {
        mFrames += 1;
        void* dl = List(mFrames);
        Port_InterpBeginFrame(dl);
        *mMoving = Fakes::ToMtx(Fakes::Translation(x, 0, 0).mf);
        // The matrix address and the tag are the same in each frame, so a frame's matrix can be
        // paired with the one before it.
        Port_InterpTagMtx(mMoving, reinterpret_cast<const void*>(0x400100));
        // Zero, the default, leaves the projection out; a test sets a scale when it wants the view
        // to change.
        if (mProjectionScale != 0.0f) {
            const float f = mProjectionScale;
            *mProjection = Fakes::ToMtx(Rastra::MtxF{{{f, 0, 0, 0}, {0, f, 0, 0}, {0, 0, -1, -1}, {0, 0, -2, 0}}}.mf);
            Port_InterpTagMtx(mProjection.get(), reinterpret_cast<const void*>(0x400200));
        }
        // The host's viTick reads this, so it must be set before the frame runs; the gap to the
        // previous tick decides the number of pictures.
        mTick = tick;
        Port::RunGameFrame(dl, exact);
    }
    // Moves the clock by whole refreshes and pumps once after each.
    void PumpRefreshes(int n) {
        for (int i = 0; i < n; ++i) {
            mClock.Advance(kRefresh);
            Port::PumpInterpolation();
        }
    }
    std::vector<float> Xs() const {
        std::vector<float> xs;
        for (const Picture& p : mPictures) {
            // Rounding to two decimals hides the small error of the fixed-point matrix, so tests
            // can compare with whole numbers. NaN stays NaN.
            xs.push_back(std::round(p.x * 100.0f) / 100.0f);
        }
        return xs;
    }

    static inline InterpDriver* sSelf = nullptr;
    Fakes::FakeClock mClock;
    // Interpolation is on for the whole test; a test that needs it off overrides the variable in
    // its own scope.
    Fakes::ScopedEnv mOn{"PORT_INTERPOLATE", "1"};
    Port::Interp::PictureHost::Interpreter mInterpreter;
    std::unique_ptr<Rastra::MtxS> mMatrix = std::make_unique<Rastra::MtxS>();
    // Doubles as the key looked up in the replacements, so the address must not change during a
    // test. It has to be declared after mMatrix, as members are initialised in order.
    Rastra::MtxS* mMoving = mMatrix.get();
    std::unique_ptr<Rastra::MtxS> mProjection = std::make_unique<Rastra::MtxS>();
    float mProjectionScale = 0.0f;
    std::vector<Picture> mPictures;
    std::vector<std::string> mSaved;
    uint64_t mFrames = 0;
    uint64_t mTick = 0;
    int64_t mLag = 0;
    // While true, a pump gives up the remaining pictures of the frame instead of waiting for their
    // refresh.
    std::atomic<bool> mTaskWaiting{false};
    bool mRepaints = true;
    bool mCanRestore = false;
    bool mReplaying = false;
    float mReplayT = 1.0f;
};

// The matrix moves from 0 to 60, so a gap of 3 retraces gives 60 * 1/3, 2/3 and 3/3: 20, 40 and
// 60. Gaps of 0, 1 and 5 give one plain picture.
struct GapCase {
    const char* name;
    uint64_t gap;
    std::vector<float> pictures; // x of every picture of the second frame; NaN: one plain picture
};

class PictureCount : public InterpDriver, public ::testing::WithParamInterface<GapCase> {};

TEST_P(PictureCount, FollowsTheRetracesSinceThePreviousFrame) {
    const GapCase& c = GetParam();
    GameFrame(10, 0);
    // Drops the first frame's picture, leaving those of the second frame to compare.
    mPictures.clear();
    GameFrame(10 + c.gap, 60);
    // More refreshes than the four pictures of the longest case need, so a surplus picture would
    // show up in the count.
    PumpRefreshes(6);
    std::vector<float> expected = c.pictures;
    const std::vector<float> xs = Xs();
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        // NaN is not equal even to itself, so a plain picture needs its own check.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(xs[i])) << i;
        } else {
            EXPECT_FLOAT_EQ(xs[i], expected[i]) << i;
        }
    }
    EXPECT_FALSE(mReplaying) << "the replay ended with the last picture";
}

INSTANTIATE_TEST_SUITE_P(Gaps, PictureCount,
                         ::testing::Values(GapCase{"SameRetrace", 0, {NAN}}, GapCase{"OneRetrace", 1, {NAN}},
                                           GapCase{"TwoRetraces", 2, {30, 60}},
                                           GapCase{"ThreeRetraces", 3, {20, 40, 60}},
                                           GapCase{"FourRetraces", 4, {15, 30, 45, 60}},
                                           GapCase{"FiveRetraces", 5, {NAN}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(InterpDriver, PicturesWaitForTheirRefresh) {
    GameFrame(10, 0);
    GameFrame(13, 30);
    ASSERT_EQ(mPictures.size(), 2u);
    // One microsecond short of the refresh, to pin down the exact moment the second picture falls
    // due.
    mClock.Advance(kRefresh - 1000);
    Port::PumpInterpolation();
    EXPECT_EQ(mPictures.size(), 2u) << "not yet due";
    mClock.Advance(1000);
    Port::PumpInterpolation();
    ASSERT_EQ(mPictures.size(), 3u);
    EXPECT_TRUE(mPictures.back().subFrame);
    // With a gap of three retraces the fractions are 1/3, 2/3 and 1, and this is the second
    // picture.
    EXPECT_NEAR(mPictures.back().replayT, 2.0f / 3.0f, 1e-6f);
}

TEST_F(InterpDriver, SwitchedOffEveryFrameIsOnePlainPictureAndNothingIsRecorded) {
    // Replaces the fixture's "1" until the end of the test.
    Fakes::ScopedEnv off("PORT_INTERPOLATE", "0");
    GameFrame(10, 0);
    GameFrame(12, 30);
    PumpRefreshes(2);
    EXPECT_EQ(Xs().size(), 2u);
    EXPECT_FALSE(mPictures[1].replayed);
    EXPECT_FALSE(Port::Interp::Recording());
}

TEST_F(InterpDriver, AnExactFrameIsPlainButTheNextBlendsFromIt) {
    GameFrame(10, 0);
    GameFrame(12, 30, true);
    GameFrame(14, 60);
    PumpRefreshes(2);
    const std::vector<float> xs = Xs();
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_TRUE(std::isnan(xs[1]));
    // Halfway from 30 to 60: the exact frame was drawn plainly, yet its matrix was still recorded
    // as the start of the next blend.
    EXPECT_FLOAT_EQ(xs[2], 45.0f);
}

TEST_F(InterpDriver, ASceneCutKeepsThePicturesWithTheNewMatrices) {
    mProjectionScale = 2.0f;
    GameFrame(10, 0);
    // The projection's scale drops from 2 to 0.5, which the driver takes for a cut. The frame
    // keeps its three pictures, but each shows x = 30 instead of 10, 20 and 30.
    mProjectionScale = 0.5f;
    GameFrame(13, 30);
    PumpRefreshes(3);
    ASSERT_EQ(mPictures.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_FLOAT_EQ(mPictures[i].x, 30.0f) << "picture " << i;
    }
}

TEST_F(InterpDriver, AFlushOfTheTranslatorsPointersEndsThePictures) {
    GameFrame(10, 0);
    GameFrame(13, 30);
    // One of the second frame's three pictures is drawn by now. The other two are given up, so the
    // count stays at 2 however often the pump runs.
    Port_InterpMapsChanged();
    PumpRefreshes(3);
    EXPECT_EQ(mPictures.size(), 2u);
    EXPECT_FALSE(mReplaying);
}

TEST_F(InterpDriver, ARestorableFrameEndsOnTheExactPictureWhenItsPicturesAreDropped) {
    // The frame does not repaint the whole screen, but its picture can be restored, so the driver
    // is able to draw it again.
    mRepaints = false;
    mCanRestore = true;
    GameFrame(10, 0);
    GameFrame(13, 30);
    mTaskWaiting = true;
    // The clock has not moved. The waiting task makes the driver skip the picture at 2/3 and draw
    // the one at 1 straight away, so the screen ends on the game's real state.
    Port::PumpInterpolation();
    ASSERT_EQ(mPictures.size(), 3u);
    EXPECT_FLOAT_EQ(mPictures.back().x, 30.0f);
    EXPECT_EQ(mPictures.back().replayT, 1.0f);
    EXPECT_EQ(Port::Interp::PicturesLeft(), 0);
}

class InterpBudget : public InterpDriver {
protected:
    float mX = 0;
    uint64_t mNow = 10;
    // A game frame two retraces after the last; its second picture is dropped late when `dropLate`.
    void Frame(bool dropLate) {
        // Half steps: the longest test draws about 35,000 frames, and x must stay inside the console matrix's
        // 16-bit integer part.
        mX += 0.5f;
        mNow += 2;
        GameFrame(mNow, mX);
        // In a fallback there is one picture and nothing left to drop, so the frame takes the
        // other branch.
        if (dropLate && Port::Interp::PicturesLeft() > 0) {
            // 2 ms past the second picture's refresh, so giving it up counts as an overrun.
            // Dropped before that moment it would not count.
            mClock.Advance(kRefresh + 2'000'000);
            mTaskWaiting = true;
            Port::PumpInterpolation();
            mTaskWaiting = false;
        } else {
            PumpRefreshes(2);
        }
    }
    void Overrun() {
        // Three late frames in a row are what triggers a fallback.
        for (int i = 0; i < 3; ++i) {
            Frame(true);
        }
        Frame(false); // notes the fallback
    }
};

TEST_F(InterpBudget, FallbacksDoubleFrom60UpTo9000) {
    // The first frame has no predecessor to blend with; it gives the later ones something to start
    // from.
    Frame(false);
    // Each fallback is twice as long as the last until the cap: 7680 would become 15360 and is
    // held at 9000.
    const std::vector<uint64_t> lengths{60, 120, 240, 480, 960, 1920, 3840, 7680, 9000, 9000};
    for (const uint64_t length : lengths) {
        Overrun();
        ASSERT_EQ(Port::Interp::Budget().maxPictures, 1);
        EXPECT_EQ(Port::Interp::Budget().hold, length) << "frames after the one that noted it";
        uint64_t frames = 0;
        // The limit ends the loop if a fallback never lifts; it lies well above the longest one,
        // 9000.
        while (Port::Interp::Budget().maxPictures == 1 && frames < 20000) {
            Frame(false);
            frames += 1;
        }
        EXPECT_EQ(frames, length + 1) << "the fallback's frames, then one with pictures again";
    }
}

TEST_F(InterpBudget, PicturesDroppedBeforeTheyWereDueAreNoOverrun) {
    Frame(false);
    for (int i = 0; i < 5; ++i) {
        mX += 1;
        mNow += 2;
        GameFrame(mNow, mX);
        mTaskWaiting = true;
        // The clock stands still between frames, so the second picture is given up before its
        // refresh and the driver is not to blame.
        Port::PumpInterpolation();
        mTaskWaiting = false;
    }
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().overruns, 0u);
    // 8 is the limit while no fallback is running.
    EXPECT_EQ(Port::Interp::Budget().maxPictures, 8);
}

TEST_F(InterpBudget, CalmFramesHalveTheNextFallbackButNotBelow60) {
    Frame(false);
    for (int i = 0; i < 2; ++i) {
        Overrun();
        while (Port::Interp::Budget().maxPictures == 1) {
            Frame(false);
        }
    }
    // The two fallbacks lasted 60 and 120 frames, so the next would last 240.
    EXPECT_EQ(Port::Interp::Budget().backoff, 240u);
    // 1800 calm frames halve the backoff once, from 240 to 120.
    for (int i = 0; i < 1800; ++i) {
        Frame(false);
    }
    EXPECT_EQ(Port::Interp::Budget().backoff, 120u);
    // Three more halvings would lead from 120 to 15, but the backoff stops at 60.
    for (int i = 0; i < 3 * 1800; ++i) {
        Frame(false);
    }
    EXPECT_EQ(Port::Interp::Budget().backoff, 60u);
}

TEST_F(InterpBudget, ClockLagDuringAFallbackHoldsItAtLeast30MoreFrames) {
    Frame(false);
    Overrun();
    // Runs the fallback almost to its end, so that a hold of 30 afterwards can only have come from
    // the lag.
    while (Port::Interp::Budget().hold > 5) {
        Frame(false);
    }
    // Just over one refresh of lag is enough to extend the hold; once the lag is gone it counts
    // down again, from 30 to 29.
    mLag = kRefresh + 1;
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().hold, 30u);
    mLag = 0;
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().hold, 29u);
}

TEST_F(InterpBudget, ALatePictureCountsOnlyWithinSixtyRetracesOfTheLastOne) {
    // A frame whose second picture ends after the next game frame was due.
    const auto late = [&] {
        mX += 0.5f;
        mNow += 2;
        GameFrame(mNow, mX);
        // The second picture was due after one refresh, but the clock jumps 3 ms past the second
        // one, when the next game frame was already due. Nothing is waiting, so the picture is
        // drawn late rather than dropped.
        mClock.Advance(2 * kRefresh + 3'000'000);
        Port::PumpInterpolation();
    };
    Frame(false);
    late();
    // The result is read after another frame, since a late picture is noted when the next frame
    // comes.
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().overruns, 0u) << "the first late picture is not counted";
    mNow += 70;
    // The jump makes this gap too long for pictures. It puts the next frame back at two retraces,
    // so late() has a second picture to delay.
    Frame(false);
    late();
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().overruns, 0u) << "more than 60 retraces after the last: the first again";
    // The late frames are at retraces 14, 90 and 94. The second comes 76 after the first and
    // starts afresh; the third comes 4 after the second and counts.
    late();
    Frame(false);
    EXPECT_EQ(Port::Interp::Budget().overruns, 1u) << "within 60 retraces of the last";
}

int64_t sGridPeriod = 0;
// A plain function, as the hook takes a function pointer, so the period comes from a static. The
// reported vblank lies 3 ms before the 1 s mark.
bool GridRefresh(int64_t* period, int64_t* vblank) {
    *period = sGridPeriod;
    *vblank = 1'000'000'000 - 3'000'000;
    return true;
}

TEST_F(InterpDriver, AFasterDisplayGetsMorePicturesOnItsRefreshes) {
    // 120 Hz in nanoseconds: two 60 Hz retraces hold four such refreshes, so x moves in steps of
    // 40 / 4 = 10.
    sGridPeriod = 8'333'333;
    Port::SetDisplayVblankForTesting(&GridRefresh);
    GameFrame(10, 0);
    GameFrame(12, 40);
    ASSERT_EQ(mPictures.size(), 2u);
    EXPECT_FLOAT_EQ(mPictures[1].x, 10.0f) << "four pictures for two retraces at 120 Hz";
    // The grid's refresh after the first picture's, plus 1 ms.
    mClock.Advance(8'333'333 - 3'000'000 + 1'000'000 - 1000);
    Port::PumpInterpolation();
    EXPECT_EQ(mPictures.size(), 2u);
    // The last microsecond brings the total to 6.333333 ms: 5.333333 ms to the next refresh of the
    // grid, plus the 1 ms margin.
    mClock.Advance(1000);
    Port::PumpInterpolation();
    ASSERT_EQ(mPictures.size(), 3u);
    EXPECT_FLOAT_EQ(mPictures[2].x, 20.0f);
}

// The game may start its next list in the arena a picture still replays: it waits until the pictures are done.
TEST_F(InterpDriver, TheGameWaitsForPicturesOfTheArenaItReuses) {
    GameFrame(10, 0);
    GameFrame(13, 30);
    // The list of the second frame, which still has pictures to come.
    void* replayed = List(mFrames);
    ASSERT_GT(Port::Interp::PicturesLeft(), 0);
    std::atomic<bool> started{false};
    std::atomic<size_t> picturesWhenStarted{0};
    // Beginning a frame on that list has to block, so it needs a thread of its own while this one
    // goes on pumping.
    std::thread game([&] {
        Port_InterpBeginFrame(replayed);
        picturesWhenStarted = mPictures.size();
        started = true;
    });
    // Real time, not the fake clock, because a real thread must reach its wait. The limit turns a
    // missing wait into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Port::Interp::ListWanted() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Port::Interp::ListWanted()) << "the game thread did not wait";
    EXPECT_FALSE(started.load());
    // The clock has not moved, so the pictures end because the list is wanted, not because they
    // are due. This also lets the game thread go on, which the join depends on.
    Port::PumpInterpolation();
    game.join();
    EXPECT_TRUE(started.load());
    EXPECT_EQ(Port::Interp::PicturesLeft(), 0);
    EXPECT_EQ(picturesWhenStarted.load(), mPictures.size()) << "no picture drawn after the arena was reused";
}

TEST_F(InterpDriver, PicturesOfTheRetracesAskedForAreSavedByNameAndOthersAreNot) {
    // Of the frames at retraces 9, 11 and 13, just the one at 11 lies in this range.
    const Fakes::ScopedEnv shots{"PORT_INTERP_SHOTS", "10-12"};
    const Fakes::ScopedEnv folder{"PORT_SCREENSHOT_DIR", "/pictures"};
    GameFrame(9, 0);
    GameFrame(11, 60);
    PumpRefreshes(3);
    GameFrame(13, 120);
    PumpRefreshes(3);
    // The name holds the retrace, padded to five digits, then the picture's number and how many
    // the frame has.
    EXPECT_EQ(mSaved, (std::vector<std::string>{"/pictures/interp_00011_1of2.ppm", "/pictures/interp_00011_2of2.ppm"}));
    for (const Picture& p : mPictures) {
        EXPECT_EQ(p.readBack, p.list == reinterpret_cast<uintptr_t>(List(2))) << "only saved pictures are read back";
    }
}

TEST_F(InterpDriver, NoPictureIsSavedWithoutAFolder) {
    // Both frames lie in the range, so the missing folder alone must prevent the saving.
    const Fakes::ScopedEnv shots{"PORT_INTERP_SHOTS", "0-100"};
    GameFrame(9, 0);
    GameFrame(11, 60);
    PumpRefreshes(3);
    EXPECT_TRUE(mSaved.empty());
}

} // namespace
