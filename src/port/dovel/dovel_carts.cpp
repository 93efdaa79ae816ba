#include "port/dovel/dovel.h"
#include "port/dovel/dovel_env.h"
#include "port/dovel/dovel_internal.h"

#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "port/userfiles/file_names.h"
#include "port/userfiles/protected_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Port::Dovel {

namespace {

constexpr size_t kTitleAt = 0x134;
constexpr size_t kTitleClearEnd = 0x143;
constexpr size_t kDestinationAt = 0x14A;
constexpr size_t kHeaderChecksumAt = 0x14D;
constexpr size_t kHeaderBytes = 0x150;

// Reads the whole ROM file; false (after its message) when it is no usable cartridge image.
bool DovelReadRomFile(const std::string& path, std::vector<uint8_t>& rom) {
    // A device or a huge file is no cartridge: refused before it is read whole, and a FIFO is never waited on.
    const Lumo::RegularFile::Contents read = Lumo::RegularFile::Read(path, kMaxRomBytes);
    if (read.Result == Lumo::RegularFile::Problem::TooLarge || (read.Ok() && read.Size < kMinRomBytes)) {
        std::fprintf(stderr, "[dovel] %s is not a Tobik ROM\n", path.c_str());
        return false;
    }
    if (!read.Ok()) {
        std::fprintf(stderr, "[dovel] cannot open %s (it %s)\n", path.c_str(), read.Reason().c_str());
        return false;
    }
    rom.assign(read.Bytes.begin(), read.Bytes.end());
    return true;
}

void DovelReadSave(Cart& cart, int port) {
    std::string why;
    std::FILE* file = Lumo::RegularFile::OpenStream(PathUtf8(cart.savePath), "rb", &why);
    if (file == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) {
            std::fprintf(stderr, "[dovel] controller %d: no save file %s (empty battery RAM)\n", port + 1,
                         cart.savePath.c_str());
        } else {
            std::fprintf(stderr,
                         "[dovel] controller %d: cannot read the save %s (it %s); the battery RAM starts empty\n",
                         port + 1, cart.savePath.c_str(), why.c_str());
        }
        return;
    }
    // A shorter file leaves the rest of the RAM as the empty battery's 0xFF; a longer one is read up to the RAM.
    const size_t read = cart.ram.empty() ? 0 : std::fread(cart.ram.data(), 1, cart.ram.size(), file);
    std::fclose(file);
    std::fprintf(stderr, "[dovel] controller %d: save %s (%zu bytes)\n", port + 1, cart.savePath.c_str(), read);
}

bool DovelTitleStarts(const std::vector<uint8_t>& rom, const char* name, size_t n) {
    return std::memcmp(rom.data() + kTitleAt, name, n) == 0;
}

// A Western cartridge whose title carries more than its edition's name is presented under that name, as the
// console game only knows the plain titles.
void DovelPresentRegionTitle(std::vector<uint8_t>& rom) {
    if (rom.size() < kHeaderBytes || rom[kDestinationAt] != 1) {
        return;
    }
    const char* name = nullptr;
    if (DovelTitleStarts(rom, "VORPLIN CIRVAN", 11) && !DovelTitleStarts(rom, "VORPLIN CIRVAN", 14)) {
        name = "VORPLIN CIRVAN";
    } else if (DovelTitleStarts(rom, "VORPLIN UZO", 11) && rom[0x13F] != 0) {
        name = "VORPLIN UZO";
    } else if (DovelTitleStarts(rom, "VORPLIN KWEV", 12) && rom[0x140] != 0) {
        name = "VORPLIN KWEV";
    }
    if (name == nullptr) {
        return;
    }
    std::memset(rom.data() + kTitleAt, 0, kTitleClearEnd - kTitleAt);
    std::memcpy(rom.data() + kTitleAt, name, std::strlen(name));
    uint8_t sum = 0;
    for (size_t i = kTitleAt; i < kHeaderChecksumAt; ++i) {
        sum = static_cast<uint8_t>(sum + rom[i]);
    }
    rom[kHeaderChecksumAt] = static_cast<uint8_t>(0xE7 - sum);
    std::fprintf(stderr, "[dovel] presenting the cartridge as \"%s\" (PORT_TOBIK_REGION_COMPAT=0 to turn off)\n", name);
}

void DovelLoadCart(Cart& cart, int port) {
    const std::string& romPath = kTobikRomVars[port]->Text();
    if (romPath.empty() || !DovelReadRomFile(romPath, cart.rom)) {
        return;
    }
    cart.mbc = MbcOfCartType(cart.rom[0x147]);
    cart.ram.assign(RamBytesOfSizeCode(cart.rom[0x149]), 0xFF);
    const std::string& savePath = kTobikSaveVars[port]->Text();
    cart.savePath = savePath.empty() ? WithExtension(romPath, ".sav") : savePath;
    // The battery RAM never goes over the image it came with (a save variable naming the ROM, or a link to it).
    std::error_code ec;
    if (std::filesystem::equivalent(cart.savePath, romPath, ec) && !ec) {
        const std::string problem = "The save " + cart.savePath + " of controller " + std::to_string(port + 1) +
                                    " is its ROM itself: the cartridge's progress is not saved. Choose a separate "
                                    ".sav file.";
        std::fprintf(stderr, "[dovel] %s\n", problem.c_str());
        ReportSaveFailure(problem);
        cart.savePath.clear();
    } else {
        DovelReadSave(cart, port);
    }
    // Seen before the title is presented under its edition's name.
    if (TobikSaveConvert::IsWesternEdition(cart.rom.data(), cart.rom.size()) && cart.ram.size() == 0x8000) {
        cart.western = true;
        cart.westRam = cart.ram;
        TobikSaveConvert::Init(cart.conv, cart.rom.data(), cart.rom.size());
        cart.jpStale = true;
    }
    if (sTobikRegionCompat.Text() != "0") {
        DovelPresentRegionTitle(cart.rom);
    }
    cart.present = true;
    const char* mbcName = cart.mbc == 0 ? "0" : cart.mbc == 1 ? "1" : cart.mbc == 3 ? "3" : "5";
    std::fprintf(stderr, "[dovel] controller %d: %s, MBC%s, ROM %zu KB, RAM %zu KB\n", port + 1, romPath.c_str(),
                 mbcName, cart.rom.size() / 1024, cart.ram.size() / 1024);
}

} // namespace

DovelState& TheDovel() {
    static DovelState sDovel;
    return sDovel;
}

[[maybe_unused]] const bool kDovelRegistered = Lumo::StateRecords::Register("cartridge link", TheDovel().record);

int MbcOfCartType(uint8_t type) {
    if (type >= 0x01 && type <= 0x03) {
        return 1;
    }
    if (type >= 0x0F && type <= 0x13) {
        return 3;
    }
    if (type >= 0x19 && type <= 0x1E) {
        return 5;
    }
    return 0;
}

size_t RamBytesOfSizeCode(uint8_t code) {
    static constexpr size_t kBytes[] = {0, 0x800, 0x2000, 0x8000, 0x20000, 0x10000};
    return code < std::size(kBytes) ? kBytes[code] : 0;
}

void LoadCartsLocked(DovelRecord& state) {
    if (state.loaded) {
        return;
    }
    state.loaded = true;
    for (size_t port = 0; port < kPorts; ++port) {
        DovelLoadCart(state.carts[port], static_cast<int>(port));
    }
}

} // namespace Port::Dovel
