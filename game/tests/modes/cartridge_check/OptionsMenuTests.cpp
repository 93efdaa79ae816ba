/*
 * Checks the options menu in two ways. One fixture draws a single frame with Options_DrawMenu and
 * reads the printed rows and display list; the other runs Options_RunMenu on the frame machinery
 * with scripted presses and reads which settings were applied or stored. Both fill the global text
 * tables first and clear them afterwards. The language decides how many rows there are, so the
 * same presses reach different rows in different languages.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/stage_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Button bits as the pad reports them; the scripts below give one per step.
constexpr u16 kOptA = 0x8000;
constexpr u16 kOptB = 0x4000;
constexpr u16 kOptUp = 0x0800;
constexpr u16 kOptDown = 0x0400;
constexpr u16 kOptLeft = 0x0200;

void OptionsText(s32 offset, const char* text) {
    std::strcpy(reinterpret_cast<char*>(gCartridgeCheckTexts + offset), text);
}

// The output and commentary lines are formats whose %s takes a word from the tables below, so
// index 0 is the word for a clear option bit and index 1 for a set one.
void OptionsTexts() {
    OptionsText(CHECK_TEXT_OPTIONS_TITLE, "OPTIONS");
    OptionsText(CHECK_TEXT_OPTIONS_OUTPUT, "OUT %s");
    OptionsText(CHECK_TEXT_OPTIONS_COMMENTARY, "COM %s");
    OptionsText(CHECK_TEXT_OPTIONS_CLEAR, "CLEAR");
    OptionsText(CHECK_TEXT_OPTIONS_EXIT, "EXIT");
    gCartridgeCheckData.outputWords[0] = "STEREO";
    gCartridgeCheckData.outputWords[1] = "MONO";
    gCartridgeCheckData.onOffWords[0] = "ON";
    gCartridgeCheckData.onOffWords[1] = "OFF";
}

class OptionsRows : public ::testing::Test {
protected:
    void SetUp() override {
        CheckScreen::Reset();
        OptionsTexts();
    }
    void TearDown() override {
        std::memset(gCartridgeCheckTexts, 0, sizeof gCartridgeCheckTexts);
        gCartridgeCheckData = {};
    }
    // The rows as printed, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const std::string& c : mServices.Calls()) {
            if (c.rfind("print ", 0) == 0 || c.rfind("utf8 ", 0) == 0 || c.rfind("panel ", 0) == 0 ||
                c.rfind("fit ", 0) == 0) {
                rows.push_back(c);
            }
        }
        return rows;
    }
    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    UiTesting::ListCapture mList;
};

TEST_F(OptionsRows, RowsFollowTheLanguage) {
    struct Case {
        int language;
        std::vector<std::string> rows;
    };
    // Rows are 20 apart from y 98. Language 0 has four, language 1 adds subtitles, and language 2
    // adds names as well; the panel grows by 20 for each, from 125 to 145 to 165, and is also
    // wider for language 2.
    const Case cases[] = {
        {0,
         {"panel 50,60,220,125 0,0,50 0,0,200", "print 110,68 OPTIONS", "print 82,98 OUT MONO", "print 82,118 COM ON",
          "print 82,138 CLEAR", "print 82,158 EXIT"}},
        {1,
         {"panel 50,60,220,145 0,0,50 0,0,200", "print 110,68 OPTIONS", "print 82,98 OUT MONO", "print 82,118 COM ON",
          "utf8 82,138 Subtitles       ON", "print 82,158 CLEAR", "print 82,178 EXIT"}},
        {2,
         {"panel 30,60,260,165 0,0,50 0,0,200", "print 110,68 OPTIONS", "print 82,98 OUT MONO", "print 82,118 COM ON",
          "utf8 82,138 Subtitles       ON", "fit 82,282,0", "utf8 82,158 Names: Transliterated", "print 82,178 CLEAR",
          "print 82,198 EXIT"}},
    };
    mText.textIds = {{"PORT_OPTIONS_NAMES", "Names: %s"}, {"PORT_OPTIONS_NAMES_TRANSLITERATED", "Transliterated"}};
    for (const Case& c : cases) {
        mServices.Clear();
        mText.language = c.language;
        // Cursor on row 0 with only bit 0 set: that bit selects MONO, while the clear bit 1 leaves
        // the commentary ON.
        Options_DrawMenu(0, 0x01);
        EXPECT_EQ(Rows(), c.rows) << c.language;
    }
}

TEST_F(OptionsRows, CursorRowIsYellowAndTheArrowBesideIt) {
    mText.language = 0;
    Options_DrawMenu(3, 0);
    const std::vector<std::string> calls = mServices.Calls();
    const auto exit = std::find(calls.begin(), calls.end(), "print 82,158 EXIT");
    ASSERT_NE(exit, calls.end());
    // The colour is set just before the text it applies to, so the preceding call tells the row's
    // colour.
    EXPECT_EQ(*(exit - 1), "env 255,255,0,255");
    const auto clear = std::find(calls.begin(), calls.end(), "print 82,138 CLEAR");
    EXPECT_EQ(*(clear - 1), "env 255,255,255,255");
    bool arrow = false;
    for (const UiTesting::Word& w : UiTesting::OfOpcode(mList.Words(), 0xE4)) {
        // The second word of a texture rectangle holds its upper left corner in quarter pixels, x
        // above y. Row 3 puts the arrow at y 99 + 60 = 159.
        arrow = arrow || w.w1 == ((58u * 4) << 12 | (99u + 60u) * 4);
    }
    EXPECT_TRUE(arrow) << "the arrow at (58, 99 + 20 r)";
}

// The menu on the frame machinery: a plain stage in place of the terminal scene.
class OptionsMenuRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTesting::ScreenTest::SetUp();
        OptionsTexts();
    }
    void TearDown() override {
        std::memset(gCartridgeCheckTexts, 0, sizeof gCartridgeCheckTexts);
        gCartridgeCheckData = {};
        ScreenTesting::ScreenTest::TearDown();
    }
    // The run ends when Options_RunMenu returns, so each script must finish with a press that
    // leaves the menu: A on the exit row, or B.
    void RunMenu(std::vector<u16> presses) {
        RunScreens(
            [] {
                // The display list buffers and the stage have to exist before the menu starts
                // drawing its frames.
                Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
                StageContext_Activate(StageContext_Allocate(0, 1, 2, 0, 2, 1));
                Options_RunMenu();
            },
            ScreenTesting::Sequence(std::move(presses), 2));
    }
    // The calls that change or store a setting.
    std::vector<std::string> Stored() const {
        std::vector<std::string> stored;
        for (const std::string& c : mServices.Calls()) {
            for (const char* kind : {"set", "commit", "output", "announcer", "reset", "sound 29", "sound 3"}) {
                if (c.rfind(kind, 0) == 0) {
                    stored.push_back(c);
                }
            }
        }
        return stored;
    }
};

TEST_F(OptionsMenuRun, ChangesApplyAndAreSavedOnlyOnExit) {
    mServices.text.language = 2;
    // Toggles rows 0 to 3, steps over the clear row and presses A on exit. Nothing is stored
    // before sound 29, the exit sound. Both option bits were flipped from 0, hence setoptions 3,
    // and the commit comes last, once everything is set.
    RunMenu({kOptA, kOptDown, kOptA, kOptDown, kOptA, kOptDown, kOptA, kOptDown, kOptDown, kOptA});
    EXPECT_EQ(Stored(), (std::vector<std::string>{"sound 29", "setsubtitles 0", "setnames 0", "output 0", "announcer 0",
                                                  "setoptions 3", "commit 20,0"}));
}

TEST_F(OptionsMenuRun, BLeavesWithoutApplyingAnything) {
    mServices.text.language = 2;
    // Changes output, subtitles and names, then leaves with B; sound 3 is the only trace, and the
    // fake's settings keep their starting value of 1.
    RunMenu({kOptA, kOptDown, kOptDown, kOptA, kOptDown, kOptA, kOptB});
    EXPECT_EQ(Stored(), std::vector<std::string>{"sound 3"});
    EXPECT_EQ(mServices.text.subtitles, 1);
    EXPECT_EQ(mServices.text.nameStyle, 1);
}

TEST_F(OptionsMenuRun, UpFromTheFirstRowWrapsToExitInTheGamesOwnText) {
    mServices.text.language = 0;
    // Language 0 has four rows, so up from row 0 lands on row 3, the exit.
    RunMenu({kOptUp, kOptA});
    EXPECT_EQ(Stored(), std::vector<std::string>{"sound 29"}) << "nothing changed, nothing written";
}

TEST_F(OptionsMenuRun, ClearingAsksTwiceWithNoAsTheAnswerFirst) {
    mServices.text.language = 0;
    mServices.save.optionFlags = 3;
    // A first clear answered no at once; a second answered yes twice; then exit.
    RunMenu({kOptDown, kOptDown, kOptA, kOptA, kOptA, kOptLeft, kOptA, kOptLeft, kOptA, kOptDown, kOptA});
    const std::vector<std::string> stored = Stored();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front(), "sound 3") << "the default answer is no";
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "reset 20,0"), 1);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "reset 16,15"), 1);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "reset 21,0"), 1);
    EXPECT_EQ(stored.back(), "sound 29");
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "setoptions 0"), 0)
        << "the cleared option byte is what exit would write";
    // With both bits set at the start the output was mono. As sound 29 is the last entry, the
    // return to stereo happens at the clear itself and not on exit.
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), "output 1") != stored.end());
}

} // namespace
