#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <glslang/Include/glslang_c_interface.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr const char* kFragment = "#version 450\n"
                                  "layout(location = 0) out vec4 color;\n"
                                  "void main() { color = vec4(0.25, 0.5, 0.75, 1.0); }\n";

// A cache entry whose payload was damaged and whose checksum was then recomputed passes every check of the cache
// itself; handed to the driver it failed the backend and turned Vulkan off for the next start.
TEST(SpirvCache, AnEntryThatIsNoValidModuleIsCompiledAgainAndReplaced) {
    // The backend does this once when it starts; the compiler is reference-counted.
    glslang_initialize_process();
    Fakes::ScopedEnv noSwitch{"PORT_NO_SHADER_DISK_CACHE", std::nullopt};
    Fakes::TemporaryFolder folder{"quenlow-spirv"};
    Rastra::ShaderDiskCache cache;
    cache.OpenAt(folder.Path(), "vulkan-spirv");
    const std::vector<uint32_t> compiled = Rastra::CompileGlslToSpirv(cache, kFragment, false);
    ASSERT_GT(compiled.size(), 5u);

    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "vulkan-spirv")) {
        entries.push_back(entry.path());
    }
    ASSERT_EQ(entries.size(), 1u);
    const uint64_t key = std::strtoull(entries[0].stem().c_str(), nullptr, 16);
    std::vector<uint32_t> damaged = compiled;
    // Header intact, every instruction after it garbage.
    for (size_t i = 5; i < damaged.size(); i++) {
        damaged[i] = 0xFFFF0000u | static_cast<uint32_t>(i);
    }
    cache.Store(key, damaged.data(), damaged.size() * sizeof(uint32_t));

    const int compilesBefore = Rastra::SpirvCompiles();
    Fakes::LogCapture log;
    EXPECT_EQ(Rastra::CompileGlslToSpirv(cache, kFragment, false), compiled);
    EXPECT_EQ(Rastra::SpirvCompiles(), compilesBefore + 1);
    EXPECT_TRUE(log.Contains("is not a valid module; compiling it again")) << log.Text();
    const std::vector<char> stored = cache.Load(key);
    ASSERT_EQ(stored.size(), compiled.size() * sizeof(uint32_t));
    EXPECT_EQ(std::memcmp(stored.data(), compiled.data(), stored.size()), 0) << "the damaged entry was replaced";

    const int hitsBefore = Rastra::SpirvCacheHits();
    EXPECT_EQ(Rastra::CompileGlslToSpirv(cache, kFragment, false), compiled);
    EXPECT_EQ(Rastra::SpirvCacheHits(), hitsBefore + 1);
}

} // namespace
