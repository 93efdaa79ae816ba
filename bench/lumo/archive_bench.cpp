/*
 * Measures two costs of zip archives: adding one with many small entries to a manager, and loading
 * larger entries from an open one, with one thread and with eight. Both benchmarks generate their
 * zip through BenchZip, held in a function-local static so that repeated calls by the benchmark
 * library reuse it. In the threaded case thread 0 alone opens and releases the shared archive,
 * outside the timed loop.
 */
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/Kz2Archive.h"

#include "fakes/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A zip on disk, made once per process and removed at exit.
class BenchZip {
public:
    BenchZip(const std::string& name, int entryCount, size_t entrySize) : mPath(mFolder.File(name)) {
        zip_t* archive = zip_open(mPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        mData.resize(entrySize);
        for (size_t i = 0; i < entrySize; i++) {
            // Compressible but not trivial.
            mData[i] = static_cast<char>((i * 31 + i / 7) % 61);
        }
        for (int i = 0; i < entryCount; i++) {
            // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close. All entries share mData, so it must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, mData.data(), mData.size(), 0);
            const std::string entry = "dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".bin";
            zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        zip_close(archive);
    }
    const std::string& Path() const { return mPath; }

private:
    // Must stay declared before mPath, whose initializer calls mFolder.File().
    Fakes::TemporaryFolder mFolder{"quenlow-bench"};
    std::string mPath;
    std::vector<char> mData;
};

void QuietLogs() {
    // A static initializer runs once even when the eight threads of LoadFile arrive together.
    static const bool sQuiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)sQuiet;
}

void AddArchive(benchmark::State& state) {
    QuietLogs();
    static const BenchZip sZip("many.kz2", 10000, 16);
    for (auto _ : state) {
        Lumo::ArchiveManager manager(nullptr, nullptr);
        benchmark::DoNotOptimize(manager.AddArchive(sZip.Path()));
    }
    // The 10000 repeats the entry count given to sZip; change both together.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(AddArchive)->Unit(benchmark::kMillisecond);

std::shared_ptr<Lumo::Kz2Archive> sLoadArchive;

void LoadFile(benchmark::State& state) {
    QuietLogs();
    static const BenchZip sZip("big.kz2", 8, 64 * 1024);
    // The benchmark library holds all threads at the start and end of the timed loop, so the
    // others see the archive ready and are done with it before the reset below. They must not
    // touch it outside the loop.
    if (state.thread_index() == 0) {
        sLoadArchive = std::make_shared<Lumo::Kz2Archive>(sZip.Path(), nullptr, nullptr);
        sLoadArchive->Load();
    }
    // Thread 3 reads "dir3/file3.bin", so eight threads load eight different entries of one
    // archive.
    const std::string entry =
        "dir" + std::to_string(state.thread_index() % 8) + "/file" + std::to_string(state.thread_index() % 8) + ".bin";
    for (auto _ : state) {
        auto file = sLoadArchive->LoadFile(entry);
        if (file == nullptr) {
            state.SkipWithError("entry did not load");
            break;
        }
        benchmark::DoNotOptimize(file->Buffer->data());
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024);
    if (state.thread_index() == 0) {
        sLoadArchive.reset();
    }
}
BENCHMARK(LoadFile)->Threads(1)->Threads(8)->UseRealTime();
} // namespace
