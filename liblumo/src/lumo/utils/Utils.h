#pragma once

// Splitting command lines into words and lower-casing text.

#include <string>
#include <vector>

namespace Lumo {
// Command-line tokenizer: separators inside double quotes do not split, runs of separators give no empty
// tokens, and without keepQuotes a fully quoted token loses its outer quotes.
std::vector<std::string> splitText(const std::string& text, char separator, bool keepQuotes);

std::string toLowerCase(std::string in);
} // namespace Lumo
