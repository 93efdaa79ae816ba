// A Western cartridge save of any content (the input, padded with 0xFF to 32 KiB) shown in the Japanese layout and
// written back after the view changed where the input's last bytes say: the conversion must stay inside the save
// and never loop on counts or box numbers taken from it.
#include "port/tobik_save_convert/tobik_save_convert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kSave = 32768;

void FuzzSpeciesName(int number, uint8_t* codes) {
    codes[0] = static_cast<uint8_t>(0x80 + number % 32);
    codes[1] = 0x50;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint16_t charset[256] = {};
    // A fresh store for every input: names kept from earlier inputs would make an input's result depend on the
    // ones before it (a finding that its input alone does not repeat), and the store grows for the whole run.
    TobikSaveConvert::KeepStoreInMemoryForTesting();
    TobikSaveConvert::SetGameTables(
        {.charset = charset,
         .speciesFromInternal = [](int index) -> uint8_t { return static_cast<uint8_t>(index % 152); },
         .japaneseSpeciesName = FuzzSpeciesName});
    std::vector<uint8_t> west(kSave, 0xFF);
    for (size_t i = 0; i < size && i < kSave; ++i) {
        west[i] = data[i];
    }
    TobikSaveConvert::Context ctx;
    ctx.speciesNames = {{}, {0x80, 0x81}, {0x82}};
    std::vector<uint8_t> view;
    TobikSaveConvert::WestToJp(ctx, west, view);
    if (view.size() != kSave) {
        std::abort();
    }
    for (size_t i = kSave; i + 2 < size; i += 3) {
        view[(data[i] << 8 | data[i + 1]) % kSave] = data[i + 2];
    }
    TobikSaveConvert::JpToWest(ctx, view, west);
    if (west.size() != kSave) {
        std::abort();
    }
    // The names this input added go with it: an input that ends with more blocks allocated than it freed makes
    // libFuzzer look for a leak, a scan of the whole heap, after every such input.
    TobikSaveConvert::KeepStoreInMemoryForTesting();
    return 0;
}
