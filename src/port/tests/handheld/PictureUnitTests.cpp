/*
 * Checks the picture unit in two halves: what one line looks like, and when lines, modes and
 * interrupts happen. The drawing tests put tiles, maps and objects into memory, call RenderLine
 * through Draw and compare the shades as text, without running any program. The timing tests feed
 * dots to LcdStep and watch LY, STAT and IF, or run whole frames through the core. PictureUnit
 * supplies the scene helpers, and the derived fixtures set the display control register for
 * windows and objects. A scene must be complete before the line is drawn, because later changes do
 * not alter shades already produced.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include <string>
#include <string_view>

namespace {

using namespace Fakes::Tobik;
using Port::TobikCore::RenderLine;
using Port::TobikCore::Step;

// Small scenes in video RAM and OAM, drawn one line at a time; rows of shades read as digit strings.
class PictureUnit : public TobikCoreTest {
protected:
    void SetUp() override {
        TobikCoreTest::SetUp();
        // A jump back onto itself, so that tests which run whole frames have a program that
        // changes nothing.
        Load({Op::JR, 0xFE});
        Io()[0x47] = 0xE4; // colour n is shade n
        Io()[0x48] = 0xE4;
    }
    // One 8x8 tile from rows of colour digits; missing rows and digits are 0.
    void Tile(u16 address, std::initializer_list<std::string_view> rows) {
        // Each row takes two bytes, the low bits of the colours first and the high bits second,
        // with the leftmost pixel in bit 7. Row "01230123" becomes 0x55, 0x33. Rows after the end
        // of the list are not written, so they are blank only where the memory already was.
        int y = 0;
        for (std::string_view row : rows) {
            u8 low = 0;
            u8 high = 0;
            for (size_t x = 0; x < 8; x++) {
                const int colour = x < row.size() ? row[x] - '0' : 0;
                low = static_cast<u8>(low | ((colour & 1) << (7 - x)));
                high = static_cast<u8>(high | (((colour >> 1) & 1) << (7 - x)));
            }
            G().mem[address + y * 2] = low;
            G().mem[address + y * 2 + 1] = high;
            y++;
        }
    }
    void Solid(u16 address, char colour) {
        const std::string row(8, colour);
        Tile(address, {row, row, row, row, row, row, row, row});
    }
    void Object(int index, u8 y, u8 x, u8 tile, u8 attr = 0) {
        // An OAM entry is Y, X, tile, attributes, with Y offset by 16 and X by 8: Object(0, 16, 8,
        // n) sits in the top left corner of the screen.
        u8* entry = G().mem + 0xFE00 + index * 4;
        entry[0] = y;
        entry[1] = x;
        entry[2] = tile;
        entry[3] = attr;
    }
    // Reads back what was last drawn without drawing again; tests rely on this to see whether a
    // line was left alone.
    std::string Row(int ly) {
        std::string text;
        for (int x = 0; x < kTobikScreenWidth; x++) {
            text.push_back(static_cast<char>('0' + G().shades[ly][x]));
        }
        return text;
    }
    std::string Draw(int ly, int from = 0, int count = 16) {
        RenderLine(ly);
        return Row(ly).substr(static_cast<size_t>(from), static_cast<size_t>(count));
    }
};

TEST_F(PictureUnit, BackgroundUsesTheSelectedMapAndUnsignedTiles) {
    // 0x99 has bit 3 set for the map at 0x9C00 and bit 4 for unsigned tile numbers. Tile 2 in the
    // other map is a decoy: a wrong choice of map would show 3s.
    Io()[0x40] = 0x99;
    G().mem[0x9C00] = 1;
    G().mem[0x9800] = 2;
    Tile(0x8010, {"01230123"});
    Solid(0x8020, '3');
    EXPECT_EQ(Draw(0), "0123012300000000");
    EXPECT_EQ(G().bgIndex[3], 3);
}

TEST_F(PictureUnit, BackgroundSignedTileAddressing) {
    Io()[0x40] = 0x81;
    // With bit 4 clear the tile number is signed and counts from 0x9000: 0x80 is -128 and lands at
    // 0x8800, 0x7F at 0x97F0, and 0xFF is -1 and lands at 0x8FF0.
    const u8 map[] = {0x80, 0x00, 0x7F, 0xFF};
    std::copy(std::begin(map), std::end(map), G().mem + 0x9800);
    Tile(0x8800, {"11111111"});
    Tile(0x9000, {"22222222"});
    Tile(0x97F0, {"33333333"});
    Tile(0x8FF0, {"12121212"});
    EXPECT_EQ(Draw(0, 0, 32), "11111111222222223333333312121212");
}

TEST_F(PictureUnit, ScrollingWrapsAroundTheMap) {
    Io()[0x40] = 0x91;
    Io()[0x42] = 250;
    Io()[0x43] = 252;
    G().mem[0x9800 + 31 * 32 + 31] = 1;
    G().mem[0x9800 + 31 * 32 + 0] = 2;
    Tile(0x8010, {"00000000", "00000000", "00001111"});
    Tile(0x8020, {"00000000", "00000000", "22220000"});
    EXPECT_EQ(Draw(0, 0, 8), "11112222");
}

TEST_F(PictureUnit, PaletteMapsColourNumbersToShades) {
    Io()[0x40] = 0x91;
    // 0x1B reverses the shades, colour 0 to 3 through colour 3 to 0. bgIndex must keep the colour
    // numbers from before the palette, because object priority depends on them.
    Io()[0x47] = 0x1B;
    G().mem[0x9800] = 1;
    Tile(0x8010, {"01230123"});
    EXPECT_EQ(Draw(0, 0, 8), "32103210");
    // The explicit length is needed because the expected string begins with a zero byte.
    EXPECT_EQ(std::string(G().bgIndex, G().bgIndex + 4), std::string("\0\1\2\3", 4));
}

TEST_F(PictureUnit, BackgroundOffGivesColourZeroAndNoWindow) {
    Io()[0x40] = 0xB0;
    // The low two bits of 0xE7 make colour 0 shade 3, so a background that is off still goes
    // through the palette. The stale 3 in bgIndex has to be cleared, or objects with the priority
    // bit would hide behind it.
    Io()[0x47] = 0xE7;
    Io()[0x4B] = 7;
    G().bgIndex[5] = 3;
    EXPECT_EQ(Row(0).size(), 160u);
    RenderLine(0);
    EXPECT_EQ(Row(0), std::string(160, '3'));
    EXPECT_EQ(G().bgIndex[5], 0);
    EXPECT_EQ(G().windowLine, 0);
}

class Window : public PictureUnit {
protected:
    void SetUp() override {
        PictureUnit::SetUp();
        Io()[0x40] = 0xF1; // window from the 0x9C00 map over the background of 0x9800
        // 18 map rows of 8 lines cover all 144 lines of the screen. The background map stays at
        // the blank tile 0, so every non-zero shade comes from the window, and the tile's first
        // rows differ to show which window row was drawn.
        for (int i = 0; i < 32 * 18; i++) {
            G().mem[0x9C00 + i] = 1;
        }
        Tile(0x8010, {"33333333", "11111111", "22222222", "11111111"});
    }
};

TEST_F(Window, Wx7PutsItsFirstColumnAtTheLeftEdge) {
    Io()[0x4B] = 7;
    EXPECT_EQ(Draw(0, 0, 160), std::string(160, '3'));
    EXPECT_EQ(G().windowLine, 1);
    EXPECT_EQ(G().bgIndex[0], 3);
}

TEST_F(Window, StartsAtWxMinus7) {
    // The window's left edge is the register minus 7, here column 3.
    Io()[0x4B] = 10;
    EXPECT_EQ(Draw(0, 0, 8), "00033333");
}

TEST_F(Window, Wx166ShowsOneColumn) {
    // 166 - 7 = 159, the last column, and even that single pixel advances the row counter.
    Io()[0x4B] = 166;
    EXPECT_EQ(Draw(0, 150, 10), "0000000003");
    EXPECT_EQ(G().windowLine, 1);
}

TEST_F(Window, Wx167HidesItAndItsRowCounterWaits) {
    Io()[0x4B] = 167;
    EXPECT_EQ(Draw(0, 0, 160), std::string(160, '0'));
    EXPECT_EQ(G().windowLine, 0);
    Io()[0x4B] = 7;
    EXPECT_EQ(Draw(1, 0, 8), "33333333");
    EXPECT_EQ(Draw(2, 0, 8), "11111111");
    Io()[0x4B] = 200;
    Draw(3);
    Draw(4);
    Io()[0x4B] = 7;
    EXPECT_EQ(Draw(5, 0, 8), "22222222");
}

TEST_F(Window, RowCounterPastTheMapWrapsInsideIt) {
    // Switching the display off and on never ends a frame, so the counter can pass the map's 256 rows.
    Io()[0x4B] = 7;
    // 10241 modulo 256 is row 1, the row of 1s. Without the wrap the map address would run 1280
    // map rows past 0x9C00, beyond the 64 KB address space.
    G().windowLine = 256 * 40 + 1;
    EXPECT_EQ(Draw(0, 0, 8), "11111111");
}

TEST_F(Window, BeginsAtLineWy) {
    Io()[0x4A] = 5;
    Io()[0x4B] = 7;
    EXPECT_EQ(Draw(4, 0, 8), "00000000");
    EXPECT_EQ(Draw(5, 0, 8), "33333333");
}

TEST_F(Window, RowCounterRestartsWithEachFrame) {
    Io()[0x4B] = 7;
    RunFrame();
    RunFrame();
    EXPECT_EQ(G().windowLine, 144);
    EXPECT_EQ(Row(0).substr(0, 8), "33333333");
    EXPECT_EQ(Row(143).substr(0, 8), "00000000");
}

TEST_F(Window, LinesLeftUndrawnChangeNothingButThePicture) {
    // The window over the lower half, so that its row counter has rows to count and rows to skip.
    Io()[0x4A] = 72;
    Io()[0x4B] = 7;
    RunFrame();
    const int drawnRows = G().windowLine;
    const std::string drawnRow = Row(73);
    RunFrame();
    // Copied by value, because the second set-up below resets the core that G() refers to.
    const TobikCoreState drawn = G();
    // IF, STAT and LY, read now: the memory block goes with the next set-up.
    const int registers[] = {0x0F, 0x41, 0x44};
    std::vector<u8> drawnRegisters;
    for (const int reg : registers) {
        drawnRegisters.push_back(Io()[reg]);
    }
    ASSERT_EQ(drawnRows, 72);
    ASSERT_EQ(drawnRow.substr(0, 8), "11111111");

    SetUp();
    Io()[0x4A] = 72;
    Io()[0x4B] = 7;
    // Set after SetUp and switched on again below, because the setting outlives a reset and would
    // leave the lines of later tests undrawn.
    Port_TobikCoreSetLineDrawing(0);
    RunFrame();
    const int skippedRows = G().windowLine;
    RunFrame();
    Port_TobikCoreSetLineDrawing(1);
    EXPECT_EQ(skippedRows, drawnRows);
    EXPECT_EQ(Row(73), std::string(160, '0'));
    const TobikCoreState& undrawn = G();
    EXPECT_EQ(undrawn.pc, drawn.pc);
    EXPECT_EQ(undrawn.windowLine, drawn.windowLine);
    EXPECT_EQ(undrawn.dot, drawn.dot);
    EXPECT_EQ(undrawn.frameCount, drawn.frameCount);
    EXPECT_EQ(undrawn.frameCycles, drawn.frameCycles);
    for (size_t i = 0; i < drawnRegisters.size(); i++) {
        EXPECT_EQ(Io()[registers[i]], drawnRegisters[i]) << registers[i];
    }
    // Drawing comes back with the next line.
    RunFrame();
    EXPECT_EQ(Row(73).substr(0, 8), "11111111");
}

class Objects : public PictureUnit {
protected:
    void SetUp() override {
        PictureUnit::SetUp();
        // 0x93 is the plain background setting plus bit 1, which turns objects on.
        Io()[0x40] = 0x93;
        Solid(0x8010, '1');
        Solid(0x8020, '2');
        Solid(0x8030, '3');
    }
};

TEST_F(Objects, ElevenOnOneLineOnlyTheFirstTenInOamOrderAreDrawn) {
    // Drawn right to left in OAM so that the one left out is not simply the rightmost.
    for (int i = 0; i < 11; i++) {
        // Entry 0 is at column 140 and entry 10 at column 0, each 14 columns from the next so that
        // none overlap. The missing one is therefore the leftmost, chosen by OAM order and not by
        // position.
        Object(i, 16, static_cast<u8>(8 + 14 * (10 - i)), 3);
    }
    const std::string row = Draw(0, 0, 160);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(row[14 * (10 - i)], i < 10 ? '3' : '0') << i;
    }
}

TEST_F(Objects, SameXLowerOamIndexIsOnTop) {
    Object(0, 16, 20, 1);
    Object(1, 16, 20, 2);
    EXPECT_EQ(Draw(0, 12, 8), "11111111");
}

TEST_F(Objects, SmallerXIsOnTopWhateverTheIndex) {
    // X 24 covers columns 16 to 23 and X 20 covers 12 to 19. They share 16 to 19, where the second
    // entry wins because its X is smaller.
    Object(0, 16, 24, 2);
    Object(1, 16, 20, 1);
    EXPECT_EQ(Draw(0, 12, 12), "111111112222");
}

TEST_F(Objects, PriorityBitShowsOnlyOverBackgroundColourZero) {
    G().mem[0x9801] = 2;
    // The object covers columns 4 to 11 and the coloured tile starts at column 8, so the object's
    // right half is hidden.
    Object(0, 16, 12, 3, 0x80);
    EXPECT_EQ(Draw(0), "0000333322222222");
}

TEST_F(Objects, PriorityBitAlwaysShowsWithTheBackgroundOff) {
    // 0x92 clears bit 0. The map still names tile 2, but the line counts as colour 0 throughout,
    // so nothing can cover the object.
    Io()[0x40] = 0x92;
    G().mem[0x9801] = 2;
    Object(0, 16, 12, 3, 0x80);
    EXPECT_EQ(Draw(0), "0000333333330000");
}

TEST_F(Objects, ColourZeroIsTransparentAndXFlipMirrors) {
    for (int i = 0; i < 32; i++) {
        G().mem[0x9800 + i] = 1;
    }
    // Mirrored, the row reads 00003210, so the second object shows 3, 2, 1 at columns 20 to 22 and
    // the background's 1 everywhere its colour is 0.
    Tile(0x8040, {"01230000"});
    Object(0, 16, 8, 4);
    Object(1, 16, 24, 4, 0x20);
    EXPECT_EQ(Draw(0, 0, 24), "112311111111111111113211");
}

TEST_F(Objects, YFlipReadsTheRowsBottomUp) {
    Tile(0x8040, {"33333333", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "11111111"});
    Object(0, 16, 8, 4, 0x40);
    EXPECT_EQ(Draw(0, 0, 8), "11111111");
    EXPECT_EQ(Draw(7, 0, 8), "33333333");
    EXPECT_EQ(Draw(8, 0, 8), "00000000");
}

TEST_F(Objects, TallObjectsUseAnEvenTilePair) {
    Io()[0x40] = 0x97;
    Tile(0x8030, {"33333333", "", "", "", "", "", "", "11111111"});
    Object(0, 16, 8, 3);
    Object(1, 16, 16, 3, 0x40);
    EXPECT_EQ(Draw(0), "2222222211111111");
    EXPECT_EQ(Draw(8), "3333333322222222");
    EXPECT_EQ(Draw(16), std::string(16, '0'));
}

TEST_F(Objects, Palette1ForAttributeBit4) {
    Io()[0x49] = 0x1B;
    Object(0, 16, 8, 1, 0x10);
    EXPECT_EQ(Draw(0, 0, 8), "22222222");
}

TEST_F(Objects, NotDrawnWhenSwitchedOff) {
    Io()[0x40] = 0x91;
    Object(0, 16, 8, 3);
    EXPECT_EQ(Draw(0, 0, 8), "00000000");
}

TEST_F(Objects, ClippedAtTheLeftAndRightEdges) {
    // X 4 starts at column -4 and X 164 at column 156, so four columns of each object are visible.
    Object(0, 16, 4, 3);
    Object(1, 16, 164, 1);
    EXPECT_EQ(Draw(0, 0, 6), "333300");
    EXPECT_EQ(Row(0).substr(154), "001111");
}

TEST_F(Objects, OamAndTileAddressingStayInVideoRam) {
    Object(0, 16, 8, 0xFF, 0x40);
    Io()[0x40] = 0x97;
    Tile(0x8FF0, {"", "", "", "", "", "", "", "12312312"});
    EXPECT_EQ(Draw(0, 0, 8), "12312312");
}

class LcdTiming : public PictureUnit {
protected:
    // Advances the picture unit in 4-cycle steps, the shortest an instruction takes.
    void Advance(u32 dots) {
        // Whole steps only: a count that is not a multiple of 4 is rounded down.
        for (u32 i = 0; i < dots / 4; i++) {
            Port::TobikCore::LcdStep(4);
        }
    }
    u8 Mode() { return Io()[0x41] & 3; }
    bool StatRequested() { return Io()[0x0F] & 0x02; }
};

TEST_F(LcdTiming, ModesOfAVisibleLine) {
    // Within a line the boundaries are at dot 80 (mode 3), dot 252 (mode 0) and dot 456 (next
    // line, mode 2). Each is tested one step before and on the boundary.
    Advance(76);
    EXPECT_EQ(Mode(), 1); // the state after boot until the first boundary
    Advance(4);
    EXPECT_EQ(Mode(), 3);
    Advance(168);
    EXPECT_EQ(Mode(), 3);
    Advance(4);
    EXPECT_EQ(Mode(), 0);
    Advance(200);
    EXPECT_EQ(Io()[0x44], 0);
    Advance(4);
    EXPECT_EQ(Io()[0x44], 1);
    EXPECT_EQ(Mode(), 2);
    EXPECT_EQ(G().dot, 0u);
}

TEST_F(LcdTiming, LineIsDrawnWhenItEntersModeThree) {
    Io()[0x40] = 0x91;
    Io()[0x47] = 0xE4;
    Solid(0x8000, '2');
    Advance(76);
    EXPECT_EQ(Row(0), std::string(160, '0'));
    Advance(4);
    EXPECT_EQ(Row(0), std::string(160, '2'));
    // Changes later in the line are not seen.
    Io()[0x47] = 0x00;
    Advance(376);
    EXPECT_EQ(Row(0), std::string(160, '2'));
}

TEST_F(LcdTiming, LongStepSeesEveryBoundaryOfTheLine) {
    Io()[0x40] = 0x91;
    Io()[0x47] = 0xE4;
    Io()[0x41] = 0x08;
    Solid(0x8000, '1');
    Port::TobikCore::LcdStep(452);
    EXPECT_EQ(Row(0), std::string(160, '1'));
    EXPECT_TRUE(StatRequested());
    Port::TobikCore::LcdStep(24);
    EXPECT_EQ(Io()[0x44], 1);
    EXPECT_EQ(G().dot, 20u);
}

TEST_F(LcdTiming, ModeZeroInterruptFollowsStatBit3) {
    // The register's value after reset has bit 3 clear, so the first pass through mode 0 requests
    // nothing. Load then starts again from dot 0 with the bit set.
    Advance(252);
    EXPECT_FALSE(StatRequested());
    Load({});
    Io()[0x41] = 0x08;
    Advance(248);
    EXPECT_FALSE(StatRequested());
    Advance(4);
    EXPECT_TRUE(StatRequested());
}

TEST_F(LcdTiming, ModeTwoInterruptFollowsStatBit5) {
    Io()[0x41] = 0x20;
    Advance(452);
    EXPECT_FALSE(StatRequested());
    Advance(4);
    EXPECT_TRUE(StatRequested());
}

TEST_F(LcdTiming, VerticalBlankRequestsItsInterruptAndEndsTheFrame) {
    Io()[0x41] = 0x10;
    Advance(456 * 144 - 4);
    EXPECT_EQ(Io()[0x44], 143);
    EXPECT_EQ(Io()[0x0F] & 0x03, 0);
    EXPECT_FALSE(G().frameDone);
    Advance(4);
    EXPECT_EQ(Io()[0x44], 144);
    EXPECT_EQ(Mode(), 1);
    // Bit 0 is the vertical blank request, and bit 1 comes from STAT bit 4, which was set above.
    EXPECT_EQ(Io()[0x0F] & 0x03, 0x03);
    EXPECT_TRUE(G().frameDone);
}

TEST_F(LcdTiming, LinesOfVerticalBlankKeepModeOne) {
    Advance(456 * 150);
    EXPECT_EQ(Io()[0x44], 150);
    EXPECT_EQ(Mode(), 1);
    Advance(456 * 3);
    EXPECT_EQ(Io()[0x44], 153);
    EXPECT_EQ(Mode(), 1);
    Advance(456);
    EXPECT_EQ(Io()[0x44], 0);
    EXPECT_EQ(Mode(), 2);
}

TEST_F(LcdTiming, CoincidenceIsComparedAtLineChangesOnly) {
    Io()[0x45] = 5;
    Io()[0x41] = 0x40;
    Advance(456 * 5 - 4);
    EXPECT_FALSE(StatRequested());
    Advance(4);
    EXPECT_TRUE(StatRequested());
    EXPECT_EQ(Io()[0x41] & 0x04, 0x04);
    // Cleared so that only a new request can show. Writing 6 to the compare register afterwards
    // changes nothing until the line changes.
    Io()[0x0F] = 0;
    Port::TobikCore::Write(0xFF45, 6);
    EXPECT_EQ(Io()[0x41] & 0x04, 0x04);
    // Still equal at the next line: the bit was already set, so no second request.
    Advance(456);
    EXPECT_FALSE(StatRequested());
    EXPECT_EQ(Io()[0x41] & 0x04, 0x04);
    Advance(456);
    EXPECT_EQ(Io()[0x41] & 0x04, 0);
}

TEST_F(LcdTiming, LycZeroFiresWhenLine153Ends) {
    Io()[0x41] = 0x40;
    Advance(456 * 153);
    EXPECT_EQ(Io()[0x44], 153);
    // Discards what the vertical blank requested on the way. The match with 0 has to come when LY
    // wraps from 153 to 0, not earlier.
    Io()[0x0F] = 0;
    Advance(452);
    EXPECT_FALSE(StatRequested());
    Advance(4);
    EXPECT_EQ(Io()[0x44], 0);
    EXPECT_TRUE(StatRequested());
}

TEST_F(LcdTiming, DisplayOffMidFrameEndsAFrameLaterAndKeepsThePicture) {
    // Spin until work RAM 0xC000 is set, then switch the display off.
    Load({Op::LD_A_NN, 0x00, 0xC0, Op::OR_A, Op::JR_Z, 0xFA, Op::LD_A_N, 0x11, Op::LDH_N_A, Io::LCDC, Op::JR, 0xFE});
    Solid(0x8000, '3');
    Io()[0x47] = 0xE4;
    RunFrame();
    EXPECT_EQ(Row(143), std::string(160, '3'));
    while (Io()[0x44] != 60 || G().pc != 0x100) {
        Step();
    }
    G().mem[0xC000] = 1;
    Io()[0x47] = 0x00;
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    // The load, the test, the jump not taken and the second load take 16 + 4 + 8 + 8 cycles. The
    // LDH that switches the display off already counts towards the 70224 cycles of the frame
    // without a display.
    EXPECT_EQ(G().frameCycles, 16u + 4u + 8u + 8u + kTobikFrameCycles);
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_EQ(G().frameCycles, kTobikFrameCycles);
    for (int ly = 0; ly < kTobikScreenHeight; ly++) {
        ASSERT_EQ(Row(ly), std::string(160, '3')) << ly;
    }
}

} // namespace
