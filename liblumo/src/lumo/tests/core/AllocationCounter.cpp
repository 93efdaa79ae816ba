/*
 * Replaces the program's global operator new and delete with malloc and free, and counts the calls
 * to new while a flag is set. Start() zeroes the counter before it raises the flag, and Stop()
 * lowers the flag and returns the total. Both use two atomics shared by the whole process, so
 * allocations made on other threads in that time are counted too.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> sCounting{false};
std::atomic<std::size_t> sAllocations{0};
} // namespace

void AllocationCounter::Start() {
    sAllocations = 0;
    sCounting = true;
}

std::size_t AllocationCounter::Stop() {
    sCounting = false;
    return sAllocations.load();
}

namespace {

void* Allocate(std::size_t size) noexcept {
    if (sCounting.load(std::memory_order_relaxed)) {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which the throwing forms would take for a failure, so a request
    // for 0 bytes asks for 1.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Every unaligned form is replaced, so that all of them pair with the same free.
void* operator new(std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
