#pragma once

#include "port/audio/acmd.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace Fakes {

// An audio command list built by hand, with the host addresses of its commands registered as the synthesizer does.
// Commands never move: the registry knows them by their address.
class AcmdList {
public:
    explicit AcmdList(size_t capacity = 4096) { mCommands.reserve(capacity); }

    // A command without a host address.
    Acmd& Add(uint32_t w0, uint32_t w1) {
        assert(mCommands.size() < mCommands.capacity());
        mCommands.push_back({w0, w1});
        return mCommands.back();
    }
    // A command whose second word is a host address (loads, saves, the envelope mixer's state, books, loops).
    Acmd& AddAddress(uint32_t w0, const void* address, int kind = ACMD_KIND_SAMPLES) {
        Acmd& cmd = Add(w0, 0);
        cmd.w1 = Port_AcmdAddr(&cmd, reinterpret_cast<uintptr_t>(address), kind);
        return cmd;
    }
    // A command whose state address sits in the low 24 bits of its first word (ADPCM decode, resample).
    Acmd& AddState(uint32_t op, const void* state, uint32_t w1) {
        Acmd& cmd = Add(op << 24, w1);
        cmd.w0 |= Port_AcmdAddr(&cmd, reinterpret_cast<uintptr_t>(state), ACMD_KIND_SAMPLES) & 0xFFFFFF;
        return cmd;
    }

    // Commands by name, DMEM addresses as offsets from the interpreter's base.
    Acmd& Load(uint32_t dmem, uint32_t bytes, const void* from, int kind = ACMD_KIND_SAMPLES) {
        return AddAddress(A_LOADBUFF << 24 | (bytes & 0xFFF) << 12 | (dmem & 0xFFF), from, kind);
    }
    // A load that may read host memory only within [begin, end).
    Acmd& LoadWithin(uint32_t dmem, uint32_t bytes, const void* from, int kind, const void* begin, const void* end) {
        Acmd& cmd = Add(A_LOADBUFF << 24 | (bytes & 0xFFF) << 12 | (dmem & 0xFFF), 0);
        cmd.w1 = Port_AcmdAddrSpan(&cmd, reinterpret_cast<uintptr_t>(from), kind, reinterpret_cast<uintptr_t>(begin),
                                   reinterpret_cast<uintptr_t>(end));
        return cmd;
    }
    Acmd& Save(uint32_t dmem, uint32_t bytes, void* to, int kind = ACMD_KIND_SAMPLES) {
        return AddAddress(A_SAVEBUFF << 24 | (bytes & 0xFFF) << 12 | (dmem & 0xFFF), to, kind);
    }
    Acmd& Clear(uint32_t dmem, uint32_t bytes) { return Add(A_CLEARBUFF << 24 | (dmem & 0xFFFF), bytes); }
    Acmd& Move(uint32_t from, uint32_t to, uint32_t bytes) {
        return Add(A_DMEMMOVE << 24 | (from & 0xFFFF), (to & 0xFFFF) << 16 | (bytes & 0xFFFF));
    }
    Acmd& Mix(int16_t gain, uint32_t from, uint32_t to) {
        return Add(A_MIXER << 24 | static_cast<uint16_t>(gain), (from & 0xFFFF) << 16 | (to & 0xFFFF));
    }

    const Acmd* Data() const { return mCommands.data(); }
    uint32_t Bytes() const { return static_cast<uint32_t>(mCommands.size() * sizeof(Acmd)); }
    size_t Size() const { return mCommands.size(); }
    Acmd& operator[](size_t i) { return mCommands[i]; }

    void Run() const { Port_RunAudioTask(Data(), Bytes()); }

private:
    std::vector<Acmd> mCommands;
};

} // namespace Fakes
