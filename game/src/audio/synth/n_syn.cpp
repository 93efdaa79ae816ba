/*
 * Builds each frame's audio command list and owns the driver's pools. n_alAudioFrame first runs
 * the client's handler, then builds one subframe at a time by pulling backwards: n_alSavePull
 * calls n_alMainBusPull, which calls the effect or n_alAuxBusPull, which asks the voices for their
 * sound. Voices sit on a free, an allocated or a lame list, and unused parameters on a list of
 * their own. All of it hangs off gSynthesizer.n_syn, so n_alInit has to run before players, voices
 * or parameters are touched.
 */
#include "game/audio/synth/n_libaudio.h"

#include "game/audio/audio_manager.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_commands.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstdio>
#include <cstring>

SynthesizerState gSynthesizer;
[[maybe_unused]] const bool kSynthesizerRegistered = Lumo::StateRecords::Register("synthesizer", gSynthesizer);

namespace {

// Each channel takes 368 bytes, or 184 samples of 16 bits, so 0x4E0 + 368 is 0x650 and 0x4E0 + 736
// is 0x7C0. One clear of kPairBytes covers left and right, and the wet pair starts right behind
// the dry one.
constexpr u32 kDryPair = 0x4E0;
constexpr u32 kDryRightBuffer = 0x650;
constexpr u32 kWetPair = 0x7C0;
constexpr u32 kWetRightBuffer = 0x930;
constexpr u32 kPairBytes = 736;
constexpr s32 kCryRingSamples = 2944;

// Allocations of the driver are checked: a heap too small for the configuration leaves a smaller synthesizer (fewer
// voices or parameters, no effect) instead of one built over null pointers.
void* AllocOrReport(ALHeap* heap, s32 count, s32 size) {
    void* block = alHeapAlloc(heap, count, size);
    if (block == nullptr) {
        std::fprintf(stderr, "[audio] audio heap full: %d x %d bytes not allocated\n", count, size);
        return nullptr;
    }
    // Fields that the setup never writes rely on this zeroing, such as a new voice's offset.
    std::memset(block, 0, static_cast<size_t>(count) * static_cast<size_t>(size));
    return block;
}

} // namespace

extern "C" {

// A second call does nothing until n_alClose or NAudio_ResetModule has cleared the globals. n_syn
// is set before n_alSynNew, which builds into it.
void n_alInit(N_ALGlobals* globals, ALSynConfig* config) {
    if (gSynthesizer.n_alGlobals != nullptr) {
        return;
    }
    gSynthesizer.n_alGlobals = globals;
    if (gSynthesizer.n_syn == nullptr) {
        gSynthesizer.n_syn = &globals->drvr;
        n_alSynNew(config);
    }
}

void n_alClose(void) {
    if (gSynthesizer.n_alGlobals != nullptr) {
        n_alSynDelete();
        gSynthesizer.n_alGlobals = nullptr;
        gSynthesizer.n_syn = nullptr;
    }
}

void n_alSynNew(ALSynConfig* config) {
    N_ALSynth* syn = gSynthesizer.n_syn;
    ALHeap* heap = config->heap;
    syn->head = nullptr;
    syn->numPVoices = config->maxPVoices;
    syn->paramSamples = 0;
    syn->curSamples = 0;
    syn->outputRate = config->outputRate;
    syn->maxOutSamples = N_AL_SUBFRAME;
    syn->dma = config->dmaproc;
    syn->sv_dramout = nullptr;
    syn->sv_first = 1;
    syn->heap = heap;
    syn->paramList = nullptr;
    syn->pFreeList.next = syn->pFreeList.prev = nullptr;
    syn->pAllocList.next = syn->pAllocList.prev = nullptr;
    syn->pLameList.next = syn->pLameList.prev = nullptr;

    syn->auxBus = static_cast<N_ALAuxBus*>(AllocOrReport(heap, 1, sizeof(N_ALAuxBus)));
    syn->mainBus = static_cast<N_ALMainBus*>(AllocOrReport(heap, 1, sizeof(N_ALMainBus)));
    N_PVoice** sources = static_cast<N_PVoice**>(AllocOrReport(heap, config->maxPVoices, sizeof(N_PVoice*)));
    if (syn->auxBus == nullptr || syn->mainBus == nullptr || sources == nullptr) {
        // Nothing can be mixed: n_alAudioFrame writes no commands.
        syn->auxBus = nullptr;
        syn->mainBus = nullptr;
        syn->numPVoices = 0;
        return;
    }
    syn->auxBus->sourceCount = 0;
    syn->auxBus->maxSources = config->maxPVoices;
    syn->auxBus->sources = sources;
    syn->auxBus->filter.handler = n_alAuxBusPull;
    syn->mainBus->filter.handler = n_alAuxBusPull;
    // Without an effect, or when its allocation gives null, the main bus keeps pulling the aux bus
    // directly.
    if (config->fxType != AL_FX_NONE) {
        ALFx* fx = n_alSynAllocFX(0, config, heap);
        if (fx != nullptr) {
            syn->auxBus->fx = fx;
            syn->mainBus->filter.handler = n_alFxPull;
        }
    }

    s32 built = 0;
    for (s32 i = 0; i < config->maxPVoices; i++) {
        auto* pv = static_cast<N_PVoice*>(AllocOrReport(heap, 1, sizeof(N_PVoice)));
        if (pv == nullptr) {
            break;
        }
        alN_PVoiceNew(pv, syn->dma, heap);
        // A voice joins the free list and the sources only once all four state blocks exist. The
        // first failure ends the loop, and numPVoices becomes the count really built.
        if (pv->dc_state == nullptr || pv->dc_lstate == nullptr || pv->rs_state == nullptr || pv->em_state == nullptr) {
            break;
        }
        alLink(&pv->node, &syn->pFreeList);
        pv->vvoice = nullptr;
        syn->auxBus->sources[syn->auxBus->sourceCount++] = pv;
        built++;
    }
    syn->numPVoices = built;

    auto* params = static_cast<ALParam*>(AllocOrReport(heap, config->maxUpdates, sizeof(ALParam)));
    if (params != nullptr) {
        for (s32 i = 0; i < config->maxUpdates; i++) {
            params[i].next = syn->paramList;
            syn->paramList = &params[i];
        }
    }
}

void n_alSynDelete(void) {
    gSynthesizer.n_syn->head = nullptr;
}

// Starting at curSamples makes the handler due in the next frame. The newest player becomes the
// head, whose handler n_alAudioFrame calls.
void n_alSynAddPlayer(ALPlayer* player) {
    const u32 mask = osSetIntMask(1);
    player->samplesLeft = gSynthesizer.n_syn->curSamples;
    player->next = gSynthesizer.n_syn->head;
    gSynthesizer.n_syn->head = player;
    osSetIntMask(mask);
}

ALFx* n_alSynAllocFX(s16 bus, ALSynConfig* config, ALHeap* heap) {
    n_alFxNew(&gSynthesizer.n_syn->auxBus->fx_array[bus], config, heap);
    return gSynthesizer.n_syn->auxBus->fx_array[bus];
}

// outLen counts stereo frames and has to be a multiple of N_AL_SUBFRAME, because n_alSavePull
// stores a full 736 bytes on every pass. Without a client or a main bus, outBuf stays untouched.
Acmd* n_alAudioFrame(Acmd* cmdList, s32* cmdLen, s16* outBuf, s32 outLen) {
    N_ALSynth* syn = gSynthesizer.n_syn;
    ALPlayer* client = syn != nullptr ? syn->head : nullptr;
    if (client == nullptr || syn->mainBus == nullptr) {
        *cmdLen = 0;
        return cmdList;
    }
    // samplesLeft is a time: the sample position of the client's next event. The handler runs
    // until that position reaches the end of this frame.
    while (client->samplesLeft - syn->curSamples < outLen) {
        // Parameters are stamped on 16-sample steps, so position 1000 gives 992. samplesLeft keeps
        // the exact value, so the rounding does not add up.
        syn->paramSamples = client->samplesLeft & ~15;
        const s32 micros = client->handler(client);
        const s32 samples =
            static_cast<s32>(static_cast<f32>(syn->outputRate) * static_cast<f32>(micros) / 1000000.0f + 0.5f);
        // At 32000 Hz a wait of 15 microseconds gives 0.98, cut to 0, and ends the loop; 16
        // microseconds give 1.012 and count as one sample.
        if (samples <= 0) {
            // A client that never asks for time to pass would hold the audio thread for ever.
            break;
        }
        client->samplesLeft += samples;
    }
    syn->paramSamples &= ~15;

    Acmd* p = cmdList;
    while (outLen > 0) {
        const s32 n = outLen < N_AL_SUBFRAME ? outLen : N_AL_SUBFRAME;
        syn->sv_dramout = outBuf;
        p = n_alSavePull(syn->curSamples, p);
        syn->curSamples += n;
        outBuf += 2 * n;
        outLen -= n;
    }
    *cmdLen = static_cast<s32>(p - cmdList);
    _n_collectPVoices();
    return p;
}

Acmd* n_alSavePull(s32 sampleOffset, Acmd* p) {
    p = n_alMainBusPull(sampleOffset, p);
    p = NAudio::Interleave(p);
    return NAudio::SaveBuffer(p, static_cast<u32>(A_SAVEBUFF) << 24 | (2 * 368) << 12, gSynthesizer.n_syn->sv_dramout);
}

Acmd* n_alMainBusPull(s32 sampleOffset, Acmd* p) {
    p = NAudio::ClearBuffer(p, kDryPair, kPairBytes);
    p = gSynthesizer.n_syn->mainBus->filter.handler(sampleOffset, p);
    p = NAudio::Mix(p, 0x7FFF, kWetPair, kDryPair);
    p = NAudio::Mix(p, 0x7FFF, kWetRightBuffer, kDryRightBuffer);
    if (gAudioManager.D_800B3CE0 != 0) {
        // The cry is mono: the same ring samples go into both dry channels.
        const s16* at = D_800B41EC + gTobikAudioRender.D_800FDED0;
        // The wet pair is already in the dry mix here, so it can serve as scratch space for the
        // cry.
        p = NAudio::ClearBuffer(p, kWetPair, kPairBytes);
        p = NAudio::LoadBuffer(p, static_cast<u32>(A_LOADBUFF) << 24 | 368 << 12 | kWetPair, at);
        p = NAudio::LoadBuffer(p, static_cast<u32>(A_LOADBUFF) << 24 | 368 << 12 | kWetRightBuffer, at);
        gTobikAudioRender.D_800FDED0 += N_AL_SUBFRAME;
        // The ring holds 16 loads of 184 samples, so a position moving from 0 in such steps wraps
        // exactly at 2944 and no load crosses the end.
        if (gTobikAudioRender.D_800FDED0 >= kCryRingSamples) {
            gTobikAudioRender.D_800FDED0 = 0;
        }
        p = NAudio::Mix(p, 0x7FFF, kWetPair, kDryPair);
        p = NAudio::Mix(p, 0x7FFF, kWetRightBuffer, kDryRightBuffer);
        p = NAudio::ClearBuffer(p, kWetPair, kPairBytes);
    }
    return p;
}

// The sources are all the voices n_alSynNew built, idle ones included. The clear comes once,
// before the loop, because the voices share the wet pair.
Acmd* n_alAuxBusPull(s32 sampleOffset, Acmd* p) {
    N_ALAuxBus* bus = gSynthesizer.n_syn->auxBus;
    p = NAudio::ClearBuffer(p, kWetPair, kPairBytes);
    for (s32 i = 0; i < bus->sourceCount; i++) {
        p = n_alEnvmixerPull(bus->sources[i], sampleOffset, p);
    }
    return p;
}

// Returns null when the pool is empty, which callers have to test. An entry leaves with next
// cleared, so it carries no link into the pool.
ALParam* __n_allocParam(void) {
    ALParam* param = gSynthesizer.n_syn->paramList;
    if (param != nullptr) {
        gSynthesizer.n_syn->paramList = param->next;
        param->next = nullptr;
    }
    return param;
}

void _n_freeParam(ALParam* param) {
    param->next = gSynthesizer.n_syn->paramList;
    gSynthesizer.n_syn->paramList = param;
}

// The voice has to be on a list already. It stays on the lame list until the frame's commands are
// built, unless TakeFree picks it up earlier.
void _n_freePVoice(N_PVoice* pvoice) {
    alUnlink(&pvoice->node);
    alLink(&pvoice->node, &gSynthesizer.n_syn->pLameList);
}

void _n_collectPVoices(void) {
    ALLink* link = gSynthesizer.n_syn->pLameList.next;
    while (link != nullptr) {
        // Read before relinking, because alLink overwrites next.
        ALLink* next = link->next;
        alUnlink(link);
        alLink(link, &gSynthesizer.n_syn->pFreeList);
        link = next;
    }
}

void NAudio_ResetModule(void) {
    gSynthesizer = {};
    // The cry read position belongs to the handheld sound rendering; the synthesizer's reset clears it too.
    gTobikAudioRender.D_800FDED0 = 0;
}

} // extern "C"
