/*
 * Drives the scene binary as a child process on a real display and judges it from outside, by exit
 * status, error output and the picture files it leaves. The fixture first has that binary write
 * its own ROM into a temporary folder, and the test then starts it again on that ROM with a
 * schedule passed through environment variables.
 */
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The booted game on a real window, driven only by the timed window actions and captures of unattended runs.
class WindowActionRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        mRom = mOutput.Path() / "scene.rom";
        Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", mRom.string()}, {}, mOutput.Path());
        write.Start();
        // A fatal failure here keeps the test body from running, so it does not start without a
        // ROM.
        ASSERT_EQ(write.Wait(30s), 0) << write.Err();
        fs::create_directories(mShots);
    }

    // Entries already in `env` win, because emplace leaves an existing key alone; a test can
    // therefore override these defaults. The names in the loop are entered with no value, which is
    // distinct from an empty string.
    Fakes::ProgramRun Make(Fakes::ProgramRun::Env env) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_LANGUAGE", "2");
        env.emplace("PORT_SKIP_OPENING", "1");
        env.emplace("PORT_FLASH_FILE", (mOutput.Path() / "scene.flash").string());
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_REALTIME", "PORT_REPLAY", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(QUENLOW_SCENE_RUN_BINARY, {mRom.string()}, std::move(env), mOutput.Path());
    }

    // Width and height from a PPM header.
    static std::pair<int, int> PictureSize(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int width = 0;
        int height = 0;
        in >> magic >> width >> height;
        return magic == "P6" ? std::pair{width, height} : std::pair{0, 0};
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
    fs::path mRom;
    // Built from mOutput, so it has to stay declared after it.
    fs::path mShots = mOutput.Path() / "shots";
};

TEST_F(WindowActionRun, ResizesCapturesAndClosesAtItsRetraces) {
    Fakes::ProgramRun run = Make({{"PORT_QUIT_AT", "150"},
                                  {"PORT_DEBUG_RESIZE", "40:400x300,60:480x360"},
                                  {"PORT_DEBUG_MINIMIZE", "80:100"},
                                  {"PORT_SCREENSHOT_DIR", mShots.string()},
                                  {"PORT_SHOT_AT", "120"}});
    run.Start();
    ASSERT_EQ(run.Wait(90s), 0) << run.Err();
    const std::string err = run.Err();
    // The frame number is matched by its first digit, so a resize asked for at 40 passes when
    // logged at 40 to 49.
    EXPECT_NE(err.find("[resize] window -> 400x300 at frame 4"), std::string::npos) << err;
    EXPECT_NE(err.find("[resize] window -> 480x360 at frame 6"), std::string::npos) << err;
    EXPECT_NE(err.find("[minimize] window minimized at frame"), std::string::npos) << err;
    EXPECT_NE(err.find("[minimize] window restored at frame"), std::string::npos) << err;
    EXPECT_NE(err.find("[quit] window close at frame 15"), std::string::npos) << err;
    bool stop = false;
    bool changed = false;
    for (const auto& entry : fs::directory_iterator(mShots)) {
        const std::string name = entry.path().filename().string();
        stop = stop || name.starts_with("stop_");
        changed = changed || name.starts_with("frame_");
        const auto [width, height] = PictureSize(entry.path());
        EXPECT_GT(width, 0) << name;
        // The header text plus three bytes a pixel: 400x300 gives 15 + 360000 = 360015 bytes, so a
        // truncated picture fails.
        EXPECT_EQ(fs::file_size(entry.path()),
                  static_cast<uintmax_t>(width) * height * 3 +
                      ("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n").size())
            << name;
    }
    EXPECT_TRUE(stop) << err;
    EXPECT_TRUE(changed) << err;
}

} // namespace
