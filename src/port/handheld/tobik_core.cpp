// Reset and the frame call of the handheld core, with its scripted input and trace.

#include "port/handheld/tobik_core_internal.h"

#include "lumo/log/LogText.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Port::TobikCore {

TobikCoreState G;
// Set by the composer of the core and kept across resets.
TobikCoreSeams gSeams;

namespace {

// Scripted handheld buttons, held six frames each: FRAME:KEY+KEY entries separated by blanks.
constinit Lumo::EnvSwitch sInputSwitch("PORT_TOBIK_INPUT");
// Prints the handheld CPU's state every 30 frames.
constinit Lumo::EnvSwitch sTraceSwitch("PORT_TRACE_TOBIK");

struct InputEntry {
    u64 frame;
    u16 buttons;
};

// Parsed at reset from PORT_TOBIK_INPUT.
std::vector<InputEntry> sScript;

// The script sits beside the core's record and is checked with it.
[[maybe_unused]] const bool kTobikCoreRegistered = Lumo::StateRecords::Register(
    "handheld core", &G, [] { return G == Lumo::StateRecords::Fresh<TobikCoreState>() && sScript.empty(); });

u16 KeyBit(std::string_view name) {
    static constexpr struct {
        const char* name;
        u16 bit;
    } kKeys[] = {{"A", kTobikA},       {"B", kTobikB},         {"Up", kTobikUp},       {"Down", kTobikDown},
                 {"Left", kTobikLeft}, {"Right", kTobikRight}, {"Start", kTobikStart}, {"Select", kTobikSelect}};
    for (const auto& key : kKeys) {
        if (name == key.name) {
            return key.bit;
        }
    }
    return 0;
}

// "10:A+Start 30:Down": blank-separated entries; the first entry without "number:" ends the list.
std::vector<InputEntry> ParseScript(std::string_view text) {
    std::vector<InputEntry> entries;
    size_t at = 0;
    while (true) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            at++;
        }
        if (at >= text.size()) {
            break;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
            end++;
        }
        const std::string_view entry = text.substr(at, end - at);
        at = end;
        size_t digits = 0;
        u64 frame = 0;
        while (digits < entry.size() && std::isdigit(static_cast<unsigned char>(entry[digits]))) {
            // Capped past any call number, so that a huge number is an entry that never comes.
            frame = std::min<u64>(frame * 10 + static_cast<u64>(entry[digits] - '0'), u64{1} << 32);
            digits++;
        }
        if (digits == 0 || digits >= entry.size() || entry[digits] != ':') {
            SPDLOG_WARN("PORT_TOBIK_INPUT: \"{}\" is not FRAME:KEY+KEY; it and the entries after it are ignored",
                        Lumo::EscapeForLog(entry));
            break;
        }
        u16 buttons = 0;
        std::string unknown;
        std::string_view keys = entry.substr(digits + 1);
        while (!keys.empty()) {
            const size_t plus = keys.find('+');
            const std::string_view key = keys.substr(0, plus);
            const u16 bit = KeyBit(key);
            if (bit == 0) {
                unknown += unknown.empty() ? "" : ", ";
                unknown += key.empty() ? std::string_view("(empty)") : key;
            }
            buttons |= bit;
            keys = plus == std::string_view::npos ? std::string_view{} : keys.substr(plus + 1);
        }
        if (buttons == 0 || !unknown.empty()) {
            SPDLOG_WARN("PORT_TOBIK_INPUT: \"{}\" holds {}{}; the buttons are A, B, Up, Down, Left, Right, Start and "
                        "Select",
                        Lumo::EscapeForLog(entry),
                        unknown.empty() ? "no button" : "unknown buttons: ", Lumo::EscapeForLog(unknown));
        }
        entries.push_back({frame, buttons});
    }
    return entries;
}

void TobikCoreTrace(u32 call) {
    if (!sTraceSwitch.IsSet() || (call - 1) % 30 != 0) {
        return;
    }
    std::fprintf(stderr, "[tobik] frame %u pc %04X bank %u lcdc %02X ly %u ie %02X if %02X ime %d halt %d err %d\n",
                 call, G.pc, G.romBank, G.io[LCDC], G.io[LY], G.mem[kIeAddress], G.io[IF], G.ime, G.halted, G.error);
}

bool CheckBuffers(const u8* mem, const u8* rom, u32 romSize, const u8* sram, u32 sramSize) {
    if (mem == nullptr) {
        SPDLOG_ERROR("Tobik core: no memory block; the core stays unset");
        return false;
    }
    if (rom == nullptr || romSize < 2 * 0x4000 || romSize % 0x4000 != 0) {
        SPDLOG_ERROR("Tobik core: refused a cartridge ROM of {} bytes (it must be two or more whole 16 KiB banks)",
                     romSize);
        return false;
    }
    if ((sram == nullptr && sramSize != 0) || sramSize % 0x2000 != 0 ||
        sramSize > sizeof(TobikEmuMemory::blockState) * 256) {
        SPDLOG_ERROR("Tobik core: refused battery RAM of {} bytes (it must be whole 8 KiB banks, at most 32 KiB)",
                     sramSize);
        return false;
    }
    return true;
}

} // namespace

void Reset() {
    Lumo::StateRecords::Reset(G);
    sScript.clear();
}

u16 ScriptedInput(u32 call) {
    u16 buttons = 0;
    for (const InputEntry& entry : sScript) {
        if (call >= entry.frame && call - entry.frame < 6) {
            buttons |= entry.buttons;
        }
    }
    return buttons;
}

} // namespace Port::TobikCore

using namespace Port::TobikCore;

void Port_TobikCoreReset(u8* mem, const u8* rom, u32 romSize, u8* sram, u32 sramSize) {
    G = TobikCoreState{};
    if (!CheckBuffers(mem, rom, romSize, sram, sramSize)) {
        return;
    }
    auto& block = *reinterpret_cast<TobikEmuMemory*>(mem);
    G.mem = block.addressSpace;
    G.io = G.mem + 0xFF00;
    G.rom = rom;
    G.romSize = romSize;
    G.sram = sram;
    G.sramSize = sramSize;
    G.mbc = -1;
    ResetBanks();
    sScript = ParseScript(sInputSwitch.Text());

    QueueSoundWrite(0xFF26, 0x00, 0);
    QueueSoundWrite(0xFF26, 0x8F, 16);
    QueueSoundWrite(0xFF24, 0x77, 32);
    QueueSoundWrite(0xFF25, 0xFF, 48);

    std::memset(G.mem + 0x8000, 0, 0x2000);
    std::memset(block.emuArea, 0, sizeof(block.emuArea));
    std::memset(block.emuCells, 0, sizeof(block.emuCells));
    block.vars = TobikEmuVariables{};
    block.vars.speedFactor = 1;

    static constexpr u16 kDefaultShades[4] = {0xFFF4, 0xAE24, 0x5450, 0x0240};
    for (auto& palette : block.tobikPalettes) {
        for (int i = 0; i < 4; i++) {
            Lumo::StoreBe16(&palette[i], kDefaultShades[i]);
        }
    }
    std::memset(block.blockState, 0xFF, sizeof(block.blockState));

    G.a = 0x01;
    G.f = 0x00;
    G.b = 0x00;
    G.c = 0x14;
    G.d = 0x00;
    G.e = 0x00;
    G.h = 0xC0;
    G.l = 0x60;
    G.sp = 0xFFFE;
    G.pc = 0x0100;

    static constexpr struct {
        u8 index;
        u8 value;
    } kIoAtBoot[] = {{P1, 0x30},   {TIMA, 0},    {TMA, 0},     {TAC, 0},     {0x10, 0x80}, {0x11, 0xBF},
                     {0x12, 0xF3}, {0x14, 0xBF}, {0x16, 0x3F}, {0x19, 0xBF}, {0x1A, 0x7F}, {0x1B, 0xFF},
                     {0x1C, 0x9F}, {0x1E, 0xBF}, {0x20, 0xFF}, {0x23, 0xBF}, {NR50, 0x77}, {NR51, 0xF3},
                     {NR52, 0xF0}, {LCDC, 0x91}, {STAT, 0x85}, {BGP, 0xFC},  {OBP0, 0xFF}, {OBP1, 0xFF}};
    for (const auto& io : kIoAtBoot) {
        G.io[io.index] = io.value;
    }
    G.lastP1 = 0x30;
    G.vexaPlayers = 1;
    G.initialised = 1;
}

s32 Port_TobikCoreRun(u16* pc, u16 buttons) {
    return Port_TobikCoreRunCapped(pc, buttons, kTobikInstructionCap);
}

s32 Port_TobikCoreRunCapped(u16* pc, u16 buttons, u32 instructionCap) {
    if (!G.initialised) {
        return kTobikRunNotReset;
    }
    if (pc != nullptr && *pc != G.pc) {
        G.pc = *pc;
        G.halted = 0;
    }
    const u32 call = G.frameCount++;
    G.pad = static_cast<u16>(ScriptedInput(call) | buttons);
    G.error = 0;
    G.frameCycles = 0;
    G.frameDone = 0;
    if (G.crashed) {
        return kTobikRunCrashed;
    }
    const u32 cap = std::min(instructionCap, kTobikInstructionCap);
    for (u32 i = 0; i < cap; i++) {
        // A halted stretch counts as the steps it stands for; it never ends the frame.
        if (const u32 skipped = SkipHaltedSteps(cap - i); skipped > 0) {
            i += skipped - 1;
            continue;
        }
        Step();
        if (G.frameDone || G.error || G.crashed) {
            break;
        }
    }
    FrameEnd();
    TobikCoreTrace(G.frameCount);
    if (pc != nullptr) {
        *pc = G.pc;
    }
    if (G.crashed) {
        return kTobikRunCrashed;
    }
    return G.error ? kTobikRunBankError : kTobikRunFrame;
}

void Port_TobikCoreSetSeams(const TobikCoreSeams& seams) {
    gSeams = seams;
}

void Port_TobikCoreSetLineDrawing(int on) {
    Port::TobikCore::SetLineDrawing(on != 0);
}

const TobikCoreState& Port_TobikCoreState() {
    return G;
}
