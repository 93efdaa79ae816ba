// Build step for the fonts of the built-in archive: the characters that translated text can need, and the subset of
// GNU Unifont that draws them.
//
//   subset_fonts chars <out.txt> <text> <file>...            every character of the text and the files, as UTF-8
//   subset_fonts hex <out.hex> <unifont.hex> <note> <text> <file>...
//                                                           the Unifont lines of ASCII, Latin-1 (without the soft
//                                                           hyphen), kana, CJK and full-width punctuation and of
//                                                           every character of the text and the files
//   subset_fonts literals <out.txt> <source>...               the characters past Latin-1 in the string literals of
//                                                           C++ sources, as UTF-8 (an unchanged file is not
//                                                           written)

#include "lumo/utils/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "subset_fonts: cannot read %s\n", path);
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void AddText(std::set<uint32_t>& cps, const std::string& text) {
    for (const uint32_t cp : Lumo::Utf8::CodePoints(text, Lumo::Utf8::Policy::Lenient)) {
        if (cp >= 0x20) {
            cps.insert(cp);
        }
    }
}

void Write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "subset_fonts: cannot write %s\n", path);
        std::exit(1);
    }
}

// The text of the string and character literals of a C++ source; comments and code are left out. Escapes are kept
// as written (they are ASCII), raw strings are not told apart (the sources scanned use none).
std::string LiteralText(const std::string& source) {
    std::string out;
    size_t i = 0;
    while (i < source.size()) {
        if (source.compare(i, 2, "//") == 0) {
            const size_t end = source.find('\n', i);
            i = end == std::string::npos ? source.size() : end;
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (source[i] == '"' || source[i] == '\'') {
            const char quote = source[i++];
            while (i < source.size() && source[i] != quote && source[i] != '\n') {
                if (source[i] == '\\' && i + 1 < source.size()) {
                    out += source[i++];
                }
                out += source[i++];
            }
            out += '\n';
            i++;
        } else {
            i++;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "chars") {
        std::set<uint32_t> cps;
        AddText(cps, argv[3]);
        for (int i = 4; i < argc; i++) {
            AddText(cps, ReadFile(argv[i]));
        }
        std::string out;
        for (const uint32_t cp : cps) {
            Lumo::Utf8::Append(out, cp);
        }
        Write(argv[2], out);
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "literals") {
        std::set<uint32_t> cps;
        for (int i = 3; i < argc; i++) {
            AddText(cps, LiteralText(ReadFile(argv[i])));
        }
        std::string out;
        for (const uint32_t cp : cps) {
            if (cp > 0xFF) {
                Lumo::Utf8::Append(out, cp);
            }
        }
        // Unchanged, the list keeps its time, and the font cut from it is not cut again.
        std::ifstream old(argv[2], std::ios::binary);
        if (!old || std::string(std::istreambuf_iterator<char>(old), {}) != out) {
            Write(argv[2], out);
        }
        return 0;
    }
    if (argc >= 6 && std::string(argv[1]) == "hex") {
        std::set<uint32_t> cps;
        const auto range = [&](uint32_t first, uint32_t last) {
            for (uint32_t cp = first; cp <= last; cp++) {
                cps.insert(cp);
            }
        };
        range(0x20, 0x7E);
        range(0xA0, 0xFF);
        cps.erase(0xAD);
        // What the game's own text becomes when it has no translation: kana, the sex signs, CJK punctuation and the
        // full-width forms.
        range(0x2640, 0x2642);
        range(0x3000, 0x30FF);
        range(0xFF00, 0xFFEF);
        AddText(cps, argv[5]);
        for (int i = 6; i < argc; i++) {
            AddText(cps, ReadFile(argv[i]));
        }
        std::istringstream unifont(ReadFile(argv[3]));
        std::string out = std::string("# ") + argv[4] + "\n";
        std::string line;
        size_t kept = 0;
        while (std::getline(unifont, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos || line.empty() || line[0] == '#') {
                continue;
            }
            if (cps.count(static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))) != 0) {
                out += line + "\n";
                kept++;
            }
        }
        Write(argv[2], out);
        return kept > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: subset_fonts chars <out> <text> <file>... | hex <out> <unifont.hex> <note> <text> "
                         "<file>... | literals <out> <source>...\n");
    return 2;
}
