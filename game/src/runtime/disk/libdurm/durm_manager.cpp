#include "game/runtime/disk/libdurm/durm_internal.h"

#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <cstring>
#include <initializer_list>

u8 DURMdisk_type = 0;
u8 DURMunit_atten = DURM_ATTEN_MEDIUM;
u8 DURMdisk_ready = 0;
u8 DURMclr_que_flag = 0;
u32 DURMregion = 0;
DURMCmd* DURMcur_command = nullptr;
u16 DURMrw_flags = 0;
DURMTgtParam DURMtgt_param = {};
u32 DURMasic_bm_ctl_shadow = 0;
u32 DURMasic_seq_ctl_shadow = 0;
DURMSystemBlock DURMsystem_block = {};
OSPiHandle* DURMhandle = nullptr;

OSMesgQueue* DURMcommand_que = nullptr;
OSMesgQueue DURMcontrol_que = {};
OSMesgQueue DURMevent_que = {};
OSMesgQueue DURMdma_que = {};
OSMesgQueue DURMaccess_que = {};
OSMesgQueue DURMpost_que = {};
OSMesgQueue DURMc2ctl_que = {};
OSThread DURMmain_thread = {};
OSThread DURMinterrupt_thread = {};

namespace {

constexpr OSId kManagerThreadId = 220;
constexpr OSId kInterruptThreadId = 221;

OSMesgQueue sCommandQueue = {};
OSMesg sControlBuf[1];
OSMesg sEventBuf[1];
OSMesg sDmaBuf[2];
OSMesg sAccessBuf[1];
OSMesg sPostBuf[1];
OSMesg sC2ctlBuf[1];

OSPiHandle sDiskHandle = {};
bool sDiskHandleLinked = false;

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
    if ((DURMunit_atten & DURM_ATTEN_RESET) != 0) {
        if (code == DURM_COMMAND_CLEAR_RESET) {
            DURMunit_atten &= static_cast<u8>(~DURM_ATTEN_RESET);
        } else if (!In(code, {DURM_COMMAND_INQUIRY, DURM_COMMAND_READ_TIMER, DURM_COMMAND_SET_TIMER})) {
            return DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED;
        }
    }
    if ((DURMunit_atten & DURM_ATTEN_MEDIUM) != 0 &&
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
    return report;
}

bool NeedsDisk(u8 code) {
    return !In(code,
               {DURM_COMMAND_INQUIRY, DURM_COMMAND_TEST_UNIT_READY, DURM_COMMAND_START_STOP, DURM_COMMAND_MODE_SELECT,
                DURM_COMMAND_READ_TIMER, DURM_COMMAND_SET_TIMER, DURM_COMMAND_CLEAR_RESET});
}

void DurmRunCommand(DURMCmd* cmd) {
    DURMcur_command = cmd;
    const u8 code = cmd->header.command;
    const u8 report = durmChk_asic_ready(DURM_ASIC_SEEK_READ);
    if (code == DURM_COMMAND_TEST_UNIT_READY) {
        // The drive mode bits are stored even when the command fails.
        reinterpret_cast<DURMCmdTestUnitReady*>(cmd)->test =
            static_cast<u8>((durmReadReg(DURM_ASIC_STATUS) >> DURM_STAT_MODE_BITS_SHIFT) & 0x07);
    }
    u8 sense = Admit(code, report);
    if (sense == 0 && NeedsDisk(code) && DURMdisk_ready == 0) {
        sense = durmReadSystemArea();
    }
    if (sense == 0 && NeedsDisk(code) && DURMdisk_type >= DURM_DISK_TYPES) {
        sense = DURM_SENSE_INCOMPATIBLE_MEDIUM;
    }
    if (sense == 0) {
        sense = DURMcommand_tbl[code & 0x0F]();
    }
    cmd->header.sense = sense;
    cmd->header.status = sense == 0 ? DURM_STATUS_GOOD : DURM_STATUS_CHECK_CONDITION;
    if ((cmd->header.control & DURM_CONTROL_POST) != 0 && cmd->header.post != nullptr) {
        port_osSendMesg(cmd->header.post, Port::WordMesg(sense), OS_MESG_BLOCK);
    }
    DURMcur_command = nullptr;
}

} // namespace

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
    if (!sDiskHandleLinked) {
        sDiskHandle = OSPiHandle{};
        sDiskHandle.type = DEVICE_TYPE_DURM;
        sDiskHandle.baseAddress = 0xA5000000u;
        sDiskHandle.latency = 3;
        sDiskHandle.pageSize = 6;
        sDiskHandle.relDuration = 2;
        sDiskHandle.pulse = 6;
        sDiskHandle.domain = 1;
        osEPiLinkHandle(&sDiskHandle);
        sDiskHandleLinked = true;
    }
    return &sDiskHandle;
}

extern "C" s32 DurmCJCreateDurmManager(OSPri comPri, OSPri intPri, OSMesg* cmdBuf, s32 cmdMsgCnt) {
    if (__durmActive == 0) {
        return DURM_SENSE_COMMUNICATION_FAILURE;
    }
    DURMcommand_que = &sCommandQueue;
    port_osCreateMesgQueue(DURMcommand_que, cmdBuf, cmdMsgCnt);
    port_osCreateMesgQueue(&DURMcontrol_que, sControlBuf, 1);
    port_osCreateMesgQueue(&DURMevent_que, sEventBuf, 1);
    port_osCreateMesgQueue(&DURMdma_que, sDmaBuf, 2);
    port_osCreateMesgQueue(&DURMaccess_que, sAccessBuf, 1);
    port_osCreateMesgQueue(&DURMpost_que, sPostBuf, 1);
    port_osCreateMesgQueue(&DURMc2ctl_que, sC2ctlBuf, 1);
    osCreateThread(&DURMmain_thread, kManagerThreadId, durmmain, nullptr, nullptr, comPri);
    osCreateThread(&DURMinterrupt_thread, kInterruptThreadId, durminterrupt, nullptr, nullptr, intPri);
    port_osSetEventMesg(OS_EVENT_CART, &DURMevent_que, Port::WordMesg(DURM_MSG_INTERRUPT));
    port_osSendMesg(&DURMaccess_que, OSMesg{}, OS_MESG_NOBLOCK);
    osStartThread(&DURMinterrupt_thread);
    osStartThread(&DURMmain_thread);
    return 0;
}

extern "C" void* durmmain(void* /*arg*/) {
    u32 region = 0;
    osEPiReadIo(osDriveRomInit(), DURM_DRIVE_ROM_REGION, &region);
    DURMregion = region;
    DURMasic_bm_ctl_shadow = 0;
    DURMasic_seq_ctl_shadow = 0;
    DURMunit_atten = DURM_ATTEN_MEDIUM;
    DURMhandle = osDurmDiskInit();
    if ((durmReadReg(DURM_ASIC_STATUS) & DURM_STAT_RESET) != 0) {
        durmResetDrive();
    }
    for (;;) {
        OSMesg msg{};
        // A blocking receive only fails when the console OS is going away: the manager ends with it.
        if (port_osRecvMesg(DURMcommand_que, &msg, OS_MESG_BLOCK) != 0) {
            return nullptr;
        }
        auto* cmd = static_cast<DURMCmd*>(msg.ptr);
        if (cmd == nullptr) {
            continue;
        }
        if (cmd->header.command == 0) {
            durmResetDrive();
            OSMesg pending{};
            port_osRecvMesg(&DURMevent_que, &pending, OS_MESG_NOBLOCK);
            continue;
        }
        DurmRunCommand(cmd);
        if (DURMclr_que_flag != 0) {
            DURMclr_que_flag = 0;
            durmClrQueue();
        }
    }
}

void DurmLibrary::Reset() {
    __durmActive = 0;
    DURMdisk_type = 0;
    DURMunit_atten = DURM_ATTEN_MEDIUM;
    DURMdisk_ready = 0;
    DURMclr_que_flag = 0;
    DURMregion = 0;
    DURMcur_command = nullptr;
    DURMrw_flags = 0;
    DURMtgt_param = DURMTgtParam{};
    DURMasic_bm_ctl_shadow = 0;
    DURMasic_seq_ctl_shadow = 0;
    std::memset(&DURMsystem_block, 0, sizeof DURMsystem_block);
    DURMhandle = nullptr;
    DURMcommand_que = nullptr;
    for (OSMesgQueue* queue : {&DURMcontrol_que, &DURMevent_que, &DURMdma_que, &DURMaccess_que, &DURMpost_que,
                               &DURMc2ctl_que, &sCommandQueue}) {
        *queue = OSMesgQueue{};
    }
    DURMmain_thread = OSThread{};
    DURMinterrupt_thread = OSThread{};
    sDiskHandle = OSPiHandle{};
    sDiskHandleLinked = false;
    durmForgetSteps();
}
