#pragma once

// The model of a Western handheld cartridge save: a 32 KiB cartridge RAM image whose trainer, catalogue, bag, PC
// items, party and twelve boxes the editor shows as a dictionary and edits, with the layout's checksums kept right.
// GameInfo reads a cartridge ROM's header to tell the edition, the language and the title; Japanese saves, whose
// layout differs, are kept away from this model by its "japanese" flag. One thread uses a TobikSave at a time.

#include "save_model/tarvel_save_text.h"

#include <array>
#include <string>
#include <vector>

namespace tarvel_save::tobik {

inline constexpr size_t kTobikSaveSize = 32768;
inline constexpr std::array<size_t, 2> BANK_BOXES = {0x4000, 0x6000};

class TobikSave {
public:
    explicit TobikSave(Bytes image);

    bool MainValid() const;
    bool BoxesInitialized() const;
    int CurrentBox() const;
    // The main checksum, and for each bank listed its six box checksums and its bank checksum.
    void FixChecksums(const std::vector<int>& banks);
    Bytes BoxBytes(int box) const;
    nlohmann::json ToDict() const;
    // One list as ToDict shows it, without the rest of the save.
    nlohmann::json PartyToDict() const;
    nlohmann::json BoxToDict(int box) const;
    void WriteBox(int box, const nlohmann::json& list);
    // Writes what the edited dictionary changed against the base, then fixes the checksums.
    void Apply(const nlohmann::json& base, const nlohmann::json& edited);

    Bytes data;
    std::vector<int> mBanks; // box banks whose checksums must be refreshed
};

// The image after Apply on a copy of it.
Bytes ApplyEdit(const Bytes& image, const nlohmann::json& base, const nlohmann::json& edited);
// {"title", "kind", "lang", "japanese"} from the cartridge's ROM header and the paths' language hints.
nlohmann::json GameInfo(const std::string& romPath, const std::string& savePath);
// The names of the eight badge bits.
std::array<std::string, 8> BADGE_NAMES();

} // namespace tarvel_save::tobik
