#pragma once

// The handheld games' creature data as the save model uses it, and the functions over it: loose name lookups, the
// stat, experience and MP formulas, the creature maker and the validator.
//
// The data itself (names, type names, base stats, growth codes, move names and MP, item names, the species index
// maps) is not part of this program. It comes in through gamedata::Set from whoever holds it (the game's lifted
// tables once their places are known, tests their own small tables); until then neutral placeholders stand in:
// no names (creatures, moves and items show as numbers, types by their number), zero base data and no known
// species index.

#include "save_model/tarvel_save_text.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvel_save {

namespace gamedata {

inline constexpr int kSpeciesCount = 151;  // catalogue numbers 1-151
inline constexpr int kMoveCount = 165;     // move ids 1-165
inline constexpr int kItemCount = 250;     // item ids 0-250
inline constexpr int kLastIndex = 190;     // internal species indexes 1-190
inline constexpr uint8_t kNoSpecies = 152; // INDEX_TO_CATALON entry of an index that is no species

// One species' base data (the row of catalogue number n).
struct Base {
    uint8_t hp, atk, def, spd, spc; // base stats
    uint8_t type1, type2, catch_rate, base_exp;
    std::array<uint8_t, 4> moves; // known at level 1; 0 = none
    uint8_t growth;               // growth-rate code, see ExpForLevel
};

struct MoveData {
    uint8_t effect, power, type, accuracy;
    uint8_t mp; // base MP
};

// The tables as the model takes them. An empty name means the name is not known: the model then shows the number.
struct Tables {
    std::array<std::string, 152> SPECIES;        // by catalogue number; entry 0 empty
    std::array<std::string, 152> JP_SPECIES;     // the Japanese names, by catalogue number
    std::array<std::string, 166> MOVES;          // by move id; entry 0 empty
    std::array<std::string, 251> ITEMS;          // by item id; empty for unused ids
    std::array<std::string, 27> TYPES;           // by type id; empty for an id without a name
    std::array<Base, 152> BASE{};                // by catalogue number; row 0 all 0
    std::array<MoveData, 166> MOVE_DATA{};       // by move id; row 0 all 0
    std::array<uint8_t, 192> INDEX_TO_CATALON{}; // by internal index; kNoSpecies for no species, 0 for 0 and 191
    std::array<uint8_t, 152> CATALON_TO_INDEX{}; // by catalogue number; entry 0 is 0
    std::array<std::string, 8> BADGE_NAMES;      // bit k of a handheld save's badges
};

// The neutral placeholders: no names, zero base and move data, every index "no species"; the type ids that have a
// name (0-5, 7, 8, 20-26) are named by their number.
Tables Placeholders();

// Makes tables the model's data from now on (nothing: the placeholders). Lookups in flight keep the tables they
// started with.
void Set(std::optional<Tables> tables);

// The model's data with its lookup indexes; one snapshot serves a whole operation.
class Data {
public:
    explicit Data(Tables tables);
    const Tables& tables() const { return mTables; }
    // Lookups by name: the first id whose key equals, or a value below 1.
    int SpeciesByText(const std::string& text) const; // a name exactly as the table writes it
    int MoveByText(const std::string& text) const;
    int SpeciesByUpper(const std::string& upper) const;
    int SpeciesByFolded(const std::string& folded) const;
    int MoveByNorm(const std::string& norm) const;
    int ItemByUpper(const std::string& upper) const;

private:
    Tables mTables;
    std::unordered_map<std::string, int> mSpeciesUpper, mSpeciesFolded, mMoveNorm, mItemUpper, mSpeciesText, mMoveText;
};
std::shared_ptr<const Data> Current();

} // namespace gamedata

// The four Lv 1-30 cups in the order they open; a saved tournament's "cup" indexes it.
inline constexpr std::array<const char*, 4> CUP_NAMES = {"Vorp Ball Cup", "Brisk Ball Cup", "Orvel Ball Cup",
                                                         "Zenith Ball Cup"};

// Whether a dictionary value counts as true.
bool Truthy(const nlohmann::json& value);

namespace vorplin {

inline constexpr std::array<const char*, 5> STAT_KEYS = {"hp", "atk", "def", "spd", "spc"};

std::optional<std::string> SpeciesName(int64_t catalon);
std::optional<std::string> TypeName(int64_t type);
std::optional<std::string> TypeName(const gamedata::Data& data, int64_t type);
// The dictionary value that names a species or a move: its name, or its number when the name is not known.
nlohmann::json SpeciesValue(int catalon);
nlohmann::json MoveValue(int move);
std::string Norm(const std::string& text, bool foldAccents);
int64_t SpeciesLookup(const nlohmann::json& value);
int64_t MoveLookup(const nlohmann::json& value);
std::optional<int> IndexToCatalon(int64_t index);
int CatalonToIndex(int64_t catalon);
int64_t HpGene(const nlohmann::json& genes);
nlohmann::json CalcStats(int64_t catalon, int64_t level, const nlohmann::json& genes, const nlohmann::json& statExp);
int64_t ExpForLevel(int64_t catalon, int64_t level);
int64_t LevelForExp(int64_t catalon, int64_t exp);
int64_t MaxMp(int64_t move, int64_t moveBoosts);
nlohmann::json MakeCrin(const nlohmann::json& species, int64_t level, const nlohmann::json& moves,
                        const nlohmann::json& nickname, const nlohmann::json& otName, int64_t otId,
                        const nlohmann::json& genes, const nlohmann::json& statExp, bool western);
std::vector<std::string> Validate(const nlohmann::json& creature);

// The same on one snapshot of the data, for callers that look up many things in one operation.
nlohmann::json SpeciesValue(const gamedata::Data& data, int catalon);
nlohmann::json MoveValue(const gamedata::Data& data, int move);
int64_t SpeciesLookup(const gamedata::Data& data, const nlohmann::json& value);
int64_t MoveLookup(const gamedata::Data& data, const nlohmann::json& value);
int64_t ExpForLevel(const gamedata::Data& data, int64_t catalon, int64_t level);
nlohmann::json CalcStats(const gamedata::Data& data, int64_t catalon, int64_t level, const nlohmann::json& genes,
                         const nlohmann::json& statExp);
// CalcStats on plain numbers (genes: atk, def, spd, spc; stat experience in STAT_KEYS order) of a catalogue number
// 1-151; the stats in STAT_KEYS order.
std::array<int64_t, 5> StatsOf(const gamedata::Data& data, int catalon, int64_t level,
                               const std::array<int64_t, 4>& genes, const std::array<int64_t, 5>& statExp);

} // namespace vorplin

} // namespace tarvel_save
