// Controller mapping records as a configuration file holds them: every record named in the port's id lists goes
// through each mapping factory, which must refuse or remove a record it cannot use. The configuration is read from
// memory (it has no file: "None"), so that no input costs a disk write.
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/GyroMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"

#include "fakes/NullControlDeck.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto config = std::make_shared<Lumo::Config>("None", nullptr);
    auto variables = std::make_shared<Lumo::ConsoleVariable>(config);
    config->ReloadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    const nlohmann::json nested = config->GetNestedJson();
    if (const auto block = nested.find("CVars"); block != nested.end()) {
        variables->LoadFromPath("", *block);
    }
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
