#include "rastra/FrameTimeStats.h"
#include "rastra/ProcessState.h"
#include "rastra/backends/GfxRenderingAPI.h"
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

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void* Resolve(uint32_t) {
    return nullptr;
}

// Every module of the renderer is left as a run leaves it; the one reset takes each back to its start.
TEST(RendererProcessState, OneResetTakesEveryModuleBackToItsStart) {
    auto gfx = std::make_shared<Rastra::Interpreter>();
    Rastra::GfxSetInstance(gfx);
    Rastra::gPortAddressResolver = &Resolve;
    Rastra::gPortReplayFrame = true;
    gPortDrawLog = true;
    Rastra::Services().ViTick = [] { return uint64_t{7}; };
    Rastra::sOpFrames = 3;
    Rastra::Dispatch::State().havePrevRun = true;
    Rastra::RastraGfx list[1] = {};
    Rastra::g_exec_stack.start(list);
    Rastra::ucode_handler_index = 0;
    Rastra::sReplay = std::make_unique<Rastra::ReplayState>();
    Rastra::sSnapSeries[1] = 0;
    Rastra::sLastDrawsPerBuffer[1] = 2;
    Rastra::sRectMove[Rastra::Interp2DKey{}].push_back({1, 1});
    Rastra::sOffscreenFbs[0x1000] = Rastra::RttInfo{};
    std::vector<uint8_t> memory(64);
    Port_GfxForgetRenderTargets(memory.data(), memory.size());
    Rastra::sAnchor = 2;
    Rastra::sHostFrameNo = 40;
    Rastra::sLastTimgCmd.frame = 40;
    Rastra::sCi4RawPalette = 3;
    Rastra::TextureDecode::State().texDumpCount = 5;
    Rastra::sTmemRegions.push_back(Rastra::TmemRegion{0, 8, nullptr, std::vector<uint8_t>(8)});
    Port_RegisterWordArray(memory.data(), memory.size(), 2);
    Rastra::gPortScreenW = 320;
    Rastra::sSpirvCompiles = 4;
    Rastra::gPortGpuBuffers = 9;

    Rastra::ResetProcessState();

    EXPECT_EQ(Rastra::GfxGetInstance(), nullptr);
    EXPECT_EQ(Rastra::Interpreter::GetCurrentWindow(), nullptr);
    EXPECT_EQ(Rastra::gPortAddressResolver, nullptr);
    EXPECT_FALSE(Rastra::gPortReplayFrame);
    EXPECT_FALSE(gPortDrawLog);
    EXPECT_EQ(Rastra::PortViTick(), 0u) << "no video-interface service";
    EXPECT_EQ(Rastra::sOpFrames, 0);
    EXPECT_FALSE(Rastra::Dispatch::State().havePrevRun);
    EXPECT_TRUE(Rastra::g_exec_stack.cmd_stack.empty());
    EXPECT_EQ(Rastra::ucode_handler_index, static_cast<uint32_t>(Rastra::ucode_rastraex2));
    EXPECT_EQ(Rastra::sReplay, nullptr);
    EXPECT_TRUE(Rastra::sSnapSeries.empty());
    EXPECT_TRUE(Rastra::sLastDrawsPerBuffer.empty());
    EXPECT_TRUE(Rastra::sRectMove.empty());
    EXPECT_TRUE(Rastra::sOffscreenFbs.empty());
    EXPECT_FALSE(Rastra::RttForgetsQueued());
    EXPECT_TRUE(Rastra::RttQueuedForgetsForTesting().empty());
    EXPECT_EQ(Rastra::sAnchor, 0);
    EXPECT_EQ(Rastra::sHostFrameNo, 0u);
    EXPECT_EQ(Rastra::sLastTimgCmd.frame, 0u);
    EXPECT_EQ(Rastra::sCi4RawPalette, -1);
    EXPECT_EQ(Rastra::TextureDecode::State().texDumpCount, 0u);
    EXPECT_TRUE(Rastra::sTmemRegions.empty());
    EXPECT_TRUE(Rastra::WordRanges().empty());
    EXPECT_EQ(Rastra::gPortScreenW, 0);
    EXPECT_EQ(Rastra::sSpirvCompiles, 0);
    EXPECT_EQ(Rastra::gPortGpuBuffers, 0u);
}

} // namespace
