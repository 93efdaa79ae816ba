/*
 * Turns backtrace addresses into text lines with function names, working in a forked child and
 * handing the text to the parent through a pipe. For each address the child finds the loaded
 * object that holds it, searches that object's symbol tables on disk, then asks dladdr, and last
 * settles for file and offset. The parent only reads, under one deadline for the whole job, and
 * keeps the text only after end of file and exit status 0. The installed namer and a mapped file
 * per thread are the only state kept between calls.
 */
#include "port/entry/crash_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace Port {

namespace {

// Longer names (deep templates) are cut: the report stays readable and within its buffer.
constexpr size_t kMaxNameLength = 240;

// A seam that a test installs, not run state; an atomic, since a crash report reads it on whichever thread failed.
std::atomic<FrameNamer> sFrameNamer{nullptr};

// The loaded object that holds an address: its file, the bias its symbols are relative to, and whether it is the
// program itself.
struct LoadedObject {
    std::string file;
    // Address in memory less this gives the address in the file's symbol table: with bias
    // 0x7f0000000000, 0x7f0000001234 is looked up as 0x1234.
    uintptr_t bias = 0;
    bool program = false;
};

// Carries the question in and the answer out through dl_iterate_phdr's one data pointer; `object`
// is filled only when `found` is true.
struct ObjectSearch {
    uintptr_t address = 0;
    bool found = false;
    LoadedObject object;
};

// Called by dl_iterate_phdr for one loaded object at a time; returning 1 ends the walk at the
// first match, 0 goes on to the next object.
int FindObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ObjectSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The start is compared before the subtraction, so the unsigned difference cannot wrap.
        // The end is exclusive: a segment at 0x1000 of size 0x200 holds 0x11ff but not 0x1200.
        if (segment.p_type != PT_LOAD || search->address < start || search->address - start >= segment.p_memsz) {
            continue;
        }
        // The loader lists the main program under an empty name, so it is opened through
        // /proc/self/exe instead.
        const bool program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
        search->object = {program ? "/proc/self/exe" : info->dlpi_name, info->dlpi_addr, program};
        search->found = true;
        return 1;
    }
    return 0;
}

// An ELF file mapped whole, read only; its symbol table is searched in place. One per thread: the last one used
// stays mapped, since the frames of a backtrace mostly lie in the same few files.
class MappedElf {
public:
    MappedElf() = default;
    ~MappedElf() { Unmap(); }
    // A copy would unmap the same memory a second time.
    MappedElf(const MappedElf&) = delete;
    MappedElf& operator=(const MappedElf&) = delete;

    // Opening another file drops the old mapping first, which ends the life of names that Function
    // returned from it. After a failure nothing is mapped and mFile is empty, so the next call
    // tries again.
    bool Open(const std::string& file) {
        if (file == mFile && mData != nullptr) {
            return true;
        }
        Unmap();
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        // mmap refuses a length of zero, so an empty file counts as a failure here.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            // The mapping stays valid after the descriptor is closed below.
            void* data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                mData = static_cast<const uint8_t*>(data);
                mSize = static_cast<size_t>(info.st_size);
                mFile = file;
            }
        }
        ::close(fd);
        return mData != nullptr;
    }

    // The function symbol whose range holds `offset` (an address less the object's bias): its name and start.
    bool Function(uintptr_t offset, std::string_view& name, uintptr_t& start) const {
        const auto* header = At<ElfW(Ehdr)>(0);
        // The section headers are read as an array of ElfW(Shdr), so a file of another class or
        // entry size is turned away.
        if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
            header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_shentsize != sizeof(ElfW(Shdr))) {
            return false;
        }
        // The full table first (static functions are only there), else the exported one.
        for (const uint32_t type : {SHT_SYMTAB, SHT_DYNSYM}) {
            for (size_t i = 0; i < header->e_shnum; ++i) {
                const auto* section = At<ElfW(Shdr)>(header->e_shoff + i * sizeof(ElfW(Shdr)));
                // A symbol table's sh_link is the index of the section that holds its names; an
                // index past the last section is skipped.
                if (section == nullptr || section->sh_type != type || section->sh_link >= header->e_shnum) {
                    continue;
                }
                const auto* strings = At<ElfW(Shdr)>(header->e_shoff + section->sh_link * sizeof(ElfW(Shdr)));
                if (strings != nullptr && Search(*section, *strings, offset, name, start)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // Null unless a whole T fits at `offset`. Testing offset <= mSize first keeps the subtraction
    // from wrapping: in a file of 100 bytes, a 64-byte T fits up to offset 36.
    template <typename T> const T* At(uint64_t offset) const {
        return mData != nullptr && offset <= mSize && mSize - offset >= sizeof(T)
                   ? reinterpret_cast<const T*>(mData + offset)
                   : nullptr;
    }

    // A linear scan in which the first covering symbol wins. `name` points into the mapping and
    // `start` is still without the bias, so the caller must copy the one and adjust the other.
    bool Search(const ElfW(Shdr) & symbols, const ElfW(Shdr) & strings, uintptr_t offset, std::string_view& name,
                uintptr_t& start) const {
        if (symbols.sh_offset > mSize || symbols.sh_size > mSize - symbols.sh_offset || strings.sh_offset > mSize ||
            strings.sh_size > mSize - strings.sh_offset) {
            return false;
        }
        const size_t count = symbols.sh_size / sizeof(ElfW(Sym));
        const auto* table = reinterpret_cast<const ElfW(Sym)*>(mData + symbols.sh_offset);
        const char* text = reinterpret_cast<const char*>(mData + strings.sh_offset);
        for (size_t i = 0; i < count; ++i) {
            const ElfW(Sym)& symbol = table[i];
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            // Undefined symbols are only references to other objects. The range is half open:
            // value 0x1000 with size 0x40 covers 0x1000 to 0x103f, and a symbol of size 0 covers
            // nothing.
            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF ||
                offset < symbol.st_value || offset - symbol.st_value >= symbol.st_size ||
                symbol.st_name >= strings.sh_size) {
                continue;
            }
            const char* begin = text + symbol.st_name;
            // The length is bounded by the rest of the string table, so a name without a
            // terminator cannot lead the read beyond it.
            name = std::string_view(begin, strnlen(begin, strings.sh_size - symbol.st_name));
            start = symbol.st_value;
            return true;
        }
        return false;
    }

    void Unmap() {
        if (mData != nullptr) {
            ::munmap(const_cast<uint8_t*>(mData), mSize);
        }
        mData = nullptr;
        mSize = 0;
        mFile.clear();
    }

    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    std::string mFile;
};

// The demangler needs a terminated string, hence the copy. A name it rejects, such as a plain C
// function's, is kept as it is; its result is heap memory that is freed here, and freeing null
// does nothing.
std::string Demangled(std::string_view mangled) {
    const std::string name(mangled);
    int status = 0;
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    if (result.size() > kMaxNameLength) {
        // 237 characters and three dots make exactly kMaxNameLength.
        result.resize(kMaxNameLength - 3);
        result += "...";
    }
    return result;
}

std::string Hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(value));
    return text;
}

std::string FileName(const LoadedObject& object) {
    std::string path = object.file;
    if (object.program) {
        char target[4096];
        // readlink writes no terminator, so the returned length bounds the text. If it fails, the
        // name shown is "exe", from the link's own path.
        const ssize_t length = ::readlink(object.file.c_str(), target, sizeof(target) - 1);
        if (length > 0) {
            path.assign(target, static_cast<size_t>(length));
        }
    }
    const size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The monotonic clock keeps a change of the system time from moving the deadline. 12 s and
// 345,678,901 ns give 12345.
int64_t NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Appends "  0x...[ name]\n" for each frame.
std::string FrameLines(void* const* frames, int frameCount, const void* instruction) {
    const FrameNamer namer = sFrameNamer.load();
    std::string text;
    for (int i = 0; i < frameCount; ++i) {
        // Only the faulting frame holds the address of the instruction itself; the others hold the
        // address after a call.
        const bool returnAddress = frames[i] != instruction;
        const std::string name =
            namer != nullptr ? namer(frames[i], returnAddress) : FrameFunctionName(frames[i], returnAddress);
        text += "  " + Hex(reinterpret_cast<uintptr_t>(frames[i])) + (name.empty() ? "" : " " + name) + "\n";
    }
    return text;
}

// Runs in the child and leaves through _exit, so that exit handlers and buffered output inherited
// from the parent are not run a second time. Status 0 is given only after the whole text was
// written.
[[noreturn]] void NameFramesAndExit(int pipe, void* const* frames, int frameCount, const void* instruction,
                                    int deadlineMs) {
    // The parent gives up at its deadline; this one ends the child even when the parent is gone.
    struct sigaction plain {};
    // An inherited handler could swallow the alarm, while the default action ends the process. A
    // deadline of 1500 ms sets it to 1 + 2 = 3 seconds, later than the parent's own limit.
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGALRM, &plain, nullptr);
    ::alarm(static_cast<unsigned>(deadlineMs / 1000 + 2));
    const std::string text = FrameLines(frames, frameCount, instruction);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(pipe, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) {
            continue;
        }
        if (now <= 0) {
            ::_exit(1);
        }
        written += static_cast<size_t>(now);
    }
    ::_exit(0);
}

} // namespace

std::string FrameFunctionName(const void* address, bool returnAddress) {
    const auto value = reinterpret_cast<uintptr_t>(address);
    if (value == 0) {
        return {};
    }
    ObjectSearch search;
    // A call that ends its function returns to the byte after it. For a function at 0x1000 to
    // 0x103f, return address 0x1040 is looked up as 0x103f, yet the offset printed below is still
    // 0x40.
    search.address = returnAddress ? value - 1 : value;
    ::dl_iterate_phdr(&FindObject, &search);
    std::string name;
    uintptr_t start = 0;
    thread_local MappedElf tElf;
    std::string_view symbol;
    if (search.found && tElf.Open(search.object.file) &&
        tElf.Function(search.address - search.object.bias, symbol, start)) {
        name = Demangled(symbol);
        // Symbol values lack the bias; adding it makes `start` comparable with `value`, as
        // dladdr's address already is.
        start += search.object.bias;
    } else if (Dl_info info{}; ::dladdr(reinterpret_cast<void*>(search.address), &info) != 0 &&
                               info.dli_sname != nullptr && info.dli_saddr != nullptr) {
        name = Demangled(info.dli_sname);
        start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    } else if (search.found) {
        // No symbol covers it (a library's internal function): the file and the offset into it still find it.
        return "(" + FileName(search.object) + " + " + Hex(value - search.object.bias) + ")";
    } else {
        return {};
    }
    name += " + " + Hex(value - start);
    if (search.found && !search.object.program) {
        name += " (" + FileName(search.object) + ")";
    }
    return name;
}

size_t NameFramesInChild(void* const* frames, int frameCount, const void* instruction, char* out, size_t capacity,
                         int deadlineMs) {
    if (capacity == 0) {
        return 0;
    }
    out[0] = '\0';
    int pipe[2];
    // Close-on-exec keeps the write end out of a program started meanwhile by another thread,
    // which would otherwise hold back the end of file.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return 0;
    }
    // Not fork: its handlers take the allocator's locks, which the crash may hold.
    const pid_t child = ::_Fork();
    if (child == 0) {
        ::close(pipe[0]);
        NameFramesAndExit(pipe[1], frames, frameCount, instruction, deadlineMs);
    }
    ::close(pipe[1]);
    // The parent's own write end is closed by now; while it stayed open, read would never report
    // the end of the text.
    if (child < 0) {
        ::close(pipe[0]);
        return 0;
    }
    size_t length = 0;
    bool ended = false;
    const int64_t deadline = NowMs() + deadlineMs;
    while (!ended) {
        // Each wait gets only what remains: with 300 of 1000 ms gone, poll may take 700. An
        // interrupted poll or read comes back here and does not start the time anew.
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            break;
        }
        pollfd wait{pipe[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        // What does not fit is read and dropped, so that the child is never held up by a full pipe.
        char spill[512];
        // One byte is kept for the terminator: a capacity of 8 takes 7 bytes of text, and the rest
        // goes to `spill`.
        const bool room = length + 1 < capacity;
        const ssize_t got = room ? ::read(pipe[0], out + length, capacity - 1 - length) : ::read(pipe[0], spill, 512);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Zero means that the child's end is closed; a read error leaves `ended` false, so the
            // child is killed below.
            ended = got == 0;
            break;
        }
        if (room) {
            length += static_cast<size_t>(got);
        }
    }
    ::close(pipe[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    // Reaps the child so that no zombie stays; a child that missed the deadline was killed first,
    // so this does not wait for its work.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out[0] = '\0';
        return 0;
    }
    out[length] = '\0';
    return length;
}

// Null brings back FrameFunctionName; a child forked later inherits the pointer.
void SetFrameNamerForTesting(FrameNamer namer) {
    sFrameNamer.store(namer);
}

} // namespace Port
