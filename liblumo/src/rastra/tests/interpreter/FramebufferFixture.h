#pragma once

// The fixture of the framebuffer tests: the interpreter with the video interface and pool memory scripted.

#include "TextureFixture.h"

#include "lumo/utils/ByteOrder.h"
#include "rastra/interpreter/RenderTargets.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace RastraTest {

// The video interface as the renderer sees it: the framebuffers it has been handed.
struct FakeVideoInterface {
    std::set<uintptr_t> shown;

    int State(uintptr_t addr) const {
        if (shown.size() < 2) {
            return -1;
        }
        return shown.contains(addr) ? 1 : 0;
    }
};

// An interpreter drawing the game into framebuffers, with scripted video-interface state, scripted pool blocks and
// a buffer that stands for console memory.
class FramebufferTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        Rastra::Services().ViFrameBufferState = [this](uintptr_t addr) { return mVi.State(addr); };
        Rastra::Services().PoolBlockSize = [this](const void* p) -> size_t {
            const auto a = reinterpret_cast<uintptr_t>(p);
            auto it = mBlocks.upper_bound(a);
            if (it == mBlocks.begin()) {
                return 0;
            }
            --it;
            return a < it->first + it->second ? it->first + it->second - a : 0;
        };
        mGfx->mTargets.mRendersToFb = true;
        mApi.Clear();
    }
    // A read-back still pending hands its token back to the API that made it.
    void TearDown() override {
        Rastra::RttFinishReadbacks();
        TextureTest::TearDown();
    }

    uint8_t* At(size_t offset) { return mMemory.data() + offset; }
    uintptr_t Addr(size_t offset) { return reinterpret_cast<uintptr_t>(At(offset)); }

    // A pool block of `bytes` that starts at `offset`.
    void Block(size_t offset, size_t bytes) { mBlocks[Addr(offset)] = bytes; }

    void ColorImage(uint32_t pixelWidth, void* addr, uint32_t siz = 2) {
        mGfx->GfxDpSetColorImage(0, siz, pixelWidth - 1, addr);
    }
    // A scissor from (0, 0) over whole pixels.
    void Scissor(uint32_t w, uint32_t h) { mGfx->GfxDpSetScissor(0, 0, 0, w * 4, h * 4); }

    // A render target of w × h pixels at `offset` in console memory, drawn to now.
    const Rastra::RttInfo& Target(size_t offset, uint32_t w, uint32_t h) {
        ColorImage(w, At(offset));
        Scissor(w, h);
        return Rastra::gRenderTargets.offscreenFbs.at(Addr(offset));
    }

    // The main picture at `offset`, 320 wide.
    void Screen(size_t offset) { ColorImage(320, At(offset)); }

    static uint16_t BigEndianAt(const uint8_t* p, size_t pixel) { return Lumo::LoadBe16(p + 2 * pixel); }

    // The 16 stamp bytes of framebuffer `fb`.
    static std::vector<uint8_t> StampOf(int fb) {
        std::vector<uint8_t> s = {'T', 'T', 'R', 'P', '!', 'T', 'T', 'R', 0, 0, 0, 0, 0, 0, 0, 0};
        const int32_t id = fb;
        const int32_t inverse = ~fb;
        std::memcpy(s.data() + 8, &id, 4);
        std::memcpy(s.data() + 12, &inverse, 4);
        return s;
    }

    FakeVideoInterface mVi;
    std::map<uintptr_t, size_t> mBlocks;
    std::vector<uint8_t> mMemory = std::vector<uint8_t>(size_t{1} << 20, 0);
};

} // namespace RastraTest
