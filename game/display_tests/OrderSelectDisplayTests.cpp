#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/models/model_loader.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/order_select/order_select_art.h"
#include "game/modes/session_setup.h"
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace OrderSelectPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
// The fade-in is over by then.
constexpr size_t kFirstPress = 40;
constexpr u16 kPlayerBorder = 0xF801; // red, opaque (RGBA 5-5-5-1)
constexpr u16 kComBorder = 0x003F;    // blue, opaque

// The order select on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL
// window and read back: player 1 on port 0 orders three creatures against a COM whose scripted pad orders its own.
class OrderSelectDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    OrderSelectDisplay() : ScreenPictureTest("quenlow-order-select-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        mRom.resize(0x600000, 0); // the model archives' place is read when the icon renderer opens them
        LoadRom();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        mServices.ui.Table().borderedPanel = kUiServiceGameCalls.borderedPanel;
        sPortBorderColors[0] = kPlayerBorder;
        sPortBorderColors[1] = kComBorder;
        // The script waits out the fade-in first, as a press during it is not read.
        const OrderComScriptStep script[] = {{30, 0},          {30, B_BUTTON}, {30, L_CBUTTONS},
                                             {30, U_CBUTTONS}, {30, A_BUTTON}, {0, 0}};
        std::copy(std::begin(script), std::end(script), sPortComOrderScripts);
        sComScriptStarts[3] = sPortComOrderScripts;

        SessionContext& s = gSessionContext;
        s = SessionContext{};
        s.ruleCategory = 0;
        for (s32 t = 0; t < 2; t++) {
            TeamRoster& roster = s.trainerSlots[t];
            roster.isHuman = t == 0 ? 1 : 3;
            roster.controllerPort = static_cast<u8>(t);
            roster.rosterInfo = &s.rosterInfo[t];
            s.rosterInfo[t].numberOfVorplinCanBePicked = 3;
            for (s32 k = 0; k < 3; k++) {
                BattleCrin& c = s.rosterInfo[t].battleCrin[k];
                c.species.id = 1;
                c.exp = Vorplin_ExpForLevel(1, 30 + k);
                c.nickname[0] = static_cast<u8>('A' + 8 * t + k);
            }
            s.battleSides[t].tagTeamSize = 1;
            s.battleSides[t].teamMember[0] = &roster;
        }
    }
    void TearDown() override {
        std::fill(std::begin(sPortComOrderScripts), std::end(sPortComOrderScripts), OrderComScriptStep{});
        std::fill(std::begin(sComScriptStarts), std::end(sComScriptStarts), nullptr);
        sPortBorderColors[0] = sPortBorderColors[1] = 0;
        ScreenPictureTest::TearDown();
    }
};

// Player 1 picks the third, first and second creature and confirms while the COM orders its own by script: the
// panels are framed in their ports' colours with the confirm popup beside the player's grid, and the session's
// roster takes the player's order.
TEST_F(OrderSelectDisplay, PlayerOrdersThreeCreaturesAndConfirms) {
    // Cells 2, 0, 1 (C-up, B, C-left), then A on the prompt's yes.
    const std::vector<u16> presses = {U_CBUTTONS, B_BUTTON, L_CBUTTONS, A_BUTTON};
    const size_t prompt = kFirstPress + 4 * 3 + 2; // after the third pick, before the confirming press
    mWanted = {prompt};
    RunScreens(
        [] {
            VorpIcon_StartThread();
            BattleMenu_RunOrderSelectScreen(0, reinterpret_cast<intptr_t>(&gSessionContext));
        },
        ScreenTesting::Sequence(presses, kFirstPress));
    const TeamRoster& player = gSessionContext.trainerSlots[0];
    ASSERT_EQ(player.numberOfVorplinBrought, 3);
    EXPECT_EQ(player.vorplinPicked[0].nickname[0], 'C');
    EXPECT_EQ(player.vorplinPicked[1].nickname[0], 'A');
    EXPECT_EQ(player.vorplinPicked[2].nickname[0], 'B');
    EXPECT_EQ(gSessionContext.trainerSlots[1].numberOfVorplinBrought, 3);
    ASSERT_EQ(mPictures.count(prompt), 1u);
    const GlTest::Picture& picture = mPictures.at(prompt);
    EXPECT_TRUE(GlTest::Near(picture.At(200 + 175, 129 + 40), 248, 0, 8)) << "the confirm popup in port 0's colour";
    EXPECT_TRUE(GlTest::Near(picture.At(300, 345), 0, 8, 248)) << "the COM's grid in port 1's colour";
    EXPECT_TRUE(Fakes::MatchesGolden("OrderSelectConfirm", picture.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace OrderSelectPicture
