#include "lumo/utils/Temporaries.h"

#include "lumo/utils/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Lumo::Temporaries {
namespace {

long long NowNanoseconds() {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Taken when the program is loaded: a name of an earlier build made before then is no write of this run's time.
const long long sRunStart = NowNanoseconds();

constexpr size_t kStampDigits = std::numeric_limits<long long>::digits10 + 1;
constexpr size_t kSerialDigits = std::numeric_limits<uint32_t>::digits10 + 1;
constexpr size_t kCounterDigits = std::numeric_limits<uint64_t>::digits10 + 1;
constexpr size_t kProcessIdDigits = std::numeric_limits<pid_t>::digits10 + 1;

// The digits of a number as std::to_string writes it: never padded nor signed, `fewest` to `most` of them.
bool IsWrittenNumber(std::string_view text, size_t fewest, size_t most) {
    return text.size() >= fewest && text.size() <= most &&
           text.find_first_not_of("0123456789") == std::string_view::npos && (text[0] != '0' || text.size() == 1);
}

// Its value when `text` is such a number and fits a long long.
std::optional<long long> WrittenValue(std::string_view text, size_t fewest, size_t most) {
    long long value = 0;
    if (!IsWrittenNumber(text, fewest, most) ||
        std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::optional<pid_t> ProcessId(std::string_view text) {
    const std::optional<long long> value = WrittenValue(text, 1, kProcessIdDigits);
    if (!value || *value <= 0 || *value > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*value);
}

// <file>.<process id>.<counter>.tmp
std::optional<Name> ReadBeside(std::string_view fileName) {
    constexpr std::string_view kEnd = ".tmp";
    if (!fileName.ends_with(kEnd)) {
        return std::nullopt;
    }
    const std::string_view rest = fileName.substr(0, fileName.size() - kEnd.size());
    const size_t counterDot = rest.rfind('.');
    if (counterDot == std::string_view::npos || counterDot == 0 ||
        !IsWrittenNumber(rest.substr(counterDot + 1), 1, kCounterDigits)) {
        return std::nullopt;
    }
    const size_t writerDot = rest.rfind('.', counterDot - 1);
    if (writerDot == std::string_view::npos || writerDot == 0) {
        return std::nullopt;
    }
    const std::optional<pid_t> writer = ProcessId(rest.substr(writerDot + 1, counterDot - writerDot - 1));
    if (!writer) {
        return std::nullopt;
    }
    return Name{std::string(rest.substr(0, writerDot)), writer, 0};
}

// .tarvel-save-<stamp>-<serial>.<process id>, or without ".<process id>" from earlier builds.
std::optional<Name> ReadShort(std::string_view fileName) {
    if (!fileName.starts_with(kShortPrefix)) {
        return std::nullopt;
    }
    std::string_view rest = fileName.substr(kShortPrefix.size());
    Name name;
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
        name.Writer = ProcessId(rest.substr(dot + 1));
        if (!name.Writer) {
            return std::nullopt;
        }
        rest = rest.substr(0, dot);
    }
    // A stamp past a long long's range is none this program wrote.
    const std::optional<long long> stamp =
        IsStampAndSerial(rest) ? WrittenValue(rest.substr(0, rest.find('-')), kStampDigits, kStampDigits)
                               : std::nullopt;
    if (!stamp) {
        return std::nullopt;
    }
    name.Stamp = *stamp;
    return name;
}

// ---- The sweep's record of the folders read ----

// What one reading of a folder found: the abandoned temporaries by the name of the file they stood in for.
struct Folder {
    bool read = false; // false while a thread reads it
    std::map<std::string, std::vector<std::string>, std::less<>> byFile;
};

struct Folders {
    std::mutex lock;
    // Guarded by lock: every folder looked at in this run.
    std::map<std::string, Folder, std::less<>> known;
};

Folders& TheFolders() {
    static Folders sFolders;
    return sFolders;
}

std::atomic<void (*)(const std::string&)> sFolderReadHook{nullptr};

// Reads at most kEntriesRead entries of `folder`; holds no lock.
std::map<std::string, std::vector<std::string>, std::less<>> ReadFolder(const std::string& folder) {
    if (const auto hook = sFolderReadHook.load()) {
        hook(folder);
    }
    std::map<std::string, std::vector<std::string>, std::less<>> found;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return found;
    }
    for (size_t read = 0; read < kEntriesRead; ++read) {
        const dirent* entry = ::readdir(entries);
        if (entry == nullptr) {
            break;
        }
        std::optional<Name> name = Read(entry->d_name);
        if (name && Abandoned(*name)) {
            found[std::move(name->Of)].emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    return found;
}

// The names a reading found for the files `which` takes, taken out of the record: each is removed once.
std::vector<std::string> TakeFound(Folder& record, const std::function<bool(std::string_view of)>& which) {
    std::vector<std::string> taken;
    if (!record.read) {
        return taken;
    }
    for (auto it = record.byFile.begin(); it != record.byFile.end();) {
        if (!which(it->first)) {
            ++it;
            continue;
        }
        taken.insert(taken.end(), std::make_move_iterator(it->second.begin()),
                     std::make_move_iterator(it->second.end()));
        it = record.byFile.erase(it);
    }
    return taken;
}

// The names remembered for the files `which` takes, taken out of the record; the folder is read first when this run
// has not read it yet. Nothing while another thread reads it: what it finds waits for the next write.
std::vector<std::string> Take(const std::string& folder, const std::function<bool(std::string_view of)>& which) {
    Folders& folders = TheFolders();
    {
        std::lock_guard guard(folders.lock);
        if (!folders.known.try_emplace(folder).second) {
            return TakeFound(folders.known.find(folder)->second, which);
        }
    }
    auto found = ReadFolder(folder);
    std::lock_guard guard(folders.lock);
    Folder& record = folders.known.find(folder)->second;
    record.byFile = std::move(found);
    record.read = true;
    return TakeFound(record, which);
}

} // namespace

std::string ShortIn(const std::string& folder) {
    static std::atomic<uint32_t> sSerial{0};
    return folder + "/" + std::string(kShortPrefix) + std::to_string(NowNanoseconds()) + "-" +
           std::to_string(sSerial.fetch_add(1)) + "." + std::to_string(::getpid());
}

bool IsStampAndSerial(std::string_view text) {
    const size_t dash = text.find('-');
    return dash != std::string_view::npos && IsWrittenNumber(text.substr(0, dash), kStampDigits, kStampDigits) &&
           IsWrittenNumber(text.substr(dash + 1), 1, kSerialDigits);
}

std::optional<Name> Read(std::string_view fileName) {
    std::optional<Name> name = ReadBeside(fileName);
    return name ? name : ReadShort(fileName);
}

bool Abandoned(const Name& name) {
    if (!name.Writer) {
        return name.Stamp < sRunStart;
    }
    return *name.Writer != ::getpid() && ::kill(*name.Writer, 0) != 0 && errno == ESRCH;
}

void Sweep(const std::string& folder, const std::function<bool(std::string_view of)>& which) {
    for (const std::string& name : Take(folder, which)) {
        const std::string path = folder + "/" + name;
        // Checked again as it goes: a link or a folder under such a name is not the program's, and a process id may
        // have been given to a new process since the folder was read.
        struct stat info {};
        const std::optional<Name> read = Read(name);
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && read && Abandoned(*read)) {
            ::unlink(path.c_str());
        }
    }
}

void SweepFor(const std::string& path) {
    std::string why;
    const std::filesystem::path target(AtomicFile::ResolveTarget(path, why).value_or(path));
    const std::string name = target.filename().string();
    Sweep(target.has_parent_path() ? target.parent_path().string() : std::string("."),
          [&name](std::string_view of) { return of == name; });
}

void SweepShort(const std::string& folder) {
    Sweep(folder, [](std::string_view of) { return of.empty(); });
}

void SetFolderReadHookForTesting(void (*hook)(const std::string& folder)) {
    sFolderReadHook.store(hook);
}

} // namespace Lumo::Temporaries
