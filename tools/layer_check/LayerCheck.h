#pragma once

#include <string>
#include <string_view>
#include <vector>

// Checks that #include lines follow the library layers and the folder rules inside libraries.
namespace LayerCheck {

// A source file with its path relative to the repository root ('/'-separated).
struct SourceFile {
    std::string Path;
    std::string Text;
};

// One include that breaks a rule.
struct Violation {
    std::string From;
    int Line = 0;
    std::string Spelling;
    std::string To;
    std::string Rule;
};

// A known violation that is allowed for now; the list may only shrink.
struct Exception {
    std::string From;
    std::string To;
    std::string Reason;
    int Line = 0;
};

struct Report {
    std::vector<Violation> Unlisted;
    std::vector<Exception> Stale;
    std::vector<std::string> Errors;

    bool Passed() const { return Unlisted.empty() && Stale.empty() && Errors.empty(); }
};

// A spelling that begins with Prefix names Folder followed by the rest of the spelling.
struct IncludeRoot {
    std::string Prefix;
    std::string Folder;
};

// Include roots (relative to the repository root) in the order the build searches them.
const std::vector<IncludeRoot>& IncludeRoots();

// Whether a path names a C or C++ source or header.
bool IsSource(std::string_view path);

// Top-level folders that hold the sources the rules cover; every source below them belongs to a unit.
const std::vector<std::string>& SourceFolders();

// Lines "<from> -> <to> : <reason>"; '#' starts a comment line.
std::vector<Exception> ParseExceptions(std::string_view text, std::vector<std::string>& errors);

// Port's folders are ordered lowest first by a CMake list in this file: set(QUENLOW_PORT_FOLDERS os gfx ...).
inline constexpr std::string_view kPortOrderFile = "src/port/CMakeLists.txt";
inline constexpr std::string_view kPortOrderList = "QUENLOW_PORT_FOLDERS";

// The folder names of that list, from the text of kPortOrderFile; a missing or empty list is an error.
std::vector<std::string> ParsePortOrder(std::string_view cmakeText, std::vector<std::string>& errors);

// With an empty port order the order rule is left out (ParsePortOrder has reported why).
std::vector<Violation> FindViolations(const std::vector<SourceFile>& files, const std::vector<std::string>& portOrder,
                                      std::vector<std::string>& errors);

Report Check(const std::vector<SourceFile>& files, std::string_view portCMakeText, std::string_view exceptionsText);

} // namespace LayerCheck
