#include "InterpreterFixture.h"

#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace RastraTest;

namespace {

// One (a - b) * c + d for colour and alpha, the same in both cycles.
void Combine(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab, uint32_t ac,
             uint32_t ad) {
    const uint64_t w0 = uint64_t{0xFC} << 24 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uint64_t w1 =
        uint64_t{b} << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    dl.Add(w0, w1);
}

// A 16-bit tile at texture memory 0 with 32-texel masks, its shift and its size.
void Tile(DisplayList& dl, uint32_t tile, uint32_t shift, uint32_t lrs) {
    dl.Add(uint64_t{0xF5} << 24 | 2u << 19 | 8u << 9, tile << 24 | 5u << 14 | shift << 10 | 5u << 4 | shift);
    dl.Add(uint64_t{0xF2} << 24, uint64_t{tile} << 24 | uint64_t{lrs} << 12 | 124);
}

// Triangles of one list reuse the set-up the previous one worked out until a command changes the state it reads.
// A command given after two alike triangles must change the next one exactly as it does when that triangle starts a
// list of its own (where nothing is reused).
class TriangleSetup : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        mGfx->SpReset();
        for (auto& texels : mTexels) {
            texels.resize(32 * 32);
        }
        for (size_t i = 0; i < mTexels[0].size(); i++) {
            mTexels[0][i] = static_cast<uint16_t>(i * 2654435761u >> 16 | 1);
            mTexels[1][i] = static_cast<uint16_t>(i * 40503u | 1);
        }
        mProjection = Identity();
        UseModel(0.0f);
        if (mPerspective) {
            UsePerspective();
        }
        mVertices = {Vtx(0, 0, 0, 0, 0, 200, 100, 50, 255), Vtx(60, 0, 0, 1024, 0, 10, 20, 30, 128),
                     Vtx(0, 60, 0, 0, 512, 90, 80, 70, 60)};
    }

    // Scaled to a hundredth and moved `z` along z.
    void UseModel(float z) {
        const float model[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, z, 1}};
        mModel = ToMtx(model);
    }

    // Looking down -z with the near plane at 1, the model 3 units away: triangles in perspective, which may cross
    // the near plane.
    void UsePerspective() {
        const float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}};
        mProjection = ToMtx(projection);
        UseModel(-3.0f);
    }

    // A 16-bit texture of `texels` texels loaded as one block, described on tile 0 as 32 wide.
    void LoadTexture(DisplayList& dl, int which, uint32_t texels) {
        dl.Add(uint64_t{0xFD} << 24 | 2u << 19 | 31, Ptr(mTexels[which].data()));
        dl.Add(uint64_t{0xF5} << 24 | 2u << 19, uint64_t{7} << 24);
        dl.Op(0xE6);
        dl.Add(uint64_t{0xF3} << 24, uint64_t{7} << 24 | uint64_t{texels - 1} << 12 | 256);
        dl.Op(0xE7);
    }

    // Textured, shaded, fogged and translucent: (TEXEL0 - ENV) * SHADE + PRIM, alpha TEXEL0 * SHADE.
    void State(DisplayList& dl) {
        dl.Add(uint64_t{0xDA} << 24 | (0x04 ^ 0x02 ^ 1), Ptr(&mProjection));
        dl.Add(uint64_t{0xDA} << 24 | (0x02 ^ 1), Ptr(&mModel));
        dl.Add(uint64_t{0xD7} << 24 | 2, 0xFFFFFFFFu);
        dl.Add(0xE200001C, 0xC0000000u | 0x00100000u | 0x30);
        Combine(dl, 1, 5, 4, 3, 1, 7, 4, 7);
        dl.Add(uint64_t{0xFA} << 24, 0x10203040u);
        dl.Add(uint64_t{0xFB} << 24, 0x50607080u);
        dl.Add(uint64_t{0xF8} << 24, 0x90A0B0C0u);
        dl.Add(uint64_t{0xF9} << 24, 0xD0E0F000u);
        LoadTexture(dl, 0, 1024);
        Tile(dl, 0, 0, 124);
        Tile(dl, 1, 1, 60);
        dl.Add(uint64_t{0x01} << 24 | 3u << 12 | 3u << 1, Ptr(mVertices.data()));
    }

    static void Triangle(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c) {
        dl.Add(uint64_t{0x05} << 24 | (a * 2) << 16 | (b * 2) << 8 | c * 2);
    }

    void StateAndTriangles(DisplayList& dl, int count) {
        State(dl);
        for (int i = 0; i < count; i++) {
            Triangle(dl, 0, 1, 2);
        }
    }

    // The vertex floats of every draw in order, whatever the batches.
    std::vector<float> Floats() const {
        std::vector<float> all;
        for (const auto& draw : mApi.mDraws) {
            all.insert(all.end(), draw.begin(), draw.end());
        }
        return all;
    }

    // Two alike triangles, `change`, then a third, in one list: the third must come out as it does when it starts a
    // list of its own after the first two.
    void ExpectAsAFreshList(const std::function<void(DisplayList&)>& change) {
        DisplayList first;
        StateAndTriangles(first, 2);
        first.End();
        DisplayList second;
        change(second);
        Triangle(second, 0, 1, 2);
        second.End();
        mApi.Clear();
        Run(first);
        const auto firstSize = static_cast<long>(Floats().size());
        Run(second);
        const std::vector<float> expected = Floats();
        ASSERT_NE(std::vector<float>(expected.begin() + firstSize / 2, expected.begin() + firstSize),
                  std::vector<float>(expected.begin() + firstSize, expected.end()))
            << "the command changes nothing the triangle shows";

        TearDown();
        SetUp();
        DisplayList both;
        StateAndTriangles(both, 2);
        change(both);
        Triangle(both, 0, 1, 2);
        both.End();
        Run(both);
        EXPECT_EQ(Floats(), expected);
        TearDown();
        SetUp();
    }

    // Kept over the fresh set-ups a test makes.
    bool mPerspective = false;
    std::vector<uint16_t> mTexels[2];
    Rastra::MtxS mProjection{};
    Rastra::MtxS mModel{};
    std::vector<Rastra::RastraVtx> mVertices;
};

struct SetupCase {
    const char* name;
    void (*change)(DisplayList&);
};

const SetupCase kSetupCases[] = {
    {"combiner", [](DisplayList& dl) { Combine(dl, 3, 15, 4, 7, 3, 7, 4, 7); }},
    {"geometry mode", [](DisplayList& dl) { dl.Add(uint64_t{0xD9} << 24 | 0xFFFFFF, 0x200); }},
    {"other mode low", [](DisplayList& dl) { dl.Add(0xE200001C, 0x80000000u | 0x30); }},
    {"other mode high", [](DisplayList& dl) { dl.Add(uint64_t{0xE3} << 24 | 18u << 8 | 1, 2u << 12); }},
    {"primitive colour", [](DisplayList& dl) { dl.Add(uint64_t{0xFA} << 24, 0xF0E0D0C0u); }},
    {"environment colour", [](DisplayList& dl) { dl.Add(uint64_t{0xFB} << 24, 0x01020304u); }},
    {"fog colour", [](DisplayList& dl) { dl.Add(uint64_t{0xF8} << 24, 0x0A0B0C0Du); }},
    {"blend colour and its selector",
     [](DisplayList& dl) {
         dl.Add(0xE200001C, 0x80000000u | 0x00100000u | 0x30);
         dl.Add(uint64_t{0xF9} << 24, 0x11223344u);
     }},
    {"tile", [](DisplayList& dl) { Tile(dl, 0, 2, 124); }},
    {"tile size", [](DisplayList& dl) { dl.Add(uint64_t{0xF2} << 24 | 8u << 12 | 4, 60u << 12 | 124); }},
    {"texture tile", [](DisplayList& dl) { dl.Add(uint64_t{0xD7} << 24 | 1u << 8 | 2, 0xFFFFFFFFu); }},
    {"grayscale", [](DisplayList& dl) { dl.Add(uint64_t{0x39} << 24, 1); }},
};

TEST_F(TriangleSetup, EachStateCommandChangesTheNextTriangleAsAFreshListWould) {
    for (const SetupCase& row : kSetupCases) {
        SCOPED_TRACE(row.name);
        ExpectAsAFreshList(row.change);
    }
}

TEST_F(TriangleSetup, EachStateCommandChangesTheNextTriangleInPerspectiveAsAFreshListWould) {
    for (const SetupCase& row : kSetupCases) {
        SCOPED_TRACE(row.name);
        mPerspective = true;
        UsePerspective();
        ExpectAsAFreshList(row.change);
    }
}

// Triangles of one state in perspective, facing either way, some cut by the near plane into pieces, with culling on:
// drawn from a list, where each reuses what the one before worked out, they come out as drawn one by one outside a
// list, where each works out everything.
TEST_F(TriangleSetup, PerspectiveTrianglesOfAListDrawAsOneByOne) {
    mPerspective = true;
    UsePerspective();
    mVertices = {Vtx(0, 0, 0, 0, 0, 200, 100, 50, 255),       Vtx(60, 0, 0, 1024, 0, 10, 20, 30, 128),
                 Vtx(0, 60, 0, 0, 512, 90, 80, 70, 60),       Vtx(60, 60, 250, 512, 512, 1, 2, 3, 4),
                 Vtx(-60, 30, 280, 256, 128, 40, 50, 60, 70), Vtx(30, -60, -100, 64, 900, 250, 5, 9, 200)};
    const uint32_t triangles[][3] = {{0, 1, 2}, {1, 3, 2}, {2, 1, 0}, {0, 4, 2}, {3, 4, 5}, {5, 4, 3},
                                     {0, 1, 5}, {1, 2, 3}, {4, 0, 5}, {0, 1, 2}, {3, 1, 2}, {2, 4, 0}};
    auto build = [&](DisplayList& dl, bool withTriangles) {
        State(dl);
        dl.Add(uint64_t{0x01} << 24 | 6u << 12 | 6u << 1, Ptr(mVertices.data()));
        dl.Add(uint64_t{0xD9} << 24 | 0xFFFFFF, 0x400);
        if (withTriangles) {
            for (const auto& t : triangles) {
                Triangle(dl, t[0], t[1], t[2]);
            }
        }
        dl.End();
    };
    DisplayList list;
    build(list, true);
    Run(list);
    const std::vector<float> fromList = Floats();

    TearDown();
    SetUp();
    DisplayList stateOnly;
    build(stateOnly, false);
    Run(stateOnly);
    mApi.Clear();
    for (const auto& t : triangles) {
        mGfx->GfxSpTri1(static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]), static_cast<uint8_t>(t[2]), false);
    }
    mGfx->Flush();
    const std::vector<float> oneByOne = Floats();
    ASSERT_GT(oneByOne.size(), 0u);
    EXPECT_EQ(fromList, oneByOne);
}

// Two-triangle commands draw both triangles with the checks they share made once. In each cull mode, with the front
// face flipped or not, pairs where either triangle is cut by the near plane (one of them edge-on, so that only its
// pieces can be culled, and are whichever face is culled; one with every piece off the screen), rejected off the
// screen or names a slot outside the table come out as the same triangles drawn one by one outside a list.
TEST_F(TriangleSetup, PairsOfTrianglesDrawAsOneByOneInEachCullMode) {
    mPerspective = true;
    UsePerspective();
    mVertices = {Vtx(0, 0, 0, 0, 0, 200, 100, 50, 255), Vtx(60, 0, 0, 1024, 0, 10, 20, 30, 128),
                 Vtx(0, 60, 0, 0, 512, 90, 80, 70, 60), Vtx(60, 60, 250, 512, 512, 1, 2, 3, 4),
                 Vtx(-60, 30, 280, 256, 128, 40, 50, 60, 70), Vtx(30, -60, -100, 64, 900, 250, 5, 9, 200),
                 // Right of the screen, inside the guard band.
                 Vtx(400, 0, 0, 0, 0, 1, 1, 1, 1), Vtx(450, 60, 0, 0, 0, 2, 2, 2, 2),
                 Vtx(420, -60, 0, 0, 0, 3, 3, 3, 3),
                 // Nearer than the near plane in the plane x = 0 through the eye, with slots 0 and 2.
                 Vtx(0, 30, 280, 128, 256, 11, 22, 33, 44),
                 // Nearer than the near plane and past the guard band on the right: with slots 6 and 7, every piece
                 // lies right of the screen.
                 Vtx(450, 0, 280, 0, 0, 4, 4, 4, 4)};
    const uint32_t pairs[][2][3] = {
        {{0, 1, 2}, {2, 1, 0}},   {{1, 3, 2}, {0, 1, 2}}, {{0, 1, 2}, {1, 3, 2}}, {{6, 7, 8}, {0, 4, 2}},
        {{2, 1, 0}, {6, 8, 7}},   {{3, 4, 5}, {5, 4, 3}}, {{0, 1, 5}, {4, 0, 5}}, {{0, 1, 2}, {100, 1, 2}},
        {{100, 1, 2}, {2, 1, 0}}, {{0, 1, 2}, {0, 1, 2}}, {{0, 2, 9}, {0, 1, 2}}, {{0, 1, 2}, {9, 2, 0}},
        {{6, 7, 10}, {0, 1, 2}},
    };
    auto build = [&](DisplayList& dl, uint32_t cull, bool flipped, bool withPairs) {
        State(dl);
        dl.Add(uint64_t{0x01} << 24 | 11u << 12 | 11u << 1, Ptr(mVertices.data()));
        dl.Add(uint64_t{0xD9} << 24 | (0xFFFFFF & ~0x600u), cull);
        if (flipped) {
            dl.Add(uint64_t{0x3A} << 24 | 0xFFFFFF, 1);
        }
        if (withPairs) {
            for (const auto& pair : pairs) {
                dl.Add(uint64_t{0x06} << 24 | (pair[0][0] * 2) << 16 | (pair[0][1] * 2) << 8 | pair[0][2] * 2,
                       (pair[1][0] * 2) << 16 | (pair[1][1] * 2) << 8 | pair[1][2] * 2);
            }
        }
        dl.End();
    };
    std::vector<float> drawn[4][2];
    for (const uint32_t cull : {0u, 0x200u, 0x400u, 0x600u}) {
        for (const bool flipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "cull " << cull << (flipped ? ", front face flipped" : ""));
            TearDown();
            SetUp();
            DisplayList list;
            build(list, cull, flipped, true);
            Run(list);
            const std::vector<float> fromList = Floats();

            TearDown();
            SetUp();
            DisplayList stateOnly;
            build(stateOnly, cull, flipped, false);
            Run(stateOnly);
            mApi.Clear();
            for (const auto& pair : pairs) {
                for (const auto& t : pair) {
                    mGfx->GfxSpTri1(static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]), static_cast<uint8_t>(t[2]),
                                    false);
                }
            }
            mGfx->Flush();
            EXPECT_EQ(fromList, Floats());
            drawn[cull >> 9][flipped ? 1 : 0] = fromList;
        }
    }
    // The flipped front face turns culling the front into culling the back, and the other way round.
    EXPECT_EQ(drawn[1][1], drawn[2][0]);
    EXPECT_EQ(drawn[2][1], drawn[1][0]);
    EXPECT_NE(drawn[1][0], drawn[2][0]);
    EXPECT_NE(drawn[0][0], drawn[1][0]);
    EXPECT_EQ(drawn[0][0], drawn[0][1]);
}

// Each vertex's position as the API's clip conventions want it: y negated where y is inverted, z moved to (z + w) / 2
// where z runs from 0 to 1, the rest as loaded; for triangles on the whole path, with the kept set-up and in pairs,
// textured or only shaded.
TEST_F(TriangleSetup, PositionsFollowTheClipConventions) {
    struct Conventions {
        bool zFrom0To1;
        bool invertY;
    };
    const Conventions kConventions[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const uint32_t triangles[][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& [perspective, textured] : {std::pair{false, true}, {true, true}, {false, false}}) {
        for (const Conventions& row : kConventions) {
            SCOPED_TRACE(testing::Message()
                         << "z from 0 to 1 " << row.zFrom0To1 << ", y inverted " << row.invertY
                         << (perspective ? ", in perspective" : "") << (textured ? ", textured" : ", shaded"));
            TearDown();
            SetUp();
            mApi.mClip = {row.zFrom0To1, row.invertY};
            if (perspective) {
                UsePerspective();
            }
            DisplayList dl;
            State(dl);
            if (!textured) {
                Combine(dl, 15, 15, 31, 4, 7, 7, 7, 4);
            }
            // The first imports the texture and the second works the set-up out again; the third and the pair find
            // it kept.
            Triangle(dl, 0, 1, 2);
            Triangle(dl, 2, 0, 1);
            Triangle(dl, 1, 2, 0);
            dl.Add(uint64_t{0x06} << 24 | 2u << 16 | 4u << 8, 4u << 16 | 0u << 8 | 2u);
            dl.End();
            Run(dl);
            const std::vector<float> floats = Floats();
            const size_t vertices = 3 * std::size(triangles);
            ASSERT_EQ(floats.size() % vertices, 0u);
            const size_t perVertex = floats.size() / vertices;
            ASSERT_GE(perVertex, 4u);
            for (size_t i = 0; i < vertices; i++) {
                const Rastra::LoadedVertex& v = Zsp().loaded_vertices[triangles[i / 3][i % 3]];
                ASSERT_NE(v.z, v.w);
                const float expected[4] = {v.x, row.invertY ? -v.y : v.y, row.zFrom0To1 ? (v.z + v.w) * 0.5f : v.z,
                                           v.w};
                for (size_t k = 0; k < 4; k++) {
                    EXPECT_EQ(floats[i * perVertex + k], expected[k]) << "vertex " << i << ", float " << k;
                }
            }
        }
    }
}

// A run notes whether any triangle it drew is 3D (a corner's w other than 1), also when only the second triangle of a
// pair on the kept set-up is, after triangles that were all flat.
TEST_F(TriangleSetup, PairsNoteA3DTriangleOnceOneIs) {
    struct Case {
        const char* name;
        uint32_t second[3];
        bool seen3D;
    };
    const Case kCases[] = {
        {"all corners at w 1", {2, 1, 0}, false},
        {"a corner past w 1", {0, 1, 3}, true},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        // Perspective, with w = z + 1: the corners at z 0 lie at w 1.
        const float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        mProjection = ToMtx(projection);
        mVertices.push_back(Vtx(30, 30, 50, 0, 0, 1, 2, 3, 4));
        DisplayList dl;
        State(dl);
        dl.Add(uint64_t{0x01} << 24 | 4u << 12 | 4u << 1, Ptr(mVertices.data()));
        // The first imports the texture and the second works the set-up out again; the third finds it kept.
        Triangle(dl, 0, 1, 2);
        Triangle(dl, 2, 0, 1);
        Triangle(dl, 1, 2, 0);
        dl.Add(uint64_t{0x06} << 24 | 0u << 16 | 2u << 8 | 4u,
               (row.second[0] * 2) << 16 | (row.second[1] * 2) << 8 | row.second[2] * 2);
        dl.End();
        Run(dl);
        ASSERT_FALSE(Zsp().loaded_vertices[0].ortho);
        ASSERT_EQ(Zsp().loaded_vertices[0].w, 1.0f);
        ASSERT_NE(Zsp().loaded_vertices[3].w, 1.0f);
        EXPECT_EQ(Floats().size() % 5, 0u) << "five triangles drawn";
        EXPECT_EQ(Rastra::gRunFlags.seen3DThisRun, row.seen3D);
    }
}

// Triangles whose corners are all flat on the screen take the widescreen rules, which the kept set-up leaves out: a
// pair of them after triangles in perspective comes out in a wide window as they do one by one.
TEST_F(TriangleSetup, PairsOfFlatTrianglesTakeTheWidescreenRules) {
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const Rastra::MtxS flat = ToMtx(identity);
    // Spanning the screen's width and more than half its height: stretched to the window's edges.
    const std::vector<Rastra::RastraVtx> flatVertices = {
        Vtx(-100, -50, 0, 0, 0, 1, 2, 3, 4), Vtx(100, -50, 0, 0, 0, 5, 6, 7, 8), Vtx(100, 60, 0, 0, 0, 9, 10, 11, 12),
        Vtx(-100, 60, 0, 0, 0, 13, 14, 15, 16)};
    const auto build = [&](DisplayList& dl, bool withTriangles) {
        State(dl);
        if (withTriangles) {
            // The first imports the texture and the second works the set-up out again; the third finds it kept.
            Triangle(dl, 0, 1, 2);
            Triangle(dl, 2, 0, 1);
            Triangle(dl, 1, 2, 0);
        }
        dl.Add(uint64_t{0xDA} << 24 | (0x04 ^ 0x02 ^ 1), Ptr(&flat));
        dl.Add(uint64_t{0xDA} << 24 | (0x02 ^ 1), Ptr(&flat));
        dl.Add(uint64_t{0x01} << 24 | 4u << 12 | (4u + 4u) << 1, Ptr(flatVertices.data()));
        if (withTriangles) {
            dl.Add(uint64_t{0x06} << 24 | 4u << 17 | 5u << 9 | 6u << 1, 4u << 17 | 6u << 9 | 7u << 1);
        }
        dl.End();
    };
    const auto wide = [this] {
        mGfx->mView.mCurDimensions.width = 960;
        mGfx->mView.mCurDimensions.height = 480;
    };
    mPerspective = true;
    UsePerspective();
    wide();
    DisplayList list;
    build(list, true);
    Run(list);
    ASSERT_TRUE(Zsp().loaded_vertices[4].ortho);
    ASSERT_FALSE(Zsp().loaded_vertices[0].ortho);
    const std::vector<float> fromList = Floats();
    const size_t perTriangle = fromList.size() / 5;
    const std::vector<float> pairFromList(fromList.begin() + static_cast<long>(3 * perTriangle), fromList.end());

    TearDown();
    SetUp();
    wide();
    DisplayList stateOnly;
    build(stateOnly, false);
    Run(stateOnly);
    mApi.Clear();
    wide();
    mGfx->GfxSpTri1(4, 5, 6, false);
    mGfx->GfxSpTri1(4, 6, 7, false);
    mGfx->Flush();
    ASSERT_EQ(Floats().size(), 2 * perTriangle);
    EXPECT_EQ(pairFromList, Floats());
    EXPECT_NE(pairFromList[0], Zsp().loaded_vertices[4].x) << "the rules moved the corner";
}

TEST_F(TriangleSetup, ATextureLoadBetweenTrianglesChangesTheNextTriangle) {
    ExpectAsAFreshList([this](DisplayList& dl) { LoadTexture(dl, 1, 512); });
}

// The API's clip conventions follow its framebuffer, as the OpenGL backend's do: the screen's y upright, a target's
// inverted. A list that switches framebuffers between two triangles must draw the second in the new conventions.
class TriangleSetupOnFramebuffers : public TriangleSetup {
protected:
    void SetUp() override {
        mApi.mClipFollowsFramebuffer = true;
        TriangleSetup::SetUp();
        mTarget = mGfx->CreateFrameBuffer(64, 64, 64, 64, 0, false);
    }

    static void SetFb(DisplayList& dl, int fb) { dl.Add(uint64_t{0x21} << 24, static_cast<uint32_t>(fb)); }

    int mTarget = 0;
};

TEST_F(TriangleSetupOnFramebuffers, EachFramebufferSwitchChangesTheNextTrianglesConventionsAsAFreshListWould) {
    const std::pair<const char*, std::function<void(DisplayList&)>> kSwitches[] = {
        {"to a target", [this](DisplayList& dl) { SetFb(dl, mTarget); }},
        {"to a target and back",
         [this](DisplayList& dl) {
             SetFb(dl, mTarget);
             Triangle(dl, 0, 1, 2);
             dl.Op(0x22);
         }},
    };
    for (const bool perspective : {false, true}) {
        for (const auto& [name, change] : kSwitches) {
            SCOPED_TRACE(testing::Message() << name << (perspective ? ", in perspective" : ""));
            mPerspective = perspective;
            if (perspective) {
                UsePerspective();
            }
            ExpectAsAFreshList(change);
        }
    }
}

TEST_F(TriangleSetup, TrianglesWithNoCommandBetweenThemDrawAsFreshOnes) {
    DisplayList fresh;
    StateAndTriangles(fresh, 1);
    fresh.End();
    Run(fresh);
    const std::vector<float> one = Floats();
    ASSERT_FALSE(one.empty());

    TearDown();
    SetUp();
    DisplayList three;
    StateAndTriangles(three, 3);
    three.End();
    Run(three);
    std::vector<float> expected;
    for (int i = 0; i < 3; i++) {
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(Floats(), expected);
}

// The triangles that take the kept set-up bind the samplers with the tile's modes, as the first one did: once a
// triangle has bound them, none binds them otherwise.
TEST_F(TriangleSetup, KeptSetupBindsTheSamplersWithTheTilesModes) {
    DisplayList dl;
    State(dl);
    // Tile 0 again, mirrored in s and clamped in t.
    dl.Add(uint64_t{0xF5} << 24 | 2u << 19 | 8u << 9, 2u << 18 | 5u << 14 | 1u << 8 | 5u << 4);
    for (int i = 0; i < 3; i++) {
        Triangle(dl, 0, 1, 2);
    }
    dl.End();
    Run(dl);
    const std::vector<std::string> samplers = mApi.Calls("SetSamplerParameters(0,");
    ASSERT_FALSE(samplers.empty());
    EXPECT_EQ(samplers.back(), "SetSamplerParameters(0, false, 1, 2)");
    EXPECT_EQ(std::count(samplers.begin(), samplers.end(), samplers.back()), 1);
}

// The triangle that works out the kept set-up binds the samplers and the triangles after it take the kept set-up,
// which binds them again only where they are not as it wants them. Where both slots' units hold one texture (as two
// tiles of console memory may), the second slot's sampler changes the first's: the next triangle, drawn or culled,
// alone or of a pair, sets the first slot's again, and then the second's; after that none does.
TEST_F(TriangleSetup, SlotsSharingATextureBindTheirSamplersAgainOnce) {
    for (const bool culled : {false, true}) {
        SCOPED_TRACE(culled ? "the first pair culled" : "the first pair drawn");
        mPerspective = true;
        UsePerspective();
        DisplayList dl;
        State(dl);
        // Two cycles of (TEXEL0 - TEXEL1) * SHADE + PRIM; tile 1 mirrored in s.
        Combine(dl, 1, 2, 4, 3, 1, 7, 4, 7);
        dl.Add(uint64_t{0xE3} << 24 | 10u << 8 | 1, 1u << 20);
        dl.Add(uint64_t{0xF5} << 24 | 2u << 19 | 8u << 9, 1u << 24 | 5u << 14 | 1u << 8 | 5u << 4);
        Triangle(dl, 0, 1, 2);
        dl.Add(uint64_t{0xD9} << 24 | (0xFFFFFF & ~0x600u), culled ? 0x400u : 0u);
        for (int i = 0; i < 3; i++) {
            dl.Add(uint64_t{0x06} << 24 | 4u << 16 | 2u << 8 | 0, 0u << 16 | 2u << 8 | 4);
        }
        dl.End();
        // Slot 1's texture, once uploaded, is unit 0's too.
        int uploads = 0;
        mApi.mAfterCall = [&](const std::string& call) {
            if (call.rfind("UploadTexture(", 0) == 0 && ++uploads == 2) {
                mGfx->mDraw.mRenderingState.mTextures[0] = mGfx->mDraw.mRenderingState.mTextures[1];
            }
        };
        Run(dl);
        mApi.mAfterCall = nullptr;
        std::vector<std::string> samplers = mApi.Calls("SetSamplerParameters(");
        // Made, bound, set; set again by the triangle after the geometry mode; set again by the next; no more.
        const std::string first = "SetSamplerParameters(0, false, 0, 0)";
        const std::string second = "SetSamplerParameters(1, false, 1, 0)";
        EXPECT_EQ(samplers, (std::vector<std::string>{first, "SetSamplerParameters(1, false, 0, 0)", second, first,
                                                      second, first, second}));
        TearDown();
        SetUp();
    }
}

// The set-up kept across a list's triangles and the one a triangle outside a list works out are both forgotten by the
// renderer's reset, with the interpreter still alive.
TEST_F(TriangleSetup, TheRenderersResetForgetsBothSetUps) {
    DisplayList dl;
    StateAndTriangles(dl, 2);
    dl.End();
    Run(dl);
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->Flush();
    ASSERT_THAT(Lumo::StateRecords::Names(), ::testing::Contains("renderer triangle set-up"));
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("renderer triangle set-up"));

    Rastra::ResetProcessState();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
}

} // namespace
