/*
 * Plays sequenced music and sound effects, one step for each call of func_800388BC, which the
 * synthesizer runs as its client. Each running channel adds its tempo to its clock, reads commands
 * and notes until its stream is ahead of that clock, then updates envelope, pitch, volume and pan
 * and passes the result to the synthesizer. Channels and voices both live in gPlayer: a channel
 * borrows a voice while a note sounds and lets go of it at release, after which the voice fades by
 * itself until it is reclaimed. Channel times carry eight fraction bits, so 256 units are one
 * tick, while release times count calls. The envelope step has to run before the sounding step,
 * because it prepares the attack time a new voice starts with.
 */
#include "game/audio/player/player.h"

#include "game/audio/audio_manager.h"
#include "game/audio/audio_port.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/audio/player/player_internal.h"
#include "port/audio/sound_settings.h"
#include "port/lift/frist_lift.h"

#include <cmath>
#include <cstdio>

namespace Player {
namespace {

// Commands read without reaching a note, or notes read in one frame, before the player gives up on a stream: one
// that loops without end over commands alone or over notes of no length would otherwise hold the audio thread.
constexpr s32 kCommandsPerRead = 4096;

// The full list of functions a stream may call. CommandHandler compares the resolved table entry
// with these, so a handler added to the command table but not here ends the channel that uses it.
constexpr PlayerCommand kKnownCommands[] = {
    func_80036640,
    Audio_SetVoiceSampleIndex,
    Audio_EnableVoicePitchSlide,
    func_800366BC,
    Audio_SetVoiceVolumeEnvelope,
    Audio_SetVoiceSequenceTempo,
    Audio_SetVoiceReleaseDuration,
    Audio_SetVoiceFixedDuration,
    Audio_EnableVoiceVibrato,
    Audio_EnableVoiceVibratoDown,
    func_800369DC,
    Audio_SetVoiceDurationOverride,
    func_80036A34,
    func_80036A44,
    func_80036A54,
    Audio_SetVoiceFinePitch,
    Audio_SetVoiceEnvelopeFromTable,
    Audio_EnableVoiceVelocityFromStream,
    Audio_DisableVoiceVelocityFromStream,
    func_80036B44,
    func_80036B54,
    Audio_PushVoiceLoopState,
    Audio_PopVoiceLoopState,
    func_80036D04,
    func_80036D24,
    func_80036D30,
    Audio_DisableVoicePeriodicPitchModulation,
    Audio_SetVoiceDefaultVelocity,
    func_80036D60,
    Audio_SkipVoiceCommandWord,
    Audio_SetVoiceSubEnvelopePointer,
    func_80036DB4,
    Audio_SkipVoiceCommandByte,
    Audio_SetVoiceEnvelopePointers,
    func_80036E30,
    Audio_SetRandomVoiceDetune,
    Audio_SetRandomVoiceVolume,
    func_80036EE0,
    func_80036F30,
    func_80036F40,
    Audio_SetVoiceVolumeScale,
    Audio_SetVoicePanModulation,
    func_800370AC,
};

// The handler of a command byte, or null when the byte lies past the table or its entry maps to no handler.
PlayerCommand CommandHandler(u8 command) {
    // The low seven bits select the entry, so command 0x85 uses entry 5. The bound check has to
    // come before the table is read.
    const u32 entry = command & 0x7Fu;
    if (entry >= PLAYER_HANDLERS) {
        return nullptr;
    }
    // The resolved address is only compared; what gets called is the typed pointer from the list.
    void* fn = FLift_ResolveCode(gPlayer.D_80075C38[entry]);
    for (PlayerCommand known : kKnownCommands) {
        if (reinterpret_cast<void*>(known) == fn) {
            return known;
        }
    }
    return nullptr;
}

// Whole ticks since the current note began; note_end_frame holds the note's start, set by
// StartNote. With the clock at 1000 and a start of 488, the difference of 512 gives 2 ticks.
u32 TicksSinceNote(const channel_t* channel) {
    return static_cast<u32>(channel->unk_000 - channel->note_end_frame) >> 8;
}

// The tempo in ticks per frame; a tempo of 0 counts as the smallest step so that times stay finite.
f32 TicksPerFrame(const channel_t* channel) {
    // A tempo of 384 gives 1.5 ticks per frame. Envelope times are divided by this, hence the
    // floor.
    return channel->channel_tempo != 0 ? static_cast<f32>(channel->channel_tempo) / 256.0f : 1.0f / 256.0f;
}

// Marking the voice free is what lets TakeVoice hand it out again, so it comes after the
// synthesizer has let go of it.
void StopAndFree(audio_voice_t* voice) {
    n_alSynStopVoice(&voice->voice);
    n_alSynFreeVoice(&voice->voice);
    voice->env_phase = kPhaseFree;
}

// The channel's stream ended: a sounding note is released.
void EndStream(channel_t* channel) {
    // A null pdata ends the reading loop in StepChannel, and the null sample makes func_800395D0
    // take its release branch whatever the note's own end time is.
    channel->pdata = nullptr;
    channel->sample = nullptr;
    if (channel->playing != 0) {
        channel->note_start_frame = channel->unk_000;
        func_800395D0(channel);
    }
}

// The message has to come first, since ForgetStreams clears the sound number and handle it prints.
void EndBrokenStream(channel_t* channel, u8 command, s32 offset) {
    std::fprintf(stderr,
                 "[audio] sound %d (handle %d): command 0x%02X at stream offset %d has no handler; channel ended\n",
                 channel->IsFX, channel->handle, command, offset);
    ForgetStreams(channel);
    EndStream(channel);
}

// Number of ticks a side stream value holds. Without the top bit in the value it is 1; otherwise
// one or two count bytes follow, high byte first, with 2 added. A count byte of 0x05 gives 7, and
// the bytes 0x81 0x05 give 0x105 + 2 = 263. p is left after the bytes used.
u16 ReadSideCount(u8*& p, u8 value) {
    if (value < 0x80) {
        return 1;
    }
    const u8 k = *p++;
    if (k < 0x80) {
        return static_cast<u16>(k + 2);
    }
    return static_cast<u16>(((k & 0x7F) << 8 | *p++) + 2);
}

// The note's sample and pitch from the channel's bank; a wave the bank does not have leaves the note silent.
void TakeSample(channel_t* channel, u8 note) {
    // Cleared first so that every early return leaves no sample, which StepChannel takes as
    // nothing to play.
    channel->sample = nullptr;
    const PortSoundBank* bank = channel->sample_bank != nullptr ? PortA_Bank(channel->sample_bank) : nullptr;
    if (bank == nullptr || channel->wave >= bank->count) {
        return;
    }
    channel->sample = bank->wave_list[channel->wave];
    channel->base_note = static_cast<f32>(note) + bank->detune[channel->wave];
}

// Drum entries are four bytes: wave, envelope number, doubled pan, and the note to play. Note 3
// reads from byte 12, and its envelope number picks a seven-byte record in the song's envelope
// table. The note is replaced through the reference, so TakeSample later sees the drum's pitch,
// not its number.
void LoadDrum(channel_t* channel, u8& note) {
    const u8* entry = channel->pdrums + 4 * note;
    channel->wave = entry[0];
    channel->pan = static_cast<u8>(entry[2] >> 1);
    if (channel->song_addr != nullptr) {
        u8* song = reinterpret_cast<u8*>(channel->song_addr);
        Audio_SetVoiceVolumeEnvelope(channel, song + channel->song_addr->env_table + 7 * entry[1]);
    }
    note = entry[3];
}

// Reads one note at p (the byte after the note number): a rest silences the channel, a note takes its sample.
void StartNote(channel_t* channel, u8 note, u8*& p) {
    // The pitch the last glide reached becomes the start of this note's glide.
    channel->last_note = channel->port_base;
    channel->velocity = channel->wobble_on_speed != 0 ? *p++ : channel->wobble_off_speed;
    u16 length;
    // A fixed length replaces the one in the stream, except that a nonzero ignore makes one note
    // read its own length and is then cleared. The velocity byte, if present, comes before the
    // length, so the two reads must keep this order.
    if (channel->fixed_length != 0 && channel->ignore == 0) {
        length = channel->fixed_length;
    } else {
        if (channel->fixed_length != 0) {
            channel->ignore = 0;
        }
        length = ReadCoded(p);
    }
    channel->note_duration = length;
    // The note starts where the previous one ended, not at the current clock, so being read a
    // little late does not add up over a song. A length of 24 moves the stream's end on by 6144
    // units.
    channel->note_end_frame = channel->pitchbend_frame;
    channel->pitchbend_frame += static_cast<u64>(length) * 256;
    channel->wobble_frame = 0;
    channel->unk_0E4 = 0;
    channel->unk_0E3 = channel->unk_0E2;
    // Note number 0x60 is a rest. Setting the release time to the clock makes func_800395D0
    // release the sounding voice now.
    if (note == 0x60) {
        channel->sample = nullptr;
        if (channel->playing != 0) {
            channel->note_start_frame = channel->unk_000;
            func_800395D0(channel);
        }
        channel->playing = 0;
        return;
    }
    if (channel->pdrums != nullptr) {
        LoadDrum(channel, note);
    }
    // Needs the start and end times set above, and has to follow LoadDrum, which may change the
    // channel's envelope.
    Audio_UpdateVoicePlaybackEnd(channel);
    if (channel->wobble_counter != 0) {
        func_80039A44(channel);
    }
    // The previous note still holds its voice. Clearing the sample forces its release, so the new
    // note gets another voice while the old one fades. TakeSample must come afterwards, as the
    // release clears the sample.
    if (channel->playing != 0) {
        channel->sample = nullptr;
        func_800395D0(channel);
    }
    TakeSample(channel, note);
}

// The first free voice, else the first released one (freed in the synthesizer first), else null.
audio_voice_t* TakeVoice() {
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        if (voice.env_phase == kPhaseFree) {
            return &voice;
        }
    }
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        if (voice.env_phase == kPhaseReleased) {
            // Still bound in the synthesizer: allocating it again would strand its physical voice.
            StopAndFree(&voice);
            return &voice;
        }
    }
    return nullptr;
}

void StartVoice(channel_t* channel, f32 ratio, s32 vol, u8 pan, u8 fxmix) {
    audio_voice_t* voice = TakeVoice();
    // With every voice busy the note is dropped; the null sample keeps StepChannel from trying
    // again on each later frame.
    if (voice == nullptr) {
        channel->sample = nullptr;
        return;
    }
    voice->env_phase = channel->env_state;
    // Copied to the voice, so the release uses the speed the note started with even if a later
    // command changes the channel's.
    voice->env_release_speed = channel->env_release_speed;
    ALVoiceConfig config{};
    config.priority = kVoicePriority;
    config.fxBus = 0;
    config.unityPitch = 0;
    n_alSynAllocVoice(&voice->voice, &config);
    channel->voice = voice;
    channel->volume_current = static_cast<u16>(vol);
    channel->pan_current = pan;
    channel->reverb_mix = fxmix;
    // A ratio of 0 means the pitch equals the one last computed. A new voice still needs a real
    // ratio, so it is worked out again from pitch_current, with the same limit of 2.
    if (ratio == 0.0f) {
        ratio = PitchRatio(channel->pitch_current);
        if (ratio > 2.0f) {
            ratio = 2.0f;
        }
    }
    // pending is the attack time here: the synthesizer ramps up to vol over it. Clearing it
    // afterwards keeps SoundChannel from sending volumes until func_800395D0 reaches the decay,
    // which would otherwise cut the ramp short.
    n_alSynStartVoiceParams(&voice->voice, channel->sample, ratio, static_cast<s16>(vol), pan, fxmix,
                            static_cast<s32>(channel->pending));
    channel->pending = 0;
    channel->playing = 1;
    voice->env_phase = kPhaseAttack;
}

// Brings both side streams up to the channel's clock in whole ticks: from 512 to a clock of 1000
// takes two steps, ending at 1024. Going by what they write, Audio_AdvancePitchEnvelope reads
// volumes and Audio_AdvanceVolumeEnvelope reads pitch bends.
void ReadSideStreams(channel_t* channel) {
    if (channel->pvolumebase != nullptr && channel->unk_000 > channel->channel_frame) {
        while (channel->channel_frame < channel->unk_000) {
            Audio_AdvancePitchEnvelope(channel);
            channel->channel_frame += 256;
        }
    }
    if (channel->ppitchbendbase != nullptr && channel->unk_000 > channel->volume_frame) {
        while (channel->volume_frame < channel->unk_000) {
            Audio_AdvanceVolumeEnvelope(channel);
            channel->volume_frame += 256;
        }
    }
}

void SoundChannel(channel_t* channel) {
    // Runs before the pan is computed below, since it moves sweep_amount.
    if (channel->wobble_counter != 0 && channel->unk_000 > channel->sweep_frame) {
        Audio_AdvancePanModulation(channel);
    }
    f32 offset = channel->freqoffset;
    if (channel->vib_speed != 0) {
        offset += Audio_ComputeSinePitchModulation(channel);
    }
    if (channel->unk_0E1 != 0) {
        offset += Audio_AdvancePeriodicPitchModulation(channel);
    }
    // Pitch comes before volume because a note pitched too high has its velocity set to 0 there,
    // which the volume then picks up. It also uses wobble_frame from the frame before, so a new
    // note begins with the 0 from StartNote.
    const f32 ratio = Audio_AdvanceVoicePitch(channel, offset);
    // Before a voice exists pending holds the attack time, so a note's first volume is always computed.
    const s32 vol =
        channel->pending != 0 || channel->playing == 0 ? Audio_ComputeVoiceVolume(channel) : channel->volume_current;
    // A sweep_amount of 128 leaves the pan as it is and 64 halves it. With D_80075E00 at 0
    // everything plays from the centre, 64.
    const u8 pan =
        gAudioManager.D_80075E00 != 0 ? static_cast<u8>(((channel->pan * channel->sweep_amount) >> 7) & 0x7F) : 64;
    // The channel's reverb fills part of the range reverb_intensity leaves up to 128: intensity 32
    // and reverb 64 give 32 + 48 = 80.
    const u8 fxmix =
        static_cast<u8>(channel->reverb_intensity + ((channel->reverb * (128 - channel->reverb_intensity)) >> 7));
    channel->wobble_frame = static_cast<u16>(TicksSinceNote(channel));
    if (channel->playing == 0) {
        StartVoice(channel, ratio, vol, pan, fxmix);
        return;
    }
    N_ALVoice* voice = &channel->voice->voice;
    if (ratio != 0.0f) {
        n_alSynSetPitch(voice, ratio);
    }
    // pending is 0 during the attack, so the ramp is left alone. Later changes are spread over one
    // call's time to avoid steps in the sound.
    if (channel->pending != 0 && vol != channel->volume_current) {
        channel->volume_current = static_cast<u16>(vol);
        n_alSynSetVol(voice, static_cast<s16>(vol), gPlayer.D_800B3650);
    }
    if (pan != channel->pan_current) {
        channel->pan_current = pan;
        n_alSynSetPan(voice, pan);
    }
    if (fxmix != channel->reverb_mix) {
        channel->reverb_mix = fxmix;
        func_80046860(voice, fxmix);
    }
}

// Advances one channel by one frame. The clock moves on even while D_800B3CC8 holds back the
// reading of streams.
void StepChannel(channel_t* channel) {
    channel->unk_000 += channel->channel_tempo;
    if (channel->note_duration != kHeldNote && gPlayer.D_800B3CC8 == 0) {
        s32 reads = 0;
        // One frame may cover several short notes: at tempo 512, two ticks a frame, one-tick notes
        // are read two at a time. EndStream clears pdata, which also ends the loop.
        while (channel->unk_000 > channel->pitchbend_frame && channel->pdata != nullptr) {
            if (++reads > kCommandsPerRead) {
                // Notes of no length in an endless loop never bring the stream up to the clock.
                std::fprintf(stderr, "[audio] sound %d (handle %d): %d notes in one frame; channel ended\n",
                             channel->IsFX, channel->handle, kCommandsPerRead);
                ForgetStreams(channel);
                EndStream(channel);
                break;
            }
            func_80039010(channel);
        }
    }
    if (gPlayer.D_800B3CC8 == 0) {
        ReadSideStreams(channel);
    }
    // Frames left before the channel is cut off, -1 for no limit. A duration of 3 gives three more
    // frames, the third with a count of 0, which Audio_ComputeVoiceVolume turns into silence when
    // a fade is set; the fourth drops the voice.
    if (channel->duration != -1) {
        const s32 before = channel->duration--;
        if (before == 0) {
            ForgetStreams(channel);
            channel->pdata = nullptr;
            DropVoice(channel);
            return;
        }
    }
    if (channel->sample == nullptr) {
        return;
    }
    // May release the note and clear the sample, hence the second check before anything is sent to
    // the voice.
    func_800395D0(channel);
    if (channel->sample != nullptr) {
        SoundChannel(channel);
    }
}

void ReclaimVoices() {
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        if (voice.env_phase != kPhaseReleased) {
            continue;
        }
        // The first test also ensures the subtraction below it cannot wrap. When the global fade
        // D_80075C34 is shorter than what is left of a release, the voice follows the fade: with
        // 20 frames left and a fade of 5, it is silent in 5 and its end moves to 6 frames from
        // now.
        if (voice.release_end_frame < gPlayer.D_800B3CC4) {
            StopAndFree(&voice);
        } else if (gPlayer.D_80075C34 > 0 &&
                   static_cast<u32>(gPlayer.D_80075C34) < voice.release_end_frame - gPlayer.D_800B3CC4) {
            n_alSynSetVol(&voice.voice, 0, gPlayer.D_80075C34 * gPlayer.D_800B3650);
            voice.release_end_frame = gPlayer.D_800B3CC4 + static_cast<u32>(gPlayer.D_80075C34) + 1;
        }
    }
}

void StopEverything() {
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        StopAndFree(&voice);
    }
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        channel->playing = 0;
        channel->pdata = nullptr;
        func_8003A2B8(channel);
    }
    // Clears the stop request along with the pause and fade state, so the stop is carried out
    // once.
    gPlayer.D_800B3CC8 = 0;
    gPlayer.D_800B3CCC = 0;
    gPlayer.D_80075C34 = 0;
    gPlayer.D_800B3CD0 = 0;
}

} // namespace

// Turns semitones into a playback ratio, 2 to the power total / 12: 12 gives about 2, -12 about a
// half.
f32 PitchRatio(f32 total) {
    const f32 x = total * (1.0f / 12.0f);
    return x == 0.0f ? 1.0f : Audio_ExpApproximation(x);
}

// Leaves pdata and the voice alone; callers here clear pdata themselves or through EndStream.
// Anything that needs the sound number or handle must use it before this.
void ForgetStreams(channel_t* channel) {
    channel->ppitchbendbase = nullptr;
    channel->pvolumebase = nullptr;
    channel->song_addr = nullptr;
    channel->IsFX = 0;
    channel->handle = 0;
}

// Cuts the sound off with no release. The pointer must be cleared, because TakeVoice may give the
// freed voice to another channel.
void DropVoice(channel_t* channel) {
    if (channel->voice != nullptr) {
        StopAndFree(channel->voice);
        channel->voice = nullptr;
    }
    channel->playing = 0;
    channel->sample = nullptr;
}

} // namespace Player

extern "C" {

// The synthesizer's client callback; the return value is the time until it wants to be called
// again. Voices released during the channel loop get an end at least three frames ahead, so
// ReclaimVoices does not free them in the same call.
s32 func_800388BC(void* /*client*/) {
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        if (Player::IsRunning(channel)) {
            Player::StepChannel(channel);
        }
    }
    Player::ReclaimVoices();
    gPlayer.D_800B3CC4++;
    if (gPlayer.D_80075C34 > 0) {
        gPlayer.D_80075C34--;
    }
    if (gPlayer.D_800B3CD0 != 0) {
        Player::StopEverything();
    }
    return gPlayer.D_800B3650;
}

// Reads commands up to and including the next note. Bytes below 0x80 are notes; the others go to a
// handler, which takes the position after the command byte and returns where reading goes on, or
// null to end the stream.
void func_80039010(channel_t* channel) {
    for (s32 read = 0; read < Player::kCommandsPerRead; read++) {
        u8* p = channel->pdata;
        const u8 byte = *p++;
        if (byte < 0x80) {
            Player::StartNote(channel, byte, p);
            channel->pdata = p;
            return;
        }
        const PlayerCommand handler = Player::CommandHandler(byte);
        if (handler == nullptr) {
            // pdata has not moved yet, so the offset printed is that of the command byte itself.
            Player::EndBrokenStream(channel, byte, static_cast<s32>(channel->pdata - channel->pbase));
            return;
        }
        u8* next = handler(channel, p);
        if (next == nullptr) {
            Player::EndStream(channel);
            return;
        }
        channel->pdata = next;
    }
    std::fprintf(stderr, "[audio] sound %d (handle %d): %d commands without a note; channel ended\n", channel->IsFX,
                 channel->handle, Player::kCommandsPerRead);
    Player::ForgetStreams(channel);
    Player::EndStream(channel);
}

// Steps the envelope. Without a voice it prepares the attack for StartVoice; with one it releases
// the note when its time is up or its sample is gone, and otherwise moves from attack through
// decay to sustain.
void func_800395D0(channel_t* channel) {
    const u32 ticks = Player::TicksSinceNote(channel);
    audio_voice_t* voice = channel->voice;
    if (voice == nullptr) {
        // The attack in the synthesizer's time: 10 ticks at tempo 512, two ticks a frame, make 5
        // times D_800B3650. The current volume is set to the peak because that is what the ramp
        // climbs to.
        channel->pending =
            static_cast<u32>(static_cast<f32>(gPlayer.D_800B3650) * static_cast<f32>(channel->env_attack_speed) /
                             Player::TicksPerFrame(channel));
        channel->env_current_vol = channel->env_max_vol;
        channel->env_state = ticks < channel->env_attack_speed ? Player::kPhaseAttack : Player::kPhaseDecay;
        return;
    }
    if ((channel->unk_000 >= channel->note_start_frame && voice->env_phase < Player::kPhaseReleased) ||
        channel->sample == nullptr) {
        voice->env_phase = Player::kPhaseReleased;
        // A release of 6 ticks at two ticks a frame fades over 3 frames. At least one frame is
        // used, and the two added below let the fade finish before ReclaimVoices frees the voice.
        s32 frames = static_cast<s32>(static_cast<f32>(voice->env_release_speed) / Player::TicksPerFrame(channel));
        if (frames < 1) {
            frames = 1;
        }
        voice->release_end_frame = gPlayer.D_800B3CC4 + static_cast<u32>(frames) + 2;
        n_alSynSetVol(&voice->voice, 0, frames * gPlayer.D_800B3650);
        // Lowest priority, so a fading voice gives way first. From here the channel no longer owns
        // it, and the null sample keeps the channel quiet until its next note.
        n_alSynSetPriority(&voice->voice, 0);
        channel->voice = nullptr;
        channel->pending = 1;
        channel->playing = 0;
        channel->sample = nullptr;
        return;
    }
    if (voice->env_phase < Player::kPhaseDecay) {
        if (ticks >= channel->env_attack_speed) {
            voice->env_phase++;
            channel->env_current_vol = channel->env_max_vol;
        }
    } else if (voice->env_phase == Player::kPhaseDecay) {
        // Lets SoundChannel compute volumes again now that the attack ramp is over; it stays set
        // through the sustain.
        channel->pending = 1;
        // env_decay_calc is the change per tick: from a peak of 127 with -2 per tick, 5 ticks into
        // the decay give 117.
        const s32 d = static_cast<s32>(ticks) - channel->env_attack_speed;
        if (d < channel->env_decay_speed) {
            channel->env_current_vol =
                static_cast<u8>(channel->env_max_vol + static_cast<s32>(static_cast<f32>(d) * channel->env_decay_calc));
        } else {
            voice->env_phase = Player::kPhaseSustain;
            channel->env_current_vol = channel->env_sustain_vol;
        }
    }
}

// Returns the new playback ratio, or 0 when the pitch has not changed since the last call, so
// callers must not send a 0 to the synthesizer.
f32 Audio_AdvanceVoicePitch(channel_t* channel, f32 offset) {
    f32 note = channel->base_note;
    if (channel->port != 0) {
        // Glides in a straight line over port ticks: from 60 to 64 with port 8, tick 2 gives 61.
        // port_base keeps the point reached, so a note that interrupts the glide starts from
        // there.
        if (channel->wobble_frame <= channel->port) {
            note = channel->last_note + (channel->base_note - channel->last_note) / static_cast<f32>(channel->port) *
                                            static_cast<f32>(channel->wobble_frame);
        }
        channel->port_base = note;
    }
    s32 transpose = channel->transpose;
    if (channel->ignore_transpose != 0) {
        transpose = 0;
        channel->ignore_transpose = 0;
    }
    const f32 total = static_cast<f32>(transpose) + (offset + channel->pitchbend_calc) + note;
    if (total == channel->pitch_current) {
        return 0.0f;
    }
    channel->pitch_current = total;
    f32 ratio = Player::PitchRatio(total);
    // More than an octave above the sample's own pitch is not played: the ratio is held at 2 and
    // the zero velocity silences the note.
    if (ratio > 2.0f) {
        ratio = 2.0f;
        channel->velocity = 0;
    }
    return ratio;
}

s32 Audio_ComputeVoiceVolume(channel_t* channel) {
    // Four factors are multiplied in 64 bits to avoid overflow, then scaled to 15 bits: three
    // values of 127 and a volume_scale of 128 give 32005. Larger products are held at 0x7FFF.
    int64_t v = (static_cast<int64_t>(channel->volume) * channel->env_current_vol) *
                    (static_cast<int64_t>(channel->velocity) * channel->volume_scale) >>
                13;
    if (v > 0x7FFF) {
        v = 0x7FFF;
    }
    v = v * (channel->IsFX != 0 ? gPlayer.D_800B3654 : gPlayer.D_800B3656) >> 15;
    // Picks the gain to apply: 0 when IsFX is 0, 2 for numbers from 256 up that use one of two
    // particular banks, 1 for the rest. A gain of 0x8000 is full level, so it can only lower the
    // volume.
    s32 part = 1;
    if (channel->IsFX == 0) {
        part = 0;
    } else if (channel->IsFX >= 256 && channel->sample_bank != nullptr &&
               (channel->sample_bank == gSoundData.D_800B418C || channel->sample_bank == gSoundData.D_800B4190)) {
        part = 2;
    }
    const s32 gain = Port_SoundPartGainQ15(part);
    if (gain < 0x8000) {
        v = v * gain >> 15;
    }
    // Fades in step with the frames left: 30 of 60 halves the volume.
    if (channel->duration != -1 && channel->duration_scale > 0) {
        v = v * channel->duration / channel->duration_scale;
    }
    return static_cast<s32>(v);
}

// A sine with a period of vib_speed ticks, starting after vib_delay: with a speed of 24, 6 ticks
// past the delay is the peak, vib_amount. vib_speed must not be 0, which SoundChannel checks.
f32 Audio_ComputeSinePitchModulation(channel_t* channel) {
    if (channel->wobble_frame > channel->vib_delay) {
        channel->vibrato = std::sin(static_cast<f32>(channel->wobble_frame - channel->vib_delay) /
                                    static_cast<f32>(channel->vib_speed) * 2.0f * 3.1415926f) *
                           channel->vib_amount;
    }
    return channel->vibrato;
}

// Switches between no offset for unk_0E2 calls and sweep_speed for unk_0E1 calls, counting frames,
// not ticks. With 3 and 2, a new note gets two frames of 0, then two shifted, three of 0, and so
// on.
f32 Audio_AdvancePeriodicPitchModulation(channel_t* channel) {
    channel->unk_0E3--;
    if (channel->unk_0E3 == 0) {
        if (channel->unk_0E4 != 0) {
            channel->unk_0E4 = 0;
            channel->unk_0E3 = channel->unk_0E2;
        } else {
            channel->unk_0E4 = static_cast<s8>(channel->sweep_speed);
            channel->unk_0E3 = channel->unk_0E1;
        }
    }
    return static_cast<f32>(channel->unk_0E4);
}

void Audio_AdvancePanModulation(channel_t* channel) {
    while (channel->unk_000 > channel->sweep_frame) {
        channel->sweep_frame += 256;
        // wobble_value is a seven-bit fraction of sweep_amount's movement. A value of 100 with a
        // counter of 20 makes 140: 12 stays as the fraction and the amount moves by 1, turning
        // round at 1 and 254.
        const s32 acc = channel->wobble_value + 2 * channel->wobble_counter;
        if (acc < 128) {
            channel->wobble_value = static_cast<u8>(acc);
            continue;
        }
        channel->wobble_value = static_cast<u8>(acc & 0x7F);
        const s32 k = acc >> 7;
        if (channel->env_trigger_off != 0) {
            const s32 amount = channel->sweep_amount - k;
            if (amount < 1 || amount > 254) {
                channel->sweep_amount = 1;
                channel->env_trigger_off = 0;
            } else {
                channel->sweep_amount = static_cast<s16>(amount);
            }
        } else {
            const s32 amount = channel->sweep_amount + k;
            if (amount >= 255) {
                channel->sweep_amount = 254;
                channel->env_trigger_off = 0x80;
            } else {
                channel->sweep_amount = static_cast<s16>(amount);
            }
        }
    }
    // No computed pan can be 0xFF, so SoundChannel sends the pan again.
    channel->pan_current = 0xFF;
}

// Holds the current volume until its count runs out, then reads the next one: seven bits of value,
// with the top bit telling that a count follows. p is a reference, so the channel's own position
// moves on.
void Audio_AdvancePitchEnvelope(channel_t* channel) {
    if (--channel->cont_vol_repeat_count != 0) {
        return;
    }
    u8*& p = channel->pvolumebase;
    const u8 value = *p++;
    channel->volume = value & 0x7F;
    channel->cont_vol_repeat_count = Player::ReadSideCount(p, value);
}

void Audio_AdvanceVolumeEnvelope(channel_t* channel) {
    if (--channel->cont_pb_repeat_count != 0) {
        return;
    }
    u8*& p = channel->ppitchbendbase;
    const u8 value = *p++;
    // 64 is no bend, so values run from -64 to 63 before bendrange scales them; 96 gives 32 times
    // bendrange.
    channel->pitchbend = static_cast<f32>((value & 0x7F) - 64);
    channel->pitchbend_calc = channel->pitchbend * channel->bendrange;
    channel->cont_pb_repeat_count = Player::ReadSideCount(p, value);
}

// 2 to the power x, by a series of six terms beyond the 1. It is accurate for small x, and
// negative x uses the reciprocal. For 1 it gives about 1.99998, so a note exactly an octave up
// stays under the limit of 2 in Audio_AdvanceVoicePitch.
f32 Audio_ExpApproximation(f32 x) {
    const f32 a = x < 0.0f ? -x : x;
    const f32 p =
        1.0f + a * (0.693147180559945f +
                    a * (0.240226506959101f +
                         a * (0.0555041086648216f +
                              a * (0.00961812910762848f + a * (0.00133335581464284f + a * 0.000154035303933816f)))));
    return x < 0.0f ? 1.0f / p : p;
}

// Sets when the note is released, in note_start_frame: far off for a held note, cutoff ticks after
// its start, or endit ticks before its end. A 24-tick note with endit 4 is released after 20. The
// note's start and end must already be set.
void Audio_UpdateVoicePlaybackEnd(channel_t* channel) {
    if (channel->note_duration == Player::kHeldNote) {
        channel->note_start_frame = Player::kHeldRelease;
    } else if (channel->cutoff != 0) {
        channel->note_start_frame = channel->note_end_frame + static_cast<u64>(channel->cutoff) * 256;
    } else {
        channel->note_start_frame = channel->pitchbend_frame - static_cast<u64>(channel->endit) * 256;
    }
    channel->env_current_vol = channel->env_init_vol;
    channel->env_decay_begin = channel->env_speed;
    channel->env_state = 1;
}

// Restarts the pan movement at the note's start. The direction comes from the half sweep_amount is
// in: 200 moves down first, 60 moves up.
void func_80039A44(channel_t* channel) {
    channel->sweep_frame = static_cast<u32>(channel->note_end_frame);
    channel->wobble_value = 0;
    channel->env_trigger_off = static_cast<u8>(channel->sweep_amount & 0x80);
}

// Steps the shared random state and returns a value spread around 0, from -50 to 50 for a range of
// 100. A state of 0 stays 0, so the seed must be nonzero.
s32 Audio_RandomScale(s32 range) {
    gPlayer.D_800B3660 = gPlayer.D_800B3660 << 8 | ((gPlayer.D_800B3660 >> 20) & 0xFF);
    const f32 r = static_cast<f32>(static_cast<s32>(gPlayer.D_800B3660)) * (1.0f / 4294967296.0f);
    return static_cast<s32>(static_cast<f32>(range) * r);
}

} // extern "C"
