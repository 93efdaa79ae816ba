/*
 * Carries out the commands of a channel's byte stream. A handler gets the channel and the position
 * of its operands, takes the operands and returns where reading goes on; a loop end or a jump
 * returns another place, and null ends the channel. Most handlers only store settings in the
 * channel record for the notes that follow. A few reach further: a music tempo change goes to the
 * other channels of the same song, and two handlers start a new sound through the control
 * functions and join it to the channel's handle.
 */
#include "game/audio/player/player.h"

#include "game/audio/player/player_control.h"
#include "game/audio/player/player_internal.h"
#include "lumo/utils/ByteOrder.h"

namespace Player {
namespace {

constexpr f32 kDefaultBendRange = 1.0f / 32.0f;

s32 RandomOf(s32 range) {
    return Audio_RandomScale(range);
}

u16 TempoOf(u8 beatsPerMinute) {
    // Dividing by the frame rate makes this the clock's advance per frame. At 120 beats and 60
    // frames a second it is 24576 / 60 = 409, with the fraction dropped; at 50 frames it is 491.
    return static_cast<u16>(static_cast<s32>((static_cast<f32>(beatsPerMinute) * 24576.0f / 120.0f) /
                                             static_cast<f32>(gPlayer.D_800B364C)));
}

} // namespace
} // namespace Player

extern "C" {

u8* func_80036640(channel_t* channel, u8* /*p*/) {
    Player::ForgetStreams(channel);
    return nullptr;
}

u8* Audio_SetVoiceSampleIndex(channel_t* channel, u8* p) {
    channel->wave = Player::ReadCoded(p);
    return p;
}

u8* Audio_EnableVoicePitchSlide(channel_t* channel, u8* p) {
    channel->port = *p++;
    // The slide starts from the note that is current now. A speed of 0 means no slide and leaves
    // the old starting note alone.
    if (channel->port != 0) {
        channel->port_base = channel->base_note;
    }
    return p;
}

u8* func_800366BC(channel_t* channel, u8* p) {
    channel->port = 0;
    return p;
}

u8* Audio_SetVoiceVolumeEnvelope(channel_t* channel, u8* p) {
    // Speed, attack and decay are divisors below, so a 0 in the data becomes 1.
    auto atLeastOne = [](u8 value) { return value != 0 ? value : u8{1}; };
    const u8 speed = atLeastOne(p[0]);
    const u8 attack = atLeastOne(p[2]);
    const u8 peak = p[3];
    const u8 decay = atLeastOne(p[4]);
    const u8 sustain = p[5];
    channel->env_speed = speed;
    channel->env_speed_calc = 1024 / speed;
    channel->env_init_vol = 0;
    channel->env_attack_speed = attack;
    channel->env_max_vol = peak;
    // Change of level per envelope step: a peak of 127 over an attack of 10 gives 12.7. The decay
    // works the same way and is negative when the sustain level lies below the peak: 64 - 127 over
    // 9 gives -7.
    channel->env_attack_calc = static_cast<f32>(peak) / static_cast<f32>(attack);
    channel->env_decay_speed = decay;
    channel->env_sustain_vol = sustain;
    channel->env_decay_calc = static_cast<f32>(sustain - peak) / static_cast<f32>(decay);
    channel->env_release_speed = atLeastOne(p[6]);
    return p + 7;
}

u8* Audio_SetVoiceSequenceTempo(channel_t* channel, u8* p) {
    const u16 tempo = Player::TempoOf(*p++);
    // An effect changes only its own tempo. A music tempo belongs to the whole song and is passed
    // on to its channels below.
    if (channel->IsFX != 0 || channel->song_addr == nullptr) {
        channel->channel_tempo = tempo;
        if (channel->IsFX == 0) {
            channel->channel_tempo_save = tempo;
        }
        return p;
    }
    // A temscale of 128 leaves the tempo as it is; 64 halves it, so 409 becomes 204. The unscaled
    // tempo is kept beside it for func_80037DF4 to scale again.
    const s32 scaled = tempo * channel->temscale >> 7;
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* other = &gPlayer.D_800B3640[i];
        if (other->song_addr == channel->song_addr && other->IsFX == 0) {
            other->channel_tempo_save = tempo;
            other->channel_tempo = static_cast<u16>(scaled);
        }
    }
    return p;
}

u8* Audio_SetVoiceReleaseDuration(channel_t* channel, u8* p) {
    channel->endit = *p++;
    // endit and cutoff exclude each other: setting one clears the other, here and in the next
    // handler.
    channel->cutoff = 0;
    return p;
}

u8* Audio_SetVoiceFixedDuration(channel_t* channel, u8* p) {
    channel->cutoff = Lumo::LoadBe16(p);
    channel->endit = 0;
    return p + 2;
}

u8* Audio_EnableVoiceVibrato(channel_t* channel, u8* p) {
    channel->vib_delay = p[0];
    channel->vib_speed = p[1];
    channel->vib_amount = static_cast<f32>(p[2]) / 50.0f;
    return p + 3;
}

u8* Audio_EnableVoiceVibratoDown(channel_t* channel, u8* p) {
    channel->vib_delay = p[0];
    channel->vib_speed = p[1];
    channel->vib_amount = -static_cast<f32>(p[2]) / 50.0f;
    return p + 3;
}

u8* func_800369DC(channel_t* channel, u8* p) {
    channel->vib_speed = 0;
    // vib_speed alone does not undo the last value, so it is cleared as well.
    channel->vibrato = 0.0f;
    return p;
}

u8* Audio_SetVoiceDurationOverride(channel_t* channel, u8* p) {
    channel->fixed_length = Player::ReadCoded(p);
    return p;
}

u8* func_80036A34(channel_t* channel, u8* p) {
    channel->ignore = 1;
    return p;
}

u8* func_80036A44(channel_t* channel, u8* p) {
    channel->transpose = static_cast<s8>(*p++);
    return p;
}

u8* func_80036A54(channel_t* channel, u8* p) {
    channel->ignore_transpose = 1;
    return p;
}

u8* Audio_SetVoiceFinePitch(channel_t* channel, u8* p) {
    const f32 fine = static_cast<f32>(static_cast<s8>(*p++)) / 100.0f;
    // freqoffset also holds the offset set by func_80037D4C, so only the old tuning is taken out
    // and the new one put in: 2.1 with a tuning of 0.1 and an operand of 50 becomes 2.5.
    channel->freqoffset = channel->freqoffset - channel->distort + fine;
    channel->distort = fine;
    return p;
}

u8* Audio_SetVoiceEnvelopeFromTable(channel_t* channel, u8* p) {
    // Read even without a song, so that the position moves past the operand.
    const u16 index = Player::ReadCoded(p);
    // Effects have no song and so no envelope table.
    if (channel->song_addr != nullptr) {
        u8* song = reinterpret_cast<u8*>(channel->song_addr);
        // The returned position is dropped because it points into the envelope table, not into the
        // stream. Record 3 starts 21 bytes into the table.
        Audio_SetVoiceVolumeEnvelope(channel, song + channel->song_addr->env_table + 7 * index);
    }
    return p;
}

u8* Audio_EnableVoiceVelocityFromStream(channel_t* channel, u8* p) {
    channel->velocity_on = 1;
    return p;
}

u8* Audio_DisableVoiceVelocityFromStream(channel_t* channel, u8* p) {
    channel->velocity_on = 0;
    return p;
}

u8* func_80036B44(channel_t* channel, u8* p) {
    channel->default_velocity = 1;
    return p;
}

u8* func_80036B54(channel_t* channel, u8* p) {
    channel->default_velocity = 0;
    return p;
}

u8* Audio_PushVoiceLoopState(channel_t* channel, u8* p) {
    const u8 count = *p++;
    const u8 depth = channel->for_stack_count;
    if (depth >= PLAYER_LOOP_DEPTH) {
        // Deeper nesting than the stack holds: the body plays once.
        return p;
    }
    // The side streams' positions, repeat counts and current values are saved with the note
    // position, so that volume and bend repeat in step with the notes.
    channel->for_count[depth] = count;
    channel->for_stack[depth] = p;
    channel->for_stackvol[depth] = channel->pvolumebase;
    channel->for_stackpb[depth] = channel->ppitchbendbase;
    channel->for_volume[depth] = channel->volume;
    channel->for_pitchbend[depth] = static_cast<s8>(channel->pitchbend);
    channel->for_vol_count[depth] = channel->cont_vol_repeat_count;
    channel->for_pb_count[depth] = channel->cont_pb_repeat_count;
    channel->for_stack_count = static_cast<u8>(depth + 1);
    return p;
}

u8* Audio_PopVoiceLoopState(channel_t* channel, u8* p) {
    if (channel->for_stack_count == 0) {
        return p;
    }
    const u8 top = static_cast<u8>(channel->for_stack_count - 1);
    // A count of 255 repeats without end. Otherwise the body plays count times: with 3, the first
    // two ends go back and the third reaches 0 and drops the entry.
    if (channel->for_count[top] != 255) {
        channel->for_count[top]--;
        if (channel->for_count[top] == 0) {
            channel->for_stack_count = top;
            return p;
        }
    }
    channel->pvolumebase = channel->for_stackvol[top];
    channel->ppitchbendbase = channel->for_stackpb[top];
    channel->volume = channel->for_volume[top];
    channel->pitchbend = static_cast<f32>(channel->for_pitchbend[top]);
    channel->cont_vol_repeat_count = channel->for_vol_count[top];
    channel->cont_pb_repeat_count = channel->for_pb_count[top];
    // The bend range is not on the stack. It returns to the default, and the bend is worked out
    // again from it: a saved bend of 16 gives 0.5.
    channel->bendrange = Player::kDefaultBendRange;
    channel->pitchbend_calc = channel->pitchbend * Player::kDefaultBendRange;
    return channel->for_stack[top];
}

u8* func_80036D04(channel_t* channel, u8* p) {
    channel->sweep_speed = p[0];
    channel->unk_0E1 = p[1];
    channel->unk_0E2 = p[2];
    return p + 3;
}

u8* func_80036D24(channel_t* channel, u8* p) {
    // Only half-period A is cleared, since it doubles as the on flag; the step and B keep their
    // values.
    channel->unk_0E1 = 0;
    return p;
}

u8* func_80036D30(channel_t* channel, u8* p) {
    channel->wobble_on_speed = 1;
    return p;
}

u8* Audio_DisableVoicePeriodicPitchModulation(channel_t* channel, u8* p) {
    channel->wobble_on_speed = 0;
    return p;
}

u8* Audio_SetVoiceDefaultVelocity(channel_t* channel, u8* p) {
    channel->wobble_off_speed = *p++;
    // Setting the fixed velocity also ends the reading of a velocity byte per note.
    channel->wobble_on_speed = 0;
    return p;
}

u8* func_80036D60(channel_t* channel, u8* p) {
    // Halving brings 0 to 255 into the pan range of 0 to 127, so 128 becomes the centre, 64.
    channel->pan = static_cast<u8>(*p++ >> 1);
    return p;
}

u8* Audio_SkipVoiceCommandWord(channel_t* /*channel*/, u8* p) {
    return p + 2;
}

u8* Audio_SetVoiceSubEnvelopePointer(channel_t* channel, u8* p) {
    const u8 index = *p++;
    if (channel->song_addr != nullptr) {
        u8* song = reinterpret_cast<u8*>(channel->song_addr);
        // The map's offset is still big-endian, because PrepareSong swaps only the header and the
        // stream tables. It counts from the song header.
        channel->pdrums = song + Lumo::LoadBe32(song + channel->song_addr->drum_table + 4 * index);
    }
    return p;
}

u8* func_80036DB4(channel_t* channel, u8* p) {
    channel->pdrums = nullptr;
    return p;
}

u8* Audio_SkipVoiceCommandByte(channel_t* /*channel*/, u8* p) {
    return p + 1;
}

// A jump: three 16-bit offsets, each from the start of its own stream, move the notes, the volume
// and the bend together. The repeat counts return to 1, as in a fresh channel.
u8* Audio_SetVoiceEnvelopePointers(channel_t* channel, u8* p) {
    const u16 stream = Lumo::LoadBe16(p);
    const u16 volume = Lumo::LoadBe16(p + 2);
    const u16 bend = Lumo::LoadBe16(p + 4);
    // A channel without a side stream keeps none rather than reading from an offset of nothing.
    if (channel->pvolumebase_offset != nullptr) {
        channel->pvolumebase = channel->pvolumebase_offset + volume;
        channel->cont_vol_repeat_count = 1;
    }
    if (channel->ppitchbendbase_offset != nullptr) {
        channel->ppitchbendbase = channel->ppitchbendbase_offset + bend;
        channel->cont_pb_repeat_count = 1;
    }
    return channel->pbase + stream;
}

u8* func_80036E30(channel_t* channel, u8* p) {
    channel->reverb = *p++;
    return p;
}

u8* Audio_SetRandomVoiceDetune(channel_t* channel, u8* p) {
    const u8 range = p[0];
    const auto base = static_cast<s8>(p[1]);
    // Replaces the transpose, rather than adding to it, and leaves the fine tuning alone.
    channel->transpose = static_cast<s8>(Player::RandomOf(range) + base);
    return p + 2;
}

u8* Audio_SetRandomVoiceVolume(channel_t* channel, u8* p) {
    const u8 range = p[0];
    const u8 base = p[1];
    // The sum has to fit a byte: 200 + 60 would wrap to 4.
    channel->volume = static_cast<u8>(Player::RandomOf(range) + base);
    return p + 2;
}

u8* func_80036EE0(channel_t* channel, u8* p) {
    const u8 range = p[0];
    const u8 base = p[1];
    // Unlike the plain pan command this one does not halve, so range and base are on the 0 to 127
    // scale.
    channel->pan = static_cast<u8>(Player::RandomOf(range) + base);
    return p + 2;
}

u8* func_80036F30(channel_t* channel, u8* p) {
    channel->volume = *p++;
    return p;
}

u8* func_80036F40(channel_t* channel, u8* p) {
    const u16 number = Player::ReadCoded(p);
    // The new sound ranks one above this channel. The volume passed here lasts only until
    // JoinHandle copies this channel's volume_scale over it.
    const s32 handle = func_80037828(number, channel->volume, channel->sweep_amount, 0, channel->priority + 1);
    if (handle != 0) {
        Player::JoinHandle(channel, handle);
    }
    return p;
}

u8* Audio_SetVoiceVolumeScale(channel_t* channel, u8* p) {
    // Sets the bend range; an operand of 2 gives the default of 1/32. The bend in force is worked
    // out again at once.
    channel->bendrange = static_cast<f32>(*p++) / 64.0f;
    channel->pitchbend_calc = channel->pitchbend * channel->bendrange;
    return p;
}

u8* Audio_SetVoicePanModulation(channel_t* channel, u8* p) {
    channel->wobble_counter = *p++;
    if (channel->wobble_counter == 0) {
        // Stopping the sweep also returns the pan scale to 128, the value of a fresh channel.
        channel->sweep_amount = 128;
    }
    return p;
}

u8* func_800370AC(channel_t* channel, u8* p) {
    const u16 index = Player::ReadCoded(p);
    // fx_block is set only when a block sound is started, so on other channels it is null, the
    // start is refused and the handle is 0.
    const s32 handle = func_8003821C(channel->fx_sample_bank, channel->fx_block, index, channel->volume_scale,
                                     channel->sweep_amount, 0, channel->priority + 1);
    if (handle != 0) {
        Player::JoinHandle(channel, handle);
    }
    return p;
}

} // extern "C"
