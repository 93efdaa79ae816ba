#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include "battle_frame.h"
#include "fakes/DisplayListBuilder.h"
#include "fakes/RecordingRenderingApi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

struct InterpreterSetup {
    Rastra::GfxRenderingAPINull api;
    Fakes::FakeWindowBackend window;
    std::shared_ptr<Rastra::Interpreter> gfx = std::make_shared<Rastra::Interpreter>();
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;

    InterpreterSetup() {
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Bench", false, 640, 480, 0, 0, nullptr, nullptr);
        gfx->StartFrame();
        gfx->SpReset();
    }
};

Rastra::RastraGfx Cmd(uint64_t w0, uint64_t w1) {
    return Rastra::RastraGfx{{static_cast<uintptr_t>(w0), static_cast<uintptr_t>(w1)}};
}

// 100,000 mode-setting commands of the colours, geometry mode and syncs a frame sets between its draws.
std::vector<Rastra::RastraGfx> ModeCommands() {
    std::vector<Rastra::RastraGfx> list;
    for (int i = 0; i < 100000; i++) {
        switch (i % 4) {
        case 0:
            list.push_back(Cmd(0xFB000000, static_cast<uint32_t>(i)));
            break;
        case 1:
            list.push_back(Cmd(0xFA000000, static_cast<uint32_t>(i)));
            break;
        case 2:
            list.push_back(Cmd(0xD9FFFFFF, 0x10));
            break;
        default:
            list.push_back(Cmd(0xE7000000, 0));
            break;
        }
    }
    list.push_back(Cmd(0xDF000000, 0));
    return list;
}

// The mode commands through the dispatcher. Goal: at least 150 M commands/s, and within 2x of the plain table
// dispatcher below in the same run.
void BM_DispatchModeCommands(benchmark::State& state) {
    InterpreterSetup s;
    std::vector<Rastra::RastraGfx> list = ModeCommands();
    for (auto _ : state) {
        s.gfx->Run(list.data(), s.none);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DispatchModeCommands)->Unit(benchmark::kMillisecond);

// Reference: the same commands and handlers through a plain 256-entry table and a loop that only calls and advances
// (no stack, no checks, no frame set-up around the list).
void BM_DispatchModeCommandsPlainTableReference(benchmark::State& state) {
    InterpreterSetup s;
    std::vector<Rastra::RastraGfx> list = ModeCommands();
    Rastra::GfxHandler table[256] = {};
    for (int op = 0; op < 256; op++) {
        const auto code = static_cast<uint8_t>(op);
        if (Rastra::zdpHandlers.contains(code)) {
            table[op] = Rastra::zdpHandlers.at(code).second;
        } else if (Rastra::rastraex2Handlers.contains(code)) {
            table[op] = Rastra::rastraex2Handlers.at(code).second;
        }
    }
    for (auto _ : state) {
        Rastra::RastraGfx* p = list.data();
        for (;;) {
            const auto op = static_cast<uint8_t>(p->words.w0 >> 24);
            if (op == 0xDF) {
                break;
            }
            if (!table[op](&p)) {
                p++;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DispatchModeCommandsPlainTableReference)->Unit(benchmark::kMillisecond);

// 32 lit vertices with two lights and fog.
void BM_LitFoggedVertices(benchmark::State& state) {
    InterpreterSetup s;
    const float persp[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.01f}, {0, 0, 0, 1}};
    Rastra::MtxS m{};
    for (int e = 0; e < 16; e += 2) {
        const auto a = static_cast<int32_t>(persp[e / 4][e % 4] * 65536.0f);
        const auto b = static_cast<int32_t>(persp[(e + 1) / 4][(e + 1) % 4] * 65536.0f);
        m.m[e / 2] = static_cast<int32_t>((static_cast<uint32_t>(a) & 0xFFFF0000u) | (static_cast<uint32_t>(b) >> 16));
        m.m[8 + e / 2] = static_cast<int32_t>((static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFFu));
    }
    s.gfx->GfxSpMatrix(0x4 | 0x2, m.m);
    s.gfx->GfxSpMatrix(0x2, m.m);
    Rastra::ZSP& zsp = *s.gfx->mZsp;
    zsp.current_num_lights = 3;
    for (int j = 0; j < 3; j++) {
        zsp.current_lights[j].l.col[0] = static_cast<uint8_t>(60 * (j + 1));
        zsp.current_lights[j].l.dir[j] = 127;
    }
    zsp.fog_mul = 1000;
    zsp.fog_offset = -500;
    s.gfx->GfxSpGeometryMode(0, 0x10000 | 0x20000);
    std::vector<Rastra::RastraVtx> vtx(32);
    for (int i = 0; i < 32; i++) {
        vtx[i].n.ob[0] = static_cast<int16_t>(i * 3);
        vtx[i].n.ob[1] = static_cast<int16_t>(i * 5);
        vtx[i].n.ob[2] = static_cast<int16_t>(i);
        vtx[i].n.n[0] = static_cast<int8_t>(i * 4);
        vtx[i].n.n[1] = 64;
        vtx[i].n.n[2] = 90;
    }
    for (auto _ : state) {
        s.gfx->GfxSpVertex(32, 0, vtx.data());
        benchmark::DoNotOptimize(zsp.loaded_vertices[31].color);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_LitFoggedVertices);

// One shaded triangle on the screen, flat (no clipping), drawn again and again in unchanged state. In perspective
// (w = 2, the same place on the screen) it is a 3D triangle, as the battle frame's are, with a fourth corner that
// makes a pair of it.
void PutFloorTriangle(InterpreterSetup& s, bool perspective = false) {
    s.gfx->mZdp->combine_mode = 0xF | 0xF << 4 | 0x1F << 8 | 4 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 4 << 9} << 16;
    const float w = perspective ? 2.0f : 1.0f;
    for (int i = 0; i < (perspective ? 4 : 3); i++) {
        Rastra::LoadedVertex& v = s.gfx->mZsp->loaded_vertices[i];
        v = {};
        v.x = i == 1 || i == 3 ? 0.5f * w : 0.0f;
        v.y = i >= 2 ? 0.5f * w : 0.0f;
        v.z = perspective ? 0.5f : 0.0f;
        v.w = w;
        v.ortho = !perspective;
        v.x_edge = NAN;
        Rastra::SetPositionCodes(*s.gfx->mZsp, i);
        v.color = {200, 100, 50, 255};
    }
}

// Triangles of unchanged state into the batch: the floor of a triangle's cost (goal: 10 M triangles/s).
void BM_TrianglesIntoTheBatch(benchmark::State& state) {
    InterpreterSetup s;
    PutFloorTriangle(s);
    for (auto _ : state) {
        s.gfx->GfxSpTri1(0, 1, 2, false);
    }
    s.gfx->Flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrianglesIntoTheBatch);

// The floor triangle as a list draws it: 1,024 triangles, which reuse the set-up the first one works out; one to a
// command, or in pairs with the fourth corner as the battle frame draws them.
struct FloorList {
    static constexpr int kTriangles = 1024;
    std::vector<Rastra::RastraGfx> commands;
    explicit FloorList(bool pairs = false) {
        if (pairs) {
            commands.assign(kTriangles / 2,
                            Cmd(uint64_t{0x06} << 24 | 0u << 16 | 2u << 8 | 4u, 2u << 16 | 6u << 8 | 4u));
        } else {
            commands.assign(kTriangles, Cmd(uint64_t{0x05} << 24 | 0u << 16 | 2u << 8 | 4u, 0));
        }
        commands.push_back(Cmd(uint64_t{0xDF} << 24, 0));
    }
};

void BM_TrianglesFromAListIntoTheBatch(benchmark::State& state) {
    InterpreterSetup s;
    PutFloorTriangle(s);
    FloorList list;
    for (auto _ : state) {
        s.gfx->Run(list.commands.data(), s.none);
    }
    state.SetItemsProcessed(state.iterations() * FloorList::kTriangles);
}
BENCHMARK(BM_TrianglesFromAListIntoTheBatch);

// Textured, fogged, blended triangles of unchanged state into the batch: a clamped 32 x 32 tile, three colour
// inputs and the fog colour per vertex, as most of a 3D scene's triangles are.
void BM_TexturedFoggedTrianglesIntoTheBatch(benchmark::State& state) {
    InterpreterSetup s;
    Rastra::ZDP& zdp = *s.gfx->mZdp;
    // (TEXEL0 - ENV) * SHADE + PRIM, alpha TEXEL0 * SHADE.
    zdp.combine_mode = 1 | 5 << 4 | 4 << 8 | 3 << 13 | uint64_t{1 | 7 << 3 | 4 << 6 | 7 << 9} << 16;
    zdp.other_mode_l = 0x80000000u | 0x00100000u;
    zdp.other_mode_h = 2u << 12;
    zdp.env_color = {10, 20, 30, 255};
    zdp.prim_color = {40, 50, 60, 255};
    std::vector<uint8_t> texels(2048, 0x55);
    Rastra::LoadedTextureState& loaded = zdp.loaded_texture[0];
    loaded.addr = loaded.raw_addr = texels.data();
    loaded.size_bytes = loaded.orig_size_bytes = 2048;
    loaded.line_size_bytes = loaded.full_image_line_size_bytes = 64;
    Rastra::TileState& tile = zdp.texture_tile[0];
    tile.siz = 2;
    tile.line_size_bytes = 64;
    tile.lrs = tile.lrt = 124;
    tile.masks = tile.maskt = 5;
    tile.cms = tile.cmt = 3;
    zdp.textures_changed[0] = zdp.textures_changed[1] = false;
    for (int i = 0; i < 3; i++) {
        Rastra::LoadedVertex& v = s.gfx->mZsp->loaded_vertices[i];
        v = {};
        v.x = i == 1 ? 0.5f : 0.0f;
        v.y = i == 2 ? 0.5f : 0.0f;
        v.w = 1.0f;
        v.u = static_cast<float>(i * 512);
        v.v = static_cast<float>(i * 256);
        v.ortho = true;
        v.x_edge = NAN;
        Rastra::SetPositionCodes(*s.gfx->mZsp, i);
        v.color = {200, 100, 50, 128};
    }
    for (auto _ : state) {
        s.gfx->GfxSpTri1(0, 1, 2, false);
    }
    s.gfx->Flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TexturedFoggedTrianglesIntoTheBatch);

// Vertices that move every frame through the whole pipeline: 32 vertices transformed by a perspective projection,
// then 30 strip triangles of alternating winding, three in 8 cut by the near plane, half culled, and the
// batch flushed to the rendering API each frame. Goal: at least 2 M triangles a second, so that a battle frame's
// 4,500 triangles cost under 2.5 ms. Reference: the pre-transformed triangles into the batch above.
void BM_ChangingTrianglesClippedCulledAndFlushed(benchmark::State& state) {
    InterpreterSetup s;
    s.gfx->mZdp->combine_mode = 0xF | 0xF << 4 | 0x1F << 8 | 4 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 4 << 9} << 16;
    // Looking down -z with the near plane at 1: w = -z, z' = -1.02 z - 2.02.
    const float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}};
    const float scale[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
    const Rastra::MtxS p = Fakes::ToMtx(projection);
    const Rastra::MtxS m = Fakes::ToMtx(scale);
    s.gfx->GfxSpMatrix(0x4 | 0x2, p.m);
    s.gfx->GfxSpMatrix(0x2, m.m);
    s.gfx->GfxSpGeometryMode(0, 0x400);
    std::vector<Rastra::RastraVtx> vtx(32);
    int64_t triangles = 0;
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 32; i++) {
            // A strip of two rows that wobbles from frame to frame; one vertex in 8 lies behind the near plane, the
            // others between 2 and 30 units away.
            const int wobble = (frame + i * 7) % 23 - 11;
            const auto x = static_cast<int16_t>((i / 2) * 20 - 160 + wobble);
            const auto y = static_cast<int16_t>((i % 2) * 50 - 25 - wobble);
            const auto z = static_cast<int16_t>(i % 8 == 3 ? -50 : -200 - (i * 97 + frame) % 2800);
            vtx[i] = Fakes::Vtx(x, y, z, 0, 0, static_cast<uint8_t>(i * 8), 128, 64, 255);
        }
        s.gfx->GfxSpVertex(32, 0, vtx.data());
        for (uint8_t i = 0; i < 30; i++) {
            s.gfx->GfxSpTri1(i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), false);
        }
        s.gfx->Flush();
        triangles += 30;
        frame++;
    }
    state.SetItemsProcessed(triangles);
    state.counters["drawn_per_frame"] =
        benchmark::Counter(static_cast<double>(s.api.mTrianglesDrawn) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChangingTrianglesClippedCulledAndFlushed);

void BenchOneFrame(InterpreterSetup& s, Rastra::RastraGfx* list) {
    s.gfx->StartFrame();
    s.gfx->Run(list, s.none);
    s.gfx->EndFrame();
}

double MedianOf(std::vector<double> samples) {
    if (samples.empty()) {
        return 0.0;
    }
    const auto mid = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), mid, samples.end());
    return *mid;
}

// Wall time of one call of `block`, in ns.
template <typename Block> double BlockNs(Block&& block) {
    const auto start = std::chrono::steady_clock::now();
    block();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Frame and floors measured in turn, in rounds, each figure the median of short blocks and each ratio the median of
// the rounds' ratios: a block the scheduler interrupted lies among the slowest and moves a median little, where it
// moves the average of one long loop by the whole interruption, and a change of load between the frame's loop and the
// floors' moves both sides of a round's ratio alike. Each interpreter takes the instance back before its blocks;
// the frame's first two after that are not counted, as they make its render targets again.
struct FrameAndFloors {
    static constexpr int kRounds = 15;
    static constexpr int kFloorBlocks = 5;
    static constexpr int kTrianglesPerBlock = 4096;
    static constexpr int kWarmFrames = 2;
    static constexpr int kFrames = 9;
    double frameNs = 0.0;
    double floorNs = 0.0;
    double listFloorNs = 0.0;
    double pairFloorNs = 0.0;
    double floorRatio = 0.0;
    double listFloorRatio = 0.0;
    double pairFloorRatio = 0.0;

    FrameAndFloors(InterpreterSetup& s, BenchScene::BattleFrame& frame) {
        InterpreterSetup single;
        PutFloorTriangle(single);
        InterpreterSetup list;
        PutFloorTriangle(list);
        FloorList listCommands;
        InterpreterSetup pairs;
        PutFloorTriangle(pairs, true);
        FloorList pairCommands(true);
        const auto perTriangle = [](InterpreterSetup& floor, auto&& block) {
            Rastra::GfxSetInstance(floor.gfx);
            std::vector<double> blocks;
            for (int b = 0; b < kFloorBlocks; b++) {
                blocks.push_back(BlockNs(block) / kTrianglesPerBlock);
            }
            return MedianOf(std::move(blocks));
        };
        const auto runs = [](InterpreterSetup& floor, FloorList& commands) {
            return [&floor, &commands] {
                for (int r = 0; r < kTrianglesPerBlock / FloorList::kTriangles; r++) {
                    floor.gfx->Run(commands.commands.data(), floor.none);
                }
            };
        };
        std::vector<double> frames, floors, lists, pairFloors, floorRatios, listRatios, pairRatios;
        const double triangles = BenchScene::BattleFrame::Triangles();
        for (int round = 0; round < kRounds; round++) {
            const double floor = perTriangle(single, [&single] {
                for (int i = 0; i < kTrianglesPerBlock; i++) {
                    single.gfx->GfxSpTri1(0, 1, 2, false);
                }
                single.gfx->Flush();
            });
            const double listFloor = perTriangle(list, runs(list, listCommands));
            const double pairFloor = perTriangle(pairs, runs(pairs, pairCommands));
            Rastra::GfxSetInstance(s.gfx);
            std::vector<double> roundFrames;
            for (int f = 0; f < kWarmFrames + kFrames; f++) {
                const double ns = BlockNs([&s, &frame] { BenchOneFrame(s, frame.Data()); });
                if (f >= kWarmFrames) {
                    roundFrames.push_back(ns);
                }
            }
            const double frameMedian = MedianOf(std::move(roundFrames));
            frames.push_back(frameMedian);
            floors.push_back(floor);
            lists.push_back(listFloor);
            pairFloors.push_back(pairFloor);
            floorRatios.push_back(frameMedian / (floor * triangles));
            listRatios.push_back(frameMedian / (listFloor * triangles));
            pairRatios.push_back(frameMedian / (pairFloor * triangles));
        }
        frameNs = MedianOf(std::move(frames));
        floorNs = MedianOf(std::move(floors));
        listFloorNs = MedianOf(std::move(lists));
        pairFloorNs = MedianOf(std::move(pairFloors));
        floorRatio = MedianOf(std::move(floorRatios));
        listFloorRatio = MedianOf(std::move(listRatios));
        pairFloorRatio = MedianOf(std::move(pairRatios));
        Rastra::GfxSetInstance(s.gfx);
    }
};

// A whole battle-size frame through the interpreter on the null rendering API: what the interpreter alone costs.
// Goals: at most 0.3 ms a frame, and at most 1.5x its triangles at BM_TrianglesIntoTheBatch's time per triangle in
// the same run (the counter floor_ratio). list_floor_ratio compares with the floor triangle drawn from a list, which
// reuses its set-up as the frame's triangles do; that triangle lies flat on the screen, so it also takes the checks
// of such triangles, which none of the frame's takes. pair_floor_ratio compares with the floor triangle in
// perspective drawn in pairs from a list, the path of the frame's own triangles.
void BM_BattleFrameOnTheNullApi(benchmark::State& state) {
    InterpreterSetup s;
    s.gfx->mTargets.mRendersToFb = true;
    BenchScene::BattleFrame frame;
    const FrameAndFloors measured(s, frame);
    const size_t drawnBefore = s.api.mTrianglesDrawn;
    for (auto _ : state) {
        BenchOneFrame(s, frame.Data());
    }
    const double triangles = BenchScene::BattleFrame::Triangles();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.Commands()));
    state.counters["commands"] = static_cast<double>(frame.Commands());
    state.counters["triangles_sent"] = triangles;
    state.counters["triangles_drawn"] =
        static_cast<double>(s.api.mTrianglesDrawn - drawnBefore) / static_cast<double>(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frame_median_ms"] = measured.frameNs / 1e6;
    state.counters["floor_ns_per_triangle"] = measured.floorNs;
    state.counters["floor_ratio"] = measured.floorRatio;
    state.counters["list_floor_ns_per_triangle"] = measured.listFloorNs;
    state.counters["list_floor_ratio"] = measured.listFloorRatio;
    state.counters["pair_floor_ns_per_triangle"] = measured.pairFloorNs;
    state.counters["pair_floor_ratio"] = measured.pairFloorRatio;
}
BENCHMARK(BM_BattleFrameOnTheNullApi)->Unit(benchmark::kMillisecond);

uintptr_t BenchPtr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// One (a - b) * c + d for colour and alpha, the same in both cycles, as the battle frame sets it.
void BenchCombine(Fakes::DisplayList& list, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab,
                  uint32_t ac, uint32_t ad) {
    const uint64_t w0 = uint64_t{0xFC} << 24 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uint64_t w1 =
        uint64_t{b} << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    list.Add(w0, w1);
}

// Wall time of one frame of `list`, over many frames: the same-run reference of the benchmarks below.
double BenchFrameNs(InterpreterSetup& s, Rastra::RastraGfx* list) {
    constexpr int kFrames = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; i++) {
        BenchOneFrame(s, list);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

// The battle frame's HUD alone: 130 fill rectangles in one-cycle mode, each after a sync and a primitive colour of
// its own, over the 320 x 240 screen. rect_ns: a rectangle's share, past the same frame without them in the same run.
void BM_HudRectanglesOnTheNullApi(benchmark::State& state) {
    constexpr int kRectangles = 130;
    InterpreterSetup s;
    s.gfx->mTargets.mRendersToFb = true;
    std::vector<uint16_t> screen(320 * 240);
    Fakes::DisplayList list;
    list.Add(uint64_t{0xFF} << 24 | 2u << 19 | 319, BenchPtr(screen.data()));
    list.Add(uint64_t{0xED} << 24, uint64_t{320 * 4} << 12 | 240 * 4);
    list.Add(0xE200001C, 0x0F0A4000);
    BenchCombine(list, 15, 15, 31, 3, 7, 7, 7, 3);
    Fakes::DisplayList empty = list;
    empty.End();
    const double emptyNs = BenchFrameNs(s, empty.Data());
    for (uint32_t r = 0; r < kRectangles; r++) {
        const uint32_t x = 8 + (r % 10) * 30;
        const uint32_t y = 8 + (r / 10) * 17;
        list.Op(0xE7);
        list.Add(uint64_t{0xFA} << 24, 0x30C06000u | r);
        list.Add(uint64_t{0xF6} << 24 | uint64_t{(x + 24) * 4} << 12 | (y + 12) * 4, (x * 4) << 12 | y * 4);
    }
    list.End();
    const double frameNs = BenchFrameNs(s, list.Data());
    for (auto _ : state) {
        BenchOneFrame(s, list.Data());
    }
    state.SetItemsProcessed(state.iterations() * kRectangles);
    state.counters["rect_ns"] = (frameNs - emptyNs) / kRectangles;
}
BENCHMARK(BM_HudRectanglesOnTheNullApi);

// The battle frame's texture loads alone: 27 loads of a 32 x 32 16-bit texture (eight textures in turn), each
// through the load tile as the frame loads them and followed by one textured triangle, which imports it. load_ns: a
// load's share with its triangle's, past the same frame in the same run with one load before the same triangles.
void BM_TextureLoadsOnTheNullApi(benchmark::State& state) {
    constexpr int kLoads = 27;
    InterpreterSetup s;
    s.gfx->mTargets.mRendersToFb = true;
    std::vector<uint16_t> screen(320 * 240);
    std::vector<uint16_t> textures[8];
    for (auto& texels : textures) {
        texels.resize(32 * 32);
        for (size_t i = 0; i < texels.size(); i++) {
            texels[i] =
                static_cast<uint16_t>((i + static_cast<size_t>(&texels - textures) * 977) * 2654435761u >> 16 | 1);
        }
    }
    std::vector<Rastra::RastraVtx> vertices = {Fakes::Vtx(-40, -40, -100, 0, 0), Fakes::Vtx(40, -40, -100, 1024, 0),
                                               Fakes::Vtx(0, 40, -100, 512, 1024)};
    const float projection[4][4] = {{1, 0, 0, 0}, {0, 1.33f, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}};
    const float model[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, -3.0f, 1}};
    const Rastra::MtxS projectionMtx = Fakes::ToMtx(projection);
    const Rastra::MtxS modelMtx = Fakes::ToMtx(model);
    Fakes::DisplayList list;
    list.Add(uint64_t{0xFF} << 24 | 2u << 19 | 319, BenchPtr(screen.data()));
    list.Add(uint64_t{0xED} << 24, uint64_t{320 * 4} << 12 | 240 * 4);
    list.Add(uint64_t{0xDA} << 24 | (0x04 ^ 0x02 ^ 1), BenchPtr(&projectionMtx));
    list.Add(uint64_t{0xDA} << 24 | (0x02 ^ 1), BenchPtr(&modelMtx));
    list.Add(uint64_t{0xD7} << 24 | 2, 0xFFFFFFFFu);
    list.Add(0xE200001C, 0x00552078);
    BenchCombine(list, 1, 15, 4, 7, 1, 7, 4, 7);
    Fakes::DisplayList oneLoad = list;
    for (int n = 0; n < kLoads; n++) {
        for (Fakes::DisplayList* l : {&list, &oneLoad}) {
            if (l == &list || n == 0) {
                const std::vector<uint16_t>& texels = textures[n % 8];
                l->Add(uint64_t{0xFD} << 24 | 2u << 19, BenchPtr(texels.data()));
                l->Add(uint64_t{0xF5} << 24 | 2u << 19, uint64_t{7} << 24);
                l->Op(0xE6);
                l->Add(uint64_t{0xF3} << 24, uint64_t{7} << 24 | uint64_t{1023} << 12 | 256);
                l->Op(0xE7);
                l->Add(uint64_t{0xF5} << 24 | 2u << 19 | 8u << 9, 5u << 14 | 5u << 4);
                l->Add(uint64_t{0xF2} << 24, uint64_t{124} << 12 | 124);
            }
            l->Add(uint64_t{0x01} << 24 | 3u << 12 | 3u << 1, BenchPtr(vertices.data()));
            l->Add(uint64_t{0x05} << 24 | 0u << 16 | 2u << 8 | 4u);
        }
    }
    list.End();
    oneLoad.End();
    const double oneLoadNs = BenchFrameNs(s, oneLoad.Data());
    const double frameNs = BenchFrameNs(s, list.Data());
    for (auto _ : state) {
        BenchOneFrame(s, list.Data());
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
    state.counters["load_ns"] = (frameNs - oneLoadNs) / (kLoads - 1);
}
BENCHMARK(BM_TextureLoadsOnTheNullApi);

void BM_CombinerKeyHit(benchmark::State& state) {
    InterpreterSetup s;
    const Rastra::ColorCombinerKey a{0x9ff9fff9ff9fffULL, ~uint64_t{0} << 17, 0};
    const Rastra::ColorCombinerKey b{0x9ff9fff9ff9ffeULL, ~uint64_t{0} << 17, 0};
    s.gfx->LookupOrCreateColorCombiner(a);
    s.gfx->LookupOrCreateColorCombiner(b);
    bool flip = state.range(0) != 0;
    for (auto _ : state) {
        // range 0: the same key each time (previous-combiner hit); 1: alternating keys (pool lookup).
        benchmark::DoNotOptimize(
            s.gfx->LookupOrCreateColorCombiner(flip ? (flip = false, a) : (flip = state.range(0) != 0, b)));
    }
}
BENCHMARK(BM_CombinerKeyHit)->Arg(0)->Arg(1);

void BM_CombinerKeyMiss(benchmark::State& state) {
    InterpreterSetup s;
    uint64_t n = 0;
    for (auto _ : state) {
        // Bits 56-63 are no selector: every key is new and decodes like the shade combiner.
        const uint64_t mode = 0x9ff9fff9ff9fffULL | (++n << 56);
        benchmark::DoNotOptimize(s.gfx->LookupOrCreateColorCombiner({mode, (n >> 8) << 17, 0}));
        if (s.gfx->mShading.mColorCombinerPool.size() > 4096) {
            state.PauseTiming();
            s.gfx->mShading.mColorCombinerPool.clear();
            s.gfx->mShading.mPrevCombiner = s.gfx->mShading.mColorCombinerPool.end();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_CombinerKeyMiss);

} // namespace
