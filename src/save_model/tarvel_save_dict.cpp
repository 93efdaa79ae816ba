/*
 * Turns a whole save into one JSON dictionary and back, and applies edits made in that form.
 * ToDict decodes the primary copy of each record and keeps the backup's bytes only where they
 * differ; FromDict rebuilds the image from both. Edit finds the records that changed and hands
 * them to SetRecord, which encodes each one and writes it to both copies. On top of these,
 * EncodeEdit applies an edited dictionary to a base one, while MakeCrinRequest builds a single
 * creature and touches no save.
 */
#include "save_model/tarvel_save.h"

#include <algorithm>
#include <cstring>

namespace tarvel_save {
namespace {

constexpr size_t kContinueCrins = 6;
constexpr size_t kCrinSize = 45;
// Entries start after 20 header bytes and end where the 6-byte footer of a 1376-byte box begins:
// (1370 - 20) / 45 makes 30 slots. These values must stay in step with the box body's layout.
constexpr size_t kBoxEntriesOff = 20;
constexpr size_t kBoxBodyEnd = 1370;

bool IsContinue(const RecordRef& ref) {
    return ref.type->key == "continue";
}

// An indexed record is pushed, not placed by its index, so records must arrive in ascending order,
// as Records() lists them.
void Append(nlohmann::json& dictionary, const RecordRef& ref, nlohmann::json record) {
    const std::string& key = ref.path[0].get_ref<const std::string&>();
    if (ref.path.size() == 1) {
        dictionary[key] = std::move(record);
        return;
    }
    if (!dictionary.contains(key)) {
        dictionary[key] = nlohmann::json::array();
    }
    dictionary[key].push_back(std::move(record));
}

} // namespace

nlohmann::json SaveFile::DecodeRecord(const RecordRef& ref, bool backup) const {
    // Read in place: a copy of the record would be one more block per decode.
    const uint8_t* bytes = data.data() + ref.offset + (backup ? ref.size() : 0);
    nlohmann::json record = ref.type->body->decode(bytes);
    const std::string footer = FooterState(bytes, ref.size());
    // A recognised footer is kept as a word and rebuilt by EncodeRecord. An unrecognised one is
    // kept as its six bytes, so a damaged record comes back unchanged.
    record["_footer"] =
        footer == "invalid" ? nlohmann::json{{"raw", Hex(bytes + ref.size() - 6, 6)}} : nlohmann::json(footer);
    if (IsContinue(ref)) {
        const int64_t count = PyInt(record.at("count"));
        nlohmann::json& crins = record.at("vorplin");
        // The body codec delivers the creatures as raw text, and only the slots in use are
        // expanded here. A count of 9 still stops at 6, and slots beyond the count stay text,
        // which keeps whatever bytes they hold.
        for (int64_t i = 0; i < count && i < static_cast<int64_t>(kContinueCrins); i++) {
            const Bytes raw = RawFromJson(crins[static_cast<size_t>(i)].get<std::string>(), kCrinSize);
            crins[static_cast<size_t>(i)] = vorplin::Crin()->decode(raw.data());
        }
    }
    return record;
}

Bytes SaveFile::EncodeRecord(const RecordRef& ref, const nlohmann::json& given) const {
    // Only the continue record's creatures are rewritten before encoding; every other body is encoded as given.
    nlohmann::json rewritten;
    const bool creatures =
        IsContinue(ref) && given.is_object() && given.contains("vorplin") && given["vorplin"].is_array();
    if (creatures) {
        rewritten = given;
        for (auto& entry : rewritten["vorplin"]) {
            // Entries that are still text are the slots DecodeRecord did not expand; the body
            // codec takes them as they are.
            if (entry.is_object()) {
                const Bytes raw = vorplin::Crin()->encode(entry);
                entry = RawToJson(raw.data(), raw.size());
            }
        }
    }
    const nlohmann::json& body = creatures ? rewritten : given;
    const size_t size = ref.size();
    Bytes bytes(size, 0);
    PlaceField(bytes, 0, ref.type->body->encode(body), ref.type->body->size);
    static const nlohmann::json kValid = "valid";
    // A record without a "_footer" is encoded as valid.
    const nlohmann::json& footer = Member(body, "_footer", kValid);
    // Raw footer bytes are stored as given and no sum is computed for them.
    if (footer.is_object()) {
        const Bytes raw = FromHex(footer.at("raw").get<std::string>());
        if (raw.size() != 6) {
            throw Error("footer must be 6 bytes");
        }
        std::copy(raw.begin(), raw.end(), bytes.end() - 6);
        return bytes;
    }
    const bool valid = footer == "valid";
    // The marker has to be in place before the sum is taken, because Checksum covers it.
    std::memcpy(bytes.data() + size - 6, valid ? "VORP" : "XXXX", 4);
    // A footer word other than "valid" gives the pending form, whose sum has its low byte
    // inverted: 0x1234 is stored as 0x12CB. FooterState looks for exactly this.
    const uint16_t sum = static_cast<uint16_t>(Checksum(bytes.data(), size) ^ (valid ? 0 : 0x00FF));
    bytes[size - 2] = static_cast<uint8_t>(sum >> 8);
    bytes[size - 1] = static_cast<uint8_t>(sum & 0xFF);
    return bytes;
}

// With commit the footer becomes valid and the bit of value 2 in flags is cleared, so 7 becomes 5;
// without it both are encoded as given.
void SaveFile::SetRecord(const RecordRef& ref, const nlohmann::json& given, bool commit) {
    nlohmann::json body = given;
    if (commit) {
        body["_footer"] = "valid";
        if (body.contains("flags")) {
            body["flags"] = PyInt(body["flags"]) & ~int64_t{2};
        }
    }
    const Bytes bytes = EncodeRecord(ref, body);
    // One differing copy is enough to write, so an outdated backup is replaced even when the
    // primary already matches.
    if (bytes != RecordBytes(ref, false) || bytes != RecordBytes(ref, true)) {
        WriteRecord(ref, bytes);
    }
}

nlohmann::json SaveFile::ToDict() const {
    nlohmann::json dictionary = {{"format", "pellaroo-tarvel-sram"}, {"version", 1}};
    for (const RecordRef& ref : Records()) {
        nlohmann::json record = DecodeRecord(ref, false);
        const uint8_t* primary = data.data() + ref.offset;
        const uint8_t* backup = primary + ref.size();
        // Footers are compared too, so copies with equal bodies but different footers also keep
        // "_backup".
        if (!std::equal(primary, backup, backup)) {
            record["_backup"] = Hex(backup, ref.size());
        }
        Append(dictionary, ref, std::move(record));
    }
    dictionary["_tail"] = RawToJson(data.data() + kTailOffset, kTailSize);
    return dictionary;
}

// The dictionary must hold "_tail" and each record in the table: a missing one throws and is not
// replaced by a fresh record.
SaveFile SaveFile::FromDict(const nlohmann::json& dictionary) {
    SaveFile file(Bytes(kSaveSize, 0));
    const Bytes tail = RawFromJson(dictionary.at("_tail").get<std::string>(), static_cast<long long>(kTailSize));
    std::copy(tail.begin(), tail.end(), file.data.begin() + static_cast<std::ptrdiff_t>(kTailOffset));
    for (const RecordRef& ref : Records()) {
        const nlohmann::json& body = GetPath(dictionary, ref.path);
        const Bytes primary = file.EncodeRecord(ref, body);
        const auto at = file.data.begin() + static_cast<std::ptrdiff_t>(ref.offset);
        std::copy(primary.begin(), primary.end(), at);
        // The backup is the primary again unless the dictionary keeps its own bytes: no second copy of the record.
        const auto kept = body.is_object() ? body.find("_backup") : body.end();
        // The end iterator covers two cases, an object without "_backup" and a body that is no
        // object.
        if (kept == body.end()) {
            std::copy(primary.begin(), primary.end(), at + static_cast<std::ptrdiff_t>(ref.size()));
            continue;
        }
        const Bytes backup = FromHex(kept->get<std::string>());
        // A longer backup would run into the record behind it.
        if (backup.size() != ref.size()) {
            throw Error("_backup of " + ref.key() + " has the wrong size");
        }
        std::copy(backup.begin(), backup.end(), at + static_cast<std::ptrdiff_t>(ref.size()));
    }
    return file;
}

// Records that compare equal keep their bytes, including a backup that differs from its primary.
// Only records are written back; a change to "_tail" or "format" has no effect on the file.
void SaveFile::Edit(const std::function<void(nlohmann::json&)>& function) {
    nlohmann::json dictionary = ToDict();
    const nlohmann::json before = dictionary;
    function(dictionary);
    for (const RecordRef& ref : Records()) {
        const nlohmann::json& now = GetPath(dictionary, ref.path);
        const nlohmann::json& old = GetPath(before, ref.path);
        if (now == old) {
            continue;
        }
        nlohmann::json copy = now;
        if (copy.is_object()) {
            // SetRecord writes the new bytes to both copies, so the old backup no longer applies.
            copy.erase("_backup");
        }
        SetRecord(ref, copy, true);
    }
}

// Goes by the word in the dictionary; no checksum is computed here.
bool IsValidRecord(const nlohmann::json& record) {
    return record.is_object() && record.contains("_footer") && record["_footer"] == "valid";
}

// Boxes are paired by position. The edited copy is completed before Edit runs, because the bytes
// of removed entries are gone from the file once their box is rewritten.
Bytes EncodeEdit(const nlohmann::json& base, const nlohmann::json& edited) {
    SaveFile file = SaveFile::FromDict(base);
    nlohmann::json e = edited;
    const nlohmann::json& oldBoxes = base.at("boxes");
    nlohmann::json& newBoxes = e.at("boxes");
    for (size_t i = 0; i < oldBoxes.size() && i < newBoxes.size(); i++) {
        const nlohmann::json& old = oldBoxes[i];
        nlohmann::json& now = newBoxes[i];
        if (Get(old, "_footer", nullptr) != "valid") {
            continue;
        }
        const size_t p = Get(now, "entries", nlohmann::json::array()).size();
        const size_t w = Get(old, "entries", nlohmann::json::array()).size();
        // Only a box that lost entries needs its old bytes, and an "_unused_entries" supplied with
        // the edit takes precedence.
        if (p >= w || (now.is_object() && now.contains("_unused_entries"))) {
            continue;
        }
        // The bytes that the removed entries leave behind survive the edit instead of being zeroed.
        const Bytes primary = file.RecordBytes(SaveFile::Record(nlohmann::json::array({"boxes", i})), false);
        // Going from 5 entries to 3 gives 20 + 45 * 3 = 155, so the 1215 bytes from the fourth
        // slot to the end of the body are kept.
        const size_t from = kBoxEntriesOff + kCrinSize * p;
        if (from < kBoxBodyEnd &&
            std::any_of(primary.begin() + static_cast<std::ptrdiff_t>(from),
                        primary.begin() + static_cast<std::ptrdiff_t>(kBoxBodyEnd), [](uint8_t b) { return b != 0; })) {
            now["_unused_entries"] = RawToJson(primary.data() + from, kBoxBodyEnd - from);
        }
    }
    file.Edit([&e](nlohmann::json& dictionary) { dictionary = e; });
    return file.data;
}

// Checks the ranges, fills in defaults, lets MakeCrin assemble the creature and then sets the
// boosts. Out-of-range levels, genes and stat experience throw.
nlohmann::json MakeCrinRequest(const nlohmann::json& request) {
    const bool western = Truthy(Get(request, "western", nullptr));
    const int64_t level = PyInt(request.at("level"));
    if (level < 1 || level > 100) {
        throw Error("level must be 1..100");
    }
    const auto integers = [](const nlohmann::json& given) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [key, value] : given.items()) {
            values[key] = PyInt(value);
        }
        return values;
    };
    const nlohmann::json givenGenes = Get(request, "genes", nullptr);
    // A given object replaces the defaults as a whole; keys it lacks are not filled in here.
    const nlohmann::json genes =
        Truthy(givenGenes) ? integers(givenGenes) : nlohmann::json{{"atk", 15}, {"def", 15}, {"spd", 15}, {"spc", 15}};
    const nlohmann::json givenStatExp = Get(request, "stat_exp", nullptr);
    const nlohmann::json statExp = Truthy(givenStatExp)
                                       ? integers(givenStatExp)
                                       : nlohmann::json{{"hp", 0}, {"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0}};
    for (const auto& [key, value] : genes.items()) {
        if (value.get<int64_t>() < 0 || value.get<int64_t>() > 15) {
            throw Error("genes must be 0..15");
        }
    }
    for (const auto& [key, value] : statExp.items()) {
        if (value.get<int64_t>() < 0 || value.get<int64_t>() > 65535) {
            throw Error("stat experience must be 0..65535");
        }
    }
    nlohmann::json selected = nlohmann::json::array();
    nlohmann::json moves = nullptr;
    // null, meaning the request names no moves, is passed on as distinct from an empty list. The
    // test also guards request["moves"], since operator[] on a const object needs the key to
    // exist.
    if (!Get(request, "moves", nullptr).is_null()) {
        moves = nlohmann::json::array();
        for (const auto& entry : request["moves"]) {
            // Blank entries are dropped and the gaps close up. Both lists grow together, so index
            // i stands for the same move in each, which the boost loop below relies on.
            if (Truthy(entry) && Truthy(Get(entry, "move", nullptr))) {
                selected.push_back(entry);
                moves.push_back(entry["move"]);
            }
        }
    }
    const nlohmann::json nickname = Truthy(Get(request, "nickname", nullptr)) ? request["nickname"] : nlohmann::json();
    const nlohmann::json& species = request.at("species");
    const nlohmann::json otName = Get(request, "ot_name", western ? "TARVEL" : "ソラト");
    const int64_t otId = PyInt(Get(request, "ot_id", 0));
    nlohmann::json creature = vorplin::MakeCrin(species, level, moves, nickname, otName, otId, genes, statExp, western);
    for (size_t i = 0; i < selected.size() && i < 4; i++) {
        const nlohmann::json boost = Get(selected[i], "move_boost", nullptr);
        if (creature["moves"][i].is_null() || !Truthy(boost)) {
            continue;
        }
        // Clamped, where encode would mask: a boost of 5 becomes 3 here instead of 1. The MP is
        // then set to the maximum for that boost.
        const int64_t used = std::clamp<int64_t>(PyInt(boost), 0, 3);
        creature["moves"][i]["move_boost"] = used;
        creature["moves"][i]["mp"] = vorplin::MaxMp(vorplin::MoveLookup(selected[i]["move"]), used);
    }
    const CrinCodec* codec = western ? vorplin::WesternCrin() : vorplin::Crin();
    const Bytes bytes = codec->encode(creature);
    // Decoding the encoded bytes makes the answer and its warnings describe what would really be
    // stored, with "_info" added.
    nlohmann::json crin = codec->decode(bytes.data());
    nlohmann::json warnings = nlohmann::json::array();
    for (const std::string& warning : vorplin::Validate(crin)) {
        warnings.push_back(warning);
    }
    return {{"crin", std::move(crin)}, {"warnings", std::move(warnings)}};
}

} // namespace tarvel_save
