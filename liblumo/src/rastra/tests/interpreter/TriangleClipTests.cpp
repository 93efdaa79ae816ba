#include "InterpreterFixture.h"

#include <cmath>
#include <vector>

using namespace RastraTest;

namespace {

struct ClipInput {
    float x, y, z, w, u, v;
    Rastra::RGBA color;
};

// A clipped polygon's vertex as it lands in the loaded vertices from 68 on.
struct ClipOutput {
    float x, y, z, w, u, v;
    Rastra::RGBA color;
    uint8_t clipRej;
};

struct ClipCase {
    const char* name;
    ClipInput in[3];
    size_t trianglesDrawn;
    std::vector<ClipOutput> polygon;
};

// Triangles in clip space that cross one of the guard-band planes (|x| = 2w, |y| = 2w) or the near plane (z = -w),
// or several of them, with the polygons and fans the clipper made of them when this table was written. Colours
// differ by odd amounts so that cuts land on halves; a vertex on a plane counts as inside it. Some are others turned,
// so that each corner and each pair of corners is the one cut off; with uneven numbers, a cut worked out from the
// other end of its edge comes out different.
const ClipCase kClipCases[] = {
    {"left",
     {{-3, 0, 0, 1, 0, 0, {0, 255, 10, 1}},
      {0.5f, -0.5f, 0, 1, 64, 0, {1, 0, 11, 200}},
      {0.5f, 0.5f, 0, 1, 0, 64, {90, 33, 7, 255}}},
     2,
     {
         {-2, -0.142857149, 0, 1, 18.2857151, 0, {0, 182, 10, 58}, 1},
         {0.5, -0.5, 0, 1, 64, 0, {1, 0, 11, 200}, 0},
         {0.5, 0.5, 0, 1, 0, 64, {90, 33, 7, 255}, 0},
         {-2, 0.142857134, 0, 1, 0, 18.2857132, {26, 192, 9, 74}, 1},
     }},
    {"right",
     {{3, 0.2f, 0, 1, 32, 32, {200, 100, 50, 255}},
      {-0.5f, -0.5f, 0, 1, 0, 0, {0, 0, 0, 0}},
      {-0.5f, 0.6f, 0, 1, 0, 96, {255, 255, 255, 255}}},
     2,
     {
         {2, 0, 0, 1, 22.8571434, 22.8571434, {143, 71, 36, 182}, 2},
         {-0.5, -0.5, 0, 1, 0, 0, {0, 0, 0, 0}, 0},
         {-0.5, 0.600000024, 0, 1, 0, 96, {255, 255, 255, 255}, 0},
         {2, 0.314285696, 0, 1, 22.8571434, 50.2857132, {216, 144, 109, 255}, 2},
     }},
    {"bottom",
     {{0.1f, -3, 0, 1, 10, 20, {3, 5, 7, 9}},
      {-0.5f, 0.5f, 0, 1, 30, 40, {250, 240, 230, 220}},
      {0.5f, 0.5f, 0, 1, 50, 60, {128, 128, 128, 128}}},
     2,
     {
         {-0.0714285895, -2, 0, 1, 15.7142859, 25.7142868, {74, 72, 71, 69}, 4},
         {-0.5, 0.5, 0, 1, 30, 40, {250, 240, 230, 220}, 0},
         {0.5, 0.5, 0, 1, 50, 60, {128, 128, 128, 128}, 0},
         {0.214285702, -2, 0, 1, 21.4285698, 31.4285698, {39, 40, 42, 43}, 4},
     }},
    {"top",
     {{0, 3.5f, 0.2f, 1, 0, 0, {17, 34, 51, 68}},
      {0.6f, -0.4f, 0, 1, 100, 0, {85, 102, 119, 136}},
      {-0.6f, -0.5f, 0.1f, 1, 0, 100, {153, 170, 187, 204}}},
     2,
     {
         {0.230769232, 2, 0.123076931, 1, 38.4615364, 0, {43, 60, 77, 94}, 8},
         {0.600000024, -0.400000006, 0, 1, 100, 0, {85, 102, 119, 136}, 0},
         {-0.600000024, -0.5, 0.100000001, 1, 0, 100, {153, 170, 187, 204}, 0},
         {-0.225000024, 2, 0.162499994, 1, 0, 37.5, {68, 85, 102, 119}, 8},
     }},
    {"near one behind",
     {{0, 0, -2, 1, 0, 0, {255, 0, 0, 255}},
      {0.5f, 0, 0, 1, 32, 0, {0, 255, 0, 255}},
      {0, 0.5f, 0, 1, 0, 32, {0, 0, 255, 255}}},
     2,
     {
         {0.25, 0, -1, 1, 16, 0, {128, 128, 0, 255}, 0},
         {0.5, 0, 0, 1, 32, 0, {0, 255, 0, 255}, 0},
         {0, 0.5, 0, 1, 0, 32, {0, 0, 255, 255}, 0},
         {0, 0.25, -1, 1, 0, 16, {128, 0, 128, 255}, 0},
     }},
    {"near two behind",
     {{0.2f, 0.1f, -1.5f, 1, 5, 5, {10, 20, 30, 40}},
      {0.6f, 0, -3, 1.2f, 45, 5, {11, 21, 31, 41}},
      {0, 0.5f, 0.5f, 1, 5, 45, {200, 150, 100, 50}}},
     1,
     {
         {0.272727281, 0.272727281, -1.090909, 1.09090912, 23.181818, 26.818182, {114, 91, 69, 46}, 0},
         {0, 0.5, 0.5, 1, 5, 45, {200, 150, 100, 50}, 0},
         {0.150000006, 0.199999988, -1, 1, 5, 15, {58, 53, 48, 43}, 0},
     }},
    {"left, the second corner out",
     {{0.5f, 0.5f, 0, 1, 0, 64, {90, 33, 7, 255}},
      {-3, 0, 0, 1, 0, 0, {0, 255, 10, 1}},
      {0.5f, -0.5f, 0, 1, 64, 0, {1, 0, 11, 200}}},
     2,
     {
         {0.5, 0.5, 0, 1, 0, 64, {90, 33, 7, 255}, 0},
         {-2, 0.142857134, 0, 1, 0, 18.2857132, {26, 192, 9, 74}, 1},
         {-2, -0.142857149, 0, 1, 18.2857151, 0, {0, 182, 10, 58}, 1},
         {0.5, -0.5, 0, 1, 64, 0, {1, 0, 11, 200}, 0},
     }},
    {"left, the third corner out",
     {{0.5f, -0.5f, 0, 1, 64, 0, {1, 0, 11, 200}},
      {0.5f, 0.5f, 0, 1, 0, 64, {90, 33, 7, 255}},
      {-3, 0, 0, 1, 0, 0, {0, 255, 10, 1}}},
     2,
     {
         {0.5, -0.5, 0, 1, 64, 0, {1, 0, 11, 200}, 0},
         {0.5, 0.5, 0, 1, 0, 64, {90, 33, 7, 255}, 0},
         {-2, 0.142857134, 0, 1, 0, 18.2857132, {26, 192, 9, 74}, 1},
         {-2, -0.142857149, 0, 1, 18.2857151, 0, {0, 182, 10, 58}, 1},
     }},
    {"left, uneven numbers",
     {{0.5f, 0.8f, 0.2f, 1, 3, 7, {13, 77, 201, 9}},
      {0.9f, 0.3f, 0.4f, 0.9f, -64, 5, {250, 3, 100, 190}},
      {-4.6f, -0.5f, 0, 1.2f, 45, 58, {1, 199, 30, 77}}},
     2,
     {
         {0.5, 0.800000012, 0.200000003, 1, 3, 7, {13, 77, 201, 9}, 0},
         {0.899999976, 0.300000012, 0.400000006, 0.899999976, -64, 5, {250, 3, 100, 190}, 0},
         {-2.1306119, -0.140816301, 0.179591849, 1.06530619, -3.93877792, 34.2040787, {113, 111, 61, 128}, 1},
         {-2.21276593, 0.108510554, 0.0936170146, 1.10638297, 25.3404274, 34.1276627, {7, 142, 110, 45}, 1},
     }},
    {"near, the second and third behind",
     {{0, 0.5f, 0.5f, 1, 5, 45, {200, 150, 100, 50}},
      {0.2f, 0.1f, -1.5f, 1, 5, 5, {10, 20, 30, 40}},
      {0.6f, 0, -3, 1.2f, 45, 5, {11, 21, 31, 41}}},
     1,
     {
         {0, 0.5, 0.5, 1, 5, 45, {200, 150, 100, 50}, 0},
         {0.150000006, 0.199999988, -1, 1, 5, 15, {58, 53, 48, 43}, 0},
         {0.272727281, 0.272727281, -1.090909, 1.09090912, 23.181818, 26.818182, {114, 91, 69, 46}, 0},
     }},
    {"near, the first and third behind",
     {{0.6f, 0, -3, 1.2f, 45, 5, {11, 21, 31, 41}},
      {0, 0.5f, 0.5f, 1, 5, 45, {200, 150, 100, 50}},
      {0.2f, 0.1f, -1.5f, 1, 5, 5, {10, 20, 30, 40}}},
     1,
     {
         {0.272727281, 0.272727281, -1.090909, 1.09090912, 23.181818, 26.818182, {114, 91, 69, 46}, 0},
         {0, 0.5, 0.5, 1, 5, 45, {200, 150, 100, 50}, 0},
         {0.150000006, 0.199999988, -1, 1, 5, 15, {58, 53, 48, 43}, 0},
     }},
    {"left and near",
     {{-3, 0, -2, 1, 0, 0, {0, 0, 0, 255}},
      {0.5f, -0.5f, 0, 1, 16, 0, {255, 255, 255, 255}},
      {0.5f, 0.5f, 0, 1, 16, 16, {127, 127, 127, 127}}},
     2,
     {
         {-1.25, -0.25, -1, 1, 8, 0, {128, 128, 128, 255}, 1},
         {0.5, -0.5, 0, 1, 16, 0, {255, 255, 255, 255}, 0},
         {0.5, 0.5, 0, 1, 16, 16, {127, 127, 127, 127}, 0},
         {-1.25, 0.25, -1, 1, 8, 8, {63, 63, 63, 191}, 1},
     }},
    {"left, top and near",
     {{-3, 3, -2, 1, 0, 0, {1, 2, 3, 4}},
      {0.5f, -0.5f, 0.2f, 1, 20, 0, {201, 202, 203, 204}},
      {0.7f, 0.4f, 0, 1, 20, 20, {99, 98, 97, 96}}},
     2,
     {
         {-1.409091, 1.409091, -1, 1, 9.09090805, 0, {92, 93, 94, 95}, 9},
         {0.5, -0.5, 0.200000003, 1, 20, 0, {201, 202, 203, 204}, 0},
         {0.699999988, 0.400000006, 0, 1, 20, 20, {99, 98, 97, 96}, 0},
         {-1.14999986, 1.69999993, -0.99999994, 1, 10.000001, 10.000001, {49, 50, 50, 50}, 9},
     }},
    {"all five",
     {{-6, -3, 0.5f, 1, 0, 0, {255, 0, 0, 255}},
      {6, -3, 0.5f, 1, 64, 0, {0, 255, 0, 255}},
      {0, 8, -3, 1, 32, 64, {0, 0, 255, 0}}},
     2,
     {
         {2, -2, 0.181818157, 1, 42.6666641, 5.81818199, {73, 158, 23, 232}, 6},
         {2, 1.71428537, -1, 1, 42.6666641, 27.4285698, {30, 115, 109, 146}, 10},
         {-2, 1.71428597, -1, 1, 21.3333321, 27.4285717, {115, 30, 109, 146}, 9},
         {-2, -2, 0.181818247, 1, 21.333334, 5.81818008, {158, 73, 23, 232}, 5},
     }},
    {"three corners cut",
     {{-3, -3, 0.1f, 1, 0, 0, {255, 255, 0, 255}},
      {3, -3, 0.3f, 1, 60, 0, {0, 255, 255, 128}},
      {0, 3.5f, 0.5f, 1, 30, 70, {255, 0, 255, 0}}},
     4,
     {
         {2, -2, 0.312820524, 1, 50, 10.7692308, {62, 216, 232, 119}, 6},
         {2, -0.833333254, 0.366666675, 1, 50, 23.333334, {85, 170, 255, 85}, 2},
         {0.692307591, 2, 0.453846157, 1, 36.9230766, 53.8461533, {196, 59, 255, 29}, 8},
         {-0.692307651, 2, 0.407692313, 1, 23.0769234, 53.8461533, {255, 59, 196, 59}, 8},
         {-2, -0.833333492, 0.233333319, 1, 10, 23.3333321, {255, 170, 85, 170}, 1},
         {-2, -2, 0.179487184, 1, 10, 10.7692308, {232, 216, 62, 204}, 5},
     }},
    {"behind the eye",
     {{0.3f, 0.2f, -3.04f, -1, 0, 0, {40, 80, 120, 160}},
      {0.5f, -0.5f, 0, 1, 8, 0, {41, 81, 121, 161}},
      {-0.4f, 0.6f, 0.3f, 2, 0, 8, {240, 200, 160, 120}}},
     2,
     {
         {0.460317463, -0.361111104, -0.603174627, 0.603174567, 6.41269827, 0, {40, 80, 120, 160}, 0},
         {0.5, -0.5, 0, 1, 8, 0, {41, 81, 121, 161}, 0},
         {-0.400000006, 0.600000024, 0.300000012, 2, 0, 8, {240, 200, 160, 120}, 0},
         {-0.146056771, 0.454889596, -0.911671817, 0.911671996, 0, 5.09779167, {168, 156, 146, 134}, 0},
     }},
    {"touching the plane",
     {{-2, 0, 0, 1, 1, 2, {9, 9, 9, 9}},
      {-3, 0.5f, 0, 1, 3, 4, {19, 19, 19, 19}},
      {-3, -0.5f, 0, 1, 5, 6, {29, 29, 29, 29}}},
     0,
     {
         {-2, 0, 0, 1, 1, 2, {9, 9, 9, 9}, 1},
         {-2, 0, 0, 1, 1, 2, {9, 9, 9, 9}, 1},
         {-2, 0, 0, 1, 1, 2, {9, 9, 9, 9}, 1},
     }},
};

class ClippedTriangles : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        mGfx->SpReset();
        Zdp().combine_mode = kShadeCombine;
    }

    void Load(const ClipCase& c) {
        for (int i = 0; i < 3; i++) {
            Rastra::LoadedVertex& v = Zsp().loaded_vertices[i];
            v = {};
            v.x = c.in[i].x;
            v.y = c.in[i].y;
            v.z = c.in[i].z;
            v.w = c.in[i].w;
            v.u = c.in[i].u;
            v.v = c.in[i].v;
            v.color = c.in[i].color;
            v.ortho = false;
            v.x_edge = NAN;
            Rastra::SetPositionCodes(Zsp(), i);
        }
        // Marks the clip slots, so that a polygon shorter than expected shows.
        for (size_t i = Rastra::kClipVertexBase; i < Rastra::kLoadedVertexCount; i++) {
            Zsp().loaded_vertices[i] = {};
            Zsp().loaded_vertices[i].x = kUnused;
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

    // What the triangles of `list` draw with the case loaded, and what `alone` draws on a fresh interpreter with it
    // loaded again, with the number of triangles that was; the interpreter is fresh again afterwards.
    struct ListAndAlone {
        std::vector<float> fromList;
        std::vector<float> alone;
        size_t drawnAlone;
    };
    template <typename Alone> ListAndAlone DrawFromListAndAlone(const ClipCase& c, DisplayList& list, Alone&& alone) {
        ListAndAlone out;
        Load(c);
        mApi.Clear();
        Run(list);
        mGfx->Flush();
        out.fromList = Floats();
        TearDown();
        SetUp();
        Load(c);
        mApi.Clear();
        mApi.mTrianglesDrawn = 0;
        alone();
        mGfx->Flush();
        out.alone = Floats();
        out.drawnAlone = mApi.mTrianglesDrawn;
        TearDown();
        SetUp();
        return out;
    }

    static constexpr float kUnused = -12345.0f;
};

TEST_F(ClippedTriangles, EachPlaneAndSeveralGiveTheSamePolygonsAndFans) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        Load(c);
        mApi.mTrianglesDrawn = 0;
        mGfx->GfxSpTri1(0, 1, 2, false);
        mGfx->Flush();
        EXPECT_EQ(mApi.mTrianglesDrawn, c.trianglesDrawn);
        const Rastra::LoadedVertex* lv = &Zsp().loaded_vertices[Rastra::kClipVertexBase];
        for (size_t i = 0; i < c.polygon.size(); i++) {
            SCOPED_TRACE(i);
            const ClipOutput& want = c.polygon[i];
            EXPECT_FLOAT_EQ(lv[i].x, want.x);
            EXPECT_FLOAT_EQ(lv[i].y, want.y);
            EXPECT_FLOAT_EQ(lv[i].z, want.z);
            EXPECT_FLOAT_EQ(lv[i].w, want.w);
            EXPECT_FLOAT_EQ(lv[i].u, want.u);
            EXPECT_FLOAT_EQ(lv[i].v, want.v);
            EXPECT_EQ(lv[i].color.r, want.color.r);
            EXPECT_EQ(lv[i].color.g, want.color.g);
            EXPECT_EQ(lv[i].color.b, want.color.b);
            EXPECT_EQ(lv[i].color.a, want.color.a);
            EXPECT_EQ(lv[i].clip_rej, want.clipRej);
        }
        if (c.polygon.size() < Rastra::kLoadedVertexCount - Rastra::kClipVertexBase) {
            EXPECT_EQ(lv[c.polygon.size()].x, kUnused) << "the polygon has more vertices than expected";
        }
    }
}

// Every vertex of a clipped polygon lies inside the guard band, so that its w is at or above 0: the pieces are culled
// by their places on the screen without a w below 0 turning the sign. Corners behind the eye included.
TEST_F(ClippedTriangles, EveryPolygonVertexHasNoWBelowZero) {
    size_t vertices = 0;
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        Load(c);
        mGfx->GfxSpTri1(0, 1, 2, false);
        mGfx->Flush();
        const Rastra::LoadedVertex* lv = &Zsp().loaded_vertices[Rastra::kClipVertexBase];
        for (size_t i = 0; i < c.polygon.size(); i++) {
            EXPECT_GE(lv[i].w, 0.0f) << i;
            vertices++;
        }
    }
    EXPECT_GT(vertices, 40u);
}

// The pieces of a clipped triangle drawn from a list, where the second and later pieces reuse what the first one
// brought up to date, come out as the pieces of triangles drawn alone, each through the whole path: for every case,
// facing either way, with culling off, of the back and of the front.
TEST_F(ClippedTriangles, PiecesDrawnFromAListDrawAsAlone) {
    const uint32_t cullModes[] = {0, 0x200, 0x400};
    const uint8_t order[][3] = {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    size_t piecesSeen = 0;
    for (const ClipCase& c : kClipCases) {
        for (const uint32_t cull : cullModes) {
            SCOPED_TRACE(testing::Message() << c.name << ", cull " << cull);
            DisplayList list;
            list.Add(uint64_t{0xD9} << 24 | (0xFFFFFF & ~0x600u), cull);
            for (const auto& t : order) {
                list.Add(uint64_t{0x05} << 24 | uint64_t{t[0] * 2u} << 16 | uint64_t{t[1] * 2u} << 8 | t[2] * 2u);
            }
            list.End();
            const ListAndAlone drawn = DrawFromListAndAlone(c, list, [this, cull, &order] {
                mGfx->GfxSpGeometryMode(0x600, cull);
                for (const auto& t : order) {
                    mGfx->GfxSpTri1(t[0], t[1], t[2], false);
                }
            });
            EXPECT_EQ(drawn.fromList, drawn.alone);
            piecesSeen += drawn.drawnAlone;
        }
    }
    EXPECT_GT(piecesSeen, 40u);
}

// A list that changes the culled face between cut triangles culls each one's pieces by the mode it finds, the later
// pieces too, which take what the first piece brought up to date: as the same triangles drawn alone. Each mode draws
// the triangle facing both ways, so that a piece culled by an earlier mode than its own shows. With the third corner
// on the plane, the second piece has no area and is culled whichever face is, while the first is drawn where its face
// is not culled; with it inside, both pieces have area and are culled only where their face is.
TEST_F(ClippedTriangles, PiecesAfterACullChangeInAListDrawAsAlone) {
    const ClipCase quads[] = {{"a corner on the plane",
                               {{-3, 0, 0, 1, 0, 0, {0, 255, 10, 1}},
                                {0.5f, -0.5f, 0, 1, 64, 0, {1, 0, 11, 200}},
                                {-2, 0.8f, 0, 1, 0, 64, {90, 33, 7, 255}}},
                               0,
                               {}},
                              {"two pieces with area",
                               {{-3, 0, 0, 1, 0, 0, {0, 255, 10, 1}},
                                {0.5f, -0.5f, 0, 1, 64, 0, {1, 0, 11, 200}},
                                {-1.5f, 0.8f, 0, 1, 0, 64, {90, 33, 7, 255}}},
                               0,
                               {}}};
    const uint32_t modes[] = {0x400, 0x200, 0, 0x200, 0x400};
    const uint8_t facings[2][3] = {{0, 1, 2}, {0, 2, 1}};
    for (const ClipCase& quad : quads) {
        SCOPED_TRACE(quad.name);
        DisplayList list;
        for (const uint32_t cull : modes) {
            list.Add(uint64_t{0xD9} << 24 | (0xFFFFFF & ~0x600u), cull);
            for (const auto& t : facings) {
                list.Add(uint64_t{0x05} << 24 | uint64_t{t[0] * 2u} << 16 | uint64_t{t[1] * 2u} << 8 | t[2] * 2u);
            }
        }
        list.End();
        const ListAndAlone drawn = DrawFromListAndAlone(quad, list, [this, &modes, &facings] {
            for (const uint32_t cull : modes) {
                mGfx->GfxSpGeometryMode(0x600, cull);
                for (const auto& t : facings) {
                    mGfx->GfxSpTri1(t[0], t[1], t[2], false);
                }
            }
        });
        EXPECT_EQ(drawn.fromList, drawn.alone);
        EXPECT_GT(drawn.drawnAlone, 0u);
    }
}

// A triangle that leaves the guard band is culled whole, before it is cut, only where its winding is clear enough that
// every piece takes it. Triangles whose corners lie on one line on the screen (their pieces' windings are rounding),
// with a corner at w = 0, or with sizes too far apart for floats to tell the winding, are cut first: with culling of
// either face, each draws as its pieces do when nothing has shown 3D yet, where the triangle is always cut first.
TEST_F(ClippedTriangles, CullingBeforeCuttingDrawsAsThePiecesDo) {
    struct Corners {
        const char* name;
        ClipInput in[3];
    };
    const Corners cases[] = {
        {"on one line",
         {{0.1f, 0.3f, 0, 0.7f, 0, 0, {1, 2, 3, 4}},
          {3.3f, -0.9f, 0, 1.3f, 9, 0, {5, 6, 7, 8}},
          {3.4f, -0.6f, 0, 2.0f, 0, 9, {9, 10, 11, 12}}}},
        {"on one line, the other way",
         {{3.4f, -0.6f, 0, 2.0f, 0, 9, {9, 10, 11, 12}},
          {3.3f, -0.9f, 0, 1.3f, 9, 0, {5, 6, 7, 8}},
          {0.1f, 0.3f, 0, 0.7f, 0, 0, {1, 2, 3, 4}}}},
        {"on one line, long",
         {{-0.37f, 0.11f, 0, 1.1f, 0, 0, {1, 2, 3, 4}},
          {7.13f, 0.59f, 0, 1.7f, 9, 0, {5, 6, 7, 8}},
          {6.76f, 0.7f, 0, 2.8f, 0, 9, {9, 10, 11, 12}}}},
        {"on one line, across the top",
         {{0.21f, -0.43f, 0, 0.9f, 0, 0, {1, 2, 3, 4}},
          {0.17f, 5.9f, 0, 1.1f, 9, 0, {5, 6, 7, 8}},
          {0.38f, 5.47f, 0, 2.0f, 0, 9, {9, 10, 11, 12}}}},
        // About 1e-15 across: the determinant's terms are a few of the smallest floats, and round to the other sign.
        {"too small for floats",
         {{0x1.56fe8p-49f, 0x1.064a26p-50f, 0, 0x1.9385c4p-51f, 0, 0, {1, 2, 3, 4}},
          {-0x1.9385c4p-51f, 0x1.42d16ap-52f, 0, 0x1.064a26p-51f, 9, 0, {5, 6, 7, 8}},
          {0x1.56fe8p-50f, 0x1.9385c4p-51f, 0, 0x1.bbdfeep-52f, 0, 9, {9, 10, 11, 12}}}},
        {"a corner at w = 0",
         {{0.5f, 0.5f, 0, 0, 0, 0, {1, 2, 3, 4}},
          {3.0f, 0.2f, 0, 1, 9, 0, {5, 6, 7, 8}},
          {0.2f, 0.9f, 0, 1, 0, 9, {9, 10, 11, 12}}}},
    };
    for (const uint32_t cull : {0x200u, 0x400u}) {
        for (const Corners& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", cull " << cull);
            const ClipCase load{c.name, {c.in[0], c.in[1], c.in[2]}, 0, {}};
            std::vector<float> drawn[2];
            for (const bool seen3D : {false, true}) {
                Load(load);
                mGfx->GfxSpGeometryMode(0x600, cull);
                Rastra::gRunFlags.seen3DThisRun = seen3D;
                mApi.Clear();
                mGfx->GfxSpTri1(0, 1, 2, false);
                mGfx->Flush();
                drawn[seen3D ? 1 : 0] = Floats();
            }
            EXPECT_EQ(drawn[1], drawn[0]);
        }
    }
}

// Culling and the clip decision read the codes a vertex load leaves in its slots: loading other vertices into the same
// slots must cut, cull and draw the triangle where it now lies, whether the load takes its vertices alone or four at a
// time.
TEST_F(ClippedTriangles, ReloadedSlotsAreCutAndCulledWhereTheyNowLie) {
    // The eye looks down -z: w = -z, and the near plane is at z = -1; the model is scaled by 0.1.
    const float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}};
    const float tenth[4][4] = {{0.1f, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}};
    const Rastra::MtxS p = ToMtx(projection);
    const Rastra::MtxS model = ToMtx(tenth);
    struct Step {
        const char* what;
        int16_t corners[3][3];
        size_t drawn;
    };
    const Step steps[] = {
        {"facing the viewer", {{0, 0, -30}, {20, 0, -30}, {0, 20, -30}}, 1},
        {"one corner nearer than the near plane: a quadrilateral", {{0, 0, -5}, {20, 0, -30}, {0, 20, -30}}, 2},
        {"facing away", {{0, 0, -30}, {0, 20, -30}, {20, 0, -30}}, 0},
        {"past the guard band on the left: a quadrilateral", {{-300, 0, -30}, {20, 0, -30}, {0, 20, -30}}, 2},
        {"facing the viewer again", {{0, 0, -30}, {20, 0, -30}, {0, 20, -30}}, 1},
        {"all of it behind the eye", {{0, 0, 30}, {20, 0, 30}, {0, 20, 30}}, 0},
    };
    for (const size_t loaded : {size_t{3}, size_t{4}}) {
        mGfx->GfxSpMatrix(0x4 | 0x2, p.m);
        mGfx->GfxSpMatrix(0x2, model.m);
        mGfx->GfxSpGeometryMode(0x600, 0x400);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.what << ", " << loaded << " loaded");
            std::vector<Rastra::RastraVtx> vtx;
            for (const auto& c : step.corners) {
                vtx.push_back(Vtx(c[0], c[1], c[2]));
            }
            vtx.resize(loaded, Vtx(0, 0, -30));
            mGfx->GfxSpVertex(vtx.size(), 0, vtx.data());
            mApi.mTrianglesDrawn = 0;
            mGfx->GfxSpTri1(0, 1, 2, false);
            mGfx->Flush();
            EXPECT_EQ(mApi.mTrianglesDrawn, step.drawn);
        }
    }
}

} // namespace
