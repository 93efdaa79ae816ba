// tobik_run ROM FRAMES: runs a handheld cartridge headless for a number of frames, then prints the bytes that the
// program sent through the serial port and a SHA-1 of the final picture's shades. Test programs report through
// the serial port, so this is how they are run outside the game.

#include "port/handheld/tobik_core.h"
#include "port/userfiles/digest.h"

#include "lumo/utils/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "Usage: tobik_run ROM FRAMES\n"
                               "Runs a handheld ROM (32 KiB to 2 MiB, whole 16 KiB banks) for FRAMES frames and prints "
                               "its serial output, then \"shades\" and the SHA-1 of the last picture.\n"
                               "Exit status: 0 when every frame ran, 1 for bad arguments or an unreadable ROM, 2 when "
                               "the program trapped, 3 when a bank could not be loaded.\n";
constexpr std::uintmax_t kMinRom = 32 * 1024;
constexpr std::uintmax_t kMaxRom = 2 * 1024 * 1024;
constexpr unsigned long kMaxFrames = 10'000'000;
constexpr u32 kBatteryRam = 32 * 1024;

struct Runner {
    TobikEmuMemory* block = nullptr;
    std::string serial;
};

// The whole file is in memory already: every bank asked for is present at once.
s32 ServeBank(void* context, u8 bankId) {
    TobikEmuMemory& block = *static_cast<Runner*>(context)->block;
    if (bankId & kTobikRamBankId) {
        block.sramState[bankId & 0x1F] = kTobikBankPresent;
    } else {
        block.bankState[bankId & 0x3F] = kTobikBankPresent;
    }
    return 0;
}

bool ParseFrames(const char* text, unsigned long& frames) {
    frames = 0;
    if (*text == '\0') {
        return false;
    }
    for (const char* p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        frames = frames * 10 + static_cast<unsigned long>(*p - '0');
        if (frames > kMaxFrames) {
            return false;
        }
    }
    return frames > 0;
}

bool LoadRom(const std::string& path, std::vector<u8>& rom) {
    // Judged before it is opened: a FIFO or a device named as the ROM is refused, never waited on.
    std::vector<char> bytes;
    uint64_t size = 0;
    switch (Lumo::RegularFile::ReadInto(path, bytes, kMaxRom, &size)) {
    case Lumo::RegularFile::Problem::None:
        break;
    case Lumo::RegularFile::Problem::Missing:
        std::cerr << "tobik_run: cannot open '" << path << "': no such file\n";
        return false;
    case Lumo::RegularFile::Problem::NotRegular:
        std::cerr << "tobik_run: '" << path << "' is not a regular file\n";
        return false;
    case Lumo::RegularFile::Problem::TooLarge:
        break;
    case Lumo::RegularFile::Problem::Unreadable:
        std::cerr << "tobik_run: cannot read '" << path << "': " << std::strerror(errno) << "\n";
        return false;
    }
    if (size < kMinRom || size > kMaxRom || size % 0x4000 != 0) {
        std::cerr << "tobik_run: '" << path << "' is " << size
                  << " bytes; a handheld ROM is 32 KiB to 2 MiB in whole 16 KiB banks\n";
        return false;
    }
    rom.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long frames = 0;
    // Asked for, the usage is the answer: standard output and success.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 1;
    }
    if (!ParseFrames(argv[2], frames)) {
        std::cerr << "tobik_run: FRAMES must be a whole number from 1 to " << kMaxFrames << ", not '" << argv[2]
                  << "'\n"
                  << kUsage;
        return 1;
    }
    std::vector<u8> rom;
    if (!LoadRom(argv[1], rom)) {
        return 1;
    }

    auto block = std::make_unique<TobikEmuMemory>();
    std::vector<u8> sram(kBatteryRam, 0);
    Runner runner;
    runner.block = block.get();
    TobikCoreSeams seams;
    seams.context = &runner;
    seams.requestBankLoad = ServeBank;
    seams.serialSent = [](void* context, u8 value) { static_cast<Runner*>(context)->serial.push_back(char(value)); };
    Port_TobikCoreSetSeams(seams);
    Port_TobikCoreReset(block->addressSpace, rom.data(), static_cast<u32>(rom.size()), sram.data(), kBatteryRam);
    // Banks arrive the way the cartridge link streams them: the first two at once, the rest when asked for.
    std::memset(block->bankState + 2, kTobikBankAbsent, sizeof(block->bankState) - 2);
    std::memset(block->sramState + 1, kTobikBankAbsent, sizeof(block->sramState) - 1);

    int status = 0;
    u16 pc = Port_TobikCoreState().pc;
    for (unsigned long frame = 0; frame < frames; frame++) {
        const s32 result = Port_TobikCoreRun(&pc, 0);
        if (result == kTobikRunCrashed) {
            std::cerr << "tobik_run: the program trapped in frame " << frame + 1 << " at " << std::hex
                      << Port_TobikCoreState().pc << std::dec << "\n";
            status = 2;
            break;
        }
        if (result != kTobikRunFrame) {
            std::cerr << "tobik_run: frame " << frame + 1 << " ended with " << result << "\n";
            status = 3;
            break;
        }
    }

    std::cout << runner.serial;
    if (!runner.serial.empty() && runner.serial.back() != '\n') {
        std::cout << "\n";
    }
    const TobikCoreState& core = Port_TobikCoreState();
    std::cout << "shades " << Port::Sha1Hex(&core.shades[0][0], sizeof(core.shades)) << "\n";
    return status;
}
