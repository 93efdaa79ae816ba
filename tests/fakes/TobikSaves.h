#pragma once

// Made-up Tobik creature-game saves in the Japanese and the Western layout, written byte by byte from the layout
// (offsets here, not the code under test's constants), with valid main, bank and box checksums.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fakes::TobikSaves {

using Bytes = std::vector<uint8_t>;

// One creature: its record fields that matter to the tests, and its names in the layout's character set.
struct Creature {
    uint8_t species = 1; // internal index
    uint16_t otId = 0x1234;
    uint16_t genes = 0xABCD;
    uint8_t level = 5;
    std::basic_string<uint8_t> nick;
    std::basic_string<uint8_t> ot;
};

struct Layout {
    size_t nameBytes, party, partyOt, partyNick, partyBytes;
    size_t boxData, boxBytes, boxCreatures, boxRecords, boxOt, boxNick, boxes, boxesPerBank;
    size_t currentBox, checksum, bankChecksum, boxChecksums;
};

inline constexpr Layout kJapanese = {6,    0x2ED5, 272, 308, 344,    0x302D, 1382,   30,    32,
                                     1022, 1202,   8,   4,   0x2842, 0x3594, 0x1598, 0x1599};
inline constexpr Layout kWestern = {11,  0x2F2C, 272, 338, 404,    0x30C0, 1122,   20,    22,
                                    682, 902,    12,  6,   0x284C, 0x3523, 0x1A4C, 0x1A4D};

inline uint8_t Complement(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += bytes[i];
    }
    return static_cast<uint8_t>(~sum);
}

inline void PutName(Bytes& save, size_t at, size_t field, const std::basic_string<uint8_t>& name) {
    for (size_t i = 0; i < field; ++i) {
        save[at + i] = i < name.size() && i + 1 < field ? name[i] : 0x50;
    }
}

inline void PutRecord(Bytes& save, size_t at, const Creature& c, bool party) {
    save[at] = c.species;
    save[at + 3] = c.level;
    save[at + 12] = static_cast<uint8_t>(c.otId >> 8);
    save[at + 13] = static_cast<uint8_t>(c.otId);
    save[at + 27] = static_cast<uint8_t>(c.genes >> 8);
    save[at + 28] = static_cast<uint8_t>(c.genes);
    if (party) {
        save[at + 33] = c.level;
    }
}

inline size_t BoxAt(const Layout& l, size_t box) {
    return box < l.boxesPerBank ? 0x4000 + l.boxBytes * box : 0x6000 + l.boxBytes * (box - l.boxesPerBank);
}

inline void PutBox(Bytes& save, const Layout& l, size_t at, const std::vector<Creature>& box) {
    std::fill(save.begin() + static_cast<std::ptrdiff_t>(at),
              save.begin() + static_cast<std::ptrdiff_t>(at + l.boxBytes), 0x00);
    save[at] = static_cast<uint8_t>(box.size());
    for (size_t i = 0; i <= l.boxCreatures; ++i) {
        save[at + 1 + i] = i < box.size() ? box[i].species : 0xFF;
    }
    for (size_t i = 0; i < box.size(); ++i) {
        PutRecord(save, at + l.boxRecords + 33 * i, box[i], false);
        PutName(save, at + l.boxOt + l.nameBytes * i, l.nameBytes, box[i].ot);
        PutName(save, at + l.boxNick + l.nameBytes * i, l.nameBytes, box[i].nick);
    }
}

// Every checksum of the save made to hold.
inline void Seal(Bytes& save, const Layout& l) {
    save[l.checksum] = Complement(save.data() + 0x2598, l.checksum - 0x2598);
    for (const size_t bank : {size_t{0x4000}, size_t{0x6000}}) {
        save[bank + l.bankChecksum] = Complement(save.data() + bank, l.boxBytes * l.boxesPerBank);
        for (size_t box = 0; box < l.boxesPerBank; ++box) {
            save[bank + l.boxChecksums + box] = Complement(save.data() + bank + l.boxBytes * box, l.boxBytes);
        }
    }
}

// A save with a player and rival name, a party, and boxes: `boxes[k]` is box k; with `setUp` false only the
// selected box is filled (its live block) and the bank boxes read as never set up.
inline Bytes MakeSave(const Layout& l, const std::basic_string<uint8_t>& player, const std::vector<Creature>& party,
                      const std::vector<std::vector<Creature>>& boxes, size_t selected, bool setUp) {
    Bytes save(32768, 0x00);
    const bool western = l.nameBytes == 11;
    PutName(save, 0x2598, l.nameBytes, player);
    PutName(save, western ? 0x25F6 : 0x25F1, l.nameBytes, player);
    std::fill(save.begin() + static_cast<std::ptrdiff_t>(l.party),
              save.begin() + static_cast<std::ptrdiff_t>(l.party + l.partyBytes), 0xFF);
    save[l.party] = static_cast<uint8_t>(party.size());
    for (size_t i = 0; i < party.size(); ++i) {
        save[l.party + 1 + i] = party[i].species;
        PutRecord(save, l.party + 8 + 44 * i, party[i], true);
        PutName(save, l.party + l.partyOt + l.nameBytes * i, l.nameBytes, party[i].ot);
        PutName(save, l.party + l.partyNick + l.nameBytes * i, l.nameBytes, party[i].nick);
    }
    for (size_t box = 0; box < l.boxes; ++box) {
        const std::vector<Creature> none;
        const std::vector<Creature>& content = box < boxes.size() ? boxes[box] : none;
        if (setUp) {
            PutBox(save, l, BoxAt(l, box), content);
        }
        if (box == selected) {
            PutBox(save, l, l.boxData, content);
        }
    }
    save[l.currentBox] = static_cast<uint8_t>(selected | (setUp ? 0x80 : 0));
    Seal(save, l);
    return save;
}

} // namespace Fakes::TobikSaves
