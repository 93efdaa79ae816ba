/*
 * Checks the geometry and display list of a picture cut into 10 columns by 4 rows of quads, the
 * callback that hands such a list to a scene node, and a stepped path through Bezier keys. The
 * grid tests build everything in local buffers and read the vertices back by column, row and
 * corner. The path tests initialise a path from a key array, then step it and compare the points
 * written. A path keeps its progress between steps, so the order and number of the step calls
 * decide each expected point.
 */
#include "game/ui/image_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Grid {
    std::vector<Vtx> vertices = std::vector<Vtx>(IMAGE_GRID_VERTEX_BYTES / sizeof(Vtx));
    // The 16 spare commands keep a list that outgrows its budget inside the vector, so the size
    // check can report it.
    std::vector<Gfx> list = std::vector<Gfx>(IMAGE_GRID_LIST_BYTES / sizeof(Gfx) + 16);
    Gfx* end = nullptr;
    Grid(s16 x, s16 y, s16 z, s16 width, s16 height) {
        static u16 texture[320 * 240];
        end = ImageGrid_BuildDisplayList(x, y, z, vertices.data(), list.data(), texture, width, height);
    }
    // Vertices run down each column before moving to the next: four corners a quad and four quads
    // a column, so (9, 3, 2) is index 144 + 12 + 2 = 158.
    const Vtx& At(int column, int row, int corner) const { return vertices[16 * column + 4 * row + corner]; }
};

TEST(ImageGrid, FullPictureSpansItsSizeAroundTheCentre) {
    Grid grid(0, 0, -5, 320, 240);
    EXPECT_EQ(grid.At(0, 0, 0).n.ob[0], -160);
    EXPECT_EQ(grid.At(0, 0, 0).n.ob[1], 120);
    EXPECT_EQ(grid.At(9, 3, 2).n.ob[0], 160);
    EXPECT_EQ(grid.At(9, 3, 2).n.ob[1], -120);
    for (int i = 0; i < 10; i++) {
        for (int k = 0; k < 4; k++) {
            const Vtx& tl = grid.At(i, k, 0);
            const Vtx& br = grid.At(i, k, 2);
            EXPECT_EQ(br.n.ob[0] - tl.n.ob[0], 32);
            EXPECT_EQ(tl.n.ob[1] - br.n.ob[1], 60);
            // Texture coordinates are in 1/32 texel. A column is 32 texels wide, so it starts at
            // 1024 * i and ends on its last texel, 31 * 32 = 992 further on; a row of 60 texels
            // ends 59 * 32 = 1888 after its start.
            EXPECT_EQ(tl.n.tc[0], 1024 * i);
            EXPECT_EQ(br.n.tc[0], 1024 * i + 992);
            EXPECT_EQ(tl.n.tc[1], 1920 * k);
            EXPECT_EQ(br.n.tc[1], 1920 * k + 1888);
            EXPECT_EQ(tl.n.ob[2], -5);
            EXPECT_EQ(tl.n.n[2], 127);
            EXPECT_EQ(tl.n.a, 255);
        }
    }
    // Corners in order: top-left, bottom-left, bottom-right, top-right.
    EXPECT_EQ(grid.At(4, 1, 1).n.ob[0], grid.At(4, 1, 0).n.ob[0]);
    EXPECT_EQ(grid.At(4, 1, 3).n.ob[1], grid.At(4, 1, 0).n.ob[1]);
}

TEST(ImageGrid, EdgesTruncateLikeTheGame) {
    // Width 100: column edges at -50 + 100 i / 10; height 50: row edges 25 - k * 50 / 4 (12, 25, 37).
    Grid grid(10, 20, 0, 100, 50);
    EXPECT_EQ(grid.At(0, 0, 0).n.ob[0], -40);
    // The centre's y is 20, so the top edge is 20 + 25 = 45, and the next ones are 45 - 12, 45 -
    // 25 and 45 - 37. Each offset is divided from the whole height, so the rounding does not add
    // up from row to row.
    EXPECT_EQ(grid.At(0, 0, 0).n.ob[1], 45);
    EXPECT_EQ(grid.At(0, 0, 1).n.ob[1], 33);
    EXPECT_EQ(grid.At(0, 1, 1).n.ob[1], 20);
    EXPECT_EQ(grid.At(0, 2, 1).n.ob[1], 8);
    // Width 105: the edge after column 2 is at 105 * 3 / 10 = 31 from the left (not 3 * (105 / 10)).
    Grid odd(0, 0, 0, 105, 40);
    // Half of 105 truncates to 52, and the edge below is then -52 + 31 = -21.
    EXPECT_EQ(odd.At(0, 0, 0).n.ob[0], -52);
    EXPECT_EQ(odd.At(2, 0, 2).n.ob[0], -21);
}

TEST(ImageGrid, ListFitsItsBudgetAndEnds) {
    Grid grid(0, 0, 0, 320, 240);
    const auto words = grid.end - grid.list.data();
    EXPECT_EQ(static_cast<size_t>(words) * sizeof(Gfx), static_cast<size_t>(IMAGE_GRID_LIST_BYTES));
    EXPECT_EQ((grid.end - 1)->w0 >> 24, 0xDFu) << "end of list";
}

TEST(ImageGrid, CallbackHandsTheListOnlyWhenDrawnAndInstalled) {
    static Gfx list[2];
    GeoDisplayListNode node{};
    gImageGrid.portImageGridDisplayList = list;
    gImageGrid.imageGridInstalled = 1;
    ImageGrid_GeoCallback(1, &node);
    EXPECT_EQ(node.displayList, nullptr);
    ImageGrid_GeoCallback(2, &node);
    EXPECT_EQ(node.displayList, list);
    // Cleared by hand, so that a null afterwards shows that the callback left the node alone once
    // the grid was cleared.
    node.displayList = nullptr;
    ImageGrid_Clear();
    ImageGrid_GeoCallback(2, &node);
    EXPECT_EQ(node.displayList, nullptr);
    EXPECT_EQ(gImageGrid.imageGridInstalled, 0);
}

Key80027168 Key(s16 n, s16 ax, s16 ay, s16 az, s16 bx, s16 by, s16 bz) {
    return Key80027168{n, {ax, ay, az}, {bx, by, bz}};
}

TEST(BezierPath, SegmentOfNStepsEndsExactlyOnTheNextKey) {
    Key80027168 keys[] = {Key(4, 0, 0, 0, 10, 0, 0), Key(3, 100, 50, -20, 0, 10, 0), Key(0, 40, 40, 40, 0, 0, 0)};
    Obj80027168 path{};
    BezierPath_InitLinear(&path, keys);
    std::vector<Vec3f> points;
    Vec3f p{};
    // The size limit ends the loop even if the path never reports its end.
    while (BezierPath_Step(&path, &p) == 1 && points.size() < 20) {
        points.push_back(p);
    }
    // The first key gives four steps and the second three. The last key's 0 ends the path, so it
    // adds no points of its own.
    ASSERT_EQ(points.size(), 7u);
    EXPECT_FLOAT_EQ(points[3].x, 100.0f);
    EXPECT_FLOAT_EQ(points[3].y, 50.0f);
    EXPECT_FLOAT_EQ(points[3].z, -20.0f);
    EXPECT_FLOAT_EQ(points[6].x, 40.0f);
    EXPECT_FLOAT_EQ(points[6].z, 40.0f);
    // Linear timing, first step t = 1/4: 27/64 P0 + 27/64 P1 + 9/64 P2 + 1/64 P3 with P1 = (10,0,0), P2 = (100,40,-20).
    EXPECT_NEAR(points[0].x, 27.0f / 64 * 10 + 9.0f / 64 * 100 + 1.0f / 64 * 100, 1e-4);
}

TEST(BezierPath, AfterTheEndTheFirstStepFailsAndLaterOnesWriteNothing) {
    Key80027168 keys[] = {Key(1, 0, 0, 0, 0, 0, 0), Key(0, 8, 8, 8, 0, 0, 0)};
    Obj80027168 path{};
    BezierPath_InitLinear(&path, keys);
    Vec3f p{};
    ASSERT_EQ(BezierPath_Step(&path, &p), 1);
    p = Vec3f{-1, -1, -1};
    // 0 is returned just once. The call after it returns 1 again without writing a point, so a
    // caller has to stop at the first 0.
    EXPECT_EQ(BezierPath_Step(&path, &p), 0);
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    EXPECT_EQ(BezierPath_Step(&path, &p), 1);
    EXPECT_FLOAT_EQ(p.x, -1.0f);
}

TEST(BezierPath, EasedSegmentOfTwoStepsIsHalfwayAtTheFirst) {
    Key80027168 keys[] = {Key(2, 0, 0, 0, 30, 0, 0), Key(0, 90, 0, 0, 30, 0, 0)};
    Obj80027168 linear{};
    Obj80027168 eased{};
    BezierPath_InitLinear(&linear, keys);
    BezierPath_InitEased(&eased, keys);
    Vec3f a{};
    Vec3f b{};
    BezierPath_Step(&linear, &a);
    BezierPath_Step(&eased, &b);
    EXPECT_FLOAT_EQ(a.x, b.x) << "smoothstep of 0.5 is 0.5";
    // The control values are 0, 30, 90 - 30 = 60 and 90. Being evenly spaced, they make x = 90t,
    // which is 45 at t = 1/2.
    EXPECT_FLOAT_EQ(b.x, 45.0f);
    BezierPath_Step(&eased, &b);
    EXPECT_FLOAT_EQ(b.x, 90.0f);
}

} // namespace
