#pragma once

// The developer console's commands and how a typed line runs one; the window that shows it lives with the GUI.

#include "lumo/core/Component.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Console;

// Only documents an argument (the help command prints it); nothing converts arguments by it.
enum class ArgumentType { TEXT = 0, NUMBER = 1 };

struct CommandArgument {
    std::string Info;
    ArgumentType Type = ArgumentType::TEXT;
    bool Optional = false;
};

// Receives the console that runs it, every word of the line (its own name first) and an output text that may be
// null; appends its reply to the output and returns 0 for success.
using CommandHandler =
    std::function<int32_t(std::shared_ptr<Console> console, std::vector<std::string> words, std::string* output)>;

struct CommandEntry {
    CommandHandler Handler;
    std::string Description;
    std::vector<CommandArgument> Arguments;
};

// The table of named console commands and the runner of command lines against it. Knows nothing of windows: the
// console window echoes lines, shows results and registers the commands. Main thread only.
class Console : public Component {
public:
    // Result of Run for a line whose first word names no command.
    static constexpr int32_t CommandNotFound = 127;

    Console();
    ~Console() override;

    // Table
    void AddCommand(const std::string& name, CommandEntry entry);
    bool HasCommand(const std::string& name) const;
    // Throws std::out_of_range "Command not found: <name>" when the name is not registered.
    CommandEntry& GetCommand(const std::string& name);
    std::map<std::string, CommandEntry>& GetCommands() { return mCommands; }

    // Usage texts: "<required> " and "[optional] " pieces, without the command's name.
    static std::string BuildUsage(const CommandEntry& entry);
    std::string BuildUsage(const std::string& name);

    // Splits the line at single blanks and runs the handler named by the first word. An unknown first word gives
    // CommandNotFound and a message in the output. A handler's exceptions reach the caller.
    int32_t Run(const std::string& line, std::string* output);

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    std::map<std::string, CommandEntry> mCommands;
};

} // namespace Lumo
