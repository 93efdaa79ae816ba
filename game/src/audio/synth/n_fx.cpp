/*
 * Runs the reverb, echo or chorus type of effect on the aux bus through one circular delay line in
 * host memory. n_alFxNew builds the line and its sections from a parameter table, and
 * n_alFxParamHdl changes single section values later. Each n_alFxPull writes the new sub-frame at
 * fx->input, lets every section read and rewrite its taps behind that point, sums the section
 * outputs and then moves fx->input on. Sections run in table order and can feed each other, either
 * through the line or directly through the work buffers.
 */
#include "game/audio/synth/n_commands.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/os/sdk/sdk_surface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The work buffers are 0x170 bytes apart, exactly one sub-frame of 184 16-bit samples.
constexpr u32 kWorkIn = 0x000;
constexpr u32 kWorkOut = 0x170;
constexpr u32 kModulated = 0x2E0;
constexpr u32 kWetLeft = 0x7C0;
constexpr u32 kWetRight = 0x930;
constexpr s32 kWordsPerSection = 8;
// (66 - 2) / 8 = 8 sections fit in a built-in table after its two header words.
constexpr s32 kPresetSections = (N_AL_FX_PARAMS_WORDS - 2) / kWordsPerSection;
// Spare samples after the delay line: loads and saves move whole 8-byte units.
constexpr u32 kLineSlack = 8;

s32* ParamsFor(const ALSynConfig* config) {
    switch (config->fxType) {
    case AL_FX_SMALLROOM:
        return gSynthesizer.SMALLROOM_PARAMS_N;
    case AL_FX_BIGROOM:
        return gSynthesizer.BIGROOM_PARAMS_N;
    case AL_FX_CHORUS:
        return gSynthesizer.CHORUS_PARAMS_N;
    case AL_FX_FLANGE:
        return gSynthesizer.FLANGE_PARAMS_N;
    case AL_FX_ECHO:
        return gSynthesizer.ECHO_PARAMS_N;
    case AL_FX_CUSTOM:
        // May be null, in which case n_alFxNew creates no effect.
        return config->params;
    default:
        return gSynthesizer.NULL_PARAMS_N;
    }
}

void* Alloc(ALHeap* heap, s32 count, s32 size) {
    void* block = alHeapAlloc(heap, count, size);
    if (block != nullptr) {
        // The zeroing matters: the delay line starts silent, and a section's rs and lp stay null
        // unless they are set, which is how the pull code tells plain sections from modulated or
        // filtered ones.
        std::memset(block, 0, static_cast<size_t>(count) * static_cast<size_t>(size));
    }
    return block;
}

// A delay-line position wrapped into the line (taps lie behind the write position).
s16* Wrap(const ALFx* fx, s16* at) {
    // Ends only because length is not zero, which n_alFxNew ensures by refusing lines shorter than
    // a sub-frame.
    while (at < fx->base) {
        at += fx->length;
    }
    while (at >= fx->base + fx->length) {
        at -= fx->length;
    }
    return at;
}

// Moves `count` samples between the delay line at `at` and DMEM, in two commands where the line wraps.
Acmd* Transfer(const ALFx* fx, u32 op, s16* at, u32 dmem, s32 count, Acmd* p) {
    at = Wrap(fx, at);
    s16* const end = fx->base + fx->length;
    auto command = [&](s16* from, u32 where, s32 samples) {
        // The byte count has 12 bits, so one command can move at most 2047 samples.
        const u32 w0 = op << 24 | (static_cast<u32>(2 * samples) & 0xFFF) << 12 | (where & 0xFFF);
        p = op == A_LOADBUFF ? NAudio::LoadBuffer(p, w0, from) : NAudio::SaveBuffer(p, w0, from);
    };
    if (at + count > end) {
        // With a line of 1000 samples, a transfer of 184 from position 900 moves 100 samples, then
        // 84 from the base to DMEM 200 bytes further on.
        const auto first = static_cast<s32>(end - at);
        command(at, dmem, first);
        command(fx->base, dmem + 2 * static_cast<u32>(first), count - first);
    } else {
        command(at, dmem, count);
    }
    return p;
}

Acmd* _n_loadBuffer(const ALFx* fx, s16* at, u32 dmem, s32 count, Acmd* p) {
    return Transfer(fx, A_LOADBUFF, at, dmem, count, p);
}

Acmd* _n_saveBuffer(const ALFx* fx, s16* at, u32 dmem, Acmd* p) {
    return Transfer(fx, A_SAVEBUFF, at, dmem, N_AL_SUBFRAME, p);
}

Acmd* _n_filterBuffer(ALLowPass* lp, u32 buffer, Acmd* p) {
    // The 16 coefficients go where ADPCM books are loaded, so they must be sent right before the
    // filter. n_alAdpcmPull likewise sends its own book before it decodes.
    p = NAudio::LoadAdpcmBook(p, 32, lp->fccoef);
    p = NAudio::PoleFilter(p, static_cast<u32>(lp->first), lp->fgain, buffer, lp->fstate);
    // Later calls continue from fstate instead of starting afresh.
    lp->first = 0;
    return p;
}

// The section's delayed output into `out`: straight from the line, or through its modulated resampler.
Acmd* _n_loadOutputBuffer(ALFx* fx, ALDelay* d, u32 out, Acmd* p) {
    if (d->rs == nullptr) {
        return _n_loadBuffer(fx, fx->input - d->output, out, N_AL_SUBFRAME, p);
    }
    const f32 m = _doModFunc(d, N_AL_SUBFRAME);
    const auto span = static_cast<s32>(d->output - d->input);
    // The modulation is made relative to the distance between the taps; equal taps give no swing
    // rather than a division by zero.
    const f32 swing = span != 0 ? m / static_cast<f32>(span) : 0.0f;
    const f32 ratio = static_cast<f32>(static_cast<s32>(swing * 32768.0f)) * (-1.0f / 32768.0f) + 1.0f;
    // Finds how many line samples 184 output samples use up and carries the fraction over. A ratio
    // of 1.0078125 with no carry gives 185.4375: 185 are read, 0.4375 is kept, and rsdelta grows
    // by 1 so that the next read starts in the right place.
    const f32 x = N_AL_SUBFRAME * ratio + d->rs->delta;
    const auto n = static_cast<s32>(x);
    d->rs->delta = x - static_cast<f32>(n);
    s16* at = Wrap(fx, fx->input + (d->rsdelta - static_cast<s32>(d->output)));
    // Loads start on an 8-byte boundary, so a counts the samples past it. For an address ending in
    // 6, a is 3: three extra samples are loaded and the resampler starts 6 bytes into kModulated.
    const auto a = static_cast<s32>((reinterpret_cast<uintptr_t>(at) >> 1) & 3);
    p = _n_loadBuffer(fx, at - a, kModulated, n + a, p);
    // Pitch is a fraction with 15 bits, so 1.0 is 0x8000. The last field selects the output by its
    // offset divided by 256: 0 for kWorkIn and 1 for kWorkOut.
    const u32 pitch = static_cast<u32>(static_cast<s32>(ratio * 32768.0f)) & 0xFFFF;
    p = NAudio::Resample(p, d->rs->state,
                         static_cast<u32>(d->rs->first) << 30 | pitch << 14 |
                             ((kModulated + 2 * static_cast<u32>(a)) & 0xFFF) << 2 | ((out >> 8) & 3));
    d->rs->first = 0;
    d->rsdelta += n - N_AL_SUBFRAME;
    return p;
}

} // namespace

extern "C" {

void n_alFxNew(ALFx** slot, ALSynConfig* config, ALHeap* heap) {
    *slot = nullptr;
    // The slot was cleared first and is filled only at the very end, so every early return leaves
    // the caller with no effect instead of a half-built one.
    const s32* params = ParamsFor(config);
    if (params == nullptr) {
        return;
    }
    s32 sections = params[0] & 0xFF;
    // Built-in tables have a fixed size, so the count is capped to stay inside them. A custom
    // table must really hold 2 + 8 x sections words.
    if (params != config->params && sections > kPresetSections) {
        sections = kPresetSections;
    }
    const auto length = static_cast<u32>(params[1]);
    if (length < N_AL_SUBFRAME) {
        // A line shorter than a sub-frame cannot hold one: no effect rather than writes outside it.
        std::fprintf(stderr, "[audio] effect delay line of %u samples ignored\n", length);
        return;
    }
    auto* fx = static_cast<ALFx*>(Alloc(heap, 1, sizeof(ALFx)));
    auto* line = static_cast<s16*>(Alloc(heap, static_cast<s32>(length + kLineSlack), sizeof(s16)));
    // At least one record is requested, so a table without sections still gets a block and null
    // can only mean a full heap.
    auto* delays = static_cast<ALDelay*>(Alloc(heap, sections > 0 ? sections : 1, sizeof(ALDelay)));
    if (fx == nullptr || line == nullptr || delays == nullptr) {
        std::fprintf(stderr, "[audio] audio heap full: no effect\n");
        return;
    }
    fx->section_count = static_cast<u8>(sections);
    fx->length = length;
    fx->base = line;
    fx->input = line;
    fx->delay = delays;
    for (s32 i = 0; i < sections; i++) {
        const s32* w = &params[2 + kWordsPerSection * i];
        ALDelay* d = &delays[i];
        d->input = static_cast<u32>(w[0]);
        d->output = static_cast<u32>(w[1]);
        d->fbcoef = static_cast<s16>(w[2]);
        d->ffcoef = static_cast<s16>(w[3]);
        d->gain = static_cast<s16>(w[4]);
        if (w[5] != 0) {
            d->rsinc = (static_cast<f32>(w[5]) / 1000.0f) * 2.0f / static_cast<f32>(config->outputRate);
            // Depends on the distance between the taps, so input and output must be set before it.
            d->rsgain = static_cast<f32>(d->output - d->input) * static_cast<f32>(w[6] / 173123.404906676);
            d->rsval = 1.0f;
            d->rsdelta = 0;
            auto* rs = static_cast<ALResampler*>(Alloc(heap, 1, sizeof(ALResampler)));
            auto* state = static_cast<s16*>(Alloc(heap, 1, 32));
            // If either block is missing, rs stays null and the section works as a plain,
            // unmodulated delay.
            if (rs != nullptr && state != nullptr) {
                rs->state = state;
                rs->delta = 0.0f;
                rs->first = 1;
                d->rs = rs;
            }
        }
        if (w[7] != 0) {
            auto* lp = static_cast<ALLowPass*>(Alloc(heap, 1, sizeof(ALLowPass)));
            auto* state = static_cast<s16*>(Alloc(heap, 1, 8));
            if (lp != nullptr && state != nullptr) {
                lp->fstate = state;
                lp->fc = static_cast<s16>(w[7]);
                _init_lpfilter(lp);
                d->lp = lp;
            }
        }
    }
    *slot = fx;
}

// IDs follow the table's word order. ID 12 gives index 10, which is section 1, word 2: its fbcoef.
// IDs 0 and 1, the section count and line length, cannot be changed here, and IDs beyond the last
// section are ignored.
s32 n_alFxParamHdl(ALFx* fx, s32 paramID, void* param) {
    if (paramID < 2) {
        return 0;
    }
    const s32 index = paramID - 2;
    const s32 section = index / kWordsPerSection;
    if (section >= fx->section_count) {
        return 0;
    }
    ALDelay* d = &fx->delay[section];
    const s32 value = *static_cast<s32*>(param);
    switch (index % kWordsPerSection) {
    case 0:
        // Taps are rounded down to a multiple of 8 samples, so 1003 becomes 1000.
        d->input = static_cast<u32>(value) & ~7u;
        break;
    case 1:
        d->output = static_cast<u32>(value) & ~7u;
        break;
    case 2:
        d->fbcoef = static_cast<s16>(value);
        break;
    case 3:
        d->ffcoef = static_cast<s16>(value);
        break;
    case 4:
        d->gain = static_cast<s16>(value);
        break;
    case 5:
        d->rsinc = (static_cast<f32>(value) / 1000.0f) * 2.0f / static_cast<f32>(gSynthesizer.n_syn->outputRate);
        break;
    case 6:
        // Uses the taps as they are now. Moving a tap later does not update rsgain, so the taps
        // should be set first.
        d->rsgain = static_cast<f32>(d->output - d->input) * static_cast<f32>(value / 173123.404906676);
        break;
    case 7:
        // A filter can be retuned but not added: a section built without one ignores this value.
        if (d->lp != nullptr) {
            d->lp->fc = static_cast<s16>(value);
            _init_lpfilter(d->lp);
        }
        break;
    default:
        break;
    }
    return 0;
}

Acmd* n_alFxPull(s32 sampleOffset, Acmd* p) {
    ALFx* fx = gSynthesizer.n_syn->auxBus->fx;
    // Must come first, as it fills the wet buses that are read next.
    p = n_alAuxBusPull(sampleOffset, p);
    // Both wet channels into one: 0.7071 x (left + right).
    p = NAudio::Mix(p, static_cast<s16>(0xDA83), kWetLeft, kWetLeft);
    p = NAudio::Mix(p, 0x5A82, kWetRight, kWetLeft);
    // Saved before the sections run, so that a tap at distance 0 reads the current sub-frame.
    p = _n_saveBuffer(fx, fx->input, kWetLeft, p);
    // From here on this buffer collects the section outputs. The right input has already been
    // mixed into the left one.
    p = NAudio::ClearBuffer(p, kWetRight, 2 * N_AL_SUBFRAME);

    u32 in = kWorkIn;
    u32 out = kWorkOut;
    const ALDelay* previous = nullptr;
    for (s32 i = 0; i < fx->section_count; i++) {
        ALDelay* d = &fx->delay[i];
        if (previous != nullptr && d->input == previous->output) {
            // The previous section's output is this one's input.
            const u32 swap = in;
            in = out;
            out = swap;
        } else {
            p = _n_loadBuffer(fx, fx->input - d->input, in, N_AL_SUBFRAME, p);
        }
        p = _n_loadOutputBuffer(fx, d, out, p);
        if (d->ffcoef != 0) {
            p = NAudio::Mix(p, d->ffcoef, in, out);
            if (d->rs == nullptr && d->lp == nullptr) {
                p = _n_saveBuffer(fx, fx->input - d->output, out, p);
            }
        }
        if (d->fbcoef != 0) {
            // Feedback goes into the line at the input tap. It uses the output after feed-forward
            // but before the low-pass filter.
            p = NAudio::Mix(p, d->fbcoef, out, in);
            p = _n_saveBuffer(fx, fx->input - d->input, in, p);
        }
        if (d->lp != nullptr) {
            p = _n_filterBuffer(d->lp, out, p);
        }
        // A modulated section read from a drifting position, so nothing is written back at its
        // fixed output tap.
        if (d->rs == nullptr) {
            p = _n_saveBuffer(fx, fx->input - d->output, out, p);
        }
        if (d->gain != 0) {
            p = NAudio::Mix(p, d->gain, out, kWetRight);
        }
        previous = d;
    }
    fx->input += N_AL_SUBFRAME;
    // One subtraction is enough, since the line holds at least one sub-frame.
    if (fx->input >= fx->base + fx->length) {
        fx->input -= fx->length;
    }
    // The sum now lies in both wet buses, so left and right get the same effect signal.
    return NAudio::DmemMove(p, kWetRight, kWetLeft, 2 * N_AL_SUBFRAME);
}

} // extern "C"
