#include "port/userfiles/protected_save.h"

#include "port/userfiles/save_failure.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/utils/Temporaries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Port {
namespace {

long long NowNanoseconds() {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// What a run's saves have done so far, guarded by ProtectedSavesState::saveLock.
struct ProtectedSavesRecord {
    std::set<fs::path> backedUp; // saves already backed up in this run
    bool operator==(const ProtectedSavesRecord&) const = default;
};

// The lock and the atomics stay beside the record: not copyable, or not reset.
struct ProtectedSavesState {
    std::mutex saveLock; // held by every protected write from start to end
    ProtectedSavesRecord record;
    // Not reset: the names made with it never repeat within a run.
    std::atomic<uint32_t> serial{0};
    std::atomic<void (*)(ProtectedSaveStage)> stageHook{nullptr};
};

ProtectedSavesState& TheProtectedSavesState() {
    static ProtectedSavesState sState;
    return sState;
}

[[maybe_unused]] const bool kProtectedSavesRegistered =
    Lumo::StateRecords::Register("protected saves", TheProtectedSavesState().record);

void AtStage(ProtectedSaveStage stage) {
    if (auto hook = TheProtectedSavesState().stageHook.load()) {
        hook(stage);
    }
}

std::string Cause(int error) {
    return std::generic_category().message(error);
}

// A short temporary name in the folder: its writer's id tells another process whether it still runs.
fs::path TemporaryIn(const fs::path& folder) {
    return Lumo::Temporaries::ShortIn(PathUtf8(folder));
}

// Creates the new file `p` and syncs the bytes into it, with the permissions of `replacing` when that is a file;
// false with the messages of WriteNew.
bool WriteSyncedFile(const fs::path& p, const fs::path& named, const uint8_t* data, size_t size, std::string& error,
                     const fs::path& replacing = {}) {
    const auto bytes = std::string_view(reinterpret_cast<const char*>(data), size);
    const Lumo::AtomicFile::Outcome outcome =
        Lumo::AtomicFile::WriteSynced(PathUtf8(p), bytes, Lumo::AtomicFile::Create::Exclusive, PathUtf8(replacing));
    switch (outcome.Result) {
    case Lumo::AtomicFile::WriteResult::Written:
        return true;
    case Lumo::AtomicFile::WriteResult::CannotCreate:
        error = "Cannot create file: " + PathUtf8(named) + " (" + Cause(outcome.Error) + ")";
        return false;
    default:
        error = std::string(kWriteNewUnfinished) + PathUtf8(named) + " (" + Cause(outcome.Error) + ")";
        return false;
    }
}

// Whether `name` is one that BackUp gives a copy: Unique() and ".bak" ("<nanoseconds>-<serial>.bak", in the exact
// form of Lumo::Temporaries::IsStampAndSerial): a user's "1-1.bak" or "0007-3.bak" is no copy of the program's.
bool IsBackupName(std::string_view name) {
    return name.ends_with(".bak") && Lumo::Temporaries::IsStampAndSerial(name.substr(0, name.size() - 4));
}

// Copies the file into the save's backup folder, whole or not at all, and keeps the newest five copies, never
// removing the one just made; false with error set.
bool BackUp(const fs::path& file, const fs::path& folder, uint64_t largest, std::string& error) {
    static constexpr const char* kBackUpFailed = "Cannot back up the existing save; it was kept unchanged: ";
    // Judged before the folder is made: a file too large to be a save of its kind is not copied, and no empty
    // backup folder is left for it.
    if (const uint64_t size = Lumo::RegularFile::Judge(PathUtf8(file)).Size; size > largest) {
        error = kBackUpFailed + PathUtf8(file) + " holds " + std::to_string(size) + " bytes, more than the " +
                std::to_string(largest) + " a save of its kind holds";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = kBackUpFailed + ec.message();
        return false;
    }
    Lumo::Temporaries::SweepShort(PathUtf8(folder));
    const fs::path backup = folder / (Unique() + ".bak");
    const std::string temporary = PathUtf8(TemporaryIn(folder));
    Lumo::AtomicFile::Outcome copied = Lumo::AtomicFile::CopySynced(PathUtf8(file), temporary, largest);
    if (copied.Written()) {
        copied = Lumo::AtomicFile::Place(temporary, PathUtf8(backup));
    }
    if (!copied.Written()) {
        error = kBackUpFailed + (copied.Why.empty() ? Cause(copied.Error) : PathUtf8(file) + " " + copied.Why);
        return false;
    }

    // Only the copies this program named go: the folder may be a link into the user's own files (it is used as it
    // is, like a save's link), and a file of another name, or a link named like a copy, is never its to delete.
    std::vector<fs::path> backups;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (IsBackupName(it->path().filename().string()) && it->path() != backup &&
            fs::is_regular_file(it->symlink_status(statusError))) {
            backups.push_back(it->path());
        }
    }
    std::sort(backups.begin(), backups.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    // The one just made counts among the five kept.
    for (size_t i = 0; !ec && backups.size() - i + 1 > kSaveBackupsKept; i++) {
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
    return std::to_string(NowNanoseconds()) + "-" + std::to_string(TheProtectedSavesState().serial.fetch_add(1));
}

std::string PathUtf8(const fs::path& path) {
    return path.native();
}

std::FILE* OpenFileUtf8(const fs::path& path, const char* mode) {
    return Lumo::RegularFile::OpenStream(PathUtf8(path), mode);
}

bool WriteNew(const fs::path& p, const uint8_t* data, size_t size, std::string& error) {
    const Lumo::AtomicFile::Outcome written =
        Lumo::AtomicFile::WriteNew(PathUtf8(p), std::string_view(reinterpret_cast<const char*>(data), size));
    switch (written.Result) {
    case Lumo::AtomicFile::WriteResult::Written:
        return true;
    case Lumo::AtomicFile::WriteResult::WriteFailed:
        error = std::string(kWriteNewUnfinished) + PathUtf8(p) + " (" + Cause(written.Error) + ")";
        return false;
    default:
        // The name itself is made last: a name that is taken or too long is a file that could not be created.
        error = "Cannot create file: " + PathUtf8(p) + " (" + Cause(written.Error) + ")";
        return false;
    }
}

bool WriteProtectedSave(const fs::path& source, const uint8_t* data, size_t size, std::string& error,
                        uint64_t largestKept) {
    {
        ProtectedSavesState& state = TheProtectedSavesState();
        std::lock_guard lock(state.saveLock);
        std::error_code ec;
        fs::path save = fs::absolute(source, ec);
        if (ec) {
            save = source;
        }
        save = save.lexically_normal();

        fs::create_directories(save.parent_path(), ec);
        if (ec) {
            error = "Cannot create save folder: " + ec.message();
            return false;
        }
        // A link in the save's place stays a link: the file it names is the one replaced.
        std::string why;
        const std::optional<std::string> resolved = Lumo::AtomicFile::ResolveTarget(PathUtf8(save), why);
        if (!resolved) {
            error = "Cannot write the save: " + PathUtf8(save) + " " + why + "; it was left unchanged.";
            return false;
        }
        const fs::path target(*resolved);
        if (const auto what = Lumo::RegularFile::Judge(*resolved).What; what == Lumo::RegularFile::Kind::Folder) {
            error = "Cannot write the save: " + PathUtf8(save) + " is " + Lumo::RegularFile::KindText(what) +
                    ", not a regular file; it was left unchanged.";
            return false;
        }
        const fs::path folder = target.parent_path();
        if (folder != save.parent_path()) {
            fs::create_directories(folder, ec);
            if (ec) {
                error = "Cannot create save folder: " + ec.message();
                return false;
            }
        }
        Lumo::Temporaries::SweepShort(PathUtf8(folder));
        const fs::path temporary = TemporaryIn(folder);
        // The message names the save: the hidden temporary is a name the user never chose, and it is gone again.
        if (!WriteSyncedFile(temporary, save, data, size, error, target)) {
            return false;
        }
        AtStage(ProtectedSaveStage::TemporaryWritten);

        if (state.record.backedUp.count(save) == 0) {
            std::error_code statusError;
            const fs::file_status status = fs::status(target, statusError);
            if (!statusError && fs::exists(status) &&
                !BackUp(target, fs::path(PathUtf8(save) + ".backups"), largestKept, error)) {
                std::error_code ignored;
                fs::remove(temporary, ignored);
                return false;
            }
        }
        AtStage(ProtectedSaveStage::BeforeRename);

        if (!Lumo::AtomicFile::Replace(PathUtf8(temporary), PathUtf8(target)).Written()) {
            error = "Could not replace save; the previous file was preserved.";
            return false;
        }
        state.record.backedUp.insert(save);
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
        state.record = {};
    }
    state.stageHook.store(nullptr);
}
