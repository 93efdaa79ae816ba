#include "TranslateFixture.h"

#include "fakes/Watchdog.h"

#include <array>
#include <atomic>
#include <thread>

namespace GfxTranslateTest {
namespace {

constexpr int kThreads = 4;

class TranslateThreads : public TranslateFixture {};

// Four game threads prepare lists, vertices, matrices and descriptors while the main thread ends frames and flushes.
// Every result is read at once, before the main thread can end another frame, as game code does within its frame.
TEST_F(TranslateThreads, GameThreadsPrepareWhileTheMainThreadEndsFramesAndFlushes) {
    Fakes::Watchdog watchdog("translator threads");
    RawBytes raw;
    // 0x00: list calling the list at 0x20; 0x20: vertices command and end; 0x38: one vertex; 0x48: matrix.
    raw.Cmd(0xE7000000, 1).Cmd(0xDE000000, kBlob + 0x20).Cmd(kEnd, 0).Cmd(0, 0);
    raw.Cmd(0x01001002, kBlob + 0x38).Cmd(kEnd, 0).Cmd(0, 0);
    raw.Half(4).Half(5).Half(6).Half(0).Half(0).Half(0).Word(0);
    for (uint32_t i = 0; i < 16; ++i) {
        raw.Word(i);
    }
    raw.Byte(2).Byte(3).Half(32).Half(16).Half(512).Word(0x06001000);
    const uint32_t base = MapBlob(raw);
    ASSERT_EQ(base, kBlob);

    std::atomic<bool> stop{false};
    std::array<std::atomic<uint64_t>, kThreads> rounds{};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                const auto* list = static_cast<const RastraGfx*>(Port_GfxPrepareDL(kBlob));
                const auto* callee = reinterpret_cast<const RastraGfx*>(list[1].words.w1);
                const auto* vtx = reinterpret_cast<const Rastra::RastraVtx*>(callee[0].words.w1);
                const auto* mtx = static_cast<const Rastra::MtxS*>(
                    Port_GfxPrepareMtx(reinterpret_cast<void*>(uintptr_t{kBlob + 0x48})));
                const auto* desc = static_cast<const GeoTexture*>(
                    Port_DescAt(reinterpret_cast<void*>(uintptr_t{kBlob + 0x88}), 0, 16));
                const auto* copy = static_cast<const Rastra::RastraVtx*>(
                    Port_GfxPrepareVtx(reinterpret_cast<void*>(uintptr_t{kBlob + 0x38}), 1));
                if (list[0].words.w1 != 1 || vtx->v.ob[2] != 6 || mtx->m[15] != 15 || desc->width != 32 ||
                    copy->v.ob[0] != 4) {
                    failures.fetch_add(1);
                }
                rounds[t].fetch_add(1);
            }
        });
    }
    for (int frame = 0; frame < 60; ++frame) {
        std::array<uint64_t, kThreads> seen{};
        for (int t = 0; t < kThreads; ++t) {
            seen[t] = rounds[t].load();
        }
        if (frame % 3 == 0) {
            Port_GfxFlushCache();
        }
        Port_GfxFrameDone();
        // The next frame ends only after every game thread has finished a round begun after this one.
        for (int t = 0; t < kThreads; ++t) {
            while (rounds[t].load() < seen[t] + 2) {
                std::this_thread::yield();
            }
        }
    }
    stop.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().framesDone, 60u);
}

} // namespace
} // namespace GfxTranslateTest
