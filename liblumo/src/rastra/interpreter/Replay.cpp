/*
 * Lets the commands of a game frame be run several times from the same interpreter state.
 * ReplayBegin saves that state, ReplayPassStart sets aside the state it finds the first time and
 * rewinds to the saved start, and ReplayEnd puts the set-aside end state back, so the calls must
 * come in that order. SnapshotMainPicture does the matching work for pixels, with its series in
 * gFrameReplay and its framebuffers in gRunFlags.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/FrameReplay.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/RunFlags.h"

#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

// Pictures of one game frame drawn several times: the saved start and end state, the snapshots of the picture
// underneath, and the port commands that interpolate tile corners.
namespace Rastra {

FrameReplayState gFrameReplay;
[[maybe_unused]] const bool kFrameReplayRegistered =
    Lumo::StateRecords::Register("renderer frame replay", gFrameReplay);

void Interpreter::ReplayBegin(bool restorePicture) {
    gRunFlags.replayRestore = restorePicture;
    // Numbering restarts with the new series, so the framebuffers already in the snapshot pool are
    // used again.
    gFrameReplay.snapSeries.clear();
    if (!gFrameReplay.replay) {
        gFrameReplay.replay = std::make_unique<ReplayState>();
    }
    ReplayState& r = *gFrameReplay.replay;
    r.zspStart = *mZsp;
    r.zdpStart = *mZdp;
    std::copy(std::begin(mRun.mSegmentPointers), std::end(mRun.mSegmentPointers), r.segStart);
    r.nativeStart = mView.mNativeDimensions;
    // The saved slots point into the saved regions, so the copy stays whole whatever later loads do.
    r.tmemStart = CopyTmem(gTextureMemory.regions, r.zdpStart);
    r.begun = true;
    r.haveEnd = false;
}

void Interpreter::ReplayPassStart() {
    if (!gFrameReplay.replay || !gFrameReplay.replay->begun) {
        return;
    }
    ReplayState& r = *gFrameReplay.replay;
    // The live state is the end state only on the first call after ReplayBegin; on later calls it
    // is what a replayed pass left behind, so it must not be saved again.
    if (!r.haveEnd) {
        r.zspEnd = *mZsp;
        r.zdpEnd = *mZdp;
        std::copy(std::begin(mRun.mSegmentPointers), std::end(mRun.mSegmentPointers), r.segEnd);
        r.nativeEnd = mView.mNativeDimensions;
        r.tmemEnd = std::move(gTextureMemory.regions);
        gTextureMemory.regions.clear();
        r.haveEnd = true;
    }
    *mZsp = r.zspStart;
    *mZdp = r.zdpStart;
    std::copy(std::begin(r.segStart), std::end(r.segStart), mRun.mSegmentPointers);
    mView.mNativeDimensions = r.nativeStart;
    // A fresh copy for this pass leaves tmemStart intact for the next one. *mZdp must already hold
    // the start state here, because CopyTmem works on it too.
    gTextureMemory.regions = CopyTmem(r.tmemStart, *mZdp);
}

void Interpreter::ReplayEnd() {
    if (!gFrameReplay.replay || !gFrameReplay.replay->begun) {
        return;
    }
    ReplayState& r = *gFrameReplay.replay;
    // Without a pass start nothing was rewound, so the live state already is the end state and
    // stays.
    if (r.haveEnd) {
        *mZsp = r.zspEnd;
        *mZdp = r.zdpEnd;
        std::copy(std::begin(r.segEnd), std::end(r.segEnd), mRun.mSegmentPointers);
        mView.mNativeDimensions = r.nativeEnd;
        gTextureMemory.regions = std::move(r.tmemEnd);
        r.tmemEnd.clear();
    }
    r.tmemStart.clear();
    r.tmemStart.shrink_to_fit();
    r.begun = false;
    r.haveEnd = false;
    gRunFlags.replayRestore = false;
}

bool Interpreter::CanRestorePicture() {
    return mTargets.mRendersToFb && !Env::SetToZero(Env::Switch::InterpIncremental);
}

// Handles an address once per run; a repeated call returns at the insert. The first pass saves the
// main picture and a replay pass copies it back.
void Interpreter::SnapshotMainPicture(uint64_t addr, int mainFb) {
    if (!gRunFlags.snapDoneThisRun.insert(addr).second) {
        return;
    }
    uint32_t width = mView.mCurDimensions.width;
    uint32_t height = mView.mCurDimensions.height;
    bool invert = true;
    if (ViewportMatchesRendererResolution()) {
        width = mView.mGfxCurrentWindowDimensions.width;
        height = mView.mGfxCurrentWindowDimensions.height;
        invert = false;
    }
    // The index is the series size before the insert: the first address gets 0, the second 1, and
    // a known address keeps its own. Replay passes thereby find the snapshot that the first pass
    // filled for the same address.
    const auto [series, added] = gFrameReplay.snapSeries.try_emplace(addr, gFrameReplay.snapSeries.size());
    if (gRunFlags.snapPool.size() <= series->second) {
        gRunFlags.snapPool.resize(series->second + 1);
    }
    SnapFb& snap = gRunFlags.snapPool[series->second];
    snap.used = gRunFlags.hostFrameNo;
    if (snap.fb == 0) {
        snap.fb = mRapi->CreateFramebuffer();
    }
    // A new pool entry has level 0, so it gets its size here as soon as the current level is not
    // 0.
    if (snap.msaa != mTargets.mMsaaLevel) {
        snap.msaa = mTargets.mMsaaLevel;
        UpdateFramebuffer(snap.fb, width, height, mTargets.mMsaaLevel, invert || mTargets.mMsaaLevel < 2, true, false,
                          false);
    }
    // Triangles still queued belong to the picture before the copy and must be drawn first.
    Flush();
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    if (!mCycle.mReplayPass) {
        mRapi->CopyFramebufferInStream(mainFb, snap.fb, mainFb, w, h);
    } else {
        mRapi->CopyFramebufferInStream(mainFb, mainFb, snap.fb, w, h);
    }
}

// The corner words carry the bits of floats, not integers: 0x3F800000 sets a corner to 1.0. The
// mask keeps the tile index within 0 to 7.
void Interpreter::SetTileSizeInterp(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    TileState& t = mZdp->texture_tile[tile & 7];
    t.uls = std::bit_cast<float>(uls);
    t.ult = std::bit_cast<float>(ult);
    t.lrs = std::bit_cast<float>(lrs);
    t.lrt = std::bit_cast<float>(lrt);
}

// Blends each corner by mInterpolationT: from 10 to 20 at 0.25 gives 12.5. Both texture units are
// then marked changed.
void Interpreter::SetTileSizeLerp(uint8_t tile, const uint32_t start[4], const uint32_t end[4]) {
    TileState& t = mZdp->texture_tile[tile & 7];
    float* corners[4] = {&t.uls, &t.ult, &t.lrs, &t.lrt};
    for (int i = 0; i < 4; i++) {
        const float from = std::bit_cast<float>(start[i]);
        const float to = std::bit_cast<float>(end[i]);
        *corners[i] = from + mCycle.mInterpolationT * (to - from);
    }
    mZdp->textures_changed[0] = true;
    mZdp->textures_changed[1] = true;
}

// Drops the saved states and the series; the snapshot framebuffers stay in gRunFlags.
void FrameReplay::Reset() {
    gFrameReplay = {};
}

} // namespace Rastra
