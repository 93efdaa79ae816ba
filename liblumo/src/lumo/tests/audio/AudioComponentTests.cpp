/*
 * Starts the audio component on a real configuration file in a temporary folder and checks which
 * player it picks, what it saves and what it logs. A test writes the JSON first and then calls
 * Start, which loads a save-counting configuration from that path and initialises the component.
 * Expectations compare the running component with the file read back from disk, since the two may
 * differ on purpose. The fixture puts SDL on its dummy driver through the environment, and tests
 * that need SDL to fail name a nonexistent driver over it.
 */
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/audio/Audio.h"
#include "lumo/audio/AudioPlayer.h"
#include "lumo/audio/SDLAudioPlayer.h"
#include "lumo/config/Config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using Fakes::TemporaryFolder;

namespace {

// Counts the saves, which the component makes whenever it chooses a backend.
class SaveCountingConfig final : public Lumo::Config {
public:
    using Config::Config;
    // Counts and then really saves, so the file on disk stays current for SavedBackend and
    // SavedConfig.
    void Save() override {
        ++Saves;
        Config::Save();
    }
    int Saves = 0;
};

// An audio component on a configuration file of its own, with SDL on its dummy driver unless a test says otherwise.
class AudioComponentTest : public ::testing::Test {
protected:
    void WriteConfig(const nlohmann::json& content) { TemporaryFolder::Write(ConfigPath(), content.dump()); }
    std::string ConfigPath() const { return mFolder.File("quenlow.cfg.json"); }
    // Reads the file again on each call, so it shows what reached the disk and not what the
    // component holds in memory. Empty text becomes an empty object because parsing it would
    // throw.
    nlohmann::json SavedConfig() const {
        const std::string text = TemporaryFolder::Read(ConfigPath());
        return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
    }
    // Both levels are tested first: operator[] on a const JSON object must not be given a key that
    // is absent. A missing entry gives nullopt, which compares unequal to any expected name.
    std::optional<std::string> SavedBackend() const {
        const auto saved = SavedConfig();
        if (!saved.contains("Window") || !saved["Window"].contains("AudioBackend")) {
            return std::nullopt;
        }
        return saved["Window"]["AudioBackend"].get<std::string>();
    }

    // Call it after WriteConfig. Each call replaces mConfig, so Saves counts from zero for that
    // start.
    std::shared_ptr<Lumo::Audio> Start(Lumo::AudioChannelsSetting channels = Lumo::audioStereo) {
        mConfig = std::make_shared<SaveCountingConfig>(ConfigPath(), nullptr);
        auto audio = std::make_shared<Lumo::Audio>(Lumo::AudioSettings{48000, 512, 1024, channels}, mConfig);
        audio->Init(nlohmann::json::object());
        return audio;
    }

    Fakes::LogCapture mLog;
    TemporaryFolder mFolder;
    Fakes::ScopedEnv mDriver{"SDL_AUDIODRIVER", "dummy"};
    std::shared_ptr<SaveCountingConfig> mConfig;
};

// Each row gives the stored text and what a start makes of it. A known backend without a player of
// its own, such as "wasapi", stays the current and saved choice while the null player runs.
// Unknown text such as "alsa" falls back to SDL and is overwritten with "sdl". Even an unchanged
// choice is saved once.
TEST_F(AudioComponentTest, TheSavedBackendChoosesThePlayerAndIsWrittenBack) {
    struct Case {
        std::optional<std::string> Stored;
        Lumo::AudioBackend Backend;
        bool SdlPlayer;
        std::string SavedAfter;
        int Saves;
        bool ReportsUnknownText;
    };
    const Case cases[] = {
        {std::nullopt, Lumo::AudioBackend::SDL, true, "sdl", 1, true},
        {"sdl", Lumo::AudioBackend::SDL, true, "sdl", 1, false},
        {"null", Lumo::AudioBackend::NUL, false, "null", 1, false},
        {"wasapi", Lumo::AudioBackend::WASAPI, false, "wasapi", 1, false},
        {"coreaudio", Lumo::AudioBackend::COREAUDIO, false, "coreaudio", 1, false},
        // The old PulseAudio backend is migrated and saved before the choice is saved again.
        {"pulse", Lumo::AudioBackend::SDL, true, "sdl", 2, false},
        // Names are compared exactly.
        {"SDL", Lumo::AudioBackend::SDL, true, "sdl", 1, true},
        {"alsa", Lumo::AudioBackend::SDL, true, "sdl", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored.value_or("(missing)"));
        mLog.Clear();
        WriteConfig(c.Stored ? nlohmann::json{{"Window", {{"AudioBackend", *c.Stored}}}} : nlohmann::json::object());
        const auto audio = Start();
        EXPECT_EQ(audio->GetCurrentAudioBackend(), c.Backend);
        const auto player = audio->GetAudioPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->IsInitialized());
        EXPECT_EQ(std::dynamic_pointer_cast<Lumo::SDLAudioPlayer>(player) != nullptr, c.SdlPlayer);
        // Together with the check above, this pins the player to exactly one of the two kinds.
        EXPECT_EQ(std::dynamic_pointer_cast<Lumo::NullAudioPlayer>(player) != nullptr, !c.SdlPlayer);
        EXPECT_EQ(SavedBackend(), c.SavedAfter);
        EXPECT_EQ(mConfig->Saves, c.Saves);
        // A missing entry is reported with empty parentheses, which is why Stored falls back to an
        // empty string here. For the names that are recognised, the line must be absent.
        EXPECT_EQ(mLog.Contains("[trace] Could not find AudioBackend matching value from config file (" +
                                c.Stored.value_or("") + "). Returning default AudioBackend."),
                  c.ReportsUnknownText)
            << mLog.Text();
    }
}

// Only the numbers 1 and 2 select surround. Out-of-range numbers (3, -1, 12) and the string "1"
// give stereo. Both surround layouts open six channels, but only the matrix one makes a decoder.
TEST_F(AudioComponentTest, TheSavedChannelSettingChoosesTheLayout) {
    struct Case {
        nlohmann::json Stored; // null: no entry
        Lumo::AudioChannelsSetting Setting;
        int Channels;
        bool Decoder;
    };
    const Case cases[] = {
        {nullptr, Lumo::audioStereo, 2, false}, {0, Lumo::audioStereo, 2, false},   {1, Lumo::audioMatrix51, 6, true},
        {2, Lumo::audioRaw51, 6, false},        {3, Lumo::audioStereo, 2, false},   {-1, Lumo::audioStereo, 2, false},
        {12, Lumo::audioStereo, 2, false},      {"1", Lumo::audioStereo, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored.dump());
        // The log is shared by all rows. Without clearing it, the decoder line from the row
        // storing 1 would fail the rows after it, which expect none.
        mLog.Clear();
        nlohmann::json config = {{"Window", {{"AudioBackend", "sdl"}}}};
        // A null row leaves the whole CVars section out, so the start meets a file without the
        // setting.
        if (!c.Stored.is_null()) {
            config["CVars"] = {{"gAudioChannelsSetting", c.Stored}};
        }
        WriteConfig(config);
        // The settings handed over say 5.1 raw: the saved setting wins over them.
        const auto audio = Start(Lumo::audioRaw51);
        EXPECT_EQ(audio->GetAudioChannels(), c.Setting);
        EXPECT_EQ(audio->GetAudioPlayer()->GetAudioChannels(), c.Setting);
        EXPECT_EQ(audio->GetAudioPlayer()->GetNumOutputChannels(), c.Channels);
        EXPECT_TRUE(mLog.Contains("SDL Audio initialized: " + std::to_string(c.Channels) + " channels, 48000 Hz"))
            << mLog.Text();
        EXPECT_EQ(mLog.Contains("Initializing sound matrix decoder for surround"), c.Decoder);
        // The stored value must survive the start even when it was not used: 12 plays as stereo
        // but still reads 12 in the file. A missing entry reads back as null JSON, which equals
        // the null row.
        EXPECT_EQ(
            SavedConfig().value("CVars", nlohmann::json::object()).value("gAudioChannelsSetting", nlohmann::json()),
            c.Stored);
    }
}

// The configuration selects the null backend, yet SDL is still listed. Comparing vectors fixes the
// order too, with SDL first.
TEST_F(AudioComponentTest, OnlySdlAndNullAreOffered) {
    WriteConfig({{"Window", {{"AudioBackend", "null"}}}});
    const auto audio = Start();
    ASSERT_NE(audio->GetAvailableAudioBackends(), nullptr);
    EXPECT_EQ(*audio->GetAvailableAudioBackends(),
              (std::vector<Lumo::AudioBackend>{Lumo::AudioBackend::SDL, Lumo::AudioBackend::NUL}));
}

// One start on which SDL cannot open plays through the null player, but the next start tries SDL again.
TEST_F(AudioComponentTest, AFailedSdlStartKeepsTheConfiguredBackendForLaterRuns) {
    WriteConfig({{"Window", {{"AudioBackend", "sdl"}}}});
    {
        // The inner scope ends both the component and this override before the next start, which
        // then finds the fixture's dummy driver again.
        Fakes::ScopedEnv failing{"SDL_AUDIODRIVER", "nonexistent"};
        const auto audio = Start();
        EXPECT_EQ(audio->GetCurrentAudioBackend(), Lumo::AudioBackend::NUL);
        const auto player = audio->GetAudioPlayer();
        ASSERT_NE(std::dynamic_pointer_cast<Lumo::NullAudioPlayer>(player), nullptr);
        EXPECT_TRUE(player->IsInitialized());
        EXPECT_TRUE(mLog.Contains("[error] SDL init error: ")) << mLog.Text();
        // The running backend is NUL while the file still says "sdl"; this difference is what lets
        // a later start try SDL again.
        EXPECT_EQ(SavedBackend(), "sdl");
    }
    const auto later = Start();
    EXPECT_EQ(later->GetCurrentAudioBackend(), Lumo::AudioBackend::SDL);
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::SDLAudioPlayer>(later->GetAudioPlayer()), nullptr);
}

// The start succeeds on the null backend, and the driver is made unusable only before the switch.
// The component falls back to NUL and a null player, yet the file records the requested "sdl".
TEST_F(AudioComponentTest, AFailedSwitchToSdlKeepsTheChoiceButPlaysNothing) {
    WriteConfig({{"Window", {{"AudioBackend", "null"}}}});
    const auto audio = Start();
    Fakes::ScopedEnv failing{"SDL_AUDIODRIVER", "nonexistent"};
    audio->SetCurrentAudioBackend(Lumo::AudioBackend::SDL);
    EXPECT_EQ(audio->GetCurrentAudioBackend(), Lumo::AudioBackend::NUL);
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::NullAudioPlayer>(audio->GetAudioPlayer()), nullptr);
    EXPECT_EQ(SavedBackend(), "sdl");
}

TEST_F(AudioComponentTest, ChangingTheBackendSavesItAndReplacesThePlayer) {
    WriteConfig({{"Window", {{"AudioBackend", "sdl"}}}});
    const auto audio = Start();
    // Holding the old player keeps its address in use, so a new player cannot be given the same
    // address and look unchanged in the comparison below.
    const auto first = audio->GetAudioPlayer();
    audio->SetCurrentAudioBackend(Lumo::AudioBackend::NUL);
    EXPECT_NE(audio->GetAudioPlayer(), first);
    EXPECT_NE(std::dynamic_pointer_cast<Lumo::NullAudioPlayer>(audio->GetAudioPlayer()), nullptr);
    EXPECT_EQ(SavedBackend(), "null");
    // The same backend again still saves and starts a new player.
    const int saves = mConfig->Saves;
    const auto second = audio->GetAudioPlayer();
    audio->SetCurrentAudioBackend(Lumo::AudioBackend::NUL);
    EXPECT_EQ(mConfig->Saves, saves + 1);
    EXPECT_NE(audio->GetAudioPlayer(), second);
}

TEST_F(AudioComponentTest, AChannelChangeReachesThePlayerButNotTheFile) {
    WriteConfig({{"Window", {{"AudioBackend", "null"}}}});
    const auto audio = Start();
    // Taken after Start, which saves by itself, so the later comparison measures the channel
    // change alone.
    const int saves = mConfig->Saves;
    audio->SetAudioChannels(Lumo::audioMatrix51);
    EXPECT_EQ(audio->GetAudioChannels(), Lumo::audioMatrix51);
    EXPECT_EQ(audio->GetAudioPlayer()->GetAudioChannels(), Lumo::audioMatrix51);
    EXPECT_EQ(audio->GetAudioPlayer()->GetNumOutputChannels(), 6);
    EXPECT_EQ(mConfig->Saves, saves);
    // The file was written without a CVars section, so its absence shows that the new layout did
    // not reach the disk.
    EXPECT_FALSE(SavedConfig().contains("CVars"));
    // The next player takes the component's current layout.
    audio->SetCurrentAudioBackend(Lumo::AudioBackend::NUL);
    EXPECT_EQ(audio->GetAudioPlayer()->GetAudioChannels(), Lumo::audioMatrix51);
}

// Builds the component directly because Start always supplies a configuration. The explicit try
// block lets the test check the message as well as the type, and the checks after it show that the
// failed Init left no player behind.
TEST_F(AudioComponentTest, WithoutAConfigurationNothingStarts) {
    const auto audio = std::make_shared<Lumo::Audio>(Lumo::AudioSettings{48000, 512, 1024, Lumo::audioStereo}, nullptr);
    try {
        audio->Init(nlohmann::json::object());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Audio requires Config dependency");
    }
    EXPECT_FALSE(audio->IsInitialized());
    EXPECT_EQ(audio->GetAudioPlayer(), nullptr);
}

} // namespace
