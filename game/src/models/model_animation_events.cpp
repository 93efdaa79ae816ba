// Transform curves and event tracks: binding by id from a model's bank, one step per render frame, and the
// per-channel values that animated parts read while their object is drawn. Records are read in whichever form
// they lie in: raw console bytes (swapped on every read), lifted data (host order, 4-byte console addresses) or
// host records.

#include "game/models/model_animation_events.h"

#include "game/models/model_renderer.h"

#include "game/models/model_data.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"
#include "port/os/address_space.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>

// Plays transform curves and event tracks on display objects. Binding finds a record through the
// object's model fragment and sets the position one step before the start, so that the first
// advance lands on the start frame. When an object is drawn, BeginObject moves its positions on,
// at most once per render frame, and copies the records' addresses into the two contexts of this
// shared state. PartPose and EventValue then read these contexts for the object's parts, so they
// give its values only between BeginObject and CloseContexts. NodeKinds hands these hooks out as
// one table.
ModelAnimationState gModelAnimation;
[[maybe_unused]] const bool kModelAnimationRegistered =
    Lumo::StateRecords::Register("model animation", gModelAnimation);

namespace {

enum class AnimForm { Host, Raw, Lifted };

AnimForm AnimFormOf(const void* p) {
    if (p == nullptr) {
        return AnimForm::Host;
    }
    // Raw is tested before lifted because a lifted block can still hold raw bytes, and then the
    // byte order decides.
    if (Port_VIsRaw(p) != 0 || FLift_IsRaw(p) != 0) {
        return AnimForm::Raw;
    }
    return FLift_IsLifted(p) != 0 ? AnimForm::Lifted : AnimForm::Host;
}

bool IsRawAnimData(const void* p) {
    return p != nullptr && (Port_VIsRaw(p) != 0 || FLift_IsRaw(p) != 0);
}

// Raw data is the console's big-endian; lifted data is in host order, little-endian on every supported host.
u16 AnimU16(const void* p, bool raw) {
    return raw ? Lumo::LoadBe16(p) : Lumo::LoadLe16(p);
}

u32 AnimU32(const void* p, bool raw) {
    return raw ? Lumo::LoadBe32(p) : Lumo::LoadLe32(p);
}

const u8* AnimBytes(const void* p) {
    return static_cast<const u8*>(p);
}

const void* ResolveAnimAddress(uintptr_t address) {
    return address != 0 ? Util_ConvertAddrToVirtAddr(address) : nullptr;
}

// The fields of a transform record, in host order whatever its form.
struct AnimCurveFields {
    s16 flags;
    s16 startFrame;
    s16 loopStart;
    u16 channelCount;
    u16 endFrame;
    u32 channelTable;
    u32 scaleData;
    u32 rotationData;
    u32 translationData;
};

// Every form is read at the same byte offsets, so a host TransformAnimData must keep the console
// layout with its 32-bit addresses. The two bytes at offset 2 are not read.
AnimCurveFields ReadCurveFields(const TransformAnimData* data) {
    const bool raw = IsRawAnimData(data);
    const u8* b = AnimBytes(data);
    return AnimCurveFields{static_cast<s16>(AnimU16(b + 0, raw)),
                           static_cast<s16>(AnimU16(b + 4, raw)),
                           static_cast<s16>(AnimU16(b + 6, raw)),
                           AnimU16(b + 8, raw),
                           AnimU16(b + 10, raw),
                           AnimU32(b + 12, raw),
                           AnimU32(b + 16, raw),
                           AnimU32(b + 20, raw),
                           AnimU32(b + 24, raw)};
}

// Unlike in AnimCurveFields, the two addresses are already resolved to host pointers, because a
// host event record stores real pointers.
struct AnimEventFields {
    s16 flags;
    s16 startFrame;
    s16 loopStart;
    u16 trackCount;
    u16 endFrame;
    const void* trackTable;
    const u8* frameValues;
};

AnimEventFields ReadEventFields(const EventTrackData* data) {
    const AnimForm form = AnimFormOf(data);
    const bool raw = form == AnimForm::Raw;
    const u8* b = AnimBytes(data);
    AnimEventFields f{static_cast<s16>(AnimU16(b + 0, raw)),
                      static_cast<s16>(AnimU16(b + 4, raw)),
                      static_cast<s16>(AnimU16(b + 6, raw)),
                      AnimU16(b + 8, raw),
                      AnimU16(b + 10, raw),
                      nullptr,
                      nullptr};
    // The 16-bit fields above share their offsets in all forms, but pointers are wider on the
    // host, so here they are taken through the struct.
    if (form == AnimForm::Host) {
        f.trackTable = data->trackTable;
        f.frameValues = data->frameValues;
    } else {
        f.trackTable = ResolveAnimAddress(AnimU32(b + 12, raw));
        f.frameValues = static_cast<const u8*>(ResolveAnimAddress(AnimU32(b + 16, raw)));
    }
    return f;
}

// A bank entry: the address of a track record, null when absent or past the count. A bank is a model header in
// console form: lifted (host order) or else the fragment's own big-endian bytes.
const void* AnimBankTrack(const void* bank, bool events, s32 id) {
    if (bank == nullptr || id < 0) {
        return nullptr;
    }
    const bool raw = AnimFormOf(bank) != AnimForm::Lifted;
    const u8* b = AnimBytes(bank);
    // Byte 4 counts the curves and byte 5 the event tracks; the addresses of their tables are at
    // offsets 12 and 16.
    const s32 count = b[events ? 5 : 4];
    if (id >= count) {
        return nullptr;
    }
    const void* table = ResolveAnimAddress(AnimU32(b + (events ? 16 : 12), raw));
    if (table == nullptr) {
        return nullptr;
    }
    // The table holds 4-byte addresses: id 3 is read at byte 12. A zero entry gives null, like an
    // id past the count.
    return ResolveAnimAddress(AnimU32(AnimBytes(table) + 4 * id, raw));
}

// 16.16 comparisons are signed 32-bit ones, with the sum wrapping as the console's did.
s32 AnimWrappingAdd(s32 a, s32 b) {
    return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b));
}

// Tells whether the next step reaches or passes the mark. The current position is excluded and the
// next one included: at speed 1.0, mark 5.0 is crossed from 4.0 but not from 5.0. Backward play
// mirrors this, and speed 0 crosses nothing.
bool AnimCrosses(s32 frame, s32 speed, s32 mark) {
    const s32 next = AnimWrappingAdd(frame, speed);
    return speed >= 0 ? (frame < mark && mark <= next) : (next <= mark && mark < frame);
}

s32 AnimFixed(s32 whole) {
    // The shift is done unsigned so that negative frames keep their bits: -1 becomes 0xFFFF0000,
    // which is -1.0 in 16.16.
    return static_cast<s32>(static_cast<u32>(whole) << 16);
}

// Key n of a component array; a key count of 0 or 1 makes the index the constant itself.
struct AnimChannelKey {
    bool constant;
    u32 index;
};

AnimChannelKey AnimKeyOf(const ModelAnimCurveContext* context, s32 channel, s32 component) {
    const bool raw = gModelAnimation.animCurveRaw != 0;
    // A channel record takes 10 bytes: key counts for scale, rotation and translation in bytes 0
    // to 2, and their 16-bit indices at offsets 4, 6 and 8.
    const u8* record = AnimBytes(context->channels) + 10 * channel;
    const u32 count = record[component];
    const u32 index = AnimU16(record + 4 + 2 * component, raw);
    if (count <= 1) {
        return AnimChannelKey{true, index};
    }
    const u32 frame = context->frame > 0 ? static_cast<u32>(context->frame) : 0u;
    // Past its last key a component holds that key. With index 40 and 10 keys, frame 3 reads key
    // 43 and frame 25 reads key 49.
    return AnimChannelKey{false, index + (frame < count - 1 ? frame : count - 1)};
}

// Bytes readable from p on: the rest of its data blob or lifted block; host records are trusted.
size_t AnimExtent(const void* p) {
    if (p == nullptr) {
        return 0;
    }
    if (const size_t n = Port_VRawExtent(p)) {
        return n;
    }
    if (const size_t n = Port::Lift::HostExtent(p)) {
        return n;
    }
    // An unknown extent counts as the largest size, so that the callers' bounds tests pass for
    // host records; 0 is the answer for null.
    return SIZE_MAX;
}

// Keeps one measured extent per array kind and measures again when the pointer changes. A new blob
// at an old address would go unnoticed here, which is why ModelAnim_BeginCurveContext refreshes
// all four.
size_t CurveArrayExtent(const void* array, int which) {
    ModelAnimExtents& e = gModelAnimation.extents;
    if (e.arrays[which] != array) {
        e.arrays[which] = array;
        e.bytes[which] = AnimExtent(array);
    }
    return e.bytes[which];
}

// Indices into the extents; their order must match the arrays list in ModelAnim_BeginCurveContext.
enum { kAnimChannelArray = 0, kAnimScaleArray = 1, kAnimRotationArray = 2, kAnimTranslationArray = 3 };

void ReportKeyOutside(const char* what, u32 key) {
    ModelAnimExtents& state = gModelAnimation.extents;
    // Logged once until the state is reset: a new context does not clear the flag, so a bad curve
    // does not fill the log on every frame.
    if (!state.reportedKeyOutside) {
        state.reportedKeyOutside = true;
        SPDLOG_WARN("animation curve: {} key {} lies outside its data; reading 0", what, key);
    }
}

// A signed 12-bit field at bit position key * 12 of a packed array of 16-bit words.
s32 AnimPackedField(const void* values, int which, u32 key, const char* what) {
    const bool raw = gModelAnimation.animCurveRaw != 0;
    // Fields run across word borders. Key 1 starts at bit 12, so it takes the low 4 bits of word 0
    // and the high 8 of word 1; key 3 starts at bit 36 and lies wholly in word 2.
    const u64 bit = u64{key} * 12;
    const u64 at = 2 * (bit / 16);
    const size_t have = CurveArrayExtent(values, which);
    if (values == nullptr || at + 2 > have) {
        ReportKeyOutside(what, key);
        return 0;
    }
    const u8* words = AnimBytes(values) + at;
    // A field that ends with its first word needs no second one, so the array may stop right
    // there; 0 fills the window instead.
    const u32 second = at + 4 <= have ? AnimU16(words + 2, raw) : 0u;
    const u32 window = (u32{AnimU16(words, raw)} << 16) | second;
    // The left shift drops the bits in front of the field, and the signed right shift by 20 keeps
    // 12 bits with their sign: 0xFFF gives -1.
    return static_cast<s32>(window << (bit % 16)) >> 20;
}

s32 AnimShortKey(const void* values, int which, u32 key, const char* what) {
    const u64 at = 2 * u64{key};
    // Compared against the whole two bytes of the key, so that a key half outside the data counts
    // as outside and reads 0.
    if (values == nullptr || at + 2 > CurveArrayExtent(values, which)) {
        ReportKeyOutside(what, key);
        return 0;
    }
    return static_cast<s16>(AnimU16(AnimBytes(values) + at, gModelAnimation.animCurveRaw != 0));
}

// The gate in front of the three evaluators. The channel must be below the record's count, and its
// 10-byte entry must lie wholly in the data: channel 4 needs 50 bytes.
bool AnimChannelReadable(const ModelAnimCurveContext* context, s32 channel) {
    return context != nullptr && context->data != nullptr && context->channels != nullptr && channel >= 0 &&
           channel < ModelAnim_GetChannelCount(context) &&
           10 * (u64(channel) + 1) <= CurveArrayExtent(context->channels, kAnimChannelArray);
}

void ReportNoAnimBank(const DisplayObject* object, const char* why) {
    SPDLOG_DEBUG("display object {}: no animation bank ({})", static_cast<const void*>(object), why);
}

// The bits above the low 12 are dropped: 0x7FF gives 2047 and 0x800 gives -2048.
s32 AnimSignExtend12(u32 v) {
    return static_cast<s32>(v << 20) >> 20;
}

} // namespace

extern "C" {

const void* ModelAnim_GetAnimationRecord(DisplayObject* object, s32 arg) {
    if (object == nullptr) {
        // A null object stands for the one the renderer's state holds; with none there either, the
        // answer is null.
        object = gGeoRender.D_8006049C;
    }
    if (object == nullptr) {
        return nullptr;
    }
    GraphNode* child = object->node.children;
    if (child == nullptr || child->type != GEO_NODE_TEXTURE_BANK) {
        ReportNoAnimBank(object, "its first child is not a model's texture bank");
        return nullptr;
    }
    // modelFragment was set by Fragment_ProcessGeoLayout when it built this root, and the bank is
    // found through it.
    auto* fragment = static_cast<Fragment*>(reinterpret_cast<GeoTextureBankNode*>(child)->modelFragment);
    if (fragment == nullptr) {
        ReportNoAnimBank(object, "its model has no fragment");
        return nullptr;
    }
    if (Port_VIsRaw(fragment) != 0) {
        // For a data blob the fragment's entry is called with arg, and its result is a console
        // address that still has to be resolved.
        const u32 address = static_cast<u32>(Port_CallBlobEntry(fragment, arg, 0));
        return ResolveAnimAddress(address);
    }
    // A fragment that is not a data blob is not code the host can run: read its entry the way the loader does.
    const u32 address = arg == 0 ? ModelData_FindHeaderAddress(fragment) : 0u;
    // An arg other than 0 leaves the address at 0 on this path, so it gives null.
    return address != 0 ? ModelData_ResolveAddress(fragment, address) : nullptr;
}

// An id of -1 unbinds and returns 0, the same answer as for an id the bank does not have. Only a
// track that was found returns 1.
s32 ModelAnim_SetAnimation(DisplayObject* object, s32 id) {
    if (id == -1) {
        ModelAnim_ClearTransformChannel(object);
        return 0;
    }
    const void* track = AnimBankTrack(ModelAnim_GetAnimationRecord(object, 0), false, id);
    // An unknown id changes nothing: the animation bound before keeps playing.
    if (track == nullptr) {
        return 0;
    }
    // 0x10000 is a speed of one frame per step in 16.16. Setting the animation that is already
    // bound resets its speed to this but does not restart it.
    ModelAnim_BindTransformCurve(object, id, reinterpret_cast<uintptr_t>(track), 0x10000);
    return 1;
}

s32 ModelAnim_SetEventTrack(DisplayObject* object, s32 id) {
    if (id == -1) {
        ModelAnim_ClearEventTrack(object);
        return 0;
    }
    const void* track = AnimBankTrack(ModelAnim_GetAnimationRecord(object, 0), true, id);
    if (track == nullptr) {
        return 0;
    }
    ModelAnim_BindEventTrack(object, id, reinterpret_cast<uintptr_t>(track));
    return 1;
}

void ModelAnim_ClearTransformChannel(DisplayObject* object) {
    // With the id at -1 and no data, the next bind of the same curve counts as a change and starts
    // it from the beginning.
    object->transformAnim.animationId = -1;
    object->transformAnim.data = nullptr;
}

s32 ModelAnim_BindTransformCurve(DisplayObject* object, s32 id, uintptr_t address, s32 speed) {
    TransformAnimState& state = object->transformAnim;
    auto* data = static_cast<TransformAnimData*>(const_cast<void*>(ResolveAnimAddress(address)));
    if (data == nullptr) {
        ModelAnim_ClearTransformChannel(object);
        return 0;
    }
    // The same record under the same id keeps its position and takes only the new speed, so a
    // caller may bind again on each frame without restarting the curve.
    if (data != state.data || id != state.animationId) {
        state.animationId = static_cast<s16>(id);
        state.data = data;
        // Set back by one step because drawing advances before it reads: startFrame 0 at speed 1.0
        // is stored as -1.0, and the first advance gives 0.
        state.frameFixed = AnimWrappingAdd(AnimFixed(ReadCurveFields(data).startFrame), -speed);
    }
    state.speedFixed = speed;
    // The whole part of the position, rounded down. Right after a new bind it is a frame before
    // the start, -1 for a curve that starts at 0 with speed 1.0.
    return state.frameFixed >> 16;
}

s32 ModelAnim_SetSpeed(DisplayObject* object, s32 speed) {
    object->transformAnim.speedFixed = speed;
    return object->transformAnim.frameFixed >> 16;
}

void ModelAnim_SetFrame(DisplayObject* object, s32 n) {
    // Uses the speed in force, so a new speed must be set before the frame. Frame 10 at speed 2.0
    // is stored as 8.0, and the next advance lands on 10.
    object->transformAnim.frameFixed = AnimWrappingAdd(AnimFixed(n), -object->transformAnim.speedFixed);
}

// Looks ahead and moves nothing: the answer is 1 when the coming step will reach or pass frame n.
// The wrap of a looping curve is not taken into account.
s32 ModelAnim_HasCrossedFrame(DisplayObject* object, s32 n) {
    const TransformAnimState& state = object->transformAnim;
    return AnimCrosses(state.frameFixed, state.speedFixed, AnimFixed(n)) ? 1 : 0;
}

// With nothing bound there is nothing left to play: both report done, so that no caller waits on it forever.
s32 ModelAnim_IsAnimationDone(DisplayObject* object) {
    const TransformAnimState& state = object->transformAnim;
    if (state.data == nullptr) {
        return 1;
    }
    // The mark is the last frame, endFrame - 1. With an endFrame of 30 at speed 1.0 the answer is
    // 1 at position 28.0 and 0 again at 29.0, so it must be asked on every frame.
    const s32 end = AnimFixed(ReadCurveFields(state.data).endFrame - 1);
    return AnimCrosses(state.frameFixed, state.speedFixed, end) ? 1 : 0;
}

s32 ModelAnim_IsFinished(DisplayObject* object) {
    const TransformAnimState& state = object->transformAnim;
    if (state.data == nullptr) {
        return 1;
    }
    // Tests the position alone, so a curve held on its last frame goes on reporting finished,
    // whereas ModelAnim_IsAnimationDone reports only the step that gets there.
    return state.frameFixed >= AnimFixed(ReadCurveFields(state.data).endFrame - 1) ? 1 : 0;
}

void ModelAnim_ClearEventTrack(DisplayObject* object) {
    object->eventTrack.trackId = -1;
    object->eventTrack.data = nullptr;
}

s32 ModelAnim_BindEventTrack(DisplayObject* object, s32 id, uintptr_t address) {
    EventTrackState& track = object->eventTrack;
    auto* data = static_cast<EventTrackData*>(const_cast<void*>(ResolveAnimAddress(address)));
    if (data == nullptr) {
        ModelAnim_ClearEventTrack(object);
        return 0;
    }
    // As with curves, binding the same track under the same id again leaves the frame where it is.
    if (data != track.data || id != track.trackId) {
        track.trackId = static_cast<s16>(id);
        track.data = data;
        // Event tracks have no speed and move one whole frame per step, so the position before the
        // start is simply startFrame - 1.
        track.frame = static_cast<s16>(ReadEventFields(data).startFrame - 1);
    }
    return track.frame;
}

void ModelAnim_SetEventFrame(DisplayObject* object, s32 n) {
    object->eventTrack.frame = static_cast<s16>(n - 1);
}

s32 ModelAnim_IsEventFrame(DisplayObject* object, s32 n) {
    // Asks about the frame that the next advance will show, so right after ModelAnim_SetEventFrame
    // with n the answer for n is 1.
    return n == object->eventTrack.frame + 1 ? 1 : 0;
}

s32 ModelAnim_IsEventTrackNearEnd(DisplayObject* object) {
    const EventTrackState& track = object->eventTrack;
    // With an endFrame of 30 this holds at stored frame 28, and ModelAnim_IsEventTrackDone at 29,
    // the last frame. Without a track this gives 0 and the other gives 1.
    return track.data != nullptr && track.frame + 2 == ReadEventFields(track.data).endFrame ? 1 : 0;
}

s32 ModelAnim_IsEventTrackDone(DisplayObject* object) {
    const EventTrackState& track = object->eventTrack;
    return track.data == nullptr || track.frame + 1 == ReadEventFields(track.data).endFrame ? 1 : 0;
}

void ModelAnim_BeginCurveContext(TransformAnimState* state, s32 advance) {
    if (advance != 0) {
        state->frameFixed = ModelAnim_AdvanceCurveFrame(state);
    }
    // Stamped after the advance, which compares this value with the current render frame; stamped
    // first, the curve would never move. The stamp is also set when advance is 0, so a later
    // advance in the same render frame does nothing.
    state->lastRenderFrame = gGeoRender.D_80060484;
    if (state->data == nullptr) {
        gModelAnimation.D_800AC690.active = 0;
        return;
    }
    const AnimCurveFields f = ReadCurveFields(state->data);
    ModelAnimCurveContext& c = gModelAnimation.D_800AC690;
    c.active = 1;
    c.wideTranslation = static_cast<u8>(f.flags & ANIM_FLAG_WIDE_TRANSLATION);
    const s32 whole = state->frameFixed >> 16;
    // A position before frame 0, as after a bind that has not been advanced yet, is shown as frame
    // 0.
    c.frame = static_cast<s16>(whole > 0 ? whole : 0);
    c.data = state->data;
    c.channels = ResolveAnimAddress(f.channelTable);
    c.scaleValues = ResolveAnimAddress(f.scaleData);
    c.rotationValues = ResolveAnimAddress(f.rotationData);
    c.translationValues = ResolveAnimAddress(f.translationData);
    // This one flag, taken from the record, also sets the byte order in which the channel table
    // and the value arrays are read.
    gModelAnimation.animCurveRaw = IsRawAnimData(state->data) ? 1 : 0;
    // Blobs come and go with loads: measure this object's arrays afresh.
    ModelAnimExtents& e = gModelAnimation.extents;
    const void* arrays[4] = {c.channels, c.scaleValues, c.rotationValues, c.translationValues};
    for (int i = 0; i < 4; i++) {
        e.arrays[i] = arrays[i];
        e.bytes[i] = AnimExtent(arrays[i]);
    }
}

// Returns the next position without storing it; ModelAnim_BeginCurveContext does that. A second
// draw in the same render frame gets the position unchanged.
s32 ModelAnim_AdvanceCurveFrame(TransformAnimState* state) {
    if (state->lastRenderFrame == gGeoRender.D_80060484 || state->data == nullptr) {
        return state->frameFixed;
    }
    const AnimCurveFields f = ReadCurveFields(state->data);
    const s32 next = AnimWrappingAdd(state->frameFixed, state->speedFixed);
    const s32 whole = next >> 16;
    const s32 frac = next & 0xFFFF;
    const bool hold = (f.flags & ANIM_FLAG_HOLD) != 0;
    if (state->speedFixed >= 0) {
        if (whole < f.endFrame) {
            return next;
        }
        // Only the fraction survives the wrap. With loopStart 5 and endFrame 30, a step from 29.5
        // to 30.5 goes to 5.5, or stays at 29.5 under ANIM_FLAG_HOLD.
        return (hold ? AnimFixed(f.endFrame - 1) : AnimFixed(f.loopStart)) | frac;
    }
    if (whole >= f.loopStart) {
        return next;
    }
    // Backward play turns at loopStart, not at startFrame. With the same numbers, 5.25 at speed
    // -1.0 steps to 4.25 and becomes 29.25, or 5.25 when held.
    return (hold ? AnimFixed(f.loopStart) : AnimFixed(f.endFrame - 1)) | frac;
}

u16 ModelAnim_GetChannelCount(const ModelAnimCurveContext* context) {
    if (context == nullptr || context->data == nullptr) {
        return 0;
    }
    // The byte order comes from the shared state, so the context must be the one that
    // ModelAnim_BeginCurveContext filled last.
    return AnimU16(AnimBytes(context->data) + 8, gModelAnimation.animCurveRaw != 0);
}

f32 ModelAnim_EvaluateScaleChannel(ModelAnimCurveContext* context, s32 channel) {
    if (!AnimChannelReadable(context, channel)) {
        // Scales are stored in thousandths, so 1000 stands for 1.0 and a channel that cannot be
        // read leaves the size unchanged; PartPose does the division.
        return 1000.0f;
    }
    const AnimChannelKey key = AnimKeyOf(context, channel, 0);
    if (key.constant) {
        return static_cast<f32>(key.index);
    }
    return static_cast<f32>(AnimShortKey(context->scaleValues, kAnimScaleArray, key.index, "scale"));
}

s16 ModelAnim_EvaluateRotationChannel(ModelAnimCurveContext* context, s32 channel) {
    if (!AnimChannelReadable(context, channel)) {
        return 0;
    }
    const AnimChannelKey key = AnimKeyOf(context, channel, 1);
    const s32 field = key.constant
                          ? static_cast<s32>(key.index)
                          : AnimPackedField(context->rotationValues, kAnimRotationArray, key.index, "rotation");
    // Widens a 12-bit angle to 16 bits: 0x400 becomes 0x4000. A constant needs no sign extension,
    // because the cast drops its top four bits: 0x0FFF gives 0xFFF0, or -16, the same as a packed
    // field of -1.
    return static_cast<s16>(field * 16);
}

f32 ModelAnim_EvaluateTranslationChannel(ModelAnimCurveContext* context, s32 channel) {
    if (!AnimChannelReadable(context, channel)) {
        return 0.0f;
    }
    const AnimChannelKey key = AnimKeyOf(context, channel, 2);
    const bool wide = context->wideTranslation != 0;
    if (key.constant) {
        // The width flag applies to constants as well as to keys: wide values use all 16 bits, the
        // others only the low 12 with their sign.
        return static_cast<f32>(wide ? static_cast<s16>(key.index) : AnimSignExtend12(key.index));
    }
    const s32 value =
        wide ? AnimShortKey(context->translationValues, kAnimTranslationArray, key.index, "translation")
             : AnimPackedField(context->translationValues, kAnimTranslationArray, key.index, "translation");
    return static_cast<f32>(value);
}

void ModelAnim_PrepareEventTrackRender(EventTrackState* track, s32 advance) {
    if (advance != 0) {
        // Must come before the stamp below for the same reason as with curves: the advance does
        // nothing once the stamp equals the current render frame.
        track->frame = static_cast<s16>(ModelAnim_AdvanceEventFrame(track));
    }
    track->lastRenderFrame = gGeoRender.D_80060484;
    if (track->data == nullptr) {
        gModelAnimation.D_800AC6A8.active = 0;
        return;
    }
    const AnimEventFields f = ReadEventFields(track->data);
    ModelAnimEventContext& c = gModelAnimation.D_800AC6A8;
    c.active = 1;
    c.frame = static_cast<s16>(track->frame > 0 ? track->frame : 0);
    c.data = track->data;
    c.trackTable = f.trackTable;
    c.frameValues = f.frameValues;
    // Kept apart from the curve's flag, because an object's curve and its event track may be in
    // different forms.
    gModelAnimation.animEventRaw = IsRawAnimData(track->data) ? 1 : 0;
}

s32 ModelAnim_AdvanceEventFrame(EventTrackState* track) {
    if (track->lastRenderFrame == gGeoRender.D_80060484 || track->data == nullptr) {
        return track->frame;
    }
    const AnimEventFields f = ReadEventFields(track->data);
    if (track->frame + 1 < f.endFrame) {
        return track->frame + 1;
    }
    // The frame range ends before endFrame. With an endFrame of 30, a track at 29 stays there
    // under ANIM_FLAG_HOLD or goes back to loopStart.
    return (f.flags & ANIM_FLAG_HOLD) != 0 ? f.endFrame - 1 : f.loopStart;
}

u16 ModelAnim_GetEventTrackCount(const ModelAnimEventContext* context) {
    if (context == nullptr || context->data == nullptr) {
        return 0;
    }
    return AnimU16(AnimBytes(context->data) + 8, gModelAnimation.animEventRaw != 0);
}

// Turns a frame into a position in the value bytes. An entry is 4 bytes, a key count and a first
// index: with count 8 and index 20, frame 3 gives 23, and frame 12 gives 27, the last key. A count
// of 0 gives the index itself.
s32 ModelAnim_ResolveEventIndex(s32 frame, const void* table, s32 track) {
    if (table == nullptr || track < 0) {
        return 0;
    }
    const u8* entry = AnimBytes(table) + 4 * track;
    const s32 count = AnimU16(entry, gModelAnimation.animEventRaw != 0);
    const s32 index = AnimU16(entry + 2, gModelAnimation.animEventRaw != 0);
    const s32 last = count > 0 ? count - 1 : 0;
    const s32 key = frame < last ? (frame > 0 ? frame : 0) : last;
    return key + index;
}

s32 ModelAnim_GetEventValue(const ModelAnimEventContext* context, s32 track) {
    if (context == nullptr || context->active == 0 || track < 0 || track >= ModelAnim_GetEventTrackCount(context) ||
        context->trackTable == nullptr || context->frameValues == nullptr ||
        4 * (u64(track) + 1) > AnimExtent(context->trackTable)) {
        // The values are unsigned bytes, so -1 cannot be mistaken for one and tells the caller
        // that there is no value.
        return -1;
    }
    const s32 at = ModelAnim_ResolveEventIndex(context->frame, context->trackTable, track);
    // The key counts come from the data, so the final position is checked against the extent of
    // the value bytes as well.
    if (static_cast<u64>(at) >= AnimExtent(context->frameValues)) {
        return -1;
    }
    return context->frameValues[at];
}

} // extern "C"

namespace {

// An animation that is not bound leaves its context untouched, so CloseContexts must have ended
// the previous object's, or this object's parts would read that object's values.
void BeginObject(DisplayObject* object, s32 advance) {
    if (object->transformAnim.data != nullptr) {
        ModelAnim_BeginCurveContext(&object->transformAnim, advance);
    }
    if (object->eventTrack.data != nullptr) {
        ModelAnim_PrepareEventTrackRender(&object->eventTrack, advance);
    }
}

s32 PartPose(s32 group, Vec3f* t, Vec3s* r, Vec3f* s) {
    ModelAnimCurveContext& c = gModelAnimation.D_800AC690;
    // A group takes three neighbouring channels for x, y and z: group 2 uses 6, 7 and 8. The last
    // must exist; otherwise the answer is 0 and the caller's vectors stay as they were.
    if (c.active == 0 || group < 0 || 3 * group + 2 >= ModelAnim_GetChannelCount(&c)) {
        return 0;
    }
    f32* tk[3] = {&t->x, &t->y, &t->z};
    s16* rk[3] = {&r->x, &r->y, &r->z};
    f32* sk[3] = {&s->x, &s->y, &s->z};
    for (s32 k = 0; k < 3; k++) {
        *tk[k] = ModelAnim_EvaluateTranslationChannel(&c, 3 * group + k);
        *rk[k] = ModelAnim_EvaluateRotationChannel(&c, 3 * group + k);
        *sk[k] = ModelAnim_EvaluateScaleChannel(&c, 3 * group + k) / 1000.0f;
    }
    return 1;
}

s32 EventValue(s32 track) {
    return ModelAnim_GetEventValue(&gModelAnimation.D_800AC6A8, track);
}

void CloseContexts() {
    gModelAnimation.D_800AC690.active = 0;
    gModelAnimation.D_800AC6A8.active = 0;
}

// Filled by position, so the order must follow the members of GeoModelNodeKinds. It has static
// storage, so the pointer that NodeKinds returns stays valid.
constexpr GeoModelNodeKinds kModelNodeKinds = {BeginObject,
                                               PartPose,
                                               EventValue,
                                               ModelAnim_UpdateDisplayObjectAnimation,
                                               ModelAnim_FinalizeDisplayObjectAnimation,
                                               CloseContexts};

} // namespace

namespace ModelAnimation {

const GeoModelNodeKinds* NodeKinds() {
    return &kModelNodeKinds;
}

void Reset() {
    // Clears both contexts, the measured extents and the logged-once flag. Positions and bindings
    // live in the display objects and are not touched.
    gModelAnimation = {};
}

} // namespace ModelAnimation
