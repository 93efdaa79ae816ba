#ifndef LIBDURM_DURM_INTERNAL_H
#define LIBDURM_DURM_INTERNAL_H

/* The library's working parts below the command interface: the manager's state and queues, the drive
 * controller's registers and commands, status analysis, LBA and zone geometry, block transfer, C2 error
 * correction and the clock. None of it runs on this host (no drive, the manager is never started). */

#include "game/runtime/disk/libdurm/durm.h"
#include "liblumo/libhexos/os_pi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Controller registers (drive bus addresses) ---- */
#define DURM_ASIC_C2_BUFF 0x05000000u     /* C2 syndromes, 4 bytes for every byte column */
#define DURM_ASIC_SECTOR_BUFF 0x05000400u /* one sector at a time */
#define DURM_ASIC_DATA 0x05000500u
#define DURM_ASIC_MISC_REG 0x05000504u
#define DURM_ASIC_CMD 0x05000508u    /* written: the command */
#define DURM_ASIC_STATUS 0x05000508u /* read: the status */
#define DURM_ASIC_BM_CTL 0x05000510u
#define DURM_ASIC_ERR_SECTOR 0x05000514u
#define DURM_ASIC_SEQ_CTL 0x05000518u
#define DURM_ASIC_HARD_RESET 0x05000520u
#define DURM_ASIC_HOST_SECBYTE 0x05000528u
#define DURM_ASIC_SEC_BYTE 0x05000530u
#define DURM_ASIC_MSEQ_RAM 0x05000580u

#define DURM_ASIC_RESET_CODE 0xAAAA0000u
/* The drive ROM's region word (four bytes). */
#define DURM_DRIVE_ROM_REGION 0x0009FF00u
/* The bus status register and its DMA-busy bit. */
#define DURM_PI_STATUS_REG 0x04600010ul
#define DURM_PI_STATUS_DMA_BUSY 0x01u

/* ---- Controller commands: command in bits 16-23, bit 0 = moves the head ---- */
#define DURM_ASIC_SEEK_READ 0x10001u
#define DURM_ASIC_SEEK_WRITE 0x20001u
#define DURM_ASIC_RECAL 0x30001u
#define DURM_ASIC_SLEEP 0x40000u
#define DURM_ASIC_START 0x50001u
#define DURM_ASIC_SET_STBY 0x60000u
#define DURM_ASIC_SET_SLEEP 0x70000u
#define DURM_ASIC_CLR_CHGFLG 0x80000u
#define DURM_ASIC_CLR_RSTFLG 0x90000u
#define DURM_ASIC_SET_DTYPE 0xB0001u
#define DURM_ASIC_REQ_STATUS 0xC0000u
#define DURM_ASIC_STANDBY 0xD0000u
#define DURM_ASIC_INDEX_LOCK 0xE0001u
#define DURM_ASIC_SET_RTC_YM 0xF0000u
#define DURM_ASIC_SET_RTC_DH 0x100000u
#define DURM_ASIC_SET_RTC_MS 0x110000u
#define DURM_ASIC_GET_RTC_YM 0x120000u
#define DURM_ASIC_GET_RTC_DH 0x130000u
#define DURM_ASIC_GET_RTC_MS 0x140000u
#define DURM_ASIC_SET_MODE 0x150000u
#define DURM_ASIC_READ_VERSION 0x1B0000u

/* ---- Status register bits ---- */
#define DURM_STAT_ERROR_BITS 0x0000FFFFu
#define DURM_STAT_DISK_CHANGE 0x00010000u /* bit 16 */
#define DURM_STAT_MECHA_ERROR 0x00020000u /* bit 17 */
#define DURM_STAT_MODE_BITS_SHIFT 18      /* bits 18-20: spindle, head and sleep state */
#define DURM_STAT_RESET 0x00400000u       /* bit 22 */
#define DURM_STAT_BUSY 0x00800000u        /* bit 23 */
#define DURM_STAT_READY 0x01000000u       /* bit 24 */

/* ---- Messages on the manager's queues ---- */
#define DURM_MSG_INTERRUPT 0x30000u /* event queue: a drive interrupt (event 2) */
#define DURM_MSG_RESET 0xA0000u     /* event queue: a reset request */
#define DURM_MSG_C2_NEEDED 0x80000u /* control queue: a read block needs C2 correction */
#define DURM_MSG_DONE 0x90000u      /* control queue: the transfer finished */

/* ---- Read/write flags (the rwFlags field) ---- */
#define DURM_RW_WRITE 0x8000u
#define DURM_RW_C2_PENDING 0x4000u
#define DURM_RW_SYSTEM_READ 0x2000u
#define DURM_RW_NO_RETRY 0x1000u
#define DURM_RW_SEQ_ADJUST 0x0800u

/* ---- Unit attentions (the unitAtten field) ---- */
#define DURM_ATTEN_MEDIUM 0x01
#define DURM_ATTEN_RESET 0x02

/* ---- Retry counts ---- */
#define DURM_SEEK_TRIES 20
#define DURM_RECAL_TRIES 8
#define DURM_MOTOR_TRIES 8
#define DURM_RW_TRIES 65
#define DURM_SYSTEM_READ_TRIES 64

/* ---- System area ---- */
#define DURM_SYSTEM_BLOCK_BYTES 240
#define DURM_ZONES 16
#define DURM_DEFECT_BYTES 216

/* The system block: the disk type and the defective cylinders of each zone. */
typedef struct DURMSystemBlock_s {
    u8 region[4];
    u8 diskType; /* 0x10-0x1F: low nibble = type */
    u8 reserved[3];
    u8 defectEnd[DURM_ZONES];      /* index one past each zone's last entry in defects */
    u8 defects[DURM_DEFECT_BYTES]; /* cylinder offsets from the zone's start */
#ifdef __cplusplus
    bool operator==(const DURMSystemBlock_s&) const = default;
#endif
} DURMSystemBlock;

/* Where the current LBA lies on the disk. */
typedef struct DURMTgtParam_s {
    u32 lba;
    u16 cylinder;
    u8 head;
    u8 zone;
    u16 sec_bytes;
    u16 blk_bytes;
    u8 rdwr_blocks; /* blocks in this track step (1 or 2) */
    u8 start_block; /* which half of the track */
#ifdef __cplusplus
    bool operator==(const DURMTgtParam_s&) const = default;
#endif
} DURMTgtParam;

/* ---- Geometry, clock and code tables (filled from the game's lifted data) ---- */
extern u16 DURMVZONE_TBL[DURM_DISK_TYPES][DURM_ZONES];
extern u8 DURMVZONE_PZONEHD_TBL[DURM_DISK_TYPES][DURM_ZONES];
extern u8 DURMBYTE_TBL1[DURM_ZONES / 2 + 1];
extern u16 DURMBYTE_TBL2[DURM_ZONES / 2 + 1];
extern u16 DURMZONE_SCYL_TBL[DURM_ZONES];
extern u16 DURMZONE_OUTERCYL_TBL[DURM_ZONES / 2];
extern u16 DURMRAM_START_LBA[DURM_DISK_TYPES];
extern u32 DURMRAM_BYTE[DURM_DISK_TYPES];
extern u8 ymdupper[6 + 12];  /* upper bounds of year, month, day, hour, minute, second; then days per month */
extern u8 ganlog[512 + 256]; /* antilog table (512 entries), then the log table glog */
extern u8* const glog;
extern u32 rd_mseq_code[16];
extern u32 wt_mseq_code[16];

/* ---- Command queue (durm_command.cpp) ---- */
void durmCommand(void* cmdBlock);
void durmClrQueue(void);

/* ---- Manager (durm_manager.cpp) ---- */
void* durmmain(void* arg);
OSPiHandle* osDurmDiskInit(void);
typedef u8 (*DURMHandler)(void);
extern DURMHandler DURMcommand_tbl[16];

/* ---- Controller and status analysis (durm_asic.cpp) ---- */
u32 durmReadReg(u32 address);
void durmWriteReg(u32 address, u32 value);
void durmResetDrive(void);
u8 durmSendAsicCmd(u32 command, u32 data);
u8 durmChk_asic_ready(u32 command);
u8 durmChk_done_status(u32 command);
u8 durmAnalize_asic_status(void);
/* Applies the retry policy to a sense code: 1 when another attempt may follow. */
s32 durmRetryAllowed(u8 sense);
u8 durmRecalibrate(void);
u8 durmSeek(u32 command);
u8 durmReadSystemArea(void);

/* ---- Command handlers ---- */
u8 durmInquiryHandler(void);
u8 durmTestUnitReadyHandler(void);
u8 durmRezeroHandler(void);
u8 durmReadHandler(void);
u8 durmWriteHandler(void);
u8 durmSeekHandler(void);
u8 durmStartStopHandler(void);
u8 durmReadCapacityHandler(void);
u8 durmTranslateHandler(void);
u8 durmModeSelectHandler(void);
u8 durmReadDiskIdHandler(void);
u8 durmReadTimerHandler(void);
u8 durmSetTimerHandler(void);
u8 durmClearResetHandler(void);

/* ---- LBA and zones (durm_lba.cpp) ---- */
u16 durmVZoneOf(u32 absoluteLba);
/* Fills the tgtParam field for an absolute LBA; 0 or a sense code. */
u8 durmLbaToPhys(u32 absoluteLba);
/* Byte size of the block at an absolute LBA. */
u32 durmBlockBytes(u32 absoluteLba);
u8 durmLbaToByteCount(u32 startLba, u32 nlbas, u32* bytes);
u8 durmByteToLbaCount(u32 startLba, u32 nbytes, u32* nlbas);

/* ---- Block transfer (durm_rw.cpp) ---- */
void* durminterrupt(void* arg);
/* Runs one transfer of count blocks from an absolute LBA with its retries; 0 or a sense code. */
u8 durmTransferBlocks(u32 absoluteLba, u32 count, u8* buffer, s32 write);
/* A single-sector system-area read of the first bytes of an absolute LBA. */
u8 durmReadSystemSector(u32 absoluteLba, u8* buffer, u32 bytes);

/* ---- C2 correction (durm_c2.cpp) ---- */
u8 durmAlpha_mult(u8 a, u8 b);
u8 durmAlpha_div(u8 a, u8 b);
/* Corrects one block's byte columns from its 4 syndromes per column; erasures are the bad sectors. */
u32 durmC2_Correction(u8* blockData, u32 sectorBytes, const u8* syndromes, const u32* badSectors, u32 erasures,
                      u8* scratch);

/* ---- Clock (durm_rtc.cpp) ---- */
u8 durmReadTimer(DURMDiskTime* time);
u8 durmSetTimer(const DURMDiskTime* time);
/* 1 when the byte is two decimal BCD digits. */
s32 durmIsBcd(u8 value);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"

// The step the manager hands to the interrupt thread; the two are console threads and never run at once.
struct DurmStep {
    u8* buffer = nullptr;
    u32 blocks = 0;
    u32 secBytes = 0;
    u32 blkBytes = 0;
    bool write = false;
    bool system = false;
    u32 c2Block = 0; // the block waiting for its C2 correction
    bool operator==(const DurmStep&) const = default;
};

// The library's state (manager thread unless noted), reset whole with the rest of the game's. The geometry, clock
// and code tables stay outside: they hold the game's lifted data, filled once. So do the transfer scratch buffers
// and the internal command blocks, written in full before every use.
struct DurmLibraryState {
    // Requests pass only while this is not 0; nothing sets it on this host.
    s32 durmActive = 0;
    u8 diskType = 0;
    u8 unitAtten = DURM_ATTEN_MEDIUM;
    u8 diskReady = 0;
    u8 clrQueFlag = 0;
    u32 region = 0;
    DURMCmd* curCommand = nullptr;
    u16 rwFlags = 0;
    DURMTgtParam tgtParam = {};
    u32 asicBmCtlShadow = 0;
    u32 asicSeqCtlShadow = 0;
    DURMSystemBlock systemBlock = {};
    OSPiHandle* handle = nullptr;

    OSMesgQueue* commandQue = nullptr;
    OSMesgQueue controlQue = {};
    OSMesgQueue eventQue = {};
    OSMesgQueue dmaQue = {};
    OSMesgQueue accessQue = {};
    OSMesgQueue postQue = {};
    OSMesgQueue c2ctlQue = {};
    OSThread mainThread = {};
    OSThread interruptThread = {};

    // The manager's own queues' storage and the disk's bus handle (durm_manager.cpp).
    OSMesgQueue commandQueue = {};
    OSMesg controlBuf[1] = {};
    OSMesg eventBuf[1] = {};
    OSMesg dmaBuf[2] = {};
    OSMesg accessBuf[1] = {};
    OSMesg postBuf[1] = {};
    OSMesg c2ctlBuf[1] = {};
    OSPiHandle diskHandle = {};
    bool diskHandleLinked = false;

    // The read and write steps' hand-over record and their bus request (durm_rw.cpp).
    DurmStep step = {};
    OSIoMesg dmaMsg = {};

    bool operator==(const DurmLibraryState&) const = default;
};
extern DurmLibraryState gDurmLibrary;

namespace DurmLibrary {

// A binary-coded decimal byte's value.
inline u8 FromBcd(u8 value) {
    return static_cast<u8>((value >> 4) * 10 + (value & 0x0F));
}

} // namespace DurmLibrary
#endif

#endif
