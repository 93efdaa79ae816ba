/*
 * Turns a launcher script into the list of steps that ScriptInput replays by frame number.
 * LoadScript reads the file within a size limit and hands its text to ParseScript, which works on
 * any stream and keeps the steps in file order, without sorting them by frame.
 */
#include "program/launcher/launcher_script.h"

#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <sstream>

namespace Port::Launcher {

std::vector<ScriptStep> ParseScript(std::istream& in) {
    std::vector<ScriptStep> steps;
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return from CRLF line ends would otherwise become part of the command, and
        // "60 quit" would match nothing. A text argument loses its trailing spaces here too.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        const size_t space = line.find(' ');
        if (line.empty() || line.front() == '#' || space == std::string::npos) {
            continue;
        }
        if (steps.size() == kScriptSteps) {
            SPDLOG_WARN("Launcher script: only its first {} steps are run", kScriptSteps);
            break;
        }
        ScriptStep step;
        // Text that is no number counts as frame 0, as atoi reads it.
        step.frame = std::atoi(line.substr(0, space).c_str());
        // "12 click 300 200" gives frame 12, command "click" and argument "300 200". Without a
        // second space, substr takes the whole rest as the command and the argument stays empty.
        const std::string rest = line.substr(space + 1);
        const size_t second = rest.find(' ');
        step.cmd = rest.substr(0, second);
        if (second != std::string::npos) {
            step.arg = rest.substr(second + 1);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<ScriptStep> LoadScript(const std::string& path) {
    // Judged before it is opened: a FIFO would hold the launcher in its open for good.
    const Lumo::RegularFile::Contents text = Lumo::RegularFile::Read(path, kMaxScriptBytes);
    if (!text.Ok()) {
        SPDLOG_WARN("Launcher script {} {}; no steps run", path, text.Reason());
        return {};
    }
    std::istringstream in(text.Bytes);
    return ParseScript(in);
}

} // namespace Port::Launcher
