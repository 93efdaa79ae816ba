#include "lumo/utils/RegularFile.h"

#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

} // namespace
