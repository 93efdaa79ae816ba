#include "port/devices/rom_image.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/Env.h"
#include "lumo/utils/RegularFile.h"
#include "port/os/os_hooks.h"
#include "port/userfiles/rom_check.h"

#include <spdlog/spdlog.h>

#include <vector>

namespace Port {
namespace {

// Writes the battle's species and the moves they may learn into this file, instead of running the game.
constinit Lumo::EnvSwitch sDumpMovesets("PORT_DUMP_MOVESETS");

struct RomState {
    std::vector<uint8_t> rom; // gRom: filled once before the game starts, then only read
    RomHooks hooks;           // set at composition
};

RomState& TheRomState() {
    static RomState sState;
    return sState;
}

} // namespace

bool LoadRom(const char* path) {
    // Neither a short read nor an earlier image passes for the one asked for.
    std::vector<uint8_t>().swap(TheRomState().rom);
    // No dump larger than the supported one can be it: its size alone refuses it, before a byte is read.
    const Lumo::RegularFile::Contents contents = Lumo::RegularFile::Read(path, SupportedRomSize());
    if (contents.Result == Lumo::RegularFile::Problem::TooLarge) {
        SPDLOG_ERROR("ROM {} holds {} bytes; the supported dump holds {} bytes", path, contents.Size,
                     SupportedRomSize());
        return false;
    }
    if (!contents.Ok()) {
        SPDLOG_ERROR("Cannot open ROM {}: it {}", path, Lumo::RegularFile::ProblemText(contents.Result));
        return false;
    }
    TheRomState().rom.assign(contents.Bytes.begin(), contents.Bytes.end());
    return true;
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
    return Lumo::LoadBe32(Port::RomData() + off);
}
