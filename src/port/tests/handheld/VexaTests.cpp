/*
 * Drives the emulated core's adapter commands through register 0xFF00 and checks what they leave
 * in the palettes, the 20 by 18 attribute map, the mask, the player selector and the border. Most
 * tests build a command, clock its bits in as register writes and read the core's state straight
 * back, since such commands act on their last packet. Commands that carry bulk data differ: video
 * RAM must be staged before they are sent, and two frames must run before the result can be read.
 * Parameterized suites cover commands whose outcome depends on a code, a control byte or a
 * direction.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include "fakes/ByteVectors.h"
#include "fakes/VexaPackets.h"
#include "lumo/utils/ByteOrder.h"

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace Fakes::Tobik;
using Fakes::PutLe16;
using Fakes::Vexa::Bgr;
using Fakes::Vexa::Command;

constexpr u16 kWhite = Bgr(31, 31, 31);
constexpr u16 kRed = Bgr(31, 0, 0);
constexpr u16 kGreen = Bgr(0, 31, 0);
constexpr u16 kBlue = Bgr(0, 0, 31);
// The same colours in the console's RGBA5551, worked out by hand.
constexpr u16 kWhite5551 = 0xFFFF;
// Red fills the top five bits, then green, then blue, with bit 0 set for opaque: 31 << 11 | 1 is
// 0xF801 and 31 << 1 | 1 is 0x003F. Being literals, these values check the core's conversion
// instead of repeating it.
constexpr u16 kRed5551 = 0xF801;
constexpr u16 kGreen5551 = 0x07C1;
constexpr u16 kBlue5551 = 0x003F;
// The handheld's default shades after reset, lightest first.
constexpr u16 kDefaultShades[4] = {0xFFF4, 0xAE24, 0x5450, 0x0240};

// Fixture that lets a test act as the running program: it writes the register itself while the
// loaded code idles, and it reads results from the core's state without drawing anything.
class Vexa : public TobikCoreTest {
protected:
    void SetUp() override {
        TobikCoreTest::SetUp();
        // A relative jump of -2, counted from the end of this two-byte instruction, lands on
        // itself. The program therefore spins without touching the register, and frames can run
        // without disturbing a command.
        Load({Op::JR, 0xFE});
    }

    void Send(const std::vector<u8>& command) {
        for (u8 value : Fakes::Vexa::CommandWrites(command)) {
            Port::TobikCore::Write(0xFF00, value);
        }
    }
    // Sends one 16-byte slice of a longer command, so that a test can look at the state, or
    // disturb the register, between packets.
    void SendPacket(const std::vector<u8>& command, size_t packet) {
        for (u8 value : Fakes::Vexa::PacketWrites(command, packet * 16)) {
            Port::TobikCore::Write(0xFF00, value);
        }
    }

    // The palette block is stored big-endian whatever the host's byte order, so a plain u16 read
    // would come out swapped on a little-endian machine.
    u16 Colour(int palette, int colour) { return Lumo::LoadBe16(&Block().tobikPalettes[palette][colour]); }
    // Takes column then row, while the array is indexed row first.
    u8 Cell(int x, int y) { return G().vexaAttr[y][x]; }

    // Video RAM as a bulk transfer reads it: the background map's first 256 cells name tiles 0-255 in order, so
    // the transfer's bytes are 0x8000 onward as they lie.
    void StageTransfer(const std::vector<u8>& data) {
        // The visible screen is 20 cells wide but the map's rows are 32 apart, so cell 20 goes to
        // 0x9820. Numbers wrap after 255, and cells 256 to 359 merely name tiles 0 to 103 again.
        // 256 tiles of 16 bytes make the 4096 bytes of a transfer.
        for (int cell = 0; cell < 18 * 20; cell++) {
            G().mem[0x9800 + (cell / 20) * 32 + cell % 20] = static_cast<u8>(cell);
        }
        // Clearing first makes the rest of a short payload read as zeros. The range ends at
        // 0x8FFF, below the map just written.
        std::memset(G().mem + 0x8000, 0, 0x1000);
        std::memcpy(G().mem + 0x8000, data.data(), std::min<size_t>(data.size(), 0x1000));
    }
    // A transfer command, then the two frames after which it is carried out.
    void Transfer(u8 code, const std::vector<u8>& data, u8 arg = 0) {
        // Staging comes first because the transfer reads video RAM when it is carried out, not
        // when the command arrives. The program loaded by SetUp leaves that memory alone during
        // both frames.
        StageTransfer(data);
        Send(Command(code, {arg}));
        ASSERT_EQ(RunFrame(), kTobikRunFrame);
        ASSERT_EQ(RunFrame(), kTobikRunFrame);
    }
};

// Packs colours low byte first, the order in which a command carries them. Seven words give 14
// bytes, which fit in one packet along with the command byte.
std::vector<u8> PaletteWords(std::initializer_list<u16> words) {
    std::vector<u8> payload(2 * words.size());
    size_t at = 0;
    for (u16 word : words) {
        Fakes::PutLe16(payload, at, word);
        at += 2;
    }
    return payload;
}

TEST_F(Vexa, APacketWithAZeroCountRunsAsOnePacketCommand) {
    std::vector<u8> command = Command(0x00, PaletteWords({kWhite, kRed, kGreen, kBlue, Bgr(1, 2, 3), 0, 0}));
    // The first byte holds both the command code and the packet count. As the code is 0 here,
    // clearing the whole byte changes the count alone.
    command[0] = 0x00;
    Send(command);
    EXPECT_EQ(Colour(0, 0), kWhite5551);
    EXPECT_EQ(Colour(0, 1), kRed5551);
    EXPECT_EQ(Colour(0, 2), kGreen5551);
    EXPECT_EQ(Colour(0, 3), kBlue5551);
    // The fifth word is the first of palette 1's own three colours: 1 << 11 | 2 << 6 | 3 << 1 | 1
    // is 0x0887.
    EXPECT_EQ(Colour(1, 1), 0x0887);
    for (int palette = 1; palette < 4; palette++) {
        EXPECT_EQ(Colour(palette, 0), kWhite5551) << "colour 0 is shared by all four palettes";
    }
    EXPECT_EQ(Colour(2, 1), kDefaultShades[1]);
}

// A command code and the two palettes it sets: p0 takes words 1 to 3 of the payload and p1 takes
// words 4 to 6. Word 0 is the shared colour 0.
struct PalPairCase {
    u8 code;
    int p0;
    int p1;
};

class VexaPalettePairs : public Vexa, public ::testing::WithParamInterface<PalPairCase> {};

TEST_P(VexaPalettePairs, SetColoursOneToThreeOfTheirTwoPalettes) {
    const PalPairCase& test = GetParam();
    Send(Command(test.code, PaletteWords({kWhite, kRed, kRed, kRed, kBlue, kBlue, kBlue})));
    for (int palette = 0; palette < 4; palette++) {
        // Colour 2 tells the three outcomes apart: red for the first palette, blue for the second,
        // and the reset shade for the two that the command must not touch.
        const u16 expected = palette == test.p0 ? kRed5551 : palette == test.p1 ? kBlue5551 : kDefaultShades[2];
        EXPECT_EQ(Colour(palette, 2), expected) << "palette " << palette;
    }
}

INSTANTIATE_TEST_SUITE_P(Tobik, VexaPalettePairs,
                         ::testing::Values(PalPairCase{0x00, 0, 1}, PalPairCase{0x01, 2, 3}, PalPairCase{0x02, 0, 3},
                                           PalPairCase{0x03, 1, 2}),
                         [](const auto& testCase) { return "Code" + std::to_string(testCase.param.code); });

TEST_F(Vexa, ThePacketsOfACommandRunItOnlyWhenTheLastArrives) {
    // Three attribute blocks: the third crosses into the second packet.
    const std::vector<u8> command =
        Command(0x04, {3, 0x01, 0x01, 0, 0, 19, 17, 0x01, 0x02, 0, 0, 19, 17, 0x01, 0x03, 2, 2, 10, 10}, 2);
    // The command byte, the count and two six-byte blocks take 14 bytes. The third block's control
    // and palette bytes therefore end packet 0, and its corners open packet 1.
    SendPacket(command, 0);
    EXPECT_EQ(Cell(5, 5), 0) << "nothing happens before the last packet";
    // A stray reset pulse between packets keeps what came so far.
    Port::TobikCore::Write(0xFF00, 0x00);
    Port::TobikCore::Write(0xFF00, 0x30);
    SendPacket(command, 1);
    // Blocks are painted in order: the third covers (2,2)-(10,10) in palette 3, while (1,1) lies
    // outside it and keeps the second block's 2.
    EXPECT_EQ(Cell(5, 5), 3);
    EXPECT_EQ(Cell(1, 1), 2);
}

TEST_F(Vexa, AProgramClocksACommandThroughTheJoypadRegister) {
    std::vector<u8> program;
    for (u8 value : Fakes::Vexa::CommandWrites(Command(0x00, PaletteWords({kGreen, kBlue, kBlue, kBlue})))) {
        // Each register write becomes four bytes of code: load the value into A, then store A to
        // the port. The closing self-jump keeps execution from running on past the program.
        program.insert(program.end(), {Op::LD_A_N, value, Op::LDH_N_A, Io::P1});
    }
    program.insert(program.end(), {Op::JR, 0xFE});
    Load(program);
    ASSERT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_EQ(Colour(0, 0), kGreen5551);
    EXPECT_EQ(Colour(0, 3), kBlue5551);
}

// A control byte and the palettes expected inside, on and outside the rectangle. An expected 0
// means the area is not painted, as the map starts at 0.
struct BlockCase {
    const char* name;
    u8 control;
    u8 inside;
    u8 edge;
    u8 outside;
};

class VexaAttributeBlocks : public Vexa, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(VexaAttributeBlocks, PaintInsideEdgeAndOutsideAsTheControlSays) {
    const BlockCase& test = GetParam();
    // Rectangle (2,3)-(6,8): inside palette 1, border 2, outside 3.
    Send(Command(0x04, {1, test.control, 0x39, 2, 3, 6, 8}));
    // The points include the left edge and the lower right corner, which shows that both corners
    // belong to the rectangle. The last two are opposite corners of the map. Only control bits 0
    // to 2 count, so 0xF9 acts as 1.
    EXPECT_EQ(Cell(4, 5), test.inside);
    EXPECT_EQ(Cell(2, 5), test.edge);
    EXPECT_EQ(Cell(6, 8), test.edge);
    EXPECT_EQ(Cell(0, 0), test.outside);
    EXPECT_EQ(Cell(19, 17), test.outside);
}

INSTANTIATE_TEST_SUITE_P(Tobik, VexaAttributeBlocks,
                         ::testing::Values(BlockCase{"InsideOnlyTakesTheEdgeToo", 1, 1, 1, 0},
                                           BlockCase{"BorderOnly", 2, 0, 2, 0},
                                           BlockCase{"OutsideOnlyTakesTheEdgeToo", 4, 0, 3, 3},
                                           BlockCase{"InsideAndBorder", 3, 1, 2, 0},
                                           BlockCase{"BorderAndOutside", 6, 0, 2, 3}, BlockCase{"All", 7, 1, 2, 3},
                                           BlockCase{"InsideAndOutsideLeaveTheEdge", 5, 1, 0, 3},
                                           BlockCase{"UpperControlBitsIgnored", 0xF9, 1, 1, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Each line is one byte: bit 7 picks a row over a column, bits 5 and 6 give the palette, and the
// low five bits give the position. Five bits reach 31, so positions past the map can be sent.
TEST_F(Vexa, AttributeLinesPaintRowsAndColumnsAndIgnoreLinesOffTheMap) {
    // Row 3 in palette 2, column 19 in palette 1, then row 18 and column 20 (neither exists) in palette 3.
    Send(Command(0x05, {4, 0x80 | 2 << 5 | 3, 1 << 5 | 19, 0x80 | 3 << 5 | 18, 3 << 5 | 20}));
    EXPECT_EQ(Cell(0, 3), 2);
    EXPECT_EQ(Cell(19, 3), 1) << "the later line wins";
    EXPECT_EQ(Cell(19, 17), 1);
    EXPECT_EQ(Cell(0, 17), 0);
    EXPECT_EQ(Cell(0, 0), 0);
    // No transfer has filled file 0, so applying it must bring back zeros. A stray write into the
    // files would show here.
    Send(Command(0x16, {0}));
    EXPECT_EQ(Cell(3, 0), 0) << "a line off the map leaves the attribute files alone";
}

TEST_F(Vexa, AttributeDivisionSplitsByRowOrColumn) {
    // Below/right 1, on the line 2, above/left 3.
    Send(Command(0x06, {0x40 | 3 << 4 | 2 << 2 | 1, 5}));
    EXPECT_EQ(Cell(10, 4), 3);
    EXPECT_EQ(Cell(10, 5), 2);
    EXPECT_EQ(Cell(10, 6), 1);
    // Without 0x40 the split is by column instead of row. The coordinate byte is 0xE5, and its low
    // five bits give 5.
    Send(Command(0x06, {3 << 4 | 2 << 2 | 1, 0xE0 | 5}));
    EXPECT_EQ(Cell(4, 10), 3);
    EXPECT_EQ(Cell(5, 10), 2) << "the coordinate keeps only its low five bits";
    EXPECT_EQ(Cell(6, 10), 1);
}

struct CharacterCase {
    const char* name;
    u8 column;
    u8 row;
    u8 direction;
    std::array<std::array<int, 2>, 4> cells;
};

class VexaAttributeCells : public Vexa, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(VexaAttributeCells, WrapAtTheEdgesOfTheMap) {
    const CharacterCase& test = GetParam();
    // Palettes 1, 2, 3, 1 for four cells.
    Send(Command(0x07, {test.column, test.row, 4, 0, test.direction, 0x6D}));
    const u8 expected[4] = {1, 2, 3, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Cell(test.cells[i][0], test.cells[i][1]), expected[i]) << "cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tobik, VexaAttributeCells,
    ::testing::Values(CharacterCase{"LeftToRightBackToTheTop", 18, 17, 0, {{{18, 17}, {19, 17}, {0, 0}, {1, 0}}}},
                      CharacterCase{"TopToBottomBackToTheLeft", 19, 16, 1, {{{19, 16}, {19, 17}, {0, 0}, {0, 1}}}},
                      CharacterCase{"StartOutsideTheMapWraps", 21, 19, 0, {{{1, 1}, {2, 1}, {3, 1}, {4, 1}}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Vexa, AttributeCellCountStopsAtTheWholeMap) {
    // A count of 65535 cells, with 360 cells of palette 3 given: after the map is full nothing more is read.
    std::vector<u8> payload = {0, 0, 0xFF, 0xFF, 0};
    // Five header bytes, then 90 bytes of four cells each, enough for 20 * 18 = 360. With the
    // command byte that is 96 bytes, exactly six packets, so nothing in the seventh may reach the
    // map.
    payload.resize(5 + 90, 0xFF);
    Send(Command(0x07, payload, 7));
    for (int y = 0; y < 18; y++) {
        for (int x = 0; x < 20; x++) {
            ASSERT_EQ(Cell(x, y), 3) << "cell " << x << "," << y;
        }
    }
}

struct MultiplayerCase {
    u8 request;
    std::vector<u8> reads; // P1 with no group selected, before and after each selector pulse
};

class VexaMultiplayer : public Vexa, public ::testing::WithParamInterface<MultiplayerCase> {};

TEST_P(VexaMultiplayer, ThePlayerSelectorStepsOnEachRiseOfBitFive) {
    const MultiplayerCase& test = GetParam();
    Send(Command(0x11, {test.request}));
    for (size_t i = 0; i < test.reads.size(); i++) {
        if (i > 0) {
            // Writing 0x10 lowers bit 5 and the 0x30 below raises it, which makes one step. The
            // first pass skips the low write and reads the starting player. For request 3 the
            // reads fall from 0xFF to 0xFC, and the fourth pulse returns to 0xFF.
            Port::TobikCore::Write(0xFF00, 0x10);
        }
        Port::TobikCore::Write(0xFF00, 0x30);
        EXPECT_EQ(Port::TobikCore::Read(0xFF00), test.reads[i]) << "read " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tobik, VexaMultiplayer,
                         ::testing::Values(MultiplayerCase{0, {0xFF, 0xFF}}, MultiplayerCase{1, {0xFF, 0xFE, 0xFF}},
                                           MultiplayerCase{2, {0xFF, 0xFE, 0xFF}},
                                           MultiplayerCase{3, {0xFF, 0xFE, 0xFD, 0xFC, 0xFF}}),
                         [](const auto& testCase) { return "Request" + std::to_string(testCase.param.request); });

TEST_F(Vexa, SystemPalettesArriveAtTheEndOfTheFrameAfterTheCommand) {
    std::vector<u8> data(4096, 0);
    for (int colour = 0; colour < 4; colour++) {
        // A system palette is four two-byte colours, so palette 300 starts at byte 2400 and
        // palette 511, the last, at 4088.
        PutLe16(data, (300 * 4 + colour) * 2, std::array{kRed, kGreen, kBlue, kWhite}[colour]);
        PutLe16(data, (511 * 4 + colour) * 2, std::array{kBlue, kBlue, kWhite, kRed}[colour]);
    }
    StageTransfer(data);
    Send(Command(0x0B, {}));
    ASSERT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_EQ(G().vexaSysPal[300][0], 0) << "not in the frame of the command";
    ASSERT_EQ(RunFrame(), kTobikRunFrame);
    // System palettes are kept as the raw colour words. Conversion to RGBA5551 shows only once
    // command 0x0A copies them into the active palettes.
    EXPECT_EQ(G().vexaSysPal[300][0], kRed);

    // Palettes 300 and 511, the second given as 0xFFFF: only nine bits name a system palette.
    Send(Command(0x0A, {44, 1, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Colour(0, 0), kRed5551);
    EXPECT_EQ(Colour(0, 2), kBlue5551);
    EXPECT_EQ(Colour(1, 0), kRed5551) << "colour 0 of palette 0 is shared";
    EXPECT_EQ(Colour(1, 2), kWhite5551);
    EXPECT_EQ(Colour(1, 3), kRed5551);
}

TEST_F(Vexa, AttributeFilesApplyByNumberAndNumbersPastTheLastAreIgnored) {
    // 45 files of 90 bytes each, at two bits per cell, make 4050 bytes, so 44 is the last valid
    // number.
    std::vector<u8> data(4050, 0);
    std::fill_n(data.begin() + 44 * 90, 90, 0xAA); // file 44: every cell palette 2
    data[0] = 0xC0;                                // file 0: the first cell palette 3
    Transfer(0x15, data);
    Send(Command(0x16, {44}));
    EXPECT_EQ(Cell(0, 0), 2);
    EXPECT_EQ(Cell(19, 17), 2);
    Send(Command(0x16, {0x3F}));
    EXPECT_EQ(Cell(0, 0), 2) << "file 63 does not exist";
    // The ninth byte holds flags: bit 7 asks for an attribute file, bit 6 clears the mask, and the
    // low six bits number the file. With bit 7 clear, no file would be applied.
    Send(Command(0x0A, {0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(Cell(0, 0), 3) << "setting palettes applies file 0";
    EXPECT_EQ(Cell(1, 0), 0);
    Send(Command(0x0A, {0, 0, 0, 0, 0, 0, 0, 0, 0x80 | 0x2D}));
    EXPECT_EQ(Cell(0, 0), 3) << "file 45 does not exist";
}

TEST_F(Vexa, AFrozenScreenStaysUntilAPaletteOrFileCommandClearsTheMask) {
    G().shades[10][20] = 3;
    Send(Command(0x17, {1}));
    EXPECT_EQ(G().vexaMask, 1);
    // Changing the live shades after the command shows that the freeze took a copy: the frozen
    // picture must still hold 3.
    G().shades[10][20] = 1;
    EXPECT_EQ(G().frozen[10][20], 3);
    Send(Command(0x16, {0}));
    EXPECT_EQ(G().vexaMask, 1) << "applying a file without bit 6 keeps the mask";
    Send(Command(0x16, {0x40}));
    EXPECT_EQ(G().vexaMask, 0);
    Send(Command(0x17, {0xFE}));
    EXPECT_EQ(G().vexaMask, 2);
    Send(Command(0x0A, {0, 0, 0, 0, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(G().vexaMask, 0);
}

// Tile data: 32 bytes, planes 0-1 in rows of two bytes, then planes 2-3.
std::array<u8, 32> Tile(std::initializer_list<std::array<u8, 5>> rows) {
    // Each entry is a row number from 0 to 7 followed by its four plane bytes. Row 7 lands in
    // bytes 14, 15, 30 and 31, and rows not listed stay blank.
    std::array<u8, 32> tile{};
    for (const auto& row : rows) {
        tile[row[0] * 2] = row[1];
        tile[row[0] * 2 + 1] = row[2];
        tile[16 + row[0] * 2] = row[3];
        tile[17 + row[0] * 2] = row[4];
    }
    return tile;
}

TEST_F(Vexa, TheBorderIsBuiltFromBothTileHalvesAndTakenOnce) {
    // Tile 0: row 0 has colour 15 then 1; row 7 ends in colour 1. Tile 200: row 0 starts with colour 3.
    const auto tile0 = Tile({{0, 0xC0, 0x80, 0x80, 0x80}, {7, 0x01, 0, 0, 0}});
    const auto tile200 = Tile({{0, 0x80, 0x80, 0, 0}});
    std::vector<u8> low(4096, 0);
    std::copy(tile0.begin(), tile0.end(), low.begin());
    std::vector<u8> high(4096, 0xEE);
    // The argument 1 selects tiles 128 to 255, so tile 200 sits 72 tiles into this transfer. The
    // 0xEE filler marks the half that the later transfer of the low tiles must not overwrite.
    std::copy(tile200.begin(), tile200.end(), high.begin() + (200 - 128) * 32);
    Transfer(0x13, high, 1);
    EXPECT_EQ(G().vexaBorderTiles[0], 0) << "tiles 0-127 are left alone";
    Transfer(0x13, low, 0);
    EXPECT_EQ(G().vexaBorderTiles[4096], 0xEE) << "tiles 128-255 are left alone";

    std::vector<u8> data(4096, 0);
    data[2 * 1 + 0] = 200;                  // map entry (1, 0): tile 200,
    data[2 * 1 + 1] = 0x80 | 0x40 | 5 << 2; // mirrored both ways, palette 5
    data[2 * 32 + 1] = 6 << 2;              // map entry (0, 1): tile 0, palette 6
    data[2 * 33 + 1] = 2 << 2;              // map entry (1, 1): tile 0, palette 2 counts as 4
    // The map's 32 by 32 two-byte entries fill the first 2048 bytes. Colours follow, 16 to a
    // palette starting with palette 4, so entry 16 + 3 is colour 3 of palette 5.
    PutLe16(data, 2048 + 1 * 2, kRed);      // palette 4, colour 1
    PutLe16(data, 2048 + (16 + 3) * 2, kBlue);
    Transfer(0x14, data);

    // The image is 256 by 224 pixels at one byte each, and the palette has 256 two-byte colours.
    std::vector<u8> image(57344);
    std::vector<u8> palette(512);
    ASSERT_EQ(Port_TobikCoreTakeBorder(image.data(), palette.data()), 1);
    EXPECT_EQ(Port_TobikCoreTakeBorder(image.data(), palette.data()), 0) << "a border is handed out once";
    const auto at = [&](int x, int y) { return image[y * 256 + x]; };
    // A pixel is palette * 16 + colour: 4 * 16 + 15 is 0x4F. This map entry names palette 0, which
    // also counts as 4.
    EXPECT_EQ(at(0, 0), 0x4F);
    EXPECT_EQ(at(1, 0), 0x41);
    EXPECT_EQ(at(7, 7), 0x41);
    EXPECT_EQ(at(15, 7), 0x53) << "row 0, leftmost pixel, seen mirrored";
    EXPECT_EQ(at(8, 0), 0x50);
    EXPECT_EQ(at(0, 8), 0x6F);
    EXPECT_EQ(at(8, 8), 0x4F);
    const auto colour = [&](int index) { return Fakes::GetBe16(palette, index * 2); };
    EXPECT_EQ(colour(0x41), kRed5551);
    EXPECT_EQ(colour(0x53), kBlue5551);
    EXPECT_EQ(colour(0x40), kDefaultShades[0]) << "colour 0 of every palette is the screen's backdrop";
    EXPECT_EQ(colour(0x05), kDefaultShades[0]);
    EXPECT_EQ(colour(0x4F), 0x0001) << "a colour the data leaves 0 is black";
}

TEST_F(Vexa, ResetForgetsTheAdapter) {
    Send(Command(0x11, {3}));
    Send(Command(0x17, {2}));
    // 0x15 holds palette 1 in all three of its fields, so the whole map becomes 1 and the zeros
    // expected after the reset mean something.
    Send(Command(0x06, {0x15, 3}));
    // No frame runs after this command, so its transfer is still waiting when the reset comes and
    // has to be dropped.
    Send(Command(0x14, {}));
    Reset();
    EXPECT_EQ(G().vexaPlayers, 1);
    EXPECT_EQ(G().vexaMask, 0);
    EXPECT_EQ(G().trnFrames, 0);
    EXPECT_EQ(Cell(0, 0), 0);
    EXPECT_EQ(Cell(19, 17), 0);
}

} // namespace
