#ifndef LIBHEXOS_OS_TYPES_H
#define LIBHEXOS_OS_TYPES_H

/* The console OS records as the console SDK lays them out: threads, messages and queues, events, timers,
 * signal-processor tasks and controller records. Game code and the OS emulation share this one header. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef s32 OSPri; /* larger runs first; 0 is the idle priority */
typedef s32 OSId;
typedef u64 OSTime; /* count ticks, 46,875,000 a second */
typedef u32 OSEvent;
typedef u32 OSIntMask;

#define OS_PRIORITY_IDLE 0
#define OS_PRIORITY_APPMAX 127

#define OS_MESG_NOBLOCK 0
#define OS_MESG_BLOCK 1

#define OS_CPU_COUNTER 46875000ULL
#define OS_USEC_TO_CYCLES(n) (((u64)(n) * (OS_CPU_COUNTER / 15625ULL)) / (1000000ULL / 15625ULL))
#define OS_CYCLES_TO_USEC(c) (((u64)(c) * (1000000ULL / 15625ULL)) / (OS_CPU_COUNTER / 15625ULL))

/* Event numbers of the event table (15 entries). */
#define OS_EVENT_SW1 0
#define OS_EVENT_SW2 1
#define OS_EVENT_CART 2
#define OS_EVENT_COUNTER 3
#define OS_EVENT_SP 4
#define OS_EVENT_SI 5
#define OS_EVENT_AI 6
#define OS_EVENT_VI 7
#define OS_EVENT_PI 8
#define OS_EVENT_DP 9
#define OS_EVENT_CPU_BREAK 10
#define OS_EVENT_SP_BREAK 11
#define OS_EVENT_FAULT 12
#define OS_EVENT_THREADSTATUS 13
#define OS_EVENT_PRENMI 14
#define OS_NUM_EVENTS 15

/* ---- Threads ---- */

typedef union {
    struct {
        f32 f_odd;
        f32 f_even;
    } f;
} __OSfp;

typedef struct {
    u64 at, v0, v1, a0, a1, a2, a3;
    u64 t0, t1, t2, t3, t4, t5, t6, t7;
    u64 s0, s1, s2, s3, s4, s5, s6, s7;
    u64 t8, t9, gp, sp, s8, ra;
    u64 lo, hi;
    u32 sr, pc, cause, badvaddr, zcp;
    u32 fpcsr;
    __OSfp fp0, fp2, fp4, fp6, fp8, fp10, fp12, fp14;
    __OSfp fp16, fp18, fp20, fp22, fp24, fp26, fp28, fp30;
} __OSThreadContext;

typedef struct {
    u32 flag;
    u32 count;
    u64 time;
} __OSThreadprofile;

typedef struct OSThread_s {
    struct OSThread_s* next;
    OSPri priority;
    struct OSThread_s** queue;
    struct OSThread_s* tlnext;
    u16 state;
    u16 flags;
    OSId id;
    s32 fp;
    __OSThreadprofile* thprof;
    __OSThreadContext context;
} OSThread;

#define OS_STATE_STOPPED 1
#define OS_STATE_RUNNABLE 2
#define OS_STATE_RUNNING 4
#define OS_STATE_WAITING 8

/* ---- Messages, queues and events ---- */

/* 8 bytes: a pointer or a small integer stored from the first byte. */
typedef union {
    u8 data8;
    u16 data16;
    u32 data32;
    void* ptr;
} OSMesg;

typedef struct OSMesgQueue_s {
    OSThread* mtqueue;
    OSThread* fullqueue;
    s32 validCount;
    s32 first;
    s32 msgCount;
    OSMesg* msg;
} OSMesgQueue;

typedef struct {
    OSMesgQueue* queue;
    OSMesg msg;
} __OSEventState;

/* ---- Timers ---- */

typedef struct OSTimer_s {
    struct OSTimer_s* next;
    struct OSTimer_s* prev;
    OSTime interval;
    OSTime value;
    OSMesgQueue* mq;
    OSMesg msg;
} OSTimer;

/* ---- Signal-processor tasks ---- */

#define M_GFXTASK 1
#define M_AUDTASK 2
#define M_VIDTASK 3
#define M_NJPEGTASK 4

typedef struct {
    u32 type;
    u32 flags;
    u64* ucode_boot;
    u32 ucode_boot_size;
    u64* ucode;
    u32 ucode_size;
    u64* ucode_data;
    u32 ucode_data_size;
    u64* dram_stack;
    u32 dram_stack_size;
    u64* output_buff;
    u64* output_buff_size;
    u64* data_ptr;
    u32 data_size;
    u64* yield_data_ptr;
    u32 yield_data_size;
} OSTask_t;

typedef union {
    OSTask_t t;
    long long int force_structure_alignment;
} OSTask;

/* ---- Controllers ---- */

typedef struct {
    u16 type;
    u8 status;
    u8 err_no;
} OSContStatus;

/* One controller as the game reads it; the port adds gyro and a second stick after the SDK's fields. */
typedef struct {
    u16 button;
    s8 stick_x;
    s8 stick_y;
    u8 err_no;
    f32 gyro_x;
    f32 gyro_y;
    s8 right_stick_x;
    s8 right_stick_y;
} OSContPad;

#define MAXCONTROLLERS 4

/* Controller accessory record; the emulation reads only channel. */
typedef struct {
    s32 status;
    OSMesgQueue* queue;
    s32 channel;
    u8 id[32];
    u8 label[32];
    s32 version;
    s32 dir_size;
    s32 inode_table;
    s32 minode_table;
    s32 dir_table;
    s32 inode_start_page;
    u8 banks;
    u8 activebank;
} OSPfs;

/* A Tobik cartridge's identity as the Dovel accessory reads it: the cartridge header from 0x100 to 0x14F, in this
 * order, the 16-bit fields holding their two bytes as stored. */
typedef struct {
    u16 fixed1;
    u16 start_address;
    u8 logo[48];
    u8 game_title[16];
    u16 company_code;
    u8 body_code;
    u8 cart_type;
    u8 rom_size;
    u8 ram_size;
    u8 country_code;
    u8 fixed2;
    u8 version;
    u8 isum;
    u16 sum;
} OSDovelId;

#ifdef __cplusplus
}
#endif

#endif
