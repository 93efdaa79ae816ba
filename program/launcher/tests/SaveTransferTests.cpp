#include "program/launcher/save_transfer.h"

#include "fakes/EndedProcess.h"
#include "fakes/LogCapture.h"
#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    Fakes::TemporaryFolder::Write(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
    const std::string text = Fakes::TemporaryFolder::Read(path);
    return {text.begin(), text.end()};
}

class SaveTransfer : public ::testing::Test {
protected:
    fs::path App() const { return mFolder.Path() / "app"; }
    fs::path At(const std::string& name) const { return mFolder.Path() / name; }

    Fakes::TemporaryFolder mFolder;
    std::string mPath;
    std::string mError;
};

TEST_F(SaveTransfer, ImportsNeverOverwriteAndSkipOrphanedNamesFiles) {
    const auto save = Fakes::VariedSram(7);
    PutFile(At("old.sra"), save);
    ASSERT_TRUE(Port::ImportFristSave(At("old.sra"), App(), mPath, mError)) << mError;
    EXPECT_EQ(mPath, (App() / "saves/old-imported.sra").string());
    PutFile(App() / "saves/old-imported-2.sra.western", {'x'});
    ASSERT_TRUE(Port::ImportFristSave(At("old.sra"), App(), mPath, mError)) << mError;
    EXPECT_EQ(mPath, (App() / "saves/old-imported-3.sra").string());
    EXPECT_EQ(FileBytes(App() / "saves/old-imported.sra"), save);
    EXPECT_EQ(FileBytes(At("old.sra")), save);
}

TEST_F(SaveTransfer, ImportPutsAWordSwappedSaveInConsoleOrder) {
    auto swapped = Fakes::FreshSram();
    for (size_t i = 0; i < swapped.size(); i += 4) {
        std::reverse(swapped.begin() + static_cast<long>(i), swapped.begin() + static_cast<long>(i) + 4);
    }
    PutFile(At("swapped.sra"), swapped);
    PutFile(At("swapped.sra.western"), {'n', 'a', 'm', 'e'});
    ASSERT_TRUE(Port::ImportFristSave(At("swapped.sra"), App(), mPath, mError)) << mError;
    EXPECT_EQ(FileBytes(mPath), Fakes::FreshSram());
    EXPECT_EQ(FileBytes(mPath + ".western"), (std::vector<uint8_t>{'n', 'a', 'm', 'e'}));
}

TEST_F(SaveTransfer, RefusedImportsLeaveNothingBehind) {
    struct Case {
        const char* name;
        size_t size;
        const char* error;
    };
    // The size is told, so that a refusal does not read like a file that could not be opened.
    const Case cases[] = {
        {"one byte short", 32767,
         "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file. It holds 32,767 bytes, not "
         "32,768."},
        {"one byte over", 32769,
         "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file. It holds 32,769 bytes, not "
         "32,768."},
        {"small", 1000,
         "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file. It holds 1,000 bytes, not "
         "32,768."},
        {"one byte", 1,
         "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file. It holds 1 byte, not 32,768."},
    };
    for (const auto& c : cases) {
        PutFile(At("bad.sra"), std::vector<uint8_t>(c.size, 0));
        EXPECT_FALSE(Port::ImportFristSave(At("bad.sra"), App(), mPath, mError)) << c.name;
        EXPECT_EQ(mError, c.error) << c.name;
        EXPECT_EQ(mPath, "");
    }
    EXPECT_FALSE(Port::ImportFristSave(At("missing.sra"), App(), mPath, mError));
    EXPECT_EQ(mError, "Cannot read a raw 32 KiB Pellaroo Tarvel SRAM save (.sra) from that file.");
    EXPECT_FALSE(fs::exists(App() / "saves"));
}

TEST_F(SaveTransfer, ExportCarriesTheNamesFileAndNeedsASave) {
    EXPECT_FALSE(Port::ExportFristSave(At("none.sra"), App(), mPath, mError));
    EXPECT_EQ(mError, "No readable Tarvel cartridge save to export yet.");

    const auto save = Fakes::VariedSram(3);
    PutFile(At("tarvel.sra"), save);
    PutFile(At("tarvel.sra.western"), {'w'});
    ASSERT_TRUE(Port::ExportFristSave(At("tarvel.sra"), App(), mPath, mError)) << mError;
    const fs::path exported(mPath);
    EXPECT_EQ(exported.parent_path(), App() / "exports");
    EXPECT_TRUE(exported.filename().string().starts_with("tarvel-"));
    EXPECT_EQ(FileBytes(exported), save);
    EXPECT_EQ(FileBytes(mPath + ".western"), std::vector<uint8_t>{'w'});
}

// An export of a 32,769-byte file said only "No readable Tarvel cartridge save to export yet.": the sentence stays,
// and the log says why the file that is there was not taken.
TEST_F(SaveTransfer, AnExportRefusedForAFileThatIsThereLogsTheCause) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* cause; // empty: no line
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}, ""},
        {"one byte over", [](const fs::path& p) { PutFile(p, std::vector<uint8_t>(32769, 0)); },
         "it holds 32769 bytes, more than the 32768 allowed"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder, not a regular file"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        const fs::path source = At(std::string(c.name) + ".sra");
        c.make(source);
        Fakes::LogCapture log;
        EXPECT_FALSE(Port::ExportFristSave(source, App(), mPath, mError)) << c.name;
        EXPECT_EQ(mError, "No readable Tarvel cartridge save to export yet.") << c.name;
        const std::string line = "[warning] Export of " + source.string() + ": " + c.cause;
        EXPECT_EQ(log.Contains(line), *c.cause != '\0') << c.name << ": " << log.Text();
        EXPECT_EQ(log.Contains("Export of"), *c.cause != '\0') << c.name << ": " << log.Text();
    }
}

// An import killed after its save was placed left the names file's temporary, which no later run swept: the next
// import or export into the folder removes those of processes no longer running, and nothing else.
TEST_F(SaveTransfer, TemporariesOfNamesFilesWhoseWriterEndedAreSwept) {
    const auto save = Fakes::VariedSram(4);
    PutFile(At("old.sra"), save);
    for (const fs::path& folder : {App() / "saves", App() / "exports"}) {
        const std::string ended = "old-imported.sra.western." + std::to_string(Fakes::EndedProcess()) + ".0.tmp";
        const std::string live = "old-imported.sra.western." + std::to_string(::getppid()) + ".1.tmp";
        const std::vector<std::string> kept = {live, "old-imported.sra.western", "notes.western.txt",
                                               "old-imported.sra.western.draft.tmp"};
        for (const std::string& name : kept) {
            Fakes::TemporaryFolder::Write(folder / name, "n");
        }
        Fakes::TemporaryFolder::Write(folder / ended, "n");
        if (folder.filename() == "saves") {
            ASSERT_TRUE(Port::ImportFristSave(At("old.sra"), App(), mPath, mError)) << mError;
        } else {
            ASSERT_TRUE(Port::ExportFristSave(At("old.sra"), App(), mPath, mError)) << mError;
        }
        EXPECT_FALSE(fs::exists(folder / ended)) << folder;
        for (const std::string& name : kept) {
            EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
        }
    }
}

// A names file was written through a temporary named after it, which ran past the file system's limit on names that
// fit it themselves: the import of a save with a long name failed. Its names file is as long as a name may be.
TEST_F(SaveTransfer, ANamesFileAsLongAsTheFileSystemAllowsIsCarried) {
    const auto save = Fakes::VariedSram(5);
    const std::string stem(255 - std::string("-imported.sra.western").size(), 'n');
    PutFile(At(stem + ".sra"), save);
    PutFile(At(stem + ".sra.western"), {'n', 'a', 'm', 'e', 's'});
    ASSERT_TRUE(Port::ImportFristSave(At(stem + ".sra"), App(), mPath, mError)) << mError;
    EXPECT_EQ(fs::path(mPath + ".western").filename().string().size(), 255u);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mPath + ".western"), "names");
    EXPECT_EQ(FileBytes(mPath), save);
}

// Where the test's hook puts a link once the transfer found its names free: at the save's name or its names file's.
struct LinkPlanting {
    bool atNames = false;
    fs::path victim;
    bool planted = false;
};
LinkPlanting gLinkPlanting;

void PlantLinkAfterTheCheck(const fs::path& save) {
    if (!gLinkPlanting.planted) {
        gLinkPlanting.planted = true;
        fs::create_symlink(gLinkPlanting.victim, gLinkPlanting.atNames ? fs::path(save.string() + ".western") : save);
    }
}

// A link put at either name after the check found it free is never written through: it stays, the file it names
// keeps its bytes, and the import takes the next free name, an export a new one.
TEST_F(SaveTransfer, ALinkPutAtANameAfterItsCheckIsNeverWrittenThrough) {
    const auto save = Fakes::VariedSram(8);
    PutFile(At("old.sra"), save);
    PutFile(At("old.sra.western"), {'n', 'a', 'm', 'e', 's'});
    const std::string mine = "18 bytes of mine.\n";
    for (const bool importing : {true, false}) {
        for (const bool atNames : {false, true}) {
            const std::string name =
                std::string(importing ? "import" : "export") + ", a link at the " + (atNames ? "names file" : "save");
            gLinkPlanting = {atNames, At("mine-" + std::to_string(importing) + std::to_string(atNames) + ".txt")};
            Fakes::TemporaryFolder::Write(gLinkPlanting.victim, mine);
            Port::SetTransferCheckedHookForTesting(&PlantLinkAfterTheCheck);
            const bool done = importing ? Port::ImportFristSave(At("old.sra"), App(), mPath, mError)
                                        : Port::ExportFristSave(At("old.sra"), App(), mPath, mError);
            Port::SetTransferCheckedHookForTesting(nullptr);
            ASSERT_TRUE(done) << name << ": " << mError;
            EXPECT_TRUE(gLinkPlanting.planted) << name;
            EXPECT_EQ(Fakes::TemporaryFolder::Read(gLinkPlanting.victim), mine) << name;
            EXPECT_EQ(FileBytes(mPath), save) << name;
            EXPECT_EQ(Fakes::TemporaryFolder::Read(mPath + ".western"), "names") << name;
            EXPECT_FALSE(fs::is_symlink(mPath)) << name;
            EXPECT_FALSE(fs::is_symlink(mPath + ".western")) << name;
            size_t links = 0;
            for (const auto& entry : fs::directory_iterator(fs::path(mPath).parent_path())) {
                if (fs::is_symlink(entry.symlink_status())) {
                    links++;
                    EXPECT_EQ(fs::read_symlink(entry.path()), gLinkPlanting.victim) << name;
                }
            }
            EXPECT_EQ(links, 1u) << name;
            fs::remove_all(fs::path(mPath).parent_path());
        }
    }
}

// Syncs left before the process ends itself, as a kill at that file event would end it.
int gTransferSyncsLeft = 0;

int KillAtTransferSync(int fd) {
    if (--gTransferSyncsLeft == 0) {
        ::kill(::getpid(), SIGKILL);
    }
    return ::fsync(fd);
}

// 5 of 82 imports killed at a file event left the save placed without its names file. Cut at each sync of its files
// and folder in turn, an import or export never leaves a save without its names beside it.
TEST_F(SaveTransfer, ACutImportOrExportNeverLeavesASaveWithoutItsNames) {
    PutFile(At("old.sra"), Fakes::VariedSram(5));
    PutFile(At("old.sra.western"), {'n', 'a', 'm', 'e', 's'});
    for (const bool importing : {true, false}) {
        const fs::path folder = App() / (importing ? "saves" : "exports");
        int cuts = 0;
        for (bool finished = false; !finished;) {
            ASSERT_LT(cuts, 50) << folder << ": never finished";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                gTransferSyncsLeft = cuts + 1;
                Lumo::AtomicFile::SetSyncForTesting(&KillAtTransferSync);
                std::string path;
                std::string error;
                std::_Exit((importing ? Port::ImportFristSave(At("old.sra"), App(), path, error)
                                      : Port::ExportFristSave(At("old.sra"), App(), path, error))
                               ? 0
                               : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            finished = WIFEXITED(status);
            ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL) << status;
            cuts += finished ? 0 : 1;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".sra") {
                    ASSERT_EQ(Fakes::TemporaryFolder::Read(entry.path().string() + ".western"), "names")
                        << entry.path() << " after " << cuts << " cuts";
                }
            }
        }
        // Cut between the two files, too.
        EXPECT_GT(cuts, 2) << folder;
    }
}

// A disk that fails a sync of a file fails the import or export, and neither the save nor its names file stays
// behind.
TEST_F(SaveTransfer, AFailedSyncLeavesNeitherFileBehind) {
    PutFile(At("old.sra"), Fakes::VariedSram(6));
    PutFile(At("old.sra.western"), {'n'});
    for (const bool importing : {true, false}) {
        const fs::path folder = App() / (importing ? "saves" : "exports");
        int failed = 0;
        for (int failing = 1;; failing++) {
            ASSERT_LT(failing, 50) << folder;
            gTransferSyncsLeft = failing;
            Lumo::AtomicFile::SetSyncForTesting([](int fd) {
                if (--gTransferSyncsLeft == 0) {
                    errno = EIO;
                    return -1;
                }
                return ::fsync(fd);
            });
            const bool done = importing ? Port::ImportFristSave(At("old.sra"), App(), mPath, mError)
                                        : Port::ExportFristSave(At("old.sra"), App(), mPath, mError);
            Lumo::AtomicFile::SetSyncForTesting(nullptr);
            if (gTransferSyncsLeft > 0) {
                ASSERT_TRUE(done) << mError;
                EXPECT_EQ(Fakes::TemporaryFolder::Read(mPath + ".western"), "n");
                break;
            }
            if (!done) {
                failed++;
                EXPECT_TRUE(fs::is_empty(folder)) << folder << ", sync " << failing << " failed: " << mError;
            }
            fs::remove_all(folder);
        }
        // The names file's sync and the save's both failed once.
        EXPECT_GE(failed, 2) << folder;
    }
}

// A names file of a gigabyte was copied whole beside the import; only a size a names file comes to is copied.
TEST_F(SaveTransfer, ANamesFileTooLargeForItsKindIsNotCopied) {
    PutFile(At("big.sra"), Fakes::VariedSram(2));
    { std::ofstream sparse(At("big.sra.western"), std::ios::binary); }
    fs::resize_file(At("big.sra.western"), uint64_t{1} << 30);
    const std::string refused = "Could not copy the Western names file (big.sra.western): it holds 1073741824 bytes, "
                                "more than the 16777216 allowed";
    EXPECT_FALSE(Port::ImportFristSave(At("big.sra"), App(), mPath, mError));
    EXPECT_EQ(mError, refused);
    EXPECT_TRUE(fs::is_empty(App() / "saves"));
    EXPECT_FALSE(Port::ExportFristSave(At("big.sra"), App(), mPath, mError));
    EXPECT_EQ(mError, refused);
    EXPECT_TRUE(fs::is_empty(App() / "exports"));
}

// A name too long for the file system was reported as if the folder could not be written; the text stays, and the
// log says why.
TEST_F(SaveTransfer, AnImportNameTooLongKeepsItsSentenceAndLogsTheCause) {
    const std::string stem(245, 'n');
    PutFile(At(stem + ".sra"), Fakes::VariedSram(2));
    Fakes::LogCapture log;
    EXPECT_FALSE(Port::ImportFristSave(At(stem + ".sra"), App(), mPath, mError));
    EXPECT_EQ(mError, "Cannot write the imported save beside the launcher.");
    EXPECT_TRUE(log.Contains("[warning] Import of " + At(stem + ".sra").string() + ": Cannot create file: " +
                             (App() / "saves" / (stem + "-imported.sra")).string() + " (File name too long)"))
        << log.Text();
}

} // namespace
