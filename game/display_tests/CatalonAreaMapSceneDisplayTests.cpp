#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"
#include "fakes/TrigTables.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/catalon/olvar_map.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CatalonAreaMapScenePicture {

constexpr u32 kSceneW = 320;
constexpr u32 kSceneH = 240;
constexpr u16 kSceneB = 0x4000;
constexpr size_t kScenePictureAt = 3;
constexpr size_t kSceneLeaveAt = 8;
constexpr s16 kSceneSpecies = 25;
constexpr f32 kSceneFov = 45.0f;
// Combine: the primitive colour alone, in both cycles.
constexpr uintptr_t kScenePrimOnly[2] = {0xFCFFFFFF, 0xFFFDF6FB};
constexpr uintptr_t kSceneGeometryClearAll = 0xD9000000;

s32 ScenePictureFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Catalon_DrawAreaMapScreen();
    return Catalon_HandleAreaMapInput() == -1 ? 1 : 0;
}

uintptr_t SceneAddress(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

Vtx SceneVertex(s16 x, s16 y, s16 z, s16 s = 0, s16 t = 0) {
    Vtx v{};
    v.v.ob[0] = x;
    v.v.ob[1] = y;
    v.v.ob[2] = z;
    v.v.tc[0] = s;
    v.v.tc[1] = t;
    v.v.cn[3] = 255;
    return v;
}

// A quad from (x0, y0) to (x1, y1) at depth z, texture (0, 0) at its top left and (s, t) texels at its bottom right.
void SceneQuad(Vtx* out, s16 x0, s16 y0, s16 x1, s16 y1, s16 z, s16 s = 0, s16 t = 0) {
    out[0] = SceneVertex(x0, y1, z, 0, 0);
    out[1] = SceneVertex(x0, y0, z, 0, static_cast<s16>(t << 5));
    out[2] = SceneVertex(x1, y0, z, static_cast<s16>(s << 5), static_cast<s16>(t << 5));
    out[3] = SceneVertex(x1, y1, z, static_cast<s16>(s << 5), 0);
}

// The overlay's pieces made up for the test: each in a colour of its own.
struct SceneOverlay {
    std::vector<Gfx> pinSetup, secondSetup, iconSetup, seaMaterial;
    std::array<Gfx, 3> pinMesh{}, secondMesh{}, seaMesh{};
    std::array<Vtx, 4> pinQuad{}, secondQuad{}, seaQuad{};
    std::array<Vtx, 16> iconQuads{};
    std::vector<uintptr_t> layout;

    static std::vector<Gfx> States(bool textured, const uintptr_t (&combine)[2], uintptr_t prim) {
        std::vector<Gfx> g = {{GfxWords::kPipeSync, 0},
                              {GfxWords::kCycleType, GfxWords::kCycleOne},
                              {GfxWords::kRenderMode, GfxWords::kOpaqueSurface},
                              {kSceneGeometryClearAll, 0},
                              {TextureWords::kTexturePersp, TextureWords::kPerspOn},
                              {TextureWords::kTextureFilter, TextureWords::kFilterPoint},
                              {combine[0], combine[1]},
                              {textured ? TextureWords::kTextureOn : TextureWords::kTexture,
                               textured ? TextureWords::kTextureScales : 0}};
        if (prim != 0) {
            g.push_back({TextureWords::kPrimColor, prim});
        }
        g.push_back({GfxWords::kEndList, 0});
        return g;
    }
    static void Mesh(std::array<Gfx, 3>& list, const std::array<Vtx, 4>& quad) {
        list = {{{TextureWords::kVertex4, SceneAddress(quad.data())},
                 {TextureWords::kTwoTriangles, TextureWords::kTwoTrianglesSecond},
                 {GfxWords::kEndList, 0}}};
    }

    SceneOverlay() {
        pinSetup = States(false, kScenePrimOnly, 0);
        secondSetup = States(false, kScenePrimOnly, 0x00FF00FF);
        iconSetup = States(true, TextureWords::kCombineTexel, 0);
        seaMaterial = States(false, kScenePrimOnly, 0x0000C8FF);
        SceneQuad(pinQuad.data(), -12, -12, 12, 12, 0);
        SceneQuad(secondQuad.data(), -3, -16, 3, -13, 0);
        SceneQuad(seaQuad.data(), -3000, -3000, 3000, 3000, 0);
        // The sea lies flat, below the pins.
        for (Vtx& v : seaQuad) {
            v.v.ob[2] = v.v.ob[1];
            v.v.ob[1] = -50;
        }
        // Strip j from y = -8 + 4j up, in front of the pin.
        for (s16 j = 0; j < 4; j++) {
            SceneQuad(&iconQuads[4 * j], -8, static_cast<s16>(-8 + 4 * j), 8, static_cast<s16>(-4 + 4 * j), 1, 80, 20);
        }
        Mesh(pinMesh, pinQuad);
        Mesh(secondMesh, secondQuad);
        Mesh(seaMesh, seaQuad);
        // A root over a camera, a depth clear and a model root whose depth-tested list holds the sea (its
        // callback installed by the layout) and the pins node.
        const uintptr_t open = 0x05000000;
        const uintptr_t close = 0x06000000;
        layout = {0x0C000000,
                  open,
                  0x0B000000 | static_cast<uintptr_t>(kSceneFov),
                  0,
                  kSceneW << 16 | kSceneH,
                  0,
                  0,
                  400,
                  open,
                  0x11000000,
                  0x0D000000,
                  open,
                  0x0F000001,
                  open,
                  0x22010000,
                  0,
                  0x08000000,
                  SceneAddress(reinterpret_cast<void*>(&OlvarMap_SeaGeoCallback)),
                  0,
                  0x07000000,
                  SceneAddress(&gCatalonAreaMapScene.areaPinsNode),
                  close,
                  close,
                  close,
                  close,
                  0x01000000};
    }
};

// Where a world point lands on the 320 x 240 picture for the map's camera.
struct SceneProjection {
    std::array<f32, 3> eye, right, up, back;

    SceneProjection(const Vec3f& e, const Vec3f& t) : eye{e.x, e.y, e.z} {
        back = Unit({e.x - t.x, e.y - t.y, e.z - t.z});
        right = Unit(Cross({0, 1, 0}, back));
        up = Cross(back, right);
    }
    static std::array<f32, 3> Unit(std::array<f32, 3> v) {
        const f32 n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return {v[0] / n, v[1] / n, v[2] / n};
    }
    static std::array<f32, 3> Cross(const std::array<f32, 3>& a, const std::array<f32, 3>& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static f32 Dot(const std::array<f32, 3>& a, const std::array<f32, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }
    // A point of a pin's billboard: (x, y) in the pin's units, scaled, around the pin's place.
    std::pair<u32, u32> OnPin(const Vec3f& pin, f32 scale, f32 x, f32 y) const {
        std::array<f32, 3> w;
        for (s32 i = 0; i < 3; i++) {
            w[i] = (i == 0 ? pin.x : i == 1 ? pin.y : pin.z) + scale * (x * right[i] + y * up[i]) - eye[i];
        }
        const f32 depth = -Dot(w, back);
        const f32 half = std::tan(kSceneFov * std::numbers::pi_v<f32> / 360.0f) * depth;
        const f32 px = kSceneW / 2.0f + kSceneW / 2.0f * Dot(w, right) / (half * kSceneW / kSceneH);
        const f32 py = kSceneH / 2.0f - kSceneH / 2.0f * Dot(w, up) / half;
        return {static_cast<u32>(px), static_cast<u32>(py)};
    }
};

// The area map's scene with synthetic overlay data: two areas hold the species, the selected one's pin (scale 8, the
// selected colour) at the target, the other's (scale 4, white) to its right, both with the second mesh below and
// the icon's four strips on top, over the sea that its layout callback draws.
class CatalonAreaMapSceneDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CatalonAreaMapSceneDisplay() : ScreenPictureTest("quenlow-catalon-area-map-scene-gl", kSceneW, kSceneH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        // The camera's up and the pins' turn come from the game's sine table.
        TrigTables::Fill();
        mSavedData = gCatalonAreaMapData;
        mSavedScene = gCatalonAreaMapSceneData;
        mSavedOlvar = gOlvarMapData;
        CatalonAreaMapData& d = gCatalonAreaMapData;
        d = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            d.slotToArea[s] = static_cast<s16>(s + 1);
            d.areaToSlot[s] = static_cast<s16>(s + 1);
        }
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            d.locationToSlot[i] = i < CATALON_MAP_AREAS ? static_cast<u16>(i) : CATALON_MAP_NO_AREA;
        }
        mEncounters = {{kSceneSpecies, 3, 7, 40}, {static_cast<s16>(0x8000), 0, 0, 0}};
        // No cartridge: the Cirvan table; locations 0 and 1 are areas 1 and 2, and area 2 (slot 1) is selected.
        d.encounters[3][0] = mEncounters.data();
        d.encounters[3][1] = mEncounters.data();
        d.pinPositions[0] = {200, 0, 0};
        d.pinPositions[1] = {0, 0, 0};
        d.overviewTarget = {0, 0, 0};
        d.overviewEye = {0, 300, 400};
        CatalonAreaMapSceneData& s = gCatalonAreaMapSceneData;
        s = CatalonAreaMapSceneData{};
        s.geoLayout = SceneAddress(mOverlay.layout.data());
        s.pinSetup = SceneAddress(mOverlay.pinSetup.data());
        s.pinMesh = SceneAddress(mOverlay.pinMesh.data());
        s.pinSecondSetup = SceneAddress(mOverlay.secondSetup.data());
        s.pinSecondMesh = SceneAddress(mOverlay.secondMesh.data());
        s.iconSetup = SceneAddress(mOverlay.iconSetup.data());
        s.iconQuads = SceneAddress(mOverlay.iconQuads.data());
        gOlvarMapData = {SceneAddress(mOverlay.seaMaterial.data()), SceneAddress(mOverlay.seaMesh.data()), 0, 0};
        std::memcpy(mSavedModes, D_800604A4, sizeof mSavedModes);
        for (auto& row : D_800604A4) {
            for (u32& mode : row) {
                mode = 0x00112230; // opaque and depth-tested; the overlay's lists set their own
            }
        }
        gSessionSetup.activeTobikPort = -1;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gCatalonAreaMapData = mSavedData;
            gCatalonAreaMapSceneData = mSavedScene;
            gOlvarMapData = mSavedOlvar;
            std::memcpy(D_800604A4, mSavedModes, sizeof mSavedModes);
            TrigTables::Clear();
        }
        ScreenPictureTest::TearDown();
    }

    // Four bands of 20 rows, top first: red, green, blue, yellow (16-bit texels, big-endian as the game keeps them).
    static void PaintIcon(void* icon) {
        static constexpr u8 kBands[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
        auto* bytes = static_cast<u8*>(icon);
        for (s32 i = 0; i < 80 * 80; i++) {
            const u8* c = kBands[i / (80 * 20)];
            const u16 texel = static_cast<u16>((c[0] >> 3) << 11 | (c[1] >> 3) << 6 | (c[2] >> 3) << 1 | 1);
            bytes[2 * i] = static_cast<u8>(texel >> 8);
            bytes[2 * i + 1] = static_cast<u8>(texel);
        }
    }

    SceneOverlay mOverlay;
    CatalonAreaMapData mSavedData{};
    CatalonAreaMapSceneData mSavedScene{};
    OlvarMapData mSavedOlvar{};
    u32 mSavedModes[4][GEO_LAYER_COUNT] = {};
    std::vector<CatalonEncounter> mEncounters;
};

TEST_F(CatalonAreaMapSceneDisplay, PinsCarryTheIconUprightOverTheSea) {
    mWanted = {kScenePictureAt};
    std::vector<u8> pool(CATALON_AREA_MAP_POOL_SIZE);
    std::vector<u8> loadBuffer(1024);
    bool built = false;
    RunScreens(
        [&] {
            Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
            StageContext* stage = StageContext_Allocate(0, 1, 2, 1, 2, 0);
            stage->fadeMode = STAGE_FADE_CLEAR;
            StageContext_Activate(stage);
            Catalon_LoadAreaMap(kSceneSpecies, pool.data(), static_cast<s32>(pool.size()), loadBuffer.data(),
                                static_cast<s32>(loadBuffer.size()));
            built = gCatalonAreaMapScene.areaMapRoot != nullptr && Catalon_AreaMapIcon() != nullptr;
            if (built) {
                PaintIcon(Catalon_AreaMapIcon());
            }
            BgStage_RunUntilCondition(0, ScenePictureFrame);
            Catalon_ExitAreaMapPool();
        },
        [](size_t frame) -> u16 { return frame >= kSceneLeaveAt && frame % 4 < 2 ? kSceneB : 0; });
    ASSERT_TRUE(built);
    EXPECT_EQ(Catalon_AreaMapState()->selectedSlot, 1);
    ASSERT_EQ(mPictures.count(kScenePictureAt), 1u);
    const GlTest::Picture& picture = mPictures.at(kScenePictureAt);
    const SceneProjection view(gCatalonAreaMapData.overviewEye, gCatalonAreaMapData.overviewTarget);
    const Vec3f selected = gCatalonAreaMapData.pinPositions[1];
    const Vec3f other = gCatalonAreaMapData.pinPositions[0];
    const auto at = [&](std::pair<u32, u32> p) { return picture.At(p.first, p.second); };
    // The icon's bands from its top row down: strip 3 (rows 0-19) is the top quad, strip 0 (rows 60-79) the bottom.
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 0, 6)), 255, 0, 0)) << "top band";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 0, 2)), 0, 255, 0)) << "second band";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 0, -2)), 0, 0, 255)) << "third band";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 0, -6)), 255, 255, 0)) << "bottom band";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(other, 4, 0, 6)), 255, 0, 0)) << "the other pin's icon";
    // The pins around their icons: the selected one's colour and its doubled size, white for the other.
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 10, 0)), 255, 150, 100)) << "selected pin";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(other, 4, 10, 0)), 255, 255, 255)) << "other pin";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(other, 4, 14, 0)), 0, 0, 200)) << "past the smaller pin: the sea";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(selected, 8, 0, -14.5f)), 0, 255, 0)) << "second mesh";
    EXPECT_TRUE(GlTest::Near(at(view.OnPin(other, 4, 0, -14.5f)), 0, 255, 0)) << "the other's second mesh";
    EXPECT_TRUE(GlTest::Near(picture.At(300, 10), 0, 0, 200)) << "the sea";
    EXPECT_TRUE(
        Fakes::MatchesGolden("CatalonAreaMapScenePins", picture.Rgba(), GlTest::PictureTolerance(kSceneW, kSceneH)));
}

} // namespace CatalonAreaMapScenePicture
