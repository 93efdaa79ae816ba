/*
 * Puts the text of the latest announcer sound in a box that ends at a fixed height on the screen.
 * Starting a sound leaves its id and handle in shared state and changes a serial; the next draw
 * sees the change, adopts that sound and drops the one before, with no queue. Each draw then looks
 * the text up by id, wraps it by glyph widths and prints it through the text screen's call table.
 * The shared font context is borrowed for this and put back.
 */
#include "game/audio/subtitles.h"

#include "game/audio/audio_sound_data.h"
#include "game/runtime/display_state.h"
#include "game/text/font.h"
#include "game/text/text_screen_calls.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Counted in draws that find the sound silent, not in time: 45 such draws still show the text, the
// next one clears it.
constexpr s32 kHoldFrames = 45;
constexpr int kMaxLines = 6;
constexpr size_t kMaxLineBytes = 511;

constexpr u32 kNoBreakBefore[] = {0x3001, 0x3002, 0xFF01, 0xFF1F, 0xFF0C, 0xFF0E, 0x2026, 0x30FC, 0x300D,
                                  0x300F, 0xFF09, 0x3063, 0x30C3, 0x3083, 0x3085, 0x3087, 0x30E3, 0x30E5,
                                  0x30E7, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x30A1, 0x30A3, 0x30A5,
                                  0x30A7, 0x30A9, '!',    '?',    '.',    ','};

// Shows the subtitle of this sound id (hexadecimal) all the time.
constinit Lumo::EnvSwitch sTestSwitch("PORT_SUBTITLE_TEST");

// The module's state, reset whole with the rest of the game's.
struct SubtitlesState {
    // Written by the thread that starts a sound, the serial last; read by the frame's drawing thread.
    volatile s32 newId = 0;
    volatile s32 newHandle = 0;
    // Compared only for inequality, so the same id started twice still counts as new and wrapping
    // past zero does no harm.
    volatile u32 newSerial = 0;

    u32 seenSerial = 0;
    s32 shownId = -1;
    s32 shownHandle = 0;
    s32 hold = 0;
    // -2 means the environment switch is not read yet, -1 no test, 0 and up the id to force.
    s32 testId = -2;
    bool operator==(const SubtitlesState&) const = default;
};
SubtitlesState sSubtitles;
[[maybe_unused]] const bool kSubtitlesRegistered = Lumo::StateRecords::Register("subtitles", sSubtitles);

// A half-open range inside the looked-up text, with no terminator of its own.
struct SubtitleLine {
    const char* start;
    const char* end;
};

bool NoBreakBefore(u32 cp) {
    for (const u32 c : kNoBreakBefore) {
        if (c == cp) {
            return true;
        }
    }
    return false;
}

int Advance(u32 cp, int height) {
    int texWidth = 0;
    int drawWidth = 0;
    int advance = 0;
    if (Port_Font_Glyph(cp, height, &texWidth, &drawWidth, &advance) != nullptr ||
        Port_Font_Glyph('?', height, &texWidth, &drawWidth, &advance) != nullptr) {
        return advance;
    }
    return 0;
}

// Fills lines greedily and returns their count; text beyond kMaxLines is dropped. With glyphs 12
// wide and a limit of 204, 17 fit exactly and the 18th (216) sends the line back to its last
// break.
int Subtitles_Wrap(const char* text, int height, int limit, SubtitleLine* lines) {
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < kMaxLines) {
        while (*p == ' ') {
            p++;
        }
        if (*p == '\0') {
            break;
        }
        const char* start = p;
        const char* end = nullptr;
        const char* next = nullptr;
        const char* breakEnd = nullptr;
        const char* breakNext = nullptr;
        int width = 0;
        bool first = true;
        const char* q = p;
        while (end == nullptr) {
            const char* at = q;
            const u32 cp = Port_Utf8Next(&q);
            if (cp == 0) {
                // Next stays on the terminator, not past it, so the outer loop ends there.
                end = next = at;
                break;
            }
            if (cp == '\n') {
                end = at;
                next = q;
                break;
            }
            // A break here swallows the space. Its width counts, but only a following visible
            // character can overflow the line.
            if (cp == ' ') {
                breakEnd = at;
                breakNext = q;
                width += Advance(cp, height);
                first = false;
                continue;
            }
            const bool hangul = cp >= 0xAC00 && cp <= 0xD7A3;
            // East Asian text may break before a character without losing anything, so both
            // pointers are equal. Hangul is left out and breaks at spaces.
            if (cp >= 0x2E80 && !hangul && !NoBreakBefore(cp) && !first) {
                breakEnd = at;
                breakNext = at;
            }
            width += Advance(cp, height);
            if (width > limit) {
                if (breakEnd != nullptr) {
                    end = breakEnd;
                    next = breakNext;
                } else if (!first) {
                    // Without a break the word is cut before this character. A first character is
                    // kept even when too wide, so every line makes progress.
                    end = next = at;
                }
            }
            first = false;
        }
        while (end > start && end[-1] == ' ') {
            end--;
        }
        lines[count++] = {start, end};
        p = next;
    }
    return count;
}

} // namespace

namespace Subtitles {

void Reset() {
    sSubtitles = {};
}

} // namespace Subtitles

extern "C" void Subtitles_OnSound(const void* effects, s32 id, s32 handle) {
    // The id must fit the two hex digits of the text's name; handles 0 and -1 are starts that gave
    // no sound.
    if (effects == nullptr || id < 0 || id > 255 || handle == -1 || handle == 0 || effects != gSoundData.D_800B41A8) {
        return;
    }
    sSubtitles.newId = id;
    sSubtitles.newHandle = handle;
    sSubtitles.newSerial = sSubtitles.newSerial + 1;
}

extern "C" void Subtitles_Draw(void) {
    const s32 h = StageContext_IsHighResolution() != 0 ? 1 : 0;
    const int fontHeight = 12 << h;
    const int lineHeight = fontHeight + h + 1;
    const int limit = 204 << h;
    if (sSubtitles.testId == -2) {
        sSubtitles.testId =
            sTestSwitch.IsSet() ? static_cast<s32>(std::strtol(sTestSwitch.CString(), nullptr, 16)) : -1;
    }
    if (sSubtitles.testId >= 0) {
        // Renewing the hold on every draw keeps the test line from expiring.
        sSubtitles.shownId = sSubtitles.testId;
        sSubtitles.hold = kHoldFrames;
    } else if (sSubtitles.newSerial != sSubtitles.seenSerial) {
        sSubtitles.seenSerial = sSubtitles.newSerial;
        sSubtitles.shownId = sSubtitles.newId;
        sSubtitles.shownHandle = sSubtitles.newHandle;
        sSubtitles.hold = kHoldFrames;
    }
    if (sSubtitles.shownId < 0) {
        return;
    }
    const TextScreenCalls& calls = *TextScreen_Calls();
    // Runs before the checks below, so the hold also runs down while subtitles are switched off.
    if (calls.soundPlaying(sSubtitles.shownHandle) == 0) {
        if (sSubtitles.hold == 0) {
            sSubtitles.shownId = -1;
            return;
        }
        sSubtitles.hold--;
    }
    FontContext* font = gBitmapFont.D_800AD200;
    if (font == nullptr || Port_Subtitles_Enabled() == 0) {
        return;
    }
    char id[32];
    std::snprintf(id, sizeof id, "SUBTITLE_ANNOUNCER_%02X", static_cast<unsigned>(sSubtitles.shownId));
    const char* text = Port_Text_LookupId(id);
    if (text == nullptr || *text == '\0') {
        return;
    }
    SubtitleLine lines[kMaxLines];
    const int count = Subtitles_Wrap(text, fontHeight, limit, lines);

    const s32 pad = 8 * (1 + h);
    const s32 height = pad + count * lineHeight;
    // The box grows upward from a fixed bottom: two lines at low resolution give 8 + 2 * 13 = 34,
    // so the top is 176 - 34 = 142.
    const s32 top = (176 << h) - height;
    calls.primColorRect(pad, top, 216 << h, height, 0, 0, 0, 160);

    const uintptr_t texture = font->texture;
    const u8 set = font->set;
    const s8 spacing = font->spacing;
    const u8 lineHeightSaved = font->lineHeight;
    const u8 flags = font->flags;
    // The wrapping summed bare advances, so extra spacing would make lines wider than measured.
    font->spacing = 0;
    calls.beginText();
    calls.setHeight(fontHeight);
    calls.setEnvColor(255, 255, 255, 255);
    for (int i = 0; i < count; i++) {
        char line[kMaxLineBytes + 1];
        const size_t bytes = std::min(kMaxLineBytes, static_cast<size_t>(lines[i].end - lines[i].start));
        std::memcpy(line, lines[i].start, bytes);
        line[bytes] = '\0';
        // Text starts at 14 in a box from 8 to 224; a full 204 ends at 218, leaving 6 on both
        // sides.
        calls.printUtf8(14 << h, top + (3 << h) + i * lineHeight, line);
    }
    calls.setHeight(0);
    calls.endText();
    font->texture = texture;
    font->set = set;
    font->spacing = spacing;
    font->lineHeight = lineHeightSaved;
    font->flags = flags;
}
