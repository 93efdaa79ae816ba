/*
 * Runs the game's SDL window, for OpenGL with a context of its own or for Vulkan, and carries
 * input and frame timing between SDL and the program. Init opens the video subsystem, the window
 * and the context, and only then starts the GUI on them. HandleEvents drains SDL's queue, showing
 * each event it takes to the GUI before the window's own handling updates sizes and the running
 * flag or calls the registered callbacks. SwapBuffersBegin applies vsync changes, waits for the
 * frame's time and swaps the OpenGL buffers. The time of the last paced frame is shared by the
 * whole process, while the other window state belongs to the object.
 */
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"

#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_sdl/FramePacing.h"
#include "rastra/backends/gfx_sdl/KeyTables.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/MessageBox.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/WindowConfigKeys.h"

#include <SDL_vulkan.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace Rastra {

namespace {

struct SdlWindowState {
    // Time of the last paced frame, in 100-nanosecond ticks; one per process.
    uint64_t previousTime = 0;
    bool operator==(const SdlWindowState&) const = default;
};
SdlWindowState sSdlWindow;
[[maybe_unused]] const bool kSdlWindowRegistered = Lumo::StateRecords::Register("SDL window backend", sSdlWindow);

} // namespace

// Sets the pacing reference to 0. Once the clock is past one frame interval, the next frame is
// then late by definition: it goes out without a wait and its time becomes the new reference.
void SdlWindow::Reset() {
    sSdlWindow = {};
}

namespace {

// With ALLOW_HIGHDPI the drawable can have more pixels than the window has units: a 1280x720
// window at scale 2 may have 2560x1440 pixels. That is why sizes are read back with ReadPixelSize.
constexpr Uint32 kOpenGlFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr Uint32 kVulkanFlags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
// In epoxy's form, ten times the major version plus the minor: 30 means 3.0.
constexpr int kRequiredGlVersion = 30;

// The OpenGL library loaded on a thread of its own: on a software renderer most of a window's start is the dynamic
// loader's work on the driver, which the GUI's window-free set-up overlaps. SDL_CreateWindow then finds the library
// loaded; a load that failed is tried again there and fails with its own error, as without this.
class GlLibraryPreload {
public:
    GlLibraryPreload() : mThread([this] { mLoaded = SDL_GL_LoadLibrary(nullptr) == 0; }) {}
    ~GlLibraryPreload() {
        Wait();
        // The window holds a load of its own.
        if (mLoaded) {
            // SDL counts loads of the library, so this gives back just the load made by the
            // thread.
            SDL_GL_UnloadLibrary();
        }
    }
    GlLibraryPreload(const GlLibraryPreload&) = delete;
    GlLibraryPreload& operator=(const GlLibraryPreload&) = delete;

    // Can be called more than once: Init calls it and the destructor calls it again, when the
    // thread is no longer joinable. After the join, mLoaded can be read without a lock.
    void Wait() {
        if (mThread.joinable()) {
            mThread.join();
        }
    }

private:
    // Has to stay declared before mThread. Members are initialised in the order of declaration,
    // and the thread writes this flag as soon as it starts.
    bool mLoaded = false;
    std::thread mThread;
};

} // namespace

GfxWindowBackendSDL::GfxWindowBackendSDL(SdlWindowKind kind, std::shared_ptr<Lumo::Config> config,
                                         std::shared_ptr<DroppedFileSink> fileDrop,
                                         std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                                         std::shared_ptr<WindowGui> rastraGui)
    : mKind(kind), mConsoleVariable(std::move(consoleVariable)), mConfig(std::move(config)),
      mFileDrop(std::move(fileDrop)), mRastraGui(std::move(rastraGui)) {}

GfxWindowBackendSDL::~GfxWindowBackendSDL() = default;

// Shows the reason to the player and returns false, so that Init can report and leave in one
// statement.
bool GfxWindowBackendSDL::Fail(const std::string& reason) {
    Lumo::MessageBox::ShowError("Quenlow: graphics error", "The game window could not be opened.\n\n" + reason);
    return false;
}

void GfxWindowBackendSDL::ReadPixelSize() {
    SDL_GetWindowSizeInPixels(mWnd, &mWindowWidth, &mWindowHeight);
}

bool GfxWindowBackendSDL::Init(const char* gameName, const char* gfxApiName, bool startFullScreen, uint32_t width,
                               uint32_t height, int32_t posX, int32_t posY) {
    mWindowWidth = static_cast<int>(width);
    mWindowHeight = static_cast<int>(height);

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Copied at once, because later SDL calls may replace the error text.
        const std::string error = SDL_GetError();
        SPDLOG_ERROR("SDL video initialization failed: {}", error);
        return Fail("SDL video initialization failed: " + error);
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    const bool vulkan = mKind == SdlWindowKind::Vulkan;
    Uint32 flags = kOpenGlFlags;
    // Kept until the window has its own load of the library.
    std::optional<GlLibraryPreload> preload;
    if (!vulkan) {
        // A 3.0 compatibility context: the backend draws from client-side state on the default vertex array, and
        // Mesa, like every desktop driver, offers it. Vertex shaders are GLSL 1.10, fragment shaders (and the GUI's)
        // GLSL 1.30.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        // Like the context version, these sizes are requests that SDL uses when it creates the
        // window and context, so they must be set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        preload.emplace();
        // The GUI's window-free work runs here while the other thread loads the library. No window
        // or context exists yet, so nothing in this step may use one.
        if (mRastraGui) {
            mRastraGui->PrepareBeforeWindow();
        }
        // The load has to be finished before SDL_CreateWindow, which uses the same library.
        preload->Wait();
    } else {
        // A failure is only logged: SDL_CreateWindow tries the load itself for a Vulkan window,
        // and its failure ends Init.
        if (SDL_Vulkan_LoadLibrary(nullptr) != 0) {
            SPDLOG_ERROR("Could not load the Vulkan library: {}", SDL_GetError());
        }
        flags = kVulkanFlags;
    }

    char title[512];
    // A title too long for the buffer is cut to 511 characters and stays terminated.
    std::snprintf(title, sizeof(title), "%s (%s)", gameName, gfxApiName);
    mWnd = SDL_CreateWindow(title, posX, posY, mWindowWidth, mWindowHeight, flags);
    if (mWnd == nullptr) {
        const std::string error = SDL_GetError();
        SPDLOG_ERROR("Error creating SDL window: {}", error);
        return Fail("Error creating SDL window: " + error);
    }

    if (!vulkan) {
        ReadPixelSize();
        if (startFullScreen) {
            // No callback at start: the caller asked for this state and needs no notice of it.
            SetFullscreenImpl(true, false);
        }
        mCtx = SDL_GL_CreateContext(mWnd);
        if (mCtx == nullptr || SDL_GL_MakeCurrent(mWnd, mCtx) != 0) {
            // The text is taken before Destroy, whose SDL calls could overwrite it.
            const std::string error = SDL_GetError();
            SPDLOG_ERROR("Error creating OpenGL context: {}", error);
            Destroy();
            return Fail("Error creating OpenGL context: " + error);
        }
        // epoxy asks the current context for its version, so this can't move above
        // SDL_GL_MakeCurrent. A result of 21 is refused with "the driver offers 2.1".
        const int version = epoxy_gl_version();
        if (version < kRequiredGlVersion) {
            const std::string text =
                fmt::format("OpenGL {}.{} or newer is needed; the driver offers {}.{}", kRequiredGlVersion / 10,
                            kRequiredGlVersion % 10, version / 10, version % 10);
            SPDLOG_ERROR("{}", text);
            Destroy();
            return Fail(text);
        }
        // The swap interval belongs to the current context, so the vsync setting can be applied
        // only now.
        SDL_GL_SetSwapInterval(mVsyncEnabled ? 1 : 0);
    } else {
        if (startFullScreen) {
            SetFullscreenImpl(true, false);
        }
        ReadPixelSize();
    }

    if (mRastraGui) {
        // Comes after the window and context are complete, as the GUI receives both; for Vulkan
        // the context is null.
        mRastraGui->Init(GuiWindowInitData{mWnd, vulkan ? nullptr : mCtx});
    }
    BuildSdlToVessaTable(mSdlToVessaTable);
    return true;
}

void GfxWindowBackendSDL::Close() {
    // Only clears the flag that IsRunning reports. The window stays open until Destroy.
    mIsRunning = false;
}

void GfxWindowBackendSDL::SetKeyboardCallbacks(std::function<bool(int)> onKeyDown, std::function<bool(int)> onKeyUp,
                                               std::function<void()> onAllKeysUp) {
    mOnKeyDown = std::move(onKeyDown);
    mOnKeyUp = std::move(onKeyUp);
    mOnAllKeysUp = std::move(onAllKeysUp);
}

void GfxWindowBackendSDL::SetMouseCallbacks(std::function<bool(int)> onButtonDown,
                                            std::function<bool(int)> onButtonUp) {
    mOnMouseButtonDown = std::move(onButtonDown);
    mOnMouseButtonUp = std::move(onButtonUp);
}

void GfxWindowBackendSDL::SetFullscreenChangedCallback(std::function<void(bool)> onChange) {
    mOnFullscreenChanged = std::move(onChange);
}

void GfxWindowBackendSDL::SetFullscreen(bool on) {
    SetFullscreenImpl(on, true);
}

bool GfxWindowBackendSDL::IsFullscreen() {
    return mFullScreen;
}

// Switches the window's mode and, if callCallback is set, reports the change. A request for the
// present state returns early, so repeated calls trigger neither a mode switch nor a callback.
void GfxWindowBackendSDL::SetFullscreenImpl(bool on, bool callCallback) {
    if (on == mFullScreen) {
        return;
    }
    const int display = SDL_GetWindowDisplayIndex(mWnd);
    const bool foundDisplay = display >= 0;
    if (!foundDisplay) {
        SPDLOG_WARN("Can't detect on which monitor we are. Probably out of display area?");
        SPDLOG_WARN("{}", SDL_GetError());
    }
    // Borderless desktop fullscreen is the fallback: it stays chosen when the console variable
    // asks for it or when no exclusive mode can be found.
    Uint32 fullscreenFlag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (on) {
        const bool windowed = mConsoleVariable && mConsoleVariable->Get(kCVarSdlWindowedFullscreen) != 0;
        if (!windowed) {
            SDL_DisplayMode desktop{};
            SDL_DisplayMode closest{};
            // The closest match to the desktop's own mode is used, so going exclusive should
            // change the resolution and refresh rate as little as possible.
            if (foundDisplay && SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
                SDL_GetClosestDisplayMode(display, &desktop, &closest) != nullptr) {
                fullscreenFlag = SDL_WINDOW_FULLSCREEN;
                if (SDL_SetWindowDisplayMode(mWnd, &closest) != 0) {
                    SPDLOG_ERROR("Failed to set the fullscreen display mode.");
                    SPDLOG_ERROR("{}", SDL_GetError());
                }
            } else {
                SPDLOG_ERROR("Failed to find an exclusive fullscreen mode.");
                SPDLOG_ERROR("{}", SDL_GetError());
            }
        }
    }
    if (SDL_SetWindowFullscreen(mWnd, on ? fullscreenFlag : 0) == 0) {
        // Recorded only on success, so after a failed switch the next request isn't taken for a
        // repeat.
        mFullScreen = on;
    } else {
        SPDLOG_ERROR("Failed to switch from or to fullscreen mode.");
        SPDLOG_ERROR("{}", SDL_GetError());
    }
    // Going back to a window restores the configured size and position, or the keys' defaults when
    // there is no config. The size held in fullscreen is not reused.
    if (!on) {
        mWindowWidth = mConfig ? mConfig->Get(Lumo::kConfigWindowWidth) : Lumo::kConfigWindowWidth.Default;
        mWindowHeight = mConfig ? mConfig->Get(Lumo::kConfigWindowHeight) : Lumo::kConfigWindowHeight.Default;
        int x = mConfig ? mConfig->Get(Lumo::kConfigWindowPositionX) : Lumo::kConfigWindowPositionX.Default;
        int y = mConfig ? mConfig->Get(Lumo::kConfigWindowPositionY) : Lumo::kConfigWindowPositionY.Default;
        // The display lookup failed, so the stored position may lie off every screen; a fixed spot
        // near the top left is used in its place.
        if (!foundDisplay) {
            x = 100;
            y = 100;
        }
        SDL_SetWindowPosition(mWnd, x, y);
        SDL_SetWindowSize(mWnd, mWindowWidth, mWindowHeight);
    }
    if (callCallback && mOnFullscreenChanged) {
        mOnFullscreenChanged(on);
    }
}

void GfxWindowBackendSDL::GetActiveWindowRefreshRate(uint32_t* refreshRate) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(mWnd);
    // Falls back to 60 when the display or its mode is unknown, and also for a rate of 0, which
    // SDL gives when the rate is unspecified.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
        *refreshRate = 60;
        return;
    }
    *refreshRate = static_cast<uint32_t>(mode.refresh_rate);
}

void GfxWindowBackendSDL::SetCursorVisibility(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void GfxWindowBackendSDL::SetMousePos(int32_t x, int32_t y) {
    SDL_WarpMouseInWindow(mWnd, x, y);
}

void GfxWindowBackendSDL::GetMousePos(int32_t* x, int32_t* y) {
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
    *x = mx;
    *y = my;
}

void GfxWindowBackendSDL::GetMouseDelta(int32_t* x, int32_t* y) {
    int dx = 0;
    int dy = 0;
    // SDL reports the movement since the previous call, so reading it uses it up: a second call
    // with no motion between gives 0, 0.
    SDL_GetRelativeMouseState(&dx, &dy);
    *x = dx;
    *y = dy;
}

void GfxWindowBackendSDL::GetMouseWheel(float* x, float* y) {
    *x = mMouseWheelX;
    *y = mMouseWheelY;
    // Reading clears the wheel, so a turn is delivered once and not again on each later frame.
    mMouseWheelX = 0.0f;
    mMouseWheelY = 0.0f;
}

// Buttons count from 0, as in the mouse callbacks: 0 is left and 2 is right, which tests mask bit
// 4. The range check keeps the shift within 32 bits.
bool GfxWindowBackendSDL::GetMouseState(int button) {
    if (button < 0 || button > 31) {
        return false;
    }
    return (SDL_GetMouseState(nullptr, nullptr) & (1u << button)) != 0;
}

void GfxWindowBackendSDL::SetMouseCapture(bool on) {
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    int w = 0;
    int h = 0;
    if (on && mWnd != nullptr) {
        SDL_GetWindowSize(mWnd, &w, &h);
    }
    if (on && w > 0 && h > 0) {
        // A 2x2 box around the window's centre holds the hidden cursor away from the edges. For
        // 1280x720 it starts at 639, 359.
        mCursorClip = SDL_Rect{w / 2 - 1, h / 2 - 1, 2, 2};
        SDL_SetWindowMouseRect(mWnd, &mCursorClip);
    } else {
        // Reached on release, and also on capture without a window or with an empty one; a null
        // rectangle lifts the confinement.
        SDL_SetWindowMouseRect(mWnd, nullptr);
    }
}

bool GfxWindowBackendSDL::IsMouseCaptured() {
    return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

void GfxWindowBackendSDL::GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) {
    int x = 0;
    int y = 0;
    // Without a window the position is reported as 0, 0, while the size is still the one stored
    // last.
    if (mWnd != nullptr) {
        SDL_GetWindowPosition(mWnd, &x, &y);
    }
    *width = static_cast<uint32_t>(mWindowWidth);
    *height = static_cast<uint32_t>(mWindowHeight);
    *posX = x;
    *posY = y;
}

void GfxWindowBackendSDL::SetDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) {
    // Stored even without a window. With one, a later size event replaces these values by the size
    // in pixels.
    mWindowWidth = static_cast<int>(width);
    mWindowHeight = static_cast<int>(height);
    if (mWnd != nullptr) {
        SDL_SetWindowPosition(mWnd, posX, posY);
        SDL_SetWindowSize(mWnd, mWindowWidth, mWindowHeight);
    }
}

// Reads the window's new pixel size and, when this object's OpenGL context is current, presents
// one black frame at once, so that the resized window doesn't show old content.
void GfxWindowBackendSDL::TakeNewSize() {
    if (mWnd == nullptr) {
        return;
    }
    ReadPixelSize();
    // The GL calls below act on whichever context is current on this thread, so they must not run
    // on another one. A Vulkan window also stops here, with its size updated.
    if (mCtx == nullptr || SDL_GL_GetCurrentContext() != mCtx) {
        return;
    }
    // The renderer keeps its own record of this state: it is put back as it was.
    GLint framebuffer = 0;
    GLfloat clearColour[4] = {};
    GLboolean colourMask[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Framebuffer 0 is the window itself. The scissor test and the colour mask both limit glClear,
    // so they are opened first to let it reach every pixel and channel.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(mWnd);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
    // Only the draw binding was changed, so only it is put back; the read binding was never
    // touched.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

// Gives the desktop size of the display that holds the window, or of display 0 when there is no
// window or its display is unknown. The origin is 0, 0 whichever display is meant, and a failed
// query returns a default rectangle.
MonitorRect GfxWindowBackendSDL::GetPrimaryMonitorRect() {
    int display = 0;
    if (mWnd != nullptr) {
        display = SDL_GetWindowDisplayIndex(mWnd);
        if (display < 0) {
            SPDLOG_WARN("Can't detect on which monitor we are. Probably out of display area? ({})", SDL_GetError());
            display = 0;
        }
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
        SPDLOG_ERROR("Failed to get SDL Desktop Display Mode: ({})", SDL_GetError());
        return {};
    }
    return MonitorRect{0, 0, mode.w, mode.h};
}

void GfxWindowBackendSDL::HandleEvents() {
    // SDL_PeepEvents doesn't gather input by itself, so without this call the loops would find
    // only what was queued before.
    SDL_PumpEvents();
    SDL_Event event;
    // Gamepad arrivals and removals stay queued for the device handler.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_CONTROLLERBUTTONUP) > 0) {
        HandleSingleEvent(event);
    }
    // The two ranges leave out just the added and removed events between them. Events from this
    // upper range, such as file drops, are handled after those of the lower one even if they
    // arrived earlier.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEREMAPPED, SDL_LASTEVENT) > 0) {
        HandleSingleEvent(event);
    }
}

void GfxWindowBackendSDL::HandleSingleEvent(const SDL_Event& event) {
    if (mRastraGui) {
        // The GUI gets a pointer to the event, so this has to come before the switch, which frees
        // the path of a dropped file.
        mRastraGui->HandleWindowEvents(WindowEvent{&event});
    } else {
        SPDLOG_ERROR("gfx_sdl: Gui is not a RastraGui; cannot dispatch window event");
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            ReadPixelSize();
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE && mWnd != nullptr &&
                   event.window.windowID == SDL_GetWindowID(mWnd)) {
            // Reached only for this window's ID: closing another window of the process doesn't
            // stop the game.
            mIsRunning = false;
        }
        break;
    case SDL_QUIT:
        mIsRunning = false;
        break;
    case SDL_KEYDOWN:
        OnKeydown(event.key.keysym.scancode);
        break;
    case SDL_KEYUP:
        OnKeyup(event.key.keysym.scancode);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL counts buttons from 1 and the callbacks from 0, so left changes from 1 to 0.
        OnMouseButtonDown(event.button.button - 1);
        break;
    case SDL_MOUSEBUTTONUP:
        OnMouseButtonUp(event.button.button - 1);
        break;
    case SDL_MOUSEWHEEL:
        mMouseWheelX = event.wheel.preciseX;
        mMouseWheelY = event.wheel.preciseY;
        break;
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            if (mFileDrop) {
                mFileDrop->SetDroppedFile(event.drop.file);
            }
            // SDL hands over ownership of the path, so it is freed here whether or not a sink took
            // it, and only after the sink has been called.
            SDL_free(event.drop.file);
        }
        break;
    default:
        break;
    }
}

int GfxWindowBackendSDL::TranslateScancode(int sdlScancode) const {
    // The bounds match the table's 512 entries. A scancode outside them gives 0, the same as a key
    // without a mapping.
    return sdlScancode >= 0 && sdlScancode < 512 ? mSdlToVessaTable[sdlScancode] : 0;
}

// Searches the table backwards from code to scancode. If several scancodes share a code, the
// lowest wins; if none has it, the result is 0, SDL's unknown scancode.
int GfxWindowBackendSDL::UntranslateScancode(int code) const {
    for (int i = 0; i < 512; i++) {
        if (mSdlToVessaTable[i] == code) {
            return i;
        }
    }
    return 0;
}

void GfxWindowBackendSDL::OnKeydown(int sdlScancode) {
    const int code = TranslateScancode(sdlScancode);
    if (mOnKeyDown) {
        // Keys without a mapping are still reported, as code 0. The callback's return value is not
        // used.
        mOnKeyDown(code);
    }
}

void GfxWindowBackendSDL::OnKeyup(int sdlScancode) {
    const int code = TranslateScancode(sdlScancode);
    if (mOnKeyUp) {
        mOnKeyUp(code);
    }
}

void GfxWindowBackendSDL::OnMouseButtonDown(int index) {
    // Indexes 0 to 4 are SDL's named buttons: left, middle, right and the two extra ones. Presses
    // of higher ones are dropped.
    if (index >= 0 && index <= 4 && mOnMouseButtonDown) {
        mOnMouseButtonDown(index);
    }
}

void GfxWindowBackendSDL::OnMouseButtonUp(int index) {
    if (mOnMouseButtonUp) {
        mOnMouseButtonUp(index);
    }
}

bool GfxWindowBackendSDL::IsFrameReady() {
    return true;
}

void GfxWindowBackendSDL::SwapBuffersBegin() {
    // Read on each frame, so a change of the variable takes effect at the next swap. Without
    // console variables vsync is on.
    const bool vsync = mConsoleVariable ? mConsoleVariable->Get(kCVarVsyncEnabled) != 0 : true;
    // The driver is called only when the setting changes, not on each frame.
    if (vsync != mVsyncEnabled) {
        mVsyncEnabled = vsync;
        if (mCtx != nullptr) {
            SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        }
        if (mRenderer != nullptr) {
            SDL_RenderSetVSync(mRenderer, vsync ? 1 : 0);
        }
    }
    // The wait comes before the swap, so that the finished frame appears at its due time. It also
    // paces windows without an OpenGL context, for which nothing is swapped here.
    sSdlWindow.previousTime = PaceFrame(sSdlWindow.previousTime, mTargetFps, Lumo::TheClock());
    if (mCtx != nullptr) {
        SDL_GL_SwapWindow(mWnd);
    }
}

// Empty because SwapBuffersBegin has already done both the wait and the swap.
void GfxWindowBackendSDL::SwapBuffersEnd() {}

double GfxWindowBackendSDL::GetTime() {
    return 0.0;
}

int GfxWindowBackendSDL::GetTargetFps() {
    return static_cast<int>(mTargetFps);
}

void GfxWindowBackendSDL::SetTargetFps(int fps) {
    // A value of 0 is stored as it is; PaceFrame then treats it as one frame per second.
    mTargetFps = static_cast<uint32_t>(fps);
}

void GfxWindowBackendSDL::SetMaxFrameLatency(int latency) {}

const char* GfxWindowBackendSDL::GetKeyName(int scancode) {
    // The argument is a code from the translation table, not SDL's own, so it is mapped back
    // before SDL is asked. An unknown code gives an empty name.
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(UntranslateScancode(scancode)));
}

bool GfxWindowBackendSDL::CanDisableVsync() {
    return true;
}

bool GfxWindowBackendSDL::IsRunning() {
    return mIsRunning;
}

// Frees the context and renderer before the window they were made for. Each pointer is cleared, so
// a second call, for instance after a failed Init, skips what is already gone.
void GfxWindowBackendSDL::Destroy() {
    if (mCtx != nullptr) {
        SDL_GL_DeleteContext(mCtx);
        mCtx = nullptr;
    }
    if (mRenderer != nullptr) {
        SDL_DestroyRenderer(mRenderer);
        mRenderer = nullptr;
    }
    if (mWnd != nullptr) {
        SDL_DestroyWindow(mWnd);
        mWnd = nullptr;
    }
    // Shuts down every SDL subsystem in the process, not only the video that Init opened, so other
    // users of SDL must be finished by now.
    SDL_Quit();
}

} // namespace Rastra
