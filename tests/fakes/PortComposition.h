#pragma once

#include "lumo/config/Config.h"
#include "lumo/core/Component.h"
#include "lumo/core/Context.h"
#include "lumo/events/Events.h"
#include "lumo/log/Logger.h"
#include "lumo/window/Window.h"

#include "fakes/FakeWindow.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// What the spies saw, in order: "SaveWindowToConfig", "Save Config", "Removed <name>".
struct Journal {
    std::vector<std::string> Entries;
};

// Records its own removal from a list under the component's name.
template <typename Base> class RemovalSpy : public Base {
public:
    template <typename... Args>
    explicit RemovalSpy(std::shared_ptr<Journal> journal, Args&&... args)
        : Base(std::forward<Args>(args)...), mJournal(std::move(journal)) {}

    void OnRemoved(bool forced) override {
        Base::OnRemoved(forced);
        mJournal->Entries.push_back("Removed " + this->GetName());
    }

protected:
    std::shared_ptr<Journal> mJournal;
};

// Stands in for a component that does not exist yet, under the name the real one will carry.
class SpyComponent : public RemovalSpy<Lumo::Component> {
public:
    SpyComponent(std::shared_ptr<Journal> journal, std::string name)
        : RemovalSpy<Lumo::Component>(std::move(journal), std::move(name), nullptr) {}
};

class SpyLogger : public RemovalSpy<Lumo::Logger> {
public:
    SpyLogger(std::shared_ptr<Journal> journal, std::string appName, std::string logFilePath)
        : RemovalSpy<Lumo::Logger>(std::move(journal), std::move(appName), std::move(logFilePath)) {}

protected:
    // Installs no logging: the tests watch the default logger they set up themselves.
    void OnInit(const nlohmann::json&) override {}
};

class SpyConfig : public RemovalSpy<Lumo::Config> {
public:
    SpyConfig(std::shared_ptr<Journal> journal, std::string path)
        : RemovalSpy<Lumo::Config>(std::move(journal), std::move(path), nullptr) {}

    void Save() override { mJournal->Entries.push_back("Save " + GetName()); }
};

class SpyWindow : public RemovalSpy<FakeWindow> {
public:
    SpyWindow(std::shared_ptr<Journal> journal, std::shared_ptr<Lumo::Config> config)
        : RemovalSpy<FakeWindow>(std::move(journal), std::move(config)) {}

    void SaveWindowToConfig() override { mJournal->Entries.push_back("SaveWindowToConfig"); }
};

class SpyEvents : public RemovalSpy<Lumo::Events> {
public:
    explicit SpyEvents(std::shared_ptr<Journal> journal) : RemovalSpy<Lumo::Events>(std::move(journal)) {}
};

struct PortComposition {
    std::shared_ptr<Fakes::Journal> Journal;
    std::shared_ptr<Lumo::Context> Context;
    std::shared_ptr<SpyConfig> Config;
    std::shared_ptr<SpyWindow> Window;
    std::shared_ptr<SpyEvents> Events;
};

// Composes a context in the order the port shell does at start-up, with spies for its components. Paths are made
// below appDirectory, so nothing outside the caller's folder is touched.
inline PortComposition ComposeLikePort(const std::string& appDirectory) {
    PortComposition port;
    port.Journal = std::make_shared<Fakes::Journal>();
    const auto& journal = port.Journal;

    port.Context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    port.Context->Init(nlohmann::json::object());
    auto& children = port.Context->GetChildren();

    auto logger = std::make_shared<SpyLogger>(journal, "Quenlow", appDirectory + "/logs/quenlow.log");
    children.Add(logger);
    logger->Init(nlohmann::json());

    port.Config = std::make_shared<SpyConfig>(journal, appDirectory + "/quenlow.cfg.json");
    children.Add(port.Config);
    children.Add(std::make_shared<SpyComponent>(journal, "ConsoleVariables"));

    children.Add(std::make_shared<SpyComponent>(journal, "ThreadPool"));
    children.Add(std::make_shared<SpyComponent>(journal, "ResourceManager"));

    children.Add(std::make_shared<SpyComponent>(journal, "ControlDeck"));

    auto console = std::make_shared<SpyComponent>(journal, "Console");
    children.Add(console);
    console->Init(nlohmann::json());

    children.Add(std::make_shared<SpyComponent>(journal, "CrashHandler"));

    port.Window = std::make_shared<SpyWindow>(journal, port.Config);
    children.Add(port.Window);
    port.Window->Init(nlohmann::json::object());

    port.Events = std::make_shared<SpyEvents>(journal);
    children.Add(port.Events);
    return port;
}

} // namespace Fakes
