#pragma once

// The console SDK surface that has no meaning on the host, as game code still calls it: the SDK's exported
// globals, CPU and interrupt control, the audio and display-processor interfaces, controller accessories, the
// console compiler's run-time helpers, the formatted-print core, the debug-monitor print and the trace loggers
// that environment switches turn on. Each entry forwards to a port routine, does nothing or returns a fixed
// value. (bcopy itself is the C library's, which already copies with memmove semantics, source first.)

#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_types.h"
#include "liblumo/libhexos/os_vi.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>

extern "C" {

// ---- Globals the SDK exports ----
extern s32 osTvType;    // 1: NTSC
extern s32 osResetType; // 0: cold reset
extern u32 osMemSize;   // 8 MiB of console memory
extern OSViMode osViModeTable[56];
extern OSViMode osViModeNtscLpn1;
extern OSViMode osViModeMpalLpn1;
extern u32 __OSGlobalIntMask; // read only by the disk-drive library
extern void* __osRunQueue;    // read only by the disk-drive library
// Microcode start and end markers: the game puts their addresses into task records; nothing reads them.
extern u64 rspbootTextStart[1];
extern u64 rspbootTextEnd[1];
extern u64 aspMainTextStart[1];
extern u64 aspMainTextEnd[1];
extern u64 aspMainDataStart[1];
extern u64 aspMainDataEnd[1];
extern u64 njpgdspMainTextStart[1];
extern u64 njpgdspMainTextEnd[1];
extern u64 njpgdspMainDataStart[1];
extern u64 njpgdspMainDataEnd[1];
extern u64 gspRastraEX2_fifoTextStart[1];
extern u64 gspRastraEX2_fifoTextEnd[1];
extern u64 gspRastraEX2_fifoDataStart[1];
extern u64 gspRastraEX2_fifoDataEnd[1];
// The soft-reset screen's line number and colour: placeholders the game references.
extern s32 gResetScreenLine;
extern s32 gResetScreenRed;
extern s32 gResetScreenGreen;
extern s32 gResetScreenBlue;
extern u8 durmBootID[32];
extern u8 durmDiskStack[1024];
extern u8 gTobikMemoryMap[65536];
extern u8 sHwPage[16777216]; // stands for the console's hardware registers (port_hw_reg)

// ---- CPU, interrupts and system ----
void osInitialize(void);
u32 osGetMemSize(void);
s32 osAfterPreNMI(void);
u32 __osDisableInt(void);
void __osRestoreInt(u32 mask);
u32 osSetIntMask(u32 mask);
void __osSetSR(u32 value);
void __osSetCause(u32 value);
void __osSetCompare(u32 value);
void __osSetCount(u32 value);
// Stores the calling thread's floating-point control word and applies its rounding mode (bits 0-1).
u32 __osSetFpcCsr(u32 csr);
void __osEnqueueThread(OSThread** queue, OSThread* thread);
void* __osPopThread(OSThread** queue);
void __osSetHWIntrRoutine(s32 interrupt, s32 (*handler)(void), void* stackEnd);
void set_watch_lohi(s32 value);
void Port_ReserveLowAddressSpace(void);
// A console register address as plain host memory: the 4-byte-aligned word at (addr & 0xFFFFFC) of sHwPage.
void* port_hw_reg(unsigned long addr);

// ---- Audio, display processor and peripheral bus ----
s32 __osAiDeviceBusy(void);
void osDpSetStatus(u32 status);
u32 osDpGetCounters(u32* counters);
s32 osEPiRawStartDma(OSPiHandle* handle, s32 direction, u32 cartAddr, void* dramAddr, u32 size);
void __osPiGetAccess(void);
void __osPiRelAccess(void);
void alSynNew(void* driver, void* config);
void alSynDelete(void* driver);
float _doModFunc(void* chorus, s32 count);
void _init_lpfilter(void* lowPass);

// ---- Controller accessories and the disk drive ----
s32 __osContRamRead(OSMesgQueue* mq, s32 channel, u16 address, u8* buffer);
s32 __osContRamWrite(OSMesgQueue* mq, s32 channel, u16 address, u8* buffer, s32 force);
void __DurmBootGame3(void* entry);

// ---- Game functions with empty bodies and forwarders ----
s32 func_80050BA0(const void* src, void* dst); // forwards to the game's Kiv9 decompressor
void Misc_UnusedStub(void);
void Misc_UnusedStub2(void);
void func_80035208_empty(void);
void func_800420F0_empty(void);

// ---- The console compiler's run time ----
void _bcopy(const void* src, void* dst, s32 n);
void __bcopy(const void* src, void* dst, s32 n);
// __sinf and __cosf (host single-precision sine and cosine) are declared by the C library's <math.h>, which
// does not define them; compiler_runtime.cpp does.
s64 __ll_mul(s64 a, s64 b);
u64 __ull_div(u64 a, u64 b);
u64 __ull_rem(u64 a, u64 b);
float __ull_to_f(u64 a);

// ---- Formatted print and the debug monitor ----
typedef char* PrintfOut(char* arg, const char* text, size_t n);
int _Printf(PrintfOut* prout, char* arg, const char* fmt, va_list args);
int rmonPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Trace loggers ----
void Port_TraceState(int state);
void Port_LogF2L(float mf[4][4], void* m);
void Port_LogAlloc(void* p, int n, void* caller);
void Port_TraceJpeg(const char* what, int a, int b, int c);

} // extern "C"

namespace Port {

// Seam to the game's Kiv9 decompressor (above the OS emulation): func_80050BA0 forwards to it.
using Kiv9Decompressor = s32 (*)(const void* src, void* dst);
void SetKiv9Decompressor(Kiv9Decompressor decompressor);

} // namespace Port

namespace Port::SdkGlobals {

// The globals that game code writes while it runs (the disk-boot identifier, the hardware register page) back to 0.
void Reset();

} // namespace Port::SdkGlobals

namespace Port::TraceLoggers {

// Call counters and remembered state of the trace loggers back to program start.
void Reset();

} // namespace Port::TraceLoggers
