#pragma once

#include "../layer_check/LayerCheck.h"

#include <string>
#include <string_view>
#include <vector>

// Holds docs/switches.md to the environment variables the program's code reads: each declared once, with a one-line
// comment that the document repeats.
namespace SwitchCheck {

using LayerCheck::SourceFile;

// The document, relative to the repository root.
inline constexpr std::string_view kDocument = "docs/switches.md";

// Top-level folders searched for production code; their test folders are left out by IsProduction.
const std::vector<std::string>& SourceFolders();

// Whether a path (relative to the root) is production code: a source below SourceFolders outside any test folder.
bool IsProduction(std::string_view path);

// A place in the code that names an environment variable: any string literal that is a whole PORT_ switch name, and
// the literal name given to Lumo::EnvSwitch, Lumo::Env::Set / SetIfUnset / Unset or getenv.
struct Declaration {
    std::string Name;
    std::string Path;
    int Line = 0;
    // The comment saying what it does: at the end of the declaration's line, else the one comment line directly
    // above it. Empty when there is none.
    std::string Meaning;
    // Why no meaning could be read (no comment, or one over several lines); empty when Meaning was read.
    std::string Problem;
};

std::vector<Declaration> FindDeclarations(const SourceFile& file);

// One row of the document's tables: | `NAME` | values | meaning |.
struct DocEntry {
    std::string Name;
    std::string Values;
    std::string Meaning;
    int Line = 0;
};

// Table rows whose first cell is a name in backquotes; other lines are prose. Malformed rows go to errors.
std::vector<DocEntry> ParseDocument(std::string_view text, std::vector<std::string>& errors);

// The README, relative to the repository root.
inline constexpr std::string_view kReadme = "README.md";

// Every way the code, the document and the README disagree, one message each; empty when they agree. Only
// production files of `files` are read. The README may name only variables the document names: in backquotes, a
// name the code reads from the environment, or any `$NAME` or `NAME=value`.
std::vector<std::string> Check(const std::vector<SourceFile>& files, std::string_view document,
                               std::string_view readme = {});

} // namespace SwitchCheck
