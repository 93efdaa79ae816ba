/*
 * Times two sound generators apart from the rest of the game: the synthesizer's frame function
 * with a set number of looping voices, and the register-driven sound unit that renders a block of
 * samples. For the first, SynthBench builds the waves, heap and configuration, then registers a
 * player whose handler starts the voices when the synthesizer first calls it; one frame is run
 * before timing for that reason. The second queues its starting register writes, then times a few
 * more writes and a render on each pass. Both work on module-wide state, which they reset before
 * and after use.
 */
#include "audio/libaudio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr s32 kRate = 32006;
constexpr s32 kFrame = 552;

// A looped ADPCM wave of random (noise-like) frames under a two-predictor book.
struct Wave {
    explicit Wave(std::mt19937& rng) {
        // 400 ADPCM frames of 9 bytes, a header and 8 bytes of 4-bit samples, make 400 * 16 = 6400
        // samples, the loop's end. The header's low half picks the predictor, so it stays below
        // npredictors.
        bytes.resize(9 * 400);
        for (size_t i = 0; i < bytes.size(); i++) {
            bytes[i] = i % 9 == 0 ? static_cast<u8>((8 + rng() % 4) << 4 | rng() % 2) : static_cast<u8>(rng());
        }
        book.order = 2;
        book.npredictors = 2;
        for (s16& c : book.coefficients) {
            c = static_cast<s16>(static_cast<int>(rng() % 4096) - 2048);
        }
        loop.start = 64;
        loop.end = 400 * 16;
        loop.count = 0xFFFFFFFF;
        table.base = bytes.data();
        table.len = static_cast<s32>(bytes.size());
        table.type = AL_ADPCM_WAVE;
        table.flags = 1;
        table.waveInfo.adpcmWave.loop = &loop;
        // The table holds pointers to this object's own bytes, loop and book, so a Wave must not
        // be copied or moved once built.
        table.waveInfo.adpcmWave.book = reinterpret_cast<ALADPCMBook*>(&book);
    }

    struct {
        s32 order;
        s32 npredictors;
        // Order 2 times 2 predictors times 8 values each.
        s16 coefficients[32];
    } book{};
    std::vector<u8> bytes;
    ALADPCMloop loop{};
    ALWaveTable table{};
};

// A room of three sections with feed-forward, feedback and output gains over a line of 9000 samples.
s32 sRoom[2 + 3 * 8] = {3,      9000, 0, 1472, 9830, -9830,  0x4000, 0,      0, 1840, 3680, 0x3000, 0,
                        0x3000, 0,    0, 1840, 5520, 0x2000, 0x1000, 0x3000, 0, 0,    0,    0,      0};

struct SynthBench {
    SynthBench(int voices) : heap(1 << 20) {
        // The fixed seed gives every run the same waves and pitches.
        std::mt19937 rng(3);
        NAudio_ResetModule();
        Port::AudioHle::Reset();
        for (int i = 0; i < 128; i++) {
            // A quarter cosine, falling from 32767 at index 0 to 0 at index 127, where the angle
            // reaches a right angle.
            gSynthesizer.D_80075D00[i] = static_cast<s16>(32767.0 * std::cos(i * 3.14159265 / 254.0));
        }
        // The length is 16 short of the buffer, so a start rounded up to a 16-byte boundary still
        // ends inside it.
        alHeapInit(&alHeap, heap.data(), static_cast<s32>(heap.size() - 16));
        config.maxVVoices = voices;
        config.maxPVoices = voices;
        config.maxUpdates = 256;
        config.fxType = AL_FX_CUSTOM;
        config.params = sRoom;
        config.heap = &alHeap;
        config.outputRate = kRate;
        n_alInit(&globals, &config);
        for (int i = 0; i < voices; i++) {
            waves.emplace_back(std::make_unique<Wave>(rng));
            pitches.push_back(0.7f + static_cast<f32>(rng() % 800) / 1000.0f);
        }
        // Sized once, before the handler hands out the elements' addresses.
        vvoices.resize(static_cast<size_t>(voices));
        sSelf = this;
        // The first call starts every voice; later ones only return the time to the next call in
        // microseconds, 552 * 1000000 / 32006 = 17246.
        player.handler = [](void*) -> s32 {
            if (!sSelf->started) {
                sSelf->started = true;
                for (size_t i = 0; i < sSelf->vvoices.size(); i++) {
                    ALVoiceConfig voice{static_cast<s16>(5), 0, 0};
                    n_alSynAllocVoice(&sSelf->vvoices[i], &voice);
                    n_alSynStartVoiceParams(&sSelf->vvoices[i], &sSelf->waves[i]->table, sSelf->pitches[i], 0x6000,
                                            static_cast<u8>(i * 5 % 128), 40, 0);
                }
            }
            return kFrame * 1000000 / kRate;
        };
        n_alSynAddPlayer(&player);
    }
    // Resets the modules while the heap and globals they were given still exist.
    ~SynthBench() {
        NAudio_ResetModule();
        Port::AudioHle::Reset();
    }

    // The handler captures nothing and finds its object here, so only one SynthBench can be in use
    // at a time.
    static inline SynthBench* sSelf = nullptr;
    std::vector<u8> heap;
    ALHeap alHeap{};
    ALSynConfig config{};
    N_ALGlobals globals{};
    ALPlayer player{};
    bool started = false;
    // Held by pointer, so that growth of the vector does not move a Wave.
    std::vector<std::unique_ptr<Wave>> waves;
    std::vector<f32> pitches;
    std::vector<N_ALVoice> vvoices;
};

// Goal: below 100 us a frame with 24 voices playing (pitch-converted, looped, through the room effect).
void BM_SynthesizerFrame(benchmark::State& state) {
    SynthBench bench(static_cast<int>(state.range(0)));
    std::vector<Acmd> list(4096);
    std::vector<s16> out(2 * kFrame);
    s32 count = 0;
    // This untimed frame makes the handler start the voices, leaving only steady playing in the
    // loop.
    n_alAudioFrame(list.data(), &count, out.data(), kFrame);
    for (auto _ : state) {
        n_alAudioFrame(list.data(), &count, out.data(), kFrame);
        benchmark::DoNotOptimize(count);
    }
    state.counters["commands"] = count;
}
BENCHMARK(BM_SynthesizerFrame)->Arg(24)->Unit(benchmark::kMicrosecond);

// Goal: below 40 us for a frame's 534 samples with both pulse channels and the noise channel playing.
void BM_SoundUnitRender(benchmark::State& state) {
    TobikAudioRender_ResetModule();
    gTobikAudioRender.D_800FDED0 = 0;
    TobikAudio_Reset(32000, 120, 1600);
    gTobikAudioRender.tobikNoiseTable[3][2] = {0, 1.3f};
    const std::pair<u32, u8> start[] = {{0xFF26, 0x80}, {0xFF25, 0xFF}, {0xFF24, 0x77}, {0xFF10, 0x08}, {0xFF11, 0x80},
                                        {0xFF12, 0xF0}, {0xFF13, 0x40}, {0xFF14, 0x86}, {0xFF16, 0x40}, {0xFF17, 0xA0},
                                        {0xFF18, 0x20}, {0xFF19, 0x85}, {0xFF21, 0xF0}, {0xFF22, 0x23}, {0xFF23, 0x80}};
    for (const auto& [reg, value] : start) {
        TobikAudio_QueueRegisterWrite(reg, value, 0);
    }
    u8 step = 0;
    for (auto _ : state) {
        // A cry's frame: a few register writes, then the frame's samples.
        TobikAudio_QueueRegisterWrite(0xFF13, static_cast<u8>(0x40 + (step & 7)), 0);
        // At step 5 the two writes carry 0x45 and 0x21. The wrap of step from 255 to 0 keeps both
        // cycles even, as 256 is a multiple of 8 and of 4.
        TobikAudio_QueueRegisterWrite(0xFF18, static_cast<u8>(0x20 + (step & 3)), 0);
        step++;
        TobikAudio_RenderSamples(534);
        // Leaves the two fields equal at the end of each pass, so one pass's samples do not carry
        // over into the next as a difference between them.
        gTobikAudioRender.D_800FDED0 = gTobikAudioRender.D_800FDED4;
        benchmark::ClobberMemory();
    }
    TobikAudioRender_ResetModule();
}
BENCHMARK(BM_SoundUnitRender)->Unit(benchmark::kMicrosecond);

} // namespace
