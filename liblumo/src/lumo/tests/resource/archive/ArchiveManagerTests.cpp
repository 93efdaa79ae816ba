/*
 * Runs the archive manager over real zip files and folders and checks which archives it takes,
 * which of them answers for a path, and how this changes as archives are added, removed, reordered
 * or written to. Tests put files into a temporary folder, hand the paths to Init() or
 * AddArchive(), then ask for files by path or by CRC64 hash. An archive's priority is its place in
 * the manager's list, and the highest one holding a path serves it. Archives that cannot be used
 * are logged and left out, so many tests check the captured log along with the result.
 */
#include "../ResourceTestSupport.h"

#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/resource/archive/Kz2Archive.h"
#include "lumo/utils/Crc64.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"
#include "fakes/ResourceSetup.h"
#include "fakes/TemporaryFolder.h"

#include "fakes/ZipWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Fakes::VersionEntry;
using Fakes::ZipEntry;
using Fakes::ZipWriter;
using ResourceTesting::Text;

// Takes the list by value, so sorting leaves the caller's list alone. Used where the order of a
// listing is not part of what is checked.
std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// An archive whose opening fails with an exception, as a folder that cannot be walked does.
class ThrowingArchive : public Lumo::FolderArchive {
public:
    // The virtual base is built by the most derived class.
    ThrowingArchive(const std::string& path, std::shared_ptr<Lumo::ResourceManager> resources)
        : Lumo::Archive(path, resources, nullptr), Lumo::FolderArchive(path, resources, nullptr) {}
    // Throws only once the flag is set, so the archive can first load and be accepted normally and
    // then fail when the manager opens it again.
    bool Open() override {
        if (mThrow) {
            throw std::runtime_error("cannot walk the folder");
        }
        return Lumo::FolderArchive::Open();
    }
    bool mThrow = false;
};

// Within this namespace the plain name means the fixture, so the class under test has to be
// written as Lumo::ArchiveManager. The members are destroyed in reverse order: the resource
// manager goes first, while the log capture and the folder still exist.
class ArchiveManager : public ::testing::Test {
protected:
    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) {
        const std::string path = mFolder.File(name);
        // The name may contain folders, as "mods/x.kz2" does, and these must exist before the file
        // is written.
        fs::create_directories(fs::path(path).parent_path());
        ZipWriter::WriteFile(path, entries);
        return path;
    }

    // Writes the entries as loose files below a new folder, so the same entry list can feed either
    // kind of archive. An empty list would still create the folder.
    std::string Folder(const std::string& name, const std::vector<ZipEntry>& entries) {
        const fs::path root = mFolder.Path() / name;
        fs::create_directories(root);
        for (const auto& entry : entries) {
            fs::create_directories((root / entry.Name).parent_path());
            // The stream is a temporary that closes at the end of the statement, so the bytes are
            // on disk before an archive looks at the folder.
            std::ofstream(root / entry.Name, std::ios::binary) << entry.Data;
        }
        return root.string();
    }

    // Goes through mResources on each call, so it must not be used once a test has reset that
    // pointer.
    Lumo::ArchiveManager& Manager() { return *mResources->GetArchiveManager(); }

    Fakes::TemporaryFolder mFolder{"archives"};
    Fakes::LogCapture mLog;
    std::shared_ptr<Fakes::ArchiveResourceManager> mResources = Fakes::ArchiveResourceManager::Make();
};

// The folder comes second in the list and gets priority 1, the zip gets 0, and the kind of archive
// plays no part. The path only the zip holds is still found there, and a path nobody holds has
// priority -1.
TEST_F(ArchiveManager, TheArchiveAddedLaterWins) {
    const auto first = Zip("first.kz2", {{"a/b.bin", "first"}, {"only-first.txt", "1"}});
    const auto second = Folder("second", {{"a/b.bin", "second"}});
    Manager().Init({first, second});
    ASSERT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(Text(Manager().LoadFile("a/b.bin")), "second");
    EXPECT_EQ(Text(Manager().LoadFile(CRC64("a/b.bin"))), "second");
    EXPECT_EQ(Text(Manager().LoadFile("only-first.txt")), "1");
    const auto winner = Manager().GetArchiveFromFile("a/b.bin");
    ASSERT_NE(winner, nullptr);
    // The path was handed over as the fixture built it, and it is compared here in its absolute
    // form.
    EXPECT_EQ(winner->GetPath(), fs::absolute(second).string());
    EXPECT_EQ(Manager().GetFilePriority(Lumo::ResourceIdentifier("a/b.bin", 0, nullptr)), 1);
    EXPECT_EQ(Manager().GetFilePriority(Lumo::ResourceIdentifier(CRC64("only-first.txt"), 0, nullptr)), 0);
    EXPECT_EQ(Manager().GetFilePriority(Lumo::ResourceIdentifier("none", 0, nullptr)), -1);
    EXPECT_EQ(Manager().GetArchiveFromFile("none"), nullptr);
    EXPECT_TRUE(mLog.Contains("[info] Reading archive: " + fs::absolute(first).string()));
    EXPECT_TRUE(mLog.Contains("[info] Adding Archive " + fs::absolute(second).string() + " to Archive Manager"));
}

// A folder stands for the archives directly inside it, whatever the case of their extension, while
// one without any is listed itself. A file given by name is taken even as "single.bin". The empty
// string and the missing path only cause warnings, so the count is 3 from mods, 1 for the empty
// folder and 1 for the single file.
TEST_F(ArchiveManager, FindsArchivesInTheGivenPaths) {
    const fs::path mods = mFolder.Path() / "mods";
    Zip("mods/x.kz2", {{"x", "x"}});
    Zip("mods/y.zip", {{"y", "y"}});
    Zip("mods/PACK.KZ2", {{"p", "p"}});
    Folder("mods/notes", {{"readme.txt", "not an archive"}});
    std::ofstream(mods / "notes.txt") << "skip me";
    const fs::path empty = mFolder.Path() / "empty";
    fs::create_directories(empty);
    const std::string single = Zip("single.bin", {{"s", "s"}});

    const auto list = Manager().GetArchiveListInPaths(
        {mods.string(), "", empty.string(), single, (mFolder.Path() / "missing").string()});
    ASSERT_EQ(list.size(), 5u);
    // Within a folder the folder's own order holds.
    EXPECT_EQ(Sorted({list[0], list[1], list[2]}),
              Sorted({(mods / "x.kz2").string(), (mods / "y.zip").string(), (mods / "PACK.KZ2").string()}));
    EXPECT_EQ(list[3], empty.string());
    EXPECT_EQ(list[4], single);
    EXPECT_TRUE(mLog.Contains("[warning] No archive path supplied"));
    EXPECT_TRUE(
        mLog.Contains("[warning] The archive at path " + (mFolder.Path() / "missing").string() + " does not exist"));
}

// A FIFO named like an archive was handed to libzip, whose open waited for ever.
TEST_F(ArchiveManager, OnlyRegularFilesOfAFolderAreTakenForArchives) {
    const fs::path mods = mFolder.Path() / "mods";
    Zip("mods/x.kz2", {{"x", "x"}});
    // Asserted, since without the FIFO the test would pass without having tried the case. The
    // folder below also ends in an archive extension, so the extension alone cannot decide.
    ASSERT_EQ(::mkfifo((mods / "stuck.kz2").c_str(), 0600), 0);
    fs::create_directories(mods / "folder.zip");
    EXPECT_EQ(Manager().GetArchiveListInPaths({mods.string()}), std::vector<std::string>{(mods / "x.kz2").string()});
}

TEST_F(ArchiveManager, PicksTheArchiveKindByExtension) {
    const auto upper = Zip("PACK.KZ2", {{"upper", "u"}});
    const auto kzr = Zip("old.kzr", {{"kzr", "k"}});
    const auto mpq = Zip("old.mpq", {{"mpq", "m"}});
    const auto folder = Folder("loose", {{"loose.txt", "l"}});
    fs::create_directories(mFolder.Path() / "mods.old");

    // The upper case extension counts as known, so no warning may be logged up to here.
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::Kz2Archive>(Manager().AddArchive(upper)), nullptr);
    EXPECT_FALSE(mLog.Contains("not recognized"));
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::Kz2Archive>(Manager().AddArchive(kzr)), nullptr);
    EXPECT_TRUE(mLog.Contains("[warning] File extension \".kzr\" not recognized, trying to create an kz2 archive."));
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::Kz2Archive>(Manager().AddArchive(mpq)), nullptr);
    // A folder without an extension in its name is opened as loose files.
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::FolderArchive>(Manager().AddArchive(folder)), nullptr);
    // A folder whose name has an extension is tried as a zip, fails to open and is refused.
    mLog.Clear();
    const std::string oldMods = (mFolder.Path() / "mods.old").string();
    EXPECT_EQ(Manager().AddArchive(oldMods), nullptr);
    EXPECT_TRUE(mLog.Contains("[warning] File extension \".old\" not recognized"));
    EXPECT_TRUE(mLog.Contains("[warning] Attempting to add unloaded Archive at " + oldMods + " to Archive Manager"));
    EXPECT_EQ(Text(Manager().LoadFile("upper")), "u");
    EXPECT_EQ(Text(Manager().LoadFile("loose.txt")), "l");
    // Four of the five were accepted; the refused folder left nothing in the list.
    EXPECT_EQ(Manager().GetArchives()->size(), 4u);
}

TEST_F(ArchiveManager, ValidatesGameVersions) {
    const auto unversioned = Zip("none.kz2", {{"a", "a"}});
    const auto seven = Zip("seven.kz2", {{"version", VersionEntry(7)}});
    const auto eight = Zip("eight.kz2", {{"manifest.json", R"({"name": "eight", "game_version": 8})"}});

    // With 7 as the only accepted version, the two refusals happen at different points. "eight"
    // fails its own load, while the unversioned archive loads and is turned away when added, shown
    // as 4294967295, the value for "no version".
    Manager().Init({unversioned, seven, eight}, {7});
    EXPECT_TRUE(mLog.Contains("[warning] Attempting to add Archive at " + unversioned +
                              " with invalid Game Version 4294967295 to Archive Manager"));
    EXPECT_TRUE(mLog.Contains("[warning] Attempting to load Archive \"" + eight + "\" with invalid version 8"));
    ASSERT_EQ(Manager().GetArchives()->size(), 1u);
    EXPECT_EQ(Manager().GetArchives()->at(0)->GetPath(), seven);
    EXPECT_EQ(Manager().GetGameVersions(), (std::vector<uint32_t>{7}));
    EXPECT_TRUE(Manager().IsGameVersionValid(7));
    EXPECT_FALSE(Manager().IsGameVersionValid(8));

    // A second manager is needed because the first already has its list of accepted versions.
    // Without such a list all three archives are taken, and any number counts as valid.
    auto open = Fakes::ArchiveResourceManager::Make();
    open->GetArchiveManager()->Init({unversioned, seven, eight});
    EXPECT_EQ(open->GetArchiveManager()->GetArchives()->size(), 3u);
    // The versions are gathered from the archives in order, and the unversioned one adds none.
    EXPECT_EQ(open->GetArchiveManager()->GetGameVersions(), (std::vector<uint32_t>{7, 8}));
    EXPECT_TRUE(open->GetArchiveManager()->IsGameVersionValid(12345));
    open->GetArchiveManager()->AddGameVersion(7);
    // Versions are appended without a check for duplicates, so 7 appears twice.
    EXPECT_EQ(open->GetArchiveManager()->GetGameVersions(), (std::vector<uint32_t>{7, 8, 7}));
}

TEST_F(ArchiveManager, DamagedArchivesAreSkippedAndTheRestStillOpen) {
    const auto before = Zip("1-before.kz2", {{"before.txt", "b"}});
    // Two bytes are too few for a version entry. The length is stated because the second byte is
    // zero and would end a plain C string.
    const auto shortVersion = Zip("2-short-version.kz2", {{"version", std::string("\x01\x00", 2)}, {"s.txt", "s"}});
    const auto brokenManifest = Zip("3-broken-manifest.kz2", {{"manifest.json", "{ not json"}, {"m.txt", "m"}});
    const std::string corrupt = mFolder.File("4-corrupt.zip");
    // 300 bytes of "x" have no zip structure, so the file exists but cannot be opened as an
    // archive.
    ZipWriter::WriteBytes(corrupt, std::vector<char>(300, 'x'));
    const auto after = Folder("5-after", {{"after.txt", "a"}});

    ASSERT_NO_THROW(Manager().Init({before, shortVersion, brokenManifest, corrupt, after}));
    EXPECT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(Text(Manager().LoadFile("before.txt")), "b");
    EXPECT_EQ(Text(Manager().LoadFile("after.txt")), "a");
    // A broken manifest is only an error: the archive itself is still served.
    EXPECT_EQ(Text(Manager().LoadFile("m.txt")), "m");
    EXPECT_FALSE(Manager().HasFile("s.txt"));
    // Three of five remain: the first, the one with the broken manifest, and the folder at the
    // end, which proves that a failure does not stop the ones after it.
    EXPECT_EQ(Manager().GetArchives()->size(), 3u);
    EXPECT_TRUE(mLog.Contains("[error] Failed to read the version entry of archive " + shortVersion));
    EXPECT_TRUE(mLog.Contains("[error] Failed to parse manifest.json for archive " + brokenManifest));
    EXPECT_TRUE(mLog.Contains("[error] Failed to load zip file \"" + corrupt + "\""));
}

// Indexing "tex/logo.png.meta" also records "tex/logo.png", so its hash can be turned back into a
// path. HasFile() is therefore no promise that LoadFile() succeeds: no archive holds the bytes,
// and loading gives null.
TEST_F(ArchiveManager, ASideFileNamesItsResourceWithoutServingIt) {
    Manager().Init({Zip("meta.kz2", {{"tex/logo.png.meta", R"({"type": "GTEX"})"}})});
    EXPECT_TRUE(Manager().HasFile("tex/logo.png"));
    EXPECT_TRUE(Manager().HasFile("tex/logo.png.meta"));
    ASSERT_NE(Manager().HashToString(CRC64("tex/logo.png")), nullptr);
    EXPECT_EQ(*Manager().HashToString(CRC64("tex/logo.png")), "tex/logo.png");
    EXPECT_EQ(Manager().LoadFile("tex/logo.png"), nullptr);
    EXPECT_EQ(Manager().GetArchiveFromFile("tex/logo.png"), nullptr);
    EXPECT_NE(Manager().LoadFile("tex/logo.png.meta"), nullptr);
    EXPECT_EQ(Manager().HashToString(CRC64("nothing")), nullptr);
    EXPECT_EQ(Manager().LoadFile(""), nullptr);
}

TEST_F(ArchiveManager, TheResourceManagerNamesAHashedPathOnlyWhenAnArchiveHoldsIt) {
    Manager().Init({Zip("names.kz2", {{"ui/button.png", "1"}})});
    const std::string* path = mResources->PathOfHash(CRC64("ui/button.png"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(*path, "ui/button.png");
    // An unknown hash gives a null pointer here and an empty optional from PathOf(), so callers
    // must test for either before using the path.
    EXPECT_EQ(mResources->PathOfHash(CRC64("ui/missing.png")), nullptr);
    EXPECT_EQ(mResources->PathOf(Lumo::ResourceIdentifier(CRC64("ui/button.png"), 0, nullptr)), "ui/button.png");
    EXPECT_EQ(mResources->PathOf(Lumo::ResourceIdentifier(CRC64("ui/missing.png"), 0, nullptr)), std::nullopt);
    // A path is its own answer, whether an archive holds it or not.
    EXPECT_EQ(mResources->PathOf(Lumo::ResourceIdentifier("ui/missing.png", 0, nullptr)), "ui/missing.png");
}

// The object is built directly, not through Make(), and Init() is never called. The lookup has to
// answer null in that state too.
TEST(ResourcePaths, NoHashIsNamedBeforeTheArchivesAreOpen) {
    Fakes::ArchiveResourceManager resources;
    EXPECT_EQ(resources.PathOfHash(CRC64("ui/button.png")), nullptr);
}

TEST_F(ArchiveManager, ListsFilesAndDirectoriesByMask) {
    Manager().Init({Zip("list.kz2", {{"ui/button.png", "1"},
                                     {"tex/stone.png", "2"},
                                     {"tex/stone.json", "3"},
                                     {"top.png", "4"},
                                     {"/rooted.txt", "5"}})});
    EXPECT_EQ(Sorted(*Manager().ListFiles()),
              (std::vector<std::string>{"/rooted.txt", "tex/stone.json", "tex/stone.png", "top.png", "ui/button.png"}));
    // The first list includes and the second excludes. The star also matches across slashes, so
    // "*.png" finds "tex/stone.png" as well as "top.png", and "ui/button.png" is then taken out
    // again.
    EXPECT_EQ(Sorted(*Manager().ListFiles({"*.png"}, {"ui/*"})),
              (std::vector<std::string>{"tex/stone.png", "top.png"}));
    EXPECT_EQ(Sorted(*Manager().ListFiles("tex/*")), (std::vector<std::string>{"tex/stone.json", "tex/stone.png"}));
    // The empty name is the root. "/rooted.txt" adds no directory called "/".
    EXPECT_EQ(Sorted(*Manager().ListDirectories("*")), (std::vector<std::string>{"", "tex", "ui"}));
    EXPECT_EQ(Sorted(*Manager().ListDirectories("t*")), (std::vector<std::string>{"tex"}));
}

// RemoveArchive() returns how many archives went, so a second call with the same path gives 0. A
// path both archives held falls back to the one that remains. The directory "extra" is still
// listed although its only file is gone, so a listed directory may be empty.
TEST_F(ArchiveManager, RemovingAnArchiveDropsItsFilesButKeepsDirectories) {
    const auto base = Zip("base.kz2", {{"base/a.txt", "a"}, {"shared.txt", "base"}});
    const auto extra = Zip("extra.kz2", {{"extra/b.txt", "b"}, {"shared.txt", "extra"}});
    Manager().Init({base, extra});
    EXPECT_EQ(Text(Manager().LoadFile("shared.txt")), "extra");
    EXPECT_EQ(Manager().RemoveArchive(extra), 1u);
    EXPECT_EQ(Manager().RemoveArchive(extra), 0u);
    EXPECT_FALSE(Manager().HasFile("extra/b.txt"));
    EXPECT_EQ(Text(Manager().LoadFile("shared.txt")), "base");
    EXPECT_EQ(Sorted(*Manager().ListDirectories("*")), (std::vector<std::string>{"base", "extra"}));
    EXPECT_EQ(Manager().GetArchives()->at(0)->GetPriority(), 0);

    // Removal also works by pointer, and a null pointer removes nothing and returns 0.
    const auto archive = Manager().GetArchiveFromFile("base/a.txt");
    EXPECT_EQ(Manager().RemoveArchive(archive), 1u);
    EXPECT_TRUE(Manager().ListFiles()->empty());
    EXPECT_EQ(Manager().RemoveArchive(std::shared_ptr<Lumo::Archive>()), 0u);
}

// Both archives hold the same path, so the answer shows which is last. After the reversal "a"
// stands second, gets priority 1 and wins.
TEST_F(ArchiveManager, SettingArchivesReloadsThemInTheNewOrder) {
    const auto a = Zip("a.kz2", {{"f.txt", "a"}});
    const auto b = Zip("b.kz2", {{"f.txt", "b"}});
    Manager().Init({a, b});
    EXPECT_EQ(Text(Manager().LoadFile("f.txt")), "b");
    auto reversed = Manager().GetArchives();
    std::reverse(reversed->begin(), reversed->end());
    Manager().SetArchives(reversed);
    EXPECT_EQ(Text(Manager().LoadFile("f.txt")), "a");
    EXPECT_EQ(Manager().GetArchiveFromFile("f.txt")->GetPriority(), 1);
    // Null is accepted and means an empty list, after which no path is found.
    Manager().SetArchives(nullptr);
    EXPECT_TRUE(Manager().GetArchives()->empty());
    EXPECT_EQ(Manager().LoadFile("f.txt"), nullptr);
}

TEST_F(ArchiveManager, AnArchiveThatThrowsOnReloadIsDroppedAndTheOthersStay) {
    auto throwing = std::make_shared<ThrowingArchive>(Folder("throws", {{"t.txt", "t"}}), mResources);
    // Loaded by hand with the flag still off, as the manager refuses an archive that is not
    // loaded.
    throwing->Load();
    ASSERT_EQ(Manager().AddArchive(throwing), throwing);
    Manager().Init({Zip("good.kz2", {{"g.txt", "g"}})});
    ASSERT_EQ(Manager().GetArchives()->size(), 2u);
    throwing->mThrow = true;
    // Reopens the archives it holds. The exception must end inside the manager, as an error in the
    // log, and must not cost the archives that come after.
    ASSERT_NO_THROW(Manager().ResetVirtualFileSystem());
    EXPECT_TRUE(mLog.Contains("[error] Failed to load archive " + throwing->GetPath() + ": cannot walk the folder"));
    ASSERT_EQ(Manager().GetArchives()->size(), 1u);
    // "good.kz2" was added second and moves up to 0 once the archive before it is dropped, so
    // priorities leave no gap.
    EXPECT_EQ(Manager().GetArchiveFromFile("g.txt")->GetPriority(), 0);
    EXPECT_FALSE(Manager().HasFile("t.txt"));
}

TEST_F(ArchiveManager, WritesGoIntoTheVirtualFileSystem) {
    const auto folder = Folder("writable", {{"old.txt", "old"}});
    Manager().Init({folder});
    const auto archive = Manager().GetArchiveFromFile("old.txt");
    // A successful write is visible at once, with no reload needed before the file can be found
    // and read.
    EXPECT_TRUE(Manager().WriteFile(archive, "new/file.txt", {'n'}));
    EXPECT_TRUE(Manager().HasFile("new/file.txt"));
    EXPECT_EQ(Text(Manager().LoadFile("new/file.txt")), "n");
    // The archive's root is the "writable" folder, so this path would land one level above it. The
    // write is refused, and neither the index nor the disk may show the file.
    EXPECT_FALSE(Manager().WriteFile(archive, "../escape.txt", {'e'}));
    EXPECT_FALSE(Manager().HasFile("../escape.txt"));
    EXPECT_FALSE(fs::exists(mFolder.Path() / "escape.txt"));
    EXPECT_FALSE(Manager().WriteFile(nullptr, "x.txt", {'x'}));
}

// Neither path yields an archive, and Init() alone does not make the manager initialised.
TEST_F(ArchiveManager, StaysUninitialisedWithoutAnyArchive) {
    Manager().Init({"", (mFolder.Path() / "missing.kz2").string()});
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(Manager().GetName(), "ArchiveManager");
}

TEST_F(ArchiveManager, AnArchiveAddedBeforeInitCountsTowardsInitialisation) {
    const auto image = ZipWriter::MakeImage({{"builtin.txt", "built in"}, {"shared.txt", "builtin"}});
    auto builtIn =
        std::make_shared<Lumo::Kz2Archive>("quenlow.kz2 (built in)", image.data(), image.size(), mResources, nullptr);
    // This archive reads from memory and its name is no path on disk, so the test loads it before
    // handing it over.
    builtIn->Load();
    ASSERT_EQ(Manager().AddArchive(builtIn), builtIn);
    // The built in archive keeps its place at 0 and Init() adds the folder after it. The folder
    // therefore overrides "shared.txt", while "builtin.txt" still comes from memory.
    Manager().Init({Folder("disk", {{"shared.txt", "disk"}})});
    EXPECT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(builtIn->GetPriority(), 0);
    EXPECT_EQ(Text(Manager().LoadFile("shared.txt")), "disk");
    EXPECT_EQ(Text(Manager().LoadFile("builtin.txt")), "built in");
}

TEST_F(ArchiveManager, LogsItsDestruction) {
    Manager().Init({Zip("d.kz2", {{"a", "a"}})});
    // Drops the fixture's own reference. The messages appear only if nothing else keeps the
    // resource manager, its archive manager and the archives alive, so this would also catch a
    // cycle of shared pointers between them.
    mResources.reset();
    EXPECT_TRUE(mLog.Contains("[trace] destruct archive manager"));
    EXPECT_TRUE(mLog.Contains("[trace] destruct kz2archive: "));
}
} // namespace
