/*
 * Moves blocks between memory and the drive, with retries and error correction. The manager splits
 * a request into steps of one or two blocks, seeks, loads the sequencer and hands each step to the
 * interrupt thread through gDurmLibrary.step. That thread moves one sector per drive interrupt and
 * reports on controlQue, while c2ctlQue carries the start and correction-done messages the other
 * way. The two threads take turns, so the step, the DMA message and the static buffers need no
 * lock.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kMaxSectorBytes = 256;
constexpr u32 kMseqBytes = 64;
// Both values travel on c2ctlQue, but the interrupt thread does not inspect them: the place where
// it waits tells a start from a finished correction.
constexpr u32 kStartMessage = 1;
constexpr u32 kC2DoneMessage = 2;
// Error register bits seen by the interrupt thread.
constexpr u32 kErrSequence = 1u << 28;
constexpr u32 kErrC1Sector = 1u << 26;
constexpr u32 kErrTransfer = (1u << 25) | (1u << 30);

// One set per block of a step, at most two. The C2 buffer has room for four sectors of syndromes
// at the largest sector size.
u8 sC2Syndromes[2][4 * kMaxSectorBytes];
u8 sParity[2][DURM_PARITY_SECTORS * kMaxSectorBytes];
u8 sSystemSector[kMaxSectorBytes];

// Returns only once the transfer has finished, so the single shared dmaMsg can be reused and the
// data is in place for the caller.
void Dma(s32 direction, u32 devAddr, void* dram, size_t size) {
    gDurmLibrary.dmaMsg.hdr.pri = OS_MESG_PRI_NORMAL;
    gDurmLibrary.dmaMsg.hdr.retQueue = &gDurmLibrary.dmaQue;
    gDurmLibrary.dmaMsg.dramAddr = dram;
    gDurmLibrary.dmaMsg.devAddr = devAddr;
    gDurmLibrary.dmaMsg.size = size;
    gDurmLibrary.dmaMsg.piHandle = gDurmLibrary.handle;
    port_osEPiStartDma(gDurmLibrary.handle, &gDurmLibrary.dmaMsg, direction);
    OSMesg done{};
    port_osRecvMesg(&gDurmLibrary.dmaQue, &done, OS_MESG_BLOCK);
}

// Reads tgtParam, so durmLbaToPhys must have run for this step. Sizes are written as the last byte
// index: 192 bytes become 191, or 0x00BF0000 once shifted.
u8 SetupSequencer(bool write) {
    Dma(OS_WRITE, DURM_ASIC_MSEQ_RAM, write ? wt_mseq_code : rd_mseq_code, kMseqBytes);
    const u32 secBytes = gDurmLibrary.tgtParam.sec_bytes;
    durmWriteReg(DURM_ASIC_HOST_SECBYTE, (secBytes - 1) << 16);
    durmWriteReg(DURM_ASIC_SEC_BYTE, ((DURM_SECTORS_PER_BLOCK - 1u) << 24) | ((secBytes - 1) << 16));
    gDurmLibrary.asicBmCtlShadow = static_cast<u32>(gDurmLibrary.tgtParam.start_block) << 24;
    durmWriteReg(DURM_ASIC_BM_CTL, gDurmLibrary.asicBmCtlShadow);
    return DURM_SENSE_NO_ERROR;
}

bool AllZero(const u8* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](u8 b) { return b == 0; });
}

// Interrupt thread: moves the sectors of one step, one per drive interrupt; 0 or a sense code.
u8 TransferStep() {
    // The cap keeps sectors within the static buffers, which are sized for 256 bytes.
    const u32 secBytes = std::min(gDurmLibrary.step.secBytes, kMaxSectorBytes);
    for (u32 b = 0; b < gDurmLibrary.step.blocks; b++) {
        __OSBlockInfo& info = gDurmLibrary.handle->transferInfo.block[b];
        info.C1ErrNum = 0;
        info.sectorSize = secBytes;
        info.dramAddr = gDurmLibrary.step.buffer + b * gDurmLibrary.step.blkBytes;
        info.C2Addr = sC2Syndromes[b];
        // Reads also fetch the parity sectors that follow the data, as the correction needs them;
        // writes send data sectors only.
        const u32 sectors =
            gDurmLibrary.step.system ? 1 : (gDurmLibrary.step.write ? DURM_DATA_SECTORS : DURM_SECTORS_PER_BLOCK);
        for (u32 s = 0; s < sectors; s++) {
            OSMesg msg{};
            port_osRecvMesg(&gDurmLibrary.eventQue, &msg, OS_MESG_BLOCK);
            // A reset message can arrive in place of an interrupt. It ends the step here, before
            // any register is read.
            if (msg.data32 == DURM_MSG_RESET) {
                durmResetDrive();
                return DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED;
            }
            if ((*static_cast<volatile u32*>(port_hw_reg(DURM_PI_STATUS_REG)) & DURM_PI_STATUS_DMA_BUSY) != 0) {
                return DURM_SENSE_BUS_BUSY;
            }
            const u32 error = durmReadReg(DURM_ASIC_ERR_SECTOR);
            if ((error & kErrSequence) != 0) {
                return DURM_SENSE_COMMAND_PHASE_ERROR;
            }
            if ((error & kErrTransfer) != 0) {
                return gDurmLibrary.step.write ? DURM_SENSE_WRITE_FAULT : DURM_SENSE_UNRECOVERED_READ_ERROR;
            }
            // A bad sector does not stop a read at once. Its index is noted for the C2 correction,
            // which has syndromes for four; a fifth in the same block fails the step.
            if (!gDurmLibrary.step.write && (error & kErrC1Sector) != 0) {
                if (info.C1ErrNum >= 4) {
                    return DURM_SENSE_UNRECOVERED_READ_ERROR;
                }
                info.C1ErrSector[info.C1ErrNum++] = s;
            }
            // Data sectors go straight into the caller's buffer, bad ones included, and are
            // corrected there. Parity goes aside: sector DURM_DATA_SECTORS lands at offset 0 of
            // sParity[b].
            u8* sector = gDurmLibrary.step.system ? sSystemSector
                         : s < DURM_DATA_SECTORS  ? static_cast<u8*>(info.dramAddr) + s * secBytes
                                                  : sParity[b] + (s - DURM_DATA_SECTORS) * secBytes;
            Dma(gDurmLibrary.step.write ? OS_WRITE : OS_READ, DURM_ASIC_SECTOR_BUFF, sector, secBytes);
        }
        if (gDurmLibrary.step.system) {
            // A sector holding only zeros counts as a failed read, so StepWithRetries can try
            // again.
            if (AllZero(sSystemSector, secBytes)) {
                return DURM_SENSE_UNRECOVERED_READ_ERROR;
            }
            continue;
        }
        if (!gDurmLibrary.step.write) {
            // Syndromes are fetched for each block read, but correction is requested only if a
            // sector was noted as bad.
            Dma(OS_READ, DURM_ASIC_C2_BUFF, sC2Syndromes[b], 4 * secBytes);
            if (info.C1ErrNum > 0) {
                // The manager corrects the block before the next one is read.
                gDurmLibrary.step.c2Block = b;
                port_osSendMesg(&gDurmLibrary.controlQue, Port::WordMesg(DURM_MSG_C2_NEEDED), OS_MESG_BLOCK);
                OSMesg done{};
                port_osRecvMesg(&gDurmLibrary.c2ctlQue, &done, OS_MESG_BLOCK);
            }
        }
    }
    return DURM_SENSE_NO_ERROR;
}

// Manager: starts one step on the interrupt thread and serves its C2 requests until it reports.
u8 RunStep(u8* buffer, u32 blocks, bool write, bool system) {
    // The step must be complete before the start message goes out, since the interrupt thread
    // reads it as soon as it wakes.
    gDurmLibrary.step =
        DurmStep{buffer, blocks, gDurmLibrary.tgtParam.sec_bytes, gDurmLibrary.tgtParam.blk_bytes, write, system, 0};
    port_osSendMesg(&gDurmLibrary.c2ctlQue, Port::WordMesg(kStartMessage), OS_MESG_BLOCK);
    for (;;) {
        OSMesg msg{};
        port_osRecvMesg(&gDurmLibrary.controlQue, &msg, OS_MESG_BLOCK);
        if (msg.data32 == DURM_MSG_DONE) {
            return DURM_SENSE_NO_ERROR;
        }
        // Sense codes share this queue with the two control messages, so no sense code may equal
        // DURM_MSG_DONE or DURM_MSG_C2_NEEDED.
        if (msg.data32 != DURM_MSG_C2_NEEDED) {
            return static_cast<u8>(msg.data32);
        }
        gDurmLibrary.rwFlags |= DURM_RW_C2_PENDING;
        __OSBlockInfo& info = gDurmLibrary.handle->transferInfo.block[gDurmLibrary.step.c2Block];
        // Runs while the interrupt thread is blocked on c2ctlQue, so the block, its parity and its
        // error list hold still until the reply below.
        durmC2_Correction(static_cast<u8*>(info.dramAddr), info.sectorSize, static_cast<const u8*>(info.C2Addr),
                          info.C1ErrSector, info.C1ErrNum, sParity[gDurmLibrary.step.c2Block]);
        gDurmLibrary.rwFlags &= static_cast<u16>(~DURM_RW_C2_PENDING);
        port_osSendMesg(&gDurmLibrary.c2ctlQue, Port::WordMesg(kC2DoneMessage), OS_MESG_BLOCK);
    }
}

// One step with its retries: recalibrate every 8th try, find the index again after a seek miss.
u8 StepWithRetries(u32 absoluteLba, u32 blocksLeft, u8* buffer, bool write, bool system, u32* blocksMoved) {
    u8 sense = DURM_SENSE_NO_ERROR;
    for (int attempt = 0; attempt < DURM_RW_TRIES; attempt++) {
        if (attempt != 0) {
            // Tries 8, 16, 24 and so on recalibrate first. An unrecovered read that gets as far as
            // try 32 has the index located again as well.
            if (attempt % 8 == 0) {
                durmRecalibrate();
            }
            if (sense == DURM_SENSE_NO_SEEK_COMPLETE || (sense == DURM_SENSE_UNRECOVERED_READ_ERROR && attempt == 32)) {
                durmSendAsicCmd(DURM_ASIC_INDEX_LOCK, 0);
            }
        }
        // Worked out afresh on each try, ahead of SetupSequencer and RunStep, which take their
        // sizes from tgtParam. An address off the disk is returned at once, without a retry.
        sense = durmLbaToPhys(absoluteLba);
        if (sense != 0) {
            return sense;
        }
        // With one block left, a two-block step is cut to one, so the transfer does not run past
        // the caller's buffer.
        const u32 blocks = system ? 1 : std::min<u32>(gDurmLibrary.tgtParam.rdwr_blocks, blocksLeft);
        sense = durmSeek(write ? DURM_ASIC_SEEK_WRITE : DURM_ASIC_SEEK_READ);
        if (sense == 0) {
            sense = SetupSequencer(write);
        }
        if (sense == 0) {
            sense = RunStep(buffer, blocks, write, system);
        }
        if (sense == 0) {
            *blocksMoved = blocks;
            return DURM_SENSE_NO_ERROR;
        }
        // A retry repeats the whole step at the same address and buffer position; blocksMoved is
        // set only on success.
        if ((gDurmLibrary.rwFlags & DURM_RW_NO_RETRY) != 0 || !durmRetryAllowed(sense)) {
            return sense;
        }
    }
    return sense;
}

} // namespace

// A count of 0 succeeds without touching the drive. On an error, blocks from earlier steps stay
// transferred.
extern "C" u8 durmTransferBlocks(u32 absoluteLba, u32 count, u8* buffer, s32 write) {
    gDurmLibrary.rwFlags = write != 0 ? DURM_RW_WRITE : 0;
    u32 done = 0;
    while (done < count) {
        u32 moved = 0;
        const u8 sense = StepWithRetries(absoluteLba + done, count - done, buffer, write != 0, false, &moved);
        if (sense != 0) {
            return sense;
        }
        // blk_bytes still belongs to the step just finished; the next durmLbaToPhys call
        // overwrites it.
        const u32 bytes = moved * gDurmLibrary.tgtParam.blk_bytes;
        buffer += bytes;
        done += moved;
        // Credited after each good step, so a command that fails later still shows how many bytes
        // got through.
        if (gDurmLibrary.curCommand != nullptr) {
            gDurmLibrary.curCommand->data.readwrite.rw_bytes += bytes;
        }
    }
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmReadSystemSector(u32 absoluteLba, u8* buffer, u32 bytes) {
    gDurmLibrary.rwFlags = DURM_RW_SYSTEM_READ;
    // Sectors may be shorter than this buffer: with 192-byte sectors, bytes 192 to 255 stay zero
    // rather than keeping old data.
    std::memset(sSystemSector, 0, sizeof sSystemSector);
    u32 moved = 0;
    const u8 sense = StepWithRetries(absoluteLba, 1, sSystemSector, false, true, &moved);
    if (sense == 0) {
        // The caller's buffer is written only on success, with at most 256 bytes.
        std::memcpy(buffer, sSystemSector, std::min<u32>(bytes, sizeof sSystemSector));
    }
    gDurmLibrary.rwFlags = 0;
    return sense;
}

extern "C" void* durminterrupt(void* /*arg*/) {
    for (;;) {
        OSMesg start{};
        port_osRecvMesg(&gDurmLibrary.c2ctlQue, &start, OS_MESG_BLOCK);
        const u8 sense = TransferStep();
        // Each start message gets exactly one final report, which RunStep waits for. Success is
        // sent as DURM_MSG_DONE rather than as sense 0.
        port_osSendMesg(&gDurmLibrary.controlQue, Port::WordMesg(sense == 0 ? DURM_MSG_DONE : sense), OS_MESG_BLOCK);
    }
}
