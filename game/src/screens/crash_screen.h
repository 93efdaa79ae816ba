#ifndef GAME_CRASH_SCREEN_H
#define GAME_CRASH_SCREEN_H

/* The crash screen: a thread that waits for a processor fault or break of a game thread, stops that thread and,
 * after the unlock sequence on the controller, draws its registers over the last shown picture. This system never
 * posts the fault and break events, so the thread idles; the drawing helpers work on any picture. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CRASH_SCREEN_THREAD_ID 2
#define CRASH_SCREEN_THREAD_PRI 128
#define CRASH_SCREEN_TEXT_MAX 256

typedef struct CrashScreen {
    OSThread thread;
    u8 stack[2048];
    OSMesgQueue queue;
    OSMesg mesg;
    u16* frameBuffer;
    u16 width; /* 320 or 640 */
    u16 height;
#ifdef __cplusplus
    bool operator==(const CrashScreen&) const = default;
#endif
} CrashScreen;

/* The module's state, reset whole with the rest of the game's. */
extern CrashScreen gCrashScreen;
/* The game's data: the 6 x 7 glyphs (five to a group of seven words), the glyph of each 7-bit character (255 none),
 * the texts of the processor and floating-point exception causes. Data, not state: the reset leaves them. */
extern u32 gCrashScreenFont[64];
extern u8 gCrashScreenCharToGlyph[128];
extern const char* gFaultCauses[18];
extern const char* gFPCSRFaultCauses[6];

void CrashScreen_Init(void);
void* CrashScreen_ThreadEntry(void* arg);
/* The picture to draw on; the display worker gives it at every swap. */
void CrashScreen_SetDrawInfo(u16* frameBuffer, u16 width, u16 height);
OSThread* CrashScreen_GetFaultedThread(void);
void CrashScreen_Draw(OSThread* thread);
void CrashScreen_Printf(s32 x, s32 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void CrashScreen_PrintfWithBg(s16 x, s16 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void CrashScreen_DrawRect(s32 x, s32 y, s32 width, s32 height);
void CrashScreen_DrawGlyph(s32 x, s32 y, s32 glyph);
void CrashScreen_PrintFpr(s32 x, s32 y, s32 regNum, void* value);
void CrashScreen_PrintFpcsr(u32 fpcsr);
void CrashScreen_Sleep(s32 ms);
/* The cause text index of a cause register value. */
s32 CrashScreen_CauseIndex(u32 cause);

#ifdef __cplusplus
}

namespace CrashScreenState {
// No picture, no thread record, as at program start.
void Reset();
} // namespace CrashScreenState
#endif

#endif
