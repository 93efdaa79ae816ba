/*
 * Replaces audio service calls with captureless lambdas that turn their arguments into text and
 * pass it to Add. With no object of their own, the lambdas rely on static helpers, and on Self()
 * to reach the scripted score. The constructor fills the table in two steps and then installs it,
 * so a test needs only to construct the fake before running the code under test.
 */
#pragma once

// The audio as the screens see it, recorded: every sound, command, music, cry, announcer and fade call as one line
// ("sound 4", "music 3"); the activity score is scripted.

#include "fakes/ServiceLog.h"
#include "game/modes/services/audio_calls.h"

namespace Fakes {

class AudioServices : public ServiceFake<AudioServices, AudioServiceCalls, AudioService_SetCallsForTesting> {
public:
    // Both fills run before Install, so the recording entries are in place once the table goes
    // live.
    explicit AudioServices(ServiceLog& log) : ServiceFake(log, kAudioServiceGameCalls) {
        FillSounds(mTable);
        FillMusic(mTable);
        Install();
    }

    // Read afresh on every query, so a test can change it between calls.
    int audioActivity = 0;

private:
    // A braced list rejects the implicit narrowing from u32 to int. Large values turn negative in
    // the log: 0xFFFFFFFF reads as -1.
    static int I(u32 v) { return static_cast<int>(v); }

    static void FillSounds(AudioServiceCalls& t) {
        t.playSystemSound = [](s32 id) {
            Add("sound " + std::to_string(id));
            return 0;
        };
        // The command is logged in decimal, so 0x10 appears as 16.
        t.playSoundCommand = [](u32 command, s32 a, s32 b) {
            Add("command " + Join({I(command), a, b}));
            return 0;
        };
        t.stopSoundByCategory = [](s32 category, s32 frames) {
            Add("stopcategory " + Join({category, frames}));
            return 0;
        };
        t.playMoveSound = [](u32 move, u32 species, u32 kind) {
            Add("movesound " + Join({I(move), I(species), I(kind)}));
            return 0;
        };
        t.playCry = [](u32 species, u32 style) {
            Add("cry " + Join({I(species), I(style)}));
            return 0;
        };
        t.announcerSetEnabled = [](s32 on) { Add("announcer " + std::to_string(on)); };
        t.announcerCallMove = [](u32 side, u32 move, u32 species, u32 event) {
            Add("announce " + Join({I(side), I(move), I(species), I(event)}));
            return 0;
        };
    }

    static void FillMusic(AudioServiceCalls& t) {
        t.audioWaitForIdle = [](s32 fade) {
            Add("waitidle " + std::to_string(fade));
            return 0;
        };
        t.playMusicIfChanged = [](s32 track) { Add("music " + std::to_string(track)); };
        t.stopMusic = [](s32 frames) { Add("stopmusic " + std::to_string(frames)); };
        t.setOutputMode = [](s32 mode) { Add("output " + std::to_string(mode)); };
        // Only whether a heap was given is logged, since its address can differ between runs.
        t.loadWaveTablesAndMusic = [](void* heap) {
            Add(heap != nullptr ? "wavetables" : "wavetables none");
            return 1;
        };
        t.clearWaveDataLoaded = [] { Add("clearwave"); };
        // Adds no line, so polling the score leaves the log unchanged.
        t.audioActivity = [] { return Self().audioActivity; };
        t.fadeCategoriesAndStreams = [](s32 frames) { Add("fade " + std::to_string(frames)); };
    }
};

} // namespace Fakes
