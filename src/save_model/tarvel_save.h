#pragma once

// The save model: the port's view of the 32 KiB SRAM save file that the launcher and the save editor read, check,
// repair, show as a dictionary, edit and write. It never runs inside the game. A SaveFile owns one image in the
// console's byte order; the record table says where each record's two copies lie and which body codec reads it.
// Failures throw tarvel_save::Error with a text for the user; the JSON library's own errors (a missing key, a value
// of the wrong kind) pass through as they are. A SaveFile has no lock: one thread uses it at a time.

#include "save_model/tarvel_save_codec.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvel_save {

inline constexpr size_t kSaveSize = 32768;
inline constexpr size_t kTailOffset = 32624;
inline constexpr size_t kTailSize = 144;

// ---- The record table ----
struct RecordType {
    std::string key;
    size_t size;
    BodyPtr body; // the record without its footer
    uint16_t resetFlags;
    std::vector<size_t> resetNames; // offsets that hold 0x50 in a fresh record
};

struct RecordRef {
    nlohmann::json path; // ["teams", 3] or ["list"]
    const RecordType* type;
    size_t offset; // the primary copy; the backup follows at offset + size()

    size_t size() const { return type->size; }
    // The path's elements joined by "/".
    std::string key() const;
};

// The 27 records in file order, the order of every whole-file operation.
const std::vector<RecordRef>& Records();

struct CheckRow {
    nlohmann::json path;
    std::string primary;
    std::string backup;
    std::string loaded;
};

// ---- Footers and paths ----
// The 16-bit sum of bytes 0 .. n - 3.
uint16_t Checksum(const uint8_t* bytes, size_t n);
// "valid", "pending" or "invalid".
std::string FooterState(const uint8_t* bytes, size_t n);
nlohmann::json& GetPath(nlohmann::json& root, const nlohmann::json& path);
const nlohmann::json& GetPath(const nlohmann::json& root, const nlohmann::json& path);

// ---- Files ----
// An image whose records are all fresh in both copies, with a zero tail.
Bytes NewSaveBytes();
// The whole file; regular files only (a FIFO or a device would block or never end).
Bytes ReadFile(const std::string& path);
// The file normalised to the console's order, or its bytes as they are when the normaliser does not recognise them
// (its reason then goes to normalizeError when given, else it is empty).
Bytes ReadSave(const std::string& path, std::string* normalizeError = nullptr);
// "Lv 50-55 tournament", "Lv 1-30 cups", or null.
const char* ModeName(int64_t mode);

class SaveFile {
public:
    SaveFile();
    explicit SaveFile(Bytes bytes);
    static SaveFile Load(const std::string& path);

    // ---- Records ----
    Bytes RecordBytes(const RecordRef& ref, bool backup) const;
    // "primary", "backup" or "reset": the copy the game would use.
    std::string LoadedCopy(const RecordRef& ref) const;
    std::vector<CheckRow> Check() const;
    void WriteRecord(const RecordRef& ref, const Bytes& bytes);
    // Both copies of every record equal and valid; the paths whose bytes changed.
    std::vector<nlohmann::json> Repair();
    std::vector<std::pair<nlohmann::json, std::string>> FixChecksums(bool includePending);
    static const RecordRef& Record(const nlohmann::json& path);

    // ---- Dictionary form ----
    nlohmann::json DecodeRecord(const RecordRef& ref, bool backup) const;
    Bytes EncodeRecord(const RecordRef& ref, const nlohmann::json& body) const;
    void SetRecord(const RecordRef& ref, const nlohmann::json& body, bool commit);
    nlohmann::json ToDict() const;
    static SaveFile FromDict(const nlohmann::json& dictionary);
    void Edit(const std::function<void(nlohmann::json&)>& function);

    Bytes data; // exactly kSaveSize bytes, in the console's byte order
    // Why the normaliser did not recognise the file this was loaded from; empty when it did.
    std::string normalizeError;
};

// ---- Edits, creature requests and writing ----
bool IsValidRecord(const nlohmann::json& record);
// The image that results from applying the edited dictionary to the file described by base.
Bytes EncodeEdit(const nlohmann::json& base, const nlohmann::json& edited);
// {"crin", "warnings"} for the editor's creature dialog.
nlohmann::json MakeCrinRequest(const nlohmann::json& request);
// Replaces the file at path by bytes, keeping the previous file as path + ".bak". Both go through synced temporary
// files and renames. A file there that is not a save the normaliser recognises is first copied aside (path +
// ".invalid-" + a unique suffix), since ".bak" alone would lose it on the next write; notice then says so. Only a
// console save is judged so: a Tobik save is never one the normaliser recognises (consoleSave false). The save may
// be a link (the file it names is replaced); ".bak" is the program's own and may not: a link or anything but a file
// in its place is an Error, and nothing is written.
void WriteWithBackup(const std::string& path, const Bytes& bytes, std::string* notice = nullptr,
                     bool consoleSave = true);

} // namespace tarvel_save
