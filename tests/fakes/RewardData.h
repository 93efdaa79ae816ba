#pragma once

// The reward screen's data of the ROM image, made up for tests: a text for each of its roles (invented words, not
// the game's), the game's move names as "MOVE<n>", a name text and a one-colour cursor picture, each lifted at a
// console address of its own. The addresses are set for the object's lifetime; the lifting ends with it.

#include "fakes/LiftedBytes.h"

#include "game/modes/species025_reward/species025_reward.h"
#include "game/records/battle_data.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Fakes {

class RewardData {
public:
    static constexpr uint32_t kBase = 0x80400000u;
    static constexpr uint16_t kCursorPixel = 0x07C1; // green, opaque (RGBA 5-5-5-1)

    RewardData() {
        for (const auto& [address, text] : Texts()) {
            *address = Lift(text);
        }
        Species025RewardArt& art = gSpecies025RewardArt;
        std::vector<uint8_t> cursor(2 * SPECIES025_CURSOR_W * SPECIES025_CURSOR_H);
        for (size_t i = 0; i < cursor.size(); i += 2) {
            cursor[i] = static_cast<uint8_t>(kCursorPixel >> 8);
            cursor[i + 1] = static_cast<uint8_t>(kCursorPixel);
        }
        art.cursorPicture = LiftBytes(std::move(cursor));
        // The table holds host pointers, as the lifting widens the console's.
        std::vector<uint32_t> names;
        for (int m = 1; m <= MOVE_COUNT; m++) {
            names.push_back(Lift("MOVE" + std::to_string(m)));
        }
        mLifted.Install();
        std::vector<uint8_t> table(sizeof(const char*) * names.size());
        for (size_t i = 0; i < names.size(); i++) {
            const uint8_t* name = mLifted.At(names[i]);
            std::memcpy(table.data() + sizeof name * i, &name, sizeof name);
        }
        art.moveNames = LiftBytes(std::move(table));
        art.nameText = Lift("NAME");
        mLifted.Install();
    }
    ~RewardData() {
        for (const auto& [address, text] : Texts()) {
            *address = 0;
        }
        gSpecies025RewardArt = Species025RewardArt{};
    }
    RewardData(const RewardData&) = delete;
    RewardData& operator=(const RewardData&) = delete;

    // The texts by role, as these tests call them.
    static std::vector<std::pair<uint32_t*, const char*>> Texts() {
        return {{&gSpecies025RewardTexts.textCongratulations, "CONGRATS"},
                {&gSpecies025RewardTexts.textMove057Reward, "REWARD"},
                {&gSpecies025RewardTexts.textTeachMove057Prompt, "TEACH?"},
                {&gSpecies025RewardTexts.textStopLearningMove057Prompt, "STOP?"},
                {&gSpecies025RewardTexts.textMove057NotLearned, "NOT LEARNED"},
                {&gSpecies025RewardTexts.textWantsToLearnMove057, "WANTS"},
                {&gSpecies025RewardTexts.textFourMovesAlready, "FOUR"},
                {&gSpecies025RewardTexts.textForgetMovePrompt, "FORGET?"},
                {&gSpecies025RewardTexts.textGiveUpMove057Prompt, "GIVE UP?"},
                {&gSpecies025RewardTexts.textWhichMoveToForget, "WHICH?"},
                {&gSpecies025RewardTexts.textForgetCountdown, "COUNTDOWN"},
                {&gSpecies025RewardTexts.textForgetCountdownEnd, "POOF"},
                {&gSpecies025RewardTexts.textForgotMoveFormat, "%s FORGOT BY %s"},
                {&gSpecies025RewardTexts.textAndThen, "AND THEN"},
                {&gSpecies025RewardTexts.textLearnedMove057, "LEARNED"},
                {&gSpecies025RewardTexts.textTakeCareOfSpecies025, "TAKE CARE"},
                {&gSpecies025RewardTexts.textYes, "YES"},
                {&gSpecies025RewardTexts.textNo, "NO"},
                {&gSpecies025RewardTexts.textSaving, "SAVING"},
                {&gSpecies025RewardTexts.textSaveHelpLine1, "HELP1"},
                {&gSpecies025RewardTexts.textSaveHelpLine2, "HELP2"},
                {&gSpecies025RewardTexts.textSaveHelpLine3, "HELP3"},
                {&gSpecies025RewardTexts.textSaveHelpLine4, "HELP4"},
                {&gSpecies025RewardTexts.textDontTurnOffPower, "POWER"},
                {&gSpecies025RewardTexts.textSaveFailed, "FAILED"},
                {&gSpecies025RewardTexts.textWrongCartridgeLine1, "WRONG1"},
                {&gSpecies025RewardTexts.textWrongCartridgeLine2, "WRONG2"}};
    }

private:
    uint32_t Lift(const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return LiftBytes(std::move(bytes));
    }
    uint32_t LiftBytes(std::vector<uint8_t> bytes) {
        const uint32_t address = mNext;
        mNext += static_cast<uint32_t>((bytes.size() + 15) / 16 * 16);
        mLifted.Add(address, std::move(bytes));
        return address;
    }

    LiftedBytes mLifted;
    uint32_t mNext = kBase;
};

} // namespace Fakes
