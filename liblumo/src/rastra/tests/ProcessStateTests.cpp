/*
 * Checks that one call of ResetProcessState returns the renderer's global state to its starting
 * values, and that the frame time report counts its period from the first picture. The first test
 * dirties fields in many modules, resets once, then compares them with their start values. A
 * module that gains global state needs a line in both halves to be covered by name. The second
 * test works on a local object and passes in its own times.
 */
#include "rastra/FrameTimeStats.h"
#include "rastra/ProcessState.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/FrameReplay.h"
#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/Interp2D.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/TextureMemory.h"
#include "rastra/interpreter/Ucode.h"
#include "rastra/interpreter/WordRanges.h"

#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Never needs to resolve anything: the test only wants a function address that differs from the
// null the reset must restore.
void* Resolve(uint32_t) {
    return nullptr;
}

// Every module of the renderer is left as a run leaves it; the one reset takes each back to its start.
TEST(RendererProcessState, OneResetTakesEveryModuleBackToItsStart) {
    auto gfx = std::make_shared<Rastra::Interpreter>();
    Rastra::GfxSetInstance(gfx);
    Rastra::gPortServices.addressResolver = &Resolve;
    Rastra::gPortServices.replayFrame = true;
    Rastra::gPortServices.drawLog = true;
    // Returns 7 so that the 0 read through PortViTick after the reset can only mean that the
    // service is gone.
    Rastra::Services().ViTick = [] { return uint64_t{7}; };
    Rastra::gDispatch.opFrames = 3;
    Rastra::gDispatch.havePrevRun = true;
    Rastra::RastraGfx list[1] = {};
    // Leaves an entry on the command stack; the reset has to empty it, or the dispatcher would
    // keep a pointer to this local array.
    Rastra::gDispatch.execStack.start(list);
    Rastra::gDispatch.ucodeHandlerIndex = 0;
    Rastra::gFrameReplay.replay = std::make_unique<Rastra::ReplayState>();
    Rastra::gFrameReplay.snapSeries[1] = 0;
    Rastra::gFrameReplay.lastDrawsPerBuffer[1] = 2;
    Rastra::gInterp2D.rectMove[Rastra::Interp2DKey{}].push_back({1, 1});
    Rastra::gRenderTargets.offscreenFbs[0x1000] = Rastra::RttInfo{};
    std::vector<uint8_t> memory(64);
    // Fills the queue of forgotten render targets, which is checked apart from the offscreenFbs
    // map.
    Port_GfxForgetRenderTargets(memory.data(), memory.size());
    Rastra::gRunFlags.anchor = 2;
    Rastra::gRunFlags.hostFrameNo = 40;
    Rastra::gLastTimgCmd.frame = 40;
    // The start value here is -1, not 0, so a reset that merely zeroed the record would fail.
    Rastra::gTextureDecode.ci4RawPalette = 3;
    Rastra::gTextureDecode.texDumpCount = 5;
    // Real bytes are stored, since the check after the reset looks at the entry's contents and not
    // just at the position for the next one.
    Rastra::gTextureDecode.importHashMemo.entries[0].bytes.assign(16, 0xA5);
    Rastra::gTextureDecode.importHashMemo.next = 1;
    Rastra::gTextureMemory.regions.push_back(Rastra::TmemRegion{0, 8, nullptr, std::vector<uint8_t>(8)});
    // The size and the word size must be valid, otherwise the range is ignored and the later check
    // for an empty list proves nothing.
    Port_RegisterWordArray(memory.data(), memory.size(), 2);
    Rastra::gPortScreen.width = 320;
    Rastra::sSpirvCompiles = 4;
    Rastra::gPortGpuBuffers = 9;
    Rastra::gOpenGL.numFloats = 4;
    Rastra::gVulkan.stats.programs = 1;
    Rastra::PortGpuByLabel("picture", 0.5);

    Rastra::ResetProcessState();

    EXPECT_EQ(Rastra::GfxGetInstance(), nullptr);
    EXPECT_EQ(Rastra::Interpreter::GetCurrentWindow(), nullptr);
    EXPECT_EQ(Rastra::gPortServices.addressResolver, nullptr);
    EXPECT_FALSE(Rastra::gPortServices.replayFrame);
    EXPECT_FALSE(Rastra::gPortServices.drawLog);
    EXPECT_EQ(Rastra::PortViTick(), 0u) << "no video-interface service";
    EXPECT_EQ(Rastra::gDispatch.opFrames, 0);
    EXPECT_FALSE(Rastra::gDispatch.havePrevRun);
    EXPECT_TRUE(Rastra::gDispatch.execStack.cmd_stack.empty());
    // The dispatcher starts with a particular handler, so the expected value is named instead of
    // taken as 0.
    EXPECT_EQ(Rastra::gDispatch.ucodeHandlerIndex, static_cast<uint32_t>(Rastra::ucode_rastraex2));
    EXPECT_EQ(Rastra::gFrameReplay.replay, nullptr);
    EXPECT_TRUE(Rastra::gFrameReplay.snapSeries.empty());
    EXPECT_TRUE(Rastra::gFrameReplay.lastDrawsPerBuffer.empty());
    EXPECT_TRUE(Rastra::gInterp2D.rectMove.empty());
    EXPECT_TRUE(Rastra::gRenderTargets.offscreenFbs.empty());
    EXPECT_FALSE(Rastra::RttForgetsQueued());
    EXPECT_TRUE(Rastra::RttQueuedForgetsForTesting().empty());
    EXPECT_EQ(Rastra::gRunFlags.anchor, 0);
    EXPECT_EQ(Rastra::gRunFlags.hostFrameNo, 0u);
    EXPECT_EQ(Rastra::gLastTimgCmd.frame, 0u);
    EXPECT_EQ(Rastra::gTextureDecode.ci4RawPalette, -1);
    EXPECT_EQ(Rastra::gTextureDecode.texDumpCount, 0u);
    EXPECT_TRUE(Rastra::gTextureDecode.importHashMemo.entries[0].bytes.empty()) << "no copy of the run's bytes kept";
    EXPECT_TRUE(Rastra::gTextureMemory.regions.empty());
    EXPECT_TRUE(Rastra::WordRanges().empty());
    EXPECT_EQ(Rastra::gPortScreen.width, 0);
    EXPECT_EQ(Rastra::sSpirvCompiles, 0);
    EXPECT_EQ(Rastra::gPortGpuBuffers, 0u);
    // Asks the registry as a whole, beside the single fields checked above.
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
    // A superset, so further registered records do no harm, while the loss or renaming of one
    // listed here fails the test.
    EXPECT_THAT(
        Lumo::StateRecords::Names(),
        ::testing::IsSupersetOf({"renderer instance handle", "renderer port services", "renderer dispatcher",
                                 "renderer frame replay", "renderer 2D interpolation", "renderer render targets",
                                 "renderer run flags", "renderer texture diagnostics", "renderer texture decoding",
                                 "renderer texture memory", "renderer word arrays", "OpenGL backend", "Vulkan backend",
                                 "SDL window backend", "screen picture", "frame timing", "renderer triangle set-up",
                                 "window bridges, renderer window", "renderer GUI sampler"}));
}

// The report's period starts at its first picture, at program start and after a reset alike: the record holds no
// clock reading of its own.
TEST(RendererProcessState, TheFrameTimeReportStartsItsPeriodAtTheFirstPicture) {
    Rastra::FrameTimeStats stats;
    // An hour past the clock's zero, so that a period wrongly counted from zero would already be
    // over at the first picture and give a report at once.
    const auto first = Lumo::MonotonicClock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(stats.Add(1, 2, 3, 4, first), "");
    // One millisecond short of the two-second period, so still no report.
    EXPECT_EQ(stats.Add(1, 2, 3, 4, first + std::chrono::milliseconds(1999)), "");
    const std::string report = stats.Add(1, 2, 3, 4, first + std::chrono::seconds(2));
    // Three pictures, the first and the reporting one included, over 2 seconds make 1.5 per
    // second.
    EXPECT_NE(report.find("[frametime]   1.5 pictures/s"), std::string::npos) << report;
}

} // namespace
