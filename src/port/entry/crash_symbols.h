#pragma once

// Function names for a crash report's backtrace. Naming needs the allocator and the dynamic loader's lock, either
// of which the crash may have left held, so it runs in a child forked from the crashing handler under a deadline;
// when the child does not finish, the report keeps the bare addresses.

#include <cstddef>
#include <string>

namespace Port {

// The function that holds `address`, demangled, with the offset into it ("Port::Run(int) + 0x1a"), and the
// library's file name after it for code outside the program ("(libc.so.6)"). Where no symbol covers it, the file
// and the offset into it ("(libc.so.6 + 0x91f16)"); empty when nothing is loaded there.
// `returnAddress`: the address is one a call returns to, so the call itself is looked up (its byte before).
std::string FrameFunctionName(const void* address, bool returnAddress);

// Names each frame in a child process and writes its lines ("  0x... name\n", the address as the bare report
// prints it) into `out` (NUL-terminated, at most `capacity` bytes); returns their length, or 0 when the child
// failed or did not finish within `deadlineMs`, in which case nothing of its work is kept. `instruction` is the
// faulting frame's own address (looked up as it is); every other frame is a return address. Async-signal-safe.
size_t NameFramesInChild(void* const* frames, int frameCount, const void* instruction, char* out, size_t capacity,
                         int deadlineMs);

// Tests put a naming step in the child's place that hangs or fails, to show the deadline and the fallback.
using FrameNamer = std::string (*)(const void* address, bool returnAddress);
void SetFrameNamerForTesting(FrameNamer namer);

} // namespace Port
