/*
 * Binds client voices to physical voices and turns client calls into timed parameters.
 * n_alSynAllocVoice links the pair through pvoice and vvoice, the setters queue changes through
 * NewParam and Queue, and n_alSynFreeVoice ends the pairing. When no voice is idle, one of low
 * enough priority is stolen, and its offset delays the new owner's parameters until the old sound
 * has ended. Everything here needs gSynthesizer.n_syn to be set.
 */
#include "game/audio/synth/n_libaudio.h"

namespace {

constexpr s32 kStealDelay = 512;
// The fade lasts 448 samples, which leaves 64 samples of silence before the stop at 512.
constexpr s32 kStealFade = kStealDelay - 64;

// Queues one parameter for the voice's physical voice, stamped with the client's time plus the voice's offset.
// Nothing happens without a physical voice or when the pool is empty.
ALParam* NewParam(N_ALVoice* voice, s16 type) {
    if (voice->pvoice == nullptr) {
        return nullptr;
    }
    ALParam* param = __n_allocParam();
    if (param == nullptr) {
        return nullptr;
    }
    param->delta = gSynthesizer.n_syn->paramSamples + voice->pvoice->offset;
    param->type = type;
    return param;
}

void Queue(N_ALVoice* voice, ALParam* param) {
    n_alEnvmixerParam(voice->pvoice, AL_FILTER_ADD_UPDATE, param);
}

// The offset is kStealDelay from the moment of a steal and 0 for a voice taken while idle, so it
// also guards against a second steal.
bool IsBeingStolen(const N_PVoice* pv) {
    return pv->offset != 0;
}

// The allocated voice of lowest priority, not already being stolen and not above `priority`; among equals the one
// met last in the allocated list.
N_PVoice* StealCandidate(s16 priority) {
    N_PVoice* choice = nullptr;
    s16 bound = priority;
    for (ALLink* link = gSynthesizer.n_syn->pAllocList.next; link != nullptr; link = link->next) {
        auto* pv = reinterpret_cast<N_PVoice*>(link);
        // The bound drops with each choice, and equality still passes. For priority 5 and listed
        // priorities 5, 3, 4, 3 the choice moves to the first 3, skips 4 and ends on the last 3.
        if (pv->vvoice != nullptr && pv->vvoice->priority <= bound && !IsBeingStolen(pv)) {
            choice = pv;
            bound = pv->vvoice->priority;
        }
    }
    return choice;
}

// Leaves the voice on its list, so the caller has to unlink it; null means both lists are empty.
// The cast needs node to be the first member of N_PVoice.
N_PVoice* TakeFree() {
    ALLink* link = gSynthesizer.n_syn->pLameList.next;
    if (link == nullptr) {
        link = gSynthesizer.n_syn->pFreeList.next;
    }
    return reinterpret_cast<N_PVoice*>(link);
}

} // namespace

extern "C" {

// Despite its name this rounds to the nearest sample for times from 0 up: at 32000 Hz, 1400
// microseconds are 44.8 samples and give 45.
s32 _n_timeToSamplesNoRound(s32 micros) {
    return static_cast<s32>(static_cast<f32>(gSynthesizer.n_syn->outputRate) * static_cast<f32>(micros) / 1000000.0f +
                            0.5f);
}

// Rounds down to a multiple of 16, so 45 samples become 32 and a ramp shorter than 16 samples
// becomes 0.
s32 _n_timeToSamples(s32 micros) {
    return _n_timeToSamplesNoRound(micros) & ~15;
}

// Allocations are not tested here; n_alSynNew checks the four state pointers afterwards. offset,
// vvoice and node are not set either, so the block has to arrive zeroed.
void alN_PVoiceNew(N_PVoice* pv, ALDMANew dma, ALHeap* heap) {
    pv->dc_state = static_cast<s16*>(alHeapAlloc(heap, 1, 32));
    pv->dc_lstate = static_cast<s16*>(alHeapAlloc(heap, 1, 32));
    pv->rs_state = static_cast<s16*>(alHeapAlloc(heap, 1, 32));
    pv->em_state = static_cast<s16*>(alHeapAlloc(heap, 1, 80));
    pv->dc_dma = dma != nullptr ? dma(&pv->dc_dmaState) : nullptr;
    pv->dc_lastsam = 0;
    pv->dc_first = 1;
    pv->dc_memin = 0;
    pv->rs_ratio = 1.0f;
    pv->rs_upitch = 0;
    pv->rs_delta = 0.0f;
    pv->rs_first = 1;
    pv->em_volume = 1;
    pv->em_cvolL = 1;
    pv->em_cvolR = 1;
    pv->em_dryamt = 0;
    pv->em_wetamt = 0;
    pv->em_lratl = 0;
    pv->em_lratm = 1;
    pv->em_ltgt = 1;
    pv->em_rtgt = 1;
    pv->em_pan = 0;
    pv->em_delta = 0;
    pv->em_segEnd = 0;
    pv->em_first = 1;
    pv->em_motion = 0;
    pv->em_ctrlList = nullptr;
    pv->em_ctrlTail = nullptr;
}

void n_alSynStartVoiceParams(N_ALVoice* voice, ALWaveTable* wave, f32 pitch, s16 volume, u8 pan, u8 fxmix,
                             s32 rampMicros) {
    ALParam* param = NewParam(voice, AL_FILTER_START_VOICE_ALT);
    if (param == nullptr) {
        return;
    }
    // The start parameter is laid over a pool entry, so it has to fit in an ALParam and share its
    // leading fields.
    auto* start = reinterpret_cast<ALStartParamAlt*>(param);
    start->unity = voice->unityPitch;
    start->pan = pan;
    start->volume = volume;
    start->fxMix = fxmix;
    start->pitch = pitch;
    start->samples = _n_timeToSamples(rampMicros);
    start->wave = wave;
    Queue(voice, param);
}

void n_alSynStopVoice(N_ALVoice* voice) {
    if (ALParam* param = NewParam(voice, AL_FILTER_STOP_VOICE)) {
        Queue(voice, param);
    }
}

void n_alSynSetVol(N_ALVoice* voice, s16 volume, s32 rampMicros) {
    if (ALParam* param = NewParam(voice, AL_FILTER_SET_VOLUME)) {
        param->data.i = volume;
        param->moredata = _n_timeToSamples(rampMicros);
        Queue(voice, param);
    }
}

void n_alSynSetPan(N_ALVoice* voice, u8 pan) {
    if (ALParam* param = NewParam(voice, AL_FILTER_SET_PAN)) {
        param->data.i = pan & 0xFF;
        Queue(voice, param);
    }
}

void func_80046860(N_ALVoice* voice, u8 fxmix) {
    if (ALParam* param = NewParam(voice, AL_FILTER_SET_FXAMT)) {
        param->data.i = fxmix & 0xFF;
        Queue(voice, param);
    }
}

void n_alSynSetPitch(N_ALVoice* voice, f32 ratio) {
    if (ALParam* param = NewParam(voice, AL_FILTER_SET_PITCH)) {
        param->data.f = ratio;
        Queue(voice, param);
    }
}

// Takes effect at once, without a queued parameter, and counts at the next search for a voice to
// steal.
void n_alSynSetPriority(N_ALVoice* voice, s16 priority) {
    voice->priority = priority;
}

// Returns 1 with a physical voice bound, or 0 with pvoice null, which turns the setters into
// no-ops. The voice must not still hold a physical voice, since that link is overwritten.
s32 n_alSynAllocVoice(N_ALVoice* voice, ALVoiceConfig* config) {
    voice->unityPitch = config->unityPitch;
    voice->priority = config->priority;
    voice->fxBus = config->fxBus;
    voice->table = nullptr;
    voice->state = 0;
    voice->pvoice = nullptr;

    if (N_PVoice* pv = TakeFree()) {
        alUnlink(&pv->node);
        alLink(&pv->node, &gSynthesizer.n_syn->pAllocList);
        pv->offset = 0;
        pv->vvoice = voice;
        voice->pvoice = pv;
        return 1;
    }
    N_PVoice* pv = StealCandidate(config->priority);
    if (pv == nullptr) {
        return 0;
    }
    pv->offset = kStealDelay;
    // Cuts the old owner off, so its later calls cannot reach the new owner's sound.
    pv->vvoice->pvoice = nullptr;
    pv->vvoice = voice;
    voice->pvoice = pv;
    // The old sound fades out and stops; the new owner's parameters carry the offset and so come after the stop.
    if (ALParam* fade = __n_allocParam()) {
        fade->delta = gSynthesizer.n_syn->paramSamples;
        fade->type = AL_FILTER_SET_VOLUME;
        fade->data.i = 0;
        fade->moredata = kStealFade;
        n_alEnvmixerParam(pv, AL_FILTER_ADD_UPDATE, fade);
    }
    if (ALParam* stop = __n_allocParam()) {
        stop->delta = gSynthesizer.n_syn->paramSamples + kStealDelay;
        stop->type = AL_FILTER_STOP_VOICE;
        n_alEnvmixerParam(pv, AL_FILTER_ADD_UPDATE, stop);
    }
    return 1;
}

// Returns 1 only for a voice that must be stolen. 0 means either an idle voice or none at all, so
// the caller has to test *pvoice.
s32 _allocatePVoice(N_PVoice** pvoice, s16 priority) {
    if (N_PVoice* pv = TakeFree()) {
        *pvoice = pv;
        return 0;
    }
    N_PVoice* pv = StealCandidate(priority);
    *pvoice = pv;
    return pv != nullptr ? 1 : 0;
}

void n_alSynFreeVoice(N_ALVoice* voice) {
    N_PVoice* pv = voice->pvoice;
    if (pv == nullptr) {
        return;
    }
    // The release waits behind the stolen sound's stop and the parameters already queued with this
    // offset. If the pool is empty, the voice keeps its physical voice.
    if (pv->offset != 0) {
        ALParam* param = __n_allocParam();
        if (param == nullptr) {
            return;
        }
        auto* release = reinterpret_cast<N_ALFreeParam*>(param);
        release->delta = gSynthesizer.n_syn->paramSamples + pv->offset;
        release->type = AL_FILTER_FREE_VOICE;
        release->pvoice = pv;
        n_alEnvmixerParam(pv, AL_FILTER_ADD_UPDATE, param);
    } else {
        _n_freePVoice(pv);
    }
    voice->pvoice = nullptr;
}

} // extern "C"
