#include "game/handheld/tobik_set_next_buffer.h"

#include "lumo/utils/StateRecords.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned long kAiDramAddress = 0x04500000;
constexpr unsigned long kAiLength = 0x04500004;

struct SetNextBufferState {
    // The interface fetched 8 KiB too far after a buffer that ended on an 8 KiB boundary; the address of the next
    // one is moved back to make up for it.
    bool endedOnBoundary = false;

    bool operator==(const SetNextBufferState&) const = default;
};

SetNextBufferState sSetNextBuffer;
[[maybe_unused]] const bool kSetNextBufferRegistered =
    Lumo::StateRecords::Register("handheld buffer hand-over", sSetNextBuffer);

void WriteRegister(unsigned long address, u32 value) {
    std::memcpy(port_hw_reg(address), &value, sizeof(value));
}

} // namespace

namespace TobikSetNextBuffer {

void Reset() {
    sSetNextBuffer = {};
}

} // namespace TobikSetNextBuffer

extern "C" s32 osTobikSetNextBuffer(void* buf, u32 size) {
    if (__osAiDeviceBusy()) {
        return -1;
    }
    const u32 address = static_cast<u32>(reinterpret_cast<uintptr_t>(buf));
    const u32 fetched = sSetNextBuffer.endedOnBoundary ? address - 0x2000 : address;
    sSetNextBuffer.endedOnBoundary = ((address + size) & 0x1FFF) == 0;
    WriteRegister(kAiDramAddress, fetched);
    WriteRegister(kAiLength, size);
    Port_TobikAudioSubmit(buf, size);
    return 0;
}
