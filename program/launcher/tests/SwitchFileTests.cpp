#include "fakes/ExitStatus.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/Watchdog.h"

#include "port/app/game_hooks.h"
#include "port/audio/audio_out.h"
#include "port/capture/ppm_file.h"
#include "port/devices/rom_image.h"
#include "port/devices/save_devices.h"
#include "port/dovel/dovel.h"
#include "port/engine/runtime.h"
#include "port/engine/shader_warmup.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/harness/moveset_dump.h"
#include "port/harness/xcheck_hooks.h"
#include "port/input/input_stage.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/protected_save.h"
#include "port/userfiles/rom_check.h"
#include "program/launcher/launcher_script.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// How a switch is known to name a file: its Values cell in docs/switches.md begins with "a path" ("a path", "a
// path, or empty", "a path that does not exist", "a path (`--battle`)"). A switch of "a folder" names a folder the
// program makes files in, and is not one of them.
constexpr std::string_view kNamesAFile = "a path";

// Switches that name a file but are not refused when it is a FIFO, with the reason.
const std::map<std::string, std::string, std::less<>> kExceptions = {
    {"PORT_PLANNER_IN", "a pipe of the outside planner by design: opening it waits for the planner"},
    {"PORT_PLANNER_OUT", "a pipe of the outside planner by design: opening it waits for the planner"},
    {"APPIMAGE", "the program's own file, of which only the folder is used: it is never opened"},
};

// The switches of the document whose values name a file.
std::set<std::string> FileSwitchesOfTheDocument() {
    std::ifstream file(QUENLOW_SWITCHES_DOCUMENT);
    std::set<std::string> names;
    for (std::string line; std::getline(file, line);) {
        // | `NAME` | values | meaning |
        if (!line.starts_with("| `")) {
            continue;
        }
        const size_t nameEnd = line.find('`', 3);
        const size_t valuesStart = line.find('|', nameEnd);
        if (nameEnd == std::string::npos || valuesStart == std::string::npos) {
            continue;
        }
        const size_t first = line.find_first_not_of(' ', valuesStart + 1);
        if (first != std::string::npos && std::string_view(line).substr(first).starts_with(kNamesAFile)) {
            names.insert(line.substr(3, nameEnd - 3));
        }
    }
    return names;
}

bool ReadPicture(std::vector<uint16_t>& pixels, int& width, int& height) {
    width = 4;
    height = 2;
    pixels.assign(8, 0x07C1);
    return true;
}

// A ROM the program takes for the supported dump, for the switch read when the ROM is lifted.
void SupportedRom(const std::string& path) {
    const std::vector<uint8_t> rom(256, 0x5A);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rom.data()), std::ssize(rom));
    Port::SetSupportedRomForTesting(Port::Sha1Hex(rom.data(), rom.size()), rom.size());
    Port::RomHooks hooks;
    hooks.dumpMovesets = [](const char* value) { Port_DumpMovesets(value); };
    Port::SetRomHooks(hooks);
    ASSERT_TRUE(Port::LoadRom(path.c_str()));
}

void TobikRom(const std::string& path) {
    const std::vector<uint8_t> rom = Fakes::TobikCartridge("VORPLIN CIRVAN", 3, 1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rom.data()), std::ssize(rom));
}

using Env = std::vector<std::pair<std::string, std::string>>;

// What a row sets beside its own switch, given the test's folder; and what runs the code that opens the file its
// switch names, as the program runs it (where that code is in a frame loop, the function the loop hands the path to).
struct FileSwitch {
    const char* name;
    Env (*before)(const Fakes::TemporaryFolder& folder);
    void (*read)(const std::string& path);
};

Env Nothing(const Fakes::TemporaryFolder&) {
    return {};
}

template <int Controller> Env TobikRomInPort(const Fakes::TemporaryFolder& folder) {
    TobikRom(folder.File("cart.gb"));
    return {
        {Controller == 1 ? "PORT_TOBIK_ROM" : "PORT_TOBIK_ROM" + std::to_string(Controller), folder.File("cart.gb")}};
}

template <int Controller> void ReadCartridges(const std::string&) {
    Port_TobikCartPresent(Controller - 1);
}

void RunInputStage(const std::string&) {
    Port::Input::Setup();
    Port_InputFinish();
}

const FileSwitch kRows[] = {
    {"PORT_SRAM_FILE", Nothing, [](const std::string&) { Port::Os::SramLoad(); }},
    {"PORT_FLASH_FILE", Nothing, [](const std::string&) { Port::Os::FlashLoad(); }},
    {"PORT_TOBIK_ROM", Nothing, ReadCartridges<1>},
    {"PORT_TOBIK_ROM2", Nothing, ReadCartridges<2>},
    {"PORT_TOBIK_ROM3", Nothing, ReadCartridges<3>},
    {"PORT_TOBIK_ROM4", Nothing, ReadCartridges<4>},
    {"PORT_TOBIK_SAVE", TobikRomInPort<1>, ReadCartridges<1>},
    {"PORT_TOBIK_SAVE2", TobikRomInPort<2>, ReadCartridges<2>},
    {"PORT_TOBIK_SAVE3", TobikRomInPort<3>, ReadCartridges<3>},
    {"PORT_TOBIK_SAVE4", TobikRomInPort<4>, ReadCartridges<4>},
    {"PORT_RECORD", Nothing, RunInputStage},
    {"PORT_REPLAY",
     [](const Fakes::TemporaryFolder&) {
         return Env{{"PORT_RECORD", ""}};
     },
     RunInputStage},
    {"PORT_SYNC_LOG",
     [](const Fakes::TemporaryFolder&) {
         return Env{{"PORT_RECORD", ""}, {"PORT_SYNC", "5:A"}};
     },
     RunInputStage},
    {"PORT_SHADER_LIST", Nothing, [](const std::string&) { Port::BeginShaderWarmup(); }},
    {"PORT_XCHECK", Nothing, [](const std::string&) { Port_XcheckEnabled(); }},
    {"PORT_XCHECK_CASE", Nothing, [](const std::string&) { Port_XcheckEnabled(); }},
    {"PORT_XCHECK_VI_TIMING", Nothing, [](const std::string&) { Port_XcheckEnabled(); }},
    {"PORT_BATTLE", Nothing, [](const std::string&) { Port_XcheckEnabled(); }},
    {"PORT_DUMP_MOVESETS",
     [](const Fakes::TemporaryFolder& folder) {
         SupportedRom(folder.File("rom.qzb"));
         return Env{};
     },
     [](const std::string&) { Port::LiftRom(); }},
    {"PORT_PHASELOG", Nothing, [](const std::string&) { Port_PhaseLog(1, 2, 3, 4, 0, 0); }},
    {"PORT_SOUNDLOG", Nothing, [](const std::string&) { Port_SoundLog("cry", 1, 2); }},
    {"PORT_LAUNCHER_SHOT", Nothing,
     [](const std::string& path) {
         Port::Shots::SetReadBack(&ReadPicture);
         Port::SaveScreen(path);
         Port::Shots::SetReadBack(nullptr);
     }},
    {"PORT_LAUNCHER_SCRIPT", Nothing, [](const std::string& path) { Port::Launcher::LoadScript(path); }},
    {"PORT_AUDIO_DUMP",
     [](const Fakes::TemporaryFolder&) {
         return Env{{"PORT_SOUND", "0"}};
     },
     [](const std::string&) {
         std::vector<uint8_t> samples(64, 0);
         port_osAiSetNextBuffer(samples.data(), static_cast<u32>(samples.size()));
     }},
    {"PORT_TOBIK_WAV",
     [](const Fakes::TemporaryFolder&) {
         return Env{{"PORT_TOBIK_SOUND", "0"}};
     },
     [](const std::string&) { Port_TobikAudioSubmit(nullptr, 0); }},
};

// Every line the program gave while the row ran: on standard error, in the log, and to the save-failure mailbox.
std::string Told(const Fakes::StderrCapture& err, const Fakes::LogCapture& log) {
    std::string told = err.Text() + log.Text();
    for (std::string failure = Port::TakeSaveFailure(); !failure.empty(); failure = Port::TakeSaveFailure()) {
        told += failure + "\n";
    }
    return told;
}

bool ALineNamesTheFifo(const std::string& told, const std::string& path) {
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(path) != std::string::npos && line.find("FIFO") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A document row that names a file has a row here, and the other way round: a new switch is not forgotten.
TEST(SwitchFiles, EverySwitchThatNamesAFileHasARow) {
    const std::set<std::string> documented = FileSwitchesOfTheDocument();
    ASSERT_GT(documented.size(), 20u) << QUENLOW_SWITCHES_DOCUMENT;
    std::set<std::string> rows;
    for (const FileSwitch& row : kRows) {
        rows.insert(row.name);
        EXPECT_TRUE(documented.contains(row.name)) << row.name << " names no file in the document";
    }
    for (const std::string& name : documented) {
        EXPECT_TRUE(rows.contains(name) || kExceptions.contains(name))
            << name << " names a file: give it a row that reads it, or an exception with its reason";
    }
    for (const auto& [name, reason] : kExceptions) {
        EXPECT_TRUE(documented.contains(name)) << name << " is no longer a switch that names a file";
        EXPECT_FALSE(rows.contains(name)) << name;
    }
}

// Runs the row's reading on a thread of its own; true when it ended within the time limit. When it waits on the FIFO,
// both ends are opened here until it ends, so that the test fails instead of hanging.
bool EndsAtOnce(const FileSwitch& row, const std::string& fifo) {
    std::future<void> done = std::async(std::launch::async, [&] { Fakes::ExitStatusOf([&] { row.read(fifo); }); });
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        return true;
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ::close(writer);
    char drained[4096];
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        while (::read(reader, drained, sizeof drained) > 0) {
        }
    }
    ::close(reader);
    return false;
}

// Each switch that names a file, given a FIFO: the run goes on at once, a line names the path and says what is there,
// and the FIFO is still a FIFO.
TEST(SwitchFiles, AFifoNamedByASwitchIsRefusedAtOnceWithALine) {
    Fakes::Watchdog watchdog("the switches naming a FIFO", std::chrono::seconds(600));
    for (const FileSwitch& row : kRows) {
        Port::ResetRuntime();
        Port::Dovel::Reset();
        Fakes::TemporaryFolder folder("quenlow-switch-fifo");
        const std::string fifo = folder.File("named.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::unique_ptr<Fakes::ScopedEnv>> env;
        env.push_back(std::make_unique<Fakes::ScopedEnv>("LUMO_HOME", folder.Path().string()));
        for (const auto& [name, value] : row.before(folder)) {
            env.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
        }
        env.push_back(std::make_unique<Fakes::ScopedEnv>(row.name, fifo));
        std::string told;
        bool atOnce = false;
        {
            Fakes::StderrCapture err;
            Fakes::LogCapture log;
            atOnce = EndsAtOnce(row, fifo);
            told = Told(err, log);
        }
        EXPECT_TRUE(atOnce) << row.name << " waited on the FIFO";
        EXPECT_TRUE(ALineNamesTheFifo(told, fifo)) << row.name << " told:\n" << told;
        EXPECT_TRUE(fs::is_fifo(fifo)) << row.name;
        Port::SetSupportedRomForTesting("", 0);
        Port::Dovel::Reset();
        Port::ResetRuntime();
    }
}

} // namespace
