/*
 * Resolves species, move and item names to ids, computes stats, experience and MP from table rows,
 * and uses both to build and check creature records held as JSON. One immutable Data object,
 * published through Set and fetched through Current, carries the tables together with hash indexes
 * built once in its constructor. Name lookups try the exact text first, then digits as a number,
 * then looser spellings, and throw Error when nothing matches. Numbers come back from them without
 * a range check, so callers test the range before indexing a table. Operations with several steps,
 * such as MakeCrin, hold one snapshot throughout.
 */
#include "save_model/tarvel_save_gamedata.h"

#include "lumo_box/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tarvel_save {

namespace gamedata {
namespace {

// The tables come in once from whoever holds the game's data, so they are data, not run state; a lock is in no
// record.
std::mutex sDataLock;
std::shared_ptr<const Data> sData; // guarded by sDataLock; null until first use: the placeholders

} // namespace

Tables Placeholders() {
    Tables tables;
    // Without this fill the entries would stay 0, and IndexToCatalon, which accepts values below
    // kNoSpecies, would report number 0 for an index that has no species.
    tables.INDEX_TO_CATALON.fill(kNoSpecies);
    tables.INDEX_TO_CATALON[0] = 0;
    tables.INDEX_TO_CATALON[191] = 0;
    for (const int id : {0, 1, 2, 3, 4, 5, 7, 8, 20, 21, 22, 23, 24, 25, 26}) {
        tables.TYPES[static_cast<size_t>(id)] = std::to_string(id);
    }
    for (size_t k = 0; k < tables.BADGE_NAMES.size(); k++) {
        tables.BADGE_NAMES[k] = "Badge " + std::to_string(k + 1);
    }
    return tables;
}

namespace {
// A miss gives -1 rather than 0 because 0 is a real item id.
int Find(const std::unordered_map<std::string, int>& index, const std::string& key) {
    const auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}
} // namespace

// The order of the loops matters: the exact-text maps at the end are filled by querying the
// upper-case, folded and normalized maps, so those must be complete first. The body reads mTables
// because the parameter has been moved from.
Data::Data(Tables tables) : mTables(std::move(tables)) {
    // emplace keeps the first id of a key, which is what every lookup asks for.
    for (int n = 1; n <= kSpeciesCount; n++) {
        const std::string& name = mTables.SPECIES[static_cast<size_t>(n)];
        if (name.empty()) {
            continue;
        }
        mSpeciesUpper.emplace(Upper(name), n);
        // A name made up of symbols alone folds to nothing. Storing that empty key would make
        // blank or punctuation-only input match this species.
        if (std::string folded = vorplin::Norm(name, true); !folded.empty()) {
            mSpeciesFolded.emplace(std::move(folded), n);
        }
    }
    for (int m = 1; m <= kMoveCount; m++) {
        const std::string& name = mTables.MOVES[static_cast<size_t>(m)];
        if (std::string norm = name.empty() ? std::string() : vorplin::Norm(name, false); !norm.empty()) {
            mMoveNorm.emplace(std::move(norm), m);
        }
    }
    // A name written exactly as the table has it is what most lookups see: its answer is kept ready. (A name of
    // digits only would be read as a number and is left to the full lookup.)
    const auto digits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (int n = 1; n <= kSpeciesCount; n++) {
        const std::string& name = mTables.SPECIES[static_cast<size_t>(n)];
        const std::string upper = Upper(Strip(name));
        if (!name.empty() && !digits(upper)) {
            const int found = Find(mSpeciesUpper, upper);
            // The stored answer follows the same steps as SpeciesLookup, so an exact match and the
            // full lookup agree. If two names differ only in case, say at 3 and 9, both texts map
            // to 3. The folded step is reached when a table name has surrounding spaces, since the
            // upper-case key was made without stripping. A stored -1 is harmless: lookups take a
            // value above 0 and otherwise carry on.
            mSpeciesText.emplace(name, found > 0 ? found : Find(mSpeciesFolded, vorplin::Norm(upper, true)));
        }
    }
    for (int m = 1; m <= kMoveCount; m++) {
        const std::string& name = mTables.MOVES[static_cast<size_t>(m)];
        const std::string upper = Upper(Strip(name));
        if (!name.empty() && !digits(upper)) {
            mMoveText.emplace(name, Find(mMoveNorm, vorplin::Norm(upper, false)));
        }
    }
    // Items start at id 0, unlike species and moves, whose entry 0 means none.
    for (int id = 0; id <= kItemCount; id++) {
        const std::string& name = mTables.ITEMS[static_cast<size_t>(id)];
        if (!name.empty()) {
            mItemUpper.emplace(Upper(name), id);
        }
    }
}

int Data::SpeciesByText(const std::string& text) const {
    return Find(mSpeciesText, text);
}

int Data::MoveByText(const std::string& text) const {
    return Find(mMoveText, text);
}

int Data::SpeciesByUpper(const std::string& upper) const {
    return Find(mSpeciesUpper, upper);
}

int Data::SpeciesByFolded(const std::string& folded) const {
    return Find(mSpeciesFolded, folded);
}

int Data::MoveByNorm(const std::string& norm) const {
    return Find(mMoveNorm, norm);
}

int Data::ItemByUpper(const std::string& upper) const {
    return Find(mItemUpper, upper);
}

void Set(std::optional<Tables> tables) {
    // The indexes are built before the lock is taken, so other threads are not held up meanwhile,
    // and an exception here leaves the former data in place.
    auto data = std::make_shared<const Data>(tables ? std::move(*tables) : Placeholders());
    std::lock_guard lock(sDataLock);
    sData = std::move(data);
}

// Building the placeholders under the lock gives simultaneous first callers the same object. The
// mutex is not recursive, so nothing the Data constructor runs may call Current. The returned
// pointer keeps its tables alive after a later Set, and references into them are valid only as
// long as such a pointer is held.
std::shared_ptr<const Data> Current() {
    std::lock_guard lock(sDataLock);
    if (!sData) {
        sData = std::make_shared<const Data>(Placeholders());
    }
    return sData;
}

} // namespace gamedata

// Null, false, zero, empty text and empty containers count as false. The text "0" is not empty and
// so counts as true.
bool Truthy(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return false;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        return !value.empty();
    case nlohmann::json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return value.get<int64_t>() != 0;
    case nlohmann::json::value_t::number_unsigned:
        return value.get<uint64_t>() != 0;
    case nlohmann::json::value_t::number_float:
        return value.get<double>() != 0.0;
    case nlohmann::json::value_t::binary:
        return true;
    }
    return false;
}

namespace vorplin {
namespace {

__extension__ typedef __int128 Wide; // products of clamped 61-bit operands fit

// Operands past any sensible value are held at +-2^60 so that the formulas cannot overflow; such creatures are
// nonsense either way and only their warnings show the figures.
Wide Held(int64_t value) {
    constexpr int64_t kLimit = int64_t{1} << 60;
    return std::clamp(value, -kLimit, kLimit);
}

// Saturates at the int64 limits, where a plain cast would drop the high bits and could flip the
// sign.
int64_t ToInt64(Wide value) {
    return static_cast<int64_t>(
        std::clamp<Wide>(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

// Rounds towards minus infinity, where C++ division rounds towards zero. For -7 and 2 the quotient
// is -3 with a remainder, the signs differ, and the result is -4. This matters for negative levels
// or genes.
Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        q--;
    }
    return q;
}

// A number outside the table gets row 0 instead of an error, so callers that must reject it check
// the range themselves. The reference points into the caller's snapshot.
const gamedata::Base& BaseRow(const gamedata::Tables& tables, int64_t catalon) {
    return tables.BASE[catalon >= 0 && catalon <= gamedata::kSpeciesCount ? static_cast<size_t>(catalon) : 0];
}

// The text is the message Python gives when None is indexed.
[[noreturn]] void NoSuchSpecies() {
    throw Error("'NoneType' object is not subscriptable");
}

// When done is set, value is the answer and the texts need not be filled; otherwise upper is what
// the name lookups continue with.
struct Looked {
    bool done = false;
    int64_t value = 0;
    std::string text;  // the text as given, for the error
    std::string upper; // stripped and upper-cased
};

// The steps a species and a move lookup share: numbers as they are, digit texts as numbers.
Looked LookUpNumber(const nlohmann::json& value) {
    Looked looked;
    if (value.is_boolean() || value.is_number_integer()) {
        looked.done = true;
        looked.value = PyInt(value);
        return looked;
    }
    // Other JSON kinds are looked up by their written form: 3.5 becomes "3.5", which the dot keeps
    // from being read as a number.
    looked.text = value.is_string() ? value.get<std::string>() : value.dump();
    looked.upper = Upper(Strip(looked.text));
    // The emptiness test is needed because all_of is true for an empty range, which would send
    // blank text to ParseInt. " 025 " is read as 25, while "-5" contains a non-digit and goes on
    // to the name lookup.
    if (!looked.upper.empty() &&
        std::all_of(looked.upper.begin(), looked.upper.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        looked.done = true;
        looked.value = ParseInt(looked.upper, 10);
    }
    return looked;
}

// One stat from its base value, gene (the HP gene for HP) and stat experience.
int64_t Stat(int64_t base, bool hp, int64_t level, int64_t gene, int64_t statExp) {
    // The smallest r in 1..255 with r * r >= statExp, 255 when none.
    int64_t r = 1;
    // 254 * 254 is 64516, so anything above it needs r = 255, even values beyond 255 * 255. Zero,
    // one and negative values keep r = 1.
    if (statExp > 254 * 254) {
        r = 255;
    } else if (statExp > 1) {
        // The floating-point root is just a first guess, and the loops settle it exactly. For 10
        // the guess is 3; 9 is too small, so r becomes 4. The second loop steps back if rounding
        // made the guess too high.
        r = static_cast<int64_t>(std::sqrt(static_cast<double>(statExp)));
        while (r * r < statExp) {
            r++;
        }
        while (r > 1 && (r - 1) * (r - 1) >= statExp) {
            r--;
        }
    }
    // Each division drops its fraction at its own step, so the terms cannot be rearranged. With
    // base 100, gene 15, level 50 and full stat experience, r / 4 is 63, the bracket is 293, v is
    // 14650 and the quotient 146. That makes 151 for an ordinary stat, or 206 for HP, which adds
    // level + 10 instead of 5.
    const Wide v = Held(level) * ((Wide(base) + Held(gene)) * 2 + r / 4);
    const Wide stat = FloorDiv(v, 100) + (hp ? Held(level) + 10 : Wide(5));
    return ToInt64(std::min<Wide>(stat, 999));
}

// The order must match STAT_KEYS, with HP first: CalcStats and StatsOf pair values by position and
// treat index 0 as HP.
std::array<int64_t, 5> BaseStats(const gamedata::Base& base) {
    return {base.hp, base.atk, base.def, base.spd, base.spc};
}

} // namespace

std::optional<std::string> SpeciesName(int64_t catalon) {
    if (catalon < 1 || catalon > gamedata::kSpeciesCount) {
        return std::nullopt;
    }
    const std::string& name = gamedata::Current()->tables().SPECIES[static_cast<size_t>(catalon)];
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

// The range is tested before the cast, since a negative id would turn into a huge index.
std::optional<std::string> TypeName(const gamedata::Data& data, int64_t type) {
    const auto& types = data.tables().TYPES;
    if (type < 0 || type >= static_cast<int64_t>(types.size()) || types[static_cast<size_t>(type)].empty()) {
        return std::nullopt;
    }
    return types[static_cast<size_t>(type)];
}

std::optional<std::string> TypeName(int64_t type) {
    return TypeName(*gamedata::Current(), type);
}

// An out-of-range number comes back unchanged, where SpeciesName would give nothing.
nlohmann::json SpeciesValue(const gamedata::Data& data, int catalon) {
    if (catalon < 1 || catalon > gamedata::kSpeciesCount) {
        return catalon;
    }
    const std::string& name = data.tables().SPECIES[static_cast<size_t>(catalon)];
    return name.empty() ? nlohmann::json(catalon) : nlohmann::json(name);
}

nlohmann::json SpeciesValue(int catalon) {
    return SpeciesValue(*gamedata::Current(), catalon);
}

nlohmann::json MoveValue(const gamedata::Data& data, int move) {
    if (move < 1 || move > gamedata::kMoveCount) {
        return move;
    }
    const std::string& name = data.tables().MOVES[static_cast<size_t>(move)];
    return name.empty() ? nlohmann::json(move) : nlohmann::json(name);
}

nlohmann::json MoveValue(int move) {
    return MoveValue(*gamedata::Current(), move);
}

// Builds the key for loose matching by upper-casing and dropping spaces, hyphens and other
// symbols: "Ice-Ray 2" becomes "ICERAY2". An index and its lookups must use the same foldAccents
// value, true for species and false for moves, or accented names would not match.
std::string Norm(const std::string& text, bool foldAccents) {
    std::string out;
    for (uint32_t cp : CodePoints(Upper(text))) {
        // Only E with an acute accent is folded; other accented letters stay as they are.
        if (foldAccents && (cp == 0xC9 || cp == 0xE9)) {
            cp = 'E';
        }
        const bool ascii = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9');
        if (ascii) {
            // Accented Latin letters are kept, and 0xD7 and 0xF7 are left out because they are the
            // multiplication and division signs inside that range.
            out += static_cast<char>(cp);
        } else if (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) {
            out += Lumo::Utf8::Encode(cp);
        }
    }
    return out;
}

// The result is a table id for a name, but a number or digit text is returned as given, even 0 or
// 999.
int64_t SpeciesLookup(const gamedata::Data& data, const nlohmann::json& value) {
    if (value.is_string()) {
        if (const int n = data.SpeciesByText(value.get_ref<const std::string&>()); n > 0) {
            return n;
        }
    }
    const Looked looked = LookUpNumber(value);
    if (looked.done) {
        return looked.value;
    }
    if (const int n = data.SpeciesByUpper(looked.upper); n > 0) {
        return n;
    }
    // Folding comes last because it loses symbols. With "A#" at 5 and "A*" at 8, the text "a*"
    // finds 8 by its upper-case form, while the shared folded key "A" would give 5.
    if (const int n = data.SpeciesByFolded(Norm(looked.upper, true)); n > 0) {
        return n;
    }
    throw Error("unknown species '" + looked.text + "'");
}

int64_t SpeciesLookup(const nlohmann::json& value) {
    return SpeciesLookup(*gamedata::Current(), value);
}

// Moves have no separate upper-case step: after the exact text and the number, the normalized key
// decides. Numbers are returned unchecked here too.
int64_t MoveLookup(const gamedata::Data& data, const nlohmann::json& value) {
    if (value.is_string()) {
        if (const int m = data.MoveByText(value.get_ref<const std::string&>()); m > 0) {
            return m;
        }
    }
    const Looked looked = LookUpNumber(value);
    if (looked.done) {
        return looked.value;
    }
    if (const int m = data.MoveByNorm(Norm(looked.upper, false)); m > 0) {
        return m;
    }
    throw Error("unknown move '" + looked.text + "'");
}

int64_t MoveLookup(const nlohmann::json& value) {
    return MoveLookup(*gamedata::Current(), value);
}

// The range test also turns away the end entries 0 and 191, whose table value 0 would otherwise
// pass as a number.
std::optional<int> IndexToCatalon(int64_t index) {
    if (index < 1 || index > gamedata::kLastIndex) {
        return std::nullopt;
    }
    const uint8_t n = gamedata::Current()->tables().INDEX_TO_CATALON[static_cast<size_t>(index)];
    return n < gamedata::kNoSpecies ? std::optional<int>(n) : std::nullopt;
}

// Returns 0 for a number outside the catalogue, which is not a valid internal index.
int CatalonToIndex(int64_t catalon) {
    if (catalon < 1 || catalon > gamedata::kSpeciesCount) {
        return 0;
    }
    return gamedata::Current()->tables().CATALON_TO_INDEX[static_cast<size_t>(catalon)];
}

// The HP gene is not stored but assembled from the lowest bit of the other four. With atk 15, def
// 10, spd 7 and spc 2 the bits are 1, 0, 1, 0, which gives 8 + 2 = 10.
int64_t HpGene(const nlohmann::json& genes) {
    return (PyInt(genes.at("atk")) & 1) * 8 + (PyInt(genes.at("def")) & 1) * 4 + (PyInt(genes.at("spd")) & 1) * 2 +
           (PyInt(genes.at("spc")) & 1);
}

nlohmann::json CalcStats(int64_t catalon, int64_t level, const nlohmann::json& genes, const nlohmann::json& statExp) {
    return CalcStats(*gamedata::Current(), catalon, level, genes, statExp);
}

nlohmann::json CalcStats(const gamedata::Data& data, int64_t catalon, int64_t level, const nlohmann::json& genes,
                         const nlohmann::json& statExp) {
    // Without this test BaseRow would quietly compute from row 0.
    if (catalon < 1 || catalon > gamedata::kSpeciesCount) {
        NoSuchSpecies();
    }
    const std::array<int64_t, 5> base = BaseStats(BaseRow(data.tables(), catalon));
    nlohmann::json stats = nlohmann::json::object();
    for (size_t k = 0; k < STAT_KEYS.size(); k++) {
        const char* key = STAT_KEYS[k];
        // The genes object needs no "hp" entry, but statExp must have all five keys, as at()
        // throws on a missing one.
        const int64_t gene = k == 0 ? HpGene(genes) : PyInt(genes.at(key));
        stats[key] = Stat(base[k], k == 0, level, gene, PyInt(statExp.at(key)));
    }
    return stats;
}

std::array<int64_t, 5> StatsOf(const gamedata::Data& data, int catalon, int64_t level,
                               const std::array<int64_t, 4>& genes, const std::array<int64_t, 5>& statExp) {
    const std::array<int64_t, 5> base = BaseStats(BaseRow(data.tables(), catalon));
    const int64_t hpGene = (genes[0] & 1) * 8 + (genes[1] & 1) * 4 + (genes[2] & 1) * 2 + (genes[3] & 1);
    std::array<int64_t, 5> stats{};
    for (size_t k = 0; k < stats.size(); k++) {
        // genes has no HP entry, so the other stats sit one place lower: atk is k = 1 here and
        // genes[0] there.
        stats[k] = Stat(base[k], k == 0, level, k == 0 ? hpGene : genes[k - 1], statExp[k]);
    }
    return stats;
}

int64_t ExpForLevel(int64_t catalon, int64_t level) {
    return ExpForLevel(*gamedata::Current(), catalon, level);
}

int64_t ExpForLevel(const gamedata::Data& data, int64_t catalon, int64_t level) {
    const uint8_t growth = BaseRow(data.tables(), catalon).growth;
    // Limiting the level to 2^40 keeps the cube within 2^120, so even six times that fits in 128
    // bits.
    const Wide l = std::clamp<int64_t>(level, -(int64_t{1} << 40), int64_t{1} << 40);
    const Wide c = l * l * l;
    const Wide q = l * l;
    Wide exp = 0;
    // At level 10, codes 0 to 4 give 1000, 1720, 2720, 560 and 800, and any other code 1250. At
    // level 1, codes 1, 2 and 3 give -20, -10 and -54, so callers must expect negative results.
    switch (growth) {
    case 0:
        exp = c;
        break;
    case 1:
        exp = FloorDiv(3 * c, 4) + 10 * q - 30;
        break;
    case 2:
        exp = FloorDiv(3 * c, 4) + 20 * q - 30;
        break;
    case 3:
        exp = FloorDiv(6 * c, 5) - 15 * q + 100 * l - 140;
        break;
    case 4:
        exp = FloorDiv(4 * c, 5);
        break;
    default:
        exp = FloorDiv(5 * c, 4);
        break;
    }
    return ToInt64(exp);
}

// Climbs from level 2 until a level costs more than exp, then returns the one before. With growth
// code 0, 1000 passes level 10 but not level 11 at 1331, so the answer is 10. Too little
// experience, even a negative amount, gives 1, and stopping at 101 caps the result at 100.
int64_t LevelForExp(int64_t catalon, int64_t exp) {
    const auto data = gamedata::Current();
    int64_t level = 2;
    while (level != 101 && exp >= ExpForLevel(*data, catalon, level)) {
        level++;
    }
    return level - 1;
}

int64_t MaxMp(int64_t move, int64_t moveBoosts) {
    if (move < 1 || move > gamedata::kMoveCount) {
        return 0;
    }
    const int64_t base = gamedata::Current()->tables().MOVE_DATA[static_cast<size_t>(move)].mp;
    // The handheld adds at most 7 per boost and keeps MP in six bits.
    const int64_t boosts = std::clamp<int64_t>(moveBoosts, 0, 3);
    // A base of 35 with 3 boosts gives 35 + 3 * 7 = 56. A base of 40 also gains 7 per boost, not
    // 8, and reaches 61. A base below 5 gains nothing, as base / 5 is 0.
    return std::min<int64_t>(base + boosts * std::min<int64_t>(base / 5, 7), 63);
}

nlohmann::json MakeCrin(const nlohmann::json& species, int64_t level, const nlohmann::json& moves,
                        const nlohmann::json& nickname, const nlohmann::json& otName, int64_t otId,
                        const nlohmann::json& genes, const nlohmann::json& statExp, bool western) {
    const auto data = gamedata::Current();
    const int64_t n = SpeciesLookup(*data, species);
    // SpeciesLookup passes numbers through unchecked, and n indexes the name tables below.
    if (n < 1 || n > gamedata::kSpeciesCount) {
        NoSuchSpecies();
    }
    const gamedata::Tables& tables = data->tables();
    const gamedata::Base& base = BaseRow(tables, n);
    // The defaults replace a null or empty object as a whole. A partly filled one is not
    // completed, and CalcStats throws on the missing key.
    const nlohmann::json g = Truthy(genes) ? genes : nlohmann::json{{"atk", 15}, {"def", 15}, {"spd", 15}, {"spc", 15}};
    const nlohmann::json se =
        Truthy(statExp) ? statExp : nlohmann::json{{"hp", 0}, {"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0}};

    nlohmann::json list = nlohmann::json::array();
    // Null asks for the species' level 1 moves, whereas an empty array means no moves and ends as
    // four null slots.
    if (moves.is_null()) {
        for (uint8_t move : base.moves) {
            if (move != 0) {
                list.push_back(move);
            }
        }
    } else {
        list = moves;
    }
    nlohmann::json slots = nlohmann::json::array();
    for (const auto& element : list) {
        // Entries past the fourth are dropped before being looked up, so an unknown name there
        // raises no error.
        if (slots.size() == 4) {
            break;
        }
        const int64_t id = MoveLookup(*data, element);
        // Must come before the table access below. Id 0 is let through and becomes a slot with an
        // empty move name.
        if (id < 0 || id > gamedata::kMoveCount) {
            throw Error("list index out of range");
        }
        slots.push_back({{"move", id == 0 ? nlohmann::json("") : MoveValue(*data, static_cast<int>(id))},
                         {"mp", tables.MOVE_DATA[static_cast<size_t>(id)].mp},
                         {"move_boost", 0}});
    }
    // The record has four slots in every case; Validate skips the null ones through Truthy.
    while (slots.size() < 4) {
        slots.push_back(nullptr);
    }
    const nlohmann::json stats = CalcStats(*data, n, level, g, se);

    nlohmann::json name = nickname;
    // Only null selects the species name, so an empty nickname is kept. If the chosen language has
    // no name, the catalogue number is written as text.
    if (name.is_null()) {
        const std::string& known = (western ? tables.SPECIES : tables.JP_SPECIES)[static_cast<size_t>(n)];
        name = known.empty() ? std::to_string(n) : known;
    }
    // The level is stored as given, even outside 1..100; Validate is what reports it. Current HP
    // starts at the computed maximum.
    return {{"species", SpeciesValue(*data, static_cast<int>(n))},
            {"level", level},
            {"hp", stats["hp"]},
            {"status", 0},
            {"type1", base.type1},
            {"type2", base.type2},
            {"catch_rate", base.catch_rate},
            {"moves", slots},
            {"ot_id", otId},
            // Growth code 3 gives a negative curve value at level 1; the record holds no negative experience.
            {"exp", std::max<int64_t>(ExpForLevel(*data, n, level), 0)},
            {"stat_exp", se},
            {"genes", g},
            {"nickname", name},
            {"ot_name", otName}};
}

// An empty result means there is nothing to warn about. A species that cannot be resolved ends the
// check with that one message, since the HP check needs its stats. Missing required fields are not
// warnings: at() throws for them.
std::vector<std::string> Validate(const nlohmann::json& creature) {
    int64_t n = 0;
    if (creature.contains("species")) {
        try {
            n = SpeciesLookup(creature["species"]);
        } catch (const Error& error) {
            return {error.what()};
        }
    } else {
        const int64_t index = PyInt(creature.at("species_index"));
        const auto catalon = IndexToCatalon(index);
        if (!catalon) {
            return {"invalid species index"};
        }
        n = *catalon;
    }
    std::vector<std::string> warnings;
    const int64_t level = PyInt(creature.at("level"));
    // The check goes on after a bad level, which the stat formula can take because it clamps its
    // operands.
    if (level < 1 || level > 100) {
        warnings.push_back("level " + std::to_string(level) + " outside 1..100");
    }
    const nlohmann::json stats = CalcStats(n, level, creature.at("genes"), creature.at("stat_exp"));
    const int64_t hp = PyInt(creature.at("hp"));
    const int64_t maxHp = stats["hp"].get<int64_t>();
    if (hp > maxHp) {
        warnings.push_back("current HP " + std::to_string(hp) + " above max HP " + std::to_string(maxHp));
    }
    bool anyMove = false;
    for (const auto& entry : creature.at("moves")) {
        if (!Truthy(entry)) {
            continue;
        }
        // Set before the id is judged, so a creature whose moves are all invalid gets a warning
        // for each of them but not "no moves" as well.
        anyMove = true;
        const int64_t id = MoveLookup(entry.at("move"));
        if (id < 1 || id > gamedata::kMoveCount) {
            warnings.push_back("invalid move " + entry.at("move").dump());
        }
    }
    if (!anyMove) {
        warnings.push_back("no moves");
    }
    return warnings;
}

} // namespace vorplin

} // namespace tarvel_save
