/*
 * Stress-tests the queue that carries forget requests for render targets from game threads to the
 * renderer. Four workers queue memory ranges while the main thread keeps calling RttLookup, which
 * applies what is waiting. After joining the workers and one last lookup, the main thread compares
 * the surviving targets with those whose memory was hit.
 */
#include "FramebufferFixture.h"

#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace RastraTest;

namespace {

class RenderTargetThreads : public FramebufferTest {};

// Game threads hand memory to new owners while the renderer looks targets up: every queued range is applied once,
// on the renderer's thread, and nothing else is lost or forgotten.
TEST_F(RenderTargetThreads, FourGameThreadsForgetWhileTheRendererLooksUp) {
    constexpr size_t kTargets = 64;
    constexpr size_t kSpan = 0x1000;
    constexpr int kThreads = 4;
    constexpr int kNoise = 2000;
    for (size_t i = 0; i < kTargets; i++) {
        Target(i * kSpan, 32, 4);
    }
    Screen(0x80000);
    ASSERT_EQ(Rastra::gRenderTargets.offscreenFbs.size(), kTargets);

    Fakes::Watchdog watchdog("four threads forgetting render targets");
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            started.fetch_add(1);
            // Hold the threads here until the four have started, so that their requests overlap.
            while (started.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int n = 0; n < kNoise; n++) {
                // Memory outside every target.
                Port_GfxForgetRenderTargets(At(0x90000 + static_cast<size_t>(n % 64) * 16), 16);
                if (n % 100 == 0) {
                    // Thread t hits targets whose index modulo 8 is t: t = 2 at n = 900 gives 2 +
                    // 8 * (9 % 8) = 10. The 20 rounds visit the eight groups at least twice, so 32
                    // targets go and 32 stay.
                    const size_t i = static_cast<size_t>(t) + 8 * static_cast<size_t>(n / 100 % 8);
                    Port_GfxForgetRenderTargets(At(i * kSpan + 8), 4);
                }
            }
            finished.fetch_add(1);
        });
    }
    Rastra::Interpreter::RttHit hit;
    while (finished.load() < kThreads) {
        mGfx->RttLookup(At(0x70000), &hit);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Ranges queued after the loop's last lookup are still waiting, so one more lookup has to
    // apply them.
    mGfx->RttLookup(At(0x70000), &hit);

    EXPECT_FALSE(Rastra::RttForgetsQueued());
    for (size_t i = 0; i < kTargets; i++) {
        EXPECT_EQ(Rastra::gRenderTargets.offscreenFbs.contains(Addr(i * kSpan)), i % 8 >= kThreads) << i;
    }
    EXPECT_EQ(Rastra::RttFreeFramebuffers().size(), kTargets / 2);
}

} // namespace
