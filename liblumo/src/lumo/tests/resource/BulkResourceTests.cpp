/*
 * Drives a resource manager through bulk loading, marking dirty, unloading, writing and querying,
 * over a folder with three readable JSON files and one file too short to hold a header. The
 * fixture builds the folder first, then starts the manager on it, and each test body runs once
 * with a one-worker pool and once with four workers. Most checks read the cache afterwards, where
 * a load that failed (NotFound) differs from a path with no entry (NotCached). Entries are keyed
 * by path or hash together with owner and parent, so one file can be cached several times. Tests
 * that start background work without a future wait for the pool before they look.
 */
#include "ResourceTestSupport.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/type/Json.h"
#include "lumo/utils/Crc64.h"

#include "fakes/BinaryResource.h"
#include "fakes/ResourceSetup.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

namespace {

using Lumo::IResource;
using Lumo::ResourceFilter;
using Lumo::ResourceIdentifier;
using Lumo::ResourceManager;
using ResourceTesting::HeldResource;
using ResourceTesting::HoldsError;
using ResourceTesting::JsonFile;
using ResourceTesting::LoadError;

// The parameter is the number of pool workers. A single worker exposes a task that waits for work
// queued behind itself, and four workers let loads overlap.
class BulkResourceTest : public ::testing::TestWithParam<size_t> {
protected:
    BulkResourceTest() : mWatchdog("bulk resource test"), mSetup(GetParam()) {
        mFolder = mSetup.Folder("data", {{"bulk/one.json", JsonFile(R"({"n": 1})")},
                                         {"bulk/two.json", JsonFile(R"({"n": 2})", true)},
                                         {"bulk/bad.json", std::string(10, 'x')},
                                         {"other/three.json", JsonFile(R"({"n": 3})")}});
        mSetup.Init({mFolder});
    }

    ResourceManager& Manager() { return *mSetup.Manager; }
    // Call this after a background operation whose future is not kept. Without it the cache checks
    // would race with the tasks still running.
    void WaitForPool() { mSetup.Pool->Get()->wait(); }

    // Members are built in this order and destroyed in reverse, so the watchdog exists before the
    // setup starts and until its teardown has finished.
    Fakes::Watchdog mWatchdog;
    Fakes::ResourceSetup mSetup;
    std::string mFolder;
};

// The suffix makes the two runs show up as Pool1 and Pool4 in test names.
INSTANTIATE_TEST_SUITE_P(Workers, BulkResourceTest, ::testing::Values(size_t{1}, size_t{4}),
                         [](const auto& testInfo) { return "Pool" + std::to_string(testInfo.param); });

// On a single worker the bulk task used to queue each file's load and wait for it, that is for itself.
TEST_P(BulkResourceTest, LoadResourcesGivesOneElementPerListedFileWithoutWaitingForItself) {
    auto resources = Manager().LoadResources("bulk/*");
    ASSERT_EQ(resources->size(), 3u);
    // The failed file keeps its place as a null element, so the result has 3 elements of which 2
    // are usable.
    EXPECT_EQ(std::count(resources->begin(), resources->end(), nullptr), 1);
    for (const char* path : {"bulk/one.json", "bulk/two.json"}) {
        EXPECT_NE(Manager().GetCachedResource(path), nullptr) << path;
    }
    // A failure is cached as NotFound, while a file outside the pattern was never tried and
    // reports NotCached.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/bad.json"), LoadError::NotFound));
    EXPECT_TRUE(HoldsError(Manager().CheckCache("other/three.json"), LoadError::NotCached));
}

// Callers may pair element i of the result with path i of the listing. For bad.json both sides of
// the comparison are null.
TEST_P(BulkResourceTest, BulkLoadOrderFollowsTheListing) {
    const auto paths = Manager().GetArchiveManager()->ListFiles("bulk/*");
    auto resources = Manager().LoadResources("bulk/*");
    ASSERT_EQ(resources->size(), paths->size());
    for (size_t i = 0; i < paths->size(); i++) {
        EXPECT_EQ((*resources)[i], Manager().GetCachedResource((*paths)[i])) << (*paths)[i];
    }
}

// The filter takes include patterns, exclude patterns, owner and parent. Three files match and one
// is excluded, which leaves 2 elements.
TEST_P(BulkResourceTest, AsyncBulkLoadUsesTheFiltersOwner) {
    const ResourceFilter filter({"bulk/*"}, {"bulk/bad.json"}, 4, nullptr);
    auto future = Manager().LoadResourcesAsync(filter, 3);
    // Readiness is asserted before get(), because get() on a future that never completes would
    // block the test.
    ASSERT_TRUE(Fakes::BecomesReady(future));
    EXPECT_EQ(future.get()->size(), 2u);
    EXPECT_NE(HeldResource(Manager().CheckCache(ResourceIdentifier("bulk/one.json", 4, nullptr))), nullptr);
    // The owner is part of the cache key, so loading for owner 4 leaves nothing under the plain
    // path.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/one.json"), LoadError::NotCached));
}

// With one worker, the outer task occupies the whole pool while LoadResources runs inside it. The
// load can therefore finish only if it does not depend on another worker becoming free.
TEST_P(BulkResourceTest, BulkLoadFromInsideAPoolTaskCompletes) {
    auto manager = mSetup.Manager;
    // The lambda copies the shared pointer, so the manager stays alive for as long as the task
    // holds it.
    auto future = mSetup.Pool->Get()->submit_task([manager] { return manager->LoadResources("bulk/*")->size(); });
    ASSERT_TRUE(Fakes::BecomesReady(future));
    EXPECT_EQ(future.get(), 3u);
}

TEST_P(BulkResourceTest, PatternMatchingNothingLoadsNothing) {
    // The returned pointer is dereferenced directly: no match yields an empty list, not a null
    // pointer.
    EXPECT_TRUE(Manager().LoadResources("nothing/*")->empty());
}

TEST_P(BulkResourceTest, DirtyResourcesMarksCachedOnesAndDropsFailures) {
    auto one = Manager().LoadResource("bulk/one.json");
    ASSERT_NE(one, nullptr);
    // This load is meant to fail. It plants the failure entry that DirtyResources has to drop
    // below.
    EXPECT_EQ(Manager().LoadResource("bulk/bad.json"), nullptr);

    Manager().DirtyResources("bulk/*");
    WaitForPool();

    // A dirty resource stays cached as the same object, so existing holders keep a valid pointer
    // until somebody loads the path again.
    EXPECT_TRUE(one->IsDirty());
    EXPECT_EQ(HeldResource(Manager().CheckCache("bulk/one.json")), one);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/bad.json"), LoadError::NotCached));
    // An uncached path stays uncached.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/two.json"), LoadError::NotCached));

    auto fresh = Manager().LoadResource("bulk/one.json");
    // Since "one" still holds the old object, the new one cannot reuse its address, and differing
    // pointers prove a real reload.
    EXPECT_NE(fresh, one);
}

// Both sets of entries are loaded first, for owner 9 and for the default owner. Unloading takes
// only the patterns from the filter and not its owner, so the owner 9 entry survives while the
// default entries go, the remembered failure included.
TEST_P(BulkResourceTest, UnloadByFilterRemovesOnlyDefaultEntries) {
    const ResourceFilter owned({"bulk/*"}, {}, 9, nullptr);
    Manager().LoadResources(owned);
    Manager().LoadResources("bulk/*");
    const ResourceIdentifier ownedOne("bulk/one.json", 9, nullptr);

    Manager().UnloadResources(owned);

    EXPECT_NE(HeldResource(Manager().CheckCache(ownedOne)), nullptr);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/one.json"), LoadError::NotCached));
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/bad.json"), LoadError::NotCached));
}

TEST_P(BulkResourceTest, AsyncUnloadRemovesTheEntries) {
    Manager().LoadResources("bulk/*");
    Manager().UnloadResourcesAsync("bulk/*", 2);
    WaitForPool();
    EXPECT_TRUE(HoldsError(Manager().CheckCache("bulk/one.json"), LoadError::NotCached));
}

TEST_P(BulkResourceTest, UnloadingAnAbsentEntryChangesNothing) {
    auto one = Manager().LoadResource("bulk/one.json");
    // The result is 0 both for a path that was never loaded and for a cached path asked for under
    // another owner.
    EXPECT_EQ(Manager().UnloadResource("never/loaded.json"), 0u);
    EXPECT_EQ(Manager().UnloadResource(ResourceIdentifier("bulk/one.json", 3, nullptr)), 0u);
    EXPECT_EQ(HeldResource(Manager().CheckCache("bulk/one.json")), one);
}

TEST_P(BulkResourceTest, WriteResourceKeepsOrDropsTheCachedEntry) {
    auto one = Manager().LoadResource("bulk/one.json");
    const auto newBytes = Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 1, R"({"n": 10})");

    // With false as last argument the file is rewritten but the cache is left alone, so the next
    // load still returns the old object with n equal to 1.
    EXPECT_TRUE(Manager().WriteResource(ResourceIdentifier("bulk/one.json", 0, nullptr), newBytes, false));
    EXPECT_EQ(Manager().LoadResource("bulk/one.json"), one);

    // With true the entry is dropped, and the following load reads n as 10 from the file.
    EXPECT_TRUE(Manager().WriteResource(ResourceIdentifier("bulk/one.json", 0, nullptr), newBytes, true));
    auto reread = std::dynamic_pointer_cast<Lumo::Json>(Manager().LoadResource("bulk/one.json"));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->Data["n"], 10);
    // The bytes are stored as given, header included, with nothing added around them.
    EXPECT_EQ(Fakes::ZipWriter::ReadBytes(mFolder + "/bulk/one.json"), newBytes);
}

// A write by bare hash drops the entry whose parent is the archive serving that file. The entry
// made by path has no parent, hence another key, and keeps its old object.
TEST_P(BulkResourceTest, WriteByHashDropsTheEntryKeyedWithItsArchive) {
    const uint64_t hash = CRC64("bulk/two.json");
    auto archive = Manager().GetArchiveManager()->GetArchiveFromFile("bulk/two.json");
    const ResourceIdentifier keyed(hash, 0, archive);
    ASSERT_NE(Manager().LoadResource(keyed), nullptr);
    auto byPath = Manager().LoadResource("bulk/two.json");

    EXPECT_TRUE(Manager().WriteResource(hash, Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 1, "[]"), true));
    EXPECT_TRUE(HoldsError(Manager().CheckCache(keyed), LoadError::NotCached));
    EXPECT_EQ(HeldResource(Manager().CheckCache("bulk/two.json")), byPath);
}

TEST_P(BulkResourceTest, WriteWithUnknownHashWritesNothing) {
    // The bare hash and the identifier that wraps it are separate overloads, and both must refuse
    // a hash that belongs to no listed file.
    EXPECT_FALSE(Manager().WriteResource(uint64_t{12345}, Fakes::Bytes("x"), true));
    EXPECT_FALSE(Manager().WriteResource(ResourceIdentifier(uint64_t{12345}, 0, nullptr), Fakes::Bytes("x"), true));
    // A path that no archive serves has nowhere to go.
    EXPECT_FALSE(Manager().WriteResource(ResourceIdentifier("new/file.json", 0, nullptr), Fakes::Bytes("x"), true));
}

TEST_P(BulkResourceTest, QueriesLoadFirstAndAnswerEmptyForNothing) {
    // Nothing was loaded before this call, so the query does the load itself. The size is the
    // 64-byte header plus the 8 characters of the payload, 72 in total.
    EXPECT_EQ(Manager().GetResourceSize("bulk/one.json"), 64u + 8u);
    EXPECT_EQ(Manager().GetResourceSize(CRC64("bulk/one.json")), 72u);
    EXPECT_TRUE(Manager().GetResourceIsCustom("bulk/two.json"));
    EXPECT_FALSE(Manager().GetResourceIsCustom(CRC64("bulk/one.json")));
    auto json = std::dynamic_pointer_cast<Lumo::Json>(Manager().LoadResource("bulk/one.json"));
    ASSERT_NE(json, nullptr);
    // The raw pointer leads into the cached object itself, so it is valid only while that object
    // lives.
    EXPECT_EQ(Manager().GetResourceRawPointer("bulk/one.json"), &json->Data);

    EXPECT_EQ(Manager().GetResourceSize("missing"), 0u);
    EXPECT_FALSE(Manager().GetResourceIsCustom("missing"));
    EXPECT_EQ(Manager().GetResourceRawPointer(CRC64("missing")), nullptr);
    // The cast selects the overload that takes a path. A null path is answered like a missing
    // file, with 0 or null.
    EXPECT_EQ(Manager().GetResourceSize(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(Manager().GetResourceRawPointer(static_cast<const char*>(nullptr)), nullptr);
}

} // namespace
