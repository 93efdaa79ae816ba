/*
 * Drives a ResourceManager over zip, folder and in-memory archives and checks what it returns,
 * caches, logs and throws. Most tests write their archives, call Init on the shared setup, load by
 * path or identifier, and then look at the cache line through CheckCache, which holds either a
 * resource or a LoadError. The difference between NotCached and NotFound matters throughout: the
 * first means no entry was left, the second that a failed load was recorded. The parameterised
 * cases run with one and with four workers, because a load that waits for its own pool can hang
 * when there is a single worker.
 */
#include "ResourceTestSupport.h"

#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/Archive.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/type/Json.h"
#include "lumo/resource/type/Shader.h"
#include "lumo/utils/Crc64.h"

#include "fakes/BinaryResource.h"
#include "fakes/LogCapture.h"
#include "fakes/ResourceSetup.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <variant>

namespace {

using Lumo::IResource;
using Lumo::ResourceIdentifier;
using Lumo::ResourceManager;
using ResourceTesting::HeldResource;
using ResourceTesting::HoldsError;
using ResourceTesting::JsonFile;
using ResourceTesting::LoadError;

// Puts a binary header in front of the text, so the manager can tell the type without a side file
// or a caller's header.
std::string ShaderFile(const std::string& text) {
    return Fakes::Text(Fakes::MakeBinaryResource(1, Fakes::kShaderType, 0, 2, text));
}

// Gives a null JSON value for a missing resource or one of another type. Indexing that value by
// key yields null, so a failed load shows up as a failed comparison and not as a crash.
nlohmann::json DataOf(const std::shared_ptr<IResource>& resource) {
    auto json = std::dynamic_pointer_cast<Lumo::Json>(resource);
    return json != nullptr ? json->Data : nlohmann::json();
}

// Every case runs on a single worker (the two-core machine) and on four.
class ResourceManagerTest : public ::testing::TestWithParam<size_t> {
protected:
    ResourceManagerTest() : mWatchdog("resource manager test"), mSetup(GetParam()) {}

    // One zip on disk with the usual files.
    void InitWithDefaultArchive() {
        // Two entries are damaged on purpose. The text of broken.json stops after the colon, and
        // tiny.bin has 63 bytes, one short of the 64 the loader asks for.
        mZipPath = mSetup.Zip("main.kz2", {{"cfg/a.json", JsonFile(R"({"name": "a"})")},
                                           {"cfg/b.json", JsonFile(R"({"name": "b"})", true)},
                                           {"shaders/s.glsl", ShaderFile("void main() {}")},
                                           {"broken.json", JsonFile(R"({"open": )")},
                                           {"tiny.bin", std::string(63, 'x')}});
        mSetup.Init({mZipPath});
    }

    ResourceManager& Manager() { return *mSetup.Manager; }

    // Declared ahead of mSetup, so it is built first and destroyed last, and it still exists while
    // the manager and its pool are torn down.
    Fakes::Watchdog mWatchdog;
    Fakes::ResourceSetup mSetup;
    std::string mZipPath;
};

// The pool size becomes part of the test name, as in Pool1 and Pool4.
INSTANTIATE_TEST_SUITE_P(Workers, ResourceManagerTest, ::testing::Values(size_t{1}, size_t{4}),
                         [](const auto& testInfo) { return "Pool" + std::to_string(testInfo.param); });

TEST_P(ResourceManagerTest, LoadsByPathAndServesTheSameObjectFromTheCache) {
    InitWithDefaultArchive();
    auto first = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DataOf(first)["name"], "a");
    // Compares pointers, not contents: reading the file again would give equal data in another
    // object.
    EXPECT_EQ(Manager().LoadResource("cfg/a.json"), first);
    EXPECT_EQ(HeldResource(Manager().CheckCache("cfg/a.json")), first);
}

TEST_P(ResourceManagerTest, PathAndHashOfOneFileAreTwoEntries) {
    InitWithDefaultArchive();
    auto byPath = Manager().LoadResource("cfg/a.json");
    auto byHash = Manager().LoadResource(CRC64("cfg/a.json"));
    ASSERT_NE(byHash, nullptr);
    // An identifier made from a path never equals one made from its hash, so the file is read
    // twice into two objects with equal data.
    EXPECT_NE(byHash, byPath);
    EXPECT_EQ(DataOf(byHash), DataOf(byPath));
    EXPECT_EQ(HeldResource(Manager().CheckCache(ResourceIdentifier(CRC64("cfg/a.json"), 0, nullptr))), byHash);
}

TEST_P(ResourceManagerTest, OwnersAndParentArchivesKeepSeparateEntries) {
    InitWithDefaultArchive();
    auto plain = Manager().LoadResource("cfg/a.json");
    // The owner does not affect which file is found; it just gives the resource a cache line of
    // its own.
    auto owned = Manager().LoadResource(ResourceIdentifier("cfg/a.json", 7, nullptr));
    // Parents compare by pointer, so the manager's own archive object is asked for here and not a
    // second one opened on the same zip.
    auto archive = Manager().GetArchiveManager()->GetArchiveFromFile("cfg/a.json");
    ASSERT_NE(archive, nullptr);
    auto fromArchive = Manager().LoadResource(ResourceIdentifier("cfg/a.json", 0, archive));
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(fromArchive, nullptr);
    EXPECT_NE(owned, plain);
    EXPECT_NE(fromArchive, plain);
    EXPECT_NE(fromArchive, owned);
}

TEST_P(ResourceManagerTest, CachedHitNeedsNoPoolWorker) {
    InitWithDefaultArchive();
    auto loaded = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(loaded, nullptr);

    // With no worker free to run anything, a hit must still be answered at once.
    mSetup.Pool->Pause();
    auto future = Manager().LoadResourceAsync("cfg/a.json", false, 5);
    // A zero wait means the future must have been ready when it was returned.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(future.get(), loaded);
    // The synchronous call must not queue anything either, or it would block here on the paused
    // pool.
    EXPECT_EQ(Manager().LoadResource("cfg/a.json"), loaded);
    mSetup.Pool->Unpause();
}

// Asynchronous hits share one ready answer per cached resource, which goes with the resource's cache line: after
// an unload, a replacement or a reload of a dirty resource the next hit answers with what the cache holds now, and
// the old object dies with its last holder.
TEST_P(ResourceManagerTest, AsynchronousHitsFollowTheCacheLine) {
    InitWithDefaultArchive();
    auto first = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Manager().LoadResourceAsync("cfg/a.json").get(), first);
    EXPECT_EQ(Manager().LoadResourceAsync("cfg/a.json").get(), first);
    // The futures above were temporaries and are gone. Once first is reset, the cache line and its
    // ready answer are all that could keep the object alive, so the weak pointer shows whether
    // unloading dropped both.
    std::weak_ptr<IResource> unloaded = first;
    first.reset();
    Manager().UnloadResource("cfg/a.json");
    EXPECT_TRUE(unloaded.expired()) << "a ready answer kept an unloaded resource alive";

    auto second = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(second, nullptr);
    // This hit has to come before Dirty, so that a ready answer for second exists and the reload
    // has something to replace.
    EXPECT_EQ(Manager().LoadResourceAsync("cfg/a.json").get(), second);
    second->Dirty();
    auto third = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(third, second);
    EXPECT_EQ(Manager().LoadResourceAsync("cfg/a.json").get(), third);
    std::weak_ptr<IResource> dirty = second;
    second.reset();
    EXPECT_TRUE(dirty.expired()) << "a ready answer kept a replaced dirty resource alive";

    // The new object is a Shader under a path that held Json: an external resource takes over the
    // line whatever type was there before.
    auto external = std::make_shared<Lumo::Shader>(Lumo::ResourceLoader::CreateDefaultResourceInitData());
    Manager().CacheExternalResource("cfg/a.json", external);
    EXPECT_EQ(Manager().LoadResourceAsync("cfg/a.json").get(), external);
    std::weak_ptr<IResource> replaced = third;
    third.reset();
    EXPECT_TRUE(replaced.expired()) << "a ready answer kept a replaced resource alive";
}

TEST_P(ResourceManagerTest, KzrPrefixIsStrippedAndTheStrippedPathCached) {
    InitWithDefaultArchive();
    auto resource = Manager().LoadResource("__KZR__cfg/a.json");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(HeldResource(Manager().CheckCache("cfg/a.json")), resource);
    // CheckCache does not strip the prefix, so the unstripped name finds nothing even though the
    // load through it succeeded.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("__KZR__cfg/a.json"), LoadError::NotCached));
    EXPECT_EQ(Manager().LoadResource("cfg/a.json"), resource);

    EXPECT_TRUE(ResourceManager::KzrSignatureCheck("__KZR__x"));
    // The prefix has seven characters and this text has six. It is treated as an ordinary path,
    // which no archive contains.
    EXPECT_FALSE(ResourceManager::KzrSignatureCheck("__KZR_"));
    EXPECT_EQ(Manager().LoadResource("__KZR_"), nullptr);
}

TEST_P(ResourceManagerTest, MissingFileIsRememberedButSearchedAgainEachTime) {
    InitWithDefaultArchive();
    Fakes::LogCapture log;
    EXPECT_EQ(Manager().LoadResource("missing.json"), nullptr);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("missing.json"), LoadError::NotFound));
    EXPECT_EQ(log.Count("[trace] Could not load File missing.json in ResourceManager"), 1u);
    // Once from the load itself and once from the waiting caller.
    EXPECT_EQ(log.Count("[trace] Failed to load resource file at path missing.json"), 2u);

    // The stored NotFound does not stop a second search, so the trace count rises from 1 to 2. A
    // NotFound for a replacement path behaves differently, see ReplacementAssetWinsWhenEnabled.
    EXPECT_EQ(Manager().LoadResource("missing.json"), nullptr);
    EXPECT_EQ(log.Count("[trace] Could not load File missing.json in ResourceManager"), 2u);
}

TEST_P(ResourceManagerTest, UnloadableFileIsStoredAsNotFound) {
    InitWithDefaultArchive();
    Fakes::LogCapture log;
    EXPECT_EQ(Manager().LoadResource("tiny.bin"), nullptr);
    // The file exists but is too short for a header. The cache records the same error as for a
    // missing file, so the log is what tells the two apart.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("tiny.bin"), LoadError::NotFound));
    EXPECT_TRUE(log.Contains("Got 63 bytes and needed 64 bytes."));
    EXPECT_TRUE(log.Contains("[trace] Resource load FAILED tiny.bin on ResourceManager"));
}

TEST_P(ResourceManagerTest, MalformedJsonRaisesToTheCallerAndLeavesNoEntry) {
    InitWithDefaultArchive();
    EXPECT_THROW(Manager().LoadResource("broken.json"), nlohmann::json::parse_error);
    // An exception leaves no entry at all, unlike the unreadable tiny.bin, which is stored as
    // NotFound.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("broken.json"), LoadError::NotCached));
    // The manager keeps working afterwards.
    EXPECT_NE(Manager().LoadResource("cfg/a.json"), nullptr);
}

TEST_P(ResourceManagerTest, DirtyResourceIsReadAgainWhileHoldersKeepTheOldOne) {
    InitWithDefaultArchive();
    auto old = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(old, nullptr);
    old->Dirty();
    // Marking the resource is enough to hide it from this lookup; no reload has happened yet.
    EXPECT_EQ(Manager().GetCachedResource("cfg/a.json"), nullptr);

    auto fresh = Manager().LoadResource("cfg/a.json");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(fresh->IsDirty());
    EXPECT_EQ(HeldResource(Manager().CheckCache("cfg/a.json")), fresh);
    // The reload makes a new object and leaves the old one untouched, so code still holding it can
    // go on reading.
    EXPECT_EQ(DataOf(old)["name"], "a");
}

TEST_P(ResourceManagerTest, ConcurrentLoadsOfOneIdentifierAllSucceedAndEndOnOneCachedObject) {
    InitWithDefaultArchive();
    std::vector<std::shared_future<std::shared_ptr<IResource>>> futures;
    for (int i = 0; i < 16; i++) {
        futures.push_back(Manager().LoadResourceAsync("shaders/s.glsl", false, 1));
    }
    // The futures need not agree on one object, since several loads may start before the first has
    // filled the cache. Each must succeed, and afterwards repeated requests must get the one
    // object that stayed cached.
    for (auto& future : futures) {
        ASSERT_TRUE(Fakes::BecomesReady(future));
        EXPECT_NE(future.get(), nullptr);
    }
    auto cached = Manager().GetCachedResource("shaders/s.glsl");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Manager().LoadResource("shaders/s.glsl"), cached);
}

TEST_P(ResourceManagerTest, ExternalResourceReplacesTheEntry) {
    InitWithDefaultArchive();
    auto external = std::make_shared<Lumo::Shader>(Lumo::ResourceLoader::CreateDefaultResourceInitData());
    external->Data = "made elsewhere";
    // The archive has a file at this path too. The cache is asked first, so the external object
    // hides it.
    Manager().CacheExternalResource("shaders/s.glsl", external);
    EXPECT_EQ(Manager().LoadResource("shaders/s.glsl"), external);
}

TEST_P(ResourceManagerTest, TypedLoadGivesNothingForAnotherType) {
    InitWithDefaultArchive();
    EXPECT_NE(Manager().LoadResource<Lumo::Shader>("shaders/s.glsl"), nullptr);
    // The mismatch shows in the typed result alone. The next line gets the same path as Json, so
    // the refused request has not spoiled the entry.
    EXPECT_EQ(Manager().LoadResource<Lumo::Shader>("cfg/a.json"), nullptr);
    EXPECT_NE(Manager().LoadResource<Lumo::Json>("cfg/a.json"), nullptr);
}

TEST_P(ResourceManagerTest, SynchronousLoadFromInsideAPoolTaskDoesNotWaitForItself) {
    InitWithDefaultArchive();
    auto manager = mSetup.Manager;
    // With one worker this task occupies the whole pool. If the inner load queued its work and
    // waited for it, that work could never start.
    auto future = mSetup.Pool->Get()->submit_task([manager] { return manager->LoadResource("cfg/b.json"); });
    ASSERT_TRUE(Fakes::BecomesReady(future));
    EXPECT_NE(future.get(), nullptr);
}

TEST_P(ResourceManagerTest, ReadsNeverChangeTheArchiveFile) {
    InitWithDefaultArchive();
    // The loads below end in success, a missing file, a short file and a parse error, so the byte
    // comparison at the end covers the failing paths as well.
    const auto before = Fakes::ZipWriter::ReadBytes(mZipPath);
    Manager().LoadResource("cfg/a.json");
    Manager().LoadResource("missing.json");
    Manager().LoadResource("tiny.bin");
    EXPECT_THROW(Manager().LoadResource("broken.json"), nlohmann::json::parse_error);
    // The bulk load meets broken.json too, and its error reaches the caller.
    EXPECT_THROW(Manager().LoadResources("*"), nlohmann::json::parse_error);
    EXPECT_EQ(Fakes::ZipWriter::ReadBytes(mZipPath), before);
}

// --- .meta side files ---

TEST_P(ResourceManagerTest, MetaFileStatesTheHeaderOfAPlainFile) {
    mSetup.Init({mSetup.Zip("m.zip", {{"plain.json", R"({"plain": true})"},
                                      {"plain.json.meta", R"({"type": "Json", "version": 0, "isCustom": true})"}})});
    auto resource = Manager().LoadResource("plain.json");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(DataOf(resource)["plain"], true);
    // The flag appears in the side file alone, so finding it here shows that the resource's header
    // was filled from there.
    EXPECT_TRUE(resource->GetInitData()->IsCustom);
}

TEST_P(ResourceManagerTest, AliasIsTakenWhenTheRequestedPathExistsNowhere) {
    mSetup.Init({mSetup.Zip("m.zip", {{"target.json", JsonFile(R"({"who": "target"})")},
                                      {"virtual.json.meta", R"({"path": "target.json", "type": "Json",
                                                                   "version": 0})"}})});
    auto resource = Manager().LoadResource("virtual.json");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(DataOf(resource)["who"], "target");
    // The result is cached under the requested name. The target path gets no line of its own, so
    // asking for target.json later starts from an uncached path.
    EXPECT_EQ(HeldResource(Manager().CheckCache("virtual.json")), resource);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("target.json"), LoadError::NotCached));
}

TEST_P(ResourceManagerTest, AliasIntoALowerRankingArchiveIsNotTaken) {
    const auto image = Fakes::ZipWriter::MakeImage({{"target.json", JsonFile(R"({"who": "built-in"})")}});
    // Set before Init, and ranked below the archives given to Init.
    Manager().SetBuiltInArchive("builtin.kz2", image.data(), image.size());
    const auto disk = mSetup.Zip("disk.zip", {{"req.json", JsonFile(R"({"who": "requested"})")},
                                              {"req.json.meta", R"({"path": "target.json", "type": "Json",
                                                                      "version": 0})"}});
    mSetup.Init({disk});

    Fakes::LogCapture log;
    auto resource = Manager().LoadResource("req.json");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(DataOf(resource)["who"], "requested");
    // The requested file lies in the disk zip, rank 1, and the target just in the built-in
    // archive, rank 0. As 0 is below 1, the alias is dropped and the requested file is loaded.
    EXPECT_TRUE(log.Contains("[trace] Alias req.json -> target.json not taken: target ranks 0 against 1 at the "
                             "requested path"));
}

TEST_P(ResourceManagerTest, AliasWhoseTargetCannotBeReadFallsBackToTheRequestedPath) {
    // Both files lie in one archive, so rank does not rule the alias out. It fails because
    // empty.json has no bytes to read.
    mSetup.Init({mSetup.Zip("m.zip", {{"fall.json", JsonFile(R"({"who": "fallback"})")},
                                      {"empty.json", ""},
                                      {"fall.json.meta", R"({"path": "empty.json", "type": "Shader",
                                                                "version": 0})"}})});
    // The requested file loads under its own header, not the side file's.
    auto resource = Manager().LoadResource("fall.json");
    ASSERT_NE(resource, nullptr);
    // Had the side file's Shader type been carried over to the fallback, the cast to Json would
    // fail and this value would be null.
    EXPECT_EQ(DataOf(resource)["who"], "fallback");
    EXPECT_EQ(resource->GetInitData()->Identifier.GetPath(), "fall.json");
}

TEST_P(ResourceManagerTest, MetaFileStatingXmlFailsForWantOfAnXmlFactory) {
    mSetup.Init({mSetup.Zip("m.zip", {{"ui.xml", "<Json Version=\"0\"/>"},
                                      {"ui.xml.meta", R"({"format": "XML", "type": "Json", "version": 0})"}})});
    Fakes::LogCapture log;
    EXPECT_EQ(Manager().LoadResource("ui.xml"), nullptr);
    EXPECT_TRUE(log.Contains("[error] LoadResource failed to find factory for resource ui.xml"));
    // The file was found, yet the lack of a factory is recorded like a missing file; the error in
    // the log names the real cause.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("ui.xml"), LoadError::NotFound));
}

TEST_P(ResourceManagerTest, CallerHeaderMeansNoMetaFileIsRead) {
    // The side file contradicts the caller on purpose: if it were read, the resource would be a
    // Shader and the typed load would give null.
    mSetup.Init({mSetup.Zip(
        "m.zip", {{"conf.json", R"({"k": 1})"}, {"conf.json.meta", R"({"type": "Shader", "version": 0})"}})});
    auto header = Lumo::ResourceLoader::CreateDefaultResourceInitData();
    header->Type = Fakes::kJsonType;
    header->ResourceVersion = 0;
    Fakes::LogCapture log;
    auto json = Manager().LoadResource<Lumo::Json>("conf.json", false, header);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->Data["k"], 1);
    EXPECT_FALSE(log.Contains("conf.json.meta"));
    // Loading writes the requested identifier into the caller's own header object. A header reused
    // for another path would thus no longer describe the first one.
    EXPECT_EQ(header->Identifier.GetPath(), "conf.json");
}

TEST_P(ResourceManagerTest, MalformedMetaFileRaisesToTheCallerAndLeavesNoEntry) {
    // The two side files fail at different stages. The one for x.json is cut off and does not
    // parse; the one for y.json is valid JSON but, unlike the other side files here, states no
    // version, which raises a type error.
    mSetup.Init({mSetup.Zip("m.zip", {{"x.json", R"({})"},
                                      {"x.json.meta", R"({"type": )"},
                                      {"y.json", R"({})"},
                                      {"y.json.meta", R"({"type": "Json"})"}})});
    EXPECT_THROW(Manager().LoadResource("x.json"), nlohmann::json::parse_error);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("x.json"), LoadError::NotCached));
    EXPECT_THROW(Manager().LoadResource("y.json"), nlohmann::json::type_error);
    EXPECT_TRUE(HoldsError(Manager().CheckCache("y.json"), LoadError::NotCached));
}

// --- Replacement assets ---

TEST_P(ResourceManagerTest, ReplacementAssetWinsWhenEnabled) {
    mSetup.Init({mSetup.Zip("m.zip", {{"a.json", JsonFile(R"({"v": "original"})")},
                                      {"alt/a.json", JsonFile(R"({"v": "replacement"})")},
                                      {"b.json", JsonFile(R"({"v": "b"})")}})});
    Manager().SetAltAssetsEnabled(true);

    auto a = Manager().LoadResource("a.json");
    EXPECT_EQ(DataOf(a)["v"], "replacement");
    // The replacement is cached under its own alt/ path. Passing true asks for exactly the path
    // given, which is also how the next line reaches the original while replacements are enabled.
    EXPECT_EQ(HeldResource(Manager().CheckCache("alt/a.json", true)), a);
    EXPECT_EQ(DataOf(Manager().LoadResource("a.json", true))["v"], "original");

    Fakes::LogCapture log;
    auto b = Manager().LoadResource("b.json");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(DataOf(b)["v"], "b");
    EXPECT_TRUE(HoldsError(Manager().CheckCache("alt/b.json", true), LoadError::NotFound));
    const size_t searches = log.Count("Could not load File alt/b.json in ResourceManager");
    EXPECT_EQ(searches, 1u);
    // Without this the next load would be a plain hit on b.json. Dirtying it forces a new load,
    // which has to consider the replacement path again.
    b->Dirty();
    EXPECT_NE(Manager().LoadResource("b.json"), nullptr);
    // The count stays at 1: the NotFound stored for alt/b.json is taken as the answer, so files
    // without a replacement cost one failed search and not one per reload.
    EXPECT_EQ(log.Count("Could not load File alt/b.json in ResourceManager"), searches);
}

// --- Initialisation ---

TEST_P(ResourceManagerTest, BuiltInArchiveServesFilesAndRanksBelowDiskArchives) {
    const auto image = Fakes::ZipWriter::MakeImage(
        {{"both.json", JsonFile(R"({"from": "built-in"})")}, {"only.json", JsonFile(R"({"from": "built-in"})")}});
    Manager().SetBuiltInArchive("quenlow.kz2 (built in)", image.data(), image.size());
    mSetup.Init({mSetup.Zip("disk.zip", {{"both.json", JsonFile(R"({"from": "disk"})")}})});
    // Both archives have both.json and the disk copy wins; only.json is missing on disk, so the
    // search goes on to the built-in archive.
    EXPECT_EQ(DataOf(Manager().LoadResource("both.json"))["from"], "disk");
    EXPECT_EQ(DataOf(Manager().LoadResource("only.json"))["from"], "built-in");
}

TEST_P(ResourceManagerTest, FolderArchiveOnDiskWithoutBuiltInArchive) {
    mSetup.Init({mSetup.Folder("mods", {{"shaders/f.glsl", ShaderFile("folder")}})});
    auto shader = std::dynamic_pointer_cast<Lumo::Shader>(Manager().LoadResource("shaders/f.glsl"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Data, "folder");
    // With no built-in archive set, the folder is the sole entry and no empty placeholder is
    // added.
    EXPECT_EQ(Manager().GetArchiveManager()->GetArchives()->size(), 1u);
}

TEST_P(ResourceManagerTest, FailedInitialisationPausesThePoolAndLoadsDoNotHang) {
    try {
        mSetup.Init({(mSetup.Temp.Path() / "does-not-exist.zip").string()});
        FAIL() << "expected the initialisation to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to initialize ArchiveManager");
    }
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_TRUE(mSetup.Pool->Get()->is_paused());
    Fakes::LogCapture log;
    // The pool is paused, so a queued load would never run. The call returns because the manager
    // checks its initialised state before handing work to the pool.
    EXPECT_EQ(Manager().LoadResource("cfg/a.json"), nullptr);
    EXPECT_TRUE(log.Contains("[error] ResourceManager is not initialized, cannot load cfg/a.json"));
    // The bulk load answers with an empty list and not a null pointer, so callers can iterate over
    // it without a check.
    EXPECT_TRUE(Manager().LoadResources("*")->empty());
}

TEST_P(ResourceManagerTest, WronglyTypedInitialisationArgumentsMakeNothing) {
    // Three wrong shapes: a number in place of the path list, text in the hash list, and an array
    // in place of the argument object.
    EXPECT_THROW(Manager().Init(nlohmann::json{{"archivePaths", 5}}), nlohmann::json::type_error);
    EXPECT_THROW(Manager().Init(nlohmann::json{{"validHashes", {"seven"}}}), nlohmann::json::type_error);
    EXPECT_THROW(Manager().Init(nlohmann::json::array()), nlohmann::json::type_error);
    EXPECT_FALSE(Manager().IsInitialized());
    // Both pointers are still null, so a rejected argument leaves no half-built manager behind.
    EXPECT_EQ(Manager().GetArchiveManager(), nullptr);
    EXPECT_EQ(Manager().GetResourceLoader(), nullptr);
}

TEST_P(ResourceManagerTest, LoadsBeforeInitialisationGiveNothing) {
    Fakes::LogCapture log;
    EXPECT_EQ(Manager().LoadResource("cfg/a.json"), nullptr);
    EXPECT_EQ(Manager().LoadResourceProcess("cfg/a.json"), nullptr);
    EXPECT_TRUE(log.Contains("[error] ResourceManager is not initialized, cannot load cfg/a.json"));
    // A refused load records nothing, so no false NotFound is left over from the time before Init.
    EXPECT_TRUE(HoldsError(Manager().CheckCache("cfg/a.json"), LoadError::NotCached));
}

// A plain test without the fixture, because the setup has to be destroyed in the middle of the
// test. The log capture is created outside the inner scope so that it still listens while the
// manager and loader are destructed.
TEST(ResourceManager, DestructionIsLoggedAndHeldResourcesLiveOn) {
    Fakes::Watchdog watchdog("resource manager destruction");
    std::shared_ptr<IResource> kept;
    Fakes::LogCapture log;
    {
        Fakes::ResourceSetup setup(1);
        setup.Init({setup.Zip("m.zip", {{"a.json", JsonFile(R"({"alive": true})")}})});
        kept = setup.Manager->LoadResource("a.json");
    }
    EXPECT_TRUE(log.Contains("[info] destruct ResourceManager"));
    EXPECT_TRUE(log.Contains("[trace] destruct resource loader"));
    EXPECT_EQ(DataOf(kept)["alive"], true);
    // The last reference goes here, after the manager is gone, so the resource must be able to log
    // its unloading and free itself without the manager.
    kept.reset();
    EXPECT_TRUE(log.Contains("[trace] Resource Unloaded: a.json\n"));
}

} // namespace
