#include "fakes/GoldenImage.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Windows of other clients come and go, and an input-only window takes no damage: neither is an error here.
int IgnoreFirstPictureXError(Display*, XErrorEvent*) {
    return 0;
}

// Watches the X server for what a child process draws into its windows: at each drawing the window is read back
// while the server holds every other client, so the picture read is the one just drawn.
class DrawingWatch {
public:
    DrawingWatch() : mDisplay(XOpenDisplay(nullptr)) {
        if (mDisplay == nullptr) {
            return;
        }
        XSetErrorHandler(IgnoreFirstPictureXError);
        int error = 0;
        int major = 1;
        int minor = 1;
        mReady = XDamageQueryExtension(mDisplay, &mDamageEvent, &error) != 0 &&
                 XDamageQueryVersion(mDisplay, &major, &minor) != 0;
        XSelectInput(mDisplay, DefaultRootWindow(mDisplay), SubstructureNotifyMask);
        XSync(mDisplay, False);
    }
    ~DrawingWatch() {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    DrawingWatch(const DrawingWatch&) = delete;
    DrawingWatch& operator=(const DrawingWatch&) = delete;

    bool Ready() const { return mReady; }

    // The first picture with anything but black in it that `pid` draws, waited for up to `limit`.
    std::optional<Fakes::RgbaImage> FirstPicture(pid_t pid, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (XPending(mDisplay) == 0) {
                pollfd ready{ConnectionNumber(mDisplay), POLLIN, 0};
                poll(&ready, 1, 50);
                continue;
            }
            XEvent event{};
            XNextEvent(mDisplay, &event);
            if (event.type == CreateNotify) {
                XDamageCreate(mDisplay, event.xcreatewindow.window, XDamageReportRawRectangles);
                continue;
            }
            if (event.type != mDamageEvent + XDamageNotify) {
                continue;
            }
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (!Fakes::WindowOwnedBy(mDisplay, damage.drawable, pid)) {
                continue;
            }
            XGrabServer(mDisplay);
            std::optional<Fakes::RgbaImage> picture = Read(damage.drawable);
            XUngrabServer(mDisplay);
            XFlush(mDisplay);
            if (picture && !AllBlack(*picture)) {
                return picture;
            }
        }
        return std::nullopt;
    }

private:
    std::optional<Fakes::RgbaImage> Read(Window window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return std::nullopt;
        }
        Fakes::RgbaImage picture;
        picture.Width = static_cast<uint32_t>(attributes.width);
        picture.Height = static_cast<uint32_t>(attributes.height);
        picture.Pixels.reserve(static_cast<size_t>(picture.Width) * picture.Height * 4u);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.Pixels.insert(picture.Pixels.end(),
                                      {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                       static_cast<uint8_t>(pixel), 0xFF});
            }
        }
        XDestroyImage(image);
        return picture;
    }

    static bool AllBlack(const Fakes::RgbaImage& picture) {
        for (size_t i = 0; i < picture.Pixels.size(); i += 4) {
            if (picture.Pixels[i] != 0 || picture.Pixels[i + 1] != 0 || picture.Pixels[i + 2] != 0) {
                return false;
            }
        }
        return true;
    }

    Display* mDisplay;
    int mDamageEvent = 0;
    bool mReady = false;
};

// A first start of the launcher on an empty application folder, with a script of timed steps.
Fakes::ProgramRun::Env FirstStartEnv(const fs::path& home, const fs::path& script) {
    Fakes::ProgramRun::Env env{
        {"LUMO_HOME", home.string()}, {"PORT_NO_MESSAGEBOX", "1"}, {"PORT_LAUNCHER_SCRIPT", script.string()}};
    for (const char* name :
         {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS", "PORT_LAUNCHER_PLAY_AFTER",
          "PORT_LAUNCHER_SHOT", "PORT_LAUNCHER_HANDHELD", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
        env.emplace(name, std::nullopt);
    }
    return env;
}

// A first start: the window opens at its configured 640 x 480 and the launcher sizes it. The first picture the
// user sees is the whole launcher at its own size, not a part of it drawn at the size the window was opened with
// (the software rasteriser kept that size until a picture had been shown).
TEST(LauncherFirstPicture, IsTheWholeLauncherAtItsSize) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    DrawingWatch watch;
    if (!watch.Ready()) {
        GTEST_SKIP() << "no X display with the DAMAGE extension";
    }
    Fakes::TemporaryFolder home("quenlow-home");
    Fakes::TemporaryFolder output("quenlow-output");
    const fs::path script = output.Path() / "quit.txt";
    std::ofstream(script) << "30 quit\n";
    Fakes::ProgramRun run(QUENLOW_BINARY, {}, FirstStartEnv(home.Path(), script), output.Path());
    Fakes::XDisplay x;
    if (x.Open()) {
        x.ParkPointer();
    }
    run.Start();
    const std::optional<Fakes::RgbaImage> first = watch.FirstPicture(run.Pid(), 60s);
    EXPECT_EQ(run.Wait(60s), 0) << run.Err();
    ASSERT_TRUE(first.has_value()) << "no picture was drawn: " << run.Err();
    EXPECT_EQ(first->Width, 960u);
    EXPECT_EQ(first->Height, 556u);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_main", *first, Fakes::ScreenshotTolerance()));
}

// The font atlas comes with the program: the build wrote it beside the binary, and a first start reads it there
// instead of rasterising the fonts and keeping its own copy in the application folder.
TEST(LauncherFirstPicture, FontAtlasComesBuiltWithTheProgram) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(QUENLOW_BINARY).parent_path() / "font-atlas-built.bin"));
    Fakes::TemporaryFolder home("quenlow-home");
    Fakes::TemporaryFolder output("quenlow-output");
    const fs::path script = output.Path() / "quit.txt";
    std::ofstream(script) << "0 quit\n";
    Fakes::ProgramRun run(QUENLOW_BINARY, {}, FirstStartEnv(home.Path(), script), output.Path());
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 60s), 0) << run.Err();
    EXPECT_TRUE(fs::exists(home.Path() / "quenlow.cfg.json"));
    EXPECT_FALSE(fs::exists(home.Path() / "font-atlas.bin"));
}

} // namespace
