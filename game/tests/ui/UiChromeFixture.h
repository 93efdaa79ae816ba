#pragma once

// A frame's display list in a plain buffer with a current stage of either resolution, and readers that turn the
// commands that 2D drawing appends into rectangles, fills and calls that tests compare as tables.

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/modes/stage_loader.h"
#include "port/gfx/gfx_translate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

namespace ChromeTesting {

// A texture rectangle: the last texture image set before it, the corners as the command holds them (lower-right
// exclusive outside copy mode), the origin in whole texels and the steps in 5.10.
struct TexRect {
    uintptr_t texture;
    int x0, y0, x1, y1;
    int s, t;
    int stepX, stepY;
    bool operator==(const TexRect& o) const {
        return std::tie(texture, x0, y0, x1, y1, s, t, stepX, stepY) ==
               std::tie(o.texture, o.x0, o.y0, o.x1, o.y1, o.s, o.t, o.stepX, o.stepY);
    }
};

inline std::ostream& operator<<(std::ostream& out, const TexRect& r) {
    return out << std::hex << "{0x" << r.texture << std::dec << ", " << r.x0 << ", " << r.y0 << ", " << r.x1 << ", "
               << r.y1 << ", s " << r.s << ", t " << r.t << ", steps " << r.stepX << "/" << r.stepY << "}";
}

// A fill rectangle in fill mode (both corners inclusive) and the fill colour set before it.
struct FillRect {
    uintptr_t colour;
    int x0, y0, x1, y1;
    bool operator==(const FillRect& o) const {
        return std::tie(colour, x0, y0, x1, y1) == std::tie(o.colour, o.x0, o.y0, o.x1, o.y1);
    }
};

inline std::ostream& operator<<(std::ostream& out, const FillRect& r) {
    return out << std::hex << "{0x" << r.colour << std::dec << ", " << r.x0 << ", " << r.y0 << ", " << r.x1 << ", "
               << r.y1 << "}";
}

inline int Pixel(uintptr_t word, int shift) {
    return static_cast<int>(word >> shift & 0xFFF) >> 2;
}

inline int Signed16(uintptr_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}

class ChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mList.assign(4096, Gfx{});
        gGfxBuffer.displayListHead = mList.data();
        gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(mList.data() + mList.size());
        UseStage(true);
    }

    void TearDown() override {
        GfxBuffer::Reset();
        StageLoader::Reset();
        GfxRect::Reset();
    }

    void UseStage(bool high) {
        mStage = StageContext{};
        mStage.width = high ? 640 : 320;
        mStage.height = high ? 480 : 240;
        mStage.clearRight = static_cast<s16>(mStage.width - 1);
        mStage.clearBottom = static_cast<s16>(mStage.height - 1);
        mStage.zoom = high ? 1 : 0;
        stage = &mStage;
    }

    std::vector<Gfx> Drawn() const {
        return std::vector<Gfx>(mList.data(), static_cast<const Gfx*>(gGfxBuffer.displayListHead));
    }

    std::vector<TexRect> TexRects() const {
        std::vector<TexRect> rects;
        uintptr_t texture = 0;
        const std::vector<Gfx> words = Drawn();
        for (size_t i = 0; i < words.size(); i++) {
            const uintptr_t op = words[i].w0 >> 24;
            if (op == 0xFD) {
                texture = words[i].w1;
            } else if (op == 0xE4 && i + 2 < words.size()) {
                const Gfx& coords = words[i + 1];
                const Gfx& steps = words[i + 2];
                rects.push_back({texture, Pixel(words[i].w1, 12), Pixel(words[i].w1, 0), Pixel(words[i].w0, 12),
                                 Pixel(words[i].w0, 0), Signed16(coords.w1 >> 16) / 32, Signed16(coords.w1) / 32,
                                 Signed16(steps.w1 >> 16), Signed16(steps.w1)});
            }
        }
        return rects;
    }

    // The texture rectangles drawn from `texture` (a picture's pixels, or an image's segment address).
    std::vector<TexRect> RectsOf(uintptr_t texture) const {
        std::vector<TexRect> rects;
        for (const TexRect& r : TexRects()) {
            if (r.texture == texture) {
                rects.push_back(r);
            }
        }
        return rects;
    }
    std::vector<TexRect> RectsOf(const void* pixels) const { return RectsOf(reinterpret_cast<uintptr_t>(pixels)); }

    // The primitive colour in force when `texture` is first loaded (0 when none was set before it).
    uintptr_t PrimBefore(uintptr_t texture) const {
        uintptr_t colour = 0;
        for (const Gfx& g : Drawn()) {
            if (g.w0 >> 24 == 0xFA) {
                colour = g.w1;
            } else if (g.w0 >> 24 == 0xFD && g.w1 == texture) {
                return colour;
            }
        }
        return 0;
    }
    uintptr_t PrimBefore(const void* pixels) const { return PrimBefore(reinterpret_cast<uintptr_t>(pixels)); }

    // The menus' rounded cursor frame: its four corner images, top, right, bottom and left.
    static constexpr uintptr_t kFrameTop = 0x04009E98, kFrameRight = 0x04009F70, kFrameBottom = 0x04009F28,
                               kFrameLeft = 0x04009EE0;
    // The pieces of every rounded cursor frame drawn, in drawing order.
    std::vector<TexRect> RoundedFramePieces() const {
        std::vector<TexRect> pieces;
        for (const TexRect& r : TexRects()) {
            if (r.texture == kFrameTop || r.texture == kFrameRight || r.texture == kFrameBottom ||
                r.texture == kFrameLeft) {
                pieces.push_back(r);
            }
        }
        return pieces;
    }

    std::vector<FillRect> Fills() const {
        std::vector<FillRect> fills;
        uintptr_t colour = 0;
        for (const Gfx& g : Drawn()) {
            const uintptr_t op = g.w0 >> 24;
            if (op == 0xF7) {
                colour = g.w1;
            } else if (op == 0xF6) {
                fills.push_back({colour, Pixel(g.w1, 12), Pixel(g.w1, 0), Pixel(g.w0, 12), Pixel(g.w0, 0)});
            }
        }
        return fills;
    }

    std::vector<uintptr_t> Calls() const {
        std::vector<uintptr_t> calls;
        for (const Gfx& g : Drawn()) {
            if (g.w0 == 0xDE000000) {
                calls.push_back(g.w1);
            }
        }
        return calls;
    }

    static uintptr_t ListAddress(Gfx* list) {
        return reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
    }

    std::vector<Gfx> mList;
    StageContext mStage{};
};

} // namespace ChromeTesting
