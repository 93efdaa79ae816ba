/*
 * Checks how translated text replaces the handheld player's own glyph lists, from line breaking
 * and squeezing down to single glyph cells and the pixels drawn. The wrap and fit tests run tables
 * of cases through the layout functions, and the glyph tests look at cells directly. A drawing
 * test writes translation rows, which also selects their language, registers a command list, draws
 * into the fixture's picture and reads back inked columns and colours. The list handed to the
 * drawing call has to be the fixture's registered copy, because lists are matched by address.
 */
#include "PlayerTextFixture.h"

#include "fakes/ScriptedGameThreads.h"

#include <string>
#include <vector>

using namespace PlayerTextTesting;

namespace {

// One text to break: avail is the room in pixels, height picks the font by its pixel size, and
// lines holds the expected pieces without the spaces or newlines at the breaks.
struct WrapCase {
    const char* name;
    s32 language;
    const char* text;
    s32 avail;
    s32 height;
    std::vector<std::string> lines;
};

// Built on the text fixture because the widths being summed come from the fonts that its SetUp
// installs.
class PlayerTextWrap : public PlayerText, public ::testing::WithParamInterface<WrapCase> {};

// Letters of the game font advance 6, its space 4; host CJK and Hangul advance 11 at 12 pixels, a space 5.
TEST_P(PlayerTextWrap, BreaksWhereTheRulesAllow) {
    const WrapCase& c = GetParam();
    Port_Text_SetLanguage(c.language);
    // The wrapper fills these with pointers into the text itself, so the text must outlive them.
    // Each end points just past its line's last byte, which lets the pair build a string directly.
    const char* starts[TOBIK_TEXT_MAX_LINES];
    const char* ends[TOBIK_TEXT_MAX_LINES];
    const s32 n = TobikText_Wrap(c.text, c.avail, c.height, starts, ends);
    std::vector<std::string> lines;
    for (s32 i = 0; i < n; i++) {
        lines.emplace_back(starts[i], ends[i]);
    }
    EXPECT_EQ(lines, c.lines);
}

// "aaa aaa" is 18 + 4 + 18 = 40 wide, so it fits 40 and breaks at 39. At 30 pixels two kanji take
// 22 and a third would make 33, so the line ends after two; the five Hangul need 55 but stay whole
// for want of a space.
INSTANTIATE_TEST_SUITE_P(
    Tobik, PlayerTextWrap,
    ::testing::Values(WrapCase{"FitsExactly", PORT_LANG_EN, "aaa aaa aaa", 40, 10, {"aaa aaa", "aaa"}},
                      WrapCase{"OnePixelShort", PORT_LANG_EN, "aaa aaa aaa", 39, 10, {"aaa", "aaa", "aaa"}},
                      WrapCase{"NoBreakIsNotCut", PORT_LANG_EN, "aaaaaaaaaa", 20, 10, {"aaaaaaaaaa"}},
                      WrapCase{"NewlinesEndLines", PORT_LANG_EN, "aa\nbb", 100, 10, {"aa", "bb"}},
                      WrapCase{"SpacesAfterABreakAreSkipped", PORT_LANG_EN, "aaa   aaa", 20, 10, {"aaa", "aaa"}},
                      WrapCase{"AtMostEightLines",
                               PORT_LANG_EN,
                               "a\na\na\na\na\na\na\na\na\na",
                               100,
                               10,
                               {"a", "a", "a", "a", "a", "a", "a", "a"}},
                      WrapCase{"KanjiBreakAnywhere", PORT_LANG_JA, "一一一一一", 30, 12, {"一一", "一一", "一"}},
                      WrapCase{"HangulOnlyAtSpaces", PORT_LANG_KO, "가가가가가", 30, 12, {"가가가가가"}},
                      WrapCase{"HangulAtTheSpace", PORT_LANG_KO, "가가가 가가", 40, 12, {"가가가", "가가"}}),
    OsTesting::CaseName<WrapCase>);

struct FitCase {
    s32 width;
    s32 avail;
    s32 height;
    s32 drawn;
};

// Needs no fonts or language, since the fit is worked out from three numbers alone.
class PlayerTextFit : public ::testing::TestWithParam<FitCase> {};

// The squeeze limit at 10 pixels is 10 x 6 / 10 x 2 + 2 = 14, at 12 pixels 7 x 2 + 2 = 16.
TEST_P(PlayerTextFit, SqueezesOnlyWhatIsSlightlyTooWide) {
    const FitCase& c = GetParam();
    EXPECT_EQ(TobikText_FitWidth(c.width, c.avail, c.height), c.drawn);
}

// With 40 available at height 10, 54 is 14 over and is squeezed to 40, while 55 is past the limit
// and keeps its full width. At height 12 the same edge lies between 56 and 57. Text that already
// fits is not stretched: 30 stays 30.
INSTANTIATE_TEST_SUITE_P(Tobik, PlayerTextFit,
                         ::testing::Values(FitCase{40, 40, 10, 40}, FitCase{30, 40, 10, 30}, FitCase{41, 40, 10, 40},
                                           FitCase{54, 40, 10, 40}, FitCase{55, 40, 10, 55}, FitCase{56, 40, 12, 40},
                                           FitCase{57, 40, 12, 57}));

// The first menu item: one line at 20, 50 in palette 1.
std::vector<u8> ItemList(u8 y = 50, u8 font = 10) {
    // The command's palette numbers count from 1, so palette 1 is the fixture's palettes[0], whose
    // first entry is kInk.
    return List({Command(0x02, 20, y, font, 1, {26, 27, 28})});
}

TEST_F(PlayerText, LanguageZeroReplacesNothing) {
    Translations({{"TOBIK_PLAYER_CONTINUE_GAME", "Go"}});
    UseList(TOBIK_TEXT_CONTINUE, ItemList());
    // Has to follow Translations, which switches the language to English.
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    EXPECT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 0);
    EXPECT_TRUE(InkedColumns(52).empty());
}

TEST_F(PlayerText, UnknownListsAndMissingTranslationsAreLeftToTheCommands) {
    Translations({{"TOBIK_PLAYER_MENU", "Menu"}});
    UseList(TOBIK_TEXT_CONTINUE, ItemList());
    // Holds the same bytes as the registered list, so only its address differs.
    const std::vector<u8> stranger = ItemList();
    EXPECT_EQ(TobikPlayerText_DrawCommands(mFb.data(), stranger.data()), 0) << "lists are known by identity";
    EXPECT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 0);
}

TEST_F(PlayerText, DrawsTheTranslationAtTheListsPlaceInItsPalette) {
    Translations({{"TOBIK_PLAYER_CONTINUE_GAME", "Go"}});
    UseList(TOBIK_TEXT_CONTINUE, ItemList());
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 1);
    // The "G" inks columns 20-24 and the "o", one advance of 6 further on, 26-30; column 25 is the
    // gap between them.
    EXPECT_EQ(InkedColumns(52), (std::vector<s32>{20, 21, 22, 23, 24, 26, 27, 28, 29, 30}));
    EXPECT_EQ(At(20, 52), kInk);
    EXPECT_TRUE(InkedColumns(50).empty()) << "rows 0-1 of the cells are empty";
}

TEST_F(PlayerText, SlightlyTooWideIsSqueezedIntoTheBox) {
    // The box runs from 20 to 162: 142 columns; 25 letters need 150.
    Translations({{"TOBIK_PLAYER_CONTINUE_GAME", std::string(25, 'a')}});
    UseList(TOBIK_TEXT_CONTINUE, ItemList());
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 1);
    const std::vector<s32> cols = InkedColumns(52);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), 20);
    // 161 is the last column of the box. The lower bound leaves a little room for the empty column
    // after the last letter and for rounding, yet fails if the text shrinks much more than it has
    // to.
    EXPECT_LE(cols.back(), 161);
    EXPECT_GE(cols.back(), 158);
    EXPECT_EQ(Overflows(), "");
}

TEST_F(PlayerText, FarTooWideIsDrawnWholeAndReported) {
    Translations({{"TOBIK_PLAYER_CONTINUE_GAME", std::string(30, 'a')}});
    UseList(TOBIK_TEXT_CONTINUE, ItemList());
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 1);
    // 30 letters need 180 columns, 38 more than the box and well past the limit of 14, so each
    // letter keeps its advance of 6 and the last one ends at column 198.
    EXPECT_EQ(InkedColumns(52).back(), 20 + 29 * 6 + 4);
    EXPECT_NE(Overflows().find(std::string(30, 'a')), std::string::npos) << Overflows();
}

TEST_F(PlayerText, BracesSwitchToTheHighlightPaletteAndTakeNoRoom) {
    // The connector advice: centred on 284 / 2, the second command's palette is the highlight.
    Translations({{"TOBIK_PLAYER_CLEAN_CONNECTOR", "a{a}a"}});
    UseList(TOBIK_TEXT_CLEAN_CONNECTOR,
            List({Command(0x02, 40, 100, 10, 1, {26, 27}), Command(0x02, 40, 112, 10, 2, {26})}));
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CLEAN_CONNECTOR].data()), 1);
    const std::vector<s32> cols = InkedColumns(102);
    // Three letters of five inked columns each; a drawn brace would add to the count, and one that
    // only took up room would move the left edge.
    ASSERT_EQ(cols.size(), 15u);
    const s32 left = 142 - 18 / 2;
    EXPECT_EQ(cols.front(), left);
    EXPECT_EQ(At(left, 102), kInk);
    EXPECT_EQ(At(left + 6, 102), kAltInk);
    EXPECT_EQ(At(left + 12, 102), kInk);
}

TEST_F(PlayerText, AnswersAreDrawnAtTheirOwnCommands) {
    Translations({{"TOBIK_PLAYER_YES", "a"}, {"TOBIK_PLAYER_NO", "aa"}});
    UseList(TOBIK_TEXT_ANSWERS, List({Command(0x02, 30, 80, 10, 1, {26}), Command(0x02, 90, 80, 10, 2, {27})}));
    // The result is 1 for the list as a whole, although two texts are drawn.
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_ANSWERS].data()), 1);
    EXPECT_EQ(InkedColumns(82), (std::vector<s32>{30, 31, 32, 33, 34, 90, 91, 92, 93, 94, 96, 97, 98, 99, 100}));
    EXPECT_EQ(At(90, 82), kAltInk);
}

TEST_F(PlayerText, ALastLineNearTheBottomIsClippedAtRow239) {
    Translations({{"TOBIK_PLAYER_CONTINUE_GAME", "Go"}});
    // At 12 pixels the letters ink rows 2-10 of their cell, here 236 to 244, so the edge cuts
    // through them. The fixture's picture has 16 spare rows below 239 where an unclipped row would
    // show up.
    UseList(TOBIK_TEXT_CONTINUE, ItemList(234, 12));
    ASSERT_EQ(TobikPlayerText_DrawCommands(mFb.data(), mLists[TOBIK_TEXT_CONTINUE].data()), 1);
    EXPECT_FALSE(InkedColumns(239).empty());
    for (s32 y = 240; y < 256; y++) {
        EXPECT_TRUE(InkedColumns(y).empty()) << "row " << y << " lies past the picture";
    }
}

TEST_F(PlayerText, AGlyphPastTheEndOfTheFontIsNeverRead) {
    // Only 100 cells: "z" (174) and glyph 150 lie past the fonts; the bytes after them are ink.
    TobikPlayerText_SetFonts(mFont1.data(), 100 * TOBIK_FONT1_CELL_BYTES, mFont2.data(), 100 * TOBIK_FONT2_CELL_BYTES);
    Port_Text_SetLanguage(PORT_LANG_EN);
    TobikGlyph z{};
    TobikText_GetGlyph('z', 10, &z);
    EXPECT_EQ(z.own, nullptr) << "the host font stands in";
    TobikGlyph y{};
    TobikText_GetGlyph('Y', 10, &y);
    EXPECT_NE(y.own, nullptr);

    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    TobikEmuScreen screen{};
    // The emulator screen is given font sizes of its own, so its bounds check is tested apart from
    // the one in the glyph lookup above.
    TobikEmu_ScreenInit(&screen, nullptr, nullptr);
    TobikEmu_ScreenSetFonts(&screen, mFont1.data(), 100 * TOBIK_FONT1_CELL_BYTES, mFont2.data(),
                            100 * TOBIK_FONT2_CELL_BYTES);
    const std::vector<u8> list = List({Command(0x02, 20, 50, 10, 1, {150, 40})});
    TobikEmu_DrawTextCommands(&screen, mFb.data(), list.data());
    // Glyph 150 leaves no ink but still takes up its ten-pixel cell, which puts glyph 40 at 20 +
    // 10 = 30.
    EXPECT_EQ(InkedColumns(52), (std::vector<s32>{30, 31, 32, 33, 34})) << "only glyph 40, in the second cell";
}

TEST_F(PlayerText, AnUmlautIsTheGameFontsLetterWithADiaeresisAboveIt) {
    Port_Text_SetLanguage(PORT_LANG_DE);
    TobikGlyph u{};
    TobikGlyph umlaut{};
    ASSERT_EQ(TobikText_GetGlyph('u', 10, &u), 1);
    ASSERT_EQ(TobikText_GetGlyph(0xFC, 10, &umlaut), 1);
    ASSERT_NE(umlaut.own, nullptr) << "composed, not from the host font";
    EXPECT_EQ(umlaut.advance, u.advance);
    // Cells are 16 bytes per row whatever the font size, and the test letters ink only columns
    // 0-4, so five bytes a row cover the whole letter.
    for (s32 row = 2; row <= 8; row++) {
        EXPECT_EQ(std::vector<u8>(umlaut.own + row * 16, umlaut.own + row * 16 + 5),
                  std::vector<u8>(u.own + row * 16, u.own + row * 16 + 5));
    }
    // The diaeresis: two dots, one row above the letter with a gap row between.
    EXPECT_EQ(std::vector<u8>(umlaut.own, umlaut.own + 5), (std::vector<u8>{0, 1, 0, 1, 0}));
    EXPECT_TRUE(TobikText_RowEmpty(umlaut.own + 16, 10));
}

TEST_F(PlayerText, InvertedMarksAreTheGameGlyphsTurned) {
    Port_Text_SetLanguage(PORT_LANG_ES);
    TobikGlyph turned{};
    ASSERT_EQ(TobikText_GetGlyph(0xA1, 10, &turned), 1);
    ASSERT_NE(turned.own, nullptr);
    EXPECT_EQ(turned.width, 1);
    // A half turn in a ten-row cell sends row r to 9 - r, so row 8 lands on 1 and row 2 on 7. A
    // plain copy would leave row 1 empty and ink row 8.
    EXPECT_EQ(turned.own[1 * 16], 1) << "rows 2-8 of the '!' become rows 1-7";
    EXPECT_EQ(turned.own[8 * 16], 0);
}

TEST_F(PlayerText, StatusWordAddsWhiteWithoutWrapping) {
    Translations({{"TOBIK_PLAYER_STATUS_MENU", "MENU"}});
    std::vector<u16> strip(320 * 16, 0xFFFF);
    // The word starts at row 2, column 143, and its 12 rows end inside the 16-row strip. Adding
    // 0xFFFE to 0xFFFF as plain 16-bit numbers would wrap to 0xFFFD, which the loop below would
    // catch.
    ASSERT_EQ(TobikPlayerText_BlendStatusWord(strip.data() + 2 * 320 + 143, TOBIK_STATUS_WORD_MENU, 60, 12, 0xFFFE), 1);
    for (const u16 v : strip) {
        ASSERT_EQ(v, 0xFFFF) << "a white word on white stays white";
    }
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    EXPECT_EQ(TobikPlayerText_BlendStatusWord(strip.data(), TOBIK_STATUS_WORD_MENU, 60, 12, 0xFFFE), 0);
}

} // namespace
