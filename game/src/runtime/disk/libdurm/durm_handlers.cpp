/*
 * Carries out the command in curCommand, one handler for each command code. A handler takes its
 * parameters from the block, checks their range, runs the controller commands or the transfer,
 * writes results back into the same block and returns 0 or a sense code. Blocks hold user LBAs,
 * while the geometry and transfer functions expect absolute ones, so DURM_SYSTEM_LBAS (24) is
 * added on the way in and subtracted from the RAM start on the way out.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include <cstring>

namespace {

// The disk identifier lies in the system area.
constexpr u32 kDiskIdLba = 14;

DURMCmd& Current() {
    // curCommand must point to the running command before any handler is called.
    return *gDurmLibrary.curCommand;
}

u8 WithTries(int tries, u32 command, u32 data) {
    u8 sense = 0;
    for (int attempt = 0; attempt < tries; attempt++) {
        sense = durmSendAsicCmd(command, data);
        if (sense == 0 || !durmRetryAllowed(sense)) {
            break;
        }
    }
    return sense;
}

} // namespace

extern "C" u8 durmInquiryHandler(void) {
    // The block was submitted as a DURMCmdInquiry; it shares only the leading header with DURMCmd,
    // so its own fields need this cast.
    auto& inquiry = reinterpret_cast<DURMCmdInquiry&>(Current());
    const u8 sense = durmSendAsicCmd(DURM_ASIC_READ_VERSION, 0);
    if (sense != 0) {
        return sense;
    }
    // The answer is left in the data register, with the version in the top byte and the BIOS
    // version below it: 0x12340000 gives 0x12 and 0x34.
    const u32 version = durmReadReg(DURM_ASIC_DATA);
    inquiry.dev_type = 0;
    inquiry.version = static_cast<u8>(version >> 24);
    inquiry.dev_num = 1;
    inquiry.durm_bios_ver = static_cast<u8>(version >> 16);
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmTestUnitReadyHandler(void) {
    // The manager has already stored the mode bits and checked the controller.
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmRezeroHandler(void) {
    return durmRecalibrate();
}

extern "C" u8 durmReadHandler(void) {
    auto& rw = Current().data.readwrite;
    // The first two limits keep the sum from wrapping. LBA 4291 with one block gives 4291 + 24 + 1
    // = 4316 and passes; two blocks fail.
    if (rw.lba > 0xFFFF || rw.xfer_blks > 0xFFFF || rw.lba + DURM_SYSTEM_LBAS + rw.xfer_blks > DURM_LBA_COUNT) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    if (rw.xfer_blks == 0) {
        return DURM_SENSE_NO_ERROR;
    }
    return durmTransferBlocks(rw.lba + DURM_SYSTEM_LBAS, rw.xfer_blks, static_cast<u8*>(rw.buff_ptr), 0);
}

extern "C" u8 durmWriteHandler(void) {
    auto& rw = Current().data.readwrite;
    if (rw.lba > DURM_LAST_USER_LBA || rw.xfer_blks > DURM_LBA_COUNT ||
        rw.lba + rw.xfer_blks + DURM_SYSTEM_LBAS > DURM_LBA_COUNT) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    // The table holds the absolute LBA where the writable area begins. The modulo keeps the index
    // inside the table even for the unknown type 0xFF (255 % 7 = 3).
    if (rw.lba + DURM_SYSTEM_LBAS < DURMRAM_START_LBA[gDurmLibrary.diskType % DURM_DISK_TYPES]) {
        return DURM_SENSE_WRITE_PROTECT_ERROR;
    }
    if (rw.xfer_blks == 0) {
        return DURM_SENSE_NO_ERROR;
    }
    return durmTransferBlocks(rw.lba + DURM_SYSTEM_LBAS, rw.xfer_blks, static_cast<u8*>(rw.buff_ptr), 1);
}

extern "C" u8 durmSeekHandler(void) {
    const u32 lba = Current().data.seek.lba;
    if (lba > DURM_LAST_USER_LBA) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    // Fills tgtParam, from which durmSeek takes head and cylinder, so it has to come first.
    const u8 sense = durmLbaToPhys(lba + DURM_SYSTEM_LBAS);
    return sense != 0 ? sense : durmSeek(DURM_ASIC_SEEK_READ);
}

extern "C" u8 durmStartStopHandler(void) {
    const u8 control = Current().header.control;
    // Bit 0 wins over bit 1, and with neither set the motor goes to sleep. The post bit plays no
    // part.
    if ((control & 0x01) != 0) {
        return WithTries(DURM_MOTOR_TRIES, DURM_ASIC_START, 0);
    }
    if ((control & 0x02) != 0) {
        return WithTries(DURM_MOTOR_TRIES, DURM_ASIC_STANDBY, 0);
    }
    return WithTries(DURM_MOTOR_TRIES, DURM_ASIC_SLEEP, (control & 0x04) != 0 ? 0x10000u : 0);
}

extern "C" u8 durmReadCapacityHandler(void) {
    // reserve1 selects the whole disk (0) or its writable area; the answer goes to the read/write fields.
    auto& rw = Current().data.readwrite;
    const u8 type = gDurmLibrary.diskType % DURM_DISK_TYPES;
    if (Current().header.reserve1 == 0) {
        rw.lba = 0;
        // This is the last user LBA, not a number of blocks, and it is the same for both areas.
        rw.xfer_blks = DURM_LAST_USER_LBA;
        rw.rw_bytes = DURM_DISK_BYTES;
    } else {
        rw.lba = DURMRAM_START_LBA[type] - DURM_SYSTEM_LBAS;
        rw.xfer_blks = DURM_LAST_USER_LBA;
        rw.rw_bytes = DURMRAM_BYTE[type];
    }
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmTranslateHandler(void) {
    // reserve1 selects blocks to bytes (0) or bytes to blocks; in: lba and xfer_blks, out: rw_bytes.
    auto& rw = Current().data.readwrite;
    if (rw.lba > DURM_LAST_USER_LBA) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    u32 result = 0;
    // For bytes to blocks, xfer_blks holds the byte count and rw_bytes receives the number of
    // blocks. On an error rw_bytes is not changed.
    const u8 sense = Current().header.reserve1 == 0
                         ? durmLbaToByteCount(rw.lba + DURM_SYSTEM_LBAS, rw.xfer_blks, &result)
                         : durmByteToLbaCount(rw.lba + DURM_SYSTEM_LBAS, rw.xfer_blks, &result);
    if (sense == 0) {
        rw.rw_bytes = result;
    }
    return sense;
}

extern "C" u8 durmModeSelectHandler(void) {
    const auto& mode = Current().data.modeselect;
    // The times go in the top byte, so 2 becomes 0x02000000. The first failure ends the sequence,
    // and settings already sent stay in force.
    u8 sense = durmSendAsicCmd(DURM_ASIC_SET_STBY, static_cast<u32>(mode.standby_time) << 24);
    if (sense == 0) {
        sense = durmSendAsicCmd(DURM_ASIC_SET_SLEEP, static_cast<u32>(mode.sleep_time) << 24);
    }
    if (sense == 0) {
        sense = durmSendAsicCmd(DURM_ASIC_SET_MODE, mode.reserve3);
    }
    return sense;
}

extern "C" u8 durmReadDiskIdHandler(void) {
    // Read into a local copy first, so a failed read leaves the caller's buffer as it was.
    u8 id[sizeof(DURMDiskID)];
    const u8 sense = durmReadSystemSector(kDiskIdLba, id, sizeof id);
    if (sense != 0) {
        return sense;
    }
    std::memcpy(Current().data.readdiskid.buffer_pointer, id, sizeof id);
    // Reading the identifier settles the disk-change attention, which is also set at program
    // start.
    gDurmLibrary.unitAtten &= static_cast<u8>(~DURM_ATTEN_MEDIUM);
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmReadTimerHandler(void) {
    return durmReadTimer(&Current().data.time);
}

extern "C" u8 durmSetTimerHandler(void) {
    return durmSetTimer(&Current().data.time);
}

extern "C" u8 durmClearResetHandler(void) {
    const u8 sense = durmAnalize_asic_status();
    if (sense == 0) {
        // Cleared after the analysis, because that sets the bit again while the status still shows
        // a reset.
        gDurmLibrary.unitAtten &= static_cast<u8>(~DURM_ATTEN_RESET);
    }
    return sense;
}
