// Build step for the fonts of the built-in archive: the characters that translated text can need, and the subset of
// GNU Unifont that draws them.
//
//   subset_fonts chars <out.txt> <text> <file>...            every character of the text and the files, as UTF-8
//   subset_fonts hex <out.hex> <unifont.hex> <note> <text> <file>...
//                                                           the Unifont lines of ASCII, Latin-1 (without the soft
//                                                           hyphen), kana, CJK and full-width punctuation and of
//                                                           every character of the text and the files
//   subset_fonts literals <out.txt> <source>...               the characters past Latin-1 that the string and
//                                                           character literals of C++ sources mean (escapes
//                                                           decoded), as UTF-8 (an unchanged file is not written)

#include "lumo/utils/SourceLiterals.h"
#include "lumo_box/Utf8.h"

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
            const Lumo::SourceLiterals::Reading reading = Lumo::SourceLiterals::Read(ReadFile(argv[i]));
            // A literal read otherwise than the compiler reads it would leave its characters out of the font.
            for (const std::string& error : reading.errors) {
                std::fprintf(stderr, "subset_fonts: %s, %s\n", argv[i], error.c_str());
            }
            if (!reading.errors.empty()) {
                return 1;
            }
            for (const Lumo::SourceLiterals::Literal& literal : reading.literals) {
                AddText(cps, literal.text);
            }
        }
        std::string out;
        for (const uint32_t cp : cps) {
            // The private use areas name an icon font's glyphs (the launcher's are keys it replaces with words):
            // no text font has them.
            const bool privateUse = (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
            if (cp > 0xFF && !privateUse) {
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
