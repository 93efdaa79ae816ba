#include "port/os/jpeg_task.h"

#include "lumo/utils/Env.h"

#include <array>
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
constinit Lumo::EnvSwitch sTrace("PORT_TRACE_JPEG");
std::atomic<int> sTraced{0};

using CosineTable = std::array<std::array<float, 8>, 8>;

// K[x][u]; built once, before any thread can read it (the tasks of several threads may start together).
const CosineTable& Cosines() {
    static const CosineTable table = [] {
        CosineTable k{};
        constexpr float kPi = 3.1415927f;
        for (int x = 0; x < 8; x++) {
            k[x][0] = 1.0f / (2.0f * std::sqrt(2.0f));
            for (int u = 1; u < 8; u++) {
                k[x][u] = 0.5f * std::cos(static_cast<float>((2 * x + 1) * u) * kPi / 16.0f);
            }
        }
        return k;
    }();
    return table;
}

uint32_t Channel(float v) {
    if (v < 0.0f) {
        return 0;
    }
    if (v > 255.0f) {
        return 255;
    }
    return static_cast<uint32_t>(v + 0.5f);
}

} // namespace

void Idct8x8(const int16_t* block, const uint16_t* q, float* out) {
    const CosineTable& k = Cosines();
    float f[64] = {};
    bool rowUsed[8] = {};
    for (int i = 0; i < 64; i++) {
        if (block[i] != 0) {
            f[kZigzag[i]] = static_cast<float>(static_cast<int32_t>(block[i]) * static_cast<int32_t>(q[i]));
            rowUsed[kZigzag[i] / 8] = true;
        }
    }
    // Most frequency rows of a picture's blocks are empty; their terms add exact zeros, so they are skipped.
    float t[64];
    int used[8];
    int usedCount = 0;
    for (int v = 0; v < 8; v++) {
        if (!rowUsed[v]) {
            continue;
        }
        used[usedCount++] = v;
        for (int x = 0; x < 8; x++) {
            float sum = 0.0f;
            for (int u = 0; u < 8; u++) {
                sum += k[x][u] * f[v * 8 + u];
            }
            t[v * 8 + x] = sum;
        }
    }
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            float sum = 0.0f;
            for (int i = 0; i < usedCount; i++) {
                sum += k[y][used[i]] * t[used[i] * 8 + x];
            }
            out[y * 8 + x] = sum + 128.0f;
        }
    }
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
    if (sTrace.IsSet() && sTraced.fetch_add(1) < kTracedCalls) {
        std::fprintf(stderr, "[jpeg] addr=%p mb=%zu mode=%zu q=%p %p %p\n", reinterpret_cast<void*>(task->address),
                     static_cast<size_t>(task->mbCount), static_cast<size_t>(task->mode),
                     reinterpret_cast<void*>(task->qY), reinterpret_cast<void*>(task->qU),
                     reinterpret_cast<void*>(task->qV));
    }
    if (task->address == 0 || task->qY == 0 || task->qU == 0 || task->qV == 0 || task->mbCount == 0) {
        return;
    }
    const bool half = task->mode == 0;
    const int lumaBlocks = half ? 2 : 4;
    const int rows = half ? 8 : 16;
    auto* buffer = reinterpret_cast<uint8_t*>(task->address);
    const auto* coefficients = reinterpret_cast<const int16_t*>(buffer);
    const auto* qY = reinterpret_cast<const uint16_t*>(task->qY);

    float luma[4][64];
    float cb[64];
    float cr[64];
    for (int b = 0; b < lumaBlocks; b++) {
        Idct8x8(coefficients + 64 * b, qY, luma[b]);
    }
    Idct8x8(coefficients + 64 * lumaBlocks, reinterpret_cast<const uint16_t*>(task->qU), cb);
    Idct8x8(coefficients + 64 * (lumaBlocks + 1), reinterpret_cast<const uint16_t*>(task->qV), cr);

    uint8_t pixels[512];
    for (int py = 0; py < rows; py++) {
        const int chromaRow = half ? py : py / 2;
        for (int px = 0; px < 16; px++) {
            const float y = luma[(py / 8) * 2 + px / 8][(py % 8) * 8 + px % 8];
            const float u = cb[chromaRow * 8 + px / 2] - 128.0f;
            const float v = cr[chromaRow * 8 + px / 2] - 128.0f;
            const uint32_t r = Channel(y + 1.402f * v);
            const uint32_t g = Channel(y - 0.344136f * u - 0.714136f * v);
            const uint32_t b = Channel(y + 1.772f * u);
            const uint32_t pixel = (r / 8) << 11 | (g / 8) << 6 | (b / 8) << 1 | 1;
            uint8_t* at = pixels + (py * 16 + px) * 2;
            at[0] = static_cast<uint8_t>(pixel >> 8);
            at[1] = static_cast<uint8_t>(pixel);
        }
    }
    std::memcpy(buffer, pixels, OutputBytes(task->mode));
}
