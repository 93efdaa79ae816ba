/*
 * Cuts a command line into tokens in one pass, passing each piece through a helper that strips
 * quotes and drops empties, and lower-cases text byte by byte.
 */
#include "lumo/utils/Utils.h"

#include <cctype>
#include <utility>

namespace Lumo {
namespace {
void AddToken(std::vector<std::string>& tokens, std::string token, bool keepQuotes) {
    // The size check keeps a lone quote as it is; a bare pair of quotes becomes empty and is
    // dropped below.
    if (!keepQuotes && token.size() > 1 && token.front() == '"' && token.back() == '"') {
        token = token.substr(1, token.size() - 2);
    }
    if (!token.empty()) {
        tokens.push_back(std::move(token));
    }
}
} // namespace

std::vector<std::string> splitText(const std::string& text, char separator, bool keepQuotes) {
    std::vector<std::string> tokens;
    bool inQuotes = false;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '"') {
            inQuotes = !inQuotes;
        } else if (text[i] == separator && !inQuotes) {
            AddToken(tokens, text.substr(from, i - from), keepQuotes);
            from = i + 1;
        }
    }
    // The last token has no separator after it; an unclosed quote makes it run to the end.
    AddToken(tokens, text.substr(from), keepQuotes);
    return tokens;
}

std::string toLowerCase(std::string in) {
    for (char& c : in) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return in;
}
} // namespace Lumo
