/*
 * Turns a voice's compressed wave into samples at the pitch the voice asks for. n_alResamplePull
 * works out how many source samples a sub-frame needs and n_alAdpcmPull supplies them, splitting
 * the request at loop ends and at the end of the wave, with _decodeChunk writing each fetch and
 * decode. The read position lives in the voice between calls: dc_memin is the next frame to fetch,
 * dc_sample the sample reached, and dc_lastsam how much of the last decoded frame is used.
 * n_alLoadParam sets or rewinds that position.
 */
#include "game/audio/synth/n_commands.h"
#include "game/audio/synth/n_libaudio.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kDecodeOut = 0x170;
constexpr f32 kMaxRatio = 1.99996f;
// In 1/32768 steps this is 65534, which still fits the 16-bit pitch field; a ratio of 2 would not.
constexpr f32 kTopRatio = 1.99993896484375f;
constexpr s32 kFrameBytes = 9;
constexpr s32 kFrameSamples = 16;

u32 AdpcmWord(u32 flags, s32 samples, uintptr_t source, s32 out) {
    // Shifting by 17 stores the sample count as bytes: 32 samples become 64 in the field at bit
    // 16. The low three address bits tell the decoder where in the loaded 8-byte unit the data
    // starts.
    return (flags & 0xF) << 28 | ((static_cast<u32>(samples) << 17) & 0x0FFE0000) | static_cast<u32>(source & 7) << 12 |
           (static_cast<u32>(out) & 0xFFF);
}

// The bytes of `wanted` from dc_memin that still lie in the wave.
s32 BytesLeftInWave(const N_PVoice* pv, s32 wanted) {
    const ALWaveTable* table = pv->dc_table;
    if (table == nullptr) {
        return wanted;
    }
    const intptr_t left = reinterpret_cast<intptr_t>(table->base) + table->len - pv->dc_memin;
    // With 9 bytes left and 18 wanted the result is 9. A position past the end gives 0, not a
    // negative size.
    return static_cast<s32>(std::clamp<intptr_t>(left, 0, wanted));
}

// Fetches `bytes` compressed bytes from dc_memin into DMEM 0 (when there are any) and decodes `samples` of them to
// `out`; flag 2 continues from the loop state.
Acmd* _decodeChunk(N_PVoice* pv, s32 samples, s32 bytes, s32 out, u32 flags, Acmd* p) {
    // With no bytes to fetch the decode command is still sent, because it also puts out the frame
    // held in dc_state, from which unused samples are taken.
    intptr_t source = 0;
    if (bytes > 0) {
        // Without a fetch routine the sample bytes are in host memory already.
        source = pv->dc_dma != nullptr ? pv->dc_dma(pv->dc_memin, bytes, pv->dc_dmaState) : pv->dc_memin;
        // Rounds the transfer up to whole 8-byte units: 9 bytes starting 3 past a boundary make
        // 12, and 16 are loaded.
        const u32 count = ((static_cast<u32>(bytes + (source & 7)) << 12) + 0x8000) & 0xFF8000;
        // The load's transfer starts at the 8-byte boundary below the bytes and ends up to 8 bytes past them. Only
        // the fetched bytes that still belong to the wave are read, the rest as zeros, so that a wave held in host
        // memory is never read past its end; the decoder uses none of the rest.
        const auto* first = reinterpret_cast<const u8*>(source);
        p = NAudio::LoadBufferWithin(p, static_cast<u32>(A_LOADBUFF) << 24 | count,
                                     reinterpret_cast<const void*>(source & ~intptr_t{7}), ACMD_KIND_BYTES, first,
                                     first + BytesLeftInWave(pv, bytes));
    }
    if ((flags & A_LOOP) != 0) {
        p = NAudio::SetLoop(p, pv->dc_lstate);
    }
    p = NAudio::AdpcmDecode(p, pv->dc_state, AdpcmWord(flags, samples, static_cast<uintptr_t>(source), out));
    // The start flag applies to one decode only; later ones continue from dc_state.
    pv->dc_first = 0;
    return p;
}

const s16* BookEntries(const ALWaveTable* table) {
    const ALADPCMBook* book = table->waveInfo.adpcmWave.book;
    return book != nullptr ? book->book : nullptr;
}

} // namespace

extern "C" {

s32 n_alLoadParam(N_PVoice* pv, s32 code, void* value) {
    switch (code) {
    case AL_FILTER_RESET: {
        pv->dc_first = 1;
        pv->dc_sample = 0;
        pv->dc_lastsam = 0;
        const ALWaveTable* table = pv->dc_table;
        if (table != nullptr) {
            pv->dc_memin = reinterpret_cast<intptr_t>(table->base);
            if (table->type == AL_ADPCM_WAVE && table->waveInfo.adpcmWave.loop != nullptr) {
                // Looping counts dc_loop.count down, so a rewind has to restore it from the wave.
                pv->dc_loop.count = table->waveInfo.adpcmWave.loop->count;
            } else if (table->type == AL_RAW16_WAVE && table->waveInfo.rawWave.loop != nullptr) {
                pv->dc_loop.count = table->waveInfo.rawWave.loop->count;
            }
        }
        break;
    }
    case AL_FILTER_SET_WAVETABLE: {
        auto* table = static_cast<ALWaveTable*>(value);
        pv->dc_table = table;
        if (table == nullptr) {
            break;
        }
        pv->dc_memin = reinterpret_cast<intptr_t>(table->base);
        pv->dc_sample = 0;
        if (table->type == AL_RAW16_WAVE) {
            const ALRawLoop* loop = table->waveInfo.rawWave.loop;
            pv->dc_loop.start = loop != nullptr ? loop->start : 0;
            pv->dc_loop.end = loop != nullptr ? loop->end : 0;
            pv->dc_loop.count = loop != nullptr ? loop->count : 0;
        } else if (table->type == AL_ADPCM_WAVE) {
            // Cuts the length to whole 9-byte frames in the shared table itself: 100 becomes 99,
            // and repeating it changes nothing. The end-of-wave arithmetic in n_alAdpcmPull counts
            // on this.
            table->len = table->len / kFrameBytes * kFrameBytes;
            const ALADPCMBook* book = table->waveInfo.adpcmWave.book;
            // In bytes: each predictor has 8 16-bit entries per order, so order 2 with 4
            // predictors takes 128.
            pv->dc_bookSize = book != nullptr ? book->order * book->npredictors * 16 : 0;
            if (const ALADPCMloop* loop = table->waveInfo.adpcmWave.loop) {
                pv->dc_loop.start = loop->start;
                pv->dc_loop.end = loop->end;
                pv->dc_loop.count = loop->count;
                // The voice keeps its own copy of the loop state, which SetLoop later points to.
                std::memcpy(pv->dc_lstate, loop->state, sizeof loop->state);
            } else {
                pv->dc_loop.start = 0;
                pv->dc_loop.end = 0;
                // A count of 0 marks a wave without a loop; n_alAdpcmPull then ignores start and
                // end.
                pv->dc_loop.count = 0;
            }
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

s32 n_alResampleParam(N_PVoice* pv, s32 code, void* value) {
    n_alLoadParam(pv, code, value);
    return 0;
}

Acmd* n_alResamplePull(N_PVoice* pv, s32 position, Acmd* p) {
    s32 decoded = kDecodeOut;
    if (pv->rs_upitch != 0) {
        // At unity pitch no resampling is needed: exactly one sub-frame is decoded and moved into
        // place.
        p = n_alAdpcmPull(pv, &decoded, N_AL_SUBFRAME, p);
        return NAudio::DmemMove(p, static_cast<u32>(decoded), static_cast<u32>(position), 2 * N_AL_SUBFRAME);
    }
    f32 ratio = pv->rs_ratio;
    if (ratio > kMaxRatio) {
        ratio = kTopRatio;
    } else {
        // Cut to the 1/32768 steps the command can express, so that the sample count below agrees
        // with what the resampler really uses.
        ratio = static_cast<f32>(static_cast<s32>(ratio * 32768.0f)) / 32768.0f;
    }
    pv->rs_ratio = ratio;
    // The fraction is carried over so that no source samples are lost. At ratio 1.00390625 the
    // first sub-frame needs 184.71875, so 184 are read and 0.71875 is kept; the next comes to
    // 185.4375 and reads 185.
    const f32 x = ratio * N_AL_SUBFRAME + pv->rs_delta;
    const auto n = static_cast<s32>(x);
    pv->rs_delta = x - static_cast<f32>(n);
    p = n_alAdpcmPull(pv, &decoded, n, p);
    const u32 pitch = static_cast<u32>(static_cast<s32>(32768.0f * ratio));
    p = NAudio::Resample(p, pv->rs_state,
                         static_cast<u32>(pv->rs_first) << 30 | (pitch & 0xFFFF) << 14 |
                             (static_cast<u32>(decoded) & 0xFFF) << 2);
    pv->rs_first = 0;
    return p;
}

Acmd* n_alAdpcmPull(N_PVoice* pv, s32* position, s32 count, Acmd* p) {
    if (count == 0) {
        return p;
    }
    const ALWaveTable* table = pv->dc_table;
    if (table == nullptr) {
        return p;
    }
    p = NAudio::LoadAdpcmBook(p, static_cast<u32>(pv->dc_bookSize), BookEntries(table));

    s32 n = count;
    bool looped = false;
    if (static_cast<u32>(pv->dc_sample + count) > pv->dc_loop.end) {
        looped = pv->dc_loop.count != 0;
        if (looped) {
            // Only the samples up to the loop end are taken first; the loop below supplies the
            // rest.
            n = static_cast<s32>(pv->dc_loop.end) - pv->dc_sample;
        }
    }
    // Samples left in the last decoded frame come first. With dc_lastsam 5 there are 11, so a
    // request for 184 needs 173 new ones: 11 frames or 99 bytes.
    const s32 left = pv->dc_lastsam != 0 ? kFrameSamples - pv->dc_lastsam : 0;
    s32 t = n - left > 0 ? n - left : 0;
    s32 frames = (t + 15) >> 4;
    s32 bytes = kFrameBytes * frames;
    s32 pos = *position;

    if (looped) {
        p = _decodeChunk(pv, t, bytes, pos, static_cast<u32>(pv->dc_first), p);
        // The decoder first writes the previous 16 samples, 32 bytes. Wanted data starts after the
        // used ones, or after the whole frame when none are left over.
        pos += pv->dc_lastsam != 0 ? 2 * pv->dc_lastsam : 32;
        *position = pos;
        const ALRawLoop& loop = pv->dc_loop;
        pv->dc_lastsam = static_cast<s32>(loop.start & 15);
        // Decoding resumes one frame after the one that holds the loop start, as that frame comes
        // from the loop state. For a start of 100, dc_lastsam is 4 and reading begins at byte 63.
        pv->dc_memin = reinterpret_cast<intptr_t>(table->base) + kFrameBytes * ((loop.start >> 4) + 1);
        pv->dc_sample = static_cast<s32>(loop.start);
        s32 end = pos;
        while (n < count) {
            // A count of 0xFFFFFFFF loops without end; other counts drop by one per jump back.
            if (pv->dc_loop.count != 0 && pv->dc_loop.count != 0xFFFFFFFFu) {
                pv->dc_loop.count--;
            }
            const s32 previous = n;
            count -= previous;
            const s32 span = static_cast<s32>(loop.end - loop.start);
            n = count < span ? count : span;
            // The loop state already supplies 16 - dc_lastsam samples. With dc_lastsam 4 and 50
            // wanted, 38 are decoded, from 3 frames.
            t = pv->dc_lastsam + n - kFrameSamples;
            t = t > 0 ? t : 0;
            // Decodes to a 32-byte aligned spot beyond the previous output. It has to be computed
            // before frames is replaced by this pass's count.
            const s32 out = (end + 32 * frames + 48) & ~31;
            end += 2 * previous;
            frames = (t + 15) >> 4;
            p = _decodeChunk(pv, t, kFrameBytes * frames, out, static_cast<u32>(pv->dc_first) | A_LOOP, p);
            // Joins this pass directly to the samples before it, so the resampler sees one
            // unbroken run.
            p = NAudio::DmemMove(p, static_cast<u32>(out + 2 * pv->dc_lastsam) & 0xFFFFFE, static_cast<u32>(end),
                                 static_cast<u32>(2 * n));
        }
        pv->dc_lastsam = (count + pv->dc_lastsam) & 15;
        pv->dc_sample += count;
        // Advanced only after the last pass, so every jump back within one call reads from the
        // loop start again.
        pv->dc_memin += kFrameBytes * frames;
        return p;
    }

    const s32 whole = (t + 15) & ~15;
    const intptr_t tableEnd = reinterpret_cast<intptr_t>(table->base) + table->len;
    const intptr_t past = pv->dc_memin + bytes - tableEnd;
    const s32 over = past > 0 ? static_cast<s32>(past) : 0;
    // Converts the bytes missing past the wave's end to samples. If 108 bytes are needed and 63
    // remain, 45 are missing: 80 samples of silence, and 112 of the 192 are decoded.
    s32 overSamples = over / kFrameBytes * kFrameSamples;
    // Once the position is already past the end, the shortfall can exceed this request, so it is
    // limited to what the request covers.
    if (overSamples > left + whole) {
        overSamples = left + whole;
    }
    bool decoded = false;
    if ((overSamples & ~15) < count) {
        p = _decodeChunk(pv, whole - overSamples, bytes - over, pos, static_cast<u32>(pv->dc_first), p);
        pos += pv->dc_lastsam != 0 ? 2 * pv->dc_lastsam : 32;
        pv->dc_lastsam = (pv->dc_lastsam + count) & 15;
        pv->dc_sample += count;
        pv->dc_memin += bytes;
        decoded = true;
    } else {
        // Nothing of the wave is left, so no decode is sent. The position still moves on, which
        // keeps later calls past the end.
        pv->dc_lastsam = 0;
        pv->dc_memin += bytes;
    }
    *position = pos;
    if (overSamples != 0) {
        // A sample that ends is followed by silence.
        pv->dc_lastsam = 0;
        // Silence starts right after the last real sample, or at the untouched position when
        // nothing was decoded.
        const s32 at = decoded ? pos + 2 * (left + whole - overSamples) : pos;
        p = NAudio::ClearBuffer(p, static_cast<u32>(at), static_cast<u32>(2 * overSamples));
    }
    return p;
}

} // extern "C"
