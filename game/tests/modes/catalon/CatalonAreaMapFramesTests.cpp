/*
 * Tests how the area map's boxes, R glyph and handheld map are drawn by decoding the display lists
 * the game builds, so no picture is rendered. A test sets the shared map state, calls a builder
 * that writes into a frame arena, and has the list turned into pieces, fills and colours to
 * compare with literal values. The first fixture replaces the shared picture and cell tables with
 * simple made-up ones. The second puts a small archive into a test ROM and runs the loader on it.
 * Both fixtures restore the shared tables they replace.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "fakes/GameFrameFixture.h"
#include "fakes/LogCapture.h"

#include "game/modes/catalon/catalon_area_map.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CatalonAreaMapFramesTesting {

// What a built list draws: each texture rectangle with the picture last loaded, in pixels and whole texels; each
// fill rectangle; each primitive colour.
struct FramesPiece {
    // The image address set last before the rectangle, or 0 if the list had set none by then.
    uintptr_t texture;
    s32 x0, y0, x1, y1;
    // The texel at the rectangle's top left corner. A stretched edge shows up here as 7, the last
    // row or column of an 8-pixel corner.
    s32 s, t;
    bool operator==(const FramesPiece&) const = default;
};
struct FramesFill {
    s32 x0, y0, x1, y1;
    bool operator==(const FramesFill&) const = default;
};
struct FramesDrawn {
    std::vector<FramesPiece> pieces;
    std::vector<FramesFill> fills;
    std::vector<uintptr_t> prims;
    // Runs parallel to pieces: entry i belongs to pieces[i]. The colour in force for that piece is
    // prims[entry - 1], and an entry of 0 means the list had set no colour yet.
    std::vector<size_t> primBeforePiece; // the number of prims seen before each piece
    bool fillModeCalled = false;
};

// Walks the command words once, carrying the current texture from an image command to the
// rectangles after it. Commands it doesn't know are skipped, including the two that follow a
// texture rectangle with its coordinates and steps. The result holds plain values and no pointers
// into the list, so it stays valid after the arena is rewound.
FramesDrawn FramesRead(const Gfx* list, uintptr_t fillMode) {
    FramesDrawn drawn;
    uintptr_t texture = 0;
    const std::vector<UiTesting::Word> words = UiTesting::ListCapture::Until(list, 0xDF);
    for (size_t i = 0; i < words.size(); i++) {
        const uintptr_t op = words[i].w0 >> 24 & 0xFF;
        const uintptr_t w0 = words[i].w0;
        const uintptr_t w1 = words[i].w1;
        if (op == 0xFD) {
            texture = w1;
        } else if (op == 0xFA) {
            // The words are pointer-sized, so the mask keeps the 32-bit RGBA value comparable with
            // the literals in the tests.
            drawn.prims.push_back(w1 & 0xFFFFFFFF);
        } else if (op == 0xDE && w1 == fillMode) {
            drawn.fillModeCalled = true;
        } else if (op == 0xF6) {
            // The command holds the lower right corner in its first word and the upper left in its
            // second, so the corners arrive here the wrong way round and are swapped below.
            // Shifting by 14 and 2 also drops the two fraction bits of each coordinate.
            drawn.fills.push_back({static_cast<s32>(w0 >> 14 & 0x3FF), static_cast<s32>(w0 >> 2 & 0x3FF),
                                   static_cast<s32>(w1 >> 14 & 0x3FF), static_cast<s32>(w1 >> 2 & 0x3FF)});
            std::swap(drawn.fills.back().x0, drawn.fills.back().x1);
            std::swap(drawn.fills.back().y0, drawn.fills.back().y1);
        } else if (op == 0xE4 && i + 1 < words.size()) {
            // The start texel isn't in the rectangle command itself but in the second word of the
            // command after it, which is why a rectangle at the very end of the list is passed
            // over.
            const uintptr_t coords = words[i + 1].w1;
            // Screen positions have two fraction bits and texels five: a field of 608 is pixel
            // 152, and a texel field of 224 is texel 7. As with fills, the lower right corner is
            // in the first word.
            drawn.pieces.push_back({texture, static_cast<s32>(w1 >> 12 & 0xFFF) / 4, static_cast<s32>(w1 & 0xFFF) / 4,
                                    static_cast<s32>(w0 >> 12 & 0xFFF) / 4, static_cast<s32>(w0 & 0xFFF) / 4,
                                    static_cast<s32>(coords >> 16 & 0xFFFF) / 32,
                                    static_cast<s32>(coords & 0xFFFF) / 32});
            drawn.primBeforePiece.push_back(drawn.prims.size());
        }
    }
    return drawn;
}

constexpr uintptr_t kFramesTestCorner[4] = {0x1100, 0x1200, 0x1300, 0x1400};
constexpr uintptr_t kFramesTestTab = 0x2100;
constexpr uintptr_t kFramesTestTabEnd = 0x2200;
constexpr uintptr_t kFramesTestFill = 0x2300;
constexpr uintptr_t kFramesTestGlyph = 0x2400;
constexpr uintptr_t kFramesTestMarker = 0x2500;
constexpr uintptr_t kFramesTestCursor = 0x2600;

// Pictures at addresses that name them (the lists are read, not drawn); slot s is area s + 1.
class CatalonAreaMapFrames : public ::testing::Test {
protected:
    // Saves the two shared tables before clearing them, then fills in only what the frames need.
    // With six cells to a row, slot 8 (area 9) lands at cell (2, 1) and slot 35 (area 36) at (5,
    // 5).
    void SetUp() override {
        mSavedData = gCatalonAreaMapData;
        mSavedFrames = gCatalonAreaMapFrameData;
        gCatalonAreaMapData = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            gCatalonAreaMapData.slotToArea[s] = static_cast<s16>(s + 1);
            gCatalonAreaMapData.areaToSlot[s] = static_cast<s16>(s + 1);
            gCatalonAreaMapData.mapCells[s] = {static_cast<u16>(s % 6), static_cast<s16>(s / 6)};
        }
        CatalonAreaMapFrameData& f = gCatalonAreaMapFrameData;
        f = CatalonAreaMapFrameData{};
        std::copy(std::begin(kFramesTestCorner), std::end(kFramesTestCorner), f.corners);
        f.tab = kFramesTestTab;
        f.tabEnd = kFramesTestTabEnd;
        f.fill = kFramesTestFill;
        f.rButton = kFramesTestGlyph;
        f.marker = kFramesTestMarker;
        f.cursor = kFramesTestCursor;
        // The reader recognises the fill mode by the address of the list called, so this has to be
        // the address of a member that lives as long as the test.
        f.fillMode = reinterpret_cast<uintptr_t>(mFillMode.data());
        CatalonAreaMapFragment::Reset();
        // Category 4 draws its fill without a tint. A test that wants the tint sets another
        // category, as the one with category 2 does.
        Map().category = 4;
    }
    void TearDown() override {
        Catalon_ReleaseAreaMapFrames();
        CatalonAreaMapFragment::Reset();
        gCatalonAreaMapData = mSavedData;
        gCatalonAreaMapFrameData = mSavedFrames;
    }
    CatalonAreaMapState& Map() { return *Catalon_AreaMapState(); }
    // Takes the area number, which starts at 1, while the state's array starts at 0.
    void Holds(s32 area, s16 count) {
        Map().areas[area - 1].hasSpecies = 1;
        Map().areas[area - 1].count = count;
    }
    // Builds the label frames from the current state and decodes them. Rewinding first lets a test
    // call this several times with a different state each time.
    FramesDrawn LabelFrames() {
        mArena.Rewind();
        Catalon_BuildLabelFramesDisplayList();
        // An ASSERT can't be used here, since it returns without a value and this function has to
        // return one.
        EXPECT_NE(gCatalonAreaMapFrames.labelFramesNode.displayList, nullptr);
        return FramesRead(gCatalonAreaMapFrames.labelFramesNode.displayList, gCatalonAreaMapFrameData.fillMode);
    }
    std::vector<FramesPiece> PiecesOf(const FramesDrawn& drawn, uintptr_t texture) {
        std::vector<FramesPiece> found;
        for (const FramesPiece& p : drawn.pieces) {
            if (p.texture == texture) {
                found.push_back(p);
            }
        }
        return found;
    }

    Fakes::FrameArena mArena{0x4000};
    // A list of nothing but the end command; only its address matters to the reader.
    std::array<Gfx, 1> mFillMode{{{0xDF000000, 0}}};
    CatalonAreaMapData mSavedData{};
    CatalonAreaMapFrameData mSavedFrames{};
};

using FramesBox = std::tuple<int, int, int, int, int, int, int>; // kind, left, top, width, height, style, filled

// One screen state and the boxes expected for it, in order. Note that settled is a number of
// frames and not a flag: 1 is already enough for the labels' box, 0 is not.
struct FramesTableCase {
    const char* name;
    s32 habitatUnknown, tobikMapShown, zoomed, settled, moving, labelWidth;
    std::vector<FramesBox> boxes;
};

// Which boxes a frame has: the labels' box only zoomed, settled and still, the unknown habitat's only with its text.
TEST_F(CatalonAreaMapFrames, TheTableHoldsTheBoxesOfTheScreensState) {
    const FramesBox species = {CATALON_BOX_SPECIES, 30, 20, 100, 16, 0, 1};
    const FramesBox caption = {CATALON_BOX_AREA_CAPTION, 185, 210, 115, 16, 0, 1};
    const FramesBox name = {CATALON_BOX_AREA_NAME, 30, 210, 120, 16, 0, 1};
    const std::vector<FramesTableCase> cases = {
        {"overview", 0, 0, 0, 3, 0, 0, {species, caption, name}},
        {"overview with the labels' width left over", 0, 0, 0, 3, 0, 80, {species, caption, name}},
        {"map shown",
         0,
         1,
         0,
         3,
         0,
         0,
         {species,
          {CATALON_BOX_TOBIK_MAP, 79, 47, 151, 134, 0, 0},
          {CATALON_BOX_TOBIK_MAP_CAPTION, 79, 181, 151, 16, 2, 1},
          name}},
        {"zoomed and settled",
         0,
         0,
         1,
         1,
         0,
         80,
         {species, caption, {CATALON_BOX_LABELS, 100, 170, 120, 30, 2, 1}, name}},
        {"zoomed, not settled yet", 0, 0, 1, 0, 0, 80, {species, caption, name}},
        {"zoomed, camera moving", 0, 0, 1, 3, 1, 80, {species, caption, name}},
        {"habitat unknown",
         1,
         0,
         0,
         3,
         0,
         64,
         {species, {CATALON_BOX_UNKNOWN_HABITAT, 128, 120, 64, 20, 0, 1}, caption}},
        {"habitat unknown before its text", 1, 0, 0, 3, 0, 0, {species, caption}},
    };
    // Area 7 is slot 6, selected below. Its count of 2 makes the labels' box 30 high, while a
    // count of 3 makes it 40 in a later test; both end at y 200. The width is the label width plus
    // 40, here 80 + 40 = 120, centred on x 160 and so starting at 100.
    Holds(7, 2);
    for (const FramesTableCase& c : cases) {
        // The state carries over from one case to the next, so each field the table varies is set
        // again for every case.
        Map().selectedSlot = 6;
        Map().habitatUnknown = c.habitatUnknown;
        Map().tobikMapShown = c.tobikMapShown;
        Map().zoomed = c.zoomed;
        Map().cameraSettledFrames = c.settled;
        Map().cameraMoving = static_cast<s16>(c.moving);
        Map().labelWidth = static_cast<s16>(c.labelWidth);
        CatalonLabelBox boxes[CATALON_LABEL_BOXES];
        const s32 n = Catalon_GetLabelFrameBoxes(boxes);
        std::vector<FramesBox> got;
        // Only the first n entries are compared, as the returned count says how many boxes the
        // state has.
        for (s32 i = 0; i < n; i++) {
            const CatalonLabelBox& b = boxes[i];
            got.emplace_back(b.kind, b.left, b.top, b.width, b.height, b.style, b.filled);
        }
        EXPECT_EQ(got, c.boxes) << c.name;
    }
}

// A style 0 frame: corners in their corners, edges stretching a corner's last texel row or column, the top edge
// after the tab, the fill inset by 2 in the category's tint, and the tab's two pieces last, 5 pixels above the top.
TEST_F(CatalonAreaMapFrames, AFrameIsDrawnFromItsPieces) {
    mArena.Rewind();
    Map().category = 2;
    Gfx* const start = gGfxBuffer.displayListHead;
    Gfx* gfx = start;
    Catalon_DrawLabelFrame(&gfx, 40, 60, 120, 30, 0, 1);
    Gfx_Append(&gfx, 0xDF000000, 0);
    // The extra one is the end command appended just above, which isn't part of the frame's own
    // budget.
    ASSERT_LE(gfx - start, CATALON_LABEL_FRAME_COMMANDS + 1);
    const FramesDrawn drawn = FramesRead(start, 0);
    // The frame spans x 40 to 160 and y 60 to 90, with corners of 8 by 8. The tab is 46 wide and
    // its end 16, so the top edge starts at 40 + 62 = 102. The fill runs from 42 to 158 and 62 to
    // 88.
    const std::vector<FramesPiece> expected = {
        {kFramesTestCorner[0], 40, 60, 48, 68, 0, 0},   {kFramesTestCorner[1], 152, 60, 160, 68, 0, 0},
        {kFramesTestCorner[2], 40, 82, 48, 90, 0, 0},   {kFramesTestCorner[3], 152, 82, 160, 90, 0, 0},
        {kFramesTestCorner[0], 102, 60, 152, 68, 7, 0}, {kFramesTestCorner[2], 48, 82, 152, 90, 7, 0},
        {kFramesTestCorner[0], 40, 68, 48, 82, 0, 7},   {kFramesTestCorner[1], 152, 68, 160, 82, 0, 7},
        {kFramesTestFill, 42, 62, 158, 88, 0, 0},       {kFramesTestTab, 40, 55, 86, 63, 0, 0},
        {kFramesTestTabEnd, 86, 55, 102, 63, 0, 0},
    };
    EXPECT_EQ(drawn.pieces, expected);
    EXPECT_EQ(drawn.prims, (std::vector<uintptr_t>{0x00008BC8, 0xFFFFFFC8}));
    EXPECT_EQ(drawn.primBeforePiece[8], 1u) << "the fill takes the tint";
    EXPECT_EQ(drawn.primBeforePiece[9], 2u) << "the tab takes the colour set after the fill";
}

// Style 2 has a plain top edge and no tab; an unfilled frame leaves the primitive colour alone; with no cartridge the
// fill keeps the colour it finds.
TEST_F(CatalonAreaMapFrames, StylesAndCategoriesChangeTheFrame) {
    mArena.Rewind();
    Gfx* const start = gGfxBuffer.displayListHead;
    Gfx* gfx = start;
    Map().category = 4;
    Catalon_DrawLabelFrame(&gfx, 10, 10, 40, 20, 2, 1);
    Catalon_DrawLabelFrame(&gfx, 100, 100, 100, 20, 0, 0);
    Gfx_Append(&gfx, 0xDF000000, 0);
    const FramesDrawn drawn = FramesRead(start, 0);
    // Without a tab the top edge runs between the corners, from 10 + 8 to 50 - 8. Index 4 is the
    // first piece after the four corners.
    EXPECT_EQ(drawn.pieces[4], (FramesPiece{kFramesTestCorner[0], 18, 10, 42, 18, 7, 0})) << "top edge from left + 8";
    EXPECT_EQ(drawn.pieces.size(), 9u + 10u) << "nine pieces, then eight and the tab's two";
    EXPECT_TRUE(PiecesOf(drawn, kFramesTestTab).size() == 1 && PiecesOf(drawn, kFramesTestTab)[0].x0 == 100);
    EXPECT_EQ(drawn.prims, (std::vector<uintptr_t>{0xFFFFFFC8})) << "no tint, then the colour after the fill";
    EXPECT_EQ(PiecesOf(drawn, kFramesTestFill).size(), 1u) << "the unfilled frame has no fill";
}

// The R glyph sits by the area caption, or by the handheld map's caption while the map shows; an unknown habitat
// has none. The closing fills: three always, the map's while it shows, the labels' box grown by a pixel.
TEST_F(CatalonAreaMapFrames, TheGlyphAndTheClosingFillsFollowTheScreen) {
    Holds(4, 3);
    Map().selectedSlot = 3;
    // Each is a box of the table grown by one pixel on every side: the species box from (30, 20),
    // 100 x 16, becomes 29, 19 to 131, 37.
    const std::vector<FramesFill> fixed = {{29, 19, 131, 37}, {184, 209, 301, 227}, {29, 209, 151, 227}};

    FramesDrawn drawn = LabelFrames();
    EXPECT_EQ(PiecesOf(drawn, kFramesTestGlyph),
              (std::vector<FramesPiece>{{kFramesTestGlyph, 188, 213, 203, 224, 0, 0}}));
    EXPECT_TRUE(drawn.fillModeCalled);
    EXPECT_EQ(drawn.fills, fixed);

    Map().tobikMapShown = 1;
    drawn = LabelFrames();
    EXPECT_EQ(PiecesOf(drawn, kFramesTestGlyph),
              (std::vector<FramesPiece>{{kFramesTestGlyph, 86, 183, 101, 194, 0, 0}}));
    std::vector<FramesFill> withMap = fixed;
    // This one covers the map and its caption together. It starts exactly at their corner (79, 47)
    // but ends 2 past their right and bottom edges, 230 and 197.
    withMap.push_back({79, 47, 232, 199});
    EXPECT_EQ(drawn.fills, withMap);

    Map().tobikMapShown = 0;
    Map().zoomed = 1;
    Map().cameraSettledFrames = 2;
    Map().labelWidth = 96;
    drawn = LabelFrames();
    std::vector<FramesFill> withLabels = fixed;
    withLabels.push_back({91, 159, 229, 201}); // the box (92, 160), 136 x 40
    EXPECT_EQ(drawn.fills, withLabels);

    // Clears the whole state, so the zoom and the settled camera of the step before can't bring
    // the labels' box back.
    Map() = CatalonAreaMapState{};
    Map().habitatUnknown = 1;
    Map().labelWidth = 64;
    drawn = LabelFrames();
    EXPECT_TRUE(PiecesOf(drawn, kFramesTestGlyph).empty());
    // The three fixed fills remain, the area name's included, although the box table has no name
    // box for an unknown habitat.
    std::vector<FramesFill> withUnknown = fixed;
    withUnknown.push_back({127, 119, 193, 141});
    EXPECT_EQ(drawn.fills, withUnknown);
}

// Markers blink with bit 3 of the frame counter, 8 frames on and 8 off, one per area with the species at its cell;
// the cursor is on the selected area's cell every frame, in its colour. Hidden, the map has no markers at all.
TEST_F(CatalonAreaMapFrames, MarkersBlinkAndTheCursorStays) {
    Holds(1, 1);
    Holds(9, 1);
    Holds(36, 2);
    Map().selectedSlot = 8; // area 9 at cell (2, 1)
    Map().tobikMapShown = 1;
    // The values sit on both sides of each change: 7 is off and 8 on, 15 on and 16 off. 24 shows
    // that the blink repeats, and 0xFFFF is the counter's largest value.
    for (u16 counter : {0, 7, 8, 15, 16, 24, 0xFFFF}) {
        Map().frameCounter = counter;
        mArena.Rewind();
        Catalon_BuildTobikMapMarkersDisplayList();
        ASSERT_NE(gCatalonAreaMapFrames.tobikMapMarkersNode.displayList, nullptr);
        const FramesDrawn drawn = FramesRead(gCatalonAreaMapFrames.tobikMapMarkersNode.displayList, 0);
        const std::vector<FramesPiece> markers = PiecesOf(drawn, kFramesTestMarker);
        // A cell is 8 pixels, and cell (0, 0) has its marker at (82, 50), so cell (2, 1) gives 82
        // + 16 and 50 + 8, and cell (5, 5) gives (122, 90).
        if ((counter & 8) != 0) {
            EXPECT_EQ(markers, (std::vector<FramesPiece>{{kFramesTestMarker, 82, 50, 90, 58, 0, 0},
                                                         {kFramesTestMarker, 98, 58, 106, 66, 0, 0},
                                                         {kFramesTestMarker, 122, 90, 130, 98, 0, 0}}))
                << counter;
        } else {
            EXPECT_TRUE(markers.empty()) << counter;
        }
        // The cursor is 14 pixels wide against the marker's 8, so it starts 3 pixels further up
        // and left, at (95, 55) for the marker at (98, 58), and both share a centre.
        EXPECT_EQ(PiecesOf(drawn, kFramesTestCursor),
                  (std::vector<FramesPiece>{{kFramesTestCursor, 95, 55, 109, 69, 0, 0}}))
            << counter;
        // The last colour set in the list is the cursor's, whether or not markers were drawn
        // before it.
        EXPECT_EQ(drawn.prims.back(), 0x961E00FFu) << counter;
    }
    Map().tobikMapShown = 0;
    mArena.Rewind();
    Catalon_BuildTobikMapMarkersDisplayList();
    Catalon_BuildTobikMapDisplayList();
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapMarkersNode.displayList, nullptr);
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapNode.displayList, nullptr);
}

// Without the overlay's pictures and fill mode the loader says so once and the frames draw nothing, without a crash.
TEST_F(CatalonAreaMapFrames, MissingPicturesAreReportedAndLeftOut) {
    gCatalonAreaMapFrameData = CatalonAreaMapFrameData{};
    Fakes::LogCapture log;
    Catalon_LoadAreaMapFrames();
    EXPECT_EQ(log.Count("frame pictures missing"), 1u);
    EXPECT_EQ(log.Count("no fill mode"), 1u);
    EXPECT_EQ(log.Count("no handheld map"), 1u);
    EXPECT_EQ(gCatalonAreaMapFrames.labelFramesNode.node.renderLayer, 5);
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapMarkersNode.node.renderLayer, 5);
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapNode.node.renderLayer, 5);
    Map().tobikMapShown = 1;
    Map().frameCounter = 8;
    Holds(3, 1);
    // The builder still gives the node a list, as the helper expects; it just has no rectangles in
    // it. The handheld map differs: with nothing loaded, its node has no list even while the map
    // is shown.
    const FramesDrawn drawn = LabelFrames();
    EXPECT_TRUE(drawn.pieces.empty());
    EXPECT_TRUE(drawn.fills.empty());
    mArena.Rewind();
    Catalon_BuildTobikMapDisplayList();
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapNode.displayList, nullptr);
}

// The handheld map's archive from its ROM range: its file 0 is kept as the map's display list, which the map's node
// calls while the map shows.
class CatalonAreaMapArchive : public FrameTesting::FrameTest {
protected:
    static constexpr u32 kArchive = 0x10000;
    static constexpr u32 kHeader = 32; // the table's head and its one file entry
    static constexpr u32 kFileBytes = 64;

    // Lays out the ROM image by hand: one file, 32 bytes into the archive and 64 bytes long, so
    // its data lies at 0x10020 to 0x10060. The image has to be complete before LoadRom is called.
    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(kArchive + kHeader + kFileBytes + 16, 0);
        // Writes the value with its highest byte first, the order the ROM uses, whatever the order
        // of the machine running the test.
        auto be32 = [this](u32 at, u32 value) {
            for (u32 i = 0; i < 4; i++) {
                mRom[at + i] = static_cast<u8>(value >> (24 - 8 * i));
            }
        };
        be32(kArchive + 12, 1);
        be32(kArchive + 16, kHeader);
        be32(kArchive + 20, kFileBytes);
        for (u32 i = 0; i < kFileBytes; i++) {
            // Bytes 0xC0 to 0xFF, all different, so a copy taken from the wrong offset can't pass
            // the comparison.
            mRom[kArchive + kHeader + i] = static_cast<u8>(0xC0 + i);
        }
        LoadRom();
        mSaved = gCatalonAreaMapFrameData;
        gCatalonAreaMapFrameData = CatalonAreaMapFrameData{};
        gCatalonAreaMapFrameData.tobikMap[0] = kArchive;
        // The range's end is exclusive: it is the first byte after the file, 0x10060.
        gCatalonAreaMapFrameData.tobikMap[1] = kArchive + kHeader + kFileBytes;
    }
    void TearDown() override {
        Catalon_ReleaseAreaMapFrames();
        gCatalonAreaMapFrameData = mSaved;
        FrameTest::TearDown();
    }
    CatalonAreaMapFrameData mSaved{};
};

TEST_F(CatalonAreaMapArchive, FileZeroBecomesTheHandheldMapsList) {
    std::vector<u8> file;
    bool called = false;
    // The results leave the game run through file and called, and are checked once it has
    // finished.
    RunGame([&] {
        MainPool_PushState(0x4D415056); // "MAPV"
        Fakes::LogCapture log;
        Catalon_LoadAreaMapFrames();
        called = log.Count("no handheld map") == 0;
        if (gCatalonAreaMapFrames.tobikMapDisplayList != nullptr) {
            const auto* bytes = static_cast<const u8*>(gCatalonAreaMapFrames.tobikMapDisplayList);
            // Copies the bytes out while the pool state pushed above is still in place, since the
            // pop below ends it.
            file.assign(bytes, bytes + kFileBytes);
        }
        Fakes::FrameArena arena(256);
        Catalon_AreaMapState()->tobikMapShown = 1;
        Catalon_BuildTobikMapDisplayList();
        // Holds only if the loader didn't report a missing map and the node's list opens with a
        // call command.
        called = called && gCatalonAreaMapFrames.tobikMapNode.displayList != nullptr &&
                 (gCatalonAreaMapFrames.tobikMapNode.displayList[0].w0 >> 24) == 0xDE;
        // This fixture doesn't reset the map state, so the flag is put back here and doesn't reach
        // other tests.
        Catalon_AreaMapState()->tobikMapShown = 0;
        MainPool_PopState(0x4D415056);
    });
    // Stops the test if no list was loaded, as the loop below would otherwise index an empty
    // vector.
    ASSERT_EQ(file.size(), kFileBytes);
    for (u32 i = 0; i < kFileBytes; i++) {
        EXPECT_EQ(file[i], static_cast<u8>(0xC0 + i)) << i;
    }
    EXPECT_TRUE(called);
}

} // namespace CatalonAreaMapFramesTesting
