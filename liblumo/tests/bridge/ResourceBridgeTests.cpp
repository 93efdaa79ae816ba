/*
 * Tests the resource bridge's loading, caching, version and texture functions, by name and by CRC.
 * Without a manager each query must give its empty answer. With one, the tests read small zip
 * archives built on the spot and compare the bridge's answers with the manager's own cache. Those
 * tests run once with one worker thread and once with four, because several functions hand work to
 * the pool and wait for it. A manager has to be registered and initialised before it can load,
 * which Start does in that order.
 */
#include "liblumo/bridge/resourcebridge.h"

#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/type/Json.h"
#include "lumo/resource/type/TextureDescription.h"
#include "lumo/utils/Crc64.h"

#include "fakes/BinaryResource.h"
#include "fakes/LogCapture.h"
#include "fakes/ResourceSetup.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>

namespace {

using Lumo::IResource;
using Lumo::ResourceIdentifier;
using LoadError = Lumo::ResourceManager::ResourceLoadError;

// Wraps the text in a binary resource of the JSON type, so the stored file is a header followed by
// the text, and its size exceeds the text's length.
std::string JsonFile(const std::string& text, bool isCustom = false) {
    return Fakes::Text(Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 1, text, isCustom));
}

// A cache line holds either a resource or a load error; an error comes back as null here.
std::shared_ptr<IResource> HeldResource(const Lumo::ResourceManager::CacheLine& line) {
    const auto* held = std::get_if<std::shared_ptr<IResource>>(&line);
    return held != nullptr ? *held : nullptr;
}

// A texture resource as the renderer makes one: the bridge knows it only by its description.
class TextureResource : public Lumo::Resource<void>, public Lumo::TextureDescription {
public:
    using Resource::Resource;
    // Gives no data, so a texture getter can get its answers only from the description's members
    // below.
    void* GetPointer() override { return nullptr; }
    size_t GetPointerSize() override { return 0; }
    uint16_t TexelWidth() const override { return 32; }
    uint16_t TexelHeight() const override { return 16; }
    size_t ImageBytes() const override { return 2048; }
};

// Accepts only the NotCached error, so an entry that holds a resource or some other error does not
// count as absent.
bool IsNotCached(const Lumo::ResourceManager::CacheLine& line) {
    const auto* held = std::get_if<LoadError>(&line);
    return held != nullptr && *held == LoadError::NotCached;
}

// Leaves no manager registered for the next test.
class ResourceBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceSetResourceManager(nullptr); }
    void TearDown() override { ResourceSetResourceManager(nullptr); }
};

TEST_F(ResourceBridgeTest, WithoutManagerEveryMemberGivesItsEmptyAnswer) {
    Fakes::LogCapture log;
    EXPECT_EQ(ResourceGetResourceManager(), nullptr);
    EXPECT_EQ(ResourceLoad("a.json"), nullptr);
    // The explicit type selects the overload that takes a CRC.
    EXPECT_EQ(ResourceLoad(uint64_t{5}), nullptr);
    EXPECT_EQ(ResourceGetNameByCrc(5), nullptr);
    EXPECT_EQ(ResourceGetSizeByName("a.json"), 0u);
    EXPECT_EQ(ResourceGetSizeByCrc(5), 0u);
    EXPECT_EQ(ResourceGetIsCustomByName("a.json"), 0);
    EXPECT_EQ(ResourceGetDataByName("a.json"), nullptr);
    EXPECT_EQ(ResourceGetDataByCrc(5), nullptr);
    EXPECT_EQ(ResourceHasGameVersion(1), 0u);
    EXPECT_EQ(IsResourceManagerLoaded(), 0u);

    // Marker values: the count must be overwritten with 0, while the array must stay as it was.
    uint32_t versions[2] = {7, 7};
    size_t count = 99;
    ResourceGetGameVersions(versions, sizeof(versions), &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(versions[0], 7u);

    // A width or height of 0 could pass for a real one, so failure is the largest value of the
    // type: 0xFFFF for the 16-bit sizes and the maximum of size_t for the byte size.
    EXPECT_EQ(ResourceGetTexWidthByName("tex"), 0xFFFF);
    EXPECT_EQ(ResourceGetTexHeightByCrc(5), 0xFFFF);
    EXPECT_EQ(ResourceGetTexSizeByName("tex"), std::numeric_limits<size_t>::max());
    EXPECT_EQ(log.Count("[error] Given texture path is a non-existent resource"), 3u);

    // These return nothing, so the test only asks that they come back without a manager.
    ResourceLoadDirectoryAsync("*");
    ResourceLoadDirectory("*");
    ResourceDirtyDirectory("*");
    ResourceDirtyByName("a.json");
    ResourceDirtyByCrc(5);
    ResourceUnloadByName("a.json");
    ResourceUnloadByCrc(5);
    ResourceUnloadDirectory("*");
}

TEST_F(ResourceBridgeTest, CrcOfANameNeedsNoManager) {
    EXPECT_EQ(ResourceGetCrcByName("tex/logo.png"), CRC64("tex/logo.png"));
    // A null name gives 0 instead of being read.
    EXPECT_EQ(ResourceGetCrcByName(nullptr), 0u);
}

class ResourceBridgeWithManager : public ResourceBridgeTest, public ::testing::WithParamInterface<size_t> {
protected:
    // The watchdog is declared before the setup, so it is built first and destroyed last. It
    // therefore also covers a pool that hangs while it shuts down.
    ResourceBridgeWithManager() : mWatchdog("resource bridge test"), mSetup(GetParam()) {}

    void Start(const std::vector<std::string>& extraArchives = {}) {
        // The main archive holds a normal file, one flagged as custom, and one whose JSON breaks
        // off after the colon, so that parsing it fails.
        std::vector<std::string> archives{
            mSetup.Zip("main.zip", {{"cfg/a.json", JsonFile(R"({"name": "a"})")},
                                    {"cfg/custom.json", JsonFile(R"({"name": "c"})", true)},
                                    {"cfg/broken.json", JsonFile(R"({"open": )")}})};
        // Extra archives go behind the main one, which fixes the order in which their versions are
        // reported.
        archives.insert(archives.end(), extraArchives.begin(), extraArchives.end());
        ResourceSetResourceManager(mSetup.Manager);
        mSetup.Init(archives);
    }

    Lumo::ResourceManager& Manager() { return *mSetup.Manager; }

    Fakes::Watchdog mWatchdog;
    Fakes::ResourceSetup mSetup;
};

// With a single worker, a task that waits for another task on the same pool would block for good;
// four workers bring out parallel loading instead.
INSTANTIATE_TEST_SUITE_P(Workers, ResourceBridgeWithManager, ::testing::Values(size_t{1}, size_t{4}),
                         [](const auto& testInfo) { return "Pool" + std::to_string(testInfo.param); });

TEST_P(ResourceBridgeWithManager, LoadedFlagFollowsTheManagersInitialisation) {
    ResourceSetResourceManager(mSetup.Manager);
    EXPECT_EQ(ResourceGetResourceManager(), mSetup.Manager);
    // Registering is not enough: the flag turns 1 only after the manager has been initialised with
    // its archives.
    EXPECT_EQ(IsResourceManagerLoaded(), 0u);
    mSetup.Init({mSetup.Zip("m.zip", {{"x", "y"}})});
    EXPECT_EQ(IsResourceManagerLoaded(), 1u);
}

TEST_P(ResourceBridgeWithManager, LoadsAndAnswersByNameAndByCrc) {
    Start();
    auto byName = ResourceLoad("cfg/a.json");
    ASSERT_NE(byName, nullptr);
    const uint64_t crc = ResourceGetCrcByName("cfg/a.json");
    EXPECT_STREQ(ResourceGetNameByCrc(crc), "cfg/a.json");
    EXPECT_EQ(*Manager().GetArchiveManager()->HashToString(crc), "cfg/a.json");
    EXPECT_NE(ResourceLoad(crc), nullptr);

    // 64 bytes of header plus the 13 characters of {"name": "a"} make 77.
    EXPECT_EQ(ResourceGetSizeByName("cfg/a.json"), 64u + 13u);
    EXPECT_EQ(ResourceGetSizeByCrc(crc), 77u);
    // The data pointer is the address inside the object loaded above, which shows that loading
    // again by name gives the cached object and not a second copy.
    EXPECT_EQ(ResourceGetDataByName("cfg/a.json"), &std::dynamic_pointer_cast<Lumo::Json>(byName)->Data);
    EXPECT_NE(ResourceGetDataByCrc(crc), nullptr);
    EXPECT_EQ(ResourceGetIsCustomByName("cfg/custom.json"), 1);
    EXPECT_EQ(ResourceGetIsCustomByCrc(crc), 0);
    EXPECT_EQ(ResourceGetNameByCrc(CRC64("nowhere")), nullptr);
    EXPECT_EQ(ResourceGetSizeByName(nullptr), 0u);
}

TEST_P(ResourceBridgeWithManager, ResourceThatRaisesWhileLoadingCountsAsNotLoaded) {
    Start();
    // Starts capturing after Start, so only messages from the loads below are looked at.
    Fakes::LogCapture log;
    // The parse error must not reach the caller: the size is 0, the pointers are null, and the
    // reason goes to the log.
    EXPECT_EQ(ResourceGetSizeByName("cfg/broken.json"), 0u);
    EXPECT_EQ(ResourceLoad("cfg/broken.json"), nullptr);
    EXPECT_EQ(ResourceGetDataByCrc(CRC64("cfg/broken.json")), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to load resource cfg/broken.json: "));
    // Loading a directory that contains the broken file logs the error under the search mask and
    // returns normally.
    ResourceLoadDirectory("cfg/*");
    EXPECT_TRUE(log.Contains("[error] Failed to load resources cfg/*: "));
}

TEST_P(ResourceBridgeWithManager, GameVersionsCopyWhatFitsAndCountAll) {
    Start({mSetup.Zip("v1.zip", {{"version", Fakes::VersionEntry(11)}}),
           mSetup.Zip("v2.zip", {{"version", Fakes::VersionEntry(22)}}),
           mSetup.Zip("v3.zip", {{"version", Fakes::VersionEntry(33)}})});
    uint32_t versions[3] = {0, 0, 0xABCD};
    size_t count = 0;
    // The size is given in bytes, 8 here, which leaves room for two of the three versions. The
    // third slot keeps its marker, yet the count is 3, so a caller can tell that its buffer was
    // too small.
    ResourceGetGameVersions(versions, 2 * sizeof(uint32_t), &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(versions[0], 11u);
    EXPECT_EQ(versions[1], 22u);
    EXPECT_EQ(versions[2], 0xABCDu);
    EXPECT_EQ(ResourceHasGameVersion(33), 1u);
    EXPECT_EQ(ResourceHasGameVersion(44), 0u);
}

TEST_P(ResourceBridgeWithManager, DirtyByNameLoadsFirstThenMarks) {
    Start();
    // Nothing has loaded this file yet, so finding a dirty entry afterwards means the call loaded
    // it first.
    ResourceDirtyByName("cfg/a.json");
    auto dirty = HeldResource(Manager().CheckCache("cfg/a.json"));
    ASSERT_NE(dirty, nullptr);
    EXPECT_TRUE(dirty->IsDirty());
    // A dirty entry is not served again. The load builds a new object, while the old one stays
    // alive through the pointer held here.
    auto fresh = ResourceLoad("cfg/a.json");
    EXPECT_NE(fresh, dirty);
    EXPECT_FALSE(fresh->IsDirty());
}

TEST_P(ResourceBridgeWithManager, UnloadByCrcRemovesThePathEntryOnly) {
    Start();
    const uint64_t crc = ResourceGetCrcByName("cfg/a.json");
    ASSERT_NE(ResourceLoad("cfg/a.json"), nullptr);
    // Loading by CRC makes a cache entry of its own beside the one for the path.
    auto byHash = ResourceLoad(crc);
    // The CRC is turned back into a path, and the entry under that path is removed. The entry
    // cached by hash still holds the same object.
    ResourceUnloadByCrc(crc);
    EXPECT_TRUE(IsNotCached(Manager().CheckCache("cfg/a.json")));
    EXPECT_EQ(HeldResource(Manager().CheckCache(ResourceIdentifier(crc, 0, nullptr))), byHash);
    // A CRC that belongs to no known path has nothing to unload and is passed over.
    ResourceUnloadByCrc(CRC64("unknown"));
}

TEST_P(ResourceBridgeWithManager, DirectoryMembersLoadDirtyAndUnload) {
    Start();
    // A mask that matches nothing must load nothing, so cfg/a.json is still absent from the cache.
    ResourceLoadDirectory("nothing/*");
    EXPECT_TRUE(IsNotCached(Manager().CheckCache("cfg/a.json")));

    ResourceLoadDirectoryAsync("cfg/a*");
    // The call above only queues work. The cache may be checked once the pool has run dry, and the
    // same wait follows the dirtying below.
    mSetup.Pool->Get()->wait();
    auto loaded = HeldResource(Manager().CheckCache("cfg/a.json"));
    ASSERT_NE(loaded, nullptr);

    ResourceDirtyDirectory("cfg/a*");
    mSetup.Pool->Get()->wait();
    EXPECT_TRUE(loaded->IsDirty());

    ResourceUnloadDirectory("cfg/*");
    EXPECT_TRUE(IsNotCached(Manager().CheckCache("cfg/a.json")));
    // Unloading an entry that is already gone is allowed.
    ResourceUnloadByName("cfg/a.json");
}

TEST_P(ResourceBridgeWithManager, TextureGettersReadTheTexturesFields) {
    Start();
    auto texture = std::make_shared<TextureResource>(Lumo::ResourceLoader::CreateDefaultResourceInitData());
    // Puts the texture straight into the cache under a name that no archive contains, so the
    // getters can find it only there.
    Manager().CacheExternalResource("tex/logo", texture);

    EXPECT_EQ(ResourceGetTexWidthByName("tex/logo"), 32);
    EXPECT_EQ(ResourceGetTexHeightByName("tex/logo"), 16);
    EXPECT_EQ(ResourceGetTexSizeByName("tex/logo"), 2048u);
}

TEST_P(ResourceBridgeWithManager, TextureGettersRefuseAResourceThatIsNoTexture) {
    Start();
    Fakes::LogCapture log;
    const uint64_t crc = ResourceGetCrcByName("cfg/a.json");
    // The file exists and loads, but it has no texture description. The getters give the same
    // failure values as for a missing file, and only the log message tells the two cases apart.
    EXPECT_EQ(ResourceGetTexWidthByName("cfg/a.json"), 0xFFFF);
    EXPECT_EQ(ResourceGetTexHeightByCrc(crc), 0xFFFF);
    EXPECT_EQ(ResourceGetTexSizeByCrc(crc), std::numeric_limits<size_t>::max());
    EXPECT_EQ(log.Count("[error] Given texture path is not a texture resource"), 3u);

    // One width and one size query on names that do not exist account for the two messages counted
    // below.
    EXPECT_EQ(ResourceGetTexWidthByCrc(CRC64("missing")), 0xFFFF);
    EXPECT_EQ(ResourceGetTexSizeByName("missing"), std::numeric_limits<size_t>::max());
    EXPECT_EQ(log.Count("[error] Given texture path is a non-existent resource"), 2u);
}

TEST_P(ResourceBridgeWithManager, MembersThatWaitWorkFromInsideAPoolTask) {
    Start();
    // The task occupies a worker while it asks the bridge to load more. In the run with one worker
    // no other thread is free, so the nested loads must finish without needing a second one.
    auto future = mSetup.Pool->Get()->submit_task([] {
        ResourceLoadDirectory("cfg/a*");
        return ResourceGetSizeByName("cfg/custom.json");
    });
    // Asserted before get(), which would block without end if the task were stuck.
    ASSERT_TRUE(Fakes::BecomesReady(future));
    // 64 bytes of header and 13 characters of text again, this time for the custom file.
    EXPECT_EQ(future.get(), 77u);
}

} // namespace
