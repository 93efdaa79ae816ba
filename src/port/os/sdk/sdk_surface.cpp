#include "port/os/sdk/sdk_surface.h"

#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"

#include <atomic>
#include <cfenv>
#include <cstring>

namespace {

// The console's floating-point control word at thread start: flush denormals, round to nearest.
constexpr u32 kInitialFpcCsr = 0x01000800u;
// Thread-local (each console thread has its own word), so in no record.
thread_local u32 tFpcCsr = kInitialFpcCsr;

// Installed once per composition; the runtime's reset takes it out.
std::atomic<Port::Kiv9Decompressor> sKiv9Decompressor{nullptr};

bool SdkBytesZero(const u8* bytes, size_t size) {
    return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// The SDK's names, which the console code links against, so they cannot be fields of a record: the globals that the
// game writes while it runs are checked and reset as one.
bool SdkGlobalsFresh() {
    return SdkBytesZero(durmBootID, sizeof durmBootID) && SdkBytesZero(sHwPage, sizeof sHwPage);
}

[[maybe_unused]] const bool kSdkGlobalsRegistered =
    Lumo::StateRecords::Register("console SDK globals", &sHwPage, &SdkGlobalsFresh);

// Set once port_hw_reg has handed out a register, so that a reset clears the 16 MiB page only after a run that may
// have written it. Console threads ask for registers: an atomic, beside the globals.
std::atomic<bool> sHwPageHandedOut{false};

} // namespace

void Port::SdkGlobals::Reset() {
    std::memset(durmBootID, 0, sizeof durmBootID);
    if (sHwPageHandedOut.exchange(false)) {
        std::memset(sHwPage, 0, sizeof sHwPage);
    }
}

void Port::SetKiv9Decompressor(Kiv9Decompressor decompressor) {
    sKiv9Decompressor.store(decompressor);
}

extern "C" void osInitialize(void) {}

extern "C" u32 osGetMemSize(void) {
    return osMemSize;
}

extern "C" s32 osAfterPreNMI(void) {
    return 0;
}

extern "C" u32 __osDisableInt(void) {
    return 1;
}

extern "C" void __osRestoreInt(u32 /*mask*/) {}

extern "C" u32 osSetIntMask(u32 /*mask*/) {
    return 1;
}

extern "C" void __osSetSR(u32 /*value*/) {}

extern "C" void __osSetCause(u32 /*value*/) {}

extern "C" void __osSetCompare(u32 /*value*/) {}

extern "C" void __osSetCount(u32 /*value*/) {}

extern "C" u32 __osSetFpcCsr(u32 csr) {
    static constexpr int kRounding[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    const u32 previous = tFpcCsr;
    tFpcCsr = csr;
    std::fesetround(kRounding[csr & 3]);
    return previous;
}

extern "C" void __osEnqueueThread(OSThread** /*queue*/, OSThread* /*thread*/) {}

extern "C" void* __osPopThread(OSThread** /*queue*/) {
    return nullptr;
}

extern "C" void __osSetHWIntrRoutine(s32 /*interrupt*/, s32 (* /*handler*/)(void), void* /*stackEnd*/) {}

extern "C" void set_watch_lohi(s32 /*value*/) {}

extern "C" void Port_ReserveLowAddressSpace(void) {}

extern "C" void* port_hw_reg(unsigned long addr) {
    if (!sHwPageHandedOut.load(std::memory_order_relaxed)) {
        sHwPageHandedOut.store(true, std::memory_order_relaxed);
    }
    return &sHwPage[addr & 0xFFFFFCul];
}

extern "C" s32 __osAiDeviceBusy(void) {
    return 0;
}

extern "C" void osDpSetStatus(u32 /*status*/) {}

extern "C" u32 osDpGetCounters(u32* counters) {
    for (int i = 0; i < 4; i++) {
        counters[i] = 0;
    }
    return 0;
}

extern "C" s32 osEPiRawStartDma(OSPiHandle* /*handle*/, s32 /*direction*/, u32 /*cartAddr*/, void* /*dramAddr*/,
                                u32 /*size*/) {
    return 0;
}

extern "C" void __osPiGetAccess(void) {}

extern "C" void __osPiRelAccess(void) {}

extern "C" void alSynNew(void* /*driver*/, void* /*config*/) {}

extern "C" void alSynDelete(void* /*driver*/) {}

extern "C" float _doModFunc(void* /*chorus*/, s32 /*count*/) {
    return 0.0f;
}

extern "C" void _init_lpfilter(void* /*lowPass*/) {}

extern "C" s32 __osContRamRead(OSMesgQueue* /*mq*/, s32 /*channel*/, u16 /*address*/, u8* /*buffer*/) {
    return 1; // no controller accessory answers
}

extern "C" s32 __osContRamWrite(OSMesgQueue* /*mq*/, s32 /*channel*/, u16 /*address*/, u8* /*buffer*/, s32 /*force*/) {
    return 1;
}

extern "C" void __DurmBootGame3(void* /*entry*/) {}

extern "C" s32 func_80050BA0(const void* src, void* dst) {
    const Port::Kiv9Decompressor decompress = sKiv9Decompressor.load();
    return decompress != nullptr ? decompress(src, dst) : 0;
}

extern "C" void Misc_UnusedStub(void) {}

extern "C" void Misc_UnusedStub2(void) {}

extern "C" void func_80035208_empty(void) {}

extern "C" void func_800420F0_empty(void) {}
