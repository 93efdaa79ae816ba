#ifndef LIBHEXOS_OS_PI_H
#define LIBHEXOS_OS_PI_H

/* Peripheral-bus (PI) device handles and DMA request records as the console SDK lays them out. The port's
 * bus (port_osCartRomInit, port_osEPiStartDma ...) performs the transfers; the framework versions declared
 * here have no caller and move nothing. */

#include "liblumo/libhexos/os_types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OS_READ 0  /* device to memory */
#define OS_WRITE 1 /* memory to device */

#define DEVICE_TYPE_CART 0
#define DEVICE_TYPE_BULK 1 /* the disk drive's ROM */
#define DEVICE_TYPE_DURM 2 /* the disk drive itself */
#define DEVICE_TYPE_SRAM 3
#define DEVICE_TYPE_FLASH 8

#define OS_MESG_PRI_NORMAL 0
#define OS_MESG_PRI_HIGH 1

/* One block of a disk transfer: the drive's first-level error report and where its sectors go. */
typedef struct {
    u32 errStatus;
    void* dramAddr;
    void* C2Addr;
    u32 sectorSize;
    u32 C1ErrNum;
    u32 C1ErrSector[4];
} __OSBlockInfo;

/* The transfer in progress on a handle (used only by the disk-drive library). */
typedef struct {
    u32 cmdType;
    u16 transferMode;
    u16 blockNum;
    s32 sectorNum;
    u32 devAddr;
    u32 bmCtlShadow;
    u32 seqCtlShadow;
    __OSBlockInfo block[2];
} __OSTranxInfo;

typedef struct OSPiHandle_s {
    struct OSPiHandle_s* next;
    u8 type;
    u8 latency;
    u8 pageSize;
    u8 relDuration;
    u8 pulse;
    u8 domain;
    u32 baseAddress;
    u32 speed;
    __OSTranxInfo transferInfo;
} OSPiHandle;

typedef struct {
    u16 type;
    u8 pri;
    u8 status;
    OSMesgQueue* retQueue;
} OSIoMesgHdr;

/* A DMA request; the record itself is the completion message posted to hdr.retQueue. */
typedef struct {
    OSIoMesgHdr hdr;
    void* dramAddr;
    u32 devAddr;
    size_t size;
    OSPiHandle* piHandle;
} OSIoMesg;

/* Framework versions: no caller; the port's are port_osCartRomInit and port_osEPiStartDma. */
OSPiHandle* osCartRomInit(void);
s32 osEPiStartDma(OSPiHandle* handle, OSIoMesg* mb, s32 direction);

#ifdef __cplusplus
}
#endif

#endif
