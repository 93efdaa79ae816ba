#pragma once

// The Tobik handheld's CPU with its memory map, bank controllers, timer, serial port, joypad and picture unit,
// run one handheld frame per call. One core exists; it touches nothing outside the buffers it is given and reaches
// the cartridge link and the sound unit only through TobikCoreSeams, so it runs headless.

#include "liblumo/libhexos/hexos_types.h"

// The emulator's memory block: the handheld's address space first, then what the emulator shares with the core.
struct TobikEmuVariables {
    s32 soundTimeBase; // added to every sound-register time stamp
    u8 speedFactor;    // 1, 2 or 4: time stamps are divided by it
    u8 other[251];     // the emulator's own variables, cleared with these at reset
};
static_assert(sizeof(TobikEmuVariables) == 256);

struct TobikEmuMemory {
    // Video RAM, work RAM, OAM, I/O page, high RAM and IE by handheld address; the ROM and battery-RAM ranges
    // are unused.
    u8 addressSpace[0x10000];
    // Areas of the emulator that start out cleared for every cartridge.
    u8 emuArea[0x2000];
    u8 emuCells[360];
    TobikEmuVariables vars;
    // RGBA5551 (R 15-11, G 10-6, B 5-1, alpha 0), each word stored big-endian.
    u16 tobikPalettes[4][4];
    // Per 16 KiB ROM bank and 8 KiB battery-RAM bank.
    u8 bankState[64];
    u8 sramState[32];
    // Per 256-byte battery-RAM block; the core writes kTobikBlockChanged on every battery-RAM write.
    u8 blockState[128];
    // The emulator's frame-picture change-over; the core never touches these. Palettes are 256 big-endian
    // RGBA5551 words: the shown picture's and the one being prepared.
    u16 borderPalette[256];
    u16 stagingPalette[256];
    u8 borderPhase; // 0 idle, 1 fading the old picture out, 2 fading the new one in
    u8 borderFade;  // bit 6 while the frame picture is darkened, bits 0-5 the amount
    u8 borderSaved; // the first cartridge border has been remembered
};

// bankState / sramState entries.
constexpr u8 kTobikBankPresent = 0;
constexpr u8 kTobikBankAbsent = 1;
constexpr u8 kTobikBlockChanged = 0;
// Battery-RAM banks are asked for with this bit set in the bank id.
constexpr u8 kTobikRamBankId = 0x80;

// Handheld buttons in the console pad layout.
constexpr u16 kTobikA = 0x8000;
constexpr u16 kTobikB = 0x4000;
constexpr u16 kTobikSelect = 0x2000;
constexpr u16 kTobikStart = 0x1000;
constexpr u16 kTobikUp = 0x0800;
constexpr u16 kTobikDown = 0x0400;
constexpr u16 kTobikLeft = 0x0200;
constexpr u16 kTobikRight = 0x0100;

// Results of Port_TobikCoreRun.
constexpr s32 kTobikRunFrame = 0;
constexpr s32 kTobikRunBankError = 0x8001;
constexpr s32 kTobikRunCrashed = -1;
constexpr s32 kTobikRunNotReset = 0x8000;

constexpr int kTobikScreenWidth = 160;
constexpr int kTobikScreenHeight = 144;
// The adapter's 8x8 cell map over the screen, its attribute files and its border picture.
constexpr int kVexaCellColumns = 20;
constexpr int kVexaCellRows = 18;
constexpr int kVexaAttrFiles = 45;
constexpr int kVexaSysPalettes = 512;
constexpr int kVexaBorderWidth = 256;
constexpr int kVexaBorderHeight = 224;
constexpr u32 kVexaBorderBytes = kVexaBorderWidth * kVexaBorderHeight;
constexpr u32 kTobikFrameCycles = 70224;
constexpr u32 kTobikInstructionCap = 200000;

// What the composer of the core supplies: the cartridge link's bank loader and the sound unit's write queue.
// A null entry means the service is absent (no loader: a missing bank is an error; no sound unit: writes are
// dropped and NR52 reads its stored value).
struct TobikCoreSeams {
    void* context = nullptr;
    // Makes a bank present now (battery-RAM banks have kTobikRamBankId set); 0 when it is.
    s32 (*requestBankLoad)(void* context, u8 bankId) = nullptr;
    // The cartridge I/O thread is carrying out a request.
    int (*ioBusy)(void* context) = nullptr;
    // Gives the processor to the I/O thread for one wait step.
    void (*ioSpin)(void* context) = nullptr;
    // A write to 0xFF10-0xFF3F, time-stamped within the frame.
    void (*queueSoundWrite)(void* context, u16 address, u8 value, u16 time) = nullptr;
    // The sound unit's NR52 (channel flags and power).
    u8 (*soundNr52)(void* context) = nullptr;
    // The program started a serial transfer of this byte (no partner answers it).
    void (*serialSent)(void* context, u8 value) = nullptr;
};

// The one state record of the core.
struct TobikCoreState {
    u8 a, f, b, c, d, e, h, l;
    u16 sp, pc;
    int ime;
    int imeDelay; // EI: interrupts come on after the next instruction
    int halted;
    u32 frameCount; // calls of Port_TobikCoreRun since reset
    u8* mem;        // TobikEmuMemory::addressSpace
    u8* io;         // mem + 0xFF00
    const u8* rom;
    u32 romSize;
    u8* sram;
    u32 sramSize;
    int mbc; // -1 until the first write below 0x8000, then 0, 1, 3 or 5
    u32 romBank;
    u32 ramBank;
    int ramEnable;
    int mbc1Mode;
    int error;   // a bank could not be made present during this call
    int crashed; // the program trapped; sticky until reset
    u32 divCounter;
    u32 timaCounter;
    u32 serialCounter;
    u32 dot;        // within the line; within the frame while the display is off
    int windowLine; // window rows drawn this frame
    u8 shades[kTobikScreenHeight][kTobikScreenWidth];
    u8 bgIndex[kTobikScreenWidth];
    u16 pad;
    // The Vexa adapter: player selector, packet receiver, palettes, cell map, mask, border and pending transfer.
    int vexaPlayers;
    int vexaPlayer;
    u8 lastP1;    // select bits of the previous P1 write
    int pktState; // 1 while a packet is coming in
    int pktBits;
    int pktCount; // packets received of the current command
    int pktTotal;
    u8 pkt[112];                         // up to seven 16-byte packets
    u16 vexaSysPal[kVexaSysPalettes][4]; // BGR555
    u8 vexaAttr[kVexaCellRows][kVexaCellColumns];
    u8 vexaAttrFiles[kVexaAttrFiles][90]; // 360 cells of 2 bits, first cell in bits 7-6
    int vexaMask;                         // 0 none, 1 freeze, 2 black, 3 colour 0
    u8 vexaBorderTiles[8192];             // 256 tiles of 4 bit planes
    u8 frozen[kTobikScreenHeight][kTobikScreenWidth];
    int trnCmd;
    int trnFrames;
    u8 trnArg;
    int borderReady;
    u8 borderImage[kVexaBorderHeight][kVexaBorderWidth]; // palette << 4 | colour
    u16 borderPal[256];                                  // RGBA5551, host order
    u32 frameCycles;
    int frameDone;
    int initialised;
    bool operator==(const TobikCoreState&) const = default;
};

// Clears the core and sets the state after the handheld's boot. mem points at a TobikEmuMemory. A ROM that is
// not a whole number of 16 KiB banks, or battery RAM that is not a whole number of 8 KiB banks up to 32 KiB, is
// refused with a log line and the core stays unset.
void Port_TobikCoreReset(u8* mem, const u8* rom, u32 romSize, u8* sram, u32 sramSize);
// Runs one handheld frame; *pc is the caller's copy of the program counter (taken when it differs).
s32 Port_TobikCoreRun(u16* pc, u16 buttons);
// Port_TobikCoreRun with a lower instruction cap (at most kTobikInstructionCap): the call ends after that many
// instructions as at the built-in cap, the frame's end not reached, and the next call goes on from there. For a
// caller that needs a bound on the work of one call more than a whole frame.
s32 Port_TobikCoreRunCapped(u16* pc, u16 buttons, u32 instructionCap);
// A Vexa border built since the last call: copies its 57,344 picture bytes to `image` and its 256 palette words,
// big-endian, to `palette`, and returns 1; otherwise 0 and nothing is copied.
s32 Port_TobikCoreTakeBorder(u8* image, u8* palette);
// Kept across resets.
void Port_TobikCoreSetSeams(const TobikCoreSeams& seams);
// Whether lines are drawn into the picture (shades): on at start and kept across resets. A caller that never shows
// the picture may turn it off; the program, timing, STAT, interrupts and the window's row counter run the same.
void Port_TobikCoreSetLineDrawing(int on);
const TobikCoreState& Port_TobikCoreState();

namespace Port::TobikCore {
// The core unset, as at program start: no buffers and no scripted input. The seams and the line-drawing switch
// are kept.
void Reset();
} // namespace Port::TobikCore
