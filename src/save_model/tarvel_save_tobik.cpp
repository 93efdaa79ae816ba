/*
 * Reads a Tobik save image into a JSON dictionary and writes an edited dictionary back into the
 * image. ToDict decodes the fields, the party and the boxes; Apply compares the edited dictionary
 * with the base one and rewrites the parts that differ, so other bytes keep their old values. The
 * current box has a working copy besides its slot in a bank: BoxBytes chooses which to read, and
 * WriteBox updates both. WriteBox notes the touched banks in mBanks, and Apply ends with
 * FixChecksums, which has to follow the other writes. GameInfo stands apart and works from file
 * paths and the cartridge header.
 */
#include "save_model/tarvel_save_tobik.h"

#include "lumo/utils/RegularFile.h"

#include "lumo/utils/ByteOrder.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
#include "save_model/tarvel_save_codec.h"
#include "save_model/tarvel_save_gamedata.h"

#include <algorithm>
#include <set>
#include <unistd.h>

namespace tarvel_save::tobik {
namespace {

// Offsets count from the start of the image, except where a constant is added to a bank or list
// start.
constexpr size_t kPlayerName = Port::TobikLayout::Western::kName;
constexpr size_t kOwned = 0x25A3;
constexpr size_t kSeen = 0x25B6;
// One bit per catalogue number: 19 bytes hold 152 bits. The owned field at 0x25A3 therefore ends
// where the seen field at 0x25B6 begins.
constexpr size_t kCatalonBytes = 19;
constexpr size_t kBag = 0x25C9;
constexpr size_t kMoney = 0x25F3;
constexpr size_t kRivalName = Port::TobikLayout::Western::kRival;
constexpr size_t kBadges = 0x2602;
constexpr size_t kTrainerId = Port::TobikLayout::Western::kTrainerId;
constexpr size_t kHappiness = 0x271C;
constexpr size_t kPcItems = 0x27E6;
constexpr size_t kCurrentBox = Port::TobikLayout::Western::kCurrentBox;
constexpr size_t kHours = 0x2CED;
constexpr size_t kMinutes = 0x2CEF;
constexpr size_t kSeconds = 0x2CF0;
constexpr size_t kParty = Port::TobikLayout::Western::kParty;
constexpr size_t kWorkingBox = Port::TobikLayout::Western::kBoxData;
constexpr size_t kMainChecksum = Port::TobikLayout::Western::kChecksum;
// This offset and kBoxChecksums count from the start of a bank, not of the image.
constexpr size_t kBankChecksum = Port::TobikLayout::Western::kBankChecksum;
constexpr size_t kBoxChecksums = Port::TobikLayout::Western::kBoxChecksums;
constexpr size_t kNameSize = Port::TobikLayout::Western::kNameBytes;
constexpr size_t kBoxSize = Port::TobikLayout::Western::kBoxBytes;
constexpr int kBoxCount = static_cast<int>(Port::TobikLayout::Western::kBoxes);
// A full bag takes a count byte, 20 pairs and an end marker, 42 bytes in all, which is the
// distance from kBag to kMoney.
constexpr size_t kBagCapacity = 20;
constexpr size_t kPcCapacity = 50;

// Describes a list that starts with a count byte, the species bytes and a 0xFF end marker. crins,
// ots and nicks are offsets from the list's start, and crinSize is the distance between records.
// party marks records that carry a level and stats after their first 33 bytes.
struct CrinList {
    size_t capacity, crinSize, crins, ots, nicks, size;
    bool party;
};
namespace WesternLayout = Port::TobikLayout::Western;
constexpr CrinList kBoxList{WesternLayout::kBoxCreatures,
                            Port::TobikLayout::kBoxRecordBytes,
                            0x016,
                            0x2AA,
                            0x386,
                            WesternLayout::kBoxBytes,
                            false};
// The offsets follow from the sizes: six records of 44 bytes fill 0x008 to 0x110, and six names of
// 11 bytes fill 0x110 to 0x152.
constexpr CrinList kPartyList{6,     Port::TobikLayout::kPartyRecordBytes, 0x008, 0x110,
                              0x152, WesternLayout::kPartyBytes,           true};

const TextCodec& NameCodec() {
    static const TextCodec codec(kNameSize, true, false, 0x00);
    return codec;
}

using Port::TobikLayout::SumComplement;

// A count of 0 followed directly by the 0xFF end marker.
Bytes EmptyBox() {
    Bytes box(kBoxSize, 0x00);
    box[1] = 0xFF;
    return box;
}

// The elements of a list value: none for null, the members of an object, the value itself for anything else.
std::vector<nlohmann::json> Elements(const nlohmann::json& value) {
    std::vector<nlohmann::json> elements;
    if (value.is_null()) {
        return elements;
    }
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value) {
            elements.push_back(element);
        }
        return elements;
    }
    elements.push_back(value);
    return elements;
}

// A count of zero or above the capacity gives an empty array, so a damaged count cannot lead the
// loop past the list.
nlohmann::json DecodeList(const CrinList& layout, const uint8_t* list) {
    nlohmann::json crins = nlohmann::json::array();
    const size_t count = list[0];
    if (count == 0 || count > layout.capacity) {
        return crins;
    }
    for (size_t k = 0; k < count; k++) {
        // The record codec takes one block of 55 bytes: 33 of record, then 11 from nicks and 11
        // from ots. The list stores ots before nicks, so the two swap places here. In a party
        // record the level and stats after byte 33 are left out.
        uint8_t joined[55];
        std::copy_n(list + layout.crins + k * layout.crinSize, 33, joined);
        std::copy_n(list + layout.nicks + k * kNameSize, kNameSize, joined + 33);
        std::copy_n(list + layout.ots + k * kNameSize, kNameSize, joined + 44);
        crins.push_back(vorplin::WesternCrin()->decode(joined));
    }
    return crins;
}

// Writes a name into its 11-byte slot only up to and including its terminator; the rest keeps its old bytes.
void PutName(Bytes& list, size_t at, const uint8_t* name) {
    for (size_t i = 0; i < kNameSize; i++) {
        list[at + i] = name[i];
        if (name[i] == 0x50) {
            break;
        }
    }
}

// Turns list entries into the bytes of a whole list. Working on a copy of old keeps the record and
// name bytes of slots beyond the new count.
Bytes EncodeList(const CrinList& layout, const Bytes& old, const nlohmann::json& value) {
    const std::vector<nlohmann::json> entries = Elements(value);
    if (entries.size() > layout.capacity) {
        throw Error("at most " + std::to_string(layout.capacity) + " Vorplin");
    }
    Bytes list = old;
    const size_t count = entries.size();
    list[0] = static_cast<uint8_t>(count);
    for (size_t k = 0; k < count; k++) {
        list[1 + k] = 0;
    }
    // The marker goes right behind the last species byte. For a full party of six that is offset
    // 7, the last byte before the records at 0x008.
    list[1 + count] = 0xFF;
    for (size_t k = 0; k < count; k++) {
        const Bytes crin = vorplin::WesternCrin()->encode(entries[k]);
        // The species byte is stored twice, here and as the first byte of the record, and the two
        // must agree.
        list[1 + k] = crin[0];
        Bytes record(crin.begin(), crin.begin() + 33);
        if (layout.party) {
            const auto catalon = vorplin::IndexToCatalon(crin[0]);
            if (!catalon || *catalon < 1) {
                throw Error("'NoneType' object is not subscriptable");
            }
            const int64_t level = PyInt(entries[k].at("level"));
            if (level < 0 || level > 255) {
                throw Error("byte must be in range(0, 256)");
            }
            // The stats are computed from species, level, genes and stat_exp, so stat values in
            // the entry itself are not used.
            const nlohmann::json stats =
                vorplin::CalcStats(*catalon, level, entries[k].at("genes"), entries[k].at("stat_exp"));
            record.push_back(static_cast<uint8_t>(level));
            for (const char* key : vorplin::STAT_KEYS) {
                const auto stat = static_cast<uint16_t>(stats[key].get<int64_t>());
                // Stats are stored high byte first: 300 becomes 0x01 0x2C.
                record.push_back(static_cast<uint8_t>(stat >> 8));
                record.push_back(static_cast<uint8_t>(stat & 0xFF));
            }
        }
        std::copy(record.begin(), record.end(),
                  list.begin() + static_cast<std::ptrdiff_t>(layout.crins + k * layout.crinSize));
        // 44 and 33 are the places DecodeList uses in its joined block, so both directions agree
        // on which name is which.
        PutName(list, layout.ots + k * kNameSize, crin.data() + 44);
        PutName(list, layout.nicks + k * kNameSize, crin.data() + 33);
    }
    return list;
}

// Number n sits in bit (n - 1) % 8 of byte (n - 1) / 8, lowest bit first: number 10 is bit 1 of
// byte 1.
nlohmann::json Flags(const uint8_t* field) {
    nlohmann::json numbers = nlohmann::json::array();
    for (int n = 1; n <= gamedata::kSpeciesCount; n++) {
        if ((field[(n - 1) / 8] >> ((n - 1) % 8) & 1) != 0) {
            numbers.push_back(n);
        }
    }
    return numbers;
}

// As in DecodeList, a count above the capacity is read as an empty list, not cut short.
nlohmann::json Items(const uint8_t* list, size_t capacity) {
    nlohmann::json items = nlohmann::json::array();
    if (list[0] > capacity) {
        return items;
    }
    for (size_t i = 0; i < list[0]; i++) {
        items.push_back({{"item", list[1 + 2 * i]}, {"quantity", list[2 + 2 * i]}});
    }
    return items;
}

// Bytes behind the end marker keep their old values, because Items reads no further than the
// count.
void ItemsEncode(uint8_t* list, const nlohmann::json& value, size_t capacity) {
    const std::vector<nlohmann::json> entries = Elements(value);
    if (entries.size() > capacity) {
        throw Error("there is room for " + std::to_string(capacity) + " items at most");
    }
    list[0] = static_cast<uint8_t>(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const int64_t item = PyInt(entries[i].at("item"));
        if (item < 0 || item > 255) {
            throw Error("byte must be in range(0, 256)");
        }
        list[1 + 2 * i] = static_cast<uint8_t>(item);
        // Quantities are clamped, not refused: 0 becomes 1 and 150 becomes 99. An item number
        // outside a byte throws instead.
        list[2 + 2 * i] = static_cast<uint8_t>(std::clamp<int64_t>(PyInt(entries[i].at("quantity")), 1, 99));
    }
    list[1 + 2 * entries.size()] = 0xFF;
}

// Lets Apply compare number lists regardless of their order.
std::vector<int64_t> Sorted(const nlohmann::json& value) {
    std::vector<int64_t> numbers;
    for (const auto& element : Elements(value)) {
        numbers.push_back(PyInt(element));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Catalogue numbers have one bit each in the 19-byte fields; any other number would write outside them.
void CheckCatalon(int64_t n) {
    if (n < 1 || n > gamedata::kSpeciesCount) {
        throw Error("catalogue number " + std::to_string(n) + " outside 1.." + std::to_string(gamedata::kSpeciesCount));
    }
}

void SetFlags(uint8_t* field, const std::set<int64_t>& numbers) {
    // Every number is checked before the field is cleared, so a bad one throws with the old flags
    // still in place.
    for (int64_t n : numbers) {
        CheckCatalon(n);
    }
    std::fill_n(field, kCatalonBytes, 0);
    for (int64_t n : numbers) {
        // Number 25 sets bit 0 of byte 3.
        field[(n - 1) / 8] = static_cast<uint8_t>(field[(n - 1) / 8] | 1 << ((n - 1) % 8));
    }
}

void AddSpecies(std::set<int64_t>& numbers, const nlohmann::json& creatures) {
    for (const auto& creature : Elements(creatures)) {
        if (creature.is_object() && creature.contains("species")) {
            numbers.insert(vorplin::SpeciesLookup(creature["species"]));
        }
    }
}

// Collects the species of the party and the boxes as one set, so a creature that just moves
// between them does not count as new.
std::set<int64_t> SpeciesIn(const nlohmann::json& dictionary) {
    std::set<int64_t> numbers;
    AddSpecies(numbers, dictionary.at("party"));
    for (const auto& box : Elements(dictionary.at("boxes"))) {
        AddSpecies(numbers, box);
    }
    return numbers;
}

// Box 7 is in bank 1 at position 1, one box size past that bank's start. box must already be in
// range, which callers ensure with CheckBox or their loop bounds.
size_t BoxSlot(int box) {
    return BANK_BOXES[static_cast<size_t>(box / 6)] + static_cast<size_t>(box % 6) * kBoxSize;
}

void CheckBox(int box) {
    if (box < 0 || box >= kBoxCount) {
        throw Error("list index out of range");
    }
}

} // namespace

TobikSave::TobikSave(Bytes image) : data(std::move(image)) {
    // The other methods index fixed offsets without checking them and rely on this exact size.
    if (data.size() != kTobikSaveSize) {
        throw Error("a Tobik Vorplin save is " + std::to_string(kTobikSaveSize) + " bytes, got " +
                    std::to_string(data.size()));
    }
}

bool TobikSave::MainValid() const {
    return data.size() >= Port::TobikLayout::kSaveBytes && Port::TobikLayout::MainChecksumValid(data.data(), false);
}

// The top bit of the current-box byte tells whether the bank slots hold boxes yet; the low seven
// bits are the box number.
bool TobikSave::BoxesInitialized() const {
    return (data[kCurrentBox] & 0x80) != 0;
}

int TobikSave::CurrentBox() const {
    const int box = data[kCurrentBox] & 0x7F;
    // A number beyond the last box falls back to box 0, so the result can be used as an index.
    return box < kBoxCount ? box : 0;
}

// The main sum covers the bytes from the player name up to the checksum itself, so it goes stale
// with a later write in that range. Box and bank sums are redone just for the banks passed in.
void TobikSave::FixChecksums(const std::vector<int>& banks) {
    data[kMainChecksum] = SumComplement(data.data() + kPlayerName, kMainChecksum - kPlayerName);
    for (int bank : banks) {
        const size_t start = BANK_BOXES.at(static_cast<size_t>(bank));
        for (size_t k = 0; k < 6; k++) {
            data[start + kBoxChecksums + k] = SumComplement(data.data() + start + k * kBoxSize, kBoxSize);
        }
        data[start + kBankChecksum] = SumComplement(data.data() + start, kBankChecksum);
    }
}

Bytes TobikSave::BoxBytes(int box) const {
    CheckBox(box);
    // This test comes before the one for initialised slots, so the current box can still be read
    // from the working copy when the banks hold nothing yet.
    if (box == CurrentBox()) {
        return Bytes(data.begin() + kWorkingBox, data.begin() + kWorkingBox + kBoxSize);
    }
    if (!BoxesInitialized()) {
        return EmptyBox();
    }
    const auto at = data.begin() + static_cast<std::ptrdiff_t>(BoxSlot(box));
    return Bytes(at, at + kBoxSize);
}

// Apply does not read format, valid, playtime or current_box, so changes to those entries are not
// written back.
nlohmann::json TobikSave::ToDict() const {
    const uint8_t* d = data.data();
    int64_t money = 0;
    for (size_t i = 0; i < 3; i++) {
        const uint8_t b = d[kMoney + i];
        // Money is three bytes of two decimal digits: 01 23 45 is 12345. A half-byte above 9 is no
        // digit, and the whole amount is then reported as 0.
        if (b > 0x9F || (b & 0x0F) > 9) {
            money = -1;
            break;
        }
        money = money * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    nlohmann::json boxes = nlohmann::json::array();
    for (int b = 0; b < kBoxCount; b++) {
        boxes.push_back(BoxToDict(b));
    }
    return {{"format", "vorplin-tobik-sav"},
            {"valid", MainValid()},
            {"trainer",
             {{"name", NameCodec().decode(d + kPlayerName)},
              {"rival", NameCodec().decode(d + kRivalName)},
              {"id", int{Lumo::LoadBe16(d + kTrainerId)}},
              {"money", money < 0 ? 0 : money},
              {"badges", d[kBadges]},
              {"species025_happiness", d[kHappiness]},
              {"playtime", {{"hours", d[kHours]}, {"minutes", d[kMinutes]}, {"seconds", d[kSeconds]}}}}},
            {"catalon", {{"owned", Flags(d + kOwned)}, {"seen", Flags(d + kSeen)}}},
            {"bag", Items(d + kBag, kBagCapacity)},
            {"pc_items", Items(d + kPcItems, kPcCapacity)},
            {"party", PartyToDict()},
            {"current_box", CurrentBox()},
            {"boxes", std::move(boxes)}};
}

nlohmann::json TobikSave::PartyToDict() const {
    return DecodeList(kPartyList, data.data() + kParty);
}

nlohmann::json TobikSave::BoxToDict(int box) const {
    // The temporary from BoxBytes lives until the end of this statement, so the pointer stays
    // valid while DecodeList runs.
    return DecodeList(kBoxList, BoxBytes(box).data());
}

void TobikSave::WriteBox(int box, const nlohmann::json& list) {
    CheckBox(box);
    // Setting the top bit makes BoxBytes trust the bank slots, so each slot first gets an empty
    // box. Both banks then change and need new checksums.
    if (!BoxesInitialized()) {
        const Bytes empty = EmptyBox();
        for (int b = 0; b < kBoxCount; b++) {
            std::copy(empty.begin(), empty.end(), data.begin() + static_cast<std::ptrdiff_t>(BoxSlot(b)));
        }
        data[kCurrentBox] = static_cast<uint8_t>(data[kCurrentBox] | 0x80);
        mBanks.push_back(0);
        mBanks.push_back(1);
    }
    mBanks.push_back(box / 6);
    // BoxBytes runs after the setup above, so an untouched slot supplies an empty box as the old
    // contents.
    const Bytes encoded = EncodeList(kBoxList, BoxBytes(box), list);
    std::copy(encoded.begin(), encoded.end(), data.begin() + static_cast<std::ptrdiff_t>(BoxSlot(box)));
    // The current box is read from the working copy, so writing the bank slot alone would leave
    // the edit invisible.
    if (box == CurrentBox()) {
        std::copy(encoded.begin(), encoded.end(), data.begin() + kWorkingBox);
    }
}

// base is the dictionary before editing and must describe this image, since a field equal in both
// is left as it is. A throw partway leaves the earlier changes in data.
void TobikSave::Apply(const nlohmann::json& base, const nlohmann::json& edited) {
    // Drops banks left over from an earlier call that threw before it finished.
    mBanks.clear();
    const nlohmann::json& trainerNow = edited.at("trainer");
    const nlohmann::json& trainerOld = base.at("trainer");
    const auto changed = [&](const char* key) { return trainerNow.at(key) != trainerOld.at(key); };
    for (const auto& [key, at] : {std::pair<const char*, size_t>{"name", kPlayerName}, {"rival", kRivalName}}) {
        if (changed(key)) {
            const Bytes name = NameCodec().encode(trainerNow.at(key));
            std::copy(name.begin(), name.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    if (changed("id")) {
        const int64_t id = PyInt(trainerNow.at("id"));
        if (id < 0 || id > 0xFFFF) {
            throw Error("int too big to convert");
        }
        Lumo::StoreBe16(data.data() + kTrainerId, static_cast<uint16_t>(id));
    }
    if (changed("money")) {
        int64_t money = std::clamp<int64_t>(PyInt(trainerNow.at("money")), 0, 999999);
        // Fills the bytes from the last to the first, taking two digits at a time: 12345 gives
        // 0x45, 0x23 and then 0x01. The clamp keeps the amount within the six digits that fit.
        for (size_t i = 3; i-- > 0;) {
            const int64_t pair = money % 100;
            money /= 100;
            data[kMoney + i] = static_cast<uint8_t>((pair / 10) << 4 | (pair % 10));
        }
    }
    if (changed("badges")) {
        data[kBadges] = static_cast<uint8_t>(PyInt(trainerNow.at("badges")) & 0xFF);
    }
    // The null fallback lets both dictionaries lack this key: null equals null and the byte stays.
    const nlohmann::json happinessNow = Get(trainerNow, "species025_happiness", nullptr);
    if (happinessNow != Get(trainerOld, "species025_happiness", nullptr)) {
        data[kHappiness] = static_cast<uint8_t>(std::clamp<int64_t>(PyInt(happinessNow), 0, 255));
    }
    const nlohmann::json& catalonNow = edited.at("catalon");
    const nlohmann::json& catalonOld = base.at("catalon");
    for (const auto& [key, at] : {std::pair<const char*, size_t>{"owned", kOwned}, {"seen", kSeen}}) {
        if (Sorted(catalonNow.at(key)) != Sorted(catalonOld.at(key))) {
            std::set<int64_t> numbers;
            for (const auto& element : Elements(catalonNow.at(key))) {
                numbers.insert(PyInt(element));
            }
            SetFlags(data.data() + at, numbers);
        }
    }
    if (edited.at("bag") != base.at("bag")) {
        ItemsEncode(data.data() + kBag, edited.at("bag"), kBagCapacity);
    }
    if (edited.at("pc_items") != base.at("pc_items")) {
        ItemsEncode(data.data() + kPcItems, edited.at("pc_items"), kPcCapacity);
    }
    if (edited.at("party") != base.at("party")) {
        const nlohmann::json& party = edited.at("party");
        // An empty party is refused here, before EncodeList, which would accept it. Boxes have no
        // such check and may be emptied.
        if (party.is_null() || ((party.is_array() || party.is_object()) && party.empty())) {
            throw Error("the party needs at least one Vorplin");
        }
        const Bytes old(data.begin() + kParty, data.begin() + kParty + kPartyList.size);
        const Bytes encoded = EncodeList(kPartyList, old, party);
        std::copy(encoded.begin(), encoded.end(), data.begin() + kParty);
    }
    // Only a box that differs goes through WriteBox, so an edit elsewhere leaves the banks and
    // their checksums alone.
    for (int b = 0; b < kBoxCount; b++) {
        const nlohmann::json& now = edited.at("boxes").at(static_cast<size_t>(b));
        if (now != base.at("boxes").at(static_cast<size_t>(b))) {
            WriteBox(b, now);
        }
    }
    // Species that the edit brought in are marked owned and seen. This follows the catalogue edit
    // above and adds to its result. A species already present in base is not added again, so
    // clearing its flag by hand holds.
    std::set<int64_t> added;
    const std::set<int64_t> before = SpeciesIn(base);
    for (int64_t n : SpeciesIn(edited)) {
        if (before.count(n) == 0) {
            added.insert(n);
        }
    }
    if (!added.empty()) {
        for (size_t at : {kOwned, kSeen}) {
            std::set<int64_t> numbers = added;
            for (const auto& n : Flags(data.data() + at)) {
                numbers.insert(n.get<int64_t>());
            }
            SetFlags(data.data() + at, numbers);
        }
    }
    std::vector<int> banks = mBanks;
    // unique removes just neighbouring duplicates, so the banks are sorted first; 1, 0, 1 becomes
    // 0, 1.
    std::sort(banks.begin(), banks.end());
    banks.erase(std::unique(banks.begin(), banks.end()), banks.end());
    FixChecksums(banks);
}

// The edit runs on a copy of image, so the caller's bytes stay as they were if Apply throws.
Bytes ApplyEdit(const Bytes& image, const nlohmann::json& base, const nlohmann::json& edited) {
    TobikSave save(image);
    save.Apply(base, edited);
    return save.data;
}

// Takes the edition from the cartridge title and the German flag from marks in either path. If the
// file cannot be read or no keyword matches, the title stays general and kind stays empty.
nlohmann::json GameInfo(const std::string& romPath, const std::string& savePath) {
    struct Edition {
        const char* keyword;
        const char* kind;
        const char* english;
        const char* german;
    };
    static const Edition kEditions[] = {
        {"CIR", "cirvan", "Vorplin Cirvan", "Vorplin Cirvan"},
        {"UZO", "uzo", "Vorplin Uzo", "Vorplin Uzo"},
        {"KWEV", "kwev", "Vorplin Kwev", "Vorplin Kwev"},
        {"PALIM", "palim", "Vorplin Palim", "Vorplin Palim"},
    };
    std::string title = "Vorplin (Tobik)";
    std::string kind;
    bool japanese = false;
    const std::string paths = romPath + savePath;
    const bool german = paths.find("Germany") != std::string::npos || paths.find("(G)") != std::string::npos ||
                        paths.find("_de.") != std::string::npos || paths.find("_de/") != std::string::npos;
    if (!romPath.empty()) {
        uint8_t header[0x150] = {};
        size_t got = 0;
        // Regular files only: a FIFO would block the caller.
        const int fd = Lumo::RegularFile::Open(romPath);
        if (fd >= 0) {
            // read may return fewer bytes than asked for, so it repeats until the header is full,
            // the file ends or an error occurs.
            while (got < sizeof header) {
                const ssize_t n = ::read(fd, header + got, sizeof header - got);
                if (n <= 0) {
                    break;
                }
                got += static_cast<size_t>(n);
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (got >= 0x135) {
            // The header starts zero-filled, so without the length test a short file would look
            // Japanese.
            japanese = got >= 0x14B && header[0x14A] == 0x00;
            // The length is given explicitly, so zero bytes in the title do not cut the string
            // short. It is put in upper case to match the keywords.
            std::string cartridge(reinterpret_cast<const char*>(header + 0x134), 16);
            for (char& c : cartridge) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 0x20);
                }
            }
            for (const Edition& edition : kEditions) {
                if (cartridge.find(edition.keyword) != std::string::npos) {
                    kind = edition.kind;
                    title = german ? edition.german : edition.english;
                    break;
                }
            }
        }
    }
    // Japanese is tested first, so it wins over a German mark in a path.
    return {{"title", title}, {"kind", kind}, {"lang", japanese ? "ja" : german ? "de" : "en"}, {"japanese", japanese}};
}

std::array<std::string, 8> BADGE_NAMES() {
    // Looked up on each call, so the names follow whichever game data is current then.
    return gamedata::Current()->tables().BADGE_NAMES;
}

} // namespace tarvel_save::tobik
