#pragma once

#include "lumo/audio/AudioSettings.h"
#include "lumo/core/Context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// The framework's standard set of components in one call, above every folder whose components it makes.
namespace Lumo::DefaultComposition {

// Makes the standard set from a few arguments and gives an empty pointer, with the reason logged, when a part is
// missing or the archives cannot be opened.
std::shared_ptr<Context> CreateContext(const std::string& name, const std::string& shortName,
                                       const std::string& configFilePath, const std::vector<std::string>& archivePaths,
                                       const std::unordered_set<uint32_t>& validHashes, uint32_t reservedThreadCount,
                                       AudioSettings audioSettings, std::shared_ptr<Component> window,
                                       std::shared_ptr<Component> controlDeck);

// How the default composition shows a failure to the user: an SDL error message box unless replaced; an empty
// function puts the message box back.
using ErrorBox = std::function<void(const std::string& title, const std::string& text)>;
void SetErrorBox(ErrorBox errorBox);

// Worker threads of the default composition: hardware threads less the reserved ones less the main thread, in signed
// arithmetic; 1 when that is below 2.
int32_t GetThreadCount(int32_t hardwareThreads, uint32_t reservedThreadCount);

} // namespace Lumo::DefaultComposition
