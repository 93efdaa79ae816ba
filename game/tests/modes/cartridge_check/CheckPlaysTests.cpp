#include "fakes/ScreenFrameFixture.h"

#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/records/session_context.h"
#include "game/runtime/port_fragments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr u16 kPlayA = 0x8000;
constexpr u16 kPlayB = 0x4000;
constexpr size_t kReadFrames = 10;
constexpr size_t kBoredFrames = 200;
constexpr const char* kMessagePanel = " 0,0,50 0,0,200";
// The frame the check draws after its last play, before it hands over.
constexpr size_t kClosingFrames = 1;

// What the menu's place saw: its argument and the frames drawn when it was entered; -1 while never entered.
std::atomic<int> sMenuArg{-1};
std::atomic<size_t> sMenuAtFrame{0};
std::atomic<size_t> sTransitionEndFrame{0};

s32 PlaysMenu(s32 arg, intptr_t) {
    sMenuArg = arg;
    sMenuAtFrame = FrameTesting::Recorder::Instance().Of(FrameTesting::Event::Draw).size();
    return GAME_STATE_TITLE;
}

const PortFragmentEntry kPlaysEntries[] = {
    GameState::OverlayEntry(kOverlayCartridgeCheck, CartridgeCheck_Main, "fragment006"),
    GameState::OverlayEntry(kOverlayMainMenu, PlaysMenu, "fragment014"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kPlaysTables{kPlaysEntries, nullptr, 0, nullptr, 0};

size_t PlaysCount(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// Where `call` first comes in the calls; the end when it never does.
size_t PlaysFirstAt(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

// The cartridge check as the main-menu state enters it, player 1 pressing what the test scripts from what the
// screen has shown so far; the menu's place records how it was entered and ends the state.
class CheckPlays : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTesting::ScreenTest::SetUp();
        Env("PORT_LANGUAGE", "ja");
        Port::Fragments::SetTables(&kPlaysTables);
        sMenuArg = -1;
        sMenuAtFrame = 0;
        sTransitionEndFrame = 0;
        mServices.save.Table().readContinueData = [](SaveContinueSession*, TobikSavePortSnapshot*, BattleCrin*) -> s8 {
            return -1;
        };
        LinkServiceCalls& t = mServices.link.Table();
        t.tobikLoadPort = [](s32 port) {
            sLoadedPort = port;
            return 1;
        };
        t.tobikGetBoxCount = [](s32) { return 1; };
        sLoadedPort = -1;
        gCartridgeCheckData.backText = "BACK";
        gCartridgeCheckData.giftMessages[0][0] = "GIFT84-1";
        gCartridgeCheckData.giftMessages[0][1] = "GIFT84-2";
        gCartridgeCheckData.giftMessages[1][0] = "GIFT85-1";
        gCartridgeCheckData.giftMessages[1][1] = "GIFT85-2";
    }
    void TearDown() override {
        gCartridgeCheckData = {};
        ScreenTesting::ScreenTest::TearDown();
    }

    // One visit of the main-menu state that starts on the check, with the session's transition flags.
    void Visit(u16 transitionFlags, const ScreenTesting::PadScript& script) {
        RunScreens(
            [transitionFlags] {
                gSessionContext.transitionFlags = transitionFlags;
                gSessionSetup.activeTobikPort = -1;
                gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
                Game_RunState();
            },
            script);
    }

    // A player who presses `button` for two frames in four once the screen has shown `call` at least `times` times.
    ScreenTesting::PadScript PressAfter(std::string call, size_t times, u16 button) {
        return [this, call = std::move(call), times, button](size_t frame) -> u16 {
            return PlaysCount(mServices.Calls(), call) >= times && frame % 4 < 2 ? button : 0;
        };
    }

    static inline std::atomic<int> sLoadedPort{-1};
};

// A player who mashes A as the gift's message window opens, then reads each message for a while before pressing A;
// a message other than the ones expected is passed over after a long look.
ScreenTesting::PadScript GiftReader(const Fakes::ScreenServices& services, std::string first, std::string second) {
    auto openedAt = std::make_shared<size_t>(0);
    return [&services, openedAt, first = "print 46,40 " + std::move(first), scrolled = "print 46,76 " + second,
            second = "print 46,40 " + second](size_t frame) -> u16 {
        const std::vector<std::string> calls = services.Calls();
        const bool opened = PlaysCount(calls, std::string("panel 144,50,32,20") + kMessagePanel) != 0;
        if (opened && *openedAt == 0) {
            *openedAt = frame;
        }
        // The first four of the window's eight opening frames.
        const bool early = opened && PlaysCount(calls, std::string("panel 104,42,112,36") + kMessagePanel) == 0;
        const bool read = PlaysCount(calls, first) >= kReadFrames && PlaysCount(calls, scrolled) == 0;
        const bool readSecond = PlaysCount(calls, second) >= kReadFrames;
        const bool bored = opened && frame > *openedAt + kBoredFrames;
        return (early || read || readSecond || bored) && frame % 4 < 2 ? kPlayA : 0;
    };
}

struct GiftCase {
    const char* name;
    u16 flags;
    const char* first;
    const char* second;
    const char* never;
};

class CheckGift : public CheckPlays, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(CheckGift, TalksUntilAIsPressedOnEachMessageAndKeepsThePort) {
    const GiftCase& c = GetParam();
    mServices.link.ports[2] = {.saveState = 0, .game = 1};
    Visit(c.flags, GiftReader(mServices, c.first, c.second));
    const std::vector<std::string> calls = mServices.Calls();

    EXPECT_EQ(sMenuArg, 1) << "the menu follows without asking, as a first visit";
    EXPECT_EQ(gSessionSetup.activeTobikPort, 2);
    EXPECT_EQ(sLoadedPort, 2) << "the kept port's save is loaded for the menu";
    EXPECT_NE(CheckScreen::sCheck.giftObject.node.flags & GEO_FLAG_ENABLED, 0) << "the gift handheld is shown";

    EXPECT_LT(PlaysFirstAt(calls, "music 12"), PlaysFirstAt(calls, "command 81,0,0"));
    const std::string first = std::string("print 46,40 ") + c.first;
    const std::string second = std::string("print 46,40 ") + c.second;
    EXPECT_GE(PlaysCount(calls, first), kReadFrames) << "A while the window opened is not seen";
    EXPECT_GE(PlaysCount(calls, second), kReadFrames);
    EXPECT_EQ(PlaysCount(calls, std::string("print 46,40 ") + c.never), 0u);
    EXPECT_EQ(PlaysCount(calls, "sound 1"), 2u) << "one per message read";

    // The window grows over eight frames, the second message scrolls up under the first, the window shrinks.
    std::vector<std::string> frames;
    for (const std::string& call : calls) {
        if (call.rfind("panel ", 0) == 0 && call.ends_with(kMessagePanel) &&
            call != std::string("panel 30,32,260,52") + kMessagePanel) {
            frames.push_back(call.substr(6, call.size() - 6 - std::string(kMessagePanel).size()));
        }
    }
    std::vector<std::string> expected;
    for (int k = 0; k < 8; k++) {
        expected.push_back(std::to_string(144 - 10 * k) + "," + std::to_string(50 - 2 * k) + "," +
                           std::to_string(32 + 20 * k) + "," + std::to_string(20 + 4 * k));
    }
    for (int k = 0; k < 8; k++) {
        expected.push_back(std::to_string(62 + 10 * k) + "," + std::to_string(34 + 2 * k) + "," +
                           std::to_string(196 - 20 * k) + "," + std::to_string(52 - 4 * k));
    }
    EXPECT_EQ(frames, expected);
    size_t from = 0;
    for (int y = 76; y >= 48; y -= 4) {
        const size_t at = PlaysFirstAt(std::vector<std::string>(calls.begin() + static_cast<long>(from), calls.end()),
                                       "print 46," + std::to_string(y) + " " + c.second);
        ASSERT_LT(from + at, calls.size()) << "scrolled to " << y;
        ASSERT_GT(from + at, 0u);
        EXPECT_EQ(calls[from + at - 1], "print 46," + std::to_string(y - 40) + " " + c.first);
        from += at + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(AfterACup, CheckGift,
                         ::testing::Values(GiftCase{"Species084Handheld", SESSION_TRANSITION_CUP_CLEARED | 0x08,
                                                    "GIFT84-1", "GIFT84-2", "GIFT85-1"},
                                           GiftCase{"Species085Handheld", SESSION_TRANSITION_CUP_CLEARED | 0x10,
                                                    "GIFT85-1", "GIFT85-2", "GIFT84-1"},
                                           GiftCase{"BothFlagsGiveTheFirst", SESSION_TRANSITION_CUP_CLEARED | 0x18,
                                                    "GIFT84-1", "GIFT84-2", "GIFT85-1"}),
                         [](const ::testing::TestParamInfo<GiftCase>& c) { return std::string(c.param.name); });

TEST_F(CheckPlays, AfterACupWithoutAGiftNoMessageShows) {
    mServices.link.ports[1] = {.saveState = 0, .game = 3};
    Visit(SESSION_TRANSITION_CUP_CLEARED, [](size_t) -> u16 { return 0; });
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(sMenuArg, 1);
    EXPECT_EQ(gSessionSetup.activeTobikPort, 1);
    EXPECT_EQ(PlaysCount(calls, "music 12"), 0u);
    EXPECT_EQ(CheckScreen::sCheck.giftObject.node.flags & GEO_FLAG_ENABLED, 0);
    EXPECT_TRUE(
        std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.ends_with(kMessagePanel); }));
    EXPECT_LT(PlaysFirstAt(calls, "sound 11"), calls.size()) << "straight into the insertion";
}

// Backing out with B from the boot's check flies away to the title: nothing is chosen, no save is loaded.
TEST_F(CheckPlays, BackFromTheBootFlowFliesToTheTitleAndKeepsNoPort) {
    mServices.link.ports[0] = {.saveState = 0, .game = 2};
    Visit(0, PressAfter("print 220,208 BACK", 3, kPlayB));
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_TITLE);
    EXPECT_EQ(sMenuArg, -1) << "the menu is never queued";
    EXPECT_EQ(gSessionSetup.activeTobikPort, -1);
    EXPECT_EQ(sLoadedPort, -1);
    const size_t back = PlaysFirstAt(calls, "sound 3");
    ASSERT_LT(back, calls.size());
    EXPECT_LT(PlaysFirstAt(calls, "music 10"), back);
    const std::vector<std::string> exit(calls.begin() + static_cast<long>(back), calls.end());
    EXPECT_LT(PlaysFirstAt(exit, "stopmusic 60"), PlaysFirstAt(exit, "sound 35"));
    EXPECT_LT(PlaysFirstAt(exit, "stopcategory 70,60"), PlaysFirstAt(exit, "sound 35"));
    EXPECT_EQ(PlaysCount(exit, "sound 11"), 0u) << "no cartridge goes in";
}

struct TransitionCase {
    const char* name;
    u8 saveState;
    s32 game;
    size_t extra;
};

class CheckTransition : public CheckPlays, public ::testing::WithParamInterface<TransitionCase> {};

// After the insertion and the zoom the check closes with one frame and the menu follows when the chosen port's save
// is loaded; without one, 20 frames more show the dark monitor first.
TEST_P(CheckTransition, TheMenuComesTwentyFramesLaterWithoutALoadedSave) {
    const TransitionCase& c = GetParam();
    mServices.link.ports[3] = {.saveState = c.saveState, .game = c.game};
    mServices.audio.Table().stopSoundByCategory = [](s32 category, s32 frames) {
        if (category == 70 && frames == 30) {
            sTransitionEndFrame = FrameTesting::Recorder::Instance().Of(FrameTesting::Event::Draw).size();
        }
        return 0;
    };
    Visit(0, PressAfter("print 220,208 BACK", 3, kPlayA));
    ASSERT_EQ(sMenuArg, 1);
    EXPECT_EQ(gSessionSetup.activeTobikPort, c.game != 0 ? 3 : -1);
    EXPECT_EQ(sMenuAtFrame - sTransitionEndFrame, kClosingFrames + c.extra);
}

INSTANTIATE_TEST_SUITE_P(Chosen, CheckTransition,
                         ::testing::Values(TransitionCase{"Loaded", 0, 1, 0}, TransitionCase{"Unreadable", 3, 1, 20},
                                           TransitionCase{"NoCartridge", 1, 0, 20}),
                         [](const ::testing::TestParamInfo<TransitionCase>& c) { return std::string(c.param.name); });

} // namespace
