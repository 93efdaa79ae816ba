// The console window's built-in commands and key bindings.
#include "lumo/config/ConsoleVariable.h"
#include "lumo/debug/Console.h"
#include "lumo/utils/StringHelper.h"
#include "lumo/window/gui/ConsoleWindow.h"

#include <SDL_keyboard.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace Lumo {

namespace {

using Member = int32_t (ConsoleWindow::*)(const std::vector<std::string>&, std::string*);

// Holds the window weakly: the command table outlives it, and then the command fails.
CommandHandler Bind(const std::weak_ptr<ConsoleWindow>& window, Member member) {
    return [window, member](std::shared_ptr<Console>, std::vector<std::string> words, std::string* output) {
        // The locked pointer keeps the window alive until the command has returned.
        const auto self = window.lock();
        if (!self) {
            return 1;
        }
        return ((*self).*member)(words, output);
    };
}

CommandArgument Text(const char* info) {
    return CommandArgument{info, ArgumentType::TEXT, false};
}

// Lets the commands answer without checking output themselves; a null output drops the text.
void Reply(std::string* output, const std::string& text) {
    if (output != nullptr) {
        *output += text;
    }
}

} // namespace

// Needs a non-null mConsole, which OnInit checks before calling. Each handler gets a weak pointer:
// a strong one would sit in the command table and keep the window alive for as long as the command
// stays registered.
void ConsoleWindow::RegisterCommands() {
    const auto self = std::dynamic_pointer_cast<ConsoleWindow>(TryGetSharedComponent());
    if (!self) {
        SPDLOG_ERROR("ConsoleWindow::OnInit: could not obtain shared_ptr to self; console commands will not be "
                     "registered");
        return;
    }
    const std::weak_ptr<ConsoleWindow> weak = self;
    mConsole->AddCommand(
        "set",
        {Bind(weak, &ConsoleWindow::SetCommand), "Sets a console variable.", {Text("varName"), Text("varValue")}});
    mConsole->AddCommand("get", {Bind(weak, &ConsoleWindow::GetCommand), "Gets a console variable", {Text("varName")}});
    mConsole->AddCommand("help", {Bind(weak, &ConsoleWindow::HelpCommand), "Shows all the commands", {}});
    mConsole->AddCommand("clear", {Bind(weak, &ConsoleWindow::ClearCommand), "Clear the console history", {}});
    mConsole->AddCommand("unbind", {Bind(weak, &ConsoleWindow::UnbindCommand), "Unbinds a key", {Text("key")}});
    mConsole->AddCommand(
        "bind", {Bind(weak, &ConsoleWindow::BindCommand), "Binds key to commands", {Text("key"), Text("cmd")}});
    mConsole->AddCommand(
        "bind-toggle",
        {Bind(weak, &ConsoleWindow::BindToggleCommand), "Bind key as a bool toggle", {Text("key"), Text("cmd")}});
}

// Picks the type from the spelling alone, not from the variable's present type. "1.5" becomes
// Integer at the 1, Float at the dot and stays Float at the 5, while "12" stays Integer. A leading
// # means Color, and text that is empty or starts with anything but #, a digit or a dot is a
// String.
int32_t ConsoleWindow::CheckVarType(const std::string& value) {
    if (!value.empty() && value[0] == '#') {
        return static_cast<int32_t>(ConsoleVariableType::Color);
    }
    auto type = ConsoleVariableType::String;
    for (const char c : value) {
        if (c == '.') {
            type = ConsoleVariableType::Float;
        } else if (c >= '0' && c <= '9') {
            // A digit after a dot must not turn Float back into Integer.
            if (type != ConsoleVariableType::Float) {
                type = ConsoleVariableType::Integer;
            }
        } else {
            break;
        }
    }
    return static_cast<int32_t>(type);
}

int32_t ConsoleWindow::SetCommand(const std::vector<std::string>& words, std::string* output) {
    // words[0] is the command's own name, so two arguments make three words. The non-zero result
    // makes Dispatch print the code and the usage.
    if (words.size() < 3) {
        Reply(output, "Not enough arguments.");
        return 1;
    }
    const auto type = static_cast<ConsoleVariableType>(CheckVarType(words[2]));
    if (!mConsoleVariables) {
        Reply(output, "Console variables unavailable.");
        return 1;
    }
    const char* name = words[1].c_str();
    const std::string& value = words[2];
    // A value the conversion rejects or cannot hold leaves the variable as it was.
    try {
        switch (type) {
        case ConsoleVariableType::Float:
            mConsoleVariables->SetFloat(name, std::stof(value));
            break;
        case ConsoleVariableType::Color: {
            // Eight hex digits after the # are taken as r, g, b, a from the top: #11223344 gives r
            // 0x11, g 0x22, b 0x33 and a 0x44.
            const auto rgba = static_cast<uint32_t>(std::stoul(value.substr(1), nullptr, 16) & 0xFFFFFFFFul);
            const Color_RGBA8 color{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                    static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
            mConsoleVariables->SetColor(name, color);
            break;
        }
        case ConsoleVariableType::Integer:
            mConsoleVariables->SetInteger(name, std::stoi(value));
            break;
        default:
            mConsoleVariables->SetString(name, value.c_str());
            break;
        }
    } catch (const std::out_of_range&) {
        Reply(output, "Value out of range: " + value);
        return 1;
    } catch (const std::invalid_argument&) {
        Reply(output, "Invalid value: " + value);
        return 1;
    }
    // Reached only when a setter ran, so a rejected value causes no save.
    mConsoleVariables->Save();
    return 0;
}

int32_t ConsoleWindow::GetCommand(const std::vector<std::string>& words, std::string* output) {
    if (words.size() < 2) {
        Reply(output, "Not enough arguments.");
        return 1;
    }
    if (!mConsoleVariables) {
        Reply(output, "Console variables unavailable.");
        return 1;
    }
    const std::string& name = words[1];
    const auto cvar = mConsoleVariables->Get(name.c_str());
    // An unknown name still returns 0, so Dispatch prints the reply as information and adds no
    // usage line.
    if (!cvar) {
        Reply(output, StringHelper::Sprintf("[Vessa] Could not find variable %s", name.c_str()));
        return 0;
    }
    switch (cvar->Type) {
    case ConsoleVariableType::Integer:
        Reply(output, StringHelper::Sprintf("[Vessa] Variable %s is %i", name.c_str(), cvar->Integer));
        return 0;
    case ConsoleVariableType::Float:
        Reply(output,
              StringHelper::Sprintf("[Vessa] Variable %s is %f", name.c_str(), static_cast<double>(cvar->Float)));
        return 0;
    case ConsoleVariableType::String:
        // Passing a null pointer to %s is undefined, so an unset string prints as empty text.
        Reply(output, StringHelper::Sprintf("[Vessa] Variable %s is %s", name.c_str(),
                                            cvar->String != nullptr ? cvar->String : ""));
        return 0;
    case ConsoleVariableType::Color: {
        // The four bytes r, g, b, a read as one little-endian number.
        const Color_RGBA8 c = cvar->Color;
        // r 0x11, g 0x22, b 0x33, a 0x44 prints as 44332211, with a first; %08X keeps leading
        // zeros.
        const uint32_t value = static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
                               (static_cast<uint32_t>(c.b) << 16) | (static_cast<uint32_t>(c.a) << 24);
        Reply(output, StringHelper::Sprintf("[Vessa] Variable %s is %08X", name.c_str(), value));
        return 0;
    }
    default:
        Reply(output, "[Vessa] Loaded CVar with unsupported type: " + std::to_string(static_cast<int32_t>(cvar->Type)));
        return 1;
    }
}

int32_t ConsoleWindow::HelpCommand(const std::vector<std::string>& words, std::string* output) {
    // The text is the whole result, so unlike the other commands this one fails without an output.
    if (output == nullptr || !mConsole) {
        return 1;
    }
    *output += "Commands:";
    for (const auto& [name, entry] : mConsole->GetCommands()) {
        *output += "\n - " + name + ": " + entry.Description;
        if (entry.Arguments.empty()) {
            continue;
        }
        *output += "\n   - Arguments:";
        for (const auto& argument : entry.Arguments) {
            *output += "\n     - Info=" + argument.Info;
            switch (argument.Type) {
            case ArgumentType::TEXT:
                *output += " Type=Text";
                break;
            case ArgumentType::NUMBER:
                *output += " Type=Number";
                break;
            default:
                *output += " Type=Unknown";
                break;
            }
            if (argument.Optional) {
                *output += " [Optional]";
            }
        }
    }
    return 0;
}

int32_t ConsoleWindow::ClearCommand(const std::vector<std::string>& words, std::string* output) {
    // Dispatch has already echoed the line, so clearing the Console channel removes that echo as
    // well.
    ClearLogs(mCurrentChannel);
    return 0;
}

// Turns a key name into the scancode that indexes both binding maps and that UpdateElement later
// passes to ImGui. SDL_SCANCODE_UNKNOWN stands for an empty or unrecognised name, which the
// callers reject before touching the maps.
int ConsoleWindow::FindKey(const std::string& word) {
    if (word.empty()) {
        return SDL_SCANCODE_UNKNOWN;
    }
    // SDL compares the names without regard to case.
    return SDL_GetScancodeFromName(word.c_str());
}

namespace {
void ReplyUnknownKey(std::string* output, const std::string& word) {
    Reply(output, "Unknown key: " + word);
}
} // namespace

int32_t ConsoleWindow::UnbindCommand(const std::vector<std::string>& words, std::string* output) {
    if (words.size() < 2) {
        Reply(output, "Not enough arguments");
        return 1;
    }
    const int key = FindKey(words[1]);
    if (key == SDL_SCANCODE_UNKNOWN) {
        ReplyUnknownKey(output, words[1]);
        return 1;
    }
    // A key may be in both maps, since binding one kind leaves the other alone. It is removed from
    // both here, and replied makes the second message start on a new line.
    bool replied = false;
    if (const auto it = mBindings.find(key); it != mBindings.end()) {
        // The text comes from the iterator, so it is built before erase invalidates it.
        Reply(output, "Unbound '" + words[1] + " from " + it->second);
        replied = true;
        mBindings.erase(it);
    }
    if (const auto it = mBindingToggle.find(key); it != mBindingToggle.end()) {
        Reply(output, (replied ? "\n" : "") + std::string("Unbound toggle '") + words[1] + " from " + it->second);
        replied = true;
        mBindingToggle.erase(it);
    }
    if (!replied) {
        Reply(output, "Nothing bound to '" + words[1]);
    }
    return 0;
}

int32_t ConsoleWindow::BindCommand(const std::vector<std::string>& words, std::string* output) {
    if (words.size() < 3) {
        Reply(output, "Not enough arguments");
        return 1;
    }
    const int key = FindKey(words[1]);
    if (key == SDL_SCANCODE_UNKNOWN) {
        ReplyUnknownKey(output, words[1]);
        return 1;
    }
    // Joins everything after the key, so a bound line can have arguments: bind F5 set x 1 stores
    // "set x 1 " with a closing space. A second bind on the same key replaces the first.
    std::string line;
    for (size_t i = 2; i < words.size(); ++i) {
        line += words[i] + " ";
    }
    mBindings[key] = line;
    Reply(output, "Binding '" + words[1] + " to " + line);
    return 0;
}

int32_t ConsoleWindow::BindToggleCommand(const std::vector<std::string>& words, std::string* output) {
    if (words.size() < 3) {
        Reply(output, "Missing arguments");
        return 1;
    }
    const int key = FindKey(words[1]);
    if (key == SDL_SCANCODE_UNKNOWN) {
        ReplyUnknownKey(output, words[1]);
        return 1;
    }
    // Only words[2], the variable's name, is kept; UpdateElement builds the command when the key
    // is pressed.
    mBindingToggle[key] = words[2];
    // This goes straight to the log and leaves output empty, so Dispatch still adds its success
    // line.
    SendInfoMessage("Binding toggle '%s' to %s", words[1].c_str(), words[2].c_str());
    return 0;
}

void ConsoleWindow::ClearBindings() {
    mBindings.clear();
    mBindingToggle.clear();
}

void ConsoleWindow::UpdateElement() {
    // IsKeyPressed reads the current ImGui context, so one must exist. Without bindings the copies
    // below are avoided too.
    if ((mBindings.empty() && mBindingToggle.empty()) || ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    // Copies: a fired line may bind or unbind keys; such changes count from the next frame.
    const auto bindings = mBindings;
    const auto toggles = mBindingToggle;
    for (const auto& [key, line] : bindings) {
        // The true asks for key repeat, so a held key runs the line again at ImGui's repeat rate.
        if (ImGui::IsKeyPressed(key, true)) {
            Dispatch(line);
        }
    }
    for (const auto& [key, name] : toggles) {
        if (ImGui::IsKeyPressed(key, true)) {
            // Read at the moment of the press, after the plain bindings above have run. A value of
            // 0, also used when there is no variable store, sends "set name 1"; anything else
            // sends "set name 0". The lone digit makes CheckVarType choose Integer.
            const int32_t value = mConsoleVariables ? mConsoleVariables->GetInteger(name.c_str(), 0) : 0;
            Dispatch("set " + name + " " + (value == 0 ? "1" : "0"));
        }
    }
}

} // namespace Lumo
