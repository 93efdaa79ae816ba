#include "lumo/utils/Temporaries.h"

#include "fakes/EndedProcess.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;

// What a name is made as: a regular file, or, under a name the sweep takes, what is never the program's to remove.
enum class Made { File, LinkToAFileOfTheUsers, Folder };

struct SweptName {
    std::string name;
    bool swept;
    Made made = Made::File;
};

// One of the sweeps, over a folder of names that the sweeps before it each took or left.
struct SweepCase {
    const char* sweep;
    std::function<void(const std::string& folder)> run;
    std::vector<SweptName> names;
};

// The temporaries that each sweep took before there was one (the protected saves' folders, a file written through a
// stream or replaced whole, the names files of imports and exports), in the forms that earlier versions wrote: each is
// taken, or kept, as it was. Only the exact form is a temporary, and only one whose writer is gone is abandoned.
TEST(Temporaries, EachSweepTakesTheFormsItTookBeforeAndNothingElse) {
    const std::string ended = std::to_string(Fakes::EndedProcess());
    const std::string live = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const std::string stamp = "1000000000000000000";
    const std::vector<SweepCase> cases = {
        {"of a file",
         [](const std::string& folder) { Lumo::Temporaries::SweepFor(folder + "/shot.ppm"); },
         {
             {"shot.ppm." + ended + ".0.tmp", true},
             {"shot.ppm." + ended + ".17.tmp", true},
             {"shot.ppm." + ended + ".18446744073709551615.tmp", true},
             {"shot.ppm." + live + ".0.tmp", false},
             {"shot.ppm." + own + ".0.tmp", false},
             {"shot.ppm.0" + ended + ".0.tmp", false},
             {"shot.ppm." + ended + ".00.tmp", false},
             {"shot.ppm.-" + ended + ".0.tmp", false},
             {"shot.ppm.+" + ended + ".0.tmp", false},
             {"shot.ppm." + ended + ".tmp", false},
             {"shot.ppm." + ended + "..3.tmp", false},
             {"shot.ppm." + ended + ".0.tmp.x", false},
             {"shot.ppm." + ended + ".1.2.tmp", false},
             {"shot.ppm." + ended + ".184467440737095516150.tmp", false},
             {"shot.ppm.99999999999." + ended + ".tmp", false},
             {"shot.ppm.notes.tmp", false},
             {"other.ppm." + ended + ".0.tmp", false},
             {".tarvel-save-" + stamp + "-7." + ended, false},
             {"shot.ppm." + ended + ".5.tmp", false, Made::LinkToAFileOfTheUsers},
             {"shot.ppm." + ended + ".6.tmp", false, Made::Folder},
         }},
        {"of a folder's short names",
         [](const std::string& folder) { Lumo::Temporaries::SweepShort(folder); },
         {
             {".tarvel-save-" + stamp + "-7." + ended, true},
             {".tarvel-save-" + stamp + "-4294967295." + ended, true},
             // Earlier builds wrote no process id: made before this run, nothing writes it.
             {".tarvel-save-" + stamp + "-8", true},
             {".tarvel-save-9000000000000000000-0", false},
             {".tarvel-save-" + stamp + "-3." + live, false},
             {".tarvel-save-" + stamp + "-3." + own, false},
             {".tarvel-save-" + stamp + "-5.notapid", false},
             {".tarvel-save-0007-3", false},
             {".tarvel-save-5-0", false},
             {".tarvel-save--5-0.999999", false},
             {".tarvel-save-1-1.4000000", false},
             {".tarvel-save-0" + stamp.substr(1) + "-1." + ended, false},
             {".tarvel-save-" + stamp + "-01." + ended, false},
             {".tarvel-save-" + stamp + "-1.0" + ended, false},
             {".tarvel-save-" + stamp + "-1.+" + ended, false},
             {".tarvel-save-" + stamp + "--1." + ended, false},
             {".tarvel-save-" + stamp + "-1." + ended + ".txt", false},
             {".tarvel-save-" + stamp + "-1-2." + ended, false},
             {".tarvel-save-" + stamp + "-12345678901." + ended, false},
             {".tarvel-save-9999999999999999999-1." + ended, false},
             {".tarvel-save-" + stamp + "-1.0", false},
             {"shot.ppm." + ended + ".0.tmp", false},
             {".tarvel-save-" + stamp + "-9." + ended, false, Made::LinkToAFileOfTheUsers},
             {".tarvel-save-" + stamp + "-10." + ended, false, Made::Folder},
         }},
        {"of the names files",
         [](const std::string& folder) {
             Lumo::Temporaries::Sweep(folder, [](std::string_view of) { return of.ends_with(".western"); });
         },
         {
             {"old-imported.sra.western." + ended + ".0.tmp", true},
             {"old-imported.sra.western." + live + ".1.tmp", false},
             {"old-imported.sra.western", false},
             {"notes.western.txt", false},
             {"old-imported.sra.western.draft.tmp", false},
             {"old-imported.sra." + ended + ".0.tmp", false},
             {".tarvel-save-" + stamp + "-7." + ended, false},
             {"old-imported.sra.western." + ended + ".2.tmp", false, Made::LinkToAFileOfTheUsers},
         }},
    };
    for (const SweepCase& c : cases) {
        TemporaryFolder folder;
        TemporaryFolder elsewhere("quenlow-victim");
        const std::string victim = elsewhere.File("mine.txt");
        TemporaryFolder::Write(victim, "keep me");
        for (const SweptName& n : c.names) {
            const std::string path = folder.File(n.name);
            switch (n.made) {
            case Made::File:
                TemporaryFolder::Write(path, "half");
                break;
            case Made::LinkToAFileOfTheUsers:
                ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
                break;
            case Made::Folder:
                fs::create_directory(path);
                break;
            }
        }
        c.run(folder.Path().string());
        for (const SweptName& n : c.names) {
            EXPECT_EQ(fs::exists(fs::symlink_status(folder.File(n.name))), !n.swept) << c.sweep << ": " << n.name;
        }
        EXPECT_EQ(TemporaryFolder::Read(victim), "keep me") << c.sweep;
    }
}

// The sweep remembered at most so many names, but read every entry of a folder to find them: a folder of a million
// files was read whole at the first write in it. It reads at most kEntriesRead entries; the rest wait for later runs.
TEST(Temporaries, ASweepReadsAtMostItsBoundOfAFoldersEntries) {
    TemporaryFolder folder;
    const std::string ended = std::to_string(Fakes::EndedProcess());
    constexpr size_t kBeyond = 10;
    for (size_t n = 0; n < Lumo::Temporaries::kEntriesRead + kBeyond; ++n) {
        const int fd = ::open(folder.File("shot.ppm." + ended + "." + std::to_string(n) + ".tmp").c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    Lumo::Temporaries::SweepFor(folder.File("shot.ppm"));
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        left += entry.path().filename().string().starts_with("shot.ppm.") ? 1 : 0;
    }
    // The folder's own entries ("." and "..") may count among those read.
    EXPECT_GE(left, kBeyond);
    EXPECT_LE(left, kBeyond + 2);
}

// Where a folder's reading blocks, and whether the write in the other folder finished while it did.
std::string sSlowFolder;
std::atomic<bool> sOtherWritten{false};
std::atomic<bool> sSlowReading{false};
std::atomic<bool> sGaveUp{false};

// The first write in a folder read it whole while it held the lock that every write anew takes: a write in another
// folder waited for that reading. The reading holds no lock: the other folder's write goes on meanwhile.
TEST(Temporaries, AFolderIsReadWithoutHoldingUpAWriteElsewhere) {
    TemporaryFolder slow;
    TemporaryFolder other;
    sSlowFolder = slow.Path().string();
    sOtherWritten = false;
    sSlowReading = false;
    sGaveUp = false;
    Lumo::Temporaries::SetFolderReadHookForTesting([](const std::string& folder) {
        if (folder != sSlowFolder) {
            return;
        }
        sSlowReading = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sOtherWritten && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sGaveUp = !sOtherWritten;
    });
    std::thread first([&] { EXPECT_TRUE(Lumo::AtomicFile::WriteOwn(slow.File("list.txt"), "a").Written()); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sSlowReading && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Lumo::AtomicFile::WriteOwn(other.File("list.txt"), "b").Written());
    sOtherWritten = true;
    first.join();
    Lumo::Temporaries::SetFolderReadHookForTesting(nullptr);
    EXPECT_TRUE(sSlowReading);
    EXPECT_FALSE(sGaveUp) << "the write elsewhere waited for the reading";
    EXPECT_EQ(TemporaryFolder::Read(slow.File("list.txt")), "a");
}

} // namespace
