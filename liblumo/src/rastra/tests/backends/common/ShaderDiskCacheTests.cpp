/*
 * Exercises the on-disk shader cache against a real temporary folder: hashing, storing and
 * loading, damaged or foreign files, size limits, pruning and tracing. The fixture opens one cache
 * on the "opengl" subfolder before each test, and the tests then change files behind its back
 * through PathFor, so they also pin the file layout. A bad entry has to come back from Load as an
 * empty vector, and the next Store under the same key has to repair it. Tests that need other
 * environment switches at opening time build a second cache of their own.
 */
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/common/ShaderDiskCache.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rastra::ShaderDiskCache;

class DiskCache : public ::testing::Test {
protected:
    void SetUp() override {
        mCache.OpenAt(mTemp.Path(), "opengl");
        ASSERT_TRUE(mCache.IsOpen());
    }

    std::vector<char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    // Stores the characters without a terminating zero, so the loaded blob compares equal to Bytes
    // of the same text.
    void Store(uint64_t key, const std::string& text) { mCache.Store(key, text.data(), text.size()); }

    size_t FilesIn(const fs::path& dir) {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
            n++;
        }
        return n;
    }

    // Members are destroyed in reverse order, so the cache goes before the folder it works in. The
    // environment override also has to be in place before SetUp opens the cache, or a switch set
    // in the developer's shell would keep it closed.
    Fakes::TemporaryFolder mTemp{"quenlow-cache"};
    Fakes::ScopedEnv mNoSwitch{"PORT_NO_SHADER_DISK_CACHE", std::nullopt};
    ShaderDiskCache mCache;
};

TEST(ShaderDiskCacheHash, IsFnv1aOverLengthPrefixedParts) {
    // With no parts the result is the FNV-1a 64-bit offset basis, untouched.
    EXPECT_EQ(ShaderDiskCache::Hash({}), 0xcbf29ce484222325ULL);
    EXPECT_EQ(ShaderDiskCache::Hash({"abc"}), 0xc11ab6d2519bc2b2ULL);
    // Both lists join to "abc"; only the length put before each part keeps their hashes apart.
    // Changing the hash also changes the names under which callers find their entries.
    EXPECT_NE(ShaderDiskCache::Hash({"a", "bc"}), ShaderDiskCache::Hash({"ab", "c"}));
}

TEST_F(DiskCache, StoredEntryLoadsBackAndIsNamedByItsKey) {
    Store(0x0123456789abcdefULL, "program binary");
    EXPECT_TRUE(fs::exists(mTemp.Path() / "opengl" / "0123456789abcdef.bin"));
    EXPECT_EQ(mCache.PathFor(0x0123456789abcdefULL), mTemp.Path() / "opengl" / "0123456789abcdef.bin");
    EXPECT_EQ(mCache.Load(0x0123456789abcdefULL), Bytes("program binary"));
    EXPECT_TRUE(mCache.Load(42).empty());
    EXPECT_EQ(FilesIn(mTemp.Path() / "opengl"), 1u) << "no temporary file is left";
}

// A FIFO in an entry's place used to block the loading thread for ever.
TEST_F(DiskCache, AnEntryThatIsNoRegularFileIsAMissWithoutBlocking) {
    ASSERT_EQ(::mkfifo(mCache.PathFor(7).c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // regression would hang the test run rather than fail an expectation.
    Fakes::Watchdog watchdog("loading a FIFO cache entry", std::chrono::seconds(20));
    EXPECT_TRUE(mCache.Load(7).empty());
    Store(7, "replaced");
    EXPECT_EQ(mCache.Load(7), Bytes("replaced"));
}

// A link named like an entry had the file it named replaced with a program binary. The folder is the program's own:
// the entry takes the link's place, and the file it named keeps its bytes, as does a hard-linked one.
TEST_F(DiskCache, AnEntryStoredOverALinkLeavesTheFileItNamesAlone) {
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const fs::path victim = elsewhere.Path() / "mine.txt";
    Fakes::TemporaryFolder::Write(victim, "the user's own text");
    fs::create_symlink(victim, mCache.PathFor(7));
    fs::create_hard_link(victim, mCache.PathFor(8));
    for (const uint64_t key : {7, 8}) {
        Store(key, "program binary");
        EXPECT_EQ(mCache.Load(key), Bytes("program binary")) << key;
        // This can only catch the symbolic link of key 7. For the hard link of key 8, the victim's
        // unchanged text below is what shows that the store made a new file instead of writing
        // into the existing one.
        EXPECT_FALSE(fs::is_symlink(mCache.PathFor(key))) << key;
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), "the user's own text");
}

TEST_F(DiskCache, DamagedOrForeignEntriesAreMisses) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"flipped payload byte",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Past the 24 bytes that the "header only" case keeps, offset 30 is payload byte 6:
             // the space after "good" becomes an X. Size and header stay right, so only a check
             // over the payload can notice.
             f.seekp(30);
             f.put('X');
         }},
        {"wrong magic",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.put('X');
         }},
        {"header only", [](const fs::path& p) { fs::resize_file(p, 24); }},
        {"truncated header", [](const fs::path& p) { fs::resize_file(p, 10); }},
        {"copied from another key",
         [](const fs::path& p) {
             // The copied file is intact and would load under key 0xFF, so the miss has to come
             // from comparing the entry with the key that was asked for, not from a checksum.
             fs::copy_file(p.parent_path() / "00000000000000ff.bin", p, fs::copy_options::overwrite_existing);
         }},
    };
    // Has to come before the loop, because the last case copies this entry's file.
    Store(0xFF, "another entry's payload");
    for (const Case& c : cases) {
        Store(7, "a good program binary");
        c.damage(mCache.PathFor(7));
        EXPECT_TRUE(mCache.Load(7).empty()) << c.name;
        Store(7, "a good program binary");
        EXPECT_EQ(mCache.Load(7), Bytes("a good program binary")) << c.name << ": rebuilt by the next store";
    }
}

TEST_F(DiskCache, EmptyAndOversizedBlobsAreNeitherStoredNorLoaded) {
    mCache.Store(1, "", 0);
    EXPECT_FALSE(fs::exists(mCache.PathFor(1)));
    // The limit is inclusive: a blob of exactly kMaxBlobSize is stored and loaded, and one byte
    // more is refused without leaving a file.
    std::vector<char> big(ShaderDiskCache::kMaxBlobSize, 'x');
    mCache.Store(2, big.data(), big.size());
    EXPECT_EQ(mCache.Load(2).size(), ShaderDiskCache::kMaxBlobSize);
    big.push_back('y');
    mCache.Store(3, big.data(), big.size());
    EXPECT_FALSE(fs::exists(mCache.PathFor(3)));
    // A file claiming more than the limit is not read either.
    fs::copy_file(mCache.PathFor(2), mCache.PathFor(3));
    {
        std::ofstream grow(mCache.PathFor(3), std::ios::app | std::ios::binary);
        grow.put('z');
    }
    EXPECT_TRUE(mCache.Load(3).empty());
}

TEST_F(DiskCache, SwitchKeepsTheCacheClosedAndMakesNoFolder) {
    Fakes::ScopedEnv off("PORT_NO_SHADER_DISK_CACHE", "1");
    // The fixture's cache was opened before the switch was set, so a second one is needed to see
    // OpenAt refuse. Store and Load on the closed cache must still be harmless calls.
    ShaderDiskCache cache;
    cache.OpenAt(mTemp.Path(), "vulkan-spirv");
    EXPECT_FALSE(cache.IsOpen());
    cache.Store(5, "abc", 3);
    EXPECT_TRUE(cache.Load(5).empty());
    EXPECT_FALSE(fs::exists(mTemp.Path() / "vulkan-spirv"));
}

TEST_F(DiskCache, OpenUsesTheShaderCacheFolderOfTheApplicationDirectory) {
    Fakes::ScopedEnv home("LUMO_HOME", mTemp.Path().string());
    ShaderDiskCache cache;
    cache.Open("opengl");
    ASSERT_TRUE(cache.IsOpen());
    EXPECT_EQ(cache.PathFor(1).parent_path(), fs::absolute(mTemp.Path() / "shadercache" / "opengl"));
}

TEST_F(DiskCache, PruneRemovesOldEntriesThenTheLeastRecentlyUsedOverTheSizeLimit) {
    // One fixed time serves both for backdating the files and for Prune, so the ages do not depend
    // on how long the test takes. Key 1 is one day old and key 4 four days.
    const auto now = fs::file_time_type::clock::now();
    for (uint64_t key = 1; key <= 4; key++) {
        Store(key, std::string(1000, 'a'));
        fs::last_write_time(mCache.PathFor(key), now - std::chrono::hours(24 * key));
    }
    Store(5, std::string(1000, 'a'));
    fs::last_write_time(mCache.PathFor(5), now - std::chrono::hours(24 * 400));
    // Left behind by a crashed store, and a file that is not ours.
    const fs::path stale = mCache.PathFor(1).string() + ".999.0.tmp";
    // The temporary stream is closed at the end of this statement; otherwise a late flush could
    // overwrite the modification time set on the next line.
    std::ofstream(stale) << "partial";
    fs::last_write_time(stale, now - std::chrono::hours(2));
    std::ofstream(mTemp.Path() / "opengl" / "README") << "kept";

    ShaderDiskCache::Limits limits;
    // Room for exactly two entries with their headers. Once key 5 is gone four remain, so 4 and
    // then 3 have to go. The four bytes of README must not count, or key 2 would be removed as
    // well.
    limits.maxBytes = 2 * (1000 + ShaderDiskCache::kHeaderSize);
    EXPECT_EQ(mCache.Prune(limits, now), 4u); // the stale temp, key 5 (too old), keys 4 and 3 (least recent)
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(mCache.PathFor(5)));
    EXPECT_FALSE(fs::exists(mCache.PathFor(4)));
    EXPECT_FALSE(fs::exists(mCache.PathFor(3)));
    EXPECT_TRUE(fs::exists(mCache.PathFor(2)));
    EXPECT_TRUE(fs::exists(mCache.PathFor(1)));
    EXPECT_TRUE(fs::exists(mTemp.Path() / "opengl" / "README"));
}

TEST_F(DiskCache, LoadingAnEntryMakesItRecentlyUsed) {
    const auto now = fs::file_time_type::clock::now();
    Store(1, "old but used");
    // Prune goes by modification time, so Load has to refresh it. The hour of tolerance below
    // allows for coarse file times while staying far from the 30 days set here.
    fs::last_write_time(mCache.PathFor(1), now - std::chrono::hours(24 * 30));
    ASSERT_FALSE(mCache.Load(1).empty());
    EXPECT_GT(fs::last_write_time(mCache.PathFor(1)), now - std::chrono::hours(1));
}

TEST_F(DiskCache, TraceLinesNameTheBackendAndTheKey) {
    // Set after SetUp has opened the cache, so tracing must not be decided once and for all in
    // OpenAt.
    Fakes::ScopedEnv trace("PORT_TRACE_SHADER_CACHE", "1");
    ::testing::internal::CaptureStderr();
    Store(0xab, "xyz");
    mCache.Load(0xab);
    // Compares the whole of stderr, so any further line printed by Store or Load breaks the test.
    // Keys are padded to 16 hex digits, as in the file names.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[shader-cache] opengl stored 00000000000000ab (3 bytes)\n[shader-cache] opengl hit 00000000000000ab\n");
}

} // namespace
