#pragma once

// Text splitting for the header reader: the lines of a template and the arguments of its "@shardel" line.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace shardel::gv {

// Pieces between delimiters; an empty text gives none and a delimiter at the very end no empty last piece.
std::vector<std::string> split(std::string s, char delimiter);
std::vector<std::string> new_line_split(std::string s);
// The texts inside every "(...)" group that holds no ")", left to right; "()" is no group.
std::vector<std::string> parenthesis(std::string s);
// Pieces between commas with any white space around them, empty pieces left out.
std::vector<std::string> fn_args(std::string s);
// key=value pieces of fn_args; a key without "=" or without text after it has no value.
std::unordered_map<std::string, std::optional<std::string>> il_args(std::string s);

void ltrim(std::string& s);
void rtrim(std::string& s);

} // namespace shardel::gv
