#pragma once

// The fixture of the interpreter tests: an interpreter drawing into a recording rendering API, and the helpers that
// build display lists for it.

#include "rastra/ProcessState.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/FrameReplay.h"
#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/Interp2D.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include "fakes/DisplayListBuilder.h"
#include "fakes/RecordingRenderingApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace RastraTest {

using Rastra::RastraGfx;
// Display lists are built the same way by the display tests.
using Fakes::DisplayList;
using Fakes::Identity;
using Fakes::ToMtx;
using Fakes::Vtx;

// Colour and alpha both the shade (vertex) colour: one numbered input.
inline constexpr uint64_t kShadeCombine =
    0xF | 0xF << 4 | 0x1F << 8 | 4 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 4 << 9} << 16;
// Colour and alpha both texel 0.
inline constexpr uint64_t kTexelCombine =
    0xF | 0xF << 4 | 0x1F << 8 | 1 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 1 << 9} << 16;

// An address as the word a display-list command carries.
inline uint64_t Ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// An initialised interpreter drawing into a recording API, with every process-wide flag reset.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rastra::ResetProcessState();
        mGfx = std::make_shared<Rastra::Interpreter>();
        Rastra::GfxSetInstance(mGfx);
        mGfx->SetGfxDebugger(mDebugger);
        mGfx->Init(&mWindow, &mApi, "Test", false, 640, 480, 0, 0, nullptr, nullptr);
        mApi.Clear();
    }

    // A list may switch the command set or queue render targets, which are process-wide.
    void TearDown() override { Rastra::ResetProcessState(); }

    void Run(DisplayList& dl) { mGfx->Run(dl.Data(), mNoReplacements); }

    // Runs a list and returns only the calls the list itself caused (no frame set-up and finish).
    void RunCommands(DisplayList& dl) { Run(dl); }

    Rastra::ZSP& Zsp() { return *mGfx->mZsp; }
    Rastra::ZDP& Zdp() { return *mGfx->mZdp; }

    Fakes::RecordingRenderingApi mApi;
    Fakes::FakeWindowBackend mWindow;
    std::shared_ptr<Rastra::GfxDebugger> mDebugger = std::make_shared<Rastra::GfxDebugger>();
    std::shared_ptr<Rastra::Interpreter> mGfx;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
};

} // namespace RastraTest
