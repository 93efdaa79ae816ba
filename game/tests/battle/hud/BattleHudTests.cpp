/*
 * Draws the battle HUD into captured display lists and checks the rectangles, small glyphs and
 * colour words that come out. A typical test puts creatures on the sides with Show, sets the scene
 * mode and side state, renders a frame, and decodes the words with GlyphsOf, RowText or RectsOf.
 * Others call a single drawing function inside their own capture. State must be in place before
 * the render, because Battle_RenderHud reads it from globals and also advances timers and fades,
 * so the number of frames rendered matters. Expected coordinates are screen pixels derived from
 * the panel corners noted in the tests.
 */
#include "BattleHudTesting.h"

#include "game/battle/stage/strip_wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace BattleHudListTests {

// Both sides choosing moves with R held: each side's move panel and status box, read back from the list.
TEST_F(BattleHud, ChoosingDrawsBothSidesMpWithoutGapsHpPaddedAndLevel100WithoutItsMark) {
    // One-digit values against a two-digit maximum make padding visible, and the levels 100 and 50
    // cover the text without and with the level mark.
    Show(0, 5, 35, 100, 5);
    Show(1, 5, 35, 50, 5);
    mWorld->Scene().mode = SCENE_MODE_CHOOSE;
    for (int side = 0; side < BATTLE_SIDES; side++) {
        mWorld->P(side).state.selectedCommandOption = BATTLE_MENU_MOVES;
        mWorld->P(side).state.showingCommandOptions = 1;
    }
    const std::vector<Word> words = RenderFrame();
    const std::vector<GlyphAt> glyphs = GlyphsOf(words);

    // Side 0: move panel at (96, 15); slot 0 ends at x + 82 on y + 15, slot 1 starts at x + 124 on y + 28.
    EXPECT_EQ(RowText(glyphs, 30, 96, 180), "5/35");
    // The last digit starts at 170 and is 8 pixels wide, so the text ends at 178, which is 96 +
    // 82. Checking one glyph's exact place is needed because RowText only proves order and gaps.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'5', 170, 30}), 1) << "right-aligned onto x + 82";
    EXPECT_EQ(RowText(glyphs, 43, 200, 300), "5/35");
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'5', 220, 43}), 1);
    // Side 0's status box at (21, 22): info box (22, 40), HP text (34, 71) padded, level (25, 56) at 100.
    EXPECT_EQ(RowText(glyphs, 71, 34, 100), "5/.35");
    // HP numbers keep three places each: from 34 the lone 5 falls at 34 + 16 = 50, the separator
    // at 58, an empty place at 66, then 35. That empty place is the "." in the row text.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'5', 50, 71}), 1) << "the 5 in the third place";
    EXPECT_EQ(RowText(glyphs, 56, 20, 60), "100");
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'1', 23, 56}), 1) << "first digit 2 pixels left";

    // Side 1: move panel at (25, 166), status box at (227, 78): info box (227, 118).
    EXPECT_EQ(RowText(glyphs, 181, 25, 110), "5/35");
    EXPECT_EQ(RowText(glyphs, 194, 140, 300), "5/35");
    EXPECT_EQ(RowText(glyphs, 149, 239, 320), "5/.35");
    EXPECT_EQ(RowText(glyphs, 134, 220, 260), "L50");
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'L', 230, 134}), 1);
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), GlyphAt{'5', 235, 134}), 1) << "digits from x + 5";

    // The marks: side 0 left, side 1 right, then neutral.
    const size_t left = IndexOfWord(words, kMarkLeft);
    // Each search starts from the mark before it, so the order is part of the check. A missing
    // word gives words.size(), which is why the neutral mark is also compared with the size:
    // otherwise its absence would still count as "after right".
    const size_t right = IndexOfWord(words, kMarkRight, left);
    EXPECT_LT(left, right);
    EXPECT_LT(right, IndexOfWord(words, kMarkNeutral, right));
    EXPECT_LT(IndexOfWord(words, kMarkNeutral, right), words.size());
}

TEST_F(BattleHud, MaximumMpCountsMoveBoosts) {
    struct Case {
        s32 base;
        u8 mpByte;
        s32 max;
    };
    // The top two bits of the MP byte count the boosts and the low six hold the current MP. The
    // results fit a gain of a fifth of the base per boost, rounded down and at most 7: 40 with
    // three boosts gives 40 + 3 x 7 = 61, 39 with one gives 46, and 4 gains nothing because 4 / 5
    // is 0.
    const Case cases[] = {{40, 0xC0 | 10, 61}, {35, 0xC0 | 10, 56}, {35, 5, 35}, {4, 0x80, 4}, {39, 0x40, 46}};
    for (const Case& c : cases) {
        EXPECT_EQ(BattleMenu_MoveMaxMp(c.base, c.mpByte), c.max) << c.base << " " << static_cast<int>(c.mpByte);
    }
}

TEST_F(BattleHud, OnlyTheStatusBoxShowsWhileTheThumbnailSlidesInOrTheSideIsReady) {
    Show(0, 30, 35, 50, 5);
    Show(1, 30, 35, 50, 5);
    mWorld->Scene().mode = SCENE_MODE_CHOOSE;
    mWorld->P(0).state.selectedCommandOption = BATTLE_MENU_MOVES;
    mWorld->P(0).state.showingCommandOptions = 1;
    mWorld->P(1).state.selectedCommandOption = BATTLE_MENU_READY;
    // The fixture rests this camera at 23, so any other x counts as moving and must hold back side
    // 0's move panel, although its menu state asks for one. Side 1 is held back by its ready state
    // instead.
    mCameras[0].viewport.x = 14; // still sliding in
    const std::vector<GlyphAt> glyphs = GlyphsOf(RenderFrame());
    // Both status boxes' HP texts, and no MP text of any move panel.
    EXPECT_EQ(RowText(glyphs, 71, 20, 100), "30/.35");
    EXPECT_EQ(RowText(glyphs, 149, 239, 320), "30/.35");
    // Rows 71 and 149 hold the HP texts, 56 and 134 the levels. A glyph on any other row would
    // come from a move panel.
    for (const GlyphAt& g : glyphs) {
        EXPECT_TRUE(g.top == 71 || g.top == 149 || g.top == 56 || g.top == 134) << g.glyph << " at " << g.top;
    }
}

TEST_F(BattleHud, CompactBoxFlashesFor43FramesThenKeepsThePortColour) {
    Show(0, 30, 35, 50, 5);
    Show(1, 30, 35, 50, 5);
    mWorld->Scene().mode = SCENE_MODE_TURN;
    // The timer runs down each frame and ends by wrapping below zero to a value above 0xFEFF. A
    // step of 48 fits the bounds below: after 42 frames 2048 - 2016 = 32 is left, and the next
    // step wraps. Side 1 starts at 0 and so has no flashing frames.
    mWorld->P(0).state.infoBoxBlinkTimer = 2048;
    mWorld->P(1).state.infoBoxBlinkTimer = 0;
    const uintptr_t port = 0x0A141EFF;      // (10, 20, 30), alpha 178 below
    const uintptr_t alternate = 0xC8000000; // (200, 0, 0)
    int changes = 0;
    uintptr_t last = 0;
    for (int frame = 1; frame <= 60; frame++) {
        const std::vector<Word> words = RenderFrame();
        const size_t left = IndexOfWord(words, kMarkLeft);
        const size_t right = IndexOfWord(words, kMarkRight, left);
        ASSERT_LT(right, words.size());
        const size_t leftPrim = IndexOfPrimColour(words, left);
        const size_t rightPrim = IndexOfPrimColour(words, right);
        // The colour found must lie before the right mark. Otherwise the search would have run
        // past side 0's box and picked up side 1's colour.
        ASSERT_LT(leftPrim, right);
        ASSERT_LT(rightPrim, words.size());
        // The low byte is alpha, which is masked off so that only red, green and blue are
        // compared.
        const uintptr_t leftColour = words[leftPrim].w1 & 0xFFFFFF00;
        const uintptr_t rightColour = words[rightPrim].w1 & 0xFFFFFF00;
        ASSERT_EQ(rightColour, 0x28323C00u) << "side 1 set to 0: port 1's colour at once, frame " << frame;
        if (frame <= 43) {
            EXPECT_TRUE(leftColour == (port & 0xFFFFFF00) || leftColour == alternate) << frame;
            // Frame 1 has no earlier colour to compare with; counting it against the initial 0
            // would add a change that never happened.
            if (frame > 1 && leftColour != last) {
                changes++;
            }
        } else {
            EXPECT_EQ(leftColour, port & 0xFFFFFF00) << "stopped at frame " << frame;
            EXPECT_GT(mWorld->P(0).state.infoBoxBlinkTimer, 0xFEFF);
        }
        if (frame == 42) {
            EXPECT_LE(mWorld->P(0).state.infoBoxBlinkTimer, 0xFEFF) << "still flashing after 42 frames";
        }
        last = leftColour;
    }
    EXPECT_GE(changes, 7) << "the colour changes every 5 to 6 frames";
}

TEST_F(BattleHud, CompactBoxesAndMessageWaitForTheTransition) {
    Show(0, 30, 35, 50, 5);
    Show(1, 30, 35, 50, 5);
    mWorld->Scene().mode = SCENE_MODE_TURN;
    mWorld->Scene().transitionStep = 1;
    const std::vector<Word> words = RenderFrame();
    // An index equal to the size means the mark was not found, so no compact box was begun.
    EXPECT_EQ(IndexOfWord(words, kMarkLeft), words.size());
    EXPECT_TRUE(GlyphsOf(words).empty());
}

// The strip wipe covers the HUD: drawn last in the modes that draw it, not at all in the others.
TEST_F(BattleHud, TheStripWipeIsDrawnLastInTheModesThatShowIt) {
    Show(0, 30, 35, 50, 5);
    Show(1, 30, 35, 50, 5);
    std::vector<u8> band(STRIP_WIPE_TEXTURE_BYTES, 0x77);
    struct Case {
        s32 mode;
        bool drawn;
    };
    const Case cases[] = {{SCENE_MODE_CHOOSE, true},         {SCENE_MODE_TURN, true},
                          {SCENE_MODE_INTRO, true},          {SCENE_MODE_OPENING, true},
                          {SCENE_MODE_ATTRACT_CHOOSE, true}, {SCENE_MODE_ATTRACT_TURN, true},
                          {SCENE_MODE_SHOWCASE, false},      {SCENE_MODE_DEMO_CHOOSE, false},
                          {SCENE_MODE_DEMO_TURN, false},     {3, false}};
    for (const Case& c : cases) {
        // The wipe state is global, so each case starts it afresh; a wipe left over from the
        // previous mode would otherwise affect the next one.
        StripWipe::Reset();
        gStripWipe.stripWipeTexture = band.data();
        BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, 16);
        mWorld->Scene().mode = c.mode;
        const std::vector<Word> words = RenderFrame();
        const auto wipe = reinterpret_cast<uintptr_t>(band.data());
        size_t first = words.size();
        for (size_t i = 0; i < words.size() && first == words.size(); i++) {
            // Keeps the index of the first load of the band texture. When there is none, first
            // stays at words.size(), which makes the loop below empty for the modes without a
            // wipe.
            first = (words[i].w0 >> 24) == kTextureImageOp && words[i].w1 == wipe ? i : first;
        }
        EXPECT_EQ(first < words.size(), c.drawn) << "mode " << c.mode;
        for (size_t i = first; i < words.size(); i++) {
            if ((words[i].w0 >> 24) == kTextureImageOp) {
                EXPECT_EQ(words[i].w1, wipe) << "mode " << c.mode << ": nothing of the HUD after the wipe";
            }
        }
    }
    // The global wipe state points into band, which ends with this test, so it is reset while the
    // buffer still exists.
    StripWipe::Reset();
}

// The HUD tables' faults: each row draws through a bad table entry and must draw nothing for it.
TEST_F(BattleHud, BadTableEntriesDrawNothing) {
    std::vector<u8> icon(24 * 11 * 2, kStatusIconTexel);
    // Every entry gets a real texture, so a case that draws nothing does so because of its index
    // and not because the table was empty. Icon 3 proves that a good index does draw.
    std::fill(std::begin(gBattleStatusIcons), std::end(gBattleStatusIcons), icon.data());
    std::vector<u8> tag(32 * 9 * 2, 0x22);
    std::fill(std::begin(gBattleTypeLabels), std::end(gBattleTypeLabels), tag.data());
    struct Case {
        const char* what;
        void (*draw)();
        size_t rects;
    };
    const Case cases[] = {
        {"status icon 3", [] { BattleHud_DrawStatusIcon(3, 10, 10); }, 1},
        {"status icon 0 means none", [] { BattleHud_DrawStatusIcon(0, 10, 10); }, 0},
        {"status icon 7 is past the table", [] { BattleHud_DrawStatusIcon(7, 10, 10); }, 0},
        {"status icon -1", [] { BattleHud_DrawStatusIcon(-1, 10, 10); }, 0},
        {"type 27 is past the labels", [] { BattleHud_DrawTypeLabel(27, 10, 10); }, 0},
        {"type 200", [] { BattleHud_DrawTypeLabel(200, 10, 10); }, 0},
        {"glyph 12 is past the table", [] { BattleHud_DrawGlyph(12, 10, 10); }, 0},
        {"glyph -1", [] { BattleHud_DrawGlyph(-1, 10, 10); }, 0},
    };
    for (const Case& c : cases) {
        ListCapture capture;
        c.draw();
        EXPECT_EQ(RectsOf(capture.Words()).size(), c.rects) << c.what;
    }
    ListCapture capture;
    BattleHud_DrawTypeLabel(26, 10, 10);
    EXPECT_FALSE(capture.Words().empty()) << "the last of the 27 labels draws";
}

TEST_F(BattleHud, AGlyphEntryOfZeroDrawsNothing) {
    SetGlyphEntry(3, 0);
    ListCapture capture;
    // The text 5/35 takes four places of 8 pixels from 100. The 3 at 116 is left out but still
    // advances the position, so the last 5 stands at 124 and the returned end is 132.
    EXPECT_EQ(BattleHud_DrawMoveMpTextLTR(100, 50, 5, 35), 132) << "the place of the 3 is kept";
    const std::vector<DrawnRect> rects = RectsOf(capture.Words());
    ASSERT_EQ(rects.size(), 3u);
    for (const DrawnRect& r : rects) {
        EXPECT_NE(r.texture, 0u);
    }
    EXPECT_EQ(rects[2].left, 124);
}

TEST_F(BattleHud, GlyphsNeedTheLoadedBank) {
    // SetUp has mapped the bank, so unmapping it here leaves the glyph table's segment address
    // with nothing behind it.
    Memmap_ClearSegmentMemmap(3);
    ListCapture capture;
    BattleHud_DrawHpFractionText(10, 10, 5, 35);
    EXPECT_TRUE(RectsOf(capture.Words()).empty());
}

TEST_F(BattleHud, RightToLeftMpTextEndsAtItsEdge) {
    ListCapture capture;
    // Returns the left edge: six glyphs of 8 pixels ending at 100 begin at 100 - 48 = 52.
    EXPECT_EQ(BattleHud_DrawMoveMpTextRTL(100, 50, 12, 135), 52);
    EXPECT_EQ(RowText(GlyphsOf(capture.Words()), 50, 0, 200), "12/135");
}

TEST_F(BattleHud, SmallDigitsStopAtASpaceAndAfterSeven) {
    struct Case {
        const char* text;
        const char* drawn;
    };
    // The hyphen selects the separator glyph. Skipping the space instead of stopping there would
    // read back as more than "12".
    const Case cases[] = {{"12 34", "12"}, {"1-2", "1/2"}, {"123456789", "1234567"}, {"", ""}};
    for (const Case& c : cases) {
        ListCapture capture;
        BattleHud_DrawSmallDigits(c.text, 0, 0);
        EXPECT_EQ(RowText(GlyphsOf(capture.Words()), 0, 0, 320), c.drawn) << c.text;
    }
}

TEST_F(BattleHudText, ALongTrainerNameIsClippedToTheLabel) {
    struct Case {
        const char* what;
        const char* name;
        size_t bytes;
        size_t drawn;
    };
    // The name field is 16 bytes and need not end in 0: what follows it must not be read.
    const Case cases[] = {
        {"short", "ABCD", 5, 4},
        {"sixteen bytes without an end", "ABCDEFGHIJKLMNOP", 16, 10},
        {"two-byte characters are not split", "A\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2", 12, 5},
    };
    for (const Case& c : cases) {
        struct {
            char name[16];
            char after[16];
        } field;
        // Filling both arrays with Z gives a read past the name something visible to print, which
        // would raise the rectangle count.
        std::memset(&field, 'Z', sizeof field);
        std::memcpy(field.name, c.name, c.bytes);
        ListCapture capture;
        BattleHud_DrawTrainerNameLabel(100, 50, 0, field.name, 0);
        const std::vector<DrawnRect> rects = RectsOf(capture.Words());
        EXPECT_EQ(rects.size(), c.drawn) << c.what;
        for (const DrawnRect& r : rects) {
            EXPECT_GE(r.left, 102) << c.what << ": starts inside the label";
        }
    }
}

TEST_F(BattleHudText, NamesOfThirteenBytesWithoutAnEndStayInTheirField) {
    BattleCrin& crin = Show(0, 30, 35, 50, 5);
    std::memset(crin.nickname, 'N', sizeof crin.nickname);
    // The neighbouring name is filled with printable bytes too, so running on past the 13 bytes of
    // the nickname would show as extra rectangles.
    std::memset(crin.tobikOtNameHead, 'X', sizeof crin.tobikOtNameHead);
    ListCapture capture;
    BattleHud_DrawCrinInfoBox(&mWorld->P(0), &crin, nullptr, 100, 50, 70, 40, 1, 2, 3, 178);
    size_t text = 0;
    for (const DrawnRect& r : RectsOf(capture.Words())) {
        // The box draws other rectangles as well; only those on the name's row, 2 pixels below the
        // box's top at 50, are counted.
        text += r.top == 52 ? 1 : 0;
    }
    EXPECT_EQ(text, 13u);
}

TEST_F(BattleHudText, TheShowcaseFadesInTheActingCreaturesNicknameCentredLow) {
    Show(1, 30, 35, 50, 5);
    mWorld->Scene().mode = SCENE_MODE_SHOWCASE;
    mWorld->Scene().actingSide = 1;
    mWorld->P(1).state.rosterIndex = 0;
    gBattleHudBoxes.battleHudNicknameAlpha = 0;
    std::vector<Word> words;
    for (int frame = 0; frame < 3; frame++) {
        words = RenderFrame();
    }
    EXPECT_EQ(gBattleHudBoxes.battleHudNicknameAlpha, 15) << "5 a frame";
    const std::vector<DrawnRect> rects = RectsOf(words);
    ASSERT_EQ(rects.size(), 4u) << "NICK and nothing else";
    // Four letters are centred on 154 at 3 pixels of shift each, giving 142.
    EXPECT_EQ(rects[0].left, 154 - 4 * 3);
    EXPECT_EQ(rects[0].top, 190);
    for (int frame = 0; frame < 60; frame++) {
        RenderFrame();
    }
    // At 5 a frame 255 is reached after 51 frames; 63 have been drawn by now, so this also proves
    // that the alpha stops there instead of wrapping.
    EXPECT_EQ(gBattleHudBoxes.battleHudNicknameAlpha, 255);
}

TEST_F(BattleHudText, AMoveAbove165ShowsThePlaceholderAndNoMp) {
    BattleCrin& crin = Show(0, 30, 35, 50, 5);
    crin.moves[0] = 170;
    // Show has already copied the moves to the side's runtime data, so the change must be made in
    // both places to keep them equal.
    mWorld->Rt(0).moves[0] = 170;
    gBattleHudTexts[BATTLE_HUD_TEXT_NO_MOVE] = "?????";
    mWorld->Scene().mode = SCENE_MODE_CHOOSE;
    mWorld->P(0).state.selectedCommandOption = BATTLE_MENU_MOVES;
    mWorld->P(0).state.showingCommandOptions = 1;
    const std::vector<Word> words = RenderFrame();
    // Cleared before the checks, because a failing ASSERT leaves the test early and this fixture's
    // TearDown does not clear the text table.
    gBattleHudTexts[BATTLE_HUD_TEXT_NO_MOVE] = nullptr;
    EXPECT_EQ(RowText(GlyphsOf(words), 30, 96, 180), "") << "no MP text for slot 0";
    EXPECT_EQ(RowText(GlyphsOf(words), 43, 200, 300), "5/35") << "slot 1 as ever";
    std::vector<int> name;
    for (const DrawnRect& r : RectsOf(words)) {
        if (r.top == 19 && r.left >= 104 && r.left < 220) {
            name.push_back(r.left);
        }
    }
    ASSERT_EQ(name.size(), 5u) << "the placeholder, right-aligned to x + 90";
    // At 5 pixels a letter the five letters begin at 186 - 25 = 161.
    EXPECT_EQ(name.front(), 96 + 90 - 5 * 5);
}

// A creature at 0 HP shows label 1, whatever status it kept; one with HP shows its status's label.
TEST(BattleHudLabels, AFaintedCreatureShowsLabelOneWhateverItsStatus) {
    struct Case {
        u16 hp;
        u8 status;
        s32 label;
    };
    // The same status values appear with and without HP: status 2 gives label 2 at 10 HP but label
    // 1 at 0 HP, so the HP test must come before the status.
    for (const Case c : {Case{0, 0, 1}, Case{0, 2, 1}, Case{0, 0x08, 1}, Case{10, 2, 2}, Case{10, 0x08, 3}}) {
        BattleCrin creature{};
        creature.hp = c.hp;
        creature.statusCondition = c.status;
        EXPECT_EQ(BattleHud_StatusLabelIndex(&creature), c.label) << c.hp << " HP, status " << int(c.status);
    }
    EXPECT_EQ(BattleHud_StatusLabelIndex(nullptr), 1);
}

TEST_F(BattleHud, FlatRectangleLeftOfTheScreenIsCutAtZero) {
    ListCapture capture;
    BattleHud_DrawFlatRect(-5, 10, 70, 40, 1, 2, 3, 178);
    const std::vector<DrawnRect> rects = RectsOf(capture.Words());
    ASSERT_EQ(rects.size(), 1u);
    // The corner is read from an unsigned 12-bit field in quarter pixels, which cannot hold -5, so
    // the cut has to happen before the rectangle is written.
    EXPECT_EQ(rects[0].left, 0);
    ListCapture none;
    // From -80 at a width of 70 the right edge is at -10, so nothing is left after the cut and no
    // rectangle may be emitted.
    BattleHud_DrawFlatRect(-80, 10, 70, 40, 1, 2, 3, 178);
    EXPECT_TRUE(RectsOf(none.Words()).empty());
}

} // namespace BattleHudListTests
