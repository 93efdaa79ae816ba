#pragma once

// What the interpreter sends a rendering API to draw with: the render state, the program the last triangle used, the
// triangle batch and the per-triangle widescreen state.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/ProcessorState.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Rastra {

struct DrawState {
    // Render state sent to the API
    RenderingState mRenderingState;
    // What the rendering API reported of the program the last triangle used: a program's inputs and textures never
    // change, so it is asked again only for another program (or after the programs were cleared).
    struct ProgramInfo {
        const ShaderProgram* prg = nullptr;
        uint8_t numInputs = 0;
        bool usedTextures[2] = {};
    };
    ProgramInfo mTriangleProgramInfo;
    // Set by every command that may change what a triangle's set-up reads (modes, combiner, colours, textures,
    // viewport, shaders) and at each run's start and end; while it is clear, a triangle of the dispatch loop takes the
    // set-up the last one worked out. Triangles from outside the loop, whose callers write the state directly, always
    // work theirs out.
    bool mTriangleSetupChanged = true;
    // The API's clip conventions as last asked during a run.
    GfxClipParameters mClipParameters{};
    bool mClipParametersKnown = false;

    // Triangle batch
    std::unique_ptr<float[]> mBufVbo;
    size_t mBufVboLen = 0;
    size_t mBufVboNumTris = 0;

    // Per-triangle state of the triangle path
    bool mInZspClip = false;
    bool mClip43ThisTri = false;
    bool mWide = false;
    float mAspectFactor = 1.0f; // of the render size, for a draw that is not into a fixed-aspect framebuffer
    uint32_t mWideForWidth = UINT32_MAX;
    uint32_t mWideForHeight = UINT32_MAX;
    bool mRectPattern = false; // the rectangle being placed repeats over the margins

    // All that the viewport of a rectangle on the screen (the whole picture) is worked out from: its size, the
    // native and render sizes, the window and the API's sense of y. They change with the window, not between
    // rectangles.
    struct RectViewportKey {
        uint32_t width = 0;
        uint32_t height = 0;
        bool invertY = false;
        bool rendersToFb = false;
        uint32_t nativeWidth = 0;
        uint32_t nativeHeight = 0;
        uint32_t curWidth = 0;
        uint32_t curHeight = 0;
        uint32_t msaaLevel = 0;
        uint32_t windowHeight = 0;
        XYWidthHeight gameViewport;
        bool operator==(const RectViewportKey&) const = default;
    };
    RectViewportKey mRectViewportKey;
    XYWidthHeight mRectViewport;
    bool mRectViewportKnown = false;
};

} // namespace Rastra
