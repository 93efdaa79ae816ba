// Cost of in-between pictures on the game and main threads: tagging each matrix while a list is built, and pairing
// and blending a frame's matrices with the previous frame's for one picture.

#include "fakes/DisplayListBuilder.h"
#include "fakes/FakeClock.h"
#include "fakes/ScopedEnv.h"
#include "port/interp/interp_driver.h"
#include "port/interp/interp_match.h"
#include "port/interp/interp_record.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMatrices = 600;
// Must divide kMatrices evenly: SceneMatrices emits kGroups times the quotient, while the tagging
// loops index up to kMatrices and would otherwise run past the end of the vector.
constexpr int kGroups = 60;

// A scene's worth of model matrices: 60 call sites of 10 matrices each, turned and placed about the stage, moving
// a little between frames; every sixth group lists its members in another order the second frame.
std::vector<Rastra::MtxS> SceneMatrices(float step, bool shuffled) {
    std::vector<Rastra::MtxS> out;
    out.reserve(kMatrices);
    for (int g = 0; g < kGroups; ++g) {
        const int per = kMatrices / kGroups;
        for (int k = 0; k < per; ++k) {
            // In groups 0, 6, 12 and so on up to 54 the order is reversed, so k = 0 emits member
            // 9. Angle and position follow the member, not k, so the same objects appear at other
            // places in the list.
            const int member = (shuffled && g % 6 == 0) ? per - 1 - k : k;
            // Group 2, member 3 gives (74 + 33) * 0.01 = 1.07 radians, and step 1 adds 0.02: a
            // small turn, as between two neighbouring frames.
            const float angle = static_cast<float>(g * 37 + member * 11) * 0.01f + step * 0.02f;
            Rastra::MtxF m = Fakes::Translation(static_cast<float>(g * 80 - 2400) + step * 3.0f,
                                                static_cast<float>(member * 45), static_cast<float>(g % 7 * 60));
            // Only the four entries of a turn about the y axis are replaced, so the translation
            // stays in place.
            m.mf[0][0] = std::cos(angle);
            m.mf[0][2] = std::sin(angle);
            m.mf[2][0] = -std::sin(angle);
            m.mf[2][2] = std::cos(angle);
            out.push_back(Fakes::ToMtx(m.mf));
        }
    }
    return out;
}

const void* SiteOf(int i) {
    // A made-up call-site address, used only as an identity and not read through here. Matrices 0
    // to 9 share 0x400000, 10 to 19 share 0x400040, and the last group has 0x400EC0.
    return reinterpret_cast<const void*>(0x400000ull + static_cast<uintptr_t>(i / (kMatrices / kGroups)) * 0x40);
}

// Records one frame under the key dl: begin, tag in list order, then take it out under the same
// key.
Port::Interp::FramePtr RecordFrame(const std::vector<Rastra::MtxS>& matrices, const void* dl) {
    Port_InterpBeginFrame(dl);
    for (int i = 0; i < kMatrices; ++i) {
        Port_InterpTagMtx(&matrices[i], SiteOf(i));
    }
    return Port::Interp::Take(dl);
}

void BM_InterpTag(benchmark::State& state) {
    Port::Interp::Reset();
    Port::Interp::SetRecording(true);
    const std::vector<Rastra::MtxS> matrices = SceneMatrices(0, false);
    const void* dl = reinterpret_cast<const void*>(0x7f0000001000ull);
    for (auto _ : state) {
        state.PauseTiming();
        // Opens a new frame for each 600 tags, outside the timing, so that only the tagging is
        // measured.
        Port_InterpBeginFrame(dl);
        state.ResumeTiming();
        for (int i = 0; i < kMatrices; ++i) {
            Port_InterpTagMtx(&matrices[i], SiteOf(i));
        }
    }
    // The rate is 600 times the iterations over the elapsed time, and inverting it gives seconds
    // per tag: 6 us an iteration shows as 10 ns.
    state.counters["per tag"] =
        benchmark::Counter(kMatrices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Port::Interp::Reset();
}
BENCHMARK(BM_InterpTag);

void BM_InterpPlanAndBuild(benchmark::State& state) {
    Port::Interp::Reset();
    Port::Interp::SetRecording(true);
    const std::vector<Rastra::MtxS> before = SceneMatrices(0, false);
    // One step on and partly reordered, so pairing by list position alone would join the wrong
    // members in ten groups.
    const std::vector<Rastra::MtxS> after = SceneMatrices(1, true);
    const Port::Interp::FramePtr a = RecordFrame(before, reinterpret_cast<const void*>(0x7f0000001000ull));
    const Port::Interp::FramePtr b = RecordFrame(after, reinterpret_cast<const void*>(0x7f0000002000ull));
    // Both frames are already held through their FramePtr, so the recorder can be cleared before
    // the loop.
    Port::Interp::Reset();
    for (auto _ : state) {
        Port::Interp::Stats st;
        const std::vector<Port::Interp::PlanEntry> plan = Port::Interp::Plan(*a, *b, st);
        Port::Interp::Replacements replacements;
        Port::Interp::Build(plan, 0.5f, replacements);
        benchmark::DoNotOptimize(replacements.size());
        // A scene cut or a plan without blended matrices would skip the work to be measured, so
        // the run is reported as an error instead of a fast time.
        if (st.sceneCut || st.blended == 0) {
            state.SkipWithError("the synthetic scene should blend");
            break;
        }
    }
}
BENCHMARK(BM_InterpPlanAndBuild)->Unit(benchmark::kMicrosecond);

// The main loop asks between every task burst; with pictures pending but none due the answer must cost nothing.
void BM_InterpPumpNothingDue(benchmark::State& state) {
    const Fakes::FakeClock clock; // time stands still: the next picture never comes due
    const Fakes::ScopedEnv on("PORT_INTERPOLATE", "1");
    Port::Interp::Reset();
    Port::Interp::ResetDriver();
    // Static, so that the captureless lambdas below can read it; the same goes for the
    // interpreter, whose address the host hands out.
    static uint64_t tick = 0;
    static const Port::Interp::PictureHost::Interpreter interpreter{
        .frameRepaintsScreen = [](const void*) { return true; }};
    Port::Interp::PictureHost host;
    host.runFrame = [](void*) { return true; };
    host.runFrameWith = [](void*, const Port::Interp::Replacements*, bool, bool) { return true; };
    host.interpreter = []() -> const Port::Interp::PictureHost::Interpreter* { return &interpreter; };
    host.viTick = [] { return tick; };
    host.clockLagNs = [] { return int64_t{0}; };
    host.taskPending = [] { return false; };
    host.speed = [] { return 1.0; };
    Port::Interp::SetPictureHost(std::move(host));
    Port::Interp::SetRecording(true);
    const std::vector<Rastra::MtxS> before = SceneMatrices(0, false);
    const std::vector<Rastra::MtxS> after = SceneMatrices(1, false);
    void* first = reinterpret_cast<void*>(0x7f0000001000ull);
    void* second = reinterpret_cast<void*>(0x7f0000002000ull);
    Port_InterpBeginFrame(first);
    for (int i = 0; i < kMatrices; ++i) {
        Port_InterpTagMtx(&before[i], SiteOf(i));
    }
    // The tick must be set before RunGameFrame, as the host reports it through viTick. Going from
    // 10 to 13 leaves ticks 11 and 12 between the two frames, which fits the two pictures expected
    // below.
    tick = 10;
    Port::RunGameFrame(first, false);
    Port_InterpBeginFrame(second);
    for (int i = 0; i < kMatrices; ++i) {
        Port_InterpTagMtx(&after[i], SiteOf(i));
    }
    tick = 13;
    Port::RunGameFrame(second, false);
    // Checked before and after the loop: the first check proves that pictures are waiting, the
    // second that no pump drew one, so the time is that of the idle answer.
    if (Port::Interp::PicturesLeft() != 2) {
        state.SkipWithError("no pictures pending");
    }
    for (auto _ : state) {
        Port::PumpInterpolation();
    }
    if (Port::Interp::PicturesLeft() != 2) {
        state.SkipWithError("a picture was drawn");
    }
    // Clears the pending pictures while the fake clock and the environment setting still exist,
    // since both are destroyed only when the function returns.
    Port::Interp::ResetDriver();
    Port::Interp::Reset();
}
BENCHMARK(BM_InterpPumpNothingDue);

} // namespace
