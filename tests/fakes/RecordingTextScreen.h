/*
 * Replaces the text screens' drawing and sound functions with ones that write each call down as a
 * line of text. The constructor installs the table kCalls and the destructor removes it. Its
 * entries have no object of their own and reach the recorder through sInstance, so only one
 * recorder may exist at a time. A mutex guards the recorded lines and the scripted playing slots.
 */
#pragma once

#include "game/text/font.h"
#include "game/text/text_screen_calls.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Fakes {

// What the language screen and the subtitles drew and played, one line per call ("print 300,120 English"). Text is
// measured as 10 pixels a code point. Installed for its lifetime.
class RecordingTextScreen {
public:
    RecordingTextScreen() {
        // Set before the table is installed, as its entries use sInstance at once; the destructor
        // undoes the two in reverse order.
        sInstance = this;
        TextScreen_SetCallsForTesting(&kCalls);
    }
    ~RecordingTextScreen() {
        TextScreen_SetCallsForTesting(nullptr);
        sInstance = nullptr;
    }
    RecordingTextScreen(const RecordingTextScreen&) = delete;
    RecordingTextScreen& operator=(const RecordingTextScreen&) = delete;

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mLock);
        return mCalls;
    }
    void Clear() {
        std::lock_guard lock(mLock);
        mCalls.clear();
    }
    // The calls since the last one that begins with `marker` (inclusive); all of them when there is none.
    std::vector<std::string> Since(const std::string& marker) const {
        // Works on a copy: Calls() takes mLock itself, and the mutex is not recursive, so it must
        // not be held here.
        const std::vector<std::string> all = Calls();
        size_t from = 0;
        for (size_t i = 0; i < all.size(); i++) {
            if (all[i].rfind(marker, 0) == 0) {
                from = i;
            }
        }
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    void SetPlaying(int handle, int slots) {
        std::lock_guard lock(mLock);
        mPlaying[handle] = slots;
    }

private:
    static void Add(std::string call) {
        std::lock_guard lock(sInstance->mLock);
        sInstance->mCalls.push_back(std::move(call));
    }
    static std::string Numbers(std::initializer_list<int> values) {
        std::string text;
        for (const int v : values) {
            text += (text.empty() ? "" : ",") + std::to_string(v);
        }
        return text;
    }
    static s32 Width(const char* utf8) {
        s32 n = 0;
        for (const char* p = utf8; *p != '\0'; p++) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: the two bytes
            // C3 A9 are one code point, so 10 pixels.
            n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80 ? 1 : 0;
        }
        return 10 * n;
    }

    static inline RecordingTextScreen* sInstance = nullptr;
    static const TextScreenCalls kCalls;

    mutable std::mutex mLock;
    std::vector<std::string> mCalls; // guarded by mLock
    std::map<int, int> mPlaying;     // guarded by mLock: handle -> slots playing it
};

// The entries are matched by position, so their order must follow the members of TextScreenCalls.
inline const TextScreenCalls RecordingTextScreen::kCalls = {
    [](s32 mask, s32 side) -> s32 {
        Add("fontInit " + Numbers({mask, side}));
        return 1;
    },
    [](s32 mask, s32 spacing) {
        Add("font " + Numbers({mask, spacing}));
    },
    [] { Add("begin"); },
    [] { Add("end"); },
    [](s32 r, s32 g, s32 b, s32 a) {
        Add("color " + Numbers({r, g, b, a}));
    },
    [](const char* utf8) -> s32 { return Width(utf8); },
    [](s32 x, s32 y, const char* utf8) {
        // -99 marks that no font is set. A font with spacing 2 gives "print 300,120 English
        // (spaced)"; spacing 0 or no font gives no suffix.
        const int spacing = gBitmapFont.D_800AD200 != nullptr ? gBitmapFont.D_800AD200->spacing : -99;
        Add("print " + Numbers({x, y}) + " " + utf8 + (spacing != -99 && spacing != 0 ? " (spaced)" : ""));
    },
    [](s32 height) { Add("height " + std::to_string(height)); },
    [](s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
        Add("panel " + Numbers({x, y, w, h, top->r, top->g, top->b, bottom->r, bottom->g, bottom->b}));
    },
    [](s32 x, s32 y) {
        Add("marker " + Numbers({x, y}));
    },
    [](s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
        Add("rect " + Numbers({x, y, w, h, r, g, b, a}));
    },
    [](s32 id) -> s32 {
        Add("sound " + std::to_string(id));
        return 1;
    },
    [](s32 handle) -> s32 {
        std::lock_guard lock(sInstance->mLock);
        // The query is not logged, and a handle that SetPlaying never named counts as playing in 0
        // slots.
        const auto it = sInstance->mPlaying.find(handle);
        return it != sInstance->mPlaying.end() ? it->second : 0;
    },
};

} // namespace Fakes
