// Cost of a protected save: replacing a 32 KiB save through a synced temporary file, with its first backup of the
// run made once. Goal: within 1.2 times the bare synced write and rename of the same bytes (the reference, same run,
// same folder), so the backup bookkeeping adds little to the sync that both pay.

#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"
#include "port/userfiles/protected_save.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ProtectedSaveWrite32KiB(benchmark::State& state) {
    const Fakes::TemporaryFolder folder("quenlow-bench-protected");
    const std::vector<uint8_t> save = Fakes::VariedSram(21);
    const std::string path = folder.File("tarvel.sra");
    Port::ProtectedSaves::Reset();
    std::string error;
    for (auto _ : state) {
        if (!Port::WriteProtectedSave(path, save.data(), save.size(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    Port::ProtectedSaves::Reset();
}
BENCHMARK(BM_ProtectedSaveWrite32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncedWriteAndRename32KiB(benchmark::State& state) {
    const Fakes::TemporaryFolder folder("quenlow-bench-protected-reference");
    const std::vector<uint8_t> save = Fakes::VariedSram(21);
    const std::string_view bytes(reinterpret_cast<const char*>(save.data()), save.size());
    const std::string path = folder.File("tarvel.sra");
    const std::string temporary = folder.File("tarvel.sra.tmp");
    for (auto _ : state) {
        if (!Lumo::AtomicFile::WriteSynced(temporary, bytes).Written() ||
            !Lumo::AtomicFile::Replace(temporary, path).Written()) {
            state.SkipWithError("the reference write failed");
            break;
        }
    }
}
BENCHMARK(BM_SyncedWriteAndRename32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
