/*
 * Drives stages through the real frame loop and checks what reaches the display: the lists drawn,
 * the buffers swapped, the fade mode of each frame and the pace in retraces. Screens are built and
 * run on the game-state thread inside RunGame, which needs the arenas first, then an allocated
 * stage, then its activation. What a test wants to compare is copied into locals there and checked
 * after RunGame returns, next to the draws and swaps recorded by the fixture. Callbacks share two
 * static vectors, one for the answers to give and one for the fade modes seen.
 */
#include "fakes/GameFrameFixture.h"

#include <vector>

using namespace FrameTesting;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

constexpr u32 kFrameArenaUnits = 0x800; // 16 KiB arenas

// Screens on the whole frame machinery: frames built on the game-state thread, shown by the display worker.
class StageFrames : public FrameTest {
protected:
    // Sets up arenas and an active stage on the game-state thread, then runs body there.
    void RunScreen(s8 targets, const std::function<void(StageContext*)>& body) {
        // A failed ASSERT_NE leaves just this lambda: body is skipped, but the test goes on after
        // RunScreen. Results therefore start at values such as -1 that no case expects.
        RunGame([&] {
            Gfx_InitDisplayListBuffers(kFrameArenaUnits, MAIN_POOL_SIDE_LEFT);
            StageContext* s = StageContext_Allocate(0, 1, targets, 0, 2, 1);
            ASSERT_NE(s, nullptr);
            StageContext_Activate(s);
            body(s);
        });
    }

    // The callbacks below see the fade mode of each frame and answer from a script.
    static inline std::vector<u8> sModes;
    // One answer per call; once they run out the last one repeats, so {0} means never answering.
    // It must not be empty when Scripted is called.
    static inline std::vector<s32> sAnswers;

    // The number of modes seen so far is the index of the current call, so it is read before the
    // new mode is added.
    static s32 Scripted(u8 fadeMode) {
        const size_t call = sModes.size();
        sModes.push_back(fadeMode);
        return call < sAnswers.size() ? sAnswers[call] : sAnswers.back();
    }

    // The vectors are static and outlive a test, so they are emptied before each one.
    void SetUp() override {
        FrameTest::SetUp();
        sModes.clear();
        sAnswers.clear();
    }
};

// Activation alone causes one swap and no draw; the one frame run afterwards adds the second swap
// and the single draw.
TEST_F(StageFrames, ActivationShowsABlankFrameAndStartsTheFirstListInTheFirstArena) {
    Gfx* firstList = nullptr;
    Gfx* arena = nullptr;
    u16 line = 0;
    RunGame([&] {
        Gfx_InitDisplayListBuffers(kFrameArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* s = StageContext_Allocate(0, 1, 2, 0, 2, 1);
        s->clearColor = 0x07C1;
        StageContext_Activate(s);
        // Read before any frame is run, so the colour can only have been set by the activation.
        line = Display_GetFramebufferClearColor();
        // Noted before the frame is run, to compare with the list that frame really used.
        arena = gGfxBuffer.D_800AA158.buffers[0];
        StageLoader_RunFrames(1);
        firstList = gStageLoader.D_800AA170.dlist;
    });
    EXPECT_EQ(firstList, arena);
    EXPECT_EQ(line, 0x07C1) << "the blank screen takes the stage's colour";
    EXPECT_EQ(Swaps().size(), 2u) << "the blank request, then the first frame's request";
    const std::vector<Event> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, arena);
}

struct FrameTargetCase {
    const char* name;
    s8 targets;
    // The expected render target of each frame; its length is also the number of frames run.
    std::vector<u8> indexes;
};

class StageTargets : public StageFrames, public ::testing::WithParamInterface<FrameTargetCase> {};

// The loader's current frame changes with every run, so its index, buffer and list are copied
// after each single frame. The arenas alternate whatever the number of targets: with three targets
// the indexes go 0, 1, 2, 0 while the lists still differ from one frame to the next.
TEST_P(StageTargets, FramesRenderIntoTheTargetsInTurn) {
    const FrameTargetCase& c = GetParam();
    std::vector<u8> indexes;
    std::vector<bool> imagesMatch;
    std::vector<const void*> lists;
    RunScreen(c.targets, [&](StageContext* s) {
        for (size_t i = 0; i < c.indexes.size(); i++) {
            StageLoader_RunFrames(1);
            indexes.push_back(gStageLoader.D_800AA170.renderTargetIndex);
            imagesMatch.push_back(gStageLoader.D_800AA170.framebuffer ==
                                  s->renderTargets[gStageLoader.D_800AA170.renderTargetIndex]);
            lists.push_back(gStageLoader.D_800AA170.dlist);
        }
    });
    EXPECT_EQ(indexes, c.indexes);
    EXPECT_THAT(imagesMatch, Each(true));
    for (size_t i = 1; i < lists.size(); i++) {
        EXPECT_NE(lists[i], lists[i - 1]) << "frames alternate arenas";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StageTargets,
                         ::testing::Values(FrameTargetCase{"One", 1, {0, 0, 0, 0}},
                                           FrameTargetCase{"Two", 2, {0, 1, 0, 1}},
                                           FrameTargetCase{"Three", 3, {0, 1, 2, 0}}),
                         OsTesting::CaseName<FrameTargetCase>);

struct UntilCase {
    const char* name;
    // The most frames to run; 0 means no limit, so the callback alone ends the run.
    u32 frames;
    std::vector<s32> answers;
    s32 result;
    size_t calls;
};

class StageUntil : public StageFrames, public ::testing::WithParamInterface<UntilCase> {};

TEST_P(StageUntil, RunsFramesUntilTheCallbackAnswersOrTheLimit) {
    const UntilCase& c = GetParam();
    sAnswers = c.answers;
    s32 result = -1;
    size_t drawsBefore = 0;
    RunScreen(2, [&](StageContext*) {
        // Counted after the activation, so the difference holds just the frames of the run itself.
        drawsBefore = Draws().size();
        result = BgStage_RunUntilCondition(c.frames, Scripted);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sModes.size(), c.calls);
    EXPECT_EQ(Draws().size() - drawsBefore, c.calls) << "one frame submitted per call";
}

// An answer ends the run at once: {0, 0, 7} with a limit of 5 stops after 3 calls. Reaching the
// limit unanswered gives 0, but an answer in the last allowed frame still counts, as 9 in frame 3
// of 3 shows.
INSTANTIATE_TEST_SUITE_P(Cases, StageUntil,
                         ::testing::Values(UntilCase{"NeverAnswersWithinFive", 5, {0}, 0, 5},
                                           UntilCase{"AnswersOnTheThirdCall", 5, {0, 0, 7}, 7, 3},
                                           UntilCase{"NoLimit", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 4, 12},
                                           UntilCase{"AnswerOnTheLastAllowedFrame", 3, {0, 0, 9}, 9, 3}),
                         OsTesting::CaseName<UntilCase>);

TEST_F(StageFrames, WaitingFadesInThenOutAndAnswersOnceTheScreenIsCoveredAgain) {
    // Answers 2 from the tenth call on.
    sAnswers = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    s32 result = -1;
    RunScreen(2, [&](StageContext*) { result = BgStage_WaitForCondition(Scripted, 8, 8); });
    EXPECT_EQ(result, 2);
    // Frames 1-8 fade in; the fade out starts in frame 10, after its callback, and covers frames 10 to 17.
    std::vector<u8> expected(8, STAGE_FADE_IN);
    // Calls 9 and 10 see a clear screen, since the fade out starts after the tenth callback. Calls
    // 11 to 17 see it running and call 18 finds the screen covered, which ends the wait: 8 + 2 + 7
    // + 1 = 18 calls.
    expected.insert(expected.end(), 2, STAGE_FADE_CLEAR);
    expected.insert(expected.end(), 7, STAGE_FADE_OUT);
    expected.push_back(STAGE_FADE_OPAQUE);
    EXPECT_THAT(sModes, ElementsAreArray(expected));
}

// The answer 5 comes in call 2, inside the four-frame fade in, and repeats from then on. It does
// not end the wait by itself; the wait goes on until the stage is covered, which the callback
// forces here.
TEST_F(StageFrames, AnAnswerDuringTheFadeInStartsNoFadeOut) {
    sAnswers = {0, 5};
    s32 result = -1;
    RunScreen(2, [&](StageContext*) {
        // Something else covers the stage in the twelfth frame.
        result = BgStage_WaitForCondition(
            [](u8 mode) {
                // Has to come before the size check, as it adds this call's mode; the size is then
                // 12 during the twelfth call.
                const s32 answer = Scripted(mode);
                if (sModes.size() == 12) {
                    StageContext_GetCurrent()->fadeMode = STAGE_FADE_OPAQUE;
                }
                return answer;
            },
            4, 4);
    });
    EXPECT_EQ(result, 5);
    // The cover set in call 12 is first seen by call 13, which is the last.
    ASSERT_EQ(sModes.size(), 13u);
    EXPECT_THAT(std::vector<u8>(sModes.begin(), sModes.begin() + 4), Each(STAGE_FADE_IN));
    EXPECT_THAT(std::vector<u8>(sModes.begin() + 4, sModes.begin() + 12), Each(STAGE_FADE_CLEAR))
        << "no fade out follows an answer given while fading in";
    EXPECT_EQ(sModes.back(), STAGE_FADE_OPAQUE);
}

// Three frames are run first, so the counts taken afterwards isolate the deactivation: one more
// draw and three more swaps, the last of them to the blank line.
TEST_F(StageFrames, DeactivationShowsAClearedFrameThenTheBlankLineAndLeavesNoStage) {
    size_t drawsBefore = 0;
    size_t swapsBefore = 0;
    const Gfx* lastList = nullptr;
    RunScreen(2, [&](StageContext*) {
        StageLoader_RunFrames(3);
        drawsBefore = Draws().size();
        swapsBefore = Swaps().size();
        StageContext_Deactivate();
        // Read after the deactivation, so it is the list of the final frame and must match the
        // last draw.
        lastList = gStageLoader.D_800AA170.dlist;
        EXPECT_EQ(StageContext_GetCurrent(), nullptr);
    });
    const std::vector<Event> draws = Draws();
    ASSERT_EQ(draws.size(), drawsBefore + 1) << "one last frame";
    EXPECT_EQ(draws.back().what, lastList);
    const std::vector<Event> swaps = Swaps();
    ASSERT_EQ(swaps.size(), swapsBefore + 3);
    EXPECT_EQ(swaps.back().what, gDisplayWorker.D_800870D0.blankLineImage->img_p);
    // The swap just before the last must show another buffer, so the blank line is not put up
    // before the cleared frame has been seen.
    EXPECT_NE(swaps[swaps.size() - 2].what, gDisplayWorker.D_800870D0.blankLineImage->img_p)
        << "the cleared frame is shown once";
}

TEST_F(StageFrames, EachFrameWaitsForTheWorkerAndTheGameIsPacedByTheRetraces) {
    std::vector<uint64_t> ticks;
    RunScreen(2, [&](StageContext*) {
        for (int i = 0; i < 10; i++) {
            StageLoader_RunFrames(1);
            ticks.push_back(Port_ViTick());
        }
        // After this wait the display must report itself ready again, with no frame still pending.
        StageLoader_WaitForRetrace();
        EXPECT_EQ(Display_IsFrameReady(), 1);
    });
    // Starts at 2, which leaves the gap between the first two frames unchecked; from there on each
    // frame must take exactly two retraces.
    for (size_t i = 2; i < ticks.size(); i++) {
        EXPECT_EQ(ticks[i] - ticks[i - 1], 2u) << "frame " << i;
    }
}

} // namespace
