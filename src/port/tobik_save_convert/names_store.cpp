/*
 * Remembers Western names across runs in a text file named after the save file, one entry a line:
 * a key, a nickname and an OT as hex tokens. The first lookup loads it, filling the name map and,
 * through StoreNoteDisplayNames, the display names. Saving writes the whole map, and only when it
 * is marked dirty. The functions ending in Locked expect the caller to hold the store's lock; the
 * two extern "C" lookups take it, load, then search.
 */
#include "port/tobik_save_convert/convert_internal.h"

#include "lumo/utils/StateRecords.h"
#include "lumo/utils/StringHelper.h"
#include "port/devices/frist_sram.h"
#include "port/devices/save_devices.h"
#include "port/userfiles/protected_save.h"

#include <cstdio>
#include <sstream>

namespace TobikSaveConvert {

namespace {

constexpr size_t kKeyIdBytes = 4;
constexpr size_t kLineChars = 511;
// The longest token that decodes has 158 digits, or 79 bytes, as the count must be even. Three
// full tokens and two spaces take 479 characters, within kLineChars.
constexpr size_t kTokenChars = 159;
constexpr size_t kMaxStoreBytes = FristSram::kMaxWesternSideBytes;
constexpr const char* kStoreHeader = "# Western names of the Vorplin the PC port has seen on Western Tobik cartridges: "
                                     "key, nickname, OT\n";

std::string StorePath() {
    const char* sram = Port_SramFilePath();
    return std::string(sram != nullptr ? sram : "") + ".western";
}

bool StoreDecodeToken(const std::string& token, ByteString& out) {
    out.clear();
    // A dash stands for no bytes; an empty token would vanish between the spaces and shift the
    // fields after it.
    if (token == "-") {
        return true;
    }
    if (token.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < token.size(); i += 2) {
        const int high = StringHelper::HexDigitValue(static_cast<unsigned char>(token[i]));
        const int low = StringHelper::HexDigitValue(static_cast<unsigned char>(token[i + 1]));
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

void StoreEncode(std::string& text, const ByteString& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (bytes.empty()) {
        text += '-';
        return;
    }
    for (const uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
}

// The store's entries carry their Japanese names in the key: the spelling that gives them back tells the character
// set, and with it the display names.
void StoreNoteDisplayNames(const ByteString& key, const NamePair& names) {
    // A key is four id bytes, then '|', the Japanese nickname, '|' and the Japanese OT. Both
    // character sets are tried, and the first that rebuilds the key exactly gives the display
    // names. compare would throw on a key under four bytes; ParseStoreLine refuses those.
    for (const bool european : {false, true}) {
        const ByteString jnick = NameWestToJp(names.first, european);
        const ByteString jot = NameWestToJp(names.second, european);
        ByteString tail;
        tail.push_back('|');
        tail += jnick;
        tail.push_back('|');
        tail += jot;
        if (key.compare(kKeyIdBytes, ByteString::npos, tail) == 0) {
            AddDisplayName(jnick, names.first, european);
            AddDisplayName(jot, names.second, european);
            return;
        }
    }
}

} // namespace

NamesStore& TheStore() {
    static NamesStore sStore;
    return sStore;
}

[[maybe_unused]] const bool kNamesStoreRegistered =
    Lumo::StateRecords::Register("cartridge link, save names", TheStore().record);

bool ParseStoreLine(const std::string& line, ByteString& key, NamePair& names) {
    if (line.empty() || line[0] == '#') {
        return false;
    }
    std::istringstream in(line.substr(0, kLineChars));
    std::string tokens[3];
    // Reading with >> also drops a carriage return left by the binary read. The line "0001a2b3 -
    // -" gives a four-byte key and two empty names. On false the outputs may be half filled.
    for (std::string& token : tokens) {
        if (!(in >> token) || token.size() > kTokenChars) {
            return false;
        }
    }
    return StoreDecodeToken(tokens[0], key) && key.size() >= kKeyIdBytes && StoreDecodeToken(tokens[1], names.first) &&
           StoreDecodeToken(tokens[2], names.second);
}

std::string FormatStore(const NameMap& store) {
    std::string text = kStoreHeader;
    for (const auto& [key, names] : store) {
        StoreEncode(text, key);
        text += ' ';
        StoreEncode(text, names.first);
        text += ' ';
        StoreEncode(text, names.second);
        text += '\n';
    }
    return text;
}

void LoadStoreLocked(NamesRecord& store) {
    if (store.loaded) {
        return;
    }
    // Set before the file is opened, so a missing file counts as an empty store and isn't tried
    // again.
    store.loaded = true;
    const std::string path = StorePath();
    std::FILE* file = Port::OpenFileUtf8(path, "rb");
    if (file == nullptr) {
        return;
    }
    std::string text;
    char chunk[65536];
    size_t n = 0;
    while (text.size() < kMaxStoreBytes && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
    }
    // One more byte tells a file that goes on past the cap from one that ends there.
    const bool capped = text.size() >= kMaxStoreBytes && std::fread(chunk, 1, 1, file) == 1;
    std::fclose(file);
    if (capped) {
        text.resize(kMaxStoreBytes);
        std::fprintf(stderr, "[dovel] the Western name store %s is over %zu MiB: only its start is read\n",
                     path.c_str(), kMaxStoreBytes >> 20);
    }
    std::istringstream lines(text);
    std::string line;
    ByteString key;
    NamePair names;
    while (std::getline(lines, line)) {
        if (!ParseStoreLine(line, key, names)) {
            continue;
        }
        bool known = false;
        // Compares with each pair stored under the key, so only an exact repeat is skipped. dirty
        // is left alone, since these entries come from the file.
        for (auto [it, end] = store.store.equal_range(key); it != end && !known; ++it) {
            known = it->second == names;
        }
        if (!known) {
            store.store.emplace(key, names);
        }
        StoreNoteDisplayNames(key, names);
    }
}

void SaveStoreLocked(NamesRecord& store) {
    if (!store.dirty || store.memoryOnly) {
        return;
    }
    const std::string text = FormatStore(store.store);
    std::string error;
    if (Port::WriteProtectedSave(StorePath(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), error,
                                 kMaxStoreBytes)) {
        // Cleared only after a successful write, so a failed one is tried again at the next call.
        store.dirty = false;
        return;
    }
    std::fprintf(stderr, "[dovel] could not save the Western name store: %s\n", error.c_str());
}

void ResetStore() {
    NamesStore& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.record = {};
}

void KeepStoreInMemoryForTesting() {
    // ResetStore takes the lock itself, so it has to finish before the guard below: one thread
    // can't lock a std::mutex twice. loaded then keeps the file from being read, and memoryOnly
    // from being written.
    ResetStore();
    NamesStore& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.record.loaded = true;
    store.record.memoryOnly = true;
}

} // namespace TobikSaveConvert

extern "C" const char* Port_TobikWesternDisplayName(const char* euc) {
    if (euc == nullptr) {
        return nullptr;
    }
    auto& shared = TobikSaveConvert::TheStore();
    std::lock_guard<std::mutex> guard(shared.lock);
    TobikSaveConvert::NamesRecord& store = shared.record;
    TobikSaveConvert::LoadStoreLocked(store);
    const auto it = store.display.find(euc);
    // The map's values stay where they are until their entry changes.
    return it != store.display.end() && !it->second.empty() ? it->second.c_str() : nullptr;
}

extern "C" int Port_TobikCrinIsWestern(int otId, int genes) {
    const uint8_t prefix[4] = {static_cast<uint8_t>(otId >> 8), static_cast<uint8_t>(otId),
                               static_cast<uint8_t>(genes >> 8), static_cast<uint8_t>(genes)};
    auto& shared = TobikSaveConvert::TheStore();
    std::lock_guard<std::mutex> guard(shared.lock);
    TobikSaveConvert::NamesRecord& store = shared.record;
    TobikSaveConvert::LoadStoreLocked(store);
    const TobikSaveConvert::ByteString start(prefix, prefix + 4);
    // Keys that begin with these four bytes sort at or after them, so the first key not below them
    // decides. otId 0x1234 with genes 0xABCD looks for 12 34 AB CD; higher bits of either number
    // are cut off.
    const auto it = store.store.lower_bound(start);
    return it != store.store.end() && it->first.compare(0, 4, start) == 0 ? 1 : 0;
}
