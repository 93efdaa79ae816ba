#pragma once

// How the controller parts store which mappings they hold: comma-ended id lists under per-port keys.

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class ConsoleVariable;

// The mapping id lists that controller parts keep in the configuration: every id, the last one too, followed by a
// comma. An empty text holds no id; two commas in a row hold an empty id.
std::vector<std::string> SplitMappingIdList(const std::string& list);

// Stores a list under `key`, or removes the key when the list is empty. Does not save.
void StoreMappingIdList(ConsoleVariable& consoleVariable, const std::string& key, const std::string& list);

// "gControllers.Port<n>.<rest>" for port index 0-3.
std::string PortConfigKey(uint8_t portIndex, const std::string& rest);

// Sets the port's "HasConfig" flag and saves: from now on the port reloads its mappings instead of taking defaults.
void MarkPortConfigured(ConsoleVariable& consoleVariable, uint8_t portIndex);

} // namespace Lumo
