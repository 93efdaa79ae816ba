#include "port/os/sdk/sdk_surface.h"

// The SDK's exported values, which nothing in the program writes: data, not run state.
s32 osTvType = 1;
s32 osResetType = 0;
u32 osMemSize = 0x00800000u;
OSViMode osViModeTable[56] = {};
OSViMode osViModeNtscLpn1 = {};
OSViMode osViModeMpalLpn1 = {};
u32 __OSGlobalIntMask = 0;
void* __osRunQueue = nullptr;

// Microcode markers: only their addresses are used and nothing writes them (data).
u64 rspbootTextStart[1] = {};
u64 rspbootTextEnd[1] = {};
u64 aspMainTextStart[1] = {};
u64 aspMainTextEnd[1] = {};
u64 aspMainDataStart[1] = {};
u64 aspMainDataEnd[1] = {};
u64 njpgdspMainTextStart[1] = {};
u64 njpgdspMainTextEnd[1] = {};
u64 njpgdspMainDataStart[1] = {};
u64 njpgdspMainDataEnd[1] = {};
u64 gspRastraEX2_fifoTextStart[1] = {};
u64 gspRastraEX2_fifoTextEnd[1] = {};
u64 gspRastraEX2_fifoDataStart[1] = {};
u64 gspRastraEX2_fifoDataEnd[1] = {};

// Placeholders for the game; nothing writes them (data).
s32 gResetScreenLine = 0;
s32 gResetScreenRed = 0;
s32 gResetScreenGreen = 0;
s32 gResetScreenBlue = 0;

// Written while the game runs: the boot identifier by the disk boot, the page through port_hw_reg. Run state under
// the SDK's names, checked and reset as the "console SDK globals" record (sdk_surface.cpp).
u8 durmBootID[32] = {};
alignas(64) u8 sHwPage[16777216] = {};

// Storage that nothing writes yet (the handheld core keeps its address space in the block it is given): data.
u8 durmDiskStack[1024] = {};
u8 gTobikMemoryMap[65536] = {};
