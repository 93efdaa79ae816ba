// A Western cartridge save of any content shown in the Japanese layout and written back after the view changed
// where the input says: the conversion must stay inside the save and never loop on counts or box numbers taken from
// it.
//
// The input's last byte k counts the 3-byte edits (offset high, offset low, value) just before it; the bytes before
// those are the save's start, padded with zeros to 32 KiB. A zero count leaves a party or box empty, so a short input
// costs what its own creatures cost, and the box banks far into the file hold creatures only when the input reaches
// them.
#include "port/tobik_save_convert/tobik_save_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSave = 32768;

void FuzzSpeciesName(int number, uint8_t* codes) {
    codes[0] = static_cast<uint8_t>(0x80 + number % 32);
    codes[1] = 0x50;
}

} // namespace

// The conversion reports each save it shows on stderr, one line per input. libFuzzer closes the target's stderr on
// request and keeps its own output and the sanitizers' reports on a copy, so the flag is added unless given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> sArgs;
    static char sClose[] = "-close_fd_mask=2";
    sArgs.assign(*argv, *argv + *argc);
    const bool given = std::any_of(sArgs.begin(), sArgs.end(),
                                   [](const char* arg) { return std::strncmp(arg, "-close_fd_mask", 14) == 0; });
    if (!given) {
        sArgs.insert(sArgs.begin() + 1, sClose);
        sArgs.push_back(nullptr);
        *argc = static_cast<int>(sArgs.size() - 1);
        *argv = sArgs.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static uint16_t charset[256] = {};
    // A fresh store for every input: names kept from earlier inputs would make an input's result depend on the
    // ones before it (a finding that its input alone does not repeat), and the store grows for the whole run.
    TobikSaveConvert::KeepStoreInMemoryForTesting();
    TobikSaveConvert::SetGameTables(
        {.charset = charset,
         .speciesFromInternal = [](int index) -> uint8_t { return static_cast<uint8_t>(index % 152); },
         .japaneseSpeciesName = FuzzSpeciesName});
    const size_t body = size - 1;
    const size_t edits = std::min<size_t>(data[body], body / 3);
    const size_t saveBytes = std::min(body - 3 * edits, kSave);
    // The buffers outlive the input: a fresh 32 KiB pair per input cost more than a small save's conversion.
    static std::vector<uint8_t> sWest(kSave);
    static std::vector<uint8_t> sView;
    std::memcpy(sWest.data(), data, saveBytes);
    std::memset(sWest.data() + saveBytes, 0, kSave - saveBytes);
    static TobikSaveConvert::Context sCtx = [] {
        TobikSaveConvert::Context ctx;
        ctx.speciesNames = {{}, {0x80, 0x81}, {0x82}};
        return ctx;
    }();
    TobikSaveConvert::WestToJp(sCtx, sWest, sView);
    if (sView.size() != kSave) {
        std::abort();
    }
    for (const uint8_t* edit = data + body - 3 * edits; edit < data + body; edit += 3) {
        sView[(edit[0] << 8 | edit[1]) % kSave] = edit[2];
    }
    TobikSaveConvert::JpToWest(sCtx, sView, sWest);
    if (sWest.size() != kSave) {
        std::abort();
    }
    // The names this input added go with it: an input that ends with more blocks allocated than it freed makes
    // libFuzzer look for a leak, a scan of the whole heap, after every such input.
    TobikSaveConvert::KeepStoreInMemoryForTesting();
    sCtx.names.clear();
    return 0;
}
