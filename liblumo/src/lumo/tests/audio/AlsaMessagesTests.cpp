#include "lumo/audio/AlsaMessages.h"

#include "fakes/LogCapture.h"
#include "fakes/StderrCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// ALSA's snd_pcm_open and snd_pcm_close, from the library SDL's ALSA backend loads.
using AlsaPcmOpen = int (*)(void** pcm, const char* name, int stream, int mode);
using AlsaPcmClose = int (*)(void* pcm);

// A device name no configuration defines: ALSA refuses it with one of its own error lines, whatever sound cards
// the machine has.
TEST(AlsaMessages, GoToTheLogInsteadOfTheTerminal) {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(alsa, nullptr) << "ALSA's library comes with SDL: " << dlerror();
    const auto open = reinterpret_cast<AlsaPcmOpen>(dlsym(alsa, "snd_pcm_open"));
    const auto close = reinterpret_cast<AlsaPcmClose>(dlsym(alsa, "snd_pcm_close"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);

    Lumo::RouteAlsaMessagesToLog();
    const Fakes::LogCapture log;
    const Fakes::StderrCapture terminal;
    void* pcm = nullptr;
    // SND_PCM_STREAM_PLAYBACK, blocking.
    const int opened = open(&pcm, "quenlow-no-such-device", 0, 0);
    if (opened == 0) {
        close(pcm);
    }
    EXPECT_LT(opened, 0);
    EXPECT_FALSE(terminal.Contains("ALSA lib")) << terminal.Text();
    EXPECT_TRUE(log.Contains("[info] ALSA lib ")) << log.Text();
    EXPECT_TRUE(log.Contains("Unknown PCM quenlow-no-such-device")) << log.Text();
    dlclose(alsa);
}

} // namespace
