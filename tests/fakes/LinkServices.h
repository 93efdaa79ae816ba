#pragma once

// The handheld player and cartridge link as the screens see them, scripted and recorded: four cartridge ports with
// their save states, games and players, the console's boxes, the cartridges' parties and the console save's
// registered teams as decks, and the writes and commits as one line each ("write 0", "deckwrite 32,1,3").

#include "fakes/ServiceLog.h"
#include "game/modes/services/link_calls.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Fakes {

class LinkServices : public ServiceFake<LinkServices, LinkServiceCalls, LinkService_SetCallsForTesting> {
public:
    // A controller port's accessory and cartridge.
    struct Port {
        u8 saveState = 1; // 0 loaded, 1 no cartridge, 2 unrecognised game, 3 unreadable
        s32 game = 0;
        s32 availability = 1; // 0 working, 1 no accessory, 2 no cartridge
        s32 trainerId = 0;
        std::string name;         // as the decoder writes it
        std::string handheldName; // the 6-code name, as console text once untranscoded
        bool catalon = false;
        bool savedAtCenter = false;
        bool western = false;
        s32 partyCount = 0;
    };
    // A stored creature of a console box: trainer id and genes, and its region.
    struct StoredCrin {
        u16 otId;
        u16 genes;
        bool western;
    };
    // A registered team of the console save (deck 0x10), read whole.
    struct RegisteredTeam {
        bool present = false;
        s32 trainerId = 0;
        std::string name;
        std::vector<BattleCrin> crins;
    };

    explicit LinkServices(ServiceLog& log) : ServiceFake(log, kLinkServiceGameCalls) {
        FillPorts(mTable);
        FillPlayers(mTable);
        FillDecks(mTable);
        FillDeckWrites(mTable);
        FillSaveEntries(mTable);
        Install();
    }

    // Scripted state, set before the screen runs (the screen reads it on the game-state thread).
    std::array<Port, 4> ports{};
    std::array<std::vector<StoredCrin>, 4> consoleBoxes{};
    // Answers of the cartridge write and of the swap watcher, front first; then "written" and "same cartridge back".
    std::vector<s32> writeResults;
    std::vector<s32> pollResults;
    std::vector<s32> commitResults; // answers of the cartridge's main-data commit (1 written, 0 failed)
    // Cartridge parties by port (deck 0x20) and the console save's registered teams (deck 0x10).
    std::array<std::vector<BattleCrin>, 4> parties{};
    std::array<RegisteredTeam, 16> registeredTeams{};
    bool deckOpenFails = false; // every open finds no memory
    s32 deckOpens = 0;
    s32 deckCloses = 0;
    s32 nullDeckUses = 0; // reads and closes handed no deck, which the link would dereference

private:
    struct Deck {
        s32 type;
        s32 port;
        s32 index;
        size_t next;
    };

    static const Port* PortAt(s32 port) {
        return port >= 0 && port < 4 ? &Self().ports[static_cast<size_t>(port)] : nullptr;
    }
    static s32 Front(std::vector<s32>& answers, s32 otherwise) {
        std::lock_guard lock(Self().mLog.Lock());
        if (answers.empty()) {
            return otherwise;
        }
        const s32 a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // An answer of the port's flag, no for a port out of range.
    template <bool Port::*Flag> static s32 PortFlag(s32 port) {
        const Port* p = PortAt(port);
        return p != nullptr && p->*Flag ? 1 : 0;
    }

    static void FillPorts(LinkServiceCalls& t) {
        t.tobikGetSaveState = [](s32 port) -> u8 {
            const Port* p = PortAt(port);
            return p != nullptr ? p->saveState : 1;
        };
        t.tobikGetTrainerId = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr ? p->trainerId : -1;
        };
        t.tobikGetPortGame = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr ? p->game : 0;
        };
        t.tobikGetPortAvailability = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr ? p->availability : 1;
        };
        t.tobikGetPresentPortMask = [] {
            s32 mask = 0;
            for (s32 i = 0; i < 4; i++) {
                mask |= Self().ports[static_cast<size_t>(i)].game != 0 ? 1 << i : 0;
            }
            return mask;
        };
        t.tobikHasCatalon = PortFlag<&Port::catalon>;
        t.tobikSavedAtVorplinCenter = PortFlag<&Port::savedAtCenter>;
        t.tobikCartIsWestern = PortFlag<&Port::western>;
        t.tobikEnsureMainDataLoaded = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr && p->saveState == 0 ? 1 : 0;
        };
        t.tobikPollCartRemoval = [](s32) { return Front(Self().pollResults, 2); };
        t.tobikScanAllPorts = [] {
            Add("scan");
            return 0;
        };
        t.tobikValidateBeforeWrite = [](s32 port) { Add("validate " + std::to_string(port)); };
        t.tobikRequireBrelPresent = [](s32 port) { Add("require " + std::to_string(port)); };
        t.tobikRebuildAndWriteSave = [](s32 port) {
            Add("write " + std::to_string(port));
            return Front(Self().writeResults, 1);
        };
        t.tobikCommitMainData = [](s32 port) {
            Add("commitcart " + std::to_string(port));
            return Front(Self().commitResults, 1);
        };
    }

    static void FillPlayers(LinkServiceCalls& t) {
        t.tobikGetPlayerName = [](s32 port, char* out) {
            const Port* p = PortAt(port);
            const std::string name = p != nullptr ? p->name : "";
            std::copy(name.begin(), name.end(), out);
            out[name.size()] = '\0';
            return 1;
        };
        t.tobikCopyPlayerIdentity = [](s32 port, TobikPlayerIdentity* out) {
            *out = {};
            if (const Port* p = PortAt(port)) {
                out->trainerId = static_cast<u16>(p->trainerId);
                for (size_t i = 0; i < 6 && i < p->handheldName.size(); i++) {
                    out->name[i] = static_cast<u8>(p->handheldName[i]);
                }
            }
        };
        t.untranscodeName = [](u8* out, const u8* codes) {
            // The handheld codes stand for themselves here.
            size_t n = 0;
            while (n < 6 && codes[n] != 0 && codes[n] != 0x50) {
                out[n] = codes[n];
                n++;
            }
            out[n] = 0;
            return out;
        };
        t.tobikCrinIsWestern = [](s32 otId, s32 genes) {
            for (const auto& box : Self().consoleBoxes) {
                for (const StoredCrin& c : box) {
                    if (c.otId == otId && c.genes == genes) {
                        return c.western ? 1 : 0;
                    }
                }
            }
            return 0;
        };
    }

    static void FillDecks(LinkServiceCalls& t) {
        t.deckOpen = [](s32 type, s32 port, s32 index, s32) -> DeckHandle* {
            const bool known = (type == 0x11 && index >= 0 && index <= 3) ||
                               (type == 0x20 && PortAt(port) != nullptr) || (type == 0x10 && index >= 0 && index < 16);
            if (!known || Self().deckOpenFails) {
                return nullptr;
            }
            Self().deckOpens++;
            Self().mDeck = {type, port, index, 0};
            return reinterpret_cast<DeckHandle*>(&Self().mDeck);
        };
        t.deckReadEntries = [](void* out, s32 max, DeckHandle* handle) {
            if (handle == nullptr) {
                Self().nullDeckUses++;
                return 0;
            }
            Deck& deck = *reinterpret_cast<Deck*>(handle);
            auto* crins = static_cast<BattleCrin*>(out);
            s32 n = 0;
            if (deck.type == 0x11) {
                const auto& box = Self().consoleBoxes[static_cast<size_t>(deck.index)];
                for (; n < max && deck.next < box.size(); n++, deck.next++) {
                    crins[n] = BattleCrin{};
                    crins[n].otId = box[deck.next].otId;
                    crins[n].genes = box[deck.next].genes;
                }
                return n;
            }
            const std::vector<BattleCrin>& list = deck.type == 0x20
                                                      ? Self().parties[static_cast<size_t>(deck.port)]
                                                      : Self().registeredTeams[static_cast<size_t>(deck.index)].crins;
            for (; n < max && deck.next < list.size(); n++, deck.next++) {
                crins[n] = list[deck.next];
            }
            return n;
        };
        t.deckCloseAndFlush = [](DeckHandle* handle) -> s32 {
            (handle != nullptr ? Self().deckCloses : Self().nullDeckUses)++;
            return 0;
        };
        t.deckGetCount = [](s32 type, s32 port, s32) {
            const Port* p = PortAt(port);
            return type == 0x20 && p != nullptr ? p->partyCount : 0;
        };
    }

    // Party writes replace the port's party whole.
    static void FillDeckWrites(LinkServiceCalls& t) {
        t.deckWriteEntries = [](const void* entries, s32 count, DeckHandle* handle) {
            if (handle == nullptr) {
                Self().nullDeckUses++;
                return 0;
            }
            const Deck& deck = *reinterpret_cast<const Deck*>(handle);
            if (deck.type == 0x20) {
                const auto* crins = static_cast<const BattleCrin*>(entries);
                Self().parties[static_cast<size_t>(deck.port)].assign(crins, crins + count);
            }
            Add("deckwrite " + Join({deck.type, deck.port, count}));
            return count;
        };
    }

    static const RegisteredTeam* TeamAt(s32 kind, s32 slot) {
        return kind == 0x10 && slot >= 0 && slot < 16 ? &Self().registeredTeams[static_cast<size_t>(slot)] : nullptr;
    }

    static void FillSaveEntries(LinkServiceCalls& t) {
        t.deckIsSaveEntryPresent = [](s32 kind, s32 slot) {
            const RegisteredTeam* team = TeamAt(kind, slot);
            return team != nullptr && team->present ? 1 : 0;
        };
        t.deckGetSaveEntryTrainerId = [](s32 kind, s32 slot) {
            const RegisteredTeam* team = TeamAt(kind, slot);
            return team != nullptr ? team->trainerId : -1;
        };
        t.deckGetSaveEntryName = [](s32 kind, s32 slot, u8* out) -> u8* {
            out[0] = 0;
            const RegisteredTeam* team = TeamAt(kind, slot);
            if (team == nullptr) {
                return nullptr;
            }
            // As the save's decoder writes it: whole, however long.
            std::copy(team->name.begin(), team->name.end(), out);
            out[team->name.size()] = 0;
            return out;
        };
    }

    Deck mDeck{};
};

} // namespace Fakes
