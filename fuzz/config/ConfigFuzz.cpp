// The configuration file and the legacy console-variable file, read as the program reads them at start: the input
// before its first zero byte is the configuration, the rest the legacy file. Everything stays in memory (the
// configuration has no file: "None"), so that no input costs a disk write. Whatever the input, the configuration the
// program would save must read back: it may never write a file it refuses at the next start.
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/StringHelper.h"

#include "fakes/FuzzInput.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = Fakes::SplitAtZeros(data, size, 2);
    auto config = std::make_shared<Lumo::Config>("None", nullptr);
    auto variables = std::make_shared<Lumo::ConsoleVariable>(config);
    config->ReloadFromText(parts[0]);
    const nlohmann::json nested = config->GetNestedJson();
    if (const auto block = nested.find("CVars"); block != nested.end()) {
        variables->LoadFromPath("", *block);
    }
    if (parts.size() > 1) {
        variables->LoadLegacyLines(StringHelper::Split(parts[1], "\n"));
    }
    variables->GetInteger("gVolume", 0);
    variables->GetString("gOverlayFont", "");
    config->GetInt("Window.Width", 0);
    variables->SetInteger("gFuzzSaved", 1);
    variables->Save();

    // What Save would write, read back as the next start reads it. Without Save's indentation, which changes
    // nothing the reader judges and grows with the square of the depth.
    std::string text;
    try {
        text = config->GetNestedJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    try {
        Lumo::BoundedJson::Parse(text);
    } catch (const nlohmann::json::exception&) {
        __builtin_trap();
    }
    return 0;
}
