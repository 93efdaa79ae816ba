#pragma once

#include "fakes/GlHarness.h"

#include "fakes/DisplayListBuilder.h"

#include <cstdint>
#include <functional>

// Display lists written the way the game writes them, shared by the pixel tests of both rendering APIs.
namespace DlScenes {

using Fakes::DisplayList;

constexpr uint32_t kW = 320;
constexpr uint32_t kH = 240;

// A combiner-setting command whose two cycles share the (a, b, c, d) colour and (A, B, C, D) alpha selectors.
inline DisplayList& Combine(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab,
                            uint32_t ac, uint32_t ad) {
    const uint64_t w0 = 0xFC000000ULL | (a & 0xF) << 20 | (c & 0x1F) << 15 | (aa & 7) << 12 | (ac & 7) << 9 |
                        (a & 0xF) << 5 | (c & 0x1F);
    const uint64_t w1 = (b & 0xF) << 28 | (b & 0xF) << 24 | (aa & 7) << 21 | (ac & 7) << 18 | (d & 7) << 15 |
                        (ab & 7) << 12 | (ad & 7) << 9 | (d & 7) << 6 | (ab & 7) << 3 | (ad & 7);
    return dl.Add(w0, w1);
}

inline uint64_t Ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Frame set-up shared by the lists: an orthographic projection of +-100 units, a full-screen viewport and scissor.
struct Scene {
    Rastra::MtxS projection{};
    Rastra::MtxS modelview = Fakes::Identity();
    Rastra::RastraVp_t viewport{{640, 480, 511, 0}, {640, 480, 511, 0}};

    Scene() {
        const float p[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
        projection = Fakes::ToMtx(p);
    }

    void Begin(DisplayList& dl) {
        dl.Op(0xDA, (0x4 | 0x2) ^ 1, Ptr(&projection)); // G_MTX projection, load
        dl.Op(0xDA, 0x2 ^ 1, Ptr(&modelview));          // G_MTX model-view, load
        dl.Op(0xDC, 8, Ptr(&viewport));                 // G_MOVEMEM viewport
        dl.Op(0xED, 0, (kW * 4) << 12 | (kH * 4));      // G_SETSCISSOR
    }
};

inline void Vertices(DisplayList& dl, const Rastra::RastraVtx* v, uint32_t n, uint32_t dest) {
    dl.Op(0x01, n << 12 | (dest + n) << 1, Ptr(v));
}

inline void Tri(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c) {
    dl.Op(0x05, a << 17 | b << 9 | c << 1);
}

// Sets the whole low other-mode word.
inline void OtherModeL(DisplayList& dl, uint32_t value) {
    dl.Op(0xE2, 31, value);
}

// Colour and alpha: the shade colour alone.
constexpr uint32_t kCcShade[8] = {15, 15, 31, 4, 7, 7, 7, 4};

// Left: a red triangle in the lower half. Right: a red triangle with half fog of blue.
inline void ShadedAndFogged(DisplayList& dl, Scene& scene) {
    static const Rastra::RastraVtx kVerts[6] = {
        Fakes::Vtx(-90, -90, 0, 0, 0, 255, 0, 0, 255), Fakes::Vtx(-10, -90, 0, 0, 0, 255, 0, 0, 255),
        Fakes::Vtx(-90, -10, 0, 0, 0, 255, 0, 0, 255), Fakes::Vtx(10, 10, 0, 0, 0, 255, 0, 0, 128),
        Fakes::Vtx(90, 10, 0, 0, 0, 255, 0, 0, 128),   Fakes::Vtx(90, 90, 0, 0, 0, 255, 0, 0, 128),
    };
    scene.Begin(dl);
    Combine(dl, kCcShade[0], kCcShade[1], kCcShade[2], kCcShade[3], kCcShade[4], kCcShade[5], kCcShade[6], kCcShade[7]);
    Vertices(dl, kVerts, 6, 0);
    Tri(dl, 0, 1, 2);
    dl.Op(0xF8, 0, 0x0000FFFF); // G_SETFOGCOLOR blue
    OtherModeL(dl, 0xC0000000); // blender: fog colour by the shade alpha
    Tri(dl, 3, 4, 5);
    dl.End();
}

// One green triangle over the lower left half of the picture.
inline void GreenHalf(DisplayList& dl, Scene& scene) {
    static const Rastra::RastraVtx kVerts[3] = {Fakes::Vtx(-100, -100, 0, 0, 0, 0, 255, 0, 255),
                                                Fakes::Vtx(100, -100, 0, 0, 0, 0, 255, 0, 255),
                                                Fakes::Vtx(-100, 100, 0, 0, 0, 0, 255, 0, 255)};
    scene.Begin(dl);
    Combine(dl, kCcShade[0], kCcShade[1], kCcShade[2], kCcShade[3], kCcShade[4], kCcShade[5], kCcShade[6], kCcShade[7]);
    Vertices(dl, kVerts, 3, 0);
    Tri(dl, 0, 1, 2);
    dl.End();
}

// Three shaded triangles whose colours blend across their areas, overlapping one another.
inline void Gradients(DisplayList& dl, Scene& scene) {
    static const Rastra::RastraVtx kVerts[9] = {
        Fakes::Vtx(-95, -95, 0, 0, 0, 255, 0, 0, 255),    Fakes::Vtx(60, -80, 0, 0, 0, 0, 255, 0, 255),
        Fakes::Vtx(-70, 70, 0, 0, 0, 0, 0, 255, 255),     Fakes::Vtx(-20, -30, 0, 0, 0, 255, 255, 0, 255),
        Fakes::Vtx(95, 10, 0, 0, 0, 0, 255, 255, 255),    Fakes::Vtx(30, 95, 0, 0, 0, 255, 0, 255, 255),
        Fakes::Vtx(-60, 40, 0, 0, 0, 255, 255, 255, 255), Fakes::Vtx(40, 60, 0, 0, 0, 40, 40, 40, 255),
        Fakes::Vtx(-10, 95, 0, 0, 0, 128, 64, 32, 255),
    };
    scene.Begin(dl);
    Combine(dl, kCcShade[0], kCcShade[1], kCcShade[2], kCcShade[3], kCcShade[4], kCcShade[5], kCcShade[6], kCcShade[7]);
    Vertices(dl, kVerts, 9, 0);
    Tri(dl, 0, 1, 2);
    Tri(dl, 3, 4, 5);
    Tri(dl, 6, 7, 8);
    dl.End();
}

// What ShadedAndFogged shows on either API.
inline void ExpectShadedAndFoggedPixels(const GlTest::Picture& picture) {
    using GlTest::Near;
    // Clip x -0.9..-0.1 is pixels 16..144; y -0.9..-0.1 (below the middle) is rows 132..228.
    EXPECT_TRUE(Near(picture.At(30, 220), 255, 0, 0)) << "shaded triangle";
    EXPECT_TRUE(Near(picture.At(30, 100), 0, 0, 0)) << "above the shaded triangle";
    // The fogged triangle: x 0.1..0.9, y 0.1..0.9 (upper half), right-angled at its lower right.
    EXPECT_TRUE(Near(picture.At(280, 100), 128, 0, 127)) << "fogged triangle";
    EXPECT_TRUE(Near(picture.At(180, 30), 0, 0, 0)) << "beside the fogged triangle";
    EXPECT_TRUE(Near(picture.At(160, 120), 0, 0, 0)) << "centre";
}

// A changed filter or sRGB setting makes the interpreter let go of its programs, which are built again with the new
// setting; setting what is already set keeps them. `frame` draws GreenHalf once and returns the picture.
template <typename Api>
void ExpectFilterAndSrgbChangesRebuildPrograms(Api& api, Rastra::Interpreter& gfx,
                                               const std::function<GlTest::Picture()>& frame) {
    using GlTest::Near;
    EXPECT_TRUE(Near(frame().At(20, 220), 0, 255, 0));
    ASSERT_FALSE(gfx.mShading.mColorCombinerPool.empty());
    ASSERT_EQ(api.ProgramCount(), 1u);

    api.SetTextureFilter(Rastra::FilteringMode::FILTER_LINEAR);
    EXPECT_TRUE(gfx.mShading.mColorCombinerPool.empty()) << "the interpreter let go of its program handles";
    EXPECT_EQ(api.ProgramCount(), 0u);
    EXPECT_TRUE(Near(frame().At(20, 220), 0, 255, 0));

    api.SetSrgbMode();
    EXPECT_TRUE(gfx.mShading.mColorCombinerPool.empty());
    EXPECT_TRUE(Near(frame().At(20, 220), 0, 255, 0)) << "full green stays full green in sRGB";
    EXPECT_EQ(api.ProgramCount(), 1u);
    api.SetSrgbMode();
    api.SetTextureFilter(Rastra::FilteringMode::FILTER_LINEAR);
    EXPECT_EQ(api.ProgramCount(), 1u);
}

} // namespace DlScenes
