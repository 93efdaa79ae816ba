#include "RewardParty.h"

#include "fakes/ModelFragments.h"
#include "fakes/RewardData.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_words.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/records/battle_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr size_t kPlayRomBytes = 0x540000;
constexpr const char* kPlayArrow = "char 260,56,8567";
constexpr const char* kPlayChoicePanel = "panel 210,84,80,44 0,0,50 0,0,200";
constexpr const char* kPlayListPanel = "panel 150,32,140,76 0,0,50 0,0,200";
// The creature's model: transform records 0-10 end at frame 10 + n, event tracks 0-10.
constexpr int kPlayTracks = 11;

// A player who presses each step's button for two frames once its call has shown `times` times since the previous
// press, then lets go for two frames.
struct PlayStep {
    std::string call;
    size_t times;
    u16 button;
};

class PlayReader {
public:
    PlayReader(const Fakes::ScreenServices& services, std::vector<PlayStep> steps)
        : mState(std::make_shared<State>(services, std::move(steps))) {}

    ScreenTesting::PadScript Script() const {
        return [state = mState](size_t frame) -> u16 { return state->At(frame); };
    }
    size_t StepsTaken() const {
        std::lock_guard lock(mState->lock);
        return mState->next;
    }

private:
    struct State {
        State(const Fakes::ScreenServices& s, std::vector<PlayStep> st) : services(s), steps(std::move(st)) {}
        u16 At(size_t frame) {
            std::lock_guard guard(lock);
            if (pressing && frame < pressedAt + 2) {
                return steps[next - 1].button;
            }
            if (pressing && frame < pressedAt + 4) {
                return 0;
            }
            pressing = false;
            if (next >= steps.size()) {
                return 0;
            }
            const std::vector<std::string> calls = services.Calls();
            const PlayStep& step = steps[next];
            const auto seen = static_cast<size_t>(
                std::count(calls.begin() + static_cast<long>(std::min(mark, calls.size())), calls.end(), step.call));
            if (seen < step.times) {
                return 0;
            }
            mark = calls.size();
            pressedAt = frame;
            pressing = true;
            next++;
            return step.button;
        }

        const Fakes::ScreenServices& services;
        std::vector<PlayStep> steps;
        std::mutex lock;
        size_t next = 0; // guarded by lock, as the rest
        size_t mark = 0;
        size_t pressedAt = 0;
        bool pressing = false;
    };
    std::shared_ptr<State> mState;
};

size_t PlayCount(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// The call that comes right before each time `call` does.
std::vector<std::string> PlayBefore(const std::vector<std::string>& calls, const std::string& call) {
    std::vector<std::string> before;
    for (size_t i = 1; i < calls.size(); i++) {
        if (calls[i] == call) {
            before.push_back(calls[i - 1]);
        }
    }
    return before;
}

// The drawn frames that hold a command with these two words.
size_t PlayFramesWith(const std::vector<ScreenTesting::Frame>& frames, uintptr_t w0, uintptr_t w1) {
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const ScreenTesting::Frame& f) {
        return std::any_of(f.begin(), f.end(), [&](const Gfx& g) { return g.w0 == w0 && g.w1 == w1; });
    }));
}

// The cursor picture's rectangle, as the texture rectangle command writes its corners.
size_t PlayCursorFrames(const std::vector<ScreenTesting::Frame>& frames, s32 x, s32 y) {
    return PlayFramesWith(frames,
                          GfxWords::kTexRect | GfxWords::Corner(x + SPECIES025_CURSOR_W, y + SPECIES025_CURSOR_H),
                          GfxWords::Corner(x, y));
}

// The reward on the whole frame machinery, as the battle state calls it after a won cup: the cartridge on port 1
// holds the party, the creature's model comes from the made-up ROM's model archive and turns on a stage whose
// layout shows the display objects, and player 1 presses what the test scripts as the screens show.
class Species025RewardPlay : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mRom.assign(kPlayRomBytes, 0);
        std::vector<std::vector<uint8_t>> files(25);
        files[24] =
            ModelFragments::MakeModel({.modelId = 25, .transformTracks = kPlayTracks, .eventTracks = kPlayTracks})
                .bytes;
        Put(MODEL_ARCHIVE_ROM, ModelFragments::MakeArchive(239, files));
        Put(BATTLE_ANIM_ARCHIVE_ROM, ModelFragments::MakeArchive(18, {ModelFragments::MakeResourceFile(0x100, 1, 1)}));
        LoadRom();
        mData = std::make_unique<Fakes::RewardData>();
        const uintptr_t open = 0x05000000;
        const uintptr_t close = 0x06000000;
        mLayout = {0x09000000,
                   open,
                   0x0B00002D,
                   0,
                   320u << 16 | 240u,
                   0,
                   0,
                   400,
                   open,
                   0x0F000001,
                   open,
                   0x0A000000,
                   reinterpret_cast<uintptr_t>(&gModelRenderer.D_800AD1D0),
                   close,
                   close,
                   close,
                   0x01000000};
        gSpecies025RewardSceneData.sceneLayout = reinterpret_cast<uintptr_t>(mLayout.data());
        gMoveData[56].mp = 15;
        mServices.link.ports[1].saveState = 0;
        mSession.teamTobikPort = 1;
        mSession.transitionFlags = SESSION_TRANSITION_BONUS_REWARD;
    }
    void TearDown() override {
        gMoveData[56].mp = 0;
        gSpecies025RewardSceneData = Species025RewardSceneData{};
        mData.reset();
        ScreenTest::TearDown();
    }

    void Play(std::vector<PlayStep> steps) {
        PlayReader reader(mServices, std::move(steps));
        RunScreens([this] { Tarvel_BonusSpecies025Reward(0, reinterpret_cast<intptr_t>(&mSession)); }, reader.Script());
        mStepsTaken = reader.StepsTaken();
    }
    const BattleCrin& Written(size_t i) const { return mServices.link.parties[1][i]; }
    static bool CreatureShown() { return (gSpecies025RewardScene.sceneObjects[0].node.flags & GEO_FLAG_ENABLED) != 0; }

    std::unique_ptr<Fakes::RewardData> mData;
    std::vector<uintptr_t> mLayout;
    SessionContext mSession{};
    size_t mStepsTaken = 0;
};

// Two moves known: the player reads the two lines, flips the choice down and up before saying yes; the first commit
// fails, the cartridge is pulled, another goes in and the same comes back; the creature celebrates and leaves.
TEST_F(Species025RewardPlay, TeachingScrollsTheLinesAsksAndSavesThroughAPulledCartridge) {
    mServices.link.parties[1] = {RewardTesting::Crin(4, {1}), RewardTesting::Crin(25, {84, 33})};
    mServices.link.commitResults = {0, 1};
    mServices.link.pollResults = {0, 1, 3, 2};
    Play({{kPlayArrow, 1, A_BUTTON},
          {"print 46,40 REWARD", 3, A_BUTTON},
          {kPlayChoicePanel, 1, D_JPAD},
          {kPlayChoicePanel, 1, U_JPAD},
          {kPlayChoicePanel, 1, A_BUTTON},
          {kPlayArrow, 1, A_BUTTON}});
    EXPECT_EQ(mStepsTaken, 6u);
    const std::vector<std::string> calls = mServices.Calls();
    const std::vector<ScreenTesting::Frame> frames = DrawnFrames();

    // The fonts and the message box's text pass.
    EXPECT_EQ(mServices.Starting("fontinit"), std::vector<std::string>{"fontinit 6,0"});
    EXPECT_GT(PlayCount(calls, "font 2,0"), 0u);
    EXPECT_EQ(PlayCount(calls, "line 16"), PlayCount(calls, "begin"));
    // The box grows open about (160, 56) over eight frames.
    for (int k = 0; k < 8; k++) {
        const int w = 20 + 30 * k;
        const int h = 16 + 4 * k;
        EXPECT_EQ(PlayCount(calls, "panel " + std::to_string(160 - w / 2) + "," + std::to_string(56 - h / 2) + "," +
                                       std::to_string(w) + "," + std::to_string(h) + " 0,0,50 0,0,200"),
                  1u)
            << "step " << k;
    }

    // The arrow starts bright (phase 16) and waits beside the first line; the next line scrolls in under it, inside
    // the box's text band.
    const std::vector<std::string> arrowColours = PlayBefore(calls, kPlayArrow);
    ASSERT_FALSE(arrowColours.empty());
    EXPECT_EQ(arrowColours.front(), "env 255,255,255,255");
    size_t from = RewardTesting::FirstAt(calls, kPlayArrow);
    for (int y = 36; y >= 8; y -= 4) {
        const size_t old = RewardTesting::FirstAt(calls, "print 46," + std::to_string(y) + " CONGRATS", from);
        ASSERT_LT(old + 1, calls.size()) << "scrolled to " << y;
        EXPECT_EQ(calls[old + 1], "print 46," + std::to_string(y + 32) + " REWARD");
        from = old + 1;
    }
    EXPECT_GE(PlayFramesWith(frames, GfxWords::kScissor | GfxWords::Corner(30, 40), GfxWords::Corner(290, 72)), 8u * 3)
        << "three lines scrolled in, eight frames each";

    // The choice: the cursor picture beside yes, then beside no after down, with the chosen word in yellow.
    EXPECT_GT(PlayCursorFrames(frames, 218, 92), 0u);
    EXPECT_GT(PlayCursorFrames(frames, 218, 108), 0u);
    for (const std::string& colour : PlayBefore(calls, "print 242,108 NO")) {
        EXPECT_TRUE(colour == "env 255,255,0,255" || colour == "env 255,255,255,255") << colour;
    }
    EXPECT_GT(PlayCount(PlayBefore(calls, "print 242,108 NO"), "env 255,255,0,255"), 0u);
    EXPECT_GT(PlayCount(PlayBefore(calls, "print 242,92 YES"), "env 255,255,0,255"), 0u);

    // Saving: the saving line in the 16-pixel font, then each state of the failed write as the cartridge moves.
    const size_t saving = RewardTesting::FirstAt(calls, "print 92,112 SAVING");
    ASSERT_LT(saving, calls.size());
    EXPECT_EQ(calls[saving - 3], "font 4,-1");
    EXPECT_EQ(PlayBefore(calls, "print 76,100 FAILED"), std::vector<std::string>{"font 4,-2"});
    EXPECT_EQ(PlayCount(calls, "print 148,132 POWER"), 4u) << "failed, pulled, and twice another cartridge";
    EXPECT_EQ(PlayBefore(calls, "print 148,132 POWER"), std::vector<std::string>(4, "env 255,255,0,255"));
    EXPECT_EQ(PlayBefore(calls, "print 64,132 HELP1"), std::vector<std::string>(4, "env 255,255,255,255"));
    EXPECT_EQ(PlayBefore(calls, "print 64,92 WRONG1"), std::vector<std::string>(2, "env 255,255,100,255"));
    EXPECT_EQ(PlayCount(calls, "print 64,92 WRONG1"), 2u);
    EXPECT_EQ(PlayCount(calls, "print 64,108 WRONG2"), 2u);
    EXPECT_EQ(PlayCount(calls, "panel 48,84,224,120 0,0,50 0,0,200"), 4u);
    EXPECT_EQ(PlayCount(calls, "print 92,112 SAVING"), 4u) << "two frames before the write, two after the swap";
    EXPECT_EQ(mServices.Starting("commitcart"), (std::vector<std::string>{"commitcart 1", "commitcart 1"}));
    EXPECT_EQ(Written(1).moves[2], 57);
    EXPECT_EQ(Written(1).mp[2], 15);

    // The success ending: the cry before the learned line, the announcer and the music after it; the creature plays
    // its celebration and is gone when it ends.
    EXPECT_LT(RewardTesting::FirstAt(calls, "cry 25,0"), saving);
    const size_t announce = RewardTesting::FirstAt(calls, "announce 0,57,25,0");
    ASSERT_LT(announce + 1, calls.size());
    EXPECT_LT(RewardTesting::FirstAt(calls, kPlayArrow, saving), announce);
    EXPECT_EQ(calls[announce + 1], "music 19");
    EXPECT_LT(announce, RewardTesting::FirstAt(calls, "print 46,68 TAKE CARE"));
    EXPECT_EQ(gSpecies025RewardScene.sceneObjects[0].transformAnim.animationId, 9);
    EXPECT_EQ(gSpecies025RewardScene.sceneObjects[0].eventTrack.trackId, 6);
    EXPECT_FALSE(CreatureShown()) << "gone once its celebration ended";
}

// The player says no, then yes to stopping: the line scrolls in, the creature turns away, plays its leaving and is
// gone; the music fades and nothing is written.
TEST_F(Species025RewardPlay, DecliningTurnsTheCreatureAwayAndWritesNothing) {
    mServices.link.parties[1] = {RewardTesting::Crin(25, {1, 2})};
    Play({{kPlayArrow, 1, A_BUTTON},
          {"print 46,40 REWARD", 3, A_BUTTON},
          {kPlayChoicePanel, 1, B_BUTTON},
          {kPlayChoicePanel, 1, A_BUTTON}});
    EXPECT_EQ(mStepsTaken, 4u);
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(calls[RewardTesting::FirstAt(calls, "print 46,36 STOP?") + 1], "print 46,68 NOT LEARNED");
    EXPECT_EQ(PlayCount(calls, "print 46,40 NOT LEARNED"), 1u + 70 + 30);
    EXPECT_EQ(mServices.Starting("stopmusic"), std::vector<std::string>{"stopmusic 60"});
    EXPECT_TRUE(mServices.Starting("deckwrite").empty());
    EXPECT_TRUE(mServices.Starting("announce").empty());
    EXPECT_EQ(static_cast<u16>(gSpecies025RewardScene.sceneObjects[0].rotation.y), 0xF800);
    EXPECT_EQ(gSpecies025RewardScene.sceneObjects[0].transformAnim.animationId, 5);
    EXPECT_EQ(gSpecies025RewardScene.sceneObjects[0].eventTrack.trackId, 0);
    EXPECT_FALSE(CreatureShown());
    EXPECT_EQ(mServices.link.parties[1][0].moves[2], 0);
}

// Four moves known: A on the kept first move is refused, down and A forget the second; the countdown shows the
// question marks, the forgotten move's line names it, and the creature learns move 57 in its place.
TEST_F(Species025RewardPlay, FourMovesForgetTheChosenOneWhileTheQuestionMarksShow) {
    mServices.link.parties[1] = {RewardTesting::Crin(25, {15, 33, 44, 55})};
    Play({{kPlayArrow, 1, A_BUTTON},
          {"print 46,40 REWARD", 3, A_BUTTON},
          {kPlayChoicePanel, 1, A_BUTTON},
          {"print 46,40 WANTS", 3, A_BUTTON},
          {"print 46,40 FOUR", 3, A_BUTTON},
          {kPlayChoicePanel, 1, A_BUTTON},
          {kPlayListPanel, 1, A_BUTTON},
          {kPlayListPanel, 1, D_JPAD},
          {kPlayListPanel, 1, A_BUTTON},
          {"print 46,40 POOF", 2, A_BUTTON},
          {"print 46,40 MOVE33 FORGOT BY NAME", 3, A_BUTTON},
          {"print 46,40 AND THEN", 2, A_BUTTON},
          {kPlayArrow, 1, A_BUTTON}});
    EXPECT_EQ(mStepsTaken, 13u);
    const std::vector<std::string> calls = mServices.Calls();
    const std::vector<ScreenTesting::Frame> frames = DrawnFrames();
    EXPECT_GT(PlayCount(calls, "panel 30,32,130,48 0,0,50 0,0,200"), 0u) << "the narrow box beside the list";
    EXPECT_GT(PlayCount(calls, "print 46,40 WHICH?"), 0u);
    for (const char* name :
         {"print 182,40 MOVE15", "print 182,56 MOVE33", "print 182,72 MOVE44", "print 182,88 MOVE55"}) {
        EXPECT_GT(PlayCount(calls, name), 0u) << name;
    }
    // The chosen name in yellow, the others in white: first the kept move, then the one forgotten.
    EXPECT_GT(PlayCount(PlayBefore(calls, "print 182,40 MOVE15"), "env 255,255,0,255"), 0u);
    EXPECT_GT(PlayCount(PlayBefore(calls, "print 182,56 MOVE33"), "env 255,255,0,255"), 0u);
    EXPECT_GT(PlayCount(PlayBefore(calls, "print 182,56 MOVE33"), "env 255,255,255,255"), 0u);
    EXPECT_EQ(PlayCount(PlayBefore(calls, "print 182,72 MOVE44"), "env 255,255,0,255"), 0u);
    EXPECT_GT(PlayCursorFrames(frames, 158, 40), 0u);
    EXPECT_GT(PlayCursorFrames(frames, 158, 56), 0u);
    EXPECT_EQ(mServices.Starting("sound 8").size(), 1u) << "the kept move refused once";
    EXPECT_EQ(PlayCount(calls, "print 46,40 COUNTDOWN"), 30u);
    EXPECT_LT(RewardTesting::FirstAt(calls, "movesound 133,25,0"), RewardTesting::FirstAt(calls, "print 46,40 POOF"));
    EXPECT_EQ(Written(0).moves[0], 15);
    EXPECT_EQ(Written(0).moves[1], 57);
    EXPECT_EQ(Written(0).moves[2], 44);
    EXPECT_EQ(Written(0).moves[3], 55);
    EXPECT_EQ(gSpecies025RewardScene.questionMarkTimer, -1);
    EXPECT_EQ(mServices.Starting("music ").back(), "music 19");
}

// The creature's idle event restarts every 60 frames while it plays anything but its celebration (9) or its
// leaving (5), and a new overlay load starts the count again.
TEST_F(Species025RewardPlay, TheIdleEventRestartsEverySixtyFramesExceptWhileCelebratingOrLeaving) {
    std::vector<s16> idle;
    std::vector<s16> celebrating;
    std::vector<s16> leaving;
    RunScreens(
        [&] {
            const BattleCrin crin = RewardTesting::Crin(25, {1});
            const auto track = [&crin](s32 animation, s32 event, std::vector<s16>& ids) {
                Species025Reward::ResetScene();
                Species025Reward_LoadScene(&crin);
                Species025Reward_PlayAnimation(animation);
                Species025Reward_PlayEventTrack(event);
                for (int i = 0; i < 120; i++) {
                    Species025Reward_UpdateSpecies025Animation();
                    ids.push_back(gSpecies025RewardScene.sceneObjects[0].eventTrack.trackId);
                }
            };
            track(0, 3, idle);
            track(9, 6, celebrating);
            track(5, 0, leaving);
        },
        [](size_t) -> u16 { return 0; });
    ASSERT_EQ(idle.size(), 120u);
    EXPECT_EQ(idle[58], 3);
    EXPECT_EQ(idle[59], 10) << "the 60th frame restarts the idle event";
    EXPECT_EQ(idle[119], 10);
    EXPECT_EQ(celebrating, std::vector<s16>(120, 6));
    EXPECT_EQ(leaving, std::vector<s16>(120, 0));
}

} // namespace
