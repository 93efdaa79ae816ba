/*
 * Runs the audio thread and holds the calls that steer it through the shared record gAudioManager.
 * The thread sets up its queues and task slots, loads the sound data, then builds and submits a
 * task for each scheduler message while D_800AAE30 is set. The enable, disable and wait calls
 * open, close or watch that loop from outside. Cries use a phase number in the same record, which
 * Cry_Update moves on call by call until the busy flag clears.
 */
#include "game/audio/audio_manager.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/player/player_control.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/runtime/profiler.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/audio/audio_out.h"
#include "port/os/port_os.h"

namespace {

// Runs the game without any sound: no sound data is loaded.
constinit Lumo::EnvSwitch sNoAudio("PORT_NO_AUDIO");

constexpr s32 kLastFrameAfterReset = 20;
constexpr s32 kForcedFadeAfter = 1000000;
constexpr s32 kCryTailFrames = 31;

} // namespace

extern "C" {

void* Audio_ThreadEntry(void* /*arg*/) {
    port_osCreateMesgQueue(&gAudioManager.D_800AAE38.queue, gAudioManager.D_800AAE38.mesgBuf, 1);
    Sched_AddClient(&gAudioManager.D_800AAE38);
    Sched_AddResetHook(Audio_FadeOutForShutdown);
    gAudioManager.D_800AAE30 = 1;
    gAudioManager.D_800AAF3C = -1;
    gAudioManager.D_800AAF38 = 0;
    for (SchedTask& task : gAudioManager.D_800AAE68) {
        port_osCreateMesgQueue(&task.queue, &task.mesg, 1);
        // Each one-place queue starts out holding a done message, so a slot that has never run
        // already counts as finished.
        port_osSendMesg(&task.queue, Port::WordMesg(SCHED_MESG_DONE), OS_MESG_NOBLOCK);
    }
    if (sNoAudio.IsSet()) {
        // No sound data is loaded, so every play request finds the player not ready.
        for (;;) {
            SchedClient_WaitMessage(&gAudioManager.D_800AAE38);
        }
    }
    Audio_LoadSoundData();
    Audio_SetOutputMode(1);
    Audio_SetChannelVolume(3, 4);
    for (;;) {
        SchedClient_WaitMessage(&gAudioManager.D_800AAE38);
        Profiler_LogThread4Time();
        // Frames are built while the reset counter is at most 20, which leaves room for the
        // 16-frame fade of Audio_FadeOutForShutdown. Past that the loop still takes messages but
        // submits nothing.
        if (gAudioManager.D_800AAE30 != 0 && gScheduler.D_800A9710.preNmiCounter <= kLastFrameAfterReset) {
            SchedTask* task = &gAudioManager.D_800AAE68[gAudioManager.D_800AAF38];
            __amHandleFrame(&task->task);
            Sched_SubmitTask(task, 0);
        }
        gAudioManager.D_800AAF38 ^= 1;
        Profiler_LogThread4Time();
    }
}

// Only 1 turns output on and clears the frame and transfer state. Other values ask for it to go
// off, which is refused with 0 while the activity score is not 0.
s32 Audio_SetEnabled(s32 on) {
    if (on == 1) {
        osAiSetFrequency(static_cast<u32>(gAudioManager.D_800B3F94));
        gAudioManager.lastInfo = nullptr;
        gAudioManager.dmaState.initialized = 0;
        gAudioManager.D_80075E0C = 0;
        return 1;
    }
    if (Audio_GetActivityScore() != 0) {
        return 0;
    }
    gAudioManager.D_80075E0C = 1;
    return 1;
}

s32 Audio_Disable(void) {
    // The gate closes first, so no new frames are built even when the call below returns 0.
    gAudioManager.D_800AAE30 = 0;
    return Audio_SetEnabled(0);
}

void Audio_Enable(void) {
    Audio_SetEnabled(1);
    gAudioManager.D_800AAE30 = 1;
}

s32 Audio_WaitForIdle(s32 fade) {
    if (fade != 0) {
        Audio_FadeCategoriesAndStreams(2);
    }
    s32 waits = 0;
    while (Audio_GetActivityScore() != 0) {
        Port_SpinWait();
        // The count stops at 1000001, so the forced fade is asked for once and the result never
        // exceeds that number. The loop itself goes on until the score is 0.
        if (waits <= kForcedFadeAfter) {
            waits++;
            if (waits == kForcedFadeAfter + 1) {
                Audio_FadeCategoriesAndStreamsDefault();
            }
        }
    }
    return waits;
}

void Audio_FadeOutForShutdown(void) {
    Audio_FadeCategoriesAndStreamsWithDuration(16);
}

void Audio_SetOutputMode(s32 mode) {
    gAudioManager.D_80075E00 = mode >= 0 && mode <= 2 ? mode : 1;
}

void Cry_PlayFromCatalon(s32 id) {
    if (gAudioManager.D_80075E04 != 0) {
        return;
    }
    TobikAudio_Reset(32000, 120, 800);
    gAudioManager.D_80075E04 = 1;
    gAudioManager.D_80075E10 = 1;
    gAudioManager.D_80075E14 = static_cast<u16>(id);
    gAudioManager.D_80075E18 = 0;
    gAudioManager.D_800B3CE0 = 0;
}

s32 Cry_IsPlaying(void) {
    return gAudioManager.D_80075E04;
}

// This sets the busy flag without a phase. While the phase is 0, Cry_Update leaves the flag alone,
// and Cry_PlayFromCatalon ignores requests until 0 is passed here.
void Cry_SetEnabled(s32 on) {
    if (on != 0) {
        TobikAudio_Reset(32000, 120, 1600);
        gAudioManager.D_80075E04 = 1;
    } else {
        gAudioManager.D_80075E04 = 0;
    }
}

void Cry_Update(void) {
    switch (gAudioManager.D_80075E10) {
    case 1:
        // The result is not looked at: a cry that fails to start finds no active channels in phase
        // 3 and still runs through to the end.
        TobikMusic_StartTableSequence(gAudioManager.D_80075E14);
        gAudioManager.D_80075E10 = 2;
        gAudioManager.D_80075E18 = 0;
        break;
    case 2:
        gAudioManager.D_80075E18++;
        if (gAudioManager.D_80075E18 >= 2) {
            // The mix starts once the sound unit has a frame ahead in the ring.
            gAudioManager.D_80075E18 = 0;
            gAudioManager.D_800B3CE0 = 1;
            gAudioManager.D_80075E10 = 3;
        }
        break;
    case 3:
        if (TobikMusic_CountActiveHighChannels() == 0) {
            gAudioManager.D_80075E10 = 4;
            gAudioManager.D_80075E18 = 0;
        }
        break;
    case 4:
        // The count enters at 0 and is tested before it rises, so the tail lasts 32 calls and
        // phase 5 ends the cry on the next one.
        if (gAudioManager.D_80075E18 >= kCryTailFrames) {
            gAudioManager.D_80075E10 = 5;
        }
        gAudioManager.D_80075E18++;
        break;
    case 5:
        gAudioManager.D_80075E10 = 0;
        gAudioManager.D_80075E04 = 0;
        gAudioManager.D_800B3CE0 = 0;
        break;
    default:
        break;
    }
}

void Audio_SetDiskReadyPolling(s32 on) {
    gAudioManager.D_80075E20 = on == 1 ? 1 : 0;
}

s32 Audio_GetDiskReadyStatus(u8* status) {
    if (gAudioManager.D_80075E20 != 0) {
        *status = gAudioManager.D_800B3CE8;
        return gAudioManager.D_800B3CEC;
    }
    *status = 7;
    return 8;
}

s32 Audio_GetActiveVoiceCount(void) {
    return gAudioManager.musReleasingVoicesCount;
}

void Audio_QueueSequenceId(void) {}

void Audio_QueueSequenceIdWrapper(void) {}

void AudioManager_ResetModule(void) {
    // Byte for byte: the record holds console messages.
    Lumo::StateRecords::Reset(gAudioManager);
    n_alClose();
}

} // extern "C"
