#include "fakes/AudioServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/scene_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The game's own table until one is installed; null returns to the game's, not to no table.
template <typename Table>
void ExpectInstallAndReturn(const Table& game, const Table* (*calls)(), void (*install)(const Table*)) {
    EXPECT_EQ(calls(), &game);
    const Table scripted = game;
    install(&scripted);
    EXPECT_EQ(calls(), &scripted);
    install(nullptr);
    EXPECT_EQ(calls(), &game);
}

TEST(ServiceTables, EachConcernInstallsItsTableAndNullReturnsToTheGames) {
    ExpectInstallAndReturn(kSaveServiceGameCalls, SaveService_Calls, SaveService_SetCallsForTesting);
    ExpectInstallAndReturn(kAudioServiceGameCalls, AudioService_Calls, AudioService_SetCallsForTesting);
    ExpectInstallAndReturn(kLinkServiceGameCalls, LinkService_Calls, LinkService_SetCallsForTesting);
    ExpectInstallAndReturn(kSceneServiceGameCalls, SceneService_Calls, SceneService_SetCallsForTesting);
    ExpectInstallAndReturn(kUiServiceGameCalls, UiService_Calls, UiService_SetCallsForTesting);
    ExpectInstallAndReturn(kTextServiceGameCalls, TextService_Calls, TextService_SetCallsForTesting);
}

// Fakes of two concerns record into one log in call order; the concerns not faked keep the game's calls, and each
// fake gives its concern back to the game when it goes.
TEST(ServiceTables, FakesShareOneLogAndGiveTheGamesTablesBack) {
    {
        Fakes::ServiceLog log;
        Fakes::TextServices text{log};
        Fakes::AudioServices audio{log};
        TextService_Calls()->print(74, 32, "NAME");
        AudioService_Calls()->playSystemSound(4);
        TextService_Calls()->fontSetActive(2, 0);
        EXPECT_EQ(log.Calls(), (std::vector<std::string>{"print 74,32 NAME", "sound 4", "font 2,0"}));
        EXPECT_EQ(SaveService_Calls(), &kSaveServiceGameCalls);
        EXPECT_EQ(UiService_Calls(), &kUiServiceGameCalls);
    }
    EXPECT_EQ(TextService_Calls(), &kTextServiceGameCalls);
    EXPECT_EQ(AudioService_Calls(), &kAudioServiceGameCalls);
}

} // namespace
