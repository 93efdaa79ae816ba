#pragma once

// Small free functions of the save editor that turn save-model values into display text and back.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Port::SaveEditorText {

// The last component of a path.
std::string FileNameOf(const std::string& path);
// Kana as romaji, the gender signs as " F"/" M", <VR> and <PN> as their letters.
std::string Show(const std::string& text);
// Text as a name field holds it: kana as romaji, the gender signs as <F> and <M>.
std::string FieldForm(const std::string& text);
// The species name of a creature dictionary, or "Unknown #" and its index.
std::string CrinName(const nlohmann::json& creature);
// v in decimal, with leading zeros up to width characters.
std::string Pad(int64_t v, int width);
// The colour (0xRRGGBB) of a creature type; #666666 for null, #888888 for a name not in the table.
uint32_t TypeColor(const char* name);
// A fresh, empty list record.
nlohmann::json EmptyList();
// The symbols offered in Tobik name fields: (symbol, label), built once.
const std::vector<std::pair<std::string, std::string>>& TobikSymbols();

} // namespace Port::SaveEditorText
