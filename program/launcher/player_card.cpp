#include "program/launcher/player_card.h"

#include "lumo/utils/RegularFile.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
#include "program/launcher/cart_art_worker.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace Port::Launcher {

namespace {

namespace fs = std::filesystem;

constexpr size_t kCardHeaderBytes = 336;
constexpr size_t kCardTitle = 0x134;
constexpr size_t kCardTitleBytes = 16;
constexpr size_t kCardDestination = 0x14A;
// A handheld save is at most this large; a bigger file is read only this far.
constexpr size_t kCardSaveLimit = 128 * 1024;
constexpr uintmax_t kCardRomLimit = 8 * 1024 * 1024;
constexpr size_t kCardArtEntries = 8;
constexpr size_t kCardInfoEntries = 8;
constexpr size_t kCardJapaneseSaveMin = TobikLayout::Japanese::kChecksum + 1;
constexpr size_t kCardWesternSaveMin = TobikLayout::Western::kChecksum + 1;
constexpr size_t kCardJapaneseId = 0x25FB;

// A file as the caches know it: its size and last write; size -1 when it cannot be read.
struct CardFileStamp {
    intmax_t size = -1;
    fs::file_time_type::rep time = 0;
    bool operator==(const CardFileStamp&) const = default;
};

CardFileStamp CardStamp(const std::string& path) {
    CardFileStamp stamp;
    if (path.empty()) {
        return stamp;
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        return stamp;
    }
    const auto time = fs::last_write_time(path, ec);
    stamp.size = static_cast<intmax_t>(size);
    stamp.time = ec ? 0 : time.time_since_epoch().count();
    return stamp;
}

// Only a regular file is read: the cards are drawn every frame, and a FIFO or a device in a ROM's or a save's place
// (of a slot that is off, or a save derived from the ROM's name, too) must not hold the frame.
std::vector<uint8_t> CardReadPrefix(const std::string& path, size_t limit) {
    std::vector<uint8_t> bytes;
    Lumo::RegularFile::ReadPrefix(path, bytes, limit);
    return bytes;
}

struct CardEdition {
    const char* kind;
    const char* word;
    const char* label;
    const char* germanLabel;
    uint32_t colour;
};
constexpr CardEdition kCardEditions[] = {
    {"cirvan", "CIR", "Vorplin Cirvan", "Vorplin Cirvan", 0xEDC232},
    {"uzo", "UZO", "Vorplin Uzo", "Vorplin Uzo", 0xC4323A},
    {"kwev", "KWEV", "Vorplin Kwev", "Vorplin Kwev", 0x3456C0},
    {"palim", "PALIM", "Vorplin Palim", "Vorplin Palim", 0x3A9446},
};
constexpr uint32_t kCardUnknownColour = 0x7B8089;

std::string CardFiveDigits(const std::vector<uint8_t>& save, size_t at) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", (save[at] << 8) | save[at + 1]);
    return text;
}

void CardReadTrainer(const std::vector<uint8_t>& header, const std::vector<uint8_t>& save, CartInfo& info) {
    namespace L = TobikLayout;
    if (header[kCardDestination] == 0 && save.size() >= kCardJapaneseSaveMin) {
        if (save[L::Japanese::kChecksum] ==
            L::SumComplement(save.data() + L::kMainStart, L::Japanese::kChecksum - L::kMainStart)) {
            info.trainerId = CardFiveDigits(save, kCardJapaneseId);
        }
        return;
    }
    if (save.size() < kCardWesternSaveMin ||
        save[L::Western::kChecksum] !=
            L::SumComplement(save.data() + L::kMainStart, L::Western::kChecksum - L::kMainStart)) {
        return;
    }
    for (size_t i = 0; i < L::Western::kNameBytes; ++i) {
        const uint8_t b = save[L::Western::kName + i];
        if (b == L::kTerm || b == 0x00) {
            break;
        }
        info.trainer += TobikChar(b);
    }
    info.trainerId = CardFiveDigits(save, L::Western::kTrainerId);
}

CartInfo CardInspectFiles(const std::string& rom, const std::string& save, CartReads& reads) {
    CartInfo info;
    ++reads.headers;
    const std::vector<uint8_t> header = CardReadPrefix(rom, kCardHeaderBytes);
    if (header.size() < kCardHeaderBytes) {
        info.label = rom.empty() ? "" : "Not a Tobik ROM";
        return info;
    }
    std::string title(reinterpret_cast<const char*>(header.data() + kCardTitle), kCardTitleBytes);
    for (char& c : title) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
            c = ' ';
        }
    }
    const bool german = rom.find("Germany") != std::string::npos || rom.find("(G)") != std::string::npos;
    const auto edition = std::find_if(std::begin(kCardEditions), std::end(kCardEditions),
                                      [&](const CardEdition& e) { return title.find(e.word) != std::string::npos; });
    if (edition != std::end(kCardEditions)) {
        info.kind = edition->kind;
        info.label = german ? edition->germanLabel : edition->label;
    } else {
        title.erase(title.find_last_not_of(' ') + 1);
        info.label = title.empty() ? "Unknown cartridge" : title;
    }
    if (!save.empty()) {
        ++reads.saves;
        CardReadTrainer(header, CardReadPrefix(save, kCardSaveLimit), info);
    }
    return info;
}

struct CardInfoEntry {
    std::string rom;
    std::string save;
    CardFileStamp romStamp;
    CardFileStamp saveStamp;
    CartInfo info;
};

struct CardArtEntry {
    CardFileStamp stamp;
    TobikCartArt art;
    // The decode under way on the worker; 0 once `art` is final.
    uint64_t job = 0;
};

// Drawn on the main thread only, as are the caches. Memos checked against each file's stamp, and the counts tests
// watch them by: no session state, so kept out of the records.
struct CardCaches {
    std::list<CardInfoEntry> infos;
    std::list<std::pair<std::string, CardArtEntry>> arts;
    CartReads reads;
};
CardCaches& Caches() {
    static CardCaches caches;
    return caches;
}

// A thread of its own, so kept out of the records; it lives as long as the process.
CartArtWorker& CardWorker() {
    static CartArtWorker worker;
    return worker;
}

// The worker's picture, once it is done.
void CardCollectArt(const std::string& rom, CardArtEntry& entry) {
    if (entry.job == 0) {
        return;
    }
    std::optional<TobikCartArt> art = CardWorker().Take(entry.job);
    if (!art) {
        return;
    }
    entry.art = std::move(*art);
    entry.job = 0;
    if (entry.art.width == 0) {
        SPDLOG_DEBUG("no cover picture in {}", rom);
    }
}

} // namespace

std::string TobikChar(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x99) {
        return std::string(1, static_cast<char>('A' + (byte - 0x80)));
    }
    if (byte >= 0xA0 && byte <= 0xB9) {
        return std::string(1, static_cast<char>('a' + (byte - 0xA0)));
    }
    if (byte >= 0xF6) {
        return std::string(1, static_cast<char>('0' + (byte - 0xF6)));
    }
    switch (byte) {
    case 0x7F:
        return " ";
    case 0xC0:
        return "\xC3\x84";
    case 0xC1:
        return "\xC3\x96";
    case 0xC2:
        return "\xC3\x9C";
    case 0xC3:
        return "\xC3\xA4";
    case 0xC4:
        return "\xC3\xB6";
    case 0xC5:
        return "\xC3\xBC";
    default:
        return {};
    }
}

uint32_t CartColour(const std::string& kind) {
    for (const CardEdition& e : kCardEditions) {
        if (kind == e.kind) {
            return e.colour;
        }
    }
    return kCardUnknownColour;
}

CartInfo InspectCart(const std::string& rom, const std::string& save) {
    CardCaches& caches = Caches();
    const CardFileStamp romStamp = CardStamp(rom);
    const CardFileStamp saveStamp = CardStamp(save);
    for (auto it = caches.infos.begin(); it != caches.infos.end(); ++it) {
        if (it->rom == rom && it->save == save) {
            if (it->romStamp == romStamp && it->saveStamp == saveStamp) {
                return it->info;
            }
            caches.infos.erase(it);
            break;
        }
    }
    // A file that cannot be read is asked again every time: it may come back.
    CartInfo info = CardInspectFiles(rom, save, caches.reads);
    if (romStamp.size >= 0) {
        if (caches.infos.size() >= kCardInfoEntries) {
            caches.infos.pop_front();
        }
        caches.infos.push_back({rom, save, romStamp, saveStamp, info});
    }
    return info;
}

const TobikCartArt& CartArt(const std::string& rom) {
    CardCaches& caches = Caches();
    const CardFileStamp stamp = CardStamp(rom);
    auto it = std::find_if(caches.arts.begin(), caches.arts.end(), [&](const auto& e) { return e.first == rom; });
    if (it != caches.arts.end()) {
        if (it->second.stamp == stamp) {
            CardCollectArt(rom, it->second);
            return it->second.art;
        }
        CardWorker().Drop(it->second.job);
        it->second = CardArtEntry{stamp, {}};
    } else {
        if (caches.arts.size() >= kCardArtEntries) {
            CardWorker().Drop(caches.arts.front().second.job);
            caches.arts.pop_front();
        }
        caches.arts.emplace_back(rom, CardArtEntry{stamp, {}});
        it = std::prev(caches.arts.end());
    }
    // Decoded off the frame: the card shows its cartridge without the picture until the worker is done.
    if (stamp.size >= 1 && static_cast<uintmax_t>(stamp.size) <= kCardRomLimit) {
        ++caches.reads.decodes;
        it->second.job = CardWorker().Submit(rom, kCardRomLimit);
    }
    return it->second.art;
}

CartReads CartReadsForTesting() {
    return Caches().reads;
}

void ResetCartCachesForTesting() {
    for (const auto& [rom, entry] : Caches().arts) {
        CardWorker().Drop(entry.job);
    }
    Caches() = CardCaches{};
}

void WaitForCartArtForTesting() {
    CardWorker().WaitIdle();
}

} // namespace Port::Launcher
