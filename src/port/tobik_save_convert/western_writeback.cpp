/*
 * Carries edits made in a Japanese view of a save back into the Western save it was made from.
 * JpToWest compares the view with ctx.base, the view as it stood after the previous call, and
 * copies changed plain bytes across at shifted offsets. Party and boxes are rebuilt whole when
 * their regions changed, because names and box sizes differ between the layouts. Each creature
 * read from the view first gets its Western names back through its key. The main checksum comes
 * last, since it covers what the earlier steps wrote.
 */
#include "port/tobik_save_convert/convert_internal.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
#include "port/tobik_save_convert/western_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TobikSaveConvert {

namespace J = Port::TobikLayout::Japanese;
namespace W = Port::TobikLayout::Western;
using Port::TobikLayout::kBankBytes;
using Port::TobikLayout::kBoxRecordBytes;
using Port::TobikLayout::kListEnd;
using Port::TobikLayout::kPartyRecordBytes;
using Port::TobikLayout::kSaveBytes;
using Port::TobikLayout::kTerm;

namespace {

constexpr size_t kWritebackPartyMax = 6;

// Compares the half-open range [from, to). Both buffers must reach `to`; JpToWest's size checks
// come first for that reason.
bool WritebackChanged(const Bytes& view, const Bytes& base, size_t from, size_t to) {
    return !std::equal(view.begin() + static_cast<std::ptrdiff_t>(from), view.begin() + static_cast<std::ptrdiff_t>(to),
                       base.begin() + static_cast<std::ptrdiff_t>(from));
}

// The creature's Western names: remembered under its key here or in the store, else spelled from the Japanese.
void FillWestNames(const Context& ctx, Crin& crin) {
    const CrinKeyBytes key(crin);
    // lower_bound gives the first entry not below the key, which may belong to another key or be
    // the end, so the bytes are compared before the entry is used.
    const auto at = [&](const NameMap& map, NameMap::const_iterator it) {
        return it != map.end() && SameBytes(it->first.data(), it->first.size(), key.Data(), key.Size());
    };
    // The first pair stored under the key: a multimap's find may land on any of them.
    if (const auto it = ctx.names.lower_bound(key.View()); at(ctx.names, it)) {
        crin.nick = it->second.first;
        crin.ot = it->second.second;
        return;
    }
    {
        // The store is asked only when this context has no entry. The lock is held over both the
        // load and the lookup, and the names are copied out before it is released.
        NamesStore& shared = TheStore();
        std::lock_guard<std::mutex> guard(shared.lock);
        NamesRecord& store = shared.record;
        LoadStoreLocked(store);
        if (const auto it = store.store.lower_bound(key.View()); at(store.store, it)) {
            crin.nick = it->second.first;
            crin.ot = it->second.second;
            return;
        }
    }
    // A creature with no remembered names, such as one that was not in the save when the view was
    // made, gets spelled ones. The flag tells the nickname from the original trainer's name.
    crin.nick = NameJpToWest(ctx, crin.jnick, crin.rec[0], true);
    crin.ot = NameJpToWest(ctx, crin.jot, crin.rec[0], false);
}

void WritebackParty(const Context& ctx, const Bytes& view, Bytes& west) {
    size_t count = view[J::kParty];
    // The count is a byte from the view and may be anything. Unclamped, it would drive the record
    // and name offsets below past the party block.
    if (count > kWritebackPartyMax) {
        std::fprintf(stderr, "[dovel] the party holds %zu creatures: only the first %zu are kept\n", count,
                     kWritebackPartyMax);
        count = kWritebackPartyMax;
    }
    // The whole block is blanked first, so no record or name of a creature that has left the party
    // stays behind.
    std::memset(west.data() + W::kParty, 0xFF, W::kPartyBytes);
    west[W::kParty] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        Crin crin;
        const uint8_t* rec = view.data() + J::kParty + 8 + kPartyRecordBytes * i;
        std::memcpy(crin.rec.data(), rec, kPartyRecordBytes);
        // Records start at 8 and six of 44 bytes end at 272 in both layouts. Six Japanese names of
        // 6 bytes then put the nicknames at 308, while six Western names of 11 bytes put them at
        // 338.
        crin.jot = ReadSaveName(view, J::kParty + 272 + J::kNameBytes * i, J::kNameBytes);
        crin.jnick = ReadSaveName(view, J::kParty + 308 + J::kNameBytes * i, J::kNameBytes);
        FillWestNames(ctx, crin);
        west[W::kParty + 1 + i] = view[J::kParty + 1 + i];
        std::memcpy(west.data() + W::kParty + 8 + kPartyRecordBytes * i, crin.rec.data(), kPartyRecordBytes);
        WriteSaveName(west, W::kParty + 272 + W::kNameBytes * i, W::kNameBytes, crin.ot);
        WriteSaveName(west, W::kParty + 338 + W::kNameBytes * i, W::kNameBytes, crin.nick);
    }
    // With a full party of six the end mark lands at offset 7, the last byte before the records.
    west[W::kParty + 1 + count] = kListEnd;
}

// A Western box's creatures during a write-back, in the list they were read into.
struct WritebackBoxSlots {
    const Crin* crins[W::kBoxCreatures];
    size_t count = 0;
    bool Full() const { return count == W::kBoxCreatures; }
    void Add(const Crin& crin) { crins[count++] = &crin; }
};

void WritebackBoxBlock(Bytes& west, size_t at, const WritebackBoxSlots& box) {
    std::memset(west.data() + at, 0x00, W::kBoxBytes);
    // The 21 bytes are the list of 20 creatures and its end mark. Filling them all with 0xFF ends
    // the list wherever the count stops, so no separate mark is written.
    std::memset(west.data() + at + 1, 0xFF, 21);
    west[at] = static_cast<uint8_t>(box.count);
    for (size_t i = 0; i < box.count; ++i) {
        const Crin& crin = *box.crins[i];
        // The list entry is taken from the record's first byte, unlike the party, whose entries
        // are copied from the view's own list.
        west[at + 1 + i] = crin.rec[0];
        std::memcpy(west.data() + at + 22 + kBoxRecordBytes * i, crin.rec.data(), kBoxRecordBytes);
        WriteSaveName(west, at + 682 + W::kNameBytes * i, W::kNameBytes, crin.ot);
        WriteSaveName(west, at + 902 + W::kNameBytes * i, W::kNameBytes, crin.nick);
    }
}

// The Japanese boxes 0-7 in order, the selected one from its live block.
std::vector<Crin> WritebackJapaneseBoxes(const Context& ctx, const Bytes& view) {
    std::vector<Crin> list;
    // The low four bits can say up to 15, so the number is held to the last box.
    const size_t selected = std::min<size_t>(view[J::kCurrentBox] & 0x0F, J::kBoxes - 1);
    const auto boxAt = [&](size_t box) { return box == selected ? J::kBoxData : JapaneseBoxAt(box); };
    // A first pass adds up the clamped counts, so the list is allocated once before the creatures
    // are read.
    size_t total = 0;
    for (size_t box = 0; box < J::kBoxes; ++box) {
        total += std::min<size_t>(view[boxAt(box)], J::kBoxCreatures);
    }
    list.reserve(total);
    for (size_t box = 0; box < J::kBoxes; ++box) {
        const size_t at = boxAt(box);
        size_t count = view[at];
        if (count > J::kBoxCreatures) {
            std::fprintf(stderr, "[dovel] box %zu holds %zu creatures: only the first %zu are kept\n", box + 1, count,
                         J::kBoxCreatures);
            count = J::kBoxCreatures;
        }
        for (size_t i = 0; i < count; ++i) {
            Crin crin;
            const uint8_t* rec = view.data() + at + 32 + kBoxRecordBytes * i;
            std::memcpy(crin.rec.data(), rec, kBoxRecordBytes);
            crin.jot = ReadSaveName(view, at + 1022 + J::kNameBytes * i, J::kNameBytes);
            crin.jnick = ReadSaveName(view, at + 1202 + J::kNameBytes * i, J::kNameBytes);
            FillWestNames(ctx, crin);
            list.push_back(std::move(crin));
        }
    }
    return list;
}

void WritebackBoxes(const Context& ctx, const Bytes& view, Bytes& west) {
    // Where each creature lived: it goes back to that box while there is room. Creatures of one key go back in
    // the order they were read, so the keys are sorted stably and each run of equal keys counts the homes it gave.
    // Their names were remembered when the view was made: only the keys are needed here.
    struct Home {
        // Sorting and searching look at the key alone. That is why `given` can be changed in the
        // sorted list without upsetting its order.
        CrinKeyBytes key;
        size_t box;
        size_t given = 0; // on the first of a run of equal keys
    };
    // Any strict order groups equal keys; this one compares a byte at a time in place, with no call.
    const auto keyLess = [](const Home& a, const Home& b) {
        if (a.key.Size() != b.key.Size()) {
            return a.key.Size() < b.key.Size();
        }
        const uint8_t* x = a.key.Data();
        const uint8_t* y = b.key.Data();
        for (size_t i = 0; i < a.key.Size(); ++i) {
            if (x[i] != y[i]) {
                return x[i] < y[i];
            }
        }
        return false;
    };
    std::vector<Home> homes;
    {
        // This must run before any box block is written, because the homes are read from the same
        // `west` that is overwritten below.
        const std::vector<Crin> before = ReadWestBoxKeys(ctx, west);
        homes.reserve(before.size());
        for (const Crin& crin : before) {
            homes.push_back({CrinKeyBytes(crin), static_cast<size_t>(crin.box)});
        }
    }
    std::stable_sort(homes.begin(), homes.end(), keyLess);
    // The creatures stay in the list; the boxes point into it.
    const std::vector<Crin> list = WritebackJapaneseBoxes(ctx, view);
    WritebackBoxSlots boxes[W::kBoxes];
    std::vector<const Crin*> aside;
    aside.reserve(list.size());
    for (const Crin& crin : list) {
        const Home probe{CrinKeyBytes(crin), 0};
        const auto run = std::lower_bound(homes.begin(), homes.end(), probe, keyLess);
        // Say one key had homes in boxes 3 and 5. The first such creature finds given 0 and goes
        // to box 3, the second finds 1 and goes to box 5. A third finds 2, where the run has
        // ended, and is set aside. The distance to the end is tested before the entry is read, as
        // the run may be the last.
        const bool found = run != homes.end() && !keyLess(probe, *run) &&
                           run->given < static_cast<size_t>(homes.end() - run) &&
                           !keyLess(probe, *(run + static_cast<std::ptrdiff_t>(run->given)));
        const size_t box = found ? (run + static_cast<std::ptrdiff_t>(run->given))->box : 0;
        if (found && !boxes[box].Full()) {
            boxes[box].Add(crin);
            ++run->given;
        } else {
            aside.push_back(&crin);
        }
    }
    // Creatures without a home are placed only now, so that they cannot take a place a returning
    // creature needs. Eight Japanese boxes of 30 and twelve Western ones of 20 both make 240, so
    // each finds room.
    for (const Crin* crin : aside) {
        for (auto& box : boxes) {
            if (!box.Full()) {
                box.Add(*crin);
                break;
            }
        }
    }
    uint8_t& current = west[W::kCurrentBox];
    // Bit 0x80 says that the bank slots are in use. While it is clear and only the selected box
    // holds creatures, the banks are left untouched; a creature in any other box forces them all
    // to be written.
    bool others = (current & 0x80) != 0;
    for (size_t box = 0; box < W::kBoxes; ++box) {
        others = others || (box != (current & 0x0Fu) && boxes[box].count != 0);
    }
    if (others) {
        current |= 0x80;
        for (size_t box = 0; box < W::kBoxes; ++box) {
            WritebackBoxBlock(west, WesternBoxAt(box), boxes[box]);
        }
        // Each bank has one sum over all its boxes and one for each box. They are taken after the
        // blocks above are in place, or they would describe the old contents.
        for (const size_t bank : {2 * kBankBytes, 3 * kBankBytes}) {
            west[bank + W::kBankChecksum] =
                Port::TobikLayout::SumComplement(west.data() + bank, W::kBoxBytes * W::kBoxesPerBank);
            for (size_t box = 0; box < W::kBoxesPerBank; ++box) {
                west[bank + W::kBoxChecksums + box] =
                    Port::TobikLayout::SumComplement(west.data() + bank + W::kBoxBytes * box, W::kBoxBytes);
            }
        }
    }
    // The selected box is written to its live block in either case, from the same creatures as its
    // bank slot.
    WritebackBoxBlock(west, W::kBoxData, boxes[std::min<size_t>(current & 0x0F, W::kBoxes - 1)]);
}

} // namespace

bool JpToWest(Context& ctx, const Bytes& view, Bytes& west) {
    // Without a base of the same size there is nothing to compare with, so the view only becomes
    // the base, and edits are carried over from the next call on.
    if (view.size() != ctx.base.size() || west.size() < kSaveBytes || view.size() < kSaveBytes) {
        ctx.base = view;
        return false;
    }
    // Kept between calls: a fresh copy of the whole save for every write-back cost more than a small save's changes.
    thread_local Bytes tBefore;
    tBefore.assign(west.begin(), west.end());
    const Bytes& before = tBefore;
    const Bytes& base = ctx.base;
    struct Range {
        size_t from, to;
        ptrdiff_t shift;
    };
    // The ranges leave out the player's and the rival's name fields, which keep their Western
    // text. Each is 5 bytes longer there, so bytes after the first move by 5 and bytes after the
    // second by 10.
    for (const Range r :
         {Range{0, J::kName, 0}, Range{J::kMain, J::kRival, 5}, Range{J::kAfterRival, J::kShiftedEnd, 10}}) {
        for (size_t i = r.from; i < r.to; ++i) {
            // The selected box number is not copied, because the two layouts divide the creatures
            // into different boxes. The Western save keeps its own selection.
            if (view[i] != base[i] && i != J::kCurrentBox) {
                west[static_cast<size_t>(static_cast<ptrdiff_t>(i) + r.shift)] = view[i];
            }
        }
    }
    if (WritebackChanged(view, base, J::kParty, J::kParty + J::kPartyBytes)) {
        WritebackParty(ctx, view, west);
    }
    if (WritebackChanged(view, base, J::kBoxData, J::kBoxData + J::kBoxBytes + 1) ||
        WritebackChanged(view, base, 2 * kBankBytes, 4 * kBankBytes) || view[J::kCurrentBox] != base[J::kCurrentBox]) {
        WritebackBoxes(ctx, view, west);
    }
    // The base moves on even when the save comes out the same, so the next call sees only newer
    // edits.
    ctx.base = view;
    if (west == before) {
        return false;
    }
    west[W::kChecksum] = Port::TobikLayout::SumComplement(west.data() + W::kName, W::kChecksum - W::kName);
    return true;
}

bool IsWesternEdition(const uint8_t* rom, size_t size) {
    // The size is tested before any header byte is read, so the reads at 0x134 and 0x14A stay
    // inside the image.
    if (rom == nullptr || size < 0x8000 || rom[0x14A] != 1) {
        return false;
    }
    const char* title = reinterpret_cast<const char*>(rom + 0x134);
    return std::memcmp(title, "VORPLIN UZO", 11) == 0 || std::memcmp(title, "VORPLIN KWEV", 12) == 0 ||
           std::memcmp(title, "VORPLIN CIRVAN", 11) == 0;
}

} // namespace TobikSaveConvert
