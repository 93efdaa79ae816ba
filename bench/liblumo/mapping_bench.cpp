/*
 * Times how long a control deck takes to rebuild the mappings of four ports from stored settings,
 * and fails the run if the timed rebuilds touch the settings file. WriteConfiguration fills the
 * variable store with mapping records and with the per-port lists that refer to them by id, then
 * saves. The benchmark sets up config, store, window and deck over a temporary folder, writes that
 * configuration through them and reloads each port once untimed. The file's time and text are
 * taken after that reload and compared once the timed loop is over.
 */
#include "liblumo/controller/ControlDeck.h"
#include "liblumo/controller/ControllerDefaultMappings.h"
#include "lumo/config/CVarKeys.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"

#include "fakes/FakeWindow.h"
#include "fakes/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// 25 mapping records a port, with the lists that name them: the fourteen buttons on keys, both halves of the
// gamepad's left stick axes for the four directions, and rumble, LED and gyro. Four ports make 100 records.
void WriteConfiguration(Lumo::ConsoleVariable& cvars, Lumo::ControlDeck& deck) {
    const uint16_t buttons[] = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200,
                                0x0100, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001};
    for (int port = 0; port < 4; ++port) {
        // Setting keys count ports from 1 while the ids below count them from 0, so port 0 is
        // stored under ".Port1" with ids that begin with "P0".
        const std::string portKey = std::string(Lumo::kCVarControllersBlock) + ".Port" + std::to_string(port + 1);
        // Restarts for each port, so the four ports share scancodes 16 to 29; the port number in
        // the id keeps their records apart.
        int key = 16;
        for (uint16_t bitmask : buttons) {
            // The id is the link between a record and the list that names it, so both must use the
            // same text. Port 0's first button gives "P0-B32768-KB16". The id is built before
            // key++ runs below, so its number equals the stored scancode.
            const std::string id =
                "P" + std::to_string(port) + "-B" + std::to_string(bitmask) + "-KB" + std::to_string(key);
            const std::string record = Lumo::BUTTON_MAPPINGS_PREFIX + id;
            cvars.SetString((record + ".ButtonMappingClass").c_str(), "KeyboardKeyToButtonMapping");
            cvars.SetInteger((record + ".Bitmask").c_str(), bitmask);
            cvars.SetInteger((record + ".KeyboardScancode").c_str(), key++);
            cvars.SetString(
                (portKey + ".Buttons." + deck.GetButtonNameForBitmask(bitmask) + "ButtonMappingIds").c_str(),
                (id + ",").c_str());
        }
        const char* directions[] = {"Left", "Right", "Up", "Down"};
        for (int direction = 0; direction < 4; ++direction) {
            for (int axisDirection : {-1, 1}) {
                // Left and Right use axis 0, Up and Down axis 1. With both signs of axisDirection
                // that makes 4 x 2 = 8 stick records a port, next to 14 button records and 3
                // others.
                const int axis = direction < 2 ? 0 : 1;
                const std::string id = "P" + std::to_string(port) + "-S0-D" + std::to_string(direction) + "-SDLA" +
                                       std::to_string(axis) + (axisDirection > 0 ? "-ADP" : "-ADN");
                const std::string record = Lumo::AXIS_DIRECTION_MAPPINGS_PREFIX + id;
                cvars.SetString((record + ".AxisDirectionMappingClass").c_str(),
                                "SDLAxisDirectionToAxisDirectionMapping");
                cvars.SetInteger((record + ".Direction").c_str(), direction);
                cvars.SetInteger((record + ".SDLControllerAxis").c_str(), axis);
                cvars.SetInteger((record + ".AxisDirection").c_str(), axisDirection);
                const std::string list = portKey + ".LeftStick." + directions[direction] + "AxisDirectionMappingIds";
                // Two ids belong to each direction, so the second must be appended instead of
                // replacing the first: Left on port 0 ends as
                // "P0-S0-D0-SDLA0-ADN,P0-S0-D0-SDLA0-ADP,". Calling this function twice on one
                // store would therefore double these lists, while the button lists are simply
                // overwritten.
                const std::string previous = cvars.GetString(list.c_str(), "");
                cvars.SetString(list.c_str(), (previous + id + ",").c_str());
            }
        }
        const std::string id = "P" + std::to_string(port);
        cvars.SetString((Lumo::RUMBLE_MAPPINGS_PREFIX + id + ".RumbleMappingClass").c_str(), "SDLRumbleMapping");
        cvars.SetInteger((Lumo::RUMBLE_MAPPINGS_PREFIX + id + ".LowFrequencyIntensity").c_str(), 50);
        cvars.SetInteger((Lumo::RUMBLE_MAPPINGS_PREFIX + id + ".HighFrequencyIntensity").c_str(), 50);
        cvars.SetString((portKey + ".RumbleMappingIds").c_str(), (id + ",").c_str());
        cvars.SetString((Lumo::LED_MAPPINGS_PREFIX + id + ".LEDMappingClass").c_str(), "SDLLEDMapping");
        cvars.SetInteger((Lumo::LED_MAPPINGS_PREFIX + id + ".ColorSource").c_str(), 1);
        cvars.SetString((portKey + ".LEDMappingIds").c_str(), (id + ",").c_str());
        cvars.SetString((Lumo::GYRO_MAPPINGS_PREFIX + id + ".GyroMappingClass").c_str(), "SDLGyroMapping");
        cvars.SetFloat((Lumo::GYRO_MAPPINGS_PREFIX + id + ".Sensitivity").c_str(), 1.0f);
        // A single id, not a list, hence no trailing comma as in the keys above.
        cvars.SetString((portKey + ".Gyro.GyroMappingId").c_str(), id.c_str());
        cvars.SetInteger((portKey + ".HasConfig").c_str(), 1);
    }
    cvars.Save();
}

// Rebuilding the four ports' mappings from a configuration of 100 records. Goal: under 2 ms, and no file written
// (the configuration's own file is saved only when a value changed).
void BM_RebuildFourPortsFromConfiguration(benchmark::State& state) {
    // Declared first and so destroyed last, after the local handles to the objects that work on
    // the file in it.
    Fakes::TemporaryFolder dir;
    auto config = std::make_shared<Lumo::Config>(dir.File("quenlow.cfg.json"), nullptr);
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(config);
    auto window = std::make_shared<Fakes::FakeWindow>(config);
    window->Init(nlohmann::json::object());
    auto deck = std::make_shared<Vessa::ControlDeck>(std::vector<uint16_t>{}, Vessa::CreateGameDefaultMappings(),
                                                     Vessa::ControlDeck::ConsoleButtonNames(), window, cvars);
    // The deck must exist by now because it supplies the button names used in the list keys, and
    // the records must be stored before the reloads below read them.
    WriteConfiguration(*cvars, *deck);
    uint8_t bits = 0;
    deck->Init(&bits);
    size_t mappings = 0;
    // The first rebuild may settle values (defaults written back); every later one must leave the file alone.
    for (uint8_t port = 0; port < 4; ++port) {
        deck->GetControllerByPort(port)->ReloadAllMappingsFromConfig();
    }
    std::error_code error;
    // The error_code overload reports a failure through its argument instead of throwing.
    const auto written = std::filesystem::last_write_time(config->GetPath(), error);
    const auto text = Fakes::TemporaryFolder::Read(config->GetPath());
    for (auto _ : state) {
        for (uint8_t port = 0; port < 4; ++port) {
            auto controller = deck->GetControllerByPort(port);
            controller->ReloadAllMappingsFromConfig();
            mappings += controller->GetAllMappings().size();
        }
    }
    // Both checks are needed: the time shows a rewrite with identical text, and the text shows a
    // change too quick for the file time's resolution. They stand after the loop so that reading
    // the file is not timed.
    if (std::filesystem::last_write_time(config->GetPath(), error) != written ||
        Fakes::TemporaryFolder::Read(config->GetPath()) != text) {
        state.SkipWithError("a rebuild wrote the configuration file");
    }
    // The sum over all iterations divided by their number gives the mappings held by the four
    // ports after one rebuild.
    state.counters["mappings"] = benchmark::Counter(static_cast<double>(mappings) / state.iterations());
}
BENCHMARK(BM_RebuildFourPortsFromConfiguration)->Unit(benchmark::kMicrosecond);

} // namespace
