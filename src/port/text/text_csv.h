#pragma once

// The reader of the translation tables' CSV files: records of cells, quoted cells that may hold commas, line breaks
// and doubled quotes, and \xHH byte escapes inside a cell.

#include <string>
#include <string_view>
#include <vector>

namespace Port::Text {

using CsvRecord = std::vector<std::string>;

// Records of the text; a carriage return directly followed by a line feed is dropped first.
std::vector<CsvRecord> ParseCsv(std::string_view text);
// A backslash, x and two hex digits become that byte; every other backslash stays.
std::string Unescape(std::string_view cell);

} // namespace Port::Text
