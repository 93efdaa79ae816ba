#include "port/handheld/tobik_core.h"
#include "port/handheld/tobik_core_internal.h"

#include "port/handheld/tobik_present.h"

#include "fakes/TobikProgram.h"
#include "fakes/VexaPackets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace Fakes::Tobik;

// A busy cartridge: a main loop that checksums and copies work RAM through calls and prefixed operations, with
// the picture unit drawing background, window and 8x16 objects. An HBlank handler reloads OAM by DMA every 64
// lines, so that every visible line has ten objects on it.
std::vector<u8> BusyRom() {
    const std::vector<u8> main = {
        Op::LD_A_N, 0x08, Op::LDH_N_A, Io::STAT, // HBlank interrupt
        Op::LD_A_N, 0x02, Op::LDH_N_A, Io::IE,   //
        Op::LD_A_N, 0xE4, Op::LDH_N_A, 0x47,     // BGP
        Op::LDH_N_A, 0x48,                       // OBP0
        Op::LD_A_N, 0x1B, Op::LDH_N_A, 0x49,     // OBP1
        Op::LD_A_N, 80, Op::LDH_N_A, 0x4A,       // WY
        Op::LD_A_N, 87, Op::LDH_N_A, 0x4B,       // WX
        Op::LD_A_N, 0xF7, Op::LDH_N_A, Io::LCDC, // everything on, objects 8x16
        Op::EI,
        // loop:
        Op::LD_HL_NN, 0x00, 0xD0, //
        Op::LD_DE_NN, 0x00, 0xD8, //
        Op::LD_B_N, 0x00,         //
        // inner:
        Op::LD_A_HLI,            //
        Op::ADD_A_B,             //
        Op::CB, 0x37,            // SWAP A
        0x12,                    // LD (DE),A
        Op::INC_DE,              //
        Op::CALL, 0x80, 0x01,    //
        Op::DEC_B,               //
        Op::JR_NZ, 0xF4,         // to inner
        Op::LD_A_NN, 0x00, 0xDF, //
        Op::INC_A,               //
        Op::LD_NN_A, 0x00, 0xDF, //
        Op::JR, 0xE3,            // to loop
    };
    const std::vector<u8> sub = {
        Op::CB,  0x01, // RLC C
        0xA9,          // XOR C
        Op::CB,  0x5F, // BIT 3,A
        Op::RET,
    };
    // STAT (HBlank): after lines 63, 127 and 143 the next page of objects comes in by DMA.
    const std::vector<u8> handler = {
        Op::PUSH_AF,          //
        Op::LDH_A_N, Io::LY,  //
        Op::CP_N,    63,      //
        Op::JR_NZ,   4,       //
        Op::LD_A_N,  0xC1,    //
        Op::LDH_N_A, Io::DMA, //
        Op::CP_N,    127,     //
        Op::JR_NZ,   4,       //
        Op::LD_A_N,  0xC2,    //
        Op::LDH_N_A, Io::DMA, //
        Op::CP_N,    143,     //
        Op::JR_NZ,   4,       //
        Op::LD_A_N,  0xC0,    //
        Op::LDH_N_A, Io::DMA, //
        Op::POP_AF,           //
        Op::RETI,             //
    };
    std::vector<u8> rom = MakeRom(main);
    std::copy(sub.begin(), sub.end(), rom.begin() + 0x180);
    std::copy(handler.begin(), handler.end(), rom.begin() + 0x200);
    const u8 vector[] = {Op::JP, 0x00, 0x02};
    std::copy(std::begin(vector), std::end(vector), rom.begin() + 0x48);
    return rom;
}

// Tiles, maps and three OAM pages: page k holds the ten objects of each of the 16-line bands 4k to 4k + 3.
void FillScene(u8* mem) {
    for (int i = 0; i < 0x1000; i++) {
        mem[0x8000 + i] = static_cast<u8>((i * 37) ^ (i >> 4));
    }
    for (int i = 0; i < 0x800; i++) {
        mem[0x9800 + i] = static_cast<u8>(i * 7);
    }
    for (int band = 0; band < 12; band++) {
        u8* page = mem + 0xC000 + (band / 4) * 0x100 + (band % 4) * 40;
        for (int i = 0; i < 10; i++) {
            page[i * 4 + 0] = band < 9 ? static_cast<u8>(16 + band * 16) : 0;
            page[i * 4 + 1] = static_cast<u8>(8 + i * 15);
            page[i * 4 + 2] = static_cast<u8>(i * 2 + band * 20);
            page[i * 4 + 3] = static_cast<u8>((i % 5) * 0x20 & 0xF0);
        }
    }
    for (int i = 0; i < 0x800; i++) {
        mem[0xD000 + i] = static_cast<u8>(i * 13);
    }
}

struct Cartridge {
    std::vector<u8> rom = BusyRom();
    std::unique_ptr<TobikEmuMemory> block = std::make_unique<TobikEmuMemory>();
    u16 pc = 0x100;

    Cartridge() {
        Port_TobikCoreSetSeams(TobikCoreSeams{});
        Port_TobikCoreReset(block->addressSpace, rom.data(), static_cast<u32>(rom.size()), nullptr, 0);
        FillScene(block->addressSpace);
        Port::TobikCore::Write(0xFF46, 0xC0);
        // Past the first frame, which starts mid-setup.
        Port_TobikCoreRun(&pc, 0);
    }
};

struct FrameRecord {
    std::vector<u8> ops;    // the opcodes of one frame, as a plain loop would meet them
    int fewestObjects = 40; // objects on the line that had the fewest when it was drawn
};

FrameRecord RecordFrame(Cartridge& cart) {
    auto& g = Port::TobikCore::G;
    FrameRecord record;
    g.frameDone = 0;
    int lastLine = -1;
    while (!g.frameDone && !g.crashed) {
        record.ops.push_back(Port::TobikCore::Read(g.pc));
        Port::TobikCore::Step();
        const int ly = g.io[0x44];
        if ((g.io[0x41] & 3) == 3 && ly != lastLine) {
            int objects = 0;
            for (int i = 0; i < 40; i++) {
                const int top = g.mem[0xFE00 + i * 4] - 16;
                objects += top <= ly && ly < top + 16;
            }
            record.fewestObjects = std::min(record.fewestObjects, objects);
            lastLine = ly;
        }
    }
    cart.pc = g.pc;
    return record;
}

// Goal: one frame in at most 0.25 ms. Its instructions/s compare with BM_TobikInstructionWalkFloor.
void BM_TobikCoreBusyFrame(benchmark::State& state) {
    Cartridge cart;
    for (auto _ : state) {
        if (Port_TobikCoreRun(&cart.pc, 0) != kTobikRunFrame) {
            state.SkipWithError("the program stopped");
            break;
        }
    }
    const FrameRecord record = RecordFrame(cart);
    state.counters["instructions/frame"] = static_cast<double>(record.ops.size());
    state.counters["fewest objects/line"] = record.fewestObjects;
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(record.ops.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TobikCoreBusyFrame)->Unit(benchmark::kMicrosecond);

// A Vexa cartridge's frame: the busy cartridge clocks one attribute-block command through P1 (520 register
// writes), runs its frame and the console picture is composed through a cell map of four palettes and a frame
// picture. Goal: at most 0.3 ms.
void BM_TobikVexaFrame(benchmark::State& state) {
    Cartridge cart;
    std::vector<u8> frame(256 * 224);
    std::vector<u8> palette(512);
    for (size_t i = 0; i < frame.size(); i++) {
        frame[i] = static_cast<u8>(i * 7 + i / 256);
    }
    for (size_t i = 0; i < palette.size(); i++) {
        palette[i] = static_cast<u8>(i * 13);
    }
    std::vector<u16> picture(320 * 240);
    std::vector<u16> strip(320 * 16, 0x0F0F);
    u8 corner = 0;
    for (auto _ : state) {
        // A rectangle that moves every frame: inside palette 1, edge 2, outside 3.
        corner = static_cast<u8>((corner + 1) % 10);
        const auto command = Fakes::Vexa::Command(
            0x04, {1, 7, 0x39, corner, corner, static_cast<u8>(corner + 9), static_cast<u8>(corner + 7)});
        for (const u8 value : Fakes::Vexa::CommandWrites(command)) {
            Port::TobikCore::Write(0xFF00, value);
        }
        if (Port_TobikCoreRun(&cart.pc, 0) != kTobikRunFrame) {
            state.SkipWithError("the program stopped");
            break;
        }
        Port_TobikPlayerPresent(picture.data(), frame.data(), palette.data(), strip.data(), 209, 0x40 | 20);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_TobikVexaFrame)->Unit(benchmark::kMicrosecond);

// Not the same work as the core (no other implementation of it may be run here, so none exists to compare with):
// the floor under any interpreter of this frame, one dependent table lookup per instruction the frame executes, in
// the same order. This one's instructions/s over the core's is the core's cost per instruction in units of walking the
// stream.
void BM_TobikInstructionWalkFloor(benchmark::State& state) {
    Cartridge cart;
    const auto ops = RecordFrame(cart).ops;
    static constexpr u8 kLength[4] = {1, 2, 3, 1};
    u32 table[256];
    for (int i = 0; i < 256; i++) {
        table[i] = kLength[(i * 7) & 3] + static_cast<u32>(i >> 6);
    }
    for (auto _ : state) {
        u32 sum = 0;
        for (const u8 op : ops) {
            sum = sum * 31 + table[op];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["instructions/frame"] = static_cast<double>(ops.size());
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(ops.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TobikInstructionWalkFloor)->Unit(benchmark::kMicrosecond);

} // namespace
