#pragma once

#include "fakes/FakeWindow.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/window/gui/Gui.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace Fakes {

// What a control deck needs, composed as start-up does it: a context with the configuration and console variables
// in a temporary application folder (LUMO_HOME) and an initialised window whose GUI host (not started) is a GuiType.
// AddDeck makes a deck a child of the context, so its Init can find its own shared handle.
template <typename GuiType = Lumo::Gui> class InputSetup {
public:
    InputSetup()
        : Context(Lumo::Context::CreateInstance("Quenlow", "quenlow")),
          Config(std::make_shared<Lumo::Config>(Temp.File("quenlow.cfg.json"), nullptr)),
          Cvars(std::make_shared<Lumo::ConsoleVariable>(Config)), Gui(std::make_shared<GuiType>()),
          Window(std::make_shared<FakeWindow>(Gui, Config)) {
        auto& children = Context->GetChildren();
        children.Add(Config);
        children.Add(Cvars);
        children.Add(Window);
        Window->Init(nlohmann::json::object());
    }

    InputSetup(const InputSetup&) = delete;
    InputSetup& operator=(const InputSetup&) = delete;

    template <typename Deck> std::shared_ptr<Deck> AddDeck(std::shared_ptr<Deck> deck) {
        Context->GetChildren().Add(deck);
        return deck;
    }

    // The configuration file as saved.
    nlohmann::json SavedConfig() const {
        std::ifstream file(Temp.File("quenlow.cfg.json"));
        return file ? nlohmann::json::parse(file, nullptr, false) : nlohmann::json();
    }

    TemporaryFolder Temp;
    ScopedEnv Home{"LUMO_HOME", Temp.Path()};
    std::shared_ptr<Lumo::Context> Context;
    std::shared_ptr<Lumo::Config> Config;
    std::shared_ptr<Lumo::ConsoleVariable> Cvars;
    std::shared_ptr<GuiType> Gui;
    std::shared_ptr<FakeWindow> Window;
};

} // namespace Fakes
