/*
 * Walks display lists to answer two questions without drawing: does a list fill the whole screen,
 * and must a list that will not be shown still be drawn. Both scans pass a visitor to WalkList,
 * which resolves segments and tracks the colour and depth images before the visitor sees a
 * command. FrameRepaintsScreen puts the segment table back afterwards, while TrackSegmentsOnly
 * keeps the segment moves, runs texture-state handlers and updates draw stamps and counts.
 */
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/FrameReplay.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/ListWalk.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

// Scans of a display list that draw nothing: whether it repaints the whole screen, and whether a list that is not
// due to be shown has to be drawn anyway.
namespace Rastra {

namespace {
constexpr uint8_t kSetOtherModeH = 0xE3;
constexpr uint8_t kSetOtherModes = 0xEF;
constexpr uint8_t kFillRect = 0xF6;

struct FillRect {
    uint32_t ulx, uly, lrx, lry; // whole pixels
    bool cornerAtOrigin;
};

// The lower-right corner sits in w0 and the upper-left in w1, each coordinate with two fraction
// bits that the shifts drop: a raw 1276 becomes pixel 319. The mask 0xFFCFFC keeps the same
// whole-pixel bits of w1, so a fractional offset still counts as the origin.
FillRect DecodeFill(const RastraGfx* p) {
    const auto w0 = static_cast<uint32_t>(p->words.w0);
    const auto w1 = static_cast<uint32_t>(p->words.w1);
    return {(w1 >> 14) & 0x3FF, (w1 >> 2) & 0x3FF, (w0 >> 14) & 0x3FF, (w0 >> 2) & 0x3FF, (w1 & 0xFFCFFC) == 0};
}

// The lower-right corner is inclusive, hence the + 1: a width of 320 needs a corner of at least
// 319,239, and a width of 640 needs 639,479.
bool CoversScreen(const FillRect& f, uint32_t pixelWidth) {
    return f.cornerAtOrigin && f.lrx + 1 >= pixelWidth && f.lry + 1 >= (pixelWidth <= 400 ? 240u : 480u);
}

// A fill aimed at the depth buffer clears depth, not the picture. The zero test matters because
// both addresses start at 0 and would otherwise match.
bool IsDepthImage(const ListWalkState& s) {
    return s.colorImage != 0 && s.colorImage == s.depthImage;
}

// A colour image whose width makes it a screen candidate, or one without an address, is classified by the video
// interface; any other is a render target.
bool ScreenCandidate(const RastraGfx* p) {
    const uint32_t field = Walk::ImageWidthField(p);
    return p->words.w1 == 0 || field == 319 || field == 639;
}

} // namespace

bool FrameRepaintsScreen(const RastraGfx* list) {
    Interpreter* gfx = gInstanceHandle.instance;
    if (gfx == nullptr) {
        return false;
    }
    // WalkList writes segment moves into the live table, so a copy is kept to undo them.
    uintptr_t savedSegments[RunState::MAX_SEGMENT_POINTERS];
    std::copy(std::begin(gfx->mRun.mSegmentPointers), std::end(gfx->mRun.mSegmentPointers), savedSegments);

    // Starts at zero, so a fill counts only once the list itself has selected fill mode.
    uint32_t otherH = 0;
    uint32_t pixelWidth = 320;
    bool target = false;
    bool repaints = false;
    ListWalkState state;
    WalkList(*gfx, list, state, [&](const RastraGfx* p, uint8_t op, const ListWalkState& s) -> WalkStep {
        const auto w0 = static_cast<uint32_t>(p->words.w0);
        if (op == kSetOtherModeH) {
            const int length = static_cast<int>(w0 & 0xFF) + 1;
            // The command stores length minus one and 32 - shift - length. With bytes 1 and 10,
            // length is 2 and shift is 20, giving mask 0x300000. The check below rejects negative
            // shifts and a 32-bit length, which would be undefined.
            const int shift = 32 - static_cast<int>((w0 >> 8) & 0xFF) - length;
            if (shift >= 0 && length < 32) {
                const uint32_t mask = ((1u << length) - 1) << shift;
                otherH = (otherH & ~mask) | (static_cast<uint32_t>(p->words.w1) & mask);
            }
        } else if (op == kSetOtherModes) {
            otherH = (otherH & ~0xFF0000u) | (w0 & 0xFF0000u);
        } else if (op == Walk::kSetCImg) {
            pixelWidth = Walk::ImageWidthField(p) + 1;
            target = ScreenCandidate(p) ? IsUnshownScreenImage(pixelWidth, reinterpret_cast<const void*>(s.colorImage))
                                        : true;
        } else if (op == kFillRect && !target && ((otherH >> 20) & 3) == 3 && !IsDepthImage(s) &&
                   CoversScreen(DecodeFill(p), pixelWidth)) {
            // Reached only with both bits 20 and 21 of otherH set and a screen image bound; one
            // such fill settles the answer, so the walk stops.
            repaints = true;
            return {0, true};
        }
        return {};
    });

    std::copy(std::begin(savedSegments), std::end(savedSegments), gfx->mRun.mSegmentPointers);
    return repaints;
}

// Returns true when the list must be drawn although it is not shown: it binds something other than
// a shown screen image, or its draw count changed without a full-screen fill.
bool Interpreter::TrackSegmentsOnly(const RastraGfx* commands) {
    if (Env::Tile1Log()) {
        std::fprintf(stderr, "[tile1] -- track begin\n");
    }
    const bool traceFill = Env::On(Env::Switch::TraceFill);
    bool full = false;
    bool target = false;
    uint32_t draws = 0;
    uint32_t pixelWidth = 320;
    uint64_t lastMain = 0;
    ListWalkState state;
    WalkList(*this, commands, state, [&](const RastraGfx* p, uint8_t op, const ListWalkState& s) -> WalkStep {
        if (const GfxHandler handler = Walk::TextureStateHandler(op)) {
            // The handler gets the address of a local cursor, so moving it cannot disturb the
            // walk's own position.
            auto* cmd = const_cast<RastraGfx*>(p);
            handler(&cmd);
            return {};
        }
        switch (op) {
        case Walk::kSetCImg:
            if (ScreenCandidate(p)) {
                const uint32_t width = Walk::ImageWidthField(p) + 1;
                if (!IsUnshownScreenImage(width, reinterpret_cast<const void*>(s.colorImage))) {
                    // The stamp rises before it is stored, so the image bound last holds the
                    // highest value.
                    gRunFlags.drawStamp += 1;
                    gRunFlags.mainFbDrawStamp[s.colorImage] = gRunFlags.drawStamp;
                    lastMain = s.colorImage;
                    pixelWidth = width;
                    return {};
                }
            }
            // Stopping here leaves `draws` incomplete, which is why the return below comes before
            // the stored count is touched.
            target = true;
            return {0, true};
        case 0xE4:
        case 0xE5:
        case 0x05:
        case 0x06:
        case 0x07:
            draws++;
            return {};
        case kFillRect: {
            draws++;
            const FillRect f = DecodeFill(p);
            const bool depth = IsDepthImage(s);
            if (!depth && CoversScreen(f, pixelWidth)) {
                full = true;
            }
            if (traceFill) {
                std::fprintf(stderr, "[fill] %u,%u-%u,%u cimgW=%u z=%d\n", f.ulx, f.uly, f.lrx, f.lry, pixelWidth,
                             depth ? 1 : 0);
            }
            return {};
        }
        default:
            return {};
        }
    });
    if (target) {
        return true;
    }
    uint32_t& stored = gFrameReplay.lastDrawsPerBuffer[lastMain];
    // Compares with the previous count for the last screen image before overwriting it: 120 then
    // 120 gives false, 120 then 95 gives true. The count is stored even when a full fill makes the
    // result false.
    const bool must = !full && draws > 0 && draws != stored && !Env::On(Env::Switch::SkipIncremental);
    stored = draws;
    if (traceFill) {
        std::fprintf(stderr, "[fill] frame full=%d draws=%u must=%d\n", full ? 1 : 0, draws, must ? 1 : 0);
    }
    return must;
}

} // namespace Rastra
