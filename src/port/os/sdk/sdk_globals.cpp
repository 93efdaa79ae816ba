#include "port/os/sdk/sdk_surface.h"

s32 osTvType = 1;
s32 osResetType = 0;
u32 osMemSize = 0x00800000u;
OSViMode osViModeTable[56] = {};
OSViMode osViModeNtscLpn1 = {};
OSViMode osViModeMpalLpn1 = {};
u32 __OSGlobalIntMask = 0;
void* __osRunQueue = nullptr;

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

s32 gResetScreenLine = 0;
s32 gResetScreenRed = 0;
s32 gResetScreenGreen = 0;
s32 gResetScreenBlue = 0;

u8 durmBootID[32] = {};
u8 durmDiskStack[1024] = {};
u8 gTobikMemoryMap[65536] = {};
alignas(64) u8 sHwPage[16777216] = {};
