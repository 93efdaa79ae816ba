// The shader caches the program finds on disk. The first byte chooses what the rest is: 0, a compiled-shader cache
// entry (its header names the key below); 1, a Vulkan pipeline cache file; 2, the list of programs to build at start.
#include "port/engine/shader_warmup.h"
#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include "fakes/TemporaryFolder.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t kEntryKey = 0x5155454E4C4F5746ULL;

Fakes::TemporaryFolder& Scratch() {
    static Fakes::TemporaryFolder sScratch("quenlow-fuzz-shader-cache");
    return sScratch;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        static Rastra::ShaderDiskCache sCache = [] {
            Rastra::ShaderDiskCache cache;
            cache.OpenAt(Scratch().Path(), "fuzz");
            return cache;
        }();
        Fakes::TemporaryFolder::Write(sCache.PathFor(kEntryKey), rest);
        const std::vector<char> payload = sCache.Load(kEntryKey);
        if (!payload.empty()) {
            // A valid entry survives a store and a load unchanged.
            sCache.Store(kEntryKey, payload.data(), payload.size());
            if (sCache.Load(kEntryKey) != payload) {
                __builtin_trap();
            }
        }
        break;
    }
    case 1: {
        uint8_t uuid[VK_UUID_SIZE] = {};
        for (uint32_t i = 0; i < VK_UUID_SIZE; i++) {
            uuid[i] = static_cast<uint8_t>(i * 7);
        }
        Rastra::VkRules::CheckPipelineCacheHeader(std::vector<char>(rest.begin(), rest.end()), 0x10DE, 0x2204, uuid);
        break;
    }
    default: {
        std::vector<Port::ShaderKey> keys;
        Port::Parse(std::string(rest), keys);
        break;
    }
    }
    return 0;
}
