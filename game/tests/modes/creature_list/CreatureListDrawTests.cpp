#include "../ModeDrawFixture.h"

#include "game/modes/creature_list/creature_list.h"
#include "game/modes/creature_list/filter_windows.h"
#include "game/modes/creature_list/item_use.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/tobik_save/tobik_save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureListDrawTesting {

// The creature list's windows drawn into a list of their own, with the text colours and pictures each test sets and
// gets back after it.
class CreatureListDraw : public ChromeTesting::ModeDrawTest {
protected:
    void SetUp() override {
        ModeDrawTest::SetUp();
        std::memcpy(mTextColors, gUiTextColors, sizeof mTextColors);
        mArrow = gLabItemUseData.arrow;
        mOk = gLabPCListTexts.selectOk;
        mMarks = gLabSourceSelectData;
        std::memcpy(mArrows, gLabCountSelectorArrows, sizeof mArrows);
    }
    void TearDown() override {
        std::memcpy(gUiTextColors, mTextColors, sizeof mTextColors);
        gLabItemUseData.arrow = mArrow;
        gLabPCListTexts.selectOk = mOk;
        gLabSourceSelectData = mMarks;
        std::memcpy(gLabCountSelectorArrows, mArrows, sizeof mArrows);
        ModeDrawTest::TearDown();
    }
    // Whether the calls hold these in this order (others may stand between them).
    bool InOrder(const std::vector<std::string>& wanted) const {
        const std::vector<std::string> calls = mServices.Calls();
        auto at = calls.begin();
        for (const std::string& w : wanted) {
            at = std::find(at, calls.end(), w);
            if (at == calls.end()) {
                return false;
            }
            ++at;
        }
        return true;
    }
    // Where a picture's pixels were copied to: its rectangles' top-left corners.
    std::vector<std::pair<int, int>> PlacesOf(const std::vector<u8>& pixels) const {
        std::vector<std::pair<int, int>> places;
        for (const ChromeTesting::TexRect& r : RectsOf(pixels.data())) {
            places.emplace_back(r.x0, r.y0);
        }
        return places;
    }

    Color_RGBA8 mTextColors[UI_TEXT_COLOR_COUNT]{};
    UiImage mArrow{};
    const char* mOk = nullptr;
    LabSourceSelectData mMarks{};
    UiImage mArrows[4]{};
};

// A source or box row takes the kit's colour for its flags: the normal pair, or the disabled pair for an empty
// source; the pair's first colour under the cursor, its second elsewhere.
TEST_F(CreatureListDraw, SourceAndBoxRowsAreLitByTheKitsRule) {
    gUiTextColors[0] = {1, 1, 1, 255};
    gUiTextColors[1] = {2, 2, 2, 255};
    gUiTextColors[2] = {3, 3, 3, 255};
    gUiTextColors[3] = {4, 4, 4, 255};
    LabPCSource source{};
    source.name = "SRC";
    LabPCBox box{};
    struct Case {
        s32 flags;
        const char* env;
    };
    const Case cases[] = {{0x002, "1,1,1,255"}, {0x000, "2,2,2,255"}, {0x102, "3,3,3,255"}, {0x100, "4,4,4,255"}};
    for (const Case& c : cases) {
        Draw([&] { LabSourceSelect_DrawRow(100, 50, &source, 0, c.flags, nullptr); });
        EXPECT_EQ(EnvOfPrintAt("148,54"), c.env) << "source row, flags " << c.flags;
        Draw([&] { LabBoxList_DrawBoxName(100, 50, &box, 0, c.flags, nullptr); });
        EXPECT_EQ(EnvOfPrintAt("148,54"), c.env) << "box row, flags " << c.flags;
    }
}

// The OK button (238, 271), 72 x 24, takes its offsets (10, 12) as label x and font argument: the label in the
// 20-pixel font 2 below the button's top, inside it.
TEST_F(CreatureListDraw, TheOkLabelStandsInsideItsButton) {
    gLabPCListTexts.selectOk = "OK";
    auto screen = std::make_unique<LabPCListScreen>();
    LabPCList_InitSources(screen.get());
    LabSourceSelect_Init(&screen->sourceSelect, 120, 103, &screen->sourceMatrix, nullptr);
    Open(screen->sourceSelect.window);
    Draw([&] { LabSourceSelect_Draw(&screen->sourceSelect, 2); });
    EXPECT_TRUE(InOrder({"font 8,12", "print 248,273 OK"}));
    EXPECT_TRUE(mServices.Starting("print 248,283").empty()) << "nothing below the button's lower edge";
}

// The result window's title is drawn two-cycle: white, toward the primitive colour (255, 172, 172).
TEST_F(CreatureListDraw, TheResultTitleIsDrawnTwoCycle) {
    LabItemResult result{"TITLE", 0, {5}, {7}};
    LabMessageWindow window{};
    LabPCList_InitMessageWindow(&window, 182, 234, &result);
    Open(window.window);
    Draw([&] { LabPCList_DrawMessageWindow(&window); });
    EXPECT_TRUE(
        InOrder({"env 255,255,255,255", "twocycle on", "prim 255,172,172,255", "print 200,252 TITLE", "twocycle off"}));
}

// The 32 x 24 arrow between a result's two values stands at x + 122, y + 54, copied 1:1; without its picture the
// place stays empty.
TEST_F(CreatureListDraw, TheResultArrowIsItsPictureOrNothing) {
    LabItemResult result{"TITLE", 0, {5}, {7}};
    LabMessageWindow window{};
    LabPCList_InitMessageWindow(&window, 182, 234, &result);
    Open(window.window);
    Draw([&] { LabPCList_DrawMessageWindow(&window); });
    for (const Gfx& g : Drawn()) {
        // No rectangle fills the arrow's place (its lower-right corner at (336, 312)).
        EXPECT_FALSE(g.w0 >> 24 == 0xF6 && ChromeTesting::Pixel(g.w0, 12) == 336 &&
                     ChromeTesting::Pixel(g.w0, 0) == 312);
    }

    std::vector<u8> pixels(32 * 24 * 2, 0x5A);
    gLabItemUseData.arrow = {32, 24, 32, pixels.data()};
    Draw([&] { LabPCList_DrawMessageWindow(&window); });
    std::vector<ChromeTesting::TexRect> arrow;
    for (const ChromeTesting::TexRect& r : TexRects()) {
        if (r.texture == reinterpret_cast<uintptr_t>(pixels.data())) {
            arrow.push_back(r);
        }
    }
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(std::vector<int>({arrow[0].x0, arrow[0].y0, arrow[0].x1, arrow[0].y1}),
              std::vector<int>({304, 288, 335, 311}));
}

// The check marks, the box list's arrow and the level window's arrows are their pictures where the windows place
// them; without pixels nothing stands in their place.
TEST_F(CreatureListDraw, MarksAndArrowsArePicturesOrNothing) {
    LabPCSource source{};
    LabPCBox box{};
    DigitSelector level{50, 1, 100, 3, 0};
    Draw([&] { LabSourceSelect_DrawRow(100, 50, &source, 0, 0x08, nullptr); });
    EXPECT_TRUE(Fills().empty()) << "no block for a missing check mark";
    Draw([&] { LabPCList_DrawLevelInput(&level, 100, 50, 2); });
    EXPECT_TRUE(Fills().empty()) << "no block for a missing arrow";

    std::vector<u8> checked(16 * 16 * 2, 1), unchecked(16 * 16 * 2, 2), arrow(11 * 18 * 2, 3), up(14 * 8 * 2, 4),
        down(14 * 8 * 2, 5);
    gLabSourceSelectData.checked = {16, 16, 16, checked.data()};
    gLabSourceSelectData.unchecked = {16, 16, 16, unchecked.data()};
    gLabSourceSelectData.arrow = {11, 18, 11, arrow.data()};
    gLabCountSelectorArrows[0] = {14, 8, 14, up.data()};
    gLabCountSelectorArrows[2] = {14, 8, 14, down.data()};
    using Places = std::vector<std::pair<int, int>>;
    Draw([&] { LabSourceSelect_DrawRow(100, 50, &source, 0, 0x08, nullptr); });
    EXPECT_EQ(PlacesOf(checked), (Places{{108, 54}}));
    EXPECT_TRUE(PlacesOf(unchecked).empty());
    Draw([&] { LabBoxList_DrawBoxName(100, 50, &box, 0, 0x02, nullptr); });
    EXPECT_EQ(PlacesOf(unchecked), (Places{{108, 54}}));
    EXPECT_EQ(PlacesOf(arrow), (Places{{129, 55}})) << "the lit box row's arrow";
    Draw([&] { LabPCList_DrawLevelInput(&level, 100, 50, 2); });
    EXPECT_EQ(PlacesOf(up), (Places{{147, 40}}));
    EXPECT_EQ(PlacesOf(down), (Places{{147, 72}}));
}

// The quantity selector's and the level window's active digit sit in the menus' rounded cursor frame, 26 x 26 in the
// cursor colour: the button frame drawn there belongs to no screen.
TEST_F(CreatureListDraw, TheActiveDigitSitsInTheRoundedCursorFrame) {
    const Color_RGBA8 cursor = D_80073520;
    D_80073520 = {0x12, 0x34, 0x56, 0xF0};
    LabItemCountSelector selector{};
    LabItem_InitCountSelector(&selector, 100, 50, 20, 20);
    Open(selector.window);
    DigitSelector level{50, 1, 100, 3, 0};
    constexpr uintptr_t kTop = kFrameTop, kRight = kFrameRight, kBottom = kFrameBottom, kLeft = kFrameLeft;
    using Rects = std::vector<ChromeTesting::TexRect>;
    struct Case {
        const char* window;
        std::function<void()> draw;
        Rects frame;
    };
    const Case cases[] = {
        {"quantity",
         [&] { LabItem_DrawCountSelector(&selector); },
         {{kTop, 151, 63, 169, 71, 0, 0, 1024, 1024},
          {kRight, 169, 63, 177, 81, 0, 0, 1024, 1024},
          {kBottom, 159, 81, 177, 89, -10, 0, 1024, 1024},
          {kLeft, 151, 71, 159, 89, 0, -10, 1024, 1024}}},
        {"level",
         [&] { LabPCList_DrawLevelInput(&level, 100, 50, 2); },
         {{kTop, 141, 47, 159, 55, 0, 0, 1024, 1024},
          {kRight, 159, 47, 167, 65, 0, 0, 1024, 1024},
          {kBottom, 149, 65, 167, 73, -10, 0, 1024, 1024},
          {kLeft, 141, 55, 149, 73, 0, -10, 1024, 1024}}},
    };
    for (const Case& c : cases) {
        Draw(c.draw);
        EXPECT_EQ(RoundedFramePieces(), c.frame) << c.window;
        EXPECT_EQ(PrimBefore(kTop), 0x123456F0u) << c.window;
    }
    D_80073520 = cursor;
}

} // namespace CreatureListDrawTesting
