/*
 * Exercises the window kit piece by piece: window animation and frames, text boxes, buttons, menu
 * selections, number editing, the save prompt and a few creature and status lookups. The tests
 * call the game functions directly and read the outcome from return values, from the struct passed
 * in, from the display list that drawing extends at gGfxBuffer.displayListHead, and from the
 * service log shared by the fakes. Globals such as the frame textures, font metrics, player 1's
 * controller and the species table are swapped for test values and put back afterwards, so one
 * test does not disturb the next.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/AudioServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/records/battle_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using ChromeTesting::ChromeTest;
using ChromeTesting::TexRect;

namespace {

// These bits have two uses: alone as the dpad argument of the selection functions, and or-ed into
// buttonPressed for the save prompt.
constexpr s32 kDown = 0x0400;
constexpr s32 kUp = 0x0800;
constexpr s32 kLeft = 0x0200;
constexpr s32 kRight = 0x0100;

class UiKitWindows : public ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        mFrame = gUiFrameStandard;
        // All four texture pointers share one zeroed buffer, because the tests look at where the
        // frame is drawn and not at its pixels.
        gUiFrameStandard = {0, 0, mTop.data(), mTop.data(), mTop.data(), mTop.data()};
    }
    void TearDown() override {
        // The global must stop pointing into mTop before the fixture, and the buffer with it, is
        // destroyed.
        gUiFrameStandard = mFrame;
        ChromeTest::TearDown();
    }

    // The right edge of the frame's top side: the frame's width less 8.
    std::vector<s32> TopSides() const {
        std::vector<s32> rights;
        const std::vector<TexRect> rects = TexRects();
        // Drawing one frame yields four textured rectangles with the top side first, so every
        // fourth entry starts a new frame. The i + 3 bound leaves out an incomplete group at the
        // end.
        for (size_t i = 0; i + 3 < rects.size(); i += 4) {
            rights.push_back(rects[i].x1);
        }
        return rights;
    }

    // Must stay ahead of the fakes: members are built in declaration order, and each fake takes a
    // reference to this log.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    std::array<u8, 128> mTop{};
    FrameTextures mFrame{};
};

// One call's outcome: the window's state and timer after the call, and what the call returned.
// Comparing whole runs of these catches a wrong order as well as a wrong value.
struct AnimationStep {
    s32 state, timer, result;
    bool operator==(const AnimationStep&) const = default;
};

// Lets GoogleTest print the steps in readable form when two runs differ.
std::ostream& operator<<(std::ostream& out, const AnimationStep& s) {
    return out << "{" << s.state << ", " << s.timer << ", " << s.result << "}";
}

TEST_F(UiKitWindows, WindowOpensOverFourCallsRestsSettledAndCloses) {
    Window window{};
    std::vector<AnimationStep> steps;
    for (int i = 0; i < 8; i++) {
        const s32 result = Window_UpdateAnimation(&window);
        steps.push_back({window.state, window.animTimer, result});
    }
    // The call returns 1 while the frame is still growing (timers 1 to 4) and 0 from the fifth
    // call on. The timer stops at 6, and one call later the state settles at 2 and stays there.
    const std::vector<AnimationStep> opening = {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1},
                                                {1, 5, 0}, {1, 6, 0}, {2, 6, 0}, {2, 6, 0}};
    EXPECT_EQ(steps, opening);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{4}) << "the opening sound once";

    // Setting the timer is enough to start closing; the next call moves the state from 2 to 3 by
    // itself.
    window.animTimer = WINDOW_CLOSE_TIMER;
    steps.clear();
    for (int i = 0; i < 6; i++) {
        const s32 result = Window_UpdateAnimation(&window);
        steps.push_back({window.state, window.animTimer, result});
    }
    // Closing takes four calls in state 3, then rests in state 4 with the timer held at 11. Unlike
    // the open window, a closed one keeps returning 1.
    const std::vector<AnimationStep> closing = {{3, 8, 1}, {3, 9, 1}, {3, 10, 1}, {3, 11, 1}, {4, 11, 1}, {4, 11, 1}};
    EXPECT_EQ(steps, closing);
}

TEST_F(UiKitWindows, OpeningAndClosingFramesGrowAndShrinkFromSixteen) {
    struct Case {
        s32 w, h;
        std::vector<s32> opening; // the top side's right edge, frame by frame
    };
    // For width 100 the frame starts at 16 and grows by (100 - 16) / 4 = 21 a call: 16, 37, 58,
    // 79, which less 8 gives 8, 29, 50, 71. The full 100 is not reached in these four calls. A
    // window smaller than 16 stays at 16 throughout, hence 8 each time.
    const Case cases[] = {{100, 60, {8, 29, 50, 71}}, {10, 10, {8, 8, 8, 8}}};
    for (const Case& c : cases) {
        Window window{};
        Window_SetRect(&window.frame, 0, 0, c.w, c.h);
        window.frame.style = UI_STYLE_NO_FILL;
        gGfxBuffer.displayListHead = mList.data();
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(Window_UpdateAndDrawFrame(&window), 1);
        }
        EXPECT_EQ(TopSides(), c.opening) << c.w;
        window.animTimer = WINDOW_CLOSE_TIMER;
        // Rewinding the list drops the opening frames, so TopSides sees the closing ones alone.
        gGfxBuffer.displayListHead = mList.data();
        // Five calls are made but four edges are expected: the fifth draws no frame.
        for (int i = 0; i < 5; i++) {
            Window_UpdateAndDrawFrame(&window);
        }
        EXPECT_EQ(TopSides(), std::vector<s32>(c.opening.rbegin(), c.opening.rend())) << "gone on the fifth";
    }
}

TEST_F(UiKitWindows, OpenWindowIsFilledByItsStyle) {
    struct Case {
        const char* name;
        s32 style;
        Color_RGBA8 colour;
        const char* fill;
    };
    // Flat and Primitive share style 0 and differ in alpha alone: 255 gives the flat fill, 128 the
    // primitive one. The other two rows are told apart by their style.
    const Case cases[] = {{"Flat", 0, {1, 2, 3, 255}, "flat"},
                          {"Primitive", 0, {1, 2, 3, 128}, "primitive"},
                          {"Gradient", UI_STYLE_GRADIENT, {1, 2, 3, 255}, "gradient"},
                          {"None", UI_STYLE_NO_FILL, {1, 2, 3, 255}, "none"}};
    for (const Case& c : cases) {
        Window window{};
        Window_SetRect(&window.frame, 40, 40, 64, 48);
        window.frame.style = c.style;
        window.frame.color = c.colour;
        // Starts past the growing stage, so a single call draws the window open and returns 0.
        window.animTimer = 6;
        gGfxBuffer.displayListHead = mList.data();
        EXPECT_EQ(Window_UpdateAndDrawFrame(&window), 0) << c.name;
        // The first fill before the frame's texture loads.
        std::string seen = "none";
        for (const Gfx& g : Drawn()) {
            // The top byte of the first word identifies the command. The gradient is recognised by
            // its whole first word instead.
            const uintptr_t op = g.w0 >> 24;
            // Stopping here keeps the frame's own commands from being taken for a fill, which is
            // how the style without a fill ends as "none".
            if (op == 0xF5) {
                break;
            }
            if (op == 0xF7) {
                seen = "flat";
            } else if (op == 0xFA) {
                seen = "primitive";
            } else if (g.w0 == 0xFC30FE61) {
                seen = "gradient";
            }
            if (seen != "none") {
                break;
            }
        }
        EXPECT_EQ(seen, c.fill) << c.name;
    }
}

TEST_F(UiKitWindows, StaticFramedWindowsInsetTheirFlatFillByTwo) {
    WindowFrame frame{};
    Window_SetRect(&frame, 10, 20, 40, 30);
    frame.style = UI_STYLE_FRAME16;
    frame.color = {8, 8, 8, 255};
    Window_DrawFrame(&frame);
    const auto fills = Fills();
    ASSERT_EQ(fills.size(), 1u);
    // The left and top edges are 10 + 2 and 20 + 2; the right and bottom are 10 + 40 - 3 and 20 +
    // 30 - 3, both 47. The colour is copied from the result, so this compares the rectangle alone.
    EXPECT_EQ(fills[0], (ChromeTesting::FillRect{fills[0].colour, 12, 22, 47, 47}));
}

TEST_F(UiKitWindows, TextBoxIsCentredBelowTheTopMargin) {
    const UiFontMetrics saved = gUiFontMetrics[0];
    gUiFontMetrics[0] = {16, 2, 4};
    TextBox box{};
    const char text[] = "abcdefghijklmnopqrst"; // 20 bytes: 10 two-byte characters
    TextBox_Init(&box, text, 0, 2, 0);
    // Only TextBox_Init needs the test metrics, so the global is put back before the checks.
    gUiFontMetrics[0] = saved;
    // The box is centred on x 320: 232 + 176 / 2.
    EXPECT_EQ(box.window.frame.x, 232);
    EXPECT_EQ(box.window.frame.y, 243);
    EXPECT_EQ(box.window.frame.width, 176);
    EXPECT_EQ(box.window.frame.height, 50);
    EXPECT_EQ(box.window.frame.style, UI_STYLE_GRADIENT);
    EXPECT_EQ(box.window.state, WINDOW_OPENING);
}

TEST_F(UiKitWindows, BlinkingBoxShowsFourCallsInEveryEight) {
    BlinkingTextBox box{};
    box.frame = {0, 0, 32, 32, UI_STYLE_NO_FILL, {}, {}};
    std::string shown;
    for (int i = 0; i < 16; i++) {
        // The list head moves only when something is drawn, so comparing it before and after tells
        // a shown call from a blank one without looking at the commands.
        const Gfx* before = gGfxBuffer.displayListHead;
        BlinkingTextBox_Draw(&box);
        shown += gGfxBuffer.displayListHead != before ? '1' : '0';
    }
    EXPECT_EQ(shown, "1111000011110000");
    box.noBlink = 1;
    const Gfx* before = gGfxBuffer.displayListHead;
    // A fresh cycle draws on its first four calls anyway, so noBlink is tried with the timer
    // further along.
    box.blinkTimer = 5;
    BlinkingTextBox_Draw(&box);
    EXPECT_NE(gGfxBuffer.displayListHead, before);
}

TEST_F(UiKitWindows, LabeledButtonShowsTheCursorFrameOrItsHighlight) {
    LabeledButton button{};
    const Color_RGBA8 colour = {10, 20, 30, 255};
    Window_InitLabeled(&button, 100, 200, 72, &colour, "OK");
    EXPECT_EQ(button.height, 24);
    EXPECT_EQ(button.fontSize, 8);
    // The text lands at 106,202, which is 6 right of and 2 below the button's corner at 100,200.
    Window_DrawLabeled(&button, UI_ITEM_CURSOR);
    EXPECT_TRUE(Fills().empty()) << "the cursor frame, no fill";
    EXPECT_TRUE(mServices.Has("print 106,202 OK"));
    gGfxBuffer.displayListHead = mList.data();
    Window_DrawLabeled(&button, 0x10);
    ASSERT_EQ(Fills().size(), 1u);
    // The highlight lies just inside the 72 by 24 button: 100 + 1 and 200 + 1 at one corner, 100 +
    // 72 - 2 = 170 and 200 + 24 - 2 = 222 at the other.
    EXPECT_EQ(Fills()[0], (ChromeTesting::FillRect{Fills()[0].colour, 101, 201, 170, 222}));
}

// One key press on a selection: adjust is the function under test, result its return value, after
// the index it leaves, and sound whether the cursor sound is expected.
struct SelectionCase {
    const char* name;
    s32 (*adjust)(UiSelection*, s32);
    s32 index, count, dpad;
    s32 result, after;
    bool sound;
};

class UiKitSelections : public UiKitWindows, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UiKitSelections, StepsWrapAroundAndPlayTheCursorSound) {
    const SelectionCase& c = GetParam();
    UiSelection selection{nullptr, c.index, c.count};
    EXPECT_EQ(c.adjust(&selection, c.dpad), c.result);
    EXPECT_EQ(selection.index, c.after);
    EXPECT_EQ(mServices.Sounds(), c.sound ? std::vector<int>{1} : std::vector<int>{});
}

// A step returns 1 and wraps at both ends: with 5 rows, down from 4 gives 0 and up from 0 gives 4.
// A key of the other axis returns 0, leaves the index and makes no sound. GoogleTest requires the
// case names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, UiKitSelections,
    ::testing::Values(SelectionCase{"DownFromTheLastWraps", Ui_AdjustVerticalSelection, 4, 5, kDown, 1, 0, true},
                      SelectionCase{"UpFromTheFirstWraps", Ui_AdjustVerticalSelection, 0, 5, kUp, 1, 4, true},
                      SelectionCase{"VerticalIgnoresLeft", Ui_AdjustVerticalSelection, 2, 5, kLeft, 0, 2, false},
                      SelectionCase{"RightIsNext", Ui_AdjustHorizontalSelection, 0, 2, kRight, 1, 1, true},
                      SelectionCase{"LeftFromTheFirstWraps", Ui_AdjustHorizontalSelection, 0, 2, kLeft, 1, 1, true},
                      SelectionCase{"HorizontalIgnoresDown", Ui_AdjustHorizontalSelection, 1, 2, kDown, 0, 1, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The initialiser of before reads value, minimum, maximum, number of digits, cursor digit. Digit 0
// is the ones, so cursor digit 1 changes the value in steps of 10.
struct NumericCase {
    const char* name;
    UiNumberInput before;
    s32 dpad;
    s32 value, cursorDigit;
};

class UiKitNumericEdit : public UiKitWindows, public ::testing::WithParamInterface<NumericCase> {};

TEST_P(UiKitNumericEdit, EditsTheDigitUnderTheCursor) {
    const NumericCase& c = GetParam();
    UiNumberInput input = c.before;
    EXPECT_EQ(Ui_AdjustNumericSelection(&input, c.dpad), 1);
    EXPECT_EQ(input.value, c.value);
    EXPECT_EQ(input.cursorDigit, c.cursorDigit);
    // The sound follows the key and not the change: RightStopsAtTheOnes alters nothing and still
    // plays it.
    EXPECT_EQ(mServices.Sounds(), c.dpad != 0 ? std::vector<int>{1} : std::vector<int>{});
}

// At the maximum, up wraps to the digits below the cursor: 255 leaves 5, raised to 10 when the
// minimum is 10. Below it, a step is clamped: 250 + 10 gives 255 and 5 - 10 gives 0. Down at the
// minimum jumps straight to 255. The cursor does not wrap; it stops at 0 and at 2 for three
// digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, UiKitNumericEdit,
    ::testing::Values(NumericCase{"UpAtTheMaximumKeepsTheLowDigits", {255, 0, 255, 3, 1}, kUp, 5, 1},
                      NumericCase{"UpAtTheMaximumFloorsAtTheMinimum", {255, 10, 255, 3, 1}, kUp, 10, 1},
                      NumericCase{"UpIsCappedAtTheMaximum", {250, 0, 255, 3, 1}, kUp, 255, 1},
                      NumericCase{"DownFromTheMinimumWrapsToTheMaximum", {0, 0, 255, 3, 1}, kDown, 255, 1},
                      NumericCase{"DownIsFlooredAtTheMinimum", {5, 0, 255, 3, 1}, kDown, 0, 1},
                      NumericCase{"RightMovesTowardTheOnes", {5, 0, 255, 3, 1}, kRight, 5, 0},
                      NumericCase{"RightStopsAtTheOnes", {5, 0, 255, 3, 0}, kRight, 5, 0},
                      NumericCase{"LeftStopsAtTheLastDigit", {5, 0, 255, 3, 2}, kLeft, 5, 2},
                      NumericCase{"NoKeyStillAnswersOne", {5, 0, 255, 3, 2}, 0, 5, 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UiKitWindows, SelectionDirectionReadsNewPresses) {
    Controller pad{};
    EXPECT_EQ(Ui_GetSelectionDirection(&pad), 0);
    pad.buttonPressed = 0x8000;
    EXPECT_EQ(Ui_GetSelectionDirection(&pad), 1);
    // Both buttons are set here, 0x8000 and 0x4000, so the result shows which one is tested first.
    pad.buttonPressed = 0xC000;
    EXPECT_EQ(Ui_GetSelectionDirection(&pad), -1) << "B wins";
    EXPECT_EQ(Ui_GetSelectionDirection(nullptr), 0);
}

// The prompt on player 1's pad, its rows on the repeat controller.
class UiKitSavePrompt : public UiKitWindows {
protected:
    void SetUp() override {
        UiKitWindows::SetUp();
        mSavedPlayer = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        SavePrompt_Init(&mPrompt, 100, 100);
        // Skips the opening animation, since the prompt ignores input while its window is opening.
        mPrompt.window.animTimer = 6;
        Window_UpdateAnimation(&mPrompt.window);
        // Whatever the set-up logged must not count among the sounds a test expects.
        mServices.Clear();
    }
    void TearDown() override {
        // mPad is a member of this fixture, so the global must not keep its address after the
        // test.
        gPlayer1Controller = mSavedPlayer;
        // The repeat state outlives the fixture; without the reset, a direction pressed in one
        // test could carry over into the next.
        InputRepeat::Reset();
        UiKitWindows::TearDown();
    }
    Controller mPad{};
    Controller* mSavedPlayer = nullptr;
    SavePrompt mPrompt{};
};

TEST_F(UiKitSavePrompt, EachChoiceAnswersWithItsSound) {
    struct Case {
        s32 cursor;
        u16 pressed;
        s32 answer;
        std::vector<int> sounds;
    };
    // Rows 0 and 1 answer 1 and 2, row 2 cancels with -1, and 0x4000 cancels from row 1 as well.
    // One prompt serves all the cases, so answering does not by itself stop it from taking input.
    const Case cases[] = {
        {0, 0x8000, 1, {29}}, {1, 0x8000, 2, {33}}, {2, 0x8000, -1, {3}}, {1, 0x4000, -1, {3}}, {0, 0, 0, {}}};
    for (const Case& c : cases) {
        mServices.Clear();
        mPrompt.menu.cursor = c.cursor;
        mPad.buttonPressed = c.pressed;
        EXPECT_EQ(SavePrompt_Update(&mPrompt), c.answer) << c.cursor << "/" << c.pressed;
        EXPECT_EQ(mServices.Sounds(), c.sounds);
    }
}

TEST_F(UiKitSavePrompt, ACursorMoveWinsOverAOnTheSameFrame) {
    mPad.buttonPressed = 0x8000 | kDown;
    // The move uses up the frame: A is not answered, so a choice cannot be confirmed on the row
    // the cursor is just leaving.
    EXPECT_EQ(SavePrompt_Update(&mPrompt), 0);
    EXPECT_EQ(mPrompt.menu.cursor, 1);
}

TEST_F(UiKitSavePrompt, AClosedOrOpeningPromptAnswersNothing) {
    mPad.buttonPressed = 0x8000;
    mPrompt.window.state = WINDOW_OPENING;
    EXPECT_EQ(SavePrompt_Update(&mPrompt), 0);
    mPrompt.window.state = WINDOW_CLOSING;
    EXPECT_EQ(SavePrompt_Update(&mPrompt), 0);
    EXPECT_TRUE(mServices.Sounds().empty());
}

TEST_F(UiKitWindows, CreatureHelpersReadTheMovesAndTheSpeciesTypes) {
    BattleCrin crin{};
    // Slot 1 stays empty between filled ones. The count therefore ends at 1, the checked lookup
    // refuses slot 2, and the unchecked one still reads it.
    crin.moves[0] = 5;
    crin.moves[2] = 7;
    crin.moves[3] = 9;
    EXPECT_EQ(BattleCrin_CountMoves(&crin), 1) << "counting stops at the first empty slot";
    EXPECT_EQ(BattleCrin_GetMoveIndexChecked(&crin, 2), -1);
    // Move ids count from 1 and indices from 0, so 7 gives 6 and an empty slot gives -1. The
    // largest id accepted is 165; 166 gives -2, which keeps it distinct from an empty slot.
    EXPECT_EQ(BattleCrin_GetMoveIndex(&crin, 2), 6);
    EXPECT_EQ(BattleCrin_GetMoveIndex(&crin, 1), -1);
    crin.moves[0] = 166;
    EXPECT_EQ(BattleCrin_GetMoveIndex(&crin, 0), -2);
    crin.moves[0] = 165;
    EXPECT_EQ(BattleCrin_GetMoveIndex(&crin, 0), 164);

    // The species table is global, so the two entries changed here are put back at the end of the
    // test.
    const SpeciesData saved[2] = {gSpeciesData[0], gSpeciesData[1]};
    gSpeciesData[0].type1 = gSpeciesData[0].type2 = 22;
    gSpeciesData[1].type1 = 3;
    gSpeciesData[1].type2 = 24;
    // Species ids count from 1 too: id 1 reads entry 0 and id 2 reads entry 1, while id 0 has no
    // entry and gives -1.
    crin.species.id = 1;
    EXPECT_EQ(Vorplin_GetTypeIndex(&crin, 0), 11);
    EXPECT_EQ(Vorplin_GetTypeIndex(&crin, 1), -1) << "a single-typed species has no second type";
    crin.species.id = 2;
    EXPECT_EQ(Vorplin_GetTypeIndex(&crin, 1), 13);
    crin.species.id = 0;
    EXPECT_EQ(Vorplin_GetTypeIndex(&crin, 0), -1);
    gSpeciesData[0] = saved[0];
    gSpeciesData[1] = saved[1];
}

TEST_F(UiKitWindows, StatusIconsTakeTheFirstConditionInTheirOrder) {
    // Any of the three lowest bits gives icon 2 and wins over the higher ones, as 0x0B shows;
    // after that the lower bit wins, so 0x30 gives 4. Bit 0x80 alone has no icon.
    const std::pair<s32, s32> cases[] = {{0x00, 0}, {0x01, 2}, {0x07, 2}, {0x08, 3}, {0x0B, 2},
                                         {0x10, 4}, {0x30, 4}, {0x20, 5}, {0x40, 6}, {0x80, 0}};
    for (const auto& [status, icon] : cases) {
        EXPECT_EQ(LabPC_StatusToIconIndex(status), icon) << status;
    }
    // Types up to 19 keep their number, and from 20 on 11 is taken off: 20 becomes 9 and 26
    // becomes 15.
    const std::pair<s32, s32> types[] = {{0, 0}, {8, 8}, {19, 19}, {20, 9}, {26, 15}};
    for (const auto& [type, row] : types) {
        EXPECT_EQ(Type_ToTableIndex(type), row) << type;
    }
}

} // namespace
