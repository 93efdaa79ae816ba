#include "port/os/rom_image.h"

#include "lumo/utils/Env.h"
#include "port/os/os_hooks.h"
#include "port/userfiles/rom_check.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace Port {
namespace {

constinit Lumo::EnvSwitch sDumpMovesets("PORT_DUMP_MOVESETS");

// Far above any console ROM (the supported one is 16 MiB): a bigger file is not read into memory.
constexpr off_t kMaxRomBytes = off_t{512} << 20;

struct RomState {
    std::vector<uint8_t> rom; // gRom: filled once before the game starts, then only read
    RomHooks hooks;           // set at composition
};

RomState& TheRomState() {
    static RomState sState;
    return sState;
}

bool ReadWholeRom(std::FILE* file, const char* path) {
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        SPDLOG_ERROR("ROM {} is not a regular file", path);
        return false;
    }
    if (info.st_size > kMaxRomBytes) {
        SPDLOG_ERROR("ROM {} is {} bytes, far larger than any console ROM", path, static_cast<long long>(info.st_size));
        return false;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    std::vector<uint8_t>& rom = TheRomState().rom;
    rom.resize(static_cast<size_t>(length));
    if (std::fread(rom.data(), 1, rom.size(), file) != rom.size()) {
        SPDLOG_ERROR("ROM {}: short read", path);
        return false;
    }
    return true;
}

} // namespace

bool LoadRom(const char* path) {
    bool read = false;
    if (std::FILE* file = std::fopen(path, "rb")) {
        read = ReadWholeRom(file, path);
        std::fclose(file);
    } else {
        SPDLOG_ERROR("Cannot open ROM {}: {}", path, std::strerror(errno));
    }
    if (!read) {
        // Neither a short read nor an earlier image passes for the one asked for.
        std::vector<uint8_t>().swap(TheRomState().rom);
    }
    return read;
}

bool LiftRom() {
    // The lifting and the dump read tables at fixed offsets: any other file would be misread.
    const RomState& state = TheRomState();
    if (!CheckRomDump(state.rom.data(), state.rom.size()).empty()) {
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
    return TheRomState().rom.data();
}

size_t RomSize() {
    return TheRomState().rom.size();
}

void SetRomHooks(const RomHooks& hooks) {
    TheRomState().hooks = hooks;
}

void RomImage::Reset() {
    std::vector<uint8_t>().swap(TheRomState().rom);
    TheRomState().hooks = RomHooks{};
}

} // namespace Port

extern "C" u32 port_rom_read_u32(u32 off) {
    const size_t size = Port::RomSize();
    if (static_cast<size_t>(off) + 4 > size) {
        return 0;
    }
    const uint8_t* p = Port::RomData() + off;
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
