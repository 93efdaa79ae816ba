#pragma once

#include <cstddef>

// Counts the allocations made through the global operator new of this test program while counting is on. The
// replacement lives in its own file so that the compiler never sees it inlined beside the code under test.
namespace AllocationCounter {

void Start();
// Stops counting and returns the number of allocations since Start.
std::size_t Stop();

} // namespace AllocationCounter
