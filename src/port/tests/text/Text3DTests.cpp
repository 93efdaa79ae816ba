/*
 * These tests cover the replacement of the game's 3D words by letters made from a font, first the
 * geometry and then whole words. The geometry tests call the steps directly: insetting contours,
 * sorting them into shapes, extruding a slab, fitting a width and emitting a display list. The
 * word tests map small console display lists as letter parts, build a word over them and read back
 * the list registered for a part's address. Mapped memory, registered words and the matrix hook
 * are shared by the process, so the fixture resets state around its tests.
 */
#include "TextFixture.h"
#include "TinyFont.h"

#include "../gfx/TranslateFixture.h"
#include "fakes/BuiltinResources.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/text/text3d_mesh.h"

#include <cmath>
#include <set>

using namespace TextTesting;
using GfxTranslateTest::RawBytes;
using Port::Text3D::Contour;
using Port::Text3D::MeshTri;
using Port::Text3D::V3;

namespace {

// Triangle i is a right triangle that starts at x = i in the plane z = 0, counter-clockwise seen
// from +z, which agrees with its normal.
std::vector<MeshTri> FlatTris(size_t n) {
    std::vector<MeshTri> tris;
    for (size_t i = 0; i < n; i++) {
        const float x = static_cast<float>(i);
        tris.push_back(MeshTri{{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {0, 0, 1}});
    }
    return tris;
}

// The command byte is the top byte of the lower 32 bits of w0.
uint32_t Op(const Gfx& g) {
    return static_cast<uint32_t>(g.w0 >> 24);
}

TEST(Text3DMesh, EmitBatchesTenTrianglesAndPairsThem) {
    const auto built = Port::Text3D::Emit(FlatTris(25));
    const std::vector<Gfx>& g = built->gfx;
    // One mode command, two full batches of a vertex load and five pairs, a last batch of four
    // commands and the end: 1 + 2 * 6 + 4 + 1 = 18.
    ASSERT_EQ(g.size(), 18u);
    // The low 24 bits are the mask of mode bits to keep, so nothing is cleared, and 0x400 adds
    // back-face culling. This is why the winding of the triangles matters in the tests below.
    EXPECT_EQ(g[0].w0, 0xD9FFFFFFu);
    EXPECT_EQ(g[0].w1, 0x400u);
    // Ten triangles with three vertices of their own make 30, which fits the 32 vertices that
    // F3DEX2 can hold at once. The count sits at bit 12 and the end index, doubled, at the bottom.
    EXPECT_EQ(g[1].w0, 0x01000000u | 30 << 12 | 30 << 1);
    EXPECT_EQ(g[1].w1, reinterpret_cast<uintptr_t>(&built->vtx[0]));
    // Vertex indices are stored doubled: 0, 2, 4 are vertices 0 to 2, and 6, 8, 10 in the second
    // word are vertices 3 to 5.
    EXPECT_EQ(g[2].w0, 0x06000000u | 0 << 16 | 2 << 8 | 4);
    EXPECT_EQ(g[2].w1, 6u << 16 | 8 << 8 | 10);
    // The third batch: five triangles, fifteen vertices, two pairs and a single.
    EXPECT_EQ(g[13].w0, 0x01000000u | 15 << 12 | 15 << 1);
    EXPECT_EQ(g[13].w1, reinterpret_cast<uintptr_t>(&built->vtx[60]));
    EXPECT_EQ(Op(g[14]), 0x06u);
    EXPECT_EQ(Op(g[15]), 0x06u);
    // The fifth triangle of this batch has vertices 12, 13 and 14, counted from the batch's own
    // load and not from the start of the buffer.
    EXPECT_EQ(g[16].w0, 0x05000000u | 24 << 16 | 26 << 8 | 28);
    EXPECT_EQ(g[16].w1, 0u);
    EXPECT_EQ(g[17].w0, 0xDF000000u);
    // An empty mesh still gives a valid list of a mode command and an end. That is how a part
    // without a letter is made to draw nothing.
    EXPECT_EQ(Port::Text3D::Emit({})->gfx.size(), 2u);
}

TEST(Text3DMesh, VerticesCarryRoundedCornersAndScaledNormals) {
    const auto built = Port::Text3D::Emit({MeshTri{{{1.5f, -2.5f, 3.4f}, {0, 0, 0}, {0, 1, 0}}, {0.6f, 0, -0.8f}}});
    const Vtx_tn& v = built->vtx[0].n;
    // Halves round away from zero, so 1.5 becomes 2 and -2.5 becomes -3.
    EXPECT_EQ((std::vector<int>{v.ob[0], v.ob[1], v.ob[2]}), (std::vector<int>{2, -3, 3}));
    // Normals are scaled by 120 to fit signed bytes: 0.6 gives 72 and -0.8 gives -96.
    EXPECT_EQ((std::vector<int>{v.n[0], v.n[1], v.n[2], v.a}), (std::vector<int>{72, 0, -96, 255}));
}

TEST(Text3DMesh, ClockwiseTriangleIsStoredTheOtherWayRound) {
    std::vector<MeshTri> out;
    // Seen against the normal +z these corners run clockwise, so the second and third are swapped
    // before they are stored.
    Port::Text3D::AddTri(out, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(out[0].p[1].x, 1);
    EXPECT_EQ(out[0].p[2].y, 1);
}

TEST(Text3DMesh, InsetMovesAMiterTowardsTheSolid) {
    const Contour square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The solid lies to the left of a contour's direction. A counter-clockwise outline therefore
    // shrinks: the corner at 0, 0 moves to 10, 10, and the one at 100, 100 to 90, 90.
    const Contour inner = Port::Text3D::Inset(square, 10);
    EXPECT_NEAR(inner[0].x, 10, 1e-4);
    EXPECT_NEAR(inner[0].y, 10, 1e-4);
    EXPECT_NEAR(inner[2].x, 90, 1e-4);
    const Contour hole{{20, 20}, {20, 40}, {40, 40}, {40, 20}}; // clockwise: the inset widens it
    EXPECT_NEAR(Port::Text3D::Inset(hole, 5)[0].x, 15, 1e-4);
    // However sharp a tip, its miter is at most 2.5 times the inset.
    const Contour spike{{0, 0}, {100, 0}, {0, 10}};
    // The tip at 100, 0 has an angle of about 5.7 degrees, so without the limit its miter would be
    // about 20 units long for an inset of 1.
    const auto tip = Port::Text3D::Inset(spike, 1)[1];
    EXPECT_NEAR(std::hypot(tip.x - 100, tip.y), 2.5, 1e-4);
}

TEST(Text3DMesh, ShapesCollectHolesAndIslands) {
    const Contour outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Contour hole{{10, 10}, {90, 10}, {90, 90}, {10, 90}}; // counter-clockwise: reversed as a hole
    const Contour island{{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    // Nesting decides the role and not the winding, since the three contours all run the same way:
    // the one inside the outer is a hole, and the one inside that hole starts a shape of its own.
    const auto shapes = Port::Text3D::ToShapes({outer, hole, island});
    ASSERT_EQ(shapes.size(), 2u);
    ASSERT_EQ(shapes[0].holes.size(), 1u);
    // A negative area means clockwise, so the hole was turned round and insetting it will widen
    // it.
    EXPECT_LT(Port::Text3D::SignedArea(shapes[0].holes[0]), 0);
    EXPECT_TRUE(shapes[1].holes.empty());
    EXPECT_EQ(shapes[1].outer[0].x, 40);
}

TEST(Text3DMesh, SlabHasTwoCapsAndSixTrianglesPerEdge) {
    Port::Text3D::Shape shape{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{{30, 30}, {30, 70}, {70, 70}, {70, 30}}}};
    std::vector<MeshTri> tris;
    ASSERT_TRUE(Port::Text3D::Extrude(shape, 12, 10, 2, tris));
    // The hole is joined to the outline by a bridge that repeats two corners, so a cap has 4 + 4 +
    // 2 = 10 corners and 8 triangles. The eight edges add six triangles each, which makes 16 + 48
    // = 64.
    EXPECT_EQ(tris.size(), 2u * 8 + 6u * 8);
    for (const MeshTri& t : tris) {
        const V3 u{t.p[1].x - t.p[0].x, t.p[1].y - t.p[0].y, t.p[1].z - t.p[0].z};
        const V3 w{t.p[2].x - t.p[0].x, t.p[2].y - t.p[0].y, t.p[2].z - t.p[0].z};
        // The cross product of two sides gives the direction the winding faces, and its dot
        // product with the stored normal must not be negative. Zero is allowed for a triangle
        // without area.
        const float facing =
            (u.y * w.z - u.z * w.y) * t.n.x + (u.z * w.x - u.x * w.z) * t.n.y + (u.x * w.y - u.y * w.x) * t.n.z;
        EXPECT_GE(facing, 0) << "counter-clockwise seen from outside";
    }
}

// A letter whose cap cannot be triangulated keeps the game's letters: nothing half-built is handed out.
TEST(Text3DMesh, SlabOfAnOutlineWithoutEarsIsRefused) {
    const Port::Text3D::Shape tangled{{{7, 5}, {8, 10}, {2, 0}, {4, 8}, {9, 9}, {3, 7}}, {}};
    // The list starts with one triangle, to show that a failed extrusion leaves what was there and
    // adds nothing of its own.
    std::vector<MeshTri> tris = FlatTris(1);
    EXPECT_FALSE(Port::Text3D::Extrude(tangled, 12, 10, 0, tris));
    EXPECT_EQ(tris.size(), 1u);
}

// A word's natural width against an available width of 100, with the two factors expected:
// narrowed is the squeeze in x, scaled is the shrink of the letter as a whole.
struct FitCase {
    const char* name;
    float natural;
    float narrowed;
    float scaled;
};

class Text3DFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Text3DFit, NarrowsThenScales) {
    // The squeeze goes no further than 0.75, and the rest is made up by scaling evenly. A width of
    // 200 needs a factor of 0.5, which is 0.75 * 2/3; a width of 125 needs 0.8 and gets it by
    // squeezing alone.
    const auto f = Port::Text3D::FitWidth(GetParam().natural, 100, 2);
    EXPECT_NEAR(f.sx, GetParam().narrowed, 1e-6);
    EXPECT_NEAR(f.uniform, GetParam().scaled, 1e-6);
    // The last argument of FitWidth, 2, is contained in ux, so it is divided out before the width
    // is compared.
    EXPECT_NEAR(GetParam().natural * f.ux / 2, std::min(GetParam().natural, 100.0f), 1e-3) << "ink = min(w, a)";
}

INSTANTIATE_TEST_SUITE_P(Cases, Text3DFit,
                         ::testing::Values(FitCase{"Fits", 90, 1, 1}, FitCase{"Exactly", 100, 1, 1},
                                           FitCase{"AQuarterWider", 125, 0.8f, 1},
                                           FitCase{"TwiceAsWide", 200, 0.75f, 2.0f / 3}),
                         [](const ::testing::TestParamInfo<FitCase>& p) { return p.param.name; });

// One letter part of the game: a console list whose vertices span 0..100 by 0..120 with the given depths.
struct Part {
    RawBytes vertices;
    RawBytes list;
    uint32_t addr = 0;

    // Two corner points at depth 0 fix the extent of the part. The depths are put on points in its
    // middle, so they cannot widen it.
    Part(std::vector<int16_t> depths, int16_t width = 100) {
        std::vector<std::array<int16_t, 3>> points = {{0, 0, 0}, {width, 120, 0}};
        for (const int16_t z : depths) {
            points.push_back({static_cast<int16_t>(width / 2), 60, z});
        }
        for (const auto& p : points) {
            // A vertex is 16 bytes: three coordinates, a flag, two texture coordinates and a
            // colour word.
            vertices.Half(static_cast<uint16_t>(p[0])).Half(static_cast<uint16_t>(p[1]));
            vertices.Half(static_cast<uint16_t>(p[2])).Half(0).Half(0).Half(0).Word(0xFFFFFFFF);
        }
        // The vertices are mapped before the list is written, because the list has to contain
        // their address.
        const uint32_t vtxAddr = GfxTranslateTest::TranslateFixture::MapBlobPublic(vertices);
        const uint32_t n = static_cast<uint32_t>(points.size());
        // The list loads the vertices and ends without drawing a triangle, so the loads alone must
        // be enough to measure a part.
        list.Cmd(0x01000000u | n << 12 | n << 1, vtxAddr).Cmd(0xDF000000u, 0);
        addr = GfxTranslateTest::TranslateFixture::MapBlobPublic(list);
    }
};

// The fixture gives a word test its English texts, the built-in font and an empty console memory
// map.
class Text3DWords : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // Clearing the maps keeps addresses of an earlier test's parts from still resolving here.
        GfxTranslateTest::TranslateFixture::ResetAllPublic();
        mResources = std::make_unique<Fakes::BuiltinResources>();
        ResourceSetResourceManager(mResources->Manager());
        // The words are looked up by id, so the hashes are fillers that merely differ from one
        // another, and the address column stays empty.
        Table("ai.csv", kHeader + Line("MODEL_TEXT_WIN", std::string(32, '1'), "", {"", "WIN"}) +
                            Line("MODEL_TEXT_I", std::string(32, '2'), "", {"", "I"}) +
                            Line("MODEL_TEXT_BATTLE", std::string(32, '3'), "", {"", "BATTLEBATTLE"}) +
                            Line("MODEL_TEXT_GAP", std::string(32, '4'), "",
                                 {"", "W\xe2\x82\xac"
                                      "W"}));
        // The language has to be set, because 3D words are left alone in the original language.
        Port_Text_SetLanguage(PORT_LANG_EN);
    }
    void TearDown() override {
        // The hook outlives a test, so it is taken away here; the tests that install none rely on
        // that.
        Port_Text3D_SetTranslateMatrix(nullptr);
        // The manager is unset before the object that supplied it is destroyed, so the global
        // pointer does not dangle.
        ResourceSetResourceManager(nullptr);
        mResources.reset();
        GfxTranslateTest::TranslateFixture::ResetAllPublic();
        TextTest::TearDown();
    }

    static Port3DTextSlot Slot(const Part& part, float x, float y = 0, float scale = 1) {
        return Port3DTextSlot{part.addr, x, y, 0, scale, scale, scale};
    }

    static const Gfx* Replacement(const Part& part) {
        return static_cast<const Gfx*>(Port_Text3D_Replacement(part.addr));
    }

    // The least x of every vertex the replacement of a part draws, in the part's model space.
    static int MinX(const Part& part) {
        // A part without a replacement, or with one that loads no vertices, gives INT16_MAX.
        int least = INT16_MAX;
        for (const Gfx* g = Replacement(part); g != nullptr && Op(*g) != 0xDF; g++) {
            if (Op(*g) == 0x01) {
                // In a built list w1 is a host pointer and can be read directly, unlike the
                // console addresses in a part's own list.
                const auto* v = reinterpret_cast<const Vtx*>(g->w1);
                for (uintptr_t k = 0; k < (g->w0 >> 12 & 0xFF); k++) {
                    least = std::min<int>(least, v[k].n.ob[0]);
                }
            }
        }
        return least;
    }

    // |z| of every vertex the replacement of a part draws.
    static std::set<int> Depths(const Part& part) {
        // A part without a replacement gives an empty set. The absolute value merges front and
        // back, so a bevelled slab shows two depths, its face and its wall.
        std::set<int> depths;
        for (const Gfx* g = Replacement(part); g != nullptr && Op(*g) != 0xDF; g++) {
            if (Op(*g) == 0x01) {
                const auto* v = reinterpret_cast<const Vtx*>(g->w1);
                for (uintptr_t k = 0; k < (g->w0 >> 12 & 0xFF); k++) {
                    depths.insert(std::abs(v[k].n.ob[2]));
                }
            }
        }
        return depths;
    }

    std::unique_ptr<Fakes::BuiltinResources> mResources;
};

TEST_F(Text3DWords, EachLetterGoesToTheNearestPartAndEveryPartIsReplaced) {
    Part left({10, 12}), right({10, 12});
    // WIN has three letters for two parts, so one of the parts has to carry two of them.
    const Port3DTextSlot slots[] = {Slot(left, 0), Slot(right, 150)};
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 2, 1.4f, nullptr, 0);
    ASSERT_NE(Replacement(left), nullptr);
    ASSERT_NE(Replacement(right), nullptr);
    EXPECT_EQ(Replacement(left)[0].w0, 0xD9FFFFFFu);
    EXPECT_EQ(Depths(left), (std::set<int>{10, 12}));
    EXPECT_EQ(Depths(right), (std::set<int>{10, 12}));
}

TEST_F(Text3DWords, PartThatGetsNoLetterDrawsNothing) {
    Part left({12}), right({12});
    // The second part stands 400 units away, so the single letter falls to the first.
    const Port3DTextSlot slots[] = {Slot(left, 0), Slot(right, 400)};
    Port_Text3D_Build("MODEL_TEXT_I", slots, 2, 1, nullptr, 0);
    ASSERT_NE(Replacement(left), nullptr);
    ASSERT_NE(Replacement(right), nullptr);
    EXPECT_EQ(Op(Replacement(right)[1]), 0xDFu) << "geometry mode, then the end";
    EXPECT_EQ(Op(Replacement(left)[1]), 0x01u);

    // Two parts equally near the letter: the lower one takes it.
    Port_Text3D_Clear();
    Part first({12}), second({12});
    const Port3DTextSlot together[] = {Slot(first, 0), Slot(second, 0)};
    Port_Text3D_Build("MODEL_TEXT_I", together, 2, 1, nullptr, 0);
    ASSERT_NE(Replacement(first), nullptr);
    ASSERT_NE(Replacement(second), nullptr);
    EXPECT_EQ(Op(Replacement(first)[1]), 0x01u);
    EXPECT_EQ(Op(Replacement(second)[1]), 0xDFu);
}

TEST_F(Text3DWords, WallDepthIsTheNextDepthBelowTheFaceOrFourFifthsOfIt) {
    // The corner points of both parts lie at depth 0, which does not count as a wall. Part three
    // has 10 below its face at 30; part two has nothing but the face, so its wall is 30 * 4 / 5 =
    // 24.
    Part three({10, 30}), two({30});
    const Port3DTextSlot a[] = {Slot(three, 0)};
    Port_Text3D_Build("MODEL_TEXT_I", a, 1, 1, nullptr, 0);
    const Port3DTextSlot b[] = {Slot(two, 0)};
    Port_Text3D_Build("MODEL_TEXT_I", b, 1, 1, nullptr, 0);
    EXPECT_EQ(Depths(three), (std::set<int>{10, 30}));
    EXPECT_EQ(Depths(two), (std::set<int>{24, 30}));
}

TEST_F(Text3DWords, LookupsAnswerOnlyForRegisteredConsoleListsUntilTheClear) {
    Part part({12});
    const Port3DTextSlot slots[] = {Slot(part, 0)};
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 1, 1.4f, nullptr, 0);
    ASSERT_NE(Replacement(part), nullptr);
    // The address must match exactly; one inside the list, here two commands further on, is not
    // found.
    EXPECT_EQ(Port_Text3D_Replacement(part.addr + 16), nullptr);
    EXPECT_EQ(Port_Text3D_Replacement(reinterpret_cast<uintptr_t>(part.list.Data())), nullptr);
    EXPECT_EQ(Port_Text3D_Replacement(uintptr_t{1} << 32 | part.addr), nullptr)
        << "a host pointer, whatever its low half";
    // The pointer is kept across the clear on purpose, to read the mesh after its registration is
    // gone.
    const Gfx* before = Replacement(part);
    Port_Text3D_Clear();
    EXPECT_EQ(Replacement(part), nullptr);
    EXPECT_EQ(Op(before[0]), 0xD9u) << "a cleared mesh stays readable until the next build";
}

TEST_F(Text3DWords, LanguageZeroChangesNothing) {
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    EXPECT_EQ(Port_Text3D_Enabled(), 0);
    Part part({12});
    const Port3DTextSlot slots[] = {Slot(part, 0)};
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 1, 1.4f, nullptr, 0);
    EXPECT_EQ(Replacement(part), nullptr);
}

TEST_F(Text3DWords, UnreadablePartKeepsTheWholeWord) {
    Part part({12});
    // The second slot names an address at which this test has mapped nothing. The first part is
    // readable, yet it must not be replaced on its own, or new and original letters would stand
    // side by side.
    const Port3DTextSlot slots[] = {Slot(part, 0), Port3DTextSlot{0x06001230, 100, 0, 0, 1, 1, 1}};
    Fakes::StderrCapture err;
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 2, 1.4f, nullptr, 0);
    EXPECT_EQ(Replacement(part), nullptr);
    EXPECT_TRUE(err.Contains("[text3d] MODEL_TEXT_WIN: glyph list 0x06001230 not readable, keeping the original\n"))
        << err.Text();
}

TEST_F(Text3DWords, CharacterMissingFromTheFontIsToldAndLeavesAGap) {
    Part part({12});
    const Port3DTextSlot slots[] = {Slot(part, 0)};
    Fakes::StderrCapture err;
    Port_Text3D_Build("MODEL_TEXT_GAP", slots, 1, 1, nullptr, 0);
    EXPECT_NE(Replacement(part), nullptr);
    EXPECT_TRUE(err.Contains("[text3d] MODEL_TEXT_GAP: U+20AC is not in text3d_subset.otf\n")) << err.Text();
}

struct MatrixCall {
    void* mtx;
    float x, y, z;
};
// The hook is a plain function without a context argument, so its calls are kept in a global that
// the test empties before use.
std::vector<MatrixCall> sMatrixCalls;

void RecordTranslate(void* mtx, float x, float y, float z) {
    sMatrixCalls.push_back({mtx, x, y, z});
}

TEST_F(Text3DWords, WiderWordMovesItsFollowersThroughTheirOwnLists) {
    sMatrixCalls.clear();
    Port_Text3D_SetTranslateMatrix(RecordTranslate);
    // The followers are narrower parts that are also drawn at half scale. They stand for things
    // placed after the word that are to keep their own shape.
    Part b({12}), a({12}), t({12}), one({12}, 40), two({12}, 40);
    const Port3DTextSlot slots[] = {Slot(b, 0), Slot(a, 110), Slot(t, 220)};
    const Port3DTextSlot followers[] = {Slot(one, 340, 0, 0.5f), Slot(two, 400, 0, 0.5f)};
    Port_Text3D_Build("MODEL_TEXT_BATTLE", slots, 3, 1.15f, followers, 2);
    ASSERT_EQ(sMatrixCalls.size(), 2u);
    EXPECT_GT(sMatrixCalls[0].x, 0) << "the followers move right";
    // Both followers get the same shift, so the distance between them does not change.
    EXPECT_FLOAT_EQ(sMatrixCalls[0].x, sMatrixCalls[1].x);
    const Gfx* follower = Replacement(one);
    ASSERT_NE(follower, nullptr);
    // A follower's replacement is a wrapper: push a matrix with the shift, call the part's own
    // list, pop the matrix, end. Without the pop the shift would also move whatever is drawn next.
    EXPECT_EQ(follower[0].w0, 0xDA380000u);
    EXPECT_EQ(follower[0].w1, reinterpret_cast<uintptr_t>(sMatrixCalls[0].mtx));
    EXPECT_EQ(follower[1].w0, 0xDE000000u);
    EXPECT_EQ(follower[1].w1, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(one.addr)));
    EXPECT_EQ(follower[2].w0, 0xD8380002u);
    // The pop is counted in bytes, and one matrix takes 64.
    EXPECT_EQ(follower[2].w1, 64u);
    EXPECT_EQ(Op(follower[3]), 0xDFu);
}

TEST_F(Text3DWords, FollowersThatCannotBeMovedKeepTheWord) {
    Part b({12}), a({12}), t({12}), one({12}, 40);
    const Port3DTextSlot slots[] = {Slot(b, 0), Slot(a, 110), Slot(t, 220)};
    const Port3DTextSlot followers[] = {Slot(one, 340)};
    Fakes::StderrCapture err;
    // No matrix hook is installed here, so the follower cannot be shifted. The word then stays
    // original too, although its own letters could be built, since its greater width would run
    // into the follower.
    Port_Text3D_Build("MODEL_TEXT_BATTLE", slots, 3, 1.15f, followers, 1);
    EXPECT_EQ(Replacement(b), nullptr);
    EXPECT_EQ(Replacement(one), nullptr);
    EXPECT_TRUE(err.Contains("[text3d] MODEL_TEXT_BATTLE: ")) << err.Text();
}

TEST_F(Text3DWords, SeveralWordsStayRegisteredAndTheFirstBuildAfterAClearFreesTheOldMeshes) {
    Part win({12}), lose({12});
    const Port3DTextSlot w[] = {Slot(win, 0)};
    const Port3DTextSlot l[] = {Slot(lose, 0)};
    Port_Text3D_Build("MODEL_TEXT_WIN", w, 1, 1.4f, nullptr, 0);
    Port_Text3D_Build("MODEL_TEXT_I", l, 1, 1.4f, nullptr, 0);
    EXPECT_NE(Replacement(win), nullptr);
    EXPECT_NE(Replacement(lose), nullptr);
    Port_Text3D_Clear();
    // The same slots are registered again after the clear. The other word must not come back with
    // them, which shows that a build restores its own parts and no more.
    Port_Text3D_Build("MODEL_TEXT_WIN", w, 1, 1.4f, nullptr, 0);
    EXPECT_NE(Replacement(win), nullptr);
    EXPECT_EQ(Replacement(lose), nullptr);
}

// Kana, kanji and hangul stand one font advance apart; only Latin letters get 0.06 em more.
TEST_F(Text3DWords, KanaAreNotTracked) {
    // The replacement font has one character, with an advance of 1000 on an em of 1000, so one
    // advance is exactly one em.
    AppFile("assets/font/text3d_subset.otf", TinyFont(0x3042, {{100, 0}, {900, 0}, {900, 800}, {100, 800}}, 1000));
    Table("ai.csv", kHeader + Line("MODEL_TEXT_KANA", std::string(32, '6'), "", {"", "\xe3\x81\x82\xe3\x81\x82"}));
    // Texts and font are read anew after the reset, so the files written above take effect; the
    // language is set again afterwards.
    Port::Text::Reset();
    Port_Text_SetLanguage(PORT_LANG_EN);
    Part left({10, 12}), right({10, 12});
    const Port3DTextSlot slots[] = {Slot(left, 0), Slot(right, 300)};
    Port_Text3D_Build("MODEL_TEXT_KANA", slots, 2, 1, nullptr, 0);
    ASSERT_NE(Replacement(left), nullptr);
    ASSERT_NE(Replacement(right), nullptr);
    // The parts are 120 high, which is 0.88 em: one em is 120 / 0.88 word units.
    EXPECT_NEAR(MinX(right) + 300 - MinX(left), 120 / 0.88, 1.0);
}

TEST_F(Text3DWords, MissingFontIsToldOnceAndNothingIsReplaced) {
    ResourceSetResourceManager(nullptr);
    Part part({12});
    const Port3DTextSlot slots[] = {Slot(part, 0)};
    Fakes::StderrCapture err;
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 1, 1.4f, nullptr, 0);
    // The second build meets the same missing font, and the exact comparison below fails if it
    // reports that again.
    Port_Text3D_Build("MODEL_TEXT_WIN", slots, 1, 1.4f, nullptr, 0);
    EXPECT_EQ(Replacement(part), nullptr);
    EXPECT_EQ(err.Text(), "[text3d] " + (mHome.Path() / "assets/font/text3d_subset.otf").string() +
                              " not found: 3D words stay in the original\n");
}

} // namespace

namespace {

// A letter whose outline crosses itself so that no ear is left: the word keeps the game's letters, with one line.
TEST_F(Text3DWords, LetterThatCannotBeTriangulatedKeepsTheWholeWordWithOneLine) {
    // This is the outline of the slab test without ears, enlarged a hundred times, so the same
    // failure is reached by way of a font.
    AppFile("assets/font/text3d_subset.otf",
            TinyFont('X', {{700, 500}, {800, 1000}, {200, 0}, {400, 800}, {900, 900}, {300, 700}}, 1000));
    Table("ai.csv", kHeader + Line("MODEL_TEXT_X", std::string(32, '5'), "", {"", "XX"}));
    Port::Text::Reset();
    Port_Text_SetLanguage(PORT_LANG_EN);
    Part left({11, 12}), right({11, 12}); // a narrow bevel: the inset outline is still tangled
    const Port3DTextSlot slots[] = {Slot(left, 0), Slot(right, 150)};
    Fakes::StderrCapture err;
    Port_Text3D_Build("MODEL_TEXT_X", slots, 2, 1, nullptr, 0);
    EXPECT_EQ(Replacement(left), nullptr);
    EXPECT_EQ(Replacement(right), nullptr);
    // The word has two such letters and two parts, yet the whole error output must be this one
    // line: the build gives up at the first failure.
    EXPECT_EQ(err.Text(), "[text3d] MODEL_TEXT_X: a letter of \"XX\" cannot be triangulated, keeping the original\n");
}

} // namespace
