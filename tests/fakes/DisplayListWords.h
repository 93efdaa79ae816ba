#pragma once

// The commands that 2D drawing code appends at gGfxBuffer.displayListHead, collected into a local list and compared
// with golden words.

#include "game/gfx/gfx_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace UiTesting {

struct Word {
    uintptr_t w0;
    uintptr_t w1;
    bool operator==(const Word&) const = default;
};

inline void PrintTo(const Word& w, std::ostream* os) {
    char text[48];
    std::snprintf(text, sizeof text, "{0x%08llX, 0x%08llX}", static_cast<unsigned long long>(w.w0),
                  static_cast<unsigned long long>(w.w1));
    *os << text;
}

// Points gGfxBuffer.displayListHead at a list of its own for the test and puts the old head back after it.
class ListCapture {
public:
    explicit ListCapture(size_t capacity = 4096) : mList(capacity) {
        mSaved = gGfxBuffer.displayListHead;
        gGfxBuffer.displayListHead = mList.data();
    }
    ~ListCapture() { gGfxBuffer.displayListHead = mSaved; }
    ListCapture(const ListCapture&) = delete;
    ListCapture& operator=(const ListCapture&) = delete;

    std::vector<Word> Words() const { return Between(mList.data(), gGfxBuffer.displayListHead); }
    void Clear() { gGfxBuffer.displayListHead = mList.data(); }
    Gfx* Start() { return mList.data(); }

    static std::vector<Word> Between(const Gfx* from, const Gfx* to) {
        std::vector<Word> words;
        for (const Gfx* g = from; g < to; g++) {
            words.push_back({g->w0, g->w1});
        }
        return words;
    }
    // A list that ends with an end-of-list or a branch, as built lists do.
    static std::vector<Word> Until(const Gfx* from, uintptr_t lastOpcode) {
        std::vector<Word> words;
        for (const Gfx* g = from;; g++) {
            words.push_back({g->w0, g->w1});
            if ((g->w0 >> 24) == lastOpcode || (g->w0 >> 24) == 0xDF) {
                return words;
            }
        }
    }

private:
    std::vector<Gfx> mList;
    Gfx* mSaved = nullptr;
};

// Only the commands with the given opcode.
inline std::vector<Word> OfOpcode(const std::vector<Word>& words, uintptr_t opcode) {
    std::vector<Word> picked;
    for (const Word& w : words) {
        if ((w.w0 >> 24) == opcode) {
            picked.push_back(w);
        }
    }
    return picked;
}

} // namespace UiTesting
