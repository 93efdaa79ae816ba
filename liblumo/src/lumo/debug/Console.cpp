/*
 * Keeps commands in a map by name and runs typed lines against it. AddCommand fills the map,
 * GetCommand and BuildUsage read it, and Run splits a line, looks up its first word, calls a copy
 * of that entry's handler and returns its result unchanged.
 */
#include "lumo/debug/Console.h"

#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/StringHelper.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace Lumo {

Console::Console() : Component("Console", nullptr) {}

Console::~Console() {
    LUMO_LOG(SPDLOG_TRACE, "destruct console");
}

void Console::OnInit(const nlohmann::json& initArgs) {}

void Console::AddCommand(const std::string& name, CommandEntry entry) {
    // The first registration of a name wins; a later entry is dropped with a logged warning, and
    // the caller gets no sign of it.
    if (mCommands.contains(name)) {
        SPDLOG_WARN("Attempting to add command {} that already exists", name);
        return;
    }
    mCommands.emplace(name, std::move(entry));
}

bool Console::HasCommand(const std::string& name) const {
    return mCommands.contains(name);
}

CommandEntry& Console::GetCommand(const std::string& name) {
    const auto it = mCommands.find(name);
    if (it == mCommands.end()) {
        throw std::out_of_range("Command not found: " + name);
    }
    // The reference points into the map and stays valid while other commands are added, until this
    // entry is erased.
    return it->second;
}

std::string Console::BuildUsage(const CommandEntry& entry) {
    std::string usage;
    for (const auto& argument : entry.Arguments) {
        usage += StringHelper::Sprintf(argument.Optional ? "[%s] " : "<%s> ", argument.Info.c_str());
    }
    return usage;
}

std::string Console::BuildUsage(const std::string& name) {
    return BuildUsage(GetCommand(name));
}

int32_t Console::Run(const std::string& line, std::string* output) {
    const std::vector<std::string> words = StringHelper::Split(line, " ");
    const auto it = mCommands.find(words[0]);
    if (it == mCommands.end()) {
        SPDLOG_INFO("Command handler not found: {}", words[0]);
        // Reported as a failure, so callers that do not ask HasCommand first cannot take it for a success.
        if (output != nullptr) {
            *output += "Command not found: " + words[0];
        }
        return CommandNotFound;
    }
    auto self = std::static_pointer_cast<Console>(GetSharedComponent());
    // A copy: the handler may add commands while it runs.
    const CommandHandler handler = it->second.Handler;
    const int32_t result = handler(std::move(self), words, output);
    // The output is logged whole, including text it held before the call.
    if (output != nullptr) {
        SPDLOG_INFO("Command \"{}\" returned {} with output: {}", line, result, *output);
    } else {
        SPDLOG_INFO("Command \"{}\" returned {}", line, result);
    }
    return result;
}

} // namespace Lumo
