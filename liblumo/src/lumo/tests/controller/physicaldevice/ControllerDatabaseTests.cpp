/*
 * Tests how a controller database file is made when none exists and how its mappings reach SDL.
 * The tests work in temporary folders, give CreateControllerDatabaseIfMissing a database path and
 * the app's folder, and compare the returned bool with what is then on disk: true means a file was
 * made by this call. The loading tests start SDL's gamepad subsystem first, because they judge the
 * file by the number of mappings that SDL accepts from it.
 */
#include "lumo/controller/physicaldevice/ControllerDatabase.h"

#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"
#include "fakes/Watchdog.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Lumo::ControllerDatabaseHeader;
using Lumo::CreateControllerDatabaseIfMissing;

TEST(ControllerDatabase, MissingDatabaseIsCreatedWithItsTwoLineHeader) {
    Fakes::TemporaryFolder dir;
    const std::string path = dir.File("gamecontrollerdb.txt");
    EXPECT_TRUE(CreateControllerDatabaseIfMissing(path, dir.File("")));
    const std::string text = Fakes::TemporaryFolder::Read(path);
    EXPECT_EQ(text, ControllerDatabaseHeader());
    // The literal size pins the header down. The comparison above would follow a changed
    // ControllerDatabaseHeader() without failing.
    EXPECT_EQ(text.size(), 190u);
    // With a start position of 0, rfind can match only at index 0, so this is a starts-with check.
    EXPECT_EQ(text.rfind("# SDL game controller mappings, one per line (", 0), 0u);
    EXPECT_NE(text.find(").\n# SDL knows the common controllers already: add a line here only for a controller it "
                        "does not.\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(ControllerDatabase, ExistingDatabaseIsLeftAlone) {
    Fakes::TemporaryFolder dir;
    const std::string path = dir.File("gamecontrollerdb.txt");
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
    // closed before the call below looks at the file.
    std::ofstream(path) << "# mine\n";
    EXPECT_FALSE(CreateControllerDatabaseIfMissing(path, dir.File("")));
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "# mine\n");
}

TEST(ControllerDatabase, DatabaseFoundElsewhereIsNotShadowed) {
    Fakes::TemporaryFolder other;
    Fakes::TemporaryFolder app;
    const std::string found = other.File("gamecontrollerdb.txt");
    std::ofstream(found) << "# found\n";
    EXPECT_FALSE(CreateControllerDatabaseIfMissing(found, app.File("")));
    EXPECT_FALSE(std::filesystem::exists(app.File("gamecontrollerdb.txt")));
}

// A dangling link in the database's place had the first copy made where it pointed, outside the folder.
TEST(ControllerDatabase, NoneIsMadeThroughADanglingLink) {
    Fakes::TemporaryFolder dir;
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string path = dir.File("gamecontrollerdb.txt");
    const std::string pointed = elsewhere.File("made-here.txt");
    // The target is never created. exists() follows a link and reports false for such a path, so
    // only a check of the link itself, like is_symlink() below, can tell it from a missing file.
    std::filesystem::create_symlink(pointed, path);
    Fakes::LogCapture log;
    // Asked at composition and again when the console's pads start: told once.
    EXPECT_FALSE(CreateControllerDatabaseIfMissing(path, dir.File("")));
    EXPECT_FALSE(CreateControllerDatabaseIfMissing(path, dir.File("")));
    EXPECT_FALSE(std::filesystem::exists(pointed));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(log.Count("[warning] No controller database is made at \"" + path +
                        "\": it is a symbolic link, which is not written through\n"),
              1u)
        << log.Text();
}

TEST(ControllerDatabase, UnwritableFolderIsSkippedQuietly) {
    Fakes::TemporaryFolder dir;
    // The folder is never created, so making a file in it fails even for root, which permission
    // bits would not stop.
    const std::string folder = dir.File("missing-folder");
    EXPECT_FALSE(CreateControllerDatabaseIfMissing(folder + "/gamecontrollerdb.txt", folder));
}

TEST(ControllerDatabase, SdlLoadsTheHeaderAndTheLinesAddedBelowIt) {
    Fakes::SdlGamepadSubsystem sdl;
    Fakes::TemporaryFolder dir;
    const std::string path = dir.File("gamecontrollerdb.txt");
    ASSERT_TRUE(CreateControllerDatabaseIfMissing(path, dir.File("")));
    // SDL returns the number of mappings added, or -1 on error, so 0 means that the file was read
    // and held none.
    EXPECT_EQ(SDL_GameControllerAddMappingsFromFile(path.c_str()), 0) << "comments only";
    // Append mode keeps the header; a plain ofstream would truncate it. SDL counts the line only
    // if its platform field names the running platform.
    std::ofstream(path, std::ios::app)
        << "03000000aaaa0000bbbb000000000000,Quenlow Test Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";
    EXPECT_EQ(SDL_GameControllerAddMappingsFromFile(path.c_str()), 1);
}

// SDL opened the database by name: a FIFO in its place held the start up for good.
TEST(ControllerDatabase, MappingsAreReadJudgedAndAFifoIsPassedOverWithALine) {
    Fakes::SdlGamepadSubsystem sdl;
    Fakes::TemporaryFolder dir;
    const std::string path = dir.File("gamecontrollerdb.txt");
    std::ofstream(path) << ControllerDatabaseHeader()
                        << "03000000aaaa0000cccc000000000000,Quenlow Second Pad,a:b0,b:b1,platform:Linux,\n";
    EXPECT_EQ(Lumo::AddControllerMappings(path), 1);

    const std::string fifo = dir.File("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, and none does here, so the
    // watchdog must be in place before the call.
    Fakes::Watchdog watchdog("a FIFO as the controller database", std::chrono::seconds(20));
    Fakes::LogCapture log;
    // The result -1 sets a file that was not read apart from one that held no mappings, which
    // gives 0.
    EXPECT_EQ(Lumo::AddControllerMappings(fifo), -1);
    EXPECT_TRUE(log.Contains("(it is a FIFO, not a regular file)")) << log.Text();
}

} // namespace
