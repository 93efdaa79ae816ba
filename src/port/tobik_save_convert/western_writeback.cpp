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

bool WritebackChanged(const Bytes& view, const Bytes& base, size_t from, size_t to) {
    return !std::equal(view.begin() + static_cast<std::ptrdiff_t>(from), view.begin() + static_cast<std::ptrdiff_t>(to),
                       base.begin() + static_cast<std::ptrdiff_t>(from));
}

// The creature's Western names: remembered under its key here or in the store, else spelled from the Japanese.
void FillWestNames(const Context& ctx, Crin& crin) {
    const ByteString key = CrinKey(crin);
    // The first pair stored under the key: a multimap's find may land on any of them.
    if (const auto it = ctx.names.lower_bound(key); it != ctx.names.end() && it->first == key) {
        crin.nick = it->second.first;
        crin.ot = it->second.second;
        return;
    }
    {
        NamesStore& store = TheStore();
        std::lock_guard<std::mutex> guard(store.lock);
        LoadStoreLocked(store);
        if (const auto it = store.store.lower_bound(key); it != store.store.end() && it->first == key) {
            crin.nick = it->second.first;
            crin.ot = it->second.second;
            return;
        }
    }
    crin.nick = NameJpToWest(ctx, crin.jnick, crin.rec[0], true);
    crin.ot = NameJpToWest(ctx, crin.jot, crin.rec[0], false);
}

void WritebackParty(const Context& ctx, const Bytes& view, Bytes& west) {
    size_t count = view[J::kParty];
    if (count > kWritebackPartyMax) {
        std::fprintf(stderr, "[dovel] the party holds %zu creatures: only the first %zu are kept\n", count,
                     kWritebackPartyMax);
        count = kWritebackPartyMax;
    }
    std::memset(west.data() + W::kParty, 0xFF, W::kPartyBytes);
    west[W::kParty] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        Crin crin;
        const uint8_t* rec = view.data() + J::kParty + 8 + kPartyRecordBytes * i;
        crin.rec.assign(rec, rec + kPartyRecordBytes);
        crin.jot = ReadSaveName(view, J::kParty + 272 + J::kNameBytes * i, J::kNameBytes);
        crin.jnick = ReadSaveName(view, J::kParty + 308 + J::kNameBytes * i, J::kNameBytes);
        FillWestNames(ctx, crin);
        west[W::kParty + 1 + i] = view[J::kParty + 1 + i];
        std::memcpy(west.data() + W::kParty + 8 + kPartyRecordBytes * i, crin.rec.data(), kPartyRecordBytes);
        WriteSaveName(west, W::kParty + 272 + W::kNameBytes * i, W::kNameBytes, crin.ot);
        WriteSaveName(west, W::kParty + 338 + W::kNameBytes * i, W::kNameBytes, crin.nick);
    }
    west[W::kParty + 1 + count] = kListEnd;
}

void WritebackBoxBlock(Bytes& west, size_t at, const std::vector<Crin>& box) {
    std::memset(west.data() + at, 0x00, W::kBoxBytes);
    std::memset(west.data() + at + 1, 0xFF, 21);
    west[at] = static_cast<uint8_t>(box.size());
    for (size_t i = 0; i < box.size(); ++i) {
        west[at + 1 + i] = box[i].rec[0];
        std::memcpy(west.data() + at + 22 + kBoxRecordBytes * i, box[i].rec.data(), kBoxRecordBytes);
        WriteSaveName(west, at + 682 + W::kNameBytes * i, W::kNameBytes, box[i].ot);
        WriteSaveName(west, at + 902 + W::kNameBytes * i, W::kNameBytes, box[i].nick);
    }
}

// The Japanese boxes 0-7 in order, the selected one from its live block.
std::vector<Crin> WritebackJapaneseBoxes(const Context& ctx, const Bytes& view) {
    std::vector<Crin> list;
    const size_t selected = std::min<size_t>(view[J::kCurrentBox] & 0x0F, J::kBoxes - 1);
    for (size_t box = 0; box < J::kBoxes; ++box) {
        const size_t at = box == selected ? J::kBoxData : JapaneseBoxAt(box);
        size_t count = view[at];
        if (count > J::kBoxCreatures) {
            std::fprintf(stderr, "[dovel] box %zu holds %zu creatures: only the first %zu are kept\n", box + 1, count,
                         J::kBoxCreatures);
            count = J::kBoxCreatures;
        }
        for (size_t i = 0; i < count; ++i) {
            Crin crin;
            const uint8_t* rec = view.data() + at + 32 + kBoxRecordBytes * i;
            crin.rec.assign(rec, rec + kBoxRecordBytes);
            crin.jot = ReadSaveName(view, at + 1022 + J::kNameBytes * i, J::kNameBytes);
            crin.jnick = ReadSaveName(view, at + 1202 + J::kNameBytes * i, J::kNameBytes);
            FillWestNames(ctx, crin);
            list.push_back(std::move(crin));
        }
    }
    return list;
}

void WritebackBoxes(const Context& ctx, const Bytes& view, Bytes& west) {
    // Where each creature lived: it goes back to that box while there is room.
    // Their names were remembered when the view was made: only the keys are needed here.
    std::multimap<ByteString, size_t, ByteStringLess> home;
    for (const Crin& crin : ReadWestBoxKeys(ctx, west)) {
        home.emplace(CrinKey(crin), static_cast<size_t>(crin.box));
    }
    std::vector<std::vector<Crin>> boxes(W::kBoxes);
    std::vector<Crin> aside;
    for (Crin& crin : WritebackJapaneseBoxes(ctx, view)) {
        const auto it = home.find(CrinKey(crin));
        if (it != home.end() && boxes[it->second].size() < W::kBoxCreatures) {
            boxes[it->second].push_back(std::move(crin));
            home.erase(it);
        } else {
            aside.push_back(std::move(crin));
        }
    }
    for (Crin& crin : aside) {
        for (auto& box : boxes) {
            if (box.size() < W::kBoxCreatures) {
                box.push_back(std::move(crin));
                break;
            }
        }
    }
    uint8_t& current = west[W::kCurrentBox];
    bool others = (current & 0x80) != 0;
    for (size_t box = 0; box < W::kBoxes; ++box) {
        others = others || (box != (current & 0x0Fu) && !boxes[box].empty());
    }
    if (others) {
        current |= 0x80;
        for (size_t box = 0; box < W::kBoxes; ++box) {
            WritebackBoxBlock(west, WesternBoxAt(box), boxes[box]);
        }
        for (const size_t bank : {2 * kBankBytes, 3 * kBankBytes}) {
            west[bank + W::kBankChecksum] =
                Port::TobikLayout::SumComplement(west.data() + bank, W::kBoxBytes * W::kBoxesPerBank);
            for (size_t box = 0; box < W::kBoxesPerBank; ++box) {
                west[bank + W::kBoxChecksums + box] =
                    Port::TobikLayout::SumComplement(west.data() + bank + W::kBoxBytes * box, W::kBoxBytes);
            }
        }
    }
    WritebackBoxBlock(west, W::kBoxData, boxes[std::min<size_t>(current & 0x0F, W::kBoxes - 1)]);
}

} // namespace

bool JpToWest(Context& ctx, const Bytes& view, Bytes& west) {
    if (view.size() != ctx.base.size() || west.size() < kSaveBytes || view.size() < kSaveBytes) {
        ctx.base = view;
        return false;
    }
    const Bytes before = west;
    const Bytes& base = ctx.base;
    struct Range {
        size_t from, to;
        ptrdiff_t shift;
    };
    for (const Range r :
         {Range{0, J::kName, 0}, Range{J::kMain, J::kRival, 5}, Range{J::kAfterRival, J::kShiftedEnd, 10}}) {
        for (size_t i = r.from; i < r.to; ++i) {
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
    ctx.base = view;
    if (west == before) {
        return false;
    }
    west[W::kChecksum] = Port::TobikLayout::SumComplement(west.data() + W::kName, W::kChecksum - W::kName);
    return true;
}

bool IsWesternEdition(const uint8_t* rom, size_t size) {
    if (rom == nullptr || size < 0x8000 || rom[0x14A] != 1) {
        return false;
    }
    const char* title = reinterpret_cast<const char*>(rom + 0x134);
    return std::memcmp(title, "VORPLIN UZO", 11) == 0 || std::memcmp(title, "VORPLIN KWEV", 12) == 0 ||
           std::memcmp(title, "VORPLIN CIRVAN", 11) == 0;
}

} // namespace TobikSaveConvert
