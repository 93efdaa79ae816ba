#include "port/devices/rom_image.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/os_hooks.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace Port {
namespace {

// Writes the battle's species and the moves they may learn into this file, instead of running the game.
constinit Lumo::EnvSwitch sDumpMovesets("PORT_DUMP_MOVESETS");

// Pieces in which the image is read and hashed: large enough for few system calls, small enough that each piece
// is hashed while it is still in the cache.
constexpr size_t kReadPiece = size_t{1} << 20;

struct RomState {
    std::unique_ptr<uint8_t[]> rom; // gRom: filled once before the game starts, then only read
    size_t size = 0;
    std::string sha1; // of rom, once taken
    bool sha1Known = false;
    RomHooks hooks; // set at composition
    bool operator==(const RomState&) const = default;
};

RomState& TheRomState() {
    static RomState sState;
    return sState;
}

[[maybe_unused]] const bool kRomImageRegistered = Lumo::StateRecords::Register("ROM image", TheRomState());

void DropImage(RomState& state) {
    state.rom.reset();
    state.size = 0;
    state.sha1.clear();
    state.sha1Known = false;
}

RomLoadResult CannotRead(std::string reason, uint64_t fileSize = 0) {
    return {RomLoadProblem::CannotRead, fileSize, std::move(reason)};
}

// Reads `size` bytes of the opened file into a new image; the digest is fed piece by piece when asked for.
RomLoadResult ReadImage(int fd, uint64_t size, bool hash) {
    RomState& state = TheRomState();
    std::unique_ptr<uint8_t[]> image;
    try {
        // Not zero-filled: every byte is read over.
        image = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return CannotRead("there is not enough memory for it", size);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha1Stream digest;
    size_t done = 0;
    while (done < size) {
        const size_t want = std::min(kReadPiece, static_cast<size_t>(size) - done);
        const ssize_t got = ::read(fd, image.get() + done, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return CannotRead(RomOpenProblem(errno), size);
        }
        if (got == 0) {
            // A file that shrank while being read is not its content.
            return CannotRead("it became shorter while it was read", size);
        }
        if (hash) {
            digest.Update(image.get() + done, static_cast<size_t>(got));
        }
        done += static_cast<size_t>(got);
    }
    state.rom = std::move(image);
    state.size = static_cast<size_t>(size);
    if (hash) {
        state.sha1 = digest.Hex();
        state.sha1Known = !state.sha1.empty();
    }
    return {RomLoadProblem::None, size, {}};
}

// One open and one read of the file; `exactSize` refuses a size that cannot be the supported dump before reading.
RomLoadResult LoadRomPath(const std::string& path, bool exactSize) {
    // Neither a short read nor an earlier image passes for the one asked for.
    DropImage(TheRomState());
    uint64_t size = 0;
    const int fd = Lumo::RegularFile::Open(path, &size);
    if (fd < 0) {
        return CannotRead(RomOpenProblem(errno));
    }
    const bool anyRom = AnyRomAccepted();
    RomLoadResult result;
    if (exactSize && !anyRom && size != SupportedRomSize()) {
        result = {RomLoadProblem::WrongSize, size, RomSizeProblem(size)};
    } else if (size > SupportedRomSize()) {
        // No dump larger than the supported one can be it: its size alone refuses it, before a byte is read.
        result = CannotRead(RomSizeProblem(size), size);
    } else {
        // The digest is taken now only when the identity check will ask for it.
        const bool hash = !anyRom && size == SupportedRomSize() && MissingDigestProblem().empty();
        result = ReadImage(fd, size, hash);
    }
    ::close(fd);
    return result;
}

} // namespace

RomLoadResult LoadRomFile(const std::string& path) {
    return LoadRomPath(path, false);
}

RomLoadResult LoadUserRom(const std::string& path) {
    return LoadRomPath(path, true);
}

bool LoadRom(const char* path) {
    return LoadRomFile(path).problem == RomLoadProblem::None;
}

const std::string& RomSha1() {
    RomState& state = TheRomState();
    if (!state.sha1Known) {
        state.sha1 = Sha1Hex(state.rom.get(), state.size);
        state.sha1Known = true;
    }
    return state.sha1;
}

std::string RomVerdict() {
    return CheckRomIdentity(TheRomState().size, [] { return RomSha1(); });
}

bool LiftRom() {
    // The lifting and the dump read tables at fixed offsets: any other file would be misread.
    const RomState& state = TheRomState();
    if (!RomVerdict().empty()) {
        SPDLOG_ERROR("The loaded ROM is not the supported dump; it is not lifted");
        return false;
    }
    if (state.hooks.liftResidentImage != nullptr) {
        state.hooks.liftResidentImage();
    }
    if (sDumpMovesets.IsSet()) {
        if (state.hooks.dumpMovesets != nullptr) {
            state.hooks.dumpMovesets(sDumpMovesets.Text().c_str());
        }
        ExitProcessNow(0);
    }
    return true;
}

const uint8_t* RomData() {
    return TheRomState().rom.get();
}

size_t RomSize() {
    return TheRomState().size;
}

void SetRomHooks(const RomHooks& hooks) {
    TheRomState().hooks = hooks;
}

void RomImage::Reset() {
    TheRomState() = {};
}

} // namespace Port

extern "C" u32 port_rom_read_u32(u32 off) {
    const size_t size = Port::RomSize();
    if (static_cast<size_t>(off) + 4 > size) {
        return 0;
    }
    return Lumo::LoadBe32(Port::RomData() + off);
}
