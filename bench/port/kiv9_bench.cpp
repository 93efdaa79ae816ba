// Kiv9 decoding on game-like data. Goals: at least 1.5 GB/s of output at 1 MiB and at least 1.2 GB/s on streams under
// 8 KiB (the 4 KiB case), each beside lz4's decompression of the same data in the same run (lz4 at its default
// level, as `lz4 -1` makes it).

#include "port/lift/kiv9.h"

#include "fakes/Kiv9Encoder.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Kiv9Bytes = std::vector<uint8_t>;

void PutWord(Kiv9Bytes& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(word >> shift));
    }
}

// Machine code: big-endian words from a few hundred instruction shapes, with prologues and epilogues that recur
// in every function and register fields that vary.
void AppendCode(Kiv9Bytes& out, size_t n, std::mt19937& rng) {
    std::vector<uint32_t> shapes(300);
    for (auto& shape : shapes) {
        shape = static_cast<uint32_t>(rng()) & 0xFC00'0000u;
    }
    const uint32_t prologue[] = {0x27BDFFD8, 0xAFBF0014, 0xAFB00010, 0x00808025};
    const uint32_t epilogue[] = {0x8FBF0014, 0x8FB00010, 0x03E00008, 0x27BD0028};
    const size_t end = out.size() + n;
    while (out.size() < end) {
        for (uint32_t w : prologue) {
            PutWord(out, w);
        }
        const int body = 4 + static_cast<int>(rng() % 40);
        for (int i = 0; i < body; i++) {
            const uint32_t shape = shapes[rng() % 40 + (rng() % 4 == 0 ? rng() % 260 : 0)];
            const uint32_t regs = (rng() % 8 + 16) << 21 | (rng() % 8 + 2) << 16;
            const uint32_t imm = rng() % 3 == 0 ? (rng() % 64) * 4 : static_cast<uint32_t>(rng()) & 0xFFFF;
            PutWord(out, shape | regs | imm);
        }
        for (uint32_t w : epilogue) {
            PutWord(out, w);
        }
    }
    out.resize(end);
}

// Dialogue text: words of a small vocabulary in sentences, each message ended by a zero byte.
void AppendText(Kiv9Bytes& out, size_t n, std::mt19937& rng) {
    std::vector<std::string> words(400);
    for (auto& word : words) {
        const int letters = 2 + static_cast<int>(rng() % 8);
        for (int i = 0; i < letters; i++) {
            word.push_back(static_cast<char>('a' + rng() % 26));
        }
    }
    const size_t end = out.size() + n;
    while (out.size() < end) {
        const int count = 3 + static_cast<int>(rng() % 12);
        for (int i = 0; i < count; i++) {
            // Common words far more often than rare ones, as in real text.
            const std::string& word = words[(rng() % 20) * (rng() % 20)];
            out.insert(out.end(), word.begin(), word.end());
            out.push_back(i + 1 == count ? '.' : ' ');
        }
        out.push_back(rng() % 3 == 0 ? 0 : ' ');
    }
    out.resize(end);
}

// Font glyphs: 16 x 16 pixels at 4 bits, mostly blank with strokes that repeat from row to row.
void AppendFont(Kiv9Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    while (out.size() < end) {
        uint8_t row[8] = {};
        for (int y = 0; y < 16; y++) {
            if (y < 2 || y > 13) {
                std::memset(row, 0, sizeof row);
            } else if (rng() % 3 == 0) {
                for (auto& b : row) {
                    b = rng() % 3 == 0 ? static_cast<uint8_t>(0xF0 | rng() % 16) : 0;
                }
            }
            out.insert(out.end(), row, row + sizeof row);
        }
    }
    out.resize(end);
}

// Pictures: 16-bit pixels of smooth gradients with dithering noise and flat areas.
void AppendPicture(Kiv9Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    while (out.size() < end) {
        const int width = 32 << (rng() % 3);
        const int r0 = static_cast<int>(rng() % 32);
        const int g0 = static_cast<int>(rng() % 32);
        const int b0 = static_cast<int>(rng() % 32);
        for (int y = 0; y < width && out.size() < end; y++) {
            const bool flat = rng() % 4 == 0;
            for (int x = 0; x < width; x++) {
                const int noise = flat ? 0 : static_cast<int>(rng() % 2);
                const int r = (r0 + x / 8 + noise) & 31;
                const int g = (g0 + y / 8) & 31;
                const int b = (b0 + (x + y) / 16) & 31;
                const uint16_t pixel = static_cast<uint16_t>(r << 11 | g << 6 | b << 1 | 1);
                out.push_back(static_cast<uint8_t>(pixel >> 8));
                out.push_back(static_cast<uint8_t>(pixel));
            }
        }
    }
    out.resize(end);
}

// Containers of each kind in turn, in the shares a game's archive has: code, text, font and picture data.
Kiv9Bytes GameLikeData(size_t n) {
    std::mt19937 rng(7);
    Kiv9Bytes data;
    data.reserve(n + 16384);
    while (data.size() < n) {
        AppendCode(data, 9 * 1024, rng);
        AppendText(data, 5 * 1024, rng);
        AppendFont(data, 4 * 1024, rng);
        AppendPicture(data, 14 * 1024, rng);
    }
    data.resize(n);
    return data;
}

struct Sample {
    Kiv9Bytes data;
    Kiv9Bytes kiv9;
    Kiv9Bytes lz4;
};

// Pieces of n bytes cut at scattered places of 2 MiB of game-like data, so that pieces below the 32 KiB of one round
// of kinds differ in kind too: decoded in turn, they keep the branch predictor from learning one stream. As many as
// make 1 MiB, at most 64.
const std::vector<Sample>& SamplesOf(size_t n) {
    static const Kiv9Bytes sWhole = GameLikeData(2 << 20);
    static std::map<size_t, std::vector<Sample>> sSamples;
    const auto found = sSamples.find(n);
    if (found != sSamples.end()) {
        return found->second;
    }
    std::vector<Sample>& pieces = sSamples[n];
    const size_t count = std::clamp<size_t>((1 << 20) / n, 1, 64);
    std::mt19937 rng(11);
    for (size_t i = 0; i < count; i++) {
        Sample& s = pieces.emplace_back();
        const size_t at = count == 1 ? 0 : rng() % (sWhole.size() - n);
        s.data.assign(sWhole.begin() + static_cast<std::ptrdiff_t>(at),
                      sWhole.begin() + static_cast<std::ptrdiff_t>(at + n));
        s.kiv9 = Fakes::Kiv9Encode(s.data);
        s.lz4.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(n))));
        const int packed =
            LZ4_compress_default(reinterpret_cast<const char*>(s.data.data()), reinterpret_cast<char*>(s.lz4.data()),
                                 static_cast<int>(n), static_cast<int>(s.lz4.size()));
        s.lz4.resize(static_cast<size_t>(packed > 0 ? packed : 0));
    }
    return pieces;
}

// Output bytes a second, and the packed size over the data's for the pieces together.
void SetRatio(benchmark::State& state, const std::vector<Sample>& pieces, Kiv9Bytes Sample::*packed) {
    size_t data = 0;
    size_t bytes = 0;
    for (const Sample& s : pieces) {
        data += s.data.size();
        bytes += (s.*packed).size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pieces[0].data.size()));
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(data);
    state.counters["pieces"] = static_cast<double>(pieces.size());
}

int Lz4Decode(const Sample& s, Kiv9Bytes& out) {
    return LZ4_decompress_safe(reinterpret_cast<const char*>(s.lz4.data()), reinterpret_cast<char*>(out.data()),
                               static_cast<int>(s.lz4.size()), static_cast<int>(out.size()));
}

// Each iteration decodes the next piece.
void BM_Kiv9Decode(benchmark::State& state) {
    const auto& pieces = SamplesOf(static_cast<size_t>(state.range(0)));
    Kiv9Bytes out(pieces[0].data.size());
    size_t next = 0;
    for (auto _ : state) {
        const Sample& s = pieces[next];
        next = next + 1 == pieces.size() ? 0 : next + 1;
        const auto r = Port::Kiv9::Decode(s.kiv9.data(), s.kiv9.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r.written);
        benchmark::ClobberMemory();
    }
    for (const Sample& s : pieces) {
        Port::Kiv9::Decode(s.kiv9.data(), s.kiv9.size(), out.data(), out.size());
        if (out != s.data) {
            state.SkipWithError("Kiv9 output differs from the input");
            break;
        }
    }
    SetRatio(state, pieces, &Sample::kiv9);
}
BENCHMARK(BM_Kiv9Decode)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Reference: lz4's safe decoder on the same pieces.
void BM_Lz4DecodeReference(benchmark::State& state) {
    const auto& pieces = SamplesOf(static_cast<size_t>(state.range(0)));
    Kiv9Bytes out(pieces[0].data.size());
    size_t next = 0;
    for (auto _ : state) {
        const Sample& s = pieces[next];
        next = next + 1 == pieces.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(Lz4Decode(s, out));
        benchmark::ClobberMemory();
    }
    SetRatio(state, pieces, &Sample::lz4);
}
BENCHMARK(BM_Lz4DecodeReference)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Reference: copying the output's size.
void BM_MemcpyReference(benchmark::State& state) {
    const auto& pieces = SamplesOf(static_cast<size_t>(state.range(0)));
    Kiv9Bytes out(pieces[0].data.size());
    size_t next = 0;
    for (auto _ : state) {
        const Sample& s = pieces[next];
        next = next + 1 == pieces.size() ? 0 : next + 1;
        std::memcpy(out.data(), s.data.data(), out.size());
        benchmark::ClobberMemory();
    }
    SetRatio(state, pieces, &Sample::data);
}
BENCHMARK(BM_MemcpyReference)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Both decoders in turn on each piece, so the share of lz4's speed is measured under the same conditions.
void BM_Kiv9ShareOfLz4(benchmark::State& state) {
    const auto& pieces = SamplesOf(static_cast<size_t>(state.range(0)));
    Kiv9Bytes out(pieces[0].data.size());
    double kiv9Seconds = 0;
    double lz4Seconds = 0;
    size_t next = 0;
    for (auto _ : state) {
        const Sample& s = pieces[next];
        next = next + 1 == pieces.size() ? 0 : next + 1;
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = Port::Kiv9::Decode(s.kiv9.data(), s.kiv9.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r.written);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Lz4Decode(s, out));
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        kiv9Seconds += std::chrono::duration<double>(t1 - t0).count();
        lz4Seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(pieces[0].data.size());
    state.counters["kiv9_GBps"] = kiv9Seconds > 0 ? bytes / kiv9Seconds / 1e9 : 0;
    state.counters["lz4_GBps"] = lz4Seconds > 0 ? bytes / lz4Seconds / 1e9 : 0;
    state.counters["kiv9_pct_of_lz4"] = kiv9Seconds > 0 ? 100.0 * lz4Seconds / kiv9Seconds : 0;
}
BENCHMARK(BM_Kiv9ShareOfLz4)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

} // namespace
