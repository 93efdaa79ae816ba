#include "game/battle/battle_fragment_bytes.h"

#include "port/lift/frist_lift.h"

extern "C" const u8* BattleFragment_ConsoleBytes(u32 addr, u32 len) {
    if (addr == 0) {
        return nullptr;
    }
    // Without tables an address resolves to itself: only storage the lifting knows is taken, and only when it kept
    // the console bytes; storage in host form is read from the image instead.
    const auto* host = reinterpret_cast<const u8*>(FLift_Resolve(addr));
    if (host != nullptr && FLift_IsLifted(host) != 0 && FLift_IsRaw(host) != 0 && Port::Lift::HostExtent(host) >= len) {
        return host;
    }
    return FLift_ImageData(addr, len);
}
