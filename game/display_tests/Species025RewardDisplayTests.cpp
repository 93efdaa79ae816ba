#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/RewardData.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/species025_reward/species025_reward.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace Species025RewardPicture {

constexpr u32 kW = 320;
constexpr u32 kH = 240;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
// The intro (two frames, ten of fade, 120 of camera, eight of the box growing) is over by then, and the first line
// waits for A.
constexpr size_t kFirstPress = 160;
// Each line waits after its press: the second line scrolls in for eight frames, then waits; so does the question.
constexpr size_t kPressEvery = 16;
constexpr u32 kSharedAsset = 0x580000;
constexpr u32 kSharedAssetBytes = 0x4000;

// The reward on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL window
// and read back; player 1's pad follows a script in lockstep with the frames. The stage has no layout in the
// made-up ROM, so the frames show the message box over the cleared stage.
class Species025RewardDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    Species025RewardDisplay() : ScreenPictureTest("quenlow-species025-reward-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        mRom.resize(0x600000, 0); // the model archives' place is read when the scene opens them
        // The shared texture asset in segment 1, which holds the panels' frame: white.
        Put(kSharedAsset, std::vector<uint8_t>(kSharedAssetBytes, 0xFF));
        LoadRom();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        mServices.ui.Table().gradientPanel = kUiServiceGameCalls.gradientPanel;
        mData = std::make_unique<Fakes::RewardData>();
        // The cursor picture drawn as it is, over the panel.
        mSetup = {{GfxWords::kPipeSync, 0},
                  {GfxWords::kCycleType, GfxWords::kCycleOne},
                  {TextureWords::kTexturePersp, 0},
                  {TextureWords::kTextureFilter, TextureWords::kFilterPoint},
                  {GfxWords::kRenderMode, 0x00504240},
                  {TextureWords::kCombineTexel[0], TextureWords::kCombineTexel[1]},
                  {GfxWords::kEndList, 0}};
        mRestore = {
            {GfxWords::kPipeSync, 0}, {TextureWords::kTexturePersp, TextureWords::kPerspOn}, {GfxWords::kEndList, 0}};
        gSpecies025RewardSceneData.sharedAsset[0] = kSharedAsset;
        gSpecies025RewardSceneData.sharedAsset[1] = kSharedAsset + kSharedAssetBytes;
        gSpecies025RewardArt.setup2dDL = reinterpret_cast<uintptr_t>(mSetup.data());
        gSpecies025RewardArt.restoreDL = reinterpret_cast<uintptr_t>(mRestore.data());
        BattleCrin crin{};
        crin.species.id = 25;
        crin.moves[0] = 1;
        mServices.link.parties[1] = {crin};
        mServices.link.ports[1].saveState = 0;
        mSession.teamTobikPort = 1;
        mSession.transitionFlags = SESSION_TRANSITION_BONUS_REWARD;
    }
    void TearDown() override {
        gSpecies025RewardSceneData = Species025RewardSceneData{};
        mData.reset();
        ScreenPictureTest::TearDown();
    }

    std::unique_ptr<Fakes::RewardData> mData;
    std::vector<Gfx> mSetup;
    std::vector<Gfx> mRestore;
    SessionContext mSession{};
};

// The player reads the two lines, answers no with B and yes to stopping. The frame read back is the question's: the
// message box's gradient panel with the choice panel below it and the cursor picture beside yes.
TEST_F(Species025RewardDisplay, TheQuestionShowsItsBoxWithTheCursorBesideYes) {
    const size_t question = kFirstPress + 2 * kPressEvery;
    mWanted = {question};
    RunScreens([this] { Tarvel_BonusSpecies025Reward(0, reinterpret_cast<intptr_t>(&mSession)); },
               [](size_t frame) -> u16 {
                   const std::pair<size_t, u16> presses[] = {{kFirstPress, kA},
                                                             {kFirstPress + kPressEvery, kA},
                                                             {question + 4, kB},
                                                             {question + 4 + kPressEvery, kA}};
                   for (const auto& [at, button] : presses) {
                       if (frame >= at && frame < at + 2) {
                           return button;
                       }
                   }
                   return 0;
               });
    EXPECT_TRUE(mServices.Has("print 46,40 TEACH?"));
    EXPECT_TRUE(mServices.Has("print 46,68 NOT LEARNED")) << "no, then yes to stopping";
    EXPECT_TRUE(mServices.Starting("deckwrite").empty());
    ASSERT_EQ(mPictures.count(question), 1u);
    const GlTest::Picture& picture = mPictures.at(question);
    EXPECT_TRUE(GlTest::Near(picture.At(218 + 12, 92 + 7), 0, 248, 8)) << "the cursor beside yes";
    EXPECT_FALSE(GlTest::Near(picture.At(218 + 12, 108 + 7), 0, 248, 8)) << "and not beside no";
    const GlTest::Rgb5 box = picture.At(150, 60);
    EXPECT_EQ(box.r + box.g, 0) << "the box's gradient: blue alone";
    EXPECT_GT(box.b, 60);
    const GlTest::Rgb5 below = picture.At(150, 160);
    EXPECT_LT(below.r + below.g + below.b, 24) << "the cleared stage below the box";
    EXPECT_TRUE(Fakes::MatchesGolden("Species025RewardQuestion", picture.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace Species025RewardPicture
