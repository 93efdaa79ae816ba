#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/modes/session_setup.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/save/save_data.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace VsScenePicture {

constexpr u32 kW = 320;
constexpr u32 kH = 240;
constexpr u16 kA = 0x8000;
constexpr u16 kRight = 0x0100;
constexpr u16 kStart = 0x1000;
// The board, the win words and the badge take 361 frames; the prompt then waits, so presses from here on answer it.
constexpr size_t kFirstPress = 420;
constexpr u16 kCursorPixel = 0x07C1; // green, opaque (RGBA 5-5-5-1)

// A tournament round's results on the whole frame machinery, each submitted frame drawn by the real interpreter into
// an OpenGL window and read back; player 1's pad follows a script in lockstep with the frames. The set's layouts
// are not in the made-up ROM, so the frames show the prompt over the empty stage.
class VsSceneDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    VsSceneDisplay() : ScreenPictureTest("quenlow-vs-scene-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        mRom.resize(0x600000, 0); // the model archives' place is read when the icon renderer opens them
        LoadRom();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        sSelf = this;
        mServices.ui.Table().gradientPanel = kUiServiceGameCalls.gradientPanel;
        mServices.save.Table().writeContinueData = [](const SaveContinueSession* r, const TobikSavePortSnapshot*,
                                                      BattleCrin*, s32 count) {
            sSelf->mContinue.push_back(std::to_string(r->mode) + "," + std::to_string(r->modeSelection) + "," +
                                       std::to_string(r->round) + "," + std::to_string(count));
        };
        VsSceneData& d = gVsScene.vsSceneData;
        d.promptTop[0] = 200;
        d.promptBottom[2] = 200;
        d.promptQuestion = "GO ON?";
        d.promptOptions[0] = "YES";
        d.promptOptions[1] = "REST";
        d.promptMessages[0] = "SAVED";
        mCursor.assign(24 * 14 * 2, 0);
        for (size_t i = 0; i < mCursor.size(); i += 2) {
            mCursor[i] = static_cast<u8>(kCursorPixel >> 8);
            mCursor[i + 1] = static_cast<u8>(kCursorPixel);
        }
        d.cursorPicture = mCursor.data();

        SessionContext& s = gSessionContext;
        s = SessionContext{};
        s.mode = 2;
        s.ruleCategory = 2;
        s.modeSelection = 1;
        s.roundOrDemoId = 3;
        for (s32 t : {0, 2}) {
            s.trainerSlots[t].rosterInfo = &s.rosterInfo[t];
            s.rosterInfo[t].numberOfVorplinCanBePicked = 2;
        }
        s.battleSides[0].tagTeamSize = 1;
        s.battleSides[0].teamMember[0] = &s.trainerSlots[0];
        s.battleSides[0].won = 1;
        s.battleSides[1].tagTeamSize = 1;
        s.battleSides[1].teamMember[0] = &s.trainerSlots[2];
        s.teamTobikPort = SESSION_NO_PORT;
    }
    void TearDown() override {
        gVsScene.vsSceneData = VsSceneData{};
        ScreenPictureTest::TearDown();
        sSelf = nullptr;
    }

    static inline VsSceneDisplay* sSelf = nullptr;
    std::vector<u8> mCursor;
    std::vector<std::string> mContinue;
};

// After a won cup round the player moves the prompt's cursor to suspending and confirms, then reads the lines: the
// prompt shows its panel with the cursor beside the second choice, the tournament is saved for round 4 and the
// scene asks for the title screen.
TEST_F(VsSceneDisplay, SuspendingAtThePromptShowsTheChoiceAndSavesTheRound) {
    const size_t onSecond = kFirstPress + 3;
    mWanted = {kFirstPress - 2, onSecond};
    RunScreens([] { VsScene_Run(VS_SCENE_TOURNAMENT_RESULTS, reinterpret_cast<intptr_t>(&gSessionContext)); },
               ScreenTesting::Sequence({kRight, kA, kStart}, kFirstPress));
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.transitionFlags, SESSION_TRANSITION_SERIES_OVER | SESSION_TRANSITION_TO_TITLE);
    EXPECT_EQ(mContinue, std::vector<std::string>{"2,1,4,2"});
    EXPECT_TRUE(mServices.Has("commit 21,0"));
    EXPECT_TRUE(mServices.Has("print 75,178 GO ON?"));
    EXPECT_TRUE(mServices.Has("print 52,175 SAVED"));
    EXPECT_TRUE(mServices.Has("command 86,0,0"));
    ASSERT_EQ(mPictures.size(), 2u);
    const GlTest::Picture& first = mPictures.at(kFirstPress - 2);
    const GlTest::Picture& second = mPictures.at(onSecond);
    EXPECT_TRUE(GlTest::Near(first.At(63 + 12, 197 + 7), 0, 248, 8)) << "cursor beside the first choice";
    EXPECT_TRUE(GlTest::Near(second.At(148 + 12, 197 + 7), 0, 248, 8)) << "cursor beside the second choice";
    EXPECT_FALSE(GlTest::Near(second.At(63 + 12, 197 + 7), 0, 248, 8)) << "and gone from the first";
    EXPECT_TRUE(Fakes::MatchesGolden("VsSceneSuspendChoice", second.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace VsScenePicture
