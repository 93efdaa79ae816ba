#include "lumo/utils/RegularFile.h"

#include "fakes/EndedProcess.h"
#include "fakes/LogCapture.h"
#include "fakes/SmallDisk.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
using Lumo::RegularFile::Problem;

// An ordinary open of a FIFO waits for a writer that never comes: every read of one used to hang the program.
TEST(RegularFile, SpecialFilesAreRefusedWithoutBlocking) {
    Fakes::TemporaryFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("opening special files", std::chrono::seconds(20));
    struct Case {
        const char* name;
        std::string path;
        Problem expected;
    };
    const Case cases[] = {
        {"fifo", fifo, Problem::NotRegular},
        {"folder", folder.Path(), Problem::NotRegular},
        {"endless device", "/dev/zero", Problem::NotRegular},
        {"missing", folder.File("missing"), Problem::Missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::RegularFile::Read(c.path).Result, c.expected) << c.name;
        EXPECT_EQ(Lumo::RegularFile::ReadAll(c.path), std::nullopt) << c.name;
        std::vector<char> bytes{'x'};
        EXPECT_EQ(Lumo::RegularFile::ReadInto(c.path, bytes, 100), c.expected) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        EXPECT_LT(Lumo::RegularFile::Open(c.path), 0) << c.name;
    }
    EXPECT_EQ(Lumo::RegularFile::OpenForAppend(fifo), nullptr);
}

TEST(RegularFile, ReadsAWholeFileAndRefusesOneAboveTheLimitBeforeReading) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("data.bin");
    Fakes::TemporaryFolder::Write(path, std::string("ab\0cd", 5));
    EXPECT_EQ(Lumo::RegularFile::ReadAll(path), std::string("ab\0cd", 5));
    const auto exact = Lumo::RegularFile::Read(path, 5);
    EXPECT_TRUE(exact.Ok());
    EXPECT_EQ(exact.Size, 5u);
    const auto over = Lumo::RegularFile::Read(path, 4);
    EXPECT_EQ(over.Result, Problem::TooLarge);
    EXPECT_EQ(over.Size, 5u);
    EXPECT_TRUE(over.Bytes.empty());

    std::FILE* list = Lumo::RegularFile::OpenForAppend(folder.File("list.txt"));
    ASSERT_NE(list, nullptr);
    std::fputs("one\n", list);
    std::fclose(list);
    list = Lumo::RegularFile::OpenForAppend(folder.File("list.txt"));
    ASSERT_NE(list, nullptr);
    std::fputs("two\n", list);
    std::fclose(list);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(folder.File("list.txt")), "one\ntwo\n");
}

// Writers used to open their files with fopen: a FIFO in a log's or a marker's place held the program up for good.
TEST(RegularFile, StreamsAreOpenedOnRegularFilesOnlyAndSayWhatElseIsThere) {
    Fakes::TemporaryFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("opening special files for writing", std::chrono::seconds(20));
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {{fifo, "is a FIFO, not a regular file"},
                          {folder.Path(), "is a folder, not a regular file"},
                          {"/dev/null", "is a device, not a regular file"}};
    for (const Case& c : cases) {
        for (const char* mode : {"w", "wb", "a", "r", "wbx"}) {
            std::string why;
            EXPECT_EQ(Lumo::RegularFile::OpenStream(c.path, mode, &why), nullptr) << c.path << " " << mode;
            EXPECT_EQ(why, c.why) << mode;
        }
        EXPECT_FALSE(Lumo::RegularFile::CanHoldFile(c.path));
    }
    EXPECT_TRUE(Lumo::RegularFile::CanHoldFile(folder.File("not yet")));
    std::string why;
    EXPECT_EQ(Lumo::RegularFile::OpenStream(folder.File("no/such/folder/file"), "w", &why), nullptr);
    EXPECT_EQ(why, "No such file or directory");
}

TEST(RegularFile, WriteStreamsMakeTruncateAppendOrRefuseAsTheirModeSays) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("out.txt");
    const auto write = [&](const char* mode, const char* text) {
        std::FILE* file = Lumo::RegularFile::OpenStream(path, mode);
        if (file == nullptr) {
            return false;
        }
        std::fputs(text, file);
        return std::fclose(file) == 0;
    };
    ASSERT_TRUE(write("w", "first"));
    ASSERT_TRUE(write("a", "+more"));
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "first+more");
    EXPECT_FALSE(write("wbx", "never")) << "exclusive: the file exists";
    ASSERT_TRUE(write("wb", "new"));
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "new");
    std::FILE* reading = Lumo::RegularFile::OpenStream(path, "r");
    ASSERT_NE(reading, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, reading), 3u);
    std::fclose(reading);
}

TEST(RegularFile, ReasonsNameWhatWasFound) {
    Fakes::TemporaryFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fakes::TemporaryFolder::Write(folder.File("big"), std::string(10, 'x'));
    struct Case {
        std::string path;
        uint64_t limit;
        const char* reason;
    };
    const Case cases[] = {{folder.File("missing"), 100, "does not exist"},
                          {fifo, 100, "is a FIFO, not a regular file"},
                          {"/dev/zero", 100, "is a device, not a regular file"},
                          {folder.Path(), 100, "is a folder, not a regular file"},
                          {folder.File("big"), 4, "holds 10 bytes, more than the 4 allowed"},
                          {folder.File("big"), 10, "was read"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Lumo::RegularFile::Read(c.path, c.limit).Reason(), c.reason) << c.path;
    }
}

// A header is read from a file of any size; what is not a regular file is refused at once, as for whole reads.
TEST(RegularFile, PrefixIsTheFilesStartUpToTheLimit) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("data.bin");
    Fakes::TemporaryFolder::Write(path, std::string("ab\0cdef", 7));
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("reading prefixes of special files", std::chrono::seconds(20));
    struct Case {
        const char* name;
        std::string path;
        uint64_t limit;
        Problem expected;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"prefix", path, 4, Problem::None, {'a', 'b', 0, 'c'}},
        {"exact", path, 7, Problem::None, {'a', 'b', 0, 'c', 'd', 'e', 'f'}},
        {"shorter file", path, 100, Problem::None, {'a', 'b', 0, 'c', 'd', 'e', 'f'}},
        {"nothing asked", path, 0, Problem::None, {}},
        {"fifo", fifo, 100, Problem::NotRegular, {}},
        {"endless device", "/dev/zero", 100, Problem::NotRegular, {}},
        {"folder", folder.Path(), 100, Problem::NotRegular, {}},
        {"missing", folder.File("missing"), 100, Problem::Missing, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{'x'};
        EXPECT_EQ(Lumo::RegularFile::ReadPrefix(c.path, bytes, c.limit), c.expected) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

// A marker opened with "w" through a link in its place emptied the file the link named; a list opened with "a"
// added its lines to it.
TEST(RegularFile, WritingModesRefuseALinkAndLeaveWhatItNamesAlone) {
    Fakes::TemporaryFolder folder;
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string named = elsewhere.File("notes.txt");
    Fakes::TemporaryFolder::Write(named, "keep me\n");
    const std::string link = folder.File("marker.txt");
    const std::string dangling = folder.File("dangling.txt");
    ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.File("made-elsewhere.txt").c_str(), dangling.c_str()), 0);
    for (const std::string& path : {link, dangling}) {
        for (const char* mode : {"w", "wb", "w+", "wbx", "a", "ab", "a+"}) {
            std::string why;
            EXPECT_EQ(Lumo::RegularFile::OpenStream(path, mode, &why), nullptr) << path << " " << mode;
            EXPECT_EQ(why, Lumo::RegularFile::kLinkNotTruncated) << mode;
            EXPECT_EQ(errno, ELOOP) << mode;
        }
        std::string why;
        EXPECT_FALSE(Lumo::RegularFile::CanHoldFile(path, &why));
        EXPECT_EQ(why, Lumo::RegularFile::kLinkNotTruncated);
        EXPECT_EQ(Lumo::RegularFile::OpenForAppend(path), nullptr);
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(named), "keep me\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.File("made-elsewhere.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Reading changes nothing that was there.
    std::FILE* reading = Lumo::RegularFile::OpenStream(link, "r");
    ASSERT_NE(reading, nullptr);
    std::fclose(reading);
}

// A marker or a dump opened with "w" emptied the file in place: a file hard-linked there lost its bytes under its
// other name too. A new file now takes the name, with the old one's permissions.
TEST(RegularFile, WritingAnewLetsAHardLinkedFileKeepItsBytes) {
    Fakes::TemporaryFolder folder;
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string shared = elsewhere.File("shared.txt");
    const std::string path = folder.File("marker.txt");
    for (const char* mode : {"w", "wb", "w+"}) {
        std::filesystem::remove(path);
        Fakes::TemporaryFolder::Write(shared, "bytes of the user's own\n");
        ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
        std::filesystem::create_hard_link(shared, path);
        std::FILE* file = Lumo::RegularFile::OpenStream(path, mode);
        ASSERT_NE(file, nullptr) << mode;
        std::fputs("game\n", file);
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_EQ(Fakes::TemporaryFolder::Read(shared), "bytes of the user's own\n") << mode;
        EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "game\n") << mode;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u) << mode;
        EXPECT_EQ(info.st_nlink, 1u) << mode;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"marker.txt"}) << "no temporary file left";
}

// 7 kills during launcher shots left 7 temporaries of "w" streams (6.2 MB) that later runs kept. A later write of the
// same file takes those whose process is gone, in the exact form only; a link named like one, and another file's,
// stay.
TEST(RegularFile, AWriteAnewTakesTheTemporariesThatKilledWritesOfItsFileLeft) {
    const std::string ended = std::to_string(Fakes::EndedProcess());
    const std::string live = std::to_string(::getppid());
    for (const bool stream : {true, false}) {
        Fakes::TemporaryFolder folder;
        Fakes::TemporaryFolder elsewhere("quenlow-victim");
        const std::string victim = elsewhere.File("mine.txt");
        Fakes::TemporaryFolder::Write(victim, "keep me\n");
        const std::vector<std::string> gone = {"shot.ppm." + ended + ".0.tmp", "shot.ppm." + ended + ".17.tmp"};
        const std::vector<std::string> kept = {"shot.ppm." + live + ".0.tmp",    "shot.ppm.0" + ended + ".0.tmp",
                                               "shot.ppm." + ended + ".00.tmp",  "shot.ppm.-" + ended + ".0.tmp",
                                               "shot.ppm." + ended + ".tmp",     "shot.ppm." + ended + ".0.tmp.x",
                                               "shot.ppm." + ended + ".1.2.tmp", "other.ppm." + ended + ".0.tmp"};
        for (const std::string& name : gone) {
            Fakes::TemporaryFolder::Write(folder.File(name), "half a picture");
        }
        for (const std::string& name : kept) {
            Fakes::TemporaryFolder::Write(folder.File(name), "not the program's to take");
        }
        const std::string linked = folder.File("shot.ppm." + ended + ".5.tmp");
        ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
        const auto write = [&](const std::string& path) {
            std::FILE* file = stream ? Lumo::RegularFile::OpenStream(path, "wb") : Lumo::RegularFile::OpenAnew(path);
            ASSERT_NE(file, nullptr) << path;
            std::fputs("P6\n", file);
            EXPECT_EQ(std::fclose(file), 0);
        };
        write(folder.File("shot.ppm"));
        for (const std::string& name : gone) {
            EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
        }
        for (const std::string& name : kept) {
            EXPECT_EQ(Fakes::TemporaryFolder::Read(folder.File(name)), "not the program's to take") << name;
        }
        EXPECT_TRUE(std::filesystem::is_symlink(linked));
        EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), "keep me\n");
        // The other file's go when it is written.
        write(folder.File("other.ppm"));
        EXPECT_FALSE(std::filesystem::exists(folder.File("other.ppm." + ended + ".0.tmp")));
    }
}

// A list, the run journal or the log appended to through a hard link in its place gave the file's other name the
// program's lines: a file with other names is refused like a symbolic link, and only where it is appended to.
TEST(RegularFile, AppendingRefusesAFileWithOtherNames) {
    Fakes::TemporaryFolder folder;
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string shared = elsewhere.File("mine.txt");
    const std::string path = folder.File("list.txt");
    Fakes::TemporaryFolder::Write(shared, "keep me\n");
    std::filesystem::create_hard_link(shared, path);
    struct Appender {
        const char* name;
        std::function<bool()> append; // true when a line went in
        const char* why;              // what the refusal said, where it says anything
    };
    std::string why;
    const auto stream = [&](const char* mode) {
        std::FILE* file = Lumo::RegularFile::OpenStream(path, mode, &why);
        return file != nullptr && std::fputs("program line\n", file) >= 0 && std::fclose(file) == 0;
    };
    const auto descriptor = [&](bool make) {
        const int fd = Lumo::RegularFile::OpenToAppend(path.c_str(), make);
        const bool written = fd >= 0 && ::write(fd, "program line\n", 13) == 13;
        why = Lumo::RegularFile::AppendRefusal(path, errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return written;
    };
    Fakes::LogCapture log;
    const Appender appenders[] = {
        {"a", [&] { return stream("a"); }, Lumo::RegularFile::kHardLinkNotAppended},
        {"ab", [&] { return stream("ab"); }, Lumo::RegularFile::kHardLinkNotAppended},
        {"a+", [&] { return stream("a+"); }, Lumo::RegularFile::kHardLinkNotAppended},
        {"a descriptor", [&] { return descriptor(true); }, Lumo::RegularFile::kHardLinkNotAppended},
        {"a descriptor of a file that is there", [&] { return descriptor(false); },
         Lumo::RegularFile::kHardLinkNotAppended},
        {"a list", [&] { return Lumo::RegularFile::OpenForAppend(path) != nullptr; }, nullptr},
    };
    for (const Appender& appender : appenders) {
        why.clear();
        EXPECT_FALSE(appender.append()) << appender.name;
        EXPECT_EQ(errno, EMLINK) << appender.name;
        if (appender.why != nullptr) {
            EXPECT_EQ(why, appender.why) << appender.name;
        }
    }
    EXPECT_EQ(
        log.Count("[warning] Nothing is added to " + path + ": it " + Lumo::RegularFile::kHardLinkNotAppended + "\n"),
        1u)
        << log.Text();
    EXPECT_FALSE(Lumo::RegularFile::CanAppendTo(path, &why));
    EXPECT_EQ(why, Lumo::RegularFile::kHardLinkNotAppended);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(shared), "keep me\n");
    // A file that is replaced may have other names: they keep the old bytes.
    EXPECT_TRUE(Lumo::RegularFile::CanHoldFile(path));
}

// A stream opened with "w" renamed an empty file over its path as it opened: until it was closed the name held
// neither the old file nor the new one, and a write that failed left a part of the new one. The name now holds the
// old file until the stream is closed whole.
TEST(RegularFile, AStreamWritingAnewTakesThePathOnlyWhenClosedAfterWholeWrites) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("marker.txt");
    Fakes::TemporaryFolder::Write(path, "old contents\n");
    std::FILE* file = Lumo::RegularFile::OpenStream(path, "w");
    ASSERT_NE(file, nullptr);
    std::fputs("new contents\n", file);
    std::fflush(file);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "old contents\n");
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "new contents\n");

    // Past the file-size limit a write fails; the close that follows says so and leaves the file as it was.
    const int status = Fakes::SmallDisk::RunWithFileSizeLimit(4096, false, [&path] {
        std::FILE* stream = Lumo::RegularFile::OpenStream(path, "w");
        if (stream == nullptr) {
            return 2;
        }
        const std::string big(65536, 'x');
        std::fwrite(big.data(), 1, big.size(), stream);
        return std::fclose(stream) == EOF ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "new contents\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"marker.txt"}) << "no temporary file left";
}

// A list the program appends to is opened again for every line: a link in its place is told of once in the run.
TEST(RegularFile, AListThatCannotBeOpenedIsWarnedOfOnce) {
    Fakes::TemporaryFolder folder;
    const std::string list = folder.File("misses.csv");
    ASSERT_EQ(::symlink(folder.File("elsewhere.csv").c_str(), list.c_str()), 0);
    Fakes::LogCapture log;
    for (int line = 0; line < 3; line++) {
        EXPECT_EQ(Lumo::RegularFile::OpenForAppend(list), nullptr);
    }
    EXPECT_EQ(
        log.Count("[warning] Nothing is added to " + list + ": it is a symbolic link, which is not written through\n"),
        1u)
        << log.Text();
    EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere.csv")));
}

} // namespace
