// Save files the user keeps: the console's 32 KiB SRAM image, read as the game's SRAM device reads it (the byte-order
// normaliser) and as the launcher's save model reads it (records, checks, repairs, the dictionary form and back),
// and a handheld cartridge save through the handheld save model. The first byte chooses; the rest is the file's
// start, zero-filled to its size as a short file is.
#include "port/devices/frist_sram.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_tobik.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

tarvel_save::Bytes Image(const uint8_t* data, size_t size, size_t total) {
    tarvel_save::Bytes image(total, 0);
    std::copy_n(data, std::min(size, total), image.begin());
    return image;
}

void ConsoleSave(const tarvel_save::Bytes& file) {
    std::vector<uint8_t> normalized;
    std::string error;
    FristSram::Order order{};
    const bool recognised = FristSram::Normalize(file, normalized, &order, error);
    if (recognised && normalized.size() != tarvel_save::kSaveSize) {
        __builtin_trap();
    }
    tarvel_save::SaveFile save(recognised ? normalized : file);
    save.Check();
    const nlohmann::json dictionary = save.ToDict();
    // The dictionary the editor shows turns back into an image of the same size.
    if (tarvel_save::SaveFile::FromDict(dictionary).data.size() != tarvel_save::kSaveSize) {
        __builtin_trap();
    }
    save.Repair();
    save.FixChecksums(true);
}

void HandheldSave(const tarvel_save::Bytes& file) {
    tarvel_save::tobik::TobikSave save(file);
    save.MainValid();
    save.BoxesInitialized();
    const nlohmann::json dictionary = save.ToDict();
    tarvel_save::tobik::ApplyEdit(file, dictionary, dictionary);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    try {
        if ((data[0] & 1) == 0) {
            ConsoleSave(Image(data + 1, size - 1, tarvel_save::kSaveSize));
        } else {
            HandheldSave(Image(data + 1, size - 1, tarvel_save::tobik::kTobikSaveSize));
        }
    } catch (const tarvel_save::Error&) {
        // A save the model refuses, with a sentence for the user.
    } catch (const nlohmann::json::exception&) {
        // Values of the wrong kind pass through as the JSON library's errors, as the model says.
    }
    return 0;
}
