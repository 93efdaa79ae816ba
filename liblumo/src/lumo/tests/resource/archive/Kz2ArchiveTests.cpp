/*
 * Exercises the zip-backed archive over files on disk and over images in memory, often with the
 * same checks for both. ZipWriter builds the inputs, and some are damaged afterwards; a read must
 * then give the exact contents or null, not part of an entry. Reads borrow zip handles from a pool
 * that grows with simultaneous readers, and a write empties that pool so that later reads see the
 * new file. Snapshots taken around opening and closing show that reading leaves the archive file
 * as it was.
 */
#include "../ResourceTestSupport.h"

#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/Kz2Archive.h"
#include "lumo/utils/Crc64.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "fakes/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Fakes::ZipEntry;
using Fakes::ZipWriter;
using ResourceTesting::Text;

// Builds repeatable data that compresses well. Since 7 and 23 share no factor, the sequence
// repeats every 23 bytes; seed 'a' gives offsets 0, 7, 14, 21, 5 and so "ahovf". High seeds can
// pass 127, for example 'z' (122) + 22 = 144, hence the cast back to char.
std::string Pattern(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) {
        data[i] = static_cast<char>(seed + (i * 7) % 23);
    }
    return data;
}

// What a read must never change: the bytes and the modification time of the archive file.
struct FileSnapshot {
    // A directory has no bytes to read, so it gets an empty vector and only its time counts. The
    // path must exist, because last_write_time throws otherwise.
    explicit FileSnapshot(const std::string& path)
        : Bytes(fs::is_regular_file(path) ? ZipWriter::ReadBytes(path) : std::vector<char>()),
          Time(fs::last_write_time(path)) {}
    // Compares both fields, so rewriting identical bytes still counts as a change when the time
    // moves.
    bool operator==(const FileSnapshot&) const = default;
    std::vector<char> Bytes;
    fs::file_time_type Time;
};

class Kz2Archive : public ::testing::Test {
protected:
    // Writes the zip but does not load it, so a test can also work with an archive that was never
    // opened.
    std::shared_ptr<Lumo::Kz2Archive> OnDisk(const std::string& name, const std::vector<ZipEntry>& entries) {
        const std::string path = mFolder.File(name);
        ZipWriter::WriteFile(path, entries);
        return std::make_shared<Lumo::Kz2Archive>(path, nullptr, nullptr);
    }

    Fakes::TemporaryFolder mFolder{"kz2"};
    Fakes::LogCapture mLog;
};

TEST_F(Kz2Archive, OpensFromDiskAndMemoryAndReadsEveryCompression) {
    const std::vector<ZipEntry> entries = {
        {"stored.bin", Pattern(3000, 'a'), ZIP_CM_STORE},
        {"deflated.bin", Pattern(70000, 'b'), ZIP_CM_DEFLATE},
        {"bzip2.bin", Pattern(5000, 'c'), ZIP_CM_BZIP2},
        {"dir/", ""},
        {"dir/nested.txt", "nested"},
    };
    const auto image = ZipWriter::MakeImage(entries);
    const auto inMemory = std::make_shared<Lumo::Kz2Archive>("memory", image.data(), image.size(), nullptr, nullptr);
    for (const auto& archive : {OnDisk("all.kz2", entries), inMemory}) {
        archive->Load();
        ASSERT_TRUE(archive->IsInitialized()) << archive->GetPath();
        // Directory entries are not indexed.
        EXPECT_EQ(archive->ListFiles()->size(), 4u);
        EXPECT_FALSE(archive->HasFile("dir/"));
        for (const auto& entry : entries) {
            // Folder markers are in the input list but cannot be loaded as files. The check on the
            // last character relies on each entry having a non-empty name.
            if (entry.Name.back() == '/') {
                continue;
            }
            const auto file = archive->LoadFile(entry.Name);
            ASSERT_NE(file, nullptr) << entry.Name;
            EXPECT_TRUE(file->IsLoaded);
            // The archive hands over plain bytes: reading starts at the front of the buffer, and
            // Reader still holds its first alternative.
            EXPECT_EQ(file->BufferOffset, 0u);
            EXPECT_EQ(file->Reader.index(), 0u);
            EXPECT_EQ(Text(file), entry.Data) << entry.Name;
        }
    }
}

// An empty entry gives null just like a missing one, and only the log tells them apart. Names are
// case-sensitive, so "A.bin" does not find "a.bin".
TEST_F(Kz2Archive, MissingAndEmptyEntriesGiveNothing) {
    auto archive = OnDisk("a.zip", {{"empty.bin", ""}, {"a.bin", "a"}});
    archive->Load();
    EXPECT_EQ(archive->LoadFile("empty.bin"), nullptr);
    EXPECT_TRUE(mLog.Contains("[trace] Failed to load file empty.bin; filesize 0"));
    EXPECT_EQ(archive->LoadFile("A.bin"), nullptr);
    // The two spaces before the path belong to the logged text and must match it.
    EXPECT_TRUE(mLog.Contains("[trace] Failed to find file A.bin in zip archive  " + archive->GetPath() + "."));
    // Without a resource manager a hash cannot be named.
    EXPECT_EQ(archive->LoadFile(CRC64("a.bin")), nullptr);
}

TEST_F(Kz2Archive, LoadsByHashThroughTheArchiveManagersNameTable) {
    const auto resources = Fakes::ArchiveResourceManager::Make();
    const std::string path = mFolder.File("h.kz2");
    ZipWriter::WriteFile(path, {{"a/b.bin", "hashed"}});
    // Adding the archive through the manager makes its entry names known there, which is what lets
    // a hash be resolved. A hash that no added name produces gives null.
    const auto archive = resources->GetArchiveManager()->AddArchive(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(Text(archive->LoadFile(CRC64("a/b.bin"))), "hashed");
    EXPECT_EQ(archive->LoadFile(CRC64("unknown")), nullptr);
}

TEST_F(Kz2Archive, AMissingFileOpensAsAnEmptyArchiveAndIsNotCreated) {
    const std::string path = mFolder.File("new.kz2");
    {
        Lumo::Kz2Archive archive(path, nullptr, nullptr);
        archive.Load();
        EXPECT_TRUE(archive.IsInitialized());
        EXPECT_TRUE(archive.ListFiles()->empty());
        EXPECT_EQ(archive.LoadFile("x"), nullptr);
    }
    // Checked after the block so that the destructor has run: libzip writes an archive out when
    // its handle is closed, so a file created by mistake might not show earlier.
    EXPECT_FALSE(fs::exists(path));

    // A valid zip without entries is left as it is too.
    const std::string emptyZip = mFolder.File("empty.zip");
    // The smallest valid zip is a lone end-of-central-directory record: 22 bytes, starting with
    // the signature "PK", 5, 6. The zeros that follow declare no entries and no comment.
    std::vector<char> endRecord(22, '\0');
    endRecord[0] = 'P';
    endRecord[1] = 'K';
    endRecord[2] = 5;
    endRecord[3] = 6;
    ZipWriter::WriteBytes(emptyZip, endRecord);
    const FileSnapshot before(emptyZip);
    {
        Lumo::Kz2Archive archive(emptyZip, nullptr, nullptr);
        archive.Load();
        EXPECT_TRUE(archive.IsInitialized());
        EXPECT_TRUE(archive.ListFiles()->empty());
    }
    ASSERT_TRUE(fs::exists(emptyZip));
    EXPECT_TRUE(FileSnapshot(emptyZip) == before);
}

TEST_F(Kz2Archive, DamagedFilesAreRefusedAndNeverChanged) {
    const std::string goodPath = mFolder.File("good.kz2");
    ZipWriter::WriteFile(goodPath, {{"a.bin", Pattern(4000, 'a')}, {"manifest.json", R"({"name": "x"})"}});
    const auto good = ZipWriter::ReadBytes(goodPath);
    struct Case {
        const char* Name;
        // Empty bytes mark the case in which a directory is created at the path instead of a file.
        std::vector<char> Bytes;
    };
    // A zip is opened from the record at its end, so losing even the last byte makes the file
    // unreadable, though the entry data before it is intact.
    std::vector<Case> cases = {
        {"garbage", std::vector<char>(512, 'Z')},
        {"one byte", std::vector<char>(good.begin(), good.begin() + 1)},
        {"cut in half", std::vector<char>(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2))},
        {"last byte missing", std::vector<char>(good.begin(), good.end() - 1)},
        {"a directory name", {}},
    };
    for (const auto& c : cases) {
        mLog.Clear();
        const std::string path = mFolder.File(std::string(c.Name) + ".kz2");
        if (c.Bytes.empty()) {
            fs::create_directory(path);
        } else {
            ZipWriter::WriteBytes(path, c.Bytes);
        }
        // Taken before opening and compared after the archive is destroyed, so both a failed open
        // and the cleanup that follows are covered.
        const FileSnapshot before(path);
        {
            Lumo::Kz2Archive archive(path, nullptr, nullptr);
            archive.Load();
            EXPECT_FALSE(archive.IsInitialized()) << c.Name;
            EXPECT_TRUE(mLog.Contains("[error] Failed to load zip file \"" + path + "\"")) << c.Name;
            EXPECT_EQ(archive.LoadFile("a.bin"), nullptr) << c.Name;
        }
        EXPECT_TRUE(FileSnapshot(path) == before) << c.Name;
    }
}

TEST_F(Kz2Archive, AFailedOrShortReadIsNotHandedOutAsContent) {
    const std::string data = Pattern(2000, 'q');
    struct Case {
        const char* Name;
        int32_t Compression;
        // Damage applied to the zip's bytes.
        std::function<void(std::vector<char>&)> Damage;
    };
    // The damage leaves the zip's structure readable, so the archive opens and the fault shows
    // only when the entry is read. XOR with a non-zero value always changes the byte. The declared
    // sizes lie on both sides of the true 2000 bytes: 2500 would need data that is not there, 1500
    // would cut the entry short.
    const Case cases[] = {
        {"stored data byte flipped", ZIP_CM_STORE,
         [](std::vector<char>& z) { z[ZipWriter::Find(z, "e.bin").Data + 100] ^= 0x5A; }},
        {"deflated data byte flipped", ZIP_CM_DEFLATE,
         [](std::vector<char>& z) { z[ZipWriter::Find(z, "e.bin").Data + 10] ^= 0x5A; }},
        {"declared longer than stored", ZIP_CM_STORE,
         [](std::vector<char>& z) { ZipWriter::SetDeclaredSize(z, "e.bin", 2500); }},
        {"declared shorter than stored", ZIP_CM_STORE,
         [](std::vector<char>& z) { ZipWriter::SetDeclaredSize(z, "e.bin", 1500); }},
        {"declared longer than deflated", ZIP_CM_DEFLATE,
         [](std::vector<char>& z) { ZipWriter::SetDeclaredSize(z, "e.bin", 2500); }},
    };
    for (const auto& c : cases) {
        auto bytes = ZipWriter::MakeImage({{"e.bin", data, c.Compression}, {"ok.bin", "fine"}});
        c.Damage(bytes);
        const std::string path = mFolder.File("damaged.zip");
        ZipWriter::WriteBytes(path, bytes);
        const FileSnapshot before(path);
        // The same damaged bytes go through the file path and the memory path, which must refuse
        // the entry alike.
        for (const auto& archive :
             {std::make_shared<Lumo::Kz2Archive>(path, nullptr, nullptr),
              std::make_shared<Lumo::Kz2Archive>("mem", bytes.data(), bytes.size(), nullptr, nullptr)}) {
            archive->Load();
            ASSERT_TRUE(archive->IsInitialized()) << c.Name;
            EXPECT_EQ(archive->LoadFile("e.bin"), nullptr) << c.Name;
            // The damage is confined to its entry.
            EXPECT_EQ(Text(archive->LoadFile("ok.bin")), "fine") << c.Name;
            // Closed before the file is compared, so anything that closing might write would show
            // up in the snapshot.
            archive->Close();
        }
        EXPECT_TRUE(FileSnapshot(path) == before) << c.Name;
    }
}

TEST_F(Kz2Archive, AnEntryDeclaringMoreThanTheCapIsRefusedBeforeAllocating) {
    auto bytes = ZipWriter::MakeImage({{"huge.bin", Pattern(1000, 'h'), ZIP_CM_STORE}});
    // The entry really holds 1000 bytes; only its header claims more. The claim is one past the
    // cap, 536870912 + 1 = 536870913, and still fits the 32-bit size field, so the cast loses
    // nothing.
    ZipWriter::SetDeclaredSize(bytes, "huge.bin", static_cast<uint32_t>(Lumo::MaxArchiveEntrySize + 1));
    Lumo::Kz2Archive archive("mem", bytes.data(), bytes.size(), nullptr, nullptr);
    archive.Load();
    ASSERT_TRUE(archive.IsInitialized());
    EXPECT_EQ(archive.LoadFile("huge.bin"), nullptr);
    EXPECT_TRUE(mLog.Contains("[warning] File huge.bin in zip archive mem declares 536870913 bytes"));
}

// A size below the cap but impossible for the bytes that hold the entry must not cost an allocation of that size.
TEST_F(Kz2Archive, ADeclaredSizeTheStoredBytesCannotHoldIsRefusedBeforeAllocating) {
    struct Case {
        const char* Name;
        int32_t Compression;
        std::function<void(std::vector<char>&)> Damage;
        // Log text that shows which check refused the entry; a null result alone could come from
        // any of them.
        const char* Reason;
    };
    // The size 402653183 is below the cap of 536870912, so the cap does not catch it and the size
    // must be weighed against the stored bytes. A stored entry must declare exactly its stored
    // size. Deflate expands by at most about 1032 to 1, so even 1000 compressed bytes could give
    // only about a million.
    const Case cases[] = {
        {"stored, declared far longer", ZIP_CM_STORE,
         [](std::vector<char>& z) { ZipWriter::SetDeclaredSize(z, "e.bin", 402653183); },
         "declares 402653183 bytes, which differs from the 1000 bytes it is stored in"},
        {"deflated, beyond any deflate ratio", ZIP_CM_DEFLATE,
         [](std::vector<char>& z) { ZipWriter::SetDeclaredSize(z, "e.bin", 402653183); },
         "declares 402653183 bytes, which is more than deflate can expand"},
        {"stored in more bytes than the archive has", ZIP_CM_STORE,
         [](std::vector<char>& z) {
             // Both sizes are raised together so that they agree and the check for differing sizes
             // passes. What remains wrong is that the whole archive is far smaller than 300000
             // bytes.
             ZipWriter::SetDeclaredSize(z, "e.bin", 300000);
             ZipWriter::SetCompressedSize(z, "e.bin", 300000);
         },
         "declares 300000 bytes, which is stored in more bytes than the archive has"},
    };
    for (const auto& c : cases) {
        auto bytes = ZipWriter::MakeImage({{"e.bin", Pattern(1000, 'z'), c.Compression}, {"ok.bin", "fine"}});
        c.Damage(bytes);
        const std::string path = mFolder.File("declared.zip");
        ZipWriter::WriteBytes(path, bytes);
        for (const auto& archive :
             {std::make_shared<Lumo::Kz2Archive>(path, nullptr, nullptr),
              std::make_shared<Lumo::Kz2Archive>("mem", bytes.data(), bytes.size(), nullptr, nullptr)}) {
            mLog.Clear();
            archive->Load();
            ASSERT_TRUE(archive->IsInitialized()) << c.Name;
            EXPECT_EQ(archive->LoadFile("e.bin"), nullptr) << c.Name;
            EXPECT_TRUE(mLog.Contains(c.Reason)) << c.Name << "\n" << mLog.Text();
            EXPECT_EQ(Text(archive->LoadFile("ok.bin")), "fine") << c.Name;
            archive->Close();
        }
    }
}

TEST_F(Kz2Archive, TwoSimultaneousReadersGetTwoHandlesThatStayPooled) {
    auto archive = OnDisk("pool.kz2", {{"a.bin", "a"}});
    // Start from an empty pool: loading read the metadata entries through one handle.
    archive->Close();
    // Opens without Load, so no entry is read and the pool is still empty.
    ASSERT_TRUE(archive->Open());
    EXPECT_EQ(archive->GetPooledHandleCount(), 0u);
    Fakes::Watchdog watchdog("two pooled readers");
    // Keeps each reader on its handle until both have one. Without it a quick first reader could
    // return its handle before the second asks, and the pool would end with one handle instead of
    // two. A pool that lent out one handle at a time would block here for good, hence the
    // watchdog.
    std::latch bothHold(2);
    auto reader = [&] {
        zip* handle = archive->GetZipHandle();
        bothHold.arrive_and_wait();
        archive->ReleaseZipHandle(handle);
        return handle != nullptr;
    };
    // The async policy is needed: a deferred task would run inside get, and the first would wait
    // on the latch for a second that had not started.
    auto first = std::async(std::launch::async, reader);
    auto second = std::async(std::launch::async, reader);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(archive->GetPooledHandleCount(), 2u);
    // Handles are reused: a further read opens no new one.
    EXPECT_EQ(Text(archive->LoadFile("a.bin")), "a");
    EXPECT_EQ(archive->GetPooledHandleCount(), 2u);
    // Releasing null must not add to the pool, or a later reader would be handed a null handle.
    archive->ReleaseZipHandle(nullptr);
    EXPECT_EQ(archive->GetPooledHandleCount(), 2u);
}

TEST_F(Kz2Archive, ManyThreadsReadFromDiskAndMemoryAtOnce) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 16; i++) {
        // Each entry differs in length and seed, from 5000 bytes with 'a' to 6455 with 'p', so
        // content from the wrong entry cannot pass. Every third entry uses bzip2, which puts two
        // decompressors to work at once.
        entries.push_back({"e" + std::to_string(i) + ".bin", Pattern(5000 + 97 * i, static_cast<char>('a' + i)),
                           i % 3 == 0 ? ZIP_CM_BZIP2 : ZIP_CM_DEFLATE});
    }
    const auto image = ZipWriter::MakeImage(entries);
    auto inMemory = std::make_shared<Lumo::Kz2Archive>("mem", image.data(), image.size(), nullptr, nullptr);
    for (const auto& archive : {OnDisk("threads.kz2", entries), inMemory}) {
        archive->Load();
        ASSERT_TRUE(archive->IsInitialized());
        Fakes::Watchdog watchdog("eight readers on " + archive->GetPath());
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::vector<std::future<int>> readers;
        for (int t = 0; t < kThreads; t++) {
            // The thread number is captured by value because the loop changes it while the tasks
            // run. The other captures are references and stay valid, since all results are
            // collected before the loop body ends.
            readers.push_back(std::async(std::launch::async, [&, t] {
                start.arrive_and_wait();
                int mismatches = 0;
                for (int round = 0; round < 40; round++) {
                    // Threads start at entries 0, 5, 10, 15, 4, 9, 14 and 3, so while they keep
                    // step no two read the same one. Forty rounds take each thread through all 16
                    // entries at least twice.
                    const auto& entry = entries[static_cast<size_t>((t * 5 + round) % 16)];
                    mismatches += Text(archive->LoadFile(entry.Name)) != entry.Data ? 1 : 0;
                }
                return mismatches;
            }));
        }
        for (auto& reader : readers) {
            EXPECT_EQ(reader.get(), 0) << archive->GetPath();
        }
        // How far the readers overlap depends on timing, so only bounds are checked. A thread
        // borrows one handle at a time, which makes eight the upper limit.
        EXPECT_GE(archive->GetPooledHandleCount(), 1u);
        EXPECT_LE(archive->GetPooledHandleCount(), static_cast<size_t>(kThreads));
    }
}

TEST_F(Kz2Archive, WritingReplacesAnEntryAndLaterReadsSeeIt) {
    auto archive = OnDisk("w.kz2", {{"a.bin", "old"}});
    archive->Load();
    EXPECT_EQ(Text(archive->LoadFile("a.bin")), "old");
    EXPECT_EQ(archive->GetPooledHandleCount(), 1u);

    const std::vector<char> replacement = {'n', 'e', 'w'};
    EXPECT_TRUE(archive->WriteFile("a.bin", replacement));
    EXPECT_TRUE(mLog.Contains("[info] Successfully wrote file: a.bin"));
    // Handles opened before the write still describe the old file, so none may stay in the pool.
    // The next read has to open a new one.
    EXPECT_EQ(archive->GetPooledHandleCount(), 0u);
    EXPECT_EQ(Text(archive->LoadFile("a.bin")), "new");

    EXPECT_TRUE(archive->WriteFile("sub/b.bin", {'b'}));
    // Unlike the folder archive, this one adds a newly written name to its own index.
    EXPECT_TRUE(archive->HasFile("sub/b.bin"));
    archive->Close();

    // A second archive object reads everything from disk, which proves that the writes reached the
    // file. Two entries, not three, show that a.bin was replaced; the zip format itself would
    // permit a duplicate name.
    Lumo::Kz2Archive reopened(archive->GetPath(), nullptr, nullptr);
    reopened.Load();
    EXPECT_EQ(reopened.ListFiles()->size(), 2u);
    EXPECT_EQ(Text(reopened.LoadFile("a.bin")), "new");
    EXPECT_EQ(Text(reopened.LoadFile("sub/b.bin")), "b");
}

TEST_F(Kz2Archive, WritesAreRefusedFromMemoryAndWhenClosed) {
    const auto image = ZipWriter::MakeImage({{"a.bin", "a"}});
    Lumo::Kz2Archive inMemory("mem", image.data(), image.size(), nullptr, nullptr);
    inMemory.Load();
    EXPECT_FALSE(inMemory.WriteFile("a.bin", {'x'}));
    EXPECT_TRUE(mLog.Contains("[error] Failed to add file \"a.bin\" to ZIP"));
    // The refused write must leave the archive readable with its old content.
    EXPECT_EQ(Text(inMemory.LoadFile("a.bin")), "a");

    // Never loaded or opened, so the write is turned down before any zip work starts.
    auto closed = OnDisk("c.kz2", {{"a.bin", "a"}});
    EXPECT_FALSE(closed->WriteFile("a.bin", {'x'}));
    EXPECT_TRUE(mLog.Contains("[error] Cannot write to zip: Archive is not open."));
}

TEST_F(Kz2Archive, CloseReleasesEveryHandleAndLogsTheDestruction) {
    auto archive = OnDisk("d.kz2", {{"a.bin", "a"}});
    archive->Load();
    ASSERT_NE(archive->LoadFile("a.bin"), nullptr);
    EXPECT_TRUE(archive->Close());
    EXPECT_EQ(archive->GetPooledHandleCount(), 0u);
    // Closing again with nothing left to release still counts as success.
    EXPECT_TRUE(archive->Close());
    const std::string path = archive->GetPath();
    archive.reset();
    EXPECT_TRUE(mLog.Contains("[trace] destruct kz2archive: " + path));
    // The base class logs its own line, so destroying one archive leaves two messages.
    EXPECT_TRUE(mLog.Contains("[trace] destruct archive: " + path));
}
} // namespace
