#pragma once

// The console save as the screens see it, scripted and recorded: the option byte, the handheld player's frame tier,
// the file's load ("loadsram") and the typed records' commits and resets ("commit 2,0", "reset 2,0").

#include "fakes/ServiceLog.h"
#include "game/modes/services/save_calls.h"

namespace Fakes {

class SaveServices : public ServiceFake<SaveServices, SaveServiceCalls, SaveService_SetCallsForTesting> {
public:
    explicit SaveServices(ServiceLog& log) : ServiceFake(log, kSaveServiceGameCalls) {
        Fill(mTable);
        Install();
    }

    u8 optionFlags = 0;
    s8 frameTier = 0;

private:
    static void Fill(SaveServiceCalls& t) {
        t.loadSram = [] {
            Add("loadsram");
            return 1;
        };
        t.commitTypedRecord = [](s32 kind, s32 slot) { Add("commit " + Join({kind, slot})); };
        t.getOptionFlags = [] { return Self().optionFlags; };
        t.setOptionFlags = [](u8 flags) {
            Self().optionFlags = flags;
            Add("setoptions " + std::to_string(flags));
        };
        t.resetAndCommitTypedRecord = [](s32 kind, s32 slot) {
            if (kind == SAVE_KIND_OPTIONS) {
                Self().optionFlags = 0;
            }
            Add("reset " + Join({kind, slot}));
        };
        t.getTobikPlayerSettings = [](s8* tier, s32* buttons) {
            if (tier != nullptr) {
                *tier = Self().frameTier;
            }
            if (buttons != nullptr) {
                *buttons = 0;
            }
            return 1;
        };
    }
};

} // namespace Fakes
