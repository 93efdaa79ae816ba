#include "port/devices/pi_bus.h"

#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/rom_image.h"
#include "port/devices/save_devices.h"
#include "port/os/address_space.h"
#include "port/os/env_switches.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <type_traits>

// The console library's own names, which the console code links against, so they cannot be fields of the record:
// the bus resets and checks them as one more record (EachLibraryName below).
OSPiHandle* __osPiTable = nullptr;
OSPiHandle __osFlashHandler = {};
OSIoMesg __osFlashMsg = {};
OSMesgQueue __osFlashMessageQ = {};
OSMesg __osFlashMsgBuf = {};
s32 __osFlashVersion = 0;
u32 __osFlashID[4] = {};

namespace Port::Os {
namespace {

// Requests with a buffer that is not a host pointer are reported this many times per run.
constexpr int kBadBufferReports = 4;

// Game threads call the bus one at a time.
struct PiBusState {
    OSPiHandle cartHandle = {};  // gCartHandle
    OSPiHandle driveHandle = {}; // gDriveHandle
    bool operator==(const PiBusState&) const = default;
};

PiBusState& ThePiBusState() {
    static PiBusState sState;
    return sState;
}

[[maybe_unused]] const bool kPiBusRegistered = Lumo::StateRecords::Register("peripheral bus", ThePiBusState());

// Each of the library's names, so that the reset and the freshness check cannot name different sets.
template <class Visit> void EachLibraryName(Visit&& visit) {
    visit(__osPiTable);
    visit(__osFlashHandler);
    visit(__osFlashMsg);
    visit(__osFlashMessageQ);
    visit(__osFlashMsgBuf);
    visit(__osFlashVersion);
    for (u32& word : __osFlashID) {
        visit(word);
    }
}

bool LibraryNamesFresh() {
    bool fresh = true;
    EachLibraryName([&fresh](auto& name) {
        fresh = fresh && name == Lumo::StateRecords::Fresh<std::remove_reference_t<decltype(name)>>();
    });
    return fresh;
}

[[maybe_unused]] const bool kPiLibraryNamesRegistered =
    Lumo::StateRecords::Register("peripheral bus, console library names", &__osPiTable, &LibraryNamesFresh);

// Shared with host threads: an atomic beside the record.
std::atomic<int> sBadBufferCount{0};

void CartRead(u32 devAddr, u8* buffer, size_t size) {
    // A plain ROM offset and its bus address 0x10000000 + offset reach the same byte.
    const size_t offset = devAddr & 0x0FFFFFFFu;
    const size_t romSize = Port::RomSize();
    if (offset < romSize) {
        std::memcpy(buffer, Port::RomData() + offset, std::min(size, romSize - offset));
    }
}

} // namespace

void PiBus::Reset() {
    ThePiBusState() = {};
    sBadBufferCount.store(0);
    EachLibraryName([](auto& name) { Lumo::StateRecords::Reset(name); });
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" OSPiHandle* port_osCartRomInit(void) {
    OSPiHandle& handle = ThePiBusState().cartHandle;
    handle.type = DEVICE_TYPE_CART;
    handle.baseAddress = 0xB0000000u;
    handle.domain = 0;
    return &handle;
}

extern "C" OSPiHandle* osDriveRomInit(void) {
    OSPiHandle& handle = ThePiBusState().driveHandle;
    handle.type = DEVICE_TYPE_BULK;
    handle.baseAddress = 0xA6000000u;
    handle.domain = 0;
    return &handle;
}

extern "C" s32 osEPiLinkHandle(OSPiHandle* handle) {
    handle->next = __osPiTable;
    __osPiTable = handle;
    return 0;
}

extern "C" bool IsFlash(OSPiHandle* handle) {
    return handle->type == DEVICE_TYPE_FLASH;
}

extern "C" s32 port_osEPiStartDma(OSPiHandle* handle, OSIoMesg* mb, s32 direction) {
    const uintptr_t dram = reinterpret_cast<uintptr_t>(mb->dramAddr);
    u8* buffer = static_cast<u8*>(mb->dramAddr);
    if ((static_cast<uint64_t>(dram) >> 32) == 0) {
        // A console address that was never made a host pointer, or null: nothing moves.
        if (sBadBufferCount.fetch_add(1) < kBadBufferReports) {
            std::fprintf(stderr, "[dma-bad] dram=%p dev=0x%x size=0x%x caller=%p slide=0x%lx\n", mb->dramAddr,
                         mb->devAddr, static_cast<unsigned>(mb->size), __builtin_return_address(0),
                         static_cast<unsigned long>(Port::ProgramSlide()));
        }
    } else {
        if (Port::sPortTrace.IsSet()) {
            std::fprintf(stderr, "[dma] dir=%d type=%d dev=0x%x dram=%p size=0x%zx\n", direction, handle->type,
                         mb->devAddr, mb->dramAddr, mb->size);
        }
        switch (handle->type) {
        case DEVICE_TYPE_FLASH:
            FlashDma(direction, mb->devAddr, buffer, mb->size);
            break;
        case DEVICE_TYPE_CART:
            if (direction == OS_READ) {
                CartRead(mb->devAddr, buffer, mb->size);
            }
            break;
        case DEVICE_TYPE_SRAM:
            SramDma(direction, mb->devAddr, buffer, mb->size);
            break;
        default:
            break; // the drive ROM and the disk drive have no path
        }
    }
    if (mb->hdr.retQueue != nullptr) {
        OSMesg done{};
        done.ptr = mb;
        port_PostMesgFromIrq(mb->hdr.retQueue, done);
    }
    return 0;
}

extern "C" s32 osEPiWriteIo(OSPiHandle* handle, u32 devAddr, u32 data) {
    if (handle->type == DEVICE_TYPE_FLASH) {
        FlashCommand(devAddr, data);
    }
    return 0;
}

extern "C" s32 osEPiReadIo(OSPiHandle* handle, u32 /*devAddr*/, u32* data) {
    // Every register other than the flash status reads 0, which is what the disk-drive library sees.
    *data = handle->type == DEVICE_TYPE_FLASH ? FlashRegisterRead() : 0;
    return 0;
}
