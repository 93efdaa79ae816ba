/*
 * Runs the language screen on a game-state thread while the test thread plays the main loop, then
 * checks the recorded drawing calls, the sounds and the language chosen. Pad input is a function
 * of the number of frames submitted, not of time, so a press lands on the same frames however fast
 * the machine is. The fixture installs a console variable store backed by a temporary folder, and
 * a test that needs a saved or forced language must set it before RunScreen.
 */
#include "fakes/GameFrameFixture.h"
#include "fakes/RecordingTextScreen.h"

#include "game/input/controller.h"
#include "game/modes/language_select/language_select.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/cvar_keys.h"
#include "port/os/os_pads.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"

#include <algorithm>
#include <array>
#include <functional>

using namespace FrameTesting;

namespace {

constexpr u16 kA = 0x8000;
constexpr u16 kStart = 0x1000;
constexpr u16 kCLeft = 0x0002;

// Pad 1 as a function of the frames the game has submitted so far.
struct PadState {
    u16 buttons = 0;
    // Negative values move the cursor down the list, positive ones up. In these tests 60 and 80
    // count as a tilt, while 40 does not.
    s8 stickY = 0;
};
using PadScript = std::function<PadState(size_t frame)>;

// The language screen on the whole frame machinery, with pad 1 scripted frame by frame.
class LanguageScreen : public FrameTest {
protected:
    // PORT_LANGUAGE is cleared so that a value in the developer's environment cannot force a
    // language, and LUMO_HOME points at the test's own folder. The variable store has to be in the
    // bridge before the screen runs, since the choice is read and stored through it.
    void SetUp() override {
        FrameTest::SetUp();
        Env("LUMO_HOME", mFolder.Path().string());
        Env("PORT_LANGUAGE", std::nullopt);
        // The screen loads its marker textures from the ROM's UI block.
        mRom.resize(0x2E3000, 0);
        LoadRom();
        Port::Text::Reset();
        mConfig = std::make_shared<Lumo::Config>(mFolder.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
    }
    void TearDown() override {
        // Takes this test's store out of the bridge so that the next test does not find it there.
        CVarSetConsoleVariable(nullptr);
        Port::Text::Reset();
        FrameTest::TearDown();
    }

    // Runs the screen on the game-state thread until it returns; the test thread is the main loop.
    void RunScreen(const PadScript& script) {
        std::atomic<bool> done{false};
        Start(6, 20, [&] {
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            // The controller event queue is created before Cont_InitControllers runs.
            port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
            gControllers.D_800AAFF8 = 1;
            gControllers.D_800AAFFA = 0;
            Cont_InitControllers();
            Port_RunLanguageSelect();
            // Read here: stopping the game takes the text modules back to their start.
            mLanguage = Port_Text_GetLanguage();
            mSavedLanguage = Port_Text_SavedLanguage();
            // Set last: the main loop leaves on this flag, and the atomic store guarantees that
            // both language values written before it are visible to the test thread.
            done = true;
        });
        while (!done.load()) {
            // Each pass runs pending tasks, takes a finished swap and publishes the pad state for
            // the frame count reached so far. The loop ends only when the screen returns, so a
            // script has to lead to a choice.
            Port::PumpZspTasks();
            Recorder::Instance().TakeSwap();
            const PadState state = script(Draws().size());
            std::array<OSContPad, MAXCONTROLLERS> pads{};
            pads[0].button = state.buttons;
            pads[0].stick_y = state.stickY;
            Port::PublishPads(pads.data());
            Port::WaitForZspTasks(1);
        }
        StopGame();
    }

    // The last frame's list: names with their colours, the marker and the note.
    std::vector<std::string> LastFrame() const {
        std::vector<std::string> frame;
        // Each frame's list begins with its panel call. Sounds land in the same log between
        // drawing calls, so they are filtered out here and gathered by Sounds instead.
        for (const std::string& call : mScreen.Since("panel ")) {
            if (call.rfind("sound", 0) != 0) {
                frame.push_back(call);
            }
        }
        return frame;
    }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> sounds;
        for (const std::string& call : mScreen.Calls()) {
            if (call.rfind("sound", 0) == 0) {
                sounds.push_back(call);
            }
        }
        return sounds;
    }

    // Presses: each held for frames [from, to).
    static PadScript Presses(std::vector<std::tuple<size_t, size_t, PadState>> presses) {
        // The upper bound is exclusive, so {4, 8} holds for frames 4 to 7. The first matching
        // range wins, and outside all ranges the pad is at rest. The list is captured by copy
        // because the script outlives this call.
        return [presses](size_t frame) {
            for (const auto& [from, to, state] : presses) {
                if (frame >= from && frame < to) {
                    return state;
                }
            }
            return PadState{};
        };
    }

    Fakes::RecordingTextScreen mScreen;
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
    // Both stay -1 until RunScreen fills them in from the game thread.
    s32 mLanguage = -1;
    s32 mSavedLanguage = -1;
};

TEST_F(LanguageScreen, FirstRunListsTheGamesOwnTextAndStartKeepsIt) {
    RunScreen(Presses({{4, 8, {kStart, 0}}}));
    // Without C-left the panel holds a single name, and the note at the bottom offers the longer
    // list.
    EXPECT_EQ(LastFrame(), (std::vector<std::string>{
                               "panel 144,179,352,122,48,72,160,16,24,80", "marker 184,207", "begin", "font 16,0",
                               "color 255,255,0,255", "print 300,203 にほんご", "font 8,0", "color 176,200,255,255",
                               "print 180,251 Press C◀ for AI translations", "color 255,255,255,255", "end"}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound 2"}));
    EXPECT_EQ(mScreen.Calls().front(), "fontInit 24,0");
    EXPECT_EQ(mLanguage, PORT_LANG_ORIGINAL);
    // The default of -1 tells a stored 0 from a variable that was never set.
    EXPECT_EQ(CVarGet(Port::kCVarLanguage, -1), 0) << "the choice is stored";
}

TEST_F(LanguageScreen, CLeftListsAllNineAndTheStickMovesOneItemPerTilt) {
    RunScreen(Presses({{3, 6, {kCLeft, 0}},
                       {8, 14, {0, -60}}, // held down for six frames: one move
                       {16, 18, {0, -60}},
                       {20, 22, {0, 80}}, // up
                       {22, 24, {0, 40}}, // inside the dead zone: no move either way
                       {26, 28, {0, -40}},
                       {30, 40, {kA, 0}}}));
    // C-left and A each give sound 2, and each cursor move gives sound 1. The cursor goes 0, 1, 2
    // and back to 1; the tilts of 40 and -40 add no sound.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound 2", "sound 1", "sound 1", "sound 1", "sound 2"}));
    const auto calls = mScreen.Calls();
    const auto firstMove = std::find(calls.begin(), calls.end(), "sound 1") - calls.begin();
    const auto firstNote = std::find(calls.begin(), calls.end(), "print 250,387 AI translation") - calls.begin();
    EXPECT_LT(firstMove, firstNote) << "no note while the cursor stays on the game's own text";
    EXPECT_EQ(mLanguage, PORT_LANG_JA);
    EXPECT_EQ(mSavedLanguage, PORT_LANG_JA);
    const auto frame = LastFrame();
    // Names are 34 apart, the first at 67 and the second at 101, and the marker sits 4 below its
    // name, so 105 is the second row. That row is yellow and the first is white.
    EXPECT_EQ(frame[0], "panel 144,43,352,394,48,72,160,16,24,80");
    EXPECT_EQ(frame[1], "marker 184,105");
    EXPECT_EQ(frame[4], "color 255,255,255,255");
    EXPECT_EQ(frame[5], "print 300,67 にほんご");
    EXPECT_EQ(frame[6], "color 255,255,0,255");
    EXPECT_EQ(frame[7], "print 305,101 日本語");
    // The note is third from the end because a colour reset and "end" follow it.
    EXPECT_EQ(frame[frame.size() - 3], "print 250,387 AI translation");
}

TEST_F(LanguageScreen, SavedLanguageOpensTheListOnItAndUpWrapsAround) {
    CVarSet(Port::kCVarLanguage, PORT_LANG_PT);
    // The gaps of two frames let the stick return to rest, so the six pushes count as six separate
    // moves.
    RunScreen(Presses({{3, 5, {0, 80}},
                       {7, 9, {0, 80}},
                       {11, 13, {0, 80}},
                       {15, 17, {0, 80}},
                       {19, 21, {0, 80}},
                       {23, 25, {0, 80}},
                       {27, 40, {kA, 0}}}));
    const auto calls = mScreen.Calls();
    const auto first = std::find(calls.begin(), calls.end(), "print 275,237 Português");
    ASSERT_NE(first, calls.end());
    // A name's colour is set by the call just before its print, so yellow there marks the row
    // under the cursor.
    EXPECT_EQ(*(first - 1), "color 255,255,0,255") << "the cursor starts on the saved language";
    EXPECT_EQ(*std::find(first, calls.end(), "color 176,200,255,255"), "color 176,200,255,255");
    EXPECT_EQ(*(std::find(first, calls.end(), "color 176,200,255,255") + 1), "print 250,387 AI translation");
    // The saved language is item 5 of 9, so six moves up give 5 - 6 + 9 = 8.
    EXPECT_EQ(mLanguage, PORT_LANG_PT - 6 + PORT_LANG_COUNT) << "five up to 0, the sixth wraps to 8";
}

TEST_F(LanguageScreen, ForcedLanguageShowsNothingAndStoresNothing) {
    Env("PORT_LANGUAGE", "fr");
    CVarSet(Port::kCVarLanguage, 3);
    // Start is held from the first frame on, yet the screen returns without drawing or playing a
    // sound.
    RunScreen([](size_t) { return PadState{kStart, 0}; });
    EXPECT_TRUE(mScreen.Calls().empty());
    EXPECT_EQ(Draws().size(), 0u);
    // The forced language applies to this run, while the stored choice keeps its value of 3.
    EXPECT_EQ(CVarGet(Port::kCVarLanguage, -1), 3);
    EXPECT_EQ(mLanguage, PORT_LANG_FR);
}

} // namespace
