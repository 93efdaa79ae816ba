#include "fakes/BattleData.h"
#include "fakes/GamePictureTest.h"
#include "fakes/GoldenImage.h"

#include "game/battle/hud/hud_primitives.h"
#include "game/battle/messages/battle_hud.h"
#include "port/gfx/memmap.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace BattleHudPanelsPicture {

constexpr u16 kBackground = 0x2109; // (33, 33, 33)
// The HUD bank of segment 3: frame tiles, icons and masks where the game keeps them, glyphs after the glyph table.
constexpr size_t kBankBytes = 0xE000;
constexpr u32 kGlyphs = 0x300D000;
constexpr u32 kGlyphBytes = 8 * 6 * 2;
constexpr uintptr_t kSetSegment3 = 0xDB06000C; // the segment move-word, segment 3 at 4 x 3

// 16-bit colour texels (5-5-5-1, big-endian as the game stores them).
void FillRgba16(std::vector<u8>& bank, u32 address, size_t texels, u8 r, u8 g, u8 b) {
    const u16 texel = static_cast<u16>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
    for (size_t i = 0; i < texels; i++) {
        bank[(address & 0xFFFFFF) + 2 * i] = static_cast<u8>(texel >> 8);
        bank[(address & 0xFFFFFF) + 2 * i + 1] = static_cast<u8>(texel);
    }
}

class BattleHudPanelsDisplay : public GamePictureTest {
protected:
    void SetUp() override {
        GamePictureTest::SetUp();
        mWorld = std::make_unique<BattleTesting::BattleWorld>();
        MakeBank();
        Memmap_SetSegmentMap(3, reinterpret_cast<uintptr_t>(mBank.data()), mBank.size());
        // Port 0 blue, port 1 red, their bottoms darker, their flash colours green.
        gBattleHudPalette[0] = {40, 60, 200};
        gBattleHudPalette[4] = {10, 20, 90};
        gBattleHudPalette[8] = {40, 200, 60};
        gBattleHudPalette[1] = {200, 50, 40};
        gBattleHudPalette[5] = {90, 20, 10};
        gBattleHudPalette[9] = {40, 200, 60};
        gBattleStatusLabels[3] = {"PSN", 200, 100, 255};
        gBattleHudTexts[BATTLE_HUD_TEXT_FIGHT] = "FI";
        gBattleHudTexts[BATTLE_HUD_TEXT_VORPLIN] = "VO";
        gBattleHudTexts[BATTLE_HUD_TEXT_RUN] = "RU";
        gMoveData[BattleTesting::kMoveTackle - 1].mp = 35;
        for (int side = 0; side < BATTLE_SIDES; side++) {
            BattleTesting::BattleWorld::CrinSpec spec;
            spec.hp = side == 0 ? 5 : 80;
            spec.maxHp = side == 0 ? 35 : 100;
            spec.level = side == 0 ? 100 : 42;
            spec.status = side == 0 ? 0 : 0x08;
            spec.moves = {BattleTesting::kMoveTackle, BattleTesting::kMoveTackle, 0, 0};
            mWorld->PutCrin(side, 0, spec);
            mWorld->PutCrin(side, 1, spec);
            std::copy(std::begin(spec.moves), std::end(spec.moves), mWorld->Rt(side).moves);
            std::snprintf(mWorld->Roster(side).trainerName, sizeof mWorld->Roster(side).trainerName, "%s",
                          side == 0 ? "RED" : "BLUE");
            mCameras[side].viewport.x = static_cast<s16>(side == 0 ? 23 : 259);
            mCameras[side].viewport.y = 80;
            mWorld->P(side).thumbnail.camera = &mCameras[side];
        }
        mWorld->Scene().mode = SCENE_MODE_CHOOSE;
        mWorld->P(0).state.selectedCommandOption = BATTLE_MENU_MOVES;
        mWorld->P(0).state.showingCommandOptions = 1;
        mWorld->P(1).state.selectedCommandOption = BATTLE_MENU_COMMAND;
    }

    void TearDown() override {
        Memmap_ClearSegmentMemmap(3);
        std::fill(std::begin(gBattleHudPalette), std::end(gBattleHudPalette), Color_RGB8{});
        std::fill(std::begin(gBattleStatusLabels), std::end(gBattleStatusLabels), BattleStatusLabel{});
        std::fill(std::begin(gBattleHudTexts), std::end(gBattleHudTexts), nullptr);
        mWorld.reset();
        GamePictureTest::TearDown();
    }

    void MakeBank() {
        mBank.assign(kBankBytes, 0);
        // Frame tiles a light grey outline (the rest clear, as the game's tiles show the panel through), T-joints
        // white; the party balls yellow, status orange, fainted grey.
        for (u32 tile :
             {BATTLE_HUD_TILE_TOP_LEFT, BATTLE_HUD_TILE_TOP_RIGHT, BATTLE_HUD_TILE_BOTTOM_LEFT,
              BATTLE_HUD_TILE_BOTTOM_RIGHT, BATTLE_HUD_TILE_TOP, BATTLE_HUD_TILE_BOTTOM, BATTLE_HUD_TILE_LEFT,
              BATTLE_HUD_TILE_RIGHT, BATTLE_HUD_TILE_T_LEFT, BATTLE_HUD_TILE_T_RIGHT}) {
            const bool joint = tile == BATTLE_HUD_TILE_T_LEFT || tile == BATTLE_HUD_TILE_T_RIGHT;
            FillRgba16(mBank, tile, 64, joint ? 255 : 200, joint ? 255 : 200, joint ? 255 : 200);
            for (size_t texel = 0; texel < 64; texel++) {
                const size_t row = texel / 8;
                const size_t column = texel % 8;
                if (row != 0 && row != 7 && column != 0 && column != 7) {
                    mBank[(tile & 0xFFFFFF) + 2 * texel + 1] &= 0xFE; // clear
                }
            }
        }
        // Button icons cyan through a full mask, the pointing hand too.
        const u32 icons[][3] = {{0x30078C0, 0x3007A80, 16 * 14}, {0x30070E0, 0x30072A0, 16 * 14},
                                {0x3007380, 0x3007540, 16 * 14}, {0x3007620, 0x30077E0, 16 * 14},
                                {0x3009E40, 0x3009FC0, 16 * 12}, {0x300A080, 0x300A200, 16 * 12},
                                {0x300A2C0, 0x300A440, 16 * 12}, {0x30099C0, 0x3009B40, 16 * 12},
                                {0x3009C00, 0x3009D80, 16 * 12}, {0x300A500, 0x300A7A0, 24 * 14}};
        for (const auto& icon : icons) {
            FillRgba16(mBank, icon[0], icon[2], 0, 220, 220);
            std::fill_n(mBank.begin() + (icon[1] & 0xFFFFFF), icon[2], u8{0xFF});
        }
        FillRgba16(mBank, BATTLE_HUD_BALL_HEALTHY, 48, 255, 255, 0);
        FillRgba16(mBank, BATTLE_HUD_BALL_STATUS, 48, 255, 128, 0);
        for (int i = 0; i < BATTLE_GLYPH_COUNT; i++) {
            const u32 address = kGlyphs + kGlyphBytes * static_cast<u32>(i);
            // Each glyph a white block with its number of dark columns from the left, so that glyphs differ.
            FillRgba16(mBank, address, 48, 255, 255, 255);
            for (int row = 0; row < 6; row++) {
                for (int column = 0; column < std::min(i, 7); column++) {
                    const size_t at = (address & 0xFFFFFF) + 2 * static_cast<size_t>(row * 8 + column);
                    mBank[at] = 0;
                    mBank[at + 1] = 1;
                }
            }
            u8* entry = &mBank[(BATTLE_HUD_GLYPH_TABLE & 0xFFFFFF) + 4 * static_cast<size_t>(i)];
            entry[0] = static_cast<u8>(address >> 24);
            entry[1] = static_cast<u8>(address >> 16);
            entry[2] = static_cast<u8>(address >> 8);
            entry[3] = static_cast<u8>(address);
        }
    }

    GlTest::Picture Draw() {
        Gfx* const start = BeginFrame(kBackground);
        // Only segment 3 goes into the list's segment table: the others may still name what earlier tests mapped.
        Gfx_Append(&gGfxBuffer.displayListHead, kSetSegment3, reinterpret_cast<uintptr_t>(mBank.data()));
        Battle_RenderHud();
        return EndFrame(start);
    }

    std::unique_ptr<BattleTesting::BattleWorld> mWorld;
    std::vector<u8> mBank;
    CameraNode mCameras[BATTLE_SIDES]{};
};

// Side 0 picks a move with R held, side 1 is at its command menu: both status boxes, the move panel, the command
// menu, the digits from the HUD bank.
TEST_F(BattleHudPanelsDisplay, ChoosingShowsBothSidesBoxesAndMenus) {
    const GlTest::Picture picture = Draw();
    // The move panel's gradient in port 0's colours, the command menu's in port 1's.
    const auto panel = picture.At(100, 45);
    EXPECT_GT(panel.b, panel.r) << "side 0's move panel is blue";
    const auto menu = picture.At(60, 214);
    EXPECT_GT(menu.r, menu.b) << "side 1's command menu is red";
    // Side 0's level 100 and HP digits are white glyphs; the frame's corner tile is light grey.
    EXPECT_TRUE(Near(picture.At(21, 22 + 3), 200, 200, 200)) << "status box corner tile";
    EXPECT_TRUE(Near(picture.At(5, 5), 33, 33, 33)) << "the background stays";
    EXPECT_TRUE(Fakes::MatchesGolden("BattleHudChoosing", picture.Rgba(), PictureTolerance(kW, kH)));
}

// A tag team whose rosters brought three each, switching with R held: each roster's panel in its own player's
// colours, side 0's blue and its partner's (port 2) yellow.
TEST_F(BattleHudPanelsDisplay, TagTeamRosterPanelsTakeTheirOwnPlayersColours) {
    gBattleHudPalette[2] = {220, 200, 20};
    gBattleHudPalette[6] = {110, 100, 10};
    mWorld->Side(0).tagTeamSize = 2;
    for (int member = 0; member < 2; member++) {
        for (int slot = 0; slot < 3; slot++) {
            mWorld->PutCrin(0, slot, {}, member);
        }
    }
    mWorld->P(0).state.selectedCommandOption = BATTLE_MENU_SWITCH;
    mWorld->P(0).state.showingCommandOptions = 1;
    const GlTest::Picture picture = Draw();
    // Inside each panel's title band, below its frame's top tiles: roster panels at (96, 15) and (198, 15).
    const auto first = picture.At(110, 26);
    EXPECT_GT(first.b, first.r) << "side 0's own roster panel is blue";
    const auto second = picture.At(212, 26);
    EXPECT_GT(second.r, second.b) << "the partner's roster panel is yellow";
    EXPECT_GT(second.g, second.b);
}

} // namespace BattleHudPanelsPicture
