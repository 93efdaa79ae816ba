/*
 * Checks the SRAM save device from DMA transfers down to the file on disk. The device holds the
 * save in memory in host order and stores it in QZX order, and a fake codec that swaps byte pairs
 * makes the difference visible. A change is written at once unless a Port_BeginSramWrite bracket
 * is open, in which case the write waits for the outermost close. Further tests cover files that
 * are damaged, too large, unreadable or not regular, where the original must survive and the
 * player's message is fetched with TakeSaveFailure. The last tests cover how the save paths are
 * chosen.
 */
#include "port/tests/os/DeviceFixture.h"

#include "fakes/Watchdog.h"
#include "port/devices/save_devices.h"
#include "port/userfiles/save_failure.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>

using namespace OsTesting;
using Port::Os::kSramSize;

namespace {

// SetUp puts no save in place. Tests write their file afterwards, and the first transfer picks it
// up, so the file must exist before that transfer.
class Sram : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        FakeSramCodec::Install();
    }

    // A QZX-order save: "VORP" then a pattern.
    static Bytes QzxSave() {
        // The mark at the start is what lets the fake codec recognise the byte order; the bare
        // pattern of the same size counts as unrecognised in SramOddFile.
        Bytes bytes = Pattern(kSramSize, 5);
        std::memcpy(bytes.data(), "VORP", 4);
        return bytes;
    }
};

TEST_F(Sram, WithoutAFileReadsZeroAndTheFirstChangeCreatesIt) {
    EXPECT_EQ(SramRead(0, 64), Bytes(64, 0));
    EXPECT_FALSE(std::filesystem::exists(SramFile()));
    EXPECT_EQ(Writes(), 0);
    SramWrite(0x100, Bytes{1, 2, 3, 4});
    EXPECT_EQ(Writes(), 1);
    const Bytes file = ReadBytes(SramFile());
    // Four bytes were changed, but the file is created at its full size.
    ASSERT_EQ(file.size(), kSramSize);
    // Stored in QZX order: the fake codec reverses 16-bit pairs.
    EXPECT_EQ(Bytes(file.begin() + 0x100, file.begin() + 0x104), (Bytes{2, 1, 4, 3}));
    EXPECT_EQ(SramRead(0x100, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(std::filesystem::exists(Backups(SramFile()))); // nothing existed to back up
}

TEST_F(Sram, OffsetsWrapAtThirtyTwoKiBAndLengthsAreCut) {
    WriteBytes(SramFile(), QzxSave());
    const Bytes save = QzxSave();
    // 0x8000 + 0x7FFC wraps to 0x7FFC, four bytes before the end. Of the 16 bytes asked for, four
    // are delivered and the other twelve keep the fill byte 0xEE.
    Bytes tail = SramRead(0x8000 + kSramSize - 4, 16);
    // The host sees the file's pairs swapped, so file bytes 0x7FFC to 0x7FFF arrive in the order
    // 0x7FFD, 0x7FFC, 0x7FFF, 0x7FFE.
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 4),
              (Bytes{save[kSramSize - 3], save[kSramSize - 4], save[kSramSize - 1], save[kSramSize - 2]}));
    EXPECT_EQ(Bytes(tail.begin() + 4, tail.end()), Bytes(12, 0xEE));
}

TEST_F(Sram, WritingWhatIsStoredWritesNoFile) {
    WriteBytes(SramFile(), QzxSave());
    const Bytes host = SramRead(0x200, 64);
    // Written back exactly as read, in host order. The device has to compare contents, since a
    // write request alone does not mean a change.
    SramWrite(0x200, host);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(ReadBytes(SramFile()), QzxSave());
}

TEST_F(Sram, FileInAnotherOrderIsConvertedLoggedOnceAndRewrittenAtOnce) {
    Bytes swapped = QzxSave();
    // Turns each group of four bytes round, so the mark "VORP" becomes "PROV" in the file.
    for (size_t i = 0; i < swapped.size(); i += 4) {
        std::reverse(swapped.begin() + static_cast<ptrdiff_t>(i), swapped.begin() + static_cast<ptrdiff_t>(i + 4));
    }
    WriteBytes(SramFile(), swapped);
    StderrCapture err;
    // Two reads, to show that the conversion belongs to loading the file and is not repeated per
    // transfer. No SramWrite is made: the one file write counted below comes from reading alone.
    SramRead(0, 4);
    SramRead(4, 4);
    EXPECT_EQ(err.Count("[sram] " + SramFile() + " was in word-swapped order; rewriting it in QZX byte order\n"), 1u);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(ReadBytes(SramFile()), QzxSave());
    // The file as it was lies in the backup folder.
    ASSERT_EQ(FileCount(Backups(SramFile())), 1u);
    const auto backup = *std::filesystem::directory_iterator(Backups(SramFile()));
    EXPECT_EQ(ReadBytes(backup.path().string()), swapped);
    // A successful conversion is logged but is no failure to tell the player about.
    EXPECT_TRUE(Port::TakeSaveFailure().empty());
}

TEST_F(Sram, RewriteOfAFileInAnotherOrderWaitsForTheOpenBracket) {
    Bytes swapped = QzxSave();
    for (size_t i = 0; i < swapped.size(); i += 4) {
        std::reverse(swapped.begin() + static_cast<ptrdiff_t>(i), swapped.begin() + static_cast<ptrdiff_t>(i + 4));
    }
    WriteBytes(SramFile(), swapped);
    // Opened before the first read, because that read is what loads and converts the file. The
    // converted save then waits in memory until the bracket closes.
    Port_BeginSramWrite();
    SramRead(0, 4);
    EXPECT_EQ(Writes(), 0);
    Port_EndSramWrite();
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(ReadBytes(SramFile()), QzxSave());
}

TEST_F(Sram, BlankFilePassesWithoutARewrite) {
    // Zeros carry no "VORP" mark, yet a blank save must not be taken for one in a foreign order.
    WriteBytes(SramFile(), Bytes(kSramSize, 0));
    EXPECT_EQ(SramRead(0, 8), Bytes(8, 0));
    EXPECT_EQ(Writes(), 0);
}

TEST_F(Sram, ChunkedSaveInsideABracketWritesTheFileOnceAfterTheLastChunk) {
    WriteBytes(SramFile(), QzxSave());
    Port_BeginSramWrite();
    // Eight chunks of 4096 bytes cover the whole 32 KiB. Each has its own seed, chunk + 40, so
    // chunk 3 must read back as the pattern with seed 43.
    for (u32 chunk = 0; chunk < 8; chunk++) {
        SramWrite(chunk * 4096, Pattern(4096, static_cast<uint8_t>(chunk + 40)));
        EXPECT_EQ(Writes(), 0);
    }
    Port_EndSramWrite();
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(SramRead(3 * 4096, 4096), Pattern(4096, 43));
}

TEST_F(Sram, ChunkThatChangesNothingLeavesTheBracketClean) {
    WriteBytes(SramFile(), QzxSave());
    const Bytes same = SramRead(0, 4096);
    // Closing a bracket writes the file only if something in between changed the save; here the
    // chunk equals what is stored.
    Port_BeginSramWrite();
    SramWrite(0, same);
    Port_EndSramWrite();
    EXPECT_EQ(Writes(), 0);
}

TEST_F(Sram, NestedBracketsWriteAtTheOutermostCloseAndStrayClosesDoNothing) {
    // A stray close must not take the depth below zero. From -1, two begins would reach 1 and the
    // first close would return to 0, writing one level too early.
    Port_EndSramWrite(); // without a begin
    Port_BeginSramWrite();
    Port_BeginSramWrite();
    SramWrite(0, Bytes{9, 9});
    Port_EndSramWrite();
    EXPECT_EQ(Writes(), 0);
    Port_EndSramWrite();
    EXPECT_EQ(Writes(), 1);
    SramWrite(2, Bytes{7, 7}); // no bracket left open: written at once
    EXPECT_EQ(Writes(), 2);
}

TEST_F(Sram, FailedWriteKeepsTheSaveInMemoryAndTheNextChangeWritesEverything) {
    // A file where the save folder should be makes every write fail.
    const std::string folder = std::filesystem::path(SramFile()).parent_path();
    // The blocker is made elsewhere and then renamed into place. This relies on the save folder
    // not existing yet, as a file cannot be renamed over a folder.
    WriteBytes(mFolder.File("blocker"), {});
    std::filesystem::rename(mFolder.File("blocker"), folder);
    StderrCapture err;
    SramWrite(0, Bytes{1, 2});
    EXPECT_TRUE(err.Contains("[sram] SAVE FAILED: Cannot create save folder: "));
    const std::string failure = Port::TakeSaveFailure();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(failure.rfind("Cannot create save folder: ", 0), 0u) << failure;
    EXPECT_EQ(SramRead(0, 2), (Bytes{1, 2}));

    std::filesystem::remove(folder);
    // Changes just two bytes at offset 100, yet the file must also hold the earlier two at offset
    // 0: the save that failed to reach the disk is still part of what gets written.
    SramWrite(100, Bytes{3, 4});
    const Bytes file = ReadBytes(SramFile());
    ASSERT_EQ(file.size(), kSramSize);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{2, 1}));
    EXPECT_EQ(Bytes(file.begin() + 100, file.begin() + 102), (Bytes{4, 3}));
}

TEST_F(Sram, EachDistinctFailureIsToldOnceUntilASaveSucceeds) {
    const std::string folder = std::filesystem::path(SramFile()).parent_path();
    WriteBytes(mFolder.File("blocker"), {});
    std::filesystem::rename(mFolder.File("blocker"), folder);
    for (int i = 0; i < 5; i++) {
        // The values 1 to 5 differ, so each round is a real change that attempts a write and fails
        // for the same reason.
        SramWrite(0, Bytes{static_cast<uint8_t>(i + 1), 0});
    }
    EXPECT_FALSE(Port::TakeSaveFailure().empty());
    EXPECT_TRUE(Port::TakeSaveFailure().empty()); // the same failure again is not repeated

    std::filesystem::remove(folder);
    // This save succeeds, which both leaves nothing to tell and allows the earlier message to be
    // told again.
    SramWrite(0, Bytes{42, 0});
    EXPECT_TRUE(Port::TakeSaveFailure().empty());
    // After a success the failure is told again when it comes back.
    std::filesystem::rename(SramFile(), mFolder.File("kept.sra"));
    std::filesystem::remove_all(folder);
    WriteBytes(mFolder.File("blocker"), {});
    std::filesystem::rename(mFolder.File("blocker"), folder);
    SramWrite(0, Bytes{43, 0});
    EXPECT_FALSE(Port::TakeSaveFailure().empty());
}

// A file that is no proper save. The name becomes part of the test's name, and normalises says
// whether the codec is expected to examine the file and complain, which it does just for one of
// exactly the save's size.
struct OddFile {
    const char* name;
    size_t size;
    bool normalises;
};

class SramOddFile : public Sram, public ::testing::WithParamInterface<OddFile> {};

TEST_P(SramOddFile, IsUsedAsItIsAndKeptAsideBeforeItIsFirstReplaced) {
    const OddFile odd = GetParam();
    Bytes original = Pattern(odd.size, 9);
    WriteBytes(SramFile(), original);
    StderrCapture err;

    // 100 bytes is the whole of the shortest case, so this read stays within the file in each of
    // them.
    const Bytes head = SramRead(0, 100);
    Bytes expected(original.begin(), original.begin() + 100);
    FakeSramCodec::Swap(expected.data(), 0, expected.size());
    EXPECT_EQ(head, expected);
    if (odd.size < kSramSize) {
        // Past the end of a short file the save reads as zero. These bytes lie within the device,
        // so they are filled in, unlike a read beyond its 32 KiB, which leaves the buffer alone.
        EXPECT_EQ(SramRead(static_cast<u32>(odd.size), 8), Bytes(8, 0));
    }
    if (odd.normalises) {
        EXPECT_TRUE(err.Contains("[sram] " + SramFile() + ": no single byte order yields valid save records\n"));
    }
    // Reading must leave the odd file in place; it is put aside when the first change is about to
    // replace it.
    EXPECT_EQ(Writes(), 0);

    SramWrite(0, Bytes{1, 1});
    const auto copies = FilesBeside(SramFile(), ".invalid-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), original);
    EXPECT_EQ(ReadBytes(SramFile()).size(), kSramSize);
    const std::string told = Port::TakeSaveFailure();
    // The player must learn both that the file was not valid and where the original now lies.
    EXPECT_NE(told.find("was not a valid save"), std::string::npos) << told;
    EXPECT_NE(told.find(copies[0]), std::string::npos) << told;

    // Only the first write keeps a copy.
    SramWrite(2, Bytes{2, 2});
    EXPECT_EQ(FilesBeside(SramFile(), ".invalid-").size(), 1u);
}

// Covers a file below the save's size, one a single byte above it, one far above, and one of the
// right size without a recognisable order.
INSTANTIATE_TEST_SUITE_P(Files, SramOddFile,
                         ::testing::Values(OddFile{"Short", 100, false}, OddFile{"Oversized", kSramSize + 1, false},
                                           OddFile{"Huge", 3 * kSramSize, false},
                                           OddFile{"Unrecognised", kSramSize, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A FIFO at the save path held the start up for good; a link to a device was read like a save.
TEST_F(Sram, ASavePathThatNamesNoRegularFileIsRefusedAtOnceWithItsReasonAndNeverReplaced) {
    // The function make puts one kind of obstacle at the save path; reason is the text the
    // player's message must give in brackets.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); },
         "it is a device, not a regular file"},
        {"folder", [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); },
         "it is a folder, not a regular file"},
    };
    Fakes::Watchdog watchdog("a save path that is no regular file", std::chrono::seconds(30));
    for (const Case& c : cases) {
        // The cases share one fixture. Without these resets the save in memory and the memory of
        // failures already told would carry over from the case before.
        Port::Os::Sram::Reset();
        Port::SaveFailures::Reset();
        // Removes a symbolic link itself and not what it points to, so /dev/null is left alone.
        std::filesystem::remove_all(SramFile());
        std::filesystem::create_directories(std::filesystem::path(SramFile()).parent_path());
        c.make(SramFile());
        // The count runs on through the loop, so each case is compared with its own starting
        // value.
        const int writesBefore = Writes();
        EXPECT_EQ(SramRead(0, 16), Bytes(16, 0)) << c.name;
        const std::string told = Port::TakeSaveFailure();
        EXPECT_NE(told.find(SramFile() + " could not be read (" + c.reason + ")"), std::string::npos)
            << c.name << ": " << told;
        SramWrite(0, Bytes{1, 2});
        EXPECT_EQ(Writes(), writesBefore) << c.name;
        EXPECT_FALSE(std::filesystem::is_regular_file(SramFile())) << c.name;
    }
}

// A sparse 1 GiB file at the save path was read whole (1.27 GB resident), then copied aside in full.
TEST_F(Sram, AHugeFileIsReadNoFurtherThanTheSaveAndMovedAsideByRename) {
    WriteBytes(SramFile(), QzxSave());
    // Extends the valid save to 1 GiB without storing the added zeros. The size alone makes it
    // invalid, although its start still carries the mark.
    std::filesystem::resize_file(SramFile(), uint64_t{1} << 30);
    struct stat before {};
    ASSERT_EQ(::stat(SramFile().c_str(), &before), 0);
    const Bytes save = QzxSave();
    Bytes head(save.begin(), save.begin() + 8);
    FakeSramCodec::Swap(head.data(), 0, head.size());
    EXPECT_EQ(SramRead(0, 8), head) << "its first 32 KiB are used as they are";
    SramWrite(0, Bytes{1, 1});
    const auto aside = FilesBeside(SramFile(), ".invalid-");
    ASSERT_EQ(aside.size(), 1u);
    struct stat moved {};
    ASSERT_EQ(::stat(aside[0].c_str(), &moved), 0);
    // A rename keeps the inode number, whereas a copy would have a new one.
    EXPECT_EQ(moved.st_ino, before.st_ino) << "the same file under a new name, not a copy";
    EXPECT_EQ(moved.st_size, before.st_size);
    EXPECT_EQ(ReadBytes(SramFile()).size(), kSramSize);
    EXPECT_NE(Port::TakeSaveFailure().find("It was kept as " + aside[0]), std::string::npos);
}

TEST_F(Sram, ASaveKeptThroughALinkIsWrittenThroughIt) {
    const std::string synced = mFolder.File("synced/tarvel.sra");
    std::filesystem::create_directories(std::filesystem::path(synced).parent_path());
    WriteBytes(synced, QzxSave());
    std::filesystem::create_directories(std::filesystem::path(SramFile()).parent_path());
    std::filesystem::create_symlink(synced, SramFile());
    SramWrite(0, Bytes{1, 2});
    EXPECT_EQ(Writes(), 1);
    // Replacing the path by renaming a new file over it would turn the link into a regular file
    // and leave the synced save out of date.
    EXPECT_TRUE(std::filesystem::is_symlink(SramFile()));
    EXPECT_EQ(ReadBytes(synced)[0], 2) << "stored in QZX order";
}

TEST_F(Sram, OversizedFileIsNotNormalised) {
    static int sCalls = 0;
    sCalls = 0;
    // Starts from the installed codec and wraps its normalize step with a counter; the rest stays
    // as it was. The lambda can use sCalls without a capture because it is static.
    Port::SramCodec codec = Port::TheSramCodec();
    codec.normalize = [](const Bytes& in, Bytes& out, Port::SramOrder* order, std::string& error) {
        sCalls++;
        return FakeSramCodec::Normalize(in, out, order, error);
    };
    Port::SetSramCodec(codec);
    Bytes big = QzxSave();
    // One byte too many on an otherwise valid save: the size must rule it out before the codec is
    // asked.
    big.push_back(0);
    WriteBytes(SramFile(), big);
    SramRead(0, 4);
    EXPECT_EQ(sCalls, 0);
    EXPECT_EQ(Writes(), 0);
}

TEST_F(Sram, FileThatExistsButCannotBeReadIsReportedAndNeverReplaced) {
    const Bytes original = QzxSave();
    WriteBytes(SramFile(), original);
    // Opens the folders to everyone, so that after giving up root the child can still reach the
    // path and is stopped by the save's own permissions.
    std::filesystem::permissions(mFolder.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(std::filesystem::path(SramFile()).parent_path(), std::filesystem::perms::all);
    std::filesystem::permissions(SramFile(), std::filesystem::perms::none);
    // Empties the output buffers before the fork, or the child would inherit pending text and
    // might print it a second time.
    std::fflush(nullptr);
    // Giving up root cannot be undone within a process, so a child does it and reports through its
    // exit status: 10 for no drop, 11 for a wrong read, 12 for a wrong message, 13 for a repeated
    // one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Drops root (where permissions do not bind), reads the unreadable save and tries to save over it.
        const auto run = [this] {
            // The group has to go first, since setgid needs the privilege that setuid gives away.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                return 10;
            }
            Bytes buffer(16, 0xEE);
            if (!Dma(Handle(DEVICE_TYPE_SRAM), OS_READ, 0, buffer.data(), buffer.size()) || buffer != Bytes(16, 0)) {
                return 11;
            }
            buffer.assign(16, 0x77);
            Dma(Handle(DEVICE_TYPE_SRAM), OS_WRITE, 0, buffer.data(), buffer.size());
            const std::string told = Port::TakeSaveFailure();
            if (told.find("could not be read") == std::string::npos || told.find(SramFile()) == std::string::npos) {
                return 12;
            }
            return Port::TakeSaveFailure().empty() ? 0 : 13; // told once, not once per attempt
        };
        // Ends the child on the spot, without exit handlers and without returning into gtest,
        // where it would carry on with the parent's tests and clean-up.
        std::_Exit(run());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Done before the checks that can end the test early, and needed for reading the file back
    // below.
    std::filesystem::permissions(SramFile(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) {
        GTEST_SKIP() << "cannot drop privileges to make a file unreadable";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(SramFile()), original);
    EXPECT_FALSE(std::filesystem::exists(Backups(SramFile())));
}

// An environment and the save path it must lead to; an empty optional stands for a variable that
// is not set.
struct PathCase {
    const char* name;
    std::optional<std::string> sram;
    std::optional<std::string> flash;
    std::string expected;
};

class SramPathRule : public OsTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SramPathRule, FollowsTheSwitchesOrTheFlashPath) {
    Env("PORT_SRAM_FILE", GetParam().sram);
    Env("PORT_FLASH_FILE", GetParam().flash);
    EXPECT_EQ(Port::Os::SramPath(), GetParam().expected);
    // The C interface must give the same answer as the C++ one.
    EXPECT_STREQ(Port_SramFilePath(), GetParam().expected.c_str());
}

// PORT_SRAM_FILE wins and is taken unchanged. Otherwise the flash path's extension is replaced by
// .sra, or .sra is added if there is none. A dot counts only in the last part of the path, after a
// slash or backslash: dir.v/file becomes dir.v/file.sra, not dir.sra.
INSTANTIATE_TEST_SUITE_P(Paths, SramPathRule,
                         ::testing::Values(PathCase{"Default", std::nullopt, std::nullopt, "quenlow.sra"},
                                           PathCase{"FromFlash", std::nullopt, "saves/game.bin", "saves/game.sra"},
                                           PathCase{"FlashWithoutExtension", std::nullopt, "saves/game",
                                                    "saves/game.sra"},
                                           PathCase{"DotInFolder", std::nullopt, "dir.v/file", "dir.v/file.sra"},
                                           PathCase{"BackslashFolder", std::nullopt, "dir.v\\file", "dir.v\\file.sra"},
                                           PathCase{"Explicit", "my/save.bin", "x.flash", "my/save.bin"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DeviceTest, FlashPathDefaultsToTheWorkingDirectory) {
    EXPECT_EQ(Port::Os::FlashPath(), FlashFile());
    // With the variable removed, the path falls back to a bare file name, which is relative to the
    // working directory.
    Env("PORT_FLASH_FILE", std::nullopt);
    EXPECT_EQ(Port::Os::FlashPath(), "quenlow.flash");
}

} // namespace
