#include "port/os/jpeg_task.h"

#include "lumo/utils/StateRecords.h"
#include "port/os/env_switches.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Port::Jpeg {

const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

constexpr int kTracedCalls = 5;
std::atomic<int> sTraced{0};
// A lone atomic, not a copyable record: the register looks at what it holds.
[[maybe_unused]] const bool kJpegTraceRegistered =
    Lumo::StateRecords::Register("JPEG task trace", &sTraced, [] { return sTraced.load() == 0; });

// Four lanes of samples; a row of eight is two of them. Each lane adds its products in the same order as a plain
// loop over that lane would, and nothing is fused, so the samples are the same to the bit; the lanes only run side
// by side.
using Quad = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Half4 = uint16_t __attribute__((vector_size(8)));

struct Row {
    Quad left;  // x 0 to 3
    Quad right; // x 4 to 7
};

// A whole row of eight, for processors with eight-lane arithmetic.
using WideRow = float __attribute__((vector_size(32)));
using WideInts = int32_t __attribute__((vector_size(32)));
using WideHalves = uint16_t __attribute__((vector_size(16)));

struct Cosines {
    float k[8][8];        // K[x][u]
    Row byFreq[8];        // byFreq[u] holds K[x][u] for x 0 to 7
    WideRow byFreqOf8[8]; // the same, a row in one
};

// Built once, before any thread can read it (the tasks of several threads may start together).
const Cosines& TheCosines() {
    static const Cosines table = [] {
        Cosines c{};
        constexpr float kPi = 3.1415927f;
        for (int x = 0; x < 8; x++) {
            c.k[x][0] = 1.0f / (2.0f * std::sqrt(2.0f));
            for (int u = 1; u < 8; u++) {
                c.k[x][u] = 0.5f * std::cos(static_cast<float>((2 * x + 1) * u) * kPi / 16.0f);
            }
        }
        for (int u = 0; u < 8; u++) {
            for (int x = 0; x < 4; x++) {
                c.byFreq[u].left[x] = c.k[x][u];
                c.byFreq[u].right[x] = c.k[x + 4][u];
            }
            for (int x = 0; x < 8; x++) {
                c.byFreqOf8[u][x] = c.k[x][u];
            }
        }
        return c;
    }();
    return table;
}

// A block's coefficients dequantised into natural order, with a bit for each that is not zero. Zero coefficients add
// nothing but the sign of a zero sum, which the +128 drops, so the transforms skip them; most rows of a picture's
// blocks are empty. Only the coefficients of groups of eight with one not zero are written, and the transforms
// read no other.
struct Dequantised {
    float f[64];
    uint64_t used; // bit n: f[n] is not zero

    unsigned Columns(int row) const { return static_cast<unsigned>(used >> (8 * row)) & 0xFF; }
};

void Dequantise(const int16_t* block, const uint16_t* q, Dequantised* d) {
    d->used = 0;
    for (int group = 0; group < 64; group += 8) {
        // Eight coefficients at a time: the later ones of a block are mostly all zero.
        uint64_t words[2];
        std::memcpy(words, block + group, sizeof words);
        if ((words[0] | words[1]) == 0) {
            continue;
        }
        // Without a branch per coefficient, which the data would make unpredictable.
        for (int i = group; i < group + 8; i++) {
            const int n = kZigzag[i];
            d->f[n] = static_cast<float>(static_cast<int32_t>(block[i]) * static_cast<int32_t>(q[i]));
            d->used |= static_cast<uint64_t>(block[i] != 0 ? 1 : 0) << n;
        }
    }
}

// One block into eight rows of samples, +128 and unclamped.
void TransformBlock(const int16_t* block, const uint16_t* q, Row* rows) {
    const Cosines& c = TheCosines();
    Dequantised d;
    Dequantise(block, q, &d);
    Row t[8];
    float weights[8][8]; // weights[y][i] = K[y][used[i]]
    int usedCount = 0;
    for (int v = 0; v < 8; v++) {
        if (d.Columns(v) == 0) {
            continue;
        }
        Quad left = {};
        Quad right = {};
        for (unsigned bits = d.Columns(v); bits != 0; bits &= bits - 1) {
            const int u = __builtin_ctz(bits);
            left += c.byFreq[u].left * d.f[v * 8 + u];
            right += c.byFreq[u].right * d.f[v * 8 + u];
        }
        for (int y = 0; y < 8; y++) {
            weights[y][usedCount] = c.k[y][v];
        }
        t[usedCount++] = {left, right};
    }
    for (int y = 0; y < 8; y++) {
        Quad left = {};
        Quad right = {};
        for (int i = 0; i < usedCount; i++) {
            left += weights[y][i] * t[i].left;
            right += weights[y][i] * t[i].right;
        }
        rows[y] = {left + 128.0f, right + 128.0f};
    }
}

// Below 0 gives 0, above 255 gives 255, else the value rounded half up.
Int4 Channels(Quad v) {
    v = v < 0.0f ? Quad{} : v;
    v = v > 255.0f ? Quad{} + 255.0f : v;
    return __builtin_convertvector(v + 0.5f, Int4);
}

// Lanes `first` and `first` + 1 of chroma, each twice: one chroma sample covers two pixels of a row.
Quad WidenChroma(Quad chroma, int first) {
    return first == 0 ? __builtin_shufflevector(chroma, chroma, 0, 0, 1, 1)
                      : __builtin_shufflevector(chroma, chroma, 2, 2, 3, 3);
}

// Lanes 0 to 3 or 4 to 7 of a row.
Quad Half(const Row& row, int second) {
    return second == 0 ? row.left : row.right;
}

// Pixel rows of a macroblock from its transformed blocks, four pixels at a time.
void ConvertFourLanes(const Row (*luma)[8], const Row* cb, const Row* cr, bool half, uint8_t* pixels) {
    const int rows = half ? 8 : 16;
    for (int py = 0; py < rows; py++) {
        const int chromaRow = half ? py : py / 2;
        for (int q = 0; q < 4; q++) {
            // Pixels 4q to 4q + 3 of the row: luminance block q / 2, chroma samples 2q and 2q + 1.
            const Quad u = Half(cb[chromaRow], q / 2) - 128.0f;
            const Quad v = Half(cr[chromaRow], q / 2) - 128.0f;
            const Quad red = WidenChroma(1.402f * v, q % 2 * 2);
            const Quad greenU = WidenChroma(0.344136f * u, q % 2 * 2);
            const Quad greenV = WidenChroma(0.714136f * v, q % 2 * 2);
            const Quad blue = WidenChroma(1.772f * u, q % 2 * 2);
            const Quad y = Half(luma[(py / 8) * 2 + q / 2][py % 8], q % 2);
            const Int4 pixel = (Channels(y + red) >> 3) << 11 | (Channels(y - greenU - greenV) >> 3) << 6 |
                               (Channels(y + blue) >> 3) << 1 | 1;
            // High byte first.
            const Half4 stored = __builtin_convertvector((pixel >> 8 | pixel << 8) & 0xFFFF, Half4);
            std::memcpy(pixels + (py * 16 + q * 4) * 2, &stored, sizeof stored);
        }
    }
}

// A macroblock's blocks transformed: the luminance ones (two in mode 0) with qY, Cb with qU, Cr with qV.
template <typename RowT> struct TransformedBlocks {
    RowT luma[4][8];
    RowT cb[8];
    RowT cr[8];
};

template <typename RowT>
void TransformMacroblock(const JpegTaskData& task, void (*transform)(const int16_t*, const uint16_t*, RowT*),
                         TransformedBlocks<RowT>* out) {
    const int lumaBlocks = task.mode == 0 ? 2 : 4;
    const auto* coefficients = reinterpret_cast<const int16_t*>(task.address);
    for (int b = 0; b < lumaBlocks; b++) {
        transform(coefficients + 64 * b, reinterpret_cast<const uint16_t*>(task.qY), out->luma[b]);
    }
    transform(coefficients + 64 * lumaBlocks, reinterpret_cast<const uint16_t*>(task.qU), out->cb);
    transform(coefficients + 64 * (lumaBlocks + 1), reinterpret_cast<const uint16_t*>(task.qV), out->cr);
}

void ConvertMacroblockFourLanes(const JpegTaskData& task, uint8_t* pixels) {
    TransformedBlocks<Row> blocks;
    TransformMacroblock(task, TransformBlock, &blocks);
    ConvertFourLanes(blocks.luma, blocks.cb, blocks.cr, task.mode == 0, pixels);
}

// The same arithmetic eight lanes wide, a whole row at once: every lane does what it does four wide, in the same
// order and unfused, so the pixels are the same to the bit. Only for processors with AVX2.
#define QUENLOW_JPEG_EIGHT_LANES __attribute__((target("avx2")))

QUENLOW_JPEG_EIGHT_LANES void TransformBlockEightLanes(const int16_t* block, const uint16_t* q, WideRow* rows) {
    const Cosines& c = TheCosines();
    Dequantised d;
    Dequantise(block, q, &d);
    // Each output row adds the used rows' terms in the same order as the four-lane form, row v by row v.
    WideRow sums[8] = {};
    for (int v = 0; v < 8; v++) {
        if (d.Columns(v) == 0) {
            continue;
        }
        WideRow row = {};
        for (unsigned bits = d.Columns(v); bits != 0; bits &= bits - 1) {
            const int u = __builtin_ctz(bits);
            row += c.byFreqOf8[u] * d.f[v * 8 + u];
        }
        for (int y = 0; y < 8; y++) {
            sums[y] += c.k[y][v] * row;
        }
    }
    for (int y = 0; y < 8; y++) {
        rows[y] = sums[y] + 128.0f;
    }
}

QUENLOW_JPEG_EIGHT_LANES WideInts ChannelsOf8(WideRow v) {
    v = v < 0.0f ? WideRow{} : v;
    v = v > 255.0f ? WideRow{} + 255.0f : v;
    return __builtin_convertvector(v + 0.5f, WideInts);
}

// Chroma samples 4h to 4h + 3 of a row, each twice.
QUENLOW_JPEG_EIGHT_LANES WideRow WidenChromaOf8(WideRow chroma, int h) {
    return h == 0 ? __builtin_shufflevector(chroma, chroma, 0, 0, 1, 1, 2, 2, 3, 3)
                  : __builtin_shufflevector(chroma, chroma, 4, 4, 5, 5, 6, 6, 7, 7);
}

QUENLOW_JPEG_EIGHT_LANES void ConvertMacroblockEightLanes(const JpegTaskData& task, uint8_t* pixels) {
    const bool half = task.mode == 0;
    TransformedBlocks<WideRow> blocks;
    TransformMacroblock(task, TransformBlockEightLanes, &blocks);
    const WideRow(&luma)[4][8] = blocks.luma;
    const WideRow* cb = blocks.cb;
    const WideRow* cr = blocks.cr;
    const int rows = half ? 8 : 16;
    for (int py = 0; py < rows; py++) {
        const int chromaRow = half ? py : py / 2;
        const WideRow u = cb[chromaRow] - 128.0f;
        const WideRow v = cr[chromaRow] - 128.0f;
        const WideRow red = 1.402f * v;
        const WideRow greenU = 0.344136f * u;
        const WideRow greenV = 0.714136f * v;
        const WideRow blue = 1.772f * u;
        for (int h = 0; h < 2; h++) {
            // Pixels 8h to 8h + 7 of the row: luminance block h, chroma samples 4h to 4h + 3.
            const WideRow y = luma[(py / 8) * 2 + h][py % 8];
            const WideInts pixel = (ChannelsOf8(y + WidenChromaOf8(red, h)) >> 3) << 11 |
                                   (ChannelsOf8(y - WidenChromaOf8(greenU, h) - WidenChromaOf8(greenV, h)) >> 3) << 6 |
                                   (ChannelsOf8(y + WidenChromaOf8(blue, h)) >> 3) << 1 | 1;
            // High byte first.
            const WideHalves stored = __builtin_convertvector((pixel >> 8 | pixel << 8) & 0xFFFF, WideHalves);
            std::memcpy(pixels + (py * 16 + h * 8) * 2, &stored, sizeof stored);
        }
    }
}

bool HasEightLanes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace

void Idct8x8(const int16_t* block, const uint16_t* q, float* out) {
    Row rows[8];
    TransformBlock(block, q, rows);
    for (int y = 0; y < 8; y++) {
        std::memcpy(out + 8 * y, &rows[y].left, sizeof(Quad));
        std::memcpy(out + 8 * y + 4, &rows[y].right, sizeof(Quad));
    }
}

void ConvertMacroblock(const JpegTaskData& task, bool eightLanes, uint8_t* pixels) {
    if (eightLanes && HasEightLanes()) {
        ConvertMacroblockEightLanes(task, pixels);
    } else {
        ConvertMacroblockFourLanes(task, pixels);
    }
}

bool EightLanesAvailable() {
    return HasEightLanes();
}

uint32_t OutputBytes(uintptr_t mode) {
    return mode == 0 ? 256u : 512u;
}

void Reset() {
    sTraced.store(0);
}

} // namespace Port::Jpeg

extern "C" void Port_RunJpegTask(void* data) {
    using namespace Port::Jpeg;
    const auto* task = static_cast<const JpegTaskData*>(data);
    if (task == nullptr) {
        return;
    }
    if (Port::sPortTraceJpeg.IsSet() && sTraced.fetch_add(1) < kTracedCalls) {
        std::fprintf(stderr, "[jpeg] addr=%p mb=%zu mode=%zu q=%p %p %p\n", reinterpret_cast<void*>(task->address),
                     static_cast<size_t>(task->mbCount), static_cast<size_t>(task->mode),
                     reinterpret_cast<void*>(task->qY), reinterpret_cast<void*>(task->qU),
                     reinterpret_cast<void*>(task->qV));
    }
    if (task->address == 0 || task->qY == 0 || task->qU == 0 || task->qV == 0 || task->mbCount == 0) {
        return;
    }
    uint8_t pixels[512];
    ConvertMacroblock(*task, HasEightLanes(), pixels);
    std::memcpy(reinterpret_cast<uint8_t*>(task->address), pixels, OutputBytes(task->mode));
}

extern "C" void Port_RunJpegTasks(void* data, uint32_t bytes) {
    auto* records = static_cast<JpegTaskData*>(data);
    const uint32_t count = bytes < sizeof(JpegTaskData) ? 1 : bytes / static_cast<uint32_t>(sizeof(JpegTaskData));
    for (uint32_t i = 0; i < count && records != nullptr; i++) {
        Port_RunJpegTask(records + i);
    }
}
