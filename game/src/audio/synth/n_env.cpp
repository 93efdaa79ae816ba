/*
 * Applies a voice's timed parameters and writes the commands that mix its samples with volume
 * ramps. n_alEnvmixerPull walks the voice's parameter list for one sub-frame; where a change needs
 * it, the audio before the change is produced first through _pullSubFrame, then the voice fields
 * are altered. Changes to volume, pan or effect mix set em_first, which makes the next
 * _pullSubFrame work out new ramp rates and restart the mixer. Between such changes the mixer
 * continues from em_state, while em_delta counts the samples played so that UpdateVolumes can tell
 * how far a ramp has come.
 */
#include "game/audio/synth/n_commands.h"
#include "game/audio/synth/n_libaudio.h"

namespace {

constexpr s32 kSubFrameBytes = 2 * N_AL_SUBFRAME;

// Parameters apply only at 184-sample boundaries: a time rounds to the nearest one.
s32 Due(s32 delta) {
    // Adding half a sub-frame before the division rounds to nearest: 91 becomes 0, 92 becomes 184
    // and 276 becomes 368.
    return (delta + N_AL_SUBFRAME / 2) / N_AL_SUBFRAME * N_AL_SUBFRAME;
}

s16 Scale(s32 volume, s32 gain) {
    return static_cast<s16>((volume * gain) >> 15);
}

s16 LeftGain(const N_PVoice* pv) {
    return Scale(pv->em_volume, gSynthesizer.D_80075D00[pv->em_pan & 0x7F]);
}

s16 RightGain(const N_PVoice* pv) {
    // Reads the same table from the other end, so pan 0 takes entry 0 on the left and entry 127 on
    // the right.
    return Scale(pv->em_volume, gSynthesizer.D_80075D00[127 - (pv->em_pan & 0x7F)]);
}

// Leaves the voice silent: with em_motion at 0, _pullSubFrame emits nothing until a start
// parameter sets it again. The loader is rewound too, and both first flags make the next commands
// start from fresh state.
void ResetVoice(N_PVoice* pv, void* loaderValue) {
    pv->em_first = 1;
    pv->em_motion = 0;
    pv->em_volume = 1;
    pv->rs_first = 1;
    pv->rs_upitch = 0;
    pv->rs_delta = 0.0f;
    n_alLoadParam(pv, AL_FILTER_RESET, loaderValue);
}

// Adds at the tail without sorting, so parameters must arrive in time order: the pull stops at the
// first one that is not yet due. The record's old next link is overwritten.
void Append(N_PVoice* pv, ALParam* param) {
    param->next = nullptr;
    if (pv->em_ctrlTail != nullptr) {
        pv->em_ctrlTail->next = param;
    } else {
        pv->em_ctrlList = param;
    }
    pv->em_ctrlTail = param;
}

// One sub-frame of the voice: its samples pitch-converted to DMEM offset 0, then mixed into the four buses.
Acmd* _pullSubFrame(N_PVoice* pv, s32* position, s32 count, Acmd* p) {
    // count only decides whether anything is produced; the commands below are for a full
    // sub-frame. A voice that is not in motion emits nothing and its em_delta stands still.
    if (count <= 0 || pv->em_motion != 1) {
        return p;
    }
    p = n_alResamplePull(pv, *position, p);
    if (pv->em_first != 0) {
        pv->em_first = 0;
        // Targets use the volume and pan as they are now. The rates stay in the voice because
        // UpdateVolumes needs them to find the volume reached in mid-ramp.
        pv->em_ltgt = LeftGain(pv);
        _getRate(pv->em_cvolL, pv->em_ltgt, pv->em_segEnd, &pv->em_lratl, &pv->em_lratm);
        pv->em_rtgt = RightGain(pv);
        _getRate(pv->em_cvolR, pv->em_rtgt, pv->em_segEnd, &pv->em_rratl, &pv->em_rratm);
        p = NAudio::SetVolume(p, 0, pv->em_ltgt, static_cast<u32>(static_cast<u16>(pv->em_lratm)) << 16 | pv->em_lratl);
        p = NAudio::SetVolume(p, A_VOL | A_LEFT, pv->em_cvolL,
                              static_cast<u32>(static_cast<u16>(pv->em_dryamt)) << 16 |
                                  static_cast<u16>(pv->em_wetamt));
        p = NAudio::SetVolume(p, A_VOL, pv->em_rtgt,
                              static_cast<u32>(static_cast<u16>(pv->em_rratm)) << 16 | pv->em_rratl);
        p = NAudio::EnvMixer(p, A_INIT, pv->em_cvolR, pv->em_state);
    } else {
        // Nothing has changed since the last sub-frame, so the mixer carries on with the ramp held
        // in em_state.
        p = NAudio::EnvMixer(p, 0, 0, pv->em_state);
    }
    *position += kSubFrameBytes;
    pv->em_delta += N_AL_SUBFRAME;
    return p;
}

// The current volumes, brought up to date before a volume, pan or effect-mix change.
void UpdateVolumes(N_PVoice* pv, s32 samples) {
    // Has to run before em_volume or em_pan is changed, since a finished ramp takes its end
    // volumes from both.
    if (samples == 0 || pv->em_delta >= pv->em_segEnd) {
        pv->em_ltgt = LeftGain(pv);
        pv->em_rtgt = RightGain(pv);
        pv->em_cvolL = pv->em_ltgt;
        pv->em_cvolR = pv->em_rtgt;
        pv->em_delta = pv->em_segEnd;
    } else {
        // In mid-ramp the volume is worked out from the samples played and the stored rates, so
        // the next ramp starts where this one is heard.
        pv->em_cvolL = _getVol(pv->em_cvolL, pv->em_delta, pv->em_lratm, pv->em_lratl);
        pv->em_cvolR = _getVol(pv->em_cvolR, pv->em_delta, pv->em_rratm, pv->em_rratl);
    }
    // Silence is held as 1, the same floor _getRate applies to its start and target.
    if (pv->em_cvolL == 0) {
        pv->em_cvolL = 1;
    }
    if (pv->em_cvolR == 0) {
        pv->em_cvolR = 1;
    }
}

void StartAlt(N_PVoice* pv, const ALStartParamAlt* start) {
    if (start->unity != 0) {
        pv->rs_upitch = 1;
    }
    n_alLoadParam(pv, AL_FILTER_SET_WAVETABLE, start->wave);
    pv->em_motion = 1;
    pv->em_first = 1;
    pv->em_delta = 0;
    // A ramp shorter than 92 samples rounds to 0; _getRate then returns its limit rate instead of
    // dividing by zero.
    pv->em_segEnd = Due(start->samples);
    // Squaring gives a curved volume scale: 16384, half of full, becomes 8192, a quarter.
    pv->em_volume = static_cast<s16>((start->volume * start->volume) >> 15);
    pv->em_pan = start->pan;
    pv->em_dryamt = gSynthesizer.D_80075D00[start->fxMix & 0x7F];
    pv->em_wetamt = gSynthesizer.D_80075D00[127 - (start->fxMix & 0x7F)];
    if (start->samples != 0) {
        // Fades in from silence over the ramp.
        pv->em_cvolL = 1;
        pv->em_cvolR = 1;
    } else {
        // Without a ramp the voice starts at its target. This relies on em_volume and em_pan
        // having been set above.
        pv->em_cvolL = LeftGain(pv);
        pv->em_cvolR = RightGain(pv);
    }
    pv->rs_ratio = start->pitch;
}

} // namespace

extern "C" {

void _getRate(s32 vol, s32 tgt, s32 count, u16* ratl, s16* ratm) {
    if (count == 0) {
        if (tgt >= vol) {
            *ratl = 0xFFFF;
            *ratm = 0x7FFF;
        } else {
            *ratl = 0;
            *ratm = 0;
        }
        return;
    }
    const f64 from = vol > 0 ? vol : 1;
    const f64 to = tgt > 1 ? tgt : 1;
    const f64 r = (to - from) * (1.0 / count) * 8.0;
    const auto i1 = static_cast<s32>(r);
    const f64 f = r - i1 + 1.0;
    const auto i2 = static_cast<s32>(f);
    *ratm = static_cast<s16>(i1 + i2 - 1);
    *ratl = static_cast<u16>(static_cast<s32>((f - i2) * 65535.0));
}

// The inverse of _getRate: applies the rate once per full 8 samples. From 100, with ratm 2 and
// ratl 16383, 184 samples are 23 steps: 100 + 46 + 5 = 151. Under 8 samples nothing has moved yet.
s16 _getVol(s16 vol, s32 delta, s16 ratm, u16 ratl) {
    if (delta < 8) {
        return vol;
    }
    const s32 k = delta >> 3;
    return static_cast<s16>(vol + k * ratm + ((k * static_cast<s32>(ratl)) >> 16));
}

// Acts at once, without looking at a parameter's time, except that AL_FILTER_ADD_UPDATE queues the
// record for n_alEnvmixerPull.
s32 n_alEnvmixerParam(N_PVoice* pv, s32 code, void* param) {
    switch (code) {
    case AL_FILTER_ADD_UPDATE:
        Append(pv, static_cast<ALParam*>(param));
        break;
    case AL_FILTER_START:
        pv->em_motion = 1;
        break;
    case AL_FILTER_RESET:
        ResetVoice(pv, param);
        break;
    default:
        n_alLoadParam(pv, code, param);
        break;
    }
    return 0;
}

Acmd* n_alEnvmixerPull(N_PVoice* pv, s32 sampleOffset, Acmd* p) {
    s32 position = 0;
    s32 remaining = N_AL_SUBFRAME;
    while (pv->em_ctrlList != nullptr) {
        ALParam* param = pv->em_ctrlList;
        const s32 due = Due(param->delta);
        const s32 samples = due - sampleOffset;
        // A parameter due exactly at the end of the sub-frame is still handled: with samples at
        // 184 its case may pull the sub-frame first, remaining drops to 0 and the last pull below
        // does nothing. Later ones wait for another call.
        if (remaining - samples < 0) {
            break;
        }
        switch (param->type) {
        case AL_FILTER_FREE_VOICE: {
            // The start and free records begin with the same next, delta and type fields as
            // ALParam, which is why the list can hold them and type picks the cast.
            N_PVoice* freed = reinterpret_cast<N_ALFreeParam*>(param)->pvoice;
            freed->offset = 0;
            _n_freePVoice(freed);
            break;
        }
        case AL_FILTER_SET_WAVETABLE:
            p = _pullSubFrame(pv, &position, samples, p);
            n_alLoadParam(pv, AL_FILTER_SET_WAVETABLE, param->data.p);
            break;
        case AL_FILTER_SET_PITCH:
            // The old pitch has to be used for the samples before the change, so the pull comes
            // first.
            p = _pullSubFrame(pv, &position, samples, p);
            pv->rs_ratio = param->data.f;
            break;
        case AL_FILTER_SET_UNITY_PITCH:
            p = _pullSubFrame(pv, &position, samples, p);
            pv->rs_upitch = 1;
            break;
        case AL_FILTER_SET_VOLUME:
        case AL_FILTER_SET_PAN:
        case AL_FILTER_SET_FXAMT:
            p = _pullSubFrame(pv, &position, samples, p);
            UpdateVolumes(pv, samples);
            if (param->type == AL_FILTER_SET_VOLUME) {
                const s32 volume = static_cast<s16>(param->data.i);
                // Restarts the ramp clock. UpdateVolumes has already used the old em_delta to fix
                // the starting volumes.
                pv->em_delta = 0;
                pv->em_volume = static_cast<s16>((volume * volume) >> 15);
                pv->em_segEnd = Due(param->moredata);
            } else if (param->type == AL_FILTER_SET_FXAMT) {
                pv->em_dryamt = gSynthesizer.D_80075D00[param->data.i & 0x7F];
                pv->em_wetamt = gSynthesizer.D_80075D00[127 - (param->data.i & 0x7F)];
            } else {
                pv->em_pan = static_cast<s16>(param->data.i);
            }
            pv->em_first = 1;
            break;
        case AL_FILTER_START_VOICE_ALT:
            StartAlt(pv, reinterpret_cast<const ALStartParamAlt*>(param));
            break;
        case AL_FILTER_START_VOICE: {
            const auto* start = reinterpret_cast<const ALStartParamAlt*>(param);
            // Unlike StartAlt, this leaves volume, pan, pitch and mix as earlier parameters set
            // them.
            if (start->unity != 0) {
                pv->rs_upitch = 1;
            }
            n_alLoadParam(pv, AL_FILTER_SET_WAVETABLE, start->wave);
            pv->em_motion = 1;
            break;
        }
        case AL_FILTER_STOP_VOICE:
            p = _pullSubFrame(pv, &position, samples, p);
            ResetVoice(pv, nullptr);
            break;
        default:
            p = _pullSubFrame(pv, &position, samples, p);
            if (param->type == AL_FILTER_START) {
                pv->em_motion = 1;
            } else if (param->type == AL_FILTER_RESET) {
                ResetVoice(pv, param->data.p);
            } else if (param->type == AL_FILTER_ADD_UPDATE) {
                Append(pv, static_cast<ALParam*>(param->data.p));
            } else {
                n_alLoadParam(pv, param->type, param->data.p);
            }
            break;
        }
        // The link is read before the record is freed, and after the switch, so a record appended
        // by AL_FILTER_ADD_UPDATE is picked up even when this one was the tail.
        pv->em_ctrlList = param->next;
        if (pv->em_ctrlList == nullptr) {
            pv->em_ctrlTail = nullptr;
        }
        _n_freeParam(param);
        remaining -= samples;
        sampleOffset = due;
    }
    p = _pullSubFrame(pv, &position, remaining, p);
    // Once the ramp is over the count is held at its end, so it does not grow for as long as the
    // voice sounds.
    if (pv->em_delta > pv->em_segEnd) {
        pv->em_delta = pv->em_segEnd;
    }
    return p;
}

} // extern "C"
