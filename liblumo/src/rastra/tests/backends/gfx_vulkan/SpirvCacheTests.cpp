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

class SpirvCache : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend does this once when it starts; the compiler is reference-counted.
        glslang_initialize_process();
        mCache.OpenAt(mFolder.Path(), "vulkan-spirv");
    }

    Fakes::ScopedEnv mNoSwitch{"PORT_NO_SHADER_DISK_CACHE", std::nullopt};
    Fakes::TemporaryFolder mFolder{"quenlow-spirv"};
    Rastra::ShaderDiskCache mCache;
};

// A cache entry whose payload was damaged and whose checksum was then recomputed passes every check of the cache
// itself; handed to the driver it failed the backend and turned Vulkan off for the next start.
TEST_F(SpirvCache, AnEntryThatIsNoValidModuleIsCompiledAgainAndReplaced) {
    const std::vector<uint32_t> compiled = Rastra::CompileGlslToSpirv(mCache, kFragment, false);
    ASSERT_GT(compiled.size(), 5u);

    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(mFolder.Path() / "vulkan-spirv")) {
        entries.push_back(entry.path());
    }
    ASSERT_EQ(entries.size(), 1u);
    const uint64_t key = std::strtoull(entries[0].stem().c_str(), nullptr, 16);
    std::vector<uint32_t> damaged = compiled;
    // Header intact, every instruction after it garbage.
    for (size_t i = 5; i < damaged.size(); i++) {
        damaged[i] = 0xFFFF0000u | static_cast<uint32_t>(i);
    }
    const std::vector<char> damagedEntry = Rastra::SpirvCachePayload(kFragment, false, damaged);
    mCache.Store(key, damagedEntry.data(), damagedEntry.size());

    const int compilesBefore = Rastra::SpirvCompiles();
    Fakes::LogCapture log;
    EXPECT_EQ(Rastra::CompileGlslToSpirv(mCache, kFragment, false), compiled);
    EXPECT_EQ(Rastra::SpirvCompiles(), compilesBefore + 1);
    EXPECT_TRUE(log.Contains("is not a valid module; compiling it again")) << log.Text();
    EXPECT_EQ(mCache.Load(key), Rastra::SpirvCachePayload(kFragment, false, compiled))
        << "the damaged entry was replaced";

    const int hitsBefore = Rastra::SpirvCacheHits();
    EXPECT_EQ(Rastra::CompileGlslToSpirv(mCache, kFragment, false), compiled);
    EXPECT_EQ(Rastra::SpirvCacheHits(), hitsBefore + 1);
}

constexpr const char* kOtherFragment = "#version 450\n"
                                       "layout(location = 0) in vec4 shade;\n"
                                       "layout(location = 0) out vec4 color;\n"
                                       "void main() { color = shade; }\n";

// Two valid entries swapped with each other (their headers made to match their new names) passed every check: each
// was a valid module, only not the module of its key, and the GUI pipeline failed every Vulkan start.
TEST_F(SpirvCache, AnEntryThatIsAnotherShadersModuleIsCompiledAgainAndReplaced) {
    const std::vector<uint32_t> mine = Rastra::CompileGlslToSpirv(mCache, kFragment, false);
    const std::vector<uint32_t> other = Rastra::CompileGlslToSpirv(mCache, kOtherFragment, false);
    ASSERT_GT(mine.size(), 5u);
    ASSERT_NE(mine, other);

    const uint64_t key = Rastra::SpirvCacheKey(kFragment, false);
    const std::vector<char> swapped = mCache.Load(Rastra::SpirvCacheKey(kOtherFragment, false));
    ASSERT_FALSE(swapped.empty());
    mCache.Store(key, swapped.data(), swapped.size());

    const int compilesBefore = Rastra::SpirvCompiles();
    Fakes::LogCapture log;
    EXPECT_EQ(Rastra::CompileGlslToSpirv(mCache, kFragment, false), mine);
    EXPECT_EQ(Rastra::SpirvCompiles(), compilesBefore + 1);
    EXPECT_TRUE(log.Contains("is not the module of its source; compiling it again")) << log.Text();
    EXPECT_EQ(mCache.Load(key), Rastra::SpirvCachePayload(kFragment, false, mine)) << "the wrong entry was replaced";
    const int hitsBefore = Rastra::SpirvCacheHits();
    EXPECT_EQ(Rastra::CompileGlslToSpirv(mCache, kFragment, false), mine);
    EXPECT_EQ(Rastra::SpirvCacheHits(), hitsBefore + 1);
}

} // namespace
