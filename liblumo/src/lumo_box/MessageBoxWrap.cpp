#include "lumo_box/MessageBoxWrap.h"

#include "lumo_box/Utf8.h"

#include <algorithm>
#include <vector>

namespace Lumo::MessageBox {

namespace {

// What the box adds around its text: SDL's margins on both sides, with room to spare.
constexpr int kBoxMargins = 48;

// Byte length of the first `count` characters of `text` (never cutting a UTF-8 sequence).
size_t CharBytes(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t i = 0; i < count && at < text.size(); i++) {
        at += Utf8::Decode(text.substr(at), Utf8::Policy::Replace).length;
    }
    return std::min(at, text.size());
}

// The longest head of a word that fits, at least one character; after its last '/' when that leaves some of it.
size_t FittingHead(std::string_view word, int maxWidth, const Measure& measure) {
    size_t fits = CharBytes(word, 1);
    for (size_t chars = 2;; chars++) {
        const size_t bytes = CharBytes(word, chars);
        if (bytes == fits || measure(word.substr(0, bytes)) > maxWidth) {
            break;
        }
        fits = bytes;
    }
    const size_t slash = word.substr(0, fits).find_last_of('/');
    return slash != std::string_view::npos && slash > 0 && slash + 1 < fits ? slash + 1 : fits;
}

void WrapParagraph(std::string_view paragraph, int maxWidth, const Measure& measure, std::vector<std::string>& lines) {
    std::string line;
    bool empty = true;
    size_t at = 0;
    while (at <= paragraph.size()) {
        const size_t blank = std::min(paragraph.find(' ', at), paragraph.size());
        std::string_view word = paragraph.substr(at, blank - at);
        at = blank + 1;
        if (!empty) {
            const std::string joined = line + " " + std::string(word);
            if (measure(joined) <= maxWidth) {
                line = joined;
                continue;
            }
            lines.push_back(line);
        }
        while (word.size() > 1 && measure(word) > maxWidth) {
            const size_t head = FittingHead(word, maxWidth, measure);
            lines.emplace_back(word.substr(0, head));
            word.remove_prefix(head);
        }
        line = std::string(word);
        empty = false;
    }
    lines.push_back(line);
}

} // namespace

std::string Wrap(std::string_view text, int maxWidth, const Measure& measure) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        WrapParagraph(text.substr(at, end - at), maxWidth, measure, lines);
        at = end + 1;
    }
    std::string wrapped;
    for (size_t i = 0; i < lines.size(); i++) {
        wrapped += (i > 0 ? "\n" : "") + lines[i];
    }
    return wrapped;
}

int MaxTextWidth(int displayWidth) {
    return std::max(displayWidth * kMaxWidthPercent / 100 - kBoxMargins, kEstimatedGlyphWidth * 16);
}

} // namespace Lumo::MessageBox
