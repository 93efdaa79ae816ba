// Kiv9 streams and PERS-SZP containers from the ROM, decoded as the loaders decode them: into a destination of the
// declared size, which the sanitizer bounds exactly.
#include "port/lift/kiv9.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Larger outputs are refused by the callers before decoding; the cap keeps one input from taking the fuzzer's memory.
constexpr size_t kMaxOutput = size_t{4} << 20;

// A destination of exactly `capacity` bytes without a fresh allocation per input (clearing megabytes for each input
// cost more than the decoding): the end of one buffer, whose part before the destination is poisoned, so that a
// write past its end or a read before its start is still a fault the sanitizer reports.
uint8_t* Destination(size_t capacity) {
    static const std::unique_ptr<uint8_t[]> sBuffer = std::make_unique<uint8_t[]>(kMaxOutput);
    uint8_t* const out = sBuffer.get() + (kMaxOutput - capacity);
    ASAN_UNPOISON_MEMORY_REGION(sBuffer.get(), kMaxOutput);
    ASAN_POISON_MEMORY_REGION(sBuffer.get(), kMaxOutput - capacity);
    return out;
}

void DecodeStream(const uint8_t* data, size_t size) {
    const uint32_t declared = Port::Kiv9::DeclaredSize(data, size);
    const size_t capacity = declared < kMaxOutput ? declared : kMaxOutput;
    const Port::Kiv9::Result result = Port::Kiv9::Decode(data, size, Destination(capacity), capacity);
    if (result.written > capacity || (!result.ok && result.error == nullptr)) {
        __builtin_trap();
    }
    // A destination one byte short must be refused, never overrun.
    if (capacity > 0) {
        Port::Kiv9::Decode(data, size, Destination(capacity - 1), capacity - 1);
    }
}

void DecodeContainer(const uint8_t* data, size_t size) {
    Port::Kiv9::Container header;
    const char* error = nullptr;
    if (!Port::Kiv9::ParseContainer(data, size, header, &error)) {
        if (error == nullptr) {
            __builtin_trap();
        }
        return;
    }
    if (header.size2 > kMaxOutput) {
        return;
    }
    const Port::Kiv9::Result result =
        Port::Kiv9::DecodeContainer(data, size, header, Destination(header.size2), header.size2);
    if (result.written > header.size2) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-size copy: a read one byte past the input is a fault the sanitizer reports.
    std::vector<uint8_t> bytes(data, data + size);
    if (Port::Kiv9::IsContainer(bytes.data(), bytes.size())) {
        DecodeContainer(bytes.data(), bytes.size());
    } else {
        DecodeStream(bytes.data(), bytes.size());
    }
    return 0;
}
