/*
 * Turns save-model values into the text and colours that the editor shows. Show and FieldForm both
 * convert kana first and then swap special signs through DisplayReplace, but differ in the form
 * they give the gender signs: one is for reading, the other for a name field. The remaining
 * functions are independent lookups and small builders, with fallbacks for unknown names, types
 * and creatures.
 */
#include "program/save_editor/save_editor_display.h"

#include "save_model/frist_text.h"
#include "save_model/tarvel_save_text.h"

#include <filesystem>

namespace Port::SaveEditorText {

namespace {

struct DisplayTypeColour {
    const char* name;
    uint32_t rgb;
};

// Colours are 0xRRGGBB. TypeColor compares the names exactly, so their spelling and capitals must
// agree with the type names passed to it.
constexpr DisplayTypeColour kDisplayTypeColours[] = {
    {"Normal", 0x9A9A6E}, {"Fighting", 0xC03028}, {"Flying", 0x8F7AE0},   {"Poison", 0xA040A0},  {"Fire", 0xF08030},
    {"Ground", 0xD6B45A}, {"Rock", 0xB8A038},     {"Bug", 0x98A820},      {"Ghost", 0x705898},   {"Ice", 0x6CC8C8},
    {"Water", 0x6890F0},  {"Grass", 0x5CB041},    {"Electric", 0xE8B800}, {"Psychic", 0xF85888}, {"Dragon", 0x7038F8},
};

// Copies text with each (from, to) pair replaced, scanning left to right.
std::string DisplayReplace(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    out.reserve(text.size() + 4);
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : pairs) {
            if (text.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // Copying byte by byte keeps multi-byte characters whole, because a UTF-8 sign cannot
            // match from the middle of another character.
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string FileNameOf(const std::string& path) {
    // "a/b/c.sav" gives "c.sav"; a path that ends in a separator gives an empty text.
    return std::filesystem::path(path).filename().string();
}

std::string Show(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> pairs{
        {"♀", " F"}, {"♂", " M"}, {"<VR>", "VR"}, {"<PN>", "PN"}};
    return DisplayReplace(tarvel_save::KanaToRomaji(text), pairs);
}

std::string FieldForm(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> pairs{{"♀", "<F>"}, {"♂", "<M>"}};
    return DisplayReplace(tarvel_save::KanaToRomaji(text), pairs);
}

std::string CrinName(const nlohmann::json& creature) {
    if (creature.is_object()) {
        auto species = creature.find("species");
        // A species that is not a string falls through to the index below. If that is missing or
        // cannot be converted, the result is "Unknown #0".
        if (species != creature.end() && species->is_string()) {
            return Show(species->get<std::string>());
        }
    }
    int64_t index = 0;
    if (creature.is_object() && creature.contains("species_index")) {
        try {
            index = tarvel_save::PyInt(creature["species_index"]);
        } catch (const std::exception&) {
            index = 0;
        }
    }
    return "Unknown #" + std::to_string(index);
}

std::string Pad(int64_t v, int width) {
    std::string text = std::to_string(v);
    // The test keeps the unsigned subtraction from wrapping round. Pad(7, 3) gives "007", and
    // Pad(1234, 3) stays "1234".
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    }
    return text;
}

uint32_t TypeColor(const char* name) {
    // Null must be caught first, because comparing a string_view with a null pointer is undefined.
    if (name == nullptr) {
        return 0x666666;
    }
    for (const auto& entry : kDisplayTypeColours) {
        if (std::string_view(entry.name) == name) {
            return entry.rgb;
        }
    }
    return 0x888888;
}

nlohmann::json EmptyList() {
    // The array is given explicitly so that entries starts as an empty list and not as null.
    return nlohmann::json{{"flags", 0}, {"name", ""}, {"trainer_id", 0}, {"entries", nlohmann::json::array()}};
}

const std::vector<std::pair<std::string, std::string>>& TobikSymbols() {
    // The first text of a pair is the symbol itself, the second its label. A space gets a written
    // label because it would be invisible, while the accented letters added below serve as their
    // own labels. Callers share this one list by reference.
    static const std::vector<std::pair<std::string, std::string>> symbols = [] {
        std::vector<std::pair<std::string, std::string>> list{
            {"<M>", "<M>  male sign"},
            {"<F>", "<F>  female sign"},
            {"<VR>", "<VR>  VR"},
            {"<PN>", "<PN>  PN"},
            {"é", "é  e acute"},
            {"×", "×  multiplication"},
            {"'", "'  apostrophe"},
            {"-", "-  hyphen"},
            {".", ".  period"},
            {",", ",  comma"},
            {"/", "/  slash"},
            {"?", "?  question mark"},
            {"!", "!  exclamation mark"},
            {"(", "(  open parenthesis"},
            {")", ")  close parenthesis"},
            {":", ":  colon"},
            {";", ";  semicolon"},
            {"[", "[  open bracket"},
            {"]", "]  close bracket"},
            {"¥", "¥  yen"},
            {" ", "(space)"},
        };
        for (const char* letter :
             {"à", "è", "ù", "ç", "ß", "ä", "ö", "ü", "Ä", "Ö", "Ü", "â", "ê", "î", "ô", "û", "ë", "ï"}) {
            list.emplace_back(letter, letter);
        }
        return list;
    }();
    return symbols;
}

} // namespace Port::SaveEditorText
