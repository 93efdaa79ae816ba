#include "port/handheld/tobik_apu.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void Write(u8 reg, u8 value) {
    TobikApu_WriteRegister(static_cast<u16>(0xFF00 | reg), value);
}

// All four channels playing as a music driver leaves them: squares with envelopes and a sweep, a wave, noise with
// an envelope, everything routed to both sides. Each frame queues a music driver's writes: new frequencies for
// three channels, a new noise clock and retriggers of the squares and the noise, four times over the frame.
struct Music {
    TobikApuTables tables{};
    std::vector<u8> noise = std::vector<u8>(TOBIK_APU_NOISE_BYTES);
    std::vector<s16> out = std::vector<s16>(800 * 2);
    u16 tick = 0;

    Music() {
        for (int i = 0; i < TOBIK_APU_LEVELS; i++) {
            tables.levels[i] = static_cast<u8>((i * 5) % 64);
        }
        for (int i = 0; i < 8; i++) {
            tables.noiseRates[i] = 262144.0f / static_cast<f32>(i + 1);
        }
        for (size_t i = 0; i < noise.size(); i++) {
            noise[i] = static_cast<u8>((i * 2654435761u) >> 25);
        }
        TobikApu::Reset();
        TobikApu_SetTables(&tables);
        TobikApu_Reset(noise.data());
        TobikApu_SetNoiseLoopBounds(0, TOBIK_APU_NOISE_WAVEFORM_STEPS);
        Write(0x26, 0x80);
        Write(0x24, 0x77);
        Write(0x25, 0xFF);
        Write(0x10, 0x2A);
        Write(0x11, 0x80);
        Write(0x12, 0xF3);
        Write(0x13, 0x40);
        Write(0x14, 0x86);
        Write(0x16, 0x40);
        Write(0x17, 0xA7);
        Write(0x18, 0x10);
        Write(0x19, 0x85);
        for (int i = 0; i < 16; i++) {
            Write(static_cast<u8>(0x30 + i), static_cast<u8>(i * 0x11 + 0x37));
        }
        Write(0x1A, 0x80);
        Write(0x1C, 0x20);
        Write(0x1D, 0x00);
        Write(0x1E, 0x84);
        Write(0x21, 0xF1);
        Write(0x22, 0x35);
        Write(0x23, 0x80);
    }
    ~Music() { TobikApu::Reset(); }

    void QueueFrame() {
        tick++;
        for (u16 k = 0; k < 4; k++) {
            const u16 time = static_cast<u16>(k * 4000 + 100);
            TobikApu_QueueRegisterWrite(0xFF13, static_cast<u8>(tick * 7 + k), time);
            TobikApu_QueueRegisterWrite(0xFF18, static_cast<u8>(tick * 3 + k), time);
            TobikApu_QueueRegisterWrite(0xFF1D, static_cast<u8>(tick * 5 + k), time);
            TobikApu_QueueRegisterWrite(0xFF22, static_cast<u8>(0x30 + (k & 1)), time);
            TobikApu_QueueRegisterWrite(0xFF14, 0x86, time);
            TobikApu_QueueRegisterWrite(0xFF19, 0x85, time);
            TobikApu_QueueRegisterWrite(0xFF23, 0x80, time);
        }
    }
};

// Goal: at most 20 us for 800 stereo samples (a retrace's buffer at 48 kHz).
void BM_TobikApuRenderBuffer(benchmark::State& state) {
    Music music;
    for (auto _ : state) {
        music.QueueFrame();
        TobikApu_RenderBuffer(800, music.out.data());
        benchmark::DoNotOptimize(music.out.data());
    }
    state.SetItemsProcessed(state.iterations() * 800);
    // NR52 of the last frame: 0x8F when all four channels were still playing.
    state.counters["NR52"] = TobikMem_ReadIoRegister(0xFF26);
}
BENCHMARK(BM_TobikApuRenderBuffer)->Unit(benchmark::kMicrosecond);

// Same-run reference: mixing four precomputed channel buffers into the same 800 stereo samples.
void BM_TobikApuMixReference(benchmark::State& state) {
    std::vector<u32> channels(4 * 800);
    for (size_t i = 0; i < channels.size(); i++) {
        channels[i] = static_cast<u32>((i * 2654435761u) >> 20);
    }
    std::vector<s16> out(800 * 2);
    for (auto _ : state) {
        for (int i = 0; i < 800; i++) {
            const u32 sum = channels[i] + channels[800 + i] + channels[1600 + i] + channels[2400 + i];
            out[i * 2] = static_cast<s16>(sum > 32767 ? 32767 : sum);
            out[i * 2 + 1] = static_cast<s16>(sum / 2 > 32767 ? 32767 : sum / 2);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TobikApuMixReference)->Unit(benchmark::kMicrosecond);

} // namespace
