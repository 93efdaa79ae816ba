#include "port/os/os_controller_bits.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/Env.h"
#include "port/cvar_keys.h"
#include "port/os/env_switches.h"

#include <atomic>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The plugged controller ports as digits 1-4 (port 1 always), in place of the settings and the replay.
constinit Lumo::EnvSwitch sControllers("PORT_CONTROLLERS");
// -1 until computed.
std::atomic<int> sControllerBits{-1};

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
    std::ifstream file(path);
    if (!file) {
        return 1;
    }
    int bits = 1;
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with(kPrefix)) {
            bits = BitsFromDigits(std::string_view(line).substr(kPrefix.size()));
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
