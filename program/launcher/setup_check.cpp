/*
 * Gathers the problems of a planned start into two lists of sentences, errors and warnings, and
 * goes on after a failed item so that one run reports on all of them. The settings file comes
 * first, then the console save, then the enabled slots in order. Two collections travel through
 * the calls: the folders already probed and the saves already claimed, so the result for a slot
 * depends on those before it. Within a slot, the ROM must pass its header test before its bytes
 * decide how large the save should be.
 */
#include "program/launcher/setup_check.h"

#include "port/devices/frist_sram.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
#include "port/userfiles/protected_save.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace Port::Launcher {

namespace {

// Cartridge header fields of a Tobik ROM.
constexpr size_t kHeaderTitle = 0x134;
constexpr size_t kHeaderTitleBytes = 16;
constexpr size_t kHeaderRomSize = 0x148;
constexpr size_t kHeaderRamSize = 0x149;
constexpr size_t kHeaderDestination = 0x14A;
constexpr size_t kHeaderChecksum = 0x14D;
constexpr size_t kSmallestRom = 32768;
constexpr size_t kLargestRom = 8 * 1024 * 1024;
// 32768 shifted left by 8 is 8 MiB, so the largest code and the largest file size agree.
constexpr size_t kLargestRomCode = 8;

// Battery RAM by the header's RAM size code; 0 for none or unsupported.
size_t RamBytes(uint8_t code) {
    // The sizes do not rise with the code: 4 gives 131072 and 5 gives 65536.
    constexpr size_t kSizes[] = {0, 2048, 8192, 32768, 131072, 65536};
    return code < std::size(kSizes) ? kSizes[code] : 0;
}

// Reads fixed offsets without a bounds check, so the caller must first make sure that the image
// reaches past 0x14D.
bool HeaderValid(const std::vector<uint8_t>& rom) {
    uint8_t sum = 0;
    for (size_t i = kHeaderTitle; i < kHeaderChecksum; ++i) {
        // The sum wraps at 8 bits: 25 zero bytes would give 256 - 25 = 231, or 0xE7.
        sum = static_cast<uint8_t>(sum - rom[i] - 1);
    }
    const uint8_t romCode = rom[kHeaderRomSize];
    // The code is bounded before it is used as a shift. The size must match exactly: code 5 needs
    // 32768 << 5, or 1 MiB, and a trimmed or padded image is refused.
    return sum == rom[kHeaderChecksum] && romCode <= kLargestRomCode && rom.size() == (kSmallestRom << romCode);
}

bool KnownEdition(const std::vector<uint8_t>& rom) {
    const std::string_view title(reinterpret_cast<const char*>(rom.data() + kHeaderTitle), kHeaderTitleBytes);
    for (std::string_view edition : {"VORPLIN UZO", "VORPLIN KWEV", "VORPLIN CIRVAN", "VORPLIN PALIM"}) {
        // A prefix is enough, because the field may hold further bytes after the name.
        if (title.starts_with(edition)) {
            return true;
        }
    }
    return false;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A status that cannot be read counts as absent, and no exception is thrown.
    return !error && fs::exists(status);
}

// Compares the files themselves, so two spellings or links to one file match; if the comparison
// fails, the answer is false.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// Gives paths a comparable form without needing the file to exist: "a/../b" and "b" come out
// equal. If no absolute path can be made, the given one is normalized instead.
fs::path AbsoluteNormal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal();
}

// Holds references to the caller's strings and set, so it must not outlive the call it is built
// for.
struct SaveToCheck {
    std::set<fs::path>& probed;
    const std::string& path;
    const std::string& label;
    bool console;
    size_t size;
    bool japanese;
};

void CheckSave(const SaveToCheck& save, LauncherCheck& check) {
    if (save.path.empty()) {
        check.errors.push_back(save.label + "Choose a save location.");
        return;
    }
    // No return here: a save that cannot be written still has its contents checked below.
    if (std::string error; !Writable(save.path, error, &save.probed)) {
        check.errors.push_back(save.label + error);
    }
    if (!Exists(save.path)) {
        if (!save.console) {
            check.warnings.push_back(save.label +
                                     "No battery save yet; a new game will start. Dovel features require saved "
                                     "progress.");
        }
        return;
    }
    std::vector<uint8_t> data;
    // The limit refuses a longer file before it is loaded; the size comparison catches a shorter
    // one.
    if (!ReadWithin(save.path, data, save.size) || data.size() != save.size) {
        check.errors.push_back(save.label + "Save has the wrong size or cannot be read: " + PathUtf8(save.path));
        return;
    }
    if (save.console) {
        std::vector<uint8_t> normalized;
        FristSram::Order order = FristSram::Order::QZX;
        std::string error;
        // Run only for its verdict and the byte order it finds; the normalized copy is dropped and
        // the file stays as it is.
        if (!FristSram::Normalize(data, normalized, &order, error)) {
            check.errors.push_back(save.label + "Invalid cartridge save: " + error +
                                   " Use Import save to select a working copy. " + PathUtf8(save.path));
        } else if (order != FristSram::Order::QZX && order != FristSram::Order::Blank) {
            check.warnings.push_back(save.label + "The save is in " + FristSram::OrderName(order) +
                                     "; the game rewrites it in QZX byte order when it starts (the original is kept "
                                     "in <save>.backups).");
        }
        return;
    }
    if (data.size() == TobikLayout::kSaveBytes && !TobikLayout::MainChecksumValid(data.data(), save.japanese)) {
        check.warnings.push_back(save.label +
                                 "Trainer checksum is not valid; the save may be blank, damaged or incompatible with "
                                 "this cartridge.");
    }
}

void CheckSlot(const LauncherSlot& slot, const std::string& label, std::set<fs::path>& probed,
               std::vector<fs::path>& savesInUse, LauncherCheck& check) {
    std::vector<uint8_t> rom;
    // The lower bound also guarantees that the header offsets used below exist.
    if (slot.rom.empty() || !ReadWithin(slot.rom, rom, kLargestRom) || rom.size() < kSmallestRom) {
        check.errors.push_back(label + "Choose a readable Tobik ROM.");
        return;
    }
    if (!HeaderValid(rom)) {
        check.errors.push_back(label + "Tobik ROM header or size is invalid. Choose a complete cartridge dump.");
        return;
    }
    if (!KnownEdition(rom)) {
        check.warnings.push_back(label +
                                 "This cartridge is not a recognized Uzo, Palim, Kwev or Cirvan release; Tarvel "
                                 "compatibility is not assured.");
    }
    const size_t ram = RamBytes(rom[kHeaderRamSize]);
    if (ram == 0) {
        check.errors.push_back(label + "Cartridge has no supported battery RAM.");
        return;
    }
    CheckSave({probed, slot.save, label, false, ram, rom[kHeaderDestination] == 0}, check);
    // CheckSave has already reported the empty path.
    if (slot.save.empty()) {
        return;
    }
    const fs::path save = AbsoluteNormal(slot.save);
    for (const fs::path& used : savesInUse) {
        // The path comparison catches two slots naming one save that does not exist yet, where
        // SameFile answers false.
        if (used == save || SameFile(used, save)) {
            check.errors.push_back(label + "Two active cartridges share the same save file. Choose separate saves.");
            break;
        }
    }
    savesInUse.push_back(save);
    if (SameFile(slot.save, slot.rom)) {
        check.errors.push_back(label + "The save points to the ROM itself. Choose a separate .sav file.");
    }
}

} // namespace

bool ReadWithin(const fs::path& path, std::vector<uint8_t>& data, size_t limit) {
    data.clear();
    // Closes the file on every return below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFileUtf8(path, "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file.get());
    // Checked before the resize, so an oversized file costs no memory.
    if (size < 0 || static_cast<unsigned long>(size) > limit || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    data.resize(static_cast<size_t>(size));
    // An empty file succeeds with empty data, so callers must check the size themselves.
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size()) {
        data.clear();
        return false;
    }
    return true;
}

bool Writable(const fs::path& target, std::string& error, std::set<fs::path>* probed) {
    // A bare file name has no parent, so the current folder stands in.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "Cannot create folder: " + PathUtf8(folder);
        return false;
    }
    if (Exists(target)) {
        const bool regular = fs::is_regular_file(target, ec);
        // "r+b" asks for write access without truncating the file; a folder of that name is
        // refused beforehand.
        std::FILE* file = regular ? OpenFileUtf8(target, "r+b") : nullptr;
        if (file == nullptr) {
            error = "File is not writable: " + PathUtf8(target);
            return false;
        }
        std::fclose(file);
    }
    const fs::path folderKey = folder.lexically_normal();
    // Comes after the test of the target itself, since a proved folder says nothing about a
    // read-only file inside it.
    if (probed != nullptr && probed->count(folderKey) != 0) {
        return true;
    }
    const fs::path probe = folder / (".tarvel-write-check-" + Unique());
    if (!WriteNew(probe, nullptr, 0, error)) {
        return false;
    }
    if (!fs::remove(probe, ec) || ec) {
        error = "Cannot remove temporary file in: " + PathUtf8(folder);
        return false;
    }
    if (probed != nullptr) {
        // Added only once the probe was both written and removed, so a folder that failed is tried
        // again for the next file.
        probed->insert(folderKey);
    }
    return true;
}

} // namespace Port::Launcher

namespace Port {

LauncherCheck CheckLauncherFiles(const fs::path& directory, const std::string& save,
                                 const std::array<LauncherSlot, 4>& slots) {
    LauncherCheck check;
    // A folder that several files share is probed once per check: each probe is a synced file.
    std::set<fs::path> probed;
    if (std::string error; !Launcher::Writable(directory / "quenlow.cfg.json", error, &probed)) {
        check.errors.push_back("Settings: " + error);
    }
    const std::string saveLabel = "Tarvel save: ";
    Launcher::CheckSave({probed, save, saveLabel, true, FristSram::kImageSize, false}, check);
    std::vector<fs::path> savesInUse;
    // The console save is claimed first, so a slot that names the same file gets an error.
    if (!save.empty()) {
        savesInUse.push_back(Launcher::AbsoluteNormal(save));
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        // Disabled slots are skipped entirely, so their saves do not count as in use.
        if (slots[i].enabled) {
            Launcher::CheckSlot(slots[i], "Player " + std::to_string(i + 1) + ": ", probed, savesInUse, check);
        }
    }
    return check;
}

} // namespace Port
