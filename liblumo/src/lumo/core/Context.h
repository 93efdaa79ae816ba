#pragma once

#include "lumo/audio/AudioSettings.h"
#include "lumo/core/AppDirectory.h"
#include "lumo/core/Component.h"
#include "lumo/core/TickableList.h"
#include "lumo/events/EventTypes.h"
#include "lumo/utils/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Lumo {

// The root component: its children list owns every service for the whole run, and it is its own context, so every
// component below it reaches it with GetContext. Also home of the directory functions that place the files next to
// the program.
class Context : public Component {
public:
    static std::shared_ptr<Context> CreateInstance(const std::string& name, const std::string& shortName);

    // Composition in one call. The first adds and initialises the caller's components in list order; the second
    // makes the standard set from a few arguments and gives an empty pointer, with the reason logged, when a part is
    // missing or the archives cannot be opened.
    static std::shared_ptr<Context> CreateInstance(const std::string& name, const std::string& shortName,
                                                   const std::vector<std::shared_ptr<Component>>& components);
    static std::shared_ptr<Context>
    CreateDefaultInstance(const std::string& name, const std::string& shortName, const std::string& configFilePath,
                          const std::vector<std::string>& archivePaths, const std::unordered_set<uint32_t>& validHashes,
                          uint32_t reservedThreadCount, AudioSettings audioSettings, std::shared_ptr<Component> window,
                          std::shared_ptr<Component> controlDeck);
    // How the default composition shows a failure to the user: an SDL error message box unless replaced; an empty
    // function puts the message box back.
    using ErrorBox = std::function<void(const std::string& title, const std::string& text)>;
    static void SetErrorBox(ErrorBox errorBox);
    // Worker threads of the default composition: hardware threads less the reserved ones less the main thread, in
    // signed arithmetic; 1 when that is below 2.
    static int32_t GetDefaultThreadCount(int32_t hardwareThreads, uint32_t reservedThreadCount);

    Context(std::string name, std::string shortName);
    ~Context() override;

    const std::string& GetShortName() const { return mShortName; }

    // Ticking.
    TickableList& GetTickableComponents() { return mTickableComponents; }
    const TickableList& GetTickableComponents() const { return mTickableComponents; }
    double GetElapsedTimeSeconds() const { return mElapsedTimeSeconds; }
    void UpdateElapsedTimeSeconds();
    void Tick(EventID eventId);
    void Tick();

    // Directories. The application name does not influence the results.
    static std::string GetAppDirectoryPath(const std::string& appName = "");
    static std::string GetPathRelativeToAppDirectory(const std::string& path, const std::string& appName = "");
    static std::string GetAppBundlePath();
    static std::string GetPathRelativeToAppBundle(const std::string& path);
    static std::string LocateFileAcrossAppDirs(const std::string& path, const std::string& appName = "");

private:
    std::string mShortName;
    Lumo::MonotonicClock::time_point mInitTime;
    double mElapsedTimeSeconds = 0.0;
    TickableList mTickableComponents;
};

} // namespace Lumo
