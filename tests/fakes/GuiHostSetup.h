#pragma once

#include "BuiltinArchive.h"
#include "fakes/FakeWindow.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/window/gui/GuiWindow.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// A context composed as the port shell does it for the GUI host: configuration and console variables in a temporary
// application folder (LUMO_HOME), a resource manager over the built-in archive (and any archives given), the console,
// and a window whose GUI host is a `GuiType` made from `guiWindows`. Start() initialises the host.
template <typename GuiType> class GuiHostSetup {
public:
    explicit GuiHostSetup(std::vector<std::string> archivePaths = {}, bool builtInArchive = true,
                          std::vector<std::shared_ptr<Lumo::GuiWindow>> guiWindows = {})
        : Context(Lumo::Context::CreateInstance("Quenlow", "quenlow")),
          Config(std::make_shared<Lumo::Config>(Temp.File("quenlow.cfg.json"), nullptr)),
          Cvars(std::make_shared<Lumo::ConsoleVariable>(Config)), Pool(std::make_shared<Lumo::ThreadPool>(1)),
          Resources(std::make_shared<Lumo::ResourceManager>(Pool, nullptr)), Console(std::make_shared<Lumo::Console>()),
          Gui(std::make_shared<GuiType>(std::move(guiWindows))), Window(std::make_shared<FakeWindow>(Gui, Config)) {
        auto& children = Context->GetChildren();
        children.Add(Config);
        children.Add(Cvars);
        children.Add(Pool);
        children.Add(Resources);
        if (builtInArchive) {
            Resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        }
        Resources->Init(nlohmann::json{{"archivePaths", archivePaths}, {"validHashes", nlohmann::json::array()}});
        children.Add(Console);
        Console->Init(nlohmann::json());
        children.Add(Window);
        Window->Init(nlohmann::json::object());
    }

    ~GuiHostSetup() {
        Pool->Unpause();
        Pool->Get()->wait();
    }

    GuiHostSetup(const GuiHostSetup&) = delete;
    GuiHostSetup& operator=(const GuiHostSetup&) = delete;

    void Start() { Gui->Init(nlohmann::json()); }

    TemporaryFolder Temp;
    ScopedEnv Home{"LUMO_HOME", Temp.Path()};
    std::shared_ptr<Lumo::Context> Context;
    std::shared_ptr<Lumo::Config> Config;
    std::shared_ptr<Lumo::ConsoleVariable> Cvars;
    std::shared_ptr<Lumo::ThreadPool> Pool;
    std::shared_ptr<Lumo::ResourceManager> Resources;
    std::shared_ptr<Lumo::Console> Console;
    std::shared_ptr<GuiType> Gui;
    std::shared_ptr<FakeWindow> Window;
};

} // namespace Fakes
