/*
 * Checks what the Vulkan backend keeps between starts, namely the driver's pipeline cache, the
 * list of drawn pipelines and compiled SPIR-V, and the programs it builds ahead on worker threads.
 * The usual pattern is to draw or plant a file, end the session, start another over the same
 * folder and look at the files and counters. Ending the session is what writes the pipeline cache,
 * so a file is planted or read only after the session is reset. A new session may fail to start,
 * which is why the Vulkan requirement is repeated after a restart.
 */
#include "ApiDraw.h"
#include "VkHarness.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VkTest;
using namespace GlTest;
using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// The temporary folder belongs to the fixture and not to the session, so the cache files outlive a
// session reset within one test and are gone from view for the next test.
class VulkanCaches : public VkFixture {
protected:
    // One frame drawing the input-colour program twice with one state into a fresh offscreen target.
    void DrawFrame() {
        const int fb = Offscreen(32, 32);
        Api().NewFrame();
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // with its next statement.
        ASSERT_TRUE(Api().FrameActive());
        Api().StartFrame();
        Target(Api(), fb, 32, 32);
        Rastra::ShaderProgram* prg = Api().LookupShader(kInput1Id0, kNoCustomShader);
        if (prg == nullptr) {
            prg = Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
        }
        Api().LoadShader(prg);
        // Both quads share program and state and differ only in vertices, so together they need
        // one pipeline.
        Draw(Api(), ColouredQuad(-1, -1, 0, 0, 1, 0, 0));
        Draw(Api(), ColouredQuad(0, 0, 1, 1, 0, 1, 0));
        Api().EndFrame();
    }

    fs::path CacheFile() const { return mTemp.Path() / "vulkan_pipeline_cache.bin"; }
    fs::path ListFile() const { return mTemp.Path() / "vulkan_pipelines.txt"; }

    // Waits for the prebuild to finish the caller's part and for its workers to end.
    void WaitForPrebuild() {
        Fakes::Watchdog watchdog("the Vulkan prebuild");
        // Progress covers just the caller's list and can reach 1 while recorded pairs are still
        // being built, so the running workers are waited for as well. The watchdog guards against
        // a wait that never ends.
        while (Api().ShaderPrebuildProgress() < 1.0f || Api().PrebuildRunning() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(VulkanCaches, DrawnPipelinesAreListedOnceAndTheDriverCacheIsKeptForTheNextStart) {
    REQUIRE_VULKAN(*mSession);
    EXPECT_EQ(Api().PipelineCacheLoadedBytes(), 0u);
    DrawFrame();
    DrawFrame();
    mSession.reset(); // the backend saves its cache when it goes

    const std::string list = TemporaryFolder::Read(ListFile());
    unsigned long long id0 = 0;
    unsigned long long id1 = 0;
    unsigned key = 0;
    // A line of the list is three hexadecimal fields: the two shader ids and the pipeline's state
    // key.
    ASSERT_EQ(std::sscanf(list.c_str(), "%llx %llx %x", &id0, &id1, &key), 3) << list;
    EXPECT_EQ(id0, kInput1Id0);
    EXPECT_EQ(id1, kNoCustomShader);
    EXPECT_EQ(key, 0x11u) << "one sample, a depth buffer, no depth test or writes";
    // Two frames of two draws used the same pipeline four times, yet it takes one line.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    const std::string cache = TemporaryFolder::Read(CacheFile());
    // Vulkan's version one cache header is 32 bytes: four 32-bit fields and a 16-byte UUID. The
    // header version is the second field, hence the offset of 4 below.
    ASSERT_GE(cache.size(), 32u);
    uint32_t version = 0;
    std::memcpy(&version, cache.data() + 4, 4);
    EXPECT_EQ(version, 1u);
    // No temporary sibling of the cache file may remain once the save is done.
    EXPECT_FALSE(fs::exists(CacheFile().string() + ".tmp"));

    Start();
    REQUIRE_VULKAN(*mSession);
    EXPECT_EQ(Api().PipelineCacheLoadedBytes(), cache.size()) << "this driver's own data is used";
    DrawFrame();
    mSession.reset();
    EXPECT_EQ(TemporaryFolder::Read(ListFile()), list) << "a pair listed before is not written again";
}

TEST_F(VulkanCaches, ACacheFileFromElsewhereIsNeverHandedToTheDriver) {
    REQUIRE_VULKAN(*mSession);
    // The running session would write its own cache over the planted file when it ends, so it goes
    // first.
    mSession.reset();
    // The first content is shorter than the 32-byte header. The second is long enough, but its
    // version field reads 0x01010101 instead of 1.
    const std::vector<std::string> files = {std::string(10, 'x'), std::string(4096, '\x01')};
    for (const std::string& content : files) {
        {
            // The inner scope closes the stream, so the content is on disk before the session
            // starts and looks for it.
            std::ofstream out(CacheFile(), std::ios::binary | std::ios::trunc);
            out << content;
        }
        Start();
        REQUIRE_VULKAN(*mSession);
        EXPECT_EQ(Api().PipelineCacheLoadedBytes(), 0u) << content.size() << " bytes";
        // The session must still draw after turning the file down. Its own save at the reset does
        // not disturb the next round, which truncates the file first.
        DrawFrame();
        mSession.reset();
    }
}

// A link in the pipeline cache's place had the file it named replaced with the driver's data, and the list added its
// lines to the file its link named. Both are the program's own: a link in their place is refused with one warning,
// and the files they name keep their bytes.
TEST_F(VulkanCaches, ALinkInACacheFilesPlaceLeavesTheFileItNamesAlone) {
    REQUIRE_VULKAN(*mSession);
    mSession.reset();
    TemporaryFolder elsewhere("quenlow-victim");
    const fs::path cache = elsewhere.Path() / "cache.txt";
    const fs::path list = elsewhere.Path() / "list.txt";
    TemporaryFolder::Write(cache, "the user's own cache text");
    TemporaryFolder::Write(list, "the user's own list\n");
    // The links are made while no session runs, so the next one meets them both when it loads and
    // when it saves.
    fs::create_symlink(cache, CacheFile());
    fs::create_symlink(list, ListFile());
    // Capture begins before the start, so a warning given while loading would be counted along
    // with one given at the end.
    Fakes::LogCapture log;
    Start();
    REQUIRE_VULKAN(*mSession);
    DrawFrame();
    // The single warning has to hold over two frames and the shutdown, not just over the first
    // attempt.
    DrawFrame();
    mSession.reset();
    EXPECT_EQ(TemporaryFolder::Read(cache), "the user's own cache text");
    EXPECT_EQ(TemporaryFolder::Read(list), "the user's own list\n");
    const std::string refused = " is a symbolic link, which is not written through";
    EXPECT_EQ(log.Count("the pipeline cache " + CacheFile().string() + refused), 1u) << log.Text();
    EXPECT_EQ(log.Count("Nothing is added to " + ListFile().string() + ": it" + refused), 1u) << log.Text();
}

TEST_F(VulkanCaches, TheListFileGivesTheNextStartItsRecipes) {
    REQUIRE_VULKAN(*mSession);
    mSession.reset();
    {
        std::ofstream out(ListFile());
        // The third line is well formed but follows a broken one, so it tells stopping apart from
        // skipping: skipping would queue two recipes, stopping queues one.
        out << "0000000001080108 fffffffffffe0000 71\n";
        out << "not a line\n";
        out << "0000000001080108 fffffffffffe0001 11\n";
    }
    Start();
    REQUIRE_VULKAN(*mSession);
    // The counters live outside the session, so they are cleared before the part that is measured.
    Rastra::VkStat() = {};
    // With an empty list from the caller, what is queued can come only from the file.
    ASSERT_TRUE(Api().PrebuildShadersAsync({}));
    WaitForPrebuild();
    EXPECT_EQ(Api().PrebuildQueueLength(), 1u) << "reading stops at the first line without three fields";
    Api().CreateAndLoadNewShader(0x0000000001080108ULL, 0xfffffffffffe0000ULL);
    EXPECT_EQ(Rastra::VkStat().prebuiltPrograms, 1) << "built ahead from the recorded recipe";
}

TEST_F(VulkanCaches, PrebuiltProgramsAreHandedOverAndALaterListIsBuiltToo) {
    REQUIRE_VULKAN(*mSession);
    mSession.reset();
    {
        // A recorded pair outside the lists: built in the background after the caller's part.
        std::ofstream out(ListFile());
        out << std::hex << kTexel0Id0 << " " << (kNoCustomShader | 2) << " 11\n";
    }
    Start();
    REQUIRE_VULKAN(*mSession);
    Rastra::VkStat() = {};
    // Three entries with one repeated leave two pairs, and the recorded pair from the file makes
    // three. Its second id has an extra bit set, so it does not count as a repeat.
    const std::vector<std::pair<uint64_t, uint64_t>> first = {
        {kInput1Id0, kNoCustomShader}, {kTexel0Id0, kNoCustomShader}, {kInput1Id0, kNoCustomShader}};
    ASSERT_TRUE(Api().PrebuildShadersAsync(first));
    EXPECT_EQ(Api().PrebuildQueueLength(), 3u) << "a pair listed twice is queued once, the recorded one after";
    WaitForPrebuild();
    EXPECT_FLOAT_EQ(Api().ShaderPrebuildProgress(), 1.0f);
    Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
    // The counter goes up when a prebuilt program is handed to the render thread, not when a
    // worker finishes it: three were built and one has been asked for.
    EXPECT_EQ(Rastra::VkStat().prebuiltPrograms, 1);

    // The workers have ended: a second list gets workers of its own instead of staying unbuilt, and its progress
    // reaches the end although the recorded pair before it was built outside the first caller's part.
    const uint64_t fogId1 = kNoCustomShader | 2;
    ASSERT_TRUE(Api().PrebuildShadersAsync({{kInput1Id0, fogId1}}));
    // The queue length counts what has ever been queued, finished entries included: three from
    // before and one new.
    EXPECT_EQ(Api().PrebuildQueueLength(), 4u);
    WaitForPrebuild();
    EXPECT_FLOAT_EQ(Api().ShaderPrebuildProgress(), 1.0f);
    Api().CreateAndLoadNewShader(kInput1Id0, fogId1);
    // The counter was not cleared in between, so this is the first handover plus the one just
    // made.
    EXPECT_EQ(Rastra::VkStat().prebuiltPrograms, 2);
}

TEST_F(VulkanCaches, AProgramTheRenderThreadBuiltFirstIsSkippedByTheWorkers) {
    REQUIRE_VULKAN(*mSession);
    Rastra::VkStat() = {};
    // Built on the calling thread before any worker exists, so the list below contains one pair
    // that is already done.
    Api().CreateAndLoadNewShader(kTexel0Id0, kNoCustomShader);
    ASSERT_TRUE(Api().PrebuildShadersAsync({{kTexel0Id0, kNoCustomShader}, {kInput1Id0, kNoCustomShader}}));
    WaitForPrebuild();
    EXPECT_FLOAT_EQ(Api().ShaderPrebuildProgress(), 1.0f);
    // Just the direct build counts as a program. The worker's build of the other pair shows in
    // neither counter, because nobody has asked for that program.
    EXPECT_EQ(Rastra::VkStat().programs, 1);
    EXPECT_EQ(Rastra::VkStat().prebuiltPrograms, 0);
}

TEST_F(VulkanCaches, PrebuildCanBeSwitchedOff) {
    REQUIRE_VULKAN(*mSession);
    // The session is already running, so the switch has to take effect when the prebuild is
    // requested and not only at start.
    Fakes::ScopedEnv off("PORT_VK_NO_PREBUILD", "1");
    EXPECT_FALSE(Api().PrebuildShadersAsync({{kInput1Id0, kNoCustomShader}}));
    EXPECT_EQ(Api().PrebuildThreadCount(), 0u);
    // A refused prebuild reports full progress, so a caller that waits for 1 does not wait for
    // ever.
    EXPECT_FLOAT_EQ(Api().ShaderPrebuildProgress(), 1.0f);
}

TEST_F(VulkanCaches, SpirvComesFromTheDiskCacheOnTheSecondStart) {
    REQUIRE_VULKAN(*mSession);
    DrawFrame();
    mSession.reset();
    // These totals run on across sessions, so the test compares them with their values before the
    // restart instead of with zero.
    const int hitsBefore = Rastra::SpirvCacheHits();
    const int compilesBefore = Rastra::SpirvCompiles();
    Start();
    REQUIRE_VULKAN(*mSession);
    DrawFrame();
    EXPECT_EQ(Rastra::SpirvCompiles(), compilesBefore) << "nothing compiled again";
    EXPECT_GT(Rastra::SpirvCacheHits(), hitsBefore);
}

} // namespace
