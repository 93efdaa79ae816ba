// The configuration file and the legacy console-variable file, read as the program reads them at start: the input
// before its first zero byte is the configuration, the rest the legacy file.
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include "fakes/FuzzInput.h"

#include "fakes/TemporaryFolder.h"
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

Fakes::TemporaryFolder& Home() {
    static Fakes::TemporaryFolder sHome("quenlow-fuzz-config");
    return sHome;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    // The legacy file is looked for in the application folder, which this switch names.
    ::setenv("LUMO_HOME", Home().Path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = Fakes::SplitAtZeros(data, size, 2);
    const std::filesystem::path& home = Home().Path();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home, error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
    const std::string configPath = (home / "quenlow.cfg.json").string();
    Fakes::TemporaryFolder::Write(configPath, parts[0]);
    if (parts.size() > 1) {
        Fakes::TemporaryFolder::Write(home / "cvars.cfg", parts[1]);
    }

    auto config = std::make_shared<Lumo::Config>(configPath, nullptr);
    auto variables = std::make_shared<Lumo::ConsoleVariable>(config);
    variables->GetInteger("gVolume", 0);
    variables->GetString("gOverlayFont", "");
    config->GetInt("Window.Width", 0);
    variables->SetInteger("gFuzzSaved", 1);
    variables->Save();
    return 0;
}
