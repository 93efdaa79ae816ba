/*
 * Compares the README's code map with the source tree in both directions. MapSection cuts the
 * section out, CodeSpans collects its backquoted spans with their line numbers, and AsPath reduces
 * a span to a path or to nothing. CheckMap then derives from the file list which folders must be
 * named, accepting any spelling PathNames allows, and afterwards checks that the spans with a
 * slash lead to something that exists. Line numbers are counted from the top of the README, so
 * that an error points at the real line.
 */
#include "CodeMap.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace LayerCheck {
namespace {

// The map's section of the README, from the line after its heading to the next heading of that level, and the
// number of the line it starts on.
std::pair<std::string_view, int> MapSection(std::string_view readme) {
    size_t start = 0;
    int line = 1;
    while (start < readme.size()) {
        size_t end = readme.find('\n', start);
        std::string_view text = readme.substr(start, end == std::string_view::npos ? end : end - start);
        size_t next = end == std::string_view::npos ? readme.size() : end + 1;
        ++line;
        if (text == kMapHeading) {
            // The search starts at the newline that ends the heading line, so a heading directly
            // below is found too and gives an empty section.
            size_t stop = readme.find("\n## ", end);
            return {readme.substr(next, stop == std::string_view::npos ? stop : stop + 1 - next), line};
        }
        start = next;
    }
    return {{}, 0};
}

struct Span {
    std::string Text;
    int Line;
};

// Every `...` span of the text, numbering lines from firstLine.
std::vector<Span> CodeSpans(std::string_view text, int firstLine) {
    std::vector<Span> spans;
    int line = firstLine;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text[i] == '`') {
            size_t close = text.find('`', i + 1);
            if (close == std::string_view::npos) {
                break;
            }
            spans.push_back({std::string(text.substr(i + 1, close - i - 1)), line});
            // A span may wrap over lines. Its newlines are counted after it is stored, so it keeps
            // the line of its opening backquote.
            line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                text.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
            // Continues behind the closing backquote, which would otherwise be taken for the start
            // of the next span.
            i = close;
        }
    }
    return spans;
}

// A span read as a path, without a trailing "/..." or "/"; empty when it is no plain path (a pattern, a command).
std::string AsPath(std::string text) {
    // This ending has to go before the test for "..", which "..." would fail: "src/port/..."
    // becomes "src/port".
    if (text.ends_with("/...")) {
        text.resize(text.size() - 4);
    }
    while (text.ends_with('/')) {
        text.pop_back();
    }
    bool plain =
        !text.empty() && text.find("..") == std::string::npos && text.front() != '-' &&
        std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '/' || c == '-';
        });
    return plain ? text : std::string();
}

// How the map may name a folder: by its path, and by its spelling from an include root.
std::set<std::string> PathNames(const std::string& folder) {
    std::set<std::string> names{folder};
    for (const IncludeRoot& root : IncludeRoots()) {
        // The added slash lets a folder match a root that is the folder itself, as "game/src" does
        // with "game/src/".
        if ((folder + "/").starts_with(root.Folder)) {
            // "game/src/x" gives "game/x". For the root itself, min keeps the offset inside the
            // string, and "game/src" gives "game/", trimmed to "game" below.
            std::string name = root.Prefix + folder.substr(std::min(folder.size(), root.Folder.size()));
            while (name.ends_with('/')) {
                name.pop_back();
            }
            // A root without a prefix leaves nothing of its own folder: "assets/include" has no
            // second name.
            if (!name.empty()) {
                names.insert(name);
            }
        }
    }
    return names;
}

} // namespace

std::vector<std::string> CheckMap(std::string_view readme, const std::vector<SourceFile>& files,
                                  const std::function<bool(const std::string&)>& exists) {
    const std::string where(kMapFile);
    const auto [section, firstLine] = MapSection(readme);
    if (firstLine == 0) {
        return {where + ": no section \"" + std::string(kMapHeading) + "\": the code map is missing"};
    }
    std::vector<Span> spans = CodeSpans(section, firstLine);
    std::set<std::string> named;
    for (const Span& span : spans) {
        named.insert(AsPath(span.Text));
    }
    // Each folder with the names the map may give it.
    std::map<std::string, std::set<std::string>> required;
    for (const SourceFile& file : files) {
        const UnitFolder unit = UnitFolderOf(file.Path);
        // Units that are a single file have no folder to name, and a folder is required only once
        // a source file lies in it.
        if (unit.Folder.empty() || !IsSource(file.Path)) {
            continue;
        }
        std::string folder = unit.Folder.substr(0, unit.Folder.size() - 1);
        required.emplace(folder, PathNames(folder));
        if (!unit.Library) {
            continue;
        }
        // The first two levels of folders inside a library.
        std::string_view inside = std::string_view(file.Path).substr(unit.Folder.size());
        // For "a/b/c.cpp" inside a library this requires "a" and then "a/b", which may also be
        // named just "b". A third level is not asked for.
        for (size_t slash = inside.find('/'), level = 0; slash != std::string_view::npos && level < 2;
             slash = inside.find('/', slash + 1), ++level) {
            std::string relative(inside.substr(0, slash));
            std::set<std::string> names = PathNames(unit.Folder + relative);
            names.insert(relative);
            names.insert(relative.substr(relative.rfind('/') + 1));
            required.emplace(unit.Folder + relative, std::move(names));
        }
    }
    std::vector<std::string> errors;
    for (const auto& [folder, names] : required) {
        // One accepted spelling anywhere in the section is enough.
        if (std::none_of(names.begin(), names.end(), [&](const std::string& name) { return named.count(name) != 0; })) {
            errors.push_back(where + ": the code map (" + std::string(kMapHeading) + ") never names " + folder + "/");
        }
    }
    for (const Span& span : spans) {
        std::string path = AsPath(span.Text);
        // A single word may be a type, a command or a file name, so existence is checked only for
        // spans with a slash.
        if (path.find('/') == std::string::npos) {
            continue;
        }
        // The path is tried as written from the root, then as an include spelling, then inside
        // each library; the first hit ends the calls to exists.
        bool found = exists(path);
        for (const IncludeRoot& root : IncludeRoots()) {
            found = found || (path.starts_with(root.Prefix) && exists(root.Folder + path.substr(root.Prefix.size())));
        }
        for (const std::string& library : LibraryFolders()) {
            found = found || exists(library + path);
        }
        if (!found) {
            errors.push_back(where + ":" + std::to_string(span.Line) + ": the code map names `" + span.Text +
                             "`, which is not in the tree");
        }
    }
    return errors;
}

} // namespace LayerCheck
