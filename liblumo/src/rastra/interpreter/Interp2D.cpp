/*
 * Slides 2D rectangles between their places in the previous and the current game frame, so that
 * in-between pictures move smoothly. Exact pictures record where each rectangle stood, listed by
 * key in drawing order. Interp2DPrepare walks the new command list ahead of the run, collects the
 * same kind of list and hands both to Interp2DPair, which fills rectMove. While drawing,
 * Interp2DPlaceImpl counts the occurrences of a key and uses the count as index into rectMove.
 * RectRecordsRunStart must come before a run's first rectangle, as it restarts those counts.
 */
#include "rastra/interpreter/Interp2D.h"

#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/ListWalk.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureMemory.h"

#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace Rastra {

Interp2DState gInterp2D;
[[maybe_unused]] const bool kInterp2DRegistered = Lumo::StateRecords::Register("renderer 2D interpolation", gInterp2D);

namespace {
using Move = Interp2DPos;

// One key's rectangles in one frame. An entry of used is set once the position has a partner in
// the other frame, so that no position is paired twice.
struct Side {
    std::vector<Interp2DPos> pos;
    std::vector<bool> used;
};

// A rectangle of the current frame, for the overlap pass. moving and blocked are never both set: a
// movement is given only together with a partner, and blocked means there is no partner or the
// movement was taken back.
struct Box {
    int32_t x0, y0, x1, y1;
    bool moving;
    bool blocked;
    Move* move; // the movement entry in the moves map, or null
};

bool WithinReach(const Move& d) {
    return std::abs(d.first) <= kMaxMove && std::abs(d.second) <= kMaxMove;
}

Move Diff(const Interp2DPos& cur, const Interp2DPos& last) {
    return {cur.first - last.first, cur.second - last.second};
}

// Edges count as inside: a rectangle ending at x 40 touches one that starts at x 40.
bool Touch(const Box& a, const Box& b) {
    return a.x1 >= b.x0 && b.x1 >= a.x0 && a.y1 >= b.y0 && b.y1 >= a.y0;
}

// Asked for every rectangle: the switch is read again only after the environment changed. A reading of the
// environment, not state: kept out of the record, and no reset forgets it.
struct Interp2DSwitchReading {
    unsigned generation = 0; // 0: never read
    bool off = false;
};
Interp2DSwitchReading sInterp2DSwitch;

// The generation is loaded before the switch is read, so a change arriving in between leaves the
// older generation stored and the next call reads again.
bool Interp2DOff() {
    const unsigned generation = Lumo::EnvDetail::gGeneration.load(std::memory_order_acquire);
    if (sInterp2DSwitch.generation != generation) {
        sInterp2DSwitch.generation = generation;
        sInterp2DSwitch.off = Env::SetToZero(Env::Switch::Interp2D);
    }
    return sInterp2DSwitch.off;
}
} // namespace

// Must agree with the comparison of Interp2DKey: a field added to the hash but not compared there
// would let equal keys hash apart.
size_t Interp2DKeyHash::operator()(const Interp2DKey& k) const noexcept {
    const auto tex = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k.tex));
    const auto w = static_cast<uint64_t>(static_cast<int64_t>(k.w));
    const auto h = static_cast<uint64_t>(static_cast<int64_t>(k.h));
    return static_cast<size_t>(tex ^ (w * 73856093ULL) ^ (h * 19349663ULL) ^ (uint64_t{k.extra} * 83492791ULL));
}

// The cached key goes first because it points into the maps changed below. After an inexact run
// rectLast stays as it was, so matching still goes against the newest exact frame.
void RectRecordsRunStart(bool lastRunExact) {
    gInterp2D.lastKey = Interp2DLastKey{};
    if (lastRunExact) {
        std::swap(gInterp2D.rectLast, gInterp2D.rectRec);
    }
    gInterp2D.rectRec.clear();
    gInterp2D.rectSeen.clear();
}

void Interp2DPlaceImpl(float t, const Interp2DKey& key, int32_t& ulx, int32_t& uly, int32_t& lrx, int32_t& lry) {
    if (Interp2DOff()) {
        return;
    }
    Interp2DLastKey& last = gInterp2D.lastKey;
    if (!last.valid || !(last.key == key)) {
        last.valid = true;
        last.key = key;
        last.seen = &gInterp2D.rectSeen[key];
        // Stays null until an exact picture needs it, so in-between pictures add no empty lists to
        // rectRec.
        last.recorded = nullptr;
    }
    // Counted before any of the returns below, so that n stays the occurrence number even past
    // rectangles that do not move.
    const uint32_t n = (*last.seen)++;
    if (t >= 0.999f) {
        if (last.recorded == nullptr) {
            last.recorded = &gInterp2D.rectRec[key];
        }
        last.recorded->emplace_back(ulx, uly);
        return;
    }
    const auto it = gInterp2D.rectMove.find(key);
    // A key or occurrence that the preparing walk did not find has no movement and stays where the
    // list puts it.
    if (it == gInterp2D.rectMove.end() || it->second.size() <= n) {
        return;
    }
    const Move& d = it->second[n];
    if (d.first == 0 && d.second == 0) {
        return;
    }
    // The rectangle arrives at its current place and goes back by the undone part of the step.
    // With a movement of 40 and t = 0.25 the shift is -30: a rectangle now at 100, before at 60,
    // is drawn at 70. Both corners shift alike, so the size is kept.
    const auto sx = static_cast<int32_t>(std::round(static_cast<float>(d.first) * -(1.0f - t)));
    const auto sy = static_cast<int32_t>(std::round(static_cast<float>(d.second) * -(1.0f - t)));
    ulx += sx;
    lrx += sx;
    uly += sy;
    lry += sy;
}

// Works in four steps: equal positions are paired, the rest vote for movements within reach,
// movements are handed out from the highest score down, and those of rectangles touching an
// unpaired one are taken back. `order` must list each key once, as a repeated key would vote
// twice.
void Interp2DPair(const Interp2DRects& cur, const std::vector<Interp2DKey>& order, const Interp2DRects& last,
                  Interp2DRects& moves) {
    moves.clear();
    std::map<Move, uint32_t> votes;
    std::set<Move> uniqueMoves;
    // Sides of the keys both frames hold, in the order of `order`.
    std::vector<const Interp2DKey*> paired;
    std::unordered_map<Interp2DKey, std::pair<Side, Side>, Interp2DKeyHash> sides;

    for (const Interp2DKey& key : order) {
        const auto lastIt = last.find(key);
        const auto curIt = cur.find(key);
        if (lastIt == last.end() || curIt == cur.end()) {
            continue;
        }
        paired.push_back(&key);
        auto& [curSide, lastSide] = sides[key];
        curSide = {curIt->second, std::vector<bool>(curIt->second.size(), false)};
        lastSide = {lastIt->second, std::vector<bool>(lastIt->second.size(), false)};
        // The lists keep their length from here on, which lets the overlap pass hold pointers into
        // them.
        moves[key] = std::vector<Move>(curSide.pos.size(), Move{0, 0});

        // Rectangles that stood still are paired off first, so they neither vote nor get carried
        // along by a movement of their neighbours.
        for (size_t i = 0; i < curSide.pos.size(); i++) {
            for (size_t j = 0; j < lastSide.pos.size(); j++) {
                if (!lastSide.used[j] && lastSide.pos[j] == curSide.pos[i]) {
                    curSide.used[i] = lastSide.used[j] = true;
                    break;
                }
            }
        }
        // A key drawn once in both frames leaves no doubt about which rectangle became which, so
        // its movement needs no support from other votes.
        if (curSide.pos.size() == 1 && lastSide.pos.size() == 1 && !curSide.used[0]) {
            const Move d = Diff(curSide.pos[0], lastSide.pos[0]);
            if (WithinReach(d)) {
                uniqueMoves.insert(d);
            }
        }
        // Voting compares every open pair, at most 64 * 64 = 4096 for a key. A larger key casts no
        // votes but can still take a movement that others voted for.
        if (curSide.pos.size() > 64 || lastSide.pos.size() > 64 || curSide.pos.empty()) {
            continue;
        }
        for (size_t i = 0; i < curSide.pos.size(); i++) {
            if (curSide.used[i]) {
                continue;
            }
            for (size_t j = 0; j < lastSide.pos.size(); j++) {
                if (lastSide.used[j]) {
                    continue;
                }
                const Move d = Diff(curSide.pos[i], lastSide.pos[j]);
                if (WithinReach(d)) {
                    votes[d]++;
                }
            }
        }
    }

    std::vector<std::pair<uint64_t, Move>> ranked;
    for (const auto& [d, count] : votes) {
        const bool unique = uniqueMoves.contains(d);
        // Three votes are too few and four are enough, unless the movement is unique. The bonus
        // puts a unique movement with one vote, 1000001, ahead of a shared one with 500.
        if (count <= 3 && !unique) {
            continue;
        }
        ranked.emplace_back(uint64_t{count} + (unique ? 1000000u : 0u), d);
    }
    // Equal scores keep the order of the votes map, smaller x and then smaller y first, so ties do
    // not depend on hashing.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    for (const auto& [score, d] : ranked) {
        for (const Interp2DKey* key : paired) {
            auto& [curSide, lastSide] = sides[*key];
            std::vector<Move>& keyMoves = moves[*key];
            // The best movement takes its pairs in all keys before the next one is tried. What is
            // still unused after the last movement counts as unpaired.
            for (size_t i = 0; i < curSide.pos.size(); i++) {
                if (curSide.used[i]) {
                    continue;
                }
                for (size_t j = 0; j < lastSide.pos.size(); j++) {
                    if (!lastSide.used[j] && Diff(curSide.pos[i], lastSide.pos[j]) == d) {
                        curSide.used[i] = lastSide.used[j] = true;
                        keyMoves[i] = d;
                        break;
                    }
                }
            }
        }
    }

    std::vector<Box> boxes;
    // Keys that the previous frame lacked are included: they have no entry in sides and so start
    // out blocked.
    for (const Interp2DKey& key : order) {
        const auto curIt = cur.find(key);
        if (curIt == cur.end()) {
            continue;
        }
        const auto sideIt = sides.find(key);
        const auto moveIt = moves.find(key);
        for (size_t i = 0; i < curIt->second.size(); i++) {
            const Interp2DPos& p = curIt->second[i];
            Move* move = moveIt != moves.end() ? &moveIt->second[i] : nullptr;
            const bool moving = move != nullptr && (move->first != 0 || move->second != 0);
            const bool blocked = sideIt == sides.end() || !sideIt->second.first.used[i];
            boxes.push_back({p.first, p.second, p.first + key.w, p.second + key.h, moving, blocked, move});
        }
    }
    // A stopped rectangle blocks in turn: if B is blocked, A touches B and C touches A, then A and
    // C both lose their movement, and a touching group is not torn apart. Each further pass needs
    // at least one newly stopped rectangle and none starts again, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t a = 0; a < boxes.size(); a++) {
            if (!boxes[a].moving) {
                continue;
            }
            for (size_t b = 0; b < boxes.size(); b++) {
                if (b != a && boxes[b].blocked && Touch(boxes[a], boxes[b])) {
                    *boxes[a].move = Move{0, 0};
                    boxes[a].moving = false;
                    boxes[a].blocked = true;
                    changed = true;
                    break;
                }
            }
        }
    }
}

void Interpreter::Interp2DPrepare(const RastraGfx* commands) {
    // Cleared ahead of the early return, so that no movement of an earlier frame is applied when
    // there is nothing to match.
    gInterp2D.rectMove.clear();
    // The newest exact picture is the previous game frame. Right after an exact run its positions are still in
    // gInterp2D.rectRec: the exchange into gInterp2D.rectLast happens only when the next run starts, after this.
    const Interp2DRects& last = gRunFlags.rectLastRunExact ? gInterp2D.rectRec : gInterp2D.rectLast;
    if (Interp2DOff() || last.empty()) {
        return;
    }
    // The walk runs real state handlers, which write to the interpreter as a run would. What is
    // saved here is put back afterwards, so the run itself starts from the state it would have had
    // without the walk.
    const ZSP savedZsp = *mZsp;
    const ZDP savedZdp = *mZdp;
    uintptr_t savedSegments[RunState::MAX_SEGMENT_POINTERS];
    std::copy(std::begin(mRun.mSegmentPointers), std::end(mRun.mSegmentPointers), savedSegments);
    TmemRegionList savedTmem = std::move(gTextureMemory.regions);
    gTextureMemory.regions = CopyTmem(savedTmem, *mZdp);

    Interp2DRects cur;
    std::vector<Interp2DKey> order;
    // Positions are appended in list order, so an index here is the occurrence number that
    // Interp2DPlaceImpl counts. A key enters `order` with its first rectangle only.
    auto add = [&](const Interp2DKey& key, int32_t x, int32_t y) {
        auto [it, added] = cur.try_emplace(key);
        if (added) {
            order.push_back(key);
        }
        it->second.emplace_back(x, y);
    };
    bool main = true;
    ListWalkState state;
    WalkList(*this, commands, state, [&](const RastraGfx* p, uint8_t op, const ListWalkState& s) -> WalkStep {
        auto* cmd = const_cast<RastraGfx*>(p);
        const auto w0 = static_cast<uint32_t>(p->words.w0);
        const auto w1 = static_cast<uint32_t>(p->words.w1);
        // Texture state has to be followed because a key holds the region its tile refers to at
        // that point of the list.
        if (const GfxHandler handler = Walk::TextureStateHandler(op)) {
            handler(&cmd);
            return {};
        }
        switch (op) {
        case 0xF7:
            gfx_set_fill_color_handler_zdp(&cmd);
            return {};
        case Walk::kSetCImg: {
            const uint32_t field = Walk::ImageWidthField(p);
            // Rectangles drawn while a colour image of another width is set are left out of the
            // matching.
            main = field == 319 || field == 639;
            return {};
        }
        case 0xE4:
        case 0xE5: {
            if (main) {
                // Corners are 12-bit fields in quarter pixels: w0 = 0xE4500140 gives lrx 0x500 =
                // 1280 and lry 0x140 = 320, which is pixel (320, 80).
                const int32_t lrx = static_cast<int32_t>((w0 >> 12) & 0xFFF);
                const int32_t lry = static_cast<int32_t>(w0 & 0xFFF);
                const int32_t ulx = static_cast<int32_t>((w1 >> 12) & 0xFFF);
                const int32_t uly = static_cast<int32_t>(w1 & 0xFFF);
                const uint8_t tile = (w1 >> 24) & 7;
                const TmemRegion* region = TmemFind(uint32_t{mZdp->texture_tile[tile].tmem} * 8);
                const auto extra = static_cast<uint32_t>(p[1].words.w1);
                add({region != nullptr ? region->raw : nullptr, lrx - ulx, lry - uly, extra}, ulx, uly);
            }
            return {2, false};
        }
        case 0xF6:
            // A fill while colour and depth image are the same writes depth, not a visible
            // rectangle.
            if (main && !(s.colorImage != 0 && s.colorImage == s.depthImage)) {
                const int32_t lrx = static_cast<int32_t>((w0 >> 12) & 0xFFF);
                const int32_t lry = static_cast<int32_t>(w0 & 0xFFF);
                const int32_t ulx = static_cast<int32_t>((w1 >> 12) & 0xFFF);
                const int32_t uly = static_cast<int32_t>(w1 & 0xFFF);
                const RGBA c = mZdp->fill_color;
                const uint32_t colour = uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
                add({nullptr, lrx - ulx, lry - uly, colour}, ulx, uly);
            }
            return {};
        default:
            return {};
        }
    });

    *mZsp = savedZsp;
    *mZdp = savedZdp;
    std::copy(std::begin(savedSegments), std::end(savedSegments), mRun.mSegmentPointers);
    gTextureMemory.regions = std::move(savedTmem);

    Interp2DPair(cur, order, last, gInterp2D.rectMove);
}

void Interp2D::Reset() {
    gInterp2D = {};
}

} // namespace Rastra
