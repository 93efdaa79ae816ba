/*
 * Converts one fixed-size record between its bytes and an editable JSON object. CrinCodec::decode
 * reads the fields at fixed offsets, with numbers of several bytes stored high byte first, and
 * adds a derived _info block that encode does not read. CrinCodec::encode starts from zeroed
 * bytes, fills most absent fields with defaults and throws Error when a range-checked number does
 * not fit. The codec objects at the end share this layout and differ in name length, which moves
 * the second name and the total size.
 */
#include "port/save_editor/tarvel_save_codec.h"
#include "port/save_editor/tarvel_save_gamedata.h"

#include <algorithm>
#include <optional>

namespace tarvel_save {
namespace {

constexpr size_t kNicknameOff = 33;

uint32_t Be(const uint8_t* bytes, size_t n) {
    uint32_t value = 0;
    for (size_t i = 0; i < n; i++) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Works from the last byte back, so 300 in two bytes becomes 0x01 0x2C. Bits above n bytes are
// dropped without an error, which is why callers check the range first.
void PutBe(Bytes& out, size_t off, uint64_t value, size_t n) {
    for (size_t i = n; i-- > 0;) {
        out[off + i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

int64_t InRange(const nlohmann::json& value, int64_t high, const char* message) {
    const int64_t v = PyInt(value);
    if (v < 0 || v > high) {
        throw Error(message);
    }
    return v;
}

nlohmann::json TypeValue(uint8_t type) {
    const auto name = vorplin::TypeName(type);
    return name ? nlohmann::json(*name) : nlohmann::json();
}

constexpr const char* kByteRange = "byte must be in range(0, 256)";
constexpr const char* kTooBig = "int too big to convert";

// The catalogue number of a species byte when the two index maps agree on it, else nothing.
std::optional<int> KnownSpecies(const gamedata::Tables& tables, uint8_t s) {
    if (s < 1 || s > gamedata::kLastIndex) {
        return std::nullopt;
    }
    // Both tables must agree. If the number led back to another byte, a record decoded by species
    // could come out of encode with a different first byte.
    const uint8_t n = tables.INDEX_TO_CATALON[s];
    if (n < 1 || n > gamedata::kSpeciesCount || tables.CATALON_TO_INDEX[n] != s) {
        return std::nullopt;
    }
    return n;
}

} // namespace

nlohmann::json CrinCodec::decode(const uint8_t* b) const {
    const auto data = gamedata::Current();
    const gamedata::Tables& tables = data->tables();
    nlohmann::json crin = nlohmann::json::object();
    const std::optional<int> species = KnownSpecies(tables, b[0]);
    if (species) {
        crin["species"] = vorplin::SpeciesValue(*species);
    } else {
        crin["species_index"] = b[0];
    }
    crin["level"] = b[3];
    crin["hp"] = Be(b + 1, 2);
    crin["status"] = b[4];
    crin["type1"] = b[5];
    crin["type2"] = b[6];
    crin["catch_rate"] = b[7];
    nlohmann::json moves = nlohmann::json::array();
    for (size_t i = 0; i < 4; i++) {
        const uint8_t move = b[8 + i];
        const uint8_t mp = b[29 + i];
        // A slot counts as empty only when both bytes are zero; move 0 with an MP byte set stays
        // an entry so that the byte is not lost.
        if (move == 0 && mp == 0) {
            moves.push_back(nullptr);
        } else {
            // The MP byte packs two values: 0xCF gives mp 15 from the low six bits and move_boost
            // 3 from the top two.
            moves.push_back({{"move", vorplin::MoveValue(move)}, {"mp", mp & 0x3F}, {"move_boost", mp >> 6}});
        }
    }
    crin["moves"] = std::move(moves);
    crin["ot_id"] = Be(b + 12, 2);
    crin["exp"] = Be(b + 14, 3);
    crin["stat_exp"] = {{"hp", Be(b + 17, 2)},
                        {"atk", Be(b + 19, 2)},
                        {"def", Be(b + 21, 2)},
                        {"spd", Be(b + 23, 2)},
                        {"spc", Be(b + 25, 2)}};
    crin["genes"] = {{"atk", b[27] >> 4}, {"def", b[27] & 15}, {"spd", b[28] >> 4}, {"spc", b[28] & 15}};
    crin["nickname"] = name->decode(b + kNicknameOff);
    crin["ot_name"] = name->decode(b + otOff);
    // Derived figures for the editor, only where the species is known (the formulas need its row).
    if (species) {
        const uint32_t exp = Be(b + 14, 3);
        int64_t level = 1;
        // Climbs while the experience reaches the next level's need and stops at 100. The result
        // can differ from the stored level in b[3], which the stats below use.
        while (level < 100 && exp >= vorplin::ExpForLevel(*species, level + 1)) {
            level++;
        }
        crin["_info"] = {{"catalon", *species},
                         {"hp_gene", vorplin::HpGene(crin["genes"])},
                         {"stats", vorplin::CalcStats(*species, b[3], crin["genes"], crin["stat_exp"])},
                         {"types", nlohmann::json::array({TypeValue(b[5]), TypeValue(b[6])})},
                         {"level_from_exp", level}};
    }
    return crin;
}

Bytes CrinCodec::encode(const nlohmann::json& v) const {
    Bytes out(size, 0);
    if (v.is_object() && v.contains("species_index")) {
        out[0] = static_cast<uint8_t>(InRange(v["species_index"], 255, kByteRange));
    } else {
        // Without species_index the species key is required, as at throws when it is missing. A
        // number outside the list is written as byte 0.
        const int64_t n = vorplin::SpeciesLookup(v.at("species"));
        out[0] = static_cast<uint8_t>(n >= 1 && n <= gamedata::kSpeciesCount ? vorplin::CatalonToIndex(n) : 0);
    }
    PutBe(out, 1, static_cast<uint64_t>(InRange(Get(v, "hp", 0), 0xFFFF, kTooBig)), 2);
    out[3] = static_cast<uint8_t>(InRange(Get(v, "level", 1), 255, kByteRange));
    out[4] = static_cast<uint8_t>(InRange(Get(v, "status", 0), 255, kByteRange));
    out[5] = static_cast<uint8_t>(InRange(Get(v, "type1", 0), 255, kByteRange));
    out[6] = static_cast<uint8_t>(InRange(Get(v, "type2", 0), 255, kByteRange));
    out[7] = static_cast<uint8_t>(InRange(Get(v, "catch_rate", 0), 255, kByteRange));

    const nlohmann::json moves = Get(v, "moves", nlohmann::json::array());
    // Moves after the fourth are ignored, and null or absent ones keep the zero bytes that decode
    // reads as an empty slot.
    for (size_t i = 0; i < 4 && i < moves.size(); i++) {
        const nlohmann::json& given = moves[i];
        if (given.is_null()) {
            continue;
        }
        const nlohmann::json entry = given.is_object() ? given : nlohmann::json{{"move", given}};
        const int64_t id = vorplin::MoveLookup(entry.at("move"));
        const int64_t boosts = PyInt(Get(entry, "move_boost", 0));
        // Only the low six bits of the MP are stored, so the full MP is computed modulo 64.
        uint64_t mp = 0;
        if (entry.contains("mp")) {
            mp = static_cast<uint64_t>(PyInt(entry["mp"]));
        } else {
            const uint64_t base = id >= 1 && id <= gamedata::kMoveCount
                                      ? gamedata::Current()->tables().MOVE_DATA[static_cast<size_t>(id)].mp
                                      : 0;
            // Each boost adds a fifth of the base, rounded down: base 35 with 3 boosts gives 35 +
            // 3 * 7 = 56.
            mp = base + static_cast<uint64_t>(boosts) * (base / 5);
        }
        if (id < 0 || id > 255) {
            throw Error(kByteRange);
        }
        out[8 + i] = static_cast<uint8_t>(id);
        out[29 + i] = static_cast<uint8_t>(((static_cast<uint64_t>(boosts) & 3) << 6) | (mp & 0x3F));
    }
    PutBe(out, 12, static_cast<uint64_t>(InRange(Get(v, "ot_id", 0), 0xFFFF, kTooBig)), 2);
    PutBe(out, 14, static_cast<uint64_t>(InRange(Get(v, "exp", 0), 0xFFFFFF, kTooBig)), 3);
    const nlohmann::json statExp = Get(v, "stat_exp", nlohmann::json::object());
    size_t at = 17;
    // The offset moves on two bytes per key, so STAT_KEYS has to keep decode's order: hp, atk,
    // def, spd, spc.
    for (const char* key : vorplin::STAT_KEYS) {
        PutBe(out, at, static_cast<uint64_t>(InRange(Get(statExp, key, 0), 0xFFFF, kTooBig)), 2);
        at += 2;
    }
    const nlohmann::json genes = Get(v, "genes", nlohmann::json::object());
    const int64_t atk = PyInt(Get(genes, "atk", 0));
    const int64_t def = PyInt(Get(genes, "def", 0));
    const int64_t spd = PyInt(Get(genes, "spd", 0));
    const int64_t spc = PyInt(Get(genes, "spc", 0));
    // The word is built from the whole values: any part that reaches past 16 bits, or is negative, is refused.
    if (atk < 0 || def < 0 || spd < 0 || spc < 0 || atk > 0xF || def > 0xFF || spd > 0xFFF || spc > 0xFFFF) {
        throw Error(kTooBig);
    }
    PutBe(out, 27, static_cast<uint64_t>(atk << 12 | def << 8 | spd << 4 | spc), 2);
    PlaceField(out, kNicknameOff, name->encode(Get(v, "nickname", "")), name->size);
    PlaceField(out, otOff, name->encode(Get(v, "ot_name", "")), name->size);
    return out;
}

namespace vorplin {

const TextCodec* Name() {
    static const TextCodec name(6, false, true, 0x50);
    return &name;
}

// The sizes follow from the name length: 33 + 6 puts the second name at 39, and 39 + 6 ends the
// record at 45.
const CrinCodec* Crin() {
    static const CrinCodec crin(45, Name(), 39);
    return &crin;
}

// With names of 11 bytes the second starts at 33 + 11 = 44 and the record ends at 55. The codec is
// given the name's address, so both are static.
const CrinCodec* WesternCrin() {
    static const TextCodec name(11, true, false, 0x00);
    static const CrinCodec crin(55, &name, 44);
    return &crin;
}

CodecPtr CrinPtr() {
    // The codec is a static object, so the shared pointer gets a deleter that does nothing.
    static const CodecPtr pointer(Crin(), [](const Codec*) {});
    return pointer;
}

} // namespace vorplin

} // namespace tarvel_save
