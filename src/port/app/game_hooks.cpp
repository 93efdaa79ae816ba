#include "port/app/game_hooks.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "port/devices/rom_image.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"
#include "port/os/address_space.h"
#include "port/os/port_os.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace Port::GameHooks {
namespace {

// Logs into this file every frame on which the battle's mode, phase, step or acting side changed.
constinit Lumo::EnvSwitch sPhaseLogSwitch("PORT_PHASELOG");
// Logs every sound the game plays into this file, with its frame.
constinit Lumo::EnvSwitch sSoundLogSwitch("PORT_SOUNDLOG");
// Cuts the computer's creatures to 1 HP while a player chooses; looked at on every call.
constinit Lumo::EnvSwitch sDebugWeakComSwitch("PORT_DEBUG_WEAK_COM");

constexpr uint64_t kAnchorRetraces = 4;

// The logs are written by console threads, which run one at a time: no lock.
struct LogState {
    bool phaseOpened = false;
    std::FILE* phaseLog = nullptr;
    std::array<int, 6> lastPhase = {-9, 0, 0, 0, 0, 0};
    bool soundOpened = false;
    std::FILE* soundLog = nullptr;
    bool operator==(const LogState&) const = default;
};
LogState sLogs;
[[maybe_unused]] const bool kGameHooksRegistered = Lumo::StateRecords::Register("battle logs and HUD anchors", sLogs);

// Set while the battle HUD is drawn, read by the battle stage's callbacks: atomics, beside the record.
std::atomic<const void*> sHudCamLeft{nullptr};
std::atomic<const void*> sHudCamRight{nullptr};
std::atomic<uint64_t> sHudCamTick{0};

std::FILE* OpenLog(const Lumo::EnvSwitch& name) {
    if (!name.IsSet()) {
        return nullptr;
    }
    std::string why;
    std::FILE* file = Lumo::RegularFile::OpenAnew(name.Text(), &why);
    if (file == nullptr) {
        std::fprintf(stderr, "[log] cannot write %s (%s)\n", name.CString(), why.c_str());
    }
    return file;
}

void* AsHostPointer(uintptr_t value) {
    return IsHostPointer(value) ? reinterpret_cast<void*>(value) : nullptr;
}

// A segment or fragment slot may map back into console memory: only the lifted data can stand for that.
void* HostOrLifted(uintptr_t mapped) {
    if (void* host = AsHostPointer(mapped)) {
        return host;
    }
    if (mapped >= 0x80000000u && mapped <= 0xFFFFFFFFu) {
        return AsHostPointer(FLift_Resolve(static_cast<uint32_t>(mapped)));
    }
    return nullptr;
}

} // namespace

void Reset() {
    if (sLogs.phaseLog != nullptr) {
        std::fclose(sLogs.phaseLog);
    }
    if (sLogs.soundLog != nullptr) {
        std::fclose(sLogs.soundLog);
    }
    sLogs = {};
    sHudCamLeft.store(nullptr);
    sHudCamRight.store(nullptr);
    sHudCamTick.store(0);
}

} // namespace Port::GameHooks

using namespace Port::GameHooks;

extern "C" {

void Port_PhaseLog(int mode, int phase, int step, int substep, int side, int kind) {
    if (!sLogs.phaseOpened) {
        sLogs.phaseOpened = true;
        sLogs.phaseLog = OpenLog(sPhaseLogSwitch);
    }
    const std::array<int, 6> values = {mode, phase, step, substep, side, kind};
    if (sLogs.phaseLog == nullptr || values == sLogs.lastPhase) {
        return;
    }
    sLogs.lastPhase = values;
    std::fprintf(sLogs.phaseLog, "P %llu %d %d %d %d %d %d\n", static_cast<unsigned long long>(Port_ViTick()), mode,
                 phase, step, substep, side, kind);
    std::fflush(sLogs.phaseLog);
}

void Port_SoundLog(const char* what, int a0, int a1) {
    if (!sLogs.soundOpened) {
        sLogs.soundOpened = true;
        sLogs.soundLog = OpenLog(sSoundLogSwitch);
    }
    if (sLogs.soundLog == nullptr) {
        return;
    }
    std::fprintf(sLogs.soundLog, "S %llu %s %d %d\n", static_cast<unsigned long long>(Port_ViTick()),
                 what != nullptr ? what : "", a0, a1);
    std::fflush(sLogs.soundLog);
}

void Port_SetHudAnchorCameras(const void* left, const void* right) {
    sHudCamLeft.store(left);
    sHudCamRight.store(right);
    sHudCamTick.store(Port_ViTick());
}

int Port_HudAnchorSide(const void* camera) {
    if (camera == nullptr || Port_ViTick() - sHudCamTick.load() > kAnchorRetraces) {
        return 0;
    }
    if (camera == sHudCamLeft.load()) {
        return -1;
    }
    return camera == sHudCamRight.load() ? 1 : 0;
}

int Port_DebugWeakCom(void) {
    if (sDebugWeakComSwitch.IsSetNow()) {
        return 1;
    }
    return CVarGet(Port::kCVarLauncherDebug) != 0 && CVarGet(Port::kCVarLauncherDebugWeakCom) != 0 ? 1 : 0;
}

void* Port_ResolveQZXAddress(uintptr_t addr) {
    // An offset past what the segment or slot maps names nothing: the address comes from console data.
    if (addr <= 0x0FFFFFFFu) {
        const uintptr_t mapped = Memmap_GetSegmentVaddr(addr);
        const bool inside = (addr & 0xFFFFFF) < gSegments[(addr >> 24) & 0xF].size;
        return mapped != addr && inside ? HostOrLifted(mapped) : nullptr;
    }
    if (addr >= FRAGMENT_WINDOW_BASE && addr <= 0x8FFFFFFFu) {
        const uintptr_t mapped = Memmap_GetFragmentVaddr(addr);
        const bool inside = (addr & 0xFFFFF) < gFragments[((addr >> 20) & 0xFF) - 16].size;
        return mapped != addr && inside ? HostOrLifted(mapped) : nullptr;
    }
    if (addr >= PORT_VBLOB_BASE && addr <= 0x4FFFFFFFu) {
        return Port_VResolve(static_cast<u32>(addr));
    }
    return nullptr;
}

const uint8_t* Port_RomBytes(void) {
    return Port::RomSize() != 0 ? Port::RomData() : nullptr;
}

size_t Port_RomLength(void) {
    return Port::RomSize();
}

} // extern "C"
