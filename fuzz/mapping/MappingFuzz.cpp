// Controller mapping records as a configuration file holds them: every record named in the port's id lists goes
// through each mapping factory, which must refuse or remove a record it cannot use.
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/GyroMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"

#include "fakes/NullControlDeck.h"
#include "fakes/TemporaryFolder.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

Fakes::TemporaryFolder& Home() {
    static Fakes::TemporaryFolder sHome("quenlow-fuzz-mapping");
    return sHome;
}

// The lists a port keeps: one per button, stick direction, and the gyro, rumble and LED lists.
const char* const kIdLists[] = {
    "gControllers.Port1.Buttons.32768ButtonMappingIds",
    "gControllers.Port1.Buttons.16384ButtonMappingIds",
    "gControllers.Port1.LeftStick.LeftAxisDirectionMappingIds",
    "gControllers.Port1.RightStick.UpAxisDirectionMappingIds",
    "gControllers.Port1.GyroMappingIds",
    "gControllers.Port1.RumbleMappingIds",
    "gControllers.Port1.LEDMappingIds",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    ::setenv("LUMO_HOME", Home().Path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& home = Home().Path();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home, error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
    const std::string configPath = (home / "quenlow.cfg.json").string();
    Fakes::TemporaryFolder::Write(configPath, std::string_view(reinterpret_cast<const char*>(data), size));

    auto config = std::make_shared<Lumo::Config>(configPath, nullptr);
    auto variables = std::make_shared<Lumo::ConsoleVariable>(config);
    auto deck = std::make_shared<Fakes::NullControlDeck>();

    std::set<std::string> ids;
    for (const char* list : kIdLists) {
        for (const std::string& id : Lumo::SplitMappingIdList(variables->GetString(list, ""))) {
            if (ids.size() < 16) {
                ids.insert(id);
            }
        }
    }
    for (const std::string& id : ids) {
        if (auto button = Lumo::ButtonMappingFactory::CreateButtonMappingFromConfig(0, id, variables, deck, nullptr)) {
            button->GetPhysicalDeviceName();
        }
        if (auto axis = Lumo::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(
                0, Lumo::LEFT_STICK, id, variables, deck, nullptr)) {
            axis->GetPhysicalDeviceName();
        }
        Lumo::GyroMappingFactory::CreateGyroMappingFromConfig(0, id, variables, deck);
        Lumo::LEDMappingFactory::CreateLEDMappingFromConfig(0, id, variables, deck);
        Lumo::RumbleMappingFactory::CreateRumbleMappingFromConfig(0, id, variables, deck);
    }
    return 0;
}
