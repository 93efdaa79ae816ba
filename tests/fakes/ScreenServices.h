#pragma once

// The service table as the front-end screens and their menu kit see it, scripted and recorded: four cartridge ports
// with their save states, games and players; the option byte and the commits of the console save; the text
// layer's language and settings; and every text, sound, cry, announcer and music call as one line
// ("print 74,32 NAME", "sound 4"), in order. Installed for its lifetime; the game's own calls stand for everything
// not scripted here.

#include "game/modes/game_service_calls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Fakes {

class ScreenServices {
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

    ScreenServices() {
        sInstance = this;
        mTable = kGameServiceGameCalls;
        Fill(mTable);
        GameService_SetCallsForTesting(&mTable);
    }
    ~ScreenServices() {
        GameService_SetCallsForTesting(nullptr);
        sInstance = nullptr;
    }
    ScreenServices(const ScreenServices&) = delete;
    ScreenServices& operator=(const ScreenServices&) = delete;

    // The table, for a test that replaces more entries (it stays installed).
    GameServiceCalls& Table() { return mTable; }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mLock);
        return mCalls;
    }
    // The calls that begin with the prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> picked;
        for (const std::string& c : Calls()) {
            if (c.rfind(prefix, 0) == 0) {
                picked.push_back(c);
            }
        }
        return picked;
    }
    std::vector<int> Sounds() const {
        std::vector<int> sounds;
        for (const std::string& c : Starting("sound ")) {
            sounds.push_back(std::stoi(c.substr(6)));
        }
        return sounds;
    }
    bool Has(const std::string& call) const {
        for (const std::string& c : Calls()) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
    void Clear() {
        std::lock_guard lock(mLock);
        mCalls.clear();
    }

    // Scripted state, set before the screen runs (the screen reads it on the game-state thread).
    std::array<Port, 4> ports{};
    std::array<std::vector<StoredCrin>, 4> consoleBoxes{};
    u8 optionFlags = 0;
    s8 frameTier = 0;
    int language = 0;
    int subtitles = 1;
    int nameStyle = 1;
    std::map<std::string, std::string> textIds;
    int audioActivity = 0;
    // Answers of the cartridge write and of the swap watcher, front first; then "written" and "same cartridge back".
    std::vector<s32> writeResults;
    std::vector<s32> pollResults;
    std::vector<s32> commitResults; // answers of the cartridge's main-data commit (1 written, 0 failed)
    // Cartridge parties by port (deck 0x20) and the console save's registered teams (deck 0x10), read whole.
    struct RegisteredTeam {
        bool present = false;
        s32 trainerId = 0;
        std::string name;
        std::vector<BattleCrin> crins;
    };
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

    static void Add(std::string call) {
        std::lock_guard lock(sInstance->mLock);
        sInstance->mCalls.push_back(std::move(call));
    }
    static std::string Join(std::initializer_list<int> values) {
        std::string text;
        for (const int v : values) {
            text += (text.empty() ? "" : ",") + std::to_string(v);
        }
        return text;
    }
    static const Port* PortAt(s32 port) {
        return port >= 0 && port < 4 ? &sInstance->ports[static_cast<size_t>(port)] : nullptr;
    }
    static s32 Front(std::vector<s32>& answers, s32 otherwise) {
        std::lock_guard lock(sInstance->mLock);
        if (answers.empty()) {
            return otherwise;
        }
        const s32 a = answers.front();
        answers.erase(answers.begin());
        return a;
    }

    static void Fill(GameServiceCalls& t) {
        // ---- Save data ----
        t.loadSram = [] {
            Add("loadsram");
            return 1;
        };
        t.commitTypedRecord = [](s32 kind, s32 slot) { Add("commit " + Join({kind, slot})); };
        t.getOptionFlags = [] { return sInstance->optionFlags; };
        t.setOptionFlags = [](u8 flags) {
            sInstance->optionFlags = flags;
            Add("setoptions " + std::to_string(flags));
        };
        t.resetAndCommitTypedRecord = [](s32 kind, s32 slot) {
            if (kind == SAVE_KIND_OPTIONS) {
                sInstance->optionFlags = 0;
            }
            Add("reset " + Join({kind, slot}));
        };
        t.getTobikPlayerSettings = [](s8* tier, s32* buttons) {
            if (tier != nullptr) {
                *tier = sInstance->frameTier;
            }
            if (buttons != nullptr) {
                *buttons = 0;
            }
            return 1;
        };
        // ---- Audio ----
        t.audioWaitForIdle = [](s32 fade) {
            Add("waitidle " + std::to_string(fade));
            return 0;
        };
        t.playSystemSound = [](s32 id) {
            Add("sound " + std::to_string(id));
            return 0;
        };
        t.playSoundCommand = [](u32 command, s32 a, s32 b) {
            Add("command " + Join({static_cast<int>(command), a, b}));
            return 0;
        };
        t.stopSoundByCategory = [](s32 category, s32 frames) {
            Add("stopcategory " + Join({category, frames}));
            return 0;
        };
        t.playMusicIfChanged = [](s32 track) { Add("music " + std::to_string(track)); };
        t.stopMusic = [](s32 frames) { Add("stopmusic " + std::to_string(frames)); };
        t.setOutputMode = [](s32 mode) { Add("output " + std::to_string(mode)); };
        t.announcerSetEnabled = [](s32 on) { Add("announcer " + std::to_string(on)); };
        t.loadWaveTablesAndMusic = [](void* heap) {
            Add(heap != nullptr ? "wavetables" : "wavetables none");
            return 1;
        };
        t.clearWaveDataLoaded = [] { Add("clearwave"); };
        t.audioActivity = [] { return sInstance->audioActivity; };
        t.fadeCategoriesAndStreams = [](s32 frames) { Add("fade " + std::to_string(frames)); };
        t.playMoveSound = [](u32 move, u32 species, u32 kind) {
            Add("movesound " + Join({static_cast<int>(move), static_cast<int>(species), static_cast<int>(kind)}));
            return 0;
        };
        t.playCry = [](u32 species, u32 style) {
            Add("cry " + Join({static_cast<int>(species), static_cast<int>(style)}));
            return 0;
        };
        t.announcerCallMove = [](u32 side, u32 move, u32 species, u32 event) {
            Add("announce " + Join({static_cast<int>(side), static_cast<int>(move), static_cast<int>(species),
                                    static_cast<int>(event)}));
            return 0;
        };
        // ---- Cartridge link ----
        t.tobikGetSaveState = [](s32 port) -> u8 {
            const Port* p = PortAt(port);
            return p != nullptr ? p->saveState : 1;
        };
        t.tobikGetTrainerId = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr ? p->trainerId : -1;
        };
        t.tobikGetPlayerName = [](s32 port, char* out) {
            const Port* p = PortAt(port);
            const std::string name = p != nullptr ? p->name : "";
            std::copy(name.begin(), name.end(), out);
            out[name.size()] = '\0';
            return 1;
        };
        t.tobikPollCartRemoval = [](s32) { return Front(sInstance->pollResults, 2); };
        t.tobikRebuildAndWriteSave = [](s32 port) {
            Add("write " + std::to_string(port));
            return Front(sInstance->writeResults, 1);
        };
        t.tobikScanAllPorts = [] {
            Add("scan");
            return 0;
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
                mask |= sInstance->ports[static_cast<size_t>(i)].game != 0 ? 1 << i : 0;
            }
            return mask;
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
        t.tobikHasCatalon = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr && p->catalon ? 1 : 0;
        };
        t.tobikSavedAtVorplinCenter = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr && p->savedAtCenter ? 1 : 0;
        };
        t.tobikCartIsWestern = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr && p->western ? 1 : 0;
        };
        t.tobikCrinIsWestern = [](s32 otId, s32 genes) {
            for (const auto& box : sInstance->consoleBoxes) {
                for (const StoredCrin& c : box) {
                    if (c.otId == otId && c.genes == genes) {
                        return c.western ? 1 : 0;
                    }
                }
            }
            return 0;
        };
        t.deckOpen = [](s32 type, s32 port, s32 index, s32) -> DeckHandle* {
            const bool known = (type == 0x11 && index >= 0 && index <= 3) ||
                               (type == 0x20 && PortAt(port) != nullptr) || (type == 0x10 && index >= 0 && index < 16);
            if (!known || sInstance->deckOpenFails) {
                return nullptr;
            }
            sInstance->deckOpens++;
            sInstance->mDeck = {type, port, index, 0};
            return reinterpret_cast<DeckHandle*>(&sInstance->mDeck);
        };
        t.deckReadEntries = [](void* out, s32 max, DeckHandle* handle) {
            if (handle == nullptr) {
                sInstance->nullDeckUses++;
                return 0;
            }
            Deck& deck = *reinterpret_cast<Deck*>(handle);
            auto* crins = static_cast<BattleCrin*>(out);
            s32 n = 0;
            if (deck.type == 0x11) {
                const auto& box = sInstance->consoleBoxes[static_cast<size_t>(deck.index)];
                for (; n < max && deck.next < box.size(); n++, deck.next++) {
                    crins[n] = BattleCrin{};
                    crins[n].otId = box[deck.next].otId;
                    crins[n].genes = box[deck.next].genes;
                }
                return n;
            }
            const std::vector<BattleCrin>& list =
                deck.type == 0x20 ? sInstance->parties[static_cast<size_t>(deck.port)]
                                  : sInstance->registeredTeams[static_cast<size_t>(deck.index)].crins;
            for (; n < max && deck.next < list.size(); n++, deck.next++) {
                crins[n] = list[deck.next];
            }
            return n;
        };
        t.deckCloseAndFlush = [](DeckHandle* handle) -> s32 {
            (handle != nullptr ? sInstance->deckCloses : sInstance->nullDeckUses)++;
            return 0;
        };
        // Party writes replace the port's party whole; a commit answers from commitResults, then "written".
        t.deckWriteEntries = [](const void* entries, s32 count, DeckHandle* handle) {
            if (handle == nullptr) {
                sInstance->nullDeckUses++;
                return 0;
            }
            const Deck& deck = *reinterpret_cast<const Deck*>(handle);
            if (deck.type == 0x20) {
                const auto* crins = static_cast<const BattleCrin*>(entries);
                sInstance->parties[static_cast<size_t>(deck.port)].assign(crins, crins + count);
            }
            Add("deckwrite " + Join({deck.type, deck.port, count}));
            return count;
        };
        t.tobikValidateBeforeWrite = [](s32 port) { Add("validate " + std::to_string(port)); };
        t.tobikRequireBrelPresent = [](s32 port) { Add("require " + std::to_string(port)); };
        t.tobikCommitMainData = [](s32 port) {
            Add("commitcart " + std::to_string(port));
            return Front(sInstance->commitResults, 1);
        };
        t.tobikEnsureMainDataLoaded = [](s32 port) {
            const Port* p = PortAt(port);
            return p != nullptr && p->saveState == 0 ? 1 : 0;
        };
        t.deckIsSaveEntryPresent = [](s32 kind, s32 slot) {
            return kind == 0x10 && slot >= 0 && slot < 16 &&
                           sInstance->registeredTeams[static_cast<size_t>(slot)].present
                       ? 1
                       : 0;
        };
        t.deckGetSaveEntryTrainerId = [](s32 kind, s32 slot) {
            return kind == 0x10 && slot >= 0 && slot < 16
                       ? sInstance->registeredTeams[static_cast<size_t>(slot)].trainerId
                       : -1;
        };
        t.deckGetSaveEntryName = [](s32 kind, s32 slot, u8* out) -> u8* {
            out[0] = 0;
            if (kind != 0x10 || slot < 0 || slot >= 16) {
                return nullptr;
            }
            // As the save's decoder writes it: whole, however long.
            const std::string& name = sInstance->registeredTeams[static_cast<size_t>(slot)].name;
            std::copy(name.begin(), name.end(), out);
            out[name.size()] = 0;
            return out;
        };
        t.deckGetCount = [](s32 type, s32 port, s32) {
            const Port* p = PortAt(port);
            return type == 0x20 && p != nullptr ? p->partyCount : 0;
        };
        // ---- Text ----
        t.fontInit = [](s32 mask, s32 side) {
            Add("fontinit " + Join({mask, side}));
            return 1;
        };
        t.fontFree = [] { Add("fontfree"); };
        t.fontSetActive = [](s32 mask, s32 spacing) { Add("font " + Join({mask, spacing})); };
        t.fontSetLineHeight = [](s32 pixels) { Add("line " + std::to_string(pixels)); };
        t.beginText = [] { Add("begin"); };
        t.endText = [] { Add("end"); };
        t.setEnvColor = [](s32 r, s32 g, s32 b, s32 a) { Add("env " + Join({r, g, b, a})); };
        t.setPrimColor = [](s32 r, s32 g, s32 b, s32 a) { Add("prim " + Join({r, g, b, a})); };
        t.twoCycleTextOn = [] { Add("twocycle on"); };
        t.twoCycleTextOff = [] { Add("twocycle off"); };
        t.print = [](s32 x, s32 y, const char* text) { Add("print " + Join({x, y}) + " " + text); };
        t.printUtf8 = [](s32 x, s32 y, const char* text) { Add("utf8 " + Join({x, y}) + " " + text); };
        t.drawChar = [](s32 x, s32 y, s32 code) { Add("char " + Join({x, y, code})); };
        t.fitNextText = [](s32 left, s32 right, s32 align) {
            Add("fit " + Join({left, right, align}));
            return sInstance->language;
        };
        t.gradientPanel = [](s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
            Add("panel " + Join({x, y, w, h}) + " " + Join({top->r, top->g, top->b}) + " " +
                Join({bottom->r, bottom->g, bottom->b}));
        };
        t.primColorRect = [](s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
            Add("primrect " + Join({x, y, w, h, r, g, b, a}));
        };
        // ---- The text layer's settings ----
        t.textLanguage = [] { return sInstance->language; };
        t.lookupTextId = [](const char* id) -> const char* {
            const auto it = sInstance->textIds.find(id);
            return it != sInstance->textIds.end() ? it->second.c_str() : nullptr;
        };
        t.utf8Of = [](const char* text) -> const char* { return sInstance->language != 0 ? text : nullptr; };
        t.subtitlesEnabled = [] { return sInstance->subtitles; };
        t.setSubtitles = [](int on) {
            sInstance->subtitles = on;
            Add("setsubtitles " + std::to_string(on));
        };
        t.nameStyle = [] { return sInstance->nameStyle; };
        t.setNameStyle = [](int style) {
            sInstance->nameStyle = style;
            Add("setnames " + std::to_string(style));
        };
    }

    static inline ScreenServices* sInstance = nullptr;

    GameServiceCalls mTable{};
    Deck mDeck{};
    mutable std::mutex mLock;
    std::vector<std::string> mCalls; // guarded by mLock
};

} // namespace Fakes
