/*
 * Checks how transform curves and event tracks are stepped, read and applied to a display object.
 * A helper writes the curve header, channels, keys and event tables at fixed offsets in one block
 * of bytes, either as big-endian console data or as lifted host data, and hands out console
 * addresses for them. A test writes its data, binds it to the fixture's object, moves the render
 * counter and opens a context, and then asks for values; the evaluators read the frame from that
 * global context, so a render must come first. Playback positions are 16.16 fixed point, and
 * binding or setting a frame takes effect on the next render.
 */
#include "fakes/SceneGraphFixture.h"

#include "game/models/model_animation_events.h"
#include "game/scene/geo_render_internal.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/memmap.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace SceneTesting;

namespace {

Vec3f kAnimZero = {0, 0, 0};
Vec3s kAnimNoTurn = {0, 0, 0};
Vec3f kAnimUnit = {1, 1, 1};

// The blocks must not overlap. The curve header takes 28 bytes, channels take 10 bytes each so
// that 22 fit before the scales, and the event header takes 20 bytes. The track table has room for
// eight tracks of 4 bytes, which leaves 192 bytes for frame values.
constexpr u32 kCurveAt = 0x000;
constexpr u32 kChannelsAt = 0x020;
constexpr u32 kScalesAt = 0x100;
constexpr u32 kRotationsAt = 0x180;
constexpr u32 kTranslationsAt = 0x200;
constexpr u32 kEventsAt = 0x300;
constexpr u32 kTrackTableAt = 0x320;
constexpr u32 kFrameValuesAt = 0x340;
constexpr u32 kBlobBytes = 0x400;

// By default a curve plays frames 0 to 9 and then returns to frame 2, since endFrame is one past
// the last frame shown.
struct CurveShape {
    s16 flags = 0;
    s16 startFrame = 0;
    s16 loopStart = 2;
    u16 channelCount = 3;
    u16 endFrame = 10;
};

// A count of 1 means that the matching index field is the value itself, so a scaleIndex of 1000 is
// a constant scale. With a larger count the field is the position of the first key in the shared
// key array.
struct ChannelKeys {
    u8 scaleCount, rotationCount, translationCount;
    u16 scaleIndex, rotationIndex, translationIndex;
};

enum class AnimDataForm { Raw, Lifted };

// Track records as raw console bytes in a registered data blob, or as lifted data in host order, addressed through
// their console addresses.
class AnimBlob {
public:
    explicit AnimBlob(AnimDataForm form = AnimDataForm::Raw) : mForm(form), mBytes(kBlobBytes, 0) {
        if (form == AnimDataForm::Raw) {
            // The address that comes back is the one used for all pointers in the data, so nothing
            // may assume that it equals the address passed in.
            mBase = Port_VAlloc(mBytes.data(), kBlobBytes, 0x80200000u);
        } else {
            mBase = 0x80100000u;
            mSym = {mBase, kBlobBytes, kBlobBytes / 4, 0, 0, 0, 0, mBytes.data()};
            mTables = {mImages, 1, &mSym, 1, mTypes, 1, mOps, 1, nullptr, 0, nullptr, 0, nullptr, 0, -1};
            // The tables point into this object's own members, so they have to be removed again
            // before the object goes away.
            Port::Lift::SetTables(&mTables);
        }
    }
    ~AnimBlob() {
        if (mForm == AnimDataForm::Raw) {
            Port_VFree(mBytes.data());
        } else {
            Port::Lift::Reset();
        }
    }
    // A copy would release the same registration twice, and its tables would still point at the
    // first object's members.
    AnimBlob(const AnimBlob&) = delete;
    AnimBlob& operator=(const AnimBlob&) = delete;

    // At gives the console address that is stored in the data and passed to the game; Host gives
    // the host pointer to the same byte. Only the latter may be dereferenced here.
    u32 At(u32 offset) const { return mBase + offset; }
    u8* Host(u32 offset) { return mBytes.data() + offset; }

    // Raw data is big-endian; lifted data is in host order, little-endian on every supported host.
    void Be16(u32 at, u32 v) {
        if (mForm == AnimDataForm::Raw) {
            Lumo::StoreBe16(Host(at), static_cast<u16>(v));
        } else {
            Lumo::StoreLe16(Host(at), static_cast<u16>(v));
        }
    }
    void Be32(u32 at, u32 v) {
        if (mForm == AnimDataForm::Raw) {
            Lumo::StoreBe32(Host(at), v);
        } else {
            Lumo::StoreLe32(Host(at), v);
        }
    }

    // Pointers inside the header are written as 32-bit console addresses, not as host pointers.
    // Bytes 2 and 3 are left at zero.
    void Curve(const CurveShape& c) {
        Be16(kCurveAt, static_cast<u16>(c.flags));
        Be16(kCurveAt + 4, static_cast<u16>(c.startFrame));
        Be16(kCurveAt + 6, static_cast<u16>(c.loopStart));
        Be16(kCurveAt + 8, c.channelCount);
        Be16(kCurveAt + 10, c.endFrame);
        Be32(kCurveAt + 12, At(kChannelsAt));
        Be32(kCurveAt + 16, At(kScalesAt));
        Be32(kCurveAt + 20, At(kRotationsAt));
        Be32(kCurveAt + 24, At(kTranslationsAt));
    }
    void Channel(int n, const ChannelKeys& k) {
        // Records are 10 bytes apart, so channel 2 starts at 0x20 + 20 = 0x34. The three counts
        // are single bytes and need no byte order; byte 3 is skipped so that the indices start on
        // an even offset.
        const u32 at = kChannelsAt + 10 * static_cast<u32>(n);
        mBytes[at] = k.scaleCount;
        mBytes[at + 1] = k.rotationCount;
        mBytes[at + 2] = k.translationCount;
        Be16(at + 4, k.scaleIndex);
        Be16(at + 6, k.rotationIndex);
        Be16(at + 8, k.translationIndex);
    }
    void Shorts(u32 at, const std::vector<s16>& values) {
        for (size_t i = 0; i < values.size(); i++) {
            Be16(at + 2 * static_cast<u32>(i), static_cast<u16>(values[i]));
        }
    }
    // 12-bit fields back to back in big-endian 16-bit words.
    void Packed(u32 at, const std::vector<u32>& fields) {
        std::vector<u8> bits;
        for (u32 f : fields) {
            // Fields are split into bits, highest first, and regrouped into words. {0x123, 0xFFF,
            // 0x001} makes 36 bits, which become the words 0x123F, 0xFF00 and 0x1000.
            for (int b = 11; b >= 0; b--) {
                bits.push_back(static_cast<u8>((f >> b) & 1));
            }
        }
        // The length is rounded up to whole words and filled with zero bits, here from 36 to 48,
        // so the loop below never reads past the end.
        bits.resize((bits.size() + 15) / 16 * 16, 0);
        for (size_t w = 0; w < bits.size() / 16; w++) {
            u32 word = 0;
            for (int b = 0; b < 16; b++) {
                word = (word << 1) | bits[w * 16 + static_cast<size_t>(b)];
            }
            Be16(at + 2 * static_cast<u32>(w), word);
        }
    }
    // The header matches the curve's up to the end frame, with the track count in place of the
    // channel count. Each track is a key count followed by the index of its first value.
    void Events(s16 flags, s16 startFrame, s16 loopStart, u16 endFrame, const std::vector<EventTrackEntry>& tracks,
                const std::vector<u8>& values) {
        Be16(kEventsAt, static_cast<u16>(flags));
        Be16(kEventsAt + 4, static_cast<u16>(startFrame));
        Be16(kEventsAt + 6, static_cast<u16>(loopStart));
        Be16(kEventsAt + 8, static_cast<u16>(tracks.size()));
        Be16(kEventsAt + 10, endFrame);
        Be32(kEventsAt + 12, At(kTrackTableAt));
        Be32(kEventsAt + 16, At(kFrameValuesAt));
        for (size_t i = 0; i < tracks.size(); i++) {
            Be16(kTrackTableAt + 4 * static_cast<u32>(i), tracks[i].count);
            Be16(kTrackTableAt + 4 * static_cast<u32>(i) + 2, tracks[i].index);
        }
        // Frame values are single bytes and are copied as they are in both forms. They must fit in
        // the 192 bytes after kFrameValuesAt.
        std::copy(values.begin(), values.end(), mBytes.begin() + kFrameValuesAt);
    }

private:
    AnimDataForm mForm;
    // Sized once by the constructor and not resized afterwards, because the registration or the
    // lift symbol keeps the address of its data.
    std::vector<u8> mBytes;
    u32 mBase = 0;
    const FLiftImage mImages[1] = {{"animations", 0x80100000u, 0}};
    const FLiftType mTypes[1] = {{4, 4, 0, 1}};
    const FLiftOp mOps[1] = {{FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0}};
    FLiftSym mSym{};
    Port::Lift::Tables mTables{};
};

class ModelAnimationTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // After the runtime reset, which empties the blob table.
        mBlobStorage = std::make_unique<AnimBlob>();
        mObject = GeoNode_CreateModelPart(mNodes, nullptr, 1, &kAnimZero, &kAnimNoTurn, &kAnimUnit);
        ASSERT_NE(mObject, nullptr);
    }

    // Writes the header and binds it under id 0. The speed is 16.16 fixed point, so 0x10000 is one
    // frame per render and a negative value plays backward. Channels and keys may be written
    // before this call, since they lie in other blocks.
    void BindCurve(const CurveShape& shape, s32 speed) {
        Blob().Curve(shape);
        ModelAnim_BindTransformCurve(mObject, 0, Blob().At(kCurveAt), speed);
    }

    // One scene render of the object: the counter moves, the object steps once and opens its context.
    s32 Render() {
        // The step is tied to this counter. Without the increment a second call in the same render
        // frame shows the same frame again.
        gGeoRender.D_80060484++;
        ModelAnim_BeginCurveContext(&mObject->transformAnim, 1);
        return gModelAnimation.D_800AC690.frame;
    }

    std::vector<s32> Frames(int renders) {
        std::vector<s32> out;
        for (int i = 0; i < renders; i++) {
            out.push_back(Render());
        }
        return out;
    }

    // Held by pointer so that a derived fixture can replace the raw blob with one of another form.
    std::unique_ptr<AnimBlob> mBlobStorage;
    AnimBlob& Blob() { return *mBlobStorage; }
    DisplayObject* mObject = nullptr;
};

struct PlayCase {
    const char* name;
    CurveShape shape;
    s32 speed;
    s32 startAt; // -1: from the bound start frame
    std::vector<s32> frames;
};

class ModelAnimationPlay : public ModelAnimationTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(ModelAnimationPlay, ShowsTheseFrames) {
    const PlayCase& c = GetParam();
    BindCurve(c.shape, c.speed);
    if (c.startAt >= 0) {
        ModelAnim_SetFrame(mObject, c.startAt);
    }
    EXPECT_EQ(Frames(static_cast<int>(c.frames.size())), c.frames);
}

const CurveShape kLoopingCurve{};
const CurveShape kHold{.flags = ANIM_FLAG_HOLD};

// The forward loop leaves 9 for frame 2, not 0. Going backward, the loop start is the lower limit:
// from 2 the next frame is 9, or 2 again when the curve holds. At half speed the positions are 0,
// 0.5, 1, 1.5, so each whole frame is shown twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelAnimationPlay,
    ::testing::Values(
        PlayCase{"ForwardLoopsToTheLoopStart", kLoopingCurve, 0x10000, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3}},
        PlayCase{"ForwardHoldsTheLastFrame", kHold, 0x10000, 7, {7, 8, 9, 9, 9}},
        PlayCase{"HalfSpeedShowsEachFrameTwice", kLoopingCurve, 0x8000, -1, {0, 0, 1, 1, 2, 2}},
        PlayCase{"ReverseWrapsToTheLastFrame", kLoopingCurve, -0x10000, 3, {3, 2, 9, 8}},
        PlayCase{"ReverseHoldsTheLoopStart", kHold, -0x10000, 3, {3, 2, 2, 2}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ModelAnimationTest, FractionSurvivesTheWrap) {
    BindCurve(kLoopingCurve, 0xC000);
    // The high half of frameFixed is the frame and the low half the fraction, so 0xC000 stands for
    // three quarters. Dropping the fraction at the wrap would make loops at uneven speeds drift.
    mObject->transformAnim.frameFixed = (9 << 16) | 0xC000;
    Render();
    EXPECT_EQ(mObject->transformAnim.frameFixed, (2 << 16) | 0x8000) << "9.75 + 0.75 = 10.5 wraps to 2.5";
}

TEST_F(ModelAnimationTest, SecondDrawInOneRenderFrameDoesNotStep) {
    BindCurve(kLoopingCurve, 0x10000);
    EXPECT_EQ(Render(), 0);
    // The counter has not moved since the last render, as when one object is drawn twice in a
    // frame, so the frame must stay at 0.
    ModelAnim_BeginCurveContext(&mObject->transformAnim, 1);
    EXPECT_EQ(gModelAnimation.D_800AC690.frame, 0);
    EXPECT_EQ(Render(), 1);
}

TEST_F(ModelAnimationTest, RebindingTheSameCurveKeepsTheFrameButTakesTheSpeed) {
    BindCurve(kLoopingCurve, 0x10000);
    Frames(4);
    // Binding the id that is already playing returns the current frame, 3 after four renders. At
    // half speed the next positions are 3.5 and 4.0, shown as 3 and 4.
    EXPECT_EQ(ModelAnim_BindTransformCurve(mObject, 0, Blob().At(kCurveAt), 0x8000), 3);
    EXPECT_EQ(mObject->transformAnim.speedFixed, 0x8000);
    EXPECT_EQ(Frames(2), (std::vector<s32>{3, 4}));
    ModelAnim_BindTransformCurve(mObject, 1, Blob().At(kCurveAt), 0x10000);
    EXPECT_EQ(Render(), 0) << "another id starts again";
}

TEST_F(ModelAnimationTest, SetFrameIsCrossedAndShownNext) {
    BindCurve(kLoopingCurve, 0x10000);
    Frames(2);
    ModelAnim_SetFrame(mObject, 5);
    // Setting frame 5 places the position one step before it, so the pending step runs from 4 to
    // 5. A crossing counts the frame the step ends on and leaves out the one it starts from.
    EXPECT_EQ(ModelAnim_HasCrossedFrame(mObject, 5), 1);
    EXPECT_EQ(ModelAnim_HasCrossedFrame(mObject, 6), 0);
    EXPECT_EQ(ModelAnim_HasCrossedFrame(mObject, 4), 0) << "the frame the step starts on is not crossed";
    EXPECT_EQ(Render(), 5);
    ModelAnim_SetFrame(mObject, 9);
    // The two queries differ in time: the first already counts the pending step onto the last
    // frame, 9, while the second turns true only after a render has reached it.
    EXPECT_EQ(ModelAnim_IsAnimationDone(mObject), 1);
    EXPECT_EQ(ModelAnim_IsFinished(mObject), 0);
    Render();
    EXPECT_EQ(ModelAnim_IsFinished(mObject), 1);
}

TEST_F(ModelAnimationTest, NothingBoundCountsAsDone) {
    // With nothing bound, both queries must answer that playback is over, or a caller waiting for
    // the end would never go on.
    ModelAnim_ClearTransformChannel(mObject);
    EXPECT_EQ(ModelAnim_IsAnimationDone(mObject), 1);
    EXPECT_EQ(ModelAnim_IsFinished(mObject), 1);
    ModelAnim_ClearEventTrack(mObject);
    EXPECT_EQ(ModelAnim_IsEventTrackDone(mObject), 1);
}

// The packed keys are 12-bit fields. The expected angle is the field read as a signed number and
// multiplied by 16, which spreads it over the sixteen-bit turn.
struct RotationCase {
    const char* name;
    ChannelKeys keys;
    std::vector<u32> packed;
    s32 frame;
    s16 angle;
};

class ModelAnimationRotation : public ModelAnimationTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(ModelAnimationRotation, AngleOfTheKey) {
    const RotationCase& c = GetParam();
    Blob().Packed(kRotationsAt, c.packed);
    Blob().Channel(0, c.keys);
    BindCurve(kHold, 0x10000);
    // The frame is only set here; the render that follows moves it into the context from which the
    // evaluator reads.
    ModelAnim_SetFrame(mObject, c.frame);
    Render();
    EXPECT_EQ(ModelAnim_EvaluateRotationChannel(&gModelAnimation.D_800AC690, 0), c.angle);
}

// 0xFFF is -1 and gives -16; 0x7FF is 2047 and gives 32752; 0x801 is -2047 and gives -32752. The
// second field has four bits in the first word and eight in the next. In the last case the count
// is 1, so the index field 0x400 is itself the angle, 1024 * 16 = 16384.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelAnimationRotation,
    ::testing::Values(RotationCase{"AllOnesIsMinusSixteen", {1, 3, 1, 1000, 0, 0}, {0x123, 0xFFF, 0x001}, 1, -16},
                      RotationCase{"LargestPositive", {1, 3, 1, 1000, 0, 0}, {0x000, 0x7FF, 0x000}, 1, 32752},
                      RotationCase{"FieldAcrossAWordBoundary", {1, 3, 1, 1000, 0, 0}, {0, 0x801, 0}, 1, -32752},
                      RotationCase{"ConstantQuarterTurn", {1, 1, 1, 1000, 0x400, 0}, {}, 0, 16384}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ModelAnimationTest, PastTheLastKeyTheLastKeyHolds) {
    Blob().Shorts(kTranslationsAt, {10, 20, 30, 40, 50});
    Blob().Channel(0, {1, 1, 5, 1000, 0, 0});
    CurveShape wide = kHold;
    // The wide flag makes translation keys plain sixteen-bit numbers instead of packed 12-bit
    // fields, which is why they are written with Shorts.
    wide.flags = ANIM_FLAG_HOLD | ANIM_FLAG_WIDE_TRANSLATION;
    wide.endFrame = 20;
    BindCurve(wide, 0x10000);
    // Frame 12 lies inside the curve, which ends at 20, but past the channel's five keys. The key
    // index therefore stops at 4, the value 50.
    ModelAnim_SetFrame(mObject, 12);
    Render();
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0), 50.0f);
    ModelAnim_SetFrame(mObject, 2);
    Render();
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0), 30.0f);
}

TEST_F(ModelAnimationTest, PackedAndConstantTranslationsAreSignedTwelveBits) {
    // 0xF9C is 0xF9C - 0x1000 = -100 as a signed 12-bit number, and 0x064 is 100. The constants
    // follow the same rule: 0xFFF is -1 and 0x123 is 291.
    Blob().Packed(kTranslationsAt, {0xF9C, 0x064});
    Blob().Channel(0, {1, 1, 2, 1000, 0, 0});
    Blob().Channel(1, {1, 1, 1, 1000, 0, 0xFFF});
    Blob().Channel(2, {2, 1, 1, 1, 0, 0x123});
    // Channel 2 has two scale keys starting at index 1, so the leading 0 must not be read; frame 0
    // shows 500 and frame 1 shows 1500.
    Blob().Shorts(kScalesAt, {0, 500, 1500});
    BindCurve(kHold, 0x10000);
    ModelAnim_SetFrame(mObject, 0);
    Render();
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0), -100.0f);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 1), -1.0f);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 2), 291.0f);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 2), 500.0f)
        << "scale keys start at index 1";
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 0), 1000.0f);
    Render();
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0), 100.0f);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 2), 1500.0f);
}

TEST_F(ModelAnimationTest, KeyIndexPastTheDataReadsNothing) {
    // Here the 1000 is an index and not a constant, because the scale count is 2. It would lie at
    // 0x100 + 2 * 1000 = 2256, beyond the block of 1024 bytes, as do both 0x7FF0 indices. Keys
    // that cannot be read count as 0.
    Blob().Channel(0, {2, 2, 2, 1000, 0x7FF0, 0x7FF0});
    CurveShape wide = kHold;
    wide.flags = ANIM_FLAG_WIDE_TRANSLATION;
    BindCurve(wide, 0x10000);
    Render();
    EXPECT_EQ(ModelAnim_EvaluateRotationChannel(&gModelAnimation.D_800AC690, 0), 0);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0), 0.0f);
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 0), 0.0f);
    // A channel that does not exist gives 1000, the neutral scale, so that a part without a
    // channel keeps its size instead of shrinking to nothing.
    EXPECT_FLOAT_EQ(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 3), 1000.0f)
        << "channel 3 of 3 does not exist";
}

TEST_F(ModelAnimationTest, EventTrackBoundToFrameZeroIsAtFrameZeroBeforeTheFirstRender) {
    Blob().Events(0, 0, 0, 4, {{4, 0}}, {0, 1, 2, 3});
    // Binding returns -1, one frame before the start, because the first render steps onto frame 0.
    // The frame query looks at that coming step, so frame 0 is already true without a render.
    EXPECT_EQ(ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt)), -1);
    EXPECT_EQ(ModelAnim_IsEventFrame(mObject, 0), 1);
    EXPECT_EQ(ModelAnim_IsEventFrame(mObject, 1), 0);
}

struct EventCase {
    const char* name;
    s16 flags;
    std::vector<s32> frames;
};

class ModelAnimationEvents : public ModelAnimationTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ModelAnimationEvents, StepsFrameByFrame) {
    // The track starts at 1, loops to 1 and ends before 4, so it shows 1, 2 and 3 and then either
    // returns to 1 or stays on 3.
    Blob().Events(GetParam().flags, 1, 1, 4, {{4, 0}}, {0, 1, 2, 3});
    ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt));
    std::vector<s32> frames;
    for (size_t i = 0; i < GetParam().frames.size(); i++) {
        // Event tracks move one whole frame for each new counter value and, unlike curves, take no
        // speed.
        gGeoRender.D_80060484++;
        ModelAnim_PrepareEventTrackRender(&mObject->eventTrack, 1);
        frames.push_back(gModelAnimation.D_800AC6A8.frame);
    }
    EXPECT_EQ(frames, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelAnimationEvents,
                         ::testing::Values(EventCase{"Loops", 0, {1, 2, 3, 1, 2}},
                                           EventCase{"Holds", ANIM_FLAG_HOLD, {1, 2, 3, 3, 3}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ModelAnimationTest, EventTrackNearEndAndDone) {
    Blob().Events(ANIM_FLAG_HOLD, 0, 0, 3, {{3, 0}}, {0, 1, 2});
    ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt));
    // Frame 2 is the last one of a track that ends at 3: the track is near its end but not done.
    // Only reaching 3 itself makes it done, even though the track holds.
    ModelAnim_SetEventFrame(mObject, 2);
    EXPECT_EQ(ModelAnim_IsEventTrackNearEnd(mObject), 1);
    EXPECT_EQ(ModelAnim_IsEventTrackDone(mObject), 0);
    ModelAnim_SetEventFrame(mObject, 3);
    EXPECT_EQ(ModelAnim_IsEventTrackDone(mObject), 1);
}

// A material under a texture bank draws the texture that the event track's value names, frame by frame.
TEST_F(ModelAnimationTest, EventTrackSwitchesTheMaterialsTexture) {
    static u16 texels[4];
    GeoTexture textures[4] = {};
    for (auto& t : textures) {
        t = GeoTexture{0, 2, 2, 2, 4, texels};
    }
    GeoTextureBankNode* bank = GeoNode_CreateTextureBank(mNodes, nullptr, 4, textures, 0, nullptr, 0, nullptr);
    GeoMaterialNode* eyes = GeoNode_CreateMaterial(mNodes, nullptr, 2, 1, nullptr, 0, -1, 255, 255, 255, 255);
    // Track 0 is unused; track 1 shows textures 3, 1, 2, then its last key (2) past its three keys.
    Blob().Events(0, 0, 0, 5, {{1, 0}, {3, 1}}, {0, 3, 1, 2});
    ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt));
    // The material's node function is called directly, so the bank that it looks up is set by
    // hand. It is cleared after the loop so that later code does not find a bank from this test.
    gGeoRender.D_800604A0 = bank;
    std::vector<GeoTexture*> shown;
    for (int i = 0; i < 5; i++) {
        gGeoRender.D_80060484++;
        ModelAnim_PrepareEventTrackRender(&mObject->eventTrack, 1);
        Geo_NodeMaterial(&eyes->node);
        shown.push_back(gGeoRender.D_800AB454);
    }
    gGeoRender.D_800604A0 = nullptr;
    EXPECT_EQ(shown, (std::vector<GeoTexture*>{&textures[3], &textures[1], &textures[2], &textures[2], &textures[2]}));
}

TEST_F(ModelAnimationTest, EventValueOutsideTheDataLeavesTheMaterialAlone) {
    // The first value would be at index 0x7000, far outside the block, so the track has no
    // readable key and the lookup must answer -1, which names no texture.
    Blob().Events(0, 0, 0, 2, {{2, 0x7000}}, {});
    ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt));
    gGeoRender.D_80060484++;
    ModelAnim_PrepareEventTrackRender(&mObject->eventTrack, 1);
    EXPECT_EQ(ModelAnim_GetEventValue(&gModelAnimation.D_800AC6A8, 0), -1);
    EXPECT_EQ(ModelAnim_GetEventValue(&gModelAnimation.D_800AC6A8, 1), -1) << "only one track";
}

} // namespace

namespace {

// An animated part under a curve takes its translation, rotation and scale from the channels of its group.
TEST_F(ModelAnimationTest, AnimatedPartMovesByItsChannels) {
    // Each group is three channels, for x, y and z. The part uses group 1, which is channels 3 to
    // 5, so the curve needs a channel count of 6.
    Blob().Channel(3, {1, 1, 1, 1000, 0, 10});
    Blob().Channel(4, {1, 1, 1, 1000, 0, 20});
    Blob().Channel(5, {2, 1, 2, 0, 0, 0});
    // Scales are in thousandths, so 1000 draws at normal size and 2000 at double size. Only the z
    // channel has two keys, so only z changes between the two frames.
    Blob().Shorts(kScalesAt, {1000, 2000});
    Blob().Shorts(kTranslationsAt, {30, 70});
    CurveShape shape = kLoopingCurve;
    shape.flags = ANIM_FLAG_WIDE_TRANSLATION;
    shape.channelCount = 6;
    BindCurve(shape, 0x10000);

    GeoLayerListNode* list = GeoNode_CreatePerspective(mNodes, nullptr, 0);
    // No scene is walked here, so the test supplies the pool and the current layer list that the
    // part's node function uses.
    gGeoRender.D_800AB240 = MainPool_AllocState(16 * 1024, MAIN_POOL_SIDE_LEFT);
    gGeoRender.D_80060494 = list;
    Vec3s zero = {0, 0, 0};
    GeoAnimatedPartNode* part = GeoNode_CreateAnimatedPart(mNodes, nullptr, 7, 1, 1, &zero, &zero, &kAnimUnit);
    static const Gfx kPartList[1] = {{0xDF000000, 0}};
    GeoDisplayListPartNode* piece = GeoNode_CreateDisplayListPart(mNodes, nullptr, 1, const_cast<Gfx*>(kPartList), 7);
    GraphNode_AppendChild(&part->node, &piece->node);

    std::vector<std::array<f32, 4>> seen;
    for (int frame = 0; frame < 2; frame++) {
        // The matrix stack is started again in each pass, so the second frame's transform does not
        // build on the first one's.
        GeoRender_InitMatrixStack();
        Render();
        Geo_NodeAnimatedPart(&part->node);
        GeoLayerEntry* entry = list->layerHead[1];
        ASSERT_NE(entry, nullptr);
        // Both passes draw into the same list, and the newest entry is at its end; taking the head
        // would read the first frame's matrix twice.
        while (entry->next != nullptr) {
            entry = entry->next;
        }
        f32 mf[4][4];
        guMtxL2F(mf, reinterpret_cast<Mtx*>(entry->mtx));
        // Row 3 of the matrix holds the translation, and the element at [2][2] is the z scale
        // because the part is not rotated. The small tolerance below covers the conversion to and
        // from a fixed-point matrix.
        seen.push_back({mf[3][0], mf[3][1], mf[3][2], mf[2][2]});
    }
    gGeoRender.D_80060494 = nullptr;
    EXPECT_NEAR(seen[0][0], 10.0f, 0.01f);
    EXPECT_NEAR(seen[0][1], 20.0f, 0.01f);
    EXPECT_NEAR(seen[0][2], 30.0f, 0.01f);
    EXPECT_NEAR(seen[0][3], 1.0f, 0.01f);
    EXPECT_NEAR(seen[1][2], 70.0f, 0.01f) << "the next frame's key";
    EXPECT_NEAR(seen[1][3], 2.0f, 0.01f);
}

} // namespace

namespace {

class ModelAnimationForms : public ModelAnimationTest, public ::testing::WithParamInterface<AnimDataForm> {
protected:
    void SetUp() override {
        ModelAnimationTest::SetUp();
        // The new blob is built before the raw one from the base set-up is destroyed. In the
        // lifted form that is harmless, because the old blob's destructor only releases its raw
        // registration and does not reset the tables just installed.
        mBlobStorage = std::make_unique<AnimBlob>(GetParam());
    }
};

// The same curve and event track read the same from raw console bytes and from lifted data.
TEST_P(ModelAnimationForms, CurveAndEventsReadTheSame) {
    Blob().Packed(kRotationsAt, {0x010, 0xFF0, 0x7FF});
    Blob().Shorts(kScalesAt, {800, 1200, 1600});
    Blob().Shorts(kTranslationsAt, {-5, 6, -7});
    Blob().Channel(0, {3, 3, 3, 0, 0, 0});
    Blob().Channel(1, {1, 1, 1, 1000, 0x400, 0x123});
    Blob().Events(0, 0, 0, 3, {{3, 0}}, {4, 5, 6});
    CurveShape shape = kHold;
    shape.flags = ANIM_FLAG_HOLD | ANIM_FLAG_WIDE_TRANSLATION;
    shape.channelCount = 2;
    shape.endFrame = 3;
    BindCurve(shape, 0x10000);
    ModelAnim_BindEventTrack(mObject, 0, Blob().At(kEventsAt));
    std::vector<s32> seen;
    for (int i = 0; i < 3; i++) {
        Render();
        // A render opens the curve's context only; the event track needs its own call, made under
        // the same counter value so that both step together.
        ModelAnim_PrepareEventTrackRender(&mObject->eventTrack, 1);
        seen.push_back(ModelAnim_EvaluateRotationChannel(&gModelAnimation.D_800AC690, 0));
        seen.push_back(static_cast<s32>(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 0)));
        seen.push_back(static_cast<s32>(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 0)));
        seen.push_back(ModelAnim_GetEventValue(&gModelAnimation.D_800AC6A8, 0));
    }
    // Channel 1 holds constants, so the frame does not matter. The wide flag changes only how keys
    // are stored: the constant 0x123 still reads as 291.
    seen.push_back(ModelAnim_EvaluateRotationChannel(&gModelAnimation.D_800AC690, 1));
    seen.push_back(static_cast<s32>(ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 1)));
    seen.push_back(static_cast<s32>(ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 1)));
    // Each group of four is rotation, scale, translation and event value for one frame. The
    // rotations come from 0x010 * 16 = 256, 0xFF0 read as -16 * 16 = -256, and 0x7FF * 16 = 32752.
    EXPECT_EQ(seen, (std::vector<s32>{256, 800, -5, 4, -256, 1200, 6, 5, 32752, 1600, -7, 6, 16384, 1000, 291}));
}

INSTANTIATE_TEST_SUITE_P(Forms, ModelAnimationForms, ::testing::Values(AnimDataForm::Raw, AnimDataForm::Lifted),
                         [](const auto& test) {
                             return std::string(test.param == AnimDataForm::Raw ? "Raw" : "Lifted");
                         });

} // namespace
