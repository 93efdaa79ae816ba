/*
 * Exercises an archive backed by a plain folder, along with the directory and file helpers. The
 * fixture gives each test its own temporary folder and log capture; a test writes files straight
 * to disk, opens the folder as an archive, and compares what is listed, loaded and written with
 * the disk itself. Files must be in place before the archive is loaded, because loading builds the
 * index and a later write does not extend it. One test serves the same contents from an in-memory
 * set and expects the same answers.
 */
#include "../ResourceTestSupport.h"

#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/utils/Crc64.h"
#include "lumo/utils/Directory.h"
#include "lumo/utils/FileHelper.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/ZipWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;

namespace {
namespace fs = std::filesystem;
using Fakes::ZipWriter;
using ResourceTesting::Text;

// Sorts the paths so that they can be compared with a literal list, whatever order the index
// iterates in. It also checks that each key is the CRC64 of its path, so a test that compares
// listings covers the hashing as well.
std::vector<std::string> SortedPaths(const Lumo::Archive::FileIndex& index) {
    std::vector<std::string> paths;
    for (const auto& [hash, path] : index) {
        EXPECT_EQ(hash, CRC64(path.c_str()));
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The fixture has the same name as the class under test, so that class is spelled with its Lumo
// prefix throughout.
class FolderArchive : public ::testing::Test {
protected:
    // Does not assert that loading worked, so tests of unusual folders can use it too and judge
    // the result themselves.
    std::shared_ptr<Lumo::FolderArchive> Open(const fs::path& folder) {
        auto archive = std::make_shared<Lumo::FolderArchive>(folder.string(), nullptr, nullptr);
        archive->Load();
        return archive;
    }

    TemporaryFolder mFolder{"folder"};
    Fakes::LogCapture mLog;
};

TEST_F(FolderArchive, IndexesFilesRelativeToItsFolder) {
    const fs::path pack = mFolder.Path() / "mods" / "pack";
    TemporaryFolder::Write(pack / "a" / "b.bin", "ab");
    TemporaryFolder::Write(pack / "top.txt", "top");
    // The folder's own text again further inside must stay in the entry name.
    TemporaryFolder::Write(pack / "mods" / "pack" / "c.bin", "c");
    // Holds no file, so it must add nothing to the three names expected below.
    fs::create_directories(pack / "empty");
    auto archive = Open(pack);
    ASSERT_TRUE(archive->IsInitialized());
    EXPECT_EQ(SortedPaths(*archive->ListFiles()), (std::vector<std::string>{"a/b.bin", "mods/pack/c.bin", "top.txt"}));
    EXPECT_EQ(Text(archive->LoadFile("a/b.bin")), "ab");
    EXPECT_EQ(Text(archive->LoadFile("mods/pack/c.bin")), "c");
    EXPECT_EQ(archive->LoadFile("missing.bin"), nullptr);
    // A directory is not an entry.
    EXPECT_EQ(archive->LoadFile("empty"), nullptr);
    // The path keeps its own spelling; a trailing separator changes nothing else.
    auto withSlash = Open(pack.string() + "/");
    EXPECT_EQ(withSlash->GetPath(), pack.string() + "/");
    EXPECT_EQ(SortedPaths(*withSlash->ListFiles()), SortedPaths(*archive->ListFiles()));
    EXPECT_EQ(Text(withSlash->LoadFile("top.txt")), "top");
}

// A missing folder counts as an archive without entries, not as a failure, and opening it must not
// create the folder.
TEST_F(FolderArchive, AMissingFolderOpensEmpty) {
    auto archive = Open(mFolder.Path() / "nothing-here");
    EXPECT_TRUE(archive->IsInitialized());
    EXPECT_TRUE(archive->ListFiles()->empty());
    EXPECT_FALSE(fs::exists(mFolder.Path() / "nothing-here"));
}

// Loading reads manifest.json by itself, so the name is there without a further call. An empty
// file is a real entry here, a non-null file with an empty buffer, whereas the zip archive gives
// null for an entry of size zero.
TEST_F(FolderArchive, ReadsMetadataAndAnEmptyFile) {
    const fs::path pack = mFolder.Path() / "meta";
    TemporaryFolder::Write(pack / "manifest.json", R"({"name": "Folder pack"})");
    TemporaryFolder::Write(pack / "empty.txt", "");
    auto archive = Open(pack);
    EXPECT_EQ(archive->GetManifest().Name, "Folder pack");
    const auto empty = archive->LoadFile("empty.txt");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsLoaded);
    EXPECT_TRUE(empty->Buffer->empty());
}

TEST_F(FolderArchive, LoadsByHashThroughTheArchiveManager) {
    const auto resources = Fakes::ArchiveResourceManager::Make();
    TemporaryFolder::Write(mFolder.Path() / "h" / "x" / "y.bin", "hashed");
    // A hash cannot be turned back into a path, so the lookup needs the names known to a manager.
    // That is why this test goes through AddArchive and not through Open.
    const auto archive = resources->GetArchiveManager()->AddArchive((mFolder.Path() / "h").string());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(Text(archive->LoadFile(CRC64("x/y.bin"))), "hashed");
    EXPECT_EQ(archive->LoadFile(CRC64("x/none.bin")), nullptr);
}

TEST_F(FolderArchive, RefusesEntryNamesOutsideItsFolder) {
    const fs::path pack = mFolder.Path() / "pack";
    TemporaryFolder::Write(pack / "inside.txt", "inside");
    TemporaryFolder::Write(mFolder.Path() / "secret.txt", "secret");
    auto archive = Open(pack);
    const std::string outside = (mFolder.Path() / "secret.txt").string();
    // Covers a leading parent step, one hidden behind a folder, names that end in a parent step,
    // absolute paths, the empty name and an embedded zero byte. The length 4 matters: without it
    // the last literal would end at the zero and become the ordinary name "in".
    const std::string names[] = {
        "../secret.txt", "a/../../secret.txt", "..", "a/..", outside, "/etc/hostname", "", std::string("in\0x", 4),
    };
    for (const auto& name : names) {
        // Without this, a warning left by the previous name would satisfy the check for the
        // current one.
        mLog.Clear();
        EXPECT_EQ(archive->LoadFile(name), nullptr) << name;
        EXPECT_FALSE(archive->WriteFile(name, {'x'})) << name;
        EXPECT_TRUE(mLog.Contains("[warning] Refusing entry")) << name;
    }
    EXPECT_EQ(TemporaryFolder::Read(mFolder.Path() / "secret.txt"), "secret");
    // Names that only look odd stay inside and work.
    for (const std::string name : {"a..b/c.txt", "./dot.txt", "x//y.txt", "...txt"}) {
        EXPECT_TRUE(archive->WriteFile(name, {'o', 'k'})) << name;
        EXPECT_EQ(Text(archive->LoadFile(name)), "ok") << name;
    }
    EXPECT_TRUE(Lumo::FolderArchive::IsSafeEntryName("a/b/c.bin"));
    // This would resolve to "b", which is inside the folder, and is still refused: a parent step
    // is rejected wherever it leads.
    EXPECT_FALSE(Lumo::FolderArchive::IsSafeEntryName("a/../b"));
}

TEST_F(FolderArchive, NeverFollowsALinkOutOfItsFolder) {
    const fs::path pack = mFolder.Path() / "pack";
    const fs::path outside = mFolder.Path() / "outside";
    TemporaryFolder::Write(pack / "real.txt", "real");
    TemporaryFolder::Write(outside / "secret.txt", "secret");
    // One link leads to a file outside, one to a folder outside and one to a file inside. The
    // target decides, so only the last is listed and readable.
    fs::create_symlink(outside / "secret.txt", pack / "file-link.txt");
    fs::create_directory_symlink(outside, pack / "dir-link");
    fs::create_symlink(pack / "real.txt", pack / "inner-link.txt");
    auto archive = Open(pack);
    EXPECT_EQ(SortedPaths(*archive->ListFiles()), (std::vector<std::string>{"inner-link.txt", "real.txt"}));
    EXPECT_TRUE(mLog.Contains("it links outside"));
    EXPECT_EQ(Text(archive->LoadFile("inner-link.txt")), "real");
    EXPECT_EQ(archive->LoadFile("file-link.txt"), nullptr);
    // This name has no parent step, so the rule on names alone would let it through. The refusal
    // has to come from finding out where the link leads.
    EXPECT_EQ(archive->LoadFile("dir-link/secret.txt"), nullptr);
    EXPECT_FALSE(archive->WriteFile("dir-link/new.txt", {'x'}));
    EXPECT_FALSE(archive->WriteFile("file-link.txt", {'x'}));
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_EQ(TemporaryFolder::Read(outside / "secret.txt"), "secret");
}

TEST_F(FolderArchive, WritesThroughATemporaryFileAndCreatesMissingFolders) {
    const fs::path pack = mFolder.Path() / "pack";
    // Longer than the new contents, so a write over the old bytes without truncation would leave a
    // tail and fail the comparison.
    TemporaryFolder::Write(pack / "save.bin", "old contents that are longer");
    auto archive = Open(pack);
    EXPECT_TRUE(archive->WriteFile("save.bin", {'n', 'e', 'w'}));
    EXPECT_EQ(TemporaryFolder::Read(pack / "save.bin"), "new");
    EXPECT_TRUE(archive->WriteFile("deep/er/file.bin", {'d'}));
    EXPECT_EQ(TemporaryFolder::Read(pack / "deep" / "er" / "file.bin"), "d");
    EXPECT_TRUE(archive->WriteFile("zero.bin", {}));
    EXPECT_TRUE(fs::exists(pack / "zero.bin"));
    // The folder archive's index is not changed by a write; the archive manager records written files.
    EXPECT_FALSE(archive->HasFile("deep/er/file.bin"));
    // No temporary file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        // The whole path is searched, so the path of the temporary folder itself must not contain
        // ".tmp" either.
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(FolderArchive, AFailedWriteReportsFalseAndKeepsTheOldFile) {
    const fs::path pack = mFolder.Path() / "pack";
    TemporaryFolder::Write(pack / "keep.bin", "kept");
    TemporaryFolder::Write(pack / "blocker", "a file where a folder should be");
    // The nested folder lets the check after the failed write show that nothing inside was
    // removed.
    fs::create_directories(pack / "a-folder" / "inside");
    auto archive = Open(pack);
    // A folder stands where the file would go: the rename fails.
    EXPECT_FALSE(archive->WriteFile("a-folder", {'x'}));
    EXPECT_TRUE(fs::is_directory(pack / "a-folder" / "inside"));
    // A file stands where a parent folder would go.
    EXPECT_FALSE(archive->WriteFile("blocker/child.bin", {'x'}));
    EXPECT_TRUE(mLog.Contains("[error] Failed to write file"));
    EXPECT_EQ(TemporaryFolder::Read(pack / "blocker"), "a file where a folder should be");
    EXPECT_EQ(TemporaryFolder::Read(pack / "keep.bin"), "kept");
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(FolderArchive, AFileLargerThanTheEntryCapIsRefused) {
    const fs::path pack = mFolder.Path() / "pack";
    TemporaryFolder::Write(pack / "huge.bin", "");
    // Sparse: no disk space is used.
    fs::resize_file(pack / "huge.bin", Lumo::MaxArchiveEntrySize + 1);
    auto archive = Open(pack);
    EXPECT_EQ(archive->LoadFile("huge.bin"), nullptr);
    EXPECT_TRUE(mLog.Contains("[warning] File "));
    EXPECT_TRUE(mLog.Contains("holds 536870913 bytes, more than the 536870912 bytes allowed"));
}

TEST_F(FolderArchive, AFolderInMemoryServesWhatTheSameFolderOnDiskServes) {
    const fs::path pack = mFolder.Path() / "pack";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"manifest.json", R"({"name": "Memory pack"})"},
        {"a/b.bin", "ab"},
        {"empty.txt", ""},
        {"a..b/c.txt", "dots"},
    };
    Lumo::FolderArchive::FileSet set;
    for (const auto& [name, contents] : files) {
        TemporaryFolder::Write(pack / name, contents);
        // The subscript creates the entry even when there is nothing to assign, so empty.txt
        // exists in the set with zero bytes.
        set[name].assign(contents.begin(), contents.end());
    }
    // Names a folder on disk cannot hold: never listed, never read.
    for (const std::string bad : {"../up.txt", "/abs.txt", "a/../../x", "dir/"}) {
        // Put into the set directly, past the check in WriteFile, so listing and loading have to
        // reject these names on their own.
        set[bad] = {'x'};
    }
    auto disk = Open(pack);
    auto memory = std::make_shared<Lumo::FolderArchive>("memory-pack", set, nullptr, nullptr);
    memory->Load();
    ASSERT_TRUE(memory->IsInitialized());
    EXPECT_EQ(SortedPaths(*memory->ListFiles()), SortedPaths(*disk->ListFiles()));
    EXPECT_EQ(memory->GetManifest().Name, "Memory pack");
    // Besides present, absent and unusable names, the list holds "a": on disk that is a folder, in
    // memory only the front part of "a/b.bin", and both must give null.
    for (const std::string name :
         {"a/b.bin", "empty.txt", "a..b/c.txt", "missing", "a", "../up.txt", "/abs.txt", "a/../../x", "dir/", ""}) {
        const auto fromDisk = disk->LoadFile(name);
        const auto fromMemory = memory->LoadFile(name);
        // Both sides must agree on null first. After that, one test of fromDisk is enough to make
        // both pointers usable.
        ASSERT_EQ(fromMemory == nullptr, fromDisk == nullptr) << name;
        if (fromDisk != nullptr) {
            EXPECT_EQ(Text(fromMemory), Text(fromDisk)) << name;
        }
    }
    // Writes go to the set, not to the disk, and never change a file already handed out.
    const auto before = memory->LoadFile("a/b.bin");
    EXPECT_TRUE(memory->WriteFile("a/b.bin", {'n', 'e', 'w'}));
    EXPECT_FALSE(memory->WriteFile("../escape.bin", {'x'}));
    EXPECT_EQ(Text(before), "ab");
    EXPECT_EQ(Text(memory->LoadFile("a/b.bin")), "new");
    // The name given to an in-memory archive is only a label, so no folder of that name may appear
    // in the working directory.
    EXPECT_FALSE(fs::exists("memory-pack"));
    EXPECT_EQ(TemporaryFolder::Read(pack / "a" / "b.bin"), "ab");
}

TEST_F(FolderArchive, LogsItsDestruction) {
    auto archive = Open(mFolder.Path());
    // Copied first, because the archive no longer exists when the message is checked.
    const std::string path = archive->GetPath();
    EXPECT_TRUE(archive->Close());
    archive.reset();
    EXPECT_TRUE(mLog.Contains("[trace] destruct folderarchive: " + path));
}

TEST(Directory, CreateDirectoryLogsInsteadOfThrowing) {
    TemporaryFolder folder("directory");
    Fakes::LogCapture log;
    TemporaryFolder::Write(folder.Path() / "file", "x");
    // No folder can be created beneath a regular file, so this call is bound to fail, and the log
    // is where the failure shows.
    EXPECT_NO_THROW(Directory::CreateDirectory((folder.Path() / "file" / "sub").string()));
    EXPECT_TRUE(log.Contains("[error] Failed to create directory "));
    Directory::CreateDirectory((folder.Path() / "a" / "b").string());
    EXPECT_TRUE(fs::is_directory(folder.Path() / "a" / "b"));
    EXPECT_TRUE(Directory::ListFiles((folder.Path() / "none").string()).empty());
}

TEST(FileHelper, ReadsWholeFilesAndGivesNothingForMissingOnes) {
    TemporaryFolder folder("filehelper");
    Fakes::LogCapture log;
    // The explicit length keeps the zero byte in the file. A reader that treated the content as a
    // C string would return just the first byte.
    TemporaryFolder::Write(folder.Path() / "f.bin", std::string("a\0b", 3));
    EXPECT_EQ(Lumo::FileHelper::ReadAllBytes((folder.Path() / "f.bin").string()), (std::vector<char>{'a', 0, 'b'}));
    EXPECT_TRUE(Lumo::FileHelper::ReadAllBytes((folder.Path() / "none.bin").string()).empty());
    std::vector<char> bytes;
    // The file holds three bytes and the limit is two, so the read fails and does not report a
    // shortened result as success.
    EXPECT_FALSE(Lumo::FileHelper::TryReadAllBytes((folder.Path() / "f.bin").string(), bytes, 2));
}
} // namespace
