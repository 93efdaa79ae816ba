// The switch and forfeit panels as a player meets them: pad presses run the command phase frame by frame, and each
// frame's HUD is read back from its display list: the button icons by their masks, the small glyphs by their place.

#include "../turn_input/CommandInputTesting.h"
#include "BattleHudTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace BattleHudListTests {

// The HUD bank's masked icons, each named by the pad button it stands for (none for Back, OK and the hand).
struct HudIconMask {
    uintptr_t mask;
    const char* name;
    u16 button;
};
constexpr HudIconMask kHudIconMasks[] = {{0x3007A80, "C-up", U_CBUTTONS},
                                         {0x30072A0, "C-right", R_CBUTTONS},
                                         {0x3007540, "C-down", D_CBUTTONS},
                                         {0x30077E0, "C-left", L_CBUTTONS},
                                         {0x3009FC0, "A", A_BUTTON},
                                         {0x300A200, "B", B_BUTTON},
                                         {0x300A440, "Start", START_BUTTON},
                                         {0x3009B40, "Back", 0},
                                         {0x3009D80, "OK", 0},
                                         {0x300A7A0, "hand", 0}};

struct IconAt {
    std::string name;
    u16 button;
    int left;
    int top;
};

// Side 0's panels stand right of its status box.
bool InSide0Menus(int left) {
    return left >= 95;
}

// The icons of side 0's menus, in the order drawn.
std::vector<IconAt> Side0Icons(const std::vector<Word>& words) {
    std::vector<IconAt> icons;
    for (const DrawnRect& r : RectsOf(words)) {
        for (const HudIconMask& m : kHudIconMasks) {
            if (r.texture == m.mask && InSide0Menus(r.left)) {
                icons.push_back({m.name, m.button, r.left, r.top});
            }
        }
    }
    return icons;
}

// "name@x,y" for each icon, so that a failing frame shows what it drew.
std::string Describe(const std::vector<IconAt>& icons) {
    std::string text;
    for (const IconAt& icon : icons) {
        text +=
            (text.empty() ? "" : " ") + icon.name + "@" + std::to_string(icon.left) + "," + std::to_string(icon.top);
    }
    return text;
}

// The name of the icon drawn with its corner at (x, y), or "" when none is.
std::string IconNameAt(const std::vector<IconAt>& icons, int x, int y) {
    for (const IconAt& icon : icons) {
        if (icon.left == x && icon.top == y) {
            return icon.name;
        }
    }
    return "";
}

// How many text rectangles (one a byte in the block font) stand on row `top` from `left` to `right`.
size_t TextBytes(const std::vector<Word>& words, const std::vector<u8>& font, int top, int left, int right) {
    const auto first = reinterpret_cast<uintptr_t>(font.data());
    size_t count = 0;
    for (const DrawnRect& r : RectsOf(words)) {
        count +=
            r.texture >= first && r.texture < first + font.size() && r.top == top && r.left >= left && r.left < right
                ? 1
                : 0;
    }
    return count;
}

// Side 0 is a human on pad 0 and so is side 1 on pad 1, which presses nothing: the phase waits for side 0. Creature
// k of side 0 is at level 11 + k with 20 + k of 40 HP and a nickname of k + 1 letters.
class CommandPanels : public BattleHudText {
protected:
    std::unique_ptr<BattleWorld> MakeWorld() override { return std::make_unique<CommandTesting::CommandWorld>(); }

    void SetUp() override {
        BattleHudText::SetUp();
        World().SetHuman(1);
        std::snprintf(World().Roster(0).trainerName, sizeof World().Roster(0).trainerName, "%s", "TRAINER");
        for (int k = 0; k < 6; k++) {
            BattleCrin& crin = World().Roster(0).vorplinPicked[k];
            crin.level = static_cast<u8>(11 + k);
            crin.hp = static_cast<u16>(20 + k);
            crin.maxHp = 40;
            std::memset(crin.nickname, 0, sizeof crin.nickname);
            std::memset(crin.nickname, 'N', static_cast<size_t>(k + 1));
        }
        gBattleHudTexts[BATTLE_HUD_TEXT_FORFEIT] = "FORFEIT?";
        gBattleHudTexts[BATTLE_HUD_TEXT_NO] = "NO";
        gBattleHudTexts[BATTLE_HUD_TEXT_YES] = "YES";
    }

    void TearDown() override {
        std::fill(std::begin(gBattleHudTexts), std::end(gBattleHudTexts), nullptr);
        BattleHudText::TearDown();
    }

    CommandTesting::CommandWorld& World() { return static_cast<CommandTesting::CommandWorld&>(*mWorld); }

    // One frame of the command phase with pad 0 pressing `pressed` and holding `held` too; what side 0's part of the
    // HUD then shows.
    std::vector<Word> Press(u16 pressed, u16 held = 0) {
        World().Frames({{0, 0, pressed, held}}, 1);
        ListCapture capture(16384);
        BattleMenu_DrawSide0Menus(&World().P(0), static_cast<s32>(World().P(0).state.selectedCommandOption));
        return capture.Words();
    }

    // The switch panel's entry of slot k: its corner.
    static int EntryLeft(int k) { return k < 3 ? 97 : 198; }
    static int EntryTop(int k) { return 31 + 29 * (k % 3); }
};

TEST_F(CommandPanels, TheForfeitPromptsHandFollowsTheDPadAndNoGoesBackToTheCommands) {
    struct Step {
        const char* what;
        u16 pressed;
        int handX; // -1: no prompt
    };
    // The prompt at (95, 14): the hand on y + 20, under "No" at x + 27 and under "Yes" at x + 100.
    const Step steps[] = {
        {"Start opens the prompt on No", START_BUTTON, 122}, {"right moves the hand to Yes", R_JPAD, 195},
        {"right again keeps it there", R_JPAD, 195},         {"left moves it back to No", L_JPAD, 122},
        {"A on No leaves the prompt", A_BUTTON, -1},
    };
    for (const Step& step : steps) {
        const std::vector<Word> words = Press(step.pressed);
        const std::vector<IconAt> icons = Side0Icons(words);
        if (step.handX >= 0) {
            ASSERT_EQ(icons.size(), 1u) << step.what << ": " << Describe(icons);
            EXPECT_EQ(IconNameAt(icons, step.handX, 34), "hand") << step.what << ": " << Describe(icons);
            EXPECT_EQ(TextBytes(words, mGlyphs, 19, 135, 300), 8u) << step.what << ": the question";
            EXPECT_EQ(TextBytes(words, mGlyphs, 34, 145, 217), 2u) << step.what << ": No";
            EXPECT_EQ(TextBytes(words, mGlyphs, 34, 217, 300), 3u) << step.what << ": Yes";
        } else {
            EXPECT_EQ(Describe(icons), "A@103,18 B@166,18 Start@230,18") << step.what;
        }
    }
    EXPECT_EQ(World().Scene().winner, 0);
}

// B opens the switch menu under the back/OK bar; with R held the team shows, each creature beside the button that
// picks it; R released shows the bar again, and L goes back to the commands.
TEST_F(CommandPanels, TheSwitchPanelShowsWhileRIsHeldAndLGoesBack) {
    std::vector<IconAt> icons = Side0Icons(Press(B_BUTTON));
    EXPECT_EQ(Describe(icons), "Back@103,18 OK@160,18") << "details hidden";

    const std::vector<Word> panel = Press(R_TRIG, R_TRIG);
    const std::vector<GlyphAt> glyphs = GlyphsOf(panel);
    icons = Side0Icons(panel);
    EXPECT_EQ(icons.size(), 6u) << Describe(icons);
    EXPECT_EQ(TextBytes(panel, mGlyphs, 18, 140, 297), 7u) << "the trainer's name in the title";
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE("slot " + std::to_string(k));
        const int x = EntryLeft(k);
        const int y = EntryTop(k);
        EXPECT_EQ(RowText(glyphs, y + 4, x, x + 30), "L" + std::to_string(11 + k)) << "level";
        EXPECT_EQ(RowText(glyphs, y + 20, x + 38, x + 100), std::to_string(20 + k) + "/.40") << "HP";
        EXPECT_EQ(TextBytes(panel, mGlyphs, y + 2, x + 24, x + 100), static_cast<size_t>(k + 1)) << "nickname";
        EXPECT_NE(IconNameAt(icons, x + 8, y + 13), "") << "the button icon";
    }

    EXPECT_EQ(Describe(Side0Icons(Press(0))), "Back@103,18 OK@160,18") << "R released";
    EXPECT_EQ(Describe(Side0Icons(Press(L_TRIG))), "A@103,18 B@166,18 Start@230,18") << "L goes back";
    EXPECT_EQ(World().Menu(0), static_cast<u32>(BATTLE_MENU_COMMAND));
}

// Whatever button a creature's entry shows, pressing it picks that creature; once picked, no menu is left.
TEST_F(CommandPanels, EachCreatureIsPickedByTheButtonItsEntryShows) {
    for (const int brought : {6, 4, 3}) {
        World().Bring(0, brought);
        for (int k = 1; k < brought; k++) {
            SCOPED_TRACE(std::to_string(brought) + " brought, slot " + std::to_string(k));
            World().P(0).state.selectedCommand = BATTLE_COMMAND_NONE;
            World().P(0).state.selectedCommandOption = BATTLE_MENU_COMMAND;
            Press(B_BUTTON);
            const std::vector<IconAt> icons = Side0Icons(Press(R_TRIG, R_TRIG));
            ASSERT_EQ(icons.size(), static_cast<size_t>(brought)) << Describe(icons);
            u16 button = 0;
            for (const IconAt& icon : icons) {
                button = icon.left == EntryLeft(k) + 8 && icon.top == EntryTop(k) + 13 ? icon.button : button;
            }
            ASSERT_NE(button, 0) << Describe(icons);
            const std::vector<IconAt> after = Side0Icons(Press(button, R_TRIG));
            EXPECT_EQ(World().Menu(0), static_cast<u32>(BATTLE_MENU_READY));
            EXPECT_EQ(World().P(0).state.actionChosen, static_cast<u32>(k));
            EXPECT_TRUE(after.empty()) << Describe(after);
        }
    }
}

// A creature that fainted must be replaced: its menu has OK alone, and L does not leave it.
TEST_F(CommandPanels, AFaintedCreaturesSwitchMenuHasOnlyOk) {
    World().Roster(0).vorplinPicked[0].hp = 0;
    World().P(0).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
    EXPECT_EQ(Describe(Side0Icons(Press(0))), "OK@103,18");
    EXPECT_EQ(Describe(Side0Icons(Press(L_TRIG))), "OK@103,18") << "L cannot go back";
    EXPECT_EQ(World().Menu(0), static_cast<u32>(BATTLE_MENU_SWITCH));
    EXPECT_EQ(Side0Icons(Press(R_TRIG, R_TRIG)).size(), 6u) << "R still shows the team";
}

// A roster of three shows the narrow roster panel; a tag team whose rosters brought three each shows both side by
// side, the partner's creatures in the second.
TEST_F(CommandPanels, RostersOfThreeShowRosterPanels) {
    struct Case {
        const char* what;
        int tagTeamSize;
        const char* icons;
    };
    const Case cases[] = {
        {"one roster", 1, "C-up@105,44 C-right@105,73 C-down@105,102"},
        {"a tag team", 2, "C-up@105,44 C-right@105,73 C-down@105,102 C-up@207,44 C-right@207,73 C-down@207,102"},
    };
    for (const Case& c : cases) {
        World().Side(0).tagTeamSize = static_cast<u8>(c.tagTeamSize);
        World().Bring(0, 3);
        for (int k = 0; k < 3; k++) {
            BattleTesting::BattleWorld::CrinSpec partner;
            partner.level = static_cast<u8>(21 + k);
            World().PutCrin(0, k, partner, 1);
        }
        World().Bring(0, 3, 1);
        World().P(0).state.selectedCommand = BATTLE_COMMAND_NONE;
        World().P(0).state.selectedCommandOption = BATTLE_MENU_COMMAND;
        Press(B_BUTTON);
        const std::vector<Word> words = Press(R_TRIG, R_TRIG);
        EXPECT_EQ(Describe(Side0Icons(words)), c.icons) << c.what;
        const std::vector<GlyphAt> glyphs = GlyphsOf(words);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(RowText(glyphs, EntryTop(k) + 4, 97, 127), "L" + std::to_string(11 + k)) << c.what;
            EXPECT_EQ(RowText(glyphs, EntryTop(k) + 4, 198, 228),
                      c.tagTeamSize == 2 ? "L" + std::to_string(21 + k) : "")
                << c.what;
        }
    }
}

} // namespace BattleHudListTests
