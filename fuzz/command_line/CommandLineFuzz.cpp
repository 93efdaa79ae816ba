// The program's command line: each zero byte of the input ends one argument.
#include "port/entry/command_line.h"

#include "fakes/FuzzInput.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto arguments = Fakes::SplitAtZeros(data, size, 64);
    std::vector<const char*> argv = {"quenlow"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    // As the C runtime hands it over: argv[argc] is null.
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    const Port::CommandLine line = Port::ParseCommandLine(argc, argv.data());
    if (line.action == Port::EntryAction::Run && line.toolArguments.size() > 0) {
        __builtin_trap();
    }
    return 0;
}
