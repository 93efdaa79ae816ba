/*
 * Checks which image is drawn as a move's type label, and what the badge images themselves
 * contain. The MoveTypeLabel fixture gives text and console variables a fresh state in a temporary
 * folder, and its Drawn method picks a language, draws one label and reports the address of the
 * loaded image. That address tells the game's own tag from an entry of sTypeSymbols. The later
 * tests read the badges' texels directly and need no fixture, and the last one settles which types
 * have a badge at all.
 */
#include "fakes/DisplayListWords.h"

#include "game/ui/type_symbols.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/ByteOrder.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

// Stands in for the game's tag of 32 x 9 texels at 16 bits each. Only its address is compared.
u8 sTypeTag[32 * 9 * 2];

class MoveTypeLabel : public ::testing::Test {
protected:
    void SetUp() override {
        Port::Text::Reset();
        // The configuration lives in the temporary folder, so settings on the machine that runs
        // the tests don't decide the language.
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(mConfig));
    }
    void TearDown() override {
        Port::Text::Reset();
        // Drops the global's hold on this test's configuration, so that the next test starts with
        // its own.
        CVarSetConsoleVariable(nullptr);
    }
    // The address of the image loaded for the label.
    uintptr_t Drawn(s32 language, s32 type) {
        Port_Text_SetLanguage(language);
        // Leaves only this label's commands in the list, which lets a test go on to inspect mList
        // after the call.
        mList.Clear();
        TypeSymbols_DrawMoveTypeLabel(40, 60, type, sTypeTag);
        const std::vector<Word> images = OfOpcode(mList.Words(), 0xFD);
        // 0 stands for no image or more than one, and it matches neither a badge nor the tag.
        return images.size() == 1 ? images[0].w1 : 0;
    }

    // Must stay above mLumoHome, whose initialiser uses its path, since members are built in the
    // order they are declared.
    Fakes::TemporaryFolder mHome{"quenlow-type-label"};
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    ListCapture mList;
};

// The badge is stored at twice the label's size. Its tile ends at column 63 and row 17 (0xFC and
// 0x44 in quarter texels), so it holds 64 x 18 texels. Steps of 2.0 = 0x0800 fit them into the
// same 32 x 9 pixels that the tag takes up.
TEST_F(MoveTypeLabel, TranslatedLanguageShowsTheBadgeOfTypesThatHaveOne) {
    EXPECT_EQ(Drawn(PORT_LANG_EN, 20), reinterpret_cast<uintptr_t>(sTypeSymbols[20]));
    const std::vector<Word> words = mList.Words();
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0].w0, 0xFD100000u);
    EXPECT_EQ(words[3], (Word{0xF3000000, 0x0747F080})) << "1152 units, rows of 16 words";
    EXPECT_EQ(words[5], (Word{0xF5102000, 0x00080200}));
    EXPECT_EQ(words[6], (Word{0xF2000000, 0x000FC044}));
    EXPECT_EQ(words[7], (Word{0xE4120114, 0x000A00F0})) << "(40, 60) to (72, 69)";
    EXPECT_EQ(words[9], (Word{0xF1000000, 0x08000800})) << "shrunk to half size";
}

struct LabelCase {
    const char* name;
    s32 language;
    s32 type;
    bool badge;
};

// MoveTypeLabel is already a Test, so the parameter comes from WithParamInterface. TestWithParam
// would bring in a second Test base.
class LabelChoice : public MoveTypeLabel, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelChoice, GameTagOrBadge) {
    const LabelCase& c = GetParam();
    const uintptr_t image = Drawn(c.language, c.type);
    if (c.badge) {
        // The table is indexed only for cases that expect a badge, so the types -1 and 27 are
        // never used as an index here.
        EXPECT_EQ(image, reinterpret_cast<uintptr_t>(sTypeSymbols[c.type]));
    } else {
        EXPECT_EQ(image, reinterpret_cast<uintptr_t>(sTypeTag));
        EXPECT_EQ(OfOpcode(mList.Words(), 0xE4)[0], (Word{0xE4120114, 0x000A00F0})) << "the tag at 32 x 9";
    }
}

// Types -1 and 27 lie just outside both ends of the table, while 0 and 26 are its first and last
// entries. Type 20 appears with three languages, so that there only the language decides.
INSTANTIATE_TEST_SUITE_P(Cases, LabelChoice,
                         ::testing::Values(LabelCase{"GameLanguageKeepsTheTag", PORT_LANG_ORIGINAL, 20, false},
                                           LabelCase{"JapaneseKeepsTheTag", PORT_LANG_JA, 20, false},
                                           LabelCase{"TypeSixKeepsTheTag", PORT_LANG_EN, 6, false},
                                           LabelCase{"TypeNineKeepsTheTag", PORT_LANG_DE, 9, false},
                                           LabelCase{"TypeNineteenKeepsTheTag", PORT_LANG_FR, 19, false},
                                           LabelCase{"TypeAboveTheTableKeepsTheTag", PORT_LANG_EN, 27, false},
                                           LabelCase{"NegativeTypeKeepsTheTag", PORT_LANG_EN, -1, false},
                                           LabelCase{"Normal", PORT_LANG_EN, 0, true},
                                           LabelCase{"Ghost", PORT_LANG_IT, 8, true},
                                           LabelCase{"Dragon", PORT_LANG_KO, 26, true}),
                         [](const ::testing::TestParamInfo<LabelCase>& p) { return std::string(p.param.name); });

// Texels are stored row by row, each as two bytes with the high byte first. (12, 4) is found at
// byte 2 x (4 x 64 + 12) = 536.
u16 BadgeTexelAt(const u8* badge, int x, int y) {
    return Lumo::LoadBe16(badge + 2 * (y * TYPE_SYMBOL_WIDTH + x));
}

// A texel whose 8-bit components (c5 x 255 / 31) are (r, g, b), opaque.
u16 ExpectedBadgeTexel(int r, int g, int b) {
    // Turns an 8-bit component back into its 5-bit level by trying all 32. 197 gives 24, as 24 x
    // 255 / 31 is 197 after truncation. A value that no level produces gives -1, so the colours in
    // the table must be exact results of this formula.
    auto five = [](int c) {
        for (int c5 = 0; c5 < 32; c5++) {
            if (c5 * 255 / 31 == c) {
                return c5;
            }
        }
        return -1;
    };
    // For (197, 197, 180) the levels are 24, 24 and 22, and the texel is 0xC62D with the opaque
    // bit set.
    return static_cast<u16>(five(r) << 11 | five(g) << 6 | five(b) << 1 | 1);
}

struct BadgeCase {
    const char* name;
    s32 type;
    int light[3];
    int base[3];
};

class TypeBadge : public ::testing::TestWithParam<BadgeCase> {};

// Counts over the whole badge first, then samples single texels. Column 12 lies clear of the
// rounded ends, so rows 4 and 13 there show the two halves' plain colours.
TEST_P(TypeBadge, PillInTheTypesColoursWithAWhitePictogram) {
    const BadgeCase& c = GetParam();
    const u8* badge = sTypeSymbols[c.type];
    // An assertion rather than an expectation, because the loops below read through the pointer.
    ASSERT_NE(badge, nullptr);
    int transparent = 0;
    int white = 0;
    for (int y = 0; y < TYPE_SYMBOL_HEIGHT; y++) {
        for (int x = 0; x < TYPE_SYMBOL_WIDTH; x++) {
            const u16 texel = BadgeTexelAt(badge, x, y);
            // Bit 0 is the texel's alpha, so a clear bit means transparent whatever the colour
            // bits hold.
            if ((texel & 1) == 0) {
                transparent++;
                EXPECT_TRUE(x < 8 || x >= TYPE_SYMBOL_WIDTH - 8) << "only the rounded ends: " << x << "," << y;
            }
            white += texel == 0xFFFF ? 1 : 0;
        }
    }
    EXPECT_EQ(transparent, 90);
    EXPECT_GT(white, 8) << "a pictogram";
    EXPECT_EQ(BadgeTexelAt(badge, 0, 0) & 1, 0) << "the corner is cut";
    EXPECT_EQ(BadgeTexelAt(badge, 12, 4), ExpectedBadgeTexel(c.light[0], c.light[1], c.light[2])) << "upper half";
    EXPECT_EQ(BadgeTexelAt(badge, 12, 13), ExpectedBadgeTexel(c.base[0], c.base[1], c.base[2])) << "lower half";
    // The middle of the top row belongs to the outline. Only the red levels are compared, so each
    // base colour needs a red above zero.
    const u16 outline = BadgeTexelAt(badge, 32, 0);
    EXPECT_LT(outline >> 11 & 31, ExpectedBadgeTexel(c.base[0], c.base[1], c.base[2]) >> 11 & 31)
        << "darker than the base";
    // Row 9 is halfway down, where the rounded end reaches column 0.
    EXPECT_EQ(BadgeTexelAt(badge, 0, 9), outline) << "the outline runs round";
}

INSTANTIATE_TEST_SUITE_P(Types, TypeBadge,
                         ::testing::Values(BadgeCase{"Normal", 0, {197, 197, 180}, {172, 164, 148}},
                                           BadgeCase{"Fighting", 1, {213, 123, 115}, {189, 49, 41}},
                                           BadgeCase{"Flying", 2, {172, 180, 246}, {131, 148, 238}},
                                           BadgeCase{"Poison", 3, {189, 131, 197}, {156, 65, 164}},
                                           BadgeCase{"Ground", 4, {222, 197, 148}, {205, 164, 90}},
                                           BadgeCase{"Rock", 5, {197, 180, 131}, {164, 139, 57}},
                                           BadgeCase{"Bug", 7, {180, 197, 106}, {139, 172, 32}},
                                           BadgeCase{"Ghost", 8, {156, 139, 189}, {98, 82, 148}},
                                           BadgeCase{"Fire", 20, {246, 164, 115}, {238, 123, 41}},
                                           BadgeCase{"Water", 21, {139, 172, 246}, {74, 131, 238}},
                                           BadgeCase{"Grass", 22, {139, 205, 139}, {82, 180, 74}},
                                           BadgeCase{"Electric", 23, {246, 213, 106}, {238, 189, 24}},
                                           BadgeCase{"Psychic", 24, {246, 139, 172}, {238, 82, 131}},
                                           BadgeCase{"Ice", 25, {148, 222, 230}, {98, 197, 213}},
                                           BadgeCase{"Dragon", 26, {156, 139, 230}, {98, 74, 222}}),
                         [](const ::testing::TestParamInfo<BadgeCase>& p) { return std::string(p.param.name); });

// Checks both directions: the listed types must be null and the others must not be. The 27 types
// less type 6 and the eleven from 9 to 19 leave 15, which is also the number of cases given to
// TypeBadge.
TEST(BadgeTable, TypesWithoutABadgeHaveNone) {
    int badges = 0;
    for (int type = 0; type < TYPE_SYMBOL_COUNT; type++) {
        const bool none = type == 6 || (type >= 9 && type <= 19);
        EXPECT_EQ(sTypeSymbols[type] == nullptr, none) << type;
        badges += sTypeSymbols[type] != nullptr ? 1 : 0;
    }
    EXPECT_EQ(badges, 15);
}

} // namespace
