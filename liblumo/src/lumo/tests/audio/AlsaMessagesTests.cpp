#include "lumo/audio/AlsaMessages.h"

#include "fakes/LogCapture.h"
#include "fakes/StderrCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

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

TEST(RepeatedLineFilter, LetsEachLineThroughOnceAndCountsTheRepeats) {
    Lumo::RepeatedLineFilter filter(8);
    EXPECT_EQ(filter.TakeSummary("src"), "");
    std::string admitted;
    for (const char* line : {"a", "b", "a", "a", "c", "b"}) {
        if (filter.Admit(line)) {
            admitted += line;
        }
    }
    EXPECT_EQ(admitted, "abc");
    EXPECT_EQ(filter.TakeSummary("src"), "src: 3 repeats not logged (3 different lines logged once each)");
    // The counts start again; the lines stay known.
    EXPECT_EQ(filter.TakeSummary("src"), "");
    EXPECT_FALSE(filter.Admit("c"));
    EXPECT_EQ(filter.TakeSummary("src"), "src: 1 repeat not logged (3 different lines logged once each)");
}

// A stream of ever new lines grows neither the memory nor the log past the filter's capacity.
TEST(RepeatedLineFilter, HoldsBackNewLinesPastItsCapacity) {
    Lumo::RepeatedLineFilter filter(2);
    std::string admitted;
    for (const char* line : {"a", "b", "c", "d", "a", "c"}) {
        if (filter.Admit(line)) {
            admitted += line;
        }
    }
    EXPECT_EQ(admitted, "ab");
    EXPECT_EQ(filter.TakeSummary("src"), "src: 1 repeat not logged (2 different lines logged once each); 3 new "
                                         "lines not logged past 2 different ones");
}

} // namespace
