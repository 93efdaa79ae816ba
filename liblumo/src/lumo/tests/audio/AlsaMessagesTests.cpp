#include "lumo/audio/AlsaMessages.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <optional>
#include <string>

namespace {

// ALSA's snd_pcm_open and snd_pcm_close, from the library SDL's ALSA backend loads.
using AlsaPcmOpen = int (*)(void** pcm, const char* name, int stream, int mode);
using AlsaPcmClose = int (*)(void* pcm);

// A device name no configuration defines: ALSA refuses it with one of its own error lines, whatever sound cards
// the machine has. Opened twice, as the audio's retries do, its line is logged once and the repeat counted.
TEST(AlsaMessages, GoToTheLogOnceInsteadOfTheTerminal) {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(alsa, nullptr) << "ALSA's library comes with SDL: " << dlerror();
    const auto open = reinterpret_cast<AlsaPcmOpen>(dlsym(alsa, "snd_pcm_open"));
    const auto close = reinterpret_cast<AlsaPcmClose>(dlsym(alsa, "snd_pcm_close"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);

    Lumo::RouteAlsaMessagesToLog();
    const Fakes::LogCapture log;
    const Fakes::StderrCapture terminal;
    // A name of its own each time: the lines logged once stay remembered for the process.
    static int sRound = 0;
    const std::string name = "quenlow-no-such-device-" + std::to_string(++sRound);
    for (int attempt = 0; attempt < 2; attempt++) {
        void* pcm = nullptr;
        // SND_PCM_STREAM_PLAYBACK, blocking.
        const int opened = open(&pcm, name.c_str(), 0, 0);
        if (opened == 0) {
            close(pcm);
        }
        EXPECT_LT(opened, 0);
    }
    Lumo::LogAlsaMessageRepeats();
    EXPECT_FALSE(terminal.Contains("ALSA lib")) << terminal.Text();
    EXPECT_TRUE(log.Contains("[info] ALSA lib ")) << log.Text();
    EXPECT_EQ(log.Count("Unknown PCM " + name), 1u) << log.Text();
    EXPECT_TRUE(log.Contains("[info] ALSA lib: ")) << log.Text();
    dlclose(alsa);
}

// The library's own handler shows its errors alone unless LIBASOUND_DEBUG asks for more; the program's handler took
// its place and logged every warning, information and debugging line of a library from 1.2.15 on.
void LogThrough(Lumo::AlsaHandlerSetters::LogHandler handler, int priority, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    handler(priority, 1, "pcm.c", 7, "snd_pcm_open", 0, fmt, args);
    va_end(args);
}

Lumo::AlsaHandlerSetters::LogHandler gAlsaLogHandler = nullptr;

TEST(AlsaMessages, OnlyWhatTheLibrarysOwnHandlerWouldShowIsLogged) {
    Lumo::AlsaHandlerSetters setters;
    setters.setLogHandler = [](Lumo::AlsaHandlerSetters::LogHandler handler) {
        const Lumo::AlsaHandlerSetters::LogHandler previous = gAlsaLogHandler;
        gAlsaLogHandler = handler;
        return previous;
    };
    Lumo::RouteAlsaMessagesThrough(setters);
    ASSERT_NE(gAlsaLogHandler, nullptr);
    struct Case {
        std::optional<std::string> debug; // LIBASOUND_DEBUG
        const char* shown;                // the priorities whose lines are logged
    };
    const Case cases[] = {{std::nullopt, "1"}, {"", "1"}, {"0", "1"}, {"1", "12345"}, {"debug", "12345"}};
    static int sRound = 0;
    for (const Case& c : cases) {
        const Fakes::ScopedEnv debug("LIBASOUND_DEBUG", c.debug);
        const Fakes::LogCapture log;
        const std::string round = std::to_string(++sRound);
        std::string shown;
        for (int priority = 1; priority <= 5; priority++) {
            LogThrough(gAlsaLogHandler, priority, "line %d of round %s", priority, round.c_str());
            if (log.Contains("ALSA lib pcm.c:7:(snd_pcm_open) line " + std::to_string(priority) + " of round " +
                             round)) {
                shown += std::to_string(priority);
            }
        }
        EXPECT_EQ(shown, c.shown) << c.debug.value_or("unset") << ": " << log.Text();
    }
}

} // namespace
