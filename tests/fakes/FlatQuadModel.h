#pragma once

// A model that an icon or preview scene can draw without the ROM: one flat quad of a single colour, with the scene
// graph's render tables filled so that every layer draws it opaque and depth-tested in that colour.

#include "game/models/model_loader.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace FlatQuad {

// The model's flat colour, exact in five bits a channel, and its pixel as read back (opaque).
constexpr u8 kModelR = 224;
constexpr u8 kModelG = 96;
constexpr u8 kModelB = 32;
constexpr u16 kModelPixel = (kModelR >> 3) << 11 | (kModelG >> 3) << 6 | (kModelB >> 3) << 1 | 1;

// One quad in the x-y plane facing +z, off the origin so that a picture turned or mirrored on its way back into
// memory does not match.
constexpr s16 kLeft = -100;
constexpr s16 kRight = 260;
constexpr s16 kBottom = -60;
constexpr s16 kTop = 220;

// Every layer draws an opaque depth-tested surface, every combine is primitive colour times shade.
constexpr u32 kOpaqueDepthSurface = 0x00112230;
constexpr u8 kPrimTimesShade[16] = {3, 15, 4, 7, 7, 7, 7, 3, 15, 15, 31, 0, 7, 7, 7, 0};

// The render tables set for the quad while this lives; what they held before comes back after.
class RenderTables {
public:
    RenderTables() {
        std::memcpy(mModes, D_800604A4, sizeof mModes);
        std::memcpy(mCombines, D_80060534, sizeof mCombines);
        for (auto& row : D_800604A4) {
            std::fill(std::begin(row), std::end(row), kOpaqueDepthSurface);
        }
        for (auto& record : D_80060534) {
            std::copy(std::begin(kPrimTimesShade), std::end(kPrimTimesShade), record);
        }
    }
    ~RenderTables() {
        std::memcpy(D_800604A4, mModes, sizeof mModes);
        std::memcpy(D_80060534, mCombines, sizeof mCombines);
    }
    RenderTables(const RenderTables&) = delete;
    RenderTables& operator=(const RenderTables&) = delete;

private:
    u32 mModes[4][GEO_LAYER_COUNT] = {};
    u8 mCombines[GEO_COMBINE_MODES][16] = {};
};

// The quad with white vertex colours and lighting off, so the shade is white and the surface shows the material's
// colour alone. Its list points at its own vertices: it stays where it was made.
struct Quad {
    Vtx vertices[4] = {};
    Gfx list[4] = {};

    Quad() {
        const s16 corners[4][2] = {{kLeft, kBottom}, {kRight, kBottom}, {kRight, kTop}, {kLeft, kTop}};
        for (int i = 0; i < 4; i++) {
            Vtx_t& v = vertices[i].v;
            v.ob[0] = corners[i][0];
            v.ob[1] = corners[i][1];
            std::fill(std::begin(v.cn), std::end(v.cn), u8{255});
        }
        list[0] = {0xD9FDFFFFu, 0}; // lighting off
        list[1] = {0x01000000u | 4u << 12 | 4u << 1, reinterpret_cast<uintptr_t>(vertices)};
        list[2] = {0x06000000u | 0u << 16 | 2u << 8 | 4u, 0u << 16 | 4u << 8 | 6u};
        list[3] = {0xDF000000u, 0};
    }
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;

    // A model root whose material is the flat colour over one display-list node drawing the quad.
    std::vector<u64> Layout() const {
        return {0x2300FFFF,
                0,
                0xFFFFFFFF,
                static_cast<u64>(kModelR) << 24 | static_cast<u64>(kModelG) << 16 | static_cast<u64>(kModelB) << 8 |
                    255,
                0x05000000,
                0x22010000,
                reinterpret_cast<uintptr_t>(list),
                0x06000000,
                0x01000000};
    }
};

// The quad as a loaded model: its layout processed into `nodes` and held as model `modelId`.
class LoadedQuad {
public:
    LoadedQuad(MainPoolState* nodes, s32 modelId) : mLayout(mQuad.Layout()) {
        mRoots[0] = GeoLayout_Process(nodes, reinterpret_cast<uintptr_t>(mLayout.data()));
        mModel.modelRoot = mRoots;
        mModel.nodeCount = 1;
        mModel.modelId = modelId;
    }
    LoadedQuad(const LoadedQuad&) = delete;
    LoadedQuad& operator=(const LoadedQuad&) = delete;

    GraphNode* Root() const { return mRoots[0]; }
    ModelLoadResult* Model() { return &mModel; }

private:
    Quad mQuad;
    std::vector<u64> mLayout;
    GraphNode* mRoots[2] = {};
    ModelLoadResult mModel{};
};

} // namespace FlatQuad
