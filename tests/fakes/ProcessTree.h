#pragma once

// The processes of the machine as /proc shows them, for tests that check what a program under test leaves running.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace Fakes {

// A process's arguments, argv[0] first; empty for a process that has ended (a zombie) or cannot be read.
inline std::vector<std::string> ProcessArguments(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

// The live processes whose arguments (argv[0] included) satisfy `match`.
inline std::vector<pid_t> ProcessesWhere(const std::function<bool(const std::vector<std::string>&)>& match) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        const std::vector<std::string> arguments = ProcessArguments(pid);
        if (!arguments.empty() && match(arguments)) {
            found.push_back(pid);
        }
    }
    return found;
}

// The live processes one of whose arguments holds `text`.
inline std::vector<pid_t> ProcessesNaming(const std::string& text) {
    return ProcessesWhere([&](const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments) {
            if (argument.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    });
}

// The children of a process, and theirs, and so on.
inline std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            found.push_back(child);
            const std::vector<pid_t> below = Descendants(child);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}

// The file name of the program a process runs ("quenlow_box"); empty when it cannot be read.
inline std::string ProgramName(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
}

} // namespace Fakes
