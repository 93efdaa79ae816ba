// Save files the user keeps: the console's 32 KiB SRAM image, read as the game's SRAM device reads it (the byte-order
// normaliser) and as the launcher's save model reads it (records, checks, repairs, the dictionary form and back),
// and a handheld cartridge save through the handheld save model. The first byte chooses (even: console, odd:
// handheld).
//
// A console input's second byte names one record, whose two copies the rest of the input fills in a new save: the
// editor decodes each record alone, so one decoded and re-encoded record reaches the same codec as the whole
// dictionary at a fraction of the cost, and every record (the boxes, item boxes, list, options and continue records
// far into the file too) is as near the input's start as the first team. A second byte of 0xFF makes the rest the
// file's start instead (zero-filled to its size, as a short file is), read whole through the dictionary and back.
//
// A handheld input's second byte likewise names the party or one of the twelve boxes, which lie far into the file:
// the rest fills that list in a new handheld save, shown as the editor shows it and written back through the list's
// encoder. 0xFF makes the rest the file's start, read whole.
#include "port/devices/frist_sram.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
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

constexpr uint8_t kWholeFile = 0xFF;

tarvel_save::Bytes Image(const uint8_t* data, size_t size, size_t total) {
    tarvel_save::Bytes image(total, 0);
    std::copy_n(data, std::min(size, total), image.begin());
    return image;
}

// The image in the console's order when the normaliser recognises it, as the save model's reader takes it; false
// when it does not.
bool Normalized(tarvel_save::Bytes& file) {
    std::vector<uint8_t> normalized;
    std::string error;
    FristSram::Order order{};
    if (!FristSram::Normalize(file, normalized, &order, error)) {
        return false;
    }
    if (normalized.size() != tarvel_save::kSaveSize) {
        __builtin_trap();
    }
    file = std::move(normalized);
    return true;
}

// The whole file as the editor opens it. The dictionary and back cost as much as decoding every record, which the
// record inputs reach one at a time: only a file the normaliser recognises goes that far.
void WholeConsoleSave(tarvel_save::Bytes file) {
    const bool recognised = Normalized(file);
    tarvel_save::SaveFile save(std::move(file));
    save.Check();
    if (recognised) {
        const nlohmann::json dictionary = save.ToDict();
        // The dictionary the editor shows turns back into an image of the same size.
        if (tarvel_save::SaveFile::FromDict(dictionary).data.size() != tarvel_save::kSaveSize) {
            __builtin_trap();
        }
    }
    save.Repair();
    save.FixChecksums(true);
}

// One record's copies (primary, then backup) from the input, the others as a new save has them. One image serves
// every input and gets the record's new bytes back afterwards: a fresh 32 KiB image per input would cost more than
// the record.
void ConsoleRecord(const tarvel_save::RecordRef& ref, const uint8_t* data, size_t size) {
    static const tarvel_save::Bytes sFresh = tarvel_save::NewSaveBytes();
    static tarvel_save::SaveFile sSave(sFresh);
    const auto at = static_cast<std::ptrdiff_t>(ref.offset);
    const auto span = static_cast<std::ptrdiff_t>(2 * ref.size());
    std::copy_n(data, std::min(size, 2 * ref.size()), sSave.data.begin() + at);
    struct Restore {
        std::ptrdiff_t at, span;
        ~Restore() { std::copy(sFresh.begin() + at, sFresh.begin() + at + span, sSave.data.begin() + at); }
    } restore{at, span};
    // As the dictionary has it: the primary decoded. The backup goes through the same decoder only when it is the
    // copy the game loads; decoding every backup that differs doubled the cost of most inputs and reached no other
    // code, since the primary takes the same bytes.
    const std::string loaded = sSave.LoadedCopy(ref);
    const nlohmann::json record = sSave.DecodeRecord(ref, false);
    if (loaded == "backup") {
        sSave.DecodeRecord(ref, true);
    }
    // An edit of a record that loaded commits it through the encoder; the record must then load.
    if (loaded == "primary") {
        sSave.SetRecord(ref, record, true);
        if (sSave.LoadedCopy(ref) != "primary") {
            __builtin_trap();
        }
    }
}

void ConsoleSave(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] == kWholeFile) {
        WholeConsoleSave(Image(data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0, tarvel_save::kSaveSize));
        return;
    }
    const std::vector<tarvel_save::RecordRef>& records = tarvel_save::Records();
    ConsoleRecord(records[data[0] % records.size()], data + 1, size - 1);
}

// The whole handheld file from the input's start, as the editor opens it.
void WholeHandheldSave(const tarvel_save::Bytes& file) {
    tarvel_save::tobik::TobikSave save(file);
    save.MainValid();
    save.BoxesInitialized();
    const nlohmann::json dictionary = save.ToDict();
    tarvel_save::tobik::ApplyEdit(file, dictionary, dictionary);
}

namespace HandheldLayout = Port::TobikLayout::Western;

// A new handheld save: boxes in use, the current one the first, every list empty.
tarvel_save::Bytes FreshHandheldSave() {
    tarvel_save::Bytes image(tarvel_save::tobik::kTobikSaveSize, 0);
    image[HandheldLayout::kCurrentBox] = 0x80;
    image[HandheldLayout::kParty + 1] = 0xFF;
    image[HandheldLayout::kBoxData + 1] = 0xFF;
    for (const size_t bank : tarvel_save::tobik::BANK_BOXES) {
        for (size_t box = 0; box < 6; box++) {
            image[bank + box * HandheldLayout::kBoxBytes + 1] = 0xFF;
        }
    }
    return image;
}

// One list of a new handheld save from the input: the party (0) or box 0 .. 11 (1 .. 12; the first is the current
// box, kept in the working copy). Its dictionary form goes back through the list's encoder, as an edit of it does.
// Only that list is decoded: the rest of the dictionary is the new save's every time, made once.
void HandheldList(size_t list, const uint8_t* data, size_t size) {
    static const tarvel_save::Bytes sFresh = FreshHandheldSave();
    static tarvel_save::tobik::TobikSave sSave(sFresh);
    // The party as edited from nothing: the edit writes the whole list.
    static const nlohmann::json sBase = [] {
        nlohmann::json base = sSave.ToDict();
        base["party"] = nullptr;
        return base;
    }();
    static nlohmann::json sEdited = sSave.ToDict();
    // The new save again for the next input, and no banks left to refresh: the list of them would grow for the
    // whole run.
    struct Restore {
        ~Restore() {
            std::copy(sFresh.begin(), sFresh.end(), sSave.data.begin());
            sSave.mBanks.clear();
        }
    } restore;
    const int box = static_cast<int>(list) - 1;
    const size_t at = list == 0  ? HandheldLayout::kParty
                      : box == 0 ? HandheldLayout::kBoxData
                                 : tarvel_save::tobik::BANK_BOXES[static_cast<size_t>(box / 6)] +
                                       static_cast<size_t>(box % 6) * HandheldLayout::kBoxBytes;
    const size_t span = list == 0 ? HandheldLayout::kPartyBytes : HandheldLayout::kBoxBytes;
    std::copy_n(data, std::min(size, span), sSave.data.begin() + static_cast<std::ptrdiff_t>(at));
    if (list == 0) {
        sEdited["party"] = sSave.PartyToDict();
        sSave.Apply(sBase, sEdited);
    } else {
        sSave.WriteBox(box, sSave.BoxToDict(box));
    }
}

constexpr size_t kHandheldLists = 13;

void HandheldSave(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] == kWholeFile) {
        WholeHandheldSave(
            Image(data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0, tarvel_save::tobik::kTobikSaveSize));
        return;
    }
    HandheldList(data[0] % kHandheldLists, data + 1, size - 1);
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
            ConsoleSave(data + 1, size - 1);
        } else {
            HandheldSave(data + 1, size - 1);
        }
    } catch (const tarvel_save::Error&) {
        // A save the model refuses, with a sentence for the user.
    } catch (const nlohmann::json::exception&) {
        // Values of the wrong kind pass through as the JSON library's errors, as the model says.
    }
    return 0;
}
