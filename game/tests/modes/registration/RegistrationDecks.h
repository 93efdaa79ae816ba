#pragma once

// The console save's 16 team records and the four cartridge parties as the registration reads and writes them, on
// top of the scripted screen services: a record written through a deck takes the name, trainer id and creatures the
// deck was handed when it is closed, and a reset empties it. Every write, reset and commit is kept in order
// ("write 2 x3", "reset 2").

#include "fakes/ScreenServices.h"

#include "game/handheld/link/decks.h"

#include <string>
#include <vector>

namespace RegistrationTesting {

class RegistrationDecks {
public:
    explicit RegistrationDecks(Fakes::ScreenServices& services) : RegistrationDecks(services.link, services.save) {}
    RegistrationDecks(Fakes::LinkServices& link, Fakes::SaveServices& save) : mLink(link) {
        sInstance = this;
        LinkServiceCalls& t = link.Table();
        mPlainClose = t.deckCloseAndFlush;
        t.deckOpenAndSetName = [](s32 type, s32 port, s32 index, const u8* name, const u8*, s32 id) -> DeckHandle* {
            if (type != DECK_CONSOLE_TEAM || index < 0 || index >= 16 || sInstance->failOpen) {
                return nullptr;
            }
            Writing& w = sInstance->mWriting;
            w = Writing{};
            w.index = index;
            w.trainerId = id;
            w.name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
            (void)port;
            return reinterpret_cast<DeckHandle*>(&w);
        };
        t.deckWriteEntries = [](const void* entries, s32 count, DeckHandle* handle) -> s32 {
            if (handle != reinterpret_cast<DeckHandle*>(&sInstance->mWriting)) {
                return 0;
            }
            Writing& w = sInstance->mWriting;
            if (sInstance->writesLeft >= 0 && static_cast<s32>(w.crins.size()) + count > sInstance->writesLeft) {
                return 0;
            }
            const auto* crins = static_cast<const BattleCrin*>(entries);
            w.crins.insert(w.crins.end(), crins, crins + count);
            return count;
        };
        t.deckCloseAndFlush = [](DeckHandle* handle) -> s32 {
            if (handle != reinterpret_cast<DeckHandle*>(&sInstance->mWriting)) {
                return sInstance->mPlainClose(handle);
            }
            const Writing& w = sInstance->mWriting;
            auto& record = sInstance->mLink.registeredTeams[static_cast<size_t>(w.index)];
            record = {true, w.trainerId, w.name, w.crins};
            sInstance->steps.push_back("write " + std::to_string(w.index) + " x" + std::to_string(w.crins.size()));
            return 1;
        };
        save.Table().resetAndCommitTypedRecord = [](s32 kind, s32 slot) {
            sInstance->steps.push_back("reset " + std::to_string(slot));
            if (kind == DECK_CONSOLE_TEAM && slot >= 0 && slot < 16) {
                sInstance->mLink.registeredTeams[static_cast<size_t>(slot)] = {};
            }
        };
        t.deckGetSaveEntryCount = [](s32 kind, s32 slot) -> s32 {
            if (kind != DECK_CONSOLE_TEAM || slot < 0 || slot >= 16) {
                return 0;
            }
            const auto& record = sInstance->mLink.registeredTeams[static_cast<size_t>(slot)];
            return record.present ? static_cast<s32>(record.crins.size()) : 0;
        };
    }
    ~RegistrationDecks() { sInstance = nullptr; }
    RegistrationDecks(const RegistrationDecks&) = delete;
    RegistrationDecks& operator=(const RegistrationDecks&) = delete;

    // A record holding creatures of the given species, each with its species number as its level.
    void Register(s32 slot, const std::string& name, s32 trainerId, const std::vector<int>& species) {
        mLink.registeredTeams[static_cast<size_t>(slot)] = {true, trainerId, name, Crins(species)};
    }
    static std::vector<BattleCrin> Crins(const std::vector<int>& species) {
        std::vector<BattleCrin> crins;
        for (const int s : species) {
            BattleCrin c{};
            c.species.id = static_cast<u8>(s);
            c.level = static_cast<u8>(s % 100 + 1);
            crins.push_back(c);
        }
        return crins;
    }
    // The trainer names of the present records, in record order, "-" for an absent one.
    std::vector<std::string> Records() const {
        std::vector<std::string> names;
        for (const auto& r : mLink.registeredTeams) {
            names.push_back(r.present ? r.name : "-");
        }
        while (!names.empty() && names.back() == "-") {
            names.pop_back();
        }
        return names;
    }

    std::vector<std::string> steps;
    bool failOpen = false;
    s32 writesLeft = -1; // creatures a record takes before its writes fail; -1 for no limit

private:
    struct Writing {
        s32 index = 0;
        s32 trainerId = 0;
        std::string name;
        std::vector<BattleCrin> crins;
    };

    static inline RegistrationDecks* sInstance = nullptr;
    Fakes::LinkServices& mLink;
    Writing mWriting{};
    s32 (*mPlainClose)(DeckHandle*) = nullptr;
};

} // namespace RegistrationTesting
