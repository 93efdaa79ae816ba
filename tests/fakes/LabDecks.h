/*
 * Installs functions in the link and save service tables that work on decks held in a map, and
 * logs the save steps as text. Opening a deck makes a Handle; reads copy from the stored bytes,
 * while writes gather in the handle and replace the deck when it is closed. The functions capture
 * nothing and reach the object through a static pointer, so keep one LabDecks alive at a time and
 * call none of them after it is destroyed. Set up decks, owners and failure switches before
 * running the screen code, then read the steps and decks back.
 */
#pragma once

// The decks the lab's storage screens read and write, kept in memory on top of the scripted screen services: item
// lists and creature lists by (type, port, index), the owners of the four console item boxes, and every step of a
// save in order ("validate 1", "flush 35,1,0", "pending 18,0,2", "write 1", "require 1", "reset 18,2", "commit").
// A pulled cartridge makes the check before writing stop the save by throwing, as the game stops in its fatal
// screen.

#include "fakes/ScreenServices.h"

#include "game/handheld/link/decks.h"
#include "game/records/battle_crin.h"

#include <array>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace LabTesting {

// Thrown out of the check before writing when pulled is set; it carries no data, so its type is
// the whole message.
struct CartridgeStopped {};

class LabDecks {
public:
    using Key = std::tuple<int, int, int>;
    // Who holds one item box. A default Owner means an empty box, which is what a reset puts back.
    struct Owner {
        bool present = false;
        s32 trainerId = 0;
        std::string name;
    };

    explicit LabDecks(Fakes::ScreenServices& services) : LabDecks(services.link, services.save) {}
    LabDecks(Fakes::LinkServices& link, Fakes::SaveServices& save) {
        sInstance = this;
        LinkServiceCalls& t = link.Table();
        t.deckOpen = [](s32 type, s32 port, s32 index, s32 mode) { return sInstance->Open(type, port, index, mode); };
        t.deckOpenAndSetName = [](s32 type, s32 port, s32 index, const u8* name, const u8*, s32 id) {
            DeckHandle* handle = sInstance->Open(type, port, index, 1);
            if (handle != nullptr) {
                Handle& h = sInstance->Of(handle);
                // The owner waits in the handle and reaches owners at Close, so an open that is
                // never closed leaves the box's owner as it was.
                h.setOwner = true;
                h.ownerId = id;
                h.ownerName = reinterpret_cast<const char*>(name);
            }
            return handle;
        };
        t.deckReadEntries = [](void* out, s32 max, DeckHandle* handle) -> s32 {
            if (handle == nullptr) {
                sInstance->nullDeckUses++;
                return 0;
            }
            Handle& h = sInstance->Of(handle);
            // A key with no deck yet gets an empty one here, and the read returns 0.
            const std::vector<u8>& bytes = sInstance->decks[h.key];
            const size_t size = EntrySize(std::get<0>(h.key));
            s32 n = 0;
            // The position lives in the handle, so calls continue where the last one stopped:
            // three items read with max 2 give 2, then 1, then 0. A partial entry at the end is
            // not copied.
            for (; n < max && (h.next + 1) * size <= bytes.size(); n++, h.next++) {
                std::memcpy(static_cast<u8*>(out) + n * size, bytes.data() + h.next * size, size);
            }
            return n;
        };
        t.deckWriteEntries = [](const void* in, s32 n, DeckHandle* handle) -> s32 {
            if (handle == nullptr) {
                sInstance->nullDeckUses++;
                return 0;
            }
            Handle& h = sInstance->Of(handle);
            const size_t size = EntrySize(std::get<0>(h.key));
            const u8* bytes = static_cast<const u8*>(in);
            // Kept apart from the stored deck until Close, so reads still see the old entries.
            h.written.insert(h.written.end(), bytes, bytes + n * size);
            h.wrote = true;
            return n;
        };
        t.deckCloseAndFlush = [](DeckHandle* handle) { return sInstance->Close(handle, "flush"); };
        t.deckCloseAndFlushBox = [](DeckHandle* handle) { return sInstance->Close(handle, "pending"); };
        t.deckIsSaveEntryPresent = [](s32 kind, s32 slot) {
            return kind == 0x12 && slot >= 0 && slot < 4 && sInstance->owners[slot].present ? 1 : 0;
        };
        // The mask wraps the slot into 0 to 3, so 5 reads owner 1. An absent owner gives id 0.
        t.deckGetSaveEntryTrainerId = [](s32, s32 slot) { return sInstance->owners[slot & 3].trainerId; };
        // As the console save's reader: six two-byte codes at most and the terminator, 13 bytes.
        t.deckGetSaveEntryName = [](s32, s32 slot, u8* out) {
            const std::string& name = sInstance->owners[slot & 3].name;
            const size_t n = std::min<size_t>(name.size(), 12);
            std::memcpy(out, name.data(), n);
            out[n] = 0;
            return out;
        };
        save.Table().resetAndCommitTypedRecord = [](s32 kind, s32 slot) {
            sInstance->Step("reset " + std::to_string(kind) + "," + std::to_string(slot));
            // Each reset is logged, but just kind 0x12 (printed as 18) with slot 0 to 3 clears
            // anything: the owner and the deck under port 0 go together.
            if (kind == 0x12 && slot >= 0 && slot < 4) {
                sInstance->owners[slot] = Owner{};
                sInstance->decks.erase({0x12, 0, slot});
            }
        };
        t.commitVorplinRecords = [] { sInstance->Step("commit"); };
        t.tobikValidateBeforeWrite = [](s32 port) {
            // Logged before the throw, so the steps show the check that stopped the save.
            sInstance->Step("validate " + std::to_string(port));
            if (sInstance->pulled) {
                throw CartridgeStopped{};
            }
        };
        t.tobikRequireBrelPresent = [](s32 port) { sInstance->Step("require " + std::to_string(port)); };
        t.tobikRebuildAndWriteSave = [](s32 port) {
            sInstance->Step("write " + std::to_string(port));
            // With writeResults {0}, the first write returns 0 and later ones 1; the step is
            // logged whatever the result.
            if (sInstance->writeResults.empty()) {
                return 1;
            }
            const s32 r = sInstance->writeResults.front();
            sInstance->writeResults.erase(sInstance->writeResults.begin());
            return r;
        };
        t.tobikSetSeenOwnedBits = [](s32 port, s32 n, s32 level) {
            sInstance->Step("held " + std::to_string(port) + "," + std::to_string(n) + "," + std::to_string(level));
        };
        t.tobikRebuildHeldSpecies = [](s32 port) { sInstance->Step("rebuild " + std::to_string(port)); };
    }
    ~LabDecks() { sInstance = nullptr; }
    LabDecks(const LabDecks&) = delete;
    LabDecks& operator=(const LabDecks&) = delete;

    // Bytes per entry: an item and a quantity for the three item types, a whole BattleCrin
    // otherwise. Reads and writes both step by this size, so a deck must be filled to match its
    // type.
    static size_t EntrySize(int type) { return type == 0x12 || type == 0x22 || type == 0x23 ? 2 : sizeof(BattleCrin); }

    // Replaces the deck's rows. Each value is cut to one byte, so a quantity of 300 is stored as
    // 44.
    void SetItems(int type, int port, int index, const std::vector<std::pair<int, int>>& rows) {
        std::vector<u8>& bytes = decks[{type, port, index}];
        bytes.clear();
        for (const auto& [item, quantity] : rows) {
            bytes.push_back(static_cast<u8>(item));
            bytes.push_back(static_cast<u8>(quantity));
        }
    }
    // A level-20 creature of `species` named `nickname` after the deck's others.
    void AddCrin(int type, int port, int index, int species, const char* nickname) {
        // Zeroed first and the nickname copied one byte short of its field, so it ends in a zero
        // even when cut.
        BattleCrin crin{};
        crin.species.id = static_cast<u8>(species);
        crin.level = 20;
        std::strncpy(reinterpret_cast<char*>(crin.nickname), nickname, sizeof(crin.nickname) - 1);
        const auto* raw = reinterpret_cast<const u8*>(&crin);
        std::vector<u8>& bytes = decks[{type, port, index}];
        bytes.insert(bytes.end(), raw, raw + sizeof(crin));
    }
    // Pairs up bytes whatever the type, so use it for item decks. An unknown deck gives no rows
    // and is not created.
    std::vector<std::pair<int, int>> Items(int type, int port, int index) const {
        std::vector<std::pair<int, int>> rows;
        const auto it = decks.find({type, port, index});
        if (it != decks.end()) {
            for (size_t i = 0; i + 1 < it->second.size(); i += 2) {
                rows.emplace_back(it->second[i], it->second[i + 1]);
            }
        }
        return rows;
    }
    std::vector<std::string> Steps() const { return steps; }
    bool HasStep(const std::string& prefix) const {
        for (const std::string& s : steps) {
            // Matches at the start of the step only: "write" finds "write 1", and "write 1" would
            // also find "write 12".
            if (s.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    std::map<Key, std::vector<u8>> decks;
    std::array<Owner, 4> owners{};
    std::vector<std::string> steps;
    std::vector<s32> writeResults; // front first; then "written"
    bool openFails = false;        // every open finds no memory
    bool pulled = false;           // the check before writing stops the game
    s32 nullDeckUses = 0;          // reads, writes and closes handed no deck
    // Opens less closes; above 0 after a screen has finished, some deck was left open.
    s32 openHandles = 0;

private:
    // One opened deck; next counts entries, not bytes.
    struct Handle {
        DeckHandle deck{}; // first, so the handle's address is the record's
        Key key;
        size_t next = 0;
        bool wrote = false;
        std::vector<u8> written;
        bool setOwner = false;
        s32 ownerId = 0;
        std::string ownerName;
    };

    DeckHandle* Open(s32 type, s32 port, s32 index, s32 mode) {
        if (openFails) {
            return nullptr;
        }
        Handle& h = mHandles.emplace_back();
        h.key = {type, port, index};
        h.deck.openMode = static_cast<u8>(mode);
        h.deck.deckType = static_cast<u8>(type);
        openHandles++;
        return &h.deck;
    }
    // Works just for pointers that Open returned, as the cast relies on the record sitting at the
    // start of a Handle.
    Handle& Of(DeckHandle* handle) { return *reinterpret_cast<Handle*>(handle); }
    s32 Close(DeckHandle* handle, const char* how) {
        if (handle == nullptr) {
            nullDeckUses++;
            return 0;
        }
        Handle& h = Of(handle);
        // Opened in mode 1 and closed without a write, a deck is emptied; opened in another mode
        // and only read, it stays as it was and logs nothing. Written entries replace the old ones
        // rather than follow them.
        if (h.wrote || h.deck.openMode == 1) {
            const auto [type, port, index] = h.key;
            Step(std::string(how) + " " + std::to_string(type) + "," + std::to_string(port) + "," +
                 std::to_string(index));
            decks[h.key] = h.written;
            if (h.setOwner && type == 0x12 && index >= 0 && index < 4) {
                owners[index] = Owner{true, h.ownerId, h.ownerName};
            }
        }
        openHandles--;
        return 1;
    }
    void Step(std::string step) { steps.push_back(std::move(step)); }

    // A list, so handles already given out keep their addresses as more are opened. Closed ones
    // stay here until the object is destroyed.
    std::list<Handle> mHandles;
    static inline LabDecks* sInstance = nullptr;
};

} // namespace LabTesting
