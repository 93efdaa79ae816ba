/*
 * Translates one creature between its packed big-endian bytes and a JSON object, for both the
 * 45-byte and the 55-byte layout, which differ only in their name codec and in where the second
 * name starts. decode names species, moves and types from a single game-data snapshot and adds
 * derived figures under "_info"; encode reads the stored fields back and ignores "_info". The
 * helpers in the unnamed namespace do the byte order and range checks. The codecs are built on
 * first use and hold no changing state.
 */
#include "save_model/tarvel_save_codec.h"
#include "save_model/tarvel_save_gamedata.h"

#include <algorithm>
#include <optional>

namespace tarvel_save {
namespace {

constexpr size_t kNicknameOff = 33;

// Folds in the most significant byte first, so 0x01 0x02 gives 258; n must be at most 4 because
// the result has 32 bits.
uint32_t Be(const uint8_t* bytes, size_t n) {
    uint32_t value = 0;
    for (size_t i = 0; i < n; i++) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Fills from the last byte backwards, eight bits at a time. Bits beyond n bytes are dropped
// silently, so callers bound the value first.
void PutBe(Bytes& out, size_t off, uint64_t value, size_t n) {
    for (size_t i = n; i-- > 0;) {
        out[off + i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// Called before a value is narrowed, since the cast alone would wrap 256 to 0 in a byte field.
int64_t InRange(const nlohmann::json& value, int64_t high, const char* message) {
    const int64_t v = PyInt(value);
    if (v < 0 || v > high) {
        throw Error(message);
    }
    return v;
}

nlohmann::json TypeValue(const gamedata::Data& data, uint8_t type) {
    const auto name = vorplin::TypeName(data, type);
    return name ? nlohmann::json(*name) : nlohmann::json();
}

constexpr const char* kByteRange = "byte must be in range(0, 256)";
constexpr const char* kTooBig = "int too big to convert";

// A member whose key sorts after every key already there: the map's end is then the place, found with one
// comparison instead of a search. (A key out of order still lands right, only slower.)
template <typename Value> void AppendMember(nlohmann::json::object_t& members, const char* key, Value&& value) {
    members.emplace_hint(members.end(), key, std::forward<Value>(value));
}

// STAT_KEYS' indexes in the order of the keys' names.
constexpr std::array<size_t, 5> kStatKeysSorted = {1, 2, 0, 4, 3}; // atk, def, hp, spc, spd

// The catalogue number of a species byte when the two index maps agree on it, else nothing.
std::optional<int> KnownSpecies(const gamedata::Tables& tables, uint8_t s) {
    if (s < 1 || s > gamedata::kLastIndex) {
        return std::nullopt;
    }
    const uint8_t n = tables.INDEX_TO_CATALON[s];
    // The reverse map must lead back to the same byte: encode writes CATALON_TO_INDEX of the
    // number, so a byte failing this test would come back changed if it were shown as a species.
    if (n < 1 || n > gamedata::kSpeciesCount || tables.CATALON_TO_INDEX[n] != s) {
        return std::nullopt;
    }
    return n;
}

} // namespace

// Keys are added by ascending name rather than by byte offset, because AppendMember is fast only
// in that order.
nlohmann::json CrinCodec::decode(const uint8_t* b) const {
    // Held for the whole call, so names and derived stats come from the same tables.
    const auto snapshot = gamedata::Current();
    const gamedata::Data& data = *snapshot;
    const std::optional<int> species = KnownSpecies(data.tables(), b[0]);
    const uint32_t exp = Be(b + 14, 3);
    // Members are appended in key order (AppendMember) rather than set from initializer lists, which build every pair
    // as an array of its own first: a save holds hundreds of creatures.
    nlohmann::json crin = nlohmann::json::object();
    nlohmann::json::object_t& members = crin.get_ref<nlohmann::json::object_t&>();
    AppendMember(members, "catch_rate", b[7]);
    AppendMember(members, "exp", exp);
    nlohmann::json genes = nlohmann::json::object();
    nlohmann::json::object_t& geneMembers = genes.get_ref<nlohmann::json::object_t&>();
    // Two genes share a byte, the high half first: 0xAB at offset 27 is atk 10 and def 11.
    AppendMember(geneMembers, "atk", b[27] >> 4);
    AppendMember(geneMembers, "def", b[27] & 15);
    AppendMember(geneMembers, "spc", b[28] & 15);
    AppendMember(geneMembers, "spd", b[28] >> 4);
    AppendMember(members, "genes", std::move(genes));
    AppendMember(members, "hp", Be(b + 1, 2));
    AppendMember(members, "level", b[3]);
    nlohmann::json moves = nlohmann::json::array();
    moves.get_ref<nlohmann::json::array_t&>().reserve(4);
    for (size_t i = 0; i < 4; i++) {
        const uint8_t move = b[8 + i];
        const uint8_t mp = b[29 + i];
        // Only a slot with both bytes zero becomes null. Move 0 with leftover MP stays an object,
        // or encode would lose that byte.
        if (move == 0 && mp == 0) {
            moves.push_back(nullptr);
        } else {
            nlohmann::json& slot = moves.emplace_back(nlohmann::json::object());
            nlohmann::json::object_t& slotMembers = slot.get_ref<nlohmann::json::object_t&>();
            AppendMember(slotMembers, "move", vorplin::MoveValue(data, move));
            // The top two bits are the boosts and the low six the MP: 0x9E gives 2 boosts and 30
            // MP.
            AppendMember(slotMembers, "move_boost", mp >> 6);
            AppendMember(slotMembers, "mp", mp & 0x3F);
        }
    }
    AppendMember(members, "moves", std::move(moves));
    AppendMember(members, "nickname", name->decode(b + kNicknameOff));
    AppendMember(members, "ot_id", Be(b + 12, 2));
    AppendMember(members, "ot_name", name->decode(b + otOff));
    // An unrecognised species byte is kept as a plain index, so the creature still survives the
    // round trip.
    if (species) {
        AppendMember(members, "species", vorplin::SpeciesValue(data, *species));
    } else {
        AppendMember(members, "species_index", b[0]);
    }
    nlohmann::json statExp = nlohmann::json::object();
    nlohmann::json::object_t& statMembers = statExp.get_ref<nlohmann::json::object_t&>();
    // k is the place in stored order, so the offset stays right while the keys go in
    // alphabetically: atk has k = 1 and is read at 19.
    for (const size_t k : kStatKeysSorted) {
        AppendMember(statMembers, vorplin::STAT_KEYS[k], Be(b + 17 + 2 * k, 2));
    }
    AppendMember(members, "stat_exp", std::move(statExp));
    AppendMember(members, "status", b[4]);
    AppendMember(members, "type1", b[5]);
    AppendMember(members, "type2", b[6]);
    // Derived figures for the editor, only where the species is known (the formulas need its row).
    if (species) {
        // Climbs while the experience reaches the next level's threshold and stops at 100.
        int64_t level = 1;
        while (level < 100 && exp >= vorplin::ExpForLevel(data, *species, level + 1)) {
            level++;
        }
        const std::array<int64_t, 4> geneValues = {b[27] >> 4, b[27] & 15, b[28] >> 4, b[28] & 15};
        const std::array<int64_t, 5> statExpValues = {Be(b + 17, 2), Be(b + 19, 2), Be(b + 21, 2), Be(b + 23, 2),
                                                      Be(b + 25, 2)};
        // Uses the stored level byte, not the level worked out from the experience; "_info"
        // carries the latter separately.
        const std::array<int64_t, 5> values = vorplin::StatsOf(data, *species, b[3], geneValues, statExpValues);
        nlohmann::json stats = nlohmann::json::object();
        for (size_t k = 0; k < values.size(); k++) {
            stats[vorplin::STAT_KEYS[k]] = values[k];
        }
        nlohmann::json info = nlohmann::json::object();
        info["catalon"] = *species;
        // The HP gene is not stored but made from the lowest bit of each gene, atk first: genes
        // 10, 11, 3 and 5 give bits 0, 1, 1, 1, so 7.
        info["hp_gene"] =
            (geneValues[0] & 1) << 3 | (geneValues[1] & 1) << 2 | (geneValues[2] & 1) << 1 | (geneValues[3] & 1);
        info["stats"] = std::move(stats);
        nlohmann::json& types = info["types"];
        types.push_back(TypeValue(data, b[5]));
        types.push_back(TypeValue(data, b[6]));
        info["level_from_exp"] = level;
        // The underscore sorts before the lower-case letters, so this key goes in by an ordinary
        // lookup and not at the map's end.
        crin["_info"] = std::move(info);
    }
    return crin;
}

// Starts from zeroed bytes. At the top level only a species or an index is required; other numbers
// fall back to 0, the level to 1 and the names to empty text.
Bytes CrinCodec::encode(const nlohmann::json& v) const {
    const auto snapshot = gamedata::Current();
    const gamedata::Data& data = *snapshot;
    static const nlohmann::json kZero = 0;
    static const nlohmann::json kOne = 1;
    const auto field = [&v](const char* key, const nlohmann::json& fallback) -> const nlohmann::json& {
        return Member(v, key, fallback);
    };
    Bytes out(size, 0);
    // The index wins when both keys are present.
    if (v.is_object() && v.contains("species_index")) {
        out[0] = static_cast<uint8_t>(InRange(v["species_index"], 255, kByteRange));
    } else {
        const int64_t n = vorplin::SpeciesLookup(data, v.at("species"));
        // A number outside the catalogue is stored as index 0 instead of being used to read the
        // table.
        out[0] = n >= 1 && n <= gamedata::kSpeciesCount ? data.tables().CATALON_TO_INDEX[static_cast<size_t>(n)] : 0;
    }
    PutBe(out, 1, static_cast<uint64_t>(InRange(field("hp", kZero), 0xFFFF, kTooBig)), 2);
    out[3] = static_cast<uint8_t>(InRange(field("level", kOne), 255, kByteRange));
    out[4] = static_cast<uint8_t>(InRange(field("status", kZero), 255, kByteRange));
    out[5] = static_cast<uint8_t>(InRange(field("type1", kZero), 255, kByteRange));
    out[6] = static_cast<uint8_t>(InRange(field("type2", kZero), 255, kByteRange));
    out[7] = static_cast<uint8_t>(InRange(field("catch_rate", kZero), 255, kByteRange));

    static const nlohmann::json kNoMoves = nlohmann::json::array();
    const nlohmann::json& moves = field("moves", kNoMoves);
    // Entries past the fourth are ignored, and slots not given stay zero, which decode reads as
    // null.
    for (size_t i = 0; i < 4 && i < moves.size(); i++) {
        const nlohmann::json& given = moves[i];
        if (given.is_null()) {
            continue;
        }
        const bool object = given.is_object();
        // An entry may also be a bare move; it then has no boosts and gets the base MP.
        const int64_t id = vorplin::MoveLookup(data, object ? given.at("move") : given);
        const int64_t boosts = PyInt(object ? Member(given, "move_boost", kZero) : kZero);
        // The MP has six bits: a larger value is refused rather than stored as its low bits.
        int64_t mp = 0;
        if (object && given.contains("mp")) {
            mp = PyInt(given["mp"]);
            if (mp < 0 || mp > 63) {
                throw Error("mp must be 0..63");
            }
        } else {
            const int64_t base =
                id >= 1 && id <= gamedata::kMoveCount ? data.tables().MOVE_DATA[static_cast<size_t>(id)].mp : 0;
            // Each boost adds a fifth of the base, at most 7: a base of 40 with 3 boosts gives 40
            // + 3 * 7 = 61. The cap of 63 keeps the result within six bits.
            mp = std::min<int64_t>(base + (boosts & 3) * std::min<int64_t>(base / 5, 7), 63);
        }
        if (id < 0 || id > 255) {
            throw Error(kByteRange);
        }
        out[8 + i] = static_cast<uint8_t>(id);
        // Boosts are masked, not refused, so 5 is stored as 1, in step with the MP formula above.
        out[29 + i] = static_cast<uint8_t>(((static_cast<uint64_t>(boosts) & 3) << 6) | static_cast<uint64_t>(mp));
    }
    PutBe(out, 12, static_cast<uint64_t>(InRange(field("ot_id", kZero), 0xFFFF, kTooBig)), 2);
    PutBe(out, 14, static_cast<uint64_t>(InRange(field("exp", kZero), 0xFFFFFF, kTooBig)), 3);
    static const nlohmann::json kNone = nlohmann::json::object();
    const nlohmann::json& statExp = field("stat_exp", kNone);
    size_t at = 17;
    // The bytes from 17 to 26 follow STAT_KEYS, whatever order the object holds its keys in.
    for (const char* key : vorplin::STAT_KEYS) {
        PutBe(out, at, static_cast<uint64_t>(InRange(Member(statExp, key, kZero), 0xFFFF, kTooBig)), 2);
        at += 2;
    }
    const nlohmann::json& genes = field("genes", kNone);
    const int64_t atk = PyInt(Member(genes, "atk", kZero));
    const int64_t def = PyInt(Member(genes, "def", kZero));
    const int64_t spd = PyInt(Member(genes, "spd", kZero));
    const int64_t spc = PyInt(Member(genes, "spc", kZero));
    // The word is built from the whole values: any part that reaches past 16 bits, or is negative, is refused.
    if (atk < 0 || def < 0 || spd < 0 || spc < 0 || atk > 0xF || def > 0xFF || spd > 0xFFF || spc > 0xFFFF) {
        throw Error(kTooBig);
    }
    // Four bits each from the top down, as decode splits them: atk 15, def 10, spd 5 and spc 3
    // give 0xFA53.
    PutBe(out, 27, static_cast<uint64_t>(atk << 12 | def << 8 | spd << 4 | spc), 2);
    static const nlohmann::json kEmpty = "";
    PlaceField(out, kNicknameOff, name->encode(field("nickname", kEmpty)), name->size);
    PlaceField(out, otOff, name->encode(field("ot_name", kEmpty)), name->size);
    return out;
}

namespace vorplin {

const TextCodec* Name() {
    static const TextCodec name(6, false, true, 0x50);
    return &name;
}

const CrinCodec* Crin() {
    // The names are packed at the end: 33 + 6 = 39 starts the second one and 39 + 6 = 45 ends the
    // record.
    static const CrinCodec crin(45, Name(), 39);
    return &crin;
}

const CrinCodec* WesternCrin() {
    static const TextCodec name(11, true, false, 0x00);
    // With 11-byte names the same sums give 33 + 11 = 44 and 44 + 11 = 55. The codec keeps a
    // pointer to name, so name has to be static too.
    static const CrinCodec crin(55, &name, 44);
    return &crin;
}

CodecPtr CrinPtr() {
    // Crin() returns a static object, which must not be deleted when the last shared pointer to it
    // goes.
    static const CodecPtr pointer(Crin(), [](const Codec*) {});
    return pointer;
}

} // namespace vorplin

} // namespace tarvel_save
