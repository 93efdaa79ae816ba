/*
 * Builds a context by constructing its components in dependency order and adding each to the
 * context's children, then initialising the resource manager, console, window, file drop and
 * audio. The logger alone is initialised at once, ahead of the steps that log their failures. The
 * config follows because the default archive paths come from it, and the thread pool precedes the
 * resource manager that takes it. The archives must open before the other four are started. A
 * failure detected here ends the build with an empty pointer.
 */
#include "lumo/composition/DefaultComposition.h"

#include "lumo/audio/Audio.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Bridge.h"
#include "lumo/debug/Console.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/events/Events.h"
#include "lumo/log/Logger.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/utils/MessageBox.h"
#include "lumo/window/FileDrop.h"
#include "lumo/window/Window.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>
#include <thread>

namespace Lumo::DefaultComposition {

namespace {

// A hook that tests install, not state: kept out of the records; the framework's reset puts the message box back.
ErrorBox& ErrorBoxFunction() {
    static ErrorBox sErrorBox;
    return sErrorBox;
}

// An installed function replaces the message box entirely; the box is used only while none is set.
void ShowArchiveError() {
    const std::string title = "KZR file not found";
    const std::string text = "Main KZR file not found. Please generate one";
    if (const auto& errorBox = ErrorBoxFunction()) {
        errorBox(title, text);
        return;
    }
    MessageBox::ShowError(title, text);
}

} // namespace

void SetErrorBox(ErrorBox errorBox) {
    ErrorBoxFunction() = std::move(errorBox);
}

// For 8 hardware threads with 1 reserved this gives 6. A hardware count of 0, which the standard
// library reports when it cannot tell, gives -1 with none reserved, and so 1.
int32_t GetThreadCount(int32_t hardwareThreads, uint32_t reservedThreadCount) {
    const int64_t count = static_cast<int64_t>(hardwareThreads) - static_cast<int32_t>(reservedThreadCount) - 1;
    return count < 2 ? 1 : static_cast<int32_t>(count);
}

std::shared_ptr<Context> CreateContext(const std::string& name, const std::string& shortName,
                                       const std::string& configFilePath, const std::vector<std::string>& archivePaths,
                                       const std::unordered_set<uint32_t>& validHashes, uint32_t reservedThreadCount,
                                       AudioSettings audioSettings, std::shared_ptr<Component> window,
                                       std::shared_ptr<Component> controlDeck) {
    auto context = Context::CreateInstance(name, shortName);
    auto& children = context->GetChildren();

    try {
        const std::string logPath = Context::GetPathRelativeToAppDirectory("logs/" + name + ".log");
        auto logger = std::make_shared<Logger>(name, logPath);
        children.Add(logger, false);
        logger->Init(nlohmann::json::object());
    } catch (const std::exception& e) {
        // The logger itself may be what failed, so the reason goes to stdout.
        std::fputs(("Log initialization failed: " + std::string(e.what()) + "\n").c_str(), stdout);
        return nullptr;
    }

    // Empty when window is null or is not a Window; the config is handed it either way, and the
    // null check on window itself comes later.
    const auto asWindow = std::dynamic_pointer_cast<Window>(window);
    auto config = std::make_shared<Config>(Context::GetPathRelativeToAppDirectory(configFilePath), asWindow);
    children.Add(config, false);

    // Both entries are read on every call but used only when the caller passes no archive paths;
    // caller paths replace them rather than adding to them.
    const std::string mainArchive = config->GetString("Game.Main Archive", Context::GetAppDirectoryPath());
    const std::string patchesArchive =
        config->GetString("Game.Patches Archive", Context::GetAppDirectoryPath() + "/mods");

    const int32_t threadCount =
        GetThreadCount(static_cast<int32_t>(std::thread::hardware_concurrency()), reservedThreadCount);

    children.Add(std::make_shared<ConsoleVariable>(config), false);
    auto threadPool = std::make_shared<ThreadPool>(static_cast<size_t>(threadCount));
    children.Add(threadPool, false);
    auto resourceManager = std::make_shared<ResourceManager>(threadPool, nullptr);
    children.Add(resourceManager, false);

    if (!controlDeck) {
        SPDLOG_ERROR("Failed to initialize control deck");
        return nullptr;
    }
    children.Add(controlDeck, false);

    children.Add(std::make_shared<CrashHandler>(), false);
    auto console = std::make_shared<Console>();
    children.Add(console, false);

    if (!window) {
        SPDLOG_ERROR("Failed to initialize window");
        return nullptr;
    }
    children.Add(window, false);

    auto audio = std::make_shared<Audio>(audioSettings, config);
    children.Add(audio, false);
    children.Add(std::make_shared<Events>(), false);
    auto fileDrop = std::make_shared<FileDrop>(asWindow);
    children.Add(fileDrop, false);

    const std::vector<std::string> archives =
        !archivePaths.empty() ? archivePaths : std::vector<std::string>{mainArchive, patchesArchive};
    try {
        resourceManager->Init(
            nlohmann::json{{"archivePaths", archives},
                           {"validHashes", std::vector<uint32_t>(validHashes.begin(), validHashes.end())}});
    } catch (const std::exception& e) {
        ShowArchiveError();
        SPDLOG_ERROR("Failed to initialize ResourceManager: {}", e.what());
        return nullptr;
    }
    // An Init that returns without throwing is not taken as proof of success, so the archive
    // manager's state is asked as well.
    if (!resourceManager->GetArchiveManager()->IsInitialized()) {
        ShowArchiveError();
        SPDLOG_ERROR("Main KZR file not found!");
        return nullptr;
    }

    // Reached only once the archives are open, so a missing archive ends the call before these
    // four start. They run outside the try blocks, so an exception from them leaves CreateContext
    // instead of becoming an empty pointer.
    console->Init(nlohmann::json::object());
    window->Init(nlohmann::json::object());
    fileDrop->Init(nlohmann::json::object());
    audio->Init(nlohmann::json::object());

    // Left until all the children above are added and initialised.
    context->UpdateBridgeCaches();
    return context;
}

} // namespace Lumo::DefaultComposition
