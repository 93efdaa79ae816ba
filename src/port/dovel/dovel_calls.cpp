/*
 * Implements the accessory calls and port hooks on top of the cartridge bus. Each entry point
 * takes the Dovel lock, finds the cartridge for its channel and then works on it through BusRead,
 * BusWrite or FlushSave. Cartridges are loaded by the calls that look for them, such as
 * osPfsIsPlug, osDovelInit and Port_TobikCartPresent; the transfer, power and status calls do not
 * load, so one of those has to come first. Saves are written at power-off, on a flush or when the
 * raw mode is set.
 */
#include "port/dovel/dovel.h"
#include "port/dovel/dovel_env.h"
#include "port/dovel/dovel_internal.h"

#include "port/input/input_stage.h"
#include "port/os/port_os.h"

#include <cstdio>
#include <cstring>

namespace Port::Dovel {

namespace {

// A ready, powered cartridge answers 0x89, an unpowered one 0x88, and a powered one marked not
// ready 0x81.
constexpr u8 kStatusCartridgeIn = 0x80;
constexpr u8 kStatusReady = 0x08;
constexpr u8 kStatusPowered = 0x01;
constexpr size_t kIdentityAt = 0x100;
// The accessory moves 32-byte blocks at this many console ticks each.
constexpr OSTime kTicksPerBlock = 36070;

// The cart of an accessory record, or null for a missing record, a port above 3 or an empty port.
Cart* DovelCartOf(DovelState& state, const OSPfs* pfs) {
    if (pfs == nullptr || pfs->channel < 0 || static_cast<size_t>(pfs->channel) >= kPorts) {
        return nullptr;
    }
    Cart& cart = state.record.carts[static_cast<size_t>(pfs->channel)];
    return cart.present && !cart.pulled ? &cart : nullptr;
}

// The same lookup by plain channel number. The pointer leads into the shared record, so it may be
// used only while the lock is held.
Cart* DovelCartOfChannel(DovelState& state, int channel) {
    if (channel < 0 || static_cast<size_t>(channel) >= kPorts) {
        return nullptr;
    }
    Cart& cart = state.record.carts[static_cast<size_t>(channel)];
    return cart.present && !cart.pulled ? &cart : nullptr;
}

// The accessory's own speed: the game's transfers take as long as on the console.
void DovelPace(u16 size) {
    if (!Port_DovkTiming()) {
        return;
    }
    OSMesgQueue queue;
    OSMesg slot[1];
    OSTimer timer;
    port_osCreateMesgQueue(&queue, slot, 1);
    // Part blocks count as whole ones: 33 bytes make 2 blocks, or 72140 ticks. The zero interval
    // makes the timer fire once.
    port_osSetTimer(&timer, static_cast<OSTime>((size + 31) >> 5) * kTicksPerBlock, 0, &queue, OSMesg{});
    OSMesg message{};
    // Blocks until the timer fires. Timer, queue and slot live on this stack frame, so the
    // function must not return while the timer is still pending.
    port_osRecvMesgSz(&queue, &message, 1, sizeof message);
}

// Answers a status query of a present cart (powering it when `powerOn`), else 0 and 1.
s32 DovelStatusCall(OSPfs* pfs, u8* status, bool powerOn, OSDovelId* id) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    Cart* cart = DovelCartOf(state, pfs);
    if (cart == nullptr) {
        if (status != nullptr) {
            *status = 0;
        }
        return 1;
    }
    // Done before the status byte is built, so the call that powers the cartridge already reports
    // it as powered.
    if (powerOn) {
        cart->power = true;
    }
    if (id != nullptr) {
        // Copied straight from the ROM image, which must therefore reach at least sizeof *id bytes
        // beyond offset 0x100.
        std::memcpy(id, cart->rom.data() + kIdentityAt, sizeof *id);
    }
    if (status != nullptr) {
        *status = static_cast<u8>(kStatusCartridgeIn | (cart->notReady ? 0 : kStatusReady) |
                                  (cart->power ? kStatusPowered : 0));
    }
    return 0;
}

} // namespace

void FlushAll() {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    for (Cart& cart : state.record.carts) {
        // Tests `present` and not `pulled`, so a cartridge that was taken out with unsaved changes
        // is still written.
        if (cart.present) {
            FlushSave(cart, state.record.rawMode);
        }
    }
}

void Reset() {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    // Replaces the whole record, raw mode included; the mutex lies outside it and stays locked
    // meanwhile.
    state.record = {};
}

std::vector<uint8_t> RamForTesting(int channel) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    Cart* cart = DovelCartOfChannel(state, channel);
    if (cart == nullptr) {
        return {};
    }
    return cart->western && state.record.rawMode ? cart->westRam : cart->ram;
}

void SetPulledForTesting(int channel, bool pulled) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    if (channel >= 0 && static_cast<size_t>(channel) < kPorts) {
        Cart& cart = state.record.carts[static_cast<size_t>(channel)];
        // `present` stays set, and the battery RAM, its dirty flag and the bank numbers are kept,
        // so unsaved changes survive the pull.
        cart.pulled = pulled;
        // A cartridge taken out loses its power; its controller starts afresh when it is put back.
        cart.power = false;
        cart.ramEnabled = false;
    }
}

void SetNotReadyForTesting(int channel, bool notReady) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    if (channel >= 0 && static_cast<size_t>(channel) < kPorts) {
        state.record.carts[static_cast<size_t>(channel)].notReady = notReady;
    }
}

bool DirtyForTesting(int channel) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    Cart* cart = DovelCartOfChannel(state, channel);
    return cart != nullptr && cart->ramDirty;
}

} // namespace Port::Dovel

using namespace Port::Dovel;

extern "C" {

s32 osPfsIsPlug(OSMesgQueue* /*queue*/, u8* pattern) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    u8 bits = 0;
    for (size_t port = 0; port < kPorts; ++port) {
        // One bit per port: cartridges in ports 0 and 2 give 5. A pulled cartridge still counts
        // here, while osDovelInit refuses it.
        bits |= state.record.carts[port].present ? static_cast<u8>(1u << port) : 0;
    }
    if (pattern != nullptr) {
        *pattern = bits;
    }
    return 0;
}

s32 osDovelInit(OSMesgQueue* queue, OSPfs* pfs, int port) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    if (pfs == nullptr) {
        return 1;
    }
    pfs->queue = queue;
    // Set before the lookup below, which reads the channel from the record; a port out of range is
    // refused there.
    pfs->channel = port;
    pfs->status = 0;
    pfs->activebank = 0;
    if (DovelCartOf(state, pfs) == nullptr) {
        return 1;
    }
    pfs->status = 16;
    return 0;
}

s32 osDovelPower(OSPfs* pfs, int flag) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    Cart* cart = DovelCartOf(state, pfs);
    if (cart == nullptr) {
        return 1;
    }
    if (sTraceDovel.IsSet()) {
        std::fprintf(stderr, "[dovel-trace] power channel=%d flag=%d\n", pfs->channel, flag);
    }
    // Power is a plain flag here: switching it leaves the bank registers and the RAM enable as
    // they were.
    cart->power = flag != 0;
    // A power-off ends the game's access: the save reaches the disk whole, never half-way through a write.
    if (!cart->power) {
        // A clean save returns at once, so repeated power-offs cost nothing. A failed write is
        // reported by FlushSave, and this call still returns 0.
        FlushSave(*cart, state.record.rawMode);
    }
    return 0;
}

s32 osDovelGetStatus(OSPfs* pfs, u8* status) {
    return DovelStatusCall(pfs, status, false, nullptr);
}

// Reading the identity also powers the cartridge, as osDovelCheckConnector does; osDovelGetStatus
// leaves the power alone.
s32 osDovelReadId(OSPfs* pfs, OSDovelId* id, u8* status) {
    return DovelStatusCall(pfs, status, true, id);
}

s32 osDovelCheckConnector(OSPfs* pfs, u8* status) {
    return DovelStatusCall(pfs, status, true, nullptr);
}

s32 osDovelReadWrite(OSPfs* pfs, u16 flag, u16 address, u8* buffer, u16 size) {
    {
        DovelState& state = TheDovel();
        std::lock_guard<std::mutex> guard(state.lock);
        Cart* cart = DovelCartOf(state, pfs);
        if (cart == nullptr || (buffer == nullptr && size != 0)) {
            return 1;
        }
        // Each byte goes over the bus at its own address, so a block may cross ranges: two bytes
        // written at 0x1FFF reach the RAM enable and then the ROM bank register. The lock covers
        // the whole block, so no other call can switch banks half-way.
        for (u16 i = 0; i < size; ++i) {
            // The cast wraps the address, so 0xFFFF is followed by 0x0000.
            const u16 at = static_cast<u16>(address + i);
            if (flag == 0) {
                buffer[i] = BusRead(*cart, at, state.record.rawMode);
            } else {
                BusWrite(*cart, at, buffer[i], state.record.rawMode);
            }
        }
        // Reads of fewer than 256 bytes from 0x8000 upwards are left out of the trace. The sum of
        // the bytes lets two traces be compared without dumping the data.
        if (flag == 0 && sTraceDovel.IsSet() && !(address >= 0x8000 && size < 256)) {
            u32 sum = 0;
            for (u16 i = 0; i < size; ++i) {
                sum += buffer[i];
            }
            std::fprintf(stderr, "[dovel-trace] read channel=%d addr=%04x size=%04x rombank=%u rambank=%u sum=%x\n",
                         pfs->channel, address, size, cart->romBank, cart->ramBank, sum);
        }
    }
    // Waits after the lock is released, so other threads can reach the cartridges during the
    // delay.
    DovelPace(size);
    return 0;
}

int Port_TobikCartPresent(int channel) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    return DovelCartOfChannel(state, channel) != nullptr ? 1 : 0;
}

u8 Port_TobikCartRead(int channel, u16 address) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    Cart* cart = DovelCartOfChannel(state, channel);
    // An empty port reads as 0xFF, the value BusRead also gives for disabled RAM, so the result
    // alone does not show whether a cartridge is there.
    return cart != nullptr ? BusRead(*cart, address, state.record.rawMode) : 0xFF;
}

void Port_TobikCartWrite(int channel, u16 address, u8 value) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    if (Cart* cart = DovelCartOfChannel(state, channel)) {
        BusWrite(*cart, address, value, state.record.rawMode);
    }
}

int Port_TobikCartIsWestern(int channel) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    LoadCartsLocked(state.record);
    const Cart* cart = DovelCartOfChannel(state, channel);
    return cart != nullptr && cart->western ? 1 : 0;
}

void Port_TobikCartFlush(int channel) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    // A pulled cartridge is not found here, so its save waits for FlushAll, a raw mode call or its
    // return.
    if (Cart* cart = DovelCartOfChannel(state, channel)) {
        FlushSave(*cart, state.record.rawMode);
    }
}

void Port_DovelSetRawMode(int on) {
    DovelState& state = TheDovel();
    std::lock_guard<std::mutex> guard(state.lock);
    // Whatever changed under the old mode is written before the other mode sees the save.
    for (Cart& cart : state.record.carts) {
        if (cart.present) {
            FlushSave(cart, state.record.rawMode);
        }
    }
    // Changed last because FlushSave picks the buffer by mode. If raw mode were switched on first,
    // changes made in the converted view would be passed over: the old Western bytes would be
    // written and the view then rebuilt from them.
    state.record.rawMode = on != 0;
}

} // extern "C"
