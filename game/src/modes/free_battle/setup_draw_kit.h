#ifndef GAME_FREE_BATTLE_SETUP_DRAW_KIT_H
#define GAME_FREE_BATTLE_SETUP_DRAW_KIT_H

/* The small drawing steps the setup's windows, rows and dialogs share: pictures that may be missing, text passes and
 * numbers through the overlay's formats. */

#include "game/modes/free_battle/setup_art.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <cstdio>
#include <cstring>

namespace FreeBattleDraw {

inline const FreeBattleArt& Art() {
    return gFreeBattleArt;
}

// A 16-bit picture drawn 1:1; nothing when the overlay has none.
inline void Picture(s32 x, s32 y, s32 w, s32 h, u8* pixels) {
    if (pixels == nullptr || w <= 0 || h <= 0) {
        return;
    }
    const UiImage image{w, h, w, pixels};
    Ui_DrawImageInStrips(&image, x, y);
}

// Nothing for a missing or empty text.
inline void Text(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

// Text coloured by a menu item's flags (the kit's first disabled pair, or its second).
inline void FlaggedText(s32 font, s32 x, s32 y, const char* text, s32 flags, bool secondPair = false) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(font, 0);
    if (secondPair) {
        Ui_SetTextColorForFlags(flags);
    } else {
        Font_SetColorForFlags(flags);
    }
    UiKit::Print(x, y, text);
    textCalls.endText();
}

// The overlay's formats are data: only %d (the numbers in order), %s and %% are filled in, never handed to printf.
inline const char* Fill(char* out, size_t size, const char* format, const s32* numbers, s32 count, const char* text) {
    size_t n = 0;
    s32 next = 0;
    auto put = [&](char c) {
        if (n + 1 < size) {
            out[n++] = c;
        }
    };
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; p++) {
        if (p[0] == '%' && (p[1] == 'd' || p[1] == 's' || p[1] == '%')) {
            if (p[1] == '%') {
                put('%');
            } else if (p[1] == 's') {
                for (const char* t = text != nullptr ? text : ""; *t != '\0'; t++) {
                    put(*t);
                }
            } else {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", next < count ? numbers[next] : 0);
                next++;
                for (const char* d = digits; *d != '\0'; d++) {
                    put(*d);
                }
            }
            p++;
            continue;
        }
        put(*p);
    }
    if (size > 0) {
        out[n] = '\0';
    }
    return out;
}

template <size_t N> inline const char* Formatted(char (&out)[N], const char* format, s32 a, s32 b = 0) {
    const s32 numbers[2] = {a, b};
    return Fill(out, N, format, numbers, 2, nullptr);
}

template <size_t N> inline const char* FormattedText(char (&out)[N], const char* format, const char* text) {
    return Fill(out, N, format, nullptr, 0, text);
}

// A creature's nickname comes from a save and may fill its field without an end.
struct Nickname {
    explicit Nickname(const BattleCrin& crin) {
        const size_t n = strnlen(reinterpret_cast<const char*>(crin.nickname), sizeof crin.nickname);
        std::memcpy(text, crin.nickname, n);
        text[n] = '\0';
    }
    char text[sizeof(BattleCrin::nickname) + 1];
};

inline void Divider(s32 x, s32 y, s32 w) {
    Ui_DrawTexturedDivider(x, y, w, &gUiFramePromptDivider);
}

inline void Gradient(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8 (&colours)[2]) {
    Ui_FillRectPrimEnvColor(x, y, w, h, &colours[1], &colours[0]);
}

inline bool Highlighted(s32 flags) {
    return (flags & 0x10) != 0;
}

} // namespace FreeBattleDraw

#endif
