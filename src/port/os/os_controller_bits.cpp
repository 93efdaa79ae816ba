#include "port/os/os_controller_bits.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "port/os/env_switches.h"

#include <atomic>
#include <string>
#include <string_view>

namespace {

// The plugged controller ports as digits 1-4 (port 1 always), in place of the settings and the replay.
constinit Lumo::EnvSwitch sControllers("PORT_CONTROLLERS");
// -1 until computed.
std::atomic<int> sControllerBits{-1};
// A lone atomic, not a copyable record: the register looks at what it holds.
[[maybe_unused]] const bool kControllerBitsRegistered =
    Lumo::StateRecords::Register("controller bits", &sControllerBits, [] { return sControllerBits.load() == -1; });

int BitsFromDigits(std::string_view digits) {
    int bits = 1;
    for (const char c : digits) {
        if (c >= '1' && c <= '4') {
            bits |= 1 << (c - '1');
        }
    }
    return bits;
}

int BitsFromRecording(const std::string& path) {
    constexpr std::string_view kPrefix = "# controllers ";
    // A FIFO or a device named as the replay is never waited on; the replay itself reports it.
    const auto text = Lumo::RegularFile::ReadAll(path, Port::kMaxRecordingBytes);
    if (!text) {
        return 1;
    }
    int bits = 1;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with(kPrefix)) {
            bits = BitsFromDigits(line.substr(kPrefix.size()));
        }
    }
    return bits;
}

int BitsFromSettings() {
    int bits = 1;
    for (int port = 2; port <= 4; port++) {
        const std::string name = Port::kCVarControllerPrefix + std::to_string(port) + ".PluggedIn";
        if (CVarGetInteger(name.c_str(), 0) != 0) {
            bits |= 1 << (port - 1);
        }
    }
    return bits;
}

int ComputeControllerBits() {
    if (sControllers.IsSet()) {
        return BitsFromDigits(sControllers.Text());
    }
    if (Port::sPortReplay.IsSet()) {
        return BitsFromRecording(Port::sPortReplay.Text());
    }
    return BitsFromSettings();
}

} // namespace

extern "C" int Port_ControllerBits(void) {
    int bits = sControllerBits.load(std::memory_order_acquire);
    if (bits < 0) {
        bits = ComputeControllerBits();
        sControllerBits.store(bits, std::memory_order_release);
    }
    return bits;
}

void Port::Os::ControllerBits::Reset() {
    sControllerBits.store(-1, std::memory_order_release);
}
