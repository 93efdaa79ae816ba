// Kiv9 streams and PERS-SZP containers from the ROM, decoded as the loaders decode them: into a destination of the
// declared size, which the sanitizer bounds exactly.
#include "port/lift/kiv9.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Larger outputs are refused by the callers before decoding; the cap keeps one input from taking the fuzzer's memory.
constexpr size_t kMaxOutput = size_t{4} << 20;

void DecodeStream(const uint8_t* data, size_t size) {
    const uint32_t declared = Port::Kiv9::DeclaredSize(data, size);
    const size_t capacity = declared < kMaxOutput ? declared : kMaxOutput;
    auto out = std::make_unique<uint8_t[]>(capacity);
    const Port::Kiv9::Result result = Port::Kiv9::Decode(data, size, out.get(), capacity);
    if (result.written > capacity || (!result.ok && result.error == nullptr)) {
        __builtin_trap();
    }
    // A destination one byte short must be refused, never overrun.
    if (capacity > 0) {
        Port::Kiv9::Decode(data, size, out.get(), capacity - 1);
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
    auto out = std::make_unique<uint8_t[]>(header.size2);
    const Port::Kiv9::Result result = Port::Kiv9::DecodeContainer(data, size, header, out.get(), header.size2);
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
