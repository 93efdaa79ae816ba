/*
 * Composes a context with its config, thread pool, resources, console and control deck, then
 * creates and initialises a renderer window in it on request. The constructor prepares everything
 * except the window, so a test can change the public switches or write the OS release file before
 * it calls Start. Start hands the window a factory whose lambdas read those switches and record
 * what was made in Backend, Api and ApiRequests. The destructor takes the window down first and
 * then drains the pool, while the other parts still exist.
 */
#pragma once

#include "rastra/RastraGui.h"
#include "rastra/RastraWindow.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "BuiltinArchive.h"
#include "fakes/RecordingControlDeck.h"
#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// The renderer window composed as the port shell does it. By default its backend factory makes fakes (a fake window
// backend and a recording rendering API, Vulkan supported or not as the test says); with RealBackends it opens the
// program's own SDL window and OpenGL rendering API. Start() initialises the window.
class RastraWindowSetup {
public:
    // Members are initialised in declaration order: Temp and Home come first, so LUMO_HOME is set
    // up before the context is created, and Config, Pool and the rest exist before the parts that
    // take them.
    RastraWindowSetup()
        : Context(Lumo::Context::CreateInstance("Quenlow", "quenlow")),
          Config(std::make_shared<Lumo::Config>(Temp.File("quenlow.cfg.json"), nullptr)),
          Cvars(std::make_shared<Lumo::ConsoleVariable>(Config)), Pool(std::make_shared<Lumo::ThreadPool>(1)),
          Resources(std::make_shared<Lumo::ResourceManager>(Pool, nullptr)), Console(std::make_shared<Lumo::Console>()),
          Deck(std::make_shared<Fakes::RecordingControlDeck>()) {
        Rastra::InstallServices({});
        auto& children = Context->GetChildren();
        children.Add(Config);
        children.Add(Cvars);
        children.Add(Pool);
        children.Add(Resources);
        // Set before Init, whose archive list is empty, so this is the only archive named here.
        Resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        Resources->Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
        children.Add(Console);
        Console->Init(nlohmann::json());
        children.Add(Deck);
        // Only the path is chosen here; the file appears when WriteOsRelease is called.
        OsRelease = Temp.File("os-release");
    }

    ~RastraWindowSetup() {
        // Window is null when the test never called Start. The context holds its own reference, so
        // it has to let go as well as this object.
        if (Window) {
            Context->GetChildren().Remove(Window);
        }
        Window.reset();
        // Unpausing comes before the wait so that tasks queued during a pause can run too, and
        // they finish before the members are destroyed.
        Pool->Unpause();
        Pool->Get()->wait();
    }

    RastraWindowSetup(const RastraWindowSetup&) = delete;
    RastraWindowSetup& operator=(const RastraWindowSetup&) = delete;

    void WriteOsRelease(const std::string& text) { std::ofstream(OsRelease) << text; }

    // Makes the window (from the given GUI when there is one) and initialises it.
    void Start(std::shared_ptr<Rastra::RastraGui> gui = nullptr,
               std::shared_ptr<Lumo::MouseStateManager> mouse = nullptr) {
        if (!gui) {
            gui = std::make_shared<Rastra::RastraGui>();
        }
        // A null mouse manager selects the constructor that takes none.
        if (mouse) {
            Window = std::make_shared<Rastra::RastraWindow>(gui, mouse, Config, Cvars, nullptr);
        } else {
            Window = std::make_shared<Rastra::RastraWindow>(gui, Config, Cvars, nullptr);
        }
        Rastra::RastraBackendFactory factory;
        // Captures this, not the value, so the flag is read when the window asks.
        factory.VulkanIsSupported = [this] { return VulkanSupported; };
        factory.MakeWindowBackend = [this](const Rastra::BackendParts&) {
            auto backend = std::make_unique<Fakes::FakeWindowBackend>();
            // The raw pointer is taken before ownership moves to the caller; a later call
            // overwrites it with the newer backend.
            Backend = backend.get();
            return std::unique_ptr<Rastra::GfxWindowBackend>(std::move(backend));
        };
        factory.MakeRenderingApi = [this](int32_t id, const Rastra::BackendParts&) {
            // Keeps every requested id in order, so a test can see which APIs were asked for,
            // repeats included.
            ApiRequests.push_back(id);
            auto api = std::make_unique<Fakes::RecordingRenderingApi>();
            Api = api.get();
            return std::unique_ptr<Rastra::GfxRenderingAPI>(std::move(api));
        };
        // With real backends the fake factory is dropped, so Backend and Api stay null and
        // ApiRequests stays empty.
        if (!RealBackends) {
            Window->SetBackendFactory(std::move(factory));
        }
        // The factory and this path must be in place, and the window among the context's children,
        // before Init runs.
        Window->SetOsReleasePath(OsRelease);
        Context->GetChildren().Add(Window);
        Window->Init(nlohmann::json::object());
    }

    // Declared first and so destroyed last: the folder outlives the components whose files lie in
    // it.
    Fakes::TemporaryFolder Temp;
    Fakes::ScopedEnv Home{"LUMO_HOME", Temp.Path()};
    std::shared_ptr<Lumo::Context> Context;
    std::shared_ptr<Lumo::Config> Config;
    std::shared_ptr<Lumo::ConsoleVariable> Cvars;
    std::shared_ptr<Lumo::ThreadPool> Pool;
    std::shared_ptr<Lumo::ResourceManager> Resources;
    std::shared_ptr<Lumo::Console> Console;
    std::shared_ptr<Fakes::RecordingControlDeck> Deck;
    std::shared_ptr<Rastra::RastraWindow> Window;
    std::string OsRelease;
    // The switches take effect through Start, so set them before calling it.
    bool VulkanSupported = false;
    bool RealBackends = false;
    // Not owned: these are null until the factory runs and valid only while the owner of the made
    // object keeps it.
    Fakes::FakeWindowBackend* Backend = nullptr;
    Fakes::RecordingRenderingApi* Api = nullptr;
    std::vector<int32_t> ApiRequests;
};

} // namespace Fakes
