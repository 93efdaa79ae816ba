/*
 * Builds the Japanese-layout view of a Western save and derives the short names and lookup keys
 * that tie each creature back to its Western spelling. Data runs one way: creatures are read from
 * the Western party and boxes, given Japanese names, recorded in the context and the shared names
 * store, then written at the Japanese offsets. Checksums come last because they cover everything
 * written before them. The store is guarded by one lock, taken in short stretches, so nothing that
 * records a creature may run while the caller already holds it.
 */
#include "port/tobik_save_convert/western_view.h"
#include "port/tobik_save_convert/convert_internal.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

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

ByteString ReadSaveName(const Bytes& save, size_t at, size_t field) {
    const uint8_t* start = save.data() + at;
    const auto* term = static_cast<const uint8_t*>(std::memchr(start, kTerm, field));
    // A field with no terminator is taken whole. The caller must make sure that the field lies
    // inside the save.
    return ByteString(start, term != nullptr ? static_cast<size_t>(term - start) : field);
}

void WriteSaveName(Bytes& save, size_t at, size_t field, const ByteString& name) {
    std::memset(save.data() + at, kTerm, field);
    // At most field - 1 bytes are copied over the terminators, so even a name that is too long
    // ends: a 6-byte Japanese field holds five codes and one 0x50.
    std::memcpy(save.data() + at, name.data(), std::min(name.size(), field - 1));
}

namespace {

constexpr size_t kViewPartyMax = 6;
constexpr size_t kBank2 = 2 * kBankBytes;
constexpr size_t kBank3 = 3 * kBankBytes;
// Four boxes of 1382 bytes end at 0x1598, so the bank's checksum follows them directly, with the
// four box checksums after it.
constexpr size_t kJBankChecksum = 0x1598;
constexpr size_t kJBoxChecksums = 0x1599;

// True when the nickname is exactly the cartridge's own name for the species, which means the
// Japanese default name can stand in for it. A true result also proves that both table functions
// are set and the catalogue number is 1-151; SetJpNames relies on that and calls them unchecked.
bool ViewSpeciesNameApplies(const Context& ctx, const Crin& crin) {
    const uint8_t s = crin.rec[0];
    const GameTables& tables = Tables();
    const bool named = tables.speciesFromInternal != nullptr && tables.japaneseSpeciesName != nullptr;
    const int number = named ? tables.speciesFromInternal(s) : 0;
    if (s == 0 || s >= ctx.speciesNames.size() || number < 1 || number > 151) {
        return false;
    }
    const ByteString& name = ctx.speciesNames[s];
    return !name.empty() && SameBytes(crin.nick.data(), crin.nick.size(), name.data(), name.size());
}

// Box layout: the count, 30 species and an end mark fill 32 bytes, 30 records of 33 bytes reach
// 1022, then 30 trainer names of 6 bytes reach 1202, where the nicknames start. The count must not
// exceed 30; at 30 the end mark lands on byte 31, just before the records.
void ViewJapaneseBoxWrite(Bytes& view, size_t at, const std::vector<Crin>& list, size_t first, size_t count) {
    std::memset(view.data() + at, kListEnd, J::kBoxBytes);
    view[at] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const Crin& crin = list[first + i];
        view[at + 1 + i] = crin.rec[0];
        std::memcpy(view.data() + at + 32 + kBoxRecordBytes * i, crin.rec.data(), kBoxRecordBytes);
        WriteSaveName(view, at + 1022 + J::kNameBytes * i, J::kNameBytes, crin.jot);
        WriteSaveName(view, at + 1202 + J::kNameBytes * i, J::kNameBytes, crin.jnick);
    }
    view[at + 1 + count] = kListEnd;
}

} // namespace

// The key is trainer id, genes, Japanese nickname and Japanese trainer name, with bars between. It
// uses the converted names, not the Western ones, so it can also be formed from a creature in the
// Japanese layout.
CrinKeyBytes::CrinKeyBytes(const Crin& crin) {
    // Copied a byte at a time: a few bytes each, where a call to memcpy costs more than the copy.
    const auto add = [&](const uint8_t* bytes, size_t size) {
        // Bytes beyond the buffer are dropped, so an overlong name shortens the key instead of
        // overrunning it.
        for (size_t i = 0; i < size && mSize < sizeof mBytes; ++i) {
            mBytes[mSize++] = bytes[i];
        }
    };
    const uint8_t id[] = {crin.rec[12], crin.rec[13], crin.rec[27], crin.rec[28], '|'};
    add(id, sizeof id);
    add(crin.jnick.data(), crin.jnick.size());
    const uint8_t bar = '|';
    add(&bar, 1);
    add(crin.jot.data(), crin.jot.size());
}

size_t JapaneseBoxAt(size_t box) {
    return box < J::kBoxesPerBank ? kBank2 + J::kBoxBytes * box : kBank3 + J::kBoxBytes * (box - J::kBoxesPerBank);
}

size_t WesternBoxAt(size_t box) {
    // Six boxes to a bank: box 7 is the second of bank 3, at 0x6000 + 1122 = 0x6462. No box is at
    // offset 0, which lets ReadWestBoxList use 0 for a box to skip.
    return box < W::kBoxesPerBank ? kBank2 + W::kBoxBytes * box : kBank3 + W::kBoxBytes * (box - W::kBoxesPerBank);
}

// Sets only the two Japanese names and touches neither the context nor the store, so it needs no
// lock.
void SetJpNames(const Context& ctx, Crin& crin, bool european) {
    crin.jnick.clear();
    if (ViewSpeciesNameApplies(ctx, crin)) {
        const GameTables& tables = Tables();
        uint8_t codes[16];
        std::memset(codes, kTerm, sizeof codes);
        tables.japaneseSpeciesName(tables.speciesFromInternal(crin.rec[0]), codes);
        // The search stops after five codes, so a longer default name is cut to what the Japanese
        // field can hold.
        const auto* term = static_cast<const uint8_t*>(std::memchr(codes, kTerm, kJpNameCodes));
        crin.jnick.assign(codes, term != nullptr ? static_cast<size_t>(term - codes) : kJpNameCodes);
    }
    // Reached with an empty name when the nickname is not the species name, or when the default
    // name itself is empty; both fall back to converting letter by letter.
    if (crin.jnick.empty()) {
        AssignNameWestToJp(crin.nick, european, crin.jnick);
    }
    AssignNameWestToJp(crin.ot, european, crin.jot);
}

// Takes the store lock itself, and the mutex is not recursive, so a caller holding it would
// deadlock.
void FillJpNames(Context& ctx, Crin& crin, bool european) {
    SetJpNames(ctx, crin, european);
    const CrinKeyBytes key(crin);
    const auto has = [&](const NameMap& map) {
        // One key can hold several name pairs, because names are cut to five codes: nicknames
        // ABCDEF and ABCDEG give the same key when the rest agrees. Both Western names must
        // therefore match before an entry counts as known.
        for (auto [it, end] = map.equal_range(key.View()); it != end; ++it) {
            const auto& [nick, ot] = it->second;
            if (SameBytes(nick.data(), nick.size(), crin.nick.data(), crin.nick.size()) &&
                SameBytes(ot.data(), ot.size(), crin.ot.data(), crin.ot.size())) {
                return true;
            }
        }
        return false;
    };
    // A creature with the same key and names earlier in this save has had its names recorded already.
    if (has(ctx.names)) {
        return;
    }
    ctx.names.emplace(ByteString(key.View()), NamePair{crin.nick, crin.ot});
    NamesStore& shared = TheStore();
    std::lock_guard<std::mutex> guard(shared.lock);
    NamesRecord& store = shared.record;
    LoadStoreLocked(store);
    if (!has(store.store)) {
        store.store.emplace(ByteString(key.View()), NamePair{crin.nick, crin.ot});
        // Marked only when an entry is really new; the writing is left to WestToJp, once for the
        // whole save.
        store.dirty = true;
    }
    AddDisplayName(crin.jnick, crin.nick, european);
    AddDisplayName(crin.jot, crin.ot, european);
}

namespace {

template <typename Named> std::vector<Crin> ReadWestBoxList(const Bytes& west, Named named) {
    std::vector<Crin> list;
    const uint8_t current = west[W::kCurrentBox];
    // The low four bits can reach 15, so they are held to the last box: 0x8F selects box 11.
    const size_t selected = std::min<size_t>(current & 0x0F, W::kBoxes - 1);
    const auto boxAt = [&](size_t box) -> size_t {
        // The selected box is read from the main data, and its copy in the bank is ignored. The
        // other boxes are read only if the high bit is set; otherwise they are skipped as having
        // no contents.
        if (box == selected) {
            return W::kBoxData;
        }
        return (current & 0x80) != 0 ? WesternBoxAt(box) : 0;
    };
    // Counted first: a full set of boxes is 240 creatures, which growing the list one at a time moves many times.
    size_t total = 0;
    for (size_t box = 0; box < W::kBoxes; ++box) {
        if (const size_t at = boxAt(box); at != 0) {
            total += std::min<size_t>(west[at], W::kBoxCreatures);
        }
    }
    list.reserve(total);
    for (size_t box = 0; box < W::kBoxes; ++box) {
        const size_t at = boxAt(box);
        if (at == 0) {
            continue;
        }
        // The stored count is limited to 20, so a damaged save cannot send the reads past the box.
        const size_t count = std::min<size_t>(west[at], W::kBoxCreatures);
        for (size_t i = 0; i < count; ++i) {
            Crin& crin = list.emplace_back();
            crin.box = static_cast<int>(box);
            const uint8_t* rec = west.data() + at + 22 + kBoxRecordBytes * i;
            std::memcpy(crin.rec.data(), rec, kBoxRecordBytes);
            crin.ot = ReadSaveName(west, at + 682 + W::kNameBytes * i, W::kNameBytes);
            crin.nick = ReadSaveName(west, at + 902 + W::kNameBytes * i, W::kNameBytes);
            named(crin);
        }
    }
    return list;
}

} // namespace

std::vector<Crin> ReadWestBoxes(Context& ctx, const Bytes& west) {
    const bool european = IsEuropean(ctx);
    return ReadWestBoxList(west, [&](Crin& crin) { FillJpNames(ctx, crin, european); });
}

// Gives the same creatures, order and Japanese names as ReadWestBoxes, but records nothing.
std::vector<Crin> ReadWestBoxKeys(const Context& ctx, const Bytes& west) {
    const bool european = IsEuropean(ctx);
    return ReadWestBoxList(west, [&](Crin& crin) { SetJpNames(ctx, crin, european); });
}

void WestToJp(Context& ctx, const Bytes& west, Bytes& view) {
    ctx.names.clear();
    // Whatever is not written below stays 0xFF. A save that is too short is passed through
    // unchanged instead.
    view.assign(west.size(), 0xFF);
    if (west.size() < kSaveBytes) {
        view = west;
        ctx.base = view;
        return;
    }
    const GameTables& tables = Tables();
    NamesStore& store = TheStore();
    // Extended under the store lock that the text layer's display lookups take too.
    {
        // The lock is released at the end of this block, before the party and boxes are read,
        // because FillJpNames takes it again.
        std::lock_guard<std::mutex> guard(store.lock);
        if (tables.charset != nullptr) {
            Port_TobikCharsetExtend(tables.charset);
        }
        LoadStoreLocked(store.record);
        const bool european = IsEuropean(ctx);
        const ByteString player = ReadSaveName(west, W::kName, W::kNameBytes);
        const ByteString rival = ReadSaveName(west, W::kRival, W::kNameBytes);
        AddDisplayName(NameWestToJp(player, european), player, european);
        AddDisplayName(NameWestToJp(rival, european), rival, european);
    }
    const bool european = IsEuropean(ctx);
    std::memcpy(view.data(), west.data(), J::kName);
    WriteSaveName(view, J::kName, J::kNameBytes, NameWestToJp(ReadSaveName(west, W::kName, W::kNameBytes), european));
    // The blocks keep their contents but shift, since each Western name field is 5 bytes longer.
    // These 83 bytes run up to the rival's name, and the 1758 after it run up to the Japanese
    // sprite data.
    std::memcpy(view.data() + J::kMain, west.data() + W::kMain, 83);
    WriteSaveName(view, J::kRival, J::kNameBytes, NameWestToJp(ReadSaveName(west, W::kRival, W::kNameBytes), european));
    std::memcpy(view.data() + J::kAfterRival, west.data() + W::kAfterRival, 1758);
    std::memcpy(view.data() + J::kSprites, west.data() + W::kSprites, 512);

    // Party.
    const size_t partyCount = std::min<size_t>(west[W::kParty], kViewPartyMax);
    std::memset(view.data() + J::kParty, 0xFF, J::kPartyBytes);
    view[J::kParty] = static_cast<uint8_t>(partyCount);
    for (size_t i = 0; i < partyCount; ++i) {
        Crin crin;
        const uint8_t* rec = west.data() + W::kParty + 8 + kPartyRecordBytes * i;
        std::memcpy(crin.rec.data(), rec, kPartyRecordBytes);
        crin.ot = ReadSaveName(west, W::kParty + 272 + W::kNameBytes * i, W::kNameBytes);
        crin.nick = ReadSaveName(west, W::kParty + 338 + W::kNameBytes * i, W::kNameBytes);
        FillJpNames(ctx, crin, european);
        // The list byte comes from the Western party list, not from the record, so a list entry
        // that differs from its record is kept as it was.
        view[J::kParty + 1 + i] = west[W::kParty + 1 + i];
        std::memcpy(view.data() + J::kParty + 8 + kPartyRecordBytes * i, crin.rec.data(), kPartyRecordBytes);
        WriteSaveName(view, J::kParty + 272 + J::kNameBytes * i, J::kNameBytes, crin.jot);
        WriteSaveName(view, J::kParty + 308 + J::kNameBytes * i, J::kNameBytes, crin.jnick);
    }
    view[J::kParty + 1 + partyCount] = kListEnd;

    // Boxes: twelve Western boxes of 20 as eight Japanese boxes of 30.
    const std::vector<Crin> list = ReadWestBoxes(ctx, west);
    for (size_t box = 0; box < J::kBoxes; ++box) {
        const size_t first = J::kBoxCreatures * box;
        // Creatures are packed without regard to their Western box: 47 of them fill box 0 with 30,
        // put 17 in box 1 and leave the rest empty. All 240 fit, and the size test keeps the
        // subtraction from wrapping.
        const size_t count = list.size() > first ? std::min(list.size() - first, J::kBoxCreatures) : 0;
        ViewJapaneseBoxWrite(view, JapaneseBoxAt(box), list, first, count);
        // Box 0 is the selected box of the view, so its contents must also stand in the main data.
        if (box == 0) {
            ViewJapaneseBoxWrite(view, J::kBoxData, list, 0, count);
        }
    }
    // Replaces the Western box number carried over by the 1758-byte copy: box 0 is selected, with
    // the high bit set. It lies inside the checksummed range, so it must be set before the sum.
    view[J::kCurrentBox] = 0x80;

    view[J::kChecksum] = Port::TobikLayout::SumComplement(view.data() + J::kName, J::kChecksum - J::kName);
    for (const size_t bank : {kBank2, kBank3}) {
        view[bank + kJBankChecksum] =
            Port::TobikLayout::SumComplement(view.data() + bank, J::kBoxBytes * J::kBoxesPerBank);
        for (size_t box = 0; box < J::kBoxesPerBank; ++box) {
            view[bank + kJBoxChecksums + box] =
                Port::TobikLayout::SumComplement(view.data() + bank + J::kBoxBytes * box, J::kBoxBytes);
        }
    }
    // Copied after the checksums, so that the base equals the returned view byte for byte.
    ctx.base = view;
    {
        std::lock_guard<std::mutex> guard(store.lock);
        SaveStoreLocked(store.record);
    }
    std::fprintf(stderr, "[dovel] Western save shown in the Japanese layout: %d in the party, %zu in the boxes\n",
                 static_cast<int>(partyCount), list.size());
}

} // namespace TobikSaveConvert
