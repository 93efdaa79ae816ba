#pragma once

#include "lumo_box/Env.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"

#include "fakes/BuiltinResources.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace GlTest {

// A GUI that takes the window's events quietly.
class SilentGui : public Rastra::WindowGui {
public:
    void PrepareBeforeWindow() override {
        mPrepares++;
        mPreparedBeforeStart = mInitWindow == nullptr;
    }
    void Init(Rastra::GuiWindowInitData data) override { mInitWindow = data.Window; }
    int mPrepares = 0;
    bool mPreparedBeforeStart = false;
    void HandleWindowEvents(Rastra::WindowEvent) override { mEvents++; }
    SDL_Window* mInitWindow = nullptr;
    int mEvents = 0;
};

// Environment of every display test: the application folder, Mesa's own shader cache and message boxes kept out
// of the way.
class GlEnvironment {
public:
    explicit GlEnvironment(const std::filesystem::path& home)
        : mHome("LUMO_HOME", home.string()), mMesaCache("MESA_SHADER_CACHE_DIR", (home / "mesa").string()),
          mNoBox("PORT_NO_MESSAGEBOX", "1") {}

private:
    Fakes::ScopedEnv mHome;
    Fakes::ScopedEnv mMesaCache;
    Fakes::ScopedEnv mNoBox;
};

// The renderer's address resolver in the display tests, which load none of the game's art. A segment address reaches
// it only when the list's segment table has no base for the segment; one in segment 1, 2 or 4, where the menus' kit
// keeps its border tiles, patterns and bar pictures, then reads blank texels, and any other address is unknown. A
// texture image that resolves to nothing is refused, and the draw would take the texture loaded before it in its
// place. The blank block ends a display list, should one be called there.
inline void* BlankKitSegments(uint32_t address) {
    static constexpr size_t kBlankBytes = 0x20000; // past the last image the kit addresses in any of them
    static const std::array<Rastra::RastraGfx, kBlankBytes / sizeof(Rastra::RastraGfx)> blank = [] {
        std::array<Rastra::RastraGfx, kBlankBytes / sizeof(Rastra::RastraGfx)> block{};
        block.back().words.w0 = 0xDF000000; // the end of a list
        return block;
    }();
    const uint32_t segment = address >> 24;
    const uint32_t offset = address & 0xFFFFFF;
    if ((segment != 1 && segment != 2 && segment != 4) || offset >= kBlankBytes - sizeof(Rastra::RastraGfx)) {
        return nullptr;
    }
    return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(blank.data()) + offset);
}

inline bool HaveDisplay() {
    return Lumo::EnvSwitch("DISPLAY").IsSet() || Lumo::EnvSwitch("WAYLAND_DISPLAY").IsSet();
}

// A real SDL window with its OpenGL context, the OpenGL rendering API over the built-in archive, and the
// interpreter started on both.
class GlSession {
public:
    // `consoleVariables` reach the rendering API only (its settings such as the z-fighting mode).
    explicit GlSession(uint32_t width = 320, uint32_t height = 240,
                       std::shared_ptr<Lumo::ConsoleVariable> consoleVariables = nullptr)
        : mGui(std::make_shared<SilentGui>()), mWindow(Rastra::SdlWindowKind::OpenGL, nullptr, nullptr, nullptr, mGui),
          mApi(std::move(consoleVariables), mResources.Manager()), mGfx(std::make_shared<Rastra::Interpreter>()) {
        Rastra::OpenGL::Reset();
        Rastra::InstallServices({});
        Rastra::gPortServices.shaderCreated = nullptr;
        Rastra::GfxSetInstance(mGfx);
        mStarted = HaveDisplay() && mGfx->Init(&mWindow, &mApi, "Quenlow test", false, width, height, 0, 0, nullptr,
                                               mResources.Manager());
    }

    ~GlSession() {
        if (mStarted) {
            mGfx->Destroy();
        }
        Rastra::InstanceHandle::Reset();
    }

    GlSession(const GlSession&) = delete;
    GlSession& operator=(const GlSession&) = delete;

    bool Started() const { return mStarted; }

    Fakes::BuiltinResources mResources;
    std::shared_ptr<SilentGui> mGui;
    Rastra::GfxWindowBackendSDL mWindow;
    Rastra::GfxRenderingAPIOGL mApi;
    std::shared_ptr<Rastra::Interpreter> mGfx;

private:
    bool mStarted = false;
};

// One pixel of a read-back picture in the console's 16-bit format, as 8-bit channels of its top five bits.
struct Rgb5 {
    int r, g, b, a;
};

inline Rgb5 Unpack(uint16_t p) {
    return {((p >> 11) & 31) << 3, ((p >> 6) & 31) << 3, ((p >> 1) & 31) << 3, p & 1};
}

// Expects a colour within `tolerance` per channel (the 16-bit format alone loses up to 7).
inline ::testing::AssertionResult Near(const Rgb5& got, int r, int g, int b, int tolerance = 12) {
    if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance && std::abs(got.b - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ") +-" << tolerance;
}

// How far a read-back picture may stray from its golden picture on either API: one step of the 16-bit format in a
// channel, and a few edge pixels in a thousand that another rasteriser may place differently (llvmpipe and lavapipe
// agree on every pixel), at most two edges' worth in any 8 x 8 square. A lost picture, digit or text block of 5 x 4
// pixels or more is more than that.
inline Fakes::GoldenTolerance PictureTolerance(uint32_t width, uint32_t height) {
    return {.Channel = 8, .Pixels = static_cast<size_t>(width) * height / 500, .Square = 8, .PerSquare = 16};
}

// The same for a scene whose thinnest guarded piece, of `smallest` pixels, has no more than 16 of them in any 8 x 8
// square (a line, a cap): fewer pixels than that may differ in all.
inline Fakes::GoldenTolerance PictureTolerance(uint32_t width, uint32_t height, size_t smallest) {
    Fakes::GoldenTolerance tolerance = PictureTolerance(width, height);
    tolerance.Pixels = std::min(tolerance.Pixels, smallest - 1);
    return tolerance;
}

// A picture in the console's 16-bit format, rows top first, as 8-bit RGBA for a golden comparison. Opaque: the
// screen shows the game's picture whatever its coverage bits say.
inline Fakes::RgbaImage ToRgba(const std::vector<uint16_t>& pixels, uint32_t width) {
    Fakes::RgbaImage image{width, static_cast<uint32_t>(pixels.size() / width), {}};
    image.Pixels.reserve(pixels.size() * 4);
    for (const uint16_t p : pixels) {
        const Rgb5 c = Unpack(p);
        image.Pixels.insert(image.Pixels.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                                 static_cast<uint8_t>(c.b), uint8_t{255}});
    }
    return image;
}

// A whole framebuffer read back, top row first.
class Picture {
public:
    Picture(Rastra::GfxRenderingAPI& api, int fb, uint32_t width, uint32_t height)
        : mWidth(width), mPixels(static_cast<size_t>(width) * height) {
        api.ReadFramebufferToCPU(fb, width, height, mPixels.data());
    }
    Rgb5 At(uint32_t x, uint32_t y) const { return Unpack(mPixels[static_cast<size_t>(y) * mWidth + x]); }
    Fakes::RgbaImage Rgba() const { return ToRgba(mPixels, mWidth); }

private:
    uint32_t mWidth;
    std::vector<uint16_t> mPixels;
};

// One frame of `list` drawn by the session's interpreter, its game framebuffer read back before the frame ends.
inline Picture DrawFrame(GlSession& session, Rastra::RastraGfx* list, uint32_t width, uint32_t height,
                         const std::unordered_map<Rastra::MtxS*, Rastra::MtxF>& replacements = {}) {
    Rastra::Interpreter& gfx = *session.mGfx;
    gfx.StartFrame();
    gfx.Run(list, replacements);
    Picture picture(session.mApi, gfx.mTargets.mGameFb, width, height);
    gfx.EndFrame();
    return picture;
}

} // namespace GlTest

#define REQUIRE_GL(session)                                                                                            \
    do {                                                                                                               \
        if (!(session).Started()) {                                                                                    \
            GTEST_SKIP() << "no display or no OpenGL 3.0 context";                                                     \
        }                                                                                                              \
    } while (false)
