#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Pieces of the crash report that are formatted inside a signal handler: no allocation,
// no locale, no stdio. Every function writes a NUL-terminated text of at most cap - 1
// characters (cut like snprintf) and returns the length written.
namespace Lumo::CrashReportFormat {

// The name line of a signal the crash handler reports, or nullptr for any other signal.
const char* SignalName(int sig) noexcept;

// "Signal: <sig>"
std::size_t FormatSignalLine(char* out, std::size_t cap, int sig) noexcept;

// "<label>0x<value as 16 upper-case hex digits>", e.g. "RAX: 0x00000000DEADBEEF".
std::size_t FormatRegisterLine(char* out, std::size_t cap, const char* label, std::uint64_t value) noexcept;

// "<index> ", the prefix of one traceback line.
std::size_t FormatFrameIndex(char* out, std::size_t cap, int index) noexcept;

// The report's register lines in order: the label and the slot in the saved context's general
// registers (gregs).
struct RegisterSlot {
    const char* label;
    int greg;
};
extern const std::array<RegisterSlot, 18> kRegisterOrder;

} // namespace Lumo::CrashReportFormat
