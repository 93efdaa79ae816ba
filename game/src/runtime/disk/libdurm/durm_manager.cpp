/*
 * Owns the shared library state and runs the manager thread that carries out disk commands one at
 * a time. DurmCJCreateDurmManager builds the queues and starts two threads; durmmain then takes
 * commands from commandQue and passes them to DurmRunCommand. There Admit decides whether a
 * command may run, the system area is read if needed, and a handler from the table does the work.
 * The result goes into the command header and, on request, to the caller's queue.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include "lumo/utils/StateRecords.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <cstring>
#include <initializer_list>

DurmLibraryState gDurmLibrary;
// Initialised before main for its side effect. It must stay below gDurmLibrary, since globals in
// one file are initialised in order of definition.
[[maybe_unused]] const bool kDurmLibraryRegistered = Lumo::StateRecords::Register("disk-drive library", gDurmLibrary);

namespace {

constexpr OSId kManagerThreadId = 220;
constexpr OSId kInterruptThreadId = 221;

u8 NullHandler() {
    return DURM_SENSE_INVALID_COMMAND;
}

bool In(u8 code, std::initializer_list<u8> codes) {
    for (const u8 c : codes) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

// The unit attentions and the controller's report decide whether a command may run at all.
u8 Admit(u8 code, u8 report) {
    // While a reset is pending, only inquiry and the timer commands get past this test, apart from
    // the clear-reset command, which drops the flag and goes on to the checks below.
    if ((gDurmLibrary.unitAtten & DURM_ATTEN_RESET) != 0) {
        if (code == DURM_COMMAND_CLEAR_RESET) {
            gDurmLibrary.unitAtten &= static_cast<u8>(~DURM_ATTEN_RESET);
        } else if (!In(code, {DURM_COMMAND_INQUIRY, DURM_COMMAND_READ_TIMER, DURM_COMMAND_SET_TIMER})) {
            return DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED;
        }
    }
    // This flag is only tested here, not cleared. durmmain sets it at start, so a read or write is
    // refused until it has been dropped.
    if ((gDurmLibrary.unitAtten & DURM_ATTEN_MEDIUM) != 0 &&
        !In(code, {DURM_COMMAND_INQUIRY, DURM_COMMAND_START_STOP, DURM_COMMAND_MODE_SELECT, DURM_COMMAND_READ_DISK_ID,
                   DURM_COMMAND_READ_TIMER, DURM_COMMAND_SET_TIMER, DURM_COMMAND_CLEAR_RESET})) {
        return DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED;
    }
    if (report == DURM_SENSE_EJECTED_ILLEGALLY_RESUME) {
        return In(code, {DURM_COMMAND_INQUIRY, DURM_COMMAND_MODE_SELECT, DURM_COMMAND_READ_TIMER,
                         DURM_COMMAND_SET_TIMER, DURM_COMMAND_CLEAR_RESET})
                   ? DURM_SENSE_NO_ERROR
                   : DURM_SENSE_DRIVE_NOT_PRESENT;
    }
    // Reset and medium-change reports became attentions above.
    if (report == DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED || report == DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED) {
        return DURM_SENSE_NO_ERROR;
    }
    // Other reports become the command's sense unchanged; 0 lets it run.
    return report;
}

bool NeedsDisk(u8 code) {
    return !In(code,
               {DURM_COMMAND_INQUIRY, DURM_COMMAND_TEST_UNIT_READY, DURM_COMMAND_START_STOP, DURM_COMMAND_MODE_SELECT,
                DURM_COMMAND_READ_TIMER, DURM_COMMAND_SET_TIMER, DURM_COMMAND_CLEAR_RESET});
}

void DurmRunCommand(DURMCmd* cmd) {
    // Handlers take no arguments, so they find their command through curCommand.
    // durmTransferBlocks also adds its byte count there.
    gDurmLibrary.curCommand = cmd;
    const u8 code = cmd->header.command;
    const u8 report = durmChk_asic_ready(DURM_ASIC_SEEK_READ);
    if (code == DURM_COMMAND_TEST_UNIT_READY) {
        // The drive mode bits are stored even when the command fails.
        reinterpret_cast<DURMCmdTestUnitReady*>(cmd)->test =
            static_cast<u8>((durmReadReg(DURM_ASIC_STATUS) >> DURM_STAT_MODE_BITS_SHIFT) & 0x07);
    }
    u8 sense = Admit(code, report);
    // The checks run in order, and each needs sense to be 0 still, so the first failure is the one
    // reported and the handler is skipped.
    if (sense == 0 && NeedsDisk(code) && gDurmLibrary.diskReady == 0) {
        sense = durmReadSystemArea();
    }
    if (sense == 0 && NeedsDisk(code) && gDurmLibrary.diskType >= DURM_DISK_TYPES) {
        sense = DURM_SENSE_INCOMPATIBLE_MEDIUM;
    }
    if (sense == 0) {
        // The mask keeps the index within the table's 16 entries.
        sense = DURMcommand_tbl[code & 0x0F]();
    }
    cmd->header.sense = sense;
    cmd->header.status = sense == 0 ? DURM_STATUS_GOOD : DURM_STATUS_CHECK_CONDITION;
    // Sense and status are stored before the post, so whoever receives the message finds the final
    // result in the header.
    if ((cmd->header.control & DURM_CONTROL_POST) != 0 && cmd->header.post != nullptr) {
        port_osSendMesg(cmd->header.post, Port::WordMesg(sense), OS_MESG_BLOCK);
    }
    gDurmLibrary.curCommand = nullptr;
}

} // namespace

// Indexed by command code, so the order of entries is fixed. Code 0 is handled in durmmain as a
// reset and does not get here.
DURMHandler DURMcommand_tbl[16] = {
    NullHandler,           NullHandler,
    durmInquiryHandler,    durmTestUnitReadyHandler,
    durmRezeroHandler,     durmReadHandler,
    durmWriteHandler,      durmSeekHandler,
    durmStartStopHandler,  durmReadCapacityHandler,
    durmTranslateHandler,  durmModeSelectHandler,
    durmReadDiskIdHandler, durmReadTimerHandler,
    durmSetTimerHandler,   durmClearResetHandler,
};

extern "C" OSPiHandle* osDurmDiskInit(void) {
    // Later calls return the same handle; the flag keeps it from being set up and linked twice.
    if (!gDurmLibrary.diskHandleLinked) {
        gDurmLibrary.diskHandle = OSPiHandle{};
        gDurmLibrary.diskHandle.type = DEVICE_TYPE_DURM;
        gDurmLibrary.diskHandle.baseAddress = 0xA5000000u;
        gDurmLibrary.diskHandle.latency = 3;
        gDurmLibrary.diskHandle.pageSize = 6;
        gDurmLibrary.diskHandle.relDuration = 2;
        gDurmLibrary.diskHandle.pulse = 6;
        gDurmLibrary.diskHandle.domain = 1;
        osEPiLinkHandle(&gDurmLibrary.diskHandle);
        gDurmLibrary.diskHandleLinked = true;
    }
    return &gDurmLibrary.diskHandle;
}

// Needs durmActive to be set, otherwise no queue or thread is created. cmdBuf backs the command
// queue, so it must hold cmdMsgCnt messages and outlive the manager.
extern "C" s32 DurmCJCreateDurmManager(OSPri comPri, OSPri intPri, OSMesg* cmdBuf, s32 cmdMsgCnt) {
    if (gDurmLibrary.durmActive == 0) {
        return DURM_SENSE_COMMUNICATION_FAILURE;
    }
    gDurmLibrary.commandQue = &gDurmLibrary.commandQueue;
    // The queues must exist before the threads start, because both threads soon block on them.
    port_osCreateMesgQueue(gDurmLibrary.commandQue, cmdBuf, cmdMsgCnt);
    port_osCreateMesgQueue(&gDurmLibrary.controlQue, gDurmLibrary.controlBuf, 1);
    port_osCreateMesgQueue(&gDurmLibrary.eventQue, gDurmLibrary.eventBuf, 1);
    port_osCreateMesgQueue(&gDurmLibrary.dmaQue, gDurmLibrary.dmaBuf, 2);
    port_osCreateMesgQueue(&gDurmLibrary.accessQue, gDurmLibrary.accessBuf, 1);
    port_osCreateMesgQueue(&gDurmLibrary.postQue, gDurmLibrary.postBuf, 1);
    port_osCreateMesgQueue(&gDurmLibrary.c2ctlQue, gDurmLibrary.c2ctlBuf, 1);
    osCreateThread(&gDurmLibrary.mainThread, kManagerThreadId, durmmain, nullptr, nullptr, comPri);
    osCreateThread(&gDurmLibrary.interruptThread, kInterruptThreadId, durminterrupt, nullptr, nullptr, intPri);
    // Cartridge interrupts arrive on eventQue, where TransferStep waits for one per sector.
    port_osSetEventMesg(OS_EVENT_CART, &gDurmLibrary.eventQue, Port::WordMesg(DURM_MSG_INTERRUPT));
    // The one-slot access queue starts full, so the first receive on it does not wait.
    port_osSendMesg(&gDurmLibrary.accessQue, OSMesg{}, OS_MESG_NOBLOCK);
    osStartThread(&gDurmLibrary.interruptThread);
    osStartThread(&gDurmLibrary.mainThread);
    return 0;
}

extern "C" void* durmmain(void* /*arg*/) {
    u32 region = 0;
    osEPiReadIo(osDriveRomInit(), DURM_DRIVE_ROM_REGION, &region);
    // Sizes in the LBA code depends on this word, so it is read before the first command is taken.
    gDurmLibrary.region = region;
    gDurmLibrary.asicBmCtlShadow = 0;
    gDurmLibrary.asicSeqCtlShadow = 0;
    gDurmLibrary.unitAtten = DURM_ATTEN_MEDIUM;
    gDurmLibrary.handle = osDurmDiskInit();
    if ((durmReadReg(DURM_ASIC_STATUS) & DURM_STAT_RESET) != 0) {
        durmResetDrive();
    }
    for (;;) {
        OSMesg msg{};
        // A blocking receive only fails when the console OS is going away: the manager ends with it.
        if (port_osRecvMesg(gDurmLibrary.commandQue, &msg, OS_MESG_BLOCK) != 0) {
            return nullptr;
        }
        auto* cmd = static_cast<DURMCmd*>(msg.ptr);
        if (cmd == nullptr) {
            continue;
        }
        // Command 0 resets the drive and gets no sense, status or post. The non-blocking receive
        // then drops an event left in the queue, which the next transfer would otherwise take for
        // its first sector.
        if (cmd->header.command == 0) {
            durmResetDrive();
            OSMesg pending{};
            port_osRecvMesg(&gDurmLibrary.eventQue, &pending, OS_MESG_NOBLOCK);
            continue;
        }
        DurmRunCommand(cmd);
        // Checked after the command has finished, so its own result is delivered before the queue
        // is cleared.
        if (gDurmLibrary.clrQueFlag != 0) {
            gDurmLibrary.clrQueFlag = 0;
            durmClrQueue();
        }
    }
}

void DurmLibrary::Reset() {
    Lumo::StateRecords::Reset(gDurmLibrary);
}
