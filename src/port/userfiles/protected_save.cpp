#include "port/userfiles/protected_save.h"

#include "port/userfiles/save_failure.h"

#include "lumo/utils/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Port {
namespace {

struct ProtectedSavesState {
    std::mutex saveLock;         // held by every protected write from start to end
    std::set<fs::path> backedUp; // guarded by saveLock: saves already backed up in this run
    // Not reset: the names made with it never repeat within a run.
    std::atomic<uint32_t> serial{0};
    std::atomic<void (*)(ProtectedSaveStage)> stageHook{nullptr};
};

ProtectedSavesState& TheProtectedSavesState() {
    static ProtectedSavesState sState;
    return sState;
}

void AtStage(ProtectedSaveStage stage) {
    if (auto hook = TheProtectedSavesState().stageHook.load()) {
        hook(stage);
    }
}

void RemoveQuietly(const fs::path& p) {
    std::error_code ignored;
    fs::remove(p, ignored);
}

// Copies the save into its backup folder and keeps the newest five copies; false with error set.
bool BackUp(const fs::path& save, std::string& error) {
    const fs::path folder = fs::path(PathUtf8(save) + ".backups");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) {
        fs::copy_file(save, folder / (Unique() + ".bak"), fs::copy_options::none, ec);
    }
    if (ec) {
        error = "Cannot back up the existing save; it was kept unchanged: " + ec.message();
        return false;
    }
    std::vector<fs::path> backups;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->path().extension() == ".bak" && fs::is_regular_file(it->status(statusError))) {
            backups.push_back(it->path());
        }
    }
    std::sort(backups.begin(), backups.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (size_t i = 0; !ec && backups.size() - i > kSaveBackupsKept; i++) {
        fs::remove(backups[i], ec);
    }
    if (ec) {
        error = "Cannot maintain save backups; the active file was kept unchanged: " + ec.message();
        return false;
    }
    return true;
}

} // namespace

std::string Unique() {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return std::to_string(static_cast<long long>(ns)) + "-" +
           std::to_string(TheProtectedSavesState().serial.fetch_add(1));
}

std::string PathUtf8(const fs::path& path) {
    return path.native();
}

std::FILE* OpenFileUtf8(const fs::path& path, const char* mode) {
    return std::fopen(PathUtf8(path).c_str(), mode);
}

bool WriteNew(const fs::path& p, const uint8_t* data, size_t size, std::string& error) {
    const auto bytes = std::string_view(reinterpret_cast<const char*>(data), size);
    switch (Lumo::AtomicFile::WriteSynced(PathUtf8(p), bytes, Lumo::AtomicFile::Create::Exclusive).Result) {
    case Lumo::AtomicFile::WriteResult::Written:
        return true;
    case Lumo::AtomicFile::WriteResult::CannotCreate:
        error = "Cannot create file: " + PathUtf8(p);
        return false;
    default:
        error = "Could not finish writing: " + PathUtf8(p);
        return false;
    }
}

bool WriteProtectedSave(const fs::path& source, const uint8_t* data, size_t size, std::string& error) {
    {
        ProtectedSavesState& state = TheProtectedSavesState();
        std::lock_guard lock(state.saveLock);
        std::error_code ec;
        fs::path save = fs::absolute(source, ec);
        if (ec) {
            save = source;
        }
        save = save.lexically_normal();
        const fs::path folder = save.parent_path();
        const fs::path temporary = folder / (".tarvel-save-" + Unique());

        fs::create_directories(folder, ec);
        if (ec) {
            error = "Cannot create save folder: " + ec.message();
            return false;
        }
        if (!WriteNew(temporary, data, size, error)) {
            return false;
        }
        AtStage(ProtectedSaveStage::TemporaryWritten);

        if (state.backedUp.count(save) == 0) {
            std::error_code statusError;
            const fs::file_status status = fs::status(save, statusError);
            if (!statusError && fs::exists(status) && !BackUp(save, error)) {
                RemoveQuietly(temporary);
                return false;
            }
        }
        AtStage(ProtectedSaveStage::BeforeRename);

        if (!Lumo::AtomicFile::Replace(PathUtf8(temporary), PathUtf8(save)).Written()) {
            error = "Could not replace save; the previous file was preserved.";
            return false;
        }
        state.backedUp.insert(save);
    }
    NoteSaveSucceeded();
    return true;
}

void SetProtectedSaveStageHookForTesting(void (*hook)(ProtectedSaveStage stage)) {
    TheProtectedSavesState().stageHook.store(hook);
}

} // namespace Port

void Port::ProtectedSaves::Reset() {
    ProtectedSavesState& state = TheProtectedSavesState();
    {
        std::lock_guard lock(state.saveLock);
        state.backedUp.clear();
    }
    state.stageHook.store(nullptr);
}
