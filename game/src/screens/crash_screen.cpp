/*
 * Draws a register dump of a stopped thread straight into the 16-bit picture on display.
 * CrashScreen_Init starts a thread that sleeps on a message queue until a break or fault event
 * arrives, while a display hook keeps gCrashScreen pointing at the shown image. If
 * CrashScreen_GetFaultedThread then yields a thread, it is stopped, a button combination is
 * awaited, and CrashScreen_Draw paints the dump. Drawing coordinates assume a 320 by 240 picture
 * and are doubled when it is 640 wide.
 */
#include "game/screens/crash_screen.h"

#include "game/gfx/display_worker.h"

#include "game/input/crash_screen_combo.h"
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_cache.h"
#include "liblumo/libhexos/os_vi.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/addrmap.h"
#include "port/os/port_os.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CrashScreen gCrashScreen = {};
// The value is never read; the variable exists so that registration runs during static
// initialisation.
[[maybe_unused]] const bool kCrashScreenRegistered = Lumo::StateRecords::Register("crash screen", gCrashScreen);
u32 gCrashScreenFont[64] = {};
u8 gCrashScreenCharToGlyph[128] = {};
const char* gFaultCauses[18] = {};
const char* gFPCSRFaultCauses[6] = {};

namespace {

constexpr OSMesg kBreakMesg = {.data32 = 1};
constexpr OSMesg kFaultMesg = {.data32 = 2};
constexpr u16 kLit = 0xFFFF;
constexpr u16 kUnlit = 0x0001;
constexpr s32 kGlyphWidth = 6;
constexpr s32 kGlyphHeight = 7;
constexpr u8 kNoGlyph = 255;
constexpr OSTime kTicksPerMs = 46875;
// Tested in this order by CrashScreen_PrintFpcsr; each position matches the same index in
// gFPCSRFaultCauses.
constexpr u32 kFpcsrCauseBits[6] = {0x20000, 0x10000, 0x8000, 0x4000, 0x2000, 0x1000};

s32 CrashScale() {
    return gCrashScreen.width == 640 ? 2 : 1;
}

// Stays false until the display hook has delivered an image, and the drawing routines then do
// nothing.
bool HasPicture() {
    return gCrashScreen.frameBuffer != nullptr && gCrashScreen.width != 0;
}

// The picture's rows below 240 (480) lines; drawing outside them is dropped.
void Plot(s32 x, s32 y, u16 colour) {
    const s32 rows = 240 * CrashScale();
    if (x >= 0 && y >= 0 && x < gCrashScreen.width && y < rows) {
        gCrashScreen.frameBuffer[y * gCrashScreen.width + x] = colour;
    }
}

void Print(s32 x, s32 y, const char* text) {
    for (const char* c = text; *c != '\0'; c++, x += kGlyphWidth) {
        // The mask keeps the index inside the 128-entry table for any byte. A character without a
        // glyph still advances x, so it leaves a gap.
        const u8 glyph = gCrashScreenCharToGlyph[static_cast<u8>(*c) & 0x7F];
        if (glyph != kNoGlyph) {
            CrashScreen_DrawGlyph(x, y, glyph);
        }
    }
}

// Formats into the screen's 256-character buffer, cut at its end.
void Format(char (&buffer)[CRASH_SCREEN_TEXT_MAX], const char* fmt, va_list args) {
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
}

} // namespace

extern "C" {

void CrashScreen_SetDrawInfo(u16* frameBuffer, u16 width, u16 height) {
    gCrashScreen.frameBuffer = frameBuffer;
    gCrashScreen.width = width;
    gCrashScreen.height = height;
}

void CrashScreen_Init(void) {
    gCrashScreen.width = 320;
    gCrashScreen.height = 16;
    // The queue must exist before the thread starts, as the thread registers it for events and
    // then waits on it.
    port_osCreateMesgQueue(&gCrashScreen.queue, &gCrashScreen.mesg, 1);
    // The end of the array is passed because the stack grows downward.
    osCreateThread(&gCrashScreen.thread, CRASH_SCREEN_THREAD_ID, CrashScreen_ThreadEntry, nullptr,
                   gCrashScreen.stack + sizeof gCrashScreen.stack, CRASH_SCREEN_THREAD_PRI);
    osStartThread(&gCrashScreen.thread);
    Display_SetShownImageHook(CrashScreen_SetDrawInfo);
}

OSThread* CrashScreen_GetFaultedThread(void) {
    // The console-thread layer keeps no active-thread list: no thread is ever found faulted.
    return nullptr;
}

void* CrashScreen_ThreadEntry(void* /*arg*/) {
    port_osSetEventMesg(OS_EVENT_CPU_BREAK, &gCrashScreen.queue, kBreakMesg);
    port_osSetEventMesg(OS_EVENT_FAULT, &gCrashScreen.queue, kFaultMesg);
    for (;;) {
        OSMesg mesg{};
        port_osRecvMesg(&gCrashScreen.queue, &mesg, OS_MESG_BLOCK);
        OSThread* thread = CrashScreen_GetFaultedThread();
        if (thread == nullptr) {
            // Without a faulted thread the message is dropped and the wait begins again.
            continue;
        }
        osStopThread(thread);
        CrashScreen_WaitForButtonCombo();
        CrashScreen_Draw(thread);
        // Never leaves, so the finished dump is not followed by any more work on this thread.
        for (;;) {
            Port_SpinWait();
        }
    }
}

void CrashScreen_DrawRect(s32 x, s32 y, s32 width, s32 height) {
    if (!HasPicture()) {
        return;
    }
    const s32 s = CrashScale();
    for (s32 row = y * s; row < (y + height) * s; row++) {
        for (s32 col = x * s; col < (x + width) * s; col++) {
            if (col >= 0 && row >= 0 && col < gCrashScreen.width && row < 240 * s) {
                u16& p = gCrashScreen.frameBuffer[row * gCrashScreen.width + col];
                // Darkens the pixel to about a quarter. The shift divides each 5-bit channel by
                // four, the mask drops bits that slid in from the neighbouring channel, and the
                // last bit is set again: 0xFFFF becomes 0x39CF, or 7 of 31 per channel.
                p = static_cast<u16>(((p >> 2) & 0x39CE) | 1);
            }
        }
    }
}

void CrashScreen_DrawGlyph(s32 x, s32 y, s32 glyph) {
    // The font's 64 words hold nine full blocks of seven rows, so glyph 44 is the last one
    // accepted.
    if (!HasPicture() || glyph < 0 || glyph / 5 * kGlyphHeight + kGlyphHeight > 64) {
        return;
    }
    const s32 s = CrashScale();
    const u32* rows = &gCrashScreenFont[glyph / 5 * kGlyphHeight];
    // Each word packs one row of five 6-bit-wide glyphs from the top bit down. Glyph 12 is in
    // block 2 (words 14 to 20) at shift 12.
    const s32 shift = kGlyphWidth * (glyph % 5);
    for (s32 r = 0; r < kGlyphHeight; r++) {
        const u32 bits = rows[r] << shift;
        for (s32 c = 0; c < kGlyphWidth; c++) {
            // Unlit pixels are painted as well, so a glyph covers whatever was underneath.
            const u16 colour = (bits & (0x80000000u >> c)) != 0 ? kLit : kUnlit;
            for (s32 dy = 0; dy < s; dy++) {
                for (s32 dx = 0; dx < s; dx++) {
                    Plot((x + c) * s + dx, (y + r) * s + dy, colour);
                }
            }
        }
    }
}

void CrashScreen_Printf(s32 x, s32 y, const char* fmt, ...) {
    char text[CRASH_SCREEN_TEXT_MAX];
    va_list args;
    va_start(args, fmt);
    Format(text, fmt, args);
    va_end(args);
    Print(x, y, text);
}

void CrashScreen_PrintfWithBg(s16 x, s16 y, const char* fmt, ...) {
    char text[CRASH_SCREEN_TEXT_MAX];
    va_list args;
    va_start(args, fmt);
    Format(text, fmt, args);
    va_end(args);
    const s32 length = static_cast<s32>(std::strlen(text));
    // The box must be drawn before the text, or it would darken the letters too. It leaves 6
    // pixels on each side: ten characters give a width of 72, and the height is 7 + 12.
    CrashScreen_DrawRect(x - 6, y - 6, kGlyphWidth * length + 12, 19);
    Print(x, y, text);
}

void CrashScreen_PrintFpr(s32 x, s32 y, s32 regNum, void* value) {
    u32 bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    const u32 exponent = (bits >> 23) & 0xFF;
    // Denormals, infinities and NaNs are shown as dashes. Plain zero is printed as a number, but
    // negative zero has its sign bit set and gets dashes.
    if (bits != 0 && (exponent == 0 || exponent == 0xFF)) {
        CrashScreen_Printf(x, y, "F%02d:---------", static_cast<int>(regNum));
        return;
    }
    f32 f = 0;
    std::memcpy(&f, &bits, sizeof f);
    CrashScreen_Printf(x, y, "F%02d:%+.3e", static_cast<int>(regNum), static_cast<double>(f));
}

// Only the first cause bit found is named, even if several are set.
void CrashScreen_PrintFpcsr(u32 fpcsr) {
    CrashScreen_Printf(30, 155, "FPCSR:%08XH", fpcsr);
    for (s32 i = 0; i < 6; i++) {
        if ((fpcsr & kFpcsrCauseBits[i]) != 0) {
            const char* cause = gFPCSRFaultCauses[i];
            CrashScreen_Printf(132, 155, "(%s)", cause != nullptr ? cause : "");
            return;
        }
    }
}

void CrashScreen_Sleep(s32 ms) {
    // Sets the system clock back to zero as a side effect. The start time must be read after this,
    // or the difference would be wrong.
    osSetTime(0);
    const OSTime start = port_osGetTime();
    while (port_osGetTime() - start < static_cast<OSTime>(ms) * kTicksPerMs) {
        Port_SpinWait();
    }
}

// Takes the 5-bit exception code from the cause register and moves the outlying codes 23 and 31 to
// 16 and 17, at the end of the 18-entry table: 0x5C holds code 23 and gives 16.
s32 CrashScreen_CauseIndex(u32 cause) {
    const s32 code = static_cast<s32>((cause >> 2) & 0x1F);
    return code == 23 ? 16 : code == 31 ? 17 : code;
}

void CrashScreen_Draw(OSThread* thread) {
    const __OSThreadContext& c = thread->context;
    osWritebackDCacheAll();
    CrashScreen_DrawRect(25, 20, 270, 25);
    const s32 causeIndex = CrashScreen_CauseIndex(c.cause);
    // Codes beyond the table and entries without a text show an empty cause.
    const char* cause = causeIndex < 18 && gFaultCauses[causeIndex] != nullptr ? gFaultCauses[causeIndex] : "";
    CrashScreen_Printf(30, 25, "THREAD:%d  (%s)", static_cast<int>(thread->id), cause);
    CrashScreen_Printf(30, 35, "PC:%08XH   SR:%08XH   VA:%08XH", c.pc, c.sr, c.badvaddr);
    CrashScreen_Sleep(2000);
    port_osViBlack(0);
    osViRepeatLine(0);
    port_osViSwapBuffer(gCrashScreen.frameBuffer);
    // Starts where the first panel ends (20 + 25 = 45), so no row is darkened twice.
    CrashScreen_DrawRect(25, 45, 270, 185);
    const u32 r[] = {static_cast<u32>(c.at), static_cast<u32>(c.v0), static_cast<u32>(c.v1), static_cast<u32>(c.a0),
                     static_cast<u32>(c.a1), static_cast<u32>(c.a2), static_cast<u32>(c.a3), static_cast<u32>(c.t0),
                     static_cast<u32>(c.t1), static_cast<u32>(c.t2), static_cast<u32>(c.t3), static_cast<u32>(c.t4),
                     static_cast<u32>(c.t5), static_cast<u32>(c.t6), static_cast<u32>(c.t7), static_cast<u32>(c.s0),
                     static_cast<u32>(c.s1), static_cast<u32>(c.s2), static_cast<u32>(c.s3), static_cast<u32>(c.s4),
                     static_cast<u32>(c.s5), static_cast<u32>(c.s6), static_cast<u32>(c.s7), static_cast<u32>(c.t8),
                     static_cast<u32>(c.t9), static_cast<u32>(c.gp), static_cast<u32>(c.sp), static_cast<u32>(c.s8),
                     static_cast<u32>(c.ra)};
    static const char* const kLines[] = {
        "AT:%08XH   V0:%08XH   V1:%08XH", "A0:%08XH   A1:%08XH   A2:%08XH", "A3:%08XH   T0:%08XH   T1:%08XH",
        "T2:%08XH   T3:%08XH   T4:%08XH", "T5:%08XH   T6:%08XH   T7:%08XH", "S0:%08XH   S1:%08XH   S2:%08XH",
        "S3:%08XH   S4:%08XH   S5:%08XH", "S6:%08XH   S7:%08XH   T8:%08XH", "T9:%08XH   GP:%08XH   SP:%08XH"};
    for (s32 line = 0; line < 9; line++) {
        CrashScreen_Printf(30, 50 + 10 * line, kLines[line], r[3 * line], r[3 * line + 1], r[3 * line + 2]);
    }
    CrashScreen_Printf(30, 140, "S8:%08XH   RA:%08XH", r[27], r[28]);
    CrashScreen_PrintFpcsr(c.fpcsr);
    const __OSfp* fp[] = {&c.fp0,  &c.fp2,  &c.fp4,  &c.fp6,  &c.fp8,  &c.fp10, &c.fp12, &c.fp14,
                          &c.fp16, &c.fp18, &c.fp20, &c.fp22, &c.fp24, &c.fp26, &c.fp28, &c.fp30};
    for (s32 i = 0; i < 16; i++) {
        f32 value = fp[i]->f.f_even;
        // Three columns, with even register numbers only: i = 4 is F08 at x = 120, y = 180. The
        // last, F30, stands alone at y = 220, which leaves the two columns beside it for F-PC and
        // F-RA.
        CrashScreen_PrintFpr(30 + 90 * (i % 3), 170 + 10 * (i / 3), 2 * i, &value);
    }
    const u32 pc = Memmap_GetLoadedFragmentVaddr(c.pc);
    // Zero means that the address has no fragment counterpart, and the line is left out.
    if (pc != 0) {
        CrashScreen_Printf(120, 220, "F-PC:%08XH", pc - 32);
    }
    const u32 ra = Memmap_GetLoadedFragmentVaddr(static_cast<u32>(c.ra));
    if (ra != 0) {
        CrashScreen_Printf(210, 220, "F-RA:%08XH", ra - 32);
    }
}

} // extern "C"

namespace CrashScreenState {

// Covers gCrashScreen only; the font, glyph and cause tables are not part of the record.
void Reset() {
    Lumo::StateRecords::Reset(gCrashScreen);
}

} // namespace CrashScreenState
