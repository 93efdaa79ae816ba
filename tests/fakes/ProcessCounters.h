#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace Fakes {

// What the kernel counts for this process: the bytes it has read from files and pipes (rchar), so that a test can
// tell how often a file was read.
inline uint64_t BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A line of /proc/self/status in KiB: "VmRSS:" (resident now), "VmHWM:" (the peak).
inline long StatusKiB(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name, 0) == 0) {
            return std::strtol(line.c_str() + name.size(), nullptr, 10);
        }
    }
    return 0;
}

// From here on VmHWM is the peak since now.
inline void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace Fakes
