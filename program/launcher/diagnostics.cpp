/*
 * Builds a text report from the renderer names, the build and the ends of two logs, and writes it
 * under a new name. Log text takes one path: DiagnosticLogTail reads the end of the file,
 * RedactDiagnosticLog splits it into lines, and each line is divided into a stamp that stays and a
 * message that is redacted. In a message, paths and quoted text are replaced first; what is left
 * then decides whether a placeholder takes the place of the whole message. The report is complete
 * in memory before the folder is created.
 */
#include "program/launcher/diagnostics.h"

#include "port/userfiles/protected_save.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace Port {

namespace {

constexpr size_t kDiagTailBytes = 16384;
constexpr size_t kDiagLineBytes = 1024;
constexpr std::string_view kDiagPath = "[path redacted]";
constexpr std::string_view kDiagQuoted = "[quoted text redacted]";
constexpr std::string_view kDiagCredential = "[environment or credential log line redacted]";
constexpr std::string_view kDiagGameFile = "[game file log line redacted]";

// Compared as parts of words against lower-case text, so entries here must be lower case, and
// "token" also catches "tokens".
constexpr std::array<std::string_view, 14> kDiagCredentialWords{
    "port_env", "password", "passwd", "secret",  "authorization", "token",   "bearer",
    "api key",  "api_key",  "apikey", "api-key", "cookie",        "session", "credential"};
constexpr std::array<std::string_view, 8> kDiagGameFileWords{".qzb", ".qzx",   ".qzw", ".tobik",
                                                             ".sav", ".flash", ".fla", ".sra"};

// A newline is not in the set because the text is already split into lines before any of this
// runs.
bool DiagIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Where the message starts in a line of the program's own log layout ("[time] [source:line] [level] message"):
// the stamp names the build's own source file, not the user's, and stays. 0 for any other line.
size_t DiagMessageStart(std::string_view line) {
    size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        if (at >= line.size() || line[at] != '[') {
            return 0;
        }
        const size_t close = line.find(']', at);
        if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ' ') {
            // A bracket that ends the line does not count, since a message has to follow. For
            // "[12:00] [a.cpp:5] [info] Started" the fields move `at` to 8, 18 and 25, where the
            // message begins.
            return 0;
        }
        if (field == 2) {
            const std::string_view level = line.substr(at + 1, close - at - 1);
            // A level that is not all lower-case letters voids the whole stamp. Returning 0 is the
            // stricter outcome, as the entire line is then redacted as message.
            if (level.empty() ||
                !std::all_of(level.begin(), level.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                return 0;
            }
        }
        at = close + 2;
    }
    return at;
}

// A word that starts with "~" names a home folder ("~alice/notes", "~/x"); any "/" or "\\" a path.
size_t DiagFirstPath(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' || c == '\\' || (c == '~' && (i == 0 || DiagIsSpace(text[i - 1])))) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Quoted text often carries a name or a file: "..." anywhere, '...' only where a word starts with the quote.
std::string DiagRedactQuotes(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool opens = c == '"' || (c == '\'' && (i == 0 || DiagIsSpace(text[i - 1])));
        // A character that opens nothing and a quote that is never closed both end up with npos
        // and are copied as they are, so the apostrophe in "don't" stays.
        const size_t close = opens ? text.find(c, i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        out += kDiagQuoted;
        i = close + 1;
    }
    return out;
}

// The renderer's own description of the machine's graphics ("driver Mesa/X.org", "GeForce .../PCIe/SSE2"): a
// slash there is the driver's, never a path of the user's.
bool DiagDescribesTheGraphics(std::string_view message) {
    return message.starts_with("OpenGL renderer: ") || message.starts_with("Vulkan device: ");
}

std::string DiagRedactMessage(std::string_view message) {
    std::string text(message);
    // Graphics lines skip only the path step; quotes and listed words are still looked for in
    // them.
    const size_t path = DiagDescribesTheGraphics(text) ? std::string::npos : DiagFirstPath(text);
    if (path != std::string::npos) {
        // Going back to the start of the word takes a drive letter along, and the rest of the line
        // goes because a path may hold spaces: "Loaded C:\Games\a b.txt" becomes "Loaded [path
        // redacted]".
        size_t word = path;
        while (word > 0 && !DiagIsSpace(text[word - 1])) {
            --word;
        }
        text = text.substr(0, word) + std::string(kDiagPath);
    }
    text = DiagRedactQuotes(text);
    std::string lower = text;
    // Only ASCII letters are lowered, by hand, so the result does not depend on the locale and the
    // bytes of UTF-8 characters stay unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    // The test sees the text after the replacements: "Loaded game.qzb" loses its whole message,
    // while "Loaded /roms/game.qzb" is already "Loaded [path redacted]" and keeps its first word.
    if (std::any_of(kDiagGameFileWords.begin(), kDiagGameFileWords.end(), has)) {
        return std::string(kDiagGameFile);
    }
    // An equals sign alone is enough, since it is the form of a setting or an environment variable
    // with its value.
    if (text.find('=') != std::string::npos ||
        std::any_of(kDiagCredentialWords.begin(), kDiagCredentialWords.end(), has)) {
        return std::string(kDiagCredential);
    }
    return text;
}

std::string DiagRedactLine(std::string_view line) {
    // The stamp counts towards the 1024 bytes, and what lies beyond them is left out of the
    // report.
    line = line.substr(0, std::min(line.size(), kDiagLineBytes));
    const size_t message = DiagMessageStart(line);
    return std::string(line.substr(0, message)) + DiagRedactMessage(line.substr(message));
}

} // namespace

std::string RedactDiagnosticLog(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out += DiagRedactLine(std::string_view(text).substr(start, end - start));
        out += '\n';
        // A newline at the very end adds no empty line: "a\n" and "a" both give "a\n".
        start = end + 1;
    }
    return out;
}

std::string DiagnosticLogTail(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    // The file was opened at its end, so the position is its size; a failed tellg gives -1 and is
    // treated like an empty file.
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        return {};
    }
    const auto take = static_cast<size_t>(std::min<std::streamoff>(size, kDiagTailBytes));
    // A log of 20000 bytes is read from offset 3616.
    in.seekg(size - static_cast<std::streamoff>(take));
    std::string tail(take, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(take));
    // Fewer bytes may arrive than were asked for, and the unread rest of the buffer would be zeros
    // in the report.
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (static_cast<size_t>(size) > kDiagTailBytes) {
        // The first line of a cut tail is usually a piece of one.
        const size_t newline = tail.find('\n');
        // A piece of a line could begin inside a path or a quote, without the sign the redaction
        // looks for. If the tail holds no newline at all, nothing of it is used.
        tail = newline == std::string::npos ? std::string() : tail.substr(newline + 1);
    }
    return RedactDiagnosticLog(tail);
}

bool ExportLauncherDiagnostics(const std::filesystem::path& directory, const std::string& build,
                               const std::string& requested, const std::string& active, std::string& exported,
                               std::string& error) {
    std::string report = "Quenlow launcher diagnostics\nBuild: " + build + "\nRequested renderer: " + requested +
                         "\nActive renderer: " + active +
                         "\nNo ROM, save, config contents or environment variables included.\n";
    for (const char* log : {"logs/quenlow.log", "saves/last_run.log"}) {
        std::error_code ec;
        const std::filesystem::path file = directory / log;
        if (!std::filesystem::is_regular_file(file, ec)) {
            continue;
        }
        const std::string tail = DiagnosticLogTail(file);
        // The tail can be empty although the log is not. This look at the size leaves out only
        // logs that are empty or cannot be opened, and the others keep their heading.
        std::ifstream probe(file, std::ios::binary | std::ios::ate);
        if (!probe || probe.tellg() <= 0) {
            continue;
        }
        report += "\nRecent log (paths redacted):\n" + tail + "\n";
    }
    const std::filesystem::path folder = directory / "diagnostics";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that already exists is no error here, so later reports join the earlier ones.
    if (ec) {
        error = "Cannot create diagnostics folder: " + ec.message();
        return false;
    }
    const std::filesystem::path target = folder / ("launcher-" + Unique() + ".txt");
    if (!WriteNew(target, reinterpret_cast<const uint8_t*>(report.data()), report.size(), error)) {
        return false;
    }
    // Set only after the write succeeded; on failure the caller's string keeps its old value.
    exported = PathUtf8(target);
    return true;
}

} // namespace Port
