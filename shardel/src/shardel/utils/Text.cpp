/*
 * Cuts plain text into pieces by single characters, with no notion of quotes or nesting. il_args
 * builds on fn_args, which cuts at commas and trims around them, and then on split, which
 * separates each key from its value. The functions take their text by value and share no state;
 * only ltrim and rtrim change the caller's string.
 */
#include "shardel/utils/Text.h"

#include <algorithm>
#include <cctype>

namespace shardel::gv {

namespace {

bool IsSpace(char ch) {
    // isspace is undefined for negative values, which a plain char may hold for bytes above 127.
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

} // namespace

std::vector<std::string> split(std::string s, char delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Stops when start reaches the size, so "a=" gives only "a", while "=a" gives an empty piece
    // and "a".
    while (start < s.size()) {
        const std::size_t found = s.find(delimiter, start);
        if (found == std::string::npos) {
            pieces.push_back(s.substr(start));
            break;
        }
        pieces.push_back(s.substr(start, found - start));
        start = found + 1;
    }
    return pieces;
}

std::vector<std::string> new_line_split(std::string s) {
    return split(std::move(s), '\n');
}

std::vector<std::string> parenthesis(std::string s) {
    std::vector<std::string> groups;
    const std::size_t close = s.rfind(')');
    std::size_t i = 0;
    while (close != std::string::npos && i < close) {
        const std::size_t open = s.find('(', i);
        if (open == std::string::npos || open >= close) {
            break;
        }
        // Always found, since open lies before the last ")". The group ends at the first one:
        // "(a(b)" gives "a(b".
        const std::size_t end = s.find(')', open + 1);
        if (end == open + 1) {
            i = open + 1;
            continue;
        }
        groups.push_back(s.substr(open + 1, end - open - 1));
        i = end + 1;
    }
    return groups;
}

std::vector<std::string> fn_args(std::string s) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = s.find(',', start);
        const bool last = comma == std::string::npos;
        // The outer blanks of the whole text stay: " a , b " gives " a" and "b ".
        std::string piece = s.substr(start, last ? std::string::npos : comma - start);
        // Blanks belong to the separator only where they touch a comma.
        if (start > 0) {
            ltrim(piece);
        }
        if (!last) {
            rtrim(piece);
        }
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
        if (last) {
            break;
        }
        start = comma + 1;
    }
    return pieces;
}

std::unordered_map<std::string, std::optional<std::string>> il_args(std::string s) {
    std::unordered_map<std::string, std::optional<std::string>> args;
    for (std::string& piece : fn_args(std::move(s))) {
        std::vector<std::string> parts = split(piece, '=');
        std::optional<std::string> value;
        if (parts.size() >= 2) {
            // Only the text up to a second "=" is kept: "a=b=c" maps a to "b".
            value = parts[1];
        }
        // A repeated key keeps its last value.
        args[parts.empty() ? std::string() : parts[0]] = std::move(value);
    }
    return args;
}

void ltrim(std::string& s) {
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](char ch) { return !IsSpace(ch); }));
}

void rtrim(std::string& s) {
    // base() points just past the last character that is not white space; for an all-blank text
    // that is begin(), so everything is erased.
    s.erase(std::find_if(s.rbegin(), s.rend(), [](char ch) { return !IsSpace(ch); }).base(), s.end());
}

} // namespace shardel::gv
