/*
 * Plays handheld music, effects and cries by decoding byte streams into queued sound register
 * writes. Channels 0 to 3 carry music and 4 to 7 effects; a channel and the one four above it
 * share registers, so music keeps time but stays off them while its twin plays. A start call binds
 * channels to tracks of the bank. Each TobikMusic_UpdateChannels call then counts the bound
 * channels down and, when a note runs out, decodes commands up to the next note. All state is in
 * gTobikMusic, and the bank must be relocated before tracks are bound.
 */
#include "game/audio/cries/tobik_audio.h"

#include "game/audio/cries/tobik_audio_render.h"
#include "lumo/utils/StateRecords.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

TobikMusicState gTobikMusic;
[[maybe_unused]] const bool kTobikMusicRegistered = Lumo::StateRecords::Register("handheld music", gTobikMusic);

// The struct is laid over the raw bank. The header pointer takes the place of the 32-bit offset at
// byte 8 and must end before the entries at byte 16.
static_assert(offsetof(TobikMusicBank, table) == 8);
static_assert(offsetof(TobikMusicBank, entries) == 16);

namespace {

// Flags of gTobikMusic.D_800B3FE8.
enum : u8 {
    // The value must stay 1: TobikMusic_TriggerChannelNote adds the masked bit straight to the
    // note's frequency.
    kRaise = 0x01,
    kInCall = 0x02,
    kEffectStyle = 0x04,
    kVibratoDown = 0x08,
    kSlide = 0x10,
    kSlideDown = 0x20,
    kDutyRotation = 0x40,
};

constexpr u32 kRegisterBase[4] = {0xFF10, 0xFF15, 0xFF1A, 0xFF1F};
constexpr s16 kNoteTable[12] = {-2004, -1891, -1785, -1685, -1590, -1501, -1417, -1337, -1262, -1192, -1125, -1062};

void QueueRegisterWrite(u32 reg, u8 value) {
    TobikAudio_QueueRegisterWrite(reg, value, 0);
}

bool IsMusic(s32 ch) {
    return ch < 4;
}

// A music channel is silent while its effect twin plays.
bool TwinPlays(s32 ch) {
    return IsMusic(ch) && gTobikMusic.D_800B3FD8[ch + 4] != 0;
}

bool IsWave(s32 ch) {
    return ch == 2 || ch == 6;
}

bool InCryRange(s32 value) {
    return value >= gTobikMusic.D_80075FB8 && value < gTobikMusic.D_80075FBC;
}

bool InMusicRange(s32 value) {
    return value > gTobikMusic.D_80075FC0 && value <= gTobikMusic.D_80075FC4;
}

// A countdown of 1 makes the next update decode at once. The loop counter starts at 1 because it
// counts the pass being played, and a length multiplier of 1 holds until the stream sets its own.
void ClearChannel(s32 ch) {
    gTobikMusic.D_800B40D8[ch] = nullptr;
    gTobikMusic.D_800B3FD8[ch] = 0;
    gTobikMusic.D_800B3FE8[ch] = 0;
    gTobikMusic.D_800B3FF0[ch] = 0;
    gTobikMusic.D_800B40B0[ch] = 0;
    gTobikMusic.D_800B40A8[ch] = 0;
    gTobikMusic.D_800B4000[ch] = {};
    gTobikMusic.D_800B4028[ch] = {};
    gTobikMusic.D_800B40C0[ch] = 1;
    gTobikMusic.D_800B3FE0[ch] = 1;
    gTobikMusic.D_800B4138[ch] = 1;
}

// Starts again the sequence last stored by TobikMusic_StartSequenceById or
// TobikMusic_StartTableSequence. Notes on channel 3 come here while D_800B3FF8 is 0.
void StartRemembered() {
    TobikMusic_StartSequenceById(gTobikMusic.D_800B4144);
}

// 0x100 is normal speed. Channel 7 keeps it always; the other effect channels follow the cry's own
// tempo while one is active, where a stored 128 gives 0x100 again.
u16 ChannelTempo(s32 ch) {
    if (IsMusic(ch)) {
        return gTobikMusic.D_800B4140;
    }
    if (ch == 7) {
        return 0x100;
    }
    return TobikMusic_IsSfxActive() != 0 ? static_cast<u16>(gTobikMusic.D_800B415D + 128) : 0x100;
}

// Note timing: the countdown in frames and the fraction carried to the next note.
void Time(s32 ch, u32 length, u16 tempo) {
    // The product is in 1/256 frames. Length 4, multiplier 6 and tempo 144 give 3456, so 13 frames
    // with 128 carried; the next such note gives 3584, so 14 frames with nothing carried. Only 8
    // bits of the frame count are kept, so a note must stay below 256 frames.
    const u32 t = length * gTobikMusic.D_800B4138[ch] * tempo + gTobikMusic.D_800B4150[ch];
    gTobikMusic.D_800B4150[ch] = static_cast<u8>(t & 0xFF);
    gTobikMusic.D_800B3FE0[ch] = static_cast<u8>((t >> 8) & 0xFF);
}

void TimeNoteByte(s32 ch, u8 b) {
    Time(ch, (b & 0x0Fu) + 1, ChannelTempo(ch));
}

// Reads the stream until a note is placed or the channel ends.
void Decode(s32 ch) {
    for (;;) {
        const u8 b = TobikMusic_ReadStreamByte(ch);
        if (b == 0xE8) {
            gTobikMusic.D_800B3FE8[ch] ^= kRaise;
        } else if (b == 0xEA) {
            TobikMusicVibrato& v = gTobikMusic.D_800B4000[ch];
            const u8 delay = TobikMusic_ReadStreamByte(ch);
            const u8 x = TobikMusic_ReadStreamByte(ch);
            v.vibratoDelayCounter = delay;
            v.vibratoDelay = delay;
            const u8 depth = x >> 4;
            // The depth is split into an upward half in the high bits and a downward half in the
            // low bits, the odd unit going up: depth 5 becomes 0x32, 3 up and 2 down.
            v.vibratoExtent = static_cast<u8>(((depth >> 1) + (depth & 1)) << 4 | (depth >> 1));
            const u8 rate = x & 0x0F;
            // The low half counts down and the high half keeps the reload value, so rate 3 is
            // stored as 0x33.
            v.vibratoRate = static_cast<u8>(rate << 4 | rate);
        } else if (b == 0xEB) {
            TobikMusicPitchSlide& slide = gTobikMusic.D_800B4028[ch];
            slide.length = TobikMusic_ReadStreamByte(ch);
            const u8 target = TobikMusic_ReadStreamByte(ch);
            slide.target = TobikMusic_GetNoteFrequency(target & 0x0F, target >> 4);
            gTobikMusic.D_800B3FE8[ch] |= kSlide;
            TobikMusic_ScheduleNote(ch, TobikMusic_ReadStreamByte(ch));
            return;
        } else if (b == 0xEC) {
            // The shift leaves just the low two bits of the byte, placed in bits 6 and 7 where the
            // duty register expects them.
            gTobikMusic.D_800B40B0[ch] = static_cast<u8>(TobikMusic_ReadStreamByte(ch) << 6);
        } else if (b == 0xED) {
            const u8 lo = TobikMusic_ReadStreamByte(ch);
            const u8 hi = TobikMusic_ReadStreamByte(ch);
            const s32 group = IsMusic(ch) ? 0 : 4;
            (IsMusic(ch) ? gTobikMusic.D_800B4140 : gTobikMusic.D_800B4142) = static_cast<u16>(lo | hi << 8);
            // The fractions were counted at the old tempo, so the whole group starts from zero and
            // its channels stay in step.
            for (s32 i = 0; i < 4; i++) {
                gTobikMusic.D_800B4150[group + i] = 0;
            }
        } else if (b == 0xEE) {
            gTobikMusic.panMask = TobikMusic_ReadStreamByte(ch);
        } else if (b == 0xEF) {
            TobikMusic_StartSequenceById(TobikMusic_ReadStreamByte(ch));
            // Moving channel 7's number into D_800B3FF8 stops that effect and, while the value is
            // not 0, keeps notes on channel 3 from starting the remembered sequence. A value
            // already held is not replaced.
            if (gTobikMusic.D_800B3FF8 == 0) {
                gTobikMusic.D_800B3FF8 = gTobikMusic.D_800B3FD8[7];
                gTobikMusic.D_800B3FD8[7] = 0;
            }
        } else if (b == 0xF0) {
            QueueRegisterWrite(0xFF24, TobikMusic_ReadStreamByte(ch));
        } else if (b == 0xF8) {
            // From here an effect channel reads its bytes as pitched notes: 0x20 to 0x2F and 0x10
            // lose their effect meaning. The bit is cleared when the channel is cleared or, from
            // channel 3 up, when its track ends.
            gTobikMusic.D_800B3FF0[ch] |= 1;
        } else if (b == 0xFC) {
            const u8 pattern = TobikMusic_ReadStreamByte(ch);
            gTobikMusic.D_800B40A8[ch] = pattern;
            gTobikMusic.D_800B40B0[ch] = pattern & 0xC0;
            gTobikMusic.D_800B3FE8[ch] |= kDutyRotation;
        } else if (b == 0xFD) {
            const u8 lo = TobikMusic_ReadStreamByte(ch);
            const u8 hi = TobikMusic_ReadStreamByte(ch);
            // There is one return address per channel, so calls do not nest: a second call before
            // the return overwrites the first. Targets count from the track's start, not from the
            // current position.
            gTobikMusic.D_800B40F8[ch] = gTobikMusic.D_800B40D8[ch];
            gTobikMusic.D_800B40D8[ch] = gTobikMusic.D_800B4118[ch] + (lo | hi << 8);
            gTobikMusic.D_800B3FE8[ch] |= kInCall;
        } else if (b == 0xFE) {
            const u8 n = TobikMusic_ReadStreamByte(ch);
            const u8 lo = TobikMusic_ReadStreamByte(ch);
            const u8 hi = TobikMusic_ReadStreamByte(ch);
            // The count is the total number of passes. With 3 the counter goes 1, 2, 3: the first
            // two arrivals jump back and the third falls through and resets it. A count of 0 jumps
            // every time.
            if (n != 0 && gTobikMusic.D_800B40C0[ch] == n) {
                gTobikMusic.D_800B40C0[ch] = 1;
            } else {
                if (n != 0) {
                    gTobikMusic.D_800B40C0[ch]++;
                }
                gTobikMusic.D_800B40D8[ch] = gTobikMusic.D_800B4118[ch] + (lo | hi << 8);
            }
        } else if (b == 0xFF) {
            if (TobikMusic_CmdEndOrReturn(ch) == 0) {
                return;
            }
        } else if (b >= 0xD0 && b <= 0xDF && ch != 3) {
            const u8 envelope = TobikMusic_ReadStreamByte(ch);
            gTobikMusic.D_800B4138[ch] = b & 0x0F;
            // On the wave channels bits 4 and 5 hold the level, moved up one place to suit their
            // register: 0x10 becomes 0x20.
            gTobikMusic.D_800B40B8[ch] = IsWave(ch) ? static_cast<u8>((envelope * 2) & 0x60) : envelope;
        } else if ((b >= 0xE0 && b <= 0xE7) || b == 0xE9) {
            gTobikMusic.D_800B40C8[ch] = b & 0x0F;
        } else if (b >= 0x20 && b <= 0x2F && ch >= 3 && (gTobikMusic.D_800B3FF0[ch] & 1) == 0) {
            TobikMusic_CmdPlayNoteWithDuty(ch, b);
            return;
        } else if (b == 0x10 && (gTobikMusic.D_800B3FF0[ch] & 1) == 0) {
            // On a music channel the command byte is itself a note and ends decoding. On an effect
            // channel it just sets the sweep, and decoding goes on.
            if (IsMusic(ch)) {
                TobikMusic_ScheduleNote(ch, b);
                QueueRegisterWrite(0xFF10, TobikMusic_ReadStreamByte(ch));
                return;
            }
            QueueRegisterWrite(0xFF10, TobikMusic_ReadStreamByte(ch));
        } else {
            TobikMusic_TriggerNoteFromByte(ch, b);
            return;
        }
    }
}

} // namespace

extern "C" {

// Only channel 4 is tested, so a cry counts as active for as long as that channel runs, whatever
// channels 5 to 7 do.
s32 TobikMusic_IsSfxActive(void) {
    return InCryRange(gTobikMusic.D_800B3FD8[4]) ? 1 : 0;
}

u8 TobikMusic_ReadStreamByte(s32 ch) {
    if (gTobikMusic.D_800B40D8[ch] == nullptr) {
        // A channel bound by a cry without a track of its own: it ends at once.
        return 0xFF;
    }
    return *gTobikMusic.D_800B40D8[ch]++;
}

// The groups lie five registers apart and twins fall on the same one: channels 1 and 5 with offset
// 3 both give 0xFF18.
u32 TobikMusic_GetChannelRegister(s32 ch, s32 offset) {
    return kRegisterBase[ch & 3] + static_cast<u32>(offset);
}

// The table holds distances below 0x800, and each octave number lower halves the distance, raising
// the pitch. Note 0 in octave 7 gives 2048 - 2004 = 44; in octave 4 it gives 2048 - 251 = 1797.
// Notes from 12 up have no table value and give 0x800.
u16 TobikMusic_GetNoteFrequency(s32 note, s32 octave) {
    const s32 shift = 7 - octave;
    const s32 value = note < 12 ? kNoteTable[note] : 0;
    return static_cast<u16>((shift >= 0 ? value >> shift : value) + 0x800);
}

void TobikMusic_RewindIfSfxActive(s32 ch) {
    if (TobikMusic_IsSfxActive() != 0) {
        gTobikMusic.D_800B40D8[ch]--;
    }
}

void TobikMusic_UpdateHighChannelTempo(void) {}

void TobikMusic_RelocateBank(TobikMusicBank* bank) {
    // The flag makes repeated calls harmless: a second swap would undo the first and take the
    // stored pointer for an offset.
    if (bank->flags != 0) {
        return;
    }
    bank->num_entries = __builtin_bswap16(bank->num_entries);
    bank->numSequences = __builtin_bswap16(bank->numSequences);
    bank->unk_06 = __builtin_bswap16(bank->unk_06);
    // The offset must be read before the next line, because the pointer is written over the same
    // bytes.
    const u32 offset = __builtin_bswap32(bank->table.offset);
    bank->table.headers = reinterpret_cast<TobikMusicTrackHeader*>(reinterpret_cast<u8*>(bank) + offset);
    for (u32 i = 0; i < bank->num_entries; i++) {
        bank->entries[i].seqId = __builtin_bswap16(bank->entries[i].seqId);
    }
    for (u32 i = 0; i < 3u * bank->numSequences; i++) {
        bank->table.headers[i].data = __builtin_bswap32(bank->table.headers[i].data);
    }
    bank->flags = 1;
}

// Register 0xFF26 comes first, since the sound unit ignores the other control writes while it is
// switched off. The channels' sequence numbers are left alone, so bound tracks go on and decode
// again at the next update.
void TobikMusic_ResetApu(void) {
    const u32 regs[] = {0xFF26, 0xFF1A, 0xFF25, 0xFF1C, 0xFF10, 0xFF12, 0xFF17, 0xFF21, 0xFF14, 0xFF19, 0xFF23, 0xFF24};
    const u8 values[] = {0x80, 0x80, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x40, 0x40, 0x40, 0x77};
    for (size_t i = 0; i < sizeof regs / sizeof regs[0]; i++) {
        QueueRegisterWrite(regs[i], values[i]);
    }
    gTobikMusic.D_800B3FF8 = 0;
    gTobikMusic.D_80075FCC = 0;
    gTobikMusic.D_800B4140 = 0x100;
    for (s32 ch = 0; ch < TOBIK_CHANNELS; ch++) {
        gTobikMusic.D_800B3FE0[ch] = 1;
        gTobikMusic.D_800B40C0[ch] = 1;
        gTobikMusic.D_800B4138[ch] = 1;
    }
    gTobikMusic.panMask = 0xFF;
}

// The id is stored before the choice, even for 255. The music range leaves out its lower bound and
// includes its upper one; ids outside it start as effects.
void TobikMusic_StartSequenceById(s32 id) {
    gTobikMusic.D_800B4144 = static_cast<u8>(id);
    if (id == 255) {
        TobikMusic_ResetApu();
    } else if (InMusicRange(id)) {
        TobikMusic_StartMusic(static_cast<u8>(id));
    } else {
        TobikMusic_StartSfx(static_cast<u8>(id));
    }
}

void TobikMusic_BindSequenceTracks(u8 seq) {
    const TobikMusicTrackHeader* headers = gTobikMusic.D_800FD688->table.headers + 3 * seq;
    // The top two bits of the first header give the track count less one, and the low four bits
    // its channel: 0x84 means three tracks, the first on channel 4.
    s32 tracks = (headers[0].channel >> 6) + 1;
    if (tracks > 4) {
        tracks = 4;
    }
    for (s32 i = 0; i < tracks; i++) {
        const s32 ch = headers[i].channel & 0x0F;
        if (ch >= TOBIK_CHANNELS) {
            continue;
        }
        // The number is stored one higher so that 0 can mean an idle channel, even for sequence 0.
        gTobikMusic.D_800B3FD8[ch] = static_cast<u16>(seq + 1);
        if (ch >= 3) {
            gTobikMusic.D_800B3FE8[ch] |= kEffectStyle;
        }
        gTobikMusic.D_800B40D8[ch] = reinterpret_cast<const u8*>(gTobikMusic.D_800FD688) + headers[i].data;
        gTobikMusic.D_800B4118[ch] = gTobikMusic.D_800B40D8[ch];
    }
    if (InCryRange(seq)) {
        // A cry takes all four effect channels, including those it has no track for. One whose
        // stream is null reads 0xFF at its first update and ends.
        for (s32 ch = 4; ch < TOBIK_CHANNELS; ch++) {
            gTobikMusic.D_800B3FD8[ch] = static_cast<u16>(seq + 1);
        }
        gTobikMusic.D_800B40D8[6] = gTobikMusic.D_80075FD0;
        // A saved value of 0 means that none is held, so a volume already saved is not overwritten
        // by the cry's own 0x77.
        if (gTobikMusic.savedMasterVolume == 0) {
            gTobikMusic.savedMasterVolume = TobikAudio_GetRegisterValue(0xFF24);
            QueueRegisterWrite(0xFF24, 0x77);
        }
    }
}

void TobikMusic_StartSfx(u8 seq) {
    gTobikMusic.panMask = 0xFF;
    // Lower numbers have priority and an equal one restarts: with 20 running, 30 is refused while
    // 20 or 10 takes over.
    for (const s32 ch : {4, 5}) {
        // A running effect with a lower number keeps playing.
        if (gTobikMusic.D_800B3FD8[ch] != 0 && gTobikMusic.D_800B3FD8[ch] - 1 < seq) {
            return;
        }
        ClearChannel(ch);
        QueueRegisterWrite(0xFF10, 0x08);
    }
    TobikMusic_BindSequenceTracks(seq);
}

void TobikMusic_StartMusic(u8 seq) {
    gTobikMusic.D_800B3FF8 = 0;
    gTobikMusic.D_800B4140 = 0x100;
    for (s32 ch = 0; ch < 4; ch++) {
        ClearChannel(ch);
        gTobikMusic.D_800B40F8[ch] = nullptr;
    }
    // The writes run in order: master volume goes to 0 first and back to 0x77 last, which keeps
    // the wave channel's switching off and on in between silent.
    const u32 regs[] = {0xFF24, 0xFF10, 0xFF25, 0xFF1A, 0xFF1A, 0xFF24};
    const u8 values[] = {0x00, 0x08, 0x00, 0x00, 0x80, 0x77};
    for (size_t i = 0; i < sizeof regs / sizeof regs[0]; i++) {
        QueueRegisterWrite(regs[i], values[i]);
    }
    TobikMusic_BindSequenceTracks(seq);
}

// Cry numbers start at 1. The result is 0, with nothing started, while an effect channel is busy,
// without a bank, or for a number or sequence outside it; otherwise it is 1.
s32 TobikMusic_StartTableSequence(s32 cry) {
    for (s32 ch = 4; ch < TOBIK_CHANNELS; ch++) {
        if (gTobikMusic.D_800B3FD8[ch] != 0) {
            return 0;
        }
    }
    TobikMusicBank* bank = gTobikMusic.D_800FD688;
    if (bank == nullptr) {
        return 0;
    }
    TobikMusic_RelocateBank(bank);
    if (cry < 1 || cry > bank->num_entries) {
        return 0;
    }
    const TobikMusicSongEntry& entry = bank->entries[cry - 1];
    const auto seq = static_cast<u8>(entry.seqId);
    if (seq >= bank->numSequences) {
        // The sequence would lie outside the bank's header table.
        return 0;
    }
    TobikMusic_ResetApu();
    gTobikMusic.D_800B4144 = seq;
    // These two shape every note of the cry: the first is added to its frequencies, the second
    // sets the tempo of channels 4 to 6.
    gTobikMusic.D_800B415C = entry.unk_02;
    gTobikMusic.D_800B415D = entry.unk_03;
    gTobikMusic.D_800B4158 = bank->table.headers + 3 * seq;
    TobikMusic_StartSfx(seq);
    return 1;
}

s32 TobikMusic_CountActiveHighChannels(void) {
    s32 count = 0;
    for (s32 ch = 4; ch < TOBIK_CHANNELS; ch++) {
        count += gTobikMusic.D_800B3FD8[ch] != 0 ? 1 : 0;
    }
    return count;
}

// Channels run in rising order and are tested as they come up, so an effect started by a music
// channel is decoded in the same pass.
void TobikMusic_UpdateChannels(void) {
    for (s32 ch = 0; ch < TOBIK_CHANNELS; ch++) {
        if (gTobikMusic.D_800B3FD8[ch] != 0) {
            TobikMusic_UpdateChannel(ch);
        }
    }
}

// The top two bits are this update's duty, then the pattern turns left by two: 0x1B gives duties
// 0, 1, 2, 3 over four updates and starts again. The low six bits of the register, the length, are
// kept.
void TobikMusic_RotateChannelDuty(s32 ch) {
    const u8 old = gTobikMusic.D_800B40A8[ch];
    gTobikMusic.D_800B40A8[ch] = static_cast<u8>(old << 2 | old >> 6);
    const u32 reg = TobikMusic_GetChannelRegister(ch, 1);
    QueueRegisterWrite(reg, static_cast<u8>((TobikAudio_GetRegisterValue(reg) & 0x3F) | (old & 0xC0)));
}

void TobikMusic_AdvancePitchSlide(s32 ch) {
    TobikMusicPitchSlide& slide = gTobikMusic.D_800B4028[ch];
    slide.current += slide.step;
    const bool down = (gTobikMusic.D_800B3FE8[ch] & kSlideDown) != 0;
    if (down ? slide.current > slide.target : slide.current < slide.target) {
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~(kSlide | kSlideDown));
        return;
    }
    const auto f = static_cast<u32>(static_cast<s32>(slide.current));
    // Bit 7 of the register at offset 4 starts a note. It stays clear here, so the pitch moves
    // without restarting the sound.
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 3), static_cast<u8>(f & 0xFF));
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 4), static_cast<u8>((f >> 8) & 0xFF));
}

// The slide's target and length must be set beforehand. Going from 1000 to 1040 over length 8
// gives a step of 5 per update; length 0 gives a step of 0 instead of a division by zero.
void TobikMusic_StartPitchSlide(s32 ch, f32 start) {
    TobikMusicPitchSlide& slide = gTobikMusic.D_800B4028[ch];
    slide.current = start;
    if (slide.target <= start) {
        gTobikMusic.D_800B3FE8[ch] |= kSlideDown;
    } else {
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~kSlideDown);
    }
    slide.step = slide.length != 0 ? (slide.target - start) / slide.length : 0.0f;
}

void TobikMusic_UpdateChannel(s32 ch) {
    TobikMusicVibrato& v = gTobikMusic.D_800B4000[ch];
    // A countdown of N puts N updates between two decodes. Testing for 1 or less also catches 0,
    // which would otherwise wrap to 255 below.
    if (gTobikMusic.D_800B3FE0[ch] <= 1) {
        v.vibratoDelayCounter = v.vibratoDelay;
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~(kSlide | kSlideDown));
        TobikMusic_DecodeChannelCommands(ch);
        return;
    }
    gTobikMusic.D_800B3FE0[ch]--;
    // This comes after the countdown, so the music stays in time and picks up at the right place
    // when the effect ends.
    if (TwinPlays(ch)) {
        return;
    }
    if ((gTobikMusic.D_800B3FE8[ch] & kDutyRotation) != 0) {
        TobikMusic_RotateChannelDuty(ch);
    }
    if ((gTobikMusic.D_800B3FE8[ch] & kEffectStyle) == 0 && (gTobikMusic.D_800B3FF0[ch] & 1) == 0) {
        return;
    }
    if ((gTobikMusic.D_800B3FE8[ch] & kSlide) != 0) {
        TobikMusic_AdvancePitchSlide(ch);
        return;
    }
    if (v.vibratoDelayCounter != 0) {
        v.vibratoDelayCounter--;
        return;
    }
    if (v.vibratoExtent == 0) {
        return;
    }
    // With 0x33 three updates count the low half down and the fourth reloads it and swings the
    // pitch, so the direction changes every four updates.
    if ((v.vibratoRate & 0x0F) != 0) {
        v.vibratoRate--;
        return;
    }
    v.vibratoRate = static_cast<u8>((v.vibratoRate & 0xF0) | (v.vibratoRate >> 4));
    s32 low = 0;
    if ((gTobikMusic.D_800B3FE8[ch] & kVibratoDown) != 0) {
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~kVibratoDown);
        // Each swing starts from the note's own low byte, so swings do not add up. The result is
        // held within 0 to 0xFF because the high byte is not rewritten: a wrap would be heard as a
        // large jump.
        low = v.frequencyLow - (v.vibratoExtent & 0x0F);
        low = low < 0 ? 0 : low;
    } else {
        gTobikMusic.D_800B3FE8[ch] |= kVibratoDown;
        low = v.frequencyLow + (v.vibratoExtent >> 4);
        low = low > 0xFF ? 0xFF : low;
    }
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 3), static_cast<u8>(low));
}

void TobikMusic_DecodeChannelCommands(s32 ch) {
    Decode(ch);
}

void TobikMusic_TriggerNoteFromByte(s32 ch, u8 b) {
    TobikMusic_ScheduleNote(ch, b);
    if (IsMusic(ch)) {
        // The music side passes its note bytes through twice; the second pass times from the first's fraction.
        TobikMusic_ScheduleNote(ch, b);
    }
}

void TobikMusic_ScheduleNote(s32 ch, u8 b) {
    const bool noteLength = (gTobikMusic.D_800B3FF0[ch] & 1) != 0;
    if (ch == 3 && noteLength && b == 0x10) {
        if (gTobikMusic.D_800B3FF8 == 0) {
            StartRemembered();
        }
        Time(ch, 2, gTobikMusic.D_800B4140);
        if ((gTobikMusic.D_800B3FE8[ch] & kEffectStyle) == 0 || noteLength) {
            TobikMusic_TriggerChannelNote(ch);
        }
        return;
    }
    u8 timing = b;
    // On channel 3 the high half of the byte decides the timing: 0xB takes it from the next stream
    // byte, lower values are used as the timing themselves. 0x35 gives timing 3, so length 4.
    if (ch == 3 && (b >> 4) < 0xC) {
        timing = (b >> 4) == 0xB ? TobikMusic_ReadStreamByte(ch) : static_cast<u8>(b >> 4);
        if (gTobikMusic.D_800B3FF8 == 0) {
            StartRemembered();
        }
    }
    TimeNoteByte(ch, timing);
    // An effect that is not reading pitched notes gets its timing here and nothing else; its
    // registers are left as they are.
    if ((gTobikMusic.D_800B3FE8[ch] & kEffectStyle) != 0 && !noteLength) {
        return;
    }
    if ((b >> 4) == 0xC) {
        if (TwinPlays(ch)) {
            return;
        }
        if (IsWave(ch)) {
            QueueRegisterWrite(0xFF25,
                               static_cast<u8>(TobikAudio_GetRegisterValue(0xFF25) | gTobikMusic.tobikPanMasks[ch]));
        } else {
            // A rest restarts the channel with an envelope of volume 0, which silences it at once
            // instead of letting the last note ring on.
            QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 2), 0x08);
            QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 4), 0x80);
        }
        return;
    }
    gTobikMusic.note[ch] = static_cast<u8>(b >> 4);
    TobikMusic_TriggerChannelNote(ch);
}

// The frequency is written last because its high byte starts the note, which must find envelope,
// length and panning already set. The low byte is also kept as the centre for vibrato.
void TobikMusic_TriggerChannelNote(s32 ch) {
    if (TwinPlays(ch)) {
        return;
    }
    const u8 note = gTobikMusic.note[ch];
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 2), gTobikMusic.D_800B40B8[ch]);
    TobikMusic_WriteChannelDutyLength(ch);
    TobikMusic_UpdateChannelPanning(ch);
    const u16 f = static_cast<u16>(TobikMusic_GetNoteFrequency(note, gTobikMusic.D_800B40C8[ch]) +
                                   (gTobikMusic.D_800B3FE8[ch] & kRaise));
    gTobikMusic.D_800B4000[ch].frequencyLow = static_cast<u8>(f & 0xFF);
    TobikMusic_WriteChannelFrequency(ch, f);
}

void TobikMusic_WriteChannelDutyLength(s32 ch) {
    const u8 countdown = gTobikMusic.D_800B3FE0[ch];
    // The wave channel's length register uses all eight bits. On the others the length has six,
    // and the top two carry the duty.
    const u8 value = IsWave(ch) ? countdown : static_cast<u8>((countdown & 0x3F) | gTobikMusic.D_800B40B0[ch]);
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 1), value);
}

void TobikMusic_UpdateChannelPanning(s32 ch) {
    const u8 current = TobikAudio_GetRegisterValue(0xFF25);
    u8 value = 0;
    // The noise channels replace their own panning bits, filtered by panMask. The other channels
    // only add theirs to what is already set.
    if (ch == 7 || (ch == 3 && gTobikMusic.D_800B3FD8[7] == 0)) {
        value = static_cast<u8>((gTobikMusic.tobikPanBits[ch] & gTobikMusic.panMask) |
                                (current & gTobikMusic.tobikPanMasks[ch]));
    } else {
        value = static_cast<u8>(current | gTobikMusic.tobikPanBits[ch]);
    }
    QueueRegisterWrite(0xFF25, value);
}

void TobikMusic_WriteTransposedFrequency(u16 value, u32 reg) {
    if (TobikMusic_IsSfxActive() == 0) {
        return;
    }
    // The sum is made on the whole 16 bits so that a carry reaches the high byte: 0x86F0 plus 0x20
    // gives 0x8710. These writes follow the plain ones and replace them.
    const u16 g = static_cast<u16>(value + gTobikMusic.D_800B415C);
    QueueRegisterWrite(reg, static_cast<u8>(g & 0xFF));
    QueueRegisterWrite(reg + 1, static_cast<u8>(g >> 8));
}

void TobikMusic_WriteChannelFrequency(s32 ch, u16 f) {
    if (IsWave(ch)) {
        QueueRegisterWrite(0xFF1A, 0);
        return;
    }
    // Bit 7 starts the note; the mask keeps the three high frequency bits and bit 6, which lets
    // the length counter end the note. 0x4705 gives 0xC7 here and 0x05 in the low register.
    const u8 high = static_cast<u8>(0x80 | ((f >> 8) & 0x47));
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 3), static_cast<u8>(f & 0xFF));
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 4), high);
    // A cry is transposed: on the noise channel that shifts the noise parameter too.
    TobikMusic_WriteTransposedFrequency(static_cast<u16>(high << 8 | (f & 0xFF)), TobikMusic_GetChannelRegister(ch, 3));
}

void TobikMusic_CmdPlayNoteWithDuty(s32 ch, u8 b) {
    TimeNoteByte(ch, b);
    const u8 countdown = gTobikMusic.D_800B3FE0[ch];
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 1), static_cast<u8>(countdown | gTobikMusic.D_800B40B0[ch]));
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 2), TobikMusic_ReadStreamByte(ch));
    const u8 lo = TobikMusic_ReadStreamByte(ch);
    // The noise channel has one parameter byte and no high byte. Reading a second one would
    // swallow the next command.
    const u8 hi = (ch & 3) != 3 ? TobikMusic_ReadStreamByte(ch) : 0;
    const u8 dutyLength = ch == 6 ? countdown : static_cast<u8>((countdown & 0x3F) | gTobikMusic.D_800B40B0[ch]);
    QueueRegisterWrite(TobikMusic_GetChannelRegister(ch, 1), dutyLength);
    TobikMusic_UpdateChannelPanning(ch);
    gTobikMusic.D_800B4000[ch].frequencyLow = lo;
    TobikMusic_WriteChannelFrequency(ch, static_cast<u16>(lo | hi << 8));
}

// Returns 1 when a call was left and decoding goes on after it, 0 when the track is over and the
// channel idle.
s32 TobikMusic_CmdEndOrReturn(s32 ch) {
    if ((gTobikMusic.D_800B3FE8[ch] & kInCall) != 0) {
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~kInCall);
        gTobikMusic.D_800B40D8[ch] = gTobikMusic.D_800B40F8[ch];
        return 1;
    }
    if (ch >= 3) {
        gTobikMusic.D_800B3FE8[ch] &= static_cast<u8>(~(kInCall | kEffectStyle));
        gTobikMusic.D_800B3FF0[ch] = 0;
        if (ch == 6) {
            QueueRegisterWrite(0xFF1A, 0);
            QueueRegisterWrite(0xFF1A, 0x80);
        }
        gTobikMusic.D_800B3FF8 = 0;
        // The mask keeps the other channels' panning bits and drops this one's, taking the channel
        // out of the output.
        QueueRegisterWrite(0xFF25,
                           static_cast<u8>(TobikAudio_GetRegisterValue(0xFF25) & gTobikMusic.tobikPanMasks[ch]));
    }
    gTobikMusic.D_800B3FD8[ch] = 0;
    if (TobikMusic_IsSfxActive() != 0) {
        if (ch == 4) {
            QueueRegisterWrite(0xFF24, gTobikMusic.savedMasterVolume);
            gTobikMusic.savedMasterVolume = 0;
        } else if (gTobikMusic.D_800B40D8[ch] != nullptr) {
            gTobikMusic.D_800B40D8[ch]--;
        }
    }
    return 0;
}

void TobikMusic_ResetModule(void) {
    // No register writes are queued here, so this alone does not silence a note already sounding.
    gTobikMusic = {};
}

} // extern "C"
