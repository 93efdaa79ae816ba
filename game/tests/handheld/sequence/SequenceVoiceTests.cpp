/*
 * Exercises the sequence engine one voice feature at a time: envelopes, pitch changes, note
 * volumes, note allocation, scripts, the sequence cache and whole output buffers. Some tests fill
 * a zeroed state struct by hand and call a single update on it; others write a small bytecode
 * script over the loaded sequence, force ticks and then look at the player, channel, layer and
 * note that result. They work on the engine's global voices and tables, which the base fixture
 * sets up first, so a font and a running player exist before a test body starts. Expected values
 * are worked out by hand from the script bytes and the fixture's tables.
 */
#include "SequenceEngineFixture.h"

#include "game/handheld/sequence/audio_engine_synthesis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace SequenceEngineTesting;

namespace {

// Envelopes, notes and scripts of the engine, with the fixture's font loaded and sequence 2 started on the
// player; a test writes its own script over that sequence.
class SequenceVoices : public SequenceEngine {
protected:
    // The base fixture has to come first, since the font and the sequence are loaded into the
    // engine it prepares. A fatal assertion here keeps the test body from running on a player that
    // did not start.
    void SetUp() override {
        SequenceEngine::SetUp();
        ASSERT_NE(AudioLoad_SyncLoadFont(0), nullptr);
        AudioLoad_SyncInitSeqPlayer(0, 2);
        ASSERT_TRUE(Player().Has(PLAYER_ENABLED));
    }

    SequencePlayer& Player() { return TheAudioVoices().player; }
    SequenceChannel& Channel(int i) { return *Player().channels[i]; }

    // Replaces the sequence's script and restarts the player at its first byte.
    void Script(const std::vector<u8>& bytes) {
        // The copy has no bounds check: a script must fit in the bytes of the loaded sequence.
        // Bytes beyond its end keep their old content, so a script has to end or wait before it
        // runs past its own last command.
        std::memcpy(Player().seqData, bytes.data(), bytes.size());
        // Without these resets the player would go on from its old place, inside old loops, or
        // first sit out the old delay. The enabled flag, the channels and their layers are left as
        // they were, so a test that needs them fresh sees to that itself.
        Player().scriptState.pc = Player().seqData;
        Player().scriptState.depth = 0;
        Player().delay = 0;
    }

    // Runs player ticks until one of them runs the script.
    void Tick(int ticks = 1) {
        for (int i = 0; i < ticks; i++) {
            // Puts the accumulator exactly one tempo step short of the unit, so that the next step
            // reaches it and the script runs. It is worked out again on each pass because a script
            // may change the tempo.
            Player().tempoAcc = static_cast<u16>(E().params.tempoUnit - Player().tempo);
            AudioSeq_ProcessSequences(0);
        }
    }

    // Searches by the note's own link to its layer, not by the layer's link to the note, so a test
    // can check that the two agree. Null means that no note belongs to the layer.
    Note* NoteOf(SequenceLayer* layer) {
        AudioVoices& v = TheAudioVoices();
        for (s32 i = 0; i < E().params.noteCount; i++) {
            if (v.notes[i].playbackState.parentLayer == layer) {
                return &v.notes[i];
            }
        }
        return nullptr;
    }

    // Packs each point as two 16-bit values, high byte first, four bytes a point. The casts to
    // unsigned keep the bit pattern of negative delays: -2 becomes 0xFF 0xFE, and an argument of
    // 30000 becomes 0x75 0x30.
    static std::vector<u8> Envelope(std::initializer_list<std::pair<s16, s16>> points) {
        std::vector<u8> bytes;
        for (auto [delay, arg] : points) {
            bytes.push_back(static_cast<u8>(static_cast<u16>(delay) >> 8));
            bytes.push_back(static_cast<u8>(delay));
            bytes.push_back(static_cast<u8>(static_cast<u16>(arg) >> 8));
            bytes.push_back(static_cast<u8>(arg));
        }
        return bytes;
    }
};

TEST_F(SequenceVoices, AnEnvelopePointTooShortToCountStillTakesOneUpdate) {
    // One point of delay 1: 1 x 0.75 quarter-frame updates truncates to none.
    const std::vector<u8> envelope = Envelope({{1, 32767}, {0, 0}});
    AdsrState adsr{};
    AudioEffects_InitAdsr(&adsr, envelope.data(), nullptr);
    adsr.state = ADSR_STATE_INITIAL;
    // The point's level is reached in this single update: 32767 is full level, and its square is
    // 1.0.
    EXPECT_FLOAT_EQ(AudioEffects_UpdateAdsr(&adsr), 1.0f);
    EXPECT_EQ(adsr.state, ADSR_STATE_LOOP);
    AudioEffects_UpdateAdsr(&adsr);
    EXPECT_EQ(adsr.state, ADSR_STATE_DISABLED) << "the end point follows on the next update";
}

// A delay of -2 makes the point a jump, here to point 30000. At four bytes a point that is 120000
// bytes away. The envelope has to end silently instead of reading there.
TEST_F(SequenceVoices, AnEnvelopeJumpingPastTheHeapReadsAsItsEnd) {
    // Loaded data may name any point; the last bytes of the heap jump far beyond it.
    u8* envelope = E().heap.data() + E().heap.size() - 4;
    const std::vector<u8> point = Envelope({{-2, 30000}});
    std::memcpy(envelope, point.data(), 4);
    AdsrState adsr{};
    AudioEffects_InitAdsr(&adsr, envelope, nullptr);
    adsr.state = ADSR_STATE_INITIAL;
    EXPECT_EQ(AudioEffects_UpdateAdsr(&adsr), 0.0f);
    EXPECT_EQ(adsr.state, ADSR_STATE_DISABLED);
}

// The first update only turns the request into the decay state and leaves the level alone. The
// next three take it from 0.5 to 0.3, to 0.1 and then below zero, where it is held at 0 and the
// envelope ends.
TEST_F(SequenceVoices, ADecayWithoutSustainFallsToSilenceAndEnds) {
    AdsrState adsr{};
    adsr.state = ADSR_STATE_HANG;
    adsr.current = 0.5f;
    adsr.fadeOutVel = 0.2f;
    adsr.action = ADSR_ACTION_DECAY;
    AudioEffects_UpdateAdsr(&adsr);
    EXPECT_EQ(adsr.state, ADSR_STATE_DECAY);
    int updates = 0;
    // The limit of 10 turns an envelope that does not end into a failed count instead of an
    // endless loop.
    while (adsr.state != ADSR_STATE_DISABLED && updates < 10) {
        AudioEffects_UpdateAdsr(&adsr);
        updates++;
    }
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(adsr.current, 0.0f);
}

TEST_F(SequenceVoices, AnEnvelopePointAimsAtTheSquareOfItsLevel) {
    // Half level over four quarter frames: three updates of 0.75 towards a quarter of full level.
    const std::vector<u8> envelope = Envelope({{4, 16384}, {-1, 0}});
    AdsrState adsr{};
    AudioEffects_InitAdsr(&adsr, envelope.data(), nullptr);
    adsr.state = ADSR_STATE_INITIAL;
    for (int i = 0; i < 3; i++) {
        AudioEffects_UpdateAdsr(&adsr);
    }
    // The tolerance is needed because 16384 is slightly more than half of 32767, so its square
    // lies just above 0.25.
    EXPECT_NEAR(adsr.current, 0.25f, 0.0001f);
    AudioEffects_UpdateAdsr(&adsr);
    EXPECT_EQ(adsr.state, ADSR_STATE_HANG);
}

// From 0.0005 in steps of 0.0001 the level is still about 0.0001 after four updates, ten times the
// limit. The fifth brings it to about zero and ends the envelope.
TEST_F(SequenceVoices, AReleaseSoundsUntilItsLevelIsBelowAHundredThousandth) {
    AdsrState adsr{};
    adsr.state = ADSR_STATE_RELEASE;
    adsr.current = 0.0005f;
    adsr.fadeOutVel = 0.0001f;
    int updates = 0;
    while (adsr.state != ADSR_STATE_DISABLED && updates < 10) {
        AudioEffects_UpdateAdsr(&adsr);
        updates++;
    }
    EXPECT_EQ(updates, 5) << "a level of 0.0001 still sounds";
}

// Steps of 0.2 go from 0.5 to 0.3 and would then reach 0.1, below the sustain level. The second
// update therefore stops at 0.25 and changes the state.
TEST_F(SequenceVoices, ADecayWithSustainHoldsThenReleases) {
    AdsrState adsr{};
    adsr.state = ADSR_STATE_DECAY;
    adsr.current = 0.5f;
    adsr.fadeOutVel = 0.2f;
    adsr.sustain = 0.25f;
    AudioEffects_UpdateAdsr(&adsr);
    AudioEffects_UpdateAdsr(&adsr);
    EXPECT_EQ(adsr.state, ADSR_STATE_SUSTAIN);
    EXPECT_FLOAT_EQ(adsr.current, 0.25f);
    // The hold is limited: after 128 updates in sustain the envelope has moved on to release
    // without any request.
    for (int i = 0; i < 128; i++) {
        AudioEffects_UpdateAdsr(&adsr);
    }
    EXPECT_EQ(adsr.state, ADSR_STATE_RELEASE);
}

// Release wins when both bits are set, and both are cleared, so the decay request does not come
// back on a later update.
TEST_F(SequenceVoices, DecayAndReleaseAskedTogetherEndInRelease) {
    AdsrState adsr{};
    adsr.state = ADSR_STATE_HANG;
    adsr.current = 0.5f;
    adsr.action = ADSR_ACTION_DECAY | ADSR_ACTION_RELEASE;
    AudioEffects_UpdateAdsr(&adsr);
    EXPECT_EQ(adsr.state, ADSR_STATE_RELEASE);
    EXPECT_EQ(adsr.action, 0);
}

// A zeroed state is a disabled one. The update returns 0 although the stored level is 0.7, and it
// leaves the release bit set, unlike an update of a running envelope, which consumes its requests.
TEST_F(SequenceVoices, ADisabledEnvelopeIsSilentAndKeepsItsRequests) {
    AdsrState adsr{};
    adsr.current = 0.7f;
    adsr.action = ADSR_ACTION_RELEASE;
    EXPECT_EQ(AudioEffects_UpdateAdsr(&adsr), 0.0f);
    EXPECT_EQ(adsr.action, ADSR_ACTION_RELEASE);
}

// With an extent of 0 the result is exactly 1.0 whatever the rate, so the comparison needs no
// tolerance.
TEST_F(SequenceVoices, VibratoWithoutExtentLeavesThePitchAlone) {
    VibratoState vib{};
    vib.curve = mCurve;
    vib.rate = 5000.0f;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(AudioEffects_UpdateVibrato(&vib), 1.0f);
    }
    vib.extent = 4096.0f;
    // Starts the curve from a known place: one step of 5000 then lands in entry 5000 / 1024 = 4.
    // Its value of -28672 has the high byte -112, and adding 128 gives index 16 of the bend table.
    // An extent of 4096 applies that entry at full strength.
    vib.time = 0;
    // time 5000: curve entry 4, (4 - 32) x 1024 has high byte -112.
    EXPECT_FLOAT_EQ(AudioEffects_UpdateVibrato(&vib), mBendOne[128 - 112]);
}

// The first update uses up the delay and moves nothing else. The second therefore starts at time 0
// and gives the same bend as a vibrato without a delay.
TEST_F(SequenceVoices, AVibratoBendsOnlyAfterItsDelay) {
    VibratoState vib{};
    vib.curve = mCurve;
    vib.rate = 5000.0f;
    vib.extent = 4096.0f;
    vib.delay = 1;
    EXPECT_EQ(AudioEffects_UpdateVibrato(&vib), 1.0f);
    EXPECT_EQ(vib.time, 0u) << "the curve waits too";
    EXPECT_FLOAT_EQ(AudioEffects_UpdateVibrato(&vib), mBendOne[128 - 112]);
}

// Each update adds the remaining distance divided by the updates left: 400 / 4, then 300 / 3, 200
// / 2 and 100 / 1, so the steps are equal and the last one lands on the target.
TEST_F(SequenceVoices, AVibratoExtentGlidesAShareOfTheWayEachUpdate) {
    SequenceChannel& channel = Channel(0);
    channel.vibratoExtentTarget = 400;
    channel.vibratoExtentChangeDelay = 4;
    VibratoState vib{};
    // The target is read through the channel, so the vibrato state needs this link before its
    // first update.
    vib.channel = &channel;
    vib.extent = 0.0f;
    vib.extentChangeTimer = 4;
    const f32 expected[] = {100.0f, 200.0f, 300.0f, 400.0f};
    for (f32 extent : expected) {
        AudioEffects_UpdateVibrato(&vib);
        EXPECT_FLOAT_EQ(vib.extent, extent);
    }
    EXPECT_EQ(vib.extentChangeTimer, 0);
}

// The position grows by the speed on each update and indexes the table from its middle: 128 + 100
// = 228. The second step would give 328 and is held at 255, where the third stays too.
TEST_F(SequenceVoices, APortamentoPastItsTableKeepsTheLastEntry) {
    Portamento portamento{};
    portamento.speed = 100.0f;
    portamento.extent = 1.0f;
    EXPECT_FLOAT_EQ(AudioEffects_UpdatePortamento(&portamento), mBendOne[228]);
    EXPECT_FLOAT_EQ(AudioEffects_UpdatePortamento(&portamento), mBendOne[255]);
    EXPECT_FLOAT_EQ(AudioEffects_UpdatePortamento(&portamento), mBendOne[255]);
}

// One row of the rate table: the frequency ratio that goes in, the 16-bit rate expected, and
// whether the note has to be resampled in two parts.
struct RateCase {
    f32 freqScale;
    u16 fixedPoint;
    bool twoParts;
};

// Joins the prepared engine to the parameter, so each row runs with a fresh set-up.
class NoteRates : public SequenceVoices, public ::testing::WithParamInterface<RateCase> {};

TEST_P(NoteRates, TheResamplingRateHalvesFromTwoAndIsCapped) {
    NoteSampleState state{};
    AudioPlayback_NoteSetResamplingRate(&state, GetParam().freqScale);
    EXPECT_EQ(state.resamplingRateFixedPoint, GetParam().fixedPoint);
    EXPECT_EQ(state.Has(SAMPLE_STATE_TWO_PARTS), GetParam().twoParts);
}

// The rows sit on the edges. 1.999999 is still one part and truncates to 65535. 4.0 halves to 2.0,
// which would be 65536 and no longer fit in 16 bits, so it is capped, as is 5.0.
INSTANTIATE_TEST_SUITE_P(Rates, NoteRates,
                         ::testing::Values(RateCase{1.0f, 32768, false}, RateCase{1.999999f, 65535, false},
                                           RateCase{2.0f, 32768, true}, RateCase{3.0f, 49152, true},
                                           RateCase{4.0f, 65535, true}, RateCase{5.0f, 65535, true}));

TEST_F(SequenceVoices, AStrongRightPanInStereoKindOneSetsOnlyTheRight) {
    Note note{};
    note.sampleState.Set(SAMPLE_STATE_HEADSET_EFFECTS, true);
    NoteSubAttributes attributes{};
    attributes.pan = 127;
    // The kind is stored from bit 2 up, so kind one is 1 << 2, with both strong bits below it
    // clear.
    attributes.stereo.bits = 1 << 2;
    attributes.frequency = 1.0f;
    attributes.velocity = 1.0f;
    AudioPlayback_InitSampleState(&note, &attributes);
    EXPECT_TRUE(note.sampleState.Has(SAMPLE_STATE_STRONG_RIGHT));
    EXPECT_FALSE(note.sampleState.Has(SAMPLE_STATE_STRONG_LEFT));
    // The left side still gets 0.707 of the full 4095.999, which truncates to 2895, although the
    // pan is at its far right end.
    EXPECT_EQ(note.sampleState.targetVolLeft, static_cast<u16>(static_cast<s32>(0.707f * 4095.999f)));
}

// Kind 0 takes the strong sides from their bits alone, kind 1 from the pan alone. Kind 2 joins the
// two, and in kind 3 a set bit flips what the pan gives. So 0x0C | 2 at pan 127 turns the right
// side off again, while 0x0C | 1 adds the left to it. The pans 97, 96 and 31 mark the limits: 97
// is strong right, 96 is not, and 31 is strong left.
TEST_F(SequenceVoices, StereoKindsMakeTheStrongSidesFromThePanAndTheirOwnBits) {
    struct Case {
        u8 stereo;
        u8 pan;
        bool right;
        bool left;
    };
    // The kind sits in bits 2-3, the strong-right and strong-left bits below it.
    const Case cases[] = {
        {0x00 | 2, 127, true, false}, {0x04, 97, true, false},       {0x04, 96, false, false},
        {0x04, 31, false, true},      {0x04 | 1, 64, false, false},  {0x08 | 1, 127, true, true},
        {0x08, 64, false, false},     {0x0C | 2, 127, false, false}, {0x0C | 1, 127, true, true},
    };
    for (const Case& c : cases) {
        Note note{};
        note.sampleState.Set(SAMPLE_STATE_HEADSET_EFFECTS, true);
        NoteSubAttributes attributes{};
        attributes.pan = c.pan;
        attributes.stereo.bits = c.stereo;
        attributes.frequency = 1.0f;
        attributes.velocity = 1.0f;
        AudioPlayback_InitSampleState(&note, &attributes);
        EXPECT_EQ(note.sampleState.Has(SAMPLE_STATE_STRONG_RIGHT), c.right)
            << "stereo 0x" << std::hex << int{c.stereo} << std::dec << ", pan " << int{c.pan};
        EXPECT_EQ(note.sampleState.Has(SAMPLE_STATE_STRONG_LEFT), c.left)
            << "stereo 0x" << std::hex << int{c.stereo} << std::dec << ", pan " << int{c.pan};
    }
}

// Pan mode 3 is the mono one and gives both sides 0.707. The velocity of 2.0 must give the same
// volumes as 1.0, where an uncapped one would double them.
TEST_F(SequenceVoices, MonoGivesBothSidesTheSameVolumeAndVelocityIsCappedAtOne) {
    // A rising table makes the index visible in the result. In pan mode 0 a pan of 32 reads entry
    // 32 for the left, 0.25 or 1023, and entry 127 - 32 = 95 for the right, 95 / 128 or 3039.
    f32 panVolumes[128];
    for (int i = 0; i < 128; i++) {
        panVolumes[i] = i / 128.0f;
    }
    E().data.defaultPanVolumes = panVolumes;
    struct Case {
        u8 panMode;
        f32 velocity;
        u16 left;
        u16 right;
    };
    const u16 mono = static_cast<u16>(static_cast<s32>(0.707f * 4095.999f));
    const Case cases[] = {
        {3, 1.0f, mono, mono},
        {3, 2.0f, mono, mono},
        {0, 1.0f, static_cast<u16>(static_cast<s32>(0.25f * 4095.999f)),
         static_cast<u16>(static_cast<s32>((95 / 128.0f) * 4095.999f))},
    };
    for (const Case& c : cases) {
        E().params.panMode = c.panMode;
        Note note{};
        NoteSubAttributes attributes{};
        attributes.pan = 32;
        attributes.frequency = 1.0f;
        attributes.velocity = c.velocity;
        AudioPlayback_InitSampleState(&note, &attributes);
        EXPECT_EQ(note.sampleState.targetVolLeft, c.left)
            << "pan mode " << int{c.panMode} << ", velocity " << c.velocity;
        EXPECT_EQ(note.sampleState.targetVolRight, c.right)
            << "pan mode " << int{c.panMode} << ", velocity " << c.velocity;
    }
}

TEST_F(SequenceVoices, ASequenceStartsAChannelWhoseLayerPlaysANote) {
    // Addresses in a script count from its first byte: 0x90 starts channel 0 at 0x0010, and the
    // zeros fill the rows so that the channel's commands begin there and the layer's at 0x0020. A
    // command added to a row must take the place of padding, or those addresses point to the wrong
    // bytes. 0xFD 0x7F waits 127 ticks, which keeps the player and the channel alive while the
    // note plays.
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            // channel: instrument 0, layer 0 at 0x20, wait
            0xC1, 0x00, 0x88, 0x00, 0x20, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            // layer: velocity 127, semitone 39 for 48 ticks, then the end
            0xC1, 0x7F, 0x27, 0x30, 0xFF});
    Tick();
    ASSERT_TRUE(Channel(0).Has(CHANNEL_ENABLED));
    SequenceLayer* layer = Channel(0).layers[0];
    ASSERT_NE(layer, nullptr);
    Note* note = NoteOf(layer);
    ASSERT_NE(note, nullptr);
    // The note was found by its link to the layer; this checks the link the other way.
    EXPECT_EQ(layer->note, note);
    EXPECT_EQ(layer->delay, 48);
    // The gate is a share of 256: 48 x 128 / 256 = 24 ticks.
    EXPECT_EQ(layer->gateDelay, 24) << "half the delay at the default gate of 0x80";
    EXPECT_FLOAT_EQ(layer->velocitySquare, 1.0f) << "velocity 127 is full";
    EXPECT_FLOAT_EQ(layer->freqScale, mFreq[39] * 1.5f);
    const u32 sound = AudioPlayback_GetInstrumentTunedSample(Channel(0).instrument, 39);
    EXPECT_EQ(note->sampleState.tunedSample, sound);
    EXPECT_TRUE(note->sampleState.Has(SAMPLE_STATE_ENABLED));
    EXPECT_EQ(note->playbackState.priority, 3);
    EXPECT_GT(note->sampleState.targetVolLeft, 0) << "the envelope rose and the note sounds";

    // At the gate the note decays; at the end of the delay the layer's script ends.
    for (int i = 0; i < 24 && layer->Has(LAYER_ENABLED); i++) {
        Tick();
    }
    EXPECT_EQ(note->playbackState.unk_04, 1) << "decaying";
    // The 24 ticks left of the delay, with a few to spare, bring the layer to its 0xFF.
    Tick(30);
    EXPECT_FALSE(layer->Has(LAYER_ENABLED));
}

TEST_F(SequenceVoices, AllocationFailsWhenEveryNoteOutranksTheLayer) {
    SequenceChannel& channel = Channel(0);
    Player().Set(PLAYER_ENABLED, true);
    channel.notePriority = 2;
    AudioVoices& v = TheAudioVoices();
    // Every note active in the global pool at priority 5.
    for (s32 i = 0; i < E().params.noteCount; i++) {
        Note& note = v.notes[i];
        // A note is linked into one list at a time through its own list item, so it has to leave
        // its old list before it is pushed onto another.
        AudioPlayback_AudioListRemove(&note.listItem);
        AudioSeq_AudioListPushBack(&v.globalPool.active, &note.listItem);
        note.playbackState.priority = 5;
    }
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&channel, 0), 0);
    SequenceLayer* layer = channel.layers[0];
    // A value other than 0, so that the 0 below can only come from the failed allocation.
    layer->status = 3;
    EXPECT_EQ(AudioPlayback_AllocNote(layer), nullptr);
    EXPECT_EQ(layer->status, 0);
    // Below the layer's priority a note is stolen.
    v.notes[1].playbackState.priority = 1;
    // With priority 1 against the channel's 2, note 1 may be taken. The layer is recorded only as
    // the wanted parent, because the note has to finish its old sound first.
    EXPECT_EQ(AudioPlayback_AllocNote(layer), &v.notes[1]);
    EXPECT_EQ(v.notes[1].playbackState.wantedParentLayer, layer);
    EXPECT_EQ(v.notes[1].listItem.pool, &v.globalPool);
}

// Both notes have priority 1, so only the list they are in can decide between them. A pool of the
// test's own keeps other notes out of the choice.
TEST_F(SequenceVoices, AReleasingNoteIsTakenBeforeAnActiveOneOfEqualPriority) {
    AudioVoices& v = TheAudioVoices();
    NotePool pool{};
    AudioPlayback_InitNoteLists(&pool);
    Note& releasing = v.notes[0];
    Note& active = v.notes[1];
    for (Note* note : {&releasing, &active}) {
        AudioPlayback_AudioListRemove(&note->listItem);
        note->playbackState.priority = 1;
    }
    AudioSeq_AudioListPushBack(&pool.releasing, &releasing.listItem);
    AudioSeq_AudioListPushBack(&pool.active, &active.listItem);
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&Channel(0), 0), 0);
    EXPECT_EQ(AudioPlayback_AllocNoteFromActive(&pool, Channel(0).layers[0]), &releasing);
}

TEST_F(SequenceVoices, TheLowestPriorityBelowTheLimitIsFoundTheLaterAmongEquals) {
    AudioVoices& v = TheAudioVoices();
    NotePool pool{};
    AudioPlayback_InitNoteLists(&pool);
    // Notes 1 and 3 share the lowest priority, and the push order makes note 3 the later one in
    // the list. The limit itself is excluded, so a limit of 1 finds nothing.
    const u8 priorities[] = {3, 1, 4, 1};
    for (int i = 0; i < 4; i++) {
        AudioPlayback_AudioListRemove(&v.notes[i].listItem);
        v.notes[i].playbackState.priority = priorities[i];
        AudioSeq_AudioListPushBack(&pool.active, &v.notes[i].listItem);
    }
    EXPECT_EQ(AudioPlayback_FindNodeWithPrioLessThan(&pool.active, 2), &v.notes[3]);
    EXPECT_EQ(AudioPlayback_FindNodeWithPrioLessThan(&pool.active, 1), nullptr) << "1 is not below 1";
}

// Filling the pool moves a note out of the global list into the channel's, taken from the tail.
// Allocation then has to return that same note although the global pool may have others.
TEST_F(SequenceVoices, AChannelPoolFillsFromTheGlobalTailAndIsTriedFirst) {
    AudioVoices& v = TheAudioVoices();
    SequenceChannel& channel = Channel(0);
    AudioPlayback_NotePoolFill(&channel.notePool, 1);
    ASSERT_EQ(channel.notePool.disabled.u.count, 1);
    EXPECT_EQ(channel.notePool.disabled.prev->u.note, &v.notes[3]) << "the global list's last note";
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&channel, 0), 0);
    channel.noteAllocPolicy = 0;
    EXPECT_EQ(AudioPlayback_AllocNote(channel.layers[0]), &v.notes[3]) << "the channel's own free note first";
}

TEST_F(SequenceVoices, ADecayingNoteSustainsAtTheChannelsShareOfItsLevel) {
    SequenceChannel& channel = Channel(0);
    channel.Set(CHANNEL_ENABLED, true);
    AudioSeq_SetInstrument(&channel, 0);
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&channel, 0), 0);
    SequenceLayer* layer = channel.layers[0];
    Note* note = AudioPlayback_AllocNote(layer);
    ASSERT_NE(note, nullptr);
    // The decay reaches the note through the layer, and there is no script here to set this link.
    layer->note = note;
    note->playbackState.adsr.current = 0.5f;
    // The sustain is a share of 256 of the level at the moment the decay starts: 128 / 256 x 0.5 =
    // 0.25.
    channel.adsr.sustain = 128;
    AudioPlayback_SeqLayerNoteDecay(layer);
    EXPECT_EQ(note->playbackState.unk_04, 1) << "decaying";
    EXPECT_FLOAT_EQ(note->playbackState.adsr.sustain, 0.25f);
}

// The three factors 0.5, 1.0 and 1.0 multiply to 0.5, which is squared to 0.25. The note's
// velocity is that volume times the layer's squared velocity of 1.0.
TEST_F(SequenceVoices, ChannelSoundSquaresTheVolumeAndMixesThePans) {
    SequenceChannel& channel = Channel(0);
    channel.Set(CHANNEL_ENABLED, true);
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&channel, 0), 0);
    SequenceLayer* layer = channel.layers[0];
    layer->Set(LAYER_ENABLED, true);
    layer->note = &TheAudioVoices().notes[0];
    layer->Set(LAYER_PROPERTIES_NEED_INIT, true);
    layer->pan = 64;
    layer->velocitySquare2 = 1.0f;
    Player().appliedFadeVolume = 1.0f;
    channel.volume = 0.5f;
    channel.volumeScale = 1.0f;
    channel.panChannelWeight = 0;
    channel.changes = CHANGE_VOLUME | CHANGE_PAN;
    AudioEffects_SequenceChannelProcessSound(&channel, 0);
    EXPECT_FLOAT_EQ(channel.appliedVolume, 0.25f);
    EXPECT_FLOAT_EQ(layer->noteVelocity, 0.25f);
    EXPECT_EQ(layer->notePan, 64) << "a weight of 0 leaves the layer's pan";
}

// One step would lead from 0.9 to 1.4 or to -1.1, so each velocity runs into one of the limits.
TEST_F(SequenceVoices, APlayersFadeVolumeStaysWithinZeroAndOne) {
    for (f32 velocity : {0.5f, -2.0f}) {
        Player().fadeTimer = 2;
        Player().fadeVolume = 0.9f;
        Player().fadeVelocity = velocity;
        AudioEffects_SequencePlayerProcessSound(&Player());
        EXPECT_FLOAT_EQ(Player().fadeVolume, velocity > 0 ? 1.0f : 0.0f) << velocity;
    }
}

// A tempo of 0 would add nothing to the accumulator, and the script would not run again, so it is
// raised to 1. The 0xFF after it ends the script in the same tick.
TEST_F(SequenceVoices, TempoZeroBecomesOneAndTheScriptEndDisablesThePlayer) {
    Script({0xDD, 0x00, 0xFF});
    Tick();
    EXPECT_EQ(Player().tempo, 1);
    EXPECT_FALSE(Player().Has(PLAYER_ENABLED));
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_DISCARDABLE) << "its sequence may go";
}

TEST_F(SequenceVoices, PlayerCommandsSetTempoLoopAndPorts) {
    Player().soundScriptIO[1] = 5;
    // Tempo 255 x 48 and a tempo change of -1 x 48; a body run three times; ports 0, 1 and 2.
    Script({0xDD, 0xFF, 0xDC, 0xFF, 0xCC, 0x00, 0xF8, 0x03, 0xC8, 0xFF, 0xF7, 0x70, 0x81, 0x72, 0xFD, 0x7F});
    Tick();
    EXPECT_EQ(Player().tempo, E().params.tempoUnit) << "at most the tempo unit";
    EXPECT_EQ(Player().tempoChange, -48);
    EXPECT_EQ(Player().soundScriptIO[0], 3) << "the loop's body ran three times";
    EXPECT_EQ(Player().soundScriptIO[2], 5);
    EXPECT_EQ(Player().soundScriptIO[1], -1) << "reading port 1 empties it";
}

TEST_F(SequenceVoices, NoteVelocitiesAreSquaredCappedAndVaried) {
    // A channel of large notes: a velocity byte of 200 counts as 127.
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,   0xC4, 0xC1, 0x00,
            0x88, 0x00, 0x20, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0x27, 0x30, 200, 0x80, 0xFF});
    Tick();
    SequenceLayer* layer = Channel(0).layers[0];
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->velocitySquare, 1.0f);

    // Small notes again; a velocity variance of 50 with a random value whose bit 15 is clear raises the velocity
    // by 34 %.
    AudioSeq_SequenceChannelDisable(&Channel(0));
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0,    0,    0, 0, 0, 0, 0, 0, 0,    0,    0,    0xC3, 0xB9, 50,
            0xC1, 0x00, 0x88, 0x00, 0x20, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0xC1, 0x40, 0x27, 0x30, 0xFF});
    // The random value is fixed before the tick that starts the note. 0x4000 is 16384, and 16384
    // modulo the variance of 50 is 34, the percentage expected below.
    gAudioEngineOutput.randomValue = 0x4000;
    Tick();
    layer = Channel(0).layers[0];
    ASSERT_NE(layer, nullptr);
    // The velocity of 0x40 is 64 of 127, squared: 4096 / 16129, about 0.254. The variance goes
    // only into the second value, about 0.340, and the first stays as written.
    const f32 square = 64.0f * 64.0f / 16129.0f;
    EXPECT_FLOAT_EQ(layer->velocitySquare, square);
    EXPECT_FLOAT_EQ(layer->velocitySquare2, square + square * 34 / 100.0f);
}

// The stack of a script holds four loops. The fifth 0xF8 ends the script before the wait is read,
// while four of them leave a depth of 4 and reach the delay of 16.
TEST_F(SequenceVoices, AFifthNestedLoopEndsTheScriptInsteadOfOverrunningTheStack) {
    Script({0xF8, 2, 0xF8, 2, 0xF8, 2, 0xF8, 2, 0xF8, 2, 0xFD, 0x10});
    Tick();
    EXPECT_FALSE(Player().Has(PLAYER_ENABLED));
    Script({0xF8, 2, 0xF8, 2, 0xF8, 2, 0xF8, 2, 0xFD, 0x10});
    // The first script disabled the player, and loading another does not enable it again.
    Player().Set(PLAYER_ENABLED, true);
    Tick();
    EXPECT_TRUE(Player().Has(PLAYER_ENABLED));
    EXPECT_EQ(Player().scriptState.depth, 4);
    EXPECT_EQ(Player().delay, 0x10);
}

// The short note 0x67 is 0x27 with bit 6 set and has no delay byte, so it takes the default of 9
// that 0xC3 set between the two notes. The last delay stays at the 5 of the long note, because a
// short one does not store its own.
TEST_F(SequenceVoices, AShortNoteUsesTheDefaultDelayAndKeepsTheLastOne) {
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC1, 0x00, 0x88, 0x00, 0x20, 0xFD, 0x7F, 0,
            0, 0, 0, 0, 0, 0, 0, 0,
            // a long note of 5, a default delay of 9, then a short note
            0x27, 0x05, 0xC3, 0x09, 0x67, 0xFF});
    Tick();
    SequenceLayer* layer = Channel(0).layers[0];
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->delay, 5);
    Tick(5);
    EXPECT_EQ(layer->delay, 9);
    EXPECT_EQ(layer->lastDelay, 5);
}

TEST_F(SequenceVoices, AChannelKeepsItsFontWhenTheAskedOneIsNotCached) {
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC6, 0x00, 0xFD, 0x7F});
    // An id other than the 0 that 0xC6 asks for, so that a changed font would show.
    Channel(0).fontId = 7;
    Tick();
    EXPECT_EQ(Channel(0).fontId, 7) << "sequence 2 lists no fonts";
}

// One command of each group of the channel's commands from 0xB0, each at the edges of its group.
TEST_F(SequenceVoices, ChannelCommandsOfEveryGroupSetTheirSetting) {
    // A command with its operands, a reader for the one field it should change, and the value that
    // field should then hold.
    struct Case {
        std::vector<u8> command;
        int (*read)(const SequenceChannel&);
        int expected;
    };
    // Some operands are scaled on the way in. The vibrato delay counts in sixteens, 2 x 16 = 32,
    // and the comb filter's gain is two bytes, high byte first. Volume 0x40 is 64 of 127 and the
    // volume scale 64 of 128. These two are compared in thousandths, cut to whole numbers: 503 and
    // 500.
    const Case cases[] = {
        {{0xB9, 0x21}, [](const SequenceChannel& c) { return int{c.velocityRandomVariance}; }, 0x21},
        {{0xBB, 0x03, 0x01, 0x02}, [](const SequenceChannel& c) { return int{c.combFilterGain}; }, 0x0102},
        {{0xCA, 0x40}, [](const SequenceChannel& c) { return int{c.muteBehavior}; }, 0x40},
        {{0xCE, 0x34}, [](const SequenceChannel& c) { return int{c.unk_CC}; }, 0x34},
        {{0xD2, 0x11}, [](const SequenceChannel& c) { return int{c.adsr.sustain}; }, 0x11},
        {{0xE3, 0x02}, [](const SequenceChannel& c) { return int{c.vibratoDelay}; }, 32},
        {{0xE6, 0x03}, [](const SequenceChannel& c) { return int{c.bookOffset}; }, 3},
        {{0xED, 0x44}, [](const SequenceChannel& c) { return int{c.gain}; }, 0x44},
        {{0xDF, 0x40}, [](const SequenceChannel& c) { return static_cast<int>(c.volume * 1000); }, 64000 / 127},
        {{0xE0, 0x40}, [](const SequenceChannel& c) { return static_cast<int>(c.volumeScale * 1000); }, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int{c.command[0]});
        // The same sixteen-byte player part for each case puts the tested command at 0x10, where
        // channel 0 starts.
        std::vector<u8> script = {0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        script.insert(script.end(), c.command.begin(), c.command.end());
        script.insert(script.end(), {0xFD, 0x7F});
        // The player is still in the 127-tick wait of the case before. Loading the script clears
        // that delay, so the next tick runs the new command.
        Script(script);
        Tick();
        EXPECT_EQ(c.read(Channel(0)), c.expected);
    }
}

TEST_F(SequenceVoices, ChannelPortsOfADisabledPlayerReadAsMinusOne) {
    Channel(3).soundScriptIO[2] = 9;
    // Reading the port once while the player runs shows that the -1 below comes from disabling it
    // and not from wrong arguments.
    EXPECT_EQ(AudioThread_GetChannelIO(0, 3, 2), 9);
    AudioSeq_SequencePlayerDisable(&Player());
    for (int channel = 0; channel < 16; channel++) {
        EXPECT_EQ(AudioThread_GetChannelIO(0, channel, 2), -1);
    }
}

// Half of 0.8 is 0.4, and the level from before is kept in the player's volume for the way back.
// With 4 frames instead of 0 the change is spread out: (0 - 0.8) / 4 = -0.2 a frame.
TEST_F(SequenceVoices, AFadeToHalfWithoutFramesIsImmediateAndFadesBack) {
    Player().fadeVolume = 0.8f;
    Audio_FadeSeqPlayerVolumeToPercent(0, 0, 50);
    EXPECT_FLOAT_EQ(Player().fadeVolume, 0.4f);
    EXPECT_FLOAT_EQ(Player().volume, 0.8f);
    Audio_FadeSeqPlayerVolumeBack(0, 0);
    EXPECT_FLOAT_EQ(Player().fadeVolume, 0.8f);
    Audio_FadeSeqPlayerVolumeToPercent(0, 4, 0);
    EXPECT_EQ(Player().fadeTimer, 4);
    EXPECT_FLOAT_EQ(Player().fadeVelocity, -0.2f);
}

TEST_F(SequenceVoices, TheTemporaryCacheEvictsTheSideNoPlayerPlays) {
    AudioTemporaryCache& cache = E().seqCache.temporary;
    ASSERT_EQ(cache.entries[0].id, 2) << "the playing sequence sits on side 0";
    ASSERT_NE(AudioLoad_SyncLoadSeq(0), nullptr);
    ASSERT_EQ(cache.entries[1].id, 0);
    // The next side points at the playing sequence, so the allocation has to pass it over and take
    // side 1, where sequence 0 then loses its loaded status.
    EXPECT_EQ(cache.nextSide, 0u);
    EXPECT_NE(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_TEMPORARY, 7), nullptr);
    EXPECT_EQ(cache.entries[0].id, 2);
    EXPECT_EQ(cache.entries[1].id, 7);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_NOT_LOADED);
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_COMPLETE);
}

TEST_F(SequenceVoices, ATemporarySideStillLoadingIsNeverEvicted) {
    AudioTemporaryCache& cache = E().seqCache.temporary;
    ASSERT_EQ(cache.entries[0].id, 2) << "the playing sequence sits on side 0";
    ASSERT_NE(AudioLoad_SyncLoadSeq(0), nullptr);
    ASSERT_EQ(cache.entries[1].id, 0);
    E().seqLoadStatus[0] = AUDIO_LOAD_LOADING;
    // Points the next allocation at the loading side. It must turn to side 0 instead, and the
    // sequence there gives way although the player is using it: a load in progress counts for more
    // than playing.
    cache.nextSide = 1;
    EXPECT_NE(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_TEMPORARY, 7), nullptr);
    EXPECT_EQ(cache.entries[1].id, 0) << "the loading side stays";
    EXPECT_EQ(cache.entries[0].id, 7);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_LOADING);
}

TEST_F(SequenceVoices, NothingStartsAPlayerWhileTheEngineHalts) {
    // The set-up has already started the player, so the flag must be cleared for the check to mean
    // anything.
    AudioSeq_SequencePlayerDisable(&Player());
    gAudioEngineOutput.haltCounter = 1;
    AudioLoad_SyncInitSeqPlayer(0, 2);
    EXPECT_FALSE(Player().Has(PLAYER_ENABLED));
}

TEST_F(SequenceVoices, AHeapResetRequestRunsItsPhasesAndReportsTheSpec) {
    ASSERT_EQ(AudioThread_ResetAudioHeap(0), 0);
    int buffers = 0;
    // The status stays 0 until the reset is finished, and each output buffer moves it forward. The
    // limit of 100 ends the loop if it does not finish.
    while (AudioThread_CheckSpecChange() == 0 && buffers < 100) {
        AudioEngine::RunOutputBuffer();
        buffers++;
    }
    // An exact count, so a change to the length of a phase shows up here.
    EXPECT_EQ(buffers, 29) << "five phases at full rate";
    EXPECT_EQ(E().resetPhase, 0);
    EXPECT_FALSE(Player().Has(PLAYER_ENABLED)) << "the reset stops the player";
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_NOT_LOADED) << "and forgets what was loaded";
}

TEST_F(SequenceVoices, AnOutputBufferOfAPlayingSequenceDecodesItsNote) {
    Script({0x90, 0x00, 0x10, 0xFD, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0xC1, 0x00, 0x88,
            0x00, 0x20, 0xFD, 0x7F, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0xC1, 0x7F, 0x27, 0x30, 0xFF});
    // Only the accumulator is prepared here, because the output buffer runs the sequences itself.
    // A tick of its own beforehand would already have used up the step that starts the note.
    Player().tempoAcc = static_cast<u16>(E().params.tempoUnit - Player().tempo);
    const s32 count = AudioEngine::RunOutputBuffer();
    ASSERT_GT(count, 0);
    // There are two command lists used in turn. The toggle is read after the run, and its lowest
    // bit picks the list to look at.
    const auto* list = reinterpret_cast<const AudioCmd*>(E().commandLists[gAudioEngineOutput.taskToggle & 1]);
    int decodes = 0;
    int loads = 0;
    for (s32 i = 0; i < count; i++) {
        // The top byte of a command's first word is its opcode.
        decodes += (list[i].w0 >> 24) == 0x01 ? 1 : 0;
        loads += (list[i].w0 >> 24) == 0x14 ? 1 : 0;
    }
    EXPECT_GT(decodes, 0) << "the ADPCM sample is decoded";
    EXPECT_GT(loads, 0) << "through the sample DMA buffers";
    EXPECT_EQ(E().droppedCommands, 0);
}

// Builds by hand what a script would: channel, instrument, layer and sound, then follows one note
// from its start through its release to its second start for the waiting layer.
TEST_F(SequenceVoices, AReleasedNoteStartsAgainForTheLayerWaitingForIt) {
    SequenceChannel& channel = Channel(0);
    channel.Set(CHANNEL_ENABLED, true);
    AudioSeq_SetInstrument(&channel, 0);
    ASSERT_EQ(AudioSeq_SeqChannelSetLayer(&channel, 0), 0);
    SequenceLayer* layer = channel.layers[0];
    layer->sound = AudioPlayback_GetInstrumentTunedSample(channel.instrument, 39);
    Note* note = AudioPlayback_AllocNote(layer);
    ASSERT_NE(note, nullptr);
    layer->note = note;
    // The first pass starts the note's envelope; without it there would be no sound to release.
    AudioPlayback_ProcessNotes();
    ASSERT_NE(note->playbackState.adsr.state, ADSR_STATE_DISABLED);

    AudioPlayback_SeqLayerNoteRelease(layer);
    // The note leaves its layer at once, while its sound is still fading. That leaves the parent
    // free to be set again later.
    EXPECT_EQ(note->playbackState.parentLayer, nullptr);
    EXPECT_EQ(note->playbackState.unk_04, 2) << "releasing";
    // Stands in for an allocation that steals the note, which records the new layer in the same
    // field.
    note->playbackState.wantedParentLayer = layer;
    int updates = 0;
    while (note->playbackState.parentLayer != layer && updates < 50) {
        AudioPlayback_ProcessNotes();
        updates++;
    }
    // From full level three updates of a third are enough to reach silence, and one more leaves
    // room for the restart.
    EXPECT_LE(updates, 4) << "the release falls by a third of full level an update";
    EXPECT_EQ(note->playbackState.parentLayer, layer);
    EXPECT_EQ(note->playbackState.wantedParentLayer, nullptr);
    EXPECT_EQ(note->playbackState.unk_04, 0);
    EXPECT_EQ(note->playbackState.priority, channel.notePriority);
    EXPECT_EQ(note->playbackState.vibratoState.active, 1);
    EXPECT_EQ(TheAudioVoices().globalPool.active.prev, &note->listItem) << "at the tail of the active list";
}

} // namespace
