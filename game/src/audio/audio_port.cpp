/*
 * Prepares big-endian sound banks for a player that runs on the host. PortA_RelocateSoundBank
 * marks the bank in memory, hashes it, finds or builds its view, swaps the loop and codebook data
 * in place, and only then makes the view current, which is what PortA_Bank looks up. Two linked
 * lists share one record type: the first keeps each view by address and hash, the second one
 * record per address. A view points into its bank, so the bank has to stay where it is while the
 * view is used.
 */
#include "game/audio/audio_port.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/Fnv.h"
#include "lumo/utils/StateRecords.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr u32 kHostBase = 0xFF000000u;
constexpr size_t kWaveRecord = 20;

// A view with the wave tables it owns.
struct View {
    // Its wave_list points at the storage of list, so list must not grow once BuildView has filled
    // it. The View itself sits behind a unique_ptr, so the address of bank holds when the views
    // vector grows.
    PortSoundBank bank{};
    std::vector<ALWaveTable*> list;
    std::vector<std::unique_ptr<ALWaveTable>> tables;
};

struct BankCache {
    const void* blob;
    u32 hash;
    PortSoundBank* bank;
    BankCache* next;
};

struct AudioPortState {
    BankCache* bankCache = nullptr;   // every view built, newest first
    BankCache* bankCurrent = nullptr; // the current view of each blob (hash 0)
    std::vector<std::unique_ptr<View>> views;
    std::vector<std::unique_ptr<BankCache>> records;
    bool operator==(const AudioPortState&) const = default;
};

// The module's state, reset whole with the rest of the game's. Console threads, one at a time.
AudioPortState sAudioPort;
[[maybe_unused]] const bool kAudioPortRegistered = Lumo::StateRecords::Register("audio port", sAudioPort);

// Covers the ROM base, the 16 header bytes from offset 32, the offset list and the wave records.
// The flag word at 16 and the loop and codebook data are left out: those are altered in place, and
// hashing them would keep a fresh copy from matching its earlier view.
u32 HashBytes(const u8* bank, s32 count, uintptr_t waveRomBase) {
    u8 base[8];
    Lumo::StoreLe64(base, waveRomBase);
    u32 hash = Lumo::Fnv::Hash32(base, sizeof(base));
    hash = Lumo::Fnv::Hash32(bank + 32, 16, hash);
    const u8* list = bank + Lumo::LoadBe32(bank + 44);
    for (s32 i = 0; i < count; i++) {
        const u8* entry = list + 4 * i;
        // The bytes go in last to first: the offset 0x120, stored as 00 00 01 20, is hashed as 20
        // 01 00 00.
        for (int b = 3; b >= 0; b--) {
            hash = Lumo::Fnv::Step32(hash, entry[b]);
        }
        if (const u32 offset = Lumo::LoadBe32(entry); offset != 0) {
            hash = Lumo::Fnv::Hash32(bank + offset, kWaveRecord, hash);
        }
    }
    return hash;
}

BankCache* Push(BankCache*& head, const void* blob, u32 hash, PortSoundBank* bank) {
    sAudioPort.records.push_back(std::make_unique<BankCache>(BankCache{blob, hash, bank, head}));
    head = sAudioPort.records.back().get();
    return head;
}

PortSoundBank* BuildView(u8* bank, s32 count, uintptr_t waveRomBase) {
    auto view = std::make_unique<View>();
    view->bank.count = count;
    view->bank.basenote = bank + Lumo::LoadBe32(bank + 36);
    view->bank.detune = reinterpret_cast<f32*>(bank + Lumo::LoadBe32(bank + 40));
    // A count of 0 still gets one null entry, so wave_list points at real storage.
    view->list.assign(static_cast<size_t>(count > 0 ? count : 1), nullptr);
    const u8* list = bank + Lumo::LoadBe32(bank + 44);
    for (s32 i = 0; i < count; i++) {
        const u32 offset = Lumo::LoadBe32(list + 4 * i);
        if (offset == 0) {
            continue;
        }
        // Waves with the same offset share one table. With offsets 64, 0, 64, wave 2 takes wave
        // 0's table and wave 1 stays null.
        for (s32 j = 0; j < i; j++) {
            if (Lumo::LoadBe32(list + 4 * j) == offset) {
                view->list[i] = view->list[j];
                break;
            }
        }
        if (view->list[i] != nullptr) {
            continue;
        }
        const u8* record = bank + offset;
        auto table = std::make_unique<ALWaveTable>();
        const u32 base = Lumo::LoadBe32(record);
        // A base from kHostBase up is taken as a finished address; a lower one counts from
        // waveRomBase, so 0x100 with a base of 0x200000 gives 0x200100.
        table->base = reinterpret_cast<u8*>(base >= kHostBase ? base : base + waveRomBase);
        table->len = static_cast<s32>(Lumo::LoadBe32(record + 4));
        table->type = record[8];
        table->flags = 1;
        const u32 loop = Lumo::LoadBe32(record + 12);
        const u32 book = Lumo::LoadBe32(record + 16);
        if (table->type == AL_ADPCM_WAVE) {
            table->waveInfo.adpcmWave.loop = loop != 0 ? reinterpret_cast<ALADPCMloop*>(bank + loop) : nullptr;
            table->waveInfo.adpcmWave.book = book != 0 ? reinterpret_cast<ALADPCMBook*>(bank + book) : nullptr;
        } else {
            table->waveInfo.rawWave.loop = loop != 0 ? reinterpret_cast<ALRawLoop*>(bank + loop) : nullptr;
        }
        if (record[9] != 0) {
            std::fprintf(stderr, "[audio] bank %p wave %d already flagged (0x%x)\n", static_cast<void*>(bank), i,
                         record[9]);
        }
        view->list[i] = table.get();
        view->tables.push_back(std::move(table));
    }
    view->bank.wave_list = view->list.data();
    sAudioPort.views.push_back(std::move(view));
    return &sAudioPort.views.back()->bank;
}

void Port_SwapWords(u8* at, size_t words) {
    for (size_t i = 0; i < words; i++, at += 4) {
        const u8 a = at[0];
        const u8 b = at[1];
        at[0] = at[3];
        at[1] = at[2];
        at[2] = b;
        at[3] = a;
    }
}

void Port_SwapHalves(u8* at, size_t halves) {
    for (size_t i = 0; i < halves; i++, at += 2) {
        const u8 a = at[0];
        at[0] = at[1];
        at[1] = a;
    }
}

// Remembers that the data at `offset` was swapped in this pass; false when it already was. An offset that finds the
// list full is swapped but not remembered.
bool MarkSwapped(std::vector<u32>& swapped, size_t room, u32 offset) {
    for (const u32 seen : swapped) {
        if (seen == offset) {
            return false;
        }
    }
    if (swapped.size() < room) {
        swapped.push_back(offset);
    }
    return true;
}

// Turns the loops and codebooks of the bank's waves into host order. The wave records themselves stay big-endian.
void SwapLoopsAndBooks(u8* bank, s32 count) {
    // A wave adds at most one loop and one codebook, so two entries per wave are enough. Sharing
    // data between waves is what makes the list necessary: a second swap would undo the first.
    const size_t room = 2 * static_cast<size_t>(count);
    std::vector<u32> swapped;
    const u8* list = bank + Lumo::LoadBe32(bank + 44);
    for (s32 i = 0; i < count; i++) {
        const u32 offset = Lumo::LoadBe32(list + 4 * i);
        if (offset == 0) {
            continue;
        }
        const u8* record = bank + offset;
        const u8 type = record[8];
        if (const u32 loop = Lumo::LoadBe32(record + 12); loop != 0 && MarkSwapped(swapped, room, loop)) {
            Port_SwapWords(bank + loop, 3);
            // An ADPCM loop has 16 halfwords of decoder state after its three words; a raw loop
            // ends at byte 12.
            if (type == AL_ADPCM_WAVE) {
                Port_SwapHalves(bank + loop + 12, 16);
            }
        }
        const u32 book = Lumo::LoadBe32(record + 16);
        if (type != AL_ADPCM_WAVE || book == 0 || !MarkSwapped(swapped, room, book)) {
            continue;
        }
        // Both sizes are read before the header is swapped, since LoadBe32 needs the big-endian
        // bytes. An order of 2 with 4 predictors gives 64 halfwords; sizes outside 1 to 16 leave
        // the coefficients unswapped.
        const s32 order = static_cast<s32>(Lumo::LoadBe32(bank + book));
        const s32 predictors = static_cast<s32>(Lumo::LoadBe32(bank + book + 4));
        Port_SwapWords(bank + book, 2);
        if (order >= 1 && order <= 16 && predictors >= 1 && predictors <= 16) {
            Port_SwapHalves(bank + book + 8, static_cast<size_t>(order * predictors * 8));
        } else {
            std::fprintf(stderr, "[audio] bank %p: odd ADPCM book %d x %d\n", static_cast<void*>(bank), order,
                         predictors);
        }
    }
}

void SetCurrent(const void* blob, PortSoundBank* view) {
    for (BankCache* record = sAudioPort.bankCurrent; record != nullptr; record = record->next) {
        if (record->blob == blob) {
            record->bank = view;
            return;
        }
    }
    Push(sAudioPort.bankCurrent, blob, 0, view);
}

} // namespace

extern "C" {

PortSoundBank* PortA_RelocateSoundBank(void* blobv, uintptr_t waveRomBase) {
    auto* bank = static_cast<u8*>(blobv);
    if ((bank[16] & 1) != 0) {
        return nullptr;
    }
    // The word is stored back in host order, so on a little-endian host its bit 0 lands in byte
    // 16, where the test above looks. It is set before the count is checked: a bank with a bad
    // count is refused at once the next time.
    const u32 flags = Lumo::LoadBe32(bank + 16) | 1;
    std::memcpy(bank + 16, &flags, sizeof flags);
    const auto count = static_cast<s32>(Lumo::LoadBe32(bank + 32));
    if (count < 0 || count > PORT_BANK_MAX_WAVES) {
        std::fprintf(stderr, "[audio] bad sound bank %p (count %d)\n", blobv, count);
        return nullptr;
    }
    const u32 hash = HashBytes(bank, count, waveRomBase);
    PortSoundBank* view = nullptr;
    // One buffer may hold different banks in turn. Each content keeps its own view, so going back
    // to an earlier bank finds that view and builds nothing.
    for (BankCache* record = sAudioPort.bankCache; record != nullptr; record = record->next) {
        if (record->blob == blobv && record->hash == hash) {
            view = record->bank;
            break;
        }
    }
    if (view == nullptr) {
        view = BuildView(bank, count, waveRomBase);
        Push(sAudioPort.bankCache, blobv, hash, view);
    }
    // A bank read again from the ROM is big-endian again, so this runs for a reused view too.
    SwapLoopsAndBooks(bank, count);
    SetCurrent(blobv, view);
    return view;
}

PortSoundBank* PortA_Bank(const void* blob) {
    for (BankCache* record = sAudioPort.bankCurrent; record != nullptr; record = record->next) {
        if (record->blob == blob) {
            return record->bank;
        }
    }
    return nullptr;
}

// Frees the views, so each PortSoundBank pointer handed out before is dead. The banks keep their
// relocated mark and must be read again before they can get a new view.
void AudioPort_ResetModule(void) {
    sAudioPort = {};
}

} // extern "C"
