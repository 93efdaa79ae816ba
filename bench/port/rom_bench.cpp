// Speed of the ROM path: cartridge DMA in the 16 KiB chunks the game reads with (goal: memcpy speed), and the load
// and identity check of a 16 MiB ROM file as the program does them (goal: within 1.5 times a plain read of the same
// file followed by OpenSSL's one-call SHA-1, in the same run; the file read once, the image held once).

#include "fakes/ProcessCounters.h"
#include "fakes/TemporaryFolder.h"
#include "port/devices/pi_bus.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/os/port_os.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

// A 16 MiB file of varied bytes, written in pieces so that the benchmark itself never holds the image.
class RomFile {
public:
    RomFile() : mFolder("quenlow-bench-romfile"), mPath(mFolder.File("tarvel.qzb")) {
        std::FILE* file = std::fopen(mPath.c_str(), "wb");
        Port::Sha1Stream digest;
        std::vector<uint8_t> piece(1 << 20);
        uint32_t x = 0x2468ACE1;
        for (size_t done = 0; done < kRomBytes; done += piece.size()) {
            for (auto& byte : piece) {
                x = x * 1664525u + 1013904223u;
                byte = static_cast<uint8_t>(x >> 24);
            }
            std::fwrite(piece.data(), 1, piece.size(), file);
            digest.Update(piece.data(), piece.size());
        }
        std::fclose(file);
        mSha1 = digest.Hex();
    }
    const std::string& Path() const { return mPath; }
    const std::string& Sha1() const { return mSha1; }

private:
    Fakes::TemporaryFolder mFolder;
    std::string mPath;
    std::string mSha1;
};

// The program's path: the user's ROM read into its buffer, hashed while read, and its identity verdict.
void BM_RomLoadAndCheck16MiB(benchmark::State& state) {
    Port::ResetRuntime();
    const RomFile rom;
    Port::SetSupportedRomForTesting(rom.Sha1(), kRomBytes);
    // Memory freed by earlier benchmarks goes back to the system, so that the peak counts this path's buffers.
    malloc_trim(0);
    Fakes::ResetPeakResident();
    const long residentBefore = Fakes::StatusKiB("VmRSS:");
    const uint64_t readBefore = Fakes::BytesReadByProcess();
    for (auto _ : state) {
        const Port::RomLoadResult load = Port::LoadUserRom(rom.Path());
        if (load.problem != Port::RomLoadProblem::None || !Port::RomVerdict().empty()) {
            state.SkipWithError("the ROM was refused");
            break;
        }
        benchmark::DoNotOptimize(Port::RomData());
    }
    const double loads = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["read_per_load_MiB"] =
        static_cast<double>(Fakes::BytesReadByProcess() - readBefore) / loads / (1 << 20);
    state.counters["peak_growth_MiB"] = static_cast<double>(Fakes::StatusKiB("VmHWM:") - residentBefore) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRomBytes));
    Port::SetSupportedRomForTesting("", 0);
    Port::ResetRuntime();
}
BENCHMARK(BM_RomLoadAndCheck16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same file read once into a new buffer of its size, then OpenSSL's SHA-1 in one call.
void BM_ReadThenOpenSslSha1Reference(benchmark::State& state) {
    const RomFile rom;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kRomBytes);
        std::FILE* file = std::fopen(rom.Path().c_str(), "rb");
        const size_t got = std::fread(buffer.get(), 1, kRomBytes, file);
        std::fclose(file);
        benchmark::DoNotOptimize(EVP_Digest(buffer.get(), got, digest, &length, EVP_sha1(), nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRomBytes));
}
BENCHMARK(BM_ReadThenOpenSslSha1Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
