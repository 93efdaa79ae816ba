#include "fakes/LabDecks.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace ItemStoragePathsTesting {

using Rows = std::vector<std::pair<int, int>>;
using Steps = std::vector<std::string>;
using Sounds = std::vector<int>;

constexpr s32 kPort = 1;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
// Frames between two presses: every window has finished opening or closing by then.
constexpr size_t kGap = 16;
constexpr size_t kFirstPress = 30;

// The terminal's menu: down to item storage and in. The organize window: move, from the bag, down past the cartridge
// PC to the console box as target, which has no place for the trainer yet: the first confirmation opens.
const std::vector<u16> kToFirstConfirmation = {kDown, kA, kA, kA, kDown, kA};

// The terminal as the menu state runs it, item storage chosen by player 1's pad, over in-memory decks of the active
// port 1 (trainer 0x1234 "NEM"). The bag holds 5 of item 20; all four console item boxes belong to other trainers.
class ItemStoragePaths : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        LinkTrainerCartridge(kPort);
        mDecks.SetItems(0x23, kPort, 0, {{20, 5}});
        const char* const owners[4] = {"TA", "TB", "TC", "TD"};
        for (int i = 0; i < 4; i++) {
            mDecks.owners[static_cast<size_t>(i)] = {true, 100 + i, owners[i]};
            mDecks.SetItems(0x12, 0, i, {{50 + i, 1 + i}});
        }
        gLabItemTexts.emptySource[0] = "NOTHING TO MOVE";
        gLabItemTexts.firstConfirmText = "FREE A BOX?";
        gLabItemTexts.secondConfirmText = "DISCARD IT?";
        gLabItemTexts.deleteFooter = "WHOSE BOX?";
        gLabItemTexts.saveDataHelp[0] = "DISCARD";
        gLabItemTexts.saveDataHelp[1] = "VIEW";
        gLabItemTexts.saveDataHelp[2] = "BACK";
    }
    void TearDown() override {
        gLabItemTexts = LabItemTexts{};
        ScreenTest::TearDown();
    }
    // The presses one every kGap frames; the terminal's result. Should the screens not have left by then, the pad
    // goes on backing out, "don't save" in between, so that a broken path ends the run instead of holding it.
    s32 Visit(const std::vector<u16>& presses) {
        s32 result = 0;
        RunScreens(
            [&] {
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
                result = LabTerminal_Init(0, 0);
            },
            ScreenTesting::Spaced(presses, kFirstPress, kGap, {kB, kB, kB, kB, kB, kB, kB, kB, kDown, kA}));
        return result;
    }
    static std::vector<u16> Then(std::vector<u16> first, const std::vector<u16>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    }
    bool Printed(const std::string& line) const { return mServices.Has("print " + line); }
    // The sounds without the cursor's clicks: the windows opening (4) and what each confirm, cancel and refusal
    // played.
    Sounds Answers() const {
        Sounds sounds = mServices.Sounds();
        sounds.erase(std::remove(sounds.begin(), sounds.end(), 1), sounds.end());
        return sounds;
    }
    void ExpectConsoleBoxesAsLoaded() {
        const char* const owners[4] = {"TA", "TB", "TC", "TD"};
        for (int i = 0; i < 4; i++) {
            const auto& owner = mDecks.owners[static_cast<size_t>(i)];
            EXPECT_TRUE(owner.present) << i;
            EXPECT_EQ(owner.trainerId, 100 + i) << i;
            EXPECT_EQ(owner.name, owners[i]) << i;
            EXPECT_EQ(mDecks.Items(0x12, 0, i), (Rows{{50 + i, 1 + i}})) << i;
        }
    }

    LabTesting::LabDecks mDecks{mServices};
};

// Every way back out of freeing a console box leaves the four boxes as they were: No and B on the first
// confirmation return to the target menu; in the owners' list Up wraps to the last box; its window shows that
// owner, browses the box's items and goes back; B in the list gives up, and the other trainer's items are not left
// behind in the console list, which the source menu then refuses as empty.
TEST_F(ItemStoragePaths, BackingOutOfFreeingABoxChangesNothing) {
    const std::vector<u16> presses = Then(kToFirstConfirmation, {kA,               // No
                                                                 kA,               // the console box again
                                                                 kB,               // cancelled
                                                                 kA,               // and again
                                                                 kLeft, kA,        // Yes: the owners' list
                                                                 kUp,   kA,        // wraps to the fourth box
                                                                 kDown, kA,        // view its items
                                                                 kB,               // back to the buttons
                                                                 kDown, kA,        // back to the owners' list
                                                                 kB,               // give up freeing a box
                                                                 kB,               // target menu to source menu
                                                                 kDown, kDown, kA, // the console box: refused
                                                                 kA,               // the message closes
                                                                 kB,    kB,        // source menu, buttons: leave
                                                                 kB});             // and leave the terminal
    EXPECT_EQ(Visit(presses), GAME_STATE_MAIN_MENU);
    // Sound 4 is a window opening. The terminal and item storage; move, bag and console, each menu opening; the
    // console box twice more after No and B; the owners' list, the fourth box and its window; view, back to the
    // buttons, back to the list; giving up; the source menu again; the refusal in its message box; leaving.
    EXPECT_EQ(Answers(), (Sounds{4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 4, 2, 4, 2, 3, 3, 3, 3, 4, 8, 4, 3, 3, 3}));
    EXPECT_TRUE(PrintedText("FREE A BOX?"));
    EXPECT_TRUE(PrintedText("WHOSE BOX?"));
    // The owners' list at (43, 92): each box's owner and id on its row.
    for (int i = 0; i < 4; i++) {
        const std::string y = std::to_string(104 + 62 * i);
        EXPECT_TRUE(Printed("132," + y + " " + std::string(1, 'T') + static_cast<char>('A' + i))) << i;
        EXPECT_TRUE(Printed("137," + std::to_string(134 + 62 * i) + " " + std::to_string(100 + i))) << i;
    }
    // The box window at (214, 69) names its owner at (402, 83).
    EXPECT_TRUE(Printed("402,83 TD")) << "the fourth box's owner";
    EXPECT_FALSE(Printed("402,83 TA"));
    EXPECT_TRUE(PrintedText("VIEW"));
    EXPECT_TRUE(PrintedText("BACK"));
    EXPECT_TRUE(PrintedText("NOTHING TO MOVE"));
    EXPECT_FALSE(PrintedText("DISCARD IT?"));
    EXPECT_TRUE(mDecks.Steps().empty()) << "nothing to save";
    ExpectConsoleBoxesAsLoaded();
    EXPECT_EQ(mDecks.Items(0x23, kPort, 0), (Rows{{20, 5}}));
}

// Discarding the third box, with a No on the second confirmation first, opens the freed box as the target; one of
// the bag's items moved into it and saved makes it the trainer's: its old items are gone, the other three stay.
TEST_F(ItemStoragePaths, AFreedBoxTakesTheMovedItemAndBecomesTheTrainers) {
    const std::vector<u16> presses = Then(kToFirstConfirmation, {kLeft, kA,        // Yes
                                                                 kDown, kDown, kA, // the third box
                                                                 kA,               // discard
                                                                 kA,               // No: back to its window
                                                                 kA,               // discard
                                                                 kLeft, kA,        // Yes
                                                                 kA, kA, kA,       // item 20, one, placed
                                                                 kB, kB,           // buttons, leave
                                                                 kA,               // save
                                                                 kB});             // leave the terminal
    EXPECT_EQ(Visit(presses), GAME_STATE_MAIN_MENU);
    // Up to the first confirmation; the owners' list, the third box and its window; discard twice, each opening
    // the second confirmation; the item, the quantity selector, accepted and placed; leaving, the save prompt, save.
    EXPECT_EQ(Answers(), (Sounds{4, 2, 4, 2, 4, 2, 4, 2, 4, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 24, 3, 3, 4, 29, 3}));
    EXPECT_TRUE(Printed("402,83 TC")) << "the third box's owner";
    EXPECT_TRUE(PrintedText("DISCARD IT?"));
    EXPECT_EQ(mDecks.Steps(),
              (Steps{"validate 1", "flush 35,1,0", "write 1", "require 1", "pending 18,0,2", "commit"}));
    EXPECT_EQ(mDecks.Items(0x23, kPort, 0), (Rows{{20, 4}}));
    EXPECT_EQ(mDecks.Items(0x12, 0, 2), (Rows{{20, 1}}));
    EXPECT_TRUE(mDecks.owners[2].present);
    EXPECT_EQ(mDecks.owners[2].trainerId, 0x1234);
    EXPECT_EQ(mDecks.owners[2].name, "NEM");
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(mDecks.owners[static_cast<size_t>(i)].trainerId, 100 + i) << i;
        EXPECT_EQ(mDecks.Items(0x12, 0, i), (Rows{{50 + i, 1 + i}})) << i;
    }
}

// With a change made, leaving asks: B on the prompt goes back to organizing (the next leave asks again), and
// "don't save" leaves with everything as loaded. The sounds up to the prompt: the terminal and item storage; move,
// bag and PC with their menus; the item, the quantity selector, accepted and placed; back to the buttons, leaving,
// the prompt opening.
struct PromptCase {
    const char* name;
    std::vector<u16> answer;
    Sounds sounds;
    Steps steps;
    Rows bag;
    Rows pc;
};

const PromptCase kPromptCases[] = {
    {"CancelThenSave",
     {kB, kB, kA, kB},
     {4, 2, 4, 2, 4, 2, 4, 2, 2, 4, 2, 24, 3, 3, 4, 3, 3, 4, 29, 3},
     {"validate 1", "flush 35,1,0", "flush 34,1,0", "write 1", "require 1"},
     {{20, 4}},
     {{20, 1}}},
    {"DontSave", {kDown, kA, kB}, {4, 2, 4, 2, 4, 2, 4, 2, 2, 4, 2, 24, 3, 3, 4, 33, 3}, {}, {{20, 5}}, {}},
};

class ItemStorageSavePrompt : public ItemStoragePaths, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ItemStorageSavePrompt, CancelGoesBackAndDontSaveWritesNothing) {
    const PromptCase& c = GetParam();
    // Move, the bag, the cartridge PC, item 20, one, placed; buttons; leave.
    const std::vector<u16> move = {kDown, kA, kA, kA, kA, kA, kA, kA, kB, kB};
    EXPECT_EQ(Visit(Then(move, c.answer)), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(Answers(), c.sounds);
    EXPECT_EQ(mDecks.Steps(), c.steps);
    EXPECT_EQ(mDecks.Items(0x23, kPort, 0), c.bag);
    EXPECT_EQ(mDecks.Items(0x22, kPort, 0), c.pc);
    ExpectConsoleBoxesAsLoaded();
}

INSTANTIATE_TEST_SUITE_P(Answers, ItemStorageSavePrompt, ::testing::ValuesIn(kPromptCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace ItemStoragePathsTesting
