#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"

#include "rastra/interpreter/VertexLoad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace RastraTest;

namespace {

class Geometry : public InterpreterTest {
protected:
    void LoadIdentityProjectionAndModelview() {
        mIdentity = Identity();
        mGfx->GfxSpMatrix(0x4 | 0x2, mIdentity.m); // projection, load (RastraEX2 encoding)
        mGfx->GfxSpMatrix(0x2, mIdentity.m);       // model-view load
    }
    Rastra::MtxS mIdentity{};
};

TEST_F(Geometry, FixedPointMatrixDecodes) {
    struct Row {
        uint32_t intWord;
        uint32_t fracWord;
        float first;
        float second;
    };
    const Row rows[] = {
        {0x00010000, 0x00000000, 1.0f, 0.0f},
        {0x00010000, 0x80000000, 1.5f, 0.0f},
        {0xFFFF0000, 0x40000000, -0.75f, 0.0f},
        {0x00000002, 0x00008000, 0.0f, 2.5f},
    };
    for (const Row& row : rows) {
        Rastra::MtxS m{};
        m.m[0] = static_cast<int32_t>(row.intWord);
        m.m[8] = static_cast<int32_t>(row.fracWord);
        mGfx->GfxSpMatrix(0x4 | 0x2, m.m);
        EXPECT_FLOAT_EQ(Zsp().P_matrix[0][0], row.first) << std::hex << row.intWord;
        EXPECT_FLOAT_EQ(Zsp().P_matrix[0][1], row.second) << std::hex << row.intWord;
    }
}

// Every entry from its own halves of the whole-part and fraction words, each entry different, so that an entry read
// from a neighbour's halves shows.
TEST_F(Geometry, EveryMatrixEntryDecodesFromItsOwnHalves) {
    Rastra::MtxS m{};
    float expected[16];
    for (int e = 0; e < 16; e++) {
        // Whole parts -8 to 7, fractions in 1/64 steps, both signs.
        const auto fixed = static_cast<int32_t>((e - 8) * 65536 + (e % 2 == 0 ? 1 : -1) * (e + 1) * 1024);
        expected[e] = static_cast<float>(fixed) / 65536.0f;
        const auto bits = static_cast<uint32_t>(fixed);
        const int word = e / 2;
        if (e % 2 == 0) {
            m.m[word] = static_cast<int32_t>((static_cast<uint32_t>(m.m[word]) & 0xFFFFu) | (bits & 0xFFFF0000u));
            m.m[8 + word] = static_cast<int32_t>((static_cast<uint32_t>(m.m[8 + word]) & 0xFFFFu) | (bits << 16));
        } else {
            m.m[word] = static_cast<int32_t>((static_cast<uint32_t>(m.m[word]) & 0xFFFF0000u) | (bits >> 16));
            m.m[8 + word] =
                static_cast<int32_t>((static_cast<uint32_t>(m.m[8 + word]) & 0xFFFF0000u) | (bits & 0xFFFFu));
        }
    }
    mGfx->GfxSpMatrix(0x4 | 0x2, m.m);
    for (int e = 0; e < 16; e++) {
        EXPECT_EQ(Zsp().P_matrix[e / 4][e % 4], expected[e]) << "entry " << e;
    }
}

TEST_F(Geometry, ReplacementMatrixIsSnappedToConsolePrecision) {
    Rastra::MtxS console = Identity();
    Rastra::MtxF replacement{};
    replacement.mf[0][0] = 1.00001f;
    replacement.mf[1][1] = -0.000001f;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> map{{&console, replacement}};
    DisplayList dl;
    dl.Op(0xDA, 0x04 ^ 1 ^ 0x2 ^ 0, reinterpret_cast<uintptr_t>(&console)); // projection load
    dl.End();
    mGfx->Run(dl.Data(), map);
    EXPECT_EQ(Zsp().P_matrix[0][0], 1.0f);
    EXPECT_EQ(Zsp().P_matrix[1][1], 0.0f);
}

TEST_F(Geometry, PushOnAFullStackMultipliesIntoTheTop) {
    Rastra::MtxS two{};
    const float m2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    two = ToMtx(m2);
    LoadIdentityProjectionAndModelview();
    for (int i = 0; i < 12; i++) {
        mGfx->GfxSpMatrix(0x1, two.m); // push and multiply
    }
    EXPECT_EQ(Zsp().modelview_matrix_stack_size, 11);
    // Ten pushes doubled ten copies; the two skipped pushes multiplied the top twice more.
    EXPECT_FLOAT_EQ(Zsp().modelview_matrix_stack[10][0][0], 4096.0f);
}

TEST_F(Geometry, PopBelowEmptyStopsAtZeroAndALaterMultiplyLoads) {
    LoadIdentityProjectionAndModelview();
    mGfx->GfxSpMatrix(0x1 | 0x2, mIdentity.m);
    ASSERT_EQ(Zsp().modelview_matrix_stack_size, 2);
    mGfx->GfxSpPopMatrix(3);
    EXPECT_EQ(Zsp().modelview_matrix_stack_size, 0);
    const float m3[4][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
    const Rastra::MtxS three = ToMtx(m3);
    mGfx->GfxSpMatrix(0x0, three.m); // multiply with nothing on the stack
    EXPECT_EQ(Zsp().modelview_matrix_stack_size, 1);
    EXPECT_FLOAT_EQ(Zsp().modelview_matrix_stack[0][0][0], 3.0f);
}

// A vertex load takes the combined matrix as the last matrix or pop command that worked it out left it: a pop that
// empties the stack keeps the one of the top it leaves, and a processor reset keeps the one of the top before it.
TEST_F(Geometry, VerticesTakeTheCombinedMatrixTheLastMatrixOrPopLeft) {
    struct Case {
        const char* name;
        int pops;   // of one each, after the model-view 2 and a pushed 3
        bool reset; // a processor reset after the pops
        float x;    // the loaded x of (1, 0, 0)
    };
    const Case cases[] = {
        {"push", 0, false, 6.0f},
        {"push, pop", 1, false, 2.0f},
        {"push, pop, pop that empties the stack", 2, false, 2.0f},
        {"push, pop, pop, pop past the bottom", 3, false, 2.0f},
        {"push, reset", 0, true, 6.0f},
        {"push, pop, reset", 1, true, 2.0f},
    };
    const float m2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    const float m3[4][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
    const Rastra::MtxS two = ToMtx(m2);
    const Rastra::MtxS three = ToMtx(m3);
    const Rastra::RastraVtx vtx[] = {Vtx(1, 0, 0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mGfx->mView.mCurDimensions.width = 640;
        mGfx->mView.mCurDimensions.height = 480;
        LoadIdentityProjectionAndModelview();
        mGfx->GfxSpMatrix(0x2, two.m);   // model-view load
        mGfx->GfxSpMatrix(0x1, three.m); // push and multiply
        for (int i = 0; i < c.pops; i++) {
            mGfx->GfxSpPopMatrix(1);
        }
        if (c.reset) {
            mGfx->SpReset();
        }
        mGfx->GfxSpVertex(1, 0, vtx);
        EXPECT_EQ(Zsp().loaded_vertices[0].x, c.x);
    }
}

TEST_F(Geometry, VertexTransformFillsClipCodesAndScreenEdges) {
    LoadIdentityProjectionAndModelview();
    mGfx->mView.mCurDimensions.width = 640;
    mGfx->mView.mCurDimensions.height = 480;
    const Rastra::RastraVtx vtx[] = {Vtx(1, 0, 0), Vtx(0, 2, 0), Vtx(0, 0, -1), Vtx(0, 0, 0)};
    mGfx->GfxSpVertex(4, 10, vtx);
    const auto* lv = &Zsp().loaded_vertices[10];
    EXPECT_EQ(lv[0].clip_rej, 0); // x = w: on the edge, not outside
    EXPECT_TRUE(lv[0].ortho);
    EXPECT_FLOAT_EQ(lv[0].x_edge, 1.0f);
    EXPECT_EQ(lv[1].clip_rej, 8);
    EXPECT_TRUE(std::isnan(lv[1].x_edge));
    EXPECT_EQ(lv[2].clip_rej, 0);
    EXPECT_FLOAT_EQ(lv[3].w, 1.0f);
}

// A load of many vertices takes them four at a time: each must come out as it does loaded alone, bit for bit, in
// perspective and flat, in a 4:3 and a wide window, inside, outside and behind the eye, the last few of the load too;
// each with its own colour and texture coordinates, scaled differently in s and t.
TEST_F(Geometry, VerticesLoadedTogetherMatchVerticesLoadedOneByOne) {
    const float perspective[4][4] = {{1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -20.2f, 0}};
    const float flat[4][4] = {{0.01f, 0, 0, 0}, {0, 0.0125f, 0, 0}, {0, 0, -0.001f, 0}, {-0.3f, 0.1f, 0, 1}};
    const float view[4][4] = {
        {0.8f, 0.36f, -0.48f, 0}, {-0.6f, 0.48f, -0.64f, 0}, {0, 0.8f, 0.6f, 0}, {7, -3, -120, 1}};
    std::vector<Rastra::RastraVtx> vtx;
    for (int i = 0; i < 11; i++) {
        const auto c = [i](int a, int b) { return static_cast<int16_t>((i * a) % 401 - 200 + b); };
        vtx.push_back(Vtx(c(37, 0), c(53, 11), c(71, -90), static_cast<int16_t>(i * 64),
                          static_cast<int16_t>(i * -2991), static_cast<uint8_t>(i * 23), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(i * 19)));
    }
    Zsp().texture_scaling_factor = {0x8123, 0x4567};
    vtx.push_back(Vtx(32767, -32768, 32767));
    vtx.push_back(Vtx(0, 0, 0));
    for (const auto& projection : {perspective, flat}) {
        for (const uint32_t width : {640u, 1920u}) {
            SCOPED_TRACE(testing::Message() << (projection == perspective ? "perspective " : "flat ") << width);
            Rastra::MtxS p = ToMtx(projection);
            Rastra::MtxS mv = ToMtx(view);
            mGfx->GfxSpMatrix(0x4 | 0x2, p.m);
            mGfx->GfxSpMatrix(0x2, mv.m);
            mGfx->mView.mCurDimensions.width = width;
            mGfx->mView.mCurDimensions.height = 480;
            mGfx->GfxSpVertex(vtx.size(), 1, vtx.data());
            std::vector<Rastra::LoadedVertex> together(&Zsp().loaded_vertices[1],
                                                       &Zsp().loaded_vertices[1 + vtx.size()]);
            float togetherPlaces[16][2];
            std::memcpy(togetherPlaces, Zsp().screen_places[1], vtx.size() * sizeof togetherPlaces[0]);
            for (size_t i = 0; i < vtx.size(); i++) {
                mGfx->GfxSpVertex(1, 1 + i, &vtx[i]);
            }
            for (size_t i = 0; i < vtx.size(); i++) {
                SCOPED_TRACE(i);
                const Rastra::LoadedVertex& a = together[i];
                const Rastra::LoadedVertex& b = Zsp().loaded_vertices[1 + i];
                EXPECT_EQ(std::memcmp(&a.x, &b.x, 4 * sizeof(float)), 0);
                EXPECT_EQ(a.clip_rej, b.clip_rej);
                EXPECT_EQ(a.ortho, b.ortho);
                EXPECT_EQ(std::memcmp(&a.x_edge, &b.x_edge, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&a.color, &b.color, sizeof(a.color)), 0);
                EXPECT_EQ(a.u, b.u);
                EXPECT_EQ(a.v, b.v);
                // The position codes, both ways, as the definitions make them of the position.
                EXPECT_EQ(a.guard, Rastra::GuardCode(b));
                EXPECT_EQ(b.guard, Rastra::GuardCode(b));
                const float x = b.x / b.w;
                const float y = b.y / b.w;
                EXPECT_EQ(std::memcmp(togetherPlaces[i], &x, sizeof x), 0);
                EXPECT_EQ(std::memcmp(&togetherPlaces[i][1], &y, sizeof y), 0);
                EXPECT_EQ(std::memcmp(Zsp().screen_places[1 + i], &x, sizeof x), 0);
                EXPECT_EQ(std::memcmp(&Zsp().screen_places[1 + i][1], &y, sizeof y), 0);
            }
            // Something is outside and something inside, so the codes are put to the test.
            const auto outside = std::count_if(together.begin(), together.end(),
                                               [](const Rastra::LoadedVertex& v) { return v.clip_rej != 0; });
            EXPECT_GT(outside, 0);
            EXPECT_LT(outside, static_cast<std::ptrdiff_t>(together.size()));
        }
    }
}

// Unlit, unfogged vertices load eight at a time where the processor has AVX2: every count from 1 to 64 (the last few
// of a load take the four-wide and one-by-one steps), at the table's start, end and between, must leave the slots and
// screen places byte for byte as the load without the eight-wide step does. Positions over the whole range put
// vertices behind the eye and outside the guard band; the matrices make w positive, 0 and negative, perspective and
// flat, and one carries an infinity and a NaN. Without AVX2 both sides are the portable load.
TEST_F(Geometry, VerticesLoadedEightAtATimeMatchThePortableLoad) {
    struct Case {
        const char* name;
        float mp[4][4];
        uint16_t scaleS, scaleT;
    };
    const float inf = INFINITY;
    const float nan = NAN;
    const Case cases[] = {
        {"perspective",
         {{1.2f, 0.1f, 0, 0}, {0, 1.6f, 0, 0.002f}, {0.05f, 0, -1.02f, -1}, {3, -2, -20.2f, 40}},
         0x8123,
         0x4567},
        {"flat", {{0.01f, 0, 0, 0}, {0, 0.0125f, 0, 0}, {0, 0, -0.001f, 0}, {-0.3f, 0.1f, 0, 1}}, 0xFFFF, 0},
        {"flat, w 0",
         {{0.01f, 0, 0, 0}, {0, 0.0125f, 0, 0}, {0, 0, -0.001f, 0}, {-0.3f, 0.1f, 0.5f, 0}},
         0x0001,
         0x8000},
        {"flat, w negative",
         {{0.01f, 0, 0, 0}, {0, 0.0125f, 0, 0}, {0, 0, -0.001f, 0}, {0.2f, 0.1f, 0, -1}},
         0x4000,
         0xC000},
        {"infinity and NaN", {{1, 0, 0, 0}, {0, inf, 0, 0}, {0, 0, nan, -1}, {0, 0, -2, 0}}, 0x1234, 0xFEDC},
    };
    std::vector<Rastra::RastraVtx> vtx;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 64; i++) {
        // Mostly near the view, one in four anywhere in the 16-bit range.
        const auto coordinate = [&] { return static_cast<int16_t>(i % 4 == 3 ? next() : next() % 601 - 300); };
        const int16_t x = coordinate();
        const int16_t y = coordinate();
        const int16_t z = coordinate();
        vtx.push_back(Vtx(x, y, z, static_cast<int16_t>(next()), static_cast<int16_t>(next()),
                          static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next()),
                          static_cast<uint8_t>(next())));
    }
    vtx[0] = Vtx(0, 0, 0);
    vtx[9] = Vtx(32767, -32768, 32767, -32768, 32767);
    Zsp().geometry_mode = 0x1 | 0x4 | 0x200000;
    constexpr size_t kPad = offsetof(Rastra::LoadedVertex, guard) + 1;
    using Slots = std::array<Rastra::LoadedVertex, Rastra::kLoadedVertexCount>;
    using Places = std::array<std::array<float, 2>, Rastra::kLoadedVertexCount>;
    // Slots filled with a pattern beforehand, so that a field one load leaves alone shows; the byte after guard is
    // padding, which neither load is bound to.
    const auto prepare = [this] {
        std::memset(Zsp().loaded_vertices, 0xA5, sizeof Zsp().loaded_vertices);
        std::memset(Zsp().screen_places, 0x5A, sizeof Zsp().screen_places);
    };
    const auto take = [this](Slots& slots, Places& places) {
        std::memcpy(slots.data(), Zsp().loaded_vertices, sizeof Zsp().loaded_vertices);
        std::memcpy(places.data(), Zsp().screen_places, sizeof Zsp().screen_places);
        for (Rastra::LoadedVertex& v : slots) {
            reinterpret_cast<uint8_t*>(&v)[kPad] = 0;
        }
    };
    // Without the aspect adjustment (drawing into a frame buffer), and with it in a 4:3 and a wide window.
    const Rastra::Interpreter::XAspect aspects[] = {{false, 1.0f}, {true, 640.0f / 480.0f}, {true, 1920.0f / 480.0f}};
    int compared = 0;
    for (const Case& c : cases) {
        for (const Rastra::Interpreter::XAspect& aspect : aspects) {
            std::memcpy(Zsp().MP_matrix, c.mp, sizeof c.mp);
            Zsp().MP_matrix_stale = false;
            Zsp().texture_scaling_factor = {c.scaleS, c.scaleT};
            for (size_t n = 1; n <= 64; n++) {
                for (const size_t dest : {size_t{0}, (n * 7) % (65 - n), 64 - n}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", aspect " << aspect.adjust << " " << aspect.ratio
                                                    << ", " << n << " into " << dest);
                    const Rastra::RastraVtx* first = &vtx[(n * 5) % (65 - n)];
                    prepare();
                    Rastra::detail::LoadUnlitVertices(Zsp(), aspect.adjust, aspect.ratio, first, n, dest);
                    Slots loaded;
                    Places places;
                    take(loaded, places);
                    prepare();
                    Rastra::detail::LoadUnlitVerticesPortable(Zsp(), aspect.adjust, aspect.ratio, first, n, dest);
                    Slots portable;
                    Places portablePlaces;
                    take(portable, portablePlaces);
                    for (size_t i = 0; i < Rastra::kLoadedVertexCount; i++) {
                        ASSERT_EQ(std::memcmp(&loaded[i], &portable[i], sizeof loaded[i]), 0) << "slot " << i;
                        ASSERT_EQ(std::memcmp(&places[i], &portablePlaces[i], sizeof places[i]), 0) << "slot " << i;
                    }
                    compared++;
                }
            }
        }
    }
    EXPECT_EQ(compared, 5 * 3 * 64 * 3);
    // The vertex command takes the same load.
    mGfx->mView.mCurDimensions.width = 1920;
    mGfx->mView.mCurDimensions.height = 480;
    const Rastra::Interpreter::XAspect aspect = mGfx->XAspectForDraw();
    for (const size_t n : {size_t{8}, size_t{29}, size_t{64}}) {
        SCOPED_TRACE(n);
        prepare();
        mGfx->GfxSpVertex(n, 0, vtx.data());
        Slots loaded;
        Places places;
        take(loaded, places);
        prepare();
        Rastra::detail::LoadUnlitVerticesPortable(Zsp(), aspect.adjust, aspect.ratio, vtx.data(), n, 0);
        Slots portable;
        Places portablePlaces;
        take(portable, portablePlaces);
        EXPECT_EQ(std::memcmp(loaded.data(), portable.data(), sizeof loaded), 0);
        EXPECT_EQ(std::memcmp(places.data(), portablePlaces.data(), sizeof places), 0);
    }
}

// A coordinate times the texture scale, of which the 16 bits above the fraction are kept as a signed number: both
// signs and both ends of the range, in every place of a load of five, with t's scale the same or 0 (s and t each
// take their own).
TEST_F(Geometry, TextureCoordinatesKeepTheSignedHighHalfOfTheirScaledValue) {
    struct Row {
        uint16_t scale;
        int16_t tc;
        float expected;
    };
    const Row rows[] = {
        {0x8000, 1000, 500.0f},      {0x8000, -1000, -500.0f},  {0xFFFF, -1, -1.0f},
        {0xFFFF, 1, 0.0f},           {0xFFFF, 32767, 32766.0f}, {0xFFFF, -32768, -32768.0f},
        {0x8000, -32768, -16384.0f}, {0x5555, -3, -1.0f},       {0x0001, -32768, -1.0f},
        {0x0001, 32767, 0.0f},       {0x0000, -32768, 0.0f},    {0xC000, -21846, -16385.0f},
    };
    LoadIdentityProjectionAndModelview();
    for (const Row& row : rows) {
        for (const bool tScaled : {true, false}) {
            Zsp().texture_scaling_factor = {row.scale, tScaled ? row.scale : uint16_t{0}};
            for (int place = 0; place < 5; place++) {
                std::vector<Rastra::RastraVtx> v(5, Vtx(0, 0, 0, 7, -7));
                v[place] = Vtx(0, 0, 0, row.tc, row.tc);
                mGfx->GfxSpVertex(5, 0, v.data());
                const Rastra::LoadedVertex& d = Zsp().loaded_vertices[place];
                EXPECT_EQ(d.u, row.expected) << row.scale << " " << row.tc << " " << place;
                EXPECT_EQ(d.v, tScaled ? row.expected : 0.0f) << row.scale << " " << row.tc << " " << place;
            }
        }
    }
}

TEST_F(Geometry, WideWindowNarrowsXButNotTheEdgeValue) {
    LoadIdentityProjectionAndModelview();
    mGfx->mView.mCurDimensions.width = 1920;
    mGfx->mView.mCurDimensions.height = 1080;
    const Rastra::RastraVtx vtx[] = {Vtx(1, 0, 0)};
    mGfx->GfxSpVertex(1, 0, vtx);
    EXPECT_FLOAT_EQ(Zsp().loaded_vertices[0].x, 0.75f);
    EXPECT_FLOAT_EQ(Zsp().loaded_vertices[0].x_edge, 1.0f);
}

TEST_F(Geometry, FogFactorFollowsDepthAndGuardsSmallW) {
    struct Row {
        float w;
        float z;
        uint8_t alpha;
        int16_t mul = 100;
        int16_t offset = 10;
    };
    mGfx->GfxSpGeometryMode(0, 0x10000);
    // Clip w comes from a projection whose last row is set per row. For w = 0, 1 / w is 999.99994:
    // 999.99994 x (1 / 1024) x 128 is just below 125.
    for (const Row row :
         {Row{1.0f, 1.0f, 110}, Row{0.0f, 0.001f, 109}, Row{-1.0f, 0.0f, 10}, Row{0.0f, 1.0f / 1024, 124, 128, 0}}) {
        Zsp().fog_mul = row.mul;
        Zsp().fog_offset = row.offset;
        const float p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, row.z, row.w}};
        const Rastra::MtxS proj = ToMtx(p);
        mIdentity = Identity();
        mGfx->GfxSpMatrix(0x2, mIdentity.m);
        mGfx->GfxSpMatrix(0x4 | 0x2, proj.m);
        const Rastra::RastraVtx vtx[] = {Vtx(0, 0, 0, 0, 0, 1, 2, 3, 200)};
        mGfx->GfxSpVertex(1, 0, vtx);
        EXPECT_EQ(Zsp().loaded_vertices[0].color.a, row.alpha) << "w " << row.w;
        EXPECT_EQ(Zsp().loaded_vertices[0].color.r, 1);
    }
}

TEST_F(Geometry, NegativeWUsesTheLargeFogFactor) {
    mGfx->GfxSpGeometryMode(0, 0x10000);
    Zsp().fog_mul = 1;
    Zsp().fog_offset = 0;
    const float p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0.01f, -1.0f}};
    const Rastra::MtxS proj = ToMtx(p);
    mIdentity = Identity();
    mGfx->GfxSpMatrix(0x2, mIdentity.m);
    mGfx->GfxSpMatrix(0x4 | 0x2, proj.m);
    const Rastra::RastraVtx vtx[] = {Vtx(0, 0, 0)};
    mGfx->GfxSpVertex(1, 0, vtx);
    // q = 32767; z = 0.01 (snapped to 1/65536): 32767 × 0.0099945 = 327
    EXPECT_EQ(Zsp().loaded_vertices[0].color.a, 255);
}

Rastra::RastraVtx NormalVtx(int8_t nx, int8_t ny, int8_t nz) {
    Rastra::RastraVtx v{};
    v.n.n[0] = nx;
    v.n.n[1] = ny;
    v.n.n[2] = nz;
    v.n.a = 255;
    return v;
}

TEST_F(Geometry, TextureGenerationGoldens) {
    LoadIdentityProjectionAndModelview();
    mGfx->SpReset();
    Zsp().lookat[0].dir[0] = 127;
    Zsp().lookat[0].dir[1] = 0;
    Zsp().lookat[0].dir[2] = 0;
    Zsp().texture_scaling_factor = {0xFFFF, 0xFFFF};
    const Rastra::RastraVtx vtx[] = {NormalVtx(127, 0, 0)};

    mGfx->GfxSpGeometryMode(0, 0x20000 | 0x40000);
    mGfx->GfxSpVertex(1, 0, vtx);
    EXPECT_FLOAT_EQ(Zsp().current_lookat_coeffs[0][0], 127.0f / 128.0f);
    EXPECT_EQ(Zsp().loaded_vertices[0].u, 32639.0f);

    Zsp().lights_changed = true;
    mGfx->GfxSpGeometryMode(0, 0x80000);
    mGfx->GfxSpVertex(1, 0, vtx);
    EXPECT_EQ(Zsp().loaded_vertices[0].u, 31462.0f);
}

TEST_F(Geometry, DirectionalLightAddsToTheAmbientColour) {
    LoadIdentityProjectionAndModelview();
    mGfx->SpReset();
    Rastra::RastraLight light{};
    light.l.col[0] = 200;
    light.l.dir[2] = 127;
    Rastra::RastraLight ambient{};
    ambient.l.col[0] = 20;
    ambient.l.col[1] = 30;
    Zsp().current_lights[0] = light;
    Zsp().current_lights[1] = ambient;
    mGfx->GfxSpGeometryMode(0, 0x20000);
    const Rastra::RastraVtx vtx[] = {NormalVtx(0, 0, 127), NormalVtx(0, 0, -127)};
    mGfx->GfxSpVertex(2, 0, vtx);
    EXPECT_EQ(Zsp().loaded_vertices[0].color.r, 220);
    EXPECT_EQ(Zsp().loaded_vertices[0].color.g, 30);
    EXPECT_EQ(Zsp().loaded_vertices[1].color.r, 20); // facing away: ambient only

    Zsp().current_num_lights = 1; // ambient only
    Zsp().current_lights[0] = ambient;
    mGfx->GfxSpVertex(1, 0, vtx);
    EXPECT_EQ(Zsp().loaded_vertices[0].color.r, 20);
}

TEST_F(Geometry, LightCountWordsAgreeAndAreClamped) {
    struct Row {
        uint8_t set; // 4 RastraEX2, 1 Rastra
        uint64_t data;
        uint8_t lights;
    };
    const Row rows[] = {
        {4, 24 * 2, 3}, {4, 24 * 100, 33}, {1, 3 << 5, 3}, {1, 0x1FE0, 33}, // (data >> 5) & 0xFF = 255
    };
    Fakes::LogCapture log;
    for (const Row& row : rows) {
        if (row.set == 4) {
            mGfx->GfxSpMovewordRastraex2(2, 0, row.data);
        } else {
            mGfx->GfxSpMovewordRastra(2, 0, row.data);
        }
        EXPECT_EQ(Zsp().current_num_lights, row.lights) << row.data;
    }
    // Lighting with the clamped count reads only inside the light table.
    LoadIdentityProjectionAndModelview();
    mGfx->GfxSpGeometryMode(0, 0x20000);
    const Rastra::RastraVtx vtx[] = {NormalVtx(0, 0, 127)};
    mGfx->GfxSpVertex(1, 0, vtx);
}

TEST_F(Geometry, SegmentWordOutsideTheTableIsRejectedOnce) {
    Fakes::LogCapture log;
    mGfx->GfxSpMovewordRastraex2(6, 15 * 4, 0x1234);
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[15], 0x1234u);
    mGfx->GfxSpMovewordRastraex2(6, 16 * 4, 0x5678);
    mGfx->GfxSpMovewordRastra(6, 200 * 4, 0x5678);
    EXPECT_EQ(log.Count("outside the segment table"), 1u);
    for (uintptr_t seg : mGfx->mRun.mSegmentPointers) {
        EXPECT_NE(seg, 0x5678u);
    }
}

TEST_F(Geometry, InterpolationSegmentWordAppliesOnlyToItsPicture) {
    mGfx->mCycle.mInterpolationIndex = 2;
    mGfx->GfxSpMovewordRastraex2(7, (2 << 4) | 5, 0xAAAA);
    mGfx->GfxSpMovewordRastraex2(7, (3 << 4) | 6, 0xBBBB);
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[5], 0xAAAAu);
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[6], 0u);
}

TEST_F(Geometry, VertexLoadsPastSlot63AreRejected) {
    Fakes::LogCapture log;
    LoadIdentityProjectionAndModelview();
    std::vector<Rastra::RastraVtx> vtx(64, Vtx(5, 5, 5));
    Zsp().loaded_vertices[64].x = 123.0f;
    mGfx->GfxSpVertex(2, 63, vtx.data());
    EXPECT_EQ(Zsp().loaded_vertices[64].x, 123.0f);
    EXPECT_EQ(log.Count("reaches past slot 63"), 1u);
    mGfx->GfxSpVertex(64, 0, vtx.data()); // exactly the 64 console slots
    EXPECT_EQ(Zsp().loaded_vertices[63].x, 5.0f);
}

TEST_F(Geometry, ModifyVertexSetsTextureCoordinatesOnlyInsideTheTable) {
    Fakes::LogCapture log;
    mGfx->GfxSpModifyVertex(83, 0x14, 0xFFFF0020);
    EXPECT_EQ(Zsp().loaded_vertices[83].u, -1.0f);
    EXPECT_EQ(Zsp().loaded_vertices[83].v, 32.0f);
    mGfx->GfxSpModifyVertex(84, 0x14, 0x00010001);
    EXPECT_TRUE(log.Contains("outside the vertex table"));
}

TEST_F(Geometry, MemoryMovesPlaceLightsAndLookAtsPerSet) {
    Rastra::RastraLight light{}; // lights move 16 bytes, look-ats 12
    Rastra::RastraLight_t& data = light.l;
    data.col[0] = 77;
    data.dir[1] = 33;
    mGfx->GfxSpMovememRastraex2(10, 24, &data);
    EXPECT_EQ(Zsp().lookat[1].dir[1], 33);
    mGfx->GfxSpMovememRastraex2(10, 48 + 24, &light);
    EXPECT_EQ(Zsp().current_lights[1].l.col[0], 77);
    mGfx->GfxSpMovememRastra(0x84, 0, &data);
    EXPECT_EQ(Zsp().lookat[1].col[0], 77);
    mGfx->GfxSpMovememRastra(0x94, 0, &data);
    EXPECT_EQ(Zsp().current_lights[7].l.col[0], 77);
    mGfx->GfxSpMovememRastra(0x82, 0, nullptr); // unresolved: nothing
}

TEST_F(Geometry, ResetKeepsMatricesAndModesButResetsLights) {
    LoadIdentityProjectionAndModelview();
    mGfx->GfxSpMatrix(0x1 | 0x2, mIdentity.m);
    mGfx->GfxSpGeometryMode(0, 0x20000);
    Zsp().current_num_lights = 5;
    mGfx->SpReset();
    EXPECT_EQ(Zsp().modelview_matrix_stack_size, 1);
    EXPECT_EQ(Zsp().current_num_lights, 2);
    EXPECT_TRUE(Zsp().lights_changed);
    EXPECT_EQ(Zsp().geometry_mode, 0x20000u);
    EXPECT_FLOAT_EQ(Zsp().current_lookat_coeffs[0][1], 1.0f); // normalised, not quantised
    EXPECT_FLOAT_EQ(Zsp().current_lookat_coeffs[1][0], 1.0f);
}

} // namespace
