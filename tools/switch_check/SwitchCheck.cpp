/*
 * Finds where C++ sources name environment variables and compares those places with a Markdown
 * table and the README. ScanText splits a source into literals, comments and line kinds;
 * FindDeclarations filters the literals by shape and by the call around them, and ReadMeaning
 * attaches the nearby comment. Check groups the results by name, reads the table through
 * ParseDocument and collects messages instead of stopping at the first. Scan holds byte offsets
 * into the scanned text, so the helpers that look backwards from a literal must be given that same
 * text.
 */
#include "SwitchCheck.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace SwitchCheck {
namespace {

// The cast matters: the cctype functions have undefined behaviour for negative values, which a
// plain char can hold for non-ASCII bytes.
bool IdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// A variable's name: a capital letter, then capitals, digits and underscores.
bool IsVariableName(std::string_view s) {
    if (s.empty() || std::isupper(static_cast<unsigned char>(s.front())) == 0) {
        return false;
    }
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
               c == '_';
    });
}

// The size test rejects the bare prefix "PORT_", which is five characters long and would pass as a
// variable name.
bool IsSwitchName(std::string_view s) {
    return s.starts_with("PORT_") && s.size() > 5 && IsVariableName(s);
}

// Text is the source spelling between the quotes, with escapes left undecoded. Line counts from 1,
// while Begin and End are offsets into the whole text, not into the line.
struct Literal {
    std::string Text;
    int Line = 0;
    size_t Begin = 0; // the opening quote
    size_t End = 0;   // just past the closing quote
};

struct LineComment {
    // Offset of the first slash from the start of the whole text, so it can be compared directly
    // with Literal::End.
    size_t Column = 0;
    std::string Text;
};

// What a C++ text holds, line by line: its string literals, its // comments, and which lines hold code or any
// comment.
struct Scan {
    std::vector<Literal> Literals;
    std::map<int, LineComment> Comments;
    std::set<int> CodeLines;
    std::set<int> CommentLines;

    // True only when a comment stands alone on the line. A line such as "int x; // note" is in
    // both sets and gives false, as does a blank line, which is in neither.
    bool IsCommentLine(int line) const { return CommentLines.count(line) != 0 && CodeLines.count(line) == 0; }
};

// The identifier (with :: qualifiers) that ends just before `end`, skipping spaces; `end` moves to its start.
std::string_view TokenBefore(std::string_view text, size_t& end) {
    // Moving end lets callers walk back token by token. In "EnvSwitch sA(" with end at 12, the
    // bracket, the first call returns "sA" and sets end to 10; the second skips the space and
    // returns "EnvSwitch" with end 0. The token is empty when some other character stands there.
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    size_t start = end;
    while (start > 0 && (IdentifierChar(text[start - 1]) || text[start - 1] == ':')) {
        --start;
    }
    std::string_view token = text.substr(start, end - start);
    end = start;
    return token;
}

// A single pass over the text in which each branch consumes one whole construct. That keeps quotes
// inside comments and comment signs inside strings from being taken for the start of something
// new.
Scan ScanText(std::string_view text) {
    Scan scan;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    // Advances the line number over a construct that is skipped in one jump. For a block comment
    // it also marks each further line it reaches; the caller has already marked the first.
    auto countLines = [&](size_t from, size_t to, bool comment) {
        for (size_t k = from; k < to && k < n; ++k) {
            if (text[k] == '\n') {
                ++line;
                if (comment) {
                    scan.CommentLines.insert(line);
                }
            }
        }
    };
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && next == '/') {
            size_t end = text.find('\n', i);
            end = end == std::string_view::npos ? n : end;
            scan.Comments[line] = {i, Trimmed(text.substr(i + 2, end - i - 2))};
            scan.CommentLines.insert(line);
            // Stops on the newline rather than past it, so that the newline branch counts the
            // line.
            i = end;
        } else if (c == '/' && next == '*') {
            size_t end = text.find("*/", i + 2);
            end = end == std::string_view::npos ? n : end + 2;
            scan.CommentLines.insert(line);
            countLines(i, end, true);
            i = end;
        } else if (c == '"') {
            scan.CodeLines.insert(line);
            size_t prefixStart = i;
            // A raw string is recognised by the identifier that touches its opening quote, so the
            // prefix is collected backwards from text already passed.
            while (prefixStart > 0 && IdentifierChar(text[prefixStart - 1])) {
                --prefixStart;
            }
            const std::string_view prefix = text.substr(prefixStart, i - prefixStart);
            if (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR") {
                size_t open = text.find('(', i);
                // The closing mark repeats the delimiter between the quote and the bracket:
                // R"x(...)x" ends at )x" and not at the first quote. Raw strings are skipped
                // without being added to Literals, so a name quoted inside one is no declaration.
                std::string closing =
                    ")" + std::string(text.substr(i + 1, open == std::string_view::npos ? 0 : open - i - 1)) + "\"";
                size_t end = open == std::string_view::npos ? n : text.find(closing, open);
                end = end == std::string_view::npos ? n : end + closing.size();
                countLines(i, end, false);
                i = end;
                continue;
            }
            size_t j = i + 1;
            while (j < n && text[j] != '"' && text[j] != '\n') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. This can carry j one past the end when the text stops on a
                // backslash, hence the clamp below.
                j += text[j] == '\\' ? 2 : 1;
            }
            j = std::min(j, n);
            scan.Literals.push_back({std::string(text.substr(i + 1, j - i - 1)), line, i, std::min(j + 1, n)});
            i = j + 1;
        } else if (c == '\'') {
            scan.CodeLines.insert(line);
            // A quote inside a number is a digit separator (1'000'000, 0xFF'FF).
            size_t start = i;
            // In 1'000 the walk back reaches the digit 1, so the quote is passed over as a
            // separator. In u'a' it reaches a letter and in a plain 'a' it does not move, so both
            // are read as character literals.
            while (start > 0 && IdentifierChar(text[start - 1])) {
                --start;
            }
            if (start < i && std::isdigit(static_cast<unsigned char>(text[start])) != 0) {
                ++i;
                continue;
            }
            // Skipping the whole character literal keeps '"' from opening a string.
            size_t j = i + 1;
            while (j < n && text[j] != '\'' && text[j] != '\n') {
                j += text[j] == '\\' ? 2 : 1;
            }
            i = j + 1;
        } else {
            if (std::isspace(static_cast<unsigned char>(c)) == 0) {
                scan.CodeLines.insert(line);
            }
            ++i;
        }
    }
    return scan;
}

// The name must be the whole token or follow "::". "Lumo::EnvSwitch" matches "EnvSwitch", but
// "MyEnvSwitch" does not.
bool EndsWithName(std::string_view token, std::string_view name) {
    return token == name || (token.ends_with(name) && token.size() > name.size() &&
                             token.substr(0, token.size() - name.size()).ends_with("::"));
}

// Whether the literal starting at `begin` is the name handed to a reader or writer of the environment.
bool NamesVariable(std::string_view text, size_t begin) {
    size_t at = begin;
    while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])) != 0) {
        --at;
    }
    // Only the first argument directly after a bracket or brace counts. In Env::Set("A", "B") the
    // second literal follows a comma and is refused.
    if (at == 0 || (text[at - 1] != '(' && text[at - 1] != '{')) {
        return false;
    }
    --at;
    std::string_view token = TokenBefore(text, at);
    for (std::string_view reader :
         {"EnvSwitch", "getenv", "secure_getenv", "setenv", "unsetenv", "Env::Set", "Env::SetIfUnset", "Env::Unset"}) {
        if (EndsWithName(token, reader)) {
            return true;
        }
    }
    // A named switch: EnvSwitch sName("NAME").
    if (!token.empty() && token.find(':') == std::string_view::npos) {
        return EndsWithName(TokenBefore(text, at), "EnvSwitch");
    }
    return false;
}

// Whether the literal starting at `begin` is a translation-table id handed straight to the text layer's lookup
// ("PORT_OPTIONS_NAMES"): an id of the same shape, not a switch.
bool NamesTextId(std::string_view text, size_t begin) {
    size_t at = begin;
    while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])) != 0) {
        --at;
    }
    if (at == 0 || text[at - 1] != '(') {
        return false;
    }
    --at;
    const std::string_view token = TokenBefore(text, at);
    // This is a plain suffix test, unlike EndsWithName, so a prefixed function such as
    // Port_Text_LookupId matches too.
    return token.ends_with("LookupId") || token.ends_with("lookupTextId");
}

// Expects both Meaning and Problem to be empty on entry and leaves exactly one of them filled. A
// comment after the literal on its own line wins over the line above, which is why a heading above
// an array's first element is not taken for that element's meaning.
void ReadMeaning(const Scan& scan, const Literal& literal, Declaration& declaration) {
    if (auto it = scan.Comments.find(literal.Line);
        it != scan.Comments.end() && it->second.Column >= literal.End && scan.CodeLines.count(literal.Line) != 0) {
        declaration.Meaning = it->second.Text;
    } else if (auto above = scan.Comments.find(literal.Line - 1);
               above != scan.Comments.end() && scan.IsCommentLine(literal.Line - 1)) {
        // Any lone comment two lines up makes the comment count as several lines, even if the line
        // directly above would read well by itself. A code or blank line between them keeps them
        // apart.
        if (scan.IsCommentLine(literal.Line - 2)) {
            declaration.Problem = "its comment runs over more than one line; say what it does in one line";
        } else {
            declaration.Meaning = above->second.Text;
        }
    } else {
        declaration.Problem = "no comment says what it does; put one line above its declaration";
    }
    if (declaration.Meaning.empty() && declaration.Problem.empty()) {
        declaration.Problem = "its comment is empty";
    }
}

// Expects a row that starts with a bar. "| a | | b |" gives "a", "" and "b": an empty inner cell
// is kept so the later ones do not shift, while the nothing after the closing bar adds no cell. A
// row without a closing bar still yields its last cell.
std::vector<std::string> SplitCells(std::string_view row) {
    std::vector<std::string> cells;
    size_t start = 1; // past the leading '|'
    while (start <= row.size()) {
        size_t bar = row.find('|', start);
        if (bar == std::string_view::npos) {
            std::string rest = Trimmed(row.substr(start));
            if (!rest.empty()) {
                cells.push_back(rest);
            }
            break;
        }
        cells.push_back(Trimmed(row.substr(start, bar - start)));
        start = bar + 1;
    }
    return cells;
}

std::string Where(const Declaration& d) {
    return d.Path + ":" + std::to_string(d.Line);
}

std::string DocWhere(int line) {
    return std::string(kDocument) + ":" + std::to_string(line);
}

// A name in a Markdown text's `code` span, with its line.
struct NamedInText {
    std::string Name;
    int Line = 0;
    // Written as `$NAME` or `NAME=value`, so surely a variable.
    bool AsVariable = false;
};

std::vector<NamedInText> CodeSpanNames(std::string_view text) {
    std::vector<NamedInText> names;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            continue;
        }
        if (text[i] != '`') {
            continue;
        }
        size_t close = text.find('`', i + 1);
        if (close == std::string_view::npos) {
            break;
        }
        std::string_view span = text.substr(i + 1, close - i - 1);
        const bool dollar = span.starts_with('$');
        std::string_view name = span.substr(dollar ? 1 : 0);
        const size_t equals = name.find('=');
        // Without an equals sign the position is npos, and substr then keeps the whole name.
        name = name.substr(0, equals);
        if (IsVariableName(name)) {
            names.push_back({std::string(name), line, dollar || equals != std::string_view::npos});
        }
        // A span may cross lines. Its newlines are added only after the name is stored, so the
        // name carries the line of its opening backquote.
        line += static_cast<int>(std::count(span.begin(), span.end(), '\n'));
        i = close;
    }
    return names;
}

} // namespace

const std::vector<std::string>& SourceFolders() {
    static const std::vector<std::string> folders = {"liblumo/src", "shardel/src", "src",
                                                     "game",        "program",     "tools/tobik_run"};
    return folders;
}

bool IsProduction(std::string_view path) {
    const bool below = std::any_of(SourceFolders().begin(), SourceFolders().end(), [&](const std::string& folder) {
        // The slash after the folder is required, so "src" covers "src/a.cpp" but not
        // "srcs/a.cpp".
        return path.starts_with(folder) && path.substr(folder.size()).starts_with("/");
    });
    if (!below || !LayerCheck::IsSource(path)) {
        return false;
    }
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        // The last part of the path is the file name, which is not tested as a folder.
        if (slash == std::string_view::npos) {
            break;
        }
        std::string_view folder = path.substr(start, slash - start);
        if (folder == "tests" || folder.ends_with("_tests")) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// Returns declarations in source order and keeps repeats, since Check needs each place to report a
// name declared twice.
std::vector<Declaration> FindDeclarations(const SourceFile& file) {
    std::vector<Declaration> result;
    const Scan scan = ScanText(file.Text);
    for (const Literal& literal : scan.Literals) {
        if (!IsVariableName(literal.Text)) {
            continue;
        }
        // A PORT_ name counts wherever it stands, even in a table of options. Another name, such
        // as "DISPLAY", counts only when the text around it hands it to the environment.
        if (!IsSwitchName(literal.Text) && !NamesVariable(file.Text, literal.Begin)) {
            continue;
        }
        // Needed because a translation id has the same PORT_ shape and has already passed the test
        // above.
        if (NamesTextId(file.Text, literal.Begin)) {
            continue;
        }
        Declaration declaration{literal.Text, file.Path, literal.Line, {}, {}};
        ReadMeaning(scan, literal, declaration);
        result.push_back(std::move(declaration));
    }
    return result;
}

std::vector<DocEntry> ParseDocument(std::string_view text, std::vector<std::string>& errors) {
    std::vector<DocEntry> entries;
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end;
        // Counted before any row is skipped, so prose and headings keep the reported line numbers
        // right.
        ++line;
        const std::string row = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (!row.starts_with("|")) {
            continue;
        }
        std::vector<std::string> cells = SplitCells(row);
        if (cells.empty() || !cells[0].starts_with("`")) {
            continue; // a header or the line under it
        }
        const std::string& first = cells[0];
        // The size test keeps a lone backquote from making size() - 2 wrap around. A cell without
        // both quotes gives an empty name, which the next test reports.
        const std::string name = first.size() >= 2 && first.back() == '`' ? first.substr(1, first.size() - 2) : "";
        if (!IsVariableName(name)) {
            errors.push_back(DocWhere(line) + ": the first cell holds one variable name in backquotes, not " + first);
            continue;
        }
        // A row refused here adds no entry, so a variable that the code does declare is then also
        // reported as missing from the document.
        if (cells.size() != 3 || cells[1].empty() || cells[2].empty()) {
            errors.push_back(DocWhere(line) + ": " + name +
                             "'s row needs three filled cells: the name, the values it takes, its meaning");
            continue;
        }
        entries.push_back({name, cells[1], cells[2], line});
    }
    return entries;
}

// Messages come in a fixed order: malformed rows, repeated rows, then declared names
// alphabetically, stale rows alphabetically, and README names in reading order.
std::vector<std::string> Check(const std::vector<SourceFile>& files, std::string_view document,
                               std::string_view readme) {
    std::vector<std::string> errors;
    std::map<std::string, std::vector<Declaration>> declared;
    for (const SourceFile& file : files) {
        if (!IsProduction(file.Path)) {
            continue;
        }
        for (Declaration& declaration : FindDeclarations(file)) {
            declared[declaration.Name].push_back(std::move(declaration));
        }
    }
    std::map<std::string, DocEntry> documented;
    for (DocEntry& entry : ParseDocument(document, errors)) {
        // The first row of a name stays the one that is compared with the code; later ones are
        // only reported.
        if (auto it = documented.find(entry.Name); it != documented.end()) {
            errors.push_back(DocWhere(entry.Line) + ": " + entry.Name + " is listed already at line " +
                             std::to_string(it->second.Line));
            continue;
        }
        documented.emplace(entry.Name, std::move(entry));
    }
    for (const auto& [name, declarations] : declared) {
        if (declarations.size() > 1) {
            std::string places;
            for (const Declaration& d : declarations) {
                places += (places.empty() ? "" : ", ") + Where(d);
            }
            errors.push_back(name + " is declared in " + std::to_string(declarations.size()) + " places (" + places +
                             "): declare it once, in the lowest module that reads it, and let the others use that "
                             "declaration");
        }
        // One commented place is enough for a name declared several times. If none has a meaning,
        // the first place supplies the problem; the list cannot be empty, because a map entry is
        // created only together with a push.
        auto withMeaning = std::find_if(declarations.begin(), declarations.end(),
                                        [](const Declaration& d) { return !d.Meaning.empty(); });
        const Declaration& declaration = withMeaning != declarations.end() ? *withMeaning : declarations.front();
        if (declaration.Meaning.empty()) {
            errors.push_back(Where(declaration) + ": " + name + ": " + declaration.Problem);
        }
        auto entry = documented.find(name);
        if (entry == documented.end()) {
            // A missing row and a differing meaning exclude each other. When the code has no
            // readable comment the meanings are not compared, which avoids a second message for
            // the same cause.
            errors.push_back(name + " (" + Where(declaration) + ") is missing from " + std::string(kDocument) +
                             ": add a row with the values it takes and its meaning");
        } else if (!declaration.Meaning.empty() && entry->second.Meaning != declaration.Meaning) {
            errors.push_back(DocWhere(entry->second.Line) + ": " + name + "'s meaning differs from the comment at " +
                             Where(declaration) + "\n  document: " + entry->second.Meaning +
                             "\n  code:     " + declaration.Meaning);
        }
    }
    for (const auto& [name, entry] : documented) {
        if (declared.count(name) == 0) {
            errors.push_back(DocWhere(entry.Line) + ": " + name + " is read nowhere in the code; remove its row");
        }
    }
    // The document's prose names the scripts' variables too.
    std::set<std::string> named;
    // Code spans are taken from the whole document, table rows included, so a listed variable
    // needs no mention in the prose.
    for (const NamedInText& name : CodeSpanNames(document)) {
        named.insert(name.Name);
    }
    std::set<std::string> reported;
    for (const NamedInText& name : CodeSpanNames(readme)) {
        // The insert comes last on purpose: a name is marked as reported only when it really is. A
        // bare mention that does not qualify therefore cannot silence a later "$NAME".
        if ((name.AsVariable || declared.count(name.Name) != 0) && named.count(name.Name) == 0 &&
            reported.insert(name.Name).second) {
            errors.push_back(std::string(kReadme) + ":" + std::to_string(name.Line) + ": " + name.Name + " is not in " +
                             std::string(kDocument) + ": list every environment variable the README names there");
        }
    }
    return errors;
}

} // namespace SwitchCheck
