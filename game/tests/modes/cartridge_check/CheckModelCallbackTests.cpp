/*
 * Calls the scene callbacks of the check's models directly and looks at what they leave in the
 * node: a visibility flag, light angles, a chosen child or a small display list. Their input comes
 * from globals, namely the check's cursor and scroll counts, the current camera and object, and
 * the addresses of the handhelds' screen lists. Several tests also send the installed event to
 * show that only a render changes the node.
 */
#include "fakes/SceneGraphFixture.h"

#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SceneTesting;

namespace {

class CheckModelCallbacks : public SceneTest {
protected:
    void TearDown() override {
        // These globals are pointed at locals of the test bodies, so they must be cleared before
        // anything else could follow them.
        gGeoRender.D_80060488 = nullptr;
        gGeoRender.D_8006049C = nullptr;
        gSpecies084ScreenDL = 0;
        gSpecies085ScreenDL = 0;
        SceneTest::TearDown();
    }
    // The four commands a glare render puts in its node's list.
    static std::vector<Words> GlareList(const GeoDisplayListNode& node) {
        std::vector<Words> words;
        for (int i = 0; i < 4; i++) {
            words.emplace_back(node.displayList[i].w0, node.displayList[i].w1);
        }
        return words;
    }
};

TEST_F(CheckModelCallbacks, BallShowsOnlyWhileAPortIsSelected) {
    GraphNode ball{};
    ball.flags = GEO_FLAG_ENABLED;
    CheckScreen::sCheck.cartridgeCheckCursor = -1;
    CartridgeCheck_VorpBallVisibilityCallback(GEO_CALLBACK_RENDER, &ball);
    EXPECT_EQ(ball.flags & GEO_FLAG_ENABLED, 0);
    CheckScreen::sCheck.cartridgeCheckCursor = 2;
    // The cursor is already valid here, so a callback that ignored the event type would switch the
    // ball back on.
    CartridgeCheck_VorpBallVisibilityCallback(GEO_CALLBACK_INSTALLED, &ball);
    EXPECT_EQ(ball.flags & GEO_FLAG_ENABLED, 0) << "event 0 changes nothing";
    CartridgeCheck_VorpBallVisibilityCallback(GEO_CALLBACK_RENDER, &ball);
    EXPECT_EQ(ball.flags & GEO_FLAG_ENABLED, GEO_FLAG_ENABLED);
}

TEST_F(CheckModelCallbacks, LightFollowsTheCameraAnEighthOfATurnAway) {
    CameraNode camera{};
    gGeoRender.D_80060488 = &camera;
    // A full turn is 0x10000, so an eighth is 0x2000, added to both angles. An eye along +x has a
    // yaw of 0x4000, giving 0x6000; one up along +z has a pitch of 0x2000, giving 0x4000.
    struct Case {
        Vec3f eye;
        s16 rotationX, rotationY;
    };
    // From the target to the eye: straight along +z, straight along +x, and up along +z.
    const Case cases[] = {
        {{0, 0, 100}, 0x2000, 0x2000}, {{100, 0, 0}, 0x2000, 0x6000}, {{0, 100, 100}, 0x4000, 0x2000}};
    for (const Case& c : cases) {
        camera.view.eyePosition = c.eye;
        GeoLightNode light{};
        CartridgeCheck_LightAngleCallback(GEO_CALLBACK_RENDER, &light.node);
        EXPECT_EQ(light.rotationX, c.rotationX);
        EXPECT_EQ(light.rotationY, c.rotationY);
        GeoLightNode untouched{};
        CartridgeCheck_LightAngleCallback(GEO_CALLBACK_INSTALLED, &untouched.node);
        EXPECT_EQ(untouched.rotationY, 0);
    }
}

TEST_F(CheckModelCallbacks, MonitorShowsThePictureOfTheObjectsArgument) {
    DisplayObject terminal{};
    gGeoRender.D_8006049C = &terminal;
    GeoSwitchCaseNode monitor{};
    // Only the low 16 bits of the argument count, so 0x10001 selects child 1. Starting with 1
    // shows a change from the zeroed node, and 0 shows the way back.
    for (const uintptr_t arg : {uintptr_t{1}, uintptr_t{0}, uintptr_t{0x10001}}) {
        terminal.node.callbackArg = reinterpret_cast<void*>(arg);
        CartridgeCheckModels_GeoSwitchTerminal(GEO_CALLBACK_RENDER, &monitor.node);
        EXPECT_EQ(monitor.selectedChild, static_cast<s16>(arg & 0xFFFF));
    }
}

TEST_F(CheckModelCallbacks, GlareLayersDriftOppositeWaysAQuarterTexelARender) {
    Gfx screen[1] = {{0xDF000000, 0}};
    gSpecies085ScreenDL = reinterpret_cast<uintptr_t>(screen);
    CheckScreen::sCheck.glareScroll085[0] = CheckScreen::sCheck.glareScroll085[1] = 0;
    GeoDisplayListNode node{};
    Species085Tobik_ScrollScreenGlare(GEO_CALLBACK_RENDER, &node.node);
    const std::vector<Words> first = GlareList(node);
    // A set-tile-size command: the left edge holds the count itself and the right edge four times
    // the count plus 124. Count 1 gives 0x080, and count 127 on tile 1 gives 0x278.
    EXPECT_EQ(first[1], (Words{0xF2001000, 0x0008007C})) << "A = 1";
    EXPECT_EQ(first[2], (Words{0xF207F000, 0x0127807C})) << "B = 127, tile 1";
    // A branch rather than a call, so the end command of the screen list also ends the node's
    // list.
    EXPECT_EQ(first[3], (Words{0xDE010000, reinterpret_cast<uintptr_t>(screen)}));
    // A second render of the same frame advances again; 128 renders bring both back.
    Species085Tobik_ScrollScreenGlare(GEO_CALLBACK_RENDER, &node.node);
    EXPECT_EQ(GlareList(node)[1], (Words{0xF2002000, 0x0008407C})) << "A = 2";
    // Two renders are done and 127 follow. The 129th is 128 after the first, and both counts wrap
    // at 128.
    for (int i = 2; i < 129; i++) {
        Species085Tobik_ScrollScreenGlare(GEO_CALLBACK_RENDER, &node.node);
    }
    EXPECT_EQ(GlareList(node), first);
}

TEST_F(CheckModelCallbacks, GlareWithoutTheScreenListEndsAfterTheTileSizes) {
    CheckScreen::sCheck.glareScroll084[0] = CheckScreen::sCheck.glareScroll084[1] = 0;
    GeoDisplayListNode node{};
    Species084Tobik_ScrollScreenGlare(GEO_CALLBACK_INSTALLED, &node.node);
    EXPECT_EQ(node.displayList, nullptr) << "only the render event acts";
    Species084Tobik_ScrollScreenGlare(GEO_CALLBACK_RENDER, &node.node);
    ASSERT_NE(node.displayList, nullptr);
    EXPECT_EQ(GlareList(node)[3], (Words{0xDF000000, 0}));
    // The 085 count is not set in this test, so the check also relies on the state starting at
    // zero.
    EXPECT_EQ(CheckScreen::sCheck.glareScroll085[0], 0) << "each handheld keeps its own glare";
}

} // namespace
