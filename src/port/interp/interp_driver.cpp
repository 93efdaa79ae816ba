/*
 * Decides how many pictures each game frame gets, draws the first at once and leaves the rest
 * pending for PumpInterpolation to draw as they fall due. The pictures lead from the previous game
 * frame to the new one, so the last shows the new frame unchanged. One state record holds the
 * pending pictures, the previous frame and the budget. Late or dropped pictures mark an overrun
 * there, which PicturesAllowed later turns into a spell of single pictures.
 */
#include "port/interp/interp_driver.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/capture/frame_captures.h"
#include "port/cvar_keys.h"
#include "port/interp/interp_record.h"
#include "port/os/port_os.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Port::Interp {

namespace {

// Interpolation on (a number other than 0) or off (0), in place of the gPort.Interpolate setting.
constinit Lumo::EnvSwitch sInterpolate("PORT_INTERPOLATE");
// Interpolates at any speed, one picture per retrace, all at once after the first (late: at the next frame).
constinit Lumo::EnvSwitch sImmediate("PORT_INTERP_IMMEDIATE");
// 0: turns the time budget off, so in-between pictures are never held back.
constinit Lumo::EnvSwitch sBudgetSwitch("PORT_INTERP_BUDGET");
// Uses the older budget rules and lag limit.
constinit Lumo::EnvSwitch sOldBudget("PORT_INTERP_OLD_BUDGET");
// The clock lag in milliseconds above which pending pictures are dropped (unset: one refresh).
constinit Lumo::EnvSwitch sLagMs("PORT_INTERP_LAG_MS");
// Saves the pictures of these retraces, FIRST-LAST, into the screenshot folder.
constinit Lumo::EnvSwitch sInterpShots("PORT_INTERP_SHOTS");

constexpr int32_t kMaxPictures = 8;
// The longest gap, in retraces, between two game frames that are still blended; after a longer one
// the new frame is drawn plainly.
constexpr uint64_t kMaxGap = 4;
constexpr int64_t kRefreshNs = 16'666'667;
constexpr int64_t kOldLagNs = 4'000'000;
// Holds are counted in calls of PicturesAllowed. They start at 60 and double with each overrun
// from the full rate: 60, 120, 240 and so on, up to 9000.
constexpr uint64_t kFirstFallback = 60;
constexpr uint64_t kLongestFallback = 9000;
constexpr uint64_t kCalmToHalve = 1800;
constexpr uint64_t kLagHold = 30;
// Measured in retraces, unlike the hold lengths above.
constexpr uint64_t kUncountedLateGap = 60;

// One game frame with pictures still to draw. next is the index, from 0, of the picture to draw
// next out of k; mapGen is the map generation the list was drawn under, and a different one means
// the list must not be drawn again.
struct Pending {
    void* dl = nullptr;
    FramePtr a;
    FramePtr b;
    std::vector<PlanEntry> plan;
    int32_t k = 0;
    int32_t next = 0;
    int64_t start = 0;
    int64_t period = 0;
    int64_t vblank = 0;
    bool grid = false;
    bool restore = false;
    uint64_t mapGen = 0;
    uint64_t tick = 0;
    int64_t frameDue = 0;
    bool operator==(const Pending&) const = default;
};

// maxPictures is either kMaxPictures or 1, with nothing between. hold counts the frames still kept
// at one picture, backoff is the length of the next hold, and calm counts full-rate frames towards
// halving it. overran is only a mark, consumed by PicturesAllowed.
struct BudgetState {
    int32_t maxPictures = kMaxPictures;
    uint64_t hold = 0;
    uint64_t backoff = kFirstFallback;
    uint64_t calm = 0;
    int32_t dropsInRow = 0;
    bool overran = false;
    uint64_t overruns = 0;
    bool operator==(const BudgetState&) const = default;
};

// Main thread only.
struct InterpDriverState {
    Pending pending;
    bool havePending = false;
    // Set while FinishPending draws a last picture early, so that DrawNext does not take it for a
    // frame completed normally.
    bool forcedFinish = false;
    FramePtr prev;
    uint64_t prevTick = 0;
    BudgetState budget;
    uint64_t lastLateTick = 0;
    bool operator==(const InterpDriverState&) const = default;
};

InterpDriverState& TheInterpDriverState() {
    static InterpDriverState state;
    return state;
}

[[maybe_unused]] const bool kInterpDriverRegistered =
    Lumo::StateRecords::Register("in-between picture driver", TheInterpDriverState());

// The renderer's functions, installed by the shell; not comparable, so beside the record (the reset drops them too).
PictureHost& ThePictureHost() {
    static PictureHost sHost;
    return sHost;
}

// Reused between pictures so that its buckets stay allocated; its matrices have no comparison, so it stays beside
// the record and the reset empties it.
Replacements& TheScratch() {
    static Replacements sScratch;
    return sScratch;
}

bool Logging() {
    return sInterpLogSwitch.IsSet();
}

bool OldBudget() {
    return sOldBudget.IsSet();
}

bool BudgetDisabled() {
    return sImmediate.IsSet() || (sBudgetSwitch.IsSet() && sBudgetSwitch.Integer(1) == 0);
}

bool LateMode() {
    return sImmediate.Text() == "late";
}

int64_t LagThresholdNs() {
    const int64_t fallback = OldBudget() ? kOldLagNs : kRefreshNs;
    // The switch is in milliseconds and the result in nanoseconds: 2.5 gives 2,500,000.
    return sLagMs.IsSet() ? static_cast<int64_t>(sLagMs.Real(static_cast<double>(fallback) / 1e6) * 1e6) : fallback;
}

uint64_t Tick() {
    const auto& host = ThePictureHost();
    return host.viTick ? host.viTick() : Port_ViTick();
}

int64_t ClockLag() {
    const auto& host = ThePictureHost();
    return host.clockLagNs ? host.clockLagNs() : Port_ClockLagNs();
}

bool TaskPending() {
    const auto& host = ThePictureHost();
    return host.taskPending ? host.taskPending() : Port_ZspTaskPending();
}

double Speed() {
    const auto& host = ThePictureHost();
    return host.speed ? host.speed() : Port_Speed();
}

const PictureHost::Interpreter* TheInterpreter() {
    const auto& host = ThePictureHost();
    return host.interpreter ? host.interpreter() : nullptr;
}

// The retrace counts whose pictures are saved ("first-last", both included) while a picture folder is set.
bool ShotWanted(uint64_t tick) {
    const std::string range = sInterpShots.Text();
    unsigned long long first = 0;
    unsigned long long last = 0;
    // Both numbers must parse, so "120" alone saves nothing while "120-120" saves one retrace.
    if (range.empty() || Shots::sShotDirSwitch.Text().empty() ||
        std::sscanf(range.c_str(), "%llu-%llu", &first, &last) != 2) {
        return false;
    }
    return tick >= first && tick <= last;
}

void DrawPlain(void* dl, uint64_t tick) {
    const auto& host = ThePictureHost();
    // Only runFrameWith can read the picture back, so a plain picture that is to be saved goes
    // through it, without replacements.
    if (ShotWanted(tick) && host.runFrameWith) {
        host.runFrameWith(dl, nullptr, false, true);
    } else if (host.runFrame) {
        host.runFrame(dl);
    }
}

void DrawWith(void* dl, const Replacements* replacements, bool subFrame, uint64_t tick) {
    const auto& host = ThePictureHost();
    if (host.runFrameWith) {
        host.runFrameWith(dl, replacements, subFrame, ShotWanted(tick));
    }
}

// Must follow the draw, because saveScreen saves the picture just drawn. i counts from 0 but is
// shown from 1: the first of 2 pictures at retrace 120 is named interp_00120_1of2.ppm.
void Shot(uint64_t tick, int32_t i, int32_t k) {
    if (sInterpLogSwitch.Integer(0) > 2) {
        std::fprintf(stderr, "[picture] frame %llu %d/%d at %.2f ms\n", static_cast<unsigned long long>(tick), i + 1, k,
                     static_cast<double>(Port_SteadyNs()) / 1e6);
    }
    const auto& host = ThePictureHost();
    if (ShotWanted(tick) && host.saveScreen) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s/interp_%05llu_%dof%d.ppm", Shots::sShotDirSwitch.Text().c_str(),
                      static_cast<unsigned long long>(tick), i + 1, k);
        host.saveScreen(path);
    }
}

// The time from which picture j may be drawn. Without a display grid that is j periods after the
// first picture began; with one, start is first rounded down to a vblank, and the picture is due 1
// ms after the j-th vblank from there.
int64_t Due(const Pending& p, int32_t j) {
    if (!p.grid) {
        return p.start + j * p.period;
    }
    const int64_t since = p.start - p.vblank;
    // Rounds towards minus infinity, since start can lie before the reported vblank and plain
    // division rounds towards zero. With a period of 10, a since of -3 gives -(12 / 10) = -1, not
    // 0.
    const int64_t whole = since >= 0 ? since / p.period : -((-since + p.period - 1) / p.period);
    return p.vblank + p.period * (whole + j) + 1'000'000;
}

void NoteOverrun(const char* why) {
    BudgetState& budget = TheInterpDriverState().budget;
    // One mark is enough until PicturesAllowed clears it, so only the first reason is logged.
    if (budget.overran) {
        return;
    }
    if (Logging()) {
        std::fprintf(stderr, "[interp] overrun at frame %llu: %s\n", static_cast<unsigned long long>(Tick()), why);
    }
    budget.overran = true;
}

void NoteLatePicture(const char* why) {
    InterpDriverState& state = TheInterpDriverState();
    const uint64_t tick = Tick();
    const uint64_t last = state.lastLateTick;
    state.lastLateTick = tick;
    // A lone late picture is forgiven but still remembered. Late pictures at retraces 1000 and
    // 1050 count once: the first only sets lastLateTick, the second comes 50 later and marks the
    // overrun. A retrace count that went backwards also starts afresh.
    if (!OldBudget() && (last == 0 || last > tick || tick - last > kUncountedLateGap)) {
        if (Logging()) {
            std::fprintf(stderr, "[interp] late picture at frame %llu (%s): the first in a second, not counted\n",
                         static_cast<unsigned long long>(tick), why);
        }
        return;
    }
    if (!BudgetDisabled()) {
        NoteOverrun(why);
    }
}

// Call it once per game frame, as each call moves the counters. After an overrun that sets hold to
// 60, this call and the next 60 return 1, and the one after returns kMaxPictures, provided the
// clock does not lag and nothing overruns again.
int32_t PicturesAllowed() {
    BudgetState& budget = TheInterpDriverState().budget;
    if (BudgetDisabled()) {
        return kMaxPictures;
    }
    if (budget.overran) {
        // Only an overrun from the full rate lengthens the hold. One noted while already at a
        // single picture clears the mark and the counters but leaves hold and backoff alone.
        if (budget.maxPictures == kMaxPictures) {
            budget.hold = budget.backoff;
            budget.backoff = std::min(2 * budget.backoff, kLongestFallback);
            budget.overruns += 1;
            if (Logging()) {
                std::fprintf(stderr, "[interp] budget: one picture per game frame for %llu frames (overrun %llu)\n",
                             static_cast<unsigned long long>(budget.hold),
                             static_cast<unsigned long long>(budget.overruns));
            }
        }
        budget.maxPictures = 1;
        budget.overran = false;
        budget.calm = 0;
        budget.dropsInRow = 0;
        return 1;
    }
    if (budget.maxPictures == 1) {
        // While the clock lags, the hold does not run down and is kept at 30 or more, so the full
        // rate returns only after at least 30 further frames without lag.
        if (ClockLag() > (OldBudget() ? kOldLagNs : kRefreshNs)) {
            budget.hold = std::max(budget.hold, kLagHold);
            return 1;
        }
        if (budget.hold > 0) {
            budget.hold -= 1;
            return 1;
        }
        budget.maxPictures = kMaxPictures;
        return kMaxPictures;
    }
    budget.calm += 1;
    // A long calm stretch shortens the next hold step by step, for example from 240 to 120, but
    // not below 60.
    if (budget.calm == kCalmToHalve) {
        budget.calm = 0;
        budget.backoff = std::max(budget.backoff / 2, kFirstFallback);
    }
    return kMaxPictures;
}

void EndPending() {
    InterpDriverState& state = TheInterpDriverState();
    if (state.havePending) {
        // Pairs with the replayBegin of RunGameFrame, so it is skipped when nothing is pending.
        if (const auto* interp = TheInterpreter(); interp && interp->replayEnd) {
            interp->replayEnd();
        }
    }
    state.havePending = false;
    // Empties the record that callers hold as p, so they must not read p after this call.
    state.pending = Pending{};
    ReleaseList();
}

void DrawNext() {
    InterpDriverState& state = TheInterpDriverState();
    Pending& p = state.pending;
    const int32_t j = p.next;
    p.next = j + 1;
    // With k = 4, RunGameFrame draws the first picture at 0.25 and the calls here use 0.5, 0.75
    // and 1. At 1, Build takes the new frame's matrices as they are.
    const float t = j + 1 < p.k ? static_cast<float>(j + 1) / static_cast<float>(p.k) : 1.0f;
    // Build adds and overwrites but does not clear, so entries of an earlier picture would stay.
    TheScratch().clear();
    Build(p.plan, t, TheScratch());
    if (const auto* interp = TheInterpreter()) {
        if (interp->replayPassStart) {
            interp->replayPassStart();
        }
        if (interp->setReplayT) {
            interp->setReplayT(t);
        }
    }
    DrawWith(p.dl, &TheScratch(), true, p.tick);
    Shot(p.tick, j, p.k);
    // Allows 2 ms beyond the time the next game frame is expected.
    if (Port_SteadyNs() > p.frameDue + 2'000'000) {
        NoteLatePicture("a picture ended after the next game frame was due");
    }
    if (p.next >= p.k) {
        // A frame that got through its pictures ends the run of drops. A forced finish skipped
        // some, so the count made by FinishPending has to stand.
        if (!state.forcedFinish && !OldBudget()) {
            state.budget.dropsInRow = 0;
        }
        EndPending();
    }
}

// Ends the pending pictures, counting a drop when countDrop is set, pictures remain and the next
// one was already due. One not yet due was merely overtaken by a newer frame, unless behind says
// that the clock lags. The old budget rules count it either way.
void FinishPending(bool countDrop, bool behind) {
    InterpDriverState& state = TheInterpDriverState();
    Pending& p = state.pending;
    const bool onTime = !OldBudget() && !behind && state.havePending && Port_SteadyNs() <= Due(p, p.next);
    if (state.havePending) {
        if (onTime || !countDrop || p.next >= p.k) {
            state.budget.dropsInRow = 0;
        } else {
            const int32_t before = state.budget.dropsInRow;
            state.budget.dropsInRow += 1;
            // before is the count without this drop, so the third drop in a row marks the overrun.
            if (before >= 2 && !BudgetDisabled()) {
                NoteOverrun("pictures dropped in 3 game frames in a row");
            }
        }
    }
    // The restore flag marks a frame not reported to repaint the whole screen, so what it leaves
    // there can show through later. Its last picture is therefore drawn now, skipping those
    // between; DrawNext then ends the pending state itself. A changed map generation rules this
    // out.
    if (state.havePending && p.restore && p.next < p.k && MapGeneration() == p.mapGen) {
        p.next = p.k - 1;
        state.forcedFinish = true;
        DrawNext();
        state.forcedFinish = false;
        return;
    }
    EndPending();
}

bool InterpolationOn() {
    // The environment switch outranks the saved setting.
    const long long setting = sInterpolate.IsSet() ? sInterpolate.Integer(0) : CVarGet(kCVarInterpolate);
    return setting != 0 && (sImmediate.IsSet() || Speed() == 1.0);
}

void DrawAllPending() {
    // Ends because each DrawNext advances next and clears havePending at the last picture.
    while (TheInterpDriverState().havePending) {
        DrawNext();
    }
}

struct PictureRate {
    int32_t perRetrace = 1;
    bool grid = false;
    int64_t period = kRefreshNs;
    int64_t vblank = 0;
};

PictureRate Rate() {
    PictureRate rate;
    int64_t period = 0;
    int64_t vblank = 0;
    // Immediate mode keeps the defaults, and a reported period of 1 ms or less is not used.
    if (!sImmediate.IsSet() && Port_DisplayVblank(&period, &vblank) && period > 1'000'000) {
        rate.grid = true;
        rate.period = period;
        rate.vblank = vblank;
        // Display refreshes per 60 Hz retrace, rounded: 8,333,333 ns gives 2, and 6,944,444 ns
        // gives 2.4 and so 2. A display slower than 60 Hz still gets 1.
        rate.perRetrace = std::max(1, static_cast<int32_t>(std::lround(16'666'666.67 / static_cast<double>(period))));
    }
    return rate;
}

void LogFrame(uint64_t tick, bool recorded, int32_t k, bool repaint, const Stats& st) {
    std::fprintf(stderr,
                 "[interp] frame %llu: %s k %d repaint %d mats %d matched %d regrouped %d reordered %d ambiguous %d "
                 "misindexed %d blended %d cuts %d (turn %d move %d projection %d)%s max move %.1f\n",
                 static_cast<unsigned long long>(tick), recorded ? "recorded" : "no record", k, repaint ? 1 : 0,
                 st.mats, st.matched, st.regrouped, st.reordered, st.ambiguous, st.misindexed, st.blended, st.cuts,
                 st.cutTurn, st.cutMove, st.cutProj, st.sceneCut ? " SCENE CUT" : "", static_cast<double>(st.maxMove));
}

} // namespace

void SetPictureHost(PictureHost host) {
    ThePictureHost() = std::move(host);
}

BudgetView Budget() {
    const BudgetState& b = TheInterpDriverState().budget;
    return {b.maxPictures, b.hold, b.backoff, b.calm, b.dropsInRow, b.overruns};
}

int32_t PicturesLeft() {
    const InterpDriverState& state = TheInterpDriverState();
    return state.havePending ? state.pending.k - state.pending.next : 0;
}

void ResetDriver() {
    // Drops pending pictures without drawing a last one, unlike FinishPending.
    TheInterpDriverState() = {};
    ThePictureHost() = {};
    TheScratch() = {};
    ReleaseList();
}

} // namespace Port::Interp

namespace Port {

void RunGameFrame(void* gfx, bool exact) {
    using namespace Interp;
    InterpDriverState& state = TheInterpDriverState();
    const bool on = InterpolationOn();
    SetRecording(on);
    Pending& p = state.pending;
    // In late mode the old frame's remaining pictures are all drawn here, before FinishPending
    // could drop them.
    if (LateMode() && state.havePending && MapGeneration() == p.mapGen) {
        DrawAllPending();
    }
    if (Logging() && state.havePending && p.next < p.k) {
        std::fprintf(stderr, "[interp] drop at frame %llu picture %d/%d: newer frame (%.1f ms after the first)\n",
                     static_cast<unsigned long long>(p.tick), p.next + 1, p.k,
                     static_cast<double>(Port_SteadyNs() - p.start) / 1e6);
    }
    // There is room for one pending frame only, so the old one must be finished before p is filled
    // again below.
    FinishPending(true, false);
    if (!on) {
        // With no previous frame, the first frame after interpolation comes back on is drawn
        // plainly.
        state.prev = nullptr;
        DrawPlain(gfx, Tick());
        Shot(Tick(), 0, 1);
        return;
    }
    FramePtr cur = Take(gfx);
    const uint64_t tick = Tick();
    const PictureRate rate = Rate();
    int32_t k = 0;
    // The guard keeps the unsigned subtraction from wrapping when the retrace count has gone
    // backwards.
    const uint64_t gap = tick >= state.prevTick ? tick - state.prevTick : 0;
    // Blending needs two recorded frames in serial order, 1 to 4 retraces apart. A gap of 3 at two
    // refreshes per retrace gives 6 pictures; a gap of 3 at four would give 12 and is cut to 8.
    if (cur && state.prev && !exact && state.prev->serial < cur->serial && tick >= state.prevTick + 1 &&
        tick <= state.prevTick + kMaxGap) {
        k = std::min<int32_t>(kMaxPictures, rate.perRetrace * static_cast<int32_t>(gap));
    }
    // An exact frame has k = 0 and leaves the budget's counters and overrun mark untouched.
    if (!exact) {
        k = std::min(k, PicturesAllowed());
    }
    const PictureHost::Interpreter* interp = TheInterpreter();
    bool repaint = false;
    bool restore = false;
    bool interpolate = false;
    if (k >= 2 && interp != nullptr) {
        // The same list is drawn k times, so either it covers the whole screen itself or the
        // renderer must be able to put the earlier picture back before each pass.
        repaint = interp->frameRepaintsScreen && interp->frameRepaintsScreen(gfx);
        restore = !repaint && interp->canRestorePicture && interp->canRestorePicture();
        interpolate = repaint || restore;
    }
    Stats st;
    std::vector<PlanEntry> plan;
    if (interpolate) {
        // Both pointers are set here: k reaches 2 only when cur and prev exist.
        plan = Plan(*state.prev, *cur, st);
        TheScratch().clear();
        Build(plan, 1.0f / static_cast<float>(k), TheScratch());
    }
    if (Logging()) {
        LogFrame(tick, cur != nullptr, k, repaint, st);
    }
    if (!interpolate) {
        if (interp != nullptr && interp->setReplayT) {
            interp->setReplayT(1.0f);
        }
        DrawPlain(gfx, tick);
        Shot(tick, 0, 1);
    } else {
        const int64_t start = Port_SteadyNs();
        // next starts at 1 because picture 0 is drawn below. frameDue assumes that the next game
        // frame takes as long as this one did: a gap of 3 puts it 50 ms after start.
        p = Pending{.dl = gfx,
                    .a = state.prev,
                    .b = cur,
                    .plan = std::move(plan),
                    .k = k,
                    .next = 1,
                    .start = start,
                    .period = rate.grid ? rate.period : kRefreshNs,
                    .vblank = rate.vblank,
                    .grid = rate.grid,
                    .restore = restore,
                    .mapGen = MapGeneration(),
                    .tick = tick,
                    .frameDue = start + static_cast<int64_t>(gap) * kRefreshNs};
        // Held before the first draw and released by EndPending, since the later pictures read the
        // same list.
        HoldList(gfx);
        if (interp->interp2DPrepare) {
            interp->interp2DPrepare(gfx);
        }
        if (interp->replayBegin) {
            interp->replayBegin(restore);
        }
        if (interp->setReplayT) {
            interp->setReplayT(1.0f / static_cast<float>(k));
        }
        DrawWith(gfx, &TheScratch(), false, tick);
        Shot(tick, 0, k);
        if (Port_SteadyNs() - start > 2 * p.period) {
            NoteLatePicture("the first picture took two refreshes");
        }
        // Set only after the first picture, from which point DrawNext and EndPending may act on p.
        state.havePending = true;
        if (sImmediate.IsSet() && !LateMode()) {
            DrawAllPending();
        }
    }
    // A frame with the same serial as prev leaves prev and prevTick alone, so the next gap still
    // runs from its first appearance. A frame without a record clears prev, and the one after it
    // is drawn plainly.
    if (!cur || !state.prev || state.prev->serial < cur->serial) {
        state.prev = std::move(cur);
        state.prevTick = tick;
    }
}

void PumpInterpolation() {
    using namespace Interp;
    InterpDriverState& state = TheInterpDriverState();
    if (!state.havePending) {
        return;
    }
    Pending& p = state.pending;
    // The list must not be replayed after a map change, so the rest ends without a last picture.
    if (MapGeneration() != p.mapGen) {
        EndPending();
        return;
    }
    const bool waiting = TaskPending();
    const int64_t lag = ClockLag();
    const int64_t threshold = LagThresholdNs();
    // A game thread waiting to rebuild this list's arena is a newer frame on its way: the same as a waiting task.
    if (!waiting && !ListWanted() && lag <= threshold) {
        // Draws one picture at most per call, so a late caller catches up over several calls.
        if (Port_SteadyNs() >= Due(p, p.next)) {
            DrawNext();
        }
        return;
    }
    if (Logging() && p.next < p.k) {
        std::fprintf(stderr, "[interp] drop at frame %llu picture %d/%d: %s (lag %.1f ms, %.1f ms after the first)\n",
                     static_cast<unsigned long long>(p.tick), p.next + 1, p.k,
                     waiting || ListWanted() ? "next game frame waiting" : "clock lag", static_cast<double>(lag) / 1e6,
                     static_cast<double>(Port_SteadyNs() - p.start) / 1e6);
    }
    // Only clock lag counts as being behind; a waiting frame alone leaves an undue picture
    // uncounted.
    FinishPending(true, lag > threshold);
}

void CancelInterpolation() {
    using namespace Interp;
    FinishPending(false, false);
    // The next game frame then has nothing to blend from and is drawn as a single picture.
    TheInterpDriverState().prev = nullptr;
}

} // namespace Port
