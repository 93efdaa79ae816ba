#include "fakes/LogCapture.h"
#include "fakes/SceneGraphFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/catalon/olvar_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CatalonAreaMapSceneTesting {

using SceneTesting::Words;

constexpr uintptr_t kSceneTileSize = 0xF2000000;
constexpr uintptr_t kSceneCall = 0xDE000000;
constexpr uintptr_t kSceneBranch = 0xDE010000;
constexpr uintptr_t kSceneEnd = 0xDF000000;
constexpr uintptr_t kScenePush = 0xDA380000;
constexpr uintptr_t kScenePop = 0xD8380002;
constexpr uintptr_t kScenePrim = 0xFA000000;
constexpr uintptr_t kSceneImage = 0xFD000000;
constexpr uintptr_t kSceneVertices = 0x01000000;

// A tile-size command from (s, t) to (s + 124, t + 124) as the console encodes it.
Words SceneTile(uintptr_t tile, uintptr_t s, uintptr_t t) {
    return {kSceneTileSize | s << 12 | t, tile << 24 | (s + 124) << 12 | (t + 124)};
}

std::vector<Words> SceneWords(const Gfx* from, const Gfx* to) {
    std::vector<Words> out;
    for (const Gfx* g = from; g < to; g++) {
        out.emplace_back(g->w0, g->w1);
    }
    return out;
}

// Stand-in lists of the region overlay: only their addresses are written into the built lists.
struct SceneLists {
    std::array<Gfx, 1> seaMaterial{}, seaMesh{}, riversMaterial{}, riversMesh{};
    std::array<Gfx, 1> pinSetup{}, pinMesh{}, pinSecondSetup{}, pinSecondMesh{}, iconSetup{};
    std::array<Vtx, 16> quads{};
};

uintptr_t SceneAddr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

class CatalonAreaMapScene : public SceneTesting::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        mSavedData = gCatalonAreaMapData;
        mSavedScene = gCatalonAreaMapSceneData;
        mSavedOlvar = gOlvarMapData;
        gCatalonAreaMapData = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            gCatalonAreaMapData.slotToArea[s] = static_cast<s16>(s + 1);
            gCatalonAreaMapData.areaToSlot[s] = static_cast<s16>(s + 1);
        }
        gCatalonAreaMapSceneData = CatalonAreaMapSceneData{};
        gOlvarMapData = {SceneAddr(mLists.seaMaterial.data()), SceneAddr(mLists.seaMesh.data()),
                         SceneAddr(mLists.riversMaterial.data()), SceneAddr(mLists.riversMesh.data())};
        CatalonAreaMapFragment::Reset();
        CatalonAreaMapFragment::ResetScene();
    }
    void TearDown() override {
        Catalon_ExitAreaMapPool();
        CatalonAreaMapFragment::Reset();
        gCatalonAreaMapData = mSavedData;
        gCatalonAreaMapSceneData = mSavedScene;
        gOlvarMapData = mSavedOlvar;
        SceneTest::TearDown();
    }

    void PinLists() {
        CatalonAreaMapSceneData& d = gCatalonAreaMapSceneData;
        d.pinSetup = SceneAddr(mLists.pinSetup.data());
        d.pinMesh = SceneAddr(mLists.pinMesh.data());
        d.pinSecondSetup = SceneAddr(mLists.pinSecondSetup.data());
        d.pinSecondMesh = SceneAddr(mLists.pinSecondMesh.data());
        d.iconSetup = SceneAddr(mLists.iconSetup.data());
        d.iconQuads = SceneAddr(mLists.quads.data());
    }

    // The pins node's list up to and including its end.
    static std::vector<Words> PinsList() {
        std::vector<Words> out;
        for (const Gfx* g = gCatalonAreaMapScene.areaPinsNode.displayList; g != nullptr; g++) {
            out.emplace_back(g->w0, g->w1);
            if (g->w0 == kSceneEnd || out.size() > 1024) {
                break;
            }
        }
        return out;
    }

    CatalonAreaMapState& Map() { return *Catalon_AreaMapState(); }

    SceneLists mLists;
    CatalonAreaMapData mSavedData{};
    CatalonAreaMapSceneData mSavedScene{};
    OlvarMapData mSavedOlvar{};
};

// Frame n of the map: the scroll each layer shows after n renders.
struct OlvarScrollCase {
    s32 frame;
    uintptr_t sea;     // s and t alike
    uintptr_t riversS; // two back a frame, to 255 below 2
    uintptr_t riversT;
};

TEST_F(CatalonAreaMapScene, TheWaterScrollsAndWrapsInTileCommands) {
    const OlvarScrollCase cases[] = {{1, 1, 255, 1}, {2, 2, 253, 2},   {127, 127, 3, 127},
                                     {128, 0, 1, 0}, {129, 1, 255, 1}, {256, 0, 1, 0}};
    OlvarMap::Reset();
    s32 frame = 0;
    for (const OlvarScrollCase& c : cases) {
        std::array<Gfx, 8> sea{};
        std::array<Gfx, 8> rivers{};
        Gfx* seaEnd = nullptr;
        Gfx* riversEnd = nullptr;
        for (; frame < c.frame; frame++) {
            seaEnd = OlvarMap_BuildSeaDisplayList(sea.data());
            riversEnd = OlvarMap_BuildRiversDisplayList(rivers.data());
        }
        const std::vector<Words> seaWant = {{kSceneCall, gOlvarMapData.seaMaterial},
                                            SceneTile(0, c.sea, c.sea),
                                            SceneTile(1, c.sea, 0),
                                            {kSceneBranch, gOlvarMapData.seaMesh}};
        const std::vector<Words> riversWant = {{kSceneCall, gOlvarMapData.riversMaterial},
                                               SceneTile(0, c.riversS, c.riversT),
                                               {kSceneBranch, gOlvarMapData.riversMesh}};
        EXPECT_EQ(SceneWords(sea.data(), seaEnd), seaWant) << "sea, frame " << c.frame;
        EXPECT_EQ(SceneWords(rivers.data(), riversEnd), riversWant) << "rivers, frame " << c.frame;
    }
}

// The callbacks build only when drawn, into the frame's arena; a mesh the overlay lacks ends the node's list.
TEST_F(CatalonAreaMapScene, WaterCallbacksBuildOnlyForTheDrawAndEndWithoutAMesh) {
    OlvarMap::Reset();
    GeoDisplayListNode node{};
    GeoNode_CreateDisplayList(nullptr, &node, 1, nullptr);
    EXPECT_EQ(OlvarMap_SeaGeoCallback(GEO_CALLBACK_INSTALLED, &node.node), 0);
    EXPECT_EQ(node.displayList, nullptr);
    EXPECT_EQ(gOlvarMapScroll.seaS, 0) << "no step outside the draw";
    gOlvarMapData.riversMesh = 0;
    gOlvarMapData.riversMaterial = 0;
    OlvarMap_RiversGeoCallback(GEO_CALLBACK_RENDER, &node.node);
    ASSERT_NE(node.displayList, nullptr);
    EXPECT_EQ(SceneWords(node.displayList, node.displayList + 2),
              (std::vector<Words>{SceneTile(0, 255, 1), {kSceneEnd, 0}}));
    OlvarMap_SeaGeoCallback(GEO_CALLBACK_RENDER, &node.node);
    EXPECT_EQ(gOlvarMapScroll.seaS, 1);
    EXPECT_EQ(gOlvarMapScroll.riversS, 255) << "the sea's draw leaves the rivers' scroll alone";
}

// The pins of two areas: each matrix turns the pin to face the eye (checked against a look-at built here from its
// definition), scales it by 4, or 8 for the selected area, and moves it to the area's pin; the list colours the
// selected pin and draws both meshes with the same matrices.
TEST_F(CatalonAreaMapScene, PinMatricesFaceTheEyeAndTheSelectedPinIsLarger) {
    PinLists();
    gCatalonAreaMapSceneData.iconQuads = 0;
    Map().areas[2].hasSpecies = 1;
    Map().areas[6].hasSpecies = 1;
    Map().selectedSlot = 6; // area 7
    gCatalonAreaMapData.pinPositions[2] = {-300, 20, 150};
    gCatalonAreaMapData.pinPositions[6] = {400, 60, -250};
    Map().cameraEye = {100, 900, 800};
    Map().cameraTarget = {50, 0, -100};
    Catalon_BuildAreaPinsDisplayList();

    const Vec3f e = Map().cameraEye;
    const Vec3f t = Map().cameraTarget;
    const auto unit = [](f32 x, f32 y, f32 z) {
        const f32 n = std::sqrt(x * x + y * y + z * z);
        return std::array<f32, 3>{x / n, y / n, z / n};
    };
    const auto cross = [](const std::array<f32, 3>& a, const std::array<f32, 3>& b) {
        return std::array<f32, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    // The view's axes in the world: back toward the eye, right level with the ground, up completing them.
    const std::array<f32, 3> back = unit(e.x - t.x, e.y - t.y, e.z - t.z);
    const std::array<f32, 3> rightRaw = cross({0, 1, 0}, back);
    const std::array<f32, 3> right = unit(rightRaw[0], rightRaw[1], rightRaw[2]);
    const std::array<f32, 3> up = cross(back, right);
    for (const auto& [area, scale] : {std::pair{3, 4.0f}, {7, 8.0f}}) {
        const MtxF& m = gCatalonAreaMapScene.areaPinMatrices[area - 1];
        const Vec3f& p = gCatalonAreaMapData.pinPositions[area - 1];
        const f32 want[4][4] = {{scale * right[0], scale * right[1], scale * right[2], 0},
                                {scale * up[0], scale * up[1], scale * up[2], 0},
                                {scale * back[0], scale * back[1], scale * back[2], 0},
                                {p.x, p.y, p.z, 1}};
        for (s32 i = 0; i < 4; i++) {
            for (s32 j = 0; j < 4; j++) {
                EXPECT_NEAR(m.mf[i][j], want[i][j], 1e-4f) << "area " << area << " [" << i << "][" << j << "]";
            }
        }
    }

    const std::vector<Words> list = PinsList();
    const CatalonAreaMapSceneData& d = gCatalonAreaMapSceneData;
    ASSERT_EQ(list.size(), 2u + 2 * 4 + 2 * 3 + 1); // two set-ups, colour-push-mesh-pop and push-mesh-pop a pin, end
    EXPECT_EQ(list[0], (Words{kSceneCall, d.pinSetup}));
    EXPECT_EQ(list[1], (Words{kScenePrim, 0xFFFFFFFF})) << "area 3 in white";
    EXPECT_EQ(list[5], (Words{kScenePrim, 0xFF9664FF})) << "the selected area 7 in (255, 150, 100)";
    EXPECT_EQ(list[9], (Words{kSceneCall, d.pinSecondSetup}));
    for (s32 k = 0; k < 2; k++) {
        const Words& first = list[2 + 4 * k];
        const Words& second = list[10 + 3 * k];
        EXPECT_EQ(first.first, kScenePush);
        EXPECT_EQ(second, first) << "the second mesh takes the same matrix";
        EXPECT_EQ(list[3 + 4 * k], (Words{kSceneCall, d.pinMesh}));
        EXPECT_EQ(list[11 + 3 * k], (Words{kSceneCall, d.pinSecondMesh}));
        EXPECT_EQ(list[4 + 4 * k], (Words{kScenePop, 64}));
        // The fixed-point matrix the list pushes is the float one.
        MtxF pushed;
        guMtxL2F(pushed.mf, reinterpret_cast<Mtx*>(first.second));
        const MtxF& m = gCatalonAreaMapScene.areaPinMatrices[k == 0 ? 2 : 6];
        for (s32 i = 0; i < 4; i++) {
            for (s32 j = 0; j < 4; j++) {
                EXPECT_NEAR(pushed.mf[i][j], m.mf[i][j], 1e-3f);
            }
        }
    }
    EXPECT_EQ(list.back(), (Words{kSceneEnd, 0}));
}

// A camera straight above its target (or on it) has no heading: the look-at would divide by zero, so the pins stay
// unturned, only scaled and placed, rather than handing the renderer matrices of NaNs.
TEST_F(CatalonAreaMapScene, AViewStraightDownLeavesThePinsUnturned) {
    Map().areas[0].hasSpecies = 1;
    Map().selectedSlot = 0;
    gCatalonAreaMapData.pinPositions[0] = {10, 20, 30};
    for (const Vec3f& eye : {Vec3f{0, 2000, 0}, Vec3f{0, 0, 0}}) {
        Map().cameraEye = eye;
        Map().cameraTarget = {0, 0, 0};
        Catalon_BuildAreaPinsDisplayList();
        const MtxF& m = gCatalonAreaMapScene.areaPinMatrices[0];
        const f32 want[4][4] = {{8, 0, 0, 0}, {0, 8, 0, 0}, {0, 0, 8, 0}, {10, 20, 30, 1}};
        for (s32 i = 0; i < 4; i++) {
            for (s32 j = 0; j < 4; j++) {
                EXPECT_EQ(m.mf[i][j], want[i][j]) << "eye y " << eye.y << " [" << i << "][" << j << "]";
            }
        }
    }
}

// The icon goes on every pin in four strips of 20 rows: strip j loads rows 60 - 20j to 79 - 20j (the bottom strip
// first) and draws them on the overlay's quad j.
TEST_F(CatalonAreaMapScene, IconStripsLoadTheIconFromTheBottomUp) {
    PinLists();
    std::vector<u8> pool(4096);
    Catalon_OpenAreaMapPool(0, pool.data(), static_cast<s32>(pool.size()), nullptr, 0);
    const auto icon = reinterpret_cast<uintptr_t>(Catalon_AreaMapIcon());
    ASSERT_NE(icon, 0u);
    Map().areas[0].hasSpecies = 1;
    Map().areas[1].hasSpecies = 1;
    Map().cameraEye = {0, 500, 500};
    Catalon_BuildAreaPinsDisplayList();
    const std::vector<Words> list = PinsList();
    // After the two mesh passes: the icon set-up, then per pin a push, the strips' call and a pop.
    ASSERT_EQ(list.size(), 4u + 2 * 10);
    EXPECT_EQ(list[16], (Words{kSceneCall, gCatalonAreaMapSceneData.iconSetup}));
    EXPECT_EQ(list[17].first, kScenePush);
    EXPECT_EQ(list[18].first, kSceneCall);
    EXPECT_EQ(list[21], list[18]) << "one strips list for every pin";
    std::vector<uintptr_t> images;
    std::vector<uintptr_t> vertices;
    for (const Gfx* g = reinterpret_cast<const Gfx*>(list[18].second); g->w0 != kSceneEnd; g++) {
        if ((g->w0 & 0xFF000000) == kSceneImage) {
            images.push_back(g->w1 - icon);
        } else if ((g->w0 & 0xFF000000) == kSceneVertices) {
            EXPECT_EQ(g->w0, 0x01004008u) << "four vertices";
            vertices.push_back((g->w1 - SceneAddr(mLists.quads.data())) / sizeof(Vtx));
        }
    }
    const uintptr_t row = 80 * 2;
    EXPECT_EQ(images, (std::vector<uintptr_t>{60 * row, 40 * row, 20 * row, 0}));
    EXPECT_EQ(vertices, (std::vector<uintptr_t>{0, 4, 8, 12}));
}

// Without the overlay's data the map says so once per piece and draws no scene; a range too large for the load
// buffer is refused before any read.
TEST_F(CatalonAreaMapScene, MissingOverlayDataIsLoggedAndLeavesNoScene) {
    {
        Fakes::LogCapture log;
        Catalon_OpenAreaMapPool(0, nullptr, 0, nullptr, 0);
        Catalon_BuildAreaMapScene();
        Catalon_SetAreaMapCamera();
        Catalon_DrawAreaMapScene();
        EXPECT_TRUE(log.Contains("the area map has no pool")) << log.Text();
        EXPECT_TRUE(log.Contains("the region model's overlay has no ROM range")) << log.Text();
        EXPECT_TRUE(log.Contains("the area map has no scene")) << log.Text();
        EXPECT_EQ(gCatalonAreaMapScene.areaMapRoot, nullptr);
        Catalon_ExitAreaMapPool();
    }
    {
        Fakes::LogCapture log;
        std::vector<u8> pool(8192);
        std::vector<u8> buffer(64);
        gCatalonAreaMapSceneData.regionRomStart = 0x00100000;
        gCatalonAreaMapSceneData.regionRomEnd = 0x00180000;
        Catalon_OpenAreaMapPool(0, pool.data(), static_cast<s32>(pool.size()), buffer.data(),
                                static_cast<s32>(buffer.size()));
        EXPECT_TRUE(log.Contains("did not load")) << log.Text();
        EXPECT_NE(Catalon_AreaMapIcon(), nullptr) << "the icon is there all the same";
    }
}

// A layout whose camera is its root: the scene is built in the map's pool with the pins node attached, the camera
// follows the eased eye and target with near and far at 100 and 12,800, and leaving forgets the scene.
TEST_F(CatalonAreaMapScene, TheSceneCameraFollowsTheEaseWithFixedPlanes) {
    const uintptr_t open = 0x05000000;
    const uintptr_t close = 0x06000000;
    const std::vector<uintptr_t> layout = {0x0B00002D,
                                           0,
                                           320u << 16 | 240u,
                                           0,
                                           0,
                                           400,
                                           open,
                                           0x0F000001,
                                           open,
                                           0x07000000,
                                           SceneAddr(&gCatalonAreaMapScene.areaPinsNode),
                                           close,
                                           close,
                                           0x01000000};
    gCatalonAreaMapSceneData.geoLayout = SceneAddr(layout.data());
    gCatalonAreaMapData.overviewTarget = {0, 0, -200};
    gCatalonAreaMapData.overviewEye = {0, 3000, 2000};
    gCatalonAreaMapData.pinPositions[4] = {500, 0, 100};
    Map().areas[4].hasSpecies = 1;
    Map().selectedSlot = 4;
    Map().cameraTarget = gCatalonAreaMapData.overviewTarget;
    Map().cameraEye = gCatalonAreaMapData.overviewEye;
    std::vector<u8> pool(CATALON_AREA_MAP_POOL_SIZE);
    Catalon_OpenAreaMapPool(0, pool.data(), static_cast<s32>(pool.size()), nullptr, 0);
    Catalon_BuildAreaMapScene();
    ASSERT_NE(gCatalonAreaMapScene.areaMapRoot, nullptr);
    CameraNode* camera = GeoNode_RootCamera(gCatalonAreaMapScene.areaMapRoot);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->view.eyePosition.y, 3000.0f);
    EXPECT_EQ(camera->view.targetPosition.z, -200.0f);
    EXPECT_EQ(camera->perspective.nearPlane, 100.0f);
    EXPECT_EQ(camera->perspective.farPlane, 12800.0f);
    const auto poolStart = reinterpret_cast<uintptr_t>(pool.data());
    EXPECT_GE(reinterpret_cast<uintptr_t>(gCatalonAreaMapScene.areaMapRoot), poolStart);
    EXPECT_LT(reinterpret_cast<uintptr_t>(gCatalonAreaMapScene.areaMapRoot), poolStart + pool.size());
    GraphNode* list = Children(gCatalonAreaMapScene.areaMapRoot).at(0);
    EXPECT_EQ(Children(list).at(0), &gCatalonAreaMapScene.areaPinsNode.node);

    Map().zoomed = 1;
    Catalon_ResetCameraEase();
    camera->perspective.farPlane = 1.0f;
    for (s32 frame = 0; frame < 3; frame++) {
        Catalon_UpdateAreaMapFrame();
    }
    EXPECT_EQ(camera->view.eyePosition.x, Map().cameraEye.x);
    EXPECT_EQ(camera->view.targetPosition.x, Map().cameraTarget.x);
    EXPECT_GT(Map().cameraTarget.x, 0.0f) << "easing toward the pin";
    EXPECT_EQ(camera->perspective.farPlane, 12800.0f);
    EXPECT_NE(gCatalonAreaMapScene.areaPinsNode.displayList, nullptr);

    Catalon_ExitAreaMapPool();
    EXPECT_EQ(gCatalonAreaMapScene.areaMapRoot, nullptr);
    EXPECT_EQ(Catalon_AreaMapIcon(), nullptr);
}

} // namespace CatalonAreaMapSceneTesting
