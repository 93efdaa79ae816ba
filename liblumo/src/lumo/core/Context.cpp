#include "lumo/core/Context.h"

#include "lumo/core/AppDirectory.h"
#include "lumo/core/Bridge.h"
#include "lumo/core/TickableComponent.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo_box/Env.h"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace Lumo {

namespace fs = std::filesystem;

namespace {

// The user's home: a leading ~ in LUMO_HOME, and the fallback data folder below it.
constinit EnvSwitch sHome("HOME");
// The user's home where HOME is unset.
constinit EnvSwitch sUserProfile("USERPROFILE");
// The application folder (a leading ~ is the home), in place of the program's own; the scene runner's is in it.
constinit EnvSwitch sLumoHome("LUMO_HOME");
// The AppImage file the program runs from; the application folder is the one beside it.
constinit EnvSwitch sAppImage("APPIMAGE");
// Where the application folder moves (quenlow below it) when the usual one is not writable.
constinit EnvSwitch sXdgDataHome("XDG_DATA_HOME");

// Atomic, as the folder is looked up from any thread: kept out of the records, and reset by AppDirectory::Reset.
struct AppDirectoryState {
    // The choice is logged once: the folder is looked up again for every file.
    std::atomic<bool> choiceLogged{false};
};

AppDirectoryState& AppDirectoryRecord() {
    static AppDirectoryState sState;
    return sState;
}

void LogAppDirectoryChoiceOnce(const AppDirectoryChoice& choice, const fs::path& resolved) {
    if (!HasDefaultLogger() || AppDirectoryRecord().choiceLogged.exchange(true)) {
        return;
    }
    switch (choice.Kind) {
    case AppDirectoryKind::Resolved:
        SPDLOG_INFO("Using {} for logs, config and saves", choice.Path.string());
        break;
    case AppDirectoryKind::UserFallback:
        SPDLOG_WARN("{} {}; using {} for logs, config and saves", resolved.string(), choice.Why, choice.Path.string());
        break;
    case AppDirectoryKind::UnwritableNoFallback:
        SPDLOG_WARN("{} {} and no per-user folder could be made; logs, config and saves may fail", resolved.string(),
                    choice.Why);
        break;
    }
}

std::string UserHome() {
    return sHome.Text().empty() ? sUserProfile.Text() : sHome.Text();
}

// ResolveAppDirectory's inputs as this process has them.
fs::path ResolveFromEnvironment(const std::string& userHome) {
    std::string executableDirectory;
    if (char* basePath = SDL_GetBasePath()) {
        executableDirectory = basePath;
        SDL_free(basePath);
    }
    return ResolveAppDirectory(executableDirectory, sLumoHome.Text(), userHome, sAppImage.Text(), {}, false);
}

} // namespace

void AppDirectory::Reset() {
    AppDirectoryRecord().choiceLogged = false;
}

std::shared_ptr<Context> Context::CreateInstance(const std::string& name, const std::string& shortName) {
    auto context = std::make_shared<Context>(name, shortName);
    context->SetContext(context);
    return context;
}

std::shared_ptr<Context> Context::CreateInstance(const std::string& name, const std::string& shortName,
                                                 const std::vector<std::shared_ptr<Component>>& components) {
    auto context = CreateInstance(name, shortName);
    for (const auto& component : components) {
        context->GetChildren().Add(component, false);
        component->Init(nlohmann::json::object());
    }
    context->UpdateBridgeCaches();
    return context;
}

Context::Context(std::string name, std::string shortName)
    : Component(std::move(name), nullptr), mShortName(std::move(shortName)), mInitTime(Lumo::MonotonicClock::now()) {}

void Context::UpdateBridgeCaches() {
    if (const auto bridge = GetChildren().GetFirst<Bridge>()) {
        bridge->UpdateCaches(std::static_pointer_cast<Context>(GetSharedComponent()));
    }
}

void Context::UpdateElapsedTimeSeconds() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicClock::now() - mInitTime);
    mElapsedTimeSeconds = static_cast<double>(elapsed.count()) / 1000000000.0;
}

void Context::Tick(EventID eventId) {
    // The snapshot keeps every component of this pass alive, even one that leaves the list meanwhile.
    const auto snapshot = mTickableComponents.Get();
    for (const auto& component : *snapshot) {
        component->Tickable::Tick(eventId);
    }
}

void Context::Tick() {
    UpdateElapsedTimeSeconds();
    Tick(0);
    Tick(1);
    Tick(2);
}

std::string Context::GetAppDirectoryPath(const std::string& appName) {
    const std::string userHome = UserHome();
    const fs::path resolved = ResolveFromEnvironment(userHome);
    const AppDirectoryChoice choice = ChooseWritableAppDirectory(resolved, sXdgDataHome.Text(), userHome);
    LogAppDirectoryChoiceOnce(choice, resolved);
    return choice.Path.string();
}

std::string Context::UseCompanionAppDirectory(const std::string& name) {
    const std::string userHome = UserHome();
    // Inside the program's folder, wherever LUMO_HOME puts that: never the program's own files.
    const AppDirectoryChoice choice =
        ChooseCompanionAppDirectory(ResolveFromEnvironment(userHome), name, sXdgDataHome.Text(), userHome);
    if (choice.Kind == AppDirectoryKind::UnwritableNoFallback) {
        throw std::runtime_error(choice.Path.string() + " " + choice.Why);
    }
    Env::Set(sLumoHome.Name(), choice.Path.string());
    // Not logged here: the run logs the choice once its log is open.
    return ChooseWritableAppDirectory(ResolveFromEnvironment(userHome), sXdgDataHome.Text(), userHome).Path.string();
}

std::string Context::CompanionAppDirectoryPath(const std::string& name) {
    const std::string userHome = UserHome();
    const AppDirectoryChoice program =
        ChooseWritableAppDirectory(ResolveFromEnvironment(userHome), sXdgDataHome.Text(), userHome, false);
    return (program.Path / name).lexically_normal().string();
}

std::string Context::GetPathRelativeToAppDirectory(const std::string& path, const std::string& appName) {
    return GetAppDirectoryPath(appName) + "/" + path;
}

std::string Context::GetAppBundlePath() {
    return ReadAppBundlePath().value_or(".");
}

std::optional<std::string> Context::ReadAppBundlePath() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length < 0) {
        return std::nullopt;
    }
    return StripLastPathElement(std::string_view(buffer, static_cast<size_t>(length)));
}

std::string Context::GetPathRelativeToAppBundle(const std::string& path) {
    return GetAppBundlePath() + "/" + path;
}

std::string Context::LocateFileAcrossAppDirs(const std::string& path, const std::string& appName) {
    const std::string inAppDirectory = GetPathRelativeToAppDirectory(path, appName);
    if (fs::exists(inAppDirectory)) {
        return inAppDirectory;
    }
    const std::string besideExecutable = GetPathRelativeToAppBundle(path);
    if (fs::exists(besideExecutable)) {
        return besideExecutable;
    }
    return "./" + path;
}

} // namespace Lumo
