/*
 * Draws a thick line into a small display list arena, splits the result into words and checks them
 * against worked values. The draw call does not return its vertices, so the tests follow the
 * address in the list's 0x01 command to reach them. The fixture lends its own array as the shared
 * vertex template and takes the pointer back before the array dies.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/stage/thick_line.h"
#include "game/gfx/gfx_words.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ThickLineTesting {

using UiTesting::ListCapture;
using UiTesting::Word;

struct Point3 {
    s16 x, y, z;
    bool operator==(const Point3&) const = default;
};

class ThickLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Recognisable filler: no expected position is 9, 9, 9, the texture coordinate differs by
        // vertex, and a color of 1, 2, 3, 4 shows where the template was kept.
        for (size_t i = 0; i < mTemplate.size(); i++) {
            mTemplate[i].v = Vtx_t{{9, 9, 9}, 0, {static_cast<s16>(i * 32), 64}, {1, 2, 3, 4}};
        }
        sThickLineVertexTemplate = mTemplate.data();
    }
    void TearDown() override {
        sThickLineVertexTemplate = nullptr;
        sThickLineSetupDL = nullptr;
    }
    // The vertices the list loads.
    static const Vtx* Vertices(const std::vector<Word>& words) {
        for (const Word& w : words) {
            // w1 is the address itself, so the pointer returned may outlive the vector of words.
            if ((w.w0 >> 24) == 0x01) {
                return reinterpret_cast<const Vtx*>(w.w1);
            }
        }
        return nullptr;
    }
    static Point3 At(const Vtx* v, int i) { return {v[i].v.ob[0], v[i].v.ob[1], v[i].v.ob[2]}; }

    std::array<Vtx, THICK_LINE_VERTEX_COUNT> mTemplate{};
};

TEST_F(ThickLine, TenVerticesAroundTheSegmentTurnedToTheViewer) {
    Fakes::FrameArena arena(256);
    Vec3f p1 = {0, 0, 0};
    Vec3f p2 = {100, 0, 0};
    Vec3f eye = {0, 0, 100};
    Gfx* const end = Gfx_DrawThickLine(arena.Start(), &p1, &p2, &eye, 20.0f, 0x10, 0x20, 0x30, 0x40);
    const std::vector<Word> words = ListCapture::Between(arena.Start(), end);
    ASSERT_EQ(words.size(), 10u) << "without a set-up list: the other ten commands";
    EXPECT_EQ(words[1], (Word{GfxWords::kEnvColor, 0x10203040}));
    const Vtx* v = Vertices(words);
    // The segment runs along x and is seen along z, so the width spreads along y: 20 and twice 20
    // to both sides, with vertices 4 and 5 on the line.
    ASSERT_NE(v, nullptr);
    // The end points 2, 3, 6 and 7 lie a fifth of the segment beyond its ends.
    const Point3 expected[] = {{0, 40, 0},  {100, 40, 0},  {-20, 20, 0},  {120, 20, 0}, {0, 0, 0},
                               {100, 0, 0}, {-20, -20, 0}, {120, -20, 0}, {0, -40, 0},  {100, -40, 0}};
    for (int i = 0; i < THICK_LINE_VERTEX_COUNT; i++) {
        EXPECT_EQ(At(v, i), expected[i]) << i;
        EXPECT_EQ(v[i].v.tc[0], i * 32) << "the rest of the vertex comes from the template";
    }
    EXPECT_EQ(v[4].v.cn[0], 0x10);
    EXPECT_EQ(v[5].v.cn[3], 0x40);
    EXPECT_EQ(v[0].v.cn[0], 1);
    // Five two-triangle commands in the tabled order, then one matrix popped.
    EXPECT_EQ(words[4], (Word{0x06000804, 0x0004080C}));
    // Index bytes are twice the vertex number: 10 0A 12 is triangle 8, 5, 9 and 0A 0E 12 is 5, 7,
    // 9.
    EXPECT_EQ(words[8], (Word{0x06100A12, 0x000A0E12}));
    EXPECT_EQ(words[9], (Word{GfxWords::kPopModelView, 64}));
}

TEST_F(ThickLine, AViewerInLineCollapsesEveryVertexOntoTheLine) {
    Fakes::FrameArena arena(256);
    Vec3f p1 = {10, 0, 0};
    Vec3f p2 = {50, 0, 0};
    // View direction and segment are parallel, so there is no sideways direction for the width to
    // follow.
    Vec3f eye = {-100, 0, 0};
    Gfx* const end = Gfx_DrawThickLine(arena.Start(), &p1, &p2, &eye, 20.0f, 255, 255, 255, 255);
    const Vtx* v = Vertices(ListCapture::Between(arena.Start(), end));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < THICK_LINE_VERTEX_COUNT; i++) {
        EXPECT_EQ(v[i].v.ob[1], 0) << i;
        EXPECT_EQ(v[i].v.ob[2], 0) << i;
    }
}

TEST_F(ThickLine, AFullFrameBufferSkipsTheBeam) {
    // Room for the matrix but not the vertices, then for nothing.
    for (size_t commands : {size_t{4} + 1, size_t{2} + 1}) {
        SCOPED_TRACE(commands);
        Fakes::FrameArena arena(commands);
        // One command counts as used, which leaves four and then two.
        gGfxBuffer.displayListHead = arena.Start() + 1;
        Vec3f p1 = {0, 0, 0};
        Vec3f p2 = {1, 0, 0};
        Vec3f eye = {0, 0, 1};
        Gfx* const list = arena.Start();
        EXPECT_EQ(Gfx_DrawThickLine(list, &p1, &p2, &eye, 20.0f, 1, 2, 3, 4), list);
    }
}

} // namespace ThickLineTesting
