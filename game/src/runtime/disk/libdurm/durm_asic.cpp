/*
 * Talks to the drive controller through its registers and turns its status word into sense codes.
 * durmSendAsicCmd is the common path: it writes data and command, blocks on the event queue, then
 * has Analyse judge the status. Retry loops in this code stop on success or when durmRetryAllowed
 * refuses another attempt. Along the way the shared state changes: diskReady drops on serious
 * errors and unitAtten collects resets and disk changes, so a status check is not a pure read.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

namespace {

// The mode bits 18-20 are left out on purpose: a status of 0x01040000 (ready plus bit 18) still
// counts as free of errors.
constexpr u32 kStatusClearBits = 0x0003FFFFu | DURM_STAT_RESET | DURM_STAT_BUSY; // bits 0-17, 22 and 23

OSPiHandle* Handle() {
    if (gDurmLibrary.handle == nullptr) {
        gDurmLibrary.handle = osDurmDiskInit();
    }
    return gDurmLibrary.handle;
}

// Waits for the drive's interrupt; false when a reset request came instead (the drive is then reset).
bool WaitInterrupt() {
    // Blocks until something arrives on eventQue. Any message other than DURM_MSG_RESET counts as
    // the interrupt; the reset message comes from DurmReset, which uses it to break this wait.
    OSMesg msg{};
    port_osRecvMesg(&gDurmLibrary.eventQue, &msg, OS_MESG_BLOCK);
    if (msg.data32 == DURM_MSG_RESET) {
        durmResetDrive();
        return false;
    }
    return true;
}

// After a reset or disk-change report the controller wants its flag acknowledged.
u8 Acknowledge(u32 command, u32 status, u8 sense) {
    // A caller that is itself clearing the reset flag gets 0 here, which also keeps this function
    // from sending the same command again.
    if (command == DURM_ASIC_CLR_RSTFLG) {
        return DURM_SENSE_NO_ERROR;
    }
    // A busy controller is sent nothing; the sense code is still returned.
    if ((status & DURM_STAT_BUSY) == 0) {
        durmWriteReg(DURM_ASIC_DATA, 0);
        durmWriteReg(DURM_ASIC_CMD, DURM_ASIC_CLR_RSTFLG);
        WaitInterrupt();
    }
    return sense;
}

// The status rules shared by the checks before and after a command. detail: query error details for bit 17.
u8 Analyse(u32 command, u32 status, bool detail) {
    if ((status & DURM_STAT_READY) != 0 && (status & kStatusClearBits) == 0) {
        return DURM_SENSE_NO_ERROR;
    }
    // Only a status of exactly the mechanical error bit, with or without ready, leaves diskReady
    // alone. Whatever else gets this far means the system area must be read again.
    if ((status & ~DURM_STAT_READY) != DURM_STAT_MECHA_ERROR) {
        gDurmLibrary.diskReady = 0;
    }
    if ((status & DURM_STAT_ERROR_BITS) != 0) {
        return DURM_SENSE_COMMUNICATION_FAILURE;
    }
    if ((status & DURM_STAT_BUSY) != 0 && (status & DURM_STAT_RESET) == 0) {
        return DURM_SENSE_DIAGNOSTIC_FAILURE;
    }
    if ((status & DURM_STAT_RESET) != 0) {
        gDurmLibrary.unitAtten |= DURM_ATTEN_RESET;
        return Acknowledge(command, status, DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED);
    }
    if ((status & DURM_STAT_READY) == 0) {
        // Bit 0 of the command marks one that moves the head. Without the ready bit such a command
        // fails, while others, such as DURM_ASIC_SLEEP, still pass.
        return (command & 1) != 0 ? DURM_SENSE_EJECTED_ILLEGALLY_RESUME : DURM_SENSE_NO_ERROR;
    }
    if ((status & DURM_STAT_DISK_CHANGE) != 0) {
        if (command == DURM_ASIC_CLR_CHGFLG) {
            return DURM_SENSE_NO_ERROR;
        }
        gDurmLibrary.unitAtten |= DURM_ATTEN_MEDIUM;
        return Acknowledge(command, status, DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED);
    }
    // Asking for details sends the controller another command, so only the check after a command
    // does it, not the one before.
    if ((status & DURM_STAT_MECHA_ERROR) != 0 && detail) {
        durmWriteReg(DURM_ASIC_CMD, DURM_ASIC_REQ_STATUS);
        const u32 error = durmReadReg(DURM_ASIC_DATA);
        if ((error & (1u << 16)) != 0) {
            return DURM_SENSE_DRIVE_NOT_READY;
        }
        if ((error & (1u << 17)) != 0) {
            return DURM_SENSE_NO_SEEK_COMPLETE;
        }
        if ((error & (1u << 18)) != 0) {
            return 1;
        }
        if ((error & (1u << 19)) != 0) {
            return DURM_SENSE_UNKNOWN_FORMAT;
        }
        if ((error & (1u << 21)) != 0) {
            return DURM_SENSE_INCOMPATIBLE_MEDIUM;
        }
        return DURM_SENSE_COMMUNICATION_FAILURE;
    }
    return DURM_SENSE_NO_ERROR;
}

} // namespace

extern "C" u32 durmReadReg(u32 address) {
    u32 value = 0;
    osEPiReadIo(Handle(), address, &value);
    return value;
}

extern "C" void durmWriteReg(u32 address, u32 value) {
    osEPiWriteIo(Handle(), address, value);
}

extern "C" void durmResetDrive(void) {
    durmWriteReg(DURM_ASIC_HARD_RESET, DURM_ASIC_RESET_CODE);
}

extern "C" u8 durmChk_asic_ready(u32 command) {
    return Analyse(command, durmReadReg(DURM_ASIC_STATUS), false);
}

extern "C" u8 durmChk_done_status(u32 command) {
    return Analyse(command, durmReadReg(DURM_ASIC_STATUS), true);
}

extern "C" u8 durmAnalize_asic_status(void) {
    // Posing as CLR_RSTFLG makes Acknowledge return 0 without touching the drive, so a reset or
    // disk change seen here sets its unitAtten bit but does not fail the check.
    const u32 status = durmReadReg(DURM_ASIC_STATUS);
    u8 sense = Analyse(DURM_ASIC_CLR_RSTFLG, status, false);
    if ((status & DURM_STAT_MECHA_ERROR) != 0 && sense == 0) {
        sense = DURM_SENSE_UNKNOWN_FORMAT;
    }
    // Only a broken controller or link, or another reset, stops the reset-clear.
    switch (sense) {
    case DURM_SENSE_DIAGNOSTIC_FAILURE:
    case DURM_SENSE_COMMUNICATION_FAILURE:
    case DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED:
        return sense;
    default:
        return DURM_SENSE_NO_ERROR;
    }
}

extern "C" u8 durmSendAsicCmd(u32 command, u32 data) {
    // The data word goes in first, so it is in place when the command is written.
    durmWriteReg(DURM_ASIC_DATA, data);
    durmWriteReg(DURM_ASIC_CMD, command);
    if (!WaitInterrupt()) {
        // durmRetryAllowed refuses this code, so a reset request also ends the caller's retry
        // loop.
        return DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED;
    }
    return durmChk_done_status(command);
}

extern "C" s32 durmRetryAllowed(u8 sense) {
    // Besides answering, this records the failure in diskReady or unitAtten. Sense 0 falls to the
    // default and gives 1, so callers must test for success first.
    switch (sense) {
    case DURM_SENSE_DRIVE_NOT_READY:
    case DURM_SENSE_DIAGNOSTIC_FAILURE:
    case DURM_SENSE_COMMUNICATION_FAILURE:
    case DURM_SENSE_DRIVE_NOT_PRESENT:
    case DURM_SENSE_EJECTED_ILLEGALLY_RESUME:
        gDurmLibrary.diskReady = 0;
        return 0;
    case DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED:
        gDurmLibrary.unitAtten |= DURM_ATTEN_RESET;
        return 0;
    case DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED:
        gDurmLibrary.unitAtten |= DURM_ATTEN_MEDIUM;
        return 0;
    default:
        return 1;
    }
}

extern "C" u8 durmRecalibrate(void) {
    u8 sense = 0;
    for (int attempt = 0; attempt < DURM_RECAL_TRIES; attempt++) {
        sense = durmSendAsicCmd(DURM_ASIC_RECAL, 0);
        if (sense == 0 || !durmRetryAllowed(sense)) {
            break;
        }
    }
    return sense;
}

extern "C" u8 durmSeek(u32 command) {
    // Uses tgtParam, so durmLbaToPhys must have filled it. Head goes to bit 28 and the 12-bit
    // cylinder to bits 16-27: head 1, cylinder 0x123 gives 0x11230000.
    const u32 data = (static_cast<u32>(gDurmLibrary.tgtParam.head) << 28) |
                     ((static_cast<u32>(gDurmLibrary.tgtParam.cylinder) & 0x0FFFu) << 16);
    u8 sense = 0;
    for (int attempt = 0; attempt < DURM_SEEK_TRIES; attempt++) {
        sense = durmSendAsicCmd(command, data);
        if (sense == 0 || !durmRetryAllowed(sense)) {
            break;
        }
    }
    return sense;
}

extern "C" u8 durmReadSystemArea(void) {
    static constexpr u32 kSystemLbas[4] = {0, 1, 8, 9};
    u8 sense = DURM_SENSE_UNRECOVERED_READ_ERROR;
    for (int attempt = 0; attempt < DURM_SYSTEM_READ_TRIES; attempt++) {
        // The attempts cycle through four LBAs, so each is tried twice before the head is
        // recalibrated at attempts 8, 16 and so on up to 56.
        if (attempt != 0 && attempt % 8 == 0) {
            durmRecalibrate();
        }
        sense = durmReadSystemSector(kSystemLbas[attempt % 4], reinterpret_cast<u8*>(&gDurmLibrary.systemBlock),
                                     DURM_SYSTEM_BLOCK_BYTES);
        if (sense == 0 || !durmRetryAllowed(sense)) {
            break;
        }
    }
    if (sense != 0) {
        return sense;
    }
    const u8 typeByte = gDurmLibrary.systemBlock.diskType;
    // 0x13 gives type 3; 0x23 has the wrong high nibble and gives 0xFF, which the range check
    // below rejects along with types 7 to 15.
    gDurmLibrary.diskType = (typeByte & 0xF0) == 0x10 ? static_cast<u8>(typeByte & 0x0F) : 0xFF;
    if (gDurmLibrary.diskType >= DURM_DISK_TYPES) {
        return DURM_SENSE_INCOMPATIBLE_MEDIUM;
    }
    sense = durmSendAsicCmd(DURM_ASIC_SET_DTYPE, static_cast<u32>(gDurmLibrary.diskType) << 16);
    if (sense == 0) {
        gDurmLibrary.diskReady = 1;
    }
    return sense;
}
