/*
 * Checks that the includes of a source tree follow its layers, working on file texts handed to it
 * and never on the disk. Check is the way in: it parses the exceptions and the written folder
 * orders, lets FindViolations turn includes into file-to-file edges and test them, and then splits
 * the result into violations not listed and exceptions no longer needed. The tables at the top
 * hold the policy: kUnits assigns a path to a unit, kBelow says what a unit may use, and the
 * others restrict folders inside units. Problems with the input itself are gathered in a shared
 * error list, apart from the violations.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace LayerCheck {
namespace {

// The kind picks the rule in LayerRule: libraries and tools are judged by their own row in kBelow,
// suites, benchmarks and fuzz targets by their subject's, and the fakes by the kind of unit they
// include.
enum class UnitKind { Library, Tool, Suite, Bench, Fuzz, Fakes };

// Every folder (or single file) that belongs to a library, a tool, a test suite, a benchmark, a fuzz target or the
// shared fakes; the longest match wins.
struct Unit {
    // For a library or tool this is also its key in kBelow, where Uses looks it up with at(); a
    // missing row would throw as soon as a violation is worded.
    std::string_view Name;
    // A folder ends with "/", so that "liblumo/src/lumo/" does not also match
    // "liblumo/src/lumo_box/". An entry without the slash is a single file.
    std::string_view Folder;
    UnitKind Kind;
    // The library or tool a suite, benchmark or fuzz target exercises.
    std::string_view Subject;
};

// The order of the rows does not matter, as UnitOf takes the longest matching folder:
// "src/port/tests/a.cpp" matches both "src/port/" and "src/port/tests/" and belongs to port_tests.
// A new library or tool needs a row here and one in kBelow.
constexpr Unit kUnits[] = {
    // The box library: what the box program links of the framework, below it.
    {"lumo_box", "liblumo/src/lumo_box/", UnitKind::Library, ""},
    {"lumo", "liblumo/src/lumo/", UnitKind::Library, ""},
    {"liblumo", "liblumo/src/liblumo/", UnitKind::Library, ""},
    {"shardel", "shardel/src/", UnitKind::Library, ""},
    {"rastra", "liblumo/src/rastra/", UnitKind::Library, ""},
    {"builtin", "assets/include/", UnitKind::Library, ""},
    {"port", "src/port/", UnitKind::Library, ""},
    {"save_model", "src/save_model/", UnitKind::Library, ""},
    {"hexoslib", "game/lib/hexoslib/src/", UnitKind::Library, ""},
    {"game", "game/src/", UnitKind::Library, ""},
    // The save editor, and the launcher that hosts it, over the port and the save model.
    {"save_editor", "program/save_editor/", UnitKind::Library, ""},
    {"launcher", "program/launcher/", UnitKind::Library, ""},
    // The tables generated from the game's build are linked above the game.
    {"generated", "program/generated/", UnitKind::Library, ""},
    // The composition root: the program's entry and the scene runner, the one place that links the game.
    {"program", "program/composition/", UnitKind::Library, ""},
    {"tobik_run", "tools/tobik_run/", UnitKind::Tool, ""},
    {"layer_check", "tools/layer_check/", UnitKind::Tool, ""},
    {"switch_check", "tools/switch_check/", UnitKind::Tool, ""},
    // The build's own helpers that pack the built-in archive.
    {"pack_builtin", "assets/pack_builtin.cpp", UnitKind::Tool, ""},
    {"subset_fonts", "assets/subset_fonts.cpp", UnitKind::Tool, ""},
    {"lumo_tests", "liblumo/src/lumo/tests/", UnitKind::Suite, "lumo"},
    {"lumo_display_tests", "liblumo/display_tests/", UnitKind::Suite, "lumo"},
    {"liblumo_tests", "liblumo/tests/", UnitKind::Suite, "liblumo"},
    {"rastra_tests", "liblumo/src/rastra/tests/", UnitKind::Suite, "rastra"},
    {"rastra_display_tests", "liblumo/rastra_display_tests/", UnitKind::Suite, "rastra"},
    {"shardel_tests", "shardel/tests/", UnitKind::Suite, "shardel"},
    {"port_tests", "src/port/tests/", UnitKind::Suite, "port"},
    {"save_model_tests", "src/save_model/tests/", UnitKind::Suite, "save_model"},
    {"game_tests", "game/tests/", UnitKind::Suite, "game"},
    {"game_display_tests", "game/display_tests/", UnitKind::Suite, "game"},
    {"hexoslib_tests", "game/lib/hexoslib/tests/", UnitKind::Suite, "hexoslib"},
    // Both run the program as a child process, and may still use its headers.
    {"quenlow_program_tests", "program/tests/", UnitKind::Suite, "program"},
    {"quenlow_display_tests", "program/display_tests/", UnitKind::Suite, "program"},
    {"launcher_tests", "program/launcher/tests/", UnitKind::Suite, "launcher"},
    {"save_editor_tests", "program/save_editor/tests/", UnitKind::Suite, "save_editor"},
    {"layer_check_tests", "tools/layer_check/tests/", UnitKind::Suite, "layer_check"},
    {"switch_check_tests", "tools/switch_check/tests/", UnitKind::Suite, "switch_check"},
    {"fakes", "tests/fakes/", UnitKind::Fakes, ""},
    {"lumo_bench", "bench/lumo/", UnitKind::Bench, "lumo"},
    {"liblumo_bench", "bench/liblumo/", UnitKind::Bench, "liblumo"},
    {"shardel_bench", "bench/shardel/", UnitKind::Bench, "shardel"},
    {"rastra_bench", "bench/rastra/", UnitKind::Bench, "rastra"},
    {"port_bench", "bench/port/", UnitKind::Bench, "port"},
    {"save_model_bench", "bench/save_model/", UnitKind::Bench, "save_model"},
    {"game_bench", "bench/game/", UnitKind::Bench, "game"},
    {"launcher_bench", "bench/launcher/", UnitKind::Bench, "launcher"},
    {"save_editor_bench", "bench/save_editor/", UnitKind::Bench, "save_editor"},
    {"config_fuzz", "fuzz/config/", UnitKind::Fuzz, "lumo"},
    {"archive_fuzz", "fuzz/archive/", UnitKind::Fuzz, "lumo"},
    {"resource_fuzz", "fuzz/resource/", UnitKind::Fuzz, "lumo"},
    {"mapping_fuzz", "fuzz/mapping/", UnitKind::Fuzz, "lumo"},
    {"shardel_fuzz", "fuzz/shardel/", UnitKind::Fuzz, "shardel"},
    {"shader_cache_fuzz", "fuzz/shader_cache/", UnitKind::Fuzz, "port"},
    {"kiv9_fuzz", "fuzz/kiv9/", UnitKind::Fuzz, "port"},
    {"translator_fuzz", "fuzz/translator/", UnitKind::Fuzz, "port"},
    {"command_line_fuzz", "fuzz/command_line/", UnitKind::Fuzz, "port"},
    {"save_fuzz", "fuzz/save/", UnitKind::Fuzz, "save_model"},
    {"recording_fuzz", "fuzz/recording/", UnitKind::Fuzz, "port"},
    {"case_file_fuzz", "fuzz/case_file/", UnitKind::Fuzz, "port"},
    {"translation_fuzz", "fuzz/translation/", UnitKind::Fuzz, "port"},
    {"unifont_fuzz", "fuzz/unifont/", UnitKind::Fuzz, "port"},
    {"font_fuzz", "fuzz/font/", UnitKind::Fuzz, "port"},
    {"jpeg_fuzz", "fuzz/jpeg/", UnitKind::Fuzz, "game"},
    {"tobik_rom_fuzz", "fuzz/tobik_rom/", UnitKind::Fuzz, "port"},
    {"western_store_fuzz", "fuzz/western_store/", UnitKind::Fuzz, "port"},
    {"western_view_fuzz", "fuzz/western_view/", UnitKind::Fuzz, "port"},
    {"cart_art_fuzz", "fuzz/cart_art/", UnitKind::Fuzz, "launcher"},
    // Linked into every fuzz target: the sanitizer defaults, with no includes of its own.
    {"fuzz_asan_options", "fuzz/asan_options.cpp", UnitKind::Fuzz, "lumo"},
};

// What each library and tool uses directly: lumo_box <- lumo <- liblumo <- rastra <- port <- game <- generated <-
// program, with shardel under rastra, the built-in archive under port, the console SDK's graphics utilities (hexoslib)
// between port and the game, and port <- save_model <- save_editor <- launcher <- program beside the game.
const std::map<std::string_view, std::vector<std::string_view>> kBelow = {
    {"lumo_box", {}},
    {"lumo", {"lumo_box"}},
    {"liblumo", {"lumo"}},
    {"shardel", {}},
    {"rastra", {"liblumo", "shardel"}},
    {"builtin", {}},
    {"port", {"rastra", "builtin"}},
    {"save_model", {"port"}},
    {"hexoslib", {"port"}},
    {"game", {"port", "hexoslib"}},
    {"generated", {"game"}},
    {"save_editor", {"port", "save_model"}},
    {"launcher", {"port", "save_model", "save_editor"}},
    {"program", {"generated", "launcher"}},
    {"tobik_run", {"port"}},
    {"layer_check", {}},
    // It reads the source tree as the layer check does.
    {"switch_check", {"layer_check"}},
    {"pack_builtin", {}},
    {"subset_fonts", {"lumo"}},
};

// Files below From never include the targets: a folder ("x/"), or a folder's own files only ("x/*").
struct ForbiddenRule {
    std::string_view From;
    std::vector<std::string_view> To;
    // The text a violation of the rule is reported with; the other rule tables use theirs the same
    // way.
    std::string_view Why;
};

const std::vector<ForbiddenRule> kForbidden = {
    {"liblumo/src/rastra/backends/",
     {"liblumo/src/rastra/interpreter/", "liblumo/src/rastra/debug/", "liblumo/src/rastra/gui/",
      "liblumo/src/rastra/*"},
     "a backend draws what it is given and knows nothing of the interpreter, the debugger, the GUI or rastra's "
     "top-level files"},
};

// The subfolders of Parent (except Shared) never include one another.
struct SiblingRule {
    std::string_view Parent;
    // Names of direct subfolders of Parent, without a slash, as FolderBelow returns them.
    std::vector<std::string_view> Shared;
    std::string_view Why;
};

const std::vector<SiblingRule> kSiblings = {
    {"liblumo/src/rastra/backends/",
     {"common"},
     "one backend never includes another; shared backend code lives in backends/common or backends/"},
};

// No include loop between the subfolders of Root (all of them, or only those listed), each taken with everything
// below it. With EveryLevel the same holds for the subfolders of every folder below Root. A folder's own files are
// the hub of its subfolders: they may use them and be used by them.
struct CycleRule {
    std::string_view Root;
    // Direct subfolders by name; an empty list means that every subfolder takes part.
    std::vector<std::string_view> Folders;
    bool EveryLevel;
    std::string_view Why;
};

// Edges that already break the layers do not reach these rules, so a loop counts here only when
// each of its includes is allowed by LayerRule.
const std::vector<CycleRule> kCycles = {
    {"liblumo/src/rastra/", {"interpreter", "debug"}, false, "the interpreter and the debugger include each other"},
    {"game/src/",
     {},
     true,
     "the game's sibling folders include one another in a loop (a folder's own files may use its subfolders, but "
     "siblings go one way)"},
    {"program/",
     {},
     true,
     "the program's sibling folders include one another in a loop (a folder's own files may use its subfolders, but "
     "siblings go one way)"},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Returns null when no unit holds the path. The result points into kUnits, so two results can be
// compared by address to tell whether two files share a unit.
const Unit* UnitOf(std::string_view path) {
    const Unit* best = nullptr;
    for (const Unit& unit : kUnits) {
        if (StartsWith(path, unit.Folder) && (best == nullptr || unit.Folder.size() > best->Folder.size())) {
            best = &unit;
        }
    }
    return best;
}

// The library itself and every library below it.
std::set<std::string_view> Reachable(std::string_view library) {
    std::set<std::string_view> seen;
    std::vector<std::string_view> todo{library};
    while (!todo.empty()) {
        std::string_view next = todo.back();
        todo.pop_back();
        // A library reached by two ways is expanded once, which also ends the walk if the table
        // ever held a loop. Starting from save_model it collects save_model, port, rastra,
        // builtin, liblumo, shardel, lumo and lumo_box.
        if (!seen.insert(next).second) {
            continue;
        }
        if (auto it = kBelow.find(next); it != kBelow.end()) {
            todo.insert(todo.end(), it->second.begin(), it->second.end());
        }
    }
    return seen;
}

// The units one library or tool uses directly, for a message.
std::string Uses(std::string_view name) {
    std::string result;
    for (std::string_view below : kBelow.at(name)) {
        result += (result.empty() ? "" : ", ") + std::string(below);
    }
    return result.empty() ? "nothing else" : result;
}

// Why an include from one unit into another is not allowed, or nothing when it is.
std::optional<std::string> LayerRule(const Unit& from, const Unit& to) {
    // Includes inside one unit break no layer; the folder rules look at them later.
    if (&from == &to) {
        return std::nullopt;
    }
    switch (from.Kind) {
    case UnitKind::Library:
    case UnitKind::Tool:
        // Indirect use counts as well: program may include port although its row names only
        // generated and launcher, because generated leads to game and game to port.
        if (Reachable(from.Name).count(to.Name) != 0) {
            return std::nullopt;
        }
        return std::string(from.Name) + " includes " + std::string(to.Name) + ", which is not below it (" +
               std::string(from.Name) + " uses " + Uses(from.Name) + ")";
    case UnitKind::Fakes:
        // The fakes may include any library, whatever its layer, but no tool, suite, benchmark or
        // fuzz target.
        if (to.Kind == UnitKind::Library) {
            return std::nullopt;
        }
        return std::string("the fakes include ") + std::string(to.Name) + "; they serve every suite and belong to none";
    case UnitKind::Suite:
    case UnitKind::Bench:
    case UnitKind::Fuzz:
        // Reachable contains the subject itself, so a suite may include what it tests. The
        // built-in archive is named separately because many subjects, such as lumo, do not reach
        // it.
        if (to.Kind == UnitKind::Fakes || to.Name == "builtin" || Reachable(from.Subject).count(to.Name) != 0) {
            return std::nullopt;
        }
        if (to.Kind == UnitKind::Suite || to.Kind == UnitKind::Bench || to.Kind == UnitKind::Fuzz) {
            return std::string(from.Name) + " includes " + std::string(to.Name) +
                   "'s files; shared fixtures live in tests/fakes";
        }
        return std::string(from.Name) + " includes " + std::string(to.Name) + "; it may include only " +
               std::string(from.Subject) + ", what is below it" + " and tests/fakes";
    }
    return std::nullopt;
}

bool Matches(std::string_view path, std::string_view target) {
    if (target.ends_with('*')) {
        std::string_view folder = target.substr(0, target.size() - 1);
        return StartsWith(path, folder) && path.substr(folder.size()).find('/') == std::string_view::npos;
    }
    return StartsWith(path, target);
}

// The first folder below root that holds path ("" for root's own files).
std::string FolderBelow(std::string_view root, std::string_view path) {
    // The path must start with root, which the callers make sure of first. With root "src/port/",
    // "src/port/a/b.h" gives "a" and "src/port/b.h" gives "".
    std::string_view rest = path.substr(root.size());
    size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(rest.substr(0, slash));
}

// Gives the reason of the first rule that the include breaks, forbidden targets before siblings,
// so one include yields at most one text.
std::optional<std::string> FolderRule(const std::string& from, const std::string& to) {
    for (const ForbiddenRule& rule : kForbidden) {
        if (StartsWith(from, rule.From)) {
            for (std::string_view target : rule.To) {
                if (Matches(to, target)) {
                    return std::string(rule.Why);
                }
            }
        }
    }
    for (const SiblingRule& rule : kSiblings) {
        if (!StartsWith(from, rule.Parent) || !StartsWith(to, rule.Parent)) {
            continue;
        }
        std::string a = FolderBelow(rule.Parent, from);
        std::string b = FolderBelow(rule.Parent, to);
        auto shared = [&](const std::string& folder) {
            // An empty name is a file directly in Parent, which counts as shared in both
            // directions.
            return folder.empty() ||
                   std::find(rule.Shared.begin(), rule.Shared.end(), std::string_view(folder)) != rule.Shared.end();
        };
        if (a != b && !shared(a) && !shared(b)) {
            return std::string(rule.Why);
        }
    }
    return std::nullopt;
}

// Goes by the unit and not by the folder prefix, so the tests nested in an ordered library, which
// are units of their own, have no order to follow. The pointer leads into the static list of
// FolderOrders and can be compared by address.
const FolderOrder* OrderOf(std::string_view path) {
    const Unit* unit = UnitOf(path);
    for (const FolderOrder& order : FolderOrders()) {
        if (unit != nullptr && unit->Name == order.Library) {
            return &order;
        }
    }
    return nullptr;
}

// An ordered library's folders include only folders before them in the written order; its top-level files serve
// every folder.
std::optional<std::string> OrderRule(const std::string& from, const std::string& to, const Orders& orders) {
    const FolderOrder* order = OrderOf(from);
    // Both files must lie in the same ordered library; an include into another library is a matter
    // for LayerRule.
    if (order == nullptr || OrderOf(to) != order) {
        return std::nullopt;
    }
    auto written = orders.find(order->Library);
    // Without a usable order nothing can be judged. ParseFolderOrder has reported the reason by
    // then, so the rule stays silent instead of flagging every include.
    if (written == orders.end() || written->second.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string>& folders = written->second;
    const std::string library(order->Library);
    std::string a = FolderBelow(order->Root, from);
    std::string b = FolderBelow(order->Root, to);
    // A folder may use itself and the library's top-level files.
    if (a == b || b.empty()) {
        return std::nullopt;
    }
    if (a.empty()) {
        return library + "'s top-level files are shared by every folder and include none of them";
    }
    // The position in the list is the layer. With the order "a b", b may include a, while a
    // including b is reported as coming after it; a target absent from the list is reported with
    // its own wording.
    auto ia = std::find(folders.begin(), folders.end(), a);
    auto ib = std::find(folders.begin(), folders.end(), b);
    // An including folder missing from the order is reported once, as an error, rather than on every include it makes.
    if (ia == folders.end() || (ib != folders.end() && ib < ia)) {
        return std::nullopt;
    }
    return library + "/" + a + " includes " + library + "/" + b +
           (ib == folders.end() ? ", which is not in the order" : ", which comes after it") + "; " + library +
           "'s folders include only folders before them (" + std::string(order->File) + ")";
}

constexpr std::string_view kInternalSuffix = "_internal.h";

// A header named *_internal.h belongs to its folder: only that folder's own files include it, and test code, which
// may look inside.
std::optional<std::string> InternalRule(const Unit& from, const std::string& fromPath, const std::string& to) {
    if (!to.ends_with(kInternalSuffix) || from.Kind == UnitKind::Suite || from.Kind == UnitKind::Bench ||
        from.Kind == UnitKind::Fuzz || from.Kind == UnitKind::Fakes) {
        return std::nullopt;
    }
    // The folder keeps its trailing slash; for a path without one, rfind gives npos, and adding 1
    // wraps it to 0, which leaves an empty folder.
    std::string folder = to.substr(0, to.rfind('/') + 1);
    // The folders must be equal, so a file in a subfolder may not include its parent folder's
    // internal header either.
    if (fromPath.substr(0, fromPath.rfind('/') + 1) == folder) {
        return std::nullopt;
    }
    return to + " is internal to " + folder + ": only that folder's files and the tests include it";
}

struct Include {
    int Line;
    // The text between the quotes or angle brackets, exactly as written and not yet resolved to a
    // file.
    std::string Spelling;
    bool Quoted;
};

// Reads line by line without running the preprocessor, so includes in every #if branch count,
// whatever the platform. Spaces and tabs are allowed around the "#" and after "include", as in "#
// include <a.h>".
std::vector<Include> Includes(const std::string& text) {
    std::vector<Include> result;
    size_t pos = 0;
    int line = 0;
    // A last line without a newline is read too: end becomes the text's size there, and pos then
    // passes it and stops the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++line;
        std::string_view s(text.data() + pos, end - pos);
        auto skipSpace = [&] {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
                s.remove_prefix(1);
            }
        };
        skipSpace();
        if (StartsWith(s, "#")) {
            s.remove_prefix(1);
            skipSpace();
            if (StartsWith(s, "include")) {
                s.remove_prefix(7);
                skipSpace();
                // An include given by a macro has neither sign here and is skipped, as is one
                // whose closing sign is missing from the line.
                if (!s.empty() && (s.front() == '"' || s.front() == '<')) {
                    char close = s.front() == '"' ? '"' : '>';
                    size_t stop = s.find(close, 1);
                    if (stop != std::string_view::npos) {
                        result.push_back({line, std::string(s.substr(1, stop - 1)), close == '"'});
                    }
                }
            }
        }
        pos = end + 1;
    }
    return result;
}

std::string Normal(const std::string& path) {
    // Works on the text alone: "src/port/../save_model/a.h" becomes "src/save_model/a.h". The
    // paths must come out like those in the file list, since they are compared as strings.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An include resolved to a file of the tree; Line and Spelling are those of the first include in
// From that reaches To.
struct Edge {
    std::string From;
    std::string To;
    int Line;
    std::string Spelling;
};

// The game and the program spell their own headers from the root, so a file reads the same wherever it moves; the
// suites' own fixtures have no root and stay beside them.
constexpr std::string_view kSpelledFromRoot[] = {"game/src/", "game/tests/", "game/display_tests/", "program/"};

// How a file must spell an include of target: from the linked root that holds it, or anyhow (nothing).
std::optional<std::string> RootSpelling(std::string_view from, std::string_view target) {
    if (std::none_of(std::begin(kSpelledFromRoot), std::end(kSpelledFromRoot),
                     [&](std::string_view area) { return StartsWith(from, area); })) {
        return std::nullopt;
    }
    for (const IncludeRoot& root : IncludeRoots()) {
        // Roots without a prefix are passed over, so only targets below "game/src/" and "program/"
        // have a required spelling: "game/src/x/a.h" must be written "game/x/a.h". For other
        // targets any spelling that resolves will do.
        if (!root.Prefix.empty() && StartsWith(target, root.Folder)) {
            return root.Prefix + std::string(target.substr(root.Folder.size()));
        }
    }
    return std::nullopt;
}

std::vector<Edge> Edges(const std::vector<SourceFile>& files, std::vector<std::string>& errors) {
    // An include is resolved against the given files alone, so a header that is not among them
    // cannot become a target.
    std::set<std::string> known;
    for (const SourceFile& file : files) {
        known.insert(file.Path);
    }
    std::vector<Edge> edges;
    std::set<std::pair<std::string, std::string>> seen;
    for (const SourceFile& file : files) {
        for (const Include& include : Includes(file.Text)) {
            std::optional<std::string> target;
            // A quoted include is looked up beside its file first, as compilers do; one in angle
            // brackets goes straight to the include roots.
            if (include.Quoted) {
                std::string beside = Normal(Parent(file.Path) + "/" + include.Spelling);
                if (known.count(beside) != 0) {
                    target = beside;
                    if (std::optional<std::string> spelled = RootSpelling(file.Path, beside);
                        spelled && *spelled != include.Spelling) {
                        errors.push_back(file.Path + ":" + std::to_string(include.Line) + ": \"" + include.Spelling +
                                         "\" is found only beside the file (" + beside + "); spell it \"" + *spelled +
                                         "\"");
                    }
                }
            }
            if (!target) {
                std::vector<std::string> found;
                for (const IncludeRoot& root : IncludeRoots()) {
                    if (!StartsWith(include.Spelling, root.Prefix)) {
                        continue;
                    }
                    // The root's prefix is replaced by its folder: "game/x/a.h" becomes
                    // "game/src/x/a.h", while under a root without a prefix the folder is simply
                    // put in front.
                    std::string candidate = Normal(root.Folder + include.Spelling.substr(root.Prefix.size()));
                    if (known.count(candidate) != 0) {
                        found.push_back(candidate);
                    }
                }
                // The error is added and the first root's file is still used, so an ambiguous
                // include does not escape the layer rules.
                if (found.size() > 1) {
                    errors.push_back(file.Path + ":" + std::to_string(include.Line) + ": \"" + include.Spelling +
                                     "\" names " + found[0] + " and " + found[1] + "; spell it so it names one file");
                }
                if (!found.empty()) {
                    target = found.front();
                }
            }
            // An include in angle brackets that no root resolves is taken as a header from outside
            // the tree and makes no edge.
            if (!target && include.Quoted) {
                // Found only through a folder a build file adds: the check cannot see such an include, so it is
                // refused rather than passed unseen.
                for (const std::string& path : known) {
                    // The slash in front makes whole path parts match, so "b.h" does not find
                    // "ab.h". The set is sorted, so the file named in the message is the same on
                    // every run.
                    if (path.ends_with("/" + include.Spelling)) {
                        errors.push_back(file.Path + ":" + std::to_string(include.Line) + ": \"" + include.Spelling +
                                         "\" resolves only through an extra include folder (" + path +
                                         "); spell it from an include root");
                        break;
                    }
                }
            }
            // One edge per pair of files, however often or in whatever spelling the header is
            // included. Exceptions name the same pairs, so one entry covers them.
            if (target && seen.emplace(file.Path, *target).second) {
                edges.push_back({file.Path, *target, include.Line, include.Spelling});
            }
        }
    }
    return edges;
}

// Splits off the folders and drops the file name: "a/b/c.h" gives "a" and "b", and "c.h" gives
// nothing.
std::vector<std::string> FoldersOf(std::string_view path) {
    std::vector<std::string> folders;
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/')) {
        folders.emplace_back(path.substr(0, slash));
        path.remove_prefix(slash + 1);
    }
    return folders;
}

// Where two files below a rule's root meet: the folder whose subfolders hold them (relative to the root) and those two
// subfolders; nothing when they share a subfolder, when one of them is the hub's own file or when the rule does not
// look at that level.
struct Meeting {
    // Empty for the root itself, otherwise ending in "/"; From and To begin with it, so they are
    // paths relative to the root as well.
    std::string Level;
    std::string From;
    std::string To;
};

// Follows both paths until they part. With the root "game/src/", "game/src/x/y/a.cpp" and
// "game/src/x/z/b.h" share "x", so Level is "x/", From is "x/y" and To is "x/z". Both paths must
// start with the root, which CycleEdges checks before calling.
std::optional<Meeting> Meet(const CycleRule& rule, std::string_view from, std::string_view to) {
    std::vector<std::string> a = FoldersOf(from.substr(rule.Root.size()));
    std::vector<std::string> b = FoldersOf(to.substr(rule.Root.size()));
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) {
        ++common;
    }
    // If one list is used up, that file lies directly in the folder where they meet, or both lie
    // in the same folder; neither is an include between siblings. Without EveryLevel only a
    // parting directly below the root counts.
    if (common == a.size() || common == b.size() || (!rule.EveryLevel && common != 0)) {
        return std::nullopt;
    }
    auto listed = [&](const std::string& folder) {
        return rule.Folders.empty() ||
               std::find(rule.Folders.begin(), rule.Folders.end(), std::string_view(folder)) != rule.Folders.end();
    };
    if (!listed(a[common]) || !listed(b[common])) {
        return std::nullopt;
    }
    std::string level;
    for (size_t i = 0; i < common; ++i) {
        level += a[i] + "/";
    }
    return Meeting{level, level + a[common], level + b[common]};
}

using FolderGraph = std::map<std::string, std::set<std::string>>;

// The shortest way from one folder to another, both ends included; empty when there is none.
std::vector<std::string> Way(const FolderGraph& graph, const std::string& start, const std::string& goal) {
    // Holds both the folders already visited and the step that first reached each one. The start
    // points to itself and so cannot be entered again.
    std::map<std::string, std::string> cameFrom{{start, start}};
    std::vector<std::string> todo{start};
    // Breadth first, so the first arrival at the goal is by a shortest way. The list grows during
    // the loop, which is why it is walked by index and not by iterator.
    for (size_t i = 0; i < todo.size(); ++i) {
        if (todo[i] == goal) {
            std::vector<std::string> way{goal};
            while (way.back() != start) {
                way.push_back(cameFrom[way.back()]);
            }
            // The steps were gathered from the goal backwards and are turned round here.
            return {way.rbegin(), way.rend()};
        }
        if (auto it = graph.find(todo[i]); it != graph.end()) {
            for (const std::string& next : it->second) {
                if (cameFrom.emplace(next, todo[i]).second) {
                    todo.push_back(next);
                }
            }
        }
    }
    return {};
}

// Includes that close a loop of sibling folders, each with the loop it closes.
std::map<std::pair<std::string, std::string>, std::string> CycleEdges(const std::vector<const Edge*>& edges) {
    std::map<std::pair<std::string, std::string>, std::string> result;
    for (const CycleRule& rule : kCycles) {
        // One graph for each folder whose subfolders meet, so that loops are looked for among
        // siblings and not across levels.
        std::map<std::string, FolderGraph> graphs;
        std::vector<std::pair<const Edge*, Meeting>> between;
        // This pass must finish before the search below, since an include can close a loop through
        // one that comes later in the list.
        for (const Edge* edge : edges) {
            if (!StartsWith(edge->From, rule.Root) || !StartsWith(edge->To, rule.Root)) {
                continue;
            }
            if (std::optional<Meeting> meeting = Meet(rule, edge->From, edge->To)) {
                graphs[meeting->Level][meeting->From].insert(meeting->To);
                between.emplace_back(edge, *meeting);
            }
        }
        for (const auto& [edge, meeting] : between) {
            // An include from one folder to another is part of a loop exactly when a way leads
            // back. With a -> b, b -> c and c -> a, the way for the first include is b, c, a, and
            // the text reads "a -> b -> c -> a".
            std::vector<std::string> way = Way(graphs[meeting.Level], meeting.To, meeting.From);
            if (way.empty()) {
                continue;
            }
            std::string loop = meeting.From;
            for (const std::string& folder : way) {
                loop += " -> " + folder;
            }
            result[{edge->From, edge->To}] = std::string(rule.Why) + ": " + loop;
        }
    }
    return result;
}

// The text with CMake's comments blanked out: "# ..." to the line's end and bracket comments "#[[ ... ]]".
std::string WithoutComments(std::string_view text) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // An escaped character is copied together with its backslash, so that \" does not end
            // the string. A "#" inside a string starts no comment.
            if (c == '\\' && i + 1 < text.size()) {
                out += c;
                c = text[++i];
            } else if (c == '"') {
                quoted = false;
            }
            out += c;
            continue;
        }
        if (c != '#') {
            if (c == '"') {
                quoted = true;
            }
            out += c;
            continue;
        }
        // Looks past any "=" signs after "#[" for the second bracket. The value i stands for "no
        // bracket comment", so a plain "#" and a "#[" without a second "[" both run to the line's
        // end.
        size_t equals = i + 1 < text.size() && text[i + 1] == '[' ? text.find_first_not_of('=', i + 2) : i;
        if (equals != i && equals != std::string_view::npos && text[equals] == '[') {
            // The closing bracket needs as many "=" signs as the opening one: for "#[==[" at 0,
            // equals is 4 and 4 - 0 - 2 = 2 signs give "]==]".
            std::string close = "]" + std::string(equals - i - 2, '=') + "]";
            size_t end = text.find(close, equals);
            // i stops on the last character of the comment because the loop steps on from there. A
            // bracket comment that is never closed takes the rest of the text.
            i = end == std::string_view::npos ? text.size() : end + close.size() - 1;
        } else {
            size_t end = text.find('\n', i);
            // Stops one short of the newline, which is then copied as ordinary text.
            i = (end == std::string_view::npos ? text.size() : end) - 1;
        }
        // The space keeps the words on both sides of a comment from growing together.
        out += ' ';
    }
    return out;
}

bool NamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The arguments of every set() command, and whether each was closed.
std::vector<std::pair<std::vector<std::string>, bool>> SetCommands(const std::string& text) {
    std::vector<std::pair<std::vector<std::string>, bool>> commands;
    for (size_t pos = 0; pos + 3 <= text.size(); ++pos) {
        // Command names ignore case in CMake. The character before must not belong to a name,
        // which keeps "unset(" out; "set_property(" fails below, where "(" must follow the word.
        bool word = (pos == 0 || !NamePart(text[pos - 1])) && std::tolower(text[pos]) == 's' &&
                    std::tolower(text[pos + 1]) == 'e' && std::tolower(text[pos + 2]) == 't';
        size_t open = word ? text.find_first_not_of(" \t", pos + 3) : std::string::npos;
        if (open == std::string::npos || text[open] != '(') {
            continue;
        }
        size_t close = text.find(')', open);
        // For a command that is never closed the arguments run to the end of the text, and the
        // flag stored with them lets the caller report it.
        std::string_view inside(text.data() + open + 1, (close == std::string::npos ? text.size() : close) - open - 1);
        std::vector<std::string> arguments;
        size_t start = 0;
        while ((start = inside.find_first_not_of(" \t\r\n", start)) != std::string_view::npos) {
            size_t end = inside.find_first_of(" \t\r\n", start);
            std::string_view argument = inside.substr(start, end == std::string_view::npos ? end : end - start);
            // After the last argument this is npos, from which the next search finds nothing, and
            // the loop ends.
            start = end;
            if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
                argument = argument.substr(1, argument.size() - 2);
            }
            // A CMake list may also be written as one argument with ';' between its items.
            for (size_t item = 0; item <= argument.size();) {
                // Without another ";" the item ends with the argument. Empty items are dropped, so
                // "a;;b" gives a and b.
                size_t semicolon = std::min(argument.find(';', item), argument.size());
                if (semicolon > item) {
                    arguments.emplace_back(argument.substr(item, semicolon - item));
                }
                item = semicolon + 1;
            }
        }
        commands.emplace_back(std::move(arguments), close != std::string::npos);
        // The search continues behind the command, so a "set" among its arguments is not read as a
        // command of its own.
        pos = close == std::string::npos ? text.size() : close;
    }
    return commands;
}

} // namespace

// Edges tries the roots in this order and takes the first that holds the file. A spelling must
// begin with the root's Prefix, which stands for its Folder.
const std::vector<IncludeRoot>& IncludeRoots() {
    // The game and the program are spelled "game/..." and "program/..." through links the build makes.
    static const std::vector<IncludeRoot> roots = {
        {"", "liblumo/src/"}, {"", "shardel/src/"},    {"", "src/"},           {"", "game/lib/hexoslib/src/"},
        {"", "tests/"},       {"", "assets/include/"}, {"game/", "game/src/"}, {"program/", "program/"},
    };
    return roots;
}

bool IsSource(std::string_view path) {
    static constexpr std::string_view extensions[] = {".h", ".hpp", ".inc", ".c", ".cc", ".cpp"};
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](std::string_view extension) { return path.ends_with(extension); });
}

const std::vector<FolderOrder>& FolderOrders() {
    // Static, so the addresses that OrderOf hands out stay valid and the same between calls.
    static const std::vector<FolderOrder> orders = {
        {"lumo", "liblumo/src/lumo/", "liblumo/CMakeLists.txt", "QUENLOW_LUMO_FOLDERS"},
        {"port", "src/port/", "src/port/CMakeLists.txt", "QUENLOW_PORT_FOLDERS"},
    };
    return orders;
}

std::vector<std::string> ParseFolderOrder(const FolderOrder& written, std::string_view cmakeText,
                                          std::vector<std::string>& errors) {
    const std::string where = std::string(written.File) + ": ";
    const std::string list(written.List);
    const std::string needed = std::string(written.Library) + "'s folders need their order, lowest first";
    std::vector<std::string> order;
    int lists = 0;
    for (const auto& [arguments, closed] : SetCommands(WithoutComments(cmakeText))) {
        // Only a set() whose first argument is the expected variable counts; other variables in
        // the same CMake file are ignored.
        if (arguments.empty() || arguments.front() != list) {
            continue;
        }
        // A second list leaves no single order to trust, so an empty one is returned, which turns
        // OrderRule off for the library.
        if (++lists > 1) {
            errors.push_back(where + list + " is set more than once; write " + std::string(written.Library) +
                             "'s folder order in one place");
            return {};
        }
        if (!closed) {
            errors.push_back(where + "set(" + list + " is never closed");
            return {};
        }
        for (auto it = arguments.begin() + 1; it != arguments.end(); ++it) {
            // A folder name is one path part, so "a/b" or a reference such as "${X}" is refused
            // here. A bad or repeated name is left out, and the names after it are still read.
            if (!std::all_of(it->begin(), it->end(), [](char c) { return NamePart(c) || c == '-' || c == '.'; })) {
                errors.push_back(where + "\"" + *it + "\" in " + list + " is not a folder of " +
                                 std::string(written.Root));
            } else if (std::find(order.begin(), order.end(), *it) != order.end()) {
                errors.push_back(where + *it + " is listed twice in " + list);
            } else {
                order.push_back(*it);
            }
        }
    }
    if (lists == 0) {
        errors.push_back(where + "no set(" + list + " ...): " + needed);
    } else if (order.empty()) {
        errors.push_back(where + list + " names no folder: " + needed);
    }
    return order;
}

Orders ParseFolderOrders(const std::map<std::string, std::string>& cmakeTexts, std::vector<std::string>& errors) {
    Orders orders;
    for (const FolderOrder& order : FolderOrders()) {
        // A CMake file that was not supplied is read as empty text, so it ends in the error for a
        // missing list instead of passing unnoticed.
        auto text = cmakeTexts.find(std::string(order.File));
        orders[std::string(order.Library)] =
            ParseFolderOrder(order, text == cmakeTexts.end() ? std::string_view() : text->second, errors);
    }
    return orders;
}

std::vector<Exception> ParseExceptions(std::string_view text, std::vector<std::string>& errors) {
    std::vector<Exception> result;
    std::set<std::pair<std::string, std::string>> seen;
    int line = 0;
    size_t pos = 0;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        // The carriage return is stripped as well, so a list with Windows line ends reads the
        // same.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        }
        return s;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++line;
        std::string_view s = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (s.empty() || s.front() == '#') {
            continue;
        }
        size_t arrow = s.find(" -> ");
        size_t colon = s.find(" : ");
        // The spaces belong to both separators, so a ":" or "->" inside a path does not split the
        // line. The first " : " must come after the arrow.
        if (arrow == std::string_view::npos || colon == std::string_view::npos || colon < arrow) {
            errors.push_back("exceptions:" + std::to_string(line) + ": expected \"<from> -> <to> : <reason>\"");
            continue;
        }
        // The separators are 4 and 3 characters long: "a.cpp -> b.h : why" has its arrow at 5 and
        // its colon at 12, so the second path is the 3 characters from 9 and the reason starts at
        // 15.
        Exception entry{std::string(trim(s.substr(0, arrow))),
                        std::string(trim(s.substr(arrow + 4, colon - arrow - 4))),
                        std::string(trim(s.substr(colon + 3))), line};
        if (entry.From.empty() || entry.To.empty() || entry.Reason.empty()) {
            errors.push_back("exceptions:" + std::to_string(line) + ": every exception needs both paths and a reason");
            continue;
        }
        // The first entry for a pair is kept and a later one is reported and dropped, even when
        // its reason differs.
        if (!seen.emplace(entry.From, entry.To).second) {
            errors.push_back("exceptions:" + std::to_string(line) + ": " + entry.From + " -> " + entry.To +
                             " is listed twice");
            continue;
        }
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<Violation> FindViolations(const std::vector<SourceFile>& files, const Orders& orders,
                                      std::vector<std::string>& errors) {
    // Folders already reported as missing from their order, so that a folder with many files gives
    // one error.
    std::set<std::string> unordered;
    for (const SourceFile& file : files) {
        if (!IsSource(file.Path)) {
            continue;
        }
        const Unit* unit = UnitOf(file.Path);
        if (unit == nullptr) {
            // The first folder of the path with its slash, or nothing for a file at the top. It
            // decides the message: a unit elsewhere below that folder means the table has a gap
            // there, otherwise the whole folder is unknown to it.
            std::string top = file.Path.substr(0, file.Path.find('/') + 1);
            bool known = !top.empty() && std::any_of(std::begin(kUnits), std::end(kUnits),
                                                     [&](const Unit& u) { return StartsWith(u.Folder, top); });
            errors.push_back(known ? file.Path + " belongs to no library, suite, benchmark or fuzz target; add it to "
                                                 "the unit table or move it"
                                   : file.Path + " lies outside every folder the layer rules cover" +
                                         (top.empty() ? std::string(" (at the top)") : " (" + top + ")") +
                                         "; move it into one or add its folder to the unit table");
            continue;
        }
        const FolderOrder* order = OrderOf(file.Path);
        if (order == nullptr) {
            continue;
        }
        auto written = orders.find(order->Library);
        std::string folder = FolderBelow(order->Root, file.Path);
        // Asked only when an order was read, since a missing or empty one has its own error; files
        // at the library's top need no place in it.
        if (written != orders.end() && !written->second.empty() && !folder.empty() &&
            std::find(written->second.begin(), written->second.end(), folder) == written->second.end() &&
            unordered.insert(std::string(order->Root) + folder).second) {
            errors.push_back(std::string(order->Root) + folder + "/ is not in " + std::string(order->Library) +
                             "'s folder order; add it to set(" + std::string(order->List) + " ...) in " +
                             std::string(order->File));
        }
    }
    std::vector<Edge> edges = Edges(files, errors);
    // Loops are looked for among includes that follow the layers: one that breaks them is reported for that alone.
    std::map<const Edge*, std::string> rules;
    // Holds pointers into edges, as the keys of rules do, so edges must not change from here on.
    std::vector<const Edge*> layered;
    for (const Edge& edge : edges) {
        const Unit* from = UnitOf(edge.From);
        const Unit* to = UnitOf(edge.To);
        // A file that belongs to no unit has no layer to compare, so its includes are left out of
        // the rules.
        if (from == nullptr || to == nullptr) {
            continue;
        }
        if (std::optional<std::string> rule = LayerRule(*from, *to)) {
            rules[&edge] = *rule;
        } else {
            layered.push_back(&edge);
        }
    }
    std::map<std::pair<std::string, std::string>, std::string> cycles = CycleEdges(layered);
    for (const Edge* edge : layered) {
        // The rules are asked in a fixed order (internal headers, folders, written order, loops)
        // and the first that objects gives the one reason reported. UnitOf cannot return null
        // here, as the edges in layered have a unit at both ends.
        std::optional<std::string> rule = InternalRule(*UnitOf(edge->From), edge->From, edge->To);
        if (!rule) {
            rule = FolderRule(edge->From, edge->To);
        }
        if (!rule) {
            rule = OrderRule(edge->From, edge->To, orders);
        }
        if (!rule) {
            if (auto it = cycles.find({edge->From, edge->To}); it != cycles.end()) {
                rule = it->second;
            }
        }
        if (rule) {
            rules[edge] = *rule;
        }
    }
    std::vector<Violation> result;
    for (const auto& [edge, rule] : rules) {
        result.push_back({edge->From, edge->Line, edge->Spelling, edge->To, rule});
    }
    // The map is ordered by address, which says nothing to a reader, so the violations are sorted
    // by path. Edges keeps one edge per pair, so no two compare equal and the result is the same
    // on every run.
    std::sort(result.begin(), result.end(),
              [](const Violation& a, const Violation& b) { return std::tie(a.From, a.To) < std::tie(b.From, b.To); });
    return result;
}

Report Check(const std::vector<SourceFile>& files, const std::map<std::string, std::string>& cmakeTexts,
             std::string_view exceptionsText) {
    Report report;
    // Parse errors go into the report and do not stop the check; entries that could be read still
    // apply.
    std::vector<Exception> exceptions = ParseExceptions(exceptionsText, report.Errors);
    std::vector<Violation> violations =
        FindViolations(files, ParseFolderOrders(cmakeTexts, report.Errors), report.Errors);
    // Violations and exceptions are matched by their two paths and not by line, so an entry still
    // holds when the include moves within its file.
    std::set<std::pair<std::string, std::string>> found;
    for (const Violation& violation : violations) {
        found.emplace(violation.From, violation.To);
    }
    std::set<std::pair<std::string, std::string>> listed;
    for (const Exception& exception : exceptions) {
        listed.emplace(exception.From, exception.To);
        // An exception whose include is gone or has become allowed is reported, so the list has to
        // shrink along with the violations.
        if (found.count({exception.From, exception.To}) == 0) {
            report.Stale.push_back(exception);
        }
    }
    for (const Violation& violation : violations) {
        // Exceptions silence violations alone; what is in Errors cannot be excused by the list.
        if (listed.count({violation.From, violation.To}) == 0) {
            report.Unlisted.push_back(violation);
        }
    }
    return report;
}

UnitFolder UnitFolderOf(std::string_view path) {
    const Unit* unit = UnitOf(path);
    // A single-file unit gives the same empty result as a path outside the table; CheckMap skips
    // both.
    if (unit == nullptr || !unit->Folder.ends_with('/')) {
        return {};
    }
    return {std::string(unit->Folder), unit->Kind == UnitKind::Library};
}

// The folders keep their trailing slash, so a caller can append a relative path directly, as
// CheckMap does.
std::vector<std::string> LibraryFolders() {
    std::vector<std::string> folders;
    for (const Unit& unit : kUnits) {
        if (unit.Kind == UnitKind::Library && unit.Folder.ends_with('/')) {
            folders.emplace_back(unit.Folder);
        }
    }
    return folders;
}

} // namespace LayerCheck
