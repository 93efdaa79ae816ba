#include "fakes/FlatQuadModel.h"
#include "fakes/GlHarness.h"
#include "fakes/SceneGraphFixture.h"
#include "lumo/utils/ByteOrder.h"

#include "game/gfx/gfx_rect.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/scene/geo_layout.h"
#include "game/ui/vorp_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace IconPicture {

constexpr uint32_t kScreenW = 320;
constexpr uint32_t kScreenH = 240;
// The game's icons are square; the icon camera keeps its layout's 8:7 aspect, so the picture is narrowed.
constexpr s32 kIconW = 40;
constexpr s32 kIconH = 40;

constexpr s32 kPreviewW = 64;
constexpr s32 kPreviewH = 48;

// Fills (RGBA5551, coverage bit clear), exact in five bits a channel; the model is the flat quad.
constexpr u16 kBlueFill = 2 << 11 | 4 << 6 | 20 << 1;  // (16, 32, 160)
constexpr u16 kGreenFill = 6 << 11 | 24 << 6 | 6 << 1; // (48, 192, 48)
using FlatQuad::kBottom;
using FlatQuad::kLeft;
using FlatQuad::kModelPixel;
using FlatQuad::kRight;
using FlatQuad::kTop;

// A point on the picture, in pixels from its top left corner.
struct Point {
    double x, y;
};

// Where a scene's camera puts a point of the model on a w x h picture, from the camera node's own eye, target, field
// of view and aspect (a look-at view and a perspective projection over the whole picture).
class Projection {
public:
    Projection(const CameraNode& camera, s32 width, s32 height) : mWidth(width), mHeight(height) {
        const Vec3f& e = camera.view.eyePosition;
        const Vec3f& t = camera.view.targetPosition;
        const Vec3f& up = camera.view.upDirection;
        mEye = {e.x, e.y, e.z};
        mForward = Normal({t.x - e.x, t.y - e.y, t.z - e.z});
        mSide = Normal(Cross(mForward, {up.x, up.y, up.z}));
        mUp = Cross(mSide, mForward);
        mFocal = 1.0 / std::tan(camera.perspective.verticalFieldOfView * std::numbers::pi / 360.0);
        mAspect = camera.perspective.aspect;
    }

    Point operator()(double x, double y, double z) const {
        const V3 d = {x - mEye[0], y - mEye[1], z - mEye[2]};
        const double depth = Dot(d, mForward);
        const double ndcX = Dot(d, mSide) * mFocal / mAspect / depth;
        const double ndcY = Dot(d, mUp) * mFocal / depth;
        return {mWidth / 2.0 * (1.0 + ndcX), mHeight / 2.0 * (1.0 - ndcY)};
    }

private:
    using V3 = std::array<double, 3>;
    static double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static V3 Cross(const V3& a, const V3& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static V3 Normal(const V3& a) {
        const double n = std::sqrt(Dot(a, a));
        return {a[0] / n, a[1] / n, a[2] / n};
    }

    s32 mWidth;
    s32 mHeight;
    V3 mEye{}, mForward{}, mSide{}, mUp{};
    double mFocal = 1.0;
    double mAspect = 1.0;
};

// A convex outline on the picture: how far a point lies inside it (negative outside), its area and its length.
class Outline {
public:
    explicit Outline(std::vector<Point> corners) : mCorners(std::move(corners)) {
        if (SignedArea() < 0) {
            std::reverse(mCorners.begin(), mCorners.end());
        }
    }

    double Inside(Point p) const {
        double nearest = 1e9;
        for (size_t i = 0; i < mCorners.size(); i++) {
            const Point a = mCorners[i];
            const Point b = mCorners[(i + 1) % mCorners.size()];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // Corners are kept in the order that puts the inside on the positive side of every edge.
            nearest = std::min(nearest, ((b.x - a.x) * (a.y - p.y) - (b.y - a.y) * (a.x - p.x)) / length);
        }
        return nearest;
    }

    double Area() const { return std::abs(SignedArea()); }

    double Length() const {
        double sum = 0;
        for (size_t i = 0; i < mCorners.size(); i++) {
            const Point a = mCorners[i];
            const Point b = mCorners[(i + 1) % mCorners.size()];
            sum += std::hypot(b.x - a.x, b.y - a.y);
        }
        return sum;
    }

private:
    double SignedArea() const {
        double sum = 0;
        for (size_t i = 0; i < mCorners.size(); i++) {
            const Point a = mCorners[i];
            const Point b = mCorners[(i + 1) % mCorners.size()];
            sum += a.x * b.y - b.x * a.y;
        }
        return -sum / 2;
    }

    std::vector<Point> mCorners;
};

class VorpIconDisplay : public SceneTesting::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Species 1 at its model's own size and species 2 at half of it, both at pose frame 0 and no offset.
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        for (const auto& [species, percent] : {std::pair<int, s16>{1, 100}, {2, 50}}) {
            std::memcpy(&D_80064C5C[species - 1][2], &percent, sizeof percent);
        }

        mSession = std::make_unique<GlSession>(kScreenW, kScreenH);
        REQUIRE_GL(*mSession);
        mScreen = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kScreenW, kScreenH, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(mScreen, nullptr);

        mQuad = std::make_unique<FlatQuad::LoadedQuad>(mNodes, 0);
        ASSERT_NE(mQuad->Root(), nullptr);
        mContext.flags = MODEL_CONTEXT_MODELS;
        mContext.loadedModel = mQuad->Model();
    }

    void TearDown() override {
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        mSession.reset();
        SceneTest::TearDown();
    }

    // One frame as a stage opens and closes it, on the screen image, with `draw` in between; the slot images it
    // drew into are read back into their memory by the end of the frame.
    void DrawFrame(const std::function<void()>& draw) {
        Gfx* const start = gGfxBuffer.displayListHead;
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, mScreen);
        Gfx_SetDefaultGeometryState();
        draw();
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, mScreen);
        Gfx_Append(&gGfxBuffer.displayListHead, 0xDF000000, 0);
        ASSERT_GE(Gfx_GetDisplayListRemaining(), 0);
        GlTest::DrawFrame(*mSession, reinterpret_cast<Rastra::RastraGfx*>(start), kScreenW, kScreenH);
    }

    static const CameraNode& CameraOf(GraphNode* root) { return *reinterpret_cast<CameraNode*>(root->children); }

    // The quad's outline as the scene's camera sees it on a w x h picture, the model scaled by `scale`.
    static Outline QuadOutline(GraphNode* root, s32 width, s32 height, double scale = 1.0) {
        const Projection project(CameraOf(root), width, height);
        return Outline({project(scale * kLeft, scale * kBottom, 0), project(scale * kRight, scale * kBottom, 0),
                        project(scale * kRight, scale * kTop, 0), project(scale * kLeft, scale * kTop, 0)});
    }

    // Expects a w x h picture of big-endian pixels to hold the model's colour (coverage bit set) well inside the
    // outline, `fill` well outside it, one or the other on the edge, and about as many model pixels as the outline
    // covers.
    static void ExpectQuadOverFill(const u8* bytes, s32 width, s32 height, const Outline& quad, u16 fill) {
        ASSERT_NE(bytes, nullptr);
        int model = 0;
        int inner = 0;
        for (s32 y = 0; y < height; y++) {
            for (s32 x = 0; x < width; x++) {
                const auto at = static_cast<size_t>(y * width + x);
                const u16 p = Lumo::LoadBe16(bytes + 2 * at);
                const double inside = quad.Inside({x + 0.5, y + 0.5});
                // No pixel is blended between the two: the edge is as sharp as the rasteriser's coverage rule.
                ASSERT_TRUE(p == fill || p == kModelPixel) << std::hex << p << std::dec << " at " << x << ", " << y;
                model += p == kModelPixel ? 1 : 0;
                if (inside > 1.0) {
                    inner++;
                    EXPECT_EQ(p, kModelPixel) << "inside the quad at " << x << ", " << y;
                } else if (inside < -1.0) {
                    EXPECT_EQ(p, fill) << "outside the quad at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(inner, 40) << "the quad covers a good part of the picture";
        EXPECT_NEAR(model, quad.Area(), quad.Length() / 2) << "model pixels against the outline's area";
    }

    Fakes::TemporaryFolder mTemp{"quenlow-icon-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    GfxImage* mScreen = nullptr;
    FlatQuad::RenderTables mTables;
    std::unique_ptr<FlatQuad::LoadedQuad> mQuad;
    ModelLoadContext mContext{};
};

TEST_F(VorpIconDisplay, SlotImageHoldsTheFillAndTheModelWhereItsGeometryFalls) {
    VorpIconRenderer* r = VorpIcon_CreateRenderList(&mContext, 1, kIconW, kIconH);
    ASSERT_NE(r, nullptr);
    VorpIcon_SetSpeciesSlot(r, 0, 1, kBlueFill | 1);
    DrawFrame([&] { VorpIcon_RenderSlot(r, 0); });

    ExpectQuadOverFill(VorpIcon_GetImage(r, 0), kIconW, kIconH, QuadOutline(r->rootNode, kIconW, kIconH), kBlueFill);
}

// Slots are filled again as lists move: the renderer must take the new fill and picture, not keep the old one.
TEST_F(VorpIconDisplay, SlotRenderedAgainInALaterFrameShowsOnlyTheNewPicture) {
    VorpIconRenderer* r = VorpIcon_CreateRenderList(&mContext, 1, kIconW, kIconH);
    ASSERT_NE(r, nullptr);
    VorpIcon_SetSpeciesSlot(r, 0, 1, kBlueFill);
    DrawFrame([&] { VorpIcon_RenderSlot(r, 0); });
    Gfx_DiscardDisplayList();
    VorpIcon_SetSpeciesSlot(r, 0, 2, kGreenFill);
    DrawFrame([&] { VorpIcon_RenderSlot(r, 0); });

    ExpectQuadOverFill(VorpIcon_GetImage(r, 0), kIconW, kIconH, QuadOutline(r->rootNode, kIconW, kIconH, 0.5),
                       kGreenFill);
}

// The context takes no model loads, so choosing the creature keeps the model it holds, as after a failed load.
TEST_F(VorpIconDisplay, PreviewImageHoldsTheFillAndTheModelWhereItsGeometryFalls) {
    mContext.flags = 0;
    VorpModelPreview* p =
        VorpIcon_CreateModelPreview(&mContext, kPreviewW, kPreviewH, 0, 0, kPreviewW, kPreviewH, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->displayObject, nullptr);
    VorpIcon_SetPreviewSpecies(p, 1, kGreenFill);
    ASSERT_EQ(p->displayObject->node.children, mQuad->Root());
    // The outline is the unturned model's: the starting rotation of the game's data is zero here, and the preview
    // is held still.
    ASSERT_EQ(p->displayObject->rotation.x, 0);
    ASSERT_EQ(p->displayObject->rotation.y, 0);
    ASSERT_EQ(p->displayObject->rotation.z, 0);
    p->flags &= static_cast<u16>(~(VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN));
    const u8* pixels = nullptr;
    DrawFrame([&] { pixels = VorpIcon_RenderPreview(p); });

    ExpectQuadOverFill(pixels, kPreviewW, kPreviewH, QuadOutline(p->rootNode, kPreviewW, kPreviewH), kGreenFill);
}

} // namespace IconPicture
