#include "fakes/GlHarness.h"
#include "fakes/SceneGraphFixture.h"

#include "game/gfx/gfx_rect.h"
#include "game/modes/stage_loader.h"
#include "port/gfx/memmap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

using namespace GlTest;
using namespace SceneTesting;

namespace {

constexpr uint32_t kW = 320;
constexpr uint32_t kH = 240;

// The scene: a camera 400 units in front of the origin looking down -z with a 45-degree field of view, a red cube
// (half size 40) left of the centre whose front face is 360 units away, and a green one right of it 760 units away.
constexpr int kFov = 45;
constexpr int kEyeDistance = 400;
constexpr int kHalf = 40;
constexpr int kNearX = -60;
constexpr int kFarX = 80;
constexpr int kFarZ = -400;

// The light shines straight at the front faces: they take the ambient (64) and the light (150) whole.
constexpr u8 kAmbient = 64;
constexpr u8 kLight = 150;
constexpr int kLit = kAmbient + kLight;

// Fog from depth 800 to 950 of 1000: the near cube's front face (about 728) stays clear, the far one's (about 875)
// takes half of the fog colour, which the layer pass sets to white.
constexpr s16 kFogNear = 800;
constexpr s16 kFogFar = 950;

// Background fill (a 16-bit colour, so multiples of 8).
constexpr u8 kBackR = 32;
constexpr u8 kBackG = 32;
constexpr u8 kBackB = 96;

// Two-cycle combine: primitive colour times shade, then the first cycle's result.
constexpr u8 kPrimTimesShade[16] = {3, 15, 4, 7, 7, 7, 7, 3, 15, 15, 31, 0, 7, 7, 7, 0};
// Second-cycle render mode of an opaque depth-tested surface.
constexpr u32 kOpaqueDepthSurface = 0x00112230;

u64 Hi16Lo16(int hi, int lo) {
    return (static_cast<u64>(static_cast<u16>(hi)) << 16) | static_cast<u16>(lo);
}

u64 Rgb(u8 r, u8 g, u8 b) {
    return static_cast<u64>(r) << 16 | static_cast<u64>(g) << 8 | b;
}

u64 Rgba(u8 r, u8 g, u8 b, u8 a) {
    return static_cast<u64>(r) << 24 | static_cast<u64>(g) << 16 | static_cast<u64>(b) << 8 | a;
}

u64 Addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// A cube of half size kHalf around the origin: four vertices with the face's normal per face, counter-clockwise
// seen from outside.
struct Cube {
    Vtx vertices[24] = {};
    Gfx list[14] = {};

    Cube() {
        // Each face: its normal axis and sign, and the two axes along it in counter-clockwise order.
        struct Face {
            int axis, sign, u, v;
        };
        const Face faces[6] = {{2, 1, 0, 1}, {2, -1, 1, 0}, {0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}};
        const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int f = 0; f < 6; f++) {
            for (int c = 0; c < 4; c++) {
                Vtx_tn& v = vertices[4 * f + c].n;
                v.ob[faces[f].axis] = static_cast<s16>(faces[f].sign * kHalf);
                v.ob[faces[f].u] = static_cast<s16>(corners[c][0] * kHalf);
                v.ob[faces[f].v] = static_cast<s16>(corners[c][1] * kHalf);
                v.n[faces[f].axis] = static_cast<s8>(faces[f].sign * 127);
                v.a = 255;
            }
        }
        int n = 0;
        list[n++] = {0x01000000u | 24u << 12 | 24u << 1, reinterpret_cast<uintptr_t>(vertices)};
        for (uintptr_t f = 0; f < 6; f++) {
            const uintptr_t a = 8 * f;
            list[n++] = {0x06000000u | a << 16 | (a + 2) << 8 | (a + 4), a << 16 | (a + 4) << 8 | (a + 6)};
        }
        list[n] = {0xDF000000u, 0};
    }
};

// The scene's layout in host words: a scene root with a camera over a background, a depth clear and a model root
// with fog, a light, the ambient light and a depth-tested perspective list holding a material and a cube each.
std::vector<u64> SceneLayout(const Cube& cube) {
    const u64 open = 0x05000000;
    const u64 close = 0x06000000;
    std::vector<u64> w = {0x0C000000, open};
    // Camera: viewport, field of view, target at the origin, pitch 0, yaw 0 and the eye's distance.
    w.insert(w.end(), {0x0B000000u | kFov, Hi16Lo16(0, 0), Hi16Lo16(kW, kH), Hi16Lo16(0, 0), Hi16Lo16(0, 0),
                       Hi16Lo16(0, kEyeDistance)});
    w.insert(w.end(), {open, 0x10000000u | Rgb(kBackR, kBackG, kBackB), 0x11000000, 0x0D000000, open});
    w.insert(w.end(), {0x13000000u | Rgb(255, 255, 255), Hi16Lo16(kFogNear, kFogFar)});
    w.insert(w.end(), {0x14000000, Hi16Lo16(0, 0), Rgba(kLight, kLight, kLight, 0)});
    w.insert(w.end(), {0x16000000u | Rgb(kAmbient, kAmbient, kAmbient), 0x0F000001, open});
    const struct {
        int x, z;
        u64 colour;
    } cubes[2] = {{kNearX, 0, Rgba(255, 0, 0, 255)}, {kFarX, kFarZ, Rgba(0, 255, 0, 255)}};
    for (const auto& c : cubes) {
        // Material with combine mode 0, no event, no list, texture and palette -1; then a list with a matrix on
        // layer 1, turned by nothing and moved to the cube's place.
        w.insert(w.end(), {0x2300FFFF, 0, 0xFFFFFFFF, c.colour, open});
        w.insert(w.end(), {0x20010000, Hi16Lo16(0, 0), Hi16Lo16(0, c.x), Hi16Lo16(0, c.z), Addr(cube.list), close});
    }
    w.insert(w.end(), {close, close, close, close, 0x01000000});
    return w;
}

// The pixel column where a point x units right of the view's axis and d units in front of the eye lands.
float Column(float x, float d) {
    const float focal = 1.0f / std::tan(kFov * std::numbers::pi_v<float> / 360.0f);
    return kW / 2.0f + kW / 2.0f * x * focal / (d * kW / kH);
}

class SceneGraphDisplay : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (auto& row : D_800604A4) {
            for (u32& mode : row) {
                mode = kOpaqueDepthSurface;
            }
        }
        for (auto& record : D_80060534) {
            std::copy(std::begin(kPrimTimesShade), std::end(kPrimTimesShade), record);
        }
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
        mColour = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kW, kH, MAIN_POOL_SIDE_LEFT);
        mDepth = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kW, kH, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(mColour, nullptr);
        ASSERT_NE(mDepth, nullptr);
        GfxImage_AttachDepthBuffer(mColour, mDepth);
    }

    void TearDown() override {
        mSession.reset();
        SceneTest::TearDown();
    }

    // The frame's list as a stage opens it (render target, default geometry state), the scene graph's commands and
    // the end; drawn and read back.
    GlTest::Picture Draw(GraphNode* root) {
        Gfx* const start = gGfxBuffer.displayListHead;
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, mColour);
        Gfx_SetDefaultGeometryState();
        Geo_RenderRootNode(root);
        Gfx_Append(&gGfxBuffer.displayListHead, 0xDF000000, 0);
        EXPECT_GE(Gfx_GetDisplayListRemaining(), 0);
        return GlTest::DrawFrame(*mSession, reinterpret_cast<Rastra::RastraGfx*>(start), kW, kH);
    }

    GraphNode* Build() {
        mLayout = SceneLayout(mCube);
        GraphNode* root = GeoLayout_Process(mNodes, reinterpret_cast<uintptr_t>(mLayout.data()));
        EXPECT_NE(root, nullptr);
        return root;
    }

    // The first node of a kind, depth first.
    static GraphNode* Find(GraphNode* node, u8 type) {
        if (node == nullptr || node->type == type) {
            return node;
        }
        for (GraphNode* child : Children(node)) {
            if (GraphNode* found = Find(child, type)) {
                return found;
            }
        }
        return nullptr;
    }

    static CameraNode* CameraOf(GraphNode* root) { return reinterpret_cast<CameraNode*>(Find(root, GEO_NODE_CAMERA)); }

    Fakes::TemporaryFolder mTemp{"quenlow-scene-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    GfxImage* mColour = nullptr;
    GfxImage* mDepth = nullptr;
    Cube mCube;
    std::vector<u64> mLayout;
};

TEST_F(SceneGraphDisplay, LayoutSceneDrawsLitCubesThroughFogOverTheBackground) {
    GraphNode* root = Build();
    ASSERT_NE(root, nullptr);
    const GlTest::Picture picture = Draw(root);

    const float nearFace = kEyeDistance - kHalf;
    const float farFace = kEyeDistance - kFarZ - kHalf;
    const auto nearColumn = static_cast<uint32_t>(Column(kNearX, nearFace));
    const auto farColumn = static_cast<uint32_t>(Column(kFarX, farFace));
    ASSERT_LT(nearColumn + 20, farColumn);
    EXPECT_TRUE(Near(picture.At(nearColumn, kH / 2), kLit, 0, 0)) << "near cube, lit and clear of the fog";
    // Half fog: about 128 of 255 parts white over the lit green.
    EXPECT_TRUE(Near(picture.At(farColumn, kH / 2), 128, (kLit + 255) / 2, 128, 16)) << "far cube, half fogged";
    for (const auto& [x, y] : {std::pair{4u, 4u},
                               {kW - 5, kH - 5},
                               {(nearColumn + farColumn) / 2, kH / 2},
                               {nearColumn, kH / 2 - 60},
                               {farColumn, kH / 2 + 40}}) {
        EXPECT_TRUE(Near(picture.At(x, y), kBackR, kBackG, kBackB)) << "background at " << x << ", " << y;
    }
    EXPECT_TRUE(Fakes::MatchesGolden("SceneGraphCubes", picture.Rgba(), PictureTolerance(kW, kH)));
}

// Fog would also set the overlay's shade alpha (fog stays on in the geometry mode), so these scenes go without.
TEST_F(SceneGraphDisplay, FadeToAColourBlendsOverTheSceneThenCoversItAlone) {
    GraphNode* root = Build();
    ASSERT_NE(root, nullptr);
    Find(root, GEO_NODE_FOG)->flags &= ~GEO_FLAG_ENABLED;
    // Four steps draw alpha 63, 127 and 191; after the third the overlay stays solid and the scene is not drawn.
    GeoCamera_SetBackground(CameraOf(root), 3, 4, 200, 120, 40);
    std::vector<GlTest::Picture> frames;
    for (int frame = 0; frame < 4; frame++) {
        frames.push_back(Draw(root));
        Gfx_DiscardDisplayList();
    }
    EXPECT_EQ(CameraOf(root)->overlay.mode, 1);

    const auto nearColumn = static_cast<uint32_t>(Column(kNearX, kEyeDistance - kHalf));
    const auto over = [](int scene, int colour) { return (scene * 128 + colour * 127) / 255; };
    EXPECT_TRUE(Near(frames[1].At(nearColumn, kH / 2), over(kLit, 200), over(0, 120), over(0, 40))) << "near cube";
    EXPECT_TRUE(Near(frames[1].At(4, 4), over(kBackR, 200), over(kBackG, 120), over(kBackB, 40))) << "background";
    for (const auto& [x, y] : {std::pair{2u, 2u}, {kW - 3, kH - 3}, {nearColumn, kH / 2}}) {
        EXPECT_TRUE(Near(frames[3].At(x, y), 200, 120, 40)) << "solid at " << x << ", " << y;
    }
}

// The wipe's texture comes from the game's data at segment 1; a see-through one (every texel alpha 0) leaves a
// clean hole. Step 1 of 10 from size 0 to 200 is a half size of 20 units (pixels here), turned 45 degrees.
TEST_F(SceneGraphDisplay, WipeCoversAllButATurnedSquareHole) {
    GraphNode* root = Build();
    ASSERT_NE(root, nullptr);
    Find(root, GEO_NODE_FOG)->flags &= ~GEO_FLAG_ENABLED;
    std::vector<u8> segment(0x800 + 64 * 64, 0);
    Memmap_SetSegmentMap(1, reinterpret_cast<uintptr_t>(segment.data()), segment.size());
    CameraNode* camera = CameraOf(root);
    GeoCamera_SetBackground(camera, 5, 10, 200, 120, 40);
    GeoCamera_SetBackgroundTexture(camera, 0, 200);
    ASSERT_EQ(camera->overlay.texture, segment.data() + 0x800);
    camera->overlay.angle = 0x2000;
    const GlTest::Picture picture = Draw(root);

    const uint32_t cx = kW / 2;
    const uint32_t cy = kH / 2;
    // Inside the turned square (|dx| + |dy| under 28), between the cubes: the scene's background.
    for (const auto& [x, y] : {std::pair{cx, cy}, {cx, cy + 24}, {cx, cy - 24}}) {
        EXPECT_TRUE(Near(picture.At(x, y), kBackR, kBackG, kBackB)) << "hole at " << x << ", " << y;
    }
    // Inside the unturned square's corners but outside the turned one, and far out: the wipe's colour.
    for (const auto& [x, y] : {std::pair{cx + 17, cy + 17},
                               {cx - 17, cy - 17},
                               {4u, 4u},
                               {static_cast<uint32_t>(Column(kNearX, kEyeDistance - kHalf)), cy}}) {
        EXPECT_TRUE(Near(picture.At(x, y), 200, 120, 40)) << "cover at " << x << ", " << y;
    }
    EXPECT_EQ(camera->overlay.stepIndex, 2);
}

} // namespace
