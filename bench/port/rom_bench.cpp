// Speed of the ROM path: cartridge DMA in the 16 KiB chunks the game reads with (goal: memcpy speed) and the
// SHA-1 of a 32 MiB image (goal: within 10 % of OpenSSL's own one-call SHA-1 on the same image in the same run).

#include "fakes/TemporaryFolder.h"
#include "port/devices/pi_bus.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/os/port_os.h"
#include "port/userfiles/digest.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunk = 16 * 1024;
constexpr size_t kRomBytes = 16 * 1024 * 1024;

std::vector<uint8_t> SyntheticImage(size_t size) {
    std::vector<uint8_t> image(size);
    uint32_t x = 0x12345678;
    for (auto& byte : image) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return image;
}

// Loads a synthetic 16 MiB ROM through a temporary file, as the program loads the user's.
void LoadSyntheticRom() {
    if (Port::RomSize() == kRomBytes) {
        return;
    }
    const Fakes::TemporaryFolder folder("quenlow-bench-rom");
    const std::string path = folder.File("rom.qzb");
    const auto image = SyntheticImage(kRomBytes);
    Fakes::TemporaryFolder::Write(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    Port::LoadRom(path.c_str());
}

void BM_CartridgeDma16KiB(benchmark::State& state) {
    Port::ResetRuntime();
    LoadSyntheticRom();
    std::vector<uint8_t> buffer(kChunk);
    OSMesg slot[1];
    OSMesgQueue queue{};
    port_osCreateMesgQueue(&queue, slot, 1);
    OSIoMesg request{};
    request.hdr.retQueue = &queue;
    request.dramAddr = buffer.data();
    request.size = kChunk;
    OSPiHandle* cart = port_osCartRomInit();
    u32 offset = 0;
    for (auto _ : state) {
        request.devAddr = offset;
        port_osEPiStartDma(cart, &request, OS_READ);
        OSMesg done{};
        port_osRecvMesg(&queue, &done, OS_MESG_NOBLOCK);
        benchmark::DoNotOptimize(buffer.data());
        offset = static_cast<u32>((offset + kChunk) % kRomBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_CartridgeDma16KiB);

// The yardstick for the DMA: a plain copy of the same chunks.
void BM_Memcpy16KiB(benchmark::State& state) {
    const auto image = SyntheticImage(kRomBytes);
    std::vector<uint8_t> buffer(kChunk);
    size_t offset = 0;
    for (auto _ : state) {
        std::memcpy(buffer.data(), image.data() + offset, kChunk);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        offset = (offset + kChunk) % kRomBytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_Memcpy16KiB);

void BM_Sha1Of32MiB(benchmark::State& state) {
    const auto image = SyntheticImage(32 * 1024 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::Sha1Hex(image.data(), image.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_Sha1Of32MiB)->Unit(benchmark::kMillisecond);

// Reference: OpenSSL's SHA-1 in one call, without the hex text or the streaming context.
void BM_OpenSslSha1Reference(benchmark::State& state) {
    const auto image = SyntheticImage(32 * 1024 * 1024);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_Digest(image.data(), image.size(), digest, &length, EVP_sha1(), nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_OpenSslSha1Reference)->Unit(benchmark::kMillisecond);

} // namespace
