/*
 * Starts announcer sounds by id and compares the drawing calls that the subtitles make on a
 * recording screen. The fixture writes a translation table and a font of blank glyphs into a
 * temporary home folder, then points the game's globals at its own members. A test marks a handle
 * as playing, reports the sound, and draws frame by frame. Since drawing also counts down the time
 * a line is held, the number of draw calls matters as much as their output.
 */
#include "game/audio/audio_sound_data.h"
#include "game/audio/subtitles.h"
#include "game/modes/stage_loader.h"
#include "game/text/font.h"

#include "fakes/RecordingTextScreen.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/cvar_keys.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr s32 kHandle = 7;

// Blank glyphs: ASCII 8 pixels wide (an advance of 6 at 12 pixels), the CJK characters below 16 wide (11).
std::string Glyphs() {
    std::string hex;
    // A glyph has 16 rows, so a width of 8 pixels takes 32 hex digits and a width of 16 takes 64.
    // The longest line needs 4 + 1 + 64 + 1 characters and the terminator, 71 of these 80 bytes.
    char line[80];
    for (unsigned cp = 0x20; cp < 0x7F; cp++) {
        std::snprintf(line, sizeof line, "%04X:%032d\n", cp, 0);
        hex += line;
    }
    for (const unsigned cp : {0x4E00u, 0x3002u, 0x3063u, 0xAC00u}) {
        std::snprintf(line, sizeof line, "%04X:%064d\n", cp, 0);
        hex += line;
    }
    return hex;
}

std::string Repeat(const std::string& piece, int n, const std::string& between = "") {
    std::string text;
    for (int i = 0; i < n; i++) {
        text += (i > 0 ? between : "") + piece;
    }
    return text;
}

class Subtitle : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Fakes::TemporaryFolder::Write(mHome.Path() / "assets/font/unifont_subset.hex", Glyphs());
        // The key ends in the sound id as two hex digits, so id 0x2A finds the row ending in 2A.
        // The commas choose the language: three after the md5 column put the text under en, two
        // put it under ja.
        Table("id,md5,addr,ja,en\n"
              "SUBTITLE_ANNOUNCER_2A," +
              std::string(32, 'a') +
              ",,,And the crowd goes wild\n"
              "SUBTITLE_ANNOUNCER_2B," +
              std::string(32, 'b') +
              ",,,Second line\n"
              "SUBTITLE_ANNOUNCER_05," +
              std::string(32, 'c') + ",,,\"" + Repeat("word", 14, " ") +
              "\"\n"
              "SUBTITLE_ANNOUNCER_06," +
              std::string(32, 'd') +
              ",,,\"1\n2\n3\n4\n5\n6\n7\"\n"
              "SUBTITLE_ANNOUNCER_07," +
              std::string(32, 'e') + ",," + Repeat("一", 18) +
              "。,\n"
              "SUBTITLE_ANNOUNCER_08," +
              std::string(32, 'f') + ",," + Repeat("가", 20) +
              ",\n"
              "SUBTITLE_ANNOUNCER_09," +
              std::string(32, 'g') + ",," + Repeat("一", 18) +
              "っ,\n"
              "SUBTITLE_ANNOUNCER_0A," +
              std::string(32, 'h') + ",," + Repeat("一", 20) + ",\n");
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
        mStage.zoom = 0;
        stage = &mStage;
        // Drawing has to leave these three values as it found them; they are distinct so that a
        // mix-up shows.
        mFont.spacing = 3;
        mFont.set = 4;
        mFont.texture = 0x1234;
        gBitmapFont.D_800AD200 = &mFont;
        // The address of an int serves as the announcer's block, so the code under test may
        // compare this pointer but must not read through it.
        gSoundData.D_800B41A8 = reinterpret_cast<AudioFxBlock*>(&mAnnouncer);
        Port_Text_SetLanguage(PORT_LANG_EN);
    }
    // The globals point into this fixture, so they are cleared before its members are destroyed.
    void TearDown() override {
        Reset();
        stage = nullptr;
        gBitmapFont.D_800AD200 = nullptr;
        gSoundData.D_800B41A8 = nullptr;
        CVarSetConsoleVariable(nullptr);
    }
    static void Reset() {
        Subtitles::Reset();
        Port::Text::Reset();
        Port::Font::Reset();
    }
    void Table(const std::string& csv) const {
        Fakes::TemporaryFolder::Write(mHome.Path() / "translations/ai.csv", csv);
    }

    // Marks the handle as playing before the sound is reported, so the line stays up until a test
    // stops that handle.
    void Start(s32 id, s32 handle = kHandle) {
        mScreen.SetPlaying(handle, 1);
        Subtitles_OnSound(&mAnnouncer, id, handle);
    }
    // The lines printed by the last frame that drew a box.
    std::vector<std::string> Printed() const {
        std::vector<std::string> lines;
        for (const std::string& call : mScreen.Since("rect ")) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (call.rfind("print ", 0) == 0) {
                lines.push_back(call);
            }
        }
        return lines;
    }
    // Runs one whole frame, so a call also uses up a frame of the hold. Clearing first keeps the
    // calls of earlier frames out of the answer.
    bool DrawsABox() {
        mScreen.Clear();
        Subtitles_Draw();
        return !mScreen.Calls().empty();
    }

    // Members are constructed in this order, and LUMO_HOME takes its value from the folder, so the
    // folder has to come first.
    Fakes::TemporaryFolder mHome{"quenlow-subtitles"};
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    Fakes::ScopedEnv mTest{"PORT_SUBTITLE_TEST", std::nullopt};
    Fakes::ScopedEnv mFontSwitch{"PORT_TEXT_FONT", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
    Fakes::RecordingTextScreen mScreen;
    StageContext mStage{};
    FontContext mFont{};
    int mAnnouncer = 0;
};

TEST_F(Subtitle, LineIsShownInADarkBoxWithTheFontStateRestored) {
    Start(0x2A);
    Subtitles_Draw();
    // One line makes a box 21 high, 13 for the line and 8 around it. The text starts 6 to the
    // right of the box's corner and 3 below it: 8 + 6 = 14, 155 + 3 = 158.
    EXPECT_EQ(mScreen.Calls(),
              (std::vector<std::string>{"rect 8,155,216,21,0,0,0,160", "begin", "height 12", "color 255,255,255,255",
                                        "print 14,158 And the crowd goes wild", "height 0", "end"}));
    EXPECT_EQ(mFont.spacing, 3);
    EXPECT_EQ(mFont.set, 4);
    EXPECT_EQ(mFont.texture, 0x1234u);
}

TEST_F(Subtitle, HighResolutionDoublesTheLayout) {
    mStage.zoom = 1;
    Start(0x2A);
    Subtitles_Draw();
    ASSERT_FALSE(mScreen.Calls().empty());
    EXPECT_EQ(mScreen.Calls()[0], "rect 16,310,432,42,0,0,0,160");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 28,316 And the crowd goes wild"}));
}

TEST_F(Subtitle, BoxStaysWhileTheVoicePlaysAndFortyFiveFramesAfter) {
    Start(0x2A);
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(DrawsABox());
    }
    // The hold starts counting once the voice stops, so the ten frames drawn before this use up
    // none of the 45.
    mScreen.SetPlaying(kHandle, 0);
    for (int i = 0; i < 45; i++) {
        ASSERT_TRUE(DrawsABox()) << "frame " << i << " after the voice";
    }
    EXPECT_FALSE(DrawsABox());
    EXPECT_FALSE(DrawsABox());
}

TEST_F(Subtitle, NewerLineReplacesTheShownOneAtTheNextFrame) {
    Start(0x2A);
    Subtitles_Draw();
    // The first handle is still marked as playing, so this shows that a new line does not wait for
    // the old voice to end.
    Start(0x2B, 9);
    Subtitles_Draw();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,158 Second line"}));
}

struct IgnoredCase {
    const char* name;
    bool announcer;
    s32 id;
    s32 handle;
};

class IgnoredSound : public Subtitle, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredSound, StartsNoLine) {
    // The handle plays in every case, so a missing box can only come from the sound being refused.
    mScreen.SetPlaying(GetParam().handle, 1);
    int other = 0;
    Subtitles_OnSound(GetParam().announcer ? static_cast<const void*>(&mAnnouncer) : &other, GetParam().id,
                      GetParam().handle);
    EXPECT_FALSE(DrawsABox());
}

// Id 0x12A has the low byte 0x2A, which does have a row, so cutting the id down to a byte would
// wrongly show that line.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredSound,
                         ::testing::Values(IgnoredCase{"AnotherEffectBlock", false, 0x2A, kHandle},
                                           IgnoredCase{"HandleZero", true, 0x2A, 0},
                                           IgnoredCase{"HandleMinusOne", true, 0x2A, -1},
                                           IgnoredCase{"IdAboveAByte", true, 0x12A, kHandle}),
                         [](const ::testing::TestParamInfo<IgnoredCase>& p) { return p.param.name; });

TEST_F(Subtitle, OffOrLanguageZeroDrawsNothingButKeepsCounting) {
    Port_Subtitles_SetEnabled(0);
    Start(0x2A);
    mScreen.SetPlaying(kHandle, 0);
    // These are the 45 frames of the hold and one more; with fewer, the box could still appear
    // once subtitles are back on.
    for (int i = 0; i < 46; i++) {
        EXPECT_FALSE(DrawsABox());
    }
    Port_Subtitles_SetEnabled(1);
    EXPECT_FALSE(DrawsABox()) << "the hold ran out while nothing was drawn";
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    Start(0x2A);
    EXPECT_FALSE(DrawsABox());
}

TEST_F(Subtitle, LineWithoutTextOrFontDrawsNothing) {
    // No row of the table ends in 33. The second half uses an id that has text and takes away the
    // font instead.
    Start(0x33);
    EXPECT_FALSE(DrawsABox());
    gBitmapFont.D_800AD200 = nullptr;
    Start(0x2A);
    EXPECT_FALSE(DrawsABox());
}

TEST_F(Subtitle, TestSwitchPinsALineWithoutAnySound) {
    Fakes::ScopedEnv pinned("PORT_SUBTITLE_TEST", "2b");
    // Sixty frames outlast the 45 of the hold, so the line is really pinned. The switch also
    // accepts the id in lower case.
    for (int i = 0; i < 60; i++) {
        ASSERT_TRUE(DrawsABox());
    }
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,158 Second line"}));
}

TEST_F(Subtitle, EnglishBreaksAtBlanksOnly) {
    Start(0x05);
    Subtitles_Draw();
    // Seven words and six blanks are 34 characters of 6 pixels, 204 in all, which just fits
    // between the margins of 6 in the 216 wide box. An eighth word would need 234.
    const std::string seven = Repeat("word", 7, " ");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,145 " + seven, "print 14,158 " + seven}));
}

TEST_F(Subtitle, SevenLinesShowTheFirstSix) {
    Start(0x06);
    Subtitles_Draw();
    ASSERT_FALSE(mScreen.Calls().empty());
    // The bottom edge stays at 176, as 155 + 21 does for one line, and the box grows upwards: 6 *
    // 13 + 8 = 86, and 176 - 86 = 90.
    EXPECT_EQ(mScreen.Calls()[0], "rect 8,90,216,86,0,0,0,160");
    const auto printed = Printed();
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_EQ(printed.back(), "print 14,158 6");
}

TEST_F(Subtitle, JapaneseBreaksBetweenKanjiButNeverBeforeTheFullStopOrASmallKana) {
    Port_Text_SetLanguage(PORT_LANG_JA);
    Start(0x0A);
    Subtitles_Draw();
    // Eighteen characters of 11 pixels take 198 and fit, while a nineteenth would make 209. In the
    // next two texts the nineteenth may not begin a line, so the eighteenth moves down with it and
    // 17 remain.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,145 " + Repeat("一", 18), "print 14,158 一一"}));
    Start(0x07, 8);
    Subtitles_Draw();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,145 " + Repeat("一", 17), "print 14,158 一。"}));
    Start(0x09, 9);
    Subtitles_Draw();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"print 14,145 " + Repeat("一", 17), "print 14,158 一っ"}));
}

TEST_F(Subtitle, HangulWithoutBlanksBreaksOnlyWhenTheLineIsFull) {
    Port_Text_SetLanguage(PORT_LANG_JA);
    Start(0x08);
    Subtitles_Draw();
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"print 14,145 " + Repeat("가", 18), "print 14,158 " + Repeat("가", 2)}));
}

} // namespace
