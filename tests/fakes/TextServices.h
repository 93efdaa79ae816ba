/*
 * Fills a call table with lambdas that capture nothing and reach the current fake through Self().
 * Drawing calls and setters add a line to the log, while plain queries answer from the public
 * fields and leave no trace. A test can therefore script answers by setting fields at any time,
 * and code that calls a setter changes what later queries return.
 */
#pragma once

// The text as the screens see it, scripted and recorded: the font and every print as one line ("print 74,32 NAME",
// "font 2,0"), and the text layer's language, looked-up texts and settings.

#include "fakes/ServiceLog.h"
#include "game/modes/services/text_calls.h"

#include <map>

namespace Fakes {

class TextServices : public ServiceFake<TextServices, TextServiceCalls, TextService_SetCallsForTesting> {
public:
    // The table is filled completely before it is installed.
    explicit TextServices(ServiceLog& log) : ServiceFake(log, kTextServiceGameCalls) {
        FillFont(mTable);
        FillPrint(mTable);
        FillSettings(mTable);
        Install();
    }

    // Zero also makes utf8Of return null; any other value makes it hand back its argument.
    int language = 0;
    int subtitles = 1;
    int nameStyle = 1;
    std::map<std::string, std::string> textIds;

private:
    static void FillFont(TextServiceCalls& t) {
        t.fontInit = [](s32 mask, s32 side) {
            Add("fontinit " + Join({mask, side}));
            return 1;
        };
        t.fontFree = [] { Add("fontfree"); };
        t.fontSetActive = [](s32 mask, s32 spacing) { Add("font " + Join({mask, spacing})); };
        t.fontSetLineHeight = [](s32 pixels) { Add("line " + std::to_string(pixels)); };
        t.beginText = [] { Add("begin"); };
        t.endText = [] { Add("end"); };
        t.twoCycleTextOn = [] { Add("twocycle on"); };
        t.twoCycleTextOff = [] { Add("twocycle off"); };
    }

    static void FillPrint(TextServiceCalls& t) {
        t.print = [](s32 x, s32 y, const char* text) { Add("print " + Join({x, y}) + " " + text); };
        t.printUtf8 = [](s32 x, s32 y, const char* text) { Add("utf8 " + Join({x, y}) + " " + text); };
        t.drawChar = [](s32 x, s32 y, s32 code) { Add("char " + Join({x, y, code})); };
        // The arguments are only logged; the result is the language, so with language 2 the call
        // returns 2 whatever the bounds.
        t.fitNextText = [](s32 left, s32 right, s32 align) {
            Add("fit " + Join({left, right, align}));
            return Self().language;
        };
    }

    static void FillSettings(TextServiceCalls& t) {
        t.textLanguage = [] { return Self().language; };
        t.lookupTextId = [](const char* id) -> const char* {
            const auto it = Self().textIds.find(id);
            // The pointer refers to the string inside the map, so it lasts only until that entry
            // is changed or erased. An unknown id gives null.
            return it != Self().textIds.end() ? it->second.c_str() : nullptr;
        };
        t.utf8Of = [](const char* text) -> const char* { return Self().language != 0 ? text : nullptr; };
        t.subtitlesEnabled = [] { return Self().subtitles; };
        // The value is stored as given, not reduced to 0 or 1.
        t.setSubtitles = [](int on) {
            Self().subtitles = on;
            Add("setsubtitles " + std::to_string(on));
        };
        t.nameStyle = [] { return Self().nameStyle; };
        t.setNameStyle = [](int style) {
            Self().nameStyle = style;
            Add("setnames " + std::to_string(style));
        };
    }
};

} // namespace Fakes
