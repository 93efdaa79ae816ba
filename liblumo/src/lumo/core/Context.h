#pragma once

// The root of the framework's object model: it owns every service for the whole run.

#include "lumo/core/AppDirectory.h"
#include "lumo/core/Component.h"
#include "lumo/core/EventTypes.h"
#include "lumo/core/TickableList.h"
#include "lumo/utils/Clock.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lumo {

// The root component: its children list owns every service for the whole run, and it is its own context, so every
// component below it reaches it with GetContext. Also home of the directory functions that place the files next to
// the program.
class Context : public Component {
public:
    static std::shared_ptr<Context> CreateInstance(const std::string& name, const std::string& shortName);

    // Adds and initialises the caller's components in list order, then hands them to the bridge.
    static std::shared_ptr<Context> CreateInstance(const std::string& name, const std::string& shortName,
                                                   const std::vector<std::shared_ptr<Component>>& components);

    Context(std::string name, std::string shortName);
    // Tears the standard services down in their order (the config saved last). Defined with the composition
    // (lumo/composition), which knows them.
    ~Context() override;

    const std::string& GetShortName() const { return mShortName; }

    // Hands the context's components to its bridge, once they are all there.
    void UpdateBridgeCaches();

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
    // The folder of the running program, "." when /proc/self/exe cannot be read.
    static std::string GetAppBundlePath();
    // The same, with nothing when it cannot be read: for a program to start from there, which "." would find in the
    // working folder.
    static std::optional<std::string> ReadAppBundlePath();
    static std::string GetPathRelativeToAppBundle(const std::string& path);
    static std::string LocateFileAcrossAppDirs(const std::string& path, const std::string& appName = "");
    // For a companion program that must keep away from the program's files (a demo): sets LUMO_HOME for this process
    // to the companion's own folder `name` inside the folder the program would use, LUMO_HOME's or its own
    // (ChooseCompanionAppDirectory). Returns the application directory then in force; throws std::runtime_error,
    // saying why, when the own folder cannot be used.
    static std::string UseCompanionAppDirectory(const std::string& name);
    // Where UseCompanionAppDirectory would put the companion's files, found without making a folder.
    static std::string CompanionAppDirectoryPath(const std::string& name);

private:
    std::string mShortName;
    Lumo::MonotonicClock::time_point mInitTime;
    double mElapsedTimeSeconds = 0.0;
    TickableList mTickableComponents;
};

} // namespace Lumo
