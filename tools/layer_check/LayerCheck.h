#pragma once

#include <map>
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

// Lines "<from> -> <to> : <reason>"; '#' starts a comment line.
std::vector<Exception> ParseExceptions(std::string_view text, std::vector<std::string>& errors);

// A library whose folders are ordered lowest first by a CMake list, set(<List> userfiles pacing ...) in File: each
// folder includes only folders before it, and the library's top-level files include none of them.
struct FolderOrder {
    std::string_view Library;
    std::string_view Root;
    std::string_view File;
    std::string_view List;
};

const std::vector<FolderOrder>& FolderOrders();

// The folder names of an order's list, from the text of its File; a missing or empty list is an error.
std::vector<std::string> ParseFolderOrder(const FolderOrder& order, std::string_view cmakeText,
                                          std::vector<std::string>& errors);

// The written orders by library. A library left out, or with an empty order, is not held to one (ParseFolderOrder
// has reported why).
using Orders = std::map<std::string, std::vector<std::string>, std::less<>>;

// Every FolderOrder's list, from the text of its File given by that file's path (a missing text is an error).
Orders ParseFolderOrders(const std::map<std::string, std::string>& cmakeTexts, std::vector<std::string>& errors);

std::vector<Violation> FindViolations(const std::vector<SourceFile>& files, const Orders& orders,
                                      std::vector<std::string>& errors);

// cmakeTexts holds the text of each FolderOrder's File, by that file's path.
Report Check(const std::vector<SourceFile>& files, const std::map<std::string, std::string>& cmakeTexts,
             std::string_view exceptionsText);

// The folder of the library, tool, suite, benchmark or fuzz target that holds a path (with its trailing '/'), and
// whether that is a library; no folder when none holds the path or the unit is a single file.
struct UnitFolder {
    std::string Folder;
    bool Library = false;
};

UnitFolder UnitFolderOf(std::string_view path);

// The folder of every library, with its trailing '/'.
std::vector<std::string> LibraryFolders();

} // namespace LayerCheck
