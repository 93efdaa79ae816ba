// Handheld cartridge ROMs, which the user chooses: the input becomes a ROM of whole 16 KiB banks, and the core runs
// its program with every bank present, as tobik_run does. A program may trap; it may never make the core read or
// write outside its memory. Only the first frame's lines are drawn: drawing costs as much as the program. The first
// frame runs whole (its vertical blank is where most programs turn to their main loop); after it the program gets a
// budget of instructions of its own rather than a second whole frame.
// The banks past the input's end hold HALT, not zeros: most programs run off their end, and a slide through zeros
// was a whole frame of steps that reached nothing new. Halted there, a program still meets its interrupts, and the
// core takes the halted stretch at once.
#include "port/dovel/dovel.h"
#include "port/handheld/tobik_core.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kBank = 0x4000;
// A whole cartridge, as large as the Dovel takes one.
constexpr size_t kMaxRom = Port::Dovel::kMaxRomBytes;
constexpr u32 kBatteryRam = 32 * 1024;
constexpr u8 kFill = 0x76; // HALT
// Instructions after the first frame: enough for a vertical-blank handler and a few rounds of a main loop.
constexpr u32 kAfterFirstFrame = 2048;

s32 ServeBank(void* context, u8 bankId) {
    TobikEmuMemory& block = *static_cast<TobikEmuMemory*>(context);
    if (bankId & kTobikRamBankId) {
        block.sramState[bankId & 0x1F] = kTobikBankPresent;
    } else {
        block.bankState[bankId & 0x3F] = kTobikBankPresent;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The ROM and battery RAM buffers are kept from input to input and filled again: a fresh 64 KiB per input cost
    // more than the program's first instructions. The ROM buffer keeps the exact size, so that a read past the
    // ROM's end is still outside it.
    const size_t banks = std::max<size_t>(2, (std::min(size, kMaxRom) + kBank - 1) / kBank);
    static std::vector<u8> sRom;
    if (sRom.size() != banks * kBank) {
        sRom.assign(banks * kBank, kFill);
        sRom.shrink_to_fit();
    }
    std::vector<u8>& rom = sRom;
    const size_t given = std::min(size, rom.size());
    std::memcpy(rom.data(), data, given);
    std::memset(rom.data() + given, kFill, rom.size() - given);
    static const auto sBlock = std::make_unique<TobikEmuMemory>();
    std::memset(sBlock.get(), 0, sizeof(TobikEmuMemory));
    static std::vector<u8> sSram(kBatteryRam, 0);
    std::memset(sSram.data(), 0, sSram.size());
    std::vector<u8>& sram = sSram;
    TobikCoreSeams seams;
    seams.context = sBlock.get();
    seams.requestBankLoad = ServeBank;
    Port_TobikCoreSetSeams(seams);
    Port_TobikCoreReset(sBlock->addressSpace, rom.data(), static_cast<u32>(rom.size()), sram.data(), kBatteryRam);
    u16 pc = Port_TobikCoreState().pc;
    Port_TobikCoreSetLineDrawing(1);
    if (Port_TobikCoreRun(&pc, 0) == kTobikRunFrame) {
        Port_TobikCoreSetLineDrawing(0);
        Port_TobikCoreRunCapped(&pc, 0x08, kAfterFirstFrame);
    }
    return 0;
}
