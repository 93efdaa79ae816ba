#include "program/launcher/rom_choice.h"

#include "lumo/utils/RegularFile.h"
#include "port/app/modal_box.h"
#include "port/userfiles/rom_check.h"
#include "program/launcher/setup_check.h"

#include <filesystem>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Port::Launcher {

namespace {

constexpr size_t kHeaderBytes = 64;
constexpr size_t kTitle = 0x20;
constexpr size_t kRegion = 0x3E;
constexpr std::string_view kGameTitle = "VORPLIN TARVEL";

// One entry: the check runs every frame the main screen shows, and the whole-file digest must not. A memo checked
// against the file's size and time, with the check that tests put in: no session state, so kept out of the records.
struct RomCache {
    std::mutex lock;
    bool filled = false;                                     // guarded by lock
    std::string path;                                        // guarded by lock
    int64_t size = 0;                                        // guarded by lock
    int64_t written = 0;                                     // guarded by lock; nanoseconds since the epoch
    std::string result;                                      // guarded by lock
    std::function<std::string(const std::string&)> identity; // guarded by lock
};

RomCache& Cache() {
    static RomCache sCache;
    return sCache;
}

std::string HeaderProblem(const std::vector<uint8_t>& header) {
    if (header.size() < kHeaderBytes) {
        return "Not a QZX ROM";
    }
    if (header[0] == 0x80 && header[1] == 0x37) {
        const std::string_view title(reinterpret_cast<const char*>(header.data() + kTitle), kGameTitle.size());
        return title == kGameTitle && header[kRegion] == 'J' ? std::string() : "Not Pellaroo Tarvel (Japan)";
    }
    if (header[0] == 0x37 && header[1] == 0x80) {
        return "Byte-swapped (.qzw): use .qzb";
    }
    if (header[0] == 0x40 && header[1] == 0x12) {
        return "Little-endian (.qzx): use .qzb";
    }
    return "Not a QZX ROM";
}

// The bar has room for a short reason; the entry prints the long report when the ROM is loaded.
std::string ShortIdentityVerdict(const std::string& path) {
    const std::string verdict = CheckRomDumpFile(path);
    if (verdict.empty()) {
        return {};
    }
    return verdict.starts_with("Cannot open the file") ? "Cannot open the file" : "Not the original dump";
}

} // namespace

void SetRomIdentityCheckForTesting(std::function<std::string(const std::string&)> check) {
    std::lock_guard guard(Cache().lock);
    Cache().identity = std::move(check);
    Cache().filled = false;
}

std::string CheckRom(const std::string& path) {
    if (path.empty()) {
        return "No ROM loaded";
    }
    // One open, one status and one read per frame: the header and the file's version come from the same file. Only a
    // regular file is opened, so a FIFO in its place never stops the frame.
    const int fd = Lumo::RegularFile::Open(path);
    if (fd < 0) {
        return "Cannot open the file";
    }
    std::vector<uint8_t> header(kHeaderBytes);
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    const ssize_t got = ::read(fd, header.data(), header.size());
    ::close(fd);
    if (got <= 0) {
        return "Cannot open the file";
    }
    header.resize(static_cast<size_t>(got));
    if (std::string problem = HeaderProblem(header); !problem.empty()) {
        return problem;
    }
    const int64_t size = known ? static_cast<int64_t>(status.st_size) : -1;
    const int64_t written =
        known ? static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec : 0;
    RomCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    if (cache.filled && cache.path == path && cache.size == size && cache.written == written) {
        return cache.result;
    }
    cache.result = cache.identity ? cache.identity(path) : ShortIdentityVerdict(path);
    cache.path = path;
    cache.size = size;
    cache.written = written;
    cache.filled = true;
    return cache.result;
}

std::string CheckText(const LauncherCheck& check) {
    if (check.errors.empty() && check.warnings.empty()) {
        return "All selected files and save locations are ready.";
    }
    std::string text;
    for (const std::string& error : check.errors) {
        text += "Error: " + error + "\n\n";
    }
    for (const std::string& warning : check.warnings) {
        text += "Notice: " + warning + "\n\n";
    }
    return text;
}

bool ReadyToPlay(const State& state, const std::filesystem::path& directory) {
    const LauncherCheck check = CheckLauncherFiles(directory, state.save, PreflightSlots(state));
    if (check.errors.empty() && check.warnings.empty()) {
        return true;
    }
    const std::string text = CheckText(check);
    if (!check.errors.empty()) {
        ShowModalErrorBox("Check launcher settings", text);
        return false;
    }
    return ShowModalChoiceBox("Check cartridge saves", text, "Back", "Play anyway") == 1;
}

} // namespace Port::Launcher
