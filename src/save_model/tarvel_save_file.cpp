/*
 * Maps the save image: a table of record types, a table of where each record lies, and the
 * operations on raw record bytes. Each record is stored twice in a row, primary then backup, and
 * ends in a four-byte marker and a two-byte checksum. FooterState judges one copy, LoadedCopy
 * chooses between the two, and Repair and FixChecksums rewrite copies according to those results.
 * The SaveFile constructor checks the image size once, and the offset arithmetic in the other
 * methods depends on it.
 */
#include "save_model/tarvel_save.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/RegularFile.h"
#include "port/devices/frist_sram.h"

#include <algorithm>
#include <cstring>

namespace tarvel_save {
namespace {

constexpr char kValidMagic[] = "VORP";
constexpr char kPendingMagic[] = "XXXX";
// The console save is 32 KiB and a handheld save at most 128 KiB; a file far larger is no save.
constexpr uint64_t kMaxSaveFileBytes = uint64_t{16} << 20;

// key must be one of the six in the table. The columns are the key, the size with its footer, the
// body codec, the reset flags and the name offsets used by FreshRecord. The table is static, so
// Records() can keep pointers into it.
const RecordType& TypeNamed(const std::string& key) {
    static const std::vector<RecordType> types = {
        {"team", 296, TeamBody(), 0, {2, 10}},    {"box", 1376, BoxBody(), 0, {2, 10}},
        {"item_box", 224, ItemBoxBody(), 0, {2}}, {"list", 4512, ListRecordBody(), 1, {}},
        {"options", 16, OptionsBody(), 1, {}},    {"continue", 648, ContinueBody(), 0, {}},
    };
    return *std::find_if(types.begin(), types.end(), [&key](const RecordType& type) { return type.key == key; });
}

void PutChecksum(uint8_t* record, size_t size, uint16_t value) {
    Lumo::StoreBe16(record + size - 2, value);
}

void WriteValidFooter(uint8_t* record, size_t size) {
    // The marker goes in before the sum that covers it.
    std::memcpy(record + size - 6, kValidMagic, 4);
    PutChecksum(record, size, Checksum(record, size));
}

Bytes FreshRecord(const RecordType& type) {
    Bytes record(type.size, 0);
    for (size_t at : type.resetNames) {
        record[at] = 0x50;
    }
    // The flags are stored high byte first, so a reset value of 1 becomes 0x00 0x01. The footer
    // follows last, as its sum includes these bytes.
    record[0] = static_cast<uint8_t>(type.resetFlags >> 8);
    record[1] = static_cast<uint8_t>(type.resetFlags & 0xFF);
    WriteValidFooter(record.data(), record.size());
    return record;
}

} // namespace

// Gives text such as "teams/3"; strings are taken directly because dump() would put quotes around
// them.
std::string RecordRef::key() const {
    std::string text;
    for (const auto& element : path) {
        if (!text.empty()) {
            text += "/";
        }
        text += element.is_string() ? element.get<std::string>() : element.dump();
    }
    return text;
}

// Built once and shared. ToDict appends in this order, so the indexes of a group must ascend.
const std::vector<RecordRef>& Records() {
    static const std::vector<RecordRef> records = [] {
        std::vector<RecordRef> table;
        for (int i = 0; i < 16; i++) {
            // The stride is twice the record size, to hold both copies: 2 * 296 = 592. Sixteen
            // teams end at 9472, where the boxes start.
            table.push_back({nlohmann::json::array({"teams", i}), &TypeNamed("team"), 592 * static_cast<size_t>(i)});
        }
        for (int i = 0; i < 4; i++) {
            table.push_back(
                {nlohmann::json::array({"boxes", i}), &TypeNamed("box"), 9472 + 2752 * static_cast<size_t>(i)});
        }
        for (int i = 0; i < 4; i++) {
            table.push_back({nlohmann::json::array({"item_boxes", i}), &TypeNamed("item_box"),
                             20480 + 448 * static_cast<size_t>(i)});
        }
        // The last three records exist once each, so their paths have no index. The same doubling
        // applies: 22272 + 2 * 4512 = 31296.
        table.push_back({nlohmann::json::array({"list"}), &TypeNamed("list"), 22272});
        table.push_back({nlohmann::json::array({"options"}), &TypeNamed("options"), 31296});
        table.push_back({nlohmann::json::array({"continue"}), &TypeNamed("continue"), 31328});
        return table;
    }();
    return records;
}

// Leaves out the last two bytes, where the sum itself is stored; with fewer than three bytes
// nothing remains to add and the result is 0.
uint16_t Checksum(const uint8_t* bytes, size_t n) {
    if (n < 3) {
        return 0;
    }
    return FristSram::ByteSum(bytes, n - 2);
}

// Marker and sum must agree: "VORP" needs the plain sum and "XXXX" the sum with its low byte
// inverted. A mixture of the two is invalid, as is a record too short for a footer.
std::string FooterState(const uint8_t* bytes, size_t n) {
    if (n < 6) {
        return "invalid";
    }
    const uint16_t stored = Lumo::LoadBe16(bytes + n - 2);
    const uint16_t sum = Checksum(bytes, n);
    if (std::memcmp(bytes + n - 6, kValidMagic, 4) == 0 && stored == sum) {
        return "valid";
    }
    if (std::memcmp(bytes + n - 6, kPendingMagic, 4) == 0 && stored == (sum ^ 0x00FF)) {
        return "pending";
    }
    return "invalid";
}

nlohmann::json& GetPath(nlohmann::json& root, const nlohmann::json& path) {
    nlohmann::json* at = &root;
    for (const auto& element : path) {
        // at() throws when a step is missing, where operator[] could add the key to the tree.
        at = element.is_string() ? &at->at(element.get<std::string>()) : &at->at(element.get<size_t>());
    }
    return *at;
}

const nlohmann::json& GetPath(const nlohmann::json& root, const nlohmann::json& path) {
    const nlohmann::json* at = &root;
    for (const auto& element : path) {
        at = element.is_string() ? &at->at(element.get<std::string>()) : &at->at(element.get<size_t>());
    }
    return *at;
}

// Both copies of each record start out fresh and valid; bytes outside the records stay zero.
Bytes NewSaveBytes() {
    Bytes image(kSaveSize, 0);
    for (const RecordRef& ref : Records()) {
        const Bytes fresh = FreshRecord(*ref.type);
        std::copy(fresh.begin(), fresh.end(), image.begin() + static_cast<std::ptrdiff_t>(ref.offset));
        std::copy(fresh.begin(), fresh.end(), image.begin() + static_cast<std::ptrdiff_t>(ref.offset + ref.size()));
    }
    return image;
}

Bytes ReadFile(const std::string& path) {
    // Judged before it is opened, and read only up to a size no save comes near: a FIFO at the save's path would
    // otherwise wait for a writer for ever, and a huge file take the memory.
    std::vector<char> bytes;
    const Lumo::RegularFile::Problem problem = Lumo::RegularFile::ReadInto(path, bytes, kMaxSaveFileBytes);
    if (problem == Lumo::RegularFile::Problem::TooLarge) {
        throw Error(path + " is too large for a save");
    }
    if (problem != Lumo::RegularFile::Problem::None) {
        throw Error("cannot open " + path);
    }
    return Bytes(bytes.begin(), bytes.end());
}

// When Normalize fails, the bytes are returned as read and only the error text tells the caller;
// pass null to ignore it.
Bytes ReadSave(const std::string& path, std::string* normalizeError) {
    Bytes bytes = ReadFile(path);
    Bytes normalized;
    std::string error;
    if (FristSram::Normalize(bytes, normalized, nullptr, error)) {
        bytes = std::move(normalized);
        error.clear();
    }
    if (normalizeError != nullptr) {
        *normalizeError = error;
    }
    return bytes;
}

// Modes other than 1 and 2 give nullptr, which the caller must handle.
const char* ModeName(int64_t mode) {
    return mode == 1 ? "Lv 50-55 tournament" : mode == 2 ? "Lv 1-30 cups" : nullptr;
}

SaveFile::SaveFile() : data(NewSaveBytes()) {}

SaveFile::SaveFile(Bytes bytes) : data(std::move(bytes)) {
    if (data.size() != kSaveSize) {
        throw Error("a Pellaroo Tarvel SRAM save is " + std::to_string(kSaveSize) + " bytes, got " +
                    std::to_string(data.size()));
    }
}

SaveFile SaveFile::Load(const std::string& path) {
    std::string error;
    SaveFile file(ReadSave(path, &error));
    file.normalizeError = std::move(error);
    return file;
}

Bytes SaveFile::RecordBytes(const RecordRef& ref, bool backup) const {
    const auto at = data.begin() + static_cast<std::ptrdiff_t>(ref.offset + (backup ? ref.size() : 0));
    return Bytes(at, at + static_cast<std::ptrdiff_t>(ref.size()));
}

// A valid primary wins even if the backup is valid and different. A pending copy does not count as
// usable, so two pending copies give "reset".
std::string SaveFile::LoadedCopy(const RecordRef& ref) const {
    if (FooterState(data.data() + ref.offset, ref.size()) == "valid") {
        return "primary";
    }
    if (FooterState(data.data() + ref.offset + ref.size(), ref.size()) == "valid") {
        return "backup";
    }
    return "reset";
}

std::vector<CheckRow> SaveFile::Check() const {
    std::vector<CheckRow> rows;
    for (const RecordRef& ref : Records()) {
        rows.push_back({ref.path, FooterState(data.data() + ref.offset, ref.size()),
                        FooterState(data.data() + ref.offset + ref.size(), ref.size()), LoadedCopy(ref)});
    }
    return rows;
}

void SaveFile::WriteRecord(const RecordRef& ref, const Bytes& bytes) {
    // Tested before either copy is touched, so a wrong length changes nothing and cannot spill
    // into the neighbouring record.
    if (bytes.size() != ref.size()) {
        throw Error("a " + ref.type->key + " record is " + std::to_string(ref.size()) + " bytes, got " +
                    std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(ref.offset));
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(ref.offset + ref.size()));
}

// Makes both copies equal to the one LoadedCopy names. If neither is valid, a fresh record
// replaces them and their contents are lost. The result lists the records in which at least one
// copy changed.
std::vector<nlohmann::json> SaveFile::Repair() {
    std::vector<nlohmann::json> changed;
    for (const RecordRef& ref : Records()) {
        const std::string copy = LoadedCopy(ref);
        const Bytes chosen = copy == "primary"  ? RecordBytes(ref, false)
                             : copy == "backup" ? RecordBytes(ref, true)
                                                : FreshRecord(*ref.type);
        if (chosen != RecordBytes(ref, false) || chosen != RecordBytes(ref, true)) {
            changed.push_back(ref.path);
        }
        WriteRecord(ref, chosen);
    }
    return changed;
}

// Unlike Repair, this treats each copy alone and replaces only its six footer bytes, so two copies
// with different bodies can both end up valid. Pending copies are skipped unless includePending is
// set.
std::vector<std::pair<nlohmann::json, std::string>> SaveFile::FixChecksums(bool includePending) {
    std::vector<std::pair<nlohmann::json, std::string>> fixed;
    for (const RecordRef& ref : Records()) {
        for (const bool backup : {false, true}) {
            uint8_t* record = data.data() + ref.offset + (backup ? ref.size() : 0);
            const std::string state = FooterState(record, ref.size());
            if (state == "valid" || (state == "pending" && !includePending)) {
                continue;
            }
            WriteValidFooter(record, ref.size());
            fixed.emplace_back(ref.path, backup ? "backup" : "primary");
        }
    }
    return fixed;
}

// The whole path must match, index included. The reference points into the static table, so it
// outlives the SaveFile.
const RecordRef& SaveFile::Record(const nlohmann::json& path) {
    for (const RecordRef& ref : Records()) {
        if (ref.path == path) {
            return ref;
        }
    }
    throw Error("no record " + path.dump());
}

} // namespace tarvel_save
