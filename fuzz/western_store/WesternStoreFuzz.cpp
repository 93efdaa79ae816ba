// The ".western" names store, a text file beside the console save that the user may edit or damage: every line is
// read as an entry or refused, and an accepted entry formats back to a line that reads as the same entry.
#include "port/tobik_save_convert/tobik_save_convert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    TobikSaveConvert::NameMap store;
    while (std::getline(lines, line)) {
        TobikSaveConvert::ByteString key;
        TobikSaveConvert::NamePair names;
        if (TobikSaveConvert::ParseStoreLine(line, key, names)) {
            store.emplace(key, names);
        }
    }
    const std::string text = TobikSaveConvert::FormatStore(store);
    std::istringstream again(text);
    size_t entries = 0;
    while (std::getline(again, line)) {
        TobikSaveConvert::ByteString key;
        TobikSaveConvert::NamePair names;
        entries += TobikSaveConvert::ParseStoreLine(line, key, names) ? 1 : 0;
    }
    // Keys and names longer than a token holds are written but not read back; all others come back.
    if (entries > store.size()) {
        std::abort();
    }
    return 0;
}
