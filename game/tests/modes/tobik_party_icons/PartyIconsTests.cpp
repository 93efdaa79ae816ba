#include "fakes/ScreenFrameFixture.h"

#include "game/modes/state_overlays.h"

#include <cstdint>
#include <vector>

namespace {

class PartyIcons : public ScreenTesting::ScreenTest {
protected:
    s32 Prepare(s32 port, TobikPlayerLaunchParams* params) {
        s32 count = -1;
        RunScreens([&] { count = TobikPlayer_PreparePartyIcons(port, reinterpret_cast<intptr_t>(params)); },
                   [](size_t) -> u16 { return 0; });
        return count;
    }
};

TEST_F(PartyIcons, ACartridgeWithoutMainDataGivesNoPartyAndSixClearedIcons) {
    mServices.ports[1].saveState = 3; // unreadable
    mServices.parties[1] = std::vector<BattleCrin>(3);
    mServices.frameTier = 2;
    std::vector<u16> icons(TOBIK_ICON_COUNT * TOBIK_ICON_PIXELS, 0xBEEF);
    TobikPlayerLaunchParams params{};
    params.partyIcons = icons.data();
    params.partyCount = 9;
    EXPECT_EQ(Prepare(1, &params), 0);
    EXPECT_EQ(params.partyCount, 0);
    EXPECT_EQ(params.framesUnlocked, 2);
    EXPECT_EQ(params.buttonConfig, 0);
    EXPECT_EQ(icons, std::vector<u16>(icons.size(), 0));
    EXPECT_EQ(mServices.deckOpens, 0);
    EXPECT_GE(DrawnFrames().size(), 8u) << "the stage runs eight frames";
}

} // namespace
