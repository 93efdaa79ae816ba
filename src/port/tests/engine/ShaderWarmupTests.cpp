/*
 * Runs the start-up shader warm-up against a recording rendering API: keys are parsed from the
 * shipped list and the user's list, built through a real interpreter, and programs first met later
 * are appended to the user's list. The fixture stands in for the renderer window through a host of
 * callbacks, which count pumps and frames and note when the progress window comes and goes. The
 * warm-up, the port services and the interpreter instance are process-wide state, so SetUp and
 * TearDown both reset them. The last test draws the progress window alone, on a painter that
 * writes its calls down as text.
 */
#include "port/engine/shader_warmup.h"

#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"

#include "lumo/resource/File.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include "fakes/BuiltinResources.h"
#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Port::ShaderKey;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An API that builds the whole list itself, as the Vulkan prebuild does.
class PrebuildingApi : public Fakes::RecordingRenderingApi {
public:
    // Returning true claims the whole list, so the warm-up has nothing left to step through; the
    // size is kept to show that the list did arrive.
    bool PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids) override {
        mPrebuilt = ids.size();
        return true;
    }
    size_t mPrebuilt = 0;
};

// The interpreter on a recording API and a fake window, driven the way the renderer window drives it.
class ShaderWarmup : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left in the process-wide state before the interpreter
        // starts. The host is set last, after Reset and once there is an interpreter for it to
        // hand out.
        Port::ShaderWarmup::Reset();
        Rastra::InstallServices({});
        Rastra::gPortServices.shaderCreated = nullptr;
        StartInterpreter(mApi);
        Port::SetShaderWarmupHost(Host());
    }

    void TearDown() override {
        // The host's callbacks capture this fixture, so they are taken away before it is
        // destroyed.
        Port::SetShaderWarmupHost({});
        Port::ShaderWarmup::Reset();
        Rastra::gPortServices.shaderCreated = nullptr;
        Rastra::GfxSetInstance(nullptr);
        // The global handle outlives the fixture, so its resource manager is released here and not
        // carried into the next test.
        Rastra::gInstanceHandle.resourceManager.reset();
    }

    // May be called again within a test to move to another API: the host reads mGfx at each call
    // and so follows the change. A failed ASSERT_TRUE here leaves only this helper; the test is
    // marked as failed, but its body goes on.
    void StartInterpreter(Rastra::GfxRenderingAPI& api) {
        mGfx = std::make_shared<Rastra::Interpreter>();
        Rastra::GfxSetInstance(mGfx);
        ASSERT_TRUE(mGfx->Init(&mWindow, &api, "Test", false, 320, 240, 0, 0, nullptr, nullptr));
    }

    Port::ShaderWarmupHost Host() {
        Port::ShaderWarmupHost host;
        host.interpreter = [this] { return mGfx; };
        host.isRunning = [this] { return mRunning; };
        host.handleEvents = [this] {
            // The counter is raised before the comparison, so the first pump is number 1. With
            // mCloseAtPump = 1 the window closes during the first pump; the default of -1 is never
            // reached by counting up.
            if (++mPumps == mCloseAtPump) {
                mRunning = false;
            }
        };
        host.drawFrame = [this](Rastra::RastraGfx* dl) {
            mGfx->StartFrame();
            mGfx->Run(dl, mNoReplacements);
            mGfx->EndFrame();
            mFrames++;
            return true;
        };
        host.addWindow = [this](std::shared_ptr<Port::ShaderWarmupWindow> w) { mWindows.push_back("add"); };
        host.removeWindow = [this](const std::string& name) { mWindows.push_back("remove " + name); };
        host.resourceManager = [this] { return mResources.Manager(); };
        host.pause = [] {};
        return host;
    }

    std::vector<std::string> UserListLines() {
        std::ifstream in(mTemp.File("shaders.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Counts the shipped keys with the same parser the warm-up uses, so the tests need no fixed
    // number. It resets the warm-up on both sides, which throws away any progress: call it before
    // a run, not during or after one. The host is set again after the second Reset for the run
    // that follows.
    size_t BuiltinCount() {
        std::vector<ShaderKey> keys;
        Port::ShaderWarmup::Reset();
        auto file = mResources.Manager()->GetArchiveManager()->LoadFile("port/shader_warmup.txt");
        Port::Parse(std::string(file->Buffer->begin(), file->Buffer->end()), keys);
        Port::ShaderWarmup::Reset();
        Port::SetShaderWarmupHost(Host());
        return keys.size();
    }

    Fakes::TemporaryFolder mTemp{"quenlow-warmup"};
    // Built from mTemp's path, so it has to be declared after mTemp.
    Fakes::ScopedEnv mList{"PORT_SHADER_LIST", mTemp.File("shaders.txt")};
    Fakes::ScopedEnv mNoWarmup{"PORT_NO_SHADER_WARMUP", std::nullopt};
    Fakes::BuiltinResources mResources;
    Fakes::RecordingRenderingApi mApi;
    Fakes::FakeWindowBackend mWindow;
    std::shared_ptr<Rastra::Interpreter> mGfx;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
    bool mRunning = true;
    int mPumps = 0;
    int mCloseAtPump = -1;
    int mFrames = 0;
    std::vector<std::string> mWindows;
};

// Seven lines give two keys, in the order first seen. Leading zeros don't matter: 0000000080008000
// reads as 0x80008000. The last line repeats the first key and is dropped.
TEST_F(ShaderWarmup, ParseReadsTwoHexNumbersPerLineAndSkipsTheRest) {
    std::vector<ShaderKey> keys;
    Port::Parse("# comment\n\n10001000 fffffffffffe0000\nnot a key\n0000000080008000 fffffffffffe0000\n"
                "10001000 fffffffffffe0000\n",
                keys);
    EXPECT_THAT(keys,
                ElementsAre(ShaderKey{0x10001000, 0xfffffffffffe0000}, ShaderKey{0x80008000, 0xfffffffffffe0000}));
}

TEST_F(ShaderWarmup, BuildsTheBuiltinAndUserListsBehindTheProgressScreen) {
    const size_t shipped = BuiltinCount();
    ASSERT_GT(shipped, 10u);
    {
        // The block closes the stream, so both lines are on disk before the warm-up reads the
        // file.
        std::ofstream user(mTemp.File("shaders.txt"));
        user << "0000000080008000 fffffffffffe0000\n"  // also shipped
             << "0000000000001000 fffffffffffe0000\n"; // the user's own
    }
    Fakes::ScopedEnv trace("PORT_TRACE_SHADERS", "1");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Port::RunShaderWarmup());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One of the two user keys is also shipped and counts as shipped, so the total is shipped + 1
    // and the user's share is 1, not 2.
    EXPECT_THAT(err, HasSubstr("[shader] warm-up: " + std::to_string(shipped + 1) + " programs (" +
                               std::to_string(shipped) + " shipped, 1 from " + mTemp.File("shaders.txt") + ")\n"));
    EXPECT_THAT(err, HasSubstr("[shader] startup warm-up complete; starting intro\n"));
    EXPECT_EQ(mApi.Calls("CreateAndLoadNewShader").size(), shipped + 1);
    EXPECT_THAT(mWindows, ElementsAre("add", "remove Shader warm-up"));
    EXPECT_GE(mFrames, 1);
    EXPECT_EQ(Port::ShaderWarmupScreen(), nullptr);
    // Nothing built from the lists is recorded again.
    EXPECT_EQ(UserListLines().size(), 2u);
}

TEST_F(ShaderWarmup, NewProgramsDuringPlayAreAppendedOnceAndKnownOnesNever) {
    Port::BeginShaderWarmup();
    // Steps the warm-up by hand until it reports that nothing is left; the hook that records new
    // programs is expected to be in place by then.
    while (Port::PumpShaderWarmup()) {
    }
    ASSERT_NE(Rastra::gPortServices.shaderCreated, nullptr);
    // Three calls leave one line: the shipped key is already known, and the second 0x1234 was
    // recorded just before. Both numbers are padded to 16 hex digits.
    Port::Record(0x80008000, 0xfffffffffffe0000); // shipped
    Port::Record(0x1234, 0x5678);
    Port::Record(0x1234, 0x5678);
    EXPECT_THAT(UserListLines(), ElementsAre("0000000000001234 0000000000005678"));
}

TEST_F(ShaderWarmup, SwitchedOffShowsNothingButStillRecords) {
    Fakes::ScopedEnv off("PORT_NO_SHADER_WARMUP", "1");
    Fakes::ScopedEnv trace("PORT_TRACE_PACING", "1");
    ::testing::internal::CaptureStderr();
    // Being switched off still counts as success, so the game goes on to start. The recording hook
    // is installed all the same, and is called directly below as the renderer would call it.
    EXPECT_TRUE(Port::RunShaderWarmup());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(", off\n"));
    EXPECT_TRUE(mWindows.empty());
    EXPECT_TRUE(mApi.Calls("CreateAndLoadNewShader").empty());
    ASSERT_NE(Rastra::gPortServices.shaderCreated, nullptr);
    Rastra::gPortServices.shaderCreated(0xAB, 0xCD);
    EXPECT_THAT(UserListLines(), ElementsAre("00000000000000ab 00000000000000cd"));
}

// A FIFO as the user's list used to block the start in its read, and every recorded program in its append.
TEST_F(ShaderWarmup, AListThatIsNoRegularFileIsNeitherReadNorWritten) {
    const size_t shipped = BuiltinCount();
    ASSERT_EQ(::mkfifo(mTemp.File("shaders.txt").c_str(), 0600), 0);
    // Started before the run: the FIFO has no process at its other end, so a blocking open would
    // wait forever and has to fall within these 30 seconds.
    Fakes::Watchdog watchdog("a FIFO as the shader list", std::chrono::seconds(30));
    EXPECT_TRUE(Port::RunShaderWarmup());
    EXPECT_EQ(mApi.Calls("CreateAndLoadNewShader").size(), shipped);
    ASSERT_NE(Rastra::gPortServices.shaderCreated, nullptr);
    Rastra::gPortServices.shaderCreated(0xAB, 0xCD);
}

TEST_F(ShaderWarmup, ClosingTheWindowStopsTheWarmupAndTheGame) {
    // The first pump already closes the window. No frame is drawn after that, the result is false
    // so that the caller doesn't start the game, and the progress window is still removed.
    mCloseAtPump = 1;
    EXPECT_FALSE(Port::RunShaderWarmup());
    EXPECT_THAT(mWindows, ElementsAre("add", "remove Shader warm-up"));
    EXPECT_EQ(mFrames, 0);
}

TEST_F(ShaderWarmup, NoProgressWindowWhenTheApiPrebuildsEverything) {
    PrebuildingApi api;
    // SetUp bound the interpreter to mApi, so a second one is started on the prebuilding API.
    StartInterpreter(api);
    EXPECT_TRUE(Port::RunShaderWarmup());
    EXPECT_TRUE(mWindows.empty());
    EXPECT_GT(api.mPrebuilt, 10u);
}

TEST_F(ShaderWarmup, WithoutAnInterpreterNothingIsQueued) {
    // The fixture and the global instance each hold a reference, so both are dropped. The warm-up
    // still returns true: having no interpreter doesn't stop the start.
    mGfx.reset();
    Rastra::GfxSetInstance(nullptr);
    EXPECT_TRUE(Port::RunShaderWarmup());
    EXPECT_TRUE(mWindows.empty());
}

class RecordingPainter : public Port::ProgressPainter {
public:
    void FillRect(float x0, float y0, float x1, float y1, uint32_t colour) override {
        mOps.push_back(fmt::format("rect {} {} {} {} {:08X}", x0, y0, x1, y1, colour));
    }
    // A fixed width makes the centred title predictable: (1280 - 100) / 2 = 590.
    float TextWidth(const char*) override { return 100.0f; }
    void Text(float x, float y, uint32_t colour, const char* text) override {
        mOps.push_back(fmt::format("text {} {} {:08X} {}", x, y, colour, text));
    }
    std::vector<std::string> mOps;
};

TEST(ShaderWarmupWindow, DrawsBlackScreenTitleTrackAndDonePart) {
    Port::ShaderWarmupWindow window;
    window.progress = 0.25f;
    RecordingPainter painter;
    // The track is 320 wide and centred, from 640 - 160 = 480 to 800, and starts at half the
    // height, 360. A progress of 0.25 fills 80 of the 320, so the done part ends at 560.
    window.Draw(painter, 0, 0, 1280, 720);
    EXPECT_THAT(painter.mOps, ElementsAre("rect 0 0 1280 720 FF000000", "text 590 336 FFFFFFFF Preparing shaders",
                                          "rect 480 360 800 368 FF373737", "rect 480 360 560 368 FFFFA262"));
    RecordingPainter narrow;
    // The last four arguments are origin and size, not two corners. The centre is 10 + 200 / 2 =
    // 110 and the track 0.7 * 200 = 140 wide, so it runs from 40 to 180, with its top at 20 + 100
    // / 2 = 70.
    window.Draw(narrow, 10, 20, 200, 100);
    EXPECT_EQ(narrow.mOps[2], "rect 40 70 180 78 FF373737"); // 0.7 of the width when that is less than 320
}

} // namespace
