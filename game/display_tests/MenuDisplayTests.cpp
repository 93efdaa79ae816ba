#include "fakes/GamePictureTest.h"

#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/modes/stage_loader.h"
#include "game/text/font.h"
#include "game/ui/menu.h"
#include "game/ui/ui_graphics.h"
#include "port/gfx/memmap.h"

#include <memory>
#include <vector>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace MenuPicture {

// 16-bit colours (5-5-5-1) of the synthetic textures and fills.
constexpr u16 kBackground = 0x2109; // (33, 33, 33)
constexpr u16 kPanel = 0x0015;      // (0, 0, 82)
constexpr u16 kWhite = 0xFFFF;
constexpr u16 kGreen = 0x07C1;
constexpr u16 kYellow = 0xFFC1;
constexpr u16 kRed = 0xF801;
constexpr u16 kBlack = 0x0001;

// Where the textures sit in their segments, as the game's data has them.
constexpr u32 kStyleCTiles = 0x2DC0; // eight 8 x 8 tiles
constexpr u32 kHpLeftCap = 0x67D0;
constexpr u32 kHpRightCap = 0x6890;
constexpr u32 kHpEmpty = 0x6950;
constexpr u32 kHpHigh = 0x6A10;
constexpr u32 kHpMiddle = 0x6AD0;
constexpr u32 kHpLow = 0x6B90;
constexpr u32 kHpTextureBytes = 8 * 12 * 2;
// An HP bar's end cap, 2 x 12: the thinnest piece of the picture.
constexpr size_t kHpCapPixels = 2 * 12;

// The menu: three items of 180 x 30 at (30, 30) in a panel at (20, 20) of 200 x 120; each item prints its name at
// (x + 6, y + 8) and shows an HP bar of 80 pixels at (x + 90, y + 8).
constexpr s32 kPanelX = 20;
constexpr s32 kPanelY = 20;
constexpr s32 kMenuX = 30;
constexpr s32 kMenuY = 30;
constexpr s32 kCellW = 180;
constexpr s32 kCellH = 30;

struct Creature {
    const char* name;
    s32 hp;
    s32 maxHp;
};

void DrawCreature(s32 x, s32 y, void* item, s32 /*index*/, s32 /*flags*/, void* /*userArg*/) {
    const auto* creature = static_cast<const Creature*>(item);
    UseWhiteText();
    Font_Printf(x + 6, y + 8, "%s", creature->name);
    BattleHud_DrawHpBarTexture(x + 90, y + 8, 80, creature->hp, creature->maxHp);
}

class MenuDisplay : public GamePictureTest {
protected:
    void SetUp() override {
        GamePictureTest::SetUp();
        MakeTextures();
    }

    static void Fill16(std::vector<u8>& segment, u32 offset, u32 bytes, u16 colour) {
        for (u32 i = 0; i < bytes; i += 2) {
            segment[offset + i] = static_cast<u8>(colour >> 8);
            segment[offset + i + 1] = static_cast<u8>(colour);
        }
    }

    // Texels are in the console's byte order, as the renderer reads texture memory.
    void MakeTextures() {
        Fill16(mSegment1, kStyleCTiles, 8 * 128, kWhite);
        Fill16(mSegment1, kHpLeftCap, kHpTextureBytes, kWhite);
        Fill16(mSegment1, kHpRightCap, kHpTextureBytes, kWhite);
        Fill16(mSegment1, kHpEmpty, kHpTextureBytes, kBlack);
        Fill16(mSegment1, kHpHigh, kHpTextureBytes, kGreen);
        Fill16(mSegment1, kHpMiddle, kHpTextureBytes, kYellow);
        Fill16(mSegment1, kHpLow, kHpTextureBytes, kRed);
        // The cursor frame's four 8 x 8 intensity-alpha corners: a 2-pixel line along the sides each one starts.
        struct Corner {
            u32 offset;
            bool top, left;
        };
        for (const Corner& c : {Corner{0x9E98, true, true}, Corner{0x9F70, true, false}, Corner{0x9F28, false, false},
                                Corner{0x9EE0, false, true}}) {
            for (int row = 0; row < 8; row++) {
                for (int column = 0; column < 8; column++) {
                    const bool onRow = c.top ? row < 2 : row >= 6;
                    const bool onColumn = c.left ? column < 2 : column >= 6;
                    mSegment4[c.offset + row * 8 + column] = onRow || onColumn ? 0xFF : 0x00;
                }
            }
        }
        Memmap_SetSegmentMap(1, reinterpret_cast<uintptr_t>(mSegment1.data()), mSegment1.size());
        Memmap_SetSegmentMap(4, reinterpret_cast<uintptr_t>(mSegment4.data()), mSegment4.size());
    }

    GlTest::Picture Draw() {
        Gfx* const start = BeginFrame(kBackground);
        Memmap_SetSegments(&gGfxBuffer.displayListHead);
        Ui_DrawBorderedPanel(kPanelX, kPanelY, 200, 120, kPanel);

        Creature creatures[3] = {{"VORP", 96, 96}, {"TARV", 48, 96}, {"KIVO", 10, 96}};
        std::vector<Creature*> pointers = {&creatures[0], &creatures[1], &creatures[2]};
        ByteMatrix table;
        TableView_Initialize(&table, pointers.data(), sizeof(Creature*), 3, 3);
        u16 flags[3];
        Menu menu;
        Menu_Init(&menu, &table, flags, DrawCreature, kCellW, kCellH);
        menu.options = MENU_OPTION_CURSOR_FRAME;
        menu.cursor = 1;
        Menu_DrawItems(&menu, kMenuX, kMenuY, MENU_DRAW_CURSOR, nullptr);
        return EndFrame(start);
    }

    std::vector<u8> mSegment1 = std::vector<u8>(0x7000, 0);
    std::vector<u8> mSegment4 = std::vector<u8>(0xA000, 0);
};

TEST_F(MenuDisplay, MenuInAPanelShowsNamesHpBarsAndTheCursorFrame) {
    const GlTest::Picture picture = Draw();

    EXPECT_TRUE(Near(picture.At(5, 5), 33, 33, 33)) << "background";
    EXPECT_TRUE(Near(picture.At(kPanelX + 1, 80), 255, 255, 255)) << "panel border";
    EXPECT_TRUE(Near(picture.At(214, 134), 0, 0, 82)) << "panel fill";
    EXPECT_TRUE(Near(picture.At(kPanelX + 200 + 2, 80), 33, 33, 33)) << "outside the panel";

    // Names: the first glyph's block of each item.
    for (s32 item = 0; item < 3; item++) {
        EXPECT_TRUE(Near(picture.At(kMenuX + 8, kMenuY + kCellH * item + 11), 255, 255, 255)) << "name " << item;
    }
    EXPECT_TRUE(Near(picture.At(kMenuX + 6 + 7, kMenuY + 11), 0, 0, 82)) << "between two glyphs";

    // HP bars: full and green; half, in the middle colour, then empty; low and red.
    const s32 barX = kMenuX + 90;
    EXPECT_TRUE(Near(picture.At(barX + 40, kMenuY + 14), 0, 255, 0)) << "full bar";
    EXPECT_TRUE(Near(picture.At(barX + 70, kMenuY + 14), 0, 255, 0)) << "full bar's end";
    EXPECT_TRUE(Near(picture.At(barX + 10, kMenuY + kCellH + 14), 255, 255, 0)) << "half bar";
    EXPECT_TRUE(Near(picture.At(barX + 70, kMenuY + kCellH + 14), 0, 0, 0)) << "half bar's empty part";
    EXPECT_TRUE(Near(picture.At(barX + 4, kMenuY + 2 * kCellH + 14), 255, 0, 0)) << "low bar";
    EXPECT_TRUE(Near(picture.At(barX + 40, kMenuY + 2 * kCellH + 14), 0, 0, 0)) << "low bar's empty part";
    EXPECT_TRUE(Near(picture.At(barX, kMenuY + 14), 255, 255, 255)) << "left cap";

    // The cursor frame on the second item: its top line two pixels inside the cell, the cell's middle left alone.
    const s32 cellTop = kMenuY + kCellH;
    EXPECT_TRUE(Near(picture.At(kMenuX + 60, cellTop + 2), 255, 224, 64)) << "frame's top line";
    EXPECT_TRUE(Near(picture.At(kMenuX + 2, cellTop + 15), 255, 224, 64)) << "frame's left line";
    EXPECT_TRUE(Near(picture.At(kMenuX + kCellW - 3, cellTop + 15), 255, 224, 64)) << "frame's right line";
    EXPECT_TRUE(Near(picture.At(kMenuX + 60, cellTop + 15), 0, 0, 82)) << "inside the frame";
    EXPECT_TRUE(Near(picture.At(kMenuX + 60, kMenuY + 2), 0, 0, 82)) << "no frame on the first item";

    EXPECT_TRUE(Fakes::MatchesGolden("MenuPanel", picture.Rgba(), PictureTolerance(kW, kH, kHpCapPixels)));
}

} // namespace MenuPicture
