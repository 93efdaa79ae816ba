/*
 * Interprets audio command lists against the emulated sample memory, one command at a time and in
 * order. Run decodes the opcode, finds the host address registered for the command and hands both
 * to the matching handler; volumes, the codebook and the loop address set by one command stay in
 * the shared AcmdState for later ones. A list runs either in place, with addresses looked up live,
 * or from a copy that captured its addresses when it was taken. Addresses must therefore be
 * registered before the list is run or copied. A mutex guards the address map, which is keyed by
 * the command's own location.
 */
#include "port/audio/acmd.h"

#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/audio/acmd_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Port::AudioHle {

namespace {

// 0: runs no audio command lists, so the game is silent.
constinit Lumo::EnvSwitch sHle("PORT_AUDIO_HLE");
// Prints the commands of the first three audio command lists.
constinit Lumo::EnvSwitch sTrace("PORT_TRACE_ACMD");

constexpr int kMaxWarnings = 8;
constexpr uint64_t kTracedTasks = 3;

// A plain static record; nothing in it needs tearing down.
AcmdState sState;
[[maybe_unused]] const bool kAcmdRegistered =
    Lumo::StateRecords::Register("audio command lists", static_cast<const AcmdRecord&>(sState));

// Serves lists run in place. The entry is copied out under the lock, so a handler can use it after
// the lock is released.
class LiveLookup final : public AddrLookup {
public:
    bool Find(size_t, const Acmd* cmd, AddrEntry& entry) const override {
        AcmdState& s = State();
        std::lock_guard lock(s.gAddrLock);
        const auto it = s.gAddr.find(cmd);
        if (it == s.gAddr.end()) {
            return false;
        }
        entry = it->second;
        return true;
    }
};

// The three vectors run in parallel: index i describes the same command in each, and registered
// tells a missing entry from a default one.
struct TaskCopy {
    std::vector<Acmd> commands;
    std::vector<AddrEntry> entries;
    std::vector<uint8_t> registered;
};

// Looks up by index because the copied commands sit at new addresses that the map does not know.
// It holds a reference, so the copy must outlive it.
class CopyLookup final : public AddrLookup {
public:
    explicit CopyLookup(const TaskCopy& copy) : mCopy(copy) {}
    bool Find(size_t index, const Acmd*, AddrEntry& entry) const override {
        if (mCopy.registered[index] == 0) {
            return false;
        }
        entry = mCopy.entries[index];
        return true;
    }

private:
    const TaskCopy& mCopy;
};

// Opcodes whose second word (or state field) is a registered address.
bool TakesAddress(uint32_t op) {
    switch (op) {
    case A_ADPCM:
    case A_ENVMIXER:
    case A_LOADBUFF:
    case A_RESAMPLE:
    case A_SAVEBUFF:
    case A_LOADADPCM:
    case A_SETLOOP:
        return true;
    default:
        return false;
    }
}

// Block moves where the range does not wrap; byte by byte where it does.
void ClearDmem(uint8_t* dmem, uint32_t at, uint32_t count) {
    // Only the start is wrapped here, so a range may still cross the end: 0x20 bytes at 0xFF0
    // clear 0xFF0 to 0xFFF and then 0x000 to 0x00F in the loop below.
    at &= 0xFFF;
    if (at + count <= kDmemSize) {
        std::memset(dmem + at, 0, count);
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        dmem[(at + i) & 0xFFF] = 0;
    }
}

void MoveDmem(uint8_t* dmem, uint32_t from, uint32_t to, uint32_t count) {
    from &= 0xFFF;
    to &= 0xFFF;
    // Front to back, each byte read after the ones before it were written: equal to a block copy only when the
    // destination does not start inside the source (or the source inside the destination from behind).
    const bool wraps = from + count > kDmemSize || to + count > kDmemSize;
    // Moving 8 bytes from 0x500 to 0x502 has to repeat the first two bytes through the whole
    // destination; memmove would preserve the original eight instead.
    const bool overlapsForward = to > from && to < from + count;
    if (!wraps && !overlapsForward) {
        std::memmove(dmem + to, dmem + from, count);
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        dmem[(to + i) & 0xFFF] = dmem[(from + i) & 0xFFF];
    }
}

// Adds the scaled source to the destination and saturates. The gain is a signed fraction of 32768:
// with 0x4000, a source sample of 1000 adds 500, and a negative gain inverts the source.
void Mixer(uint8_t* dmem, const Acmd& cmd) {
    const int32_t gain = static_cast<int16_t>(cmd.w0 & 0xFFFF);
    const uint32_t src = (cmd.w1 >> 16) + kBase;
    const uint32_t dst = (cmd.w1 & 0xFFFF) + kBase;
    if ((src & 1) == 0 && (dst & 1) == 0 && Contiguous(src, kSubFrameBytes) && Contiguous(dst, kSubFrameBytes)) {
        // Each sample is read before it is written, so an overlap gives what the sample-by-sample rule gives.
        const uint16_t* in = Words(src);
        uint16_t* out = Words(dst);
        for (uint32_t k = 0; k < kSubFrame; k++) {
            out[k] = ToBe(Clamp16(FromBe(out[k]) + ((FromBe(in[k]) * gain) >> 15)));
        }
        return;
    }
    // Odd offsets and ranges that are not contiguous cannot go through 16-bit pointers, so they
    // take this route with the same arithmetic.
    for (uint32_t k = 0; k < kSubFrame; k++) {
        const int32_t in = LoadSample(dmem, src + 2 * k);
        const int32_t out = LoadSample(dmem, dst + 2 * k);
        StoreSample(dmem, dst + 2 * k, Clamp16(out + ((in * gain) >> 15)));
    }
}

// Takes no operands. The 184 stereo pairs fill 736 bytes from 0x4F0 to 0x7CF, overwriting both the
// kMain and kMain2 buffers and ending below kDryLeft.
void Interleave(uint8_t* dmem) {
    int16_t left[kSubFrame];
    int16_t right[kSubFrame];
    for (uint32_t k = 0; k < kSubFrame; k++) {
        left[k] = LoadSample(dmem, kDryLeft + 2 * k);
        right[k] = LoadSample(dmem, kDryRight + 2 * k);
    }
    for (uint32_t k = 0; k < kSubFrame; k++) {
        StoreSample(dmem, kMain + 4 * k, left[k]);
        StoreSample(dmem, kMain + 4 * k + 2, right[k]);
    }
}

// Flags 6 (A_VOL with A_LEFT) set the volume and the dry and wet levels, 4 sets target and rate 1,
// and anything without A_VOL sets target and rate 0. The rate uses all 32 bits of w1, whereas the
// levels split it in halves.
void SetVolume(AcmdState& s, const Acmd& cmd) {
    const uint32_t flags = (cmd.w0 >> 16) & 0xFF;
    const auto v = static_cast<int16_t>(cmd.w0 & 0xFFFF);
    if ((flags & A_VOL) != 0 && (flags & A_LEFT) != 0) {
        s.gVol = v;
        s.gDry = static_cast<int16_t>(cmd.w1 >> 16);
        s.gWet = static_cast<int16_t>(cmd.w1 & 0xFFFF);
    } else if ((flags & A_VOL) != 0) {
        s.gTarget[1] = v;
        s.gRate[1] = static_cast<int32_t>(cmd.w1);
    } else {
        s.gTarget[0] = v;
        s.gRate[0] = static_cast<int32_t>(cmd.w1);
    }
}

void LoadBook(AcmdState& s, const Acmd& cmd, const AddrEntry* entry) {
    if (entry == nullptr || entry->addr == 0) {
        return;
    }
    // The command counts bytes and the table holds 16-bit values: 0x80 bytes give 64 values, and
    // the cap of 256 limits the copy whatever the command says.
    const uint32_t count = std::min<uint32_t>((cmd.w0 & 0xFFFF) >> 1, 256);
    std::memcpy(s.gTable, reinterpret_cast<const void*>(entry->addr), count * sizeof(int16_t));
    // Predictors built from the previous table must not be used with the new one.
    s.predictorsBuilt = 0;
}

void TraceCommand(uint32_t op, const Acmd& cmd, const AddrEntry* entry) {
    std::fprintf(stderr, "[acmd] %2u %08x %08x", op, cmd.w0, cmd.w1);
    if (entry != nullptr) {
        std::fprintf(stderr, "  @%p%s", reinterpret_cast<void*>(entry->addr), entry->kind == 1 ? " be" : "");
    }
    std::fputc('\n', stderr);
}

void Run(const Acmd* commands, size_t count, const AddrLookup& lookup) {
    // Returns before the task is counted, so lists skipped this way do not use up the traced ones.
    if (sHle.IsSet() && sHle.Integer(1) == 0) {
        return;
    }
    AcmdState& s = State();
    uint8_t* dmem = Dmem();
    const bool trace = sTrace.IsSet() && s.tasks < kTracedTasks;
    s.tasks++;
    for (size_t i = 0; i < count; i++) {
        const Acmd& cmd = commands[i];
        const uint32_t op = (cmd.w0 >> 24) & 0x7F;
        AddrEntry found;
        const AddrEntry* entry = nullptr;
        // Other opcodes skip the lookup, and with it the live map's lock, unless the trace wants
        // to print an address. An unregistered command reaches its handler with a null entry.
        if ((TakesAddress(op) || trace) && lookup.Find(i, &commands[i], found)) {
            entry = &found;
        }
        if (trace) {
            TraceCommand(op, cmd, entry);
        }
        switch (op) {
        case A_NOOP:
        case A_POLEF:
            break;
        case A_ADPCM:
            AdpcmDecode(cmd, entry);
            break;
        case A_CLEARBUFF:
            ClearDmem(dmem, (cmd.w0 & 0xFFFF) + kBase, cmd.w1 & 0xFFF);
            break;
        case A_ENVMIXER:
            EnvMixer(cmd, entry);
            break;
        case A_LOADBUFF:
            LoadBuffer(cmd, entry);
            break;
        case A_RESAMPLE:
            Resample(cmd, entry);
            break;
        case A_SAVEBUFF:
            SaveBuffer(cmd, entry);
            break;
        case A_SETVOL:
            SetVolume(s, cmd);
            break;
        case A_DMEMMOVE:
            // The length is rounded up to a multiple of 4, so 0x16E bytes move as 0x170.
            MoveDmem(dmem, (cmd.w0 & 0xFFFF) + kBase, (cmd.w1 >> 16) + kBase, ((cmd.w1 & 0xFFFF) + 3) & 0xFFFC);
            break;
        case A_LOADADPCM:
            LoadBook(s, cmd, entry);
            break;
        case A_MIXER:
            Mixer(dmem, cmd);
            break;
        case A_INTERLEAVE:
            Interleave(dmem);
            break;
        case A_SETLOOP:
            // Without a registered address the previous loop address stays in force.
            if (entry != nullptr) {
                s.gLoop = entry->addr;
            }
            break;
        default:
            Warn("unknown audio command", cmd);
            break;
        }
    }
}

} // namespace

AcmdState& State() {
    return sState;
}

// The limit of 8 is shared by all warning texts, and Reset arms it again.
void Warn(const char* text, const Acmd& cmd) {
    if (State().warnings.fetch_add(1) < kMaxWarnings) {
        std::fprintf(stderr, "[audio] %s: %08x %08x\n", text, cmd.w0, cmd.w1);
    }
}

// Bytes beyond the last whole command are dropped: a size of 20 copies two commands.
std::shared_ptr<const void> CopyTask(const void* data, uint32_t size) {
    auto copy = std::make_shared<TaskCopy>();
    const size_t count = size / sizeof(Acmd);
    const auto* commands = static_cast<const Acmd*>(data);
    copy->commands.assign(commands, commands + count);
    copy->entries.resize(count);
    copy->registered.assign(count, 0);
    AcmdState& s = State();
    std::lock_guard lock(s.gAddrLock);
    for (size_t i = 0; i < count; i++) {
        // Searched with the original command's address, since that is the one registered; the
        // copy's own address would find nothing.
        if (const auto it = s.gAddr.find(&commands[i]); it != s.gAddr.end()) {
            copy->entries[i] = it->second;
            copy->registered[i] = 1;
        }
    }
    return copy;
}

// The pointer must come from CopyTask, because the cast has no means of checking it.
void RunTaskCopy(const void* copy) {
    const auto& task = *static_cast<const TaskCopy*>(copy);
    Run(task.commands.data(), task.commands.size(), CopyLookup(task));
}

void Reset() {
    AcmdState& s = State();
    {
        std::lock_guard lock(s.gAddrLock);
        Lumo::StateRecords::Reset(static_cast<AcmdRecord&>(s));
    }
    // The counter is cleared separately because resetting the AcmdRecord part does not reach it.
    s.warnings.store(0);
}

} // namespace Port::AudioHle

extern "C" u32 Port_AcmdAddr(void* cmd, uintptr_t addr, int kind) {
    // The range from 0 to UINTPTR_MAX leaves the load effectively unrestricted.
    return Port_AcmdAddrSpan(cmd, addr, kind, 0, UINTPTR_MAX);
}

extern "C" u32 Port_AcmdAddrSpan(void* cmd, uintptr_t addr, int kind, uintptr_t begin, uintptr_t end) {
    Port::AudioHle::AcmdState& s = Port::AudioHle::State();
    {
        std::lock_guard lock(s.gAddrLock);
        // Assignment replaces the entry of a reused command slot, so a list can be rebuilt in the
        // same memory.
        s.gAddr[cmd] = {addr, kind, begin, end};
    }
    return static_cast<u32>(addr);
}

// The list is read in place, so it must not be refilled until this returns.
extern "C" void Port_RunAudioTask(const void* data, u32 size) {
    if (size < sizeof(Acmd)) {
        return;
    }
    Port::AudioHle::Run(static_cast<const Acmd*>(data), size / sizeof(Acmd), Port::AudioHle::LiveLookup());
}
