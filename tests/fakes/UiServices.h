#pragma once

// The 2D UI's drawing as the screens see it, recorded: colours, panels and rectangles as one line each
// ("env 255,255,255,255", "panel 10,20,100,40 1,2,3 4,5,6"); textures and bordered panels stay the game's own.

#include "fakes/ServiceLog.h"
#include "game/modes/services/ui_calls.h"

namespace Fakes {

class UiServices : public ServiceFake<UiServices, UiServiceCalls, UiService_SetCallsForTesting> {
public:
    explicit UiServices(ServiceLog& log) : ServiceFake(log, kUiServiceGameCalls) {
        Fill(mTable);
        Install();
    }

private:
    static void Fill(UiServiceCalls& t) {
        t.setEnvColor = [](s32 r, s32 g, s32 b, s32 a) { Add("env " + Join({r, g, b, a})); };
        t.setPrimColor = [](s32 r, s32 g, s32 b, s32 a) { Add("prim " + Join({r, g, b, a})); };
        t.gradientPanel = [](s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
            Add("panel " + Join({x, y, w, h}) + " " + Join({top->r, top->g, top->b}) + " " +
                Join({bottom->r, bottom->g, bottom->b}));
        };
        t.primColorRect = [](s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
            Add("primrect " + Join({x, y, w, h, r, g, b, a}));
        };
    }
};

} // namespace Fakes
